// The items of the NFC-e: one detail per item of the sale, its product data and its CFOP, CST
// and CSOSN by the NFC-e rules.
#include "construcaonfce.h"
#include "emissaonfce.h"

#include "core/documentos.h"
#include "core/erros.h"
#include "core/filas.h"
#include "core/gravacao.h"
#include "core/logs.h"
#include "core/mensagens.h"
#include "core/parametros.h"
#include "core/sqltext.h"
#include "core/ugeral.h"

#include <QFile>

using namespace construcao;

namespace {

// A statement of the builder kept as data, on one line.
QString textosql(const QString &nome)
{
    QFile f(QStringLiteral(":/fiscal/nfce/sql/") + nome);
    f.open(QIODevice::ReadOnly);
    // Turning line breaks into spaces keeps words of neighbouring lines apart. A "--" comment
    // inside a stored statement would therefore swallow all the text after it, so these files must
    // hold none.
    return QString::fromUtf8(f.readAll()).replace(u'\n', u' ').trimmed();
}

// The GTIN of the item: a code of 8, 12, 13 or 14 digits with its right check digit, else
// "SEM GTIN".
QString gtin(const QString &candidato)
{
    // An empty code skips the check digit test and falls to the length test, where its size of 0
    // matches none of the four and gives "SEM GTIN".
    if (!candidato.isEmpty() && !validaean(candidato)) return QStringLiteral("SEM GTIN");
    const qsizetype n = candidato.size();
    if (n != 8 && n != 12 && n != 13 && n != 14) return QStringLiteral("SEM GTIN");
    return sonumeros(candidato);
}

} // namespace

// False comes back just when the item query cannot be opened. A failure inside one item sets
// coderro 7, tells the operator and lets the loop go on, so true alone does not mean a complete
// note: the caller has to look at coderro too.
bool EmissaoNFCe::itens(nfe::NFe &n)
{
    sqlitens.close();
    try {
        // The stored text has to end exactly where the sale's number goes, because N(numven) is
        // joined to it with nothing between.
        sqlitens.open(textosql(QStringLiteral("itensnfce.sql")) + N(numven) + " order by nitem");
    } catch (const std::exception &e) {
        erro("Erro ao abrir prodnota: " + textoerro(e));
        // A note without its items must never be signed and sent.
        coderro = 51;
        return false;
    }
    int numeroitem = 1;
    for (sqlitens.first(); !sqlitens.eof(); sqlitens.next()) {
        try {
            item(n, numeroitem);
            // Raised only after item() came back, so an item that failed uses up no number.
            // itemrejeitado later looks up the number the authority names in prodnota.nitem, so
            // this count and the stored nitem have to run alike.
            ++numeroitem;
        } catch (const std::exception &e) {
            mensagem(QStringLiteral("Confirmação"), "Erro no ítem: " + textoerro(e),
                     QStringLiteral("AVISO"));
            coderro = 7;
        }
    }
    return true;
}

