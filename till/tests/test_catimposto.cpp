#include "apoioitem.h"
#include "catimposto.h"

using Pesquisacatimposto = ItemTeste;

TEST_F(Pesquisacatimposto, BestScoringRuleOfTheCategory)
{
    struct Caso
    {
        int categoria;
        int contribuinte;
        const char *cliente, *uf;
        int regra; // 0: none chosen
    };
    const Caso casos[] = {
        {10, 0, "", "SP", 0},
        // Equal scores: the lower code.
        {11, 0, "", "", 1101},
        // This store's rule (2 points) over any store's (1).
        {12, 0, "", "", 1202},
        // A rule for another buyer still scores its store and nature.
        {13, 1, "5", "SP", 1301},
        // The sale's buyer (6 points) over any buyer; without a buyer, any buyer's rule.
        {14, 1, "5", "SP", 1401},
        {14, 1, "", "SP", 1402},
        {14, 1, "0", "SP", 1402},
        // Final consumer (also nobody identified) or taxpayer (any other kind).
        {15, 0, "", "", 1502},
        {15, 2, "5", "", 1502},
        {15, 1, "5", "", 1501},
        {15, 3, "5", "", 1501},
        // The buyer's state, in whatever case the rule holds it, over any state.
        {16, 0, "", "SP", 1602},
        {16, 0, "", "RJ", 1601},
        {16, 0, "", "", 1601},
    };
    for (const Caso &c : casos) {
        VendaCatImposto venda;
        venda.FTipoContribuinteCatImposto = c.contribuinte;
        venda.codigocliente = QString::fromUtf8(c.cliente);
        venda.ufcliente = QString::fromUtf8(c.uf);
        venda.codcidade = QStringLiteral("9000001");
        const auto regra = pesquisacatimposto(c.categoria, venda);
        EXPECT_EQ(regra ? regra->codigo : 0, c.regra)
            << c.categoria << " " << c.contribuinte << " " << c.cliente << " " << c.uf;
    }
    EXPECT_TRUE(roteiro.mensagens().empty());
}

TEST_F(Pesquisacatimposto, TakesTheRulesCodesTrimmedBlankWhenBlank)
{
    auto regra = pesquisacatimposto(12, {});
    ASSERT_TRUE(regra);
    EXPECT_EQ(regra->ref_cst, "410");
    EXPECT_EQ(regra->ref_cclastrib, "410001");
    EXPECT_EQ(regra->ref_cstregular, "");

    regra = pesquisacatimposto(17, {});
    ASSERT_TRUE(regra);
    EXPECT_EQ(regra->ref_cst, "200");
    EXPECT_EQ(regra->ref_cclastrib, "");
    EXPECT_EQ(regra->ref_cstregular, "");
    EXPECT_EQ(regra->ref_cclastribregular, "");
}

TEST_F(Pesquisacatimposto, DatabaseFailureIsToldAndNothingChosen)
{
    geral->conexao.executa("drop table regrascatimposto");
    EXPECT_FALSE(pesquisacatimposto(11, {}));
    ASSERT_EQ(roteiro.textos().size(), 1u);
    EXPECT_TRUE(roteiro.textos()[0].startsWith("Erro ao calcular impostos: "));
}
