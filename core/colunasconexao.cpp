#include "conexao.h"

#include "conexaointerna.h"

#include <QMutex>
#include <QRegularExpression>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <deque>
#include <ibase.h>

namespace {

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

// The statement without the values it compares against ("numero=77", "codigo='1'"): they
// change from one run to the next and never change the columns.
QString formadaconsulta(const QString &sql)
{
    static const QRegularExpression valor(
        QStringLiteral(R"(([=<>]\s*)(-?\d+(?:\.\d+)?|'(?:[^']|'')*'))"));
    QString forma = sql;
    return forma.replace(valor, QStringLiteral("\\1?"));
}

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

namespace conexaointerna {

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

} // namespace conexaointerna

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
