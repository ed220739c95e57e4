// The taxes of each NFC-e item: the reform group, the approximate tax, ICMS or ISSQN, PIS and
// COFINS, and the running sums of the totals. The values were computed when the sale was
// recorded; here the groups are chosen, the codes normalised, the values rounded and added up.
#include "construcaonfce.h"
#include "emissaonfce.h"

#include "core/erros.h"
#include "core/gravacao.h"
#include "core/logs.h"
#include "core/mensagens.h"
#include "core/ugeral.h"

#include <algorithm>

using namespace construcao;

namespace {

// The fuels whose ICMS was retained before by substitution (their CFOP becomes 5656).
constexpr qint64 combustiveisst[] = {
    210203001, 220102001, 320101001, 320101002, 320102001, 320102002, 320102003, 320102005,
    320103001, 320103002, 320201001, 320301001, 410101001, 410102001, 410103001, 420101004,
    420101005, 420102004, 420102005, 420104001, 420105001, 420106001, 420106002, 420202001,
    420301001, 420301002, 420301004, 430101004, 510101001, 510101002, 510102001, 510102002,
    510103001, 510201001, 510201003, 510301001, 510301003, 820101003, 820101004, 820101005,
    820101006, 820101011, 820101012, 820101013, 820101014, 820101015, 820101016, 820101017,
    820101018, 820101019, 820101020, 820101021, 820101022, 820101025, 820101026, 820101027,
    820101030, 820101031, 820101032, 820101033, 820101034, 830101001};

// Spaces are trimmed and the rest read in base ten, so " 011 " gives 11; an empty text, or one
// holding anything but a number, gives 0 rather than an error.
int inteirooutzero(const QString &t)
{
    bool ok = false;
    const int n = t.trimmed().toInt(&ok);
    return ok ? n : 0;
}

} // namespace

// Fills the tax groups of one item and adds its amounts to the note's running sums, so it must run
// once per item, with sqlitens on the item's row and sqlprodutos on its product. The reform group
// and the approximate tax are written only when their columns hold something; ICMS or ISSQN and
// then PIS and COFINS are written for every item.
void EmissaoNFCe::impostos(nfe::Det &det, const ItemNFCe &v)
{
    auto i = [this](const char *coluna) { return sqlitens.fieldByName(QLatin1String(coluna)); };
    auto p = [this](const char *coluna) { return campo(sqlprodutos, QLatin1String(coluna)); };
    nfe::Imposto &imp = det.imposto;
    if (!i("ref_cst").asString().trimmed().isEmpty()) {
        // A failure in the reform group is told and logged, and the item goes on to its other
        // taxes without that group.
        try {
            reforma(det, v);
        } catch (const std::exception &e) {
            const QString t = "Erro ao calcular impostos da reforma tributária: " + textoerro(e);
            erro(t);
            gravalog(t);
        }
    }
    // The federal rate decides for all three levels: when it is null or zero, the state and
    // municipal rates are not looked at and vTotTrib is not written.
    const Campo ibpt = p("aliquotaibpt");
    if (!ibpt.isNull() && !ibpt.asMoney().isZero()) {
        // Each level to the cent, and the item's amount their sum: the note's sentence states
        // the levels and its vTotTrib their total, the same cents.
        const auto parte = [&](Money aliquota) {
            // The rates are percentages of the item's total. Rounding each level first can differ
            // from rounding the sum: a total of 1.00 at 4.4 federal and 4.4 state gives 0.04 +
            // 0.04 = 0.08, where 0.088 rounded once would give 0.09 and no longer match the levels
            // stated.
            return arredondamoeda(v.total * aliquota / Money(100));
        };
        const Money federal = parte(ibpt.asMoney());
        const Money estadual = parte(p("aliquotaibptestadual").asMoney());
        const Money municipal = parte(p("aliquotaibptmunicipal").asMoney());
        imp.vTotTrib = dec(federal + estadual + municipal);
        m_somaaproximado += federal + estadual + municipal;
        m_aproximadofederal += federal;
        m_aproximadoestadual += estadual;
        m_aproximadomunicipal += municipal;
    }
    // Anything but "S", an empty column included, is taken as goods. The same answer picks the tax
    // group here and, further down, which PIS and COFINS sums the item goes to.
    const bool servico = i("produtoouservico").asString().trimmed() == QLatin1String("S");
    if (servico)
        issqn(det);
    else
        icms(det, v);
    mstatus << QStringLiteral("ICMS/ISS OK");
    // PIS and COFINS; the PIS code of the item governs both ST groups
    const bool st = i("situacao_tributariapis").asString().trimmed() == QLatin1String("05");
    // Shared by PIS and COFINS, which differ only in their columns, sums and groups. Base, rate
    // and amount come from the item's row and the amount is not worked out again from the other
    // two. It is rounded before it is both written and added, so the total equals the sum of the
    // items as written.
    auto contribuicao = [&](const QString &cst, const char *base, const char *aliquota,
                            const char *valor, Money &somabens, Money &somaservicos,
                            nfe::Contribuicao &c, std::optional<nfe::ContribuicaoST> &cst_st) {
        c = {};
        // A code outside the list, or an empty one, becomes "08"; only the code changes, and the
        // row's base, rate and amount are written and summed all the same.
        c.CST = em(cst, {"01", "02", "03", "04", "05", "06", "07", "08", "09", "49", "99"})
                    ? cst
                    : QStringLiteral("08");
        const Money vbc = arredondamoeda(i(base).asMoney());
        const Money vtributo = arredondamoeda(i(valor).asMoney());
        c.vBC = dec(vbc);
        c.pAliq = dec(i(aliquota).asMoney());
        c.valor = dec(vtributo);
        (servico ? somaservicos : somabens) += vtributo;
        // The ST group repeats the base, rate and amount just written; the amount has already been
        // added above and is not counted a second time.
        if (st) cst_st = nfe::ContribuicaoST{c.vBC, c.pAliq, c.valor};
    };
    contribuicao(v.cstpis, "base_calculo_pis", "aliquotapis", "valorpis", totalpisicms, totalpisiss,
                 imp.pis, imp.pisst);
    mstatus << QStringLiteral("PIS OK");
    contribuicao(v.cstcofins, "base_calculo_cofins", "aliquotacofins", "valorcofins",
                 totalcofinsicms, totalcofinsiss, imp.cofins, imp.cofinsst);
    mstatus << QStringLiteral("COFINS OK");
}

