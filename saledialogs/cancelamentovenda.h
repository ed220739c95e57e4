#pragma once

#include "core/money.h"

#include <QString>
#include <QStringList>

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
// cancellation. On a till without the traffic program, whose database is the store's, the same
// transaction undoes there what the sale moved, as the back office's command undoes it where
// there is one: the stock it took back as cancelavenda gives it (a line in extprod for each
// item), less what exchanges of its goods put back already; an exchange it made undone (the
// earlier sale's quantity and the exchange's credit); its instalments still open cancelled
// (receber.situacao "CANCELADA"); the cashback platform's reversal of its postings queued
// (pendplat), as cancelavenda queues it; its store credit rows gone (what it spent back to the
// customer, what it gave taken away). What cannot be undone stays: what its instalments
// received, and credit spent since (restoscancelamento). A till with the traffic program
// leaves all of it to the back office, which undoes the sale by the command the cancellation
// queues, so nothing is undone twice. The sale keeps its rows: its note, payments and items
// stay on record; a note of it the authority never authorised (never sent, rejected, unknown
// there) is marked cancelled with it ("NFe Cancelada" without a cancellation protocol), so
// that no road sends it again, authorised for goods given back: its number is a gap the back
// office voids. Only the mark that changes the header moves anything: a sale marked before
// (or without a header) moves nothing, false. A statement or a read that fails raises,
// failing the caller's transaction.
bool marcavendacancelada(TransacaoGravacao &t, int numero);

// Whether recorded sale `numero` is cancelled (fec_saidas.status "EC", or "C" as the back office
// marks it): its note goes nowhere, whatever state the note's own row was left in. Raises
// ErroBanco when it cannot be read.
bool vendacancelada(int numero);

// What marcavendacancelada cannot undo of recorded sale `numero` on a till without the traffic
// program, each as the operator reads it: what its instalments received already, and the
// store credit it gave (change kept as credit, the credit of an exchange of its goods) that
// the customer's balance no longer holds. Empty when it undoes everything, and on a till with
// the traffic program. Raises ErroBanco when the sale cannot be read.
QStringList restoscancelamento(int numero);

// The credit voucher recorded sale `numero` gave for its change (fec_saidas.contravale), 0 for
// none. A voucher is a paper in the customer's hands, named by its sale; no payment reads it
// back, so only its return at the counter takes it out of use. Raises ErroBanco when the sale
// cannot be read.
Money contravalecancelamento(int numero);

// Before a cancellation at the till, on every till: the voucher the sale gave
// (contravalecancelamento) is asked back ("O cliente deve devolver o contra-vale da venda N,
// de X: com a venda cancelada ele não vale mais."), and on a till alone what the cancellation
// cannot undo (restoscancelamento) is told ("O cancelamento da venda N não desfaz ... ."); the
// operator reads them, each on its line, then "Deseja cancelar a venda assim mesmo? ", and
// decides. True when there is nothing to tell or he goes on; false when he does not, or the
// sale could not be read (told).
bool confirmarestoscancelamento(int numero);
