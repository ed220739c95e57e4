#pragma once

#include "platform/relatorio/relatorio.h"

class Dataset;

// The listing of the cash movements (FCAIXA rows of the closing form's listing query): two
// lines per movement, then "Geral:" with the count of movements and the sums of the five
// amounts.
class Tfrel100
{
public:
    Tfrel100(Dataset &lancamentos,
             const QString &loja,
             const QString &titulo,
             const QString &titulo1,
             const QString &titulo2);

    relatorio::Relatorio RLReport1;
};
