// The options of a recorded sale.
#include "apoiodialogos.h"
#include "core/widgets/speedbutton.h"
#include "uopcao.h"

#include <QLabel>

namespace {

// Drives the options window by keypad keys and button clicks and reads the choice back from
// topcao, where 0 means nothing was chosen. A test takes a window from abre(), switches off what
// it needs off, shows it with ativa() and then sends keys with teclado(). A choice hides the
// window while form keeps it alive, so topcao can still be read. The next abre() destroys it, so a
// reference from an earlier call must not be used after that.
class Opcao : public DialogosVenda
{
protected:
    void TearDown() override
    {
        // As a member, the window would otherwise outlive the base fixture's TearDown().
        form.reset();
        DialogosVenda::TearDown();
    }
    // A fresh window, as each sale gets.
    Tfopcao &abre()
    {
        form = std::make_unique<Tfopcao>();
        Tfopcao &f = *form;
        // With all six enabled here, a test switches options off after abre(), never before.
        for (TSpeedButton *b : {f.b1, f.b2, f.b3, f.b5, f.bcancela, f.b4})
            b->setEnabled(true);
        return f;
    }
    std::unique_ptr<Tfopcao> form;
    static void teclado(Tfopcao &f, Qt::Key k, Qt::KeyboardModifiers mod = Qt::KeypadModifier)
    {
        QTest::keyClick(&f, k, mod);
    }
};

TEST_F(Opcao, EachKeypadKeyPressesItsButton)
{
    struct Caso
    {
        Qt::Key tecla;
        int topcao;
    };
    // The key is not always the option's number: 4 gives 6 and 6 gives 4.
    for (const Caso &c : {Caso{Qt::Key_1, 1}, Caso{Qt::Key_2, 2}, Caso{Qt::Key_3, 3},
                          Caso{Qt::Key_4, 6}, Caso{Qt::Key_5, 5}, Caso{Qt::Key_6, 4}}) {
        Tfopcao &f = abre();
        ativa(f);
        teclado(f, c.tecla);
        EXPECT_EQ(f.topcao, c.topcao) << c.tecla;
        EXPECT_FALSE(f.isVisible()) << c.tecla;
    }
    EXPECT_TRUE(roteiro.mensagens().empty());
}

TEST_F(Opcao, ADisabledOptionIgnoresItsKeyButLeavingAlwaysWorks)
{
    Tfopcao &f = abre();
    f.titulo->setText("Nº da Venda: 1234");
    f.b5->setEnabled(false);
    f.b4->setEnabled(false);
    ativa(f);
    teclado(f, Qt::Key_4);                 // b3 enabled does not stand in
    teclado(f, Qt::Key_4, Qt::NoModifier); // nor the digit row
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.topcao, 0);
    // Esc and the window's close are no way out.
    QTest::keyClick(&f, Qt::Key_Escape);
    f.close();
    EXPECT_TRUE(f.isVisible());
    teclado(f, Qt::Key_6);
    EXPECT_EQ(f.topcao, 4);
    EXPECT_FALSE(f.isVisible());
    // The next sale's window keeps nothing of this choice.
    EXPECT_EQ(abre().topcao, 0);
}

TEST_F(Opcao, CancellingACouponNeedsTheRight)
{
    // No settings row: allowed.
    geral->clientparam2.close();
    Tfopcao &f = abre();
    ativa(f);
    f.bcancela->click();
    EXPECT_EQ(f.topcao, 5);

    struct Caso
    {
        QString param185;
        bool permitido;
    };
    // Blanks and letter case do not count, so " True" refuses; an empty value and FALSE both
    // allow.
    for (const Caso &c : {Caso{"", true}, Caso{"FALSE", true}, Caso{" True", false}}) {
        parametro("PARAM2", "param185", c.param185);
        Tfopcao &g = abre();
        ativa(g);
        teclado(g, Qt::Key_5);
        EXPECT_EQ(g.topcao, c.permitido ? 5 : 0) << c.param185.toStdString();
        EXPECT_EQ(g.isVisible(), !c.permitido);
        if (!c.permitido) {
            EXPECT_EQ(roteiro.textos().back(), "Você não tem permissão para Cancelar cupom");
            // The refusal leaves the window usable: another option is still taken.
            g.b3->click();
            EXPECT_EQ(g.topcao, 3);
        }
    }
}

} // namespace
