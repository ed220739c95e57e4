/*
 * Drives the form that asks the operator for one value, first through digitavalor and then as a
 * Tfpega built by hand. In the first group an Operador installs a hook that gets the modal form,
 * works it and hands back its result, so the answer can be read from the output string once
 * digitavalor returns. The hook has to be set before the call and lasts as long as the Operador.
 * The second group shows the form without a modal loop and checks the payment list, the sizes and
 * the place of the text field.
 */
#include "dialogos.h"
#include "fixturasfilas.h"
#include "gravacao.h"
#include "modal.h"
#include "testsupport/roteiro.h"
#include "upega.h"
#include "widgets/evdbgrid3d.h"
#include "widgets/evnumedit.h"
#include "widgets/speedbutton.h"

#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Answers the form the way the operator would, with the keys given, and remembers the form.
class Operador
{
public:
    explicit Operador(std::function<void(Tfpega &)> teclas)
    {
        // The hook keeps this for the count, so the Operador must stay where it is and outlive the
        // call that opens the form.
        definerespostamodal([this, teclas](QDialog &d) {
            auto &f = static_cast<Tfpega &>(d);
            f.show();
            ++mostrado;
            teclas(f);
            return f.result();
        });
    }
    ~Operador() { definerespostamodal({}); }
    int mostrado = 0;
};

// Finds the field in use. isHidden() reads the widget's own state, so a field merely waiting for
// its window to be shown still counts as in use.
QWidget *campo(Tfpega &f)
{
    return f.ttexto->isHidden() ? static_cast<QWidget *>(f.tvalor) : f.ttexto;
}

TEST(Digitavalor, AnswersByKindAndKeys)
{
    MensageiroRoteiro roteiro;
    enum Fim { Enter, Cancela, Esc, AltA };
    struct Caso
    {
        const char *tipo;
        int decimais, tamanho;
        const char *inicial, *digitado;
        Fim fim;
        const char *esperado;
    };
    // With three decimals 1,5 comes out as 1,500, and 1234,5 gets no thousands dot. An amount of
    // zero gives an empty answer while an empty INTEIRO gives 0, and INTEIRO drops the decimals
    // asked for: 15 with 3 stays 15. A size of 4 cuts 123456 to 1234.
    const Caso casos[] = {
        {"VALOR", 2, 0, "", "12,50", Enter, "12,50"},
        {"valor", 3, 12, "", "1,5", Enter, "1,500"},
        {"VALOR", 2, 0, "", "1234,5", Enter, "1234,50"},
        {"VALOR", 2, 0, "", "0", Enter, ""},
        {"VALOR", 2, 0, "", "", Enter, ""},
        {"INTEIRO", 0, 0, "", "", Enter, "0"},
        {"INTEIRO", 3, 0, "", "15", Enter, "15"},
        {"INTEGER", 0, 4, "", "123456", Enter, "1234"},
        {"", 0, 0, "", "abc def", Enter, "abc def"},
        {"", 0, 18, "12.345.678/0001-90", "", Enter, "12.345.678/0001-90"},
        {"", 0, 0, "", "   ", Enter, ""},
        {"VALOR", 2, 0, "", "99", Cancela, "CANCELA"},
        {"", 0, 0, "", "xyz", Esc, "CANCELA"},
        {"INTEIRO", 0, 0, "", "5", AltA, "CANCELA"},
    };
    for (const Caso &c : casos) {
        Operador op([&](Tfpega &f) {
            QTest::keyClicks(campo(f), c.digitado);
            switch (c.fim) {
            case Enter:
                QTest::keyClick(campo(f), Qt::Key_Return);
                break;
            case Cancela:
                f.bnao->click();
                break;
            case Esc:
                QTest::keyClick(campo(f), Qt::Key_Escape);
                break;
            case AltA:
                // Shortcuts reach only the active window; the button shows itself pressed
                // for a moment before it acts.
                EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
                QTest::keyClick(campo(f), Qt::Key_A, Qt::AltModifier);
                EXPECT_TRUE(QTest::qWaitFor([&] { return f.isHidden(); }, 1000));
                break;
            }
            EXPECT_TRUE(f.isHidden()) << c.tipo << " " << c.digitado;
        });
        // Starts with a text no row expects, so an answer left unwritten shows up, even in the
        // rows that expect an empty one.
        QString saida = "antes";
        digitavalor("Informe", c.tipo, false, saida, c.inicial, c.decimais, c.tamanho);
        EXPECT_EQ(saida, c.esperado) << c.tipo << " '" << c.digitado << "'";
        EXPECT_EQ(op.mostrado, 1);
        EXPECT_EQ(fpega, nullptr);
    }
    EXPECT_TRUE(roteiro.mensagens().empty());
}

