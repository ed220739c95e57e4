#include "apoioitem.h"
#include "testsupport/leituraquefalha.h"

using ItemVendaValores = ItemTeste;
using ItemVendaOrcamento = ItemTeste;
using ItemVendaImpostos = ItemTeste;
using ItemVendaReforma = ItemTeste;

TEST_F(ItemVendaValores, UnitsConversionsTotalsPromotionsDiscountsAndCost)
{
    struct Caso
    {
        const char *produto;
        bool param3, param106;
        const char *escolhida, *quantidade, *preco, *original;
        int decimais;
        const char *unidade, *convertida, *precovenda, *total, *promocao, *desconto, *volume,
            *custo;
    };
    const Caso casos[] = {
        // Sold by the box: the price and the cost follow the box of 12.
        {"101", false, false, "", "1", "1,25", "0", 2, "CX", "CX", "15", "15", "15", "0", "1",
         "18"},
        {"101", true, false, "CX", "1", "1,25", "0", 2, "CX", "CX", "15", "15", "15", "0", "1",
         "18"},
        // The operator chose the base unit: no conversion.
        {"101", true, false, "UN", "2", "1,25", "0", 2, "UN", "", "1,25", "2,5", "2,5", "0", "2",
         "1,5"},
        // Three price decimals: truncated, or rounded by ABNT.
        {"103", false, false, "", "1", "2,999", "0", 3, "UN", "", "2,999", "2,99", "1", "0", "1",
         "0,4"},
        {"103", false, true, "", "1", "2,999", "0", 3, "UN", "", "2,999", "3", "0,99", "0", "1",
         "0,4"},
        // The price field holds two decimals.
        {"103", false, false, "", "1", "2,999", "0", 2, "UN", "", "3", "3", "1", "0", "1", "0,4"},
        // A promotion of 0,999 on three: truncated under ABNT, rounded otherwise.
        {"103", false, true, "", "3", "1,5", "0", 2, "UN", "", "1,5", "4,5", "2,99", "0", "3",
         "0,4"},
        {"103", false, false, "", "3", "1,5", "0", 2, "UN", "", "1,5", "4,5", "3", "0", "3", "0,4"},
        // Weighed goods are one package; 3,7 pieces are three.
        {"102", false, false, "", "2,5", "6,98", "0", 2, "KG", "", "6,98", "17,45", "17,45", "0",
         "1", "4,19"},
        {"103", false, false, "", "3,7", "1", "0", 2, "UN", "", "1", "3,7", "3,7", "0", "3", "0,4"},
        // A price lowered from 10,00 to 8,00 on two.
        {"103", false, false, "", "2", "8", "10", 2, "UN", "", "8", "16", "2", "4", "2", "0,4"},
        // A price factor without a sale unit changes neither price nor cost.
        {"111", false, false, "", "1", "0,2", "0", 2, "", "", "0,2", "0,2", "0,2", "0", "1", "0,1"},
    };
    for (const Caso &c : casos) {
        ajusta(
            QStringLiteral("update param set param3=%1").arg(quoted(c.param3 ? "TRUE" : "FALSE")));
        ajusta(QStringLiteral("update param2 set param106=%1")
                   .arg(quoted(c.param106 ? "True " : "FALSE")));
        TelaItem t = tela(c.quantidade, c.preco, c.original);
        t.UnidadeDeConversaoEscolhida = QString::fromUtf8(c.escolhida);
        t.numdecimais = c.decimais;
        const ItemVenda item = registra(QString::fromUtf8(c.produto), t);
        const std::string caso = std::string(c.produto) + " " + c.quantidade + " x " + c.preco;
        EXPECT_EQ(item.unidade, QString::fromUtf8(c.unidade)) << caso;
        EXPECT_EQ(item.unidade_convertida, QString::fromUtf8(c.convertida)) << caso;
        EXPECT_EQ(item.precovenda, m(c.precovenda)) << caso;
        EXPECT_EQ(item.totalitem, m(c.total)) << caso;
        EXPECT_EQ(item.totalitempromocao, m(c.promocao)) << caso;
        EXPECT_EQ(item.descontodoitem, m(c.desconto)) << caso;
        EXPECT_EQ(item.volume, m(c.volume)) << caso;
        EXPECT_EQ(item.prcusto, m(c.custo)) << caso;
    }
    EXPECT_TRUE(roteiro.mensagens().empty());
}

