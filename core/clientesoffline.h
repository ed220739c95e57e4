#pragma once

#include <QString>
#include <QStringList>

// Customers registered while the server cannot be reached. They get negative codes, unique
// per store and till, and are sold to like any other; once the server answers again
// each one moves to the server under a code of the server's numbering, and every local row
// that named it follows.

// The next offline customer code, from the thousand codes of this till: one below the
// smallest code of its thousand in use (or moved while the till runs), or, for the first one,
// its thousand's first. A till with an NFC-e series N draws from -(store x 1,000,000) -
// (N x 1,000) - 1 down (store 2, series 3: -2,003,001); a till without one, from
// -1,000,000,000 - (store x 1,000,000) - (station x 1,000) - 1 down, by its station's code in
// MAQUINAS (store 2, station 4: -1,002,004,001), so no two tills of a store draw the same
// code. 0 when no code can be given, with the reason in `motivo` (empty when the codes in use
// could not be read: a code guessed past them could be one already given) and in the log.
int menorcodigocliente(QString *motivo = nullptr);

// Moves the offline customers to the server, the oldest first. Each move is one idea whose
// order survives a stop: a new code from the server's numbering, noted on the customer's row
// before anything else; then, in one server transaction, the server row (where that code is not
// there yet), its copy queued for every station and the server's references renumbered; then
// the local renumbering, all local tables in one transaction. A move a stop cut short is taken
// up again by the next run under the code it noted. True when there was nothing to move or all
// of them moved; false at once on a till without a server. A customer the server refuses (a
// text longer than its column) keeps its code and is passed over: the others go on, and it is
// named with the server's reason in clientesrecusados() and, once per reason, in the error log.
// Any other failure (the server gone, the till's own database) stops the run with a line in the
// error log; nothing is shown from here, and the customers not moved keep their codes for the
// next run.
bool sincronizarClientesOffline();

// The customers the server refused at their last try: "NAME (código -2003001): the server's
// reason", for the start-up form's status bar.
QStringList clientesrecusados();

// The code a customer held by a form or by the open sale has now: the server's code of a
// temporary code this run moved, any other code as it is.
int codigoclienteatual(int codigo);

// Forgets the customers moved: a new shared data module (a new session) starts with none.
void esquececlientesmovidos();
