#pragma once

// What the parts of the NFC-e builder share: the working values of one item and the small
// conversions between the till's values and the document's.

#include "core/dataset.h"
#include "core/money.h"
#include "core/rotinas.h"
#include "platform/nfe/decimal.h"

#include <QString>
#include <initializer_list>
#include <stdexcept>

struct ItemNFCe
{
    Money quantidade;
    Money total;
    QString T; // ICMS CST, regime normal
    QString S; // CSOSN, Simples Nacional
    QString cstpis, cstcofins;
    qint64 anp = 0; // ANP code of a fuel, 0 for any other item
};

namespace construcao {

inline nfe::Decimal dec(Money m)
{
    return nfe::Decimal::dezmilesimos(m.raw());
}

// Accents removed and trimmed, as most values go into the note.
inline QString ta(const QString &texto)
{
    return tiraacentos(texto).trimmed();
}

// An integer of the text as the store typed it; raises when it is none, which the builder's
// guards turn into their codes.
inline int inteirovalido(const QString &texto)
{
    bool ok = false;
    const int n = texto.trimmed().toInt(&ok);
    if (!ok)
        throw std::runtime_error(("'" + texto + "' não é um valor inteiro válido").toStdString());
    return n;
}

// A field of a row that may be missing (a product that was not found): empty then.
inline Campo campo(const Dataset &ds, const QString &nome)
{
    if (!ds.active() || ds.isEmpty() || !ds.hasField(nome)) return Campo(nome, QVariant());
    return ds.fieldByName(nome);
}

} // namespace construcao
