#include "conexao.h"

#include "erros.h"
#include "esperapar.h"
#include "leituradireta.h"
#include "logs.h"
#include "mensagens.h"
#include "paths.h"
#include "pausa.h"
#include "sqltext.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlIndex>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstring>
#include <deque>
#include <dlfcn.h>
#include <fcntl.h>
#include <ibase.h>
#include <link.h>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unicode/uvernum.h>
#include <unistd.h>

namespace {

std::atomic<int> prazoconexao{PrazosConexao{}.conexao};
std::atomic<int> prazobloqueio{PrazosConexao{}.bloqueio};
std::atomic<int> prazoleitura{PrazosConexao{}.leitura};
thread_local bool bloqueiosemprazo = false;

// Where a call handed to a connection's own thread stands. The thread moves it from Rodando
// to Confirmando as it commits, and back only when that commit failed; the waiting side,
// giving the call up, moves it to Abandonada, or to AbandonadaConfirmando when a commit was
// already on its way or made: from then on the thread runs no statement and no commit of it.
enum Fase : int { Rodando, Confirmando, Abandonada, AbandonadaConfirmando };
// The call the thread of a connection `aolado` is running.
thread_local std::atomic<int> *fasecorrente = nullptr;
// The innermost ChamadaServidor of this thread.
thread_local ChamadaServidor *chamadacorrente = nullptr;
std::atomic<int> fiosvivos{0};

// Milliseconds of the wall, from an arbitrary moment.
qint64 paredems()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

const QString textoaguardaservidor = QStringLiteral("Aguardando o servidor");
const QString textonomesdetabelas = QStringLiteral(
    "O servidor MySQL diferencia maiúsculas de minúsculas nos nomes das tabelas: configure "
    "lower_case_table_names=1 na seção [mysqld] do servidor (antes de criar os bancos)");
const QString textodesistencia = QStringLiteral("A espera pelo servidor foi interrompida");
const QString textonadagravado = QStringLiteral(": nada foi gravado nele");
const QString textotalvezgravado =
    QStringLiteral(": a gravação já tinha sido enviada a ele e pode ter sido feita");
const QString textoocupada = QStringLiteral(
    "A conexão com o servidor está ocupada com outra consulta desta estação");
const QString textochamadaabandonada = QStringLiteral("Chamada ao servidor abandonada");

const QString textobloqueio = QStringLiteral(
    "O registro está em uso por outra estação ou processo (lock conflict): a espera de %1 s "
    "terminou");

// ---- the connect limit of a server ----

QString textosilencio(const QString &host, int segundos)
{
    return QStringLiteral("O servidor %1 não respondeu em %2 s").arg(host).arg(segundos);
}

// A descriptor closed when it goes out of scope.
struct Descritor
{
    int fd = -1;
    ~Descritor()
    {
        if (fd >= 0) ::close(fd);
    }
};

// Waits for `eventos` on `fd` until `prazo`; false when the time ran out.
bool aguarda(int fd, short eventos, const QElapsedTimer &relogio, qint64 prazoms)
{
    for (;;) {
        const qint64 resta = prazoms - relogio.elapsed();
        if (resta <= 0) return false;
        pollfd p{fd, eventos, 0};
        const int r = ::poll(&p, 1, int(resta));
        if (r > 0) return true;
        if (r == 0) return false;
        if (errno != EINTR) return true;
    }
}

void poe32(QByteArray &b, quint32 v)
{
    const quint32 rede = htonl(v);
    b.append(reinterpret_cast<const char *>(&rede), 4);
}

void poetexto(QByteArray &b, const QByteArray &t)
{
    poe32(b, quint32(t.size()));
    b.append(t);
    while (b.size() % 4)
        b.append('\0');
}

// The client library waits three minutes for a server that accepts and never answers, and no
// setting of the driver shortens that. So before attaching, the server is asked for the
// protocol's greeting with our own limit: a server that answers anything (even a refusal) is
// there, and the attach goes on; one that cannot be reached is left to the attach's own
// error; one that stays silent fails the connect here.
void sondaservidor(const QString &host, int porta, const QString &arquivo, int segundos)
{
    QElapsedTimer relogio;
    relogio.start();
    const qint64 prazoms = qint64(segundos) * 1000;
    addrinfo dica{};
    dica.ai_socktype = SOCK_STREAM;
    addrinfo *enderecos = nullptr;
    if (::getaddrinfo(host.toUtf8().constData(), QByteArray::number(porta).constData(), &dica,
                      &enderecos) != 0)
        return;
    std::unique_ptr<addrinfo, void (*)(addrinfo *)> dono(enderecos, ::freeaddrinfo);
    Descritor s;
    s.fd = ::socket(enderecos->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (s.fd < 0) return;
    const auto silencio = [&] { return ErroBanco(textosilencio(host, segundos)); };
    if (::connect(s.fd, enderecos->ai_addr, enderecos->ai_addrlen) != 0) {
        if (errno != EINPROGRESS) return;
        if (!aguarda(s.fd, POLLOUT, relogio, prazoms)) throw silencio();
        int erro = 0;
        socklen_t tamanho = sizeof erro;
        ::getsockopt(s.fd, SOL_SOCKET, SO_ERROR, &erro, &tamanho);
        if (erro != 0) return;
    }
    // op_connect for an attach, generic architecture, one protocol offered.
    QByteArray pedido;
    poe32(pedido, 1);
    poe32(pedido, 19);
    poe32(pedido, 3);
    poe32(pedido, 1);
    poetexto(pedido, arquivo.toUtf8());
    poe32(pedido, 1);
    poetexto(pedido, {});
    for (const quint32 v : {10u, 1u, 2u, 2u, 1u})
        poe32(pedido, v);
    qsizetype enviado = 0;
    while (enviado < pedido.size()) {
        if (!aguarda(s.fd, POLLOUT, relogio, prazoms)) throw silencio();
        const ssize_t n = ::send(s.fd, pedido.constData() + enviado,
                                 size_t(pedido.size() - enviado), MSG_NOSIGNAL);
        if (n < 0 && errno != EAGAIN && errno != EINTR) return;
        if (n > 0) enviado += n;
    }
    if (!aguarda(s.fd, POLLIN, relogio, prazoms)) throw silencio();
}

// ---- the servers found unreachable lately ----

// What names a server and its database among a connection's parameters.
QString chaveservidor(const QMap<QString, QString> &p)
{
    QStringList partes;
    for (const char *chave : {"driverid", "drivername", "server", "port", "database"})
        partes << p.value(QString::fromLatin1(chave)).trimmed().toLower();
    return partes.join(QLatin1Char('|'));
}

struct FalhaServidor
{
    QString texto;
    qint64 quando;
};
std::mutex mutexfalhas;
std::map<QString, FalhaServidor> falhasrecentes;

// The failure of the server's last trial, while it is recent enough to stand for a new one.
QString falharecente(const QString &chave)
{
    std::lock_guard trava(mutexfalhas);
    const auto it = falhasrecentes.find(chave);
    if (it == falhasrecentes.end()) return {};
    if (relogiotill() - it->second.quando < memoriafalhaservidorms) return it->second.texto;
    falhasrecentes.erase(it);
    return {};
}

void anotatentativa(const QString &chave, const QString &falha)
{
    std::lock_guard trava(mutexfalhas);
    if (falha.isEmpty())
        falhasrecentes.erase(chave);
    else
        falhasrecentes[chave] = {falha, relogiotill()};
}

// "host:path", "host/port:path": a Firebird server; a drive letter ("c:") is a local path.
bool servidorfirebird(const QString &database, QString &host, int &porta, QString &arquivo)
{
    static const QRegularExpression forma(QStringLiteral(R"(^([^:/\\]{2,})(?:/(\d+))?:(.+)$)"));
    const auto m = forma.match(database.trimmed());
    if (!m.hasMatch()) return false;
    host = m.captured(1);
    porta = m.captured(2).isEmpty() ? 3050 : m.captured(2).toInt();
    arquivo = m.captured(3);
    return true;
}

// ---- the lock limit of a Firebird statement ----

// A statement that changes rows and so may wait on a lock: not a change of the schema.
bool mudadados(const QString &sql)
{
    static const QRegularExpression dml(
        QStringLiteral(R"(^\s*(insert|update|delete|merge|execute)\b)"),
        QRegularExpression::CaseInsensitiveOption);
    return dml.match(sql).hasMatch();
}

// Whether the driver can count the rows of the statement: it counts inserts, updates and
// deletes, and warns on anything else (a DDL, a procedure).
bool temcontagem(const QString &sql)
{
    static const QRegularExpression dml(QStringLiteral(R"(^\s*(insert|update|delete|merge)\b)"),
                                        QRegularExpression::CaseInsensitiveOption);
    return dml.match(sql).hasMatch();
}

TConexao::Gancho gancho;
TConexao::GanchoConfirmacao ganchoconfirmacao;

// The changes of the schema, in order, as the object each one touched: the columns a
// connection remembers of a statement that reads that object are from before it. An empty
// name stands for a change that may touch anything. The latest changes are kept; a connection
// that has not looked since before the oldest forgets everything.
struct MudancaEsquema
{
    quint64 geracao;
    QString objeto;
};
QMutex mutexesquema;
std::deque<MudancaEsquema> mudancas;
quint64 geracaoesquema = 1;

// The object whose columns a statement may change: the table, view or procedure it creates,
// alters or drops; empty for one that may change anything; null for none (an index, a
// trigger, a generator, any statement that is no change of the schema).
QString objetomudado(const QString &sql)
{
    static const QRegularExpression ddl(
        QStringLiteral(
            R"(^\s*(?:create\s+or\s+alter|recreate|create|alter|drop)\s+(?:global\s+temporary\s+)?(\w+)\s+(?:if\s+(?:not\s+)?exists\s+)?"?([\w$]+))"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression catalogo(QStringLiteral(R"(^\s*update\s+rdb\$)"),
                                             QRegularExpression::CaseInsensitiveOption);
    if (catalogo.match(sql).hasMatch()) return QStringLiteral("");
    const auto m = ddl.match(sql);
    if (!m.hasMatch()) return {};
    const QString tipo = m.captured(1).toLower();
    if (tipo == QLatin1String("table") || tipo == QLatin1String("view") ||
        tipo == QLatin1String("procedure"))
        return m.captured(2).toLower();
    static const QStringList semcolunas = {"index",      "unique",    "trigger", "generator",
                                           "sequence",   "exception", "user",    "role",
                                           "descending", "ascending", "asc",     "desc"};
    return semcolunas.contains(tipo) ? QString() : QStringLiteral("");
}

void anotamudanca(const QString &sql)
{
    const QString objeto = objetomudado(sql);
    if (objeto.isNull()) return;
    QMutexLocker trava(&mutexesquema);
    mudancas.push_back({++geracaoesquema, objeto});
    if (mudancas.size() > 200) mudancas.pop_front();
}

// The statement without the values it compares against ("numero=77", "codigo='1'"): they
// change from one run to the next and never change the columns.
QString formadaconsulta(const QString &sql)
{
    static const QRegularExpression valor(
        QStringLiteral(R"(([=<>]\s*)(-?\d+(?:\.\d+)?|'(?:[^']|'')*'))"));
    QString forma = sql;
    return forma.replace(valor, QStringLiteral("\\1?"));
}

QString chaveParam(const QString &chave)
{
    return chave.trimmed().toLower();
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
    // a server that opens is no longer one that failed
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
}

void TConexao::desconecta()
{
    if (m_remotaaolado) {
        // A transaction still open goes back as the thread closes its connection; a thread
        // that is still running a call (this one dropped from inside its wait) is not waited.
        largafio(!m_ocupada);
        m_remotaaolado = false;
        m_transacao = false;
        m_perdida = false;
        m_falhaperdida.clear();
        return;
    }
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
    if (m_remotaaolado) {
        try {
            nofio([](TConexao &c) { c.commit(); }, true);
        } catch (...) {
            m_transacao = false;
            throw;
        }
        m_transacao = false;
        if (ganchoconfirmacao) ganchoconfirmacao();
        return;
    }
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
    if (m_remotaaolado) {
        if (!m_transacao) return;
        m_transacao = false;
        m_falhaperdida.clear();
        if (!m_fio) {
            // it went with the thread a call left behind
            m_perdida = false;
            return;
        }
        try {
            if (m_perdida) throw ErroBanco(QString());
            nofio([](TConexao &c) { c.rollback(); }, false);
        } catch (...) {
            // the thread's connection closes, and its transaction goes back with it
            largafio(false);
            m_perdida = false;
        }
        return;
    }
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

namespace {

// The size a CHAR or VARCHAR column declares, in characters, from the room the driver gives
// it in bytes of the connection's four-byte UTF-8; 0 for any other column.
int tamanhodeclarado(const QSqlField &f, bool mysql)
{
    if (f.metaType().id() != QMetaType::QString || f.length() <= 0) return 0;
    constexpr int bytesutf8 = 4;
    if (mysql) {
        // VARCHAR, VAR_STRING and STRING (CHAR); the TEXT types come as blobs
        const int t = f.typeID();
        return t == 15 || t == 253 || t == 254 ? f.length() / bytesutf8 : 0;
    }
    if ((f.typeID() & ~1) != SQL_TEXT && (f.typeID() & ~1) != SQL_VARYING) return 0;
    // Qt's driver does not tell the column's character set. One in none (NONE, OCTETS) is
    // handed over as stored, a byte a character: a room that is no whole number of UTF-8
    // characters is such a column's (one whose size is a multiple of four is counted a quarter;
    // the client library's reads know the set).
    return f.length() % bytesutf8 ? f.length() : f.length() / bytesutf8;
}

} // namespace

TConexao::Colunas TConexao::colunas(const QString &sql, const QSqlQuery &q)
{
    const auto lista = [&q, mysql = m_mysql] {
        Colunas c;
        const QSqlRecord rec = q.record();
        for (int i = 0; i < rec.count(); ++i) {
            c.nomes << rec.fieldName(i);
            c.tipos.push_back(rec.field(i).metaType());
            c.tamanhos.push_back(tamanhodeclarado(rec.field(i), mysql));
        }
        return c;
    };
    // MySQL gives them at no cost.
    if (m_mysql) return lista();
    esquecemudados();
    if (m_colunas.size() > 500) m_colunas.clear();
    const QString forma = formadaconsulta(sql);
    const auto it = m_colunas.constFind(forma);
    if (it != m_colunas.constEnd()) return *it;
    return *m_colunas.insert(forma, lista());
}

void TConexao::esquecemudados()
{
    QMutexLocker trava(&mutexesquema);
    if (m_geracaocolunas == geracaoesquema) return;
    if (mudancas.empty() || mudancas.front().geracao > m_geracaocolunas + 1) {
        m_colunas.clear();
    } else {
        for (const MudancaEsquema &m : mudancas) {
            if (m.geracao <= m_geracaocolunas) continue;
            if (m.objeto.isEmpty()) {
                m_colunas.clear();
                break;
            }
            const QRegularExpression nome("\\b" + QRegularExpression::escape(m.objeto) + "\\b",
                                          QRegularExpression::CaseInsensitiveOption);
            m_colunas.removeIf([&](const auto &it) { return nome.match(it.key()).hasMatch(); });
        }
    }
    m_geracaocolunas = geracaoesquema;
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

// ---- the connections whose statements run on a thread of their own ----

namespace {

// The server a connection names, for the operator: its host, or its file.
QString servidordaconexao(const TConexao &c)
{
    QString host, arquivo;
    int porta = 3050;
    if (servidorfirebird(c.param(QStringLiteral("Database")), host, porta, arquivo)) return host;
    const QString servidor = c.param(QStringLiteral("Server")).trimmed();
    return servidor.isEmpty() ? c.param(QStringLiteral("Database")).trimmed() : servidor;
}

// The whole call's limit when it names none: the connection's read limit.
int limiteleitura(const TConexao &c)
{
    bool propria = false;
    const int param = c.param(QStringLiteral("ReadTimeout")).trimmed().toInt(&propria);
    const int segundos = propria ? param : int(prazoleitura);
    return segundos > 0 ? segundos * 1000 : std::numeric_limits<int>::max();
}

// Waits for the answer `veio` tells of (it waits up to the milliseconds given and says
// whether the answer came), as ChamadaServidor says.
FimEspera aguardaresposta(const std::function<bool(int)> &veio,
                          qint64 limitems,
                          qint64 minimoparedems,
                          bool escrita)
{
    // a quick answer shows nothing
    if (veio(300)) return FimEspera::Pronta;
    limitems = std::clamp<qint64>(limitems, 0, std::numeric_limits<int>::max());
    minimoparedems = std::max<qint64>(0, minimoparedems);
    if (natela()) {
        EsperaPar espera;
        espera.texto = textoaguardaservidor;
        espera.limitems = int(limitems);
        espera.minimoparedems = int(minimoparedems);
        espera.janela = janelaemfrente();
        // a scanner or the operator typing ahead loses nothing
        espera.guardateclas = true;
        if (escrita)
            espera.desiste = [] {
                return confirma(QStringLiteral("Desistir de esperar pelo servidor?"));
            };
        else
            espera.desiste = [] { return true; };
        return esperapar(espera, [veio](const std::atomic<bool> &parar) {
            while (!parar && !veio(20)) {
            }
        });
    }
    // away from the screen there is nothing to show: the wait alone
    const qint64 inicio = relogiotill();
    const qint64 parede = paredems();
    while (!veio(20))
        if (relogiotill() - inicio > limitems && paredems() - parede > minimoparedems)
            return FimEspera::Esgotada;
    return FimEspera::Pronta;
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

struct TConexao::Fio
{
    // One call handed to the thread, and what it left.
    struct Tarefa
    {
        std::function<void(TConexao &)> trabalho;
        // the SemPrazoBloqueio of the thread that made the call
        bool semprazo = false;
        // a statement that commits by itself as it runs (a change of the schema): given up
        // while it runs, it may still be made
        bool confirmasozinha = false;
        std::atomic<int> fase{Rodando};
        // under the mutex
        bool pronta = false;
        std::exception_ptr falha;
        bool perdida = false;
    };

    std::mutex mutex;
    std::condition_variable avisa;  // a call for the thread, or its end
    std::condition_variable pronto; // a call answered, or the thread ended
    std::shared_ptr<Tarefa> proxima;
    bool encerra = false;
    bool terminou = false;
    QString qtnome;

    void entrega(std::shared_ptr<Tarefa> tarefa)
    {
        std::lock_guard trava(mutex);
        proxima = std::move(tarefa);
        avisa.notify_one();
    }

    // Whether the call was answered, waiting up to `ms` for it.
    bool respondeu(const Tarefa &tarefa, int ms)
    {
        std::unique_lock trava(mutex);
        return pronto.wait_for(trava, std::chrono::milliseconds(ms),
                               [&] { return tarefa.pronta || terminou; }) &&
               tarefa.pronta;
    }

    // Gives the call up; whether its commit (or a statement that commits by itself) was
    // already on its way, so that it may have been made.
    static bool abandona(Tarefa &tarefa)
    {
        for (;;) {
            int fase = tarefa.fase.load();
            if (fase >= Abandonada) return fase == AbandonadaConfirmando;
            const int nova = fase == Confirmando ? AbandonadaConfirmando : Abandonada;
            if (tarefa.fase.compare_exchange_strong(fase, nova))
                return nova == AbandonadaConfirmando || tarefa.confirmasozinha;
        }
    }

    // The thread: the connection is made, used and closed here.
    static void roda(std::shared_ptr<Fio> fio, QString nome)
    {
        {
            TConexao interna(nome);
            interna.m_interna = true;
            for (;;) {
                std::shared_ptr<Tarefa> tarefa;
                {
                    std::unique_lock trava(fio->mutex);
                    fio->avisa.wait(trava, [&] { return fio->proxima || fio->encerra; });
                    if (!fio->proxima) break;
                    tarefa = std::move(fio->proxima);
                }
                bloqueiosemprazo = tarefa->semprazo;
                fasecorrente = &tarefa->fase;
                try {
                    exigechamadaviva();
                    tarefa->trabalho(interna);
                } catch (...) {
                    tarefa->falha = std::current_exception();
                }
                fasecorrente = nullptr;
                bloqueiosemprazo = false;
                tarefa->trabalho = nullptr;
                {
                    std::lock_guard trava(fio->mutex);
                    tarefa->perdida = interna.m_perdida;
                    if (interna.conectado()) fio->qtnome = interna.m_qtNome;
                    tarefa->pronta = true;
                }
                fio->pronto.notify_all();
            }
            // the connection closes as it goes: a transaction still open goes back
        }
        {
            std::lock_guard trava(fio->mutex);
            fio->terminou = true;
        }
        fio->pronto.notify_all();
        --fiosvivos;
    }

    static std::shared_ptr<Fio> cria(const QString &nome)
    {
        auto fio = std::make_shared<Fio>();
        ++fiosvivos;
        std::thread(&Fio::roda, fio, nome).detach();
        return fio;
    }
};

QString TConexao::nomeqt()
{
    conecta();
    if (!m_remotaaolado) return m_qtNome;
    std::lock_guard trava(m_fio->mutex);
    return m_fio->qtnome;
}

bool servidorrecusado(const QString &falha)
{
    return falha == textonomesdetabelas;
}

int fiosdeconexaovivos()
{
    return fiosvivos;
}

ChamadaServidor::ChamadaServidor(int limitems)
    : m_anterior(chamadacorrente)
    , m_limitems(limitems)
    , m_inicio(relogiotill())
    , m_inicioparede(paredems())
{
    if (m_anterior) m_fim = m_anterior->m_fim;
    chamadacorrente = this;
}

ChamadaServidor::~ChamadaServidor()
{
    chamadacorrente = m_anterior;
}

ChamadaServidor *ChamadaServidor::corrente()
{
    return chamadacorrente;
}

qint64 ChamadaServidor::restantems() const
{
    qint64 resta = m_limitems > 0 ? m_limitems - (relogiotill() - m_inicio)
                                  : std::numeric_limits<qint64>::max();
    if (m_anterior) resta = std::min(resta, m_anterior->restantems());
    return resta;
}

const ChamadaServidor *ChamadaServidor::limitante() const
{
    const ChamadaServidor *primeira = this;
    qint64 menor = std::numeric_limits<qint64>::max();
    for (const ChamadaServidor *c = this; c; c = c->m_anterior) {
        if (c->m_limitems <= 0) continue;
        const qint64 resta = c->m_limitems - (relogiotill() - c->m_inicio);
        if (resta < menor) {
            menor = resta;
            primeira = c;
        }
    }
    return primeira;
}

qint64 ChamadaServidor::restanteparedems() const
{
    // a few seconds, or the whole limit when it is shorter: on the wall's own pace the limit
    // alone counts
    const ChamadaServidor *c = limitante();
    const qint64 minimo = std::min<qint64>(5000, std::max(0, c->m_limitems));
    return minimo - (paredems() - c->m_inicioparede);
}

int ChamadaServidor::limitesegundos() const
{
    return int((limitante()->m_limitems + 999) / 1000);
}

void ChamadaServidor::termina(const QString &motivo)
{
    for (ChamadaServidor *c = this; c; c = c->m_anterior)
        if (c->m_fim.isEmpty()) c->m_fim = motivo;
}

void TConexao::exigechamadaviva()
{
    if (fasecorrente && fasecorrente->load() >= Abandonada)
        throw ErroBanco(textochamadaabandonada);
}

void TConexao::exigetransacaoviva() const
{
    if (m_transacao && m_remotaaolado && !m_fio)
        throw ErroBanco(m_falhaperdida.isEmpty() ? textochamadaabandonada : m_falhaperdida);
}

void TConexao::defineaolado(bool aolado)
{
    if (aolado == m_aolado) return;
    desconecta();
    m_aolado = aolado;
}

void TConexao::largafio(bool espera)
{
    if (!m_fio) return;
    const std::shared_ptr<Fio> fio = std::move(m_fio);
    std::unique_lock trava(fio->mutex);
    fio->encerra = true;
    fio->avisa.notify_one();
    if (espera)
        fio->pronto.wait_for(trava, std::chrono::seconds(2), [&] { return fio->terminou; });
}

void TConexao::conectaaolado()
{
    if (m_remotaaolado) {
        if (m_fio) {
            if (!m_perdida || m_transacao) return;
            largafio(true);
        }
    } else if (QSqlDatabase::contains(m_qtNome) &&
               QSqlDatabase::database(m_qtNome, false).isOpen()) {
        // the main database's own file, opened here
        if (!m_perdida || m_transacao) return;
        desconecta();
    }
    m_perdida = false;
    std::optional<ChamadaServidor> propria;
    if (!chamadacorrente) propria.emplace();
    ChamadaServidor &chamada = *chamadacorrente;
    if (!chamada.fim().isEmpty()) throw ErroBanco(chamada.fim());
    if (m_ocupada) throw ErroBanco(textoocupada);
    exigetransacaoviva();
    if (beforeConnect) beforeConnect(*this);
    // A database file of this machine (a till without a back office: the server's connection
    // opens the main database) neither holds a table against a read nor goes silent: it is
    // opened here, as any local connection.
    if (!remota()) {
        m_remotaaolado = false;
        abre();
        return;
    }
    m_remotaaolado = true;
    const QString driver = param("DriverID").isEmpty() ? param("DriverName") : param("DriverID");
    m_mysql = driver.compare("MySQL", Qt::CaseInsensitive) == 0;
    if (chamada.m_limitems <= 0) chamada.m_limitems = limiteleitura(*this);
    // One outage costs the operator one wait: a server found silent a moment ago fails at once.
    const bool rede = true;
    const QString chave = chaveservidor(m_params);
    if (rede)
        if (const QString anterior = falharecente(chave); !anterior.isEmpty())
            throw ErroBanco(anterior);
    const std::shared_ptr<Fio> fio = Fio::cria(m_nome);
    auto tarefa = std::make_shared<Fio::Tarefa>();
    // The client library's own read limit outlasts the call's: the call ends at its deadline
    // with its own reason, and the library's limit only ends, some time after, a statement a
    // call left behind.
    QMap<QString, QString> parametros = m_params;
    if (const int limite = limiteleitura(*this); limite < std::numeric_limits<int>::max())
        parametros.insert(chaveParam(QStringLiteral("ReadTimeout")),
                          QString::number(2 * ((limite + 999) / 1000)));
    tarefa->trabalho = [parametros](TConexao &c) {
        c.limpaParams();
        for (auto it = parametros.cbegin(); it != parametros.cend(); ++it)
            c.setParam(it.key(), it.value());
        c.conecta();
    };
    fio->entrega(tarefa);
    const int prazo = prazoconecta();
    // the connect's own limit ends it; the two seconds are the thread's and the library's own
    const qint64 limite = std::min<qint64>(qint64(prazo) * 1000 + 2000, chamada.restantems());
    FimEspera fim;
    {
        m_ocupada = true;
        const auto livre = qScopeGuard([this] { m_ocupada = false; });
        fim = aguardaresposta([fio, tarefa](int ms) { return fio->respondeu(*tarefa, ms); },
                              limite, chamada.restanteparedems(), false);
    }
    if (fim != FimEspera::Pronta && !fio->respondeu(*tarefa, 0)) {
        Fio::abandona(*tarefa);
        std::lock_guard trava(fio->mutex);
        fio->encerra = true;
        fio->avisa.notify_one();
        const QString texto = fim == FimEspera::Desistiu
                                  ? textodesistencia
                                  : textosilencio(servidordaconexao(*this), prazo);
        if (rede && fim == FimEspera::Esgotada) anotatentativa(chave, texto);
        chamada.termina(texto);
        throw ErroBanco(texto);
    }
    if (tarefa->falha) {
        {
            std::lock_guard trava(fio->mutex);
            fio->encerra = true;
            fio->avisa.notify_one();
        }
        QString texto;
        try {
            std::rethrow_exception(tarefa->falha);
        } catch (const std::exception &e) {
            texto = textoerro(e);
        } catch (...) {
        }
        if (texto.isEmpty()) texto = QStringLiteral("Falha ao conectar ao banco de dados");
        if (rede) anotatentativa(chave, texto);
        throw ErroBanco(texto);
    }
    m_fio = fio;
    m_transacao = false;
    m_falhaperdida.clear();
}

void TConexao::nofio(const std::function<void(TConexao &)> &trabalho, bool escrita)
{
    const bool confirmasozinha = std::exchange(m_confirmasozinha, false);
    std::optional<ChamadaServidor> propria;
    if (!chamadacorrente) propria.emplace();
    ChamadaServidor &chamada = *chamadacorrente;
    escrita = escrita || m_transacao;
    const auto motivo = [escrita](const QString &base, bool incerta) {
        return escrita ? base + (incerta ? textotalvezgravado : textonadagravado) : base;
    };
    if (m_remotaaolado || m_aolado) {
        if (!chamada.fim().isEmpty()) throw ErroBanco(motivo(chamada.fim(), false));
        if (m_ocupada) throw ErroBanco(textoocupada);
        exigetransacaoviva();
    }
    if (!emlinhapropria()) {
        trabalho(*this);
        return;
    }
    if (chamada.m_limitems <= 0) chamada.m_limitems = limiteleitura(*this);
    auto tarefa = std::make_shared<Fio::Tarefa>();
    tarefa->trabalho = trabalho;
    tarefa->semprazo = bloqueiosemprazo;
    tarefa->confirmasozinha = confirmasozinha;
    const std::shared_ptr<Fio> fio = m_fio;
    fio->entrega(tarefa);
    FimEspera fim;
    {
        m_ocupada = true;
        const auto livre = qScopeGuard([this] { m_ocupada = false; });
        fim = aguardaresposta([fio, tarefa](int ms) { return fio->respondeu(*tarefa, ms); },
                              chamada.restantems(), chamada.restanteparedems(), escrita);
    }
    if (fim != FimEspera::Pronta && !fio->respondeu(*tarefa, 0)) {
        const bool incerta = Fio::abandona(*tarefa);
        const QString base =
            fim == FimEspera::Desistiu
                ? textodesistencia
                : textosilencio(servidordaconexao(*this), chamada.limitesegundos());
        chamada.termina(base);
        const QString texto = motivo(base, incerta);
        // the thread closes its connection once the server lets the statement go
        if (m_fio == fio) largafio(false);
        if (m_transacao) m_falhaperdida = texto;
        throw ErroBanco(texto);
    }
    m_perdida = tarefa->perdida;
    if (tarefa->falha) std::rethrow_exception(tarefa->falha);
}

int TConexao::executaaolado(const QString &sql, const QVariantList *valores)
{
    std::optional<ChamadaServidor> propria;
    if (!chamadacorrente) propria.emplace();
    exigetransacaoviva();
    conecta();
    if (gancho) gancho(sql);
    auto linhas = std::make_shared<int>(0);
    const bool sozinha = !m_transacao;
    const bool comvalores = valores != nullptr;
    const QVariantList copia = valores ? *valores : QVariantList();
    // a change of the schema commits by itself on MySQL as it runs
    m_confirmasozinha = !mudadados(sql);
    nofio(
        [sql, copia, comvalores, sozinha, linhas](TConexao &c) {
            const auto roda = [&] { *linhas = comvalores ? c.executa(sql, copia) : c.executa(sql); };
            if (!sozinha) {
                roda();
                return;
            }
            c.iniciaTransacao();
            try {
                roda();
                c.commit();
            } catch (...) {
                c.rollback();
                throw;
            }
        },
        true);
    return *linhas;
}

QString experimentaconexao(const TConexao &conexao)
{
    // Each trial has a name of its own: one given up on may still be connecting on its thread
    // when the next begins, and Qt drops a connection whose name another one takes.
    static std::atomic<int> ordem{0};
    const QString nome =
        conexao.nome() + QStringLiteral("_teste") + QString::number(ordem.fetch_add(1));
    const QMap<QString, QString> parametros = conexao.params();
    // Written by the trial before it ends, read only once it has.
    auto falha = std::make_shared<QString>();
    const auto tenta = [nome, parametros, falha](const std::atomic<bool> &) {
        try {
            TConexao teste(nome);
            for (auto it = parametros.cbegin(); it != parametros.cend(); ++it)
                teste.setParam(it.key(), it.value());
            teste.conecta();
        } catch (const std::exception &e) {
            *falha = textoerro(e);
            if (falha->isEmpty()) *falha = QStringLiteral("Falha ao conectar ao banco de dados");
        } catch (...) {
            *falha = QStringLiteral("Falha ao conectar ao banco de dados");
        }
    };
    if (!conexao.remota()) {
        tenta(std::atomic<bool>(false));
        return *falha;
    }
    const QString chave = chaveservidor(parametros);
    if (const QString anterior = falharecente(chave); !anterior.isEmpty()) return anterior;
    const int prazo = conexao.prazoconecta();
    EsperaPar espera;
    espera.texto = QStringLiteral("Aguardando o servidor");
    // the trial's own connect ends at the limit; the two seconds are the thread's and the
    // library's own
    espera.limitems = prazo * 1000 + 2000;
    espera.discretoms = 300;
    espera.janela = janelaemfrente();
    // a scanner or the operator typing ahead of the connect loses nothing
    espera.guardateclas = true;
    if (esperapar(espera, tenta) == FimEspera::Pronta) {
        anotatentativa(chave, *falha);
        return *falha;
    }
    QString host, arquivo;
    int porta = 3050;
    if (!servidorfirebird(conexao.param(QStringLiteral("Database")), host, porta, arquivo))
        host = conexao.param(QStringLiteral("Server")).trimmed();
    anotatentativa(chave, textosilencio(host, prazo));
    return textosilencio(host, prazo);
}

// Firebird waits on a row another transaction holds for as long as that one lasts, and Qt's
// driver starts every transaction with the client library's defaults (snapshot, write, wait),
// with no way to ask for more. So the program answers the library's isc_start_transaction
// itself: a transaction started with the defaults is started with the same ones and a lock
// time-out of the lock limit (prazosconexao), and the engine fails a statement that waited
// that long for a held row, telling so ("lock time-out on wait transaction"). A statement that
// works, however long and however starved of the processor, waits on no lock and is never
// failed for it. A thread under SemPrazoBloqueio (the repair run) keeps the wait without end,
// and a transaction that names its own parameters (the direct reads') keeps them. The driver
// reaches this definition because the program exports it (core's link options).
extern "C" ISC_STATUS ISC_EXPORT_VARARG isc_start_transaction(ISC_STATUS *status,
                                                              isc_tr_handle *transacao,
                                                              short quantas,
                                                              ...)
{
    // One database of the transaction, as isc_start_multiple takes it.
    struct Banco
    {
        isc_db_handle *banco;
        long tamanho;
        const ISC_SCHAR *parametros;
    };
    std::vector<Banco> bancos(quantas > 0 ? size_t(quantas) : 0);
    va_list argumentos;
    va_start(argumentos, quantas);
    for (Banco &b : bancos) {
        b.banco = va_arg(argumentos, isc_db_handle *);
        b.tamanho = va_arg(argumentos, int);
        b.parametros = va_arg(argumentos, const ISC_SCHAR *);
    }
    va_end(argumentos);
    const int prazo = prazobloqueio;
    const ISC_SCHAR comprazo[] = {isc_tpb_version3,
                                  isc_tpb_write,
                                  isc_tpb_concurrency,
                                  isc_tpb_wait,
                                  isc_tpb_lock_timeout,
                                  4,
                                  ISC_SCHAR(prazo & 0xff),
                                  ISC_SCHAR((prazo >> 8) & 0xff),
                                  ISC_SCHAR((prazo >> 16) & 0xff),
                                  ISC_SCHAR((prazo >> 24) & 0xff)};
    if (prazo > 0 && !bloqueiosemprazo)
        for (Banco &b : bancos)
            if (b.tamanho == 0 || !b.parametros) {
                b.parametros = comprazo;
                b.tamanho = long(sizeof comprazo);
            }
    return isc_start_multiple(status, transacao, quantas, bancos.data());
}

// A commit the engine refuses (a change it makes only then failed: an index over repeated
// keys) leaves the transaction open, its changes and row locks held. Qt's driver forgets its
// handle all the same, so its rollback after the failure does nothing: the rows stay held from
// the other stations and the connection can no longer detach. The program answers the
// library's isc_commit_transaction itself (exported as above): a refused commit takes the
// transaction back, as the caller told of the failure expects.
extern "C" ISC_STATUS ISC_EXPORT isc_commit_transaction(ISC_STATUS *status,
                                                        isc_tr_handle *transacao)
{
    using Confirma = ISC_STATUS (*)(ISC_STATUS *, isc_tr_handle *);
    static const auto biblioteca =
        reinterpret_cast<Confirma>(dlsym(RTLD_NEXT, "isc_commit_transaction"));
    const ISC_STATUS resultado = biblioteca(status, transacao);
    if (resultado && transacao && *transacao) {
        ISC_STATUS_ARRAY desfaz{};
        isc_rollback_transaction(desfaz, transacao);
    }
    return resultado;
}

// The embedded Firebird engine finds its ICU library by trying one name after another, from
// version 4.19 up to the one installed: some 470 names, each a failed dlopen. Each failure maps
// and unmaps the loader's cache, and on a virtual machine the unmaps alone cost the first
// connection of every process (the till, each of its helper programs) over half a second. The
// engine asks through the process's dlopen, so this one answers at once that an ICU other than
// the one the program runs with is not there; every other name goes to the system's dlopen.
extern "C" void *dlopen(const char *arquivo, int modo)
{
    using Carrega = void *(*)(const char *, int);
    static const Carrega sistema = reinterpret_cast<Carrega>(dlsym(RTLD_NEXT, "dlopen"));
    if (arquivo) {
        for (const char *icu : {"libicuuc.so.", "libicui18n.so."}) {
            const size_t n = std::strlen(icu);
            if (std::strncmp(arquivo, icu, n) == 0 &&
                std::strcmp(arquivo + n, U_ICU_VERSION_SHORT) != 0)
                return nullptr;
        }
    }
    return sistema(arquivo, modo);
}
