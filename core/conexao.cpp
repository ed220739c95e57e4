#include "conexao.h"

#include "conexaointerna.h"
#include "dataset.h"
#include "erros.h"
#include "esperapar.h"
#include "leituradireta.h"
#include "logs.h"
#include "paths.h"
#include "pausa.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSqlIndex>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <atomic>
#include <cstring>
#include <dlfcn.h>
#include <link.h>

using namespace conexaointerna;

namespace conexaointerna {

std::atomic<int> prazoconexao{PrazosConexao{}.conexao};
std::atomic<int> prazobloqueio{PrazosConexao{}.bloqueio};
std::atomic<int> prazoleitura{PrazosConexao{}.leitura};
thread_local bool bloqueiosemprazo = false;


// A statement that changes rows and so may wait on a lock: not a change of the schema.
bool mudadados(const QString &sql)
{
    static const QRegularExpression dml(
        QStringLiteral(R"(^\s*(insert|update|delete|merge|execute)\b)"),
        QRegularExpression::CaseInsensitiveOption);
    return dml.match(sql).hasMatch();
}

TConexao::Gancho gancho;
TConexao::GanchoConfirmacao ganchoconfirmacao;

QString chaveParam(const QString &chave)
{
    return chave.trimmed().toLower();
}

} // namespace conexaointerna

namespace {

const QString textonomesdetabelas = QStringLiteral(
    "O servidor MySQL diferencia maiúsculas de minúsculas nos nomes das tabelas: configure "
    "lower_case_table_names=1 na seção [mysqld] do servidor (antes de criar os bancos)");

const QString textobloqueio = QStringLiteral(
    "O registro está em uso por outra estação ou processo (lock conflict): a espera de %1 s "
    "terminou");

// Whether the driver can count the rows of the statement: it counts inserts, updates and
// deletes, and warns on anything else (a DDL, a procedure).
bool temcontagem(const QString &sql)
{
    static const QRegularExpression dml(QStringLiteral(R"(^\s*(insert|update|delete|merge)\b)"),
                                        QRegularExpression::CaseInsensitiveOption);
    return dml.match(sql).hasMatch();
}

QString erroTexto(const QSqlError &e)
{
    QString t = e.databaseText().trimmed();
    if (t.isEmpty()) t = e.text().trimmed();
    if (!e.driverText().isEmpty() && !t.contains(e.driverText())) t = e.driverText() + ": " + t;
    return t;
}

// Whether a Firebird failure is the transaction's lock time-out running out (see
// isc_start_transaction): the engine tells a wait for a held row that ran to the limit as the
// conflict it is ("deadlock - update conflicts with concurrent update"), the same words as a
// conflict found at once, so a conflict that came only after the whole limit is the limit's.
bool esperaesgotada(const QSqlError &falha, qint64 esperouMs, int prazo)
{
    const QString texto = erroTexto(falha);
    if (texto.contains(QLatin1String("lock time-out"), Qt::CaseInsensitive)) return true;
    return conflitobloqueio(texto) && esperouMs >= qint64(prazo) * 1000 - 100;
}

// A Firebird database name for the client library: files of the installation folder become
// local paths for the embedded engine; a "host:path" or "host/port:path" stays for the server.
QString nomeBancoFirebird(const QString &database)
{
    const QString d = database.trimmed();
    return caminho(d);
}

} // namespace

PrazosConexao prazosconexao()
{
    return {prazoconexao, prazobloqueio, prazoleitura};
}

void defineprazosconexao(const PrazosConexao &prazos)
{
    prazoconexao = prazos.conexao;
    prazobloqueio = prazos.bloqueio;
    prazoleitura = prazos.leitura;
}

bool esperasemprazo()
{
    return bloqueiosemprazo;
}

QString textoesperabloqueio(int prazo)
{
    return textobloqueio.arg(prazo);
}

bool conflitobloqueio(const QString &falha)
{
    static const QRegularExpression conflito(
        QStringLiteral("lock conflict|deadlock|update conflicts|concurrent update|"
                       "lock wait timeout|try restarting transaction"),
        QRegularExpression::CaseInsensitiveOption);
    return conflito.match(falha).hasMatch();
}

SemPrazoBloqueio::SemPrazoBloqueio()
    : m_antes(bloqueiosemprazo)
{
    bloqueiosemprazo = true;
}

