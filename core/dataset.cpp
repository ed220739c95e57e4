/*
 * Reads a statement's rows into memory and lets the program walk them, change them and write them
 * back one at a time. open() goes through le, which picks a road: the connection's own thread, the
 * direct Firebird read, the read with values, or the common QSqlQuery; each fills the same columns
 * and rows, and fetchNext and fetchAll add to them. Changes are made in m_buffer between append or
 * edit and post, and gravaLinha turns them into an insert or an update when m_tabela names a
 * table. m_estado decides which calls are allowed.
 */
#include "dataset.h"

#include "conexao.h"
#include "erros.h"
#include "leituradireta.h"
#include "sqltext.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>

// ---- Campo ----

QString Campo::asString() const
{
    if (m_valor.isNull()) return {};
    switch (m_valor.typeId()) {
    case QMetaType::QDate: return m_valor.toDate().toString("dd/MM/yyyy");
    case QMetaType::QDateTime: return m_valor.toDateTime().toString("dd/MM/yyyy hh:mm:ss");
    case QMetaType::QTime: return m_valor.toTime().toString("hh:mm:ss");
    case QMetaType::Double:
    case QMetaType::Float: {
        // Fifteen significant digits hide the binary tail of a double: 0.1+0.2 comes out as 0,3.
        QString t = QString::number(m_valor.toDouble(), 'g', 15);
        return t.replace('.', ',');
    }
    case QMetaType::QByteArray: return QString::fromUtf8(m_valor.toByteArray());
    default:
        // Money's type id is given at run time, so it cannot be a case label and is tested here.
        if (m_valor.canConvert<Money>() && m_valor.typeId() == qMetaTypeId<Money>())
            return m_valor.value<Money>().format(4, false);
        return m_valor.toString();
    }
}

int Campo::asInteger() const { return int(asLargeInt()); }

qint64 Campo::asLargeInt() const
{
    if (m_valor.isNull()) return 0;
    switch (m_valor.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: return qint64(std::trunc(m_valor.toDouble()));
    case QMetaType::QString: {
        bool ok = false;
        // A whole number in text is read as 64 bits first; text with decimals goes through Money
        // and loses them, so 12.50 gives 12.
        const qint64 v = m_valor.toString().trimmed().toLongLong(&ok);
        if (ok) return v;
        return asMoney().truncated(0).raw() / Money::Scale;
    }
    default:
        if (m_valor.typeId() == qMetaTypeId<Money>()) return m_valor.value<Money>().raw() / Money::Scale;
        return m_valor.toLongLong();
    }
}

Money Campo::asMoney() const
{
    if (m_valor.isNull()) return {};
    switch (m_valor.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: return Money::fromDouble(m_valor.toDouble());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort: return Money::fromUnits(m_valor.toLongLong());
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        // The Firebird driver gives exact NUMERIC text, but in exponent form for tiny values
        // ("-1e-04"); a double holds those exactly enough.
        const QString t = m_valor.toString();
        if (const auto m = Money::parse(t)) return *m;
        bool ok = false;
        const double d = t.trimmed().toDouble(&ok);
        // Text that neither reading understands counts as zero, not as an error.
        return ok ? Money::fromDouble(d) : Money();
    }
    default:
        if (m_valor.typeId() == qMetaTypeId<Money>()) return m_valor.value<Money>();
        return Money::fromDouble(m_valor.toDouble());
    }
}

double Campo::asFloat() const
{
    if (m_valor.isNull()) return 0;
    if (m_valor.typeId() == QMetaType::QString) return asMoney().toDouble();
    if (m_valor.typeId() == qMetaTypeId<Money>()) return m_valor.value<Money>().toDouble();
    return m_valor.toDouble();
}

QDate Campo::asDate() const
{
    if (m_valor.isNull()) return {};
    if (m_valor.typeId() == QMetaType::QDateTime) return m_valor.toDateTime().date();
    if (m_valor.typeId() == QMetaType::QString) {
        const QString t = m_valor.toString().trimmed();
        // Ten characters leave out a time that follows: 25/12/2024 10:30:00 is read as 25/12/2024.
        // Text in neither form gives an invalid date.
        QDate d = QDate::fromString(t.left(10), "dd/MM/yyyy");
        if (!d.isValid()) d = QDate::fromString(t.left(10), "yyyy-MM-dd");
        return d;
    }
    return m_valor.toDate();
}

QDateTime Campo::asDateTime() const
{
    if (m_valor.isNull()) return {};
    if (m_valor.typeId() == QMetaType::QDate) return QDateTime(m_valor.toDate(), QTime(0, 0));
    return m_valor.toDateTime();
}

bool Campo::asBoolean() const
{
    if (m_valor.isNull()) return false;
    if (m_valor.typeId() == QMetaType::QString) {
        // Other text, N and 0 included, is false; blanks and case do not count.
        const QString t = m_valor.toString().trimmed().toUpper();
        return t == "S" || t == "SIM" || t == "T" || t == "TRUE" || t == "1";
    }
    return asFloat() != 0;
}

