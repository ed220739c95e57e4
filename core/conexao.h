#pragma once

#include <QHash>
#include <QMap>
#include <QMetaType>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

#include "alcanceservidor.h"
#include "chamadaservidor.h"

class QSqlError;
class QSqlQuery;
class QSqlRecord;
struct FioConexao;

// The limits of a connection's waits, in seconds. `conexao`: a server that accepts and never
// answers costs at most this much before the connect fails (the handlers put it in the
// "ConnectTimeout" parameter). `bloqueio`: a statement that changes data waits at most this
// much for a row another transaction holds, then fails as a lock conflict (zero: no limit).
// `leitura`: a MySQL server that stops answering in the middle of a statement (or of taking
// it in) fails the statement after this much silence (zero: no limit). It is set when the
// connection opens and bounds every statement of it: a minute, far above what a sale's
// statements take on a server that works, so that one gone silent fails the statement as any
// other failure does. A connection whose "ReadTimeout" parameter names its own limit keeps
// that one (the repair run's own connection to the server, whose ALTER over a store's large
// table may rightly be silent for longer).
struct PrazosConexao
{
    int conexao = 30;
    int bloqueio = 5;
    int leitura = 60;
};
PrazosConexao prazosconexao();
void defineprazosconexao(const PrazosConexao &prazos);

// Whether the text of a failure is a lock conflict (a row another transaction changed or
// holds, a deadlock, a lock wait that ran out): such a statement may succeed when run again.
bool conflitobloqueio(const QString &falha);
// What a change that waited on a lock for the whole limit of `prazo` seconds is told: "O
// registro está em uso por outra estação ou processo (lock conflict): a espera de N s terminou".
QString textoesperabloqueio(int prazo);
// Whether this thread's statements wait on locks without limit (a SemPrazoBloqueio lives).
bool esperasemprazo();

// While one lives, the statements of this thread wait on locks without limit: for the repair
// run, whose updates over a whole table may rightly take longer than a sale's limit.
class SemPrazoBloqueio
{
public:
    SemPrazoBloqueio();
    ~SemPrazoBloqueio();
    SemPrazoBloqueio(const SemPrazoBloqueio &) = delete;
    SemPrazoBloqueio &operator=(const SemPrazoBloqueio &) = delete;

private:
    bool m_antes;
};

// One database connection of the shared data module. It opens on first use: its
// BeforeConnect handler fills the parameters (the same names the connection files and
// handlers use: DriverID "FB" or "MySQL", Database, Server, Port, User_name, Password), and
// the connection is made from them. Every failure raises ErroBanco.
//
// Firebird: a Database written as a Windows path ("c:\DUVELA\duvel.fdb") is a file of the
// installation folder and is opened by the embedded engine; "host:path" goes to a server.
// MySQL: Server, Port, Database, User_name, Password. "ConnectTimeout" (seconds) bounds the
// connect on both engines; the lock limit of prazosconexao() bounds every wait for a held row,
// and its read limit (or the connection's "ReadTimeout") every MySQL statement.
//
// A connection across the network (remota()) opened on the screen's thread asks first,
// beside the screen, whether the server answers (experimentaconexao): one that takes the
// connection and stays silent costs the connect's limit with the screen painting, and the
// open fails with the trial's failure without ever waiting on the screen's thread. On any
// other thread the open is made as it comes.
//
// A connection set `aolado` (the server's) goes further: its database connection is made,
// used and closed on a thread of its own, and every statement, read, transaction and connect
// of it is handed to that thread and waited for as a call to the server (ChamadaServidor):
// beside the screen, shown, within one deadline for the whole call, and left with Esc. A call
// that ends without its answer (the deadline passed, the operator left) leaves that thread
// and its database connection behind: whatever it was doing is never committed after (see
// ChamadaServidor), the thread closes its connection when the server lets it go, and the next
// call opens another.
class TConexao
{
public:
    explicit TConexao(const QString &nome);
    ~TConexao();
    TConexao(const TConexao &) = delete;
    TConexao &operator=(const TConexao &) = delete;

    QString nome() const { return m_nome; }

    // Parameters, looked up without regard to case, as the handlers write them.
    QString param(const QString &chave) const;
    void setParam(const QString &chave, const QString &valor);
    void limpaParams() { m_params.clear(); }
    const QMap<QString, QString> &params() const { return m_params; }

    std::function<void(TConexao &)> beforeConnect;

