/*
 * Scores each rule of one tax category against the open sale and returns the codes of the best
 * one. The search reads the rules in code order, has pontos add up the points of each row,
 * remembers the position of the best and goes back to it for the codes. The scoring helpers touch
 * no shared state; the store and the connection come from geral.
 */
#include "catimposto.h"

#include "core/dataset.h"
#include "core/erros.h"
#include "core/leituradireta.h"
#include "core/mensagens.h"
#include "core/ugeral.h"

namespace {

// The buyer's kind: 1 asks for a taxpayer (any kind but 0 and 2 as the customer registry
// stores it), 2 for a final consumer (also a sale without a named buyer).
int pontoscontribuinte(int regra, int comprador)
{
    const bool consumidor = comprador == 0 || comprador == 2;
    // A neutral rule earns 1, less than the 2 of a match, so a specific rule beats it; a rule
    // value other than 0, 1 or 2 earns nothing.
    if (regra == 0) return 1;
    if (regra == 1 && !consumidor) return 2;
    if (regra == 2 && consumidor) return 2;
    return 0;
}

// Empty on the rule matches any value (1 point); the sale's own value scores 2.
int pontostexto(const QString &regra, const QString &venda)
{
    // Case and outer spaces do not count, so " sp" matches "SP"; a filled rule against an empty
    // sale value scores 0.
    const QString r = regra.trimmed().toUpper();
    if (r.isEmpty()) return 1;
    return r == venda.trimmed().toUpper() ? 2 : 0;
}

int pontos(const Dataset &regra, const VendaCatImposto &venda, int codloja)
{
    int s = 0;
    const int loja = regra.fieldByName("se_codloja").asInteger();
    if (loja == 0) s += 1;
    if (loja == codloja) s += 2;
    const int natureza = regra.fieldByName("se_codigonaturezaoperacao").asInteger();
    if (natureza == 0) s += 1;
    // Both tests can hold at once: with the sale's nature at 0, a rule holding 0 earns 1 + 2 = 3,
    // and one naming nature 5 earns 0.
    if (natureza == venda.codigonaturezaoperacao) s += 2;
    const int cliente = regra.fieldByName("se_codcliente").asInteger();
    // Buyer kind, state and city count only for a rule that names no customer. With a buyer in the
    // sale, such a rule earns 1 to 7 points here, and one naming a customer earns 6 or 0.
    if (cliente == 0) {
        s += 1;
        s += pontoscontribuinte(regra.fieldByName("se_tipocontribuinte").asInteger(),
                                venda.FTipoContribuinteCatImposto);
        s += pontostexto(regra.fieldByName("se_uf").asString(), venda.ufcliente);
        s += pontostexto(regra.fieldByName("se_codcidade").asString(), venda.codcidade);
    }
    // Compared as numbers: a sale without a buyer holds "" before its first row and "0" after.
    if (cliente == venda.codigocliente.trimmed().toInt()) s += 6;
    return s;
}

} // namespace

std::optional<RegraCatImposto> pesquisacatimposto(int catimposto, const VendaCatImposto &venda)
{
    if (!geral) return std::nullopt;
    try {
        Dataset q(&geral->conexao);
        abrecomvalores(
            q,
            "select regrascatimposto.codigo,regrascatimposto.codigocatimposto as codcategoria,"
            "se_codloja,se_codigonaturezaoperacao,se_tipocontribuinte,se_uf,"
            "se_cliente as se_codcliente,se_codcidade,cfop,icms_cst,icms_aliquota,icms_predbc,"
            "icmsst_mva,icmsst_aliquota,icmsst_predbc,pis_cst,pis_aliquota,cofins_cst,"
            "cofins_aliquota,ipi_cst,ipi_aliquota,cbenef,pDifIBSUF,pDifIBSMun,pDifCBS,"
            "ref_cst,ref_cclastrib,ref_cstregular,ref_cclastribregular "
            "from regrascatimposto where codigocatimposto=? order by codigo",
            {QString::number(catimposto)});
        int melhor = 0;
        int escolhida = -1;
        for (q.first(); !q.eof(); q.next()) {
            const int s = pontos(q, venda, geral->codigogeraldaloja);
            // The strict comparison keeps the earlier row on a tie, which is the lower code only
            // because of the query's order: scores 5, 9, 9 choose the second row. Starting from 0
            // keeps out a rule without points.
            if (s > melhor) {
                melhor = s;
                escolhida = q.recNo() - 1;
            }
        }
        if (escolhida < 0) return std::nullopt;
        // The loop has run past the last row, so the dataset must return to the chosen one before
        // its fields are read.
        q.moveTo(escolhida);
        RegraCatImposto regra;
        regra.codigo = q.fieldByName("codigo").asInteger();
        regra.ref_cst = q.fieldByName("ref_cst").asString().trimmed();
        regra.ref_cclastrib = q.fieldByName("ref_cclastrib").asString().trimmed();
        regra.ref_cstregular = q.fieldByName("ref_cstregular").asString().trimmed();
        regra.ref_cclastribregular = q.fieldByName("ref_cclastribregular").asString().trimmed();
        return regra;
    } catch (const std::exception &e) {
        erro("Erro ao calcular impostos: " + textoerro(e));
        // The caller gets the same empty result as for a category without rules; only the message
        // tells them apart.
        return std::nullopt;
    }
}