// Builds one detail in a fixed order: product row, codes, CFOP against CST or CSOSN, amounts,
// extra groups, then impostos. On the way it adds to the running totals that configura1 set to
// zero and totais reads, so it may run once per item in each build.
void EmissaoNFCe::item(nfe::NFe &n, int numeroitem)
{
    const Dataset &it = sqlitens;
    auto i = [&it](const char *coluna) { return it.fieldByName(QLatin1String(coluna)); };
    // Through most of this method the sale's own row (i) is asked first and the product's register
    // (p) fills what it leaves blank. The product query may be empty, or closed after a failure,
    // when p is used.
    auto p = [this](const char *coluna) { return campo(sqlprodutos, QLatin1String(coluna)); };
    const QString codigo = i("codigo_produto").asString();

    static const QString colunas = textosql(QStringLiteral("produtosnfce.sql"));
    const QString de =
        " from produtos left outer join grade on produtos.codigo=grade.codigoproduto where ";
    try {
        sqlprodutos.close();
        sqlprodutos.open(colunas + de + "produtos.codigo=" + quoted(codigo));
        if (sqlprodutos.isEmpty()) {
            sqlprodutos.close();
            // The sale may carry the code of a grade row instead of a product's. The same join,
            // filtered on the other table, then finds the product behind it.
            sqlprodutos.open(colunas + de + "grade.codigo=" + quoted(codigo));
        }
    } catch (const ErroBanco &) {
        // an item without its product's codes is no item to send: the item's failure stops
        // the note
        sqlprodutos.close();
        throw;
    } catch (const std::exception &e) {
        sqlprodutos.close();
        // A failure that is not ErroBanco only warns: the item is still built, with the product
        // query closed.
        aviso("Erro ao consultar produtos: " + textoerro(e));
    }

    ItemNFCe v;
    v.quantidade = i("quantidade").asMoney();
    QString unidade = ta(i("unidade").asString());
    if (unidade.isEmpty()) unidade = ta(p("unidade").asString());
    if (unidade.isEmpty()) unidade = QStringLiteral("UN");
    // det and prod refer to the element inside n.det, so nothing may add another detail before
    // this method has finished with them.
    nfe::Det &det = n.det.emplace_back();
    det.nItem = numeroitem;
    nfe::Prod &prod = det.prod;
    prod.cProd = ta(codigo);
    // With PARAM168 on, codigo_barra is used. With it off, codigobarra comes first and
    // codigo_barra serves only when that one is blank.
    QString candidato =
        !ligadoparam2(QStringLiteral("PARAM168")) && !ta(p("codigobarra").asString()).isEmpty()
            ? ta(p("codigobarra").asString())
            : ta(p("codigo_barra").asString());
    // The sale's row beats both product columns. It is also how the correction in consultanota
    // takes effect: after rejections 611, 882 and 883 it writes "SEM GTIN" in cean and the note is
    // built again.
    if (!ta(i("cean").asString()).isEmpty()) candidato = ta(i("cean").asString());
    prod.cEAN = gtin(candidato);
    if (!p("cbenef").asString().trimmed().isEmpty()) prod.cBenef = p("cbenef").asString();
    prod.xProd = ta(i("descricao").asString());
    const QString descricaonf = p("descricaonf").asString().trimmed();
    if (ligadoparam2(QStringLiteral("PARAM141")) && !descricaonf.isEmpty() &&
        descricaonf != i("descricao").asString().trimmed())
        prod.xProd = ta(descricaonf);
    QString ncm = sonumeros(p("codigoncm").asString()).trimmed();
    // A code without exactly eight digits is not sent cut or padded: "2202" goes out as
    // "00000000". A service ignores the result and takes "00".
    if (ncm.size() != 8) ncm = QStringLiteral("00000000");
    const bool servico = p("produto_servico").asString() == QLatin1String("SIM");
    prod.NCM = servico ? QStringLiteral("00") : ncm;
    prod.EXTIPI.clear();

    // CFOP, CST and CSOSN
    QString C = !i("cfopdoproduto").asString().trimmed().isEmpty()
                    ? ta(i("cfopdoproduto").asString())
                    : ta(p("cfop").asString());
    C = sonumeros(C);
    // The sources are tried in order: the sale's row, the product, the note's header and at last
    // 5102, so C is never empty from here on.
    if (C.isEmpty()) C = sonumeros(sqlfecnota.fieldByName(QStringLiteral("cfop")).asString());
    if (C.isEmpty()) {
        gravalog("CFOP EM BRANCO COD.PRODUTO: " + ta(codigo) + " VOU ASSUMIR 5102");
        C = QStringLiteral("5102");
    }
    // Kept from before the rules so that the end can tell whether they changed anything. A CFOP
    // merely taken from the product or the header equals C0 and is not written to the row.
    const QString C0 = C;
    // This list comes before the pairings with CST and CSOSN, which then start from a CFOP the
    // model takes. For example, 6102 becomes 5102 here and may still become 5405 below.
    if (!em(C, {"5101", "5102", "5115", "5401", "5403", "5405", "5656", "5933"})) {
        gravalog("CFOP " + C + " não é aceito para NFC-e" + " vou assumir o CFOP: 5102");
        C = QStringLiteral("5102");
    }
    v.cstpis = p("pis").asString().trimmed();
    if (!i("situacao_tributariapis").asString().trimmed().isEmpty())
        v.cstpis = i("situacao_tributariapis").asString().trimmed();
    v.cstcofins = p("cofins").asString().trimmed();
    if (!i("situacao_tributariacofins").asString().trimmed().isEmpty())
        v.cstcofins = i("situacao_tributariacofins").asString().trimmed();
    // Regime 3 fills T (CST) and the other regimes fill S (CSOSN). The one not in use stays empty,
    // and the rules below rely on that to skip it.
    if (crt == 3) {
        // Keeping the last two characters drops the origin digit in front of the CST: "060"
        // becomes "60".
        v.T = direita(ta(i("situacao_tributaria").asString()), 2);
        if (v.T.isEmpty()) v.T = p("situacao_tributaria").asString().trimmed();
    } else {
        v.S = i("situacao_tributaria").asString().trimmed();
        if (v.S.isEmpty()) v.S = p("situacao_tributaria").asString().trimmed();
    }
    // These are references into v, so the codes corrected below are the ones impostos receives.
    QString &T = v.T;
    QString &S = v.S;
    if (!T.isEmpty() && !em(T, {"00", "20", "40", "41", "60", "02", "15", "53", "61"})) {
        gravalog("Cst " + T + " não é aceito para NFC-e" + " vou assumir o cst: 00");
        T = QStringLiteral("00");
    }
    if (!S.isEmpty() && !em(S, {"102", "103", "300", "400", "500", "002", "015", "053", "061"})) {
        gravalog("Cst " + S + " não é aceito para NFC-e" + " vou assumir o cst: 102");
        S = QStringLiteral("102");
    }
    if (em(T, {"00", "20", "40", "41"}) && !em(C, {"5101", "5102", "5103", "5104", "5115"})) {
        gravalog("cfop " + C + " imcompatível com cst " + T + " vou assumiar o cst cfop 5102");
        C = QStringLiteral("5102");
    }
    // CST 60 goes with 5405 alone: an item at 5102, or even at 5656, is moved to it.
    if (T == QLatin1String("60") && C != QLatin1String("5405")) {
        gravalog("cfop " + C + " imcompatível com cst " + T + " vou assumiar o cst cfop 5405");
        C = QStringLiteral("5405");
    }
    if (em(S, {"102", "103", "300", "400", "900"}) &&
        !em(C, {"5101", "5102", "5103", "5104", "5115", "5933"})) {
        gravalog("cfop " + C + " imcompatível com csosn " + S + " vou assumiar o cfop 5102");
        C = QStringLiteral("5102");
    }
    // CSOSN 500 is wider than CST 60: it keeps 5656 and 5667 as they are, and moves others such as
    // 5102 to 5405.
    if (S == QLatin1String("500") && !em(C, {"5405", "5656", "5667"})) {
        gravalog("CFOP " + C0 + " imcompatível com cst " + S + " vou assumiar o cfop 5405");
        C = QStringLiteral("5405");
    }
    if (!S.isEmpty() && S != QLatin1String("500") && em(C, {"5405", "5656", "5667"}))
        C = QStringLiteral("5102");
    // The opposite case: a tax substitution CFOP without its CST goes back to 5102. 5656 is not in
    // this list, so an item under CST 61 keeps it.
    if (!T.isEmpty() && T != QLatin1String("60") && em(C, {"5405", "5667"}))
        C = QStringLiteral("5102");
    // Stands after the pairings so that a service ends at 5933 whatever they chose.
    if (servico) C = QStringLiteral("5933");
    if (!C.isEmpty() && C != C0) {
        // The update names the product and not the single row, so if the sale has the product on
        // several rows, all of them take this CFOP.
        const QString principal = N(i("codigoprincipal").asLargeInt());
        // The note takes the CFOP whatever the row keeps; the row only follows it.
        if (!gravabanco("update prodnota set cfopdoproduto=" + quoted(C) +
                        " where numero=" + N(numven) + " and codigoprincipal=" + principal))
            gravalog("CFOP " + C + " não gravado no item: " + ultimafalhagravacao());
        const int servidor = sqlfecnota.fieldByName(QStringLiteral("numeroservidor")).asInteger();
        // the server's copy only: a refused one is in the error log (exportapdv's own line)
        if (servidor > 0)
            (void)exportapdv(QStringLiteral("9999999"),
                             "update prodnota set cfopdoproduto=" + quoted(C) +
                                 " where numeroservidor=" + N(servidor) +
                                 " and codigoprincipal=" + principal,
                             QStringLiteral("FIM"), QString(), QString());
    }

    prod.CFOP = C;
    prod.uCom = unidade;
    if (v.quantidade < Money()) {
        QString resposta;
        pergunta(QString(),
                 "O Produto: " + prod.xProd + "\r" + " Quantidade: " +
                     v.quantidade.format(4, true) + "\r" + "A NF-e não aceita esta quantidade",
                 2, resposta);
    }
    prod.qCom = dec(v.quantidade);
    Money preco = i("preco_venda").asMoney();
    v.total = i("totalitem").asMoney();
    const Money exibido = i("descontoexibidonoitem").asMoney();
    const Money desconto = i("desconto").asMoney();
    // The discount shown on the item is turned back into a gross price. With a table price of
    // 10.00, a total of 8.00 and 2.00 shown, vProd becomes 10.00 and vDesc below takes the 2.00. A
    // real discount in the row switches this off.
    if (ligadoparam2(QStringLiteral("PARAM203")) && exibido > Money() && desconto.isZero()) {
        preco = i("preco_tabela").asMoney();
        v.total = i("totalitem").asMoney() + exibido;
    }
    // For these units the price is worked back from the total, so that quantity times price agrees
    // with vProd: 30.00 for 2.5 gives 12.00.
    if (em(p("unidade").asString().trimmed(), {"ML", "M2", "M3"}))
        preco = v.total / i("quantidade").asMoney();
    prod.vUnCom = dec(preco);
    prod.vProd = dec(v.total);
    prod.cEANTrib = prod.cEAN;
    prod.uTrib = unidade;
    prod.qTrib = dec(v.quantidade);
    prod.vUnTrib = dec(preco);
    if (!p("utrib").asString().trimmed().isEmpty()) {
        prod.uTrib = p("utrib").asString();
        if (!p("qtrib").isNull() && !p("qtrib").asMoney().isZero()) {
            // The product's qtrib is the number of tax units in one sold unit. Two boxes of 12 for
            // 48.00 give a qTrib of 24 and a vUnTrib of 2.00. Without a qtrib only the unit's name
            // changes.
            const Money qtrib = v.quantidade * p("qtrib").asMoney();
            prod.qTrib = dec(qtrib);
            prod.vUnTrib = dec(v.total / qtrib);
        }
    }
    Money outro;
    if (!i("acrescimo").asMoney().isZero()) {
        outro = i("acrescimo").asMoney();
        totalvoutro += outro;
    }
    if (!i("ipi_item").asMoney().isZero()) {
        // IPI has no field of its own here: it travels inside vOutro, together with the surcharge.
        outro += i("ipi_item").asMoney();
        totalvoutro += arredondamoeda(i("ipi_item").asMoney());
    }
    prod.vOutro = dec(outro);
    if (!i("valor_frete").asMoney().isZero())
        prod.vFrete = dec(arredondamoeda(i("valor_frete").asMoney()));
    prod.vSeg = prod.vDesc = nfe::Decimal();
    if (!desconto.isZero()) {
        prod.vDesc = dec(desconto);
        // The total grows by the amount put in vDesc, here and in the branch below, because totais
        // sends it as the note's vDesc.
        totaldesconto += desconto;
    } else if (ligadoparam2(QStringLiteral("PARAM203")) && exibido > Money()) {
        prod.vDesc = dec(exibido);
        totaldesconto += exibido;
    }
    if (em(S, {"201", "202", "203", "500"}) || T == QLatin1String("60")) {
        QString cest = QStringLiteral("0000000");
        if (!p("cest").asString().trimmed().isEmpty()) cest = sonumeros(p("cest").asString());
        // Fewer than seven digits count as no CEST: "300700" goes out as "0000000".
        if (cest.trimmed().size() < 7) cest = QStringLiteral("0000000");
        prod.CEST = cest;
    }
    QString adicional =
        tiracaracteresespeciais(esquerda(i("texto_servico").asString(), 500)).trimmed();
    auto junta = [&adicional](bool ligada, const QString &rotulo, const QString &valor) {
        if (ligada && !valor.trimmed().isEmpty()) adicional += rotulo + valor.trimmed();
    };
    junta(ligadoparam2(QStringLiteral("PARAM102")), QStringLiteral(" NR ANVISA: "),
          p("anvisa").asString());
    junta(ligadoparam2(QStringLiteral("PARAM108")), QStringLiteral(" REF: "),
          p("referencia").asString());
    if (!p("codigo_barra").asString().trimmed().isEmpty())
        junta(ligadoparam2(QStringLiteral("PARAM111")), QStringLiteral(" EAN: "), prod.cEAN);
    junta(true, QStringLiteral(" Nº SÉRIE: "), i("nserie").asString());
    det.infAdProd = adicional.trimmed();
    // Fuel
    if (!p("codigoanp").isNull() && p("codigoanp").asLargeInt() != 0) {
        v.anp = p("codigoanp").asLargeInt();
        nfe::Comb c;
        c.cProdANP = int(v.anp);
        c.UFCons = geral->clientlojas.fieldByName(QStringLiteral("uf")).asString();
        c.descANP = p("descricaoanp").asString();
        auto positivo = [&p](const char *coluna) -> std::optional<nfe::Decimal> {
            const Campo f = p(coluna);
            // Null, zero or negative leaves the optional field unset, which is not the same as
            // stating a zero.
            if (f.isNull() || f.asMoney() <= Money()) return std::nullopt;
            return dec(f.asMoney());
        };
        c.pGLP = positivo("pglp");
        c.pGNn = positivo("pgn");
        c.pGNi = positivo("pgni");
        c.vPart = positivo("vpart");
        c.qTemp = positivo("qtemp");
        c.pBio = positivo("pbio");
        try {
            Dataset origens(&geral->conexao, QStringLiteral("origens"));
            origens.open("select origem,uf,percentual from prodcomborigem where codproduto=" +
                         N(i("codigoprincipal").asLargeInt()));
            for (origens.first(); !origens.eof(); origens.next())
                c.origComb.push_back(
                    {origens.fieldByName(QStringLiteral("origem")).asString() == QLatin1String("1")
                         ? 1
                         : 0,
                     codigoufibge(origens.fieldByName(QStringLiteral("uf")).asString()).toInt(),
                     dec(arredondamoeda(
                         origens.fieldByName(QStringLiteral("percentual")).asMoney()))});
        } catch (const ErroBanco &) {
            // origins that could not be read are not "none": the item's failure stops the note
            throw;
        } catch (const std::exception &) {
            // the fuel goes out without its origins
        }
        prod.comb = c;
    }
    // Batch
    const Campo fabricacao = p("dtfabricacao");
    const Campo validade = p("dtvalidade");
    // Tracing needs the batch and two valid dates; with one of them lacking, no group is added.
    // The whole quantity goes under the single batch.
    if (!p("lote").asString().trimmed().isEmpty() && fabricacao.asDate().isValid() &&
        validade.asDate().isValid())
        prod.rastro.push_back(
            {p("lote").asString(), dec(v.quantidade), fabricacao.asDate(), validade.asDate()});
    // Medicine
    try {
        const QString anvisa = p("cprodanvisa").asString();
        if (!anvisa.trimmed().isEmpty()) {
            nfe::Med m;
            m.cProdANVISA = anvisa;
            if (anvisa.trimmed().toUpper() == QLatin1String("ISENTO"))
                m.xMotivoIsencao = p("xmotivoisencao").asString();
            m.vPMC = dec(arredondamoeda(p("vpmc").asMoney()));
            // Assigned only after each field was read, so a failure leaves the item without the
            // group and never with half of it.
            prod.med = m;
        }
    } catch (const std::exception &) {
    }
    // Must follow the steps above: the taxes are worked out from the corrected codes, the
    // quantity, the total and the fuel code gathered in v.
    impostos(det, v);
    mstatus << "Ítem: " + N(numeroitem) + " gerado, produto: " + codigo.trimmed() +
                   " descricao: " + i("descricao").asString().trimmed();
    // Decides which total the item feeds: products go to vProd, services to the ISSQN group in
    // totais.
    if (i("produtoouservico").asString().trimmed() == QLatin1String("S"))
        totaldosservicos += v.total;
    else
        totaldosprodutos += v.total;
}
