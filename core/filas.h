#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class TransacaoGravacao;

// The change queues. The till never writes to the back office directly: what the server,
// the other stations or the marketplace integrator must learn is queued as rows that programs
// outside the till drain. Their formats are what those programs read, so they never change.

// The sales the traffic program has not carried to the server yet: past their emission
// (fec_saidas.sinctrafego "SIM") and without the mark of the server's copy (gravounoservidor
// "SIM"). A condition on fec_saidas whose mark is compared by ranges, so that the index of the
// mark finds the few sales without it, none, empty or "NAO", and reads none of the others.
QString vendasalevar();

// Queues one command for the server in ENVREC of the traffic database. `numero` is the
// document the command belongs to ("9999999" for a general command), `comandos` the SQL the
// server runs, `status` its state ("FIM"), `verificacomandoaposgravacao` a query the receiver
// runs to verify it (or empty) and `gravanobancolocal` whether the receiver also writes it into
// its local database ("NAO" or empty). False when every attempt failed; the failure is in the
// error log, nothing is shown.
[[nodiscard]] bool exportapdv(const QString &numero,
                              const QString &comandos,
                              const QString &status,
                              const QString &verificacomandoaposgravacao = {},
                              const QString &gravanobancolocal = {});

// Whether the command is in ENVREC still waiting to be sent. False when the queue cannot be
// read. The traffic program removes each row it sends, and goes on after the till stops, so
// this never tells whether a command went: gravaecomandaservidor's mark does.
// Known and kept: for a key not marked yet gravaecomandaservidor still asks it, which covers a
// command queued by a till of before the mark (stopped in a cancellation, brought up to date
// before the next try) only while its row waits: one the traffic program sent meanwhile is
// queued a second time. Raises when the queue cannot be read: unread, the command is not
// taken for one not queued.
bool naenvrec(const QString &comandos);

// One command for the server and what it tells of its matter: its once-only mark. Two
// commands about the same thing have one mark, whatever their words (the logged-in user's
// settings and the station's disk are in them).
struct ComandoServidor
{
    QString assunto; // "venda": the sale undone; "nota <n>": the server's copy of note <n>
    QString texto;
};

// Writes `locais` on the main database in one transaction and, while it waits uncommitted,
// queues each of `comandos` for the server (exportapdv's rows: "9999999", "FIM") once for
// `chave` (the matter: a sale's cancellation, named by its number, date and total): each
// command's row and its mark (the key and the command's `assunto`) go in one transaction of
// the traffic database, which the traffic program does not drain, and a command whose mark is
// there already (or the digest of its words a till of before wrote; for the sale's own command,
// "venda", any mark a till of before wrote under the key, since its try queued that command
// whatever its words) is not queued again. The
// traffic database is not the main one, so no transaction holds both: a change the database
// refuses queues nothing; a stop after the queue's commit and before the main one's leaves the
// change to make again, whose commands then go no second time, whether the traffic program
// sent the first rows or not and whoever is logged in for the retry, while a command about a
// matter the first try did not have goes. No commands: the change alone. Empty when all stand;
// else why not: the database's failure, or that the queue could not be written (then
// `nafila`, when given, is set).
// A command passed over is logged, and its matter given in `jafeitos`, when given, for the
// caller to tell the operator. Known and kept: a sale number given again on the same day (the
// main database put back without the traffic database) with the same total is taken for the
// first, and its commands not queued (logged and told all the same). The marks are the station's own (each
// station has its own traffic database): a retry from another till sharing the main database,
// after a stop between the two commits, finds no mark and queues the commands a second time;
// the back office then receives the same cancellation twice.
[[nodiscard]] QString gravaecomandaservidor(const QString &chave,
                                            const QStringList &locais,
                                            const std::vector<ComandoServidor> &comandos,
                                            bool *nafila = nullptr,
                                            QStringList *jafeitos = nullptr);
// The same, the change on the main database made by `locais` in the transaction, reading as it
// goes (a sale marked cancelled and its stock given back); what it raises fails the whole.
[[nodiscard]] QString
gravaecomandaservidorlido(const QString &chave,
                          const std::function<void(TransacaoGravacao &)> &locais,
                          const std::vector<ComandoServidor> &comandos,
                          bool *nafila = nullptr,
                          QStringList *jafeitos = nullptr);

// Queues one command (SQL text) for every registered station of MAQUINAS in REGPDV. A station
// that cannot be queued is logged and passed over; the result is always true.
bool exportaestacoes(const QString &comando);

// Writes the command on the main database and queues it for every registered station in one
// transaction: either the change and its REGPDV rows are both there or neither is, whatever
// stops the till between them. False when nothing was written (the failure is in
// ultimafalhagravacao()); nothing is shown.
[[nodiscard]] bool gravaeexporta(const QString &comando);
// Several changes in one transaction: each of `locais` on the main database, in order, then
// every station's queue rows for each of `exportados`. A change whose parts must never be
// seen apart (a variant with its stock rows, a list the stations rebuild) is all there or
// not at all.
[[nodiscard]] bool gravaeexporta(const QStringList &locais, const QStringList &exportados);

// The rows that queue the command for every registered station, for a caller that writes
// them in its own transaction with the change (gravaemtransacao: exigeliteral). Raises
// ErroBanco when the stations cannot be read.
QStringList instrucoesestacoes(const QString &comando);

// Queues a stock change of a product (and grade, 0 for none) of a store for the marketplace
// integrator, when the store has the integrator and the product is linked to one of the
// store's platforms. `origem` names the operation ("TROCA", "TRANSF", "AJUSTE",
// "CANCEL_VDA"). Never raises; a failure, the reads of the link too, goes to the error log.
void enfileiraSyncEstoque(int codproduto, int codgrade, int codloja, const QString &origem);
// The statement that queues it, for a caller that writes it in its own transaction; empty when
// the store or the product has no integrator (what enfileiraSyncEstoque writes). Raises
// ErroBanco when the store's integrator or the product's link cannot be read: an unread link
// is no answer, and a caller that must not lose the row keeps it to queue again.
QString instrucaosyncestoque(int codproduto, int codgrade, int codloja, const QString &origem);

// Whether the store has the marketplace integrator "INTEGREON" configured. The answer of the
// database is kept for the life of the shared data module (the till's run); a failed check is
// not kept, so the next call asks again. temintegreon answers false when the database cannot
// be read; consultaintegreon raises ErroBanco then, for a caller that decides a write on it.
bool temintegreon(int codloja);
bool consultaintegreon(int codloja);

// Whether the product (the grade when above 0) is linked to a platform of the store:
// temprodutointegrado false, consultaprodutointegrado raising ErroBanco when it cannot be read.
bool temprodutointegrado(int codproduto, int codgrade, int codloja);
bool consultaprodutointegrado(int codproduto, int codgrade, int codloja);

// The station's identity as the volume serial of a drive: eight upper-case hexadecimal
// digits. Every drive letter is the file system that holds the installation folder; the
// machine file "c:\duvela\estacao.ini", section ESTACAO, key serialvolume overrides it.
// "00000000" when the system gives no identity, empty text on an unexpected failure.
void serialvolume(const QString &unidade, QString &serial);
QString serialvolume(const QString &unidade);