// ---- Dataset ----

Dataset::Dataset(TConexao *conexao, QString nome, OpcaoLeitura leitura)
    : m_nome(std::move(nome))
    , m_conexao(conexao)
    , m_leitura(std::move(leitura))
{
}

void Dataset::open(const QString &sql)
{
    m_sql = sql;
    open();
}

void Dataset::open()
{
    close();
    // The state becomes Navegando after the read, so a statement that fails leaves the dataset
    // closed. The table and keys are worked out anew from the statement, which drops what
    // setTabelaAtualizacao gave before.
    le(0, m_rowset);
    m_tabela = tabeladasql(m_sql);
    m_chaves.clear();
    m_estado = Estado::Navegando;
    first();
}

void Dataset::reabresemperder()
{
    // The read goes to a second dataset: when it fails, the exception leaves before copiaDe and
    // the rows held here stay.
    Dataset lido(m_conexao);
    lido.m_rowset = m_rowset;
    lido.open(m_sql);
    copiaDe(lido);
}

namespace {

// Qt's MySQL driver takes the whole result as the statement runs; when the connection goes
// while the rows come, or the server ends the statement among them, it tells no failure and
// gives a statement with no result at all, as a change's. A query that comes back so failed.
bool resultadoperdido(const TConexao &conexao, const QSqlQuery &q, const QString &sql)
{
    static const QRegularExpression consulta(R"(^\s*\(*\s*(select|with)\b)",
                                             QRegularExpression::CaseInsensitiveOption);
    return conexao.ehMySql() && !q.isSelect() && consulta.match(sql).hasMatch();
}

// What such a read raises. The connection is taken as lost (the client library's
// CR_SERVER_LOST), so that its next use opens it again.
QSqlError erroresultadoperdido()
{
    return QSqlError(QString(), QStringLiteral("O servidor não entregou o resultado da leitura"),
                     QSqlError::ConnectionError, QStringLiteral("2013"));
}

// The tests' hook over the text of every read (defineganchoconsulta).
std::function<QString(const QString &, const TConexao &)> ganchoconsulta;

} // namespace

QString textocomvalores(const QString &forma, const QStringList &valores)
{
    QString sql;
    sql.reserve(forma.size() + 16 * valores.size());
    bool aspas = false;
    int n = 0;
    for (const QChar c : forma) {
        // A question mark inside a literal is text. With the single value x, a=? and b='?' becomes
        // a='x' and b='?'; a doubled quote flips aspas twice and changes nothing. Marks beyond the
        // values stay as they are.
        if (c == u'\'') aspas = !aspas;
        if (c == u'?' && !aspas && n < valores.size())
            sql += quoted(valores[n++]);
        else
            sql += c;
    }
    return sql;
}

void abrecomvalores(Dataset &d, const QString &forma, const QStringList &valores)
{
    // the values as literals: the read escapes them for its connection's engine
    const OpcaoLeitura antes = d.m_leitura;
    d.m_leitura.comvalores = true;
    d.m_leitura.texto = textocomvalores(forma, valores);
    d.m_leitura.forma = forma;
    d.m_leitura.valores = valores;
    // The guard puts the options back also when open raises. What stays is m_sql with the literals
    // in it, which a later fetch runs as an ordinary statement.
    const auto solta = qScopeGuard([&d, antes] { d.m_leitura = antes; });
    d.open(d.m_leitura.texto);
}

namespace {

// The user's read may run: a connection, and no transaction of the till's open on it.
void exigeleitura(const TConexao *conexao, const QString &nome)
{
    if (!conexao) throw ErroBanco(QStringLiteral("%1: sem conexão").arg(nome));
    // On MySQL a START TRANSACTION commits the one already open, so a user's read inside the
    // till's transaction would end it halfway.
    if (conexao->emTransacao())
        throw ErroBanco(QStringLiteral("Transação já aberta na conexão %1: a consulta não roda "
                                       "dentro dela")
                            .arg(conexao->nome()));
}

// Runs `ler` inside START TRANSACTION READ ONLY on a MySQL connection, rolled back after.
template<class F> void dentrodeleitura(TConexao &conexao, F &&ler)
{
    // (a connection `aolado` is read on its own thread, where this runs on that thread's)
    QSqlQuery q(conexao.banco());
    if (!q.exec(QStringLiteral("START TRANSACTION READ ONLY"))) {
        conexao.notafalha(q.lastError());
        throw ErroBanco(q.lastError().text());
    }
    try {
        ler();
    } catch (...) {
        // The transaction is ended on this way out too, or the connection would stay inside it for
        // the statements that follow.
        q.exec(QStringLiteral("ROLLBACK"));
        throw;
    }
    q.exec(QStringLiteral("ROLLBACK"));
}

} // namespace

