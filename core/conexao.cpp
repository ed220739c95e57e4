#include "conexao.h"

#include "erros.h"
#include "leituradireta.h"
#include "paths.h"

#include <QMutex>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <atomic>
#include <deque>

namespace {

TConexao::Gancho gancho;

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

QString chaveParam(const QString &chave) { return chave.trimmed().toLower(); }

QString erroTexto(const QSqlError &e)
{
    QString t = e.databaseText().trimmed();
    if (t.isEmpty()) t = e.text().trimmed();
    if (!e.driverText().isEmpty() && !t.contains(e.driverText())) t = e.driverText() + ": " + t;
    return t;
}

// A Firebird database name for the client library: files of the installation folder become
// local paths for the embedded engine; a "host:path" or "host/port:path" stays for the server.
QString nomeBancoFirebird(const QString &database)
{
    const QString d = database.trimmed();
    return caminho(d);
}

} // namespace

TConexao::TConexao(const QString &nome) : m_nome(nome)
{
    static std::atomic<int> seq{0};
    m_qtNome = QStringLiteral("%1#%2").arg(nome).arg(++seq);
}

TConexao::~TConexao()
{
    desconecta();
    QSqlDatabase::removeDatabase(m_qtNome);
}

QString TConexao::param(const QString &chave) const { return m_params.value(chaveParam(chave)); }

void TConexao::setParam(const QString &chave, const QString &valor)
{
    m_params.insert(chaveParam(chave), valor);
}

bool TConexao::conectado() const
{
    return QSqlDatabase::contains(m_qtNome) && QSqlDatabase::database(m_qtNome, false).isOpen();
}

void TConexao::conecta()
{
    if (conectado()) return;
    if (beforeConnect) beforeConnect(*this);

    const QString driver = param("DriverID").isEmpty() ? param("DriverName") : param("DriverID");
    m_mysql = driver.compare("MySQL", Qt::CaseInsensitive) == 0;
    if (QSqlDatabase::contains(m_qtNome)) QSqlDatabase::removeDatabase(m_qtNome);
    QSqlDatabase db = QSqlDatabase::addDatabase(m_mysql ? "QMYSQL" : "QIBASE", m_qtNome);
    if (!db.isValid())
        throw ErroBanco(QStringLiteral("Driver de banco indisponível: ") + (m_mysql ? "MySQL" : "Firebird"));

    db.setUserName(param("User_name"));
    db.setPassword(param("Password"));
    if (m_mysql) {
        db.setHostName(param("Server").trimmed());
        bool ok = false;
        const int porta = param("Port").trimmed().toInt(&ok);
        db.setPort(ok && porta > 0 ? porta : 3306);
        db.setDatabaseName(param("Database"));
        db.setConnectOptions("MYSQL_OPT_CONNECT_TIMEOUT=30");
    } else {
        db.setDatabaseName(nomeBancoFirebird(param("Database")));
        db.setConnectOptions("ISC_DPB_LC_CTYPE=UTF8");
    }
    if (!db.open()) {
        const QString msg = erroTexto(db.lastError());
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_qtNome);
        throw ErroBanco(msg);
    }
    if (m_mysql) {
        QSqlQuery q(db);
        q.exec("SET NAMES utf8mb4");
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
            if (m_transacao) db.rollback();
            db.close();
        }
    }
    m_transacao = false;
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

void TConexao::iniciaTransacao()
{
    QSqlDatabase db = banco();
    if (m_transacao)
        throw ErroBanco(QStringLiteral("Transação já aberta na conexão %1: outra não começa "
                                       "dentro dela")
                            .arg(m_nome));
    if (!db.transaction()) throw ErroBanco(erroTexto(db.lastError()));
    m_transacao = true;
}

void TConexao::commit()
{
    if (!m_transacao) return;
    QSqlDatabase db = banco();
    m_transacao = false;
    if (!db.commit()) {
        const QString msg = erroTexto(db.lastError());
        db.rollback();
        throw ErroBanco(msg);
    }
}

void TConexao::rollback()
{
    if (!m_transacao || !conectado()) {
        m_transacao = false;
        return;
    }
    m_transacao = false;
    banco().rollback();
}

TConexao::Colunas TConexao::colunas(const QString &sql, const QSqlQuery &q)
{
    const auto lista = [&q] {
        Colunas c;
        const QSqlRecord rec = q.record();
        for (int i = 0; i < rec.count(); ++i) {
            c.nomes << rec.fieldName(i);
            c.tipos.push_back(rec.field(i).metaType());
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

void TConexao::executa(const QString &sql)
{
    QSqlDatabase db = banco();
    if (gancho) gancho(sql);
    // A statement kept prepared would hold what the change alters or drops.
    if (!m_mysql && !objetomudado(sql).isNull()) leituradireta::esquecetodas();
    anotamudanca(sql);
    QSqlQuery q(db);
    if (!q.exec(sql)) throw ErroBanco(erroTexto(q.lastError()));
}