SemPrazoBloqueio::~SemPrazoBloqueio()
{
    bloqueiosemprazo = m_antes;
}

TConexao::TConexao(const QString &nome)
    : m_nome(nome)
{
    static std::atomic<int> seq{0};
    m_qtNome = QStringLiteral("%1#%2").arg(nome).arg(++seq);
}

TConexao::~TConexao()
{
    desconecta();
    QSqlDatabase::removeDatabase(m_qtNome);
}

QString TConexao::param(const QString &chave) const
{
    return m_params.value(chaveParam(chave));
}

void TConexao::setParam(const QString &chave, const QString &valor)
{
    m_params.insert(chaveParam(chave), valor);
}

bool TConexao::remota() const
{
    const QString driver = param("DriverID").isEmpty() ? param("DriverName") : param("DriverID");
    if (driver.compare("MySQL", Qt::CaseInsensitive) == 0) return true;
    QString host, arquivo;
    int porta = 3050;
    return servidorfirebird(param("Database"), host, porta, arquivo);
}

int TConexao::prazoconecta() const
{
    bool ok = false;
    const int prazo = param("ConnectTimeout").trimmed().toInt(&ok);
    return ok && prazo > 0 ? prazo : int(prazoconexao);
}

bool TConexao::conectado() const
{
    if (m_remotaaolado) return m_fio != nullptr;
    return QSqlDatabase::contains(m_qtNome) && QSqlDatabase::database(m_qtNome, false).isOpen();
}

void TConexao::conecta()
{
    if (m_aolado) {
        conectaaolado();
        return;
    }
    if (conectado()) {
        if (!m_perdida || m_transacao) return;
        desconecta();
    }
    if (beforeConnect) beforeConnect(*this);
    // A server across the network is asked first, beside the screen, on a throw-away
    // connection of a thread of its own (whose connect, away from the screen, asks nothing).
    if (remota() && natela()) {
        const QString falha = experimentaconexao(*this);
        if (!falha.isEmpty()) throw ErroBanco(falha);
        // the screen ran meanwhile, and something on it may have opened this one
        if (conectado()) return;
    }
    abre();
}

void TConexao::abre()
{
    const QString driver = param("DriverID").isEmpty() ? param("DriverName") : param("DriverID");
    m_mysql = driver.compare("MySQL", Qt::CaseInsensitive) == 0;
    if (QSqlDatabase::contains(m_qtNome)) QSqlDatabase::removeDatabase(m_qtNome);
    QSqlDatabase db = QSqlDatabase::addDatabase(m_mysql ? "QMYSQL" : "QIBASE", m_qtNome);
    if (!db.isValid())
        throw ErroBanco(QStringLiteral("Driver de banco indisponível: ") +
                        (m_mysql ? "MySQL" : "Firebird"));

    db.setUserName(param("User_name"));
    db.setPassword(param("Password"));
    const int prazo = prazoconecta();
    if (m_mysql) {
        db.setHostName(param("Server").trimmed());
        bool ok = false;
        const int porta = param("Port").trimmed().toInt(&ok);
        db.setPort(ok && porta > 0 ? porta : 3306);
        db.setDatabaseName(param("Database"));
        // The client's connect limit covers the server's greeting too. Its reads and writes
        // wait for the server without end unless told otherwise.
        QString opcoes = QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1").arg(prazo);
        bool propria = false;
        const int leituraparam = param("ReadTimeout").trimmed().toInt(&propria);
        if (const int leitura = propria ? leituraparam : int(prazoleitura); leitura > 0)
            opcoes += QStringLiteral(";MYSQL_OPT_READ_TIMEOUT=%1;MYSQL_OPT_WRITE_TIMEOUT=%1")
                          .arg(leitura);
        db.setConnectOptions(opcoes);
    } else {
        QString host, arquivo;
        int porta = 3050;
        if (servidorfirebird(param("Database"), host, porta, arquivo)) {
            try {
                sondaservidor(host, porta, arquivo, prazo);
            } catch (const ErroBanco &) {
                QSqlDatabase::removeDatabase(m_qtNome);
                throw;
            }
        }
        db.setDatabaseName(nomeBancoFirebird(param("Database")));
        db.setConnectOptions("ISC_DPB_LC_CTYPE=UTF8");
    }
    if (!db.open()) {
        const QString msg = erroTexto(db.lastError());
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_qtNome);
        throw ErroBanco(msg);
    }
    // a server that opens is forgotten among those that failed
    if (remota()) anotatentativa(chaveservidor(m_params), {});
    if (m_mysql) {
        // a server the till cannot work on is refused here, saying what to set
        if (const QString falha = preparasessao(db); !falha.isEmpty()) {
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_qtNome);
            throw ErroBanco(falha);
        }
    }
    m_transacao = false;
    m_colunas.clear();
    // the server's number of this session, for a change whose answer is lost to be asked after
    // only once the session that sent it has ended
    m_sessao = 0;
    if (remota()) {
        QSqlQuery q(db);
        if (q.exec(m_mysql ? QStringLiteral("select connection_id()")
                           : QStringLiteral("select current_connection from rdb$database")) &&
            q.next())
            m_sessao = q.value(0).toLongLong();
    }
}