// Copies the reform taxes (IBS and CBS) recorded in the item's row into a local group and adds
// them to the note's sums. The caller makes sure that ref_cst is not blank. No tax is calculated
// here; the columns only decide which subgroups exist and which sums grow.
void EmissaoNFCe::reforma(nfe::Det &det, const ItemNFCe &v)
{
    auto i = [this](const char *coluna) { return sqlitens.fieldByName(QLatin1String(coluna)); };
    auto d = [&i](const char *coluna) { return dec(i(coluna).asMoney()); };
    const QString cst = i("ref_cst").asString().trimmed();
    nfe::IBSCBS r;
    r.CST = inteirooutzero(cst);
    // Kept as text, unlike the CST above, so leading zeros in the classification survive.
    r.cClassTrib = i("ref_cclastrib").asString();
    r.vBC = d("ref_bc");
    // the state, municipal and federal parts, with their reductions and deferrals
    auto parte = [&](nfe::ParteIBSCBS &g, const char *aliquota, const char *reducao,
                     const char *efetiva, const char *valor, const char *pdif, const char *vdif,
                     Money &somadiferida) {
        g.aliquota = d(aliquota);
        // The reduction and its effective rate go together, and only when the reduction is not
        // zero; otherwise the subgroup is absent instead of being written with zeros.
        if (!i(reducao).asMoney().isZero()) g.gRed = nfe::Reducao{d(reducao), d(efetiva)};
        g.valor = d(valor);
        // The deferral percentage decides, not the deferred amount: with a percentage of zero, an
        // amount in the row is neither written nor summed.
        if (!i(pdif).asMoney().isZero()) {
            g.gDif = nfe::Diferimento{d(pdif), d(vdif)};
            somadiferida += i(vdif).asMoney();
        }
    };
    parte(r.gIBSUF, "ibsestadual_aliquota", "ibsestadual_predaliq", "ibsestadual_paliqefet",
          "ibsestadual_valor", "pdifibsuf", "vdifibsuf", m_somadifuf);
    parte(r.gIBSMun, "ibsmunicipal_aliquota", "ibsmunicipal_predaliq", "ibsmunicipal_paliqefet",
          "ibsmunicipal_valor", "pdifibsmun", "vdifibsmun", m_somadifmun);
    r.vIBS = d("ibs_valor");
    parte(r.gCBS, "cbs_aliquota", "cbs_predaliq", "cbs_paliqefet", "cbs_valor", "pdifcbs",
          "vdifcbs", m_somadifcbs);
    // The regular taxation is an addition to the ordinary group: an item with 550 still goes
    // through the else branch below and counts in the ordinary sums.
    if (cst == QLatin1String("550")) {
        r.gTribRegular = nfe::TribRegular{inteirooutzero(i("ref_cstregular").asString()),
                                          i("ref_cclastribregular").asString(),
                                          d("paliqefetregibsuf"),
                                          d("vtribregibsuf"),
                                          d("paliqefetregibsmun"),
                                          d("vtribregibsmun"),
                                          d("paliqefetregcbs"),
                                          d("vtribregcbs")};
    }
    if (cst == QLatin1String("620")) {
        // A monophasic item: the schema takes this group alone, and its values count in the
        // monophasic sums only.
        const Money municipal = i("ibsmunicipal_aliquota").asMoney();
        // This group has room for one IBS rate: the municipal one when it is above zero, else the
        // state one. The values follow the order of the struct's fields, so they can't be
        // rearranged here alone.
        r.gIBSCBSMono = nfe::MonoPadrao{
            dec(v.quantidade), municipal > Money() ? dec(municipal) : d("ibsestadual_aliquota"),
            d("cbs_aliquota"), d("ibs_valor"), d("cbs_valor")};
        m_somaibsmono += i("ibs_valor").asMoney();
        m_somacbsmono += i("cbs_valor").asMoney();
    } else {
        // The IBS total adds the row's own ibs_valor, the one written as vIBS, and is not rebuilt
        // from the state and municipal parts, which have sums of their own.
        m_somabase += i("ref_bc").asMoney();
        m_somaibs += i("ibs_valor").asMoney();
        m_somaibsuf += i("ibsestadual_valor").asMoney();
        m_somaibsmun += i("ibsmunicipal_valor").asMoney();
        m_somacbs += i("cbs_valor").asMoney();
    }
    // Assigned last, so that an exception while reading the columns leaves the item without a
    // half-filled group.
    det.imposto.ibscbs = r;
}

