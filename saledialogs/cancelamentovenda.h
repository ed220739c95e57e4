#pragma once

#include <QString>

class TransacaoGravacao;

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

// A recorded sale cancelled at the till (Ctrl P, its NFC-e's or its CF-e's cancellation, the
// fiscal printer's last coupon), in the transaction of that cancellation: the sale marked "EC"
// (fec_saidas.status), which leaves it out of the cashier's closing and refuses it a second
// cancellation, and, on a till without the traffic program, the stock the sale moved given
// back as cancelavenda gives it, a line in extprod for each item. A till with the traffic
// program leaves the stock to the back office, which undoes the sale by the command the
// cancellation queues and carries its stock as it carries the sale's. The sale keeps its rows:
// its note, payments and items stay on record. Only the mark that changes the header moves
// stock: a sale marked before (or without a header) moves nothing, false. A statement or a
// read that fails raises, failing the caller's transaction.
bool marcavendacancelada(TransacaoGravacao &t, int numero);
