// F5 on the sale screen: the subtotal block, the sale's discount, the buyer's document above a
// value and the hand-over to the payment entry.
#include "apoiovenda.h"
#include "core/upega.h"
#include "core/widgets/evnumedit.h"
#include "saledialogs/updv3.h"
#include "testsupport/leituraquefalha.h"

#include <QLabel>

using namespace apoiovenda;

namespace {

// The grid row whose description column holds that text, -1 when none does.
int linhacom(const Tfbalcora1 &tela, const QString &texto)
{
    for (int l = 0; l < 60; ++l)
        if (tela.cupom->celula(2, l) == texto) return l;
    return -1;
}

TEST(Subtotal, F5WithTheDiscountAskedWritesItOnTheGridAndTakesItOffTheAmountDue)
{
    Loja loja(QStringLiteral("update param2 set param75='True', param75_1='False'"));
    int pedidos = 0;
    loja.caixa.respostas["Tfpdv3"] = [&](QDialog &d) {
        auto &f = static_cast<Tfpdv3 &>(d);
        ++pedidos;
        EXPECT_EQ(s(f.tipoacredes), "DESCONTO");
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
    ASSERT_GT(sub, tela->ultimalinha - 1);
    ASSERT_GT(des, sub);
    EXPECT_EQ(s(tela->cupom->celula(3, sub)), "46,40");
    EXPECT_EQ(s(tela->cupom->celula(3, des)), "        4,40");
    EXPECT_EQ(linhacom(*tela, QStringLiteral("Acréscimos (+)")), -1);

    // F5 again while closing does nothing: no second dialog, no second discount row.
    tecla(tela->tcodigo, Qt::Key_F5);
    EXPECT_EQ(pedidos, 1);
    EXPECT_EQ(tela->totalapagar, m("42,00"));
}

TEST(Subtotal, TheDiscountIsNotAskedWhenTheCodeFieldKeyTakesItOrOneIsSet)
{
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
        loja.caixa.respostas["Tfpdv3"] = [&](QDialog &) {
            ++pedidos;
            return 0;
        };
        auto tela = abretela();
        passa(*tela, "1");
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
    Loja loja(QStringLiteral("update param2 set param75='True', param75_1='True';\n"
                             "update vendedor set desconto_autorizado=10 where codigo=1;\n"
                             "update produtos set prvendapdv=50 where codigo in ('1','3')"));
    loja.caixa.vendedor(2); // the manager cancels the item
    loja.caixa.respostas["Tfpega"] = [](QDialog &d) {
        static_cast<Tfpega &>(d).resultado = QStringLiteral("2");
        return 1;
    };
    std::vector<Money> bases;
    loja.caixa.respostas["Tfpdv3"] = [&](QDialog &d) {
        auto &f = static_cast<Tfpdv3 &>(d);
        bases.push_back(f.totalcalculo);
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
    ASSERT_EQ(linhas("select * from pdv"), 1);

    loja.caixa.roteiro.responde(false); // no manager's release for 20 %
    tecla(tela->tcodigo, Qt::Key_F5);

    EXPECT_EQ(bases, (std::vector<Money>{m("100"), m("50")}));
    const QStringList textos = loja.caixa.textos();
    EXPECT_TRUE(textos.contains("O total da venda diminuiu depois do desconto de 10,00, que foi "
                                "retirado. Informe o desconto novamente."))
        << s(textos.join('|'));
    EXPECT_TRUE(tela->tdesconto.isZero());
    EXPECT_EQ(tela->totalapagar, m("50"));
    EXPECT_EQ(valor("select max(desconto) from pdv"), "0");
    EXPECT_EQ(s(tela->acompanha), "PAGAR");
}

TEST(Subtotal, AnEmptySaleIsRefusedAndStaysInItemEntry)
{
    Loja loja;
    auto tela = abretela();
    tecla(tela->tcodigo, Qt::Key_F5);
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
            LeituraQueFalha falha(QStringLiteral("as totalitempromocao"));
            tecla(tela->tcodigo, k);
            EXPECT_GT(falha.falhas(), 0);
        }
        ASSERT_FALSE(loja.caixa.textos().isEmpty());
        EXPECT_TRUE(loja.caixa.textos().back().startsWith(
            "Não foi possível somar os itens da venda: "))
            << s(loja.caixa.textos().join(u'|'));
        EXPECT_NE(s(tela->acompanha), "PAGAR");
        EXPECT_FALSE(tela->fechando);
        EXPECT_EQ(linhacom(*tela, QStringLiteral("SUB-TOTAL")), -1);
        EXPECT_EQ(linhas("select * from pdv where numero=" + QString::number(numero)), 1);
        EXPECT_TRUE(tela->isVisible());
    }
}

TEST(Subtotal, TheBuyersDocumentIsDemandedFromTenThousandOrTheStoresOwnThreshold)
{
    struct Caso
    {
        const char *acimade, *preco1, *preco2;
        bool pede;
    };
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
        const bool pequena = QLatin1String(c.percentual) == QLatin1String("6,66");
        Loja loja(pequena ? QStringLiteral("update produtos set prvendapdv=10 where codigo='1'")
                          : QStringLiteral("update produtos set prvendapdv=70 where codigo='1'; "
                                           "update produtos set prvendapdv=30, "
                                           "permitedesconto='NAO' where codigo='2'"));
        auto tela = abretela();
        passa(*tela, "1");
        if (!pequena) passa(*tela, "2");
        if (!pequena) {
            EXPECT_TRUE(gravabanco(QStringLiteral("update pdv set permitedesconto='NAO' where "
                                                  "codigoproduto='2'")));
        }
        geral->tiporegrazulpa = QLatin1String(c.regra);
        tela->tipodescontozulpa = QStringLiteral("PERCENTUAL");
        tela->tdescontozulpa = m(c.percentual);
        tecla(tela->tcodigo, Qt::Key_F5);
        EXPECT_EQ(t(tela->tdesconto), t(m(c.desconto)));
        // the kind stays with the discount: a later F5 takes the percentage again
        EXPECT_EQ(s(tela->tipodescontozulpa), "PERCENTUAL");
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
        LeituraQueFalha falha(QStringLiteral("coalesce(permitedesconto,'')"));
        tecla(tela->tcodigo, Qt::Key_F5);
        EXPECT_GT(falha.falhas(), 0);
    }
    ASSERT_FALSE(loja.caixa.textos().isEmpty());
    EXPECT_TRUE(loja.caixa.textos().back().startsWith("Erro ao ler os ítens sem desconto: "))
        << s(loja.caixa.textos().join(u'|'));
    EXPECT_TRUE(tela->tdesconto.isZero());
    EXPECT_FALSE(tela->fechando);
    EXPECT_NE(s(tela->acompanha), "PAGAR");
    tecla(tela->tcodigo, Qt::Key_F5);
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
        geral->descontozulpacomprasacimade = m("50,5");
        tela->tdescontozulpa = m("5");
        loja.caixa.roteiro.responde(sim);
        tecla(tela->tcodigo, Qt::Key_F5);
        EXPECT_EQ(loja.caixa.textos().value(0),
                  "O valor mínimo de venda para usar o cupom de desconto é de: 50,5 deseja "
                  "cancelar o cupom de desconto ?");
        EXPECT_EQ(geral->aplicoudescontocupom, !sim);
        EXPECT_EQ(s(tela->acompanha), sim ? "PAGAR" : "");
        EXPECT_EQ(tela->tdesconto, Money());
        EXPECT_EQ(tela->totalapagar, m("18,90"));
    }
}

TEST(Subtotal, AFixedSurchargePercentageIsOnlyConfirmedAndLeavesItsRowOnTheGrid)
{
    Loja loja;
    bool travado = false;
    loja.caixa.respostas["Tfpdv3"] = [&](QDialog &d) {
        auto &f = static_cast<Tfpdv3 &>(d);
        EXPECT_EQ(s(f.tipoacredes), "ACRESCIMO");
        EXPECT_EQ(f.tdesconto->value(), m("1,00"));
        travado = !f.tpercentual->isEnabled() && !f.tdesconto->isEnabled();
        f.venda.tacrescimo = f.tdesconto->value();
        return 1;
    };
    auto tela = abretela();
    passa(*tela, "1");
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