// Chooses the item's ICMS code by the store's regime (crt 3 takes a CST, the others a CSOSN), then
// fills the group in layers. The order matters: the tax retained earlier clears the base written
// before it, the totals are added after that, and the fuel step at the end replaces what the
// retained step wrote.
void EmissaoNFCe::icms(nfe::Det &det, const ItemNFCe &v)
{
    auto i = [this](const char *coluna) { return sqlitens.fieldByName(QLatin1String(coluna)); };
    auto p = [this](const char *coluna) { return campo(sqlprodutos, QLatin1String(coluna)); };
    auto r = [](const Campo &c) { return arredondamoeda(c.asMoney()); };
    nfe::ICMS &g = det.imposto.icms;
    QString T = v.T;
    QString S = v.S;
    // The row's code as it stands, kept apart from T and S, which may be replaced below. Later
    // tests look at its last two or first three characters: "060" counts as retained by its
    // ending, "500" by its beginning.
    const QString bruto = ta(i("situacao_tributaria").asString());
    const QString origem = ta(p("origem_mercadoria").asString()).left(1);
    g.orig = origem == QLatin1String("1") ? 1 : origem == QLatin1String("2") ? 2 : 0;
    if (crt == 3) {
        g.CST = T.isEmpty() ? QStringLiteral("00") : T;
    } else {
        if (S.isEmpty()) {
            S = QStringLiteral("102");
            // The note takes 102 whatever the row keeps; the row only follows it.
            if (!gravabanco("update prodnota set situacao_tributaria=" + QStringLiteral("'102'") +
                            " where numero=" + N(i("numero").asInteger()) +
                            " and codigoprincipal=" + N(i("codigoprincipal").asLargeInt())))
                gravalog("CSOSN 102 não gravado no item: " + ultimafalhagravacao());
        }
        // The monophasic codes stay in S for the tests below, though the note takes others: "053"
        // leaves CSOSN 102 and CST 61, with S still "053".
        if (!em(S, {"102", "300", "400", "002", "015", "053", "061", "500", "900"}))
            S = QStringLiteral("102");
        g.CSOSN = em(S, {"300", "400", "500", "900"}) ? S : QStringLiteral("102");
        if (em(S, {"002", "015", "053", "061"})) g.CST = QStringLiteral("61");
    }
    // Monophasic fuel
    const Money adrem = p("adRemICMSRet").asMoney();
    if ((em(T, {"02", "15", "53", "61"}) || em(S, {"002", "015", "053", "061"})) &&
        adrem > Money()) {
        // Only 61 and 061 state the quantity and add it to its sum; the rate and the value below
        // are written for the other monophasic codes too.
        if (T == QLatin1String("61") || S == QLatin1String("061")) {
            g.qBCMonoRet = dec(v.quantidade);
            m_somaqtdmono += v.quantidade;
        }
        g.adRemICMSRet = dec(adrem);
        // The rate is an amount per unit, not a percentage, hence no division by 100: 1.50 on 20
        // units gives 30.00.
        const Money valor = adrem * v.quantidade;
        g.vICMSMonoRet = dec(valor);
        m_somavalormono += valor;
    }
    // Relief, regime normal only
    if (crt == 3 && p("aliquotaicmdesoneracao").asMoney() > Money() &&
        i("valoricmdesoneracao").asMoney() > Money()) {
        const Money deson = r(i("valoricmdesoneracao"));
        g.vICMSDeson = dec(deson);
        m_somadesoneracao += deson;
        const QString motivo = p("motivoicmdesoneracao").asString().trimmed();
        // Compared as two-character text: "09" is taken and becomes 9, while "9" matches nothing
        // and leaves the reason unset.
        if (em(motivo, {"01", "03", "04", "05", "06", "07", "08", "09", "10", "11", "12", "90"}))
            g.motDesICMS = motivo.toInt();
    }
    g.modBC = 3;
    const Money aliquota = i("aliquota_icms").asMoney();
    g.pICMS = dec(aliquota);
    // A zero rate means no tax, even if the row still holds an amount in icm_item.
    Money vicms = aliquota.isZero() ? Money() : r(i("icm_item"));
    Money base = i("base_calculo_item").asMoney();
    // Cleared before they are written and summed, so that the item and the note's totals agree;
    // the row keeps its own amounts.
    if (crt != 3 && em(S, {"102", "400", "500"})) {
        vicms = Money();
        base = Money();
    }
    g.vICMS = dec(vicms);
    g.vBC = dec(arredondamoeda(base));
    g.modBCST = 4;
    g.pRedBC = g.pMVAST = g.pRedBCST = g.vBCST = g.pICMSST = g.vICMSST = nfe::Decimal();
    if (i("preducao").asMoney() > Money()) g.pRedBC = dec(i("preducao").asMoney());
    // Simples credit
    if (bruto.left(3) == QLatin1String("101")) {
        if (i("aliquotacredito").asMoney() > Money()) g.pCredSN = dec(r(i("aliquotacredito")));
        if (i("creditoicms").asMoney() > Money()) g.vCredICMSSN = dec(r(i("creditoicms")));
    }
    // ST retained earlier
    if (bruto.right(2) == QLatin1String("60") || bruto.left(3) == QLatin1String("500")) {
        g.vBC = g.pST = g.vBCSTRet = g.vICMSSTRet = nfe::Decimal();
        if (p("pst").asMoney() > Money()) g.pST = dec(r(p("pst")));
        g.vBCSTRet = dec(i("basecalculoretidoanteriormente").asMoney() > Money()
                             ? r(i("basecalculoretidoanteriormente"))
                             : r(p("vBCSTRet")));
        g.vICMSSTRet =
            dec(i("icmsretidoanteriormente").asMoney() > Money() ? r(i("icmsretidoanteriormente"))
                                                                 : r(p("vICMSSTRet")));
        if (p("vBCFCPSTRet").asMoney() > Money()) g.vBCFCPSTRet = dec(r(p("vBCFCPSTRet")));
        if (p("pFCPSTRet").asMoney() > Money()) {
            g.pFCPSTRet = dec(r(p("pFCPSTRet")));
            const Money fcp =
                arredondamoeda(p("vBCFCPSTRet").asMoney() * p("pFCPSTRet").asMoney() / Money(100));
            g.vFCPSTRet = dec(fcp);
            m_somafcpstret += fcp;
        }
    }
    // ST charged on this sale
    if (S == QLatin1String("900")) {
        if (!i("mvasubstituicao").asMoney().isZero()) g.pMVAST = dec(r(i("mvasubstituicao")));
        if (i("preducao").asMoney() > Money()) g.pRedBCST = dec(r(i("preducao")));
        const Money bcst = i("base_calculo_substituicao").asMoney();
        const Money icmsst = i("icms_substituicao").asMoney();
        if (!bcst.isZero() && icmsst > Money()) {
            g.vBCST = dec(arredondamoeda(bcst));
            gbase_calculo_substituicao += arredondamoeda(bcst);
        }
        g.pICMSST = dec(arredondamoeda(aliquota));
        if (!icmsst.isZero()) {
            g.vICMSST = dec(arredondamoeda(icmsst));
            gvalor_icms_substituicao += arredondamoeda(icmsst);
        }
    }
    totalbaseicm += Money::fromRaw(g.vBC.dezmilesimos());
    totalicms += vicms;
    // Fuel whose ICMS was retained before
    const bool retido =
        bruto.right(2) == QLatin1String("60") || bruto.left(3) == QLatin1String("500");
    if (retido && std::find(std::begin(combustiveisst), std::end(combustiveisst), v.anp) !=
                      std::end(combustiveisst)) {
        det.prod.CFOP = QStringLiteral("5656");
        g.vBCSTRet = dec(r(i("basecalculoretidoanteriormente")));
        g.vICMSSTRet = dec(r(i("icmsretidoanteriormente")));
        g.pST = g.vBCSTDest = g.vICMSSTDest = nfe::Decimal();
    }
}

