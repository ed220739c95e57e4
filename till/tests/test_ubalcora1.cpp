// The sale screen: a sale registered from the start-up form, item entry by code, barcode and
// scale label, typed quantities, prices and weights, the item row and grid, the totals, the
// error lock and taking an interrupted sale back.
#include "apoiovenda.h"
#include "core/gravacao.h"
#include "core/numeracao.h"
#include "core/sqltext.h"
#include "core/uconsulta.h"
#include "core/widgets/evnumedit.h"
#include "platform/portaserial/leitorcodigos.h"
#include "saledialogs/ucapunidadepdv.h"
#include "saledialogs/udespdv.h"
#include "saledialogs/ugrade.h"
#include "saledialogs/uoutrosp.h"
#include "saledialogs/upaf4.h"
#include "saledialogs/userie.h"
#include "testsupport/leituraquefalha.h"
#include "testsupport/pseudoterminal.h"
#include "testsupport/senhavalida.h"
#include "testsupport/servidorhttp.h"
#include "tillfunctions/ubalanca.h"

#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPalette>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

using namespace apoiovenda;

namespace {

// The grid pads a price with non-breaking spaces, so the expected texts are built with this
// character. An ordinary blank looks the same in a failure message but does not compare equal.
const QString nbsp = QString(QChar(0x00A0));

// The sale screen is reached here through the start-up form. F5 opens it as a dialog, and the
// answer registered under its class name is handed that dialog, so the whole sale is played and
// checked inside the lambda. The code after it only sees what is left once the screen has closed.
TEST(TelaVenda, F5TheSellerACodeAndABarcodeTimesTwoRegisterTheSaleUnderItsOpenSaleNumber)
{
    apoio::Caixa caixa;
    caixa.vendedor(1);
    // Set as the lambda's work ends and checked after F5. If the key opened no sale screen, none
    // of the expectations inside the lambda would run, and this flag is what makes the test fail
    // in that case.
    bool viu = false;
    caixa.respostas["Tfbalcora1"] = [&](QDialog &d) {
        auto &tela = static_cast<Tfbalcora1 &>(d);
        tela.show();
        QApplication::setActiveWindow(&tela);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&tela));
        segue();
        EXPECT_EQ(s(tela.atendente->text()), "Atendente: VENDEDOR DEMONSTRACAO");
        EXPECT_EQ(tela.tvendedor, 1);

        // The first code goes in with no quantity and sells one piece. The asterisk then moves the
        // screen to the state DIGITAQTDE, where the next value typed is a quantity held for the
        // next product and not a code.
        passa(tela, "1");
        tecla(tela.tcodigo, '*');
        EXPECT_EQ(s(tela.acompanha), "DIGITAQTDE");
        EXPECT_EQ(s(tela.lvolume->text()), "Quantidade");
        digita(tela, "2");
        EXPECT_EQ(s(tela.mensagem->text()), "2,000 X Passe o Produto");
        passa(tela, "7890000010023");

        // An item fills two grid rows: number, code, description and brand on the first, quantity,
        // unit, price, total and tax rate on the second. Item 2 is therefore on rows 2 and 3, and
        // ultimalinha ends at 4, the row where a third item would begin.
        EXPECT_EQ(linhagrade(tela, 0), "1 | 1 | CAFE TORRADO 500G  | DEMONSTRACAO");
        EXPECT_EQ(linhagrade(tela, 1),
                  s(" | 1  UN |  X " + nbsp.repeated(6) + "18,90 = 18,90 | 18,00%"));
        EXPECT_EQ(linhagrade(tela, 2), "2 | 7890000010023 | ARROZ BRANCO 5KG  | DEMONSTRACAO");
        EXPECT_EQ(linhagrade(tela, 3),
                  s(" | 2  UN |  X " + nbsp.repeated(6) + "27,50 = 55,00 | 18,00%"));
        // 1 x 18,90 and 2 x 27,50 = 55,00 make 73,90, and the volume counts pieces, 1 + 2 = 3. The
        // two messages beside them describe only the item just entered.
        EXPECT_EQ(s(tela.totalpagar->text()), "73,90");
        EXPECT_EQ(s(tela.VOLUME->text()), "3");
        EXPECT_EQ(s(tela.TROCO->text()), "73,90");
        EXPECT_EQ(tela.totalapagar, m("73,90"));
        EXPECT_EQ(tela.ultimalinha, 4);
        EXPECT_EQ(s(tela.MENSAGEM2->text()), "2  UN  X 27,50");
        EXPECT_EQ(s(tela.mensagem3->text()), "55,00");

        // The open-sale number is the generator's, in the rows and in flags.
        EXPECT_GT(tela.tnumero, 0);
        EXPECT_EQ(linhas("select * from pdv where numero=" + QString::number(tela.tnumero)), 2);
        EXPECT_EQ(valor("select codigobarra from pdv where nitem=2"), "7890000010023");
        EXPECT_EQ(valor("select quantidade from pdv where nitem=2"), "2");
        EXPECT_EQ(valor("select totalitem from pdv where nitem=2"), "55");
        EXPECT_EQ(valor("select vendedor from pdv where nitem=1"), "1");
        // These two columns are what a later screen reads to find an unfinished sale: NAO says
        // that one is open, and the number says which rows of pdv belong to it.
        EXPECT_EQ(valor("select fechoupdv from flags"), "NAO");
        EXPECT_EQ(valor("select numeropdvaberto from flags"),
                  QString::number(tela.tnumero).toStdString());
        // An increment of 0 reads the generator without drawing from it. Its being equal to
        // tnumero shows that two items used one number and that no further one was drawn.
        EXPECT_EQ(valor("select gen_id(GEN_PDV_ID,0) from rdb$database"),
                  QString::number(tela.tnumero).toStdString());

        viu = true;
        // The answer has to be waiting before Esc is pressed, because the key itself raises the
        // question whether to leave.
        caixa.roteiro.responde(true);
        tecla(tela.tcodigo, Qt::Key_Escape);
        return 0;
    };
    auto f = apoio::abre();
    apoio::entra(*f);
    apoio::tecla(*f, Qt::Key_F5);
    EXPECT_TRUE(viu);
    EXPECT_EQ(fbalcora1, nullptr);
    EXPECT_EQ(caixa.textos(), QStringList{"Confirma a Saída do módulo PDV ?"});
}

} // namespace

