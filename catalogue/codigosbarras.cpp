/*
 * Decides whether a barcode may be saved in a given place and words the refusal. One query finds
 * the product holding the barcode as its main one, on a variant or among its extra ones, and rules
 * that depend on the place being saved judge the row found. A lookup that fails gives the same
 * true as a barcode in use, so a caller that treats the two differently has to look at naolida.
 */
#include "codigosbarras.h"
#include "sqlproduto.h"

#include "core/dataset.h"
#include "core/erros.h"
#include "core/mensagens.h"
#include "core/sqltext.h"
#include "core/ugeral.h"

QString textobarrainvalida()
{
    return QStringLiteral("Código de barras inválido: Verifique a validade desse código no site: "
                          "https://www.gs1.org/services/check-digit-calculator");
}

bool existebarra(const QString &barra,
                 LugarBarra lugar,
                 int codigograde,
                 const QString &codigoproduto,
                 QString &mensagem,
                 bool *naolida)
{
    // Lowered on entry, so a failure of an earlier call does not linger in the caller's flag.
    if (naolida) *naolida = false;
    // Returns true so that each catch can report the failure and refuse the barcode in one
    // statement.
    const auto falhou = [&](const QString &texto) {
        if (naolida) *naolida = true;
        mensagem = texto + "\rO código de barras não pode ser gravado sem essa verificação.";
        return true;
    };
    if (!geral) return false;
    const QString b = quoted(barra);
    Dataset sqlcbarras(&geral->conexao, "sqlcbarras");
    try {
        // The barcode is part of the join conditions, so a product found by its main barcode keeps
        // its row with 0 in codgrade and codtabbarras. For product 5 the row reads 5, 0, 0 when it
        // is the main barcode, and 5, 0, 5 when it is an extra one.
        abre(sqlcbarras,
             "select coalesce(produtos.codigo,0) as codigo,coalesce(grade.codigobarra," +
                 quoted(QString()) +
                 ") as codigobarragrade,coalesce(grade.codigo,0) as "
                 "codgrade,coalesce(barras.codigo,0) "
                 "as codtabbarras,produtos.descricao from produtos left join grade on "
                 "grade.codigoproduto=produtos.codigo and grade.codigobarra=" +
                 b + " left join barras on barras.codigo=produtos.codigo and barras.codigobarra=" +
                 b + " where (produtos.codigo_barra=" + b + ") or (grade.codigobarra=" + b +
                 ") or (barras.codigobarra=" + b + ")");
    } catch (const std::exception &e) {
        return falhou("1) Erro ao pesquisar código de barra: " + textoerro(e));
    }
    if (sqlcbarras.isEmpty()) return false;
    bool existe = false;
    try {
        const QString codigo = sqlcbarras.fieldByName("codigo").asString().trimmed();
        const QString codgrade = sqlcbarras.fieldByName("codgrade").asString().trimmed();
        const QString codtab = sqlcbarras.fieldByName("codtabbarras").asString().trimmed();
        const QString descricao = sqlcbarras.fieldByName("descricao").asString();
        const bool temgrade = codgrade.toLongLong() != 0;
        const bool temtabela = codtab.toLongLong() != 0;
        const QString inicio = "Este codigo de barras: " + barra;
        const QString noproduto = inicio + " já existe no produto " + codigo + " - " + descricao;
        const QString nagrade = inicio + " já existe no produto " + codigo +
                                " da grade: " + codgrade + " - " + descricao;
        const QString natabela = inicio + " já existe na tabela de codigos de barras do produto " +
                                 codigo + " - " + descricao;
        const auto dispara = [&](const QString &texto) {
            existe = true;
            mensagem = texto;
        };
        // For a main barcode the product on screen is excused only for its own main barcode; its
        // variants and extra barcodes still count. With product 5 on screen and an extra barcode
        // of product 8, noproduto fires first and natabela then replaces its message.
        if (lugar == LugarBarra::Produtos) {
            if (codigo != codigoproduto.trimmed()) dispara(noproduto);
            if (temgrade) dispara(nagrade);
            if (temtabela) dispara(natabela);
        } else {
            // Neither variant nor extra means the row was found by the main barcode, which is
            // refused here even when it belongs to the product on screen.
            if (!temgrade && !temtabela) dispara(noproduto);
            // Saving a variant again with its own barcode is allowed. A codigograde of 0 excuses
            // none, since temgrade already requires a code other than 0.
            if (temgrade && codgrade.toLongLong() != codigograde) dispara(nagrade);
            if (temtabela) dispara(natabela);
        }
    } catch (const std::exception &e) {
        return falhou("2) Erro ao pesquisar código de barra: " + textoerro(e));
    }
    return existe;
}
