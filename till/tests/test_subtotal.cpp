// F5 on the sale screen: the subtotal block, the sale's discount, the buyer's document above a
// value and the hand-over to the payment entry.
#include "apoiocashback.h"
#include "apoiovenda.h"
#include "core/upega.h"
#include "core/widgets/evnumedit.h"
#include "saledialogs/ucorca.h"
#include "saledialogs/updv3.h"
#include "testsupport/leituraquefalha.h"

#include <QLabel>
#include <deque>
#include <functional>

using namespace apoiovenda;
using apoiocashback::Plataforma;

namespace {

// The grid row whose description column holds that text, -1 when none does.
int linhacom(const Tfbalcora1 &tela, const QString &texto)
{
    // Looks at the first 60 rows from the top and wants the whole cell equal, blanks included.
    // With a repeated text the topmost row wins. The arguments of celula are column, then row.
    for (int l = 0; l < 60; ++l)
        if (tela.cupom->celula(2, l) == texto) return l;
    return -1;
}

TEST(Subtotal, F5WithTheDiscountAskedWritesItOnTheGridAndTakesItOffTheAmountDue)
{
    Loja loja(QStringLiteral("update param2 set param75='True', param75_1='False'"));
    int pedidos = 0;
    // Stands in for the discount dialog: it writes the discount straight into the sale and returns
    // 1 as a confirmation would, so the dialog's own checks do not run here.
    loja.caixa.respostas["Tfpdv3"] = [&](QDialog &d) {
        auto &f = static_cast<Tfpdv3 &>(d);
        ++pedidos;
        EXPECT_EQ(s(f.tipoacredes), "DESCONTO");
        // The dialog must be given the whole sale: 18,90 for the first item and 27,50 for the
        // second make 46,40, and 4,40 off leaves the 42,00 expected below.
        EXPECT_EQ(f.totalcalculo, m("46,40"));
        f.venda.tdesconto = m("4,40");
        return 1;
    };
    auto tela = abretela();
    passa(*tela, "1");
    passa(*tela, "7890000010023");
    tecla(tela->tcodigo, Qt::Key_F5);

    EXPECT_EQ(pedidos, 1);
    EXPECT_EQ(tela->tdesconto, m("4,40"));
    EXPECT_EQ(tela->totalapagar, m("42,00"));
    EXPECT_EQ(s(tela->totalpagar->text()), "42,00");
    EXPECT_EQ(s(tela->acompanha), "PAGAR");
    EXPECT_TRUE(tela->fechando);
    EXPECT_TRUE(tela->tcodigopagamento->isVisible());

    const int sub = linhacom(*tela, QStringLiteral("SUB-TOTAL"));
    const int des = linhacom(*tela, QStringLiteral("Desconto (-)"));
    // The subtotal may stand on ultimalinha itself or lower, but not above it, where it would
    // overwrite the items. The ASSERTs also rule out -1 before the rows are used as indexes.
    ASSERT_GT(sub, tela->ultimalinha - 1);
    ASSERT_GT(des, sub);
    EXPECT_EQ(s(tela->cupom->celula(3, sub)), "46,40");
    // The discount's cell is compared with its eight leading blanks, while the subtotal's has
    // none. Tests that care only about the figure trim the cell first.
    EXPECT_EQ(s(tela->cupom->celula(3, des)), "        4,40");
    EXPECT_EQ(linhacom(*tela, QStringLiteral("Acréscimos (+)")), -1);

    // F5 again while closing does nothing: no second dialog, no second discount row.
    tecla(tela->tcodigo, Qt::Key_F5);
    EXPECT_EQ(pedidos, 1);
    EXPECT_EQ(tela->totalapagar, m("42,00"));
}

TEST(Subtotal, TheDiscountIsNotAskedWhenTheCodeFieldKeyTakesItOrOneIsSet)
{
    // With param75_1 also 'True' the discount belongs to the key in the code field, so F5 goes
    // straight to payment. The empty mostrados at the end proves that no dialog of any kind came
    // up.
    Loja loja(QStringLiteral("update param2 set param75='True', param75_1='True'"));
    auto tela = abretela();
    passa(*tela, "1");
    tecla(tela->tcodigo, Qt::Key_F5);
    EXPECT_EQ(s(tela->acompanha), "PAGAR");
    EXPECT_EQ(linhacom(*tela, QStringLiteral("Desconto (-)")), -1);
    EXPECT_EQ(tela->totalapagar, m("18,90"));
    EXPECT_TRUE(loja.caixa.mostrados.empty());
}

TEST(Subtotal, ADiscountSetEarlierOrAPromotionsGoesOnTheGridUnderTheSurchargesWithoutAsking)
{
    struct Caso
    {
        // The first field is the setting, the next three are the amounts present before F5, and
        // the last two are what F5 must leave.
        const char *param75_1, *antes, *promocao, *frete, *desconto, *total;
    };
    // A discount taken before F5 stands; a promotion's replaces it; the freight of a pre-sale
    // is a surcharge, its row above the discount's.
    for (const Caso &c : {Caso{"False", "2", "0", "0", "2,00", "16,90"},
                          Caso{"True", "2", "3", "1,50", "3,00", "17,40"},
                          Caso{"False", "0", "3", "0", "3,00", "15,90"}}) {
        SCOPED_TRACE(std::string(c.param75_1) + " " + c.antes + " " + c.promocao);
        Loja loja(QStringLiteral("update param2 set param75='True', param75_1='%1'")
                      .arg(QLatin1String(c.param75_1)));
        int pedidos = 0;
        // Registered only to count. Even where param75_1 is 'False', which otherwise makes F5 ask,
        // a discount already present must keep the dialog away.
        loja.caixa.respostas["Tfpdv3"] = [&](QDialog &) {
            ++pedidos;
            return 0;
        };
        auto tela = abretela();
        passa(*tela, "1");
        // The amounts are put straight into the screen's fields, so the test needs neither a real
        // promotion nor a pre-sale to reach this state.
        tela->tdesconto = m(c.antes);
        tela->transportadescontoacumulado = m(c.promocao);
        tela->tgeralfrete = m(c.frete);
        tecla(tela->tcodigo, Qt::Key_F5);
        EXPECT_EQ(pedidos, 0);
        EXPECT_EQ(s(tela->acompanha), "PAGAR");
        EXPECT_EQ(tela->tdesconto, m(c.desconto));
        EXPECT_EQ(tela->totalapagar, m(c.total));
        EXPECT_EQ(s(tela->totalpagar->text()), c.total);
        const int sub = linhacom(*tela, QStringLiteral("SUB-TOTAL"));
        const int acr = linhacom(*tela, QStringLiteral("Acréscimos (+)"));
        const int des = linhacom(*tela, QStringLiteral("Desconto (-)"));
        ASSERT_GT(des, sub);
        EXPECT_EQ(s(tela->cupom->celula(3, des).trimmed()), c.desconto);
        // The freight's row must lie between the subtotal and the discount. With no freight there
        // must be no such row at all, not one showing zero.
        if (m(c.frete) > Money()) {
            ASSERT_GT(acr, sub);
            EXPECT_LT(acr, des);
            EXPECT_EQ(s(tela->cupom->celula(3, acr)), "        1,50");
        } else {
            EXPECT_EQ(acr, -1);
        }
    }
}

// A discount taken with the D key was held against the seller's limit on the sale as it was
// then. Items cancelled since make it a larger share: F5 drops it and asks it again on the sale
// as it stands, where the limit refuses what it no longer allows.
TEST(Subtotal, ADiscountOnASaleThatFellSinceIsAskedAgainAgainstTheLimit)
{
    // Both items cost 50 and the seller may give 10 %, so 10,00 is just allowed on 100,00 and is
    // too much on the 50,00 left later.
    Loja loja(QStringLiteral("update param2 set param75='True', param75_1='True';\n"
                             "update vendedor set desconto_autorizado=10 where codigo=1;\n"
                             "update produtos set prvendapdv=50 where codigo in ('1','3')"));
    loja.caixa.vendedor(2); // the manager cancels the item
    // Answers the question for the item to cancel with the second one.
    loja.caixa.respostas["Tfpega"] = [](QDialog &d) {
        static_cast<Tfpega &>(d).resultado = QStringLiteral("2");
        return 1;
    };
    // Collects the total the dialog is given at each opening: 100 when the D key asks, 50 when F5
    // asks again.
    std::vector<Money> bases;
    loja.caixa.respostas["Tfpdv3"] = [&](QDialog &d) {
        auto &f = static_cast<Tfpdv3 &>(d);
        bases.push_back(f.totalcalculo);
        // The real dialog is shown and its own confirm handler runs, so the seller's limit is
        // really tested. A refusal leaves it visible, and it is then closed by its exit; result()
        // tells the caller which way it ended.
        f.show();
        f.tdesconto->setValue(m("10"));
        f.bconfirmaClick();
        if (f.isVisible()) f.bsaiClick();
        return f.result();
    };
    auto tela = abretela();
    passa(*tela, "1");
    passa(*tela, "3");
    loja.caixa.roteiro.responde(true); // "Confirma o desconto de: 10,00 ?"
    tecla(tela->tcodigo, Qt::Key_D);
    ASSERT_EQ(tela->tdesconto, m("10"));
    tecla(tela->tcodigo, Qt::Key_F7);
    // One row left shows that the cancellation went through. Otherwise F5 would have no reason to
    // drop the discount.
    ASSERT_EQ(linhas("select * from pdv"), 1);

    loja.caixa.roteiro.responde(false); // no manager's release for 20 %
    tecla(tela->tcodigo, Qt::Key_F5);

    // A second entry proves that F5 asked again, and its value that it asked on the reduced sale.
    EXPECT_EQ(bases, (std::vector<Money>{m("100"), m("50")}));
    const QStringList textos = loja.caixa.textos();
    EXPECT_TRUE(textos.contains("O total da venda diminuiu depois do desconto de 10,00, que foi "
                                "retirado. Informe o desconto novamente."))
        << s(textos.join('|'));
    EXPECT_TRUE(tela->tdesconto.isZero());
    EXPECT_EQ(tela->totalapagar, m("50"));
    // The discount must go from the stored rows as well as from the screen, as a sale taken back
    // later gets its discount from them.
    EXPECT_EQ(valor("select max(desconto) from pdv"), "0");
    // The refused discount does not hold the sale back: F5 still goes on to payment, with the full
    // 50 due.
    EXPECT_EQ(s(tela->acompanha), "PAGAR");
}

// Whatever gave the sale its discount (the dialog at F5, the key D, a pre-sale, a sale taken
// back after a stop, the platform's coupon), items cancelled before F5 leave it a larger share
// of the sale than anyone gave: F5 drops it, says so and asks it again on the sale as it
// stands, where the seller's 10 % holds. The coupon keeps the platform's rules: it goes back
// once the sale falls under it.
TEST(Subtotal, ADiscountWhateverGaveItIsHeldOnTheFinalFiguresAtF5)
{
    // The amount is part of the text, so it fits only the cases that begin with a discount of
    // 10,00.
    const QString diminuiu =
        QStringLiteral("O total da venda diminuiu depois do desconto de "
                       "10,00, que foi retirado. Informe o desconto novamente.");
    struct Caso
    {
        const char *nome;
        const char *param75_1;
        // the sale up to its cancellations, on a screen ready for F5; the platform, when it
        // needs one, made in the holder given
        std::function<std::unique_ptr<Tfbalcora1>(Loja &, std::unique_ptr<Plataforma> &)> venda;
        QString aviso; // what F5 tells, empty for nothing
        const char *desconto, *total;
        // the discounts typed in the dialog, in turn: 10,00 as the sale begins (where the
        // dialog gives it), 5,00 when it is asked again
        std::vector<const char *> digitados = {"10", "5"};
    };
    // The common start of several cases: two items at 50, which make 100.
    const auto dois = [] {
        auto tela = abretela();
        passa(*tela, "1");
        passa(*tela, "3");
        return tela;
    };
    const Caso casos[] = {
        {"the dialog at F5, then F8",
         "False",
         [&dois](Loja &, std::unique_ptr<Plataforma> &) {
             // F5 has moved entry to the payment field, so F8 is pressed there, and F7 in the code
             // field again once F8 has led back. This case expects no notice that the discount was
             // removed, yet the dialog must ask again: 5 on the remaining 50 is exactly 10 %,
             // leaving 45.
             auto tela = dois();
             tecla(tela->tcodigo, Qt::Key_F5);
             EXPECT_EQ(tela->tdesconto, m("10"));
             tecla(tela->tcodigopagamento, Qt::Key_F8);
             tecla(tela->tcodigo, Qt::Key_F7);
             return tela;
         },
         {},
         "5",
         "45"},
        {"the key D", "True",
         [&dois](Loja &, std::unique_ptr<Plataforma> &) {
             // Here the discount comes before any closing, so F5 meets it already set and must
             // announce that it was taken away.
             auto tela = dois();
             tecla(tela->tcodigo, Qt::Key_D);
             tecla(tela->tcodigo, Qt::Key_F7);
             return tela;
         },
         diminuiu, "5", "45"},
        {"a pre-sale",
         "True",
         [](Loja &loja, std::unique_ptr<Plataforma> &) {
             // A pre-sale of two items at 50 with 10 off, written straight to the database. Its
             // discount does not pass through the dialog, so this case types only the 5.
             EXPECT_TRUE(gravabanco(
                 "insert into fecorca(numero,nome,vendedor,desconto,codloja,data) values(77,"
                 "'CLIENTE',1,10,1,current_date)"));
             for (const char *item : {"1", "3"})
                 EXPECT_TRUE(
                     gravabanco("insert into orcamento(id,numero,codigo_produto,descricao,unidade,"
                                "quantidade,preco_venda,vendedor) values(" +
                                QLatin1String(item) + ",77,'" + QLatin1String(item) +
                                "','PRODUTO','UN',1,50,1)"));
             // Types the number into the real dialog and confirms with Return, so the sale is
             // loaded by the program's own path.
             loja.caixa.respostas["Tfcorca"] = [](QDialog &d) {
                 auto &f = static_cast<Tfcorca &>(d);
                 QTest::keyClicks(f.tnumero, QStringLiteral("77"));
                 QTest::keyClick(f.tnumero, Qt::Key_Return);
                 return f.result();
             };
             auto tela = abretela();
             tecla(tela->tcodigo, Qt::Key_F4);
             EXPECT_EQ(tela->tdesconto, m("10"));
             EXPECT_EQ(tela->tsubtotal, m("100"));
             tecla(tela->tcodigo, Qt::Key_F7);
             return tela;
         },
         diminuiu,
         "5",
         "45",
         {"5"}},
        {"a sale taken back after a stop, its rows carrying the key D's discount", "True",
         [&dois](Loja &, std::unique_ptr<Plataforma> &) {
             // Destroying the screen with the sale still open plays the stop; the new screen must
             // find the sale and its 10,00 by itself. With the first item cancelled, 50 + 5,49
             // remain, and 5 off gives the 50,49 expected.
             auto tela = dois();
             tecla(tela->tcodigo, Qt::Key_D);
             passa(*tela, "4");
             tela.reset();
             auto depois = abretela();
             EXPECT_EQ(depois->tdesconto, m("10"));
             tecla(depois->tcodigo, Qt::Key_F7);
             return depois;
         },
         diminuiu, "5", "50,49"},
        {"the platform's coupon",
         "True",
         [](Loja &loja, std::unique_ptr<Plataforma> &plataforma) {
             // The platform is made in the caller's holder because it is still needed at F5, after
             // this function has returned.
             plataforma = std::make_unique<Plataforma>(loja);
             auto tela = abretela();
             for (const char *codigo : {"1", "3", "4"})
                 passa(*tela, codigo);
             tela->codigocliente = QStringLiteral("77");
             tecla(tela->tcodigo, Qt::Key_I, Qt::ControlModifier);
             // The three items make 105,49, which bears a coupon of 30. Once both items at 50 are
             // cancelled, 5,49 remains, less than the coupon, so F5 must drop it and leave the
             // full 5,49 due.
             EXPECT_EQ(tela->tdescontozulpa, m("30"));
             tecla(tela->tcodigo, Qt::Key_F7);
             tecla(tela->tcodigo, Qt::Key_F7);
             return tela;
         },
         QStringLiteral("Desconto não pode ser maior do que a venda"),
         "0",
         "5,49",
         {}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        Loja loja("update param2 set param75='True', param75_1='" + QLatin1String(c.param75_1) +
                  "';\nupdate vendedor set desconto_autorizado=10 where codigo=1;\n"
                  "update produtos set prvendapdv=50 where codigo in ('1','3')");
        loja.caixa.vendedor(2); // the manager cancels the items
        // The numbers to cancel, in order: the first F7 takes item 1, the second item 2. A case
        // may press F7 at most twice, as front() on an empty deque is undefined. The handler keeps
        // its own share of the queue, so the two cannot part.
        auto cancela = std::make_shared<std::deque<QString>>(std::deque<QString>{"1", "2"});
        loja.caixa.respostas["Tfpega"] = [cancela](QDialog &d) {
            static_cast<Tfpega &>(d).resultado = cancela->front();
            cancela->pop_front();
            return 1;
        };
        // Shared with the handler in the same way, but also looked at after F5: it must then be
        // empty.
        auto descontos =
            std::make_shared<std::deque<const char *>>(c.digitados.begin(), c.digitados.end());
        loja.caixa.respostas["Tfpdv3"] = [descontos, &loja](QDialog &d) {
            auto &f = static_cast<Tfpdv3 &>(d);
            f.show();
            // An opening beyond those planned is recorded as a failure and left with 0, without
            // touching the empty queue. For the coupon, whose list is empty, that means the dialog
            // may not open at all.
            EXPECT_FALSE(descontos->empty());
            if (descontos->empty()) return 0;
            // Queued afresh at each opening and before the confirm handler runs, since that
            // handler is what asks.
            loja.caixa.roteiro.responde(true); // "Confirma o desconto de: ... ?"
            f.tdesconto->setValue(m(descontos->front()));
            descontos->pop_front();
            f.bconfirmaClick();
            if (f.isVisible()) f.bsaiClick();
            return f.result();
        };
        // Declared before the screen, so it is destroyed after it and is there for as long as the
        // screen lives.
        std::unique_ptr<Plataforma> plataforma;
        auto tela = c.venda(loja, plataforma);
        ASSERT_TRUE(tela);
        // Messages from building the sale are already in the list. Remembering its length keeps
        // the checks to what F5 itself says.
        const qsizetype antes = loja.caixa.textos().size();
        tecla(tela->tcodigo, Qt::Key_F5);
        const QStringList textos = loja.caixa.textos().mid(antes);
        if (c.aviso.isEmpty())
            EXPECT_FALSE(textos.contains(diminuiu)) << s(textos.join('|'));
        else
            EXPECT_TRUE(textos.contains(c.aviso)) << s(textos.join('|'));
        EXPECT_EQ(s(tela->acompanha), "PAGAR");
        EXPECT_EQ(t(tela->tdesconto), t(m(c.desconto)));
        EXPECT_EQ(t(tela->totalapagar), t(m(c.total)));
        // A discount still queued would mean that F5 did not ask again, even if the totals
        // happened to agree.
        EXPECT_TRUE(descontos->empty());
    }
}

TEST(Subtotal, AnEmptySaleIsRefusedAndStaysInItemEntry)
{
    Loja loja;
    auto tela = abretela();
    tecla(tela->tcodigo, Qt::Key_F5);
    // The whole list is compared, so F5 must give this one refusal and nothing more.
    EXPECT_EQ(loja.caixa.textos(),
              QStringList{"Cupom NFC-e ainda não pode ser fechado\rporque não existem ítens"});
    EXPECT_NE(s(tela->acompanha), "PAGAR");
    EXPECT_FALSE(tela->fechando);
    EXPECT_EQ(linhacom(*tela, QStringLiteral("SUB-TOTAL")), -1);
}

// Items whose sums cannot be read are not a sale without items: F5 and F11 say the sums failed
// and leave the sale as it was, in item entry.
TEST(Subtotal, ASaleWhoseItemsCannotBeSummedIsNeitherClosedNorCancelled)
{
    Loja loja;
    loja.caixa.vendedor(2);
    auto tela = abretela();
    passa(*tela, "1");
    const int numero = tela->tnumero;
    for (const Qt::Key k : {Qt::Key_F5, Qt::Key_F11}) {
        {
            // Makes reads whose SQL holds this text fail for as long as the object lives. The
            // inner braces end that before the checks, which read the database themselves.
            LeituraQueFalha falha(QStringLiteral("as totalitempromocao"));
            tecla(tela->tcodigo, k);
            // Proves that the key really ran into the failing read. If the query's text changed,
            // the failure would no longer bite, and this line would tell.
            EXPECT_GT(falha.falhas(), 0);
        }
        ASSERT_FALSE(loja.caixa.textos().isEmpty());
        EXPECT_TRUE(loja.caixa.textos().back().startsWith(
            "Não foi possível somar os itens da venda: "))
            << s(loja.caixa.textos().join(u'|'));
        EXPECT_NE(s(tela->acompanha), "PAGAR");
        EXPECT_FALSE(tela->fechando);
        EXPECT_EQ(linhacom(*tela, QStringLiteral("SUB-TOTAL")), -1);
        // The sale's row must still be there under the same number. F11 is the telling case:
        // taking the failed sum for an empty sale could lose it.
        EXPECT_EQ(linhas("select * from pdv where numero=" + QString::number(numero)), 1);
        EXPECT_TRUE(tela->isVisible());
    }
}

TEST(Subtotal, TheBuyersDocumentIsDemandedFromTenThousandOrTheStoresOwnThreshold)
{
    struct Caso
    {
        // The first field is the store's own threshold, where 0 means that only the general ten
        // thousand counts; then the two prices and whether the document is asked for.
        const char *acimade, *preco1, *preco2;
        bool pede;
    };
    // Both thresholds include their own value: 5000 + 5000 asks and 9999,99 does not; with 500
    // set, 250 + 250 asks and 499,99 does not. The last case, 9999,99 with 500 set, shows that the
    // lower threshold is the one that counts.
    for (const Caso &c : {Caso{"0", "5000", "5000", true}, Caso{"0", "5000", "4999.99", false},
                          Caso{"500", "250", "249.99", false}, Caso{"500", "250", "250", true},
                          Caso{"500", "5000", "4999.99", true}}) {
        SCOPED_TRACE(std::string(c.acimade) + " " + c.preco1 + " " + c.preco2);
        Loja loja(
            QStringLiteral("update param2 set abrecpfacimade=%1; "
                           "update produtos set prvendapdv=%2 where codigo='1'; "
                           "update produtos set prvendapdv=%3 where codigo='2'")
                .arg(QLatin1String(c.acimade), QLatin1String(c.preco1), QLatin1String(c.preco2)));
        int perguntas = 0;
        // Returns 0, as when the buyer's document is not given. F5 must then stop before closing:
        // no subtotal row, and "Continue" as the message.
        loja.caixa.respostas["Tfpaf4"] = [&](QDialog &) {
            ++perguntas;
            return 0;
        };
        auto tela = abretela();
        passa(*tela, "1");
        passa(*tela, "2");
        tecla(tela->tcodigo, Qt::Key_F5);
        EXPECT_EQ(perguntas, c.pede ? 1 : 0);
        if (c.pede) {
            EXPECT_EQ(s(tela->mensagem->text()), "Continue");
            EXPECT_FALSE(tela->fechando);
            EXPECT_EQ(linhacom(*tela, QStringLiteral("SUB-TOTAL")), -1);
        } else {
            EXPECT_EQ(s(tela->acompanha), "PAGAR");
        }
    }
}

TEST(Subtotal, ThePlatformsPercentageIsCutToCentsOnTheItemsThatAllowADiscount)
{
    struct Caso
    {
        const char *regra, *percentual, *desconto;
    };
    // 10 % of 100,00 of which 30,00 admit no discount: 7,00 under the items rule, 10,00 on
    // the whole sale otherwise; 6,66 % of 10,00 is 0,666, cut to 0,66.
    for (const Caso &c : {Caso{"ITENSPERMITEMDESCONTO", "10", "7,00"}, Caso{"", "10", "10,00"},
                          Caso{"ITENSPERMITEMDESCONTO", "6,66", "0,66"}}) {
        SCOPED_TRACE(std::string(c.regra) + " " + c.percentual);
        // The case of 6,66 % uses a single item at 10. The others use 70 that allows a discount
        // and 30 that does not.
        const bool pequena = QLatin1String(c.percentual) == QLatin1String("6,66");
        Loja loja(pequena ? QStringLiteral("update produtos set prvendapdv=10 where codigo='1'")
                          : QStringLiteral("update produtos set prvendapdv=70 where codigo='1'; "
                                           "update produtos set prvendapdv=30, "
                                           "permitedesconto='NAO' where codigo='2'"));
        auto tela = abretela();
        passa(*tela, "1");
        if (!pequena) passa(*tela, "2");
        if (!pequena) {
            // The flag is set on the sale's own row as well, so the split between 70 and 30 does
            // not depend on whether passing the item brings it over from the product.
            EXPECT_TRUE(gravabanco(QStringLiteral("update pdv set permitedesconto='NAO' where "
                                                  "codigoproduto='2'")));
        }
        geral->tiporegrazulpa = QLatin1String(c.regra);
        // With this kind tdescontozulpa holds a percentage, not an amount, until F5 turns it into
        // tdesconto.
        tela->tipodescontozulpa = QStringLiteral("PERCENTUAL");
        tela->tdescontozulpa = m(c.percentual);
        tecla(tela->tcodigo, Qt::Key_F5);
        // The cut shows in the last case: rounding 0,666 would give 0,67.
        EXPECT_EQ(t(tela->tdesconto), t(m(c.desconto)));
        // the kind stays with the discount: a later F5 takes the percentage again
        EXPECT_EQ(s(tela->tipodescontozulpa), "PERCENTUAL");
        // The amounts due are 93,00, 90,00 and 9,34 in turn.
        EXPECT_EQ(tela->totalapagar, tela->tsubtotal - m(c.desconto));
        const int des = linhacom(*tela, QStringLiteral("Desconto (-)"));
        ASSERT_GE(des, 0);
        EXPECT_EQ(s(tela->cupom->celula(3, des).trimmed()), c.desconto);
    }
}

// The items that admit no discount, unread, give the platform's percentage no base: F5 stops,
// told, and is pressed again once the read goes through.
TEST(Subtotal, APlatformsPercentageWhoseItemsWithoutDiscountCannotBeReadIsNotTaken)
{
    Loja loja(QStringLiteral("update produtos set prvendapdv=70 where codigo='1'; update produtos "
                             "set prvendapdv=30, permitedesconto='NAO' where codigo='2'"));
    auto tela = abretela();
    passa(*tela, "1");
    passa(*tela, "2");
    ASSERT_TRUE(gravabanco(
        QStringLiteral("update pdv set permitedesconto='NAO' where codigoproduto='2'")));
    geral->tiporegrazulpa = QStringLiteral("ITENSPERMITEMDESCONTO");
    tela->tipodescontozulpa = QStringLiteral("PERCENTUAL");
    tela->tdescontozulpa = m("10");
    {
        // Only the first F5 runs under the failing read. The object is gone before the second,
        // which therefore succeeds on the same screen.
        LeituraQueFalha falha(QStringLiteral("coalesce(permitedesconto,'')"));
        tecla(tela->tcodigo, Qt::Key_F5);
        EXPECT_GT(falha.falhas(), 0);
    }
    ASSERT_FALSE(loja.caixa.textos().isEmpty());
    EXPECT_TRUE(loja.caixa.textos().back().startsWith("Erro ao ler os ítens sem desconto: "))
        << s(loja.caixa.textos().join(u'|'));
    // Nothing may be taken on a guess: counting the unread items as none would give 10 % of 100,
    // that is 10,00 instead of 7,00.
    EXPECT_TRUE(tela->tdesconto.isZero());
    EXPECT_FALSE(tela->fechando);
    EXPECT_NE(s(tela->acompanha), "PAGAR");
    tecla(tela->tcodigo, Qt::Key_F5);
    // The percentage and its kind must have survived the failed attempt, since the second F5 works
    // out 10 % of 70 from them.
    EXPECT_EQ(t(tela->tdesconto), t(m("7,00")));
}

TEST(Subtotal, ACouponBelowItsMinimumIsDroppedOnYesAndKeepsTheSaleOpenOnNo)
{
    for (const bool sim : {true, false}) {
        SCOPED_TRACE(sim);
        Loja loja;
        auto tela = abretela();
        passa(*tela, "1");
        geral->aplicoudescontocupom = true;
        // The minimum of 50,5 lies well above the single item of 18,90, so the question is certain
        // to come. Its text shows the figure as 50,5, not padded to two decimals.
        geral->descontozulpacomprasacimade = m("50,5");
        tela->tdescontozulpa = m("5");
        loja.caixa.roteiro.responde(sim);
        tecla(tela->tcodigo, Qt::Key_F5);
        EXPECT_EQ(loja.caixa.textos().value(0),
                  "O valor mínimo de venda para usar o cupom de desconto é de: 50,5 deseja "
                  "cancelar o cupom de desconto ?");
        // Yes gives the coupon up and goes on to payment; No keeps it and leaves acompanha empty,
        // so more items can be added. In both cases no discount has been taken and 18,90 stays
        // due.
        EXPECT_EQ(geral->aplicoudescontocupom, !sim);
        EXPECT_EQ(s(tela->acompanha), sim ? "PAGAR" : "");
        EXPECT_EQ(tela->tdesconto, Money());
        EXPECT_EQ(tela->totalapagar, m("18,90"));
    }
}

TEST(Subtotal, AFixedSurchargePercentageIsOnlyConfirmedAndLeavesItsRowOnTheGrid)
{
    Loja loja;
    // Starts as false, so the test also fails if the dialog never opens.
    bool travado = false;
    loja.caixa.respostas["Tfpdv3"] = [&](QDialog &d) {
        auto &f = static_cast<Tfpdv3 &>(d);
        EXPECT_EQ(s(f.tipoacredes), "ACRESCIMO");
        EXPECT_EQ(f.tdesconto->value(), m("1,00"));
        // With the percentage fixed by the caller, neither field may be edited; the amount is
        // already filled in and can only be accepted.
        travado = !f.tpercentual->isEnabled() && !f.tdesconto->isEnabled();
        f.venda.tacrescimo = f.tdesconto->value();
        return 1;
    };
    auto tela = abretela();
    passa(*tela, "1");
    // 2 % on the base of 50 passed in gives 1,00. The base is the argument, not the sale of 18,90;
    // the result is added to the sale, which makes 19,90.
    tela->pegadesconto(QStringLiteral("ACRESCIMO"), m("2"), m("50"));
    EXPECT_TRUE(travado);
    EXPECT_EQ(tela->tacrescimo, m("1,00"));
    EXPECT_EQ(tela->tgeralacrescimo, m("1,00"));
    EXPECT_EQ(tela->totalapagar, m("19,90"));
    const int linha = linhacom(*tela, QStringLiteral("Acréscimos (+)"));
    ASSERT_GE(linha, 0);
    EXPECT_EQ(s(tela->cupom->celula(3, linha)), "        1,00");
}

} // namespace
