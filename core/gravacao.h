#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class Dataset;
class TConexao;

// The SQL writers. Every statement that changes data or schema reaches a database through one
// of these, as finished SQL text in the Firebird dialect. Each runs its statement in a
// transaction of its own and commits it; a failed attempt is rolled back before the next, so
// nothing half-done waits for somebody else's commit. A writer never joins a transaction its
// caller left open on the connection: it runs nothing, fails, and the error log says why. None
// raises; only the block writer speaks to the operator, the others leave reporting to their
// callers. Their results are marked: a caller that goes on after a failed write must not
// assume it happened, and one that may let it go (an audit line) casts the result to void
// and says why.

// The Firebird text in the MySQL dialect when geral->tipobancodedados is 2; unchanged otherwise.
// Only its words (iif, descending, as integer ...): its literals stay standard, since every
// text reaches MySQL with the backslashes of its literals doubled, once, where it meets the
// connection (a read: Dataset::open; a writer: paraaconexao).
void traduzsql(const QString &entrada, QString &saida);
QString traduzsql(const QString &sql);

// Texts reach MySQL with the backslashes of their literals doubled whichever writer or read
// sends them, so a caller always writes standard literals (quoted()); the dialect's words are
// translated by gravabanco only.

// A statement written the standard way (literals from quoted()) as connection `c`'s engine
// takes it: on MySQL every backslash doubled (textomysql), whatever dialect the forms are in,
// so that a backslash in a literal stays a backslash and cannot end the literal early;
// unchanged on Firebird. Every writer sends its text through here. Connects first, since the
// engine is known then; raises ErroBanco when it cannot.
QString paraaconexao(TConexao &c, const QString &sql);
// The dialect's words translated when the forms are in the MySQL dialect (traduzsql), and
// only for a MySQL connection, the literals left standard: what a read of a Firebird text
// needs on a connection that may be the server's, whatever engine the main connection has.
// Connects first; raises ErroBanco when it cannot.
QString dialetodaconexao(TConexao &c, const QString &sql);
// The same with the literals' backslashes doubled on MySQL (paraaconexao): what gravabanco
// sends.
QString traduzparaaconexao(TConexao &c, const QString &sql);
// Opens `sql`, written as for traduzsql, on the dataset's connection in its dialect
// (dialetodaconexao); the read escapes its literals for the engine. Raises ErroBanco as
// Dataset::open does.
void abretraduzido(Dataset &d, const QString &sql);

// What a writer did: written, or not written with the failure's text (its first attempt's,
// as ultimafalhagravacao() tells it). It tests as a bool, so a caller that asks only whether
// the write happened reads it as one; a caller that tells or logs why reads falha() from it.
class [[nodiscard]] ResultadoGravacao
{
public:
    static ResultadoGravacao gravado() { return ResultadoGravacao(true, {}); }
    static ResultadoGravacao falhou(const QString &falha)
    {
        return ResultadoGravacao(false, falha);
    }
    operator bool() const { return m_gravou; }
    const QString &falha() const { return m_falha; }

private:
    ResultadoGravacao(bool gravou, const QString &falha)
        : m_gravou(gravou)
        , m_falha(falha)
    {}
    bool m_gravou;
    QString m_falha;
};

// One statement on the main connection. Translated only when that connection is MySQL.
ResultadoGravacao gravabanco(const QString &sql);
// One statement on the main connection whose "?" marks take the values (a picture for a blob
// column), as gravabanco runs its own.
[[nodiscard]] bool gravabancovalores(const QString &sql, const QVariantList &valores);
// A block of statements (a recorded sale, a trigger) on the main connection, all or nothing,
// its words untranslated. On failure the operator sees "Erro na função gravação de bloco: "
// and the failure.
[[nodiscard]] bool gravacaodebloco(const QString &bloco);
// The same block, telling nobody: for callers whose own message says what failed (the item
// of a sale, the removal of an interrupted sale).
ResultadoGravacao gravacaodeblocosemaviso(const QString &bloco);
// A block that reads before it writes (a recorded sale): `monta` runs inside the block's own
// transaction on the main connection and gives the block, which runs there too; `depois`,
// when given, then runs in the same transaction and gives statements that read what the block
// wrote. So reading the open sale, writing its rows and reading them back is one transaction:
// on a store's disk every transaction, a read too, is a write taken through. All or nothing,
// tried a second time when the first fails; then the operator sees "Erro na função gravação
// de bloco: " and the failure, as from gravacaodebloco. What monta or depois raise fails the
// block with its text.
[[nodiscard]] bool gravacaodeblocolido(const std::function<QString()> &monta,
                                       const std::function<QString()> &depois = {});
// Statements on the main connection in one transaction, all or nothing: `sql` as gravabanco
// sends it, then each of `seguintes` with only the backslashes of its literals doubled on
// MySQL (they carry another statement's text as a literal, which must arrive as written).
ResultadoGravacao gravabancojunto(const QString &sql, const QStringList &seguintes);
// The same, the statements that follow made inside that transaction once `sql` ran, from what
// the transaction reads (the stations a change is queued for, read with the change): no
// transaction of their own for the reads, and what they read is what the change is made with.
// What `seguintes` raises fails the whole with its text.
ResultadoGravacao gravabancojunto(const QString &sql,
                                  const std::function<QStringList()> &seguintes);
