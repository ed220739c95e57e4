/*
 * Drives the price tab of the product form and compares its sale price with sums worked out by
 * hand, most of them from a cost of 10. Two ways of pricing are covered: dividing the cost by what
 * the percentages leave of the price, and adding a margin on top of the cost. A value entered for
 * one clears or disables the other. The earlier tests set fields and call handlers directly, while
 * the last one types and clicks in a shown window. An answer to a question has to be queued in msg
 * before the action that asks it.
 */
#include "apoiocatalogo.h"

#include "core/widgets/evcheckbox.h"
#include "core/widgets/evnumedit.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

// The price tab of a new product with prices of four decimals.
class Precos : public Cadastro
{
protected:
    // The four decimals are stored before FormShow runs and the cost goes in after binsereClick,
    // so each test begins on a new, unsaved product that costs 10.
    void SetUp() override
    {
        Cadastro::SetUp();
        parametro("PARAM2", "ndecvalorvenda", "4");
        f->FormShow();
        f->binsereClick();
        f->num("tprcusto")->setValue(Money(10));
    }
    Money preco() const { return f->num("tprvenda")->value(); }
};

// The price is the cost divided by the share the profit leaves: a profit of 40 gives 10 / 0.60 =
// 16.6667, or 17 once rounded.
TEST_F(Precos, Method01FromTheDesiredProfitRoundedOrNot)
{
    struct Caso
    {
        const char *lucro;
        bool arredonda;
        const char *preco;
    };
    // The price is 10 / 0,64 = 15,625: cut to 15,6 and rounded, 16; a profit of 100 leaves it.
    for (const Caso &c : {Caso{"40", false, "16,6667"}, Caso{"40", true, "17"},
                          Caso{"36", true, "16"}, Caso{"100", false, "16"}}) {
        // The order of the cases matters: nothing resets the price between them, so the last one
        // expects the 16 left by the one before it.
        f->check("tarredonda")->setChecked(c.arredonda);
        f->num("tlucro_desejado")->setValue(Money::fromText(c.lucro));
        f->tlucro_desejadoExit();
        EXPECT_EQ(preco(), Money::fromText(c.preco)) << c.lucro << " " << c.arredonda;
    }
    // Cost 10 and 16,6667: the margin on the price and the markup on the cost.
    f->check("tarredonda")->setChecked(false);
    // Here the button recomputes without the exit handler. The gain of 6.6667 is 40% of the price
    // (p1) and 66.67% of the cost (P3).
    f->num("tlucro_desejado")->setValue(Money(40));
    f->baceitar->click();
    EXPECT_EQ(f->p1->text(), "40,00%");
    EXPECT_EQ(f->P3->text(), "66,67%");
    EXPECT_EQ(f->lvenda->text(), f->num("tprvenda")->text());
    EXPECT_TRUE(msg.textos().empty());
}

TEST_F(Precos, Method01WithNothingLeftOfThePriceKeepsItAndSaysSo)
{
    // 30 + 30 + 40 = 100, which would leave a divisor of zero. The price starts at 25.9 so that an
    // untouched value can be recognised.
    f->num("tprvenda")->setValue(Money::fromText("25,9"));
    f->num("tpis_cofins")->setValue(Money(30));
    f->num("tcom_produto")->setValue(Money(30));
    f->num("tlucro_desejado")->setValue(Money(40));
    f->tlucro_desejadoExit();
    EXPECT_EQ(preco(), Money::fromText("25,9"));
    EXPECT_EQ(msg.textos(), std::vector<QString>{"A soma dos percentuais chegou a 100% ou mais: o "
                                                 "preço de venda não foi calculado"});
}

// Method 02 adds the margin to the cost, 10 x 1.40 = 14. Leaving the margin field also zeroes the
// desired profit set just before and disables baceitar.
TEST_F(Precos, Method02MarginOnTheCostAndPromotion)
{
    f->num("tlucro_desejado")->setValue(Money(40));
    f->num("tmargemlucro")->setValue(Money(40));
    f->tmargemlucroExit();
    EXPECT_EQ(preco(), Money(14));
    EXPECT_TRUE(f->num("tlucro_desejado")->value().isZero());
    EXPECT_FALSE(f->baceitar->isEnabled());

    // A new cost recomputes by the margin.
    f->num("tprcusto")->setValue(Money(20));
    // 20 x 1.40 = 28, reached by setting the cost alone, with no exit handler called.
    EXPECT_EQ(preco(), Money(28));

    // The promotion margin counts on the cost, not on the sale price: 20 x 1.125 = 22.5, where 28
    // would have given 31.5.
    f->num("tmargempromocao")->setValue(Money::fromText("12,5"));
    f->tmargempromocaoExit();
    EXPECT_EQ(f->num("tvrpromocao")->value(), Money::fromText("22,5"));

    // With a margin of zero the calculation is refused with a message, yet the price typed still
    // comes out rounded, 16.45 to 16.
    f->num("tmargemlucro")->setValue(Money());
    f->check("tarredonda")->setChecked(true);
    f->num("tprvenda")->setValue(Money::fromText("16,45"));
    f->baceitar2Click();
    EXPECT_EQ(msg.textos(), std::vector<QString>{
                                "Este Cálculo não é permitido quando a Margem de lucro for zero"});
    EXPECT_EQ(preco(), Money(16));
}

