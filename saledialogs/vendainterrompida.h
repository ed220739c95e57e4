#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

// The sale records around an interruption, and the system-date guard of the login. The
// restricted actions around them ask for a manager through validagerente (u_valida.h).

// Deletes every row the recording wrote for a sale that was being finished when the till
// stopped (saidas, fec_saidas, prodnota, fec_nota, tipovend, the customer's credit rows in
// saldocli, the cashback postings in pendplat) and its receivables, in one transaction, and
// frees flags.numerovenda when it names the sale; the open sale in pdv stays, to be finished
// again. Nothing is done for a sale the traffic program has taken (fec_saidas.sinctrafego not
// empty), for a sale whose note took its number (numerodanota: it is finished under that
// number, never recorded again under another) nor for number 0. A number without a recorded sale (a
// stop between its instalment plan and its recording) loses its receivables and frees the flag. A
// failure deletes nothing, shows "Erro ao apagar vendas interrompidas" and gives false, so the
// caller leaves the sale as unfinished for the next attempt; true otherwise.
bool apagavendainterrompida(int numero);
// The statements of that removal, each ending in ";", read in the caller's transaction when it
// has one: empty when the sale is to stay (taken by the traffic program, its note numbered) or
// for number 0. Raises ErroBanco when the database cannot be read.
QStringList instrucoesvendainterrompida(int numero);
// The removal (instrucoesvendainterrompida) of the half-recorded sale flags.numerovenda names
// when it is not `numero`, for a block that is about to make the flag name `numero`: once no
// flag names that sale no start removes it, so it goes in that block, or the block fails with
// it. Empty when the flag names no sale or `numero`. Raises ErroBanco when the flag or the sale
// cannot be read.
QStringList instrucoesvendaanterior(int numero);

// The number the fiscal note of recorded sale `numero` took (fec_nota.nronotafe); 0 when it
// took none or there is no such sale. Raises ErroBanco when the database cannot be read.
int numerodanota(int numero);

// fec_saidas.sinctrafego of a sale the recording wrote, until its emission's mark makes it
// "SIM" (the traffic program takes only those): recorded and paid, so that no stop nor refusal
// after the recording has it removed and sold again (vendaficagravada).
inline const QString sinctrafegogravada = QStringLiteral("NAO");

// Whether recorded sale `numero` stays recorded whatever stops its close: marked
// (fec_saidas.sinctrafego not empty: recorded by this till, sinctrafegogravada, or past the
// emission step, or taken by the traffic program), its note numbered (numerodanota), or the
// till closed over it (its stock marker, fec_saidas.processouestoque, while flags.numerovenda
// does not name it). Such a sale is finished, never removed and sold again; what an attempt
// left unfinished under the number (a recording of an earlier build that a stop cut before its
// emission, an instalment plan without its sale) is none of these. False when there is no such
// sale. Raises ErroBanco when the database cannot be read.
bool vendaficagravada(int numero);
// Whether recorded sale `numero` is past its emission step (its note numbered, or its
// sinctrafego anything but sinctrafegogravada): a sale that is not has its emission offered
// when its close is finished after a stop. Raises ErroBanco when the database cannot be read.
bool vendaemitida(int numero);

// The same, as a condition to add to a where clause over fec_saidas joined with fec_nota on
// any database the sales reach: a header handed on, its note numbered, or its stock marker
// written (the till's flag, which only the till's own database has, is not asked). A note
// whose sale has no header, and what an interrupted recording left, which the next opening of
// the sale screen removes, are none of these. Written with standard literals.
QString condicaovendagravada();

// The operator's text when sale number `numero` is a finished sale's (vendaficagravada), so
// that no other sale may be written under it: "O número de venda N já é de uma venda concluída:
// esta venda não foi gravada. Informe o administrador do sistema"; empty otherwise. Raises
// ErroBanco when the database cannot be read.
QString vendaconcluida(int numero);

// The recorded sale the till is still open over: flags.fechoupdv "NAO" and flags.numerovenda
// naming a sale that stays recorded (vendaficagravada), whose close a stop or a refusal cut.
// Its cards and PIX are the customer's payment of that sale: the sale screen's opening
// finishes its close, and nothing before it gives them back. 0 when there is none. Raises
// ErroBanco when the flags or the sale cannot be read.
int vendagravadaemaberto();

// The removal of a sale number's receivables and of the till flag naming it, each ending in
// ";": an instalment plan written for a sale that was then not recorded.
QStringList instrucoesapagacontas(int numero);

// Clears every row under a sale number before the number is written (receivables stay), in
// one transaction; a failure is logged, not shown.
void apagavenda(int numero);

// The statements that clear a sale number's rows, each ending in ";": the recording runs them
// at the head of its own block, so that an earlier attempt's rows go with the same commit.
// The customer's ledger is indexed by customer, not by sale, and a store's is long: a caller
// that knows the sale's customer column (`cliente`) has the credit rows looked for among that
// customer's only; -1 looks through the whole ledger.
QStringList instrucoesapagavenda(int numero, int cliente = -1);

// The system-date guard: when the store's last access (lojas.ultimadata, or `padrao` when
// empty) lies after the business date or a week or more before it, only a manager or an
// executive may go on. False when that authorisation was refused; otherwise the business
// date is stored as the last access and the result is true.
bool verificadatasistema(const QDate &padrao);