bool abresomenteleitura(Dataset &d, const QString &sql, int limite)
{
    TConexao *conexao = d.conexao();
    exigeleitura(conexao, d.nome());
    if (conexao->emlinhapropria()) {
        // Held by shared pointers because the caller may give the wait up while the connection's
        // thread still works on them.
        auto lido = std::make_shared<Dataset>();
        auto sobrou = std::make_shared<bool>(false);
        conexao->nofio(
            [lido, sobrou, sql, limite, nome = d.nome(), linhas = d.rowsetSize()](TConexao &c) {
                Dataset t(&c, nome);
                t.setRowsetSize(linhas);
                *sobrou = abresomenteleitura(t, sql, limite);
                *lido = t;
            },
            false);
        // copiaDe keeps d's own name and connection; lido carries the connection its thread handed
        // over.
        d.copiaDe(*lido);
        return *sobrou;
    }
    const OpcaoLeitura antes = d.m_leitura;
    // Zero or more marks a user's read for le, and below zero an ordinary one, so a negative limit
    // is raised to 0. On MySQL 0 reads to the end.
    d.m_leitura.somenteleitura = std::max(0, limite);
    d.m_sobrou = false;
    const auto solta = qScopeGuard([&d, antes] { d.m_leitura = antes; });
    if (conexao->ehMySql())
        dentrodeleitura(*conexao, [&] { d.open(sql); });
    else
        d.open(sql);
    return d.m_sobrou;
}

void percorresomenteleitura(
    TConexao *conexao,
    const QString &sql,
    const std::function<void(const QStringList &, const std::vector<QMetaType> &)> &colunas,
    const std::function<void(const std::vector<QVariant> &)> &linha)
{
    exigeleitura(conexao, QStringLiteral("leitura"));
    if (conexao->emlinhapropria()) {
        // read whole on its thread, then handed over here
        struct Lido
        {
            bool temcolunas = false;
            QStringList nomes;
            std::vector<QMetaType> tipos;
            std::vector<std::vector<QVariant>> linhas;
        };
        auto lido = std::make_shared<Lido>();
        conexao->nofio(
            [lido, sql](TConexao &c) {
                percorresomenteleitura(
                    &c, sql,
                    [lido](const QStringList &nomes, const std::vector<QMetaType> &tipos) {
                        lido->temcolunas = true;
                        lido->nomes = nomes;
                        lido->tipos = tipos;
                    },
                    [lido](const std::vector<QVariant> &valores) {
                        lido->linhas.push_back(valores);
                    });
            },
            false);
        // The columns are told before the first row, as in the MySQL branch below, and not at all
        // when the read did not get to them.
        if (lido->temcolunas) colunas(lido->nomes, lido->tipos);
        for (const std::vector<QVariant> &valores : lido->linhas)
            linha(valores);
        return;
    }
    QSqlDatabase db = conexao->banco();
    if (!conexao->ehMySql()) {
        QString erro;
        if (!leituradireta::percorre(
                db, sql, colunas,
                [&linha](std::vector<QVariant> &valores) {
                    linha(valores);
                    return true;
                },
                erro)) {
            // an attachment the engine ended is opened again at the connection's next use
            conexao->notafalha(QSqlError(QString(), erro, QSqlError::StatementError));
            throw ErroBanco(erro);
        }
        return;
    }
    dentrodeleitura(*conexao, [&] {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
        if (!q.exec(sql)) {
            const QSqlError e = q.lastError();
            conexao->notafalha(e);
            const QString t = e.databaseText().trimmed();
            throw ErroBanco(t.isEmpty() ? e.text() : t);
        }
        if (resultadoperdido(*conexao, q, sql)) {
            conexao->notafalha(erroresultadoperdido());
            throw ErroBanco(erroresultadoperdido().databaseText());
        }
        const TConexao::Colunas c = conexao->colunas(sql, q);
        colunas(c.nomes, c.tipos);
        // One vector serves the rows in turn, so linha must copy the values it wants to keep, as
        // the call on another thread does above.
        std::vector<QVariant> valores(size_t(c.nomes.size()));
        while (q.next()) {
            for (int i = 0; i < int(valores.size()); ++i)
                valores[size_t(i)] = q.value(i);
            linha(valores);
        }
        // next() gives false both at the end and on a failure; lastError tells them apart, and
        // rows already handed to linha cannot be taken back.
        if (q.lastError().type() != QSqlError::NoError) {
            conexao->notafalha(q.lastError());
            throw ErroBanco(q.lastError().text());
        }
    });
}

QString textodeleitura(const TConexao &c, const QString &sql)
{
    // Statements keep one form in the program, which goes unchanged to Firebird; the MySQL text is
    // made from it here.
    return c.ehMySql() ? textomysql(sql) : sql;
}

void defineganchoconsulta(std::function<QString(const QString &, const TConexao &)> gancho)
{
    ganchoconsulta = std::move(gancho);
}