bool sessaoencerrada(TConexao &c, qint64 sessao, int limitems)
{
    if (sessao <= 0) return false;
    const qint64 inicio = relogiotill();
    try {
        c.conecta();
        const QString sql = c.ehMySql()
                                ? "select count(*) from information_schema.processlist where id=" +
                                      QString::number(sessao)
                                : "select count(*) from mon$attachments where mon$attachment_id=" +
                                      QString::number(sessao);
        for (;;) {
            Dataset d(&c);
            d.open(sql);
            if (d.field(0).asInteger() == 0) return true;
            if (relogiotill() - inicio >= limitems) return false;
            // the server lets the session go once its last statement is over
            pausanatela(200, {}, nullptr);
        }
    } catch (const std::exception &) {
        // the server could not be asked
        return false;
    }
}

void TConexao::desconecta()
{
    if (m_remotaaolado) return desconectaaolado();
    if (!QSqlDatabase::contains(m_qtNome)) return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_qtNome, false);
        if (db.isOpen()) {
            if (!m_mysql) leituradireta::esquece(db);
            if (m_transacao && !m_perdida) db.rollback();
            db.close();
        }
    }
    m_transacao = false;
    m_perdida = false;
}

void TConexao::notafalha(const QSqlError &falha)
{
    // the client library's CR_SERVER_GONE_ERROR and CR_SERVER_LOST
    static const QStringList perdida = {QStringLiteral("2006"), QStringLiteral("2013")};
    if (m_mysql) {
        if (perdida.contains(falha.nativeErrorCode())) m_perdida = true;
        return;
    }
    // Firebird's driver gives only the SQL code, which many other failures share: the
    // engine's own words for an attachment that is gone tell it (its messages are not
    // translated).
    static const QStringList semanexo = {
        QStringLiteral("connection shutdown"),
        QStringLiteral("connection lost"),
        QStringLiteral("Error reading data from the connection"),
        QStringLiteral("Error writing data to the connection"),
        QStringLiteral("Unable to complete network request"),
        QStringLiteral("invalid database handle"),
    };
    const QString texto = falha.databaseText() + QLatin1Char(' ') + falha.driverText();
    for (const QString &t : semanexo)
        if (texto.contains(t, Qt::CaseInsensitive)) m_perdida = true;
}

QSqlDatabase TConexao::banco()
{
    conecta();
    if (m_remotaaolado)
        throw ErroBanco(QStringLiteral("A conexão %1 roda na sua própria linha de execução")
                            .arg(m_nome));
    return QSqlDatabase::database(m_qtNome, false);
}

bool TConexao::emlinhapropria()
{
    if (!m_aolado) return false;
    conecta();
    return m_remotaaolado;
}

QStringList TConexao::chaveprimaria(const QString &tabela)
{
    if (emlinhapropria()) {
        auto chaves = std::make_shared<QStringList>();
        nofio([tabela, chaves](TConexao &c) { *chaves = c.chaveprimaria(tabela); }, false);
        return *chaves;
    }
    const QSqlIndex pk = banco().primaryIndex(tabela);
    QStringList chaves;
    for (int i = 0; i < pk.count(); ++i)
        chaves << pk.fieldName(i);
    return chaves;
}

QSqlRecord TConexao::registro(const QString &tabela)
{
    if (emlinhapropria()) {
        auto r = std::make_shared<QSqlRecord>();
        nofio([tabela, r](TConexao &c) { *r = c.registro(tabela); }, false);
        return *r;
    }
    return banco().record(tabela);
}

