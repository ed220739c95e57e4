#pragma once

#include "core/dataset.h"
#include "core/gravacao.h"

// Opens a query of the product registration in the main connection's dialect: its words, and
// on MySQL the backslashes of its literals, so that a text typed with one is searched as typed.
inline void abre(Dataset &dados, const QString &sql)
{
    dados.open(traduzsql(sql));
}
