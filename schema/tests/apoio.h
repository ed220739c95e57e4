#pragma once

#include "consultas.h"
#include "dataset.h"
#include "gravacao.h"
#include "money.h"
#include "reparacao.h"
#include "ugeral.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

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

// A statement the test needs: its failure fails the test with what the database said.
inline void grava(const QString &sql)
{
    if (!gravabanco(sql))
        ADD_FAILURE() << qPrintable(sql) << " -> " << qPrintable(ultimafalhagravacao());
}

// An amount written as the operator reads it ("1.234,56").
inline Money m(const char *texto)
{
    return Money::fromText(QString::fromUtf8(texto));
}

// The first column of the first row of a query on the main database (null when no row).
inline QVariant valor(const QString &sql)
{
    Dataset d(&geral->conexao);
    d.open(sql);
    return d.isEmpty() ? QVariant() : d.field(0).valor();
}
inline int inteiro(const QString &sql)
{
    return valor(sql).toInt();
}
inline std::string texto(const QString &sql)
{
    return valor(sql).toString().trimmed().toStdString();
}
inline Money dinheiro(const QString &sql)
{
    Dataset d(&geral->conexao);
    d.open(sql);
    return d.isEmpty() ? Money() : d.field(0).asMoney();
}
// The rows of a query, each as its fields between blanks, the rows between " | ": a whole
// table compared at once, and shown readably when it differs.
inline std::string linhas(const QString &sql)
{
    return linhasdaconsulta(sql, QStringLiteral(" ")).join(QLatin1String(" | ")).toStdString();
}
