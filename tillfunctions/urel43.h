#pragma once

#include "core/money.h"
#include "platform/relatorio/relatorio.h"

class Trelv18;

// The page of the cash closing and of the blind count, over the closing form's per-method
// query (clifec: forma, nomeforma, valorregistrado, valorcoletado, valordiferenca) and its sums:
// one line per payment method, the totals, the drawer's reconciliation and, below it, the PIX
// the store kept. A figure the closing could not read shows "erro na leitura", and so does what
// rests on it. The blind count shows the counted amounts and their total only.
class Tfrel43
{
public:
    explicit Tfrel43(Trelv18 &fechamento);

    relatorio::Relatorio RLReport1;

private:
    Trelv18 &m_fechamento;
};
