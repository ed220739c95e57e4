// The account trees' numbering, a product's cost after a bank entry and the entry's receipt,
// without their forms; the numbering also on the seeded chart of the template.
#include "core/dataset.h"
#include "core/gravacao.h"
#include "core/ugeral.h"
#include "testsupport/instalacao.h"
#include "tillfunctions/lancamentos.h"
#include "tillfunctions/planocontas.h"

#include <gtest/gtest.h>

using namespace planocontas;
using lancamentos::Preco;
using lancamentos::Produto;

TEST(Contas, TheNextPositionUnderAParent)
{
    const QString cheia = "Esta conta pai não tem mais números livres, escolha outra conta pai";
    const struct
    {
        const char *nome;
        Arvore arvore;
        // The parent and the highest position found under it. When a Plano parent has no child
        // yet, the highest is the parent itself, as in the first-child case; in the Ccusto cases
        // it is empty.
        const char *pai, *maior;
        bool sintetica;
        // One of the two is empty in every case: a number comes without an error, and a full level
        // gives the error without a number.
        const char *sequencia, *erro;
    } casos[] = {
        {"level 2 under level 1", Arvore::Plano, "1.0.0.000", "1.3.2.004", true, "1.4.0.000", ""},
        {"analytic, third child", Arvore::Plano, "1.1.1.000", "1.1.1.002", false, "1.1.1.003", ""},
        {"analytic, first child", Arvore::Plano, "1.1.1.000", "1.1.1.000", false, "1.1.1.001", ""},
        {"synthetic level 3", Arvore::Plano, "3.1.0.000", "3.1.4.000", true, "3.1.5.000", ""},
        // the lower digits of the highest position carry over
        {"analytic under level 2", Arvore::Plano, "1.1.0.000", "1.1.2.005", false, "1.1.3.005", ""},
        // the parent itself: the database's key refuses it
        {"synthetic under level 3", Arvore::Plano, "1.1.1.000", "1.1.1.002", true, "1.1.1.000", ""},
        {"level 4 full", Arvore::Plano, "1.1.1.000", "1.1.1.999", false, "", cheia.toUtf8()},
        {"level 2 full", Arvore::Plano, "1.0.0.000", "1.9.0.000", true, "", cheia.toUtf8()},
        {"level 3 full", Arvore::Plano, "3.1.0.000", "3.1.9.004", true, "", cheia.toUtf8()},
        {"top full", Arvore::Plano, "9.0.0.000", "9.9.0.000", true, "", cheia.toUtf8()},
        {"centre under the root", Arvore::Ccusto, "0.0.0.000", "", false, "1.0.0.000", ""},
        {"root after 3.2", Arvore::Ccusto, "0.0.0.000", "3.2.0.000", true, "4.0.0.000", ""},
        {"root full", Arvore::Ccusto, "0.0.0.000", "9.1.0.000", true, "",
         "A sequência de contas pai só pode chegar até 9"},
        {"synthetic child of 1", Arvore::Ccusto, "1.0.0.000", "", true, "1.1.0.000", ""},
        {"analytic child of 1.1.1", Arvore::Ccusto, "1.1.1.000", "", false, "1.1.1.001", ""},
        {"centre level full", Arvore::Ccusto, "1.1.1.000", "1.1.1.999", false, "", cheia.toUtf8()},
    };
    for (const auto &c : casos) {
        const Novo n = proxima(c.arvore, QString::fromLatin1(c.pai), QString::fromLatin1(c.maior),
                               c.sintetica);
        EXPECT_EQ(n.sequencia, QString::fromLatin1(c.sequencia)) << c.nome;
        // The messages have accents and are read as UTF-8; the positions are plain digits and
        // dots, for which Latin-1 is enough.
        EXPECT_EQ(n.erro, QString::fromUtf8(c.erro)) << c.nome;
    }
    // Only the digits before the parent's zeros are compared, here characters 1 and 3 of
    // 1.1.0.000. The parent meets that condition as well, which is why it comes back as the
    // maximum when it has no children.
    EXPECT_EQ(sqlmaior(Arvore::Plano, "1.1.0.000"),
              "select max(sequencia) as sequencia from planoc where substring(sequencia from 1 "
              "for 1)='1' and substring(sequencia from 3 for 1)='1'");
    // Under the root there is no digit to compare, so the query leaves out whatever starts with 0,
    // the root included.
    EXPECT_EQ(sqlmaior(Arvore::Ccusto, "0.0.0.000"),
              "select max(sequencia) as sequencia from ccusto where substring(sequencia from 1 "
              "for 1)<>'0'");
    // The leading space must not hide a fixed account.
    EXPECT_TRUE(contafixa(" 3.0.0.000"));
    EXPECT_FALSE(contafixa("3.1.1.000"));
}

// Here pnovac looks up the highest position itself, and the results match the first two cases of
// the table above.
TEST(Contas, TheSeededChartNumbersItsNewAccounts)
{
    InstalacaoTeste inst;
    EXPECT_EQ(pnovac(Arvore::Plano, "1.0.0.000", true).sequencia, "1.4.0.000");
    EXPECT_EQ(pnovac(Arvore::Plano, "1.1.1.000", false).sequencia, "1.1.1.003");
    Dataset d(&geral->conexao);
    d.open(QStringLiteral("select count(*) from planoc"));
    // Pins the size of the chart: the two numbers above depend on which accounts the template
    // holds.
    EXPECT_EQ(d.field(0).asInteger(), 45);
}

