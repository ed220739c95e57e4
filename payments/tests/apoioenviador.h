#pragma once

// What the sender's tests share.

#include "core/dataset.h"
#include "core/ugeral.h"
#include "testsupport/consultas.h"

#include <QStringList>

// The rows of a statement on the main connection, each as its columns trimmed and joined by
// "|".
inline QStringList linhas(const QString &sql)
{
    return linhasdaconsulta(sql, QStringLiteral("|"), true);
}