void Dataset::leaolado(int pular, int limite)
{
    struct Lidos
    {
        QStringList campos;
        std::vector<QMetaType> tipos;
        std::vector<int> tamanhos;
        std::vector<std::vector<QVariant>> linhas;
        bool fimdados = true;
        bool sobrou = false;
        bool falhounalinha = false;
    };
    // Shared for the same reason as in abresomenteleitura: the lambda may outlive this call.
    auto lidos = std::make_shared<Lidos>();
    // The road this dataset reads by, taken by the one read there.
    OpcaoLeitura leitura;
    leitura.somenteleitura = m_leitura.somenteleitura;
    // The values go along while they still belong to m_sql; for another statement just the
    // read-only limit does.
    if (m_leitura.comvalores && m_leitura.texto == m_sql) leitura = m_leitura;
    try {
        m_conexao->nofio(
            [lidos, pular, limite, leitura, sql = m_sql, nome = m_nome](TConexao &c) {
                Dataset t(&c, nome, leitura);
                // le is called without open, so that pular and limite reach it and just the rows
                // asked for come back.
                t.m_sql = sql;
                try {
                    t.le(pular, limite);
                } catch (...) {
                    // A failure among the rows has closed t; the flag crosses over so that this
                    // dataset closes as well. A statement refused at its start leaves the rows
                    // read before in place.
                    lidos->falhounalinha = t.m_falhounalinha;
                    throw;
                }
                lidos->campos = std::move(t.m_campos);
                lidos->tipos = std::move(t.m_tipos);
                lidos->tamanhos = std::move(t.m_tamanhos);
                lidos->linhas = std::move(t.m_linhas);
                lidos->fimdados = t.m_fimdados;
                lidos->sobrou = t.m_sobrou;
            },
            false);
    } catch (...) {
        if (lidos->falhounalinha) close();
        throw;
    }
    if (m_campos.isEmpty()) {
        m_campos = std::move(lidos->campos);
        m_tipos = std::move(lidos->tipos);
        m_tamanhos = std::move(lidos->tamanhos);
    }
    for (auto &linha : lidos->linhas)
        m_linhas.push_back(std::move(linha));
    m_fimdados = lidos->fimdados;
    if (m_leitura.somenteleitura >= 0) m_sobrou = lidos->sobrou;
}

void Dataset::le(int pular, int limite)
{
    if (!m_conexao) throw ErroBanco(QStringLiteral("%1: sem conexão").arg(m_nome));
    m_falhounalinha = false;
    if (m_conexao->emlinhapropria()) {
        leaolado(pular, limite);
        return;
    }
    QSqlDatabase db = m_conexao->banco();
    const bool somenteleitura = m_leitura.somenteleitura >= 0;
    // A user's read outside MySQL ignores pular and limite: ledireto reads up to the limit kept in
    // m_leitura.
    if (somenteleitura && !m_conexao->ehMySql()) {
        ledireto(db);
        return;
    }
    // a user's read on MySQL, inside its read-only transaction: up to its limit, and no more
    if (somenteleitura) {
        pular = 0;
        limite = m_leitura.somenteleitura;
    }
    // The text must still be m_sql, or the values would belong to another statement. When
    // lecomvalores answers false no row was taken, and lecomum runs the text with its literals.
    if (m_leitura.comvalores && m_leitura.texto == m_sql && !m_conexao->ehMySql() &&
        lecomvalores(db, pular, limite))
        return;
    lecomum(db, pular, limite);
}

void Dataset::tomalidos(leituradireta::Resultado &r)
{
    if (m_campos.isEmpty()) {
        m_campos = r.nomes;
        m_tipos = r.tipos;
        m_tamanhos = r.tamanhos;
    }
    for (auto &linha : r.linhas)
        m_linhas.push_back(std::move(linha));
    // The whole result came at once, so fetchNext and fetchAll find nothing left to do.
    m_fimdados = true;
}

void Dataset::ledireto(QSqlDatabase &db)
{
    leituradireta::Resultado r;
    QString erro;
    if (!leituradireta::lesomenteleitura(db, m_sql, r, erro, m_leitura.somenteleitura, &m_sobrou))
        falhaleitura(QSqlError(QString(), erro, QSqlError::StatementError));
    tomalidos(r);
}

bool Dataset::lecomvalores(QSqlDatabase &db, int pular, int limite)
{
    leituradireta::Resultado r;
    // A direct read with values is made for a whole result outside a transaction. With a rowset, a
    // skip or an open transaction the literals must serve, after the check in the other branch.
    if (pular == 0 && limite <= 0 && !m_conexao->emTransacao()) {
        const QString forma =
            ganchoconsulta ? ganchoconsulta(m_leitura.forma, *m_conexao) : m_leitura.forma;
        QString erro;
        switch (leituradireta::le(db, forma, m_leitura.valores, r, erro)) {
        case leituradireta::Leitura::lida:
            tomalidos(r);
            return true;
        case leituradireta::Leitura::falhou:
            falhaleitura(QSqlError(QString(), erro, QSqlError::StatementError));
            break;
        case leituradireta::Leitura::outrocaminho:
            // Whatever this way cannot read goes the ordinary way, which reports it as
            // every statement does.
            break;
        }
    } else if (leituradireta::naocabem(db, m_leitura.forma, m_leitura.valores, r)) {
        // Inside a transaction the values go in as literals; one its column cannot take
        // would fail the statement, which finds nothing instead, as it does outside.
        tomalidos(r);
        return true;
    }
    return false;
}

