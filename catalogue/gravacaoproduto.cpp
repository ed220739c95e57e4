/*
 * Builds the SQL behind a product's code, prices, stock, copied price tables and deletion, and
 * runs it over the shared connection in geral. Changes the stations must learn go through
 * gravaeexporta, local ones through gravabanco, and clonaprecos writes here first and then queues
 * the finished rows. Failures come back as false or empty text, or end in the log or a message,
 * except in gravaestoqueinicial, which throws when the marketplace link can't be read.
 * apagaproduto does not check whether the product is in use, so recusaapagarproduto has to be
 * asked first. descartaprecosclonados undoes clonaprecos when the new product is not saved.
 */
#include "gravacaoproduto.h"
#include "sqlproduto.h"

#include "core/clonagem.h"
#include "core/dataset.h"
#include "core/erros.h"
#include "core/filas.h"
#include "core/gravacao.h"
#include "core/logs.h"
#include "core/mensagens.h"
#include "core/numeracao.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/ugeral.h"

#include <QVariant>

namespace {

// Connects before asking which database it is, as the answer picks the SQL dialect. It uses geral
// untested, so callers check geral first.
bool mysql()
{
    geral->conexao.conecta();
    return geral->conexao.ehMySql();
}

} // namespace

// Draws at most twice. If 12 is drawn and taken while the highest code is 500, the generator is
// moved with 501 and the second draw lands above 500. That second number is not looked up again,
// since it lies past the highest code read.
QString novocodigoproduto()
{
    if (!geral) return {};
    const int cod = Pgenerator("GEN_PRODUTOS_ID", "codigo");
    // A failed draw ends in an empty code with no message from here; only a failed check or move
    // goes through recusa.
    if (cod <= 0) return {};
    QString codigo = QString::number(cod);
    // A code that could not be checked, or a generator that could not be moved past the codes
    // taken, gives no code: a save under a number another product has would overwrite it.
    const auto recusa = [](const QString &falha) {
        gravalog("Erro ao conferir o código novo do produto: " + falha);
        erro("Erro ao conferir o código novo do produto, o registro não foi gravado: " + falha);
        return QString();
    };
    try {
        // This query object is shared through geral, so it is closed before use and on the way
        // out, the error path included.
        Dataset &q = geral->sqldiversos;
        q.close();
        abre(q, "select codigo from produtos where codigo=" + quoted(codigo));
        if (!q.isEmpty()) {
            q.close();
            // The cast makes max compare numbers: as text, "99" would rank above "100" and the
            // generator would be moved too low.
            abre(q, "select max(cast(codigo as integer)) as codigo from produtos");
            const qint64 maior = q.isEmpty() ? 0 : q.fieldByName("codigo").asLargeInt();
            q.close();
            // MySQL counts with an auto-increment table: a row keyed past the highest code
            // makes the next draw pass it.
            const QString move = mysql() ? "insert into gen_produtos_id(codigo) values(" +
                                               QString::number(maior + 1) + ")"
                                         : "ALTER SEQUENCE GEN_PRODUTOS_ID RESTART WITH " +
                                               QString::number(maior + 1);
            if (!gravabanco(move)) return recusa(ultimafalhagravacao());
            const int outro = Pgenerator("GEN_PRODUTOS_ID", "codigo");
            if (outro <= 0) return {};
            codigo = QString::number(outro);
        }
        q.close();
    } catch (const std::exception &e) {
        geral->sqldiversos.close();
        return recusa(textoerro(e));
    }
    return codigo;
}

// The same date goes into dtmudouprecovenda and dtreajuste, so the two columns agree after a price
// change.
bool gravahistoricopreco(const QString &codigo, Money anterior, const QDate &data)
{
    const QString d = quoted(databanco(data));
    return gravabanco("update PRODUTOS set dtmudouprecovenda=" + d + ",precovendaanterior=" +
                      valorsql(anterior) + ",dtreajuste=" + d + " where codigo=" + quoted(codigo));
}

// Works in two passes: compositions that use the product itself, then those that use one of its
// variants from GRADE. A composition found by both is simply recomputed twice.
void atualizacomposicoes(const QString &codigo)
{
    if (!geral) return;
    const QString chamada =
        mysql() ? "call precocomposicao(" : "execute procedure precocomposicao(";
    // Runs the procedure once per composition code the query returns. One refused call is logged
    // and the loop goes on, while a failed read throws to the catch below and ends the remaining
    // work.
    const auto roda = [&](const QString &sql) {
        Dataset q(&geral->conexao, "sqlprodprod");
        abre(q, sql);
        for (q.first(); !q.eof(); q.next()) {
            const qint64 c = q.fieldByName("codigo").asLargeInt();
            // Code 0 stands for a null produtoorigem, turned to 0 by the coalesce in both queries,
            // and is skipped.
            if (c > 0 && !gravabanco(chamada + QString::number(c) + ")"))
                gravalog("precocomposicao " + QString::number(c) + ": " + ultimafalhagravacao());
        }
    };
    try {
        roda("select coalesce(prodprod.produtoorigem,0) as codigo from prodprod where "
             "produtoproducao=" +
             QString::number(codigo.trimmed().toLongLong()));
        // The left join also returns variants that are in no composition; their produtoorigem is
        // null, becomes 0 and is skipped in roda.
        roda("select coalesce(prodprod.produtoorigem,0) as codigo from grade left join prodprod "
             "on prodprod.produtoproducao=grade.codigo where grade.codigoproduto=" +
             quoted(codigo));
    } catch (const std::exception &e) {
        gravalog("Erro ao atualizar o preço das composições: " + textoerro(e));
    }
}

