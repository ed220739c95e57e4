// The last part of the NFC-e builder: totals from the running sums, the additional
// information, and the payments from the sale's payment lines.
#include "construcaonfce.h"
#include "core/calendario.h"
#include "emissaonfce.h"
#include "impostoaproximado.h"

#include "core/rotinas.h"
#include "core/ugeral.h"

using namespace construcao;

namespace {

// The fiscal payment code of a method, from the first two characters of its formanfe.
QString codigopagamento(const QString &formanfe)
{
    const QString c = formanfe.left(2).trimmed();
    // A blank or unlisted code is sent as cash. The text must start with two digits: "03 CARTAO"
    // gives "03", while "3 CARTAO" gives "3", which is not listed and becomes "01".
    if (em(c, {"01", "02", "03", "04", "05", "10", "11", "12", "13", "15", "16", "17", "18", "19",
               "20", "21", "22"}))
        return c;
    return QStringLiteral("01");
}

} // namespace

// Has to run after the items, since it only rounds and places the sums they left in the members;
// it reads no item again.
void EmissaoNFCe::totais(nfe::NFe &n)
{
    mstatus << QStringLiteral("Preparando Totalizadores");
    // A fresh object, so that a note built again keeps no amount from the earlier build.
    n.total = nfe::Total{};
    // The reform totals go out also when zero
    nfe::IBSCBSTot &r = n.total.ibscbsTot;
    r.vBCIBSCBS = dec(m_somabase);
    r.vIBS = dec(m_somaibs);
    r.vIBSUF = dec(m_somaibsuf);
    r.vDifUF = dec(m_somadifuf);
    r.vIBSMun = dec(m_somaibsmun);
    r.vDifMun = dec(m_somadifmun);
    r.vCBS = dec(m_somacbs);
    r.vDifCBS = dec(m_somadifcbs);
    r.vIBSMono = dec(m_somaibsmono);
    r.vCBSMono = dec(m_somacbsmono);
    nfe::ICMSTot &t = n.total.icmsTot;
    // Amounts behind a test like this one stay unset at zero, unlike the reform totals above.
    if (m_somavalormono > Money()) t.vICMSMonoRet = dec(m_somavalormono);
    if (m_somaqtdmono > Money()) t.qBCMonoRet = dec(m_somaqtdmono);
    t.vBC = dec(arredondamoeda(totalbaseicm));
    t.vICMS = dec(arredondamoeda(totalicms));
    t.vBCST = dec(arredondamoeda(gbase_calculo_substituicao));
    t.vST = dec(arredondamoeda(gvalor_icms_substituicao));
    // Products only. The services were summed apart and go to vServ below.
    t.vProd = dec(arredondamoeda(totaldosprodutos));
    const Campo frete = sqlfecnota.fieldByName(QStringLiteral("frete"));
    t.vFrete = frete.isNull() ? nfe::Decimal() : dec(arredondamoeda(frete.asMoney()));
    t.vDesc = dec(totaldesconto);
    t.vPIS = dec(arredondamoeda(totalpisicms));
    t.vCOFINS = dec(arredondamoeda(totalcofinsicms));
    t.vOutro = dec(arredondamoeda(totalvoutro));
    // the amount of the sale as recorded, not summed again here
    const Campo pagar = sqlfecnota.fieldByName(QStringLiteral("totalpagar"));
    // pagamentos measures the change against this same column, so the note's total and its
    // payments agree.
    if (!pagar.isNull()) t.vNF = dec(arredondamoeda(pagar.asMoney()));
    if (m_somafcpstret > Money()) t.vFCPSTRet = dec(arredondamoeda(m_somafcpstret));
    if (m_somadesoneracao > Money()) t.vICMSDeson = dec(m_somadesoneracao);
    // A sale without services gets no ISSQN amounts at all.
    if (totaldosservicos > Money()) {
        nfe::ISSQNtot &s = n.total.issqnTot;
        s.vServ = dec(arredondamoeda(totaldosservicos));
        const Campo competencia = sqlfecnota.fieldByName(QStringLiteral("data_emissao_nf"));
        s.dCompet = competencia.isNull() ? diadocalendario() : competencia.asDate();
        s.vBC = dec(arredondamoeda(totalbasecalculoiss));
        s.vISS = dec(arredondamoeda(totaldoiss));
        if (totalpisiss > Money()) s.vPIS = dec(arredondamoeda(totalpisiss));
        if (totalcofinsiss > Money()) s.vCOFINS = dec(arredondamoeda(totalcofinsiss));
    }
    // informacoesadicionais tests this same sum to choose its tax sentence. The two conditions
    // must stay alike, or the sentence and vTotTrib would tell different things.
    if (!m_somaaproximado.isZero()) t.vTotTrib = dec(m_somaaproximado);
    mstatus << QStringLiteral("Totalizadores ok");
}