void EmissaoNFCe::issqn(nfe::Det &det)
{
    auto i = [this](const char *coluna) { return sqlitens.fieldByName(QLatin1String(coluna)); };
    auto p = [this](const char *coluna) { return campo(sqlprodutos, QLatin1String(coluna)); };
    nfe::ISSQN s;
    const QString situacao = ta(p("situacao_tributariaiss").asString());
    s.cSitTrib = situacao == QLatin1String("01") ? QStringLiteral("R") : QStringLiteral("N");
    const Money base = arredondamoeda(i("base_calculo_item").asMoney());
    s.vBC = dec(base);
    s.vAliq = dec(i("aliquota_iss").asMoney());
    Money valor;
    if (!s.vAliq.zero() && p("situacao_tributariaiss").asString().trimmed() != QLatin1String("07"))
        valor = arredondamoeda(i("iss_item").asMoney());
    s.vISSQN = dec(valor);
    totalbasecalculoiss += base;
    totaldoiss += valor;
    // the municipality of the service: the buyer's, else the store's
    const QString municipio =
        campo(geral->clientclientes, QStringLiteral("codcidader")).asString().trimmed();
    bool ok = false;
    const int cmun =
        (u'0' +
         sonumeros(
             municipio.isEmpty()
                 ? geral->clientlojas.fieldByName(QStringLiteral("codcidade")).asString().trimmed()
                 : municipio))
            .toInt(&ok);
    if (ok) s.cMunFG = cmun;
    s.cListServ = p("codigodalistadoservico").asString().trimmed();
    if (s.cListServ.isEmpty()) s.cListServ = QStringLiteral("14.02");
    if (p("INDICADORINCENTIVOFISCALISS").asString().trimmed() == QLatin1String("SIM"))
        s.indIncentivo = 1;
    const QString exigibilidade = p("INDICADOREXIGIBILIDADEISS").asString().trimmed();
    s.indISS = em(exigibilidade, {"1", "2", "3", "4", "5", "6", "7"}) ? exigibilidade.toInt() : 2;
    if (!i("retencaoissqn").asMoney().isZero()) {
        s.cSitTrib = QStringLiteral("R");
        s.retido = true;
        s.vISSRet = dec(arredondamoeda(i("retencaoissqn").asMoney()));
    }
    det.imposto.issqn = s;
}