// This is an update only, so it creates no row: a store with no estoque row for the code gets no
// limits.
bool gravaestoqueminmax(const QString &codigo, Money minimo, Money maximo, int codloja)
{
    return gravabanco("update estoque set estoqueminimo=" + valorsql(minimo) +
                      ",estoquemaximo=" + valorsql(maximo) +
                      " where codigo=" + QString::number(codigo.trimmed().toLongLong()) +
                      " and codloja=" + QString::number(codloja));
}

bool gravaestoqueinicial(const QString &codigo, Money quantidade, int codloja)
{
    // A stock row with a null store counts as store 1, so codloja 1 matches both null and 1, and
    // codloja 2 matches only 2.
    const QString sql = "update estoque set balanco=" + quoted("SIM") +
                        ",estoque=" + valorsql(quantidade) +
                        " where codigo=" + QString::number(codigo.trimmed().toLongLong()) +
                        " and coalesce(codloja,1)=" + QString::number(codloja);
    bool ok = false;
    // A code that is no number or does not fit an int leaves ok false, and 0 is passed to the
    // marketplace lookup instead.
    const int numero = codigo.trimmed().toInt(&ok);
    // the marketplace's row goes in the stock's own write: a link that cannot be read saves no
    // stock, and the operator hears why, rather than stock the marketplace never hears of
    QString mercado;
    try {
        mercado = instrucaosyncestoque(ok ? numero : 0, 0, codloja, QStringLiteral("AJUSTE"));
    } catch (const std::exception &e) {
        throw ErroBanco("Não consegui ler a integração do marketplace do produto " +
                        codigo.trimmed() + ": " + textoerro(e));
    }
    // The two lists differ on purpose: this database runs the stock update and the marketplace
    // instruction, while the stations are sent the stock update alone.
    QStringList locais{sql};
    if (!mercado.isEmpty()) locais << mercado;
    return gravaeexporta(locais, {sql});
}

// Adding 0 to the coalesced prvendapdv turns a null into 0 and leaves any other value as it was.
bool gravaprecoscomposicao(const QString &codigo, Money custo, Money custonf, Money prvenda)
{
    return gravaeexporta("update PRODUTOS set prcusto=" + valorsql(custo) + ",custo_notafiscal=" +
                         valorsql(custonf) + ",prvenda=" + valorsql(prvenda) +
                         ",prvendapdv=coalesce(prvendapdv,0)+0 where codigo=" +
                         QString::number(codigo.trimmed().toLongLong()));
}

// The checks run in order (sales, entries, compositions) and the first hit gives the reason.
// Without geral the answer is empty, which reads as permission, but apagaproduto then refuses by
// itself.
QString recusaapagarproduto(const QString &codigo)
{
    if (!geral) return {};
    const QString c = QString::number(codigo.trimmed().toLongLong());
    Dataset q(&geral->conexao, "sqlvendas");
    abre(q, "select coalesce(codigo,0) as contador from prodnota where codigoprincipal=" + c);
    if (!q.isEmpty() && q.fieldByName("contador").asLargeInt() > 0)
        return QStringLiteral(
            "Este produto aparece em algumas vendas registradas \rportanto não poderá ser apagado");
    abre(q, "select coalesce(numero,0) as contador from entradas where codigoprincipal=" + c);
    if (!q.isEmpty() && q.fieldByName("contador").asLargeInt() > 0)
        return QStringLiteral("Este produto aparece em algumas entradas registradas \rportanto "
                              "não poderá ser apagado");
    // Here the product is looked for as a component (produtoproducao). Being a composition itself
    // (produtoorigem) does not block the delete, and apagaproduto removes those rows.
    abre(q, "select coalesce(produtoorigem,0) as produtoorigem,coalesce(produtoproducao,0) as "
            "produtoproducao from prodprod where produtoproducao=" +
                c);
    if (!q.isEmpty() && q.fieldByName("produtoproducao").asLargeInt() > 0)
        return "Este produto não pode ser apagado porque faz parte da composição do produto " +
               q.fieldByName("produtoorigem").asString();
    return {};
}