// A unit of work on the main connection that reads and decides as it goes, all in one
// transaction (undoing a recorded sale: what it writes depends on the rows it reads). The work
// gets the transaction's writer: exige() needs its statement, whose failure fails the whole;
// tenta() may fail alone, the database undoing that statement only, and answers false, the
// work going on. A lock conflict fails the whole in both, and the whole is run again within
// the lock limit, so the work starts from nothing each time it is called. Datasets on
// geral->conexao opened inside the work read in the transaction and see what it wrote. The
// transaction commits when the work returns true and is rolled back when it returns false or
// raises. False when nothing was written; ultimafalhagravacao() says why (empty when the work
// gave up by itself). Each statement goes to the hook; no second attempt but the retries.
class TransacaoGravacao
{
public:
    explicit TransacaoGravacao(TConexao &conexao)
        : m_conexao(conexao)
    {}
    // Translated as gravabanco translates for a MySQL connection. Gives the rows it changed:
    // a change guarded by its condition that changed none lets the work give up.
    int exige(const QString &sql);
    [[nodiscard]] bool tenta(const QString &sql);
    // Statements that carry another statement's text as a literal (a queued command): only
    // the backslashes of the literals doubled on MySQL.
    void exigeliteral(const QString &sql);

private:
    TConexao &m_conexao;
};
[[nodiscard]] bool gravaemtransacao(const std::function<bool(TransacaoGravacao &)> &trabalho);

// One statement on the server connection, its words untranslated: callers write text both
// engines take. A second attempt runs only where the first surely wrote nothing: after a
// commit whose answer was lost (the connection gone as it committed) the statement may be on
// the server, and is not run again (false, confirmacaoservidorperdida() true).
ResultadoGravacao gravaservidor(const QString &sql);
// The same for a statement that must not run twice (an insert of a row with a unique number):
// after a commit whose answer was lost the server is asked with `existe` (a select whose first
// column counts the row by its unique number) and the statement runs again only when the row
// is not there; a row found is the write done. False, confirmacaoservidorperdida() true, when
// the server could not be asked: the row may be there or not.
[[nodiscard]] bool gravaservidorunico(const QString &sql, const QString &existe);
// Whether the last gravaservidor, gravaservidorunico or gravaservidorcontando that failed may
// have written after all (its commit was on its way).
bool confirmacaoservidorperdida();
// The same on a connection to the server the caller keeps (the repair run's own, with its
// longer read limit), run a second time when the first fails.
[[nodiscard]] bool gravaservidornaconexao(TConexao &conexao, const QString &sql);
// Statements on the server connection in one transaction, all or nothing, for writes that
// count on the rows they change: a claim ("... where carregadonopdv <> 'SIM'") or a settlement
// guarded by the value the operator saw. A statement with `esperadas` of 0 or more must change
// exactly that many rows, else the transaction is rolled back and the call fails with
// ultimafalhagravacao() saying so (linhasdiferentes() tells it apart from a database error).
// `linhas`, when given, gets each statement's count (as far as they ran). Words untranslated,
// as gravaservidor; no second attempt but the lock-conflict retries: a count that differed is
// an answer, not an accident.
struct InstrucaoContada
{
    QString sql;
    int esperadas = -1;
};
[[nodiscard]] bool gravaservidorcontando(const QList<InstrucaoContada> &instrucoes,
                                         QList<int> *linhas = nullptr);
// Whether the last failure of gravaservidorcontando was a count that differed.
bool linhasdiferentes();

// One statement for the fiscal-XML database (the main database when the dialect is MySQL).
[[nodiscard]] bool executascript(const QString &sql);
// One statement on the traffic database.
[[nodiscard]] bool executatrafego(const QString &sql);

// Statements on a connection of its own (a worker thread's), all in one transaction: translated
// when the connection is MySQL, each shown to the hook. The failure text, empty on success.
// It reads and writes nothing of the shared data module, so any thread may call it.
[[nodiscard]] QString gravanaconexao(TConexao &conexao, const QStringList &instrucoes);

// The error text of the last writer call that failed (its first attempt; a block's last);
// empty once a call succeeds. The repair run reports every statement it passed over with it.
QString ultimafalhagravacao();
// Keeps `falha` as that text, for a writer built on these that fails before it reaches them
// (its connection cannot be had), so that its caller does not tell an earlier write's failure.
void anotafalhagravacao(const QString &falha);

// Called with every statement that changes data just before a connection runs it: the
// writers' statements one by one (a block's too), dataset posts and deletes. Tests use it to
// stop the process at a chosen statement and see what a crash leaves behind.
using GanchoGravacao = std::function<void(const QString &sql)>;
void defineganchogravacao(GanchoGravacao gancho);
// Called each time a writer's transaction has committed. Work that commits on two
// databases, one after the other (a command queued on the traffic database before the main
// database's record of it), has no statement between the two commits: tests stop the process
// here to see what a crash between them leaves.
using GanchoConfirmacao = std::function<void()>;
void defineganchoconfirmacao(GanchoConfirmacao gancho);
