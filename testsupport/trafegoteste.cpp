/*
 * Carries finished sales and queued commands from the till's databases to a server database, and
 * copies whole tables between two connections. levavendas() gives each sale a new number on the
 * server, writes its rows there and then marks the till's own rows. rodafila() runs the ENVIA rows
 * of envrec in order and finds the sale to cancel by the till number that levavendas() stored in
 * nvendaanterior, which is why roda() carries the sales first. Failures gather in falhas and do
 * not stop the run. The table copies share literal() to turn values into SQL and
 * colunasdoservidor() to learn which columns the destination has.
 */
#include "trafegoteste.h"

#include "core/conexao.h"
#include "core/dataset.h"
#include "core/erros.h"
#include "core/filas.h"
#include "core/gravacao.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/transacaoconexao.h"
#include "core/ugeral.h"

#include <QDate>
#include <QMap>
#include <QRegularExpression>
#include <functional>

namespace {

// A value read from one database as a literal the other takes.
QString literal(const Campo &c)
{
    // Null is settled before the type is looked at, and goes unquoted.
    if (c.isNull()) return QStringLiteral("null");
    const QVariant v = c.valor();
    switch (v.typeId()) {
    case QMetaType::QDate:
        return quoted(v.toDate().toString(QStringLiteral("yyyy-MM-dd")));
    case QMetaType::QDateTime:
        // Times go to the whole second; fractions are dropped.
        return quoted(v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    case QMetaType::QTime:
        return quoted(v.toTime().toString(QStringLiteral("HH:mm:ss")));
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return quoted(c.asString());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return QString::number(v.toLongLong());
    default:
        // Types not listed above, such as a double, are written as money.
        return valorsql(c.asMoney());
    }
}

// The columns of a table of the server, lower case; without those the server numbers itself
// when `semautomaticas`.
QStringList colunasdoservidor(TConexao &servidor, const QString &tabela, bool semautomaticas)
{
    Dataset d(&servidor);
    // The condition is never true, so the query brings the column names and no row.
    d.open("select * from " + tabela + " where 1=2");
    QStringList colunas;
    for (const QString &c : d.fieldNames())
        colunas << c.toLower();
    // Elsewhere than on MySQL the list stays whole, even when semautomaticas is true.
    if (semautomaticas && servidor.ehMySql()) {
        Dataset auto_(&servidor);
        auto_.open("select lower(column_name) from information_schema.columns where "
                   "table_schema=database() and lower(table_name)=" +
                   quoted(tabela.toLower()) + " and extra like " +
                   quoted(QStringLiteral("%auto_increment%")));
        for (auto_.first(); !auto_.eof(); auto_.next())
            colunas.removeAll(auto_.field(0).asString());
    }
    return colunas;
}

} // namespace

// Only a reference is kept, so the connection must outlive this object.
TrafegoTeste::TrafegoTeste(TConexao &servidor)
    : m_servidor(servidor)
{}

void TrafegoTeste::levavendas()
{
    Dataset vendas(&geral->conexao);
    // The filter comes from vendasalevar(), and the sales go in the order of their till numbers.
    vendas.open("select numero from fec_saidas where " + vendasalevar() + " order by numero");
    // what each table of the sale is found by, on the till
    const QList<std::pair<QString, QString>> tabelas = {
        {"fec_saidas", "numero"},   {"saidas", "numero"},   {"tipovend", "numero"},
        {"fec_nota", "numero"},     {"prodnota", "numero"}, {"receber", "nro_venda"},
        {"saldocli", "numerovenda"}};
    for (vendas.first(); !vendas.eof(); vendas.next()) {
        const QString n = vendas.field(0).asString();
        // Declared outside the transaction because the till's rows are given this number after it
        // ends.
        int servidor = 0;
        const bool levou = gravaemtransacao(m_servidor, [&](TransacaoGravacao &t) {
            Dataset numero(&m_servidor);
            if (m_servidor.ehMySql()) {
                // The inserted row makes MySQL hand out the next number. last_insert_id() belongs
                // to the connection, so it has to be asked on the same one.
                t.exige(QStringLiteral("insert into gen_saidas_id(numero) values(null)"));
                numero.open(QStringLiteral("select last_insert_id()"));
            } else {
                numero.open(QStringLiteral("select gen_id(GEN_SAIDAS_ID,1) from rdb$database"));
            }
            servidor = numero.field(0).asInteger();
            // Stops before any row of the sale is written under a number of zero or less.
            if (servidor <= 0) throw ErroBanco(QStringLiteral("o servidor não deu número"));
            const QString s = QString::number(servidor);
            for (const auto &[tabela, chave] : tabelas) {
                // Automatic columns are left out, so the server numbers its own rows instead of
                // taking the till's keys.
                const QStringList noservidor = colunasdoservidor(m_servidor, tabela, true);
                Dataset linhas(&geral->conexao);
                linhas.open("select * from " + tabela + " where " + chave + "=" + n);
                for (linhas.first(); !linhas.eof(); linhas.next()) {
                    QMap<QString, QString> valores;
                    for (int i = 0; i < linhas.fieldCount(); ++i) {
                        const QString c = linhas.fieldNames()[i].toLower();
                        // A column the server's table lacks is dropped, so the two schemas may
                        // differ.
                        if (noservidor.contains(c)) valores[c] = literal(linhas.field(i));
                    }
                    // Set after the copy so that it replaces the till's number, and it is there
                    // even if the server numbers that column itself. Till sale 12 taken as server
                    // sale 5003 is read with 12 and written with 5003 in all seven tables.
                    valores[chave] = s;
                    if (noservidor.contains(QStringLiteral("numeroservidor")))
                        valores[QStringLiteral("numeroservidor")] = s;
                    // Only the header keeps the till's number: in the example, nvendaanterior is
                    // 12. A cancellation in rodafila() looks for it there.
                    if (tabela == QLatin1String("fec_saidas")) {
                        valores[QStringLiteral("nvendaanterior")] = n;
                        valores[QStringLiteral("gravounoservidor")] = quoted(QStringLiteral("SIM"));
                    }
                    // keys() and values() of the map come in the same order, so each value lands
                    // under its own column.
                    t.exigeliteral("insert into " + tabela + "(" +
                                   QStringList(valores.keys()).join(u',') + ") values(" +
                                   QStringList(valores.values()).join(u',') + ")");
                }
            }
            return true;
        });
        // The till's rows are left untouched when the server's transaction fails.
        if (!levou) {
            falhas << "venda " + n + ": " + ultimafalhagravacao();
            continue;
        }
        const QString s = QString::number(servidor);
        // The till is marked only once the server has the sale. These updates run one by one: a
        // failed one is told in falhas and the rest still run.
        QStringList locais = {"update fec_saidas set gravounoservidor='SIM',numeroservidor=" + s +
                              " where numero=" + n};
        // The key column changes with the table: nro_venda for receber, numerovenda for saldocli,
        // numero for the others.
        for (const char *tabela : {"saidas", "tipovend", "fec_nota", "receber", "saldocli"})
            locais << QStringLiteral("update %1 set numeroservidor=%2 where %3=%4")
                          .arg(QLatin1String(tabela), s,
                               QLatin1String(qstrcmp(tabela, "receber") == 0    ? "nro_venda"
                                             : qstrcmp(tabela, "saldocli") == 0 ? "numerovenda"
                                                                                : "numero"),
                               n);
        for (const QString &l : locais)
            if (!gravabanco(l)) falhas << "venda " + n + " no caixa: " + ultimafalhagravacao();
    }
}

void TrafegoTeste::rodafila()
{
    // The dot also matches line breaks, so a cancellation written over several lines is still
    // recognised.
    static const QRegularExpression cancelamento(QStringLiteral("^cancelamentodevenda\\((.*)\\)$"),
                                                 QRegularExpression::DotMatchesEverythingOption);
    Dataset fila(&geral->trafego);
    // The order of codigo matters, as a later command may depend on an earlier one.
    fila.open(
        QStringLiteral("select codigo,comandos from envrec where tipo='ENVIA' order by codigo"));
    for (fila.first(); !fila.eof(); fila.next()) {
        const QString codigo = fila.field(0).asString();
        const QString comando = fila.field(1).asString().trimmed();
        QString falha;
        const auto m = cancelamento.match(comando);
        if (m.hasMatch()) {
            QMap<QString, QString> campos;
            // Splits at commas, then at the first equals sign only: "a=b=c" gives the field a the
            // value "b=c".
            for (const QString &par : m.captured(1).split(u','))
                campos[par.section(u'=', 0, 0).trimmed()] = par.section(u'=', 1).trimmed();
            // toInt() gives 0 for a missing or unreadable number, so the text put into the query
            // is always a number.
            QString onde =
                "nvendaanterior=" + QString::number(campos.value("tnvendaanterior").toInt()) +
                " and nseriehd=" + quoted(campos.value(QStringLiteral("nseriehd")));
            // The date narrows the search only when the command carries one; it is turned from day
            // first to the year-first form of the SQL.
            if (campos.contains(QStringLiteral("datavenda")))
                onde += " and data=" +
                        quoted(QDate::fromString(campos.value(QStringLiteral("datavenda")),
                                                 QStringLiteral("dd/MM/yyyy"))
                                   .toString(QStringLiteral("yyyy-MM-dd")));
            // The search runs outside gravaemtransacao, so an exception from it is caught here and
            // becomes this command's failure instead of ending the whole run.
            try {
                Dataset venda(&m_servidor);
                venda.open("select numero from fec_saidas where " + onde);
                // Nothing is cancelled unless exactly one sale matches; with two, the failure
                // reads "2 vendas no servidor".
                if (venda.recordCount() != 1) {
                    falha = QString::number(venda.recordCount()) + " vendas no servidor";
                } else {
                    const QString s = venda.field(0).asString();
                    if (gravaemtransacao(m_servidor, [&](TransacaoGravacao &t) {
                            t.exige("update fec_saidas set status='C' where numero=" + s);
                            return true;
                        }))
                        cancelamentos << s;
                    else
                        falha = ultimafalhagravacao();
                }
            } catch (const std::exception &e) {
                falha = textoerro(e);
            }
        } else if (!gravaemtransacao(m_servidor, [&](TransacaoGravacao &t) {
                       t.exigeliteral(comando);
                       return true;
                   })) {
            falha = ultimafalhagravacao();
        }
        // An empty falha means the command was done. Otherwise its row stays in envrec, and only
        // the first 80 characters of the command go into the message.
        if (!falha.isEmpty()) {
            falhas << comando.left(80) + ": " + falha;
            continue;
        }
        // The row is deleted last, from the till's traffic database, so a command leaves the queue
        // only after the server has run it.
        if (!executatrafego("delete from envrec where codigo=" + codigo))
            falhas << "fila " + codigo + ": " + ultimafalhagravacao();
    }
}

bool copiatabela(TConexao &origem, TConexao &destino, const QString &tabela)
{
    // Automatic columns are kept here, unlike in levavendas(), because the copied rows must have
    // the same keys on both sides.
    const QStringList colunas = colunasdoservidor(destino, tabela, false);
    Dataset linhas(&origem);
    linhas.open("select * from " + tabela);
    // One transaction covers the whole table. Rows are only added: nothing already in the
    // destination is cleared first.
    return gravaemtransacao(destino, [&](TransacaoGravacao &t) {
        for (linhas.first(); !linhas.eof(); linhas.next()) {
            QStringList nomes, valores;
            for (int i = 0; i < linhas.fieldCount(); ++i) {
                const QString c = linhas.fieldNames()[i].toLower();
                // Skips name and value together, which keeps the two lists in step.
                if (!colunas.contains(c)) continue;
                nomes << c;
                valores << literal(linhas.field(i));
            }
            t.exigeliteral("insert into " + tabela + "(" + nomes.join(u',') + ") values(" +
                           valores.join(u',') + ")");
        }
        return true;
    });
}
