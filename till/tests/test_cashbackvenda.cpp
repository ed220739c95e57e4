// The cashback platform from the sale screen: Ctrl I takes a coupon into the sale, refused when
// the discount is larger than the sale or the buyer is missing.
#include "apoiovenda.h"
#include "payments/ucashback.h"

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
    gravabanco("update produtos set prvendapdv=20 where codigo='1'");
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