// The order matters: variant codes are read first, the product goes next, and its dependents
// follow only if that succeeded. From then on a failure does not stop the steps that remain.
bool apagaproduto(const QString &codigo, const QString &descricao, const QString &motivo)
{
    if (!geral) return false;
    const QString c = QString::number(codigo.trimmed().toLongLong());
    // The variants' stock goes with them, so they are read before anything goes: a product
    // whose variants could not be read is not deleted, which would leave their stock behind.
    QStringList variantes;
    try {
        // Only the codes are kept from GRADE; they are the keys of the variants' stock rows
        // removed further down.
        Dataset grades(&geral->conexao, "cliprodutos");
        abre(grades, "select * from GRADE where codigoproduto=" + quoted(codigo.trimmed()));
        for (grades.first(); !grades.eof(); grades.next())
            variantes << grades.fieldByName("codigo").asString().trimmed();
    } catch (const std::exception &e) {
        erro("Erro ao ler a grade do produto: " + textoerro(e) + "\rO produto não foi apagado.");
        return false;
    }
    // Queued only once it is gone here: a delete refused here never runs on the stations.
    if (!gravaeexporta("delete from PRODUTOS where codigo=" + c)) {
        erro(QStringLiteral("Erro ao apagar o Registro, talvez o registro já tenha sido apagado "
                            "ou não foi selecionado"));
        return false;
    }
    // The supplier links of a product that is gone match no product: left, they harm nothing.
    if (gravaauditoria("APAGOU PRODUTO NR: " + c + " - " + descricao + " MOTIVO: " + motivo))
        (void)gravabanco("delete from prodfor where codprodutosistema=" + c);
    // Its composition names a product that is gone: left, it harms nothing either.
    (void)gravaeexporta("delete from prodprod where produtoorigem=" + c);
    // Each variant's stock is a separate delete, so one failure gives one message and the other
    // variants are still handled.
    for (const QString &g : std::as_const(variantes))
        if (!gravaeexporta("delete from ESTOQUE where codigo=" + g))
            erro(QStringLiteral("Erro ao apagar ESTOQUE"));
    if (!gravaeexporta("delete from ESTOQUE where codigo=" + quoted(codigo.trimmed())))
        erro(QStringLiteral("Erro ao apagar ESTOQUE"));
    if (!gravaeexporta("delete from GRADE where codigoproduto=" + quoted(codigo.trimmed())))
        erro(QStringLiteral("Erro ao apagar a GRADE"));
    // True means the product row is gone, even if some dependent rows could not be removed.
    return true;
}

// The new code goes unquoted into the insert sent to the stations, so it must be plain digits.
void clonaprecos(const QString &origem, const QString &novo)
{
    if (!geral) return;
    QString saida;
    const bool fb = !mysql();
    // Firebird needs the generator and the key column named for the new rows; on MySQL both are
    // passed empty.
    clonaregistro("outrosp", "select * from outrosp where codigoproduto=" + quoted(origem), saida,
                  "SIM", fb ? QStringLiteral("GEN_OUTROSP_ID") : QString(),
                  fb ? QStringLiteral("codigo") : QString(), QVariant(novo),
                  QStringLiteral("codigoproduto"), "select * from outrosp where 1=2");
    // The rows are written here already; the stations only learn them.
    try {
        Dataset q(&geral->conexao, "sqldiversos");
        // The copies are read back so that the stations get the same codigo keys the rows received
        // here.
        abre(q, "select * from OUTROSP where codigoproduto=" + quoted(novo));
        for (q.first(); !q.eof(); q.next()) {
            const auto numero = [&q](const char *campo) {
                return valorsql(q.fieldByName(campo).asMoney());
            };
            exportaestacoes("insert into OUTROSP(codigo,codigotabela,lucrodesejado,prvenda,"
                            "codigoproduto) values(" +
                            QString::number(q.fieldByName("codigo").asLargeInt()) + "," +
                            QString::number(q.fieldByName("codigotabela").asLargeInt()) + "," +
                            numero("lucrodesejado") + "," + numero("prvenda") + "," + novo + ")");
        }
    } catch (const std::exception &e) {
        // A failure here is only logged, and the copied rows stay in this database.
        gravalog("Erro ao enviar as tabelas de preço clonadas: " + textoerro(e));
    }
}

void descartaprecosclonados(const QString &novo)
{
    if (novo.trimmed().isEmpty() || !geral) return;
    try {
        Dataset q(&geral->conexao, "sqldiversos");
        abre(q, "select count(*) as n from OUTROSP where codigoproduto=" + quoted(novo.trimmed()));
        // With no rows to remove it stops here, so no pointless delete is queued for the stations.
        if (q.isEmpty() || q.fieldByName("n").asLargeInt() == 0) return;
    } catch (const std::exception &e) {
        // Rows that could not be counted may be there: the delete finds them or nothing.
        gravalog("Erro ao contar as tabelas de preço clonadas: " + textoerro(e));
    }
    // Left, they name a product never saved: the log says so.
    if (!gravaeexporta("delete from OUTROSP where codigoproduto=" + quoted(novo.trimmed())))
        gravalog("Tabelas de preço clonadas não apagadas: " + ultimafalhagravacao());
}
