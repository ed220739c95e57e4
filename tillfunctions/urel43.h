#pragma once

#include "core/money.h"
#include "platform/relatorio/relatorio.h"

class Trelv18;

// The page of the cash closing and of the blind count, over the closing form's per-method
// query (clifec: forma, nomeforma, valorregistrado, valorcoletado) and its sums: one line per
// payment method, the totals, the drawer's reconciliation and, below it, the PIX the store kept.
// The blind count hides the registered and counted amounts and the kept PIX, and keeps the
// differences.
class Tfrel43
{
public:
    explicit Tfrel43(Trelv18 &fechamento);

    relatorio::Relatorio RLReport1;

private:
    Trelv18 &m_fechamento;
};

// A money label of the pages read back: thousands dots dropped, the comma as decimal point.
Money valorrotulo(const QString &texto);
