#pragma once

#include <QString>

// Undoes a recorded sale whose fiscal document was cancelled (a fiscal-printer coupon, a
// CF-e): its stock goes back (or is taken back for an entry-type document), an exchange it
// made gives its quantity and credit back to the earlier sale, and its items, header,
// deliveries, receivables, payment lines and customer-credit lines go, its fiscal rows are
// marked cancelled or removed, the other stations are told through REGPDV and the cashback
// platform gets the reversal of its postings (pendplat). All of that is one transaction:
// whatever stops the till, the sale is either as it was or wholly cancelled with its stock
// returned once. A statement that fails inside it is passed over (a stock row is written to
// the error log) but for the removal of the items and of the header, which cancel nothing
// when they fail.
//
// A sale reported to the Scanntech platform keeps its items, and its header stays flagged
// flagvenda 1. A header already so flagged, or no header at all, is a cancelled sale: nothing
// moves, true.
//
// `numero` is the local sale number as text; `motivo` ends the audit line ("Nº Venda servidor:
// ..." for a coupon, empty for a CF-e). False for a number that is empty or 0, and after the
// operator saw "Erro ao cancelar venda: " (the header could not be read) or "O Sistema não
// está conseguindo cancelar esta venda, procure o administrador deste software" (nothing was
// cancelled).
bool cancelavenda(const QString &numero, const QString &motivo);