    bool conectado() const;
    // Runs the handler and connects when not connected, or when the server was lost (see
    // notafalha) and no transaction is open.
    void conecta();
    void desconecta();
    // The open Qt connection (connecting first). Not for a connection `aolado`, whose Qt
    // connection lives on its own thread: see nofio.
    QSqlDatabase banco();
    // The name of the open Qt connection (connecting first), for a copy of it opened on
    // another thread (QSqlDatabase::cloneDatabase).
    QString nomeqt();
    // The key columns of a table and the columns of a table, as the driver gives them.
    QStringList chaveprimaria(const QString &tabela);
    QSqlRecord registro(const QString &tabela);

    // The server's connection: from now on, whenever it names a database across the network,
    // its statements run on a thread of its own (above).
    void defineaolado(bool aolado);
    // Connects (as every use does) and tells whether the statements run on such a thread.
    bool emlinhapropria();
    // Runs `trabalho` on the thread of a connection `aolado`, against the database connection
    // made there (connecting first), and waits for it as a call to the server; right here,
    // against this one, when its statements run here. `escrita`: it
    // changes data (Esc then asks before it gives up, and a call given up says whether the
    // change may have been made). What `trabalho` raises is raised here; a call that ended
    // without it raises ErroBanco with the reason. `trabalho` outlives a call given up: it
    // touches only what it holds (copies, shared pointers) and the connection it is given.
    void nofio(const std::function<void(TConexao &)> &trabalho, bool escrita);
    bool ehMySql() const { return m_mysql; }
    // The server's number of the session this connection opened last (MySQL's connection id,
    // Firebird's attachment), 0 for a database of this machine or when it could not be read.
    qint64 sessao() const { return m_sessao; }
    // Whether its parameters name a database across the network (a MySQL server, a Firebird
    // "host:path"), which may be slow to answer or not answer at all.
    bool remota() const;
    // The connect's limit in seconds: its "ConnectTimeout", or that of prazosconexao().
    int prazoconecta() const;

    // Transactions. A statement run outside an explicit transaction commits by itself. One
    // transaction at a time, ended by whoever began it: opening one while another is open
    // raises ErroBanco and leaves the open one as it was, so that no routine ever commits or
    // rolls back work it did not begin.
    void iniciaTransacao();
    void commit();
    void rollback();
    bool emTransacao() const { return m_transacao; }

    // Takes note of a statement's failure on this connection (each place that runs one tells
    // it). A MySQL server lost in the middle of a statement, or gone before it, and a Firebird
    // attachment the engine ended (the database shut down, the attachment cancelled by an
    // administrator, a server across the network gone) leave the connection dead: the next
    // use opens it again. A transaction it held went with the
    // server, so it is opened again only once whoever began that transaction has ended it
    // (its commit fails; its rollback just lets it go).
    void notafalha(const QSqlError &falha);

    // Runs one statement that returns no rows, in the current transaction if any. Every write
    // of the system reaches a database here (the writers, dataset posts and deletes), and the
    // statement hook sees each one just before it runs. Gives the rows it changed (on MySQL the
    // rows whose values changed, as the server counts them).
    int executa(const QString &sql);
    // The same for a statement whose "?" marks take the values, in their order (the bytes of
    // a picture for a blob column, which no SQL text can carry).
    int executa(const QString &sql, const QVariantList &valores);

    // Takes for the open transaction the rows a "select ... with lock" reads, waiting for them
    // at most the lock limit. It changes nothing, so the statement hook does not see it.
    // A transaction sees the database as it stood when it began, and a row another one
    // changed since then cannot be changed in it: a long transaction that will change a row
    // everybody changes takes it first, at its start.
    void travalinhas(const QString &sql);

    // The hook every connection calls with each statement it is about to run (see executa).
    using Gancho = std::function<void(const QString &sql)>;
    static void defineGancho(Gancho gancho);
    // The hook every connection calls once a transaction begun with iniciaTransacao has
    // committed (see commit).
    using GanchoConfirmacao = std::function<void()>;
    static void defineGanchoConfirmacao(GanchoConfirmacao gancho);