namespace {

// Reads the colour from the widget's palette and not from painted pixels, so a check does not
// depend on the frame, the text or whether the widget has been repainted yet. A widget with no
// colour of its own answers with the one it inherits.
QColor fundo(const QWidget *w)
{
    return w->palette().color(QPalette::Window);
}

// Follows the error lock through its whole cycle: an unknown code sets paratudo and paints the
// screen red, other input is refused while it lasts, and F8 gives back the field, the colour and
// the item entry.
TEST(TelaVenda, ACodeThatMatchesNothingLocksTheScreenRedUntilF8)
{
    Loja loja;
    auto tela = abretela();
    // Taken before the error, so that the colour after F8 is compared with whatever theme the
    // screen opened in and not with a fixed value.
    const QColor tema = fundo(tela->pgeral);
    passa(*tela, "999");
    EXPECT_TRUE(tela->paratudo);
    EXPECT_EQ(s(tela->mensagem->text()), "PRODUTO NÃO ENCONTRADO");
    EXPECT_EQ(fundo(tela->pgeral), QColor(0xFF, 0, 0));
    EXPECT_TRUE(tela->tcodigo->text().isEmpty());

    // Locked: typing goes nowhere, every key shows the lock again.
    passa(*tela, "1");
    EXPECT_TRUE(tela->tcodigo->text().isEmpty());
    tecla(tela->tcodigo, Qt::Key_F5);
    EXPECT_TRUE(tela->paratudo);
    EXPECT_EQ(s(tela->MENSAGEM2->text()), "Tecle <F8> p/continuar");
    EXPECT_EQ(fundo(tela->painelesquerdo), QColor(0xFF, 0, 0));
    EXPECT_EQ(linhas("select * from pdv"), 0);

    tecla(tela->tcodigo, Qt::Key_F8);
    EXPECT_FALSE(tela->paratudo);
    EXPECT_EQ(s(tela->mensagem->text()), "Continue...");
    EXPECT_TRUE(tela->MENSAGEM2->text().isEmpty());
    EXPECT_EQ(fundo(tela->pgeral), tema);
    // The code that was swallowed under the lock now sells, and as item 1: neither the unknown
    // code nor the blocked one used up an item number.
    passa(*tela, "1");
    EXPECT_EQ(linhas("select * from pdv"), 1);
    EXPECT_EQ(tela->nitem, 1);
}

TEST(TelaVenda, ScaleLabelsGiveTheWeightOrThePriceTheyCarry)
{
    // A label is traced by position: in 2000123012345, characters 2 to 7 are 000123, so scale code
    // 123, and 8 to 12 are 01234. Read as grams that is 1,234 kg x 6,98 = 8,61. Read as cents it
    // is 12,34, which at a price of 10 gives back 1,234 kg. With the quantity captured as it
    // stands, 1234 x 6,98 = 8613,32. The last two fields are null where no product is expected.
    struct Caso
    {
        const char *etiqueta;
        const char *ajuste;
        bool achou;
        const char *quantidade;
        const char *total;
    };
    // Product 5 (6,98 a kilo) answers to scale code 123; characters 2 to 7 of a label are the
    // product, 8 to 12 the weight in grams or the price in cents.
    const Caso casos[] = {
        {"2000123012345", "update param set param46='False'", true, "1,234", "8,61"},
        {"2000123012345",
         "update param set param46='True'; update produtos set prvendapdv=10 "
         "where codigo='5'",
         true, "1,234", "12,34"},
        {"2000123012345", "update produtos set capturaquantidadebalanca='SIM' where codigo='5'",
         true, "1234", "8613,32"},
        {"2000000012345", "", false, nullptr, nullptr},
        {"2000A23012345", "update param set param18='True'", false, nullptr, nullptr},
        {"2000123012345", "update param2 set prefixobalanca='3'", false, nullptr, nullptr},
    };
    // Each case gets its own Loja and screen. The queries on pdv have no condition on the sale, so
    // they count on finding just the row of the current case.
    for (const Caso &c : casos) {
        SCOPED_TRACE(std::string(c.etiqueta) + " " + c.ajuste);
        Loja loja(QStringLiteral("update produtos set codigobalanca=123 where codigo='5'"));
        if (*c.ajuste) loja.ajusta(QString::fromLatin1(c.ajuste));
        auto tela = abretela();
        passa(*tela, QString::fromLatin1(c.etiqueta));
        EXPECT_EQ(tela->paratudo, !c.achou);
        if (!c.achou) {
            EXPECT_EQ(s(tela->mensagem->text()), "PRODUTO NÃO ENCONTRADO");
            EXPECT_EQ(linhas("select * from pdv"), 0);
            // Leaves before the comparisons below, whose expected quantity and total are null
            // pointers in the cases that find no product.
            continue;
        }
        // The row keeps the label as it was read and the product it stands for.
        EXPECT_EQ(valor("select codigoproduto from pdv"), c.etiqueta);
        EXPECT_EQ(valor("select codorigem from pdv"), "5");
        EXPECT_EQ(valor("select quantidade from pdv"), c.quantidade);
        EXPECT_EQ(valor("select totalitem from pdv"), c.total);
    }
}

TEST(TelaVenda, AProductWithoutPriceAsksItAndAPriceAboveTheLimitNeedsAManager)
{
    // With a price of zero the screen can't finish either product alone, so it stops in
    // DIGITAPRECO and waits for a typed price. Product 3 goes through with a small one, product 4
    // is used to cross the value limit of 10.000.
    Loja loja(QStringLiteral("update produtos set prvendapdv=0 where codigo in ('3','4')"));
    auto tela = abretela();
    passa(*tela, "3");
    EXPECT_EQ(s(tela->acompanha), "DIGITAPRECO");
    EXPECT_EQ(s(tela->lvolume->text()), "Preço");
    EXPECT_EQ(s(tela->MENSAGEM2->text()), "Digite o Preço");
    EXPECT_FALSE(tela->tprecovenda->isHidden());
    // The price typed here completes the item whose code was passed before it. The state and the
    // label of the volume box then return to normal, so that the next entry is read as a code
    // again.
    digita(*tela, "5,25");
    EXPECT_EQ(valor("select precovenda from pdv where codigoproduto='3'"), "5,25");
    EXPECT_EQ(s(tela->acompanha), "");
    EXPECT_EQ(s(tela->lvolume->text()), "VOLUME");
    // The box leaves for its resting place until the next value is asked.
    EXPECT_TRUE(tela->tprecovenda->isHidden());
    EXPECT_EQ(tela->tprecovenda->pos(), QPoint(176, 126));

    // 10.000,01: the operator's own password does not release it, a manager's does.
    loja.caixa.vendedor(1);
    passa(*tela, "4");
    digita(*tela, "10000,01");
    // the sale screen active again once the prompt is gone, as the modal loop leaves it
    QApplication::setActiveWindow(tela.get());
    QCoreApplication::processEvents();
    // Refused: the price is asked again, from nothing, in the volume box.
    EXPECT_EQ(s(tela->acompanha), "DIGITAPRECO");
    EXPECT_EQ(linhas("select * from pdv where codigoproduto='4'"), 0);
    EXPECT_FALSE(tela->tprecovenda->isHidden());
    EXPECT_TRUE(tela->tprecovenda->value().isZero());
    EXPECT_EQ(tela->tprecovenda->pos(), tela->VOLUME->pos());
    EXPECT_TRUE(tela->tprecovenda->hasFocus());
    // The refused price leaves the screen still holding the product's code and still expecting a
    // value. That is why the manager's attempt below types only the price, without passing code 4
    // again, and the item is recorded.
    EXPECT_TRUE(tela->pegaqtde);
    EXPECT_EQ(s(tela->codigoquevemdopreco), "4");
    EXPECT_EQ(s(tela->lvolume->text()), "Preço");
    EXPECT_EQ(s(tela->MENSAGEM2->text()), "Digite o Preço");
    loja.caixa.vendedor(2);
    digita(*tela, "10000,01");
    EXPECT_EQ(valor("select totalitem from pdv where codigoproduto='4'"), "10000,01");
    // Released once as a price and once more as the item's value.
    EXPECT_EQ(loja.caixa.textos().filter("Valor muito alto!").size(), 3);
    EXPECT_EQ(loja.caixa.textos().filter("Operação não validada.").size(), 1);
    // Exactly at the limit nothing is asked.
    passa(*tela, "4");
    digita(*tela, "10000");
    EXPECT_EQ(loja.caixa.textos().filter("Valor muito alto!").size(), 3);
    // 5,25 + 10000,01 + 10000 = 20005,26. The refused attempt added nothing.
    EXPECT_EQ(tela->totalapagar, m("20005,26"));
}

// No scale is set up for this test, so an item marked for weighing ends at once with tentativas at
// 3 and the weight is asked by hand, through the same box that takes prices.
TEST(TelaVenda, AWeightTheScaleDoesNotGiveIsTypedInKilograms)
{
    Loja loja(QStringLiteral("update produtos set capturabalanca='SIM' where codigo='5'"));
    auto tela = abretela();
    passa(*tela, "5");
    EXPECT_EQ(tela->tentativas, 3);
    EXPECT_EQ(s(tela->lvolume->text()), "Peso");
    EXPECT_EQ(s(tela->MENSAGEM2->text()), "Digite o Peso");
    EXPECT_EQ(s(tela->tprecovenda->text()), "0,");
    // The box opens with "0," already in it, so the single key 5 makes 0,5 kg, and 0,5 x 6,98 =
    // 3,49. Typing goes on from that text, which spares the operator the leading zero for weights
    // under a kilo.
    QTest::keyClicks(tela->tprecovenda, "5");
    QTest::keyClick(tela->tprecovenda, Qt::Key_Return);
    segue();
    EXPECT_EQ(valor("select quantidade from pdv"), "0,5");
    EXPECT_EQ(valor("select precovenda from pdv"), "6,98");
    EXPECT_EQ(valor("select totalitem from pdv"), "3,49");
    // The count goes back to zero with the recorded item. Left at 3, it would send the next
    // weighed item straight to typing.
    EXPECT_EQ(tela->tentativas, 0);
}

// Plays the far end of the serial line: the till opens the terminal's slave side as COM1 through
// portas.ini, and the test reads the request and writes the answer on the other side. The weight
// therefore passes through the real port code and dialog.
TEST(TelaVenda, AnItemIsWeighedOnTheScale)
{
    PseudoTerminal escala;
    Loja loja(QStringLiteral("update produtos set capturabalanca='SIM' where codigo='5'"));
    loja.caixa.inst.escreve("PESO.INI", "[CFG]\r\nFilizola=1\r\nBaudRate=6\r\n8=3\r\n");
    loja.caixa.inst.escreve("portas.ini", "[PORTAS]\r\nCOM1=" + escala.escravo() + "\r\n");
    // The order inside matters. The dialog is shown so that it starts asking, the request is
    // awaited before anything is answered, and the weight must have reached its field before the
    // button is clicked, or the click would take the zero still standing there.
    loja.caixa.respostas["Tfbalanca"] = [&](QDialog &d) {
        auto &f = static_cast<Tfbalanca &>(d);
        f.show();
        // the scale answers the till's ENQ with 1,5 kg
        EXPECT_TRUE(QTest::qWaitFor([&] { return escala.le(1, 5) == QByteArray("\x05"); }, 3000));
        // The text is split after \x02 on purpose: a hexadecimal escape takes in every hexadecimal
        // digit that follows, so "\x0201500" would be read as one escape and the frame would lose
        // its digits.
        escala.escreve("\x02"
                       "01500\x03");
        EXPECT_TRUE(QTest::qWaitFor([&] { return f.tpesoliquido->value() > Money(); }, 3000));
        f.btnlerpeso->click();
        // Returns what the button set on the dialog and not a fixed value, so the item is accepted
        // only if the click really accepted the weight.
        return f.result();
    };
    auto tela = abretela();
    passa(*tela, "5");
    EXPECT_EQ(loja.caixa.mostrou("Tfbalanca"), 1);
    EXPECT_EQ(valor("select quantidade from pdv"), "1,5");
}

// Feeds the weighing dialog with prepared readings. A first reading of 1,25 is taken at once. Two
// readings of zero use up the attempts, after which the screen tells the operator and asks for the
// weight in the volume box.
TEST(TelaVenda, TheScaleIsAskedTwiceBeforeTheWeightIsTyped)
{
    for (const char *pesos : {"1,25", "0 0"}) {
        SCOPED_TRACE(pesos);
        Loja loja(QStringLiteral("update produtos set capturabalanca='SIM' where codigo='5'"));
        loja.caixa.inst.escreve("PESO.INI", "[CFG]\r\nFilizola=1\r\n");
        // One reading is taken from this list each time the dialog is shown, so its length is also
        // the number of showings the case allows for.
        QStringList lidos = QString::fromLatin1(pesos).split(' ');
        loja.caixa.respostas["Tfbalanca"] = [&](QDialog &d) {
            static_cast<Tfbalanca &>(d).tpesoliquido->setValue(m(qPrintable(lidos.takeFirst())));
            return 1;
        };
        auto tela = abretela();
        passa(*tela, "5");
        // The list ends up empty in both cases, so it is the text of the case that tells them
        // apart. If the single reading of 1,25 had not been consumed, the checks below would run
        // and fail.
        if (lidos.isEmpty() && QString::fromLatin1(pesos) == "1,25") {
            EXPECT_EQ(valor("select quantidade from pdv"), "1,25");
            continue;
        }
        EXPECT_EQ(loja.caixa.mostrou("Tfbalanca"), 2);
        EXPECT_EQ(loja.caixa.textos().filter("configurado para capturar peso").size(), 1);
        EXPECT_EQ(s(tela->lvolume->text()), "Peso");
        // Still nothing recorded: the item waits for its typed weight.
        EXPECT_EQ(linhas("select * from pdv"), 0);
    }
}

// The quantity typed counts packs: 2 packs of 12 record 24 pieces. Afterwards the quantity field
// is back at 1, so the next product does not inherit the 2.
TEST(TelaVenda, TheSalePackMultipliesTheQuantity)
{
    Loja loja(QStringLiteral("update produtos set embalagemdevenda=12 where codigo='4'"));
    auto tela = abretela();
    tecla(tela->tcodigo, '*');
    digita(*tela, "2");
    passa(*tela, "4");
    EXPECT_EQ(valor("select quantidade from pdv"), "24");
    EXPECT_EQ(tela->tquantidade->value(), Money(1));
}

// The screen is made for every sale: its view of the payment methods is made when it is
// missing or reads otherwise, and left alone when it already reads the same, so that a new sale
// changes no schema (which would make the item's lookup be prepared again).
TEST(TelaVenda, TheViewOfThePaymentMethodsIsMadeAgainOnlyWhenItsTextChanged)
{
    Loja loja;
    // There or not: the screen makes it again.
    (void)gravabanco(QStringLiteral("drop view formaspagtoview"));
    QStringList visoes;
    // The hook is handed the text of each write, and only those that name the view are kept. It is
    // set after the drop above, which would otherwise be counted as one of them.
    defineganchogravacao([&](const QString &sql) {
        if (sql.contains(QLatin1String("view formaspagtoview"))) visoes << sql;
    });
    // Opening the screen is enough to trigger the work, so it is thrown away at once. The first
    // opening finds no view and makes it, the second finds the same text and writes nothing.
    abretela().reset();
    EXPECT_EQ(visoes.size(), 1);
    EXPECT_GT(linhas("select * from formaspagtoview"), 0);
    abretela().reset();
    EXPECT_EQ(visoes.size(), 1);
    // another store reads other methods
    geral->codigogeraldaloja = 2;
    abretela().reset();
    EXPECT_EQ(visoes.size(), 2);
    // Both settings outlive this test. The store code is put back for the tests that follow, and
    // the hook is removed because it refers to a local list that is gone once the function
    // returns. The checks above are of the kind that go on after a failure, so these lines are
    // still reached.
    geral->codigogeraldaloja = 1;
    defineganchogravacao({});
}

// The database itself refuses one item through a trigger, late in the recording. The test then
// compares grid, total, row counter, item number and code field with their state before that item,
// since a sale screen that ran ahead of the table would charge for something not recorded.
TEST(TelaVenda, AFailedWriteLeavesGridTotalsAndFlagsAsTheyWere)
{
    Loja loja;
    // The trigger looks at the description, so product 3 is refused while products 1 and 4 can be
    // recorded in the same sale, before and after the failure.
    loja.ajusta("create exception recusa 'item recusado';\n"
                "create trigger pdv_recusa for pdv before insert as begin "
                "if (new.descricao starting with 'FEIJAO') then exception recusa; end;");
    auto tela = abretela();
    // Apostrophes in the buyer's texts go into the row as they are.
    tela->cpfgeral = QStringLiteral("123'456");
    tela->observacao = QStringLiteral("entregar na d'Ávila");
    passa(*tela, "1");
    ASSERT_EQ(linhas("select * from pdv"), 1);
    EXPECT_EQ(valor("select cpfcnpj from pdv"), "123'456");
    EXPECT_EQ(valor("select observacao from pdv"), "entregar na d'Ávila");

    // Item 1 holds rows 0 and 1, so row 2 is where the refused item would have been drawn. Its
    // content is kept here to show later that it was not touched.
    const std::string grade = linhagrade(*tela, 2);
    // Only messages that come after this point belong to the refused item, hence the comparison
    // with antes + 1 and not with 1.
    const qsizetype antes = loja.caixa.textos().size();
    passa(*tela, "3");
    // one message, the item's
    const QStringList textos = loja.caixa.textos();
    ASSERT_EQ(textos.size(), antes + 1);
    EXPECT_TRUE(textos.last().startsWith("Não conseguiu gravar:  insert into pdv("))
        << s(textos.last());
    EXPECT_EQ(linhas("select * from pdv"), 1);
    EXPECT_EQ(linhagrade(*tela, 2), grade);
    EXPECT_EQ(tela->totalapagar, m("18,90"));
    EXPECT_EQ(tela->ultimalinha, 2);
    EXPECT_EQ(tela->nitem, 1);
    EXPECT_TRUE(tela->tcodigo->text().isEmpty());

    // The next item takes the number the failed one did not use.
    passa(*tela, "4");
    EXPECT_EQ(valor("select nitem from pdv where codigoproduto='4'"), "2");
    EXPECT_EQ(s(tela->cupom->celula(0, 2)), "2");
}

// Builds the leftovers of a stopped till by hand, with rows in pdv and the flags pointing at them,
// and checks that opening the screen rebuilds the sale from them alone: grid, totals, discount,
// buyer and seller.
TEST(TelaVenda, AnInterruptedSaleComesBackWithItsItemsDiscountAndSeller)
{
    Loja loja;
    // The rows are made to tell sources apart. Number 76 belongs to another sale and must stay
    // out. The volume column differs from the quantity, 1 against 2,5 and 1234 against 1234,5.
    // Both rows carry the discount of 5 and seller 2, while the buyer's document is only on the
    // first.
    loja.ajusta(
        "insert into pdv(numero,nitem,codigoproduto,descricao,marca,quantidade,unidade,"
        "precovenda,totalitem,icms_saida,volume,desconto,vendedor,cliente,cpfcnpj) values(77,1,"
        "'1','CAFE TORRADO 500G','DEMONSTRACAO',2.5,'KG',10,25,18,1,5,2,0,'111.222.333-96');\n"
        "insert into pdv(numero,nitem,codigoproduto,descricao,marca,quantidade,unidade,"
        "precovenda,totalitem,volume,desconto,vendedor) values(77,2,'2','ARROZ','X',1234.5,'UN',"
        "1,1234.5,1234,5,2);\n"
        "insert into pdv(numero,nitem,codigoproduto,quantidade,totalitem) values(76,1,'9',1,99);\n"
        "update flags set fechoupdv='NAO', numeropdvaberto='77', numerovenda='0'");
    auto tela = abretela(1, QStringLiteral("VENDEDOR DEMONSTRACAO"));
    EXPECT_EQ(tela->tnumero, 77);
    EXPECT_EQ(tela->nitem, 2);
    EXPECT_EQ(linhagrade(*tela, 0), "1 | 1 | CAFE TORRADO 500G  | DEMONSTRACAO");
    EXPECT_EQ(linhagrade(*tela, 1), s(" | 2,500  KG |  X " + QString(QChar(0xA0)).repeated(6) +
                                      "10,00 = 25,00 |  18,00%"));
    // The cell is addressed by column first and row second, so this is the quantity of item 2,
    // written with three decimals and a thousands point.
    EXPECT_EQ(s(tela->cupom->celula(1, 3)), "1.234,500  UN");
    // The discount the rows carry is in the amount due at once.
    EXPECT_EQ(tela->tdesconto, m("5"));
    // 25 + 1234,50 - 5 = 1254,50. The discount is repeated on both rows yet belongs to the whole
    // sale, so it is taken off once.
    EXPECT_EQ(tela->totalapagar, m("1254,50"));
    EXPECT_EQ(s(tela->totalpagar->text()), "1.254,50");
    // 1 + 1234 from the volume column, not the sum of the quantities, which would be 1237.
    EXPECT_EQ(s(tela->VOLUME->text()), "1.235");
    // The screen was opened for seller 1, but the rows say 2, and the sale stays with the seller
    // who began it.
    EXPECT_EQ(tela->tvendedor, 2);
    EXPECT_EQ(s(tela->atendente->text()), "Atendente: 2 - GERENTE DEMONSTRACAO");
    EXPECT_EQ(s(tela->cpfgeral), "111.222.333-96");
    EXPECT_EQ(s(tela->mensagem->text()), "Passe o Produto");
    EXPECT_EQ(s(tela->mensagem1->text()), "Continue");

    // The sale goes on where it stopped: item number 3, under the same open number 77, with the
    // 5,49 of this product bringing 1254,50 to 1259,99.
    passa(*tela, "4");
    EXPECT_EQ(valor("select nitem from pdv where codigoproduto='4'"), "3");
    EXPECT_EQ(valor("select numero from pdv where codigoproduto='4'"), "77");
    EXPECT_EQ(valor("select numeropdvaberto from flags"), "77");
    EXPECT_EQ(tela->totalapagar, m("1259,99"));
}

// An open sale whose flags, or whose items, could not be read is not sold over: this sale's
// close would throw its items away, never recorded nor paid. The screen says so and leaves
// before it takes the keys, writing nothing of the flags it could not read; the next one takes
// the sale back with its items.
TEST(TelaVenda, AnOpenSaleThatCouldNotBeReadIsNotSoldOver)
{
    Loja loja;
    InicioTeste inicio;
    int numero = 0;
    {
        // The screen is destroyed at the end of this block without closing the sale, so its two
        // rows and its flags stay behind just as a stopped till leaves them.
        auto tela = abretela();
        passa(*tela, "1");
        passa(*tela, "4");
        ASSERT_EQ(linhas("select * from pdv"), 2);
        numero = tela->tnumero;
    } // the till stops
    // Each fragment picks out one of the reads needed to take the sale back: whether one is open,
    // under which number, and its items. They are made to fail in turn, as a failure in any of
    // them must end the same way.
    for (const char *leitura :
         {"fechoupdv from flags", "numeropdvaberto from flags", "from pdv where numero"}) {
        SCOPED_TRACE(leitura);
        {
            LeituraQueFalha falha(QString::fromLatin1(leitura), 1);
            // The theme and the seller are set before the show, because the show itself reads the
            // open sale and the refusal happens there.
            auto tela = std::make_unique<Tfbalcora1>();
            tela->corpadrao = QStringLiteral("PADRAO");
            tela->tvendedor = 1;
            tela->show();
            segue();
            EXPECT_EQ(falha.falhas(), 1);
            const QStringList textos = loja.caixa.textos();
            ASSERT_FALSE(textos.isEmpty());
            // Only the beginning and the end of the message are compared. Between them stands the
            // error of the read, which differs with the statement that failed.
            EXPECT_TRUE(textos.back().startsWith("Erro ao carregar a venda em aberto: "))
                << s(textos.back());
            EXPECT_TRUE(textos.back().endsWith(
                "\rA tela de venda será fechada. Tecle F5 para carregar a venda novamente."))
                << s(textos.back());
            EXPECT_TRUE(fechou(*tela, "FECHARERRO"));
        }
        // Checked in each round, since the following round needs the same open sale. It also shows
        // that the failed screen neither closed the flags nor removed rows.
        EXPECT_EQ(valor("select fechoupdv from flags"), "NAO");
        EXPECT_EQ(valor("select numeropdvaberto from flags"), std::to_string(numero));
        EXPECT_EQ(linhas("select * from pdv where numero=" + QString::number(numero)), 2);
    }
    // With the reads working again, the same number comes back with its two items and takes a
    // third one.
    auto tela = abretela();
    EXPECT_EQ(tela->tnumero, numero);
    EXPECT_EQ(tela->nitem, 2);
    passa(*tela, "1");
    EXPECT_EQ(linhas("select * from pdv where numero=" + QString::number(numero)), 3);
}

// A serial number belongs to its own item: a sale taken back gives the next item none of the
// last row's, and an item that could not be recorded leaves its own to no other.
TEST(TelaVenda, ASaleTakenBackGivesTheNextItemNoSerialNumberOfAnother)
{
    Loja loja("update param2 set param71='TRUE'; update produtos set digitanserie='SIM' "
              "where codigo='1'");
    // The same serial number is given on each request, so the number found on a row tells that the
    // dialog, or a value left over from it, reached that row.
    loja.caixa.respostas["Tfserie"] = [](QDialog &d) {
        static_cast<Tfserie &>(d).tserie->setText(QStringLiteral("SN-123"));
        d.done(1);
        return 1;
    };
    {
        auto tela = abretela();
        passa(*tela, "1");
        ASSERT_EQ(valor("select nserie from pdv where nitem=1"), "SN-123");
    } // the till stops
    auto tela = abretela();
    // Makes sure that the sale was really taken back. On a new sale the next check would look at a
    // row that proves nothing about leftovers.
    ASSERT_EQ(tela->nitem, 1);
    passa(*tela, "4");
    // Product 4 does not ask for a serial number, so the only way one could appear here is from
    // the row read back. The coalesce makes a null and an empty column count the same.
    EXPECT_EQ(valor("select coalesce(nserie,'') from pdv where nitem=2"), "");
}

// An item whose tax-reform figures could not be read is not recorded with CBS and IBS of zero:
// it is refused and told, and registered again it goes with its figures.
TEST(TelaVenda, AnItemWhoseTaxFiguresCouldNotBeReadIsNotRecorded)
{
    Loja loja("update lojas set crt='3'");
    // The figures this test is about depend on the date the till works with. An earlier year ends
    // the test here, before it can give a misleading failure further on.
    ASSERT_GE(geral->datahoje.year(), 2026);
    auto tela = abretela();
    {
        // The failure lasts only for this block and strikes one read, so the same code passed
        // again below meets a working database.
        LeituraQueFalha falha(QStringLiteral("from cclastrib where codigo"), 1);
        passa(*tela, "1");
        EXPECT_EQ(falha.falhas(), 1);
    }
    EXPECT_EQ(linhas("select * from pdv"), 0);
    EXPECT_EQ(tela->nitem, 0);
    const QStringList textos = loja.caixa.textos();
    // Searches the messages for the one that matters instead of counting them, and compares only
    // its beginning, because the rest is the text of the failed read.
    EXPECT_TRUE(std::any_of(textos.begin(), textos.end(), [](const QString &t) {
        return t.startsWith("4) Erro ao gravarpdv: Erro ao calcular tributos: ");
    })) << s(textos.join(" / "));
    passa(*tela, "1");
    // The second attempt is recorded with its ref_cst filled in, which is the sign here that the
    // tax figures were found and not replaced by zeros.
    EXPECT_EQ(linhas("select * from pdv where ref_cst='000'"), 1);
}

// The store's row read again as each sale screen opens, when that read fails, is the row read
// before and never no store: the item still goes under the store's regime.
TEST(TelaVenda, AStoreRowThatCouldNotBeReadAgainStandsForTheSale)
{
    Loja loja("update lojas set crt='3'");
    ASSERT_GE(geral->datahoje.year(), 2026);
    // Declared outside the block so that the screen opened during the failed read is the same one
    // that sells after it.
    std::unique_ptr<Tfbalcora1> tela;
    {
        LeituraQueFalha falha(QStringLiteral("select * from lojas"), 1);
        tela = abretela();
        EXPECT_EQ(falha.falhas(), 1);
    }
    // The failed read must leave the earlier row open and current. The field check proves the
    // content, and the sale below proves that item entry uses it: ref_cst is filled as it is for a
    // store with crt 3.
    ASSERT_TRUE(geral->clientlojas.active());
    EXPECT_EQ(geral->clientlojas.fieldByName("crt").asString().trimmed(), "3");
    passa(*tela, "1");
    EXPECT_EQ(linhas("select * from pdv where ref_cst='000'"), 1);
}

// The price of the item's line is padded to its 11 characters and never cut, on the line the
// item writes and on the one a sale taken back writes.
TEST(TelaVenda, TheGridPriceKeepsEveryDigitWhenTheItemIsWrittenAndWhenTheSaleComesBack)
{
    const QString nbsp(QChar(0xA0));
    // The width is traced per case: 18,90 has 5 characters and gets 6 spaces, 10.000,01 has 9 and
    // gets 2. 1.234.567,89 and 100.000,0000 have 12, one more than the field, and are written
    // whole with no padding.
    const struct
    {
        int decimais;
        const char *preco;
        QString texto;
    } casos[] = {
        {2, "18.9", nbsp.repeated(6) + "18,90"},
        {2, "10000.01", nbsp.repeated(2) + "10.000,01"},
        {2, "1234567.89", "1.234.567,89"},
        {4, "100000", "100.000,0000"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.preco);
        Loja loja;
        // The value limit is raised along with the decimals, as otherwise the large prices would
        // stop at the manager's password and no line would be written.
        loja.ajusta(
            QStringLiteral("update param2 set ndecvalorvenda=%1, limitevalorecf=999999999;\n"
                           "update produtos set prvendapdv=%2 where codigo='1'")
                .arg(c.decimais)
                .arg(QLatin1String(c.preco)));
        // Only the part up to the equals sign is compared, since the total and the tax rate that
        // follow it are not the subject here. Both sides are cut to the same length.
        const std::string linha = s(" | 1  UN |  X " + c.texto + " = ");
        auto tela = abretela();
        passa(*tela, "1");
        EXPECT_EQ(linhagrade(*tela, 1).substr(0, linha.size()), linha);
        // The first screen is destroyed before the second is made. A plain assignment would build
        // the new one while the old one still existed.
        tela.reset();
        tela = abretela();
        EXPECT_EQ(linhagrade(*tela, 1).substr(0, linha.size()), linha);
    }
}

// Two leftovers at once: an open sale that has no number to go back to, and sale 500, which the
// flags name as unfinished. The first leads to a new sale with tnumero at 0, the second to the
// removal of the rows of 500 from both tables. Sale 501 carries its mark and stays.
TEST(TelaVenda, AnOpenSaleWithoutNumberStartsEmptyAndAHalfRecordedSaleIsRemoved)
{
    Loja loja;
    loja.ajusta("insert into fec_saidas(numero,data) values(500,'2025-01-02');\n"
                "insert into saidas(numero,codigo_produto) values(500,'1');\n"
                "insert into fec_saidas(numero,data,sinctrafego) values(501,'2025-01-02','SIM');\n"
                "update flags set fechoupdv='NAO', numeropdvaberto='', numerovenda='500'");
    auto tela = abretela();
    EXPECT_EQ(tela->tnumero, 0);
    EXPECT_EQ(linhas("select * from saidas where numero=500"), 0);
    EXPECT_EQ(linhas("select * from fec_saidas where numero=500"), 0);
    EXPECT_EQ(linhas("select * from fec_saidas where numero=501"), 1);
    // The first item gives the sale a number after all and writes it into the flags, so from here
    // on it could be taken back.
    passa(*tela, "1");
    EXPECT_GT(tela->tnumero, 0);
    EXPECT_EQ(valor("select numeropdvaberto from flags"),
              QString::number(tela->tnumero).toStdString());
}

// A half-recorded sale whose clean-up the database refuses stays unfinished: the show marks
// every other sale for the traffic program but not that one, so the next start, once the
// database lets it, still removes it with its receivables.
TEST(TelaVenda, AHalfRecordedSaleTheCleanUpCouldNotRemoveIsNotMarkedFinished)
{
    Loja loja;
    loja.ajusta("insert into fec_saidas(numero,data) values(500,'2025-01-02');\n"
                "insert into saidas(numero,codigo_produto) values(500,'1');\n"
                "insert into receber(codigo,nro_venda,cliente,vr_parcela) values(1,500,15,10);\n"
                "insert into receber(codigo,nro_venda,cliente,vr_parcela) values(2,500,15,10);\n"
                "insert into fec_saidas(numero,data) values(499,'2025-01-02');\n"
                "update flags set fechoupdv='NAO', numeropdvaberto='', numerovenda='500'");
    ASSERT_TRUE(gravabanco("create exception recusa 'recusado'"));
    // Refusing the delete on the receivables alone is enough to make the clean-up of sale 500
    // fail, although nothing prevents deleting its rows in the other tables.
    ASSERT_TRUE(gravacaodebloco("create trigger recusa_receber for receber before delete as "
                                "begin exception recusa; end"));
    // Reads the traffic mark of one sale, with a null given as an empty text so that unmarked
    // sales compare simply.
    const auto marca = [](int numero) {
        return valor("select coalesce(sinctrafego,'') from fec_saidas where numero=" +
                     QString::number(numero));
    };
    {
        // The first start has to separate the two sales: 499 gets its mark, while 500 keeps none,
        // keeps both receivables and stays named in the flags. The flag is what lets the next
        // start know what is still to be removed.
        auto tela = abretela();
        EXPECT_TRUE(loja.caixa.textos().contains("Erro ao apagar vendas interrompidas"))
            << loja.caixa.textos().join('|').toStdString();
        EXPECT_EQ(marca(499), "SIM");
        EXPECT_EQ(marca(500), "");
        EXPECT_EQ(linhas("select * from receber where nro_venda=500"), 2);
        EXPECT_EQ(valor("select numerovenda from flags"), "500");
    }
    ASSERT_TRUE(gravabanco("drop trigger recusa_receber"));
    // With the trigger gone, the second start finishes the work. Only now does numerovenda return
    // to 0, after the rows in all three tables are gone.
    auto tela = abretela();
    EXPECT_EQ(linhas("select * from fec_saidas where numero=500"), 0);
    EXPECT_EQ(linhas("select * from saidas where numero=500"), 0);
    EXPECT_EQ(linhas("select * from receber where nro_venda=500"), 0);
    EXPECT_EQ(marca(499), "SIM");
    EXPECT_EQ(valor("select numerovenda from flags"), "0");
}

// The number is taken while the screen waits for its first code, so that the first item
// waits for no generator; the till's flags learn it with the first row, and a sale taken back
// keeps its own.
TEST(TelaVenda, TheScreenTakesItsOpenSaleNumberWhileItWaitsAndTheFirstItemRecordsUnderIt)
{
    Loja loja;
    // Reads the generator's present value with an increment of 0, so that measuring it does not
    // change what is measured.
    const auto gerador = [] {
        return std::stoi(valor("select gen_id(GEN_PDV_ID,0) from rdb$database"));
    };
    const int antes = gerador();
    {
        auto tela = abretela();
        // Lets the waiting screen handle its pending events, and the number is drawn by then.
        // Until an item exists it stays a reserve: tnumero is still 0 and the flags do not yet
        // announce an open sale, so a screen left now has nothing to take back.
        segue();
        EXPECT_EQ(gerador(), antes + 1);
        EXPECT_EQ(tela->tnumero, 0);
        EXPECT_NE(valor("select fechoupdv from flags"), "NAO");
        // Both items go under the number already drawn, and the generator has not moved again. Had
        // the first item drawn its own, it would stand at antes + 2.
        passa(*tela, "1");
        passa(*tela, "4");
        EXPECT_EQ(tela->tnumero, antes + 1);
        EXPECT_EQ(gerador(), antes + 1);
        EXPECT_EQ(linhas("select * from pdv where numero=" + QString::number(antes + 1)), 2);
        EXPECT_EQ(valor("select numeropdvaberto from flags"), std::to_string(antes + 1));
    }
    auto retomada = abretela();
    // The same pause as for the new sale, to give the resumed screen the occasion to draw a
    // number. It must not, because its rows already have one.
    segue();
    EXPECT_EQ(retomada->tnumero, antes + 1);
    EXPECT_EQ(retomada->nitem, 2);
    EXPECT_EQ(gerador(), antes + 1);
}

TEST(TelaVenda, TheStockCheckCountsWhatTheSaleHoldsUnderTheCodeItsRowsHave)
{
    // The first setting turns the stock check on, and the stock of product 2 is set to 5, small
    // enough for one sale to use it up.
    Loja loja("update param2 set param171='TRUE';\n"
              "update estoque set estoque=5 where codigo=2 and codloja=1");
    // 999 stands for a password prompt that was cancelled, so any shortage in this first part ends
    // in a refusal.
    loja.caixa.respostas["Tfvalida"] = [](QDialog &) { return 999; };
    auto tela = abretela();
    tecla(tela->tcodigo, '*');
    digita(*tela, "3");
    passa(*tela, "7890000010023");
    // The barcode was typed, but the row is held under product code 2. Adding up what the sale
    // already has by the typed text would miss it.
    EXPECT_EQ(valor("select codigoproduto from pdv"), "2");
    // 3 in the sale and 3 more: more than the 5 in stock, whatever code is typed.
    tecla(tela->tcodigo, '*');
    digita(*tela, "3");
    passa(*tela, "7890000010023");
    EXPECT_EQ(linhas("select * from pdv"), 1);
    EXPECT_TRUE(loja.caixa.textos().contains("ESTOQUE INSUFICIENTE - TEMOS DISPONÍVEL: 5 UN"));
    // 3 + 2 = 5 is exactly what there is and passes without a release. This time the product is
    // typed by its own code, and the 3 entered by barcode still count.
    tecla(tela->tcodigo, '*');
    digita(*tela, "2");
    passa(*tela, "2");
    EXPECT_EQ(linhas("select * from pdv"), 2);

    // A manager releases it, and the release is audited.
    loja.caixa.vendedor(2);
    passa(*tela, "2");
    EXPECT_EQ(linhas("select * from pdv"), 3);
    EXPECT_EQ(linhas("select * from auditoria where historico containing 'Liberou venda "
                     "c/estoque insuficiente do codigo: 2'"),
              1);
}

// Who releases an item the stock refuses: a manager unless his row denies it, any seller whose
// row grants it, nobody else; and with the server out of reach every product item needs it.
TEST(TelaVenda, AnItemWithoutStockIsReleasedOnlyByWhomTheSellersRowAllows)
{
    const QString semservidor = QStringLiteral(
        "Não consegui consultar o estoque disponível, verifique a conexão com o servidor");
    const QString semestoque = QStringLiteral("ESTOQUE INSUFICIENTE - TEMOS DISPONÍVEL: 0 UN");
    const QString semdireito = QStringLiteral("Operação não valida: GERENTE DEMONSTRACAO Não "
                                              "possui poder para liberar estoque insuficiente");
    const QString naovalidada = operacaonaovalidada();
    // One row for each combination of who answers, what his own row says and whether the server
    // can be reached. The expected messages are complete lists in order, so an extra or missing
    // one fails the case.
    const struct
    {
        const char *caso;
        int vendedor;        // who answers the password prompt (999: it is cancelled)
        const char *direito; // his liberavenda_estoqueinsuficiente
        bool foradealcance;  // the server does not answer
        bool liberado;
        QStringList textos;
    } casos[] = {
        {"a manager", 2, "null", false, true, {semestoque}},
        {"a manager his row denies", 2, "'NAO'", false, false, {semestoque, semdireito}},
        {"a cashier her row grants", 1, "'SIM'", false, true, {semestoque}},
        {"a cashier", 1, "null", false, false, {semestoque, naovalidada}},
        {"no server, a manager", 2, "null", true, true, {semservidor}},
        {"no server, no release", 999, "null", true, false, {semservidor, naovalidada}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        // When the server is to be out of reach the stock is set to 100, so a shortage can't be
        // the reason for the prompt. The right is written to all the sellers' rows, which makes it
        // the right of whoever answers.
        Loja loja(QStringLiteral("update param2 set param171='TRUE';\n"
                                 "update estoque set estoque=%1 where codigo=2 and codloja=1;\n"
                                 "update vendedor set liberavenda_estoqueinsuficiente=%2")
                      .arg(c.foradealcance ? 100 : 0)
                      .arg(QLatin1String(c.direito)));
        loja.caixa.vendedor(c.vendedor);
        InicioTeste inicio;
        auto tela = abretela();
        // Done after the screen is open: the settings are pointed at a closed port and the present
        // connection is dropped, so the stock check has to connect again and fails.
        if (c.foradealcance) {
            ServidorMysql fora;
            fora.host = QStringLiteral("127.0.0.1");
            fora.usuario = QStringLiteral("root");
            loja.caixa.pdvini(fora, "retaguarda", ServidorHttp::portaFechada());
            geral->pdv.desconecta();
        }
        passa(*tela, "2");
        EXPECT_EQ(loja.caixa.mostrou("Tfvalida"), 1);
        EXPECT_EQ(loja.caixa.textos(), c.textos);
        EXPECT_EQ(linhas("select * from pdv"), c.liberado ? 1 : 0);
        // The audit row goes with the release: one when the item was let through, none when it was
        // refused.
        EXPECT_EQ(linhas("select * from auditoria where historico containing 'Liberou venda "
                         "c/estoque insuficiente do codigo: 2'"),
                  c.liberado ? 1 : 0);
    }
}

// A release of stock names only the one who typed the password for it: a cashier whose row
// grants it released an earlier item; at the next item the prompt left, closed by the program
// or answered wrongly releases nothing, and the manager's password then releases it in his
// name.
TEST(TelaVenda, AReleaseOfStockIsGivenOnlyByThePasswordTypedForIt)
{
    using senhavalida::Resposta;
    // The three ways in which a prompt can end without a right password. Each is tried between a
    // good release by the cashier and one by the manager.
    for (const Resposta r : {Resposta::Esc, Resposta::FechadaPeloPrograma, Resposta::Errada}) {
        SCOPED_TRACE(senhavalida::nome(r));
        Loja loja(QStringLiteral("update param2 set param171='TRUE';\n"
                                 "update estoque set estoque=0 where codigo=2 and codloja=1;\n"
                                 "update vendedor set liberavenda_estoqueinsuficiente='SIM' "
                                 "where codigo=1"));
        // Counts the prompts, since the answer depends on which one it is: seller 1 correctly,
        // then the failed answer of the case, then seller 2 correctly.
        int pedidos = 0;
        loja.caixa.respostas["Tfvalida"] = [&pedidos, r](QDialog &d) {
            switch (++pedidos) {
            case 1:
                return senhavalida::certa(d, 1);
            case 2:
                return senhavalida::responde(d, r, 1);
            default:
                return senhavalida::certa(d, 2);
            }
        };
        InicioTeste inicio;
        auto tela = abretela();
        passa(*tela, "2");
        passa(*tela, "2");
        // The second piece was refused although the cashier had just released one. An
        // authorisation kept from the earlier prompt would have let it pass and made this 2.
        EXPECT_EQ(linhas("select * from pdv"), 1);
        passa(*tela, "2");
        EXPECT_EQ(linhas("select * from pdv"), 2);
        Dataset d(&geral->conexao);
        // Ordered by code so that the releases come in a fixed order. The text before " Liberou"
        // is the person, and the list must hold exactly two: the failed attempt leaves no entry.
        d.open(QStringLiteral("select historico from auditoria where historico containing "
                              "'Liberou venda' order by codigo"));
        QStringList quem;
        for (d.first(); !d.eof(); d.next())
            quem << d.field(0).asString().section(QStringLiteral(" Liberou"), 0, 0);
        EXPECT_EQ(quem, QStringList({"USUÁRIO: G - Usuário: 1    - VENDEDOR DEMONSTRACAO",
                                     "USUÁRIO: G - Usuário: 2    - GERENTE DEMONSTRACAO"}));
    }
}

// A scanned item's stock check on a server whose table another session holds (a backup's
// lock, another till's repair run): the check waits beside the sale screen, which keeps
// painting and counting the seconds, and ends at its deadline as a check that failed, so the
// release is asked as for a server out of reach. Once the table is let go the next item is
// checked and sold.
TEST(TelaVenda, AStockCheckOnAHeldServerTableWaitsBesideTheScreenWithinItsDeadline)
{
    Loja loja(QStringLiteral("update param2 set param171='TRUE'"));
    InicioTeste inicio;
    // The existing connection is dropped before the test server is set up, so that the next check
    // connects to the new one, where the table can be locked.
    geral->pdv.desconecta();
    if (!loja.caixa.servidormysql(QStringLiteral("balcoraestoquepreso"),
                                  QStringLiteral("create table estoque (codigo varchar(20), "
                                                 "codloja integer, estoque double);\n"
                                                 "insert into estoque values ('2', 1, 100)")))
        GTEST_SKIP() << "no MariaDB server for this run";
    loja.caixa.vendedor(999);
    // The read deadline of 2 s is shorter than the 5 s allowed for a lock, so it is the one that
    // ends the wait, and the expected message names 2 s.
    defineprazosconexao({.conexao = 30, .bloqueio = 5, .leitura = 2});
    auto tela = abretela();
    int pintou = 0;
    {
        TabelaPresa presa(ServidorMysql::doAmbiente(), loja.caixa.bancoservidor(),
                          QStringLiteral("estoque"));
        // This timer can fire only while events are being handled. Its count shows that the screen
        // stayed alive during the wait; a check that blocked the thread would leave it at zero.
        QTimer relogio;
        relogio.setInterval(20);
        QObject::connect(&relogio, &QTimer::timeout, [&pintou] { ++pintou; });
        relogio.start();
        passa(*tela, "2");
    }
    EXPECT_GT(pintou, 0);
    EXPECT_EQ(loja.caixa.textos(),
              QStringList({"Erro ao consultar estoque no servidor: ErroBanco Erro: O servidor "
                           "127.0.0.1 não respondeu em 2 s",
                           operacaonaovalidada()}));
    EXPECT_EQ(linhas("select * from pdv"), 0);
    const auto &esperas = loja.caixa.roteiro.aguardes();
    // The notices give the length of the wait: the one for the first second was shown, the one for
    // the third never was, which fits a deadline of 2 s.
    EXPECT_NE(std::find(esperas.begin(), esperas.end(), "Aguardando o servidor... 1 s"),
              esperas.end());
    EXPECT_EQ(std::find(esperas.begin(), esperas.end(), "Aguardando o servidor... 3 s"),
              esperas.end());
    // The lock ended with the block above, so the same code is now checked against the 100 in
    // stock and sold with no release.
    passa(*tela, "2");
    EXPECT_EQ(linhas("select * from pdv"), 1);
    // Puts the default deadlines back, so that the short ones do not reach other tests.
    defineprazosconexao({});
}

TEST(TelaVenda, TheVariantOfAProductIsChosenOrTheScreenLocks)
{
    Loja loja("insert into grade(codigo,codigoproduto,tipo1,tipo2,codigobarra) "
              "values('601','6','AZUL','P','7890000060019');\n"
              "insert into grade(codigo,codigoproduto,tipo1,codigobarra) "
              "values('602','6','VERDE','7890000060026')");
    QString pesquisa;
    // The picker hands its choice back through retornoconsulta, and the 1 returned tells item
    // entry that there is one. The query is kept to show that only the variants of product 6 are
    // offered.
    loja.caixa.respostas["Tfgrade"] = [&](QDialog &d) {
        pesquisa = static_cast<Tfgrade &>(d).pesquisa;
        retornoconsulta = QStringLiteral("601");
        return 1;
    };
    auto tela = abretela();
    passa(*tela, "6");
    EXPECT_TRUE(pesquisa.endsWith("where grade.codigoproduto='6'")) << s(pesquisa);
    // The row takes the variant's code in both columns, and the description is the product's with
    // the variant's types added: AZUL and P joined by a slash, or VERDE alone when there is no
    // second type.
    EXPECT_EQ(valor("select codgrade from pdv"), "601");
    EXPECT_EQ(valor("select codigoproduto from pdv"), "601");
    EXPECT_EQ(valor("select descricao from pdv"), "SABAO EM PO 1KG AZUL/ P");

    // The variant's own barcode needs no picker.
    passa(*tela, "7890000060026");
    EXPECT_EQ(loja.caixa.mostrou("Tfgrade"), 1);
    EXPECT_EQ(valor("select codgrade from pdv where nitem=2"), "602");
    EXPECT_EQ(valor("select codigobarra from pdv where nitem=2"), "7890000060026");
    EXPECT_EQ(valor("select descricao from pdv where nitem=2"), "SABAO EM PO 1KG VERDE");

    // Barcodes as long as the forms take them (20): the variant's and an extra one.
    EXPECT_TRUE(gravabanco("insert into grade(codigo,codigoproduto,tipo1,codigobarra) "
                           "values('603','6','ROXO','78900000600330000001')"));
    EXPECT_TRUE(gravabanco("insert into barras(codigo,codigobarra) "
                           "values(1,'78900000100160000002')"));
    passa(*tela, "78900000600330000001");
    EXPECT_EQ(valor("select codgrade from pdv where nitem=3"), "603");
    passa(*tela, "78900000100160000002");
    EXPECT_EQ(valor("select codorigem from pdv where nitem=4"), "1");
    EXPECT_EQ(loja.caixa.mostrou("Tfgrade"), 1);

    // Zero means that the picker was left without a choice. The product alone is not enough to
    // sell by, so the screen locks, and the four rows recorded so far stay as they are.
    loja.caixa.respostas["Tfgrade"] = [](QDialog &) { return 0; };
    passa(*tela, "6");
    EXPECT_TRUE(tela->paratudo);
    EXPECT_EQ(s(tela->mensagem->text()), "A GRADE NÃO FOI ESCOLHIDA");
    EXPECT_EQ(linhas("select * from pdv"), 4);
}

TEST(TelaVenda, APromotionHoldsFromItsFirstHourUpToItsLast)
{
    // The first hour is included and the last is not: from 08:00 to 12:00, 08:00 and 11:59 count
    // and 12:00 does not. If either end is missing, the other is not applied, which is why 23:00
    // is still accepted with an end at 12:00.
    struct Caso
    {
        const char *inicio, *fim, *agora;
        bool vale;
    };
    const Caso casos[] = {
        {"08:00", "12:00", "08:00", true},  {"08:00", "12:00", "11:59", true},
        {"08:00", "12:00", "12:00", false}, {"08:00", "12:00", "07:59", false},
        {"", "12:00", "23:00", true},       {"08:00", "", "01:00", true},
    };
    // The window is a static function of two texts and a time, so it is tried directly, without a
    // store, a screen or the clock.
    for (const Caso &c : casos)
        EXPECT_EQ(Tfbalcora1::janelapromocao(c.inicio, c.fim, QTime::fromString(c.agora, "hh:mm")),
                  c.vale)
            << c.inicio << "-" << c.fim << " " << c.agora;
}

// The promotion asks for 3 pieces and its dates are long past. One piece goes at the normal 18,90,
// three at 15 each, 45 in all, so the quantity decides and the dates do not.
TEST(TelaVenda, AQuantityPromotionAppliesFromItsQuantityWhateverItsDates)
{
    Loja loja("update produtos set vrpromocao=15, quantidadepromocao=3, "
              "dtiniciopromocao='2020-01-01', dtfimpromocao='2020-01-31' where codigo='1'");
    auto tela = abretela();
    passa(*tela, "1");
    tecla(tela->tcodigo, '*');
    digita(*tela, "3");
    passa(*tela, "1");
    EXPECT_EQ(valor("select precovenda from pdv where nitem=1"), "18,9");
    EXPECT_EQ(valor("select precovenda from pdv where nitem=2"), "15");
    EXPECT_EQ(valor("select totalitempromocao from pdv where nitem=2"), "45");
}

TEST(TelaVenda, GroupPromotionsGiveTheirDiscountByPiecesOrByAmount)
{
    Loja loja("update grupos set numpecaspromocao=2 where grupo=1");
    auto tela = abretela();
    // The sale number is set by hand and the rows are written straight to the table, so calcula is
    // tested by itself: it works from the rows of pdv under this number, not from items entered on
    // the screen.
    tela->tnumero = 90;
    EXPECT_TRUE(
        gravabanco("insert into pdv(numero,nitem,grupo,quantidade,totalitem,totalitempromocao) "
                   "values(90,1,1,1,10,8)"));
    EXPECT_TRUE(
        gravabanco("insert into pdv(numero,nitem,grupo,quantidade,totalitem,totalitempromocao) "
                   "values(90,2,1,1,10,8)"));
    tela->calcula();
    // Each row costs 10 and 8 in promotion, a difference of 2. Two pieces reach the group's
    // minimum of 2, so 2 x 2 = 4 is given. After one row is deleted the single piece falls short
    // and the discount returns to zero.
    EXPECT_EQ(tela->descontoacumulado, m("4"));
    EXPECT_TRUE(gravabanco("delete from pdv where nitem=2"));
    tela->calcula();
    EXPECT_EQ(tela->descontoacumulado, Money());
    EXPECT_EQ(tela->transportadescontoacumulado, Money());
    // The second way to earn it: the group's amount. The remaining row of 10 reaches the 10 set
    // here, so its difference of 2 is given although the pieces are too few.
    tela->valoritensgrupo[1] = m("10");
    tela->calcula();
    EXPECT_EQ(tela->descontoacumulado, m("2"));
}

TEST(TelaVenda, ThePriceEnquiryShowsAndRecordsNothing)
{
    Loja loja;
    auto tela = abretela();
    // The flag holds for one product. The next code shows 2 x 18,90 = 37,80 and the quantity,
    // records no row, uses no item number and switches the flag off again, so the code after it
    // would sell.
    tela->consultapreco = true;
    tecla(tela->tcodigo, '*');
    digita(*tela, "2");
    passa(*tela, "1");
    EXPECT_EQ(linhas("select * from pdv"), 0);
    EXPECT_EQ(tela->nitem, 0);
    EXPECT_FALSE(tela->consultapreco);
    EXPECT_EQ(s(tela->mensagem1->text()), "37,80");
    EXPECT_EQ(s(tela->mensagem3->text()), "2,000");
}

TEST(TelaVenda, TheCodeFieldsKeys)
{
    Loja loja("update param2 set param75='TRUE', param75_1='TRUE'");
    // D opens the sale's discount dialog; left without an amount.
    loja.caixa.respostas["Tfpdv3"] = [](QDialog &) { return 0; };
    auto tela = abretela();
    // Letters never stay in the field while codes must be numbers.
    QTest::keyClicks(tela->tcodigo, "12x");
    EXPECT_TRUE(tela->tcodigo->text().isEmpty());
    QTest::keyClicks(tela->tcodigo, "d");
    segue();
    EXPECT_EQ(s(tela->mensagem->text()), "Desconto");
    EXPECT_TRUE(tela->tcodigo->text().isEmpty());
    // What is typed is repeated in the large message while the code is being entered, and
    // Backspace clears both at once, not digit by digit.
    QTest::keyClicks(tela->tcodigo, "12");
    EXPECT_EQ(s(tela->MENSAGEM2->text()), "12");
    tecla(tela->tcodigo, Qt::Key_Backspace);
    EXPECT_TRUE(tela->MENSAGEM2->text().isEmpty());
    EXPECT_TRUE(tela->tcodigo->text().isEmpty());
    // Esc in the volume box does nothing; F6 asks the quantity.
    tecla(tela->tcodigo, Qt::Key_F6);
    EXPECT_EQ(s(tela->acompanha), "DIGITAQTDE");
    tecla(tela->tprecovenda, Qt::Key_Escape);
    EXPECT_EQ(s(tela->acompanha), "DIGITAQTDE");
    EXPECT_TRUE(loja.caixa.textos().isEmpty());
}

TEST(TelaVenda, TheCodeLeftByTheIdleScreenGoesOnAtOnce)
{
    // The line is what the idle screen left in pdv2.tmp: a product code sells at once, a text that
    // is no code locks the screen with the usual message, and an asterisk asks for the quantity. A
    // null mensagem means that the message is not checked.
    struct Caso
    {
        const char *linha;
        int itens;
        const char *acompanha;
        const char *mensagem;
    };
    const Caso casos[] = {{"4", 1, "", nullptr},
                          {"1.234,5", 0, "", "PRODUTO NÃO ENCONTRADO"},
                          {"*", 0, "DIGITAQTDE", nullptr}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.linha);
        Loja loja;
        loja.caixa.inst.escreve("pdv2.tmp", QString::fromUtf8(c.linha) + "\r\n");
        auto tela = abretela();
        segue();
        // The file is removed once it has been used. If it stayed, the next sale screen would
        // enter the same code again.
        EXPECT_FALSE(QFile::exists(loja.caixa.inst.arquivo("pdv2.tmp")));
        EXPECT_EQ(linhas("select * from pdv"), c.itens);
        EXPECT_EQ(s(tela->acompanha), c.acompanha);
        if (c.mensagem) {
            EXPECT_EQ(s(tela->mensagem->text()), c.mensagem);
        }
    }
}

TEST(TelaVenda, TheFooterTheOnlineStatusAndTheGridColumns)
{
    Loja loja;
    auto tela = abretela();
    EXPECT_EQ(s(tela->textocabecalho), " Nº série: 1   Op: G      Versão 4.0");
    tela->atualizarodape();
    EXPECT_EQ(s(tela->labelrodape2->text()),
              s("| " + tela->textocabecalho + " | " + QDate::currentDate().toString("dd/MM/yyyy") +
                "  " + QTime::currentTime().toString("hh:mm") + "h"));
    // The timer's handler is called directly, which spares the test the wait. The status is worked
    // out again on each call, from the contingency mode first and then from the store's row as it
    // stands in the database.
    tela->timer1Timer();
    EXPECT_EQ(s(tela->status->text()), "On Line");
    // in NFC-e contingency the till is off line whatever the store's row says
    geral->modocontigencianfce = true;
    tela->timer1Timer();
    EXPECT_EQ(s(tela->status->text()), "Off Line");
    geral->modocontigencianfce = false;
    tela->timer1Timer();
    EXPECT_EQ(s(tela->status->text()), "On Line");
    EXPECT_TRUE(gravabanco("update lojas set statusredepdv='NAO'"));
    tela->timer1Timer();
    EXPECT_EQ(s(tela->status->text()), "Off Line");

    // The widths follow the width of the screen: 1024 is 0,8 of 1280, and 45, 179, 538 and 116
    // become 36, 143, 430 and 93 after rounding.
    EXPECT_EQ(Tfbalcora1::largurascolunas(1280), (std::array<int, 4>{45, 179, 538, 116}));
    EXPECT_EQ(Tfbalcora1::largurascolunas(1024), (std::array<int, 4>{36, 143, 430, 93}));
}

// The photo panel: the store's logo when the screen opens; an item's photo from the first of
// its four links that is set; an item without one brings the logo back, and with no logo either
// the panel keeps its picture. F5 gives the panel's place back to the paid and balance boxes.
TEST(TelaVenda, ThePhotoPanelShowsTheLogoOrTheItemsFirstPhoto)
{
    // Item 1 has no first link and only a blank in the second, which must count as not set, so the
    // third is its photo and the fourth must stay unused. Item 2 has no link at all.
    Loja loja("update param3 set param209='True';\n"
              "update produtos set linkfoto1=null,linkfoto2=' ',linkfoto3='f3.png',"
              "linkfoto4='f4.png' where codigo='1';\n"
              "update produtos set linkfoto1=null,linkfoto2=null,linkfoto3=null,linkfoto4=null "
              "where codigo='2'");
    const auto &inst = loja.caixa.inst;
    ASSERT_TRUE(QDir().mkpath(inst.arquivo("fotosprodutos")));
    // Each picture is one plain colour, so a single pixel is enough to tell which one is on the
    // panel.
    const auto imagem = [](const QString &arquivo, Qt::GlobalColor cor) {
        QImage i(8, 8, QImage::Format_RGB32);
        i.fill(cor);
        EXPECT_TRUE(i.save(arquivo)) << s(arquivo);
    };
    imagem(inst.arquivo("logopdv.bmp"), Qt::red);
    imagem(inst.arquivo("fotosprodutos/f3.png"), Qt::blue);
    imagem(inst.arquivo("fotosprodutos/f4.png"), Qt::green);
    auto tela = abretela();
    // Looks at the middle of the picture, where scaling can't change a plain colour. With no
    // picture it gives an invalid colour, which equals none of the expected ones.
    const auto mostra = [&] {
        const QImage i = tela->tfoto->pixmap().toImage();
        return i.isNull() ? QColor() : i.pixelColor(i.width() / 2, i.height() / 2);
    };
    EXPECT_TRUE(tela->pfoto->isVisible());
    EXPECT_FALSE(tela->p3->isVisible());
    EXPECT_EQ(mostra(), QColor(Qt::red));
    passa(*tela, "1");
    EXPECT_EQ(mostra(), QColor(Qt::blue));
    passa(*tela, "2");
    EXPECT_EQ(mostra(), QColor(Qt::red));
    // The item's photo is brought back first and the logo is deleted while it is shown. Item 2
    // then has neither photo nor logo, and the blue of item 1 has to remain.
    passa(*tela, "1");
    ASSERT_TRUE(QFile::remove(inst.arquivo("logopdv.bmp")));
    passa(*tela, "2");
    EXPECT_EQ(mostra(), QColor(Qt::blue));

    tecla(tela->tcodigo, Qt::Key_F5);
    EXPECT_FALSE(tela->pfoto->isVisible());
    EXPECT_TRUE(tela->p3->isVisible());
    EXPECT_TRUE(tela->p4->isVisible());
}

TEST(TelaVenda, ThemesPaintTheScreenAndAnUnknownNameOnlyItsBevels)
{
    Loja loja;
    auto tela = abretela();
    tela->corpadrao = QStringLiteral("BANDEIRA");
    tela->mudancadecor();
    EXPECT_EQ(fundo(tela->pgeral), QColor(0xFF, 0xFF, 0x00));
    EXPECT_EQ(tela->pvolume->corInicial(), QColor(0x00, 0x00, 0xFF));
    EXPECT_EQ(tela->pvolume->corFinal(), QColor(0x00, 0x00, 0x82));
    // This name is no known theme. The yellow set by the theme before it stays, and only the
    // frames change.
    tela->corpadrao = QStringLiteral("ROSA");
    tela->mudancadecor();
    EXPECT_EQ(fundo(tela->pgeral), QColor(0xFF, 0xFF, 0x00));
    EXPECT_EQ(tela->pnl_cupom->frameShape(), QFrame::NoFrame);
    // The items' grid: its paper and its grey text, as the store's tills always showed them.
    const struct
    {
        const char *tema;
        QColor fundo, texto;
    } grades[] = {{"PADRAO", QColor(0xFF, 0xFF, 0xDF), QColor(0x80, 0x80, 0x80)},
                  {"TURQUESA", QColor(0xFF, 0xFF, 0xF0), QColor(0x80, 0x80, 0x80)},
                  {"AZUL", QColor(0x00, 0x00, 0x82), QColor(0xFF, 0xFF, 0xFF)}};
    // The grid is checked apart from the panels because its colours come from other palette roles,
    // Base for the paper and Text for the writing.
    for (const auto &g : grades) {
        tela->corpadrao = QLatin1String(g.tema);
        tela->mudancadecor();
        EXPECT_EQ(tela->cupom->palette().color(QPalette::Base), g.fundo) << g.tema;
        EXPECT_EQ(tela->cupom->palette().color(QPalette::Text), g.texto) << g.tema;
    }
}

} // namespace

