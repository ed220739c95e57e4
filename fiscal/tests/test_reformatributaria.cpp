/*
 * Checks the tax reform lookups against a test database loaded from reforma.sql: the rates of a
 * city and its state, the CST and classification lists, the combo box filled from them and the
 * text of a note's item. The rates come back through the shared geral and operator messages are
 * read from the scripted messenger, so both are inspected after the call. The installation object
 * has to exist before the fixture is loaded, and the connection is broken only at the end of a
 * test, since later reads would fail too.
 */
#include "apoiofiscal.h"
#include "core/erros.h"
#include "reformatributaria.h"
#include "testsupport/roteiro.h"

#include <QComboBox>
#include <gtest/gtest.h>

using apoiofiscal::m;

namespace {

// Puts 7 in the three rates, a value no case expects, so a rate the capture forgets to write fails
// the comparison instead of passing as a leftover zero.
void taxasantigas()
{
    geral->cbs_aliquota = geral->ibsestadual_aliquota = geral->ibsmunicipal_aliquota = Money(7);
}

} // namespace

TEST(Capturaaliquotasreforma, TakesTheCitysAndItsStatesRates)
{
    InstalacaoTeste inst;
    MensageiroRoteiro roteiro;
    apoiofiscal::rodafixtura("reforma.sql");
    struct Caso
    {
        const char *codcidade;
        // Expected rates are written with a decimal comma and converted by m before they are
        // compared.
        const char *cbs, *ibsuf, *ibsmun;
        bool avisa;
    };
    // The last row has a quote inside the code: it must end as an unknown city, with zero rates
    // and one message, not as an SQL error raised out of the call.
    const Caso casos[] = {
        {"9000001", "0,9", "0,1", "0,05", false},
        // The state has no row: CBS and state IBS zero, the city's own rate, no word.
        {"9000002", "0", "0", "0,025", false},
        // Null rates read as zero.
        {"9000003", "0", "0", "0", false},
        // A city the table does not hold, or none at all: the operator is told.
        {"", "0", "0", "0", true},
        {"1234567", "0", "0", "0", true},
        {"90'001", "0", "0", "0", true},
    };
    for (const Caso &c : casos) {
        // Messages accumulate over the cases, so each is measured against the count before it: the
        // first three stay at 0 and the last three reach 1, 2 and 3. The count is asserted because
        // back() on an empty list is undefined.
        const auto antes = roteiro.mensagens().size();
        taxasantigas();
        capturaaliquotasreforma(QString::fromUtf8(c.codcidade));
        EXPECT_EQ(geral->cbs_aliquota, m(c.cbs)) << c.codcidade;
        EXPECT_EQ(geral->ibsestadual_aliquota, m(c.ibsuf)) << c.codcidade;
        EXPECT_EQ(geral->ibsmunicipal_aliquota, m(c.ibsmun)) << c.codcidade;
        ASSERT_EQ(roteiro.mensagens().size(), antes + (c.avisa ? 1 : 0)) << c.codcidade;
        if (c.avisa) {
            EXPECT_EQ(roteiro.mensagens().back().tipo, "ERRO");
            EXPECT_EQ(roteiro.mensagens().back().texto,
                      "Favor preencher codcidade e uf para captura correta das alíquotas da "
                      "reforma tributária");
        }
    }
}

// Rates that could not be read are no rates of zero: the failure goes up to the item, which is
// then not recorded, and the rates stay zero for the next item to read again.
TEST(Capturaaliquotasreforma, ADatabaseFailureRaisesAndLeavesZeroRates)
{
    InstalacaoTeste inst;
    MensageiroRoteiro roteiro;
    apoiofiscal::rodafixtura("reforma.sql");
    // the state rates can no longer be read
    ASSERT_TRUE(gravabanco("alter table estados drop cbs_aliquota"));
    // The rates start at 7 and the city is one that normally has rates, so the zeros checked below
    // can only come from the capture clearing them before it raised.
    taxasantigas();
    try {
        capturaaliquotasreforma("9000001");
        ADD_FAILURE() << "rates that could not be read must raise";
    } catch (const ErroBanco &e) {
        EXPECT_TRUE(e.mensagem().startsWith("Erro ao capturar alíquotas reforma tributária: "))
            << e.mensagem().toStdString();
    }
    EXPECT_TRUE(geral->cbs_aliquota.isZero());
    EXPECT_TRUE(geral->ibsestadual_aliquota.isZero());
    EXPECT_TRUE(geral->ibsmunicipal_aliquota.isZero());
    // The failure travels by the exception alone; the capture shows the operator nothing itself.
    EXPECT_TRUE(roteiro.mensagens().empty());
}