void TConexao::defineGancho(Gancho g)
{
    gancho = std::move(g);
}

void TConexao::defineGanchoConfirmacao(GanchoConfirmacao g)
{
    ganchoconfirmacao = std::move(g);
}

void TConexao::iniciaTransacao()
{
    if (emlinhapropria()) {
        if (m_transacao)
            throw ErroBanco(QStringLiteral("Transação já aberta na conexão %1: outra não começa "
                                           "dentro dela")
                                .arg(m_nome));
        nofio([](TConexao &c) { c.iniciaTransacao(); }, true);
        m_transacao = true;
        return;
    }
    exigechamadaviva();
    QSqlDatabase db = banco();
    if (m_transacao)
        throw ErroBanco(QStringLiteral("Transação já aberta na conexão %1: outra não começa "
                                       "dentro dela")
                            .arg(m_nome));
    if (!db.transaction()) {
        notafalha(db.lastError());
        throw ErroBanco(erroTexto(db.lastError()));
    }
    m_transacao = true;
}

void TConexao::commit()
{
    if (!m_transacao) return;
    if (m_remotaaolado) return commitaolado();
    QSqlDatabase db = banco();
    m_transacao = false;
    // A call given up goes no further: its transaction goes back as the connection closes. The
    // commit of one not given up is on its way from here, and a call given up meanwhile says so.
    // A commit made keeps saying so until the call is answered: given up in the moment between
    // the two, the call would otherwise be told that nothing was written.
    int antes = Rodando;
    if (fasecorrente) {
        antes = fasecorrente->load();
        do {
            if (antes >= Abandonada) {
                db.rollback();
                throw ErroBanco(textochamadaabandonada);
            }
        } while (!fasecorrente->compare_exchange_weak(antes, Confirmando));
    }
    const bool confirmou = db.commit();
    if (fasecorrente && !confirmou && antes == Rodando) {
        int confirmando = Confirmando;
        fasecorrente->compare_exchange_strong(confirmando, Rodando);
    }
    if (!confirmou) {
        const QString msg = erroTexto(db.lastError());
        notafalha(db.lastError());
        if (!m_perdida) db.rollback();
        throw ErroBanco(msg);
    }
    if (ganchoconfirmacao && !m_interna) ganchoconfirmacao();
}

void TConexao::rollback()
{
    if (m_remotaaolado) return rollbackaolado();
    if (!m_transacao || !conectado()) {
        m_transacao = false;
        return;
    }
    m_transacao = false;
    // a transaction whose server was lost went with it
    if (m_perdida) {
        desconecta();
        return;
    }
    QSqlDatabase db = banco();
    if (!db.rollback()) {
        // A rollback the engine failed may leave the transaction open where it lives (on MySQL
        // the session's next statements would run inside it, on Firebird it would hold its rows
        // and the driver would have forgotten it): the connection goes, which ends it there,
        // and its next use opens it again.
        notafalha(db.lastError());
        gravalog("Rollback recusado na conexão " + m_nome + ": " + erroTexto(db.lastError()));
        desconecta();
    }
}

int TConexao::executa(const QString &sql)
{
    if (emlinhapropria()) return executaaolado(sql, nullptr);
    exigechamadaviva();
    QSqlDatabase db = banco();
    if (gancho && !m_interna) gancho(sql);
    // A statement kept prepared would hold what the change alters or drops.
    if (!m_mysql && !objetomudado(sql).isNull()) leituradireta::esquecetodas();
    anotamudanca(sql);
    return rodacomprazo(db, sql, mudadados(sql));
}

int TConexao::executa(const QString &sql, const QVariantList &valores)
{
    if (emlinhapropria()) return executaaolado(sql, &valores);
    exigechamadaviva();
    QSqlDatabase db = banco();
    if (gancho && !m_interna) gancho(sql);
    if (!m_mysql && !objetomudado(sql).isNull()) leituradireta::esquecetodas();
    anotamudanca(sql);
    return rodacomprazo(db, sql, mudadados(sql), &valores);
}

void TConexao::travalinhas(const QString &sql)
{
    if (emlinhapropria()) {
        nofio([sql](TConexao &c) { c.travalinhas(sql); }, true);
        return;
    }
    exigechamadaviva();
    rodacomprazo(banco(), sql, true);
}