void Dataset::lecomum(QSqlDatabase &db, int pular, int limite)
{
    // The query lives only in this block: with it go the statement and, outside an explicit
    // transaction, the reading transaction the driver opened for it.
    // A user's own statement, read only, goes as its user wrote it for the engine.
    const QString lido = ganchoconsulta ? ganchoconsulta(m_sql, *m_conexao) : m_sql;
    const bool somenteleitura = m_leitura.somenteleitura >= 0;
    const QString texto = somenteleitura ? lido : textodeleitura(*m_conexao, lido);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!q.exec(texto)) {
        QSqlError e = q.lastError();
        // The rows of earlier reads stay when the statement itself is refused; falhaleitura, for a
        // failure among the rows, drops them.
        m_conexao->notafalha(e);
        QString t = e.databaseText().trimmed();
        throw ErroBanco(t.isEmpty() ? e.text() : t);
    }
    if (resultadoperdido(*m_conexao, q, m_sql)) falhaleitura(erroresultadoperdido());
    // A row the engine fails to give (a value it cannot convert, an attachment lost on the way)
    // ends the read as an error: the rows that were not read are not "no rows".
    const auto seguinte = [&q, this] {
        if (q.next()) return true;
        if (q.lastError().type() != QSqlError::NoError) falhaleitura(q.lastError());
        return false;
    };
    const TConexao::Colunas colunas = m_conexao->colunas(texto, q);
    const int ncolunas = int(colunas.nomes.size());
    if (m_campos.isEmpty()) {
        m_campos = colunas.nomes;
        m_tipos = colunas.tipos;
        m_tamanhos = colunas.tamanhos;
    }
    // No cursor stays open between two reads: the statement runs again and steps over the rows
    // already held, matched by nothing but their order. A result that has become shorter ends the
    // fetch here.
    for (int i = 0; i < pular; ++i)
        if (!seguinte()) {
            m_fimdados = true;
            return;
        }
    int lidas = 0;
    // The limit is tested before seguinte, or a row would be taken from the query and lost.
    while ((limite <= 0 || lidas < limite) && seguinte()) {
        std::vector<QVariant> linha(static_cast<size_t>(ncolunas));
        for (int i = 0; i < ncolunas; ++i)
            linha[size_t(i)] = q.value(i);
        m_linhas.push_back(std::move(linha));
        ++lidas;
    }
    if (somenteleitura) {
        // One step past the limit tells whether rows were left out; that row is not kept, and the
        // read counts as ended.
        m_sobrou = limite > 0 && lidas == limite && seguinte();
        m_fimdados = true;
        return;
    }
    // With a limit of 50, a result of 50 rows ends here because the extra step finds none; with 51
    // it does not, and the next fetch skips 50 and reads that row again. The first two tests also
    // keep seguinte from being called after the end.
    m_fimdados = limite <= 0 || lidas < limite || !seguinte();
}

void Dataset::falhaleitura(const QSqlError &e)
{
    m_conexao->notafalha(e);
    close();
    m_falhounalinha = true;
    const QString t = e.databaseText().trimmed();
    throw ErroBanco(t.isEmpty() ? e.text() : t);
}

int Dataset::fetchNext()
{
    // A row being inserted or edited is not disturbed: nothing is fetched until post or cancel.
    if (m_fimdados || m_estado != Estado::Navegando) return 0;
    const int antes = recordCount();
    // Since each fetch steps over the earlier rows again, its size grows with them: a rowset of 50
    // gives 50, 100, 200 and 400 rows held, so the repeated work stays in proportion to the
    // result.
    le(antes, std::max(m_rowset, antes));
    // The current row stays where it was; a dataset that was past its end is no longer.
    m_eofApos = false;
    return recordCount() - antes;
}

void Dataset::fetchAll()
{
    if (m_fimdados || m_estado != Estado::Navegando) return;
    le(recordCount(), 0);
    m_eofApos = false;
}

void Dataset::execSql(const QString &sql)
{
    m_sql = sql;
    execSql();
}

void Dataset::execSql()
{
    static const QRegularExpression select(R"(^\s*(select|with)\b)",
                                           QRegularExpression::CaseInsensitiveOption);
    // A select handed to execSql leaves its rows open here; other statements go to the connection
    // and leave the dataset closed.
    if (select.match(m_sql).hasMatch()) {
        open();
        return;
    }
    close();
    if (!m_conexao) throw ErroBanco(QStringLiteral("%1: sem conexão").arg(m_nome));
    m_conexao->executa(m_sql);
}