TEST(Extraiexpressao, FirstMatchOrNothing)
{
    struct Caso
    {
        const char *texto, *padrao, *esperado;
    };
    // The first text holds two matches and only [nitem:12] comes back. The pattern "([" is not a
    // valid expression and yields an empty text, the same as no match.
    const Caso casos[] = {
        {"rejeicao 778: [nitem:12] ncm invalido [nitem:3]", R"(\[nitem:\d+\])", "[nitem:12]"},
        {"rejeicao 539: duplicidade de nf-e", R"(\[nitem:\d+\])", ""},
        {"qualquer texto", "([", ""},
        {"", R"(\d+)", ""},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(extraiexpressao(QString::fromUtf8(c.texto), QString::fromUtf8(c.padrao)),
                  QString::fromUtf8(c.esperado))
            << c.texto;
}

TEST(Descricaoitemnota, CodeAndDescriptionOfARecordedItem)
{
    InstalacaoTeste inst;
    MensageiroRoteiro roteiro;
    apoiofiscal::rodafixtura("reforma.sql");
    EXPECT_EQ(descricaoitemnota(50, 1), "7 - CAFE TORRADO 500G");
    // An item with no description to show keeps its code and the separator.
    EXPECT_EQ(descricaoitemnota(50, 2), "12 - ");
    EXPECT_EQ(descricaoitemnota(50, 0), "");
    EXPECT_EQ(descricaoitemnota(50, 9), "");
    EXPECT_EQ(descricaoitemnota(51, 1), "");
    // A failed read gives the same empty text as an item that does not exist, with no exception
    // and no message.
    apoiofiscal::quebraconexao();
    EXPECT_EQ(descricaoitemnota(50, 1), "");
    EXPECT_TRUE(roteiro.mensagens().empty());
}

TEST(Listacstibscbs, BlankFirstThenTheEighteenCodesIn222Before221Order)
{
    const QStringList lista = listacstibscbs();
    ASSERT_EQ(lista.size(), 19);
    // The blank entry is one space, not an empty string.
    EXPECT_EQ(lista[0], " ");
    EXPECT_EQ(lista[1], "000 - Tributação integral");
    EXPECT_EQ(lista[6], "222 - Redução de base de cálculo");
    EXPECT_EQ(lista[7], "221 - Alíquota fixa proporcional");
    EXPECT_EQ(lista[18], "830 - Exclusão de base de cálculo");
    // Joining the codes pins the whole order, so a swapped, missing or extra entry shows at once;
    // mid(1) skips the blank entry.
    QStringList codigos;
    for (const QString &l : lista.mid(1))
        codigos << l.left(3);
    EXPECT_EQ(codigos.join(','), "000,010,011,200,220,222,221,400,410,510,515,550,620,800,810,"
                                 "811,820,830");
}

TEST(Listacclastrib, CodesOfTheCstInOrder)
{
    InstalacaoTeste inst;
    apoiofiscal::rodafixtura("reforma.sql");
    EXPECT_EQ(listacclastrib("000"), QStringList({"000001 - Situações tributadas integralmente",
                                                  "000002 - Exploração de via"}));
    EXPECT_EQ(listacclastrib("200"), QStringList({"200001 - Aquisições de máquinas",
                                                  "200003 - Vendas de produtos hortícolas"}));
    // "00" begins both 000001 and 000002, yet a CST shorter than three digits gets no codes.
    EXPECT_TRUE(listacclastrib("00").isEmpty());
    EXPECT_TRUE(listacclastrib("").isEmpty());
    apoiofiscal::quebraconexao();
    // Unlike the item's description, a failed read here raises, so the caller can tell it from a
    // CST without codes.
    EXPECT_THROW(listacclastrib("000"), ErroBanco);
}

TEST(Listacclastrib, MySqlSpelling)
{
    if (!ServidorMysql::disponivel()) GTEST_SKIP() << "no MariaDB server for this run";
    InstalacaoTeste inst;
    const BancoMysqlTeste banco(QStringLiteral("reformatributaria"));
    apoiofiscal::apontamysql(banco.nome);
    // 410003 goes in before 410001, and 000001 belongs to another CST, so the expected list shows
    // both the ordering and the filter.
    for (const char *sql :
         {"create table cclastrib (codigo varchar(6) not null primary key, descricao varchar(255))",
          "insert into cclastrib values ('410003', 'Doações')",
          "insert into cclastrib values ('410001', 'Bonificações')",
          "insert into cclastrib values ('000001', 'Integral')"})
        ASSERT_TRUE(gravabanco(QString::fromUtf8(sql))) << sql;
    EXPECT_EQ(listacclastrib("410"), QStringList({"410001 - Bonificações", "410003 - Doações"}));
}

TEST(Carregacclastrib, RefillsAndKeepsAChoiceStillOffered)
{
    InstalacaoTeste inst;
    apoiofiscal::rodafixtura("reforma.sql");
    QComboBox combo;
    carregacclastrib("000", combo);
    ASSERT_EQ(combo.count(), 2);
    // The second entry is chosen because a refill that fell back to the first would otherwise go
    // unnoticed.
    combo.setCurrentIndex(1);

    // The same CST again: the choice stays.
    carregacclastrib("000", combo);
    EXPECT_EQ(combo.currentText(), "000002 - Exploração de via");
    EXPECT_EQ(combo.currentIndex(), 1);

    // Another CST: its codes, nothing chosen.
    carregacclastrib("200", combo);
    EXPECT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.itemText(0), "200001 - Aquisições de máquinas");
    // A QComboBox selects its first item by itself when filled from empty, so -1 has to be set
    // explicitly after the refill.
    EXPECT_EQ(combo.currentIndex(), -1);

    // A CST too short to have codes empties the box.
    carregacclastrib("2", combo);
    EXPECT_EQ(combo.count(), 0);
    EXPECT_EQ(combo.currentIndex(), -1);

    // A failure leaves the box as it was.
    carregacclastrib("000", combo);
    combo.setCurrentIndex(0);
    apoiofiscal::quebraconexao();
    // The new list has to be read before the box is cleared; otherwise this failure would lose the
    // two entries and the choice.
    EXPECT_THROW(carregacclastrib("200", combo), ErroBanco);
    EXPECT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.currentIndex(), 0);
}
