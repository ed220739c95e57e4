#pragma once

// What the sender's tests share.

#include "dataset.h"
#include "ugeral.h"

#include <QStringList>

// The rows of a statement on the main connection, each as its columns trimmed and joined by
// "|".
inline QStringList linhas(const QString &sql)
{
    Dataset d(&geral->conexao);
    d.open(sql);
    QStringList l;
    for (d.first(); !d.eof(); d.next()) {
        QStringList campos;
        for (int i = 0; i < d.fieldCount(); ++i)
            campos << d.field(i).asString().trimmed();
        l << campos.join('|');
    }
    return l;
}
