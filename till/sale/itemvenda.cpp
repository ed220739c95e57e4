/*
 * Builds one sale item as a chain over a single ItemVenda: dadositem fills in texts, units,
 * quantity, prices and rates, valoresitem turns them into amounts, and tributositem derives the
 * taxes. The order matters, because the amounts need the final unit, quantity and price, and the
 * taxes are taken from totalitem. Within a step the product row is read first and a pre-sale row,
 * when there is one, then replaces some or all of its values. Nothing is written to the sale here;
 * the state shared between items is geral, which supplies the connection, the date and the
 * tax-reform rates.
 */
#include "itemvenda.h"

#include "configuracao.h"
#include "core/dataset.h"
#include "core/erros.h"
#include "core/leituradireta.h"
#include "core/mensagens.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/ugeral.h"
#include "fiscal/tax/abnt.h"
#include "fiscal/tax/reformatributaria.h"

#include <QStringList>
#include <algorithm>

namespace {

using Wide = __int128;

// n / d rounded half to even; d is positive.
int64_t divideparpar(Wide n, Wide d)
{
    // Division truncates toward zero and the remainder takes the sign of n, so the remainder's
    // size is doubled and compared with d, which finds the half without fractions.
    Wide q = n / d;
    const Wide r = n % d;
    const Wide dobro = r < 0 ? -2 * r : 2 * r;
    // A tie moves only an odd quotient, and away from zero: 25/10 stays at 2, 35/10 goes from 3 to
    // 4, and -35/10 from -3 to -4.
    if (dobro > d || (dobro == d && q % 2 != 0)) q += n < 0 ? -1 : 1;
    return int64_t(q);
}

// valor × p / 100, taken to four decimals once, as the fixed-point expression is.
Money percentualde(Money valor, Money p)
{
    // The product of two raw values carries the scale twice, so one scale is divided out along
    // with the 100. At four decimals, 50 at 18% is 500000 × 180000 / 1000000 = 90000, which is
    // 9.0000. The wide type keeps the product from overflowing 64 bits before the division.
    return Money::fromRaw(divideparpar(Wide(valor.raw()) * p.raw(), Wide(Money::Scale) * 100));
}

Money valor(const Dataset &d, const char *campo)
{
    return d.fieldByName(QLatin1String(campo)).asMoney();
}

QString texto(const Dataset &d, const char *campo)
{
    return d.fieldByName(QLatin1String(campo)).asString();
}

// A pre-sale value replaces the item's only when the pre-sale holds one.
void senaonulo(const Dataset &d, const char *campo, Money &destino)
{
    // Only a null leaves the item's value alone; a zero stored in the pre-sale counts as a value
    // and replaces it.
    const Campo c = d.fieldByName(QLatin1String(campo));
    if (!c.isNull()) destino = c.asMoney();
}


// The pre-sale rows join the header (fecorca) with its items (orcamento), and both have a
// "desconto": the item's own comes second, named desconto_1 where the rows get their names
// made unique, and otherwise the last column of that name.
Money descontoorcamento(const Dataset &orcamento)
{
    return campodajuncao(orcamento, QStringLiteral("desconto")).asMoney();
}

// The item is sold in the converted unit, so its price and cost follow the price factor. An
// item without a converted unit never is, even when its base unit is blank as well.
bool vendidoconvertido(const ItemVenda &item, Money conversaopreco)
{
    // Both sides are compared trimmed. The steps that choose a converted unit also copy it into
    // item.unidade, so after them the answer depends on the price factor being nonzero.
    const QString convertida = item.unidade_convertida.trimmed();
    return !conversaopreco.isZero() && !convertida.isEmpty() &&
           item.unidade.trimmed() == convertida;
}

// ---- item data ----

void dadosproduto(ItemVenda &item,
                  const Dataset &produto,
                  const TelaItem &tela,
                  const Dataset &clientparam)
{
    const QString descricao = texto(produto, "descricao");
    // A blank product description drops the variant caption as well, so the caption never stands
    // alone.
    item.descricao = descricao.trimmed().isEmpty() ? QString() : descricao + " " + tela.nomegrade;
    const QString marca = texto(produto, "marca");
    item.marca = marca.trimmed().isEmpty() ? QString() : marca;
    const QString unidade = texto(produto, "unidade");
    item.unidade = unidade.trimmed().isEmpty() ? QString() : unidade;

    const QString conversao = texto(produto, "unidade_conversao");
    if (!conversao.trimmed().isEmpty()) {
        // With PARAM3 off the product's conversion unit is used as it is; with it on, the
        // operator's choice counts, and only when it differs from the base unit. For a base of UN
        // and a conversion of CX, choosing UN leaves the item unconverted and choosing CX converts
        // it. A blank choice is stored but is treated as no conversion by the later tests.
        if (!parametroligado(clientparam, QStringLiteral("PARAM3")))
            item.unidade_convertida = conversao;
        else if (tela.UnidadeDeConversaoEscolhida.trimmed() != unidade.trimmed())
            item.unidade_convertida = tela.UnidadeDeConversaoEscolhida;
    }
    item.conversao_estoque = valor(produto, "conversao_estoque");
    // This has to come before the price test below, which compares the two units.
    if (!item.unidade_convertida.trimmed().isEmpty()) item.unidade = item.unidade_convertida;

    const Money conversaopreco = valor(produto, "conversao_preco");
    // The screen's price is for the base unit: 2.00 with a factor of 12 becomes 24.00 for the
    // converted unit. A pre-sale read afterwards sets its own price, without this factor.
    if (vendidoconvertido(item, conversaopreco)) item.precovenda = item.precovenda * conversaopreco;
}

// Runs after dadosproduto and overwrites its texts even with blank ones. The price is kept in a
// local and stored last, so a failure on the way leaves the earlier price in the item, while the
// quantity may already be the pre-sale's.
void dadosorcamento(ItemVenda &item, const Dataset &orcamento)
{
    item.descricao = texto(orcamento, "descricao");
    item.marca = texto(orcamento, "marca");
    item.unidade = texto(orcamento, "unidade");
    item.unidade_convertida = texto(orcamento, "unidade_convertida").trimmed();
    if (!item.unidade_convertida.isEmpty()) item.unidade = item.unidade_convertida;

    item.quantidade = valor(orcamento, "quantidade");

    const Money precovenda = valor(orcamento, "preco_venda");
    const Money prvenda = valor(orcamento, "prvenda");
    // The pre-sale's prvenda is used only when the item has a discount and that price is not zero.
    // With preco_venda 10.00 and prvenda 9.00, a discount gives 9.00 and no discount gives 10.00.
    Money preco =
        !descontoorcamento(orcamento).isZero() && !prvenda.isZero() ? prvenda : precovenda;

    const Money conversao = valor(orcamento, "conversao_estoque");
    // Without a converted unit the stock factor taken from the product is cleared. With one, a
    // nonzero pre-sale factor replaces it, and a zero factor leaves both the product's factor and
    // the screen's original price in place.
    if (item.unidade_convertida.isEmpty()) {
        item.conversao_estoque = Money();
    } else if (!conversao.isZero()) {
        item.conversao_estoque = conversao;
        // The undiscounted price is kept here so that valoresitem can work out the discount as the
        // difference from the price charged.
        item.prvendaoriginal = precovenda;
    }

    senaonulo(orcamento, "tamanho0", item.tamanho0);
    senaonulo(orcamento, "tamanho1", item.tamanho1);
    senaonulo(orcamento, "tamanho2", item.tamanho2);
    // A piece cut to measure: the table price times its size.
    const Money tamanho3 = valor(orcamento, "tamanho3");
    // The size multiplies preco_venda and overrides the choice made above, so prvenda plays no
    // part in a cut piece: 40.00 at a size of 1.5 is 60.00. A size of zero or null means the item
    // is not cut to measure.
    if (!tamanho3.isZero()) {
        preco = precovenda * tamanho3;
        item.tamanho3 = tamanho3;
    }
    item.precovenda = preco;
}

// The product's rates are loaded first as the starting point; without a pre-sale they stand as
// they are and the substitution and IPI fields keep their defaults.
void aliquotasitem(ItemVenda &item, const Dataset &produto, const Dataset *orcamento)
{
    item.icms_saida = valor(produto, "icms_saida");
    item.iss = valor(produto, "iss");
    item.situacao_tributaria = texto(produto, "situacao_tributaria");
    item.cfopdoproduto = texto(produto, "cfop");
    item.reducao_base = valor(produto, "reducao_base");
    if (!temorcamento(orcamento)) return;

    const Dataset &o = *orcamento;
    senaonulo(o, "reducao_base", item.reducao_base);
    senaonulo(o, "base_calculo_substituicao", item.base_calculo_substituicao);
    senaonulo(o, "icms_substituicao", item.icms_substituicao);
    senaonulo(o, "base_calculo_ipi", item.base_calculo_ipi);
    senaonulo(o, "ipi", item.ipi);
    senaonulo(o, "ipi_item", item.ipi_item);
    senaonulo(o, "mvasubstituicao", item.mvasubstituicao);
    // Unlike the amounts above, these codes are taken from the pre-sale even when it holds them
    // blank.
    item.cfopdoproduto = texto(o, "cfopdoproduto");
    item.situacao_tributaria = texto(o, "situacao_tributaria");
    item.situacao_tributariaipi = texto(o, "situacao_tributariaipi");
    // The pre-sale's ISS is looked at only when its ICMS rate is zero, and a zero never clears the
    // product's rate. A product with ISS 5 and a pre-sale with ICMS 0 and ISS 3 ends with ISS 3.
    if (const Money icms = valor(o, "icms_saida"); !icms.isZero())
        item.icms_saida = icms;
    else if (const Money iss = valor(o, "iss"); !iss.isZero())
        item.iss = iss;
}

// ---- tax fields ----

void icmseiss(ItemVenda &item)
{
    // A tax without a rate gets a base of zero, not the item total, so the recorded base and rate
    // agree.
    item.basecalculoicms = item.icms_saida.isZero() ? Money() : item.totalitem;
    item.basecalculoiss = item.iss.isZero() ? Money() : item.totalitem;
    item.preducao = Money();
    // The percentage is the part that stays taxed, and zero means no reduction. A total of 100.00
    // with 60 here and ICMS of 18 gives a base of 60.00 and a tax of 10.80.
    if (!item.reducao_base.isZero()) {
        item.preducao = item.reducao_base;
        item.basecalculoicms = percentualde(item.basecalculoicms, item.reducao_base);
        item.basecalculoiss = percentualde(item.basecalculoiss, item.reducao_base);
    }
    // Computed last, because both values must come from the bases after any reduction.
    item.valoricms = percentualde(item.basecalculoicms, item.icms_saida);
    item.valoriss = percentualde(item.basecalculoiss, item.iss);
}

void impostosaproximados(ItemVenda &item, const Dataset &produto)
{
    // The consumer's information only: a product without the columns records none.
    try {
        item.vraproximadoimposto = percentualde(item.totalitem, valor(produto, "aliquotaibpt"));
        item.vraproximadoimpostoestadual =
            percentualde(item.totalitem, valor(produto, "aliquotaibptestadual"));
        item.vraproximadoimpostomunicipal =
            percentualde(item.totalitem, valor(produto, "aliquotaibptmunicipal"));
    } catch (const std::exception &) {
    }
}

// The relief is judged on the CST, the last two characters of the situation: the first is the
// goods' origin, and an imported product (origin 1 or 2) is relieved like a national one.
void desoneracao(ItemVenda &item, const Dataset &produto)
{
    static const QStringList csts{"20", "30", "40", "41", "50", "70", "90"};
    const Money aliquota = valor(produto, "aliquotaicmdesoneracao");
    const QString situacao = item.situacao_tributaria.trimmed();
    // Cleared before the test, so an item that does not qualify leaves with zeros in both fields.
    item.aliquotaicmdesoneracao = Money();
    item.valoricmdesoneracao = Money();
    // The last two characters decide: 020 and 120 both end in 20 and qualify, while 000 does not.
    // A situation shorter than two characters has no CST to judge.
    if (aliquota.isZero() || situacao.size() < 2 || !csts.contains(situacao.right(2))) return;
    item.aliquotaicmdesoneracao = aliquota;
    // The relief is taken on the whole item total, not on the reduced ICMS base: 200.00 at 12
    // gives 24.00.
    item.valoricmdesoneracao = percentualde(item.totalitem, aliquota);
}

// References to one tax's fields inside an ItemVenda, so that piscofins can serve both taxes and
// write straight into the item. It must not outlive that item.
struct PisCofins
{
    QString &situacao;
    Money &base;
    Money &aliquota;
    Money &valor;
};

// PIS and COFINS: a taxed CST with a rate. CST 03 (a rate per unit) takes the quantity times
// the rate as its base; the value is still the base times the rate over 100, the three
// figures the fiscal note is built from.
void piscofins(PisCofins tributo, const QString &cst, Money taxa, Money total, Money quantidade)
{
    static const QStringList tributados{"01", "02", "03", "49", "99"};
    // The code is recorded before the test below, so an untaxed item still carries its CST, with
    // base, rate and value at zero.
    tributo.situacao = cst.trimmed();
    tributo.base = tributo.aliquota = tributo.valor = Money();
    // A zero or negative rate counts as untaxed, whatever the CST. A taxed one such as CST 01 at
    // 1.65 on a total of 100.00 gives a value of 1.65.
    if (taxa <= Money() || !tributados.contains(tributo.situacao)) return;
    tributo.aliquota = taxa;
    tributo.base = tributo.situacao == QLatin1String("03") ? quantidade * taxa : total;
    tributo.valor = percentualde(tributo.base, tributo.aliquota);
}

// ---- tax reform ----

void classificacao(ItemVenda &item, const Dataset &produto, const VendaCatImposto &venda)
{
    // Cleared first because the product's codes further down fill only what is still empty; an old
    // code left here would win over both sources.
    item.ref_cst.clear();
    item.ref_cclastrib.clear();
    item.ref_cstregular.clear();
    item.ref_cclastribregular.clear();
    if (const int categoria = produto.fieldByName(QStringLiteral("catimposto")).asInteger();
        categoria > 0) {
        // The tax-category rule takes precedence over the product, and it may depend on the
        // buyer's details in venda. No category, or no matching rule, leaves all four codes to the
        // product.
        if (const auto regra = pesquisacatimposto(categoria, venda)) {
            if (!regra->ref_cst.isEmpty()) item.ref_cst = regra->ref_cst;
            if (!regra->ref_cclastrib.isEmpty()) item.ref_cclastrib = regra->ref_cclastrib;
            if (!regra->ref_cstregular.isEmpty()) item.ref_cstregular = regra->ref_cstregular;
            if (!regra->ref_cclastribregular.isEmpty())
                item.ref_cclastribregular = regra->ref_cclastribregular;
            item.pDifCBS = item.pDifIBSUF = item.pDifIBSMun = Money();
        }
    }
    // The fallback works code by code: a rule that gives only ref_cst is completed with the
    // product's ref_cclastrib and regular codes.
    if (item.ref_cst.isEmpty()) item.ref_cst = texto(produto, "ref_cst").trimmed();
    if (item.ref_cclastrib.isEmpty())
        item.ref_cclastrib = texto(produto, "ref_cclastrib").trimmed();
    if (item.ref_cstregular.isEmpty())
        item.ref_cstregular = texto(produto, "ref_cstregular").trimmed();
    if (item.ref_cclastribregular.isEmpty())
        item.ref_cclastribregular = texto(produto, "ref_cclastribregular").trimmed();
}

// From 2026 a store of the normal regime charges CBS and IBS in full: the CSTs of special
// treatments it cannot apply at the till fall back to full taxation.
void tributacaointegral(ItemVenda &item, const Dataset &clientlojas)
{
    static const QStringList especiais{"010", "011", "221", "222", "510",
                                       "515", "550", "800", "811", "830"};
    const bool regimenormal =
        tiraacentos(texto(clientlojas, "CRT")).trimmed() == QLatin1String("3");
    // Before 2026, or outside regime 3, the codes found by classificacao stay untouched, including
    // empty ones.
    if (!regimenormal || !geral || geral->datahoje.year() < 2026) return;
    // An empty CST is replaced as well as the listed ones, while any other code is kept with its
    // own classification. So 550 and an empty code both become 000 with 000001, and 200 stays 200.
    if (!item.ref_cst.isEmpty() && !especiais.contains(item.ref_cst)) return;
    item.ref_cst = QStringLiteral("000");
    item.ref_cclastrib = QStringLiteral("000001");
    item.ref_cstregular.clear();
    item.ref_cclastribregular.clear();
}

// Clears the figures but not the ref_ codes, so it can run after the classification.
// calculatributo relies on it: without a reduction it does not write the effective rate, which
// then stays at zero.
void zerareforma(ItemVenda &item)
{
    item.ref_bc = item.ibs_valor = Money();
    item.cbs_aliquota = item.cbs_predaliq = item.cbs_paliqefet = item.cbs_valor = Money();
    item.ibsestadual_aliquota = item.ibsestadual_predaliq = Money();
    item.ibsestadual_paliqefet = item.ibsestadual_valor = Money();
    item.ibsmunicipal_aliquota = item.ibsmunicipal_predaliq = Money();
    item.ibsmunicipal_paliqefet = item.ibsmunicipal_valor = Money();
    item.pDifCBS = item.vDifCBS = item.pDifIBSUF = item.vDifIBSUF = Money();
    item.pDifIBSMun = item.vDifIBSMun = Money();
}

// References to the six figures of one tax in the item. Copies, and even const ones, still write
// to the same item, which lets the three taxes be handled in one loop.
struct Tributo
{
    Money &aliquota;
    Money &predaliq;
    Money &paliqefet;
    Money &valor;
    Money &pdif;
    Money &vdif;
};

void calculatributo(Tributo t, Money base)
{
    // The reduction is a percentage off the rate, not off the base: a rate of 10 reduced by 60 is
    // an effective 4, so a base of 100.00 yields 4.00. The value is brought to two decimals only
    // after the percentage has been taken at four.
    if (!t.predaliq.isZero()) {
        t.paliqefet = percentualde(t.aliquota, Money(100) - t.predaliq);
        t.valor = arredondavalor(2, percentualde(base, t.paliqefet));
    } else {
        t.valor = arredondavalor(2, percentualde(base, t.aliquota));
    }
}

// Brings database texts to lower case without accents or outer blanks, so that they can be
// compared with plain literals.
QString semacento(const QString &s)
{
    return tiraacentos(s.toLower().trimmed());
}

void reforma(ItemVenda &item,
             const Dataset &produto,
             const VendaCatImposto &venda,
             const Dataset &clientlojas)
{
    // The codes must be settled before anything else, since the class query and the early exit
    // depend on them. An item still without a CST leaves with every reform figure at zero and no
    // query for rates or class.
    classificacao(item, produto, venda);
    tributacaointegral(item, clientlojas);
    zerareforma(item);
    if (item.ref_cst.isEmpty()) return;

    // The rates stay in geral for the following items, so the store's city is looked up only while
    // the CBS rate is zero. The caller has already checked that geral exists.
    if (geral->cbs_aliquota.isZero()) capturaaliquotasreforma(texto(clientlojas, "codcidade"));
    item.cbs_aliquota = geral->cbs_aliquota;
    item.ibsestadual_aliquota = geral->ibsestadual_aliquota;
    item.ibsmunicipal_aliquota = geral->ibsmunicipal_aliquota;

    Dataset classe(&geral->conexao);
    abrecomvalores(classe,
                   "select tipoaliquota,possuipercentualreducao,percentualreducaocbs,"
                   "percentualreducaoibsuf,percentualreducaoibsmun,descricaotratamentotributario "
                   "from cclastrib where codigo=?",
                   {item.ref_cclastrib});
    // Unless the class is marked T, the reductions stay at the zeros set by zerareforma and the
    // full rates apply.
    if (texto(classe, "possuipercentualreducao").toUpper() == QLatin1String("T")) {
        item.cbs_predaliq = valor(classe, "percentualreducaocbs");
        item.ibsestadual_predaliq = valor(classe, "percentualreducaoibsuf");
        item.ibsmunicipal_predaliq = valor(classe, "percentualreducaoibsmun");
    }

    const Tributo tributos[] = {
        {item.cbs_aliquota, item.cbs_predaliq, item.cbs_paliqefet, item.cbs_valor, item.pDifCBS,
         item.vDifCBS},
        {item.ibsestadual_aliquota, item.ibsestadual_predaliq, item.ibsestadual_paliqefet,
         item.ibsestadual_valor, item.pDifIBSUF, item.vDifIBSUF},
        {item.ibsmunicipal_aliquota, item.ibsmunicipal_predaliq, item.ibsmunicipal_paliqefet,
         item.ibsmunicipal_valor, item.pDifIBSMun, item.vDifIBSMun},
    };
    item.ref_bc = item.totalitem;
    for (const Tributo &t : tributos)
        calculatributo(t, item.ref_bc);

    const QString tratamento = semacento(texto(classe, "descricaotratamentotributario"));
    // A class without a rate loses its base, rates and values even though they have just been
    // computed. The exception needs the whole treatment text to be diferimento, whereas the test
    // further down looks only at its first eleven letters.
    if (semacento(texto(classe, "tipoaliquota")) == QLatin1String("sem aliquota") &&
        tratamento != QLatin1String("diferimento")) {
        item.ref_bc = Money();
        for (const Tributo &t : tributos)
            t.aliquota = t.valor = Money();
    }

    const bool diferimento = tratamento.left(11) == QLatin1String("diferimento");
    for (const Tributo &t : tributos) {
        if (diferimento) {
            t.vdif = arredondavalor(2, percentualde(t.valor, t.pdif));
            t.valor -= t.vdif;
        } else {
            t.pdif = t.vdif = Money();
        }
    }
    // Summed after the loop, so the IBS total adds the state and city shares as they are finally
    // recorded.
    item.ibs_valor = item.ibsestadual_valor + item.ibsmunicipal_valor;
}

} // namespace