void Dataset::close()
{
    m_campos.clear();
    // The name table is built from m_campos and must go with it, or indiceCampo would find the
    // columns of the statement before.
    m_indice.clear();
    m_tipos.clear();
    m_tamanhos.clear();
    m_linhas.clear();
    m_buffer.clear();
    m_atual = 0;
    m_bof = true;
    m_eofApos = false;
    // Nothing is left to fetch while closed, nor in a memory table, which starts from here. m_sql
    // stays, so open() can run it again.
    m_fimdados = true;
    m_estado = Estado::Fechado;
}

void Dataset::copiaDe(const Dataset &outro)
{
    if (&outro == this) return;
    const QString nome = m_nome;
    TConexao *conexao = m_conexao;
    *this = outro;
    m_nome = nome;
    m_conexao = conexao;
}

void Dataset::createDataSet(const QStringList &campos)
{
    close();
    m_campos = campos;
    // With no table, post and deleteRow change the rows in memory and run no statement.
    m_tabela.clear();
    m_estado = Estado::Navegando;
}

bool Dataset::eof() const { return m_linhas.empty() || m_eofApos; }

void Dataset::first()
{
    m_atual = 0;
    m_bof = true;
    m_eofApos = false;
}

void Dataset::next()
{
    if (m_atual + 1 < int(m_linhas.size())) {
        ++m_atual;
        m_bof = false;
    } else {
        // m_atual stays on the last row, so field() still answers after eof(). The end is that of
        // the rows held: with more to read, fetchNext clears the mark and next() goes on to the
        // first new row.
        m_eofApos = true;
    }
}

void Dataset::prior()
{
    m_eofApos = false;
    // From past the end of two or more rows this goes to the row before the last, as m_atual had
    // not left the last one. bof comes with a step back from the first row.
    if (m_atual > 0) --m_atual;
    else m_bof = true;
}

void Dataset::last()
{
    // The rows still on the server come first, or the last one held would pass for the last of the
    // result.
    fetchAll();
    m_atual = std::max(0, int(m_linhas.size()) - 1);
    m_bof = m_linhas.size() <= 1;
    m_eofApos = false;
}

void Dataset::moveTo(int indice)
{
    if (indice < 0 || indice >= int(m_linhas.size())) return;
    m_atual = indice;
    m_bof = indice == 0;
    m_eofApos = false;
}

bool Dataset::locate(const QString &campo, const QVariant &valor)
{
    const int c = indiceCampo(campo);
    if (c < 0) return false;
    for (size_t i = 0; i < m_linhas.size(); ++i) {
        const QVariant &v = m_linhas[i][size_t(c)];
        // The text comparison lets the number 7 find a 7 followed by blanks, as a padded CHAR
        // column gives it; case still counts. Just the rows held are searched, and without a match
        // the position stays.
        if (v == valor || (!v.isNull() && v.toString().trimmed() == valor.toString().trimmed())) {
            moveTo(int(i));
            return true;
        }
    }
    return false;
}

int Dataset::indiceCampo(const QString &campo) const
{
    // A row is looked up by name some hundred times for every item sold (the product, the
    // settings rows of several hundred columns): by name through a table, not along the row.
    if (m_indice.isEmpty()) {
        // the first of two columns of one name, as a search along the row finds it
        for (int i = int(m_campos.size()) - 1; i >= 0; --i)
            m_indice.insert(m_campos[i].toUpper(), i);
    }
    auto it = m_indice.constFind(campo);
    if (it == m_indice.constEnd()) it = m_indice.constFind(campo.toUpper());
    return it == m_indice.constEnd() ? -1 : *it;
}

void Dataset::exigeAtivo() const
{
    if (m_estado == Estado::Fechado)
        throw ErroBanco(QStringLiteral("%1: Cannot perform this operation on a closed dataset").arg(m_nome));
}

Campo Dataset::field(int indice) const
{
    exigeAtivo();
    if (indice < 0 || indice >= m_campos.size())
        throw ErroBanco(QStringLiteral("%1: campo %2 inexistente").arg(m_nome).arg(indice));
    // While a row is inserted or edited its fields answer from the buffer, so setField shows at
    // once.
    if (m_estado == Estado::Inserindo || m_estado == Estado::Editando)
        return Campo(m_campos[indice], m_buffer[size_t(indice)]);
    // An empty result gives null values under the column's name, which Campo reads as zero or
    // empty text.
    if (m_linhas.empty()) return Campo(m_campos[indice], QVariant());
    return Campo(m_campos[indice], m_linhas[size_t(m_atual)][size_t(indice)]);
}

QMetaType Dataset::fieldType(int indice) const
{
    return indice >= 0 && indice < int(m_tipos.size()) ? m_tipos[size_t(indice)] : QMetaType();
}

int Dataset::fieldSize(int indice) const
{
    return indice >= 0 && indice < int(m_tamanhos.size()) ? m_tamanhos[size_t(indice)] : 0;
}

Campo Dataset::fieldByName(const QString &campo) const
{
    exigeAtivo();
    const int c = indiceCampo(campo);
    if (c < 0) throw ErroBanco(QStringLiteral("%1: Field '%2' not found").arg(m_nome, campo));
    return field(c);
}