TEST_F(ItemVendaValores, DescriptionBrandAndStockFactor)
{
    TelaItem t = tela("1", "1");
    t.nomegrade = "AZUL/ G";
    ItemVenda item = registra("101", t);
    EXPECT_EQ(item.descricao, "AGUA MINERAL 500ML AZUL/ G");
    EXPECT_EQ(item.marca, "FONTE");
    EXPECT_EQ(item.conversao_estoque, Money(12));

    item = registra("103", tela("1", "1"));
    EXPECT_EQ(item.descricao, "CANETA AZUL ");
    EXPECT_EQ(item.marca, "");
    EXPECT_EQ(item.conversao_estoque, Money());

    // Blank description and unit are recorded empty.
    item = registra("127", tela("1", "1"));
    EXPECT_EQ(item.descricao, "");
    EXPECT_EQ(item.unidade, "");
    EXPECT_EQ(item.marca, "MARCA");
    EXPECT_TRUE(roteiro.mensagens().empty());
}

TEST_F(ItemVendaValores, MissingProductColumnIsToldAndRecordingGoesOn)
{
    geral->clientprodutos.open("select codigo, descricao from produtos where codigo='103'");
    const TelaItem t = tela("2", "1,5");
    ItemVenda item = dadositem(geral->clientprodutos, nullptr, t, geral->clientparam);
    EXPECT_EQ(item.descricao, "CANETA AZUL ");
    EXPECT_EQ(item.quantidade, Money(2));
    const auto textos = roteiro.textos();
    ASSERT_EQ(textos.size(), 2u);
    EXPECT_TRUE(textos[0].startsWith("1) Erro ao gravarpdv: "));
    EXPECT_TRUE(textos[1].startsWith("3) Erro ao gravarpdv: "));
    // The amounts run in gravapdv's guarded block, which reports what they raise.
    EXPECT_THROW(valoresitem(item, geral->clientprodutos, nullptr, t, geral->clientparam2),
                 ErroBanco);
}

TEST_F(ItemVendaOrcamento, PreSaleItemReplacesProductAndScreenValues)
{
    struct Caso
    {
        int id;
        const char *produto;
        const char *descricao, *unidade, *convertida, *quantidade, *preco, *original, *total,
            *desconto, *estoque, *custo;
    };
    const Caso casos[] = {
        // Discounted: sold at its price after the discount.
        {1, "103", "CAFE PRE-VENDA", "UN", "", "3", "9", "10", "27", "3", "0", "5"},
        // Discounted but without that price: the table price.
        {2, "103", "CHA PRE-VENDA", "UN", "", "2", "10", "10", "20", "0", "0", "5"},
        // By the box: its stock factor, its table price as the price before discount, and the
        // product's cost of a box.
        {3, "101", "AGUA EM CAIXA", "CX", "CX", "1", "15", "15", "15", "0", "12", "18"},
        // The same box of a product without a price factor keeps the product's cost.
        {3, "103", "AGUA EM CAIXA", "CX", "CX", "1", "15", "15", "15", "0", "12", "0,4"},
        // Cut to measure: the table price times the size.
        {4, "103", "VIDRO SOB MEDIDA", "M2", "", "1", "25", "10", "25", "0", "0", "3"},
    };
    for (const Caso &c : casos) {
        const Dataset &orc = orcamento(c.id);
        const ItemVenda item = registra(QString::fromUtf8(c.produto), tela("1", "99", "10"), &orc);
        EXPECT_EQ(item.descricao, QString::fromUtf8(c.descricao)) << c.id;
        EXPECT_EQ(item.unidade, QString::fromUtf8(c.unidade)) << c.id;
        EXPECT_EQ(item.unidade_convertida, QString::fromUtf8(c.convertida)) << c.id;
        EXPECT_EQ(item.quantidade, m(c.quantidade)) << c.id;
        EXPECT_EQ(item.precovenda, m(c.preco)) << c.id;
        EXPECT_EQ(item.prvendaoriginal, m(c.original)) << c.id;
        EXPECT_EQ(item.totalitem, m(c.total)) << c.id;
        EXPECT_EQ(item.descontodoitem, m(c.desconto)) << c.id;
        EXPECT_EQ(item.conversao_estoque, m(c.estoque)) << c.id;
        EXPECT_EQ(item.prcusto, m(c.custo)) << c.id;
    }
    const ItemVenda medida = registra("103", tela("1", "1"), &orcamento(4));
    EXPECT_EQ(medida.tamanho0, m("1,25"));
    EXPECT_EQ(medida.tamanho1, Money(2));
    EXPECT_EQ(medida.tamanho2, Money());
    EXPECT_EQ(medida.tamanho3, m("2,5"));
    EXPECT_EQ(registra("103", tela("1", "1"), &orcamento(1)).marca, "MARCA PV");
    EXPECT_TRUE(roteiro.mensagens().empty());
}