ItemVenda dadositem(const Dataset &produto,
                    const Dataset *orcamento,
                    const TelaItem &tela,
                    const Dataset &clientparam)
{
    // The item starts from the screen's values, which stand wherever no later step replaces them.
    // Each of the three steps has its own guard, so a failure in one is shown and the next still
    // runs on what was reached.
    ItemVenda item;
    item.quantidade = tela.tquantidade;
    item.precovenda = tela.tprecovenda;
    item.prvendaoriginal = tela.tprvendaoriginal;
    try {
        dadosproduto(item, produto, tela, clientparam);
    } catch (const std::exception &e) {
        erro("1) Erro ao gravarpdv: " + textoerro(e));
    }
    if (temorcamento(orcamento)) {
        try {
            dadosorcamento(item, *orcamento);
        } catch (const std::exception &e) {
            erro("2) Erro ao gravarpdv: " + textoerro(e));
        }
    }
    try {
        // Runs last and apart from the pre-sale's texts and prices, so the product's rates are
        // loaded even if those could not be read.
        aliquotasitem(item, produto, orcamento);
    } catch (const std::exception &e) {
        erro("3) Erro ao gravarpdv: " + textoerro(e));
    }
    return item;
}

void valoresitem(ItemVenda &item,
                 const Dataset &produto,
                 const Dataset *orcamento,
                 const TelaItem &tela,
                 const Dataset &clientparam2)
{
    // Weighed and measured goods are one package whatever their amount.
    static const QStringList fracionadas{"KG", "ML", "M2"};
    // Judged by the product's base unit, not the unit it is sold in. 2.7 KG is one package, and
    // 2.7 of a unit outside the list is cut to 2.
    item.volume = fracionadas.contains(texto(produto, "unidade").trimmed())
                      ? Money(1)
                      : item.quantidade.truncated(0);

    // The price as the screen's price field holds it, at its decimals.
    item.precovenda = item.precovenda.rounded(std::clamp(tela.numdecimais, 0, 4));

    const bool abnt = parametroligado(clientparam2, QStringLiteral("PARAM106"));
    // The two modes can differ by a cent: 0.357 × 9.99 is 3.56643, which is 3.57 under ABNT
    // rounding and 3.56 when truncated.
    item.totalitem = abnt ? RoundABNT(item.quantidade, item.precovenda, 2)
                          : trunca(2, item.quantidade * item.precovenda);

    // Set first as the default, so an item without a promotional price counts at its ordinary
    // total.
    item.totalitempromocao = item.totalitem;
    if (const Money promocao = valor(produto, "vrpromocao"); !promocao.isZero())
        item.totalitempromocao = abnt ? truncaduascasas(item.quantidade * promocao)
                                      : arredondamoeda(item.quantidade * promocao);

    // A price raised above the original gives a discount of zero, never a negative one. Two units
    // at 9.00 against an original 10.00 give 2.00.
    item.descontodoitem = item.prvendaoriginal > item.precovenda
                              ? item.quantidade * (item.prvendaoriginal - item.precovenda)
                              : Money();

    const Money custo = valor(produto, "prcusto");
    const Money conversaopreco = valor(produto, "conversao_preco");
    // A product without a price factor keeps its own cost, never a cost of zero.
    const Money custoconvertido = conversaopreco.isZero() ? custo : custo * conversaopreco;
    // A cost of 2.00 with a factor of 12 is 24.00 for an item sold in the converted unit, which
    // keeps the cost on the same footing as the price.
    item.prcusto = vendidoconvertido(item, conversaopreco) ? custoconvertido : custo;
    // A pre-sale changes that choice in two cases: an unconverted item takes the cost stored in
    // the pre-sale, and a converted one with a stock factor takes the converted product cost. A
    // converted item whose factor is zero keeps the cost chosen above.
    if (temorcamento(orcamento)) {
        if (item.unidade_convertida.trimmed().isEmpty())
            item.prcusto = valor(*orcamento, "prcusto");
        else if (!valor(*orcamento, "conversao_estoque").isZero())
            item.prcusto = custoconvertido;
    }
}

