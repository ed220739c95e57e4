#pragma once

#include "core/money.h"

#include <QDate>
#include <QString>
#include <QStringList>

// Cards the manager or the dedicated driver cancelled whose tef row the database would not
// delete: asked to cancel such a card again, the manager or the driver refuses a transaction
// that is gone, and a dedicated one would keep selling from starting at every start. Each is
// noted in a file of the installation folder, so that whatever stops the till before its row
// goes, no start asks for it again: its row goes unasked. A card is named by its kind ("DESTAXA",
// "TEFDISCADO"), its number, its day and its amount, so that a number the network gives again
// another day is never taken for it.
namespace cartoescancelados {

struct Cartao
{
    QString tipo;
    QString nsu;
    QDate data;
    Money valor;
};

// The file's local path, for this installation folder.
QString arquivo();
// Notes the card, on the disk before it returns; false (logged, `falha` takes why) when the
// file could not be written: only this process knows it then.
bool anota(const Cartao &cartao, QString *falha = nullptr);
// Whether the card is noted. Raises ErroBanco when the file is there but cannot be read: a card
// that may be cancelled already is neither asked for again nor dropped.
bool anotado(const Cartao &cartao);
// The card's tef row goes, and the card is noted no longer. One the database keeps is noted for
// the next start instead. False when the row stayed: `aviso` then takes what the operator is
// told at once, graver when the note failed too (the next start will ask for the card again
// and be refused).
bool apaga(const Cartao &cartao, QString &aviso);
// The card noted no longer (its row went); a file that cannot be written keeps it, which is
// harmless: its row is gone.
void esquece(const Cartao &cartao);

} // namespace cartoescancelados
