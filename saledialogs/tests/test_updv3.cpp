// The discount or surcharge on the whole sale.
#include "apoiodialogos.h"
#include "core/widgets/evnumedit.h"
#include "core/widgets/speedbutton.h"
#include "testsupport/leituraquefalha.h"
#include "updv3.h"

#include <QLabel>

namespace {

Money m(const char *texto)
{
    return Money::fromText(QString::fromLatin1(texto));
}

class Pdv3 : public DialogosVenda
{
protected:
    // A dialog as the sale screen opens it: the base, the seller and the sale's current
    // discount and surcharge.
    std::unique_ptr<Tfpdv3>
    abre(const QString &tipo, Money base, int vendedor, Money subtotal = Money(100))
    {
        auto f = std::make_unique<Tfpdv3>();
        fpdv3 = f.get();
        f->tipoacredes = tipo;
        f->totalcalculo = base;
        f->venda.tvendedor = vendedor;
        f->venda.tsubtotal = subtotal;
        f->venda.tdesconto = m("5");
        f->venda.tacrescimo = m("3");
        ativa(*f);
        return f;
    }
    // The amount typed and confirmed with Enter.
    static void valor(Tfpdv3 &f, const QString &texto)
    {
        f.tdesconto->setFocus();
        f.tdesconto->selectAll();
        QTest::keyClicks(f.tdesconto, texto);
        QTest::keyClick(f.tdesconto, Qt::Key_Return);
    }
    static void percentual(Tfpdv3 &f, const QString &texto)
    {
        f.tpercentual->setFocus();
        QTest::keyClicks(f.tpercentual, texto);
        QTest::keyClick(f.tpercentual, Qt::Key_Return);
    }
    // Refused: both edits empty, the focus back on the percentage, the dialog open and the
    // sale's discount as it was.
    static void recusado(const Tfpdv3 &f)
    {
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(f.tpercentual->text(), "");
        EXPECT_EQ(f.tdesconto->text(), "");
        EXPECT_TRUE(f.tpercentual->hasFocus());
        EXPECT_EQ(f.venda.tdesconto, m("5"));
        EXPECT_EQ(f.venda.tacrescimo, m("3"));
    }
};

TEST_F(Pdv3, APercentageGivesItsAmountCutToTheCent)
{
    struct Caso
    {
        const char *percentual, *base, *valor;
    };
    for (const Caso &c : {Caso{"10", "19,99", "1,99"}, Caso{"33,33", "100", "33,33"},
                          Caso{"12,5", "80,01", "10,00"}, Caso{"0", "50", ""}}) {
        auto f = abre("DESCONTO", m(c.base), 2);
        percentual(*f, c.percentual);
        EXPECT_EQ(f->tdesconto->text(), c.valor) << c.percentual << " de " << c.base;
        EXPECT_TRUE(f->tdesconto->hasFocus());
        // Leaving the percentage with Tab computes the same.
        f->tdesconto->limpa();
        f->tpercentual->setFocus();
        QTest::keyClick(f->tpercentual, Qt::Key_Tab);
        EXPECT_EQ(f->tdesconto->text(), c.valor) << c.percentual << " de " << c.base;
    }
    EXPECT_TRUE(roteiro.mensagens().empty());
}

TEST_F(Pdv3, TheSellersOwnLimitNeedsNoManager)
{
    // ANA may give 10 %: 10,00 of 100,00 goes through with the question only.
    auto f = abre("DESCONTO", Money(100), 1);
    EXPECT_EQ(f->titulo->text(), "Desconto na venda");
    roteiro.responde(true);
    valor(*f, "10");
    EXPECT_EQ(roteiro.textos(), std::vector<QString>{"Confirma o desconto de: 10,00 ?"});
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(f->venda.tdesconto, m("10"));
    EXPECT_EQ(f->venda.tacrescimo, m("3"));
    EXPECT_EQ(fpdv3, nullptr);
    EXPECT_EQ(autorizacoes, 0);
    EXPECT_EQ(geral->textodescontomaximo, "");
}

TEST_F(Pdv3, OneCentAboveTheLimitAsksForTheManager)
{
    auto f = abre("DESCONTO", Money(100), 1);
    autoriza(0);
    roteiro.responde(false); // no release wanted
    valor(*f, "10,01");
    EXPECT_EQ(roteiro.textos(),
              std::vector<QString>{"Desconto máximo permitido é de: 10,00% e você está aplicando "
                                   "um desconto de: 10,01%\rDeseja pedir a liberação do Gerente?"});
    EXPECT_EQ(autorizacoes, 0);
    recusado(*f);
}

// The limits are compared on the amounts: a cent over the seller's limit, the manager's or
// the cap is over it on a large sale too, where as a percentage kept to four decimals it was
// the limit itself.
TEST_F(Pdv3, OneCentOverALimitIsOverItOnALargeSale)
{
    const Money base = m("20000");
    {
        // ANA's 10 %: 2.000,01 asks for the manager, 2.000,00 does not
        auto f = abre("DESCONTO", base, 1);
        autoriza(0);
        roteiro.responde(false);
        valor(*f, "2000,01");
        EXPECT_TRUE(roteiro.textos().back().startsWith("Desconto máximo permitido é de: 10,00%"))
            << roteiro.textos().back().toStdString();
        recusado(*f);
        roteiro.responde(true);
        valor(*f, "2000");
        EXPECT_EQ(f->venda.tdesconto, m("2000"));
    }
    {
        // CAIO releases up to 50 %: 10.000,01 is past his own limit
        auto f = abre("DESCONTO", base, 1);
        autoriza(3);
        roteiro.responde(true);
        valor(*f, "10000,01");
        EXPECT_EQ(roteiro.textos().back(), "Operação não validada! O limite máximo de desconto "
                                           "para o usuário Gerente/Executivo é de 50%");
        recusado(*f);
    }
    {
        // EDU releases up to 99 %, and the cap still holds: 19.600,01 is past 98 %
        auto f = abre("DESCONTO", base, 1);
        autoriza(5);
        roteiro.responde(true);
        valor(*f, "19600,01");
        EXPECT_EQ(roteiro.textos().back(), "Desconto máximo não pode passar de 98%");
        recusado(*f);
    }
}

TEST_F(Pdv3, AManagerReleasesUpToHisOwnLimit)
{
    // CAIO releases up to 50 %; his name goes into the audit text cut to 15 characters.
    auto f = abre("DESCONTO", Money(200), 1);
    autoriza(3, "CAIO GERENTE DA LOJA");
    roteiro.responde(true); // release
    roteiro.responde(true); // confirm
    valor(*f, "61");
    EXPECT_EQ(autorizacoes, 1);
    EXPECT_EQ(roteiro.textos().back(), "Confirma o desconto de: 61,00 ?");
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(f->venda.tdesconto, m("61"));
    EXPECT_EQ(geral->textodescontomaximo,
              "Desconto máximo permitido é de: 10,00% e foi aplicado um desconto de: 30,50%  "
              "autorizado por: CAIO GERENTE DA");
}

// A seller's limit that could not be read is no absence of one: any discount asks for the
// manager, whose own limit then holds; no release, no discount.
TEST_F(Pdv3, ALimitThatCouldNotBeReadAsksForTheManager)
{
    const QString pergunta = "Não foi possível ler o desconto máximo permitido ao vendedor: ";
    {
        // ANA may give 10 %; 5 % asks all the same, and no release refuses it
        auto f = abre("DESCONTO", Money(100), 1);
        autoriza(0);
        roteiro.responde(false);
        LeituraQueFalha falha(QStringLiteral("as descontomaximo from vendedor"));
        valor(*f, "5");
        EXPECT_EQ(falha.falhas(), 1);
        ASSERT_EQ(roteiro.textos().size(), 1u);
        EXPECT_TRUE(roteiro.textos()[0].startsWith(pergunta)) << roteiro.textos()[0].toStdString();
        EXPECT_TRUE(roteiro.textos()[0].endsWith("\rDeseja pedir a liberação do Gerente?"));
        EXPECT_EQ(autorizacoes, 0);
        recusado(*f);
    }
    {
        // CAIO releases up to his own 50 %: 90 % is refused, 40 % goes with its audit text
        auto f = abre("DESCONTO", Money(100), 1);
        autoriza(3, "CAIO GERENTE DA LOJA");
        LeituraQueFalha falha(QStringLiteral("as descontomaximo from vendedor"));
        roteiro.responde(true);
        valor(*f, "90");
        EXPECT_EQ(roteiro.textos().back(), "Operação não validada! O limite máximo de desconto "
                                           "para o usuário Gerente/Executivo é de 50%");
        recusado(*f);
        roteiro.responde(true); // release
        roteiro.responde(true); // confirm
        valor(*f, "40");
        EXPECT_EQ(autorizacoes, 2);
        EXPECT_EQ(roteiro.textos().back(), "Confirma o desconto de: 40,00 ?");
        EXPECT_FALSE(f->isVisible());
        EXPECT_EQ(f->venda.tdesconto, m("40"));
        EXPECT_EQ(geral->textodescontomaximo,
                  "Desconto máximo permitido não lido e foi aplicado um desconto de: 40,00%  "
                  "autorizado por: CAIO GERENTE DA");
    }
}

TEST_F(Pdv3, AReleaseThatFailsLeavesTheDiscountAsItWas)
{
    const QString naovalidada =
        "Operação não validada.\r Causas prováveis: Esta operação é valida somente para "
        "usuários com títulos de Gerentes ou executivos, \rA Senha pode estar inválida ou a "
        "operação de validação foi cancelada";
    struct Caso
    {
        int gerente;
        const char *valor;
        QString mensagem;
    };
    for (const Caso &c : {Caso{0, "30", naovalidada}, // prompt cancelled
                          Caso{6, "30", naovalidada}, // FABI has a limit but is no manager
                          Caso{4, "11",
                               "Operação não validada! O limite máximo de desconto para o usuário "
                               "Gerente/Executivo é de 0%"},
                          Caso{3, "50,01",
                               "Operação não validada! O limite máximo de desconto para o usuário "
                               "Gerente/Executivo é de 50%"},
                          // EDU releases 98,01 %, and the cap still refuses it.
                          Caso{5, "98,01", "Desconto máximo não pode passar de 98%"}}) {
        auto f = abre("DESCONTO", Money(100), 1);
        autoriza(c.gerente, "GERENTE");
        roteiro.responde(true);
        valor(*f, c.valor);
        EXPECT_EQ(roteiro.textos().back(), c.mensagem) << c.gerente;
        recusado(*f);
        EXPECT_EQ(geral->textodescontomaximo, "") << c.gerente;
        EXPECT_EQ(roteiro.respostasPendentes(), 0);
    }
}

TEST_F(Pdv3, NoDiscountPassesNinetyEightPerCentNorTheBase)
{
    // BETO has no limit of his own: up to 98 % goes through without a release.
    struct Caso
    {
        const char *base, *valor;
        QString recusa; // empty: accepted
    };
    for (const Caso &c :
         {Caso{"100", "98", {}}, Caso{"100", "98,01", "Desconto máximo não pode passar de 98%"},
          Caso{"0,50", "0,50", "Desconto máximo não pode passar de 98%"},
          // Every item of the sale refuses a discount: nothing to take a share of.
          Caso{"0", "1", "Desconto não pode ser maior ou igual que o total a pagar"}}) {
        auto f = abre("DESCONTO", m(c.base), 2);
        if (c.recusa.isEmpty()) roteiro.responde(true);
        valor(*f, c.valor);
        if (c.recusa.isEmpty()) {
            EXPECT_FALSE(f->isVisible()) << c.valor;
            EXPECT_EQ(f->venda.tdesconto, m(c.valor));
        } else {
            EXPECT_EQ(roteiro.textos().back(), c.recusa) << c.base << " " << c.valor;
            recusado(*f);
        }
    }
    EXPECT_EQ(autorizacoes, 0);
}

TEST_F(Pdv3, ASurchargeStaysBelowTheSubtotalWithoutLimitOrCap)
{
    struct Caso
    {
        const char *valor;
        bool aceito;
    };
    for (const Caso &c : {Caso{"99,99", true}, Caso{"100", false}, Caso{"150", false}}) {
        auto f = abre("ACRESCIMO", Money(10), 1, Money(100));
        EXPECT_EQ(f->titulo->text(), "Acréscimo na venda");
        if (c.aceito) roteiro.responde(true);
        valor(*f, c.valor);
        if (c.aceito) {
            EXPECT_EQ(roteiro.textos().back(), "Confirma o Acréscimo de: 99,99 ?");
            EXPECT_FALSE(f->isVisible());
            EXPECT_EQ(f->venda.tacrescimo, m(c.valor));
            EXPECT_EQ(f->venda.tdesconto, m("5"));
        } else {
            EXPECT_EQ(roteiro.textos().back(),
                      "Acréscimo não pode ser maior ou igual que o total a pagar");
            recusado(*f);
        }
    }
    EXPECT_EQ(autorizacoes, 0);
}

TEST_F(Pdv3, NoToTheQuestionAndEscKeepThePreviousDiscount)
{
    auto f = abre("DESCONTO", Money(100), 2);
    roteiro.responde(false);
    percentual(*f, "7");
    QTest::keyClick(f->tdesconto, Qt::Key_Return);
    EXPECT_EQ(roteiro.textos(), std::vector<QString>{"Confirma o desconto de: 7,00 ?"});
    recusado(*f);
    QTest::keyClick(f->tpercentual, Qt::Key_Escape);
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(f->venda.tdesconto, m("5"));
    EXPECT_EQ(fpdv3, nullptr);
}

TEST_F(Pdv3, ZeroAndVoltarCloseWithoutWriting)
{
    auto f = abre("DESCONTO", Money(100), 1);
    valor(*f, "0");
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(f->venda.tdesconto, m("5"));

    auto g = abre("ACRESCIMO", Money(100), 1);
    QTest::keyClicks(g->tdesconto, "20");
    g->bsai->click();
    EXPECT_FALSE(g->isVisible());
    EXPECT_EQ(g->venda.tacrescimo, m("3"));
    EXPECT_TRUE(roteiro.mensagens().empty());
}

TEST_F(Pdv3, AFixedPercentageIsWrittenWithoutAQuestion)
{
    // A payment method's surcharge of 2 % on 50,00: the sale screen fixes it and locks both
    // edits; Enter confirms.
    auto f = std::make_unique<Tfpdv3>();
    f->tipoacredes = "ACRESCIMO";
    f->totalcalculo = Money(50);
    f->venda.tsubtotal = Money(50);
    f->tpercentual->setValue(Money(2));
    f->calculaper();
    f->tpercentual->setEnabled(false);
    f->tdesconto->setEnabled(false);
    ativa(*f);
    EXPECT_EQ(f->tdesconto->text(), "1,00");
    QTest::keyClick(f.get(), Qt::Key_Return);
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(f->venda.tacrescimo, Money(1));
    EXPECT_TRUE(roteiro.mensagens().empty());
}

TEST_F(Pdv3, LeavingTheAmountConfirmsAndTheWindowIsLarge)
{
    auto f = abre("DESCONTO", Money(100), 2);
    EXPECT_GE(f->tdesconto->font().pixelSize(), 24);
    f->tdesconto->setFocus();
    QTest::keyClicks(f->tdesconto, "3");
    roteiro.responde(true);
    QTest::keyClick(f->tdesconto, Qt::Key_Tab);
    EXPECT_EQ(roteiro.textos(), std::vector<QString>{"Confirma o desconto de: 3,00 ?"});
    EXPECT_EQ(f->venda.tdesconto, Money(3));
    EXPECT_FALSE(f->isVisible());
}

} // namespace