void tributositem(ItemVenda &item,
                  const Dataset &produto,
                  const TelaItem &tela,
                  const Dataset &clientlojas)
{
    // This and the steps below read totalitem, so valoresitem must have run; they also use the
    // rates and the tax situation that dadositem left in the item.
    icmseiss(item);
    impostosaproximados(item, produto);
    desoneracao(item, produto);
    piscofins({item.situacao_tributariapis, item.base_calculo_pis, item.aliquotapis, item.valorpis},
              texto(produto, "pis"), valor(produto, "perpis"), item.totalitem, item.quantidade);
    piscofins({item.situacao_tributariacofins, item.base_calculo_cofins, item.aliquotacofins,
               item.valorcofins},
              texto(produto, "cofins"), valor(produto, "percofins"), item.totalitem,
              item.quantidade);
    // Without geral there are no rates and no connection, so the reform fields keep their initial
    // values and the other taxes still stand.
    if (!geral) return;
    try {
        reforma(item, produto, tela, clientlojas);
    } catch (const std::exception &e) {
        // Recorded without them, the item would go into its note with CBS and IBS of zero.
        throw ErroBanco("Erro ao calcular tributos: " + textoerro(e));
    }
}

bool temorcamento(const Dataset *orcamento)
{
    // The null test comes first, so callers may pass a missing pre-sale straight in.
    return orcamento && temlinha(*orcamento);
}

const Dataset *orcamentocarregado()
{
    // The flag decides before the rows do: rows still held in the dataset are ignored once it is
    // off. The pointer returned is to geral's own dataset, so the caller must not delete it, and
    // it follows whatever is loaded there next.
    if (!geral || !geral->carregaorcamentopdv) return nullptr;
    return temorcamento(&geral->sqlorcamentopdv) ? &geral->sqlorcamentopdv : nullptr;
}