TEST_F(ItemVendaOrcamento, PreSaleTaxValuesOfAService)
{
    // The service's ISS comes from the pre-sale, with its ST, IPI and codes; its reduction of
    // 0 replaces the product's.
    ajusta("update produtos set reducao_base=50 where codigo='104'");
    const ItemVenda item = registra("104", tela("1", "1"), &orcamento(5));
    EXPECT_EQ(item.icms_saida, Money());
    EXPECT_EQ(item.iss, Money(5));
    EXPECT_EQ(item.preducao, Money());
    EXPECT_EQ(item.base_calculo_item(), Money(40));
    EXPECT_EQ(item.icm_item(), Money(2));
    EXPECT_EQ(item.cfopdoproduto, "5933");
    EXPECT_EQ(item.situacao_tributaria, "090");
    EXPECT_EQ(item.situacao_tributariaipi, "99");
    EXPECT_EQ(item.base_calculo_substituicao, Money(30));
    EXPECT_EQ(item.icms_substituicao, m("2,1"));
    EXPECT_EQ(item.base_calculo_ipi, Money(40));
    EXPECT_EQ(item.ipi, Money(10));
    EXPECT_EQ(item.ipi_item, Money(4));
    EXPECT_EQ(item.mvasubstituicao, Money(35));

    // Without a pre-sale those stay empty.
    const ItemVenda sem = registra("104", tela("1", "40"));
    EXPECT_EQ(sem.preducao, Money(50));
    EXPECT_EQ(sem.base_calculo_substituicao, Money());
    EXPECT_EQ(sem.situacao_tributariaipi, "");
}

TEST_F(ItemVendaOrcamento, LoaderRowsJoinHeaderAndItem)
{
    // The loader's own query: the header's discount comes first under the same name.
    ajusta("insert into fecorca (numero, desconto) values (900, 0)");
    geral->sqlorcamentopdv.setConexao(&geral->conexao);
    geral->sqlorcamentopdv.open("select * from fecorca left join orcamento on "
                                "fecorca.numero=orcamento.numero where fecorca.numero=900 "
                                "and orcamento.id=1");
    const ItemVenda item = registra("103", tela("1", "99"), &geral->sqlorcamentopdv);
    EXPECT_EQ(item.precovenda, Money(9));
    EXPECT_EQ(item.totalitem, Money(27));

    // A closed pre-sale query is no pre-sale.
    geral->sqlorcamentopdv.close();
    EXPECT_EQ(registra("103", tela("1", "2"), &geral->sqlorcamentopdv).precovenda, Money(2));
    EXPECT_TRUE(roteiro.mensagens().empty());
}

