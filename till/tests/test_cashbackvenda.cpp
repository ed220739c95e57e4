// The cashback platform from the sale screen: Ctrl I takes a coupon into the sale, refused when
// the discount is larger than the sale or the buyer is missing.
#include "apoiocashback.h"
#include "apoiovenda.h"
#include "core/dataset.h"
#include "core/pausa.h"
#include "core/sqltext.h"
#include "core/upega.h"
#include "payments/entregaszulpa.h"
#include "payments/ucashback.h"
#include "payments/uthreads.h"
#include "saledialogs/upaf4.h"
#include "testsupport/pastafechada.h"
#include "testsupport/servidorhttp.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <mutex>
#include <nlohmann/json.hpp>

using namespace apoiovenda;

TEST(CashbackVenda, CtrlITakesACouponButNeverOneLargerThanTheSale)
{
    Loja loja("insert into plataformas(codigo,nome,cnpj,chave1,codloja) "
              "values(1,'ZULPA','11222333000181','00',1);\n"
              "insert into clientes(codigo,nome,idzulpa) values(77,'MARIA',55)");
    Money desconto = m("30");
    int vistas = 0;
    loja.caixa.respostas["Tfcashback"] = [&](QDialog &d) {
        auto &f = static_cast<Tfcashback &>(d);
        ++vistas;
        EXPECT_EQ(s(f.toperacao), "cupom");
        EXPECT_EQ(f.tidpessoa, 55);
        EXPECT_EQ(s(f.tprevenda), "SIM");
        geral->statuszulpa = QStringLiteral("sucessocupom");
        geral->descontozulpa = desconto;
        geral->ncupomzulpa = QStringLiteral("CUPOM30");
        return 1;
    };
    EXPECT_TRUE(gravabanco("update produtos set prvendapdv=20 where codigo='1'"));
    auto tela = abretela();
    tecla(tela->tcodigo, Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(loja.caixa.textos(),
              QStringList{"Não posso aplicar cupom de desconto com venda sem valor"});
    passa(*tela, "1");
    tecla(tela->tcodigo, Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(loja.caixa.textos().back(),
              "Para usar um cupom de desconto, é preciso carregar o cadastro do cliente");
    tela->codigocliente = QStringLiteral("77");
    tecla(tela->tcodigo, Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(vistas, 1);
    EXPECT_EQ(loja.caixa.textos().back(), "Desconto não pode ser maior do que a venda");
    EXPECT_EQ(tela->tdescontozulpa, Money());
    EXPECT_FALSE(geral->aplicoudescontocupom);
    EXPECT_TRUE(tela->ncupomzulpa.isEmpty());

    desconto = m("5");
    tecla(tela->tcodigo, Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(vistas, 2);
    EXPECT_EQ(tela->tdescontozulpa, m("5"));
    EXPECT_TRUE(geral->aplicoudescontocupom);
    EXPECT_EQ(s(tela->ncupomzulpa), "CUPOM30");
}

// A buyer not yet at the platform: asked, registered through the platform's window (with the
// formatted CNPJ and the mobile number), then the coupon window works with the new id.
TEST(CashbackVenda, ABuyerNotAssociatedIsRegisteredFirstThenTheCouponGoesOn)
{
    Loja loja("insert into plataformas(codigo,nome,cnpj,chave1,codloja) "
              "values(1,'ZULPA','11222333000181','00',1);\n"
              "insert into clientes(codigo,nome,cpf,cnpj,dddfonemovel,fonemovel) "
              "values(78,'JOAO','123.456.789-09','11.222.333/0001-81','61','987654321')");
    std::vector<QString> operacoes;
    QString documento, telefone;
    int idcupom = -1;
    loja.caixa.respostas["Tfcashback"] = [&](QDialog &d) {
        auto &f = static_cast<Tfcashback &>(d);
        operacoes.push_back(f.toperacao);
        if (f.queromecadastrar) {
            documento = f.tcpfcnpj;
            telefone = f.ntelefone;
            EXPECT_EQ(s(f.codclientemorzan), "78");
            // the platform's id, as a successful registration stores it
            EXPECT_TRUE(
                gravabanco(QStringLiteral("update clientes set idzulpa=66 where codigo=78")));
            return 1;
        }
        idcupom = f.tidpessoa;
        geral->statuszulpa = QStringLiteral("sucessocupom");
        geral->descontozulpa = m("2");
        geral->ncupomzulpa = QStringLiteral("CUPOM2");
        return 1;
    };
    EXPECT_TRUE(gravabanco("update produtos set prvendapdv=20 where codigo='1'"));
    auto tela = abretela();
    passa(*tela, "1");
    tela->codigocliente = QStringLiteral("78");
    loja.caixa.roteiro.responde(true); // associate him
    EXPECT_TRUE(tela->aplicacupomdesconto({}));
    EXPECT_EQ(operacoes, (std::vector<QString>{"cashback", "cupom"}));
    EXPECT_EQ(s(documento), "11.222.333/0001-81");
    EXPECT_FALSE(telefone.isEmpty());
    EXPECT_EQ(tela->tidzulpa, 66);
    EXPECT_EQ(idcupom, 66);
    EXPECT_EQ(tela->tdescontozulpa, m("2"));
    EXPECT_EQ(loja.caixa.textos(),
              QStringList{"Esse cliente ainda não está associado ao Zulpa, deseja associá-lo?"});
}

// Declined twice, a store without its platform row, a reply without a status: false, nothing
// applied, and only the texts the till owes.
TEST(CashbackVenda, DeclinedNotRegisteredOrAnEmptyStatusApplyNothing)
{
    Loja loja("insert into clientes(codigo,nome,idzulpa) values(77,'MARIA',55);\n"
              "insert into clientes(codigo,nome) values(79,'ANA')");
    int vistas = 0;
    loja.caixa.respostas["Tfcashback"] = [&](QDialog &) {
        ++vistas;
        geral->statuszulpa.clear();
        return 1;
    };
    geral->urlapizulpa = QStringLiteral("http://127.0.0.1/zulpa");
    EXPECT_TRUE(gravabanco("update produtos set prvendapdv=20 where codigo='1'"));
    auto tela = abretela();
    passa(*tela, "1");

    tela->codigocliente = QStringLiteral("79");
    loja.caixa.roteiro.responde(false);
    loja.caixa.roteiro.responde(false);
    EXPECT_FALSE(tela->aplicacupomdesconto({}));
    EXPECT_EQ(loja.caixa.textos(),
              (QStringList{"Esse cliente ainda não está associado ao Zulpa, deseja associá-lo?",
                           "Esse cliente: 79 ainda não está associado ao Zulpa, deseja "
                           "associá-lo?"}));

    tela->codigocliente = QStringLiteral("77");
    tela->tidzulpa = 0;
    EXPECT_FALSE(tela->aplicacupomdesconto({}));
    EXPECT_EQ(loja.caixa.textos().back(),
              "Sua empresa não está cadastrada no Zulpa! Solicite o cadastro na plataforma "
              "http://127.0.0.1/zulpa e aumente suas vendas?");
    EXPECT_EQ(vistas, 0);

    EXPECT_TRUE(gravabanco("insert into plataformas(codigo,nome,cnpj,chave1,codloja) "
                           "values(1,'ZULPA','11222333000181','00',1)"));
    const int antes = int(loja.caixa.textos().size());
    EXPECT_FALSE(tela->aplicacupomdesconto({}));
    EXPECT_EQ(vistas, 1);
    EXPECT_EQ(int(loja.caixa.textos().size()), antes); // no word for an empty status
    EXPECT_EQ(tela->tdescontozulpa, Money());
    EXPECT_FALSE(geral->aplicoudescontocupom);
}

// The buyer's identification offers the platform to the sale's customer who is not there yet,
// named now or before; the screen's nobody is offered nothing.
TEST(CashbackVenda, TheBuyerIdentifiedNowOrBeforeIsOfferedToJoinButNobodyIs)
{
    Loja loja("insert into plataformas(codigo,nome,cnpj,chave1,codloja) "
              "values(1,'ZULPA','11222333000181','00',1);\n"
              "insert into clientes(codigo,nome) values(79,'ANA')");
    int vez = 0;
    loja.caixa.respostas["Tfpaf4"] = [&vez](QDialog &d) {
        if (vez++ == 1) {
            auto &f = static_cast<Tfpaf4 &>(d);
            f.comprador.codigocliente = QStringLiteral("79");
            f.devolveu = true;
        }
        return 1;
    };
    auto tela = abretela();
    passa(*tela, "1");
    tecla(tela.get(), Qt::Key_F3);
    EXPECT_TRUE(loja.caixa.textos().isEmpty());

    const QString oferta = QStringLiteral("Esse cliente ainda não está associado ao Zulpa, deseja "
                                          "associá-lo?");
    loja.caixa.roteiro.responde(false);
    tecla(tela.get(), Qt::Key_F3);
    EXPECT_EQ(loja.caixa.textos(), QStringList{oferta});
    // the dialog left as it was: the sale's customer is still not at the platform
    loja.caixa.roteiro.responde(false);
    tecla(tela.get(), Qt::Key_F3);
    EXPECT_EQ(loja.caixa.textos(), (QStringList{oferta, oferta}));
    EXPECT_EQ(vez, 3);
}

namespace {

using apoiocashback::Plataforma;

using Valores = std::vector<std::string>;

int pendentes()
{
    return linhas(QStringLiteral("select * from pendplat"));
}

} // namespace

// Each cashback line hands the platform its own amount, once the change check let it through;
// a line the database refuses, and the lines F8 drops, give theirs back.
TEST(CashbackVenda, EachLineHandsOverItsOwnAmountAndWhatTheSaleDropsGoesBack)
{
    Loja loja;
    Plataforma p(loja);
    auto tela = venda("100");
    tela->codigocliente = QStringLiteral("77");
    paga(*tela, "9");
    paga(*tela, "10");
    paga(*tela, "9");
    paga(*tela, "5");
    EXPECT_EQ(linhas(QStringLiteral("select * from formaspdv where forma=9")), 2);
    EXPECT_EQ(linhas(QStringLiteral("select * from pendplat where envia='VEN'")), 2);
    // far too much: refused before the platform is asked
    paga(*tela, "9");
    paga(*tela, "400");
    EXPECT_TRUE(loja.caixa.textos().back().startsWith("Valor exagerado!"));
    // a line the database does not take
    recusalinhaspagamento();
    paga(*tela, "9");
    paga(*tela, "7");
    recusalinhaspagamento(false);
    EXPECT_TRUE(loja.caixa.textos().back().startsWith("Erro ao registrar o pagamento, tente "
                                                      "novamente: "))
        << s(loja.caixa.textos().back());
    EXPECT_EQ(p.valores("lancash"), (Valores{"10", "5", "7"}));
    EXPECT_EQ(p.valores("extornalancash"), Valores{"7"});
    EXPECT_EQ(pendentes(), 2);
    // back to the items: the lines' cashback goes back with them
    tecla(tela->tcodigopagamento, Qt::Key_F8);
    EXPECT_EQ(p.valores("extornalancash"), (Valores{"7", "10", "5"}));
    EXPECT_EQ(pendentes(), 0);
    EXPECT_EQ(loja.caixa.textos().filter(QStringLiteral("zulpa")), QStringList());
}

// A cashback line of 20,00: the window shows the line's amount, takes no other, and the
// platform is debited exactly it, whatever the box is made to hold.
TEST(CashbackVenda, TheWindowDebitsTheLinesAmountWhateverItsBoxHolds)
{
    Loja loja;
    Plataforma p(loja);
    QString outro, caixa, botao;
    bool somenteleitura = false;
    loja.caixa.respostas["Tfcashback"] = [&](QDialog &d) {
        auto &f = static_cast<Tfcashback &>(d);
        f.FormShow();
        f.Timer1Timer();
        caixa = f.tvrcashbackusado->text();
        somenteleitura = f.tvrcashbackusado->isReadOnly() && !f.pnlvalorabater->isHidden();
        botao = f.busar->text();
        f.tvrcashbackusado->setText(outro);
        f.busarClick();
        return 1;
    };
    auto tela = venda("100");
    tela->codigocliente = QStringLiteral("77");
    for (const char *t : {"5", "-5", "1.000", "10,555"}) {
        SCOPED_TRACE(t);
        outro = QString::fromLatin1(t);
        paga(*tela, "9");
        paga(*tela, "20");
        EXPECT_EQ(s(caixa), "20,00");
        EXPECT_TRUE(somenteleitura);
        EXPECT_EQ(s(botao), "Abater 20,00 do saldo");
    }
    EXPECT_EQ(p.valores("lancash"), (Valores{"20", "20", "20", "20"}));
    EXPECT_EQ(linhas(QStringLiteral("select * from formaspdv where forma=9 and valor=20")), 4);
    EXPECT_EQ(valor(QStringLiteral("select sum(vrabatimento) from pendplat where envia='VEN'")),
              "80");
    EXPECT_EQ(p.valores("extornalancash"), Valores{});
    EXPECT_EQ(loja.caixa.textos().filter(QStringLiteral("zulpa")), QStringList());
}

// Throwing the sale away gives back what the platform took for it; what it does not take back then
// stays, the operator told, and the next opening of the sale screen gives it back.
TEST(CashbackVenda, F11GivesItBackAndWhatThePlatformRefusedGoesBackAtTheNextOpening)
{
    Loja loja;
    loja.caixa.vendedor(2);
    Plataforma p(loja);
    {
        auto tela = venda("100");
        tela->codigocliente = QStringLiteral("77");
        paga(*tela, "9");
        paga(*tela, "10");
        p.responde("extornalancash", R"({"codmensagem":3,"mensagem":"Fora do ar","detalhe":{}})");
        tecla(tela->tcodigopagamento, Qt::Key_F11);
        EXPECT_TRUE(tela->cancelouavendatoda);
    }
    EXPECT_EQ(p.valores("extornalancash"), Valores{"10"});
    EXPECT_TRUE(loja.caixa.textos().contains(
        "O cashback de R$ 10,00 não pôde ser devolvido ao zulpa agora: Fora do ar\r"
        "Ele será devolvido no próximo início das vendas."))
        << s(loja.caixa.textos().join('|'));
    EXPECT_EQ(linhas(QStringLiteral("select * from pendplat where envia='DEV'")), 1);
    p.responde("extornalancash", R"({"codmensagem":2,"mensagem":"ok","detalhe":{}})");
    auto tela = abretela();
    EXPECT_EQ(p.valores("extornalancash"), (Valores{"10", "10"}));
    EXPECT_EQ(pendentes(), 0);
}

// A coupon of 30 taken on a sale of 55,39, then an item cancelled: the sale is 27,89 and the
// coupon gives no discount; F5 gives it back instead of keeping it spent for nothing.
TEST(CashbackVenda, ACouponThatNoLongerAppliesIsGivenBackAndLeavesTheSale)
{
    Loja loja;
    loja.caixa.vendedor(2);
    loja.caixa.respostas["Tfpega"] = [](QDialog &d) {
        static_cast<Tfpega &>(d).resultado = QStringLiteral("2");
        return 1;
    };
    Plataforma p(loja);
    auto tela = abretela();
    for (const char *codigo : {"1", "2", "3"})
        passa(*tela, codigo);
    tela->codigocliente = QStringLiteral("77");
    tecla(tela->tcodigo, Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(p.valores("lancupom"), Valores{"CUPOM30"});
    EXPECT_EQ(tela->tdescontozulpa, m("30"));
    tecla(tela->tcodigo, Qt::Key_F7);
    ASSERT_EQ(tela->totalapagar, m("27,89"));
    tecla(tela->tcodigo, Qt::Key_F5);
    EXPECT_TRUE(loja.caixa.textos().contains("Desconto não pode ser maior do que a venda"));
    EXPECT_EQ(p.valores("lancupom/cancel"), Valores{"CUPOM30"});
    // named by the id the platform gave the coupon's hand-over
    EXPECT_EQ(p.campos("lancupom/cancel", "id"), Valores{"3"});
    EXPECT_TRUE(tela->ncupomzulpa.isEmpty());
    EXPECT_FALSE(geral->aplicoudescontocupom);
    EXPECT_EQ(tela->tdesconto, Money());
    EXPECT_EQ(pendentes(), 0);
}

// The platform's discount is money from a peer: a negative one, or a percentage past the whole
// sale, is refused as one larger than the sale, and the coupon goes back.
TEST(CashbackVenda, ACouponWhoseDiscountIsNegativeOrPastTheWholeSaleGoesBack)
{
    Loja loja;
    Plataforma p(loja);
    EXPECT_TRUE(gravabanco("update produtos set prvendapdv=200 where codigo='1'"));
    auto tela = abretela();
    passa(*tela, "1");
    tela->codigocliente = QStringLiteral("77");
    struct Caso
    {
        const char *desconto;
        const char *texto;
    };
    for (const Caso &c : {Caso{R"("tipodesconto":"VALOR","valordescontoaplicado":-5)",
                               "O zulpa devolveu um desconto inválido: -5,00"},
                          Caso{R"("tipodesconto":"PERCENTUAL","cp_perc_descontocliente":150)",
                               "Desconto não pode ser maior do que a venda"}}) {
        SCOPED_TRACE(c.desconto);
        p.responde("lancupom",
                   std::string(R"({"codmensagem":2,"mensagem":"ok","detalhe":{"tiporegra":"geral",)"
                               R"("id":3,)") +
                       c.desconto + "}}");
        tecla(tela->tcodigo, Qt::Key_I, Qt::ControlModifier);
        ASSERT_FALSE(loja.caixa.textos().isEmpty());
        EXPECT_EQ(s(loja.caixa.textos().back()), c.texto);
        EXPECT_EQ(tela->tdescontozulpa, Money());
        EXPECT_FALSE(geral->aplicoudescontocupom);
        EXPECT_TRUE(tela->ncupomzulpa.isEmpty());
    }
    EXPECT_EQ(p.valores("lancupom"), (Valores{"CUPOM30", "CUPOM30"}));
    EXPECT_EQ(p.valores("lancupom/cancel"), (Valores{"CUPOM30", "CUPOM30"}));
    EXPECT_EQ(pendentes(), 0);
    tecla(tela->tcodigo, Qt::Key_F5);
    EXPECT_EQ(tela->tdesconto, Money());
    EXPECT_EQ(tela->totalapagar, m("200"));
}

// With the balance as the sale's discount, a second use replaces the first: the discount is the
// last amount taken, and the balance taken before goes back instead of being posted as spent.
TEST(CashbackVenda, ABalanceTakenAgainAsTheDiscountGivesTheEarlierOneBack)
{
    Loja loja;
    loja.ajusta(QStringLiteral("update param3 set param212='True'"));
    Plataforma p(loja);
    QString usa;
    loja.caixa.respostas["Tfcashback"] = [&usa](QDialog &d) {
        auto &f = static_cast<Tfcashback &>(d);
        f.FormShow();
        f.bcashClick();
        f.tvrcashbackusado->setText(usa);
        f.busarClick();
        return 1;
    };
    auto tela = venda("100");
    tela->codigocliente = QStringLiteral("77");
    for (const char *valor : {"10", "5"}) {
        usa = QString::fromLatin1(valor);
        tecla(tela->tcodigo, Qt::Key_I, Qt::ControlModifier);
    }
    EXPECT_EQ(p.valores("lancash"), (Valores{"10", "5"}));
    EXPECT_EQ(tela->tdescontozulpa, m("5"));
    EXPECT_EQ(p.valores("extornalancash"), Valores{"10"});
    EXPECT_EQ(valor(QStringLiteral("select sum(vrabatimento) from pendplat where envia='VEN'")),
              "5")
        << s(loja.caixa.textos().join('|'));
    EXPECT_EQ(pendentes(), 1);
}

// A coupon's sale cancelled with F11 takes the coupon with it: the next sale, smaller than the
// coupon's minimum, is not asked about a coupon it never had.
TEST(CashbackVenda, ACouponEndsWithTheSaleF11Cancels)
{
    Loja loja;
    loja.caixa.vendedor(2);
    Plataforma p(loja);
    p.responde("lancupom", R"({"codmensagem":2,"mensagem":"ok","detalhe":{"tiporegra":"geral",)"
                           R"("id":3,"valordescontoaplicado":5,"vr_comprasacimade":50}})");
    {
        EXPECT_TRUE(
            gravabanco(QStringLiteral("update produtos set prvendapdv=100 where codigo='1'")));
        auto tela = abretela();
        passa(*tela, "1");
        tela->codigocliente = QStringLiteral("77");
        tecla(tela->tcodigo, Qt::Key_I, Qt::ControlModifier);
        ASSERT_EQ(p.valores("lancupom"), Valores{"CUPOM30"});
        tecla(tela->tcodigo, Qt::Key_F11);
        ASSERT_TRUE(tela->cancelouavendatoda);
    }
    EXPECT_EQ(p.valores("lancupom/cancel"), Valores{"CUPOM30"});
    auto tela = venda("20");
    EXPECT_EQ(loja.caixa.textos().filter(QStringLiteral("cupom de desconto")), QStringList());
    EXPECT_EQ(tela->tdesconto, Money());
}

// The platform took a line's cashback back, but the row could not be deleted: the journal beside
// the database says it went back, and the next opening deletes the row without asking again.
// The giving back names the hand-over by the id the platform gave it.
TEST(CashbackVenda, CashbackGivenBackWhoseRowStayedIsNeverAskedForAgain)
{
    Loja loja;
    Plataforma p(loja);
    {
        auto tela = venda("100");
        tela->codigocliente = QStringLiteral("77");
        paga(*tela, "9");
        paga(*tela, "10");
        ASSERT_EQ(linhas(QStringLiteral("select * from pendplat where envia='VEN'")), 1);
        ASSERT_TRUE(gravabanco(QStringLiteral("create exception e_sempendplat 'fechada'")));
        ASSERT_TRUE(gravabanco(QStringLiteral("create trigger t_sempendplat for pendplat "
                                              "before delete as begin exception e_sempendplat; "
                                              "end")));
        tecla(tela->tcodigopagamento, Qt::Key_F8);
        EXPECT_EQ(p.valores("extornalancash"), Valores{"10"});
        EXPECT_EQ(pendentes(), 1);
        // given back: the operator is not told otherwise
        EXPECT_EQ(loja.caixa.textos().filter(QStringLiteral("zulpa")), QStringList());
        ASSERT_TRUE(gravabanco(QStringLiteral("drop trigger t_sempendplat")));
    }
    auto tela = abretela();
    EXPECT_EQ(p.valores("extornalancash"), Valores{"10"});
    EXPECT_EQ(p.campos("extornalancash", "id"), Valores{"3"});
    EXPECT_EQ(p.campos("extornalancash", "nvenda"), Valores{"0"});
    EXPECT_EQ(pendentes(), 0);
    EXPECT_FALSE(QFile::exists(entregaszulpa::diario()));
}

// A cashback line the screen gives up after the platform took its amount (a card method that
// gives no change after a card) gives it back at once, not at the next opening.
TEST(CashbackVenda, ALineGivenUpAfterTheHandOverGivesItsCashbackBackAtOnce)
{
    Loja loja;
    Plataforma p(loja);
    ASSERT_TRUE(gravabanco(QStringLiteral("update formas set chamatef='SIM' where codigo=9")));
    auto tela = venda("5");
    tela->codigocliente = QStringLiteral("77");
    tela->contadortef = 1;
    paga(*tela, "9");
    paga(*tela, "10");
    EXPECT_TRUE(
        loja.caixa.textos().contains("Atenção! \r\nNão aceito troco de cartões de débito/crédito"))
        << s(loja.caixa.textos().join('|'));
    EXPECT_EQ(p.valores("lancash"), Valores{"10"});
    EXPECT_EQ(p.valores("extornalancash"), Valores{"10"});
    EXPECT_EQ(pendentes(), 0);
}

// A journal of what was given back that cannot be read may name any row waiting to go back:
// nothing is asked of the platform until it can be read again, and the operator is told.
TEST(CashbackVenda, AnUnreadableGiveBackJournalGivesNothingBack)
{
    Loja loja;
    Plataforma p(loja);
    ASSERT_TRUE(gravabanco(QStringLiteral(
        "insert into pendplat(idpessoa,codplataforma,nvenda,operacao,debcred,vrcompra,"
        "vrabatimento,envia) values(55,1,0,'cashback','DEBITO',100,10,'DEV')")));
    loja.caixa.inst.escreve(QStringLiteral("pendplatdevolvidas.txt"), QStringLiteral("{"));
    {
        auto tela = abretela();
        EXPECT_EQ(p.valores("extornalancash"), Valores{});
        EXPECT_EQ(pendentes(), 1);
        const QStringList avisos =
            loja.caixa.textos().filter(QStringLiteral("Erro ao ler o diário do que foi devolvido "
                                                      "ao zulpa "));
        ASSERT_EQ(avisos.size(), 1) << s(loja.caixa.textos().join('|'));
        EXPECT_TRUE(avisos[0].endsWith("\rNada será devolvido ao zulpa até que ele possa ser "
                                       "lido. Não apague o arquivo: chame o suporte."));
    }
    ASSERT_TRUE(QFile::remove(entregaszulpa::diario()));
    auto tela = abretela();
    EXPECT_EQ(p.valores("extornalancash"), Valores{"10"});
    EXPECT_EQ(pendentes(), 0);
}

// A giving back the platform refuses is asked again at every opening, F8 and F11, the operator
// told each time; refused as often as a queued posting may be, over as long as the sender's
// passes take (the till's clock), it is set aside for the support and the operator told once.
TEST(CashbackVenda, AGiveBackRefusedTimeAfterTimeIsSetAsideAndToldOnce)
{
    Loja loja;
    Plataforma p(loja);
    ASSERT_TRUE(gravabanco(QStringLiteral(
        "insert into pendplat(idpessoa,codplataforma,nvenda,operacao,debcred,vrcompra,"
        "vrabatimento,envia) values(55,1,0,'cashback','DEBITO',100,10,'DEV')")));
    p.responde("extornalancash", R"({"codmensagem":3,"mensagem":"Recusado","detalhe":{}})");
    const QString agora = "O cashback de R$ 10,00 não pôde ser devolvido ao zulpa agora: Recusado\r"
                          "Ele será devolvido no próximo início das vendas.";
    const QString desiste = "O zulpa recusou " + QString::number(recusaszulpa::limite) +
                            " vezes a devolução do cashback de R$ 10,00: Recusado\r"
                            "Ele não será mais devolvido. Chame o suporte.";
    // the time between two passes of the sender, on the till's clock
    const auto passa = [] {
        defineaceleracao(1000);
        pausa(recusaszulpa::espaco);
        defineaceleracao(1);
    };
    // asked for as often as the operator opens the screen and presses F8 and F11 in between,
    // it is refused once per pass: the bound is reached after as many passes as the sender's
    const int seguidas = 3;
    {
        auto tela = abretela();
        for (int vez = 2; vez <= seguidas; ++vez)
            entregaszulpa::devolvependentes(tela.get());
        for (int vez = 2; vez <= recusaszulpa::limite; ++vez) {
            passa();
            entregaszulpa::devolvependentes(tela.get());
        }
    }
    const int pedidas = seguidas - 1 + recusaszulpa::limite;
    EXPECT_EQ(p.valores("extornalancash").size(), size_t(pedidas));
    EXPECT_EQ(loja.caixa.textos().filter(QStringLiteral("zulpa")),
              QStringList(QList<QString>(pedidas - 1, agora)) << desiste)
        << s(loja.caixa.textos().join('|'));
    EXPECT_EQ(valor(QStringLiteral("select envia||' '||retorno from pendplat")), "NAO Recusado");
    // set aside: the next opening neither asks nor tells
    passa();
    auto tela = abretela();
    EXPECT_EQ(p.valores("extornalancash").size(), size_t(pedidas));
    EXPECT_EQ(loja.caixa.textos().filter(QStringLiteral("zulpa")).size(), pedidas);
}

// Given back, its row not deleted and its journal not writable (it leads into a closed folder):
// only this process remembers it, and the operator is told what a restart now would do. The
// same process still deletes the row without asking again.
TEST(CashbackVenda, AGiveBackItsJournalCannotKeepIsToldToTheOperator)
{
    Loja loja;
    Plataforma p(loja);
    const QString fechada = loja.caixa.inst.pasta() + "/fechada";
    ASSERT_TRUE(QDir().mkpath(fechada));
    {
        QFile vazio(fechada + "/diario.txt");
        ASSERT_TRUE(vazio.open(QIODevice::WriteOnly));
        vazio.write(R"({"aceitas":[]})");
    }
    ASSERT_TRUE(QFile::link(fechada + "/diario.txt", entregaszulpa::diario()));
    {
        auto tela = venda("100");
        tela->codigocliente = QStringLiteral("77");
        paga(*tela, "9");
        paga(*tela, "10");
        ASSERT_TRUE(gravabanco(QStringLiteral("create exception e_sempendplat 'fechada'")));
        ASSERT_TRUE(gravabanco(QStringLiteral("create trigger t_sempendplat for pendplat "
                                              "before delete as begin exception e_sempendplat; "
                                              "end")));
        {
            const PastaFechada pasta(fechada);
            if (!pasta.ok) GTEST_SKIP() << "no folder can be closed to this user here";
            tecla(tela->tcodigopagamento, Qt::Key_F8);
        }
        EXPECT_EQ(p.valores("extornalancash"), Valores{"10"}) << s(loja.caixa.textos().join('|'));
        EXPECT_EQ(pendentes(), 1);
        const QStringList avisos = loja.caixa.textos().filter(QStringLiteral("zulpa"));
        ASSERT_EQ(avisos.size(), 1) << s(loja.caixa.textos().join('|'));
        EXPECT_TRUE(avisos[0].startsWith("Erro ao gravar o diário do que foi devolvido ao zulpa " +
                                         entregaszulpa::diario() + ": "))
            << s(avisos[0]);
        EXPECT_TRUE(avisos[0].endsWith("\rO cashback de R$ 10,00 foi devolvido ao zulpa, mas "
                                       "continua no banco. Não feche o sistema antes que ele seja "
                                       "apagado, ou ele será devolvido de novo: chame o suporte."))
            << s(avisos[0]);
        ASSERT_TRUE(gravabanco(QStringLiteral("drop trigger t_sempendplat")));
        ASSERT_TRUE(QFile::remove(entregaszulpa::diario()));
    }
    auto tela = abretela();
    EXPECT_EQ(p.valores("extornalancash"), Valores{"10"});
    EXPECT_EQ(pendentes(), 0);
}

// A note of a giving back is the row's only if it names the same hand-over at the platform: a
// row of the same id and amounts whose hand-over the platform named otherwise (a database put
// back from a copy) is given back.
TEST(CashbackVenda, AGiveBackNoteIsTheRowsOnlyForTheSameHandOver)
{
    struct Caso
    {
        const char *nanota;
        Valores pedidos;
    };
    const Caso casos[] = {{"7", Valores{"10"}}, {"8", Valores{}}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nanota);
        Loja loja;
        Plataforma p(loja);
        ASSERT_TRUE(gravabanco(QStringLiteral(
            "insert into pendplat(id,idpessoa,codplataforma,nvenda,operacao,debcred,vrcompra,"
            "vrabatimento,envia,idlancamento) "
            "values(40,55,1,0,'cashback','DEBITO',100,10,'DEV','8')")));
        {
            Dataset q(&geral->conexao);
            q.open(QStringLiteral("select * from pendplat where id=40"));
            PostagemAceita nota =
                PostagemAceita::daLinha(q, {QStringLiteral("delete from pendplat where id=40")});
            nota.idlancamento = QString::fromLatin1(c.nanota);
            ASSERT_TRUE(diarioaceitas::anota(entregaszulpa::diario(), nota));
        }
        auto tela = abretela();
        EXPECT_EQ(p.valores("extornalancash"), c.pedidos);
        EXPECT_EQ(pendentes(), 0);
        EXPECT_FALSE(QFile::exists(entregaszulpa::diario()));
    }
}

// A coupon redeemed for one buyer, then another buyer named (F3): the sale keeps the coupon
// under the first, and the second's balance is refused, told why, rather than handed over
// for a sale whose postings and their reversal name the first. A second buyer not on the
// platform is refused before he is offered to be registered there.
TEST(CashbackVenda, ASaleHandsOverForOneCustomerOnly)
{
    struct Caso
    {
        const char *nome;
        const char *idzulpa; // the second buyer's
        int tidzulpa;
    };
    const Caso casos[] = {{"a buyer on the platform", "66", 66},
                          {"a buyer not on the platform", "null", 0}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        Loja loja;
        Plataforma p(loja);
        EXPECT_TRUE(gravabanco(
            QStringLiteral("insert into clientes(codigo,nome,idzulpa) values(78,'JOAO',%1)")
                .arg(QString::fromLatin1(c.idzulpa))));
        loja.caixa.respostas["Tfpaf4"] = [&c](QDialog &d) {
            auto &f = static_cast<Tfpaf4 &>(d);
            f.comprador.codigocliente = QStringLiteral("78");
            f.comprador.nomecliente = QStringLiteral("JOAO");
            f.comprador.tidzulpa = c.tidzulpa;
            f.devolveu = true;
            return 1;
        };
        EXPECT_TRUE(
            gravabanco(QStringLiteral("update produtos set prvendapdv=100 where codigo='1'")));
        auto tela = abretela();
        passa(*tela, "1");
        tela->codigocliente = QStringLiteral("77");
        tecla(tela->tcodigo, Qt::Key_I, Qt::ControlModifier);
        ASSERT_EQ(p.valores("lancupom"), Valores{"CUPOM30"});
        // named, one not on the platform is offered to join it: the operator says no for now
        const QString oferta =
            QStringLiteral("Esse cliente ainda não está associado ao Zulpa, deseja associá-lo?|");
        if (c.tidzulpa == 0) loja.caixa.roteiro.responde(false);
        tecla(tela.get(), Qt::Key_F3);
        ASSERT_EQ(tela->tidzulpa, c.tidzulpa);
        tecla(tela->tcodigo, Qt::Key_F5);
        ASSERT_EQ(s(tela->acompanha), "PAGAR");
        paga(*tela, "9");
        paga(*tela, "10");
        EXPECT_EQ(loja.caixa.textos().join('|'),
                  (c.tidzulpa == 0 ? oferta : QString()) +
                      "Esta venda já usou o zulpa de outro cliente. Uma venda só pode usar o "
                      "cupom e o cashback de um cliente")
            << s(loja.caixa.textos().join('|'));
        EXPECT_EQ(p.valores("lancash"), Valores{});
        EXPECT_EQ(linhas(QStringLiteral("select * from formaspdv where forma=9")), 0);
        EXPECT_EQ(linhas(QStringLiteral("select * from pendplat")), 1);
        EXPECT_EQ(linhas(QStringLiteral("select * from pendplat where idpessoa=55 and "
                                        "envia='VEN' and ncupom='CUPOM30'")),
                  1);
    }
}

namespace {

// The emission and the questions after it, as the tests of a whole sale answer them.
void fechasemnota(Loja &loja)
{
    for (const char *f : {"Tfgeranfce", "Tfpdvsat", "Tfpdv2", "Tfexpcampos"})
        loja.caixa.respostas[f] = [](QDialog &) { return 0; };
}

// The postings a recorded sale left queued, "operacao:debcred:vrabatimento" in id order.
std::string postagens()
{
    return valor(QStringLiteral(
        "select list(operacao||':'||coalesce(debcred,'')||':'||cast(coalesce(vrabatimento,0) as "
        "numeric(15,2)), '|') from (select * from pendplat where coalesce(nvenda,0)<>0 order by "
        "id)"));
}

} // namespace

// The balance taken as the sale's discount, then items cancelled so that the sale is smaller
// than the discount: F5 gives the balance back and charges the sale in full, and the recorded
// sale posts no debit of a balance it did not use.
TEST(CashbackVenda, ABalanceLargerThanTheSaleLeftGoesBackAndTheSaleIsChargedInFull)
{
    Loja loja;
    loja.ajusta(QStringLiteral("update param3 set param212='True'"));
    loja.caixa.vendedor(2);
    loja.caixa.respostas["Tfpega"] = [](QDialog &d) {
        static_cast<Tfpega &>(d).resultado = QStringLiteral("2");
        return 1;
    };
    Plataforma p(loja);
    fechasemnota(loja);
    loja.caixa.respostas["Tfcashback"] = [](QDialog &d) {
        auto &f = static_cast<Tfcashback &>(d);
        f.FormShow();
        f.bcashClick();
        f.tvrcashbackusado->setText(QStringLiteral("30"));
        f.busarClick();
        return 1;
    };
    auto tela = abretela();
    for (const char *codigo : {"1", "2", "3"})
        passa(*tela, codigo);
    tela->codigocliente = QStringLiteral("77");
    tecla(tela->tcodigo, Qt::Key_I, Qt::ControlModifier);
    ASSERT_EQ(p.valores("lancash"), Valores{"30"});
    ASSERT_EQ(tela->tdescontozulpa, m("30"));
    tecla(tela->tcodigo, Qt::Key_F7);
    ASSERT_EQ(tela->totalapagar, m("27,89"));
    tecla(tela->tcodigo, Qt::Key_F5);
    EXPECT_EQ(loja.caixa.textos(), QStringList{"Desconto não pode ser maior do que a venda"});
    EXPECT_EQ(p.valores("extornalancash"), Valores{"30"});
    EXPECT_EQ(p.campos("extornalancash", "id"), Valores{"3"});
    EXPECT_EQ(tela->tdesconto, Money());
    EXPECT_EQ(tela->totalapagar, m("27,89"));
    EXPECT_FALSE(geral->aplicoudescontocashback);
    ASSERT_EQ(s(tela->acompanha), "PAGAR");
    paga(*tela, "1");
    paga(*tela, "27,89");
    ASSERT_TRUE(fechou(*tela, "FECHARTUDO"));
    // what the sale earns, and nothing spent
    EXPECT_EQ(postagens(), "cashback:CREDITO:0.00");
    EXPECT_EQ(pendentes(), 1);
}

// The same balance larger than the sale, whose giving back the database refuses at the first
// F5: the operator is told, the sale stays in its item entry with the balance held, and F5
// pressed again (not F8 first) gives it back and goes on to the payment.
TEST(CashbackVenda, F5ThatCouldNotGiveABalanceBackCanBePressedAgain)
{
    Loja loja;
    loja.ajusta(QStringLiteral("update param3 set param212='True'"));
    loja.caixa.vendedor(2);
    loja.caixa.respostas["Tfpega"] = [](QDialog &d) {
        static_cast<Tfpega &>(d).resultado = QStringLiteral("2");
        return 1;
    };
    Plataforma p(loja);
    fechasemnota(loja);
    loja.caixa.respostas["Tfcashback"] = [](QDialog &d) {
        auto &f = static_cast<Tfcashback &>(d);
        f.FormShow();
        f.bcashClick();
        f.tvrcashbackusado->setText(QStringLiteral("30"));
        f.busarClick();
        return 1;
    };
    auto tela = abretela();
    for (const char *codigo : {"1", "2", "3"})
        passa(*tela, codigo);
    tela->codigocliente = QStringLiteral("77");
    tecla(tela->tcodigo, Qt::Key_I, Qt::ControlModifier);
    ASSERT_EQ(tela->tdescontozulpa, m("30"));
    tecla(tela->tcodigo, Qt::Key_F7);
    ASSERT_EQ(tela->totalapagar, m("27,89"));
    ASSERT_TRUE(gravabanco(QStringLiteral("create exception e_solta 'solta recusada'")));
    ASSERT_TRUE(gravabanco(QStringLiteral(
        "create trigger t_solta for pendplat before update as begin if (new.envia = 'DEV') then "
        "exception e_solta; end")));
    tecla(tela->tcodigo, Qt::Key_F5);
    const QStringList textos = loja.caixa.textos();
    ASSERT_EQ(textos.size(), 2) << s(textos.join(u'|'));
    EXPECT_EQ(textos[0], "Desconto não pode ser maior do que a venda");
    EXPECT_TRUE(textos[1].startsWith("Erro ao devolver o que o zulpa reservou para a venda: "))
        << s(textos[1]);
    EXPECT_EQ(s(tela->mensagem->text()), "Tecle F5 para fechar novamente");
    EXPECT_TRUE(p.valores("extornalancash").empty());
    EXPECT_TRUE(geral->aplicoudescontocashback);
    EXPECT_NE(s(tela->acompanha), "PAGAR");

    ASSERT_TRUE(gravabanco(QStringLiteral("drop trigger t_solta")));
    tecla(tela->tcodigo, Qt::Key_F5);
    EXPECT_EQ(p.valores("extornalancash"), Valores{"30"});
    EXPECT_FALSE(geral->aplicoudescontocashback);
    EXPECT_EQ(tela->totalapagar, m("27,89"));
    ASSERT_EQ(s(tela->acompanha), "PAGAR");
    paga(*tela, "1");
    paga(*tela, "27,89");
    ASSERT_TRUE(fechou(*tela, "FECHARTUDO"));
    EXPECT_EQ(postagens(), "cashback:CREDITO:0.00");
}

// With the balance as the discount, a coupon and a balance take each other's place: the one
// taken first goes back, and the sale posts only the discount it gives.
TEST(CashbackVenda, ACouponAndABalanceAsTheDiscountReplaceEachOther)
{
    Loja loja;
    loja.ajusta(QStringLiteral("update param3 set param212='True'"));
    Plataforma p(loja);
    fechasemnota(loja);
    QString escolha;
    loja.caixa.respostas["Tfcashback"] = [&escolha](QDialog &d) {
        auto &f = static_cast<Tfcashback &>(d);
        f.FormShow();
        if (escolha == QLatin1String("cupom")) {
            f.bcupomClick();
            f.ncupom->setText(QStringLiteral("CUPOM30"));
            f.bpesquisaClick();
        } else {
            f.bcashClick();
            f.tvrcashbackusado->setText(QStringLiteral("10"));
        }
        f.busarClick();
        return 1;
    };
    auto tela = venda("100");
    tela->codigocliente = QStringLiteral("77");
    tecla(tela->tcodigopagamento, Qt::Key_F8);
    escolha = QStringLiteral("cupom");
    tecla(tela->tcodigo, Qt::Key_I, Qt::ControlModifier);
    ASSERT_EQ(p.valores("lancupom"), Valores{"CUPOM30"});
    escolha = QStringLiteral("cashback");
    tecla(tela->tcodigo, Qt::Key_I, Qt::ControlModifier);
    ASSERT_EQ(p.valores("lancash"), Valores{"10"});
    EXPECT_EQ(p.valores("lancupom/cancel"), Valores{"CUPOM30"});
    EXPECT_FALSE(geral->aplicoudescontocupom);
    EXPECT_TRUE(tela->ncupomzulpa.isEmpty());
    EXPECT_EQ(tela->tdescontozulpa, m("10"));
    tecla(tela->tcodigo, Qt::Key_F5);
    ASSERT_EQ(tela->totalapagar, m("90"));
    paga(*tela, "1");
    paga(*tela, "90");
    ASSERT_TRUE(fechou(*tela, "FECHARTUDO"));
    EXPECT_EQ(postagens(), "cashback:DEBITO:10.00");
    EXPECT_EQ(loja.caixa.textos(), QStringList());
}

// A hand-over the sale screen did not make is no part of its sale: the last sale's cashback line,
// which the opening could not clear, goes back with it when F5 clears it; a row held by no line
// of this sale is neither posted by its recording nor removed by its close, and the next opening
// gives it back.
TEST(CashbackVenda, ARecordingTakesOnlyWhatItsOwnSaleHolds)
{
    struct Caso
    {
        const char *nome;
        bool linhaanterior; // the row is the last sale's line's, which the opening cannot clear
        Valores devolvidas; // given back while this sale goes on
    };
    const Caso casos[] = {{"the last sale's line", true, Valores{"10"}},
                          {"a row no line of this sale holds", false, Valores{}}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        Loja loja;
        Plataforma p(loja);
        fechasemnota(loja);
        const QString held = QStringLiteral(
            "insert into pendplat(idpessoa,codplataforma,nvenda,operacao,debcred,vrcompra,"
            "vrabatimento,envia,idlancamento) values(55,1,0,'cashback','DEBITO',100,10,'VEN','8')");
        if (c.linhaanterior) {
            ASSERT_TRUE(gravabancojunto(
                QStringLiteral("insert into formaspdv(codigo,forma,nome,valor,confirmado,tef) "
                               "values(1,9,'ZULPA',10,'SIM','A')"),
                {held}));
            ASSERT_TRUE(gravabanco(QStringLiteral("create exception e_fica 'formaspdv fica'")));
            ASSERT_TRUE(gravabanco(QStringLiteral("create trigger t_fica for formaspdv before "
                                                  "delete as begin exception e_fica; end")));
        }
        EXPECT_TRUE(
            gravabanco(QStringLiteral("update produtos set prvendapdv=100 where codigo='1'")));
        {
            auto tela = abretela();
            EXPECT_EQ(p.valores("extornalancash"), Valores{});
            if (c.linhaanterior)
                ASSERT_TRUE(gravabanco(QStringLiteral("drop trigger t_fica")));
            else
                ASSERT_TRUE(gravabanco(held));
            passa(*tela, "1");
            tecla(tela->tcodigo, Qt::Key_F5);
            ASSERT_EQ(s(tela->acompanha), "PAGAR");
            EXPECT_EQ(p.valores("extornalancash"), c.devolvidas);
            paga(*tela, "1");
            paga(*tela, "100");
            ASSERT_TRUE(fechou(*tela, "FECHARTUDO"));
            // paid in cash, by nobody on the platform: nothing to post
            EXPECT_EQ(postagens(), "");
        }
        EXPECT_EQ(pendentes(), c.linhaanterior ? 0 : 1);
        auto tela = abretela();
        EXPECT_EQ(p.valores("extornalancash"), Valores{"10"});
        EXPECT_EQ(p.campos("extornalancash", "id"), Valores{"8"});
        EXPECT_EQ(pendentes(), 0);
        EXPECT_EQ(loja.caixa.textos(), QStringList());
    }
}

// A hand-over whose connection never opened reached nothing: its row goes, and nothing is given
// back. One that was sent and got no answer the till can read may have been taken: it is given
// back at once, naming no hand-over.
TEST(CashbackVenda, AHandOverThatNeverReachedThePlatformGivesNothingBack)
{
    struct Caso
    {
        const char *nome;
        bool conecta;       // the platform takes the connection
        Valores devolvidas; // given back
    };
    const Caso casos[] = {{"a platform that refuses the connection", false, Valores{}},
                          {"a reply with nothing in it", true, Valores{"10"}}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        Loja loja;
        Plataforma p(loja);
        ServidorHttp fora;
        fora.para();
        if (c.conecta) p.responde("lancash", "");
        // the customer found, then the hand-over's request
        loja.caixa.respostas["Tfcashback"] = [&c, &fora](QDialog &d) {
            auto &f = static_cast<Tfcashback &>(d);
            f.FormShow();
            f.Timer1Timer();
            if (!c.conecta) geral->urlapizulpa = fora.url("/trotas/");
            f.busarClick();
            return 1;
        };
        {
            auto tela = venda("100");
            tela->codigocliente = QStringLiteral("77");
            paga(*tela, "9");
            paga(*tela, "10");
            EXPECT_EQ(linhas(QStringLiteral("select * from formaspdv")), 0);
            EXPECT_EQ(loja.caixa.textos().filter(QStringLiteral("devolvido")), QStringList())
                << s(loja.caixa.textos().join('|'));
        }
        // the log names a hand-over the platform may have taken, for the store to check
        QFile log(loja.caixa.inst.arquivo(QStringLiteral("logerros.txt")));
        const QString registrado =
            log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
        EXPECT_EQ(
            registrado.contains(" do zulpa sem resposta (cliente 55, cashback de R$ 10,00): "),
            c.conecta);
        geral->urlapizulpa = p.srv.url("/trotas/");
        auto tela = abretela();
        EXPECT_EQ(p.valores("extornalancash"), c.devolvidas);
        EXPECT_EQ(p.campos("extornalancash", "id"), Valores(c.devolvidas.size(), ""));
        EXPECT_EQ(pendentes(), 0);
    }
}

// A database put back from a copy holds again the hand-over the platform has taken back since,
// waiting to go back or held by the sale then open: the register beside the database names it,
// and it leaves unasked, whether the sender's first pass or the opening comes first. The restore
// leaves the register as it is.
TEST(CashbackVenda, AGiveBackTheCopyStillHoldsIsNotAskedForAgainAfterARestore)
{
    struct Caso
    {
        const char *nome;
        const char *envia;  // as the copy has it
        bool enviadorantes; // the sender's first pass before the sale screen opens
    };
    const Caso casos[] = {{"waiting to go back", "DEV", false},
                          {"held by the open sale, the sender first", "VEN", true}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const QString copia =
            QStringLiteral(
                "insert into pendplat(id,idpessoa,codplataforma,nvenda,operacao,debcred,vrcompra,"
                "vrabatimento,envia,idunico) values(40,55,1,0,'cashback','DEBITO',100,10,'%1',"
                "'0123456789abcdef0123456789abcdef')")
                .arg(QLatin1String(c.envia));
        QByteArray registro;
        {
            Loja loja;
            Plataforma p(loja);
            ASSERT_TRUE(gravabanco(copia));
            auto tela = abretela();
            ASSERT_EQ(p.valores("extornalancash"), Valores{"10"});
            ASSERT_EQ(pendentes(), 0);
            QFile f(loja.caixa.inst.arquivo(QStringLiteral("pendplatenviadas.txt")));
            if (f.open(QIODevice::ReadOnly)) registro = f.readAll();
        }
        // the next run, on the database put back and the register left as it was
        Loja loja;
        Plataforma p(loja);
        ASSERT_TRUE(gravabanco(copia));
        if (!registro.isEmpty())
            loja.caixa.inst.escreve(QStringLiteral("pendplatenviadas.txt"),
                                    QString::fromUtf8(registro));
        if (c.enviadorantes) {
            EXPECT_TRUE(registroenviadas::conferecopia(geral->conexao));
        }
        auto tela = abretela();
        EXPECT_EQ(p.valores("extornalancash"), Valores{});
        EXPECT_EQ(pendentes(), 0);
        EXPECT_EQ(loja.caixa.textos(), QStringList());
    }
}

// A percentage coupon is a percentage of the sale as it is at each F5, never its number taken as
// an amount when F5 comes again; one that gives the sale nothing (no item of it admits a
// discount) goes back rather than being posted as used.
TEST(CashbackVenda, APercentageCouponIsTakenOnTheSaleAsItIsAndOneThatGivesNothingGoesBack)
{
    struct Caso
    {
        const char *nome;
        const char *regra;
        bool semdesconto; // no item admits a discount
    };
    const Caso casos[] = {{"items that admit it", "geral", false},
                          {"no item that admits it", "ITENSPERMITEMDESCONTO", true}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        Loja loja;
        Plataforma p(loja);
        fechasemnota(loja);
        p.responde("ativacupom", R"({"codmensagem":2,"mensagem":"ok","detalhe":{"nome":"MARIA",)"
                                 R"("idpessoa":55,"tipodesconto":"PERCENTUAL",)"
                                 R"("cp_perc_descontocliente":10}})");
        p.responde("lancupom",
                   std::string(R"({"codmensagem":2,"mensagem":"ok","detalhe":{"tiporegra":")") +
                       c.regra +
                       R"(","id":3,"valordescontoaplicado":0,"vr_comprasacimade":0,)"
                       R"("tipodesconto":"PERCENTUAL","cp_perc_descontocliente":10}})");
        EXPECT_TRUE(
            gravabanco(QStringLiteral("update produtos set prvendapdv=100 where codigo='1'")));
        auto tela = abretela();
        passa(*tela, "1");
        if (c.semdesconto) {
            ASSERT_TRUE(gravabanco(QStringLiteral("update pdv set permitedesconto='NAO'")));
        }
        tela->codigocliente = QStringLiteral("77");
        tecla(tela->tcodigo, Qt::Key_I, Qt::ControlModifier);
        ASSERT_EQ(p.valores("lancupom"), Valores{"CUPOM30"});
        tecla(tela->tcodigo, Qt::Key_F5);
        ASSERT_EQ(s(tela->acompanha), "PAGAR");
        if (c.semdesconto) {
            EXPECT_EQ(
                loja.caixa.textos(),
                QStringList{"O desconto do zulpa não se aplica a esta venda e foi devolvido"});
            EXPECT_EQ(p.valores("lancupom/cancel"), Valores{"CUPOM30"});
            EXPECT_EQ(tela->totalapagar, m("100"));
        } else {
            EXPECT_EQ(tela->tdesconto, m("10"));
            tecla(tela->tcodigopagamento, Qt::Key_F8);
            passa(*tela, "1");
            tecla(tela->tcodigo, Qt::Key_F5);
            EXPECT_EQ(tela->tdesconto, m("20"));
            EXPECT_EQ(tela->totalapagar, m("180"));
            EXPECT_EQ(loja.caixa.textos(), QStringList());
        }
        paga(*tela, "1");
        paga(*tela, c.semdesconto ? "100" : "180");
        ASSERT_TRUE(fechou(*tela, "FECHARTUDO"));
        EXPECT_EQ(postagens(), c.semdesconto ? "cashback:CREDITO:0.00" : "cupom::0.00");
    }
}

// A group promotion's discount takes the place of any other at F5: the platform's coupon, which
// the sale no longer gives, goes back, and the operator is told.
TEST(CashbackVenda, APromotionsDiscountTakesThePlaceOfThePlatformsWhichGoesBack)
{
    Loja loja;
    Plataforma p(loja);
    fechasemnota(loja);
    EXPECT_TRUE(gravabanco(QStringLiteral("update produtos set prvendapdv=100 where codigo='1'")));
    auto tela = abretela();
    passa(*tela, "1");
    tela->codigocliente = QStringLiteral("77");
    tecla(tela->tcodigo, Qt::Key_I, Qt::ControlModifier);
    ASSERT_EQ(p.valores("lancupom"), Valores{"CUPOM30"});
    tela->transportadescontoacumulado = m("3");
    tecla(tela->tcodigo, Qt::Key_F5);
    ASSERT_EQ(s(tela->acompanha), "PAGAR");
    EXPECT_EQ(
        loja.caixa.textos(),
        QStringList{"O desconto da promoção substitui o desconto do zulpa, que foi devolvido"});
    EXPECT_EQ(p.valores("lancupom/cancel"), Valores{"CUPOM30"});
    EXPECT_EQ(tela->tdesconto, m("3"));
    paga(*tela, "1");
    paga(*tela, "97");
    ASSERT_TRUE(fechou(*tela, "FECHARTUDO"));
    EXPECT_EQ(postagens(), "cashback:CREDITO:0.00");
}