void Dataset::append()
{
    exigeAtivo();
    // A row still pending is written first, and if that fails the new one is not begun.
    if (m_estado != Estado::Navegando) post();
    m_buffer.assign(size_t(m_campos.size()), QVariant());
    m_estado = Estado::Inserindo;
}

void Dataset::edit()
{
    exigeAtivo();
    // A second edit() must not copy the row again over what setField changed.
    if (m_estado != Estado::Navegando) return;
    if (m_linhas.empty()) throw ErroBanco(QStringLiteral("%1: Cannot modify an empty dataset").arg(m_nome));
    m_buffer = m_linhas[size_t(m_atual)];
    m_estado = Estado::Editando;
}

void Dataset::setField(const QString &campo, const QVariant &valor)
{
    if (m_estado != Estado::Inserindo && m_estado != Estado::Editando)
        throw ErroBanco(QStringLiteral("%1: Dataset not in edit or insert mode").arg(m_nome));
    const int c = indiceCampo(campo);
    if (c < 0) throw ErroBanco(QStringLiteral("%1: Field '%2' not found").arg(m_nome, campo));
    m_buffer[size_t(c)] = valor;
}

void Dataset::post()
{
    if (m_estado == Estado::Inserindo) {
        // The database is written before the row joins m_linhas: when gravaLinha raises, the state
        // and the buffer stay, for another post or a cancel.
        gravaLinha(m_buffer, nullptr);
        m_linhas.push_back(m_buffer);
        m_atual = int(m_linhas.size()) - 1;
    } else if (m_estado == Estado::Editando) {
        // The row in m_linhas still has the values from before the edit; gravaLinha finds the
        // changes and the key by it.
        gravaLinha(m_buffer, &m_linhas[size_t(m_atual)]);
        m_linhas[size_t(m_atual)] = m_buffer;
    } else {
        return;
    }
    m_buffer.clear();
    m_estado = Estado::Navegando;
    m_eofApos = false;
}

void Dataset::cancel()
{
    if (m_estado == Estado::Inserindo || m_estado == Estado::Editando) {
        m_buffer.clear();
        m_estado = Estado::Navegando;
    }
}

void Dataset::setTabelaAtualizacao(const QString &tabela, const QStringList &chaves)
{
    // To be called after open(), which sets m_tabela and empties m_chaves. Without keys the
    // primary key is looked up at the first write that needs one.
    m_tabela = tabela;
    m_chaves = chaves;
}

namespace {

QString literaltexto(const QString &texto, bool mysql)
{
    return mysql ? textomysql(quoted(texto)) : quoted(texto);
}

QString literal(const QVariant &v, bool mysql)
{
    if (v.isNull()) return QStringLiteral("null");
    if (v.typeId() == qMetaTypeId<Money>()) return v.value<Money>().toSql();
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool() ? "1" : "0";
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort: return v.toString();
    case QMetaType::Double:
    case QMetaType::Float: return Money::fromDouble(v.toDouble()).toSql();
    case QMetaType::QDate: return quoted(v.toDate().toString("yyyy-MM-dd"));
    case QMetaType::QDateTime: return quoted(v.toDateTime().toString("yyyy-MM-dd hh:mm:ss"));
    case QMetaType::QTime: return quoted(v.toTime().toString("hh:mm:ss"));
    default: return literaltexto(v.toString(), mysql);
    }
}

} // namespace

void Dataset::gravaLinha(const std::vector<QVariant> &linha, const std::vector<QVariant> *antiga)
{
    if (m_tabela.isEmpty() || !m_conexao) return; // a memory table keeps its rows to itself
    if (!antiga) {
        QStringList cols, vals;
        for (int i = 0; i < m_campos.size(); ++i) {
            // A null column is left out of the insert, so the table's own default applies to it.
            if (linha[size_t(i)].isNull()) continue;
            cols << m_campos[i];
            vals << literal(linha[size_t(i)], m_conexao->ehMySql());
        }
        if (cols.isEmpty()) return;
        m_conexao->executa(QStringLiteral("insert into %1 (%2) values (%3)")
                               .arg(m_tabela, cols.join(','), vals.join(',')));
        return;
    }
    if (m_chaves.isEmpty()) {
        m_chaves = m_conexao->chaveprimaria(m_tabela);
    }
    if (m_chaves.isEmpty())
        throw ErroBanco(QStringLiteral("%1: a tabela %2 não tem chave para alteração").arg(m_nome, m_tabela));
    QStringList sets, onde;
    // Just the columns that differ are set. With CODIGO 7 and NOME changed from A to B the
    // statement ends as update t set NOME='B' where CODIGO=7; an unchanged row runs none.
    for (int i = 0; i < m_campos.size(); ++i)
        if (linha[size_t(i)] != (*antiga)[size_t(i)])
            sets << m_campos[i] + "=" + literal(linha[size_t(i)], m_conexao->ehMySql());
    if (sets.isEmpty()) return;
    for (const QString &k : m_chaves) {
        const int c = indiceCampo(k);
        if (c < 0) throw ErroBanco(QStringLiteral("%1: Field '%2' not found").arg(m_nome, k));
        // The key's old value is used, so that a change of the key itself still finds its row. A
        // null one needs is null, as = null matches no row.
        const QVariant &v = (*antiga)[size_t(c)];
        onde << (v.isNull() ? k + " is null" : k + "=" + literal(v, m_conexao->ehMySql()));
    }
    m_conexao->executa(QStringLiteral("update %1 set %2 where %3")
                           .arg(m_tabela, sets.join(','), onde.join(" and ")));
}