    // The names and types of the columns of `q`, the SELECT of `sql` just run. The Firebird
    // driver asks the catalogue for each scaled column (DECIMAL, NUMERIC) every time it lists
    // a statement's columns, half a millisecond each, and an item row of pdv has two dozen:
    // a statement already listed on this connection (the values compared in it aside) takes
    // them from memory. A change of the schema on any connection makes those of the
    // statements that name the changed table, view or procedure be asked again (a change it
    // cannot place, all of them), and so does a new connection.
    // `tamanhos`: the size each CHAR or VARCHAR column declares, in characters (both engines
    // hand the texts over in four-byte UTF-8 and count their room in its bytes); 0 for the
    // other columns.
    struct Colunas
    {
        QStringList nomes;
        std::vector<QMetaType> tipos;
        std::vector<int> tamanhos;
    };
    Colunas colunas(const QString &sql, const QSqlQuery &q);

private:
    friend struct FioConexao;
    // Opens the Qt connection from the parameters, on this thread.
    void abre();
    // conecta for a connection `aolado`: the handler here, the open on a thread of its own.
    void conectaaolado();
    // Drops the thread of a connection `aolado`; `espera`: waits a moment for it to close its
    // connection (it is not stuck in a call).
    void largafio(bool espera);
    // desconecta, commit and rollback of a connection `aolado` whose statements run on its
    // thread.
    void desconectaaolado();
    void commitaolado();
    void rollbackaolado();
    // The statement of a connection `aolado`, run on its thread (in a transaction of its own
    // when none is open, so that one given up is never committed after).
    int executaaolado(const QString &sql, const QVariantList *valores);
    // A connection `aolado` that lost the transaction it held: what it raises until whoever
    // began that transaction ends it.
    void exigetransacaoviva() const;
    // Refuses a statement of the call given up that the thread of its connection still runs.
    static void exigechamadaviva();
    // Runs the statement. One that `podeesperar` on a held row and waited out the lock limit
    // fails with the till's lock-conflict text.
    int rodacomprazo(const QSqlDatabase &db,
                     const QString &sql,
                     bool podeesperar,
                     const QVariantList *valores = nullptr);
    // Forgets the columns of the statements that read what the schema changes since the last
    // look touched.
    void esquecemudados();

    QString m_nome;
    QString m_qtNome;
    QMap<QString, QString> m_params;
    bool m_mysql = false;
    bool m_transacao = false;
    bool m_perdida = false;
    QHash<QString, Colunas> m_colunas;
    quint64 m_geracaocolunas = 0;
    // a connection `aolado`: its thread while it has one, and whether a call waits on it
    bool m_aolado = false;
    // it names a server across the network: it runs on its thread (while it has one)
    bool m_remotaaolado = false;
    std::shared_ptr<FioConexao> m_fio;
    bool m_ocupada = false;
    // the failure that took the transaction of a connection `aolado` with it
    QString m_falhaperdida;
    // the next call handed to the thread is a statement that commits by itself
    bool m_confirmasozinha = false;
    // the connection made on such a thread: the hooks are the other's
    bool m_interna = false;
    qint64 m_sessao = 0;
};

// Whether session `sessao` of the server `c` reaches has ended (asked through `c`, in a session
// of its own): a commit that session sent, whose answer was lost, can no longer land once it
// has. Waited for up to `limitems` of the till's clock, asked again every few tenths of a
// second, the screen painting; false when the session is still there then, when the server could
// not be asked, and for a session not known (0).
bool sessaoencerrada(TConexao &c, qint64 sessao, int limitems);

// Whether a connect failed because the till refuses the MySQL server's configuration: its
// text says what to set there.
bool servidorrecusado(const QString &falha);


// Makes an open MySQL connection run one statement per call: the driver always connects with
// the client's multi-statement mode on, in which a text such as "select ...; delete from
// fcaixa" runs its second statement too, whether it came whole from the program or a search
// text closed its literal early. Off, the server refuses the whole text, prepared or not.
// False when the client library or the server would not switch it (the connection must not
// be used then); true for any other driver, whose calls run one statement anyway.
bool umainstrucaoporchamada(const QSqlDatabase &db);

// Makes an open connection's session the one the till's statements are written for, whatever
// the server's own defaults: on MySQL one statement per call (above), the client's character
// set utf8mb4, a strict sql_mode in which a value a column cannot hold is refused and never cut,
// backslashes read as escapes (the writers double them), and a change's wait for a held row at
// the lock limit; a server that tells table names apart is refused (servidorrecusado). Empty
// when done, else why not: the connection must not be used then. Every MySQL connection the
// program opens goes through it.
QString preparasessao(const QSqlDatabase &db);
