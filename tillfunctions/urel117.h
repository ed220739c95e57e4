#pragma once

#include "platform/relatorio/relatorio.h"

#include <QString>

class Dataset;

// The listing of an account tree (the chart of accounts or the cost centres): the store's page
// header, the heading and subtitle, then a line per account (code, position, the name indented
// by level, type, category, active flag), a synthetic account's line in bold.
class Tfrel117
{
public:
    Tfrel117(Dataset &dados, const QString &cabecalho, const QString &titulo);

    relatorio::Relatorio RLReport1;
};