namespace {

// Reader settings shared by the tests below, each of which maps the port to a device of its own in
// portas.ini.
const char *leitorcom2 = "update param2 set portaleitor='COM2', velocidadeleitor='9600', "
                         "databitsleitor='8', controleleitor='NENHUM', paridadeleitor='NONE', "
                         "stopbitsleitor='1'";

TEST(TelaVenda, TheSerialReaderFeedsTheCodeFieldAndASecondSetUpSwitchesItOff)
{
    PseudoTerminal leitor;
    Loja loja(QString::fromLatin1(leitorcom2));
    loja.caixa.inst.escreve("portas.ini", "[PORTAS]\r\nCOM2=" + leitor.escravo() + "\r\n");
    auto tela = abretela();
    ASSERT_TRUE(tela->leitorserial->ativo()) << s(loja.caixa.textos().join('\n'));
    leitor.escreve("7890000010016\r");
    // The bytes arrive through the event loop, so the row is awaited and not read at once. The
    // carriage return at the end of the barcode is what completes the code, as Enter does on the
    // keyboard.
    EXPECT_TRUE(QTest::qWaitFor([] { return linhas("select * from pdv") == 1; }, 5000));
    EXPECT_EQ(valor("select codigobarra from pdv"), "7890000010016");
    EXPECT_EQ(valor("select codigoproduto from pdv"), "7890000010016");
    // On an open reader this call closes it instead of setting it up again. The handshake test
    // below relies on the same behaviour.
    tela->configuraleitor();
    EXPECT_FALSE(tela->leitorserial->ativo());
    EXPECT_TRUE(loja.caixa.textos().isEmpty());
}

// The line's flow as the open reader left it on the device: RTS/CTS, XON/XOFF.
std::pair<bool, bool> fluxodalinha(const QString &dispositivo)
{
    // The settings belong to the terminal and not to the descriptor, so a second opening sees what
    // the reader chose. O_NOCTTY keeps the device from becoming the process's controlling
    // terminal, and O_NONBLOCK keeps the opening from waiting for a carrier.
    const int fd = ::open(dispositivo.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    termios t{};
    const bool leu = fd >= 0 && tcgetattr(fd, &t) == 0;
    if (fd >= 0) ::close(fd);
    if (!leu) return {false, false};
    return {(t.c_cflag & CRTSCTS) != 0, (t.c_iflag & IXON) != 0};
}

TEST(TelaVenda, TheReaderOpensWithTheHandshakeItsSettingChooses)
{
    PseudoTerminal leitor;
    Loja loja(QString::fromLatin1(leitorcom2));
    loja.caixa.inst.escreve("portas.ini", "[PORTAS]\r\nCOM2=" + leitor.escravo() + "\r\n");
    auto tela = abretela();
    // The order of the cases matters: "?" names no handshake and expects the RTS/CTS left by the
    // case before it. The setting is also accepted in small letters with blanks around it.
    struct Caso
    {
        const char *controle;
        bool rtscts;
        bool xonxoff;
    };
    // A value of no handshake leaves the one the reader had.
    const Caso casos[] = {{"NENHUM", false, false}, {" xon/xoff ", false, true},
                          {"RTS/CTS", true, false}, {"?", true, false},
                          {"DTR/DSR", false, false}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.controle);
        // The reader has to be closed first, because a call on an open one only switches it off.
        // The call further down then opens it with the new setting.
        if (tela->leitorserial->ativo()) tela->configuraleitor();
        ASSERT_TRUE(gravabanco("update param2 set controleleitor=" +
                               quoted(QString::fromLatin1(c.controle))));
        // The setting was changed in the table behind the row already loaded, so the row is read
        // again before the reader is set up from it.
        geral->clientparam2.open(
            QStringLiteral("Select first 1 * from param2 where USUARIO='G' order by codigo"));
        tela->configuraleitor();
        ASSERT_TRUE(tela->leitorserial->ativo()) << s(loja.caixa.textos().join('\n'));
        EXPECT_EQ(fluxodalinha(leitor.escravo()), std::make_pair(c.rtscts, c.xonxoff));
    }
    EXPECT_TRUE(loja.caixa.textos().isEmpty());
}

TEST(TelaVenda, AReaderThatCannotBeSetUpIsReportedAndSellingGoesOn)
{
    // Two settings are wrong at once: the speed is not a number and the port leads to a device
    // that does not exist. Each failing step gives its own message, in order, and none stops the
    // screen from opening or selling.
    Loja loja(QString::fromLatin1(leitorcom2) +
              "; update param2 set velocidadeleitor='rapida', portaleitor='COM9'");
    loja.caixa.inst.escreve("portas.ini", "[PORTAS]\r\nCOM9=c:\\duvela\\naoexiste\r\n");
    auto tela = abretela();
    EXPECT_FALSE(tela->leitorserial->ativo());
    EXPECT_EQ(loja.caixa.textos(),
              QStringList({"Erro no leitor de codigos de barras (Baud/Data)",
                           "Erro no leitor de codigos de barras (Ativação)",
                           "Não consegui abrir o leitor de códigos de barras"}));
    passa(*tela, "1");
    EXPECT_EQ(linhas("select * from pdv"), 1);
}

} // namespace