TEST_F(Precos, InvoiceCostAndCompositionCostFeedTheFinalCost)
{
    // The final cost is emptied first, so that the 8 can only have come from the invoice cost.
    f->num("tprcusto")->setValue(Money());
    f->num("tcusto_notafiscal")->setValue(Money(8));
    f->tcusto_notafiscalExit();
    EXPECT_EQ(f->num("tprcusto")->value(), Money(8));

    // The composition cost replaces both the final and the invoice cost, and the price follows
    // from the desired profit: 10 / 0.80 = 12.5.
    f->num("tlucro_desejado")->setValue(Money(20));
    f->precocustomatprima->setValue(Money(10));
    EXPECT_EQ(f->num("tprcusto")->value(), Money(10));
    EXPECT_EQ(f->num("tcusto_notafiscal")->value(), Money(10));
    EXPECT_EQ(preco(), Money::fromText("12,5"));
}

TEST_F(Precos, LeavingThePriceSavesTheProduct)
{
    f->edit("tdescricao")->setText("ARROZ TIPO 1 5KG");
    f->edit("tmarca")->setText("DEMONSTRACAO");
    f->edit("tunidade")->setText("UN");
    f->num("tprvenda")->setValue(Money::fromText("16,6667"));
    msg.responde(true);
    f->tprvendaExit();
    EXPECT_EQ(msg.textos(), std::vector<QString>{"Confirma a gravação deste registro? "});
    EXPECT_EQ(conta("select count(*) from produtos where descricao='ARROZ TIPO 1 5KG' and "
                    "prvenda=16.6667 and prcusto=10"),
              1);
}

TEST_F(Precos, ByKeysOnThePriceTab)
{
    // Widgets get their focus events only in an active window, so the test stops here if the
    // window never becomes active.
    f->show();
    QApplication::setActiveWindow(f);
    ASSERT_TRUE(QTest::qWaitForWindowActive(f));
    f->edit("tdescricao")->setText("ARROZ TIPO 1 5KG");
    f->edit("tmarca")->setText("DEMONSTRACAO");
    f->edit("tunidade")->setText("UN");
    f->page1->setCurrentIndex(1);
    // Typed into a field and left for another, as the operator does.
    const auto digita = [this](QWidget *campo, const QString &texto) {
        // Moving the focus to page1 afterwards is what makes the form treat the field as left;
        // typing alone would not end the entry.
        campo->setFocus();
        QTest::keyClicks(campo, texto);
        f->page1->setFocus();
    };
    digita(f->num("tprcusto"), "10");
    digita(f->num("tlucro_desejado"), "40");
    QTest::mouseClick(f->baceitar, Qt::LeftButton);
    EXPECT_EQ(f->num("tprvenda")->text(), "16,6667");
    EXPECT_EQ(f->p1->text(), "40,00%");
    EXPECT_EQ(f->P3->text(), "66,67%");
    QTest::mouseClick(f->check("tarredonda"), Qt::LeftButton);
    ASSERT_TRUE(f->check("tarredonda")->isChecked());
    QTest::mouseClick(f->baceitar, Qt::LeftButton);
    EXPECT_EQ(preco(), Money(17));

    // Method 02: a margin on the cost, once the desired profit is gone.
    QTest::mouseClick(f->check("tarredonda"), Qt::LeftButton);
    // The margin on the cost stays disabled while a desired profit is set, so the 0 typed next has
    // to come before the margin.
    EXPECT_FALSE(f->num("tmargemlucro")->isEnabled());
    digita(f->num("tlucro_desejado"), "0");
    digita(f->num("tmargemlucro"), "40");
    EXPECT_EQ(f->num("tprvenda")->text(), "14,0000");
    EXPECT_TRUE(f->num("tlucro_desejado")->value().isZero());

    // Percentages that leave nothing of the price: it stays, and the operator is told.
    digita(f->num("tpis_cofins"), "30");
    digita(f->num("tcom_produto"), "30");
    digita(f->num("tlucro_desejado"), "40");
    EXPECT_EQ(preco(), Money(14));
    EXPECT_EQ(msg.textos(), std::vector<QString>{"A soma dos percentuais chegou a 100% ou mais: o "
                                                 "preço de venda não foi calculado"});

    // Leaving the price saves the product.
    msg.responde(true);
    digita(f->num("tprvenda"), "15");
    // The earlier warning is still in the list of messages, so only the last one is compared.
    EXPECT_EQ(msg.textos().back(), "Confirma a gravação deste registro? ");
    EXPECT_EQ(conta("select count(*) from produtos where descricao='ARROZ TIPO 1 5KG' and "
                    "prvenda=15 and prcusto=10"),
              1);
    f->hide();
}