// The cases take the new cost first, then the price. A margin of 50 and charges of 10 on a cost of
// 15 give 15 x 1.6 = 24; a desired profit of 20 with the same charges wins over the margin and
// gives 15 / (1 - 0.3) = 21.4286.
TEST(Contas, AnEntryChargedToAProductMovesItsCostAndPrice)
{
    const auto m = [](const char *t) { return Money::fromText(QString::fromLatin1(t)); };
    const struct
    {
        const char *nome;
        // In order: present cost, present price, margin, desired profit and charges, the last
        // three in percent. An empty Money means that the rule is not set.
        Produto p;
        const char *valor;
        // A reversal takes the value off the cost and ignores the charges: 15 - 5 = 10, then 10 x
        // 1.5 = 15 by the margin, or 10 / 0.8 = 12.5 by the profit.
        bool estorno;
        const char *custo, *preco;
    } casos[] = {
        {"margin and charges", {m("10"), m("9"), m("50"), {}, m("10")}, "5", false, "15", "24"},
        {"desired profit",
         {m("10"), m("9"), m("50"), m("20"), m("10")},
         "5",
         false,
         "15",
         "21,4286"},
        // nothing left to divide by: the margin's price stays, no error
        {"profit at 100 %", {m("10"), m("9"), m("50"), m("90"), m("10")}, "5", false, "15", "24"},
        {"profit only past 100 %", {m("10"), m("9"), {}, m("95"), m("10")}, "5", false, "15", "9"},
        {"no rule keeps the price", {m("10"), m("9"), {}, {}, m("10")}, "5", false, "15", "9"},
        {"reversal leaves the charges out",
         {m("15"), m("24"), m("50"), {}, m("10")},
         "5",
         true,
         "10",
         "15"},
        {"reversal with profit", {m("15"), m("24"), {}, m("20"), m("10")}, "5", true, "10", "12,5"},
    };
    for (const auto &c : casos) {
        const Preco r = lancamentos::novocusto(c.p, m(c.valor), c.estorno);
        EXPECT_EQ(r.prcusto, m(c.custo)) << c.nome;
        // The comparison is exact, so 15 / 0.7 = 21.42857... has to arrive already rounded to four
        // decimals.
        EXPECT_EQ(r.prvenda, m(c.preco)) << c.nome << " " << r.prvenda.format(4).toStdString();
    }
    EXPECT_EQ(lancamentos::saldoapos(m("100"), "DEBITO", m("30")), m("70"));
    EXPECT_EQ(lancamentos::saldoapos(m("100"), "CREDITO", m("30")), m("130"));
}

TEST(Contas, TheReceiptGoesAtTheStartOfTheLetterheadsBody)
{
    lancamentos::Recibo r;
    r.documento = "A-1";
    r.valor = Money::fromText("1234,5");
    // The fixed part has 35 characters and the X's make it 75, so a cut at 61 leaves 26 of them.
    r.historico = "PAGAMENTO DE FRETE DO MES DE MARCO " + QString(40, u'X');
    r.data = "10/03/2024";
    r.portador = "JOÃO DA SILVA";
    r.loja = "LOJA CENTRO";
    r.cidade = "SAO PAULO";
    // A letterhead with a header group ahead of its body: the receipt has to land after the group
    // and before the body's own text, with the font table left as it was.
    const QByteArray timbre =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0"
        "\\blue0;}\r\n{\\header \\pard CABECALHO\\par}\\pard\\plain RODAPE DA LOJA\\par}";
    const QByteArray recibo = lancamentos::recibortf(timbre, r);
    EXPECT_TRUE(recibo.startsWith("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}}"));
    // A missing title would give -1, which the next check refuses because the header's index is
    // greater.
    const qsizetype texto = recibo.indexOf("RECIBO");
    EXPECT_GT(texto, recibo.indexOf("{\\header"));
    EXPECT_LT(texto, recibo.indexOf("RODAPE DA LOJA"));
    // The shop, the city and the history are put in lower case after their first letter, while the
    // bearer's name keeps its capitals. Letters outside ASCII appear as code page 1252 escapes,
    // such as c3 for Ã.
    for (const char *t :
         {"N\\'ba DOCUMENTO: A-1", "VALOR: 1.234,50", "Recebi da Loja centro",
          "a quantia supra de: (mil duzentos e trinta e quatro reais e cinquenta centavos)",
          "Sao paulo 10/03/2024", "JO\\'c3O DA SILVA"})
        EXPECT_TRUE(recibo.contains(t)) << t << "\n" << recibo.toStdString();
    // the history cut to 61 characters
    EXPECT_TRUE(recibo.contains("referente \\'e0 Pagamento de frete do mes de marco " +
                                QByteArray(26, 'x') + "\\par"))
        << recibo.toStdString();
    // A letterhead that is not RTF raises an error instead of giving a receipt without one.
    EXPECT_THROW(lancamentos::recibortf("texto", r), std::runtime_error);
}
