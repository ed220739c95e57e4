/*
 * Asks the database engine how it would read a statement, and records the statements a piece of
 * work sends. The plan takes one of two routes, by the engine of the shared connection: Firebird's
 * is read through the client library on the handle Qt already holds, MySQL's comes as the rows of
 * an EXPLAIN. The recording works by hooks set in the data layer for reads and for changes, which
 * stay set only while the work runs.
 */
#include "planos.h"

#include "core/conexao.h"
#include "core/dataset.h"
#include "core/erros.h"
#include "core/gravacao.h"
#include "core/ugeral.h"

#include <ibase.h>

#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <cstring>
#include <vector>

namespace {

// Each call of fb_interpret writes one message and moves `s` along the status vector, until it
// returns 0 at the end; the chained messages are joined with blanks.
QString erro(const ISC_STATUS *status)
{
    char texto[512];
    const ISC_STATUS *s = status;
    QString t;
    while (fb_interpret(texto, sizeof texto, &s))
        t += QString::fromLocal8Bit(texto) + u' ';
    return t.trimmed();
}

QString planofirebird(const QString &sql)
{
    QSqlDatabase db = geral->conexao.banco();
    const QVariant v = db.driver()->handle();
    isc_db_handle h = 0;
    // The handle comes inside a QVariant: the size is checked before the memcpy, which would
    // otherwise copy bytes of some other driver's handle type.
    if (!v.isValid() || v.metaType().sizeOf() != int(sizeof h))
        throw ErroBanco(QStringLiteral("plano: a conexão não é do Firebird"));
    std::memcpy(&h, v.constData(), sizeof h);
    ISC_STATUS_ARRAY status{};
    isc_tr_handle tr = 0;
    if (isc_start_transaction(status, &tr, 1, &h, 0, nullptr)) throw ErroBanco(erro(status));
    // Guards run in reverse order, on a throw too: the statement allocated below is dropped first,
    // then its transaction is rolled back.
    const auto desfaz = qScopeGuard([&tr] {
        ISC_STATUS_ARRAY s{};
        isc_rollback_transaction(s, &tr);
    });
    isc_stmt_handle stmt = 0;
    if (isc_dsql_allocate_statement(status, &h, &stmt)) throw ErroBanco(erro(status));
    const auto libera = qScopeGuard([&stmt] {
        ISC_STATUS_ARRAY s{};
        isc_dsql_free_statement(s, &stmt, DSQL_drop);
    });
    const QByteArray texto = sql.toUtf8();
    if (isc_dsql_prepare(status, &tr, &stmt, 0, texto.constData(), SQL_DIALECT_V6, nullptr))
        throw ErroBanco(erro(status));
    const char pedido[] = {isc_info_sql_get_plan};
    std::vector<char> resposta(32000);
    if (isc_dsql_sql_info(status, &stmt, sizeof pedido, pedido, short(resposta.size()),
                          resposta.data()))
        throw ErroBanco(erro(status));
    // a statement without a plan (a change of no table read) answers with none
    if (resposta[0] != isc_info_sql_get_plan) return {};
    // The answer is one item byte, two length bytes with the low one first, then the text: length
    // bytes 10 and 1 mean 1 * 256 + 10 = 266 bytes from offset 3.
    const int tamanho = isc_vax_integer(resposta.data() + 1, 2);
    return QString::fromUtf8(resposta.data() + 3, tamanho).trimmed();
}

QString planomysql(const QString &sql)
{
    QStringList linhas;
    Dataset d(&geral->conexao);
    d.open("explain " + sql);
    for (d.first(); !d.eof(); d.next())
        linhas << QStringLiteral("%1 %2 key=%3 rows=%4 %5")
                      .arg(d.fieldByName("table").asString(), d.fieldByName("type").asString(),
                           d.fieldByName("key").asString(), d.fieldByName("rows").asString(),
                           d.fieldByName("Extra").asString());
    return linhas.join(u'\n');
}

} // namespace

QString planodaconsulta(const QString &sql)
{
    return geral->conexao.ehMySql() ? planomysql(sql) : planofirebird(sql);
}

QStringList instrucoesde(const std::function<void()> &trabalho)
{
    QStringList vistas;
    const auto anota = [&vistas](const QString &sql) {
        const QString s = sql.simplified();
        if (!vistas.contains(s)) vistas << s;
    };
    // What this hook returns is the statement that goes on, so it hands back the text as it came,
    // not the simplified one.
    defineganchoconsulta([&](const QString &sql, const TConexao &) {
        anota(sql);
        return sql;
    });
    defineganchogravacao([&](const QString &sql) { anota(sql); });
    // Cleared on a throw as well: the hooks refer to `vistas` and `anota`, which die with this
    // call.
    const auto solta = qScopeGuard([] {
        defineganchoconsulta({});
        defineganchogravacao({});
    });
    trabalho();
    return vistas;
}