TEST(Digitavalor, APasswordShowsHashes)
{
    Operador op([](Tfpega &f) {
        EXPECT_EQ(f.titulo->text(), "Senha do supervisor");
        QTest::keyClicks(f.ttexto, "abc1");
        EXPECT_EQ(f.ttexto->displayText(), "####");
        // Key_Enter is the keypad's key; the rows above confirm with Key_Return, and both must
        // work.
        QTest::keyClick(f.ttexto, Qt::Key_Enter);
    });
    QString saida;
    digitavalor("Senha do supervisor", "SENHA", false, saida);
    EXPECT_EQ(saida, "abc1");
}

TEST(Digitavalor, TheOnScreenKeypadTypesIntoTheField)
{
    Operador op([](Tfpega &f) {
        EXPECT_FALSE(f.tecladovirtual->isHidden());
        EXPECT_EQ(f.tecladovirtual->layoutTeclado(), "NumPad");
        f.tvalor->setFocus();
        for (const char *tecla : {"4", "2"}) {
            for (TSpeedButton *b : f.tecladovirtual->findChildren<TSpeedButton *>())
                if (b->text() == tecla) b->click();
        }
        f.bsim->click();
    });
    QString saida;
    digitavalor("Digite o Nº do ítem a ser cancelado", "INTEIRO", true, saida);
    EXPECT_EQ(saida, "42");
}

TEST(Digitavalor, TooManyDecimalsIsReportedAndNothingShows)
{
    MensageiroRoteiro roteiro;
    Operador op([](Tfpega &) {});
    QString saida = "antes";
    digitavalor("Informe o estoque", "VALOR", false, saida, {}, 300, 12);
    EXPECT_EQ(op.mostrado, 0);
    // The old text must be gone although no form came up, so the caller cannot take it for an
    // answer.
    EXPECT_EQ(saida, "");
    ASSERT_EQ(roteiro.textos().size(), 1u);
    EXPECT_TRUE(roteiro.textos()[0].startsWith("Erro ao carregar captura de dado: "));
}

TEST(Tfpega, PaymentMethodListChoosesByEnterAndLeavesByEscape)
{
    InstalacaoTeste inst{InstalacaoTeste::Opcoes{.vazio = true}};
    rodafixturacom("formas.sql", [](const QString &sql) { return gravabanco(sql); });
    {
        Tfpega f;
        f.titulo->setText("Forma de pagamento");
        f.formaspagto = true;
        f.show();
        ASSERT_EQ(f.paginas->currentWidget(), f.tabformadepagamento);
        f.grade->setLinhaAtual(1);
        QTest::keyClick(f.grade, Qt::Key_Return);
        EXPECT_TRUE(f.isHidden());
        EXPECT_EQ(f.tcodforma, 2);
    }
    {
        Tfpega f;
        f.formaspagto = true;
        f.show();
        // Row 2 is chosen first so that the 0 below proves Escape drops the choice.
        f.grade->setLinhaAtual(2);
        QTest::keyClick(f.grade, Qt::Key_Escape);
        EXPECT_TRUE(f.isHidden());
        EXPECT_EQ(f.tcodforma, 0);
    }
}

TEST(Tfpega, ShorterWithoutTheKeypadAndCompactWhenAsked)
{
    Tfpega com;
    com.tvalor->show();
    com.tecladovirtual->show();
    com.show();
    const int alto = com.height();

    Tfpega sem;
    sem.titulo->setText("Digite o CNPJ: ");
    sem.ttexto->show();
    sem.show();
    EXPECT_EQ(sem.height(), alto - 250);

    Tfpega minima;
    minima.telaminima = true;
    minima.tvalor->show();
    minima.show();
    EXPECT_EQ(minima.size(), QSize(400, 310));
}

TEST(Tfpega, AShortTextFieldIsCentredOnThePage)
{
    for (const int tamanho : {0, 4, 18}) {
        SCOPED_TRACE(tamanho);
        Tfpega f;
        f.tamanhodocampo = tamanho;
        f.ttexto->show();
        f.show();
        const QRect campo = f.ttexto->geometry();
        const int pagina = f.tabescolha->width();
        // QRect::center() rounds down: a field 200 wide at x = 100 ends at pixel 299 and has its
        // centre at 199, so 1 is added to meet 200, half of a page of 400. The leeway of 1 takes
        // up odd widths.
        EXPECT_LE(std::abs(campo.center().x() + 1 - pagina / 2), 1);
        if (tamanho == 0) {
            EXPECT_GT(campo.width(), pagina * 9 / 10);
        }
        if (tamanho == 4) {
            EXPECT_LT(campo.width(), pagina / 3);
        }
        // 32767 is QLineEdit's own default, so a size of 0 sets no limit.
        EXPECT_EQ(f.ttexto->maxLength(), tamanho > 0 ? tamanho : 32767);
    }
}

} // namespace