void EmissaoNFCe::informacoesadicionais(nfe::NFe &n)
{
    QString texto = "Nº DA VENDA: " + N(numven) + "\r";
    if (!m_textoconsumidor.trimmed().isEmpty()) texto += m_textoconsumidor;
    const QString complementares =
        ta(sqlfecnota.fieldByName(QStringLiteral("informacoes_complementares")).asString());
    // the buyer's name and the sale's own texts each on a line of their own, never run together
    if (!complementares.isEmpty() && !texto.endsWith(u'\r')) texto += u'\r';
    texto += complementares;
    // Must come before the tax sentence is joined, because it strips the hyphens from all the text
    // gathered so far: "Pedido 12-3" becomes "Pedido 123".
    texto.remove(u'-');
    // The approximate-tax sentence: where the note states its vTotTrib, of the note's own
    // amounts, which add up to it; else the one the sale recorded. It keeps its own hyphens.
    const QString imposto =
        m_somaaproximado.isZero()
            ? sqlfecnota.fieldByName(QStringLiteral("textoimposto")).asString().trimmed()
            : frasetributos(m_aproximadofederal, m_aproximadoestadual, m_aproximadomunicipal);
    if (!imposto.isEmpty()) texto += "\r" + imposto;
    n.infAdic.infCpl = texto;
    n.infAdic.infAdFisco.clear();
    mstatus << QStringLiteral("Informacoes complementares OK");
}

// Goes over the payment lines twice: first to add up what was paid, as the change depends on the
// whole, then to write one detPag for each line.
void EmissaoNFCe::pagamentos(nfe::NFe &n)
{
    const QString numero = N(sqlfecnota.fieldByName(QStringLiteral("numero")).asInteger());
    sqltipovend.close();
    // The left join keeps a payment line whose method is no longer in formas. Dropping it would
    // lower the sum paid and falsify the change.
    sqltipovend.open(
        "select formas.adm_cartao,tipovend.nautorizacaotef,formas.bandeira,"
        "formas.formanfe,tipovend.nometipo,coalesce(tipovend.valorpago,0) as valorpago "
        "from tipovend left join formas on formas.codigo=tipovend.codtipo where numero=" +
        numero);
    Money pago;
    for (sqltipovend.first(); !sqltipovend.eof(); sqltipovend.next())
        pago += sqltipovend.fieldByName(QStringLiteral("valorpago")).asMoney();
    const Money pagar = sqlfecnota.fieldByName(QStringLiteral("totalpagar")).asMoney();
    n.pag = nfe::Pag{};
    // With 50.00 paid on 42.30, vTroco is 7.70 and the lines still state the full 50.00. An exact
    // or short payment leaves it unset.
    if (pago - pagar > Money()) n.pag.vTroco = dec(pago - pagar);
    // Payment lines lost: the amount in cash
    if (sqltipovend.isEmpty()) {
        // The early return also means that no change and no card group go with this single line.
        n.pag.detPag.push_back({QStringLiteral("01"), dec(pagar), nfe::Card{}});
        return;
    }
    for (sqltipovend.first(); !sqltipovend.eof(); sqltipovend.next()) {
        auto f = [this](const char *coluna) {
            return sqltipovend.fieldByName(QLatin1String(coluna));
        };
        nfe::DetPag d;
        d.tPag = codigopagamento(f("formanfe").asString());
        d.vPag = dec(f("valorpago").asMoney());
        if (em(f("formanfe").asString().left(2).trimmed(), {"03", "04", "15", "17"})) {
            nfe::Card card;
            // Stays 2, not integrated, unless the method's administradora is found; only then do
            // the CNPJ, the card brand and the authorisation go along.
            card.tpIntegra = 2;
            // configura1 reads through this same dataset, so it is closed before each use and
            // again after it.
            sqldiversos.close();
            sqldiversos.open("select cnpj,nome from administradora where codigo=" +
                             N(f("adm_cartao").asInteger()));
            if (!sqldiversos.isEmpty()) {
                card.tpIntegra = 1;
                card.CNPJ = sonumeros(sqldiversos.fieldByName(QStringLiteral("cnpj")).asString());
                QString bandeira = f("bandeira").asString().left(2).trimmed();
                // The brand code has two digits: "1" becomes "01", and a blank one goes out as
                // "99".
                if (bandeira.size() == 1) bandeira.prepend(u'0');
                card.tBand = bandeira.isEmpty() ? QStringLiteral("99") : bandeira;
                const QString autorizacao = f("nautorizacaotef").asString();
                // A line without an authorisation number still fills the field, with twenty zeros.
                card.cAut = autorizacao.trimmed().isEmpty() ? QStringLiteral("00000000000000000000")
                                                            : autorizacao;
            }
            sqldiversos.close();
            d.card = card;
        }
        n.pag.detPag.push_back(d);
    }
}