int TConexao::rodacomprazo(const QSqlDatabase &db,
                           const QString &sql,
                           bool podeesperar,
                           const QVariantList *valores)
{
    QSqlQuery q(db);
    if (valores) {
        if (!q.prepare(sql)) {
            notafalha(q.lastError());
            throw ErroBanco(erroTexto(q.lastError()));
        }
        for (const QVariant &v : *valores)
            q.addBindValue(v);
    }
    const int prazo = prazobloqueio;
    QElapsedTimer relogio;
    relogio.start();
    if (!(valores ? q.exec() : q.exec(sql))) {
        notafalha(q.lastError());
        if (podeesperar && !m_mysql && prazo > 0 && !bloqueiosemprazo &&
            esperaesgotada(q.lastError(), relogio.elapsed(), prazo))
            throw ErroBanco(textoesperabloqueio(prazo));
        throw ErroBanco(erroTexto(q.lastError()));
    }
    return temcontagem(sql) ? q.numRowsAffected() : 0;
}

namespace {

// The client library's mysql_set_server_option, from the library the MySQL driver loaded
// (whichever version of it the system has); null when none is loaded.
using OpcaoServidor = int (*)(void *, int);
OpcaoServidor opcaoservidor()
{
    QByteArray caminho;
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *dados) {
            const char *nome = info->dlpi_name;
            if (!nome || !*nome) return 0;
            const char *barra = std::strrchr(nome, '/');
            const char *base = barra ? barra + 1 : nome;
            if (std::strncmp(base, "libmariadb.so", 13) != 0 &&
                std::strncmp(base, "libmysqlclient.so", 17) != 0)
                return 0;
            *static_cast<QByteArray *>(dados) = nome;
            return 1;
        },
        &caminho);
    if (caminho.isEmpty()) return nullptr;
    void *biblioteca = dlopen(caminho.constData(), RTLD_NOW | RTLD_NOLOAD);
    if (!biblioteca) return nullptr;
    const auto opcao = reinterpret_cast<OpcaoServidor>(dlsym(biblioteca, "mysql_set_server_option"));
    // the driver holds the library loaded; this look-up's hold goes
    dlclose(biblioteca);
    return opcao;
}

} // namespace

bool umainstrucaoporchamada(const QSqlDatabase &db)
{
    if (db.driverName() != QLatin1String("QMYSQL")) return true;
    const QVariant cliente = db.driver() ? db.driver()->handle() : QVariant();
    void *const mysql = cliente.isValid() ? *static_cast<void *const *>(cliente.constData())
                                          : nullptr;
    const OpcaoServidor opcao = opcaoservidor();
    // MYSQL_OPTION_MULTI_STATEMENTS_OFF of enum_mysql_set_option
    constexpr int umaporchamada = 1;
    return mysql && opcao && opcao(mysql, umaporchamada) == 0;
}

QString preparasessao(const QSqlDatabase &db)
{
    if (db.driverName() != QLatin1String("QMYSQL")) return {};
    if (!umainstrucaoporchamada(db))
        return QStringLiteral("O servidor MySQL não aceitou rodar uma instrução por chamada: a "
                              "conexão não foi aberta");
    // STRICT_ALL_TABLES: a value a column cannot hold (a text longer than the column, a number
    // out of its range) fails its statement instead of being cut with a warning nobody reads.
    // No NO_BACKSLASH_ESCAPES: the writers double every backslash for this connection
    // (paraaconexao), which that mode would keep doubled.
    QStringList sessao = {QStringLiteral("SET NAMES utf8mb4"),
                          QStringLiteral("SET SESSION sql_mode='STRICT_ALL_TABLES'")};
    if (prazobloqueio > 0)
        sessao << QStringLiteral("SET SESSION innodb_lock_wait_timeout=%1").arg(int(prazobloqueio));
    QSqlQuery q(db);
    for (const QString &sql : sessao)
        if (!q.exec(sql)) return erroTexto(q.lastError()) + QStringLiteral("  texto: ") + sql;
    if (!q.exec(QStringLiteral("select @@lower_case_table_names")) || !q.next())
        return erroTexto(q.lastError());
    if (q.value(0).toInt() == 0) return textonomesdetabelas;
    return {};
}

bool servidorrecusado(const QString &falha)
{
    return falha == textonomesdetabelas;
}