TEST_F(ItemVendaImpostos, IcmsIssReliefPisCofinsAndApproximateTaxes)
{
    struct Caso
    {
        const char *produto, *quantidade, *preco;
        const char *base, *valor, *preducao, *desoneracao, *valordesoneracao;
    };
    const Caso casos[] = {
        // ICMS 18 on half the base.
        {"105", "1", "100", "50", "9", "50", "0", "0"},
        // A service: its ISS in the ICMS pair.
        {"104", "1", "40", "40", "2", "0", "0", "0"},
        // Relieved ICMS, national and imported goods alike; none for a fully taxed CST.
        {"106", "1", "50", "0", "0", "0", "12", "6"},
        {"107", "1", "50", "0", "0", "0", "12", "6"},
        {"112", "1", "50", "50", "9", "0", "0", "0"},
        {"125", "1", "10", "0", "0", "0", "0", "0"},
    };
    for (const Caso &c : casos) {
        const ItemVenda item = registra(QString::fromUtf8(c.produto), tela(c.quantidade, c.preco));
        EXPECT_EQ(item.base_calculo_item(), m(c.base)) << c.produto;
        EXPECT_EQ(item.icm_item(), m(c.valor)) << c.produto;
        EXPECT_EQ(item.preducao, m(c.preducao)) << c.produto;
        EXPECT_EQ(item.aliquotaicmdesoneracao, m(c.desoneracao)) << c.produto;
        EXPECT_EQ(item.valoricmdesoneracao, m(c.valordesoneracao)) << c.produto;
    }

    // PIS per unit: the quantity times the rate is its base.
    ItemVenda item = registra("108", tela("4", "25"));
    EXPECT_EQ(item.situacao_tributariapis, "03");
    EXPECT_EQ(item.base_calculo_pis, Money(2));
    EXPECT_EQ(item.aliquotapis, m("0,5"));
    EXPECT_EQ(item.valorpis, m("0,01"));
    EXPECT_EQ(item.situacao_tributariacofins, "01");
    EXPECT_EQ(item.base_calculo_cofins, Money(100));
    EXPECT_EQ(item.aliquotacofins, m("7,6"));
    EXPECT_EQ(item.valorcofins, m("7,6"));

    // CST 06 is not taxed whatever the rate.
    item = registra("109", tela("1", "10"));
    EXPECT_EQ(item.situacao_tributariapis, "06");
    EXPECT_EQ(item.base_calculo_pis + item.aliquotapis + item.valorpis, Money());
    EXPECT_EQ(item.base_calculo_cofins + item.aliquotacofins + item.valorcofins, Money());

    item = registra("110", tela("1", "10"));
    EXPECT_EQ(item.vraproximadoimposto, m("1,345"));
    EXPECT_EQ(item.vraproximadoimpostoestadual, m("1,8"));
    EXPECT_EQ(item.vraproximadoimpostomunicipal, Money());
    EXPECT_TRUE(roteiro.mensagens().empty());
}

