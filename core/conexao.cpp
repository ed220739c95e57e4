#include "conexao.h"

#include "erros.h"
#include "esperapar.h"
#include "leituradireta.h"
#include "logs.h"
#include "paths.h"
#include "pausa.h"
#include "sqltext.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstring>
#include <deque>
#include <dlfcn.h>
#include <fcntl.h>
#include <ibase.h>
#include <map>
#include <mutex>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unicode/uvernum.h>
#include <unistd.h>

namespace {

std::atomic<int> prazoconexao{PrazosConexao{}.conexao};
std::atomic<int> prazobloqueio{PrazosConexao{}.bloqueio};
std::atomic<int> prazoleitura{PrazosConexao{}.leitura};
thread_local bool bloqueiosemprazo = false;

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
    return QSqlDatabase::contains(m_qtNome) && QSqlDatabase::database(m_qtNome, false).isOpen();
}

void TConexao::conecta()
{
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
        QSqlQuery q(db);
        q.exec("SET NAMES utf8mb4");
        if (prazobloqueio > 0)
            q.exec(
                QStringLiteral("SET SESSION innodb_lock_wait_timeout=%1").arg(int(prazobloqueio)));
    }
    m_transacao = false;
    m_colunas.clear();
}

void TConexao::desconecta()
{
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
    return QSqlDatabase::database(m_qtNome, false);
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
    QSqlDatabase db = banco();
    m_transacao = false;
    if (!db.commit()) {
        const QString msg = erroTexto(db.lastError());
        notafalha(db.lastError());
        if (!m_perdida) db.rollback();
        throw ErroBanco(msg);
    }
    if (ganchoconfirmacao) ganchoconfirmacao();
}

void TConexao::rollback()
{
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
    QSqlDatabase db = banco();
    if (gancho) gancho(sql);
    // A statement kept prepared would hold what the change alters or drops.
    if (!m_mysql && !objetomudado(sql).isNull()) leituradireta::esquecetodas();
    anotamudanca(sql);
    return rodacomprazo(db, sql, mudadados(sql));
}

int TConexao::executa(const QString &sql, const QVariantList &valores)
{
    QSqlDatabase db = banco();
    if (gancho) gancho(sql);
    if (!m_mysql && !objetomudado(sql).isNull()) leituradireta::esquecetodas();
    anotamudanca(sql);
    return rodacomprazo(db, sql, mudadados(sql), &valores);
}

void TConexao::travalinhas(const QString &sql)
{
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