void Dataset::deleteRow()
{
    exigeAtivo();
    if (m_linhas.empty()) return;
    // An edit under way is dropped: the key below comes from m_linhas, with the values from before
    // it.
    cancel();
    if (!m_tabela.isEmpty() && m_conexao) {
        if (m_chaves.isEmpty()) {
            m_chaves = m_conexao->chaveprimaria(m_tabela);
        }
        if (m_chaves.isEmpty())
            throw ErroBanco(QStringLiteral("%1: a tabela %2 não tem chave para exclusão").arg(m_nome, m_tabela));
        QStringList onde;
        for (const QString &k : m_chaves) {
            const int c = indiceCampo(k);
            if (c < 0) throw ErroBanco(QStringLiteral("%1: Field '%2' not found").arg(m_nome, k));
            const QVariant &v = m_linhas[size_t(m_atual)][size_t(c)];
            onde << (v.isNull() ? k + " is null" : k + "=" + literal(v, m_conexao->ehMySql()));
        }
        m_conexao->executa(QStringLiteral("delete from %1 where %2").arg(m_tabela, onde.join(" and ")));
    }
    // Reached after the database accepted the delete, so a failure keeps the row. The index then
    // points at the next row, or at the new last: deleting the third of three moves m_atual from 2
    // to 1.
    m_linhas.erase(m_linhas.begin() + m_atual);
    if (m_atual >= int(m_linhas.size())) m_atual = std::max(0, int(m_linhas.size()) - 1);
}

Campo campodajuncao(const Dataset &d, const QString &nome)
{
    // A join repeats column names, and fieldByName gives the first. Here the name with _1 wins
    // when there is one, and otherwise the last of the repeated: with CODIGO, NOME, CODIGO this
    // answers column 2 where fieldByName answers 0. A name found nowhere gives an empty Campo.
    if (d.hasField(nome + "_1")) return d.fieldByName(nome + "_1");
    const QStringList nomes = d.fieldNames();
    for (auto i = nomes.size() - 1; i >= 0; --i)
        if (nomes[i].compare(nome, Qt::CaseInsensitive) == 0) return d.field(int(i));
    return {};
}

QString tabeladasql(const QString &sql)
{
    // The table's name must be followed by where, order, group or the end, so from a, b and from t
    // x give no table. select * from VENDAS where ID=1 gives vendas.
    static const QRegularExpression re(
        R"(^\s*select\s.+?\sfrom\s+([A-Za-z_][A-Za-z0-9_$]*)\s*(?:(?:where|order|group)\b.*)?;?\s*$)",
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const auto m = re.match(sql);
    if (!m.hasMatch()) return {};
    // A join or a sub-select names more than one table: such a dataset writes nowhere.
    static const QRegularExpression join(R"(\bjoin\b|\(\s*select\b)", QRegularExpression::CaseInsensitiveOption);
    if (join.match(sql).hasMatch()) return {};
    return m.captured(1).toLower();
}

ClasseColuna classecoluna(QMetaType tipo)
{
    switch (tipo.id()) {
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return ClasseColuna::Inteiro;
    case QMetaType::Double:
    case QMetaType::Float:
        return ClasseColuna::Decimal;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return ClasseColuna::Data;
    default:
        return ClasseColuna::Texto;
    }
}

bool existenobanco(TConexao &conexao, const QString &tabela, const QString &coluna)
{
    // Names are compared in capitals, as Firebird keeps those written without quotes; on MySQL
    // upper() brings its side to the same form.
    const QString t = quoted(tabela.trimmed().toUpper());
    const QString c = quoted(coluna.trimmed().toUpper());
    QString sql;
    if (conexao.ehMySql())
        sql = coluna.isEmpty() ? "select count(*) as n from information_schema.tables where "
                                 "table_schema=database() and upper(table_name)=" +
                                     t
                               : "select count(*) as n from information_schema.columns where "
                                 "table_schema=database() and upper(table_name)=" +
                                     t + " and upper(column_name)=" + c;
    else
        sql = coluna.isEmpty() ? "select count(*) as n from rdb$relations where "
                                 "rdb$relation_name=" +
                                     t
                               : "select count(*) as n from rdb$relation_fields where "
                                 "rdb$relation_name=" +
                                     t + " and rdb$field_name=" + c;
    Dataset d(&conexao);
    d.open(sql);
    return d.field(0).asInteger() > 0;
}