TEST_F(ItemVendaReforma, RatesReductionsExemptionAndDeferral)
{
    struct Tributo
    {
        const char *aliquota, *reducao, *efetiva, *valor;
    };
    struct Caso
    {
        const char *produto, *total, *cst, *classe, *base;
        Tributo cbs, uf, mun;
        const char *ibs;
    };
    const Caso casos[] = {
        // Full rates: 0,225 and 0,025 go to the even cent, 0,0125 is cut to 0,012 first.
        {"120",
         "25",
         "000",
         "000001",
         "25",
         {"0,9", "0", "0", "0,22"},
         {"0,1", "0", "0", "0,02"},
         {"0,05", "0", "0", "0,01"},
         "0,03"},
        // Reduced by 60%: the effective rates.
        {"121",
         "100",
         "200",
         "200003",
         "100",
         {"0,9", "60", "0,36", "0,36"},
         {"0,1", "60", "0,04", "0,04"},
         {"0,05", "60", "0,02", "0,02"},
         "0,06"},
        // No rate: nothing is charged.
        {"122",
         "100",
         "410",
         "410001",
         "0",
         {"0", "0", "0", "0"},
         {"0", "0", "0", "0"},
         {"0", "0", "0", "0"},
         "0"},
        // Deferral keeps its rates; with no deferral percentage nothing is deferred.
        {"123",
         "100",
         "510",
         "510001",
         "100",
         {"0,9", "0", "0", "0,9"},
         {"0,1", "0", "0", "0,1"},
         {"0,05", "0", "0", "0,05"},
         "0,15"},
        // No classification: no figures.
        {"125",
         "100",
         "",
         "",
         "0",
         {"0", "0", "0", "0"},
         {"0", "0", "0", "0"},
         {"0", "0", "0", "0"},
         "0"},
    };
    auto confere = [](const Tributo &t, Money a, Money r, Money e, Money v, const char *caso) {
        EXPECT_EQ(a, m(t.aliquota)) << caso;
        EXPECT_EQ(r, m(t.reducao)) << caso;
        EXPECT_EQ(e, m(t.efetiva)) << caso;
        EXPECT_EQ(v, m(t.valor)) << caso;
    };
    for (const Caso &c : casos) {
        const ItemVenda i = registra(QString::fromUtf8(c.produto), tela("1", c.total));
        EXPECT_EQ(i.ref_cst, QString::fromUtf8(c.cst)) << c.produto;
        EXPECT_EQ(i.ref_cclastrib, QString::fromUtf8(c.classe)) << c.produto;
        EXPECT_EQ(i.ref_bc, m(c.base)) << c.produto;
        confere(c.cbs, i.cbs_aliquota, i.cbs_predaliq, i.cbs_paliqefet, i.cbs_valor, c.produto);
        confere(c.uf, i.ibsestadual_aliquota, i.ibsestadual_predaliq, i.ibsestadual_paliqefet,
                i.ibsestadual_valor, c.produto);
        confere(c.mun, i.ibsmunicipal_aliquota, i.ibsmunicipal_predaliq, i.ibsmunicipal_paliqefet,
                i.ibsmunicipal_valor, c.produto);
        EXPECT_EQ(i.ibs_valor, m(c.ibs)) << c.produto;
        for (Money zero : {i.pDifCBS, i.vDifCBS, i.pDifIBSUF, i.vDifIBSUF, i.pDifIBSMun,
                           i.vDifIBSMun, i.pAliqEfetRegCBS, i.vTribRegCBS, i.pAliqEfetRegIBSUF,
                           i.vTribRegIBSUF, i.pAliqEfetRegIBSMun, i.vTribRegIBSMun})
            EXPECT_EQ(zero, Money()) << c.produto;
    }
    EXPECT_TRUE(roteiro.mensagens().empty());
}

TEST_F(ItemVendaReforma, NormalRegimeFrom2026TaxesSpecialCstsInFull)
{
    struct Caso
    {
        const char *crt;
        int ano;
        const char *produto, *cst, *classe, *cstregular, *classeregular;
    };
    const Caso casos[] = {
        {"3", 2026, "123", "000", "000001", "", ""},
        {"3", 2027, "124", "000", "000001", "", ""},
        {"3", 2026, "125", "000", "000001", "", ""},
        {"3", 2026, "120", "000", "000001", "", ""},
        {"3", 2026, "121", "200", "200003", "", ""},
        {"3", 2025, "123", "510", "510001", "", ""},
        {"3", 2025, "124", "550", "550001", "000", "000001"},
        {"1", 2026, "123", "510", "510001", "", ""},
        {"1", 2026, "125", "", "", "", ""},
    };
    for (const Caso &c : casos) {
        ajusta(QStringLiteral("update lojas set crt=%1 where codigo=1").arg(quoted(c.crt)));
        geral->datahoje = QDate(c.ano, 1, 2);
        const ItemVenda i = registra(QString::fromUtf8(c.produto), tela("1", "10"));
        const std::string caso = std::string(c.crt) + " " + std::to_string(c.ano) + " " + c.produto;
        EXPECT_EQ(i.ref_cst, QString::fromUtf8(c.cst)) << caso;
        EXPECT_EQ(i.ref_cclastrib, QString::fromUtf8(c.classe)) << caso;
        EXPECT_EQ(i.ref_cstregular, QString::fromUtf8(c.cstregular)) << caso;
        EXPECT_EQ(i.ref_cclastribregular, QString::fromUtf8(c.classeregular)) << caso;
    }
    EXPECT_TRUE(roteiro.mensagens().empty());
}