namespace {

TEST(TelaVenda, TheDialogsItemEntryOpensGiveThePriceUnitSerialAndBuyer)
{
    // One case per dialog that item entry may open. The answer plays the operator inside the
    // dialog, and confere looks at the recorded row afterwards. Where the form is null no dialog
    // is expected, and the price has to come from the settings alone.
    struct Caso
    {
        const char *nome;
        const char *ajuste;
        const char *formulario;
        std::function<int(QDialog &)> resposta;
        std::function<void(Tfbalcora1 &)> confere;
    };
    const Caso casos[] = {
        {"discount", "update produtos set abredesconto='SIM', descontomaximo=10 where codigo='1'",
         "Tfdespdv",
         [](QDialog &d) {
             // The dialog receives the product's price and its limit of 10 per cent. 17,01 is just
             // that limit, 18,90 - 1,89, and the three columns checked afterwards keep the price
             // sold, the original price and the difference.
             auto &f = static_cast<Tfdespdv &>(d);
             EXPECT_EQ(f.precopdv, m("18,90"));
             EXPECT_EQ(f.descontomaximopdv, m("10"));
             f.precofinal = m("17,01");
             return 1;
         },
         [](Tfbalcora1 &) {
             EXPECT_EQ(valor("select precovenda from pdv"), "17,01");
             EXPECT_EQ(valor("select prvendaoriginal from pdv"), "18,9");
             EXPECT_EQ(valor("select descontodoitem from pdv"), "1,89");
         }},
        {"serial",
         "update param2 set param71='TRUE'; update produtos set digitanserie='SIM' "
         "where codigo='1'",
         "Tfserie",
         [](QDialog &d) {
             static_cast<Tfserie &>(d).tserie->setText(QStringLiteral("SN-123"));
             d.done(1);
             return 1;
         },
         [](Tfbalcora1 &) { EXPECT_EQ(valor("select nserie from pdv"), "SN-123"); }},
        {"unit",
         "update param set param3='TRUE'; update produtos set unidade_conversao='CX', "
         "conversao_preco=12 where codigo='1'",
         "Tfcapunidadepdv",
         [](QDialog &d) {
             auto &f = static_cast<Tfcapunidadepdv &>(d);
             EXPECT_EQ(f.grade->item(0, 0)->text(), "UN");
             EXPECT_EQ(f.grade->item(1, 0)->text(), "CX");
             // Row 1 is the conversion unit. One CX holds 12, so the price becomes 18,90 x 12 =
             // 226,80, and the row is recorded in that unit.
             f.grade->setCurrentCell(1, 0);
             f.confirma();
             return 1;
         },
         [](Tfbalcora1 &) {
             EXPECT_EQ(valor("select unidade from pdv"), "CX");
             EXPECT_EQ(valor("select unidade_convertida from pdv"), "CX");
             EXPECT_EQ(valor("select precovenda from pdv"), "226,8");
         }},
        {"price table",
         "update param2 set param191='TRUE'; insert into tprecos(codigo,tabela) "
         "values(2,'ATACADO'); insert into outrosp(codigo,codigoproduto,"
         "codigotabela,prvenda) values(1,'1',2,15.5)",
         "Tfoutrosp",
         [](QDialog &d) {
             auto &f = static_cast<Tfoutrosp &>(d);
             EXPECT_TRUE(f.pesquisa.endsWith("where PRODUTOS.codigo='1'"));
             f.codigotabela = 2;
             return 1;
         },
         [](Tfbalcora1 &) { EXPECT_EQ(valor("select precovenda from pdv"), "15,5"); }},
        {"seller's table",
         "update param2 set param153='TRUE'; update vendedor set "
         "codigotabela=2 where codigo=1; insert into outrosp(codigo,"
         "codigoproduto,codigotabela,prvenda) values(1,'1',2,16.25)",
         nullptr, nullptr,
         [](Tfbalcora1 &tela) {
             // The table comes from the seller's own row and gives the price without asking, and
             // the screen keeps its code in tabelafixavendedor.
             EXPECT_EQ(valor("select precovenda from pdv"), "16,25");
             EXPECT_EQ(tela.tabelafixavendedor, 2);
         }},
        {"buyer", "update param2 set param91='TRUE'", "Tfpaf4",
         [](QDialog &d) {
             auto &f = static_cast<Tfpaf4 &>(d);
             f.comprador.cpfgeral = QStringLiteral("111.222.333-96");
             f.comprador.codigocliente = QStringLiteral("7");
             f.devolveu = true;
             return 1;
         },
         [](Tfbalcora1 &tela) {
             EXPECT_EQ(s(tela.cpfgeral), "111.222.333-96");
             // A second item shows that the buyer's data stay with the sale. The dialog count
             // checked at the end of the loop must still be 1, so he is not asked for again.
             passa(tela, "4");
             EXPECT_EQ(valor("select cpfcnpj from pdv where nitem=2"), "111.222.333-96");
             EXPECT_EQ(valor("select cliente from pdv where nitem=2"), "7");
         }},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        Loja loja(QString::fromUtf8(c.ajuste));
        if (c.formulario) loja.caixa.respostas[c.formulario] = c.resposta;
        auto tela = abretela();
        passa(*tela, "1");
        // Stops the case here if the item was refused, printing the messages as the reason. The
        // checks in confere query pdv without a condition and need exactly this one row.
        ASSERT_EQ(linhas("select * from pdv"), 1) << s(loja.caixa.textos().join('\n'));
        c.confere(*tela);
        if (c.formulario) {
            EXPECT_EQ(loja.caixa.mostrou(c.formulario), 1);
        }
    }
}

TEST(TelaVenda, TheShowRestoresThePauseAndPreparesTheTill)
{
    Loja loja("update flags set pausa='SIM';\n"
              "insert into fec_saidas(numero,data) values(600,'2024-03-01');\n"
              "insert into formas(codigo,tipo) values(2,'CARTAO DE CREDITO');\n"
              "insert into formas(codigo,tipo) values(3,'CARTAO DE DEBITO');\n"
              "insert into formas(codigo,tipo) values(4,'PIX');\n"
              "insert into formas(codigo,tipo) values(15,'CREDIARIO DA LOJA 15')");
    auto tela = abretela();
    // The pause is kept in the database and so survives a restart: the new screen opens paused,
    // and a code passed to it is ignored without a row.
    EXPECT_TRUE(tela->pausatudo);
    EXPECT_EQ(s(tela->mensagem->text()), "Caixa em pausa");
    passa(*tela, "1");
    EXPECT_EQ(linhas("select * from pdv"), 0);
    EXPECT_EQ(valor("select sinctrafego from fec_saidas where numero=600"), "SIM");
    EXPECT_EQ(apoio::letexto(loja.caixa.inst.arquivo("pdv1.tmp")).trimmed().toStdString(), "ECF");
    // The four methods inserted above and the one already in the store, listed by code with three
    // digits, so that 15 comes last.
    ASSERT_EQ(tela->listamostra->count(), 5);
    EXPECT_EQ(s(tela->listamostra->item(0)->text()), "001) DINHEIRO");
    EXPECT_EQ(s(tela->listamostra->item(4)->text()), "015) CREDIARIO DA LOJA 15");
    EXPECT_EQ(tela->listamostra->geometry().top(), tela->cupom->geometry().top() + 2);
}

// The seller typed by code (PARAM94 with PARAM94_1) is one the store still has: a deactivated
// seller is refused, and so is one of another store (the authorisation prompt's own list), and
// neither the sale nor his discount limit is his.
TEST(TelaVenda, ADeactivatedSellerTypedByCodeIsRefused)
{
    // The column is read against its name: ativo holding 'true' marks a seller as deactivated. In
    // the second case seller 2 is tied to store 7, which is not this one, while seller 1 has no
    // such tie and is still accepted.
    const struct
    {
        const char *nome;
        QString ajuste;
        QString recusa;
    } casos[] = {
        {"deactivated", QStringLiteral("update vendedor set ativo='true' where codigo=2"),
         QStringLiteral("Vendedor(a) desativado(a)")},
        {"another store's",
         QStringLiteral("-- pode falhar\ncreate table vendedor_lojas (codvendedor integer, "
                        "codloja integer);\ninsert into vendedor_lojas (id, codvendedor, codloja) "
                        "values (1, 2, 7)"),
         QStringLiteral("Vendedor não encontrado, identifique-o corretamente")},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        Loja loja("-- pode falhar\nalter table vendedor add ativo varchar(5);\n" + c.ajuste);
        // Made here by hand because the request for the seller has to be set before the show,
        // which then opens with that question.
        auto tela = std::make_unique<Tfbalcora1>();
        tela->abrevendedortecla = true;
        tela->tvendedor = 0;
        tela->show();
        segue();
        passa(*tela, "2");
        EXPECT_EQ(loja.caixa.textos(), QStringList{c.recusa});
        // The screen goes on asking, so the 1 passed next is again read as a seller's code and not
        // as a product.
        EXPECT_TRUE(tela->abrevendedortecla);
        EXPECT_EQ(tela->tvendedor, 0);
        EXPECT_EQ(s(tela->mensagem->text()), "Identifique o vendedor");
        passa(*tela, "1");
        EXPECT_FALSE(tela->abrevendedortecla);
        EXPECT_EQ(tela->tvendedor, 1);
    }
}

TEST(TelaVenda, TheSellerIsIdentifiedFirstWhenAskedAndADeactivatedProductLocks)
{
    // As with the sellers, 'TRUE' in ativo means that the product is deactivated.
    Loja loja("update produtos set ativo='TRUE' where codigo='3'");
    auto tela = std::make_unique<Tfbalcora1>();
    tela->abrevendedortecla = true;
    tela->show();
    segue();
    EXPECT_EQ(s(tela->mensagem->text()), "Identifique o vendedor");
    passa(*tela, "99");
    EXPECT_EQ(loja.caixa.textos().last().toStdString(),
              "Vendedor não encontrado, identifique-o corretamente");
    EXPECT_TRUE(tela->abrevendedortecla);
    // Seller and products are typed into the same field. Once the seller is accepted the request
    // is off, and the next code is looked up as a product.
    passa(*tela, "2");
    EXPECT_FALSE(tela->abrevendedortecla);
    EXPECT_EQ(tela->tvendedor, 2);
    EXPECT_EQ(s(tela->atendente->text()), "Atendente: 2 - GERENTE DEMONSTRACAO");
    EXPECT_EQ(s(tela->mensagem->text()), "Passe o produto");

    passa(*tela, "3");
    EXPECT_TRUE(tela->paratudo);
    EXPECT_EQ(s(tela->mensagem->text()), "Produto Desativado");
    EXPECT_EQ(linhas("select * from pdv"), 0);
}

} // namespace

