// The cashback platform from the sale screen: Ctrl I takes a coupon into the sale, refused when
// the discount is larger than the sale or the buyer is missing.
#include "apoiovenda.h"
#include "payments/ucashback.h"
#include "saledialogs/upaf4.h"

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
