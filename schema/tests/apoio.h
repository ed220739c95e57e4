#pragma once

#include "reparacao.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

// What the tests of the statement lists share.

// Whether a failure of a replay is one the lists expect on a database that has their effect
// already: the object or column exists, what is dropped is gone (and cannot be retyped), a
// narrowing is refused, the statement works on a table another list creates, a reference row
// is there already (its key or unique index refuses it; an account whose position exists gets
// no code), or a text column that holds codes cannot become a number. Firebird 3 also refuses
// the few procedure names the lists carry that are longer than its 31 characters.
inline bool falhaesperada(const schema::Falha &f)
{
    static const QRegularExpression esperadas(
        "already exists|violation of PRIMARY or UNIQUE KEY constraint|attempt to store duplicate "
        "value|Duplicate entry|does not exist|doesn't exist|not found|is not defined|"
        "Index not found|New size specified for column|Name longer than database column size|"
        "Duplicate column|Duplicate key name|Multiple primary key|check that it exists|"
        "Can't DROP|Unknown column|validation error for column \"PLANOC\".\"CODIGO\"|"
        "Cannot change datatype for column CODIGO_PRODUTO from a character type",
        QRegularExpression::CaseInsensitiveOption);
    return esperadas.match(f.erro).hasMatch();
}

inline QStringList inesperadas(const schema::Resultado &r)
{
    QStringList l;
    for (const auto &f : r.falhas)
        if (!falhaesperada(f))
            l << f.origem + ": " + f.texto.left(120) + " -> " + f.erro.simplified();
    return l;
}