TEST_F(ItemVendaReforma, CategoryRuleCodesWithTheProductsForTheBlankOnes)
{
    // Rule 1701 gives CST 200 and leaves the rest blank: the product's classification (reduced
    // by 60%) and regular CST fill them.
    const ItemVenda i = registra("126", tela("1", "100"));
    EXPECT_EQ(i.ref_cst, "200");
    EXPECT_EQ(i.ref_cclastrib, "200003");
    EXPECT_EQ(i.ref_cstregular, "010");
    EXPECT_EQ(i.ref_cclastribregular, "");
    EXPECT_EQ(i.cbs_paliqefet, m("0,36"));
    EXPECT_EQ(i.cbs_valor, m("0,36"));
    EXPECT_TRUE(roteiro.mensagens().empty());
}

TEST_F(ItemVendaReforma, CityRatesAreReadOnceAndKept)
{
    geral->cbs_aliquota = Money();
    EXPECT_EQ(registra("120", tela("1", "100")).cbs_valor, m("0,9"));
    EXPECT_EQ(geral->cbs_aliquota, m("0,9"));
    EXPECT_EQ(geral->ibsmunicipal_aliquota, m("0,05"));

    // Kept for the run: the next item does not read them again.
    geral->cbs_aliquota = Money(2);
    const ItemVenda i = registra("120", tela("1", "100"));
    EXPECT_EQ(i.cbs_aliquota, Money(2));
    EXPECT_EQ(i.cbs_valor, Money(2));
    EXPECT_TRUE(roteiro.mensagens().empty());
}

// A store city without rates is told and the item goes on without them; a read that fails is
// no rate of zero: it raises, and the screen records no item (its note would carry no CBS nor
// IBS).
TEST_F(ItemVendaReforma, AStoreCityWithoutRatesKeepsTheItemAndAFailedReadRaises)
{
    ajusta("update lojas set codcidade='1234567' where codigo=1");
    ItemVenda i = registra("120", tela("1", "100"));
    EXPECT_EQ(i.totalitem, Money(100));
    EXPECT_EQ(i.ref_cst, "000");
    EXPECT_EQ(i.ref_bc, Money(100));
    EXPECT_EQ(i.cbs_valor + i.ibs_valor, Money());
    ASSERT_EQ(roteiro.textos().size(), 1u);
    EXPECT_EQ(roteiro.textos()[0], "Favor preencher codcidade e uf para captura correta das "
                                   "alíquotas da reforma tributária");

    // A failure while reading the classification, or the store city's rates.
    for (const bool cidade : {false, true}) {
        SCOPED_TRACE(cidade);
        geral->cbs_aliquota = cidade ? Money() : m("0,9");
        LeituraQueFalha falha(cidade ? QStringLiteral("from cidades c")
                                     : QStringLiteral("from cclastrib where codigo"));
        try {
            registra("120", tela("1", "100"));
            ADD_FAILURE() << "an item whose taxes could not be read must raise";
        } catch (const ErroBanco &e) {
            EXPECT_TRUE(e.mensagem().startsWith("Erro ao calcular tributos: "))
                << e.mensagem().toStdString();
        }
        EXPECT_EQ(falha.falhas(), 1);
        EXPECT_EQ(roteiro.textos().size(), 1u);
    }
}
