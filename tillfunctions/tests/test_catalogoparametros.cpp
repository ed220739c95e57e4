// The settings catalogue: its counts, and every column it binds present in the template.
#include "catalogoparametros.h"
#include "core/ugeral.h"
#include "testsupport/instalacao.h"

#include <QSet>
#include <gtest/gtest.h>
#include <map>

namespace {

// Walks the whole catalogue twice, once for the totals and spellings and once for the columns
// bound more than once. The totals agree with one another: the pages add up to 576 items, and the
// three tables hold 224 + 260 + 81 = 565 distinct columns, which leaves 11 second bindings.
TEST(CatalogoParametros, CountsPerPageAndKind)
{
    const auto &itens = catalogoparametros();
    ASSERT_EQ(itens.size(), 576u);
    std::vector<int> porpagina(13);
    std::map<QString, QSet<QString>> colunas;
    int marcas = 0;
    for (const ItemParametro &i : itens) {
        // The page bounds are assertions, not expectations, because the page indexes porpagina
        // right below; a page of 13 would write past the vector.
        ASSERT_GE(i.pagina, 0);
        ASSERT_LT(i.pagina, 13);
        ++porpagina[size_t(i.pagina)];
        // A set in upper case counts a column once however often, or in whatever case, it is
        // bound.
        colunas[i.tabela] << i.coluna.toUpper();
        if (i.tipo == ItemParametro::Tipo::Marca) {
            ++marcas;
            EXPECT_TRUE(i.verdadeiro == "True" || i.verdadeiro == "true") << i.coluna.toStdString();
        }
        EXPECT_FALSE(i.legenda.isEmpty());
    }
    EXPECT_EQ(porpagina, (std::vector<int>{134, 153, 38, 14, 21, 45, 51, 53, 44, 10, 9, 0, 4}));
    EXPECT_EQ(colunas["PARAM"].size(), 224);
    EXPECT_EQ(colunas["PARAM2"].size(), 260);
    EXPECT_EQ(colunas["PARAM3"].size(), 81);
    EXPECT_EQ(colunas.size(), 3u);
    EXPECT_EQ(marcas, 486);
    EXPECT_EQ(paginasparametros().size(), 13);

    // the eleven columns bound twice, each with a row per caption
    std::map<QString, int> vezes;
    for (const ItemParametro &i : itens)
        ++vezes[i.tabela + "." + i.coluna];
    // The map hands its keys over sorted, so the expected list has to be in that order too;
    // "PARAM." comes before "PARAM2." because the dot sorts before the digit.
    QStringList duas;
    for (const auto &[coluna, n] : vezes)
        if (n == 2) duas << coluna;
    EXPECT_EQ(duas, QStringList({"PARAM.ACESSO65", "PARAM.ACESSO66", "PARAM.ACESSO96",
                                 "PARAM.PARAM68", "PARAM2.PARAM152", "PARAM2.PARAM180",
                                 "PARAM2.PARAM186", "PARAM2.PARAM200", "PARAM2.PARAM201",
                                 "PARAM2.PARAM204", "PARAM3.nrelatoriocredito"}));

    // the sub-rights of "Acessibilidade" are PARAM columns; a column without a caption shows
    // its name; the spellings of the exceptions
    int subdireitos = 0;
    for (const ItemParametro &i : itens) {
        // The underscore belongs to the prefix: ACESSO2_ matches neither ACESSO2 itself nor
        // ACESSO20. No name can match two of the prefixes, so an item is counted at most once.
        for (const char *base : {"ACESSO2_", "ACESSO5_", "ACESSO32_", "ACESSO60_"})
            if (i.coluna.startsWith(base) && i.pagina == 1) {
                ++subdireitos;
                EXPECT_EQ(i.tabela, "PARAM");
            }
        if (i.coluna == "PARAM25") {
            EXPECT_EQ(i.legenda, "PARAM25");
        }
        if (i.coluna == "PARAM1" || i.coluna == "PARAM38" || i.coluna == "PARAM222") {
            EXPECT_EQ(i.verdadeiro, "true") << i.coluna.toStdString();
        }
        if (i.coluna == "PARAM75") {
            EXPECT_EQ(i.verdadeiro, "True");
        }
        if (i.coluna == "PORTAleitor") {
            EXPECT_TRUE(i.digitavel);
            EXPECT_EQ(i.valores.first(), "NULO");
            EXPECT_EQ(i.grupo, "Leitor de códigos de barras (Serial)");
        }
        if (i.coluna == "ONDEPRECONTA") {
            EXPECT_FALSE(i.digitavel);
        }
    }
    EXPECT_EQ(subdireitos, 17);
}

TEST(CatalogoParametros, EveryColumnIsInTheTemplate)
{
    InstalacaoTeste inst;
    std::map<QString, QSet<QString>> existentes;
    for (const char *tabela : {"PARAM", "PARAM2", "PARAM3"}) {
        Dataset d(&geral->conexao);
        // The condition is false for every row, so the query brings back the column names without
        // any data.
        d.open(QStringLiteral("select * from %1 where 1=2").arg(tabela));
        for (const QString &c : d.fieldNames())
            existentes[tabela] << c.toUpper();
    }
    // Both sides are in upper case, since the catalogue mixes cases, as in nrelatoriocredito. An
    // item naming a table outside the three finds an empty set and fails.
    for (const ItemParametro &i : catalogoparametros())
        EXPECT_TRUE(existentes[i.tabela].contains(i.coluna.toUpper()))
            << i.tabela.toStdString() << "." << i.coluna.toStdString();
}

} // namespace