namespace {

TEST(TelaVenda, AReferenceNamesItsProductWhenReferencesAreOn)
{
    Loja loja("update param set param60='True';\n"
              "update produtos set referencia='CF-500' where codigo='1'");
    auto tela = abretela();
    // The reference is stored in capitals and typed in small letters, and still matches. The row
    // is recorded under the product's own code 1, not under the reference.
    passa(*tela, "cf-500");
    EXPECT_EQ(valor("select codigoproduto from pdv"), "1");
    EXPECT_EQ(valor("select descricao from pdv"), "CAFE TORRADO 500G ");

    // a code with letters or signs finds nothing, never the product its digits would name
    for (const char *codigo : {"1; delete from produtos", "$ 5", "5A"}) {
        // A code that is not found locks the screen, so from the second round on F8 is needed
        // before the next one can be typed.
        tecla(tela->tcodigo, Qt::Key_F8);
        passa(*tela, QString::fromUtf8(codigo));
        EXPECT_EQ(s(tela->mensagem->text()), "PRODUTO NÃO ENCONTRADO") << codigo;
        EXPECT_EQ(linhas("select * from pdv"), 1) << codigo;
    }
    tecla(tela->tcodigo, Qt::Key_F8);
    // Blanks around a code are dropped, unlike signs and letters within it, so this one sells
    // product 5.
    passa(*tela, " 5 ");
    EXPECT_EQ(linhas("select * from pdv where codigoproduto='5'"), 1);
}

} // namespace
