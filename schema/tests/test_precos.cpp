// Prices kept by the store database itself: the prices of the products a purchase brings in,
// the price tables, composed products, the promotional price and the till's own price, and
// the header's surcharge, freight and discount spread over the sale's items.
#include "apoio.h"
#include "testsupport/instalacao.h"

#include <gtest/gtest.h>

namespace {

Money preco(const char *coluna, const char *codigo)
{
    return dinheiro(QStringLiteral("select %1 from produtos where codigo='%2'")
                        .arg(QLatin1String(coluna), QLatin1String(codigo)))
        .rounded(2);
}

// A purchase of the products, as the purchase form records it.
void compra(int numero, std::initializer_list<const char *> codigos)
{
    for (const char *codigo : codigos)
        grava(QStringLiteral("insert into entradas(numero,codigo_produto,codigoprincipal,"
                             "quantidade) values(%1,'%2',%2,1)")
                  .arg(numero)
                  .arg(QLatin1String(codigo)));
    grava(QStringLiteral("insert into fec_entradas(numero,tipo_entrada,data_entrada,codloja) "
                         "values(%1,'ENTRADA NO ESTOQUE',current_date,1)")
              .arg(numero));
}

} // namespace

// Cost 100 and 10 % of other percentages: a margin of 30 gives 140; a desired profit of 20
// gives 142,86, also when a margin is set (the profit starts again from the percentages).
TEST(Precos, APurchasePricesItsProductsByMarginOrDesiredProfit)
{
    InstalacaoTeste inst;
    struct Caso
    {
        const char *margem, *lucro, *preco;
    };
    const Caso casos[] = {{"30", "0", "140"}, {"0", "20", "142,86"}, {"30", "20", "142,86"}};
    int numero = 0;
    for (const Caso &c : casos) {
        SCOPED_TRACE(std::string(c.margem) + "/" + c.lucro);
        grava(
            QStringLiteral("insert into produtos(codigo,descricao,prcusto,iss,pis_cofins,"
                           "margemlucro,lucro_desejado,prvenda) values('900','X',100,4,6,%1,%2,1)")
                .arg(QLatin1String(c.margem), QLatin1String(c.lucro)));
        compra(++numero, {"900"});
        EXPECT_EQ(preco("prvenda", "900"), m(c.preco));
    }
}

TEST(Precos, PriceTablesFollowTheCostAndAProfitOfAHundredPercentIsPassedOver)
{
    InstalacaoTeste inst;
    grava("insert into produtos(codigo,descricao,prcusto) values('901','X',10)");
    grava("insert into tprecos(codigo,margemlucro) values(1,50)");
    grava("insert into tprecos(codigo,margemlucro) values(2,0)");
    grava("insert into outrosp(codigo,codigoproduto,codigotabela,prvenda) values(1,'901',1,1)");
    grava("insert into outrosp(codigo,codigoproduto,codigotabela,prvenda,lucrodesejado) "
          "values(2,'901',2,1,20)");
    grava("insert into outrosp(codigo,codigoproduto,codigotabela,prvenda,lucrodesejado) "
          "values(3,'901',2,7,100)");
    grava("update produtos set prcusto=40 where codigo='901'");
    EXPECT_EQ(linhas("select codigo, cast(prvenda*100 as integer) from outrosp order by codigo"),
              "1 6000 | 2 5000 | 3 700");

    // the promotional price from its margin, the till's price from the store's choice
    grava("update lojas set atualizaprecofrente='SIM'");
    grava("update produtos set margempromocao=10, prvenda=55 where codigo='901'");
    EXPECT_EQ(preco("vrpromocao", "901"), m("44"));
    EXPECT_EQ(preco("prvendapdv", "901"), m("55"));
}

TEST(Precos, AComposedProductIsPricedAgainWhenAComponentIsBought)
{
    InstalacaoTeste inst;
    grava("insert into produtos(codigo,descricao,prcusto) values('910','FARINHA',2)");
    grava("insert into produtos(codigo,descricao,prcusto) values('911','ACUCAR',3)");
    grava("insert into produtos(codigo,descricao,prcusto,margemlucro,com_produto) "
          "values('912','BOLO',0,40,10)");
    grava("insert into prodprod(produtoorigem,produtoproducao,qtdeusada) values(912,910,2)");
    grava("insert into prodprod(produtoorigem,produtoproducao,qtdeusada) values(912,911,0.5)");
    compra(1, {"910"});
    EXPECT_EQ(preco("prcusto", "912"), m("5,5"));
    EXPECT_EQ(preco("prvenda", "912"), m("8,25"));

    // a component that is a variant costs what its product does; two components bought
    // together price the product once, as one did
    grava("insert into produtos(codigo,descricao,prcusto) values('914','LEITE',4)");
    grava("insert into grade(codigo,codigoproduto,quantidade) values('9141','914',1)");
    grava("insert into prodprod(produtoorigem,produtoproducao,qtdeusada) values(912,9141,1)");
    compra(2, {"911", "910"});
    EXPECT_EQ(preco("prcusto", "912"), m("9,5"));
    EXPECT_EQ(preco("prvenda", "912"), m("14,25"));
}

// A surcharge of the whole sale over one item of 1.234.567,89: in double precision every cent
// stays (single precision made it 1.234.567,875).
TEST(Precos, TheHeadersValuesSpreadOverTheItemsToTheCent)
{
    InstalacaoTeste inst;
    grava("insert into saidas(numero,nitem,codigo_produto,totalitem) values(1,1,'1',1234567.89)");
    grava("insert into saidas(numero,nitem,codigo_produto,totalitem) values(1,2,'2',0)");
    grava("insert into fec_saidas(numero,subtotal,acrescimo,frete,desconto) "
          "values(1,1234567.89,1234567.89,123456.789,617283.945)");
    EXPECT_EQ(linhas("select cast(acrescimo*100 as bigint), cast(valor_frete*1000 as bigint), "
                     "cast(desconto*1000 as bigint), cast(percentual_desconto as integer) from "
                     "saidas order by nitem"),
              "123456789 123456789 617283945 50 | 0 0 0 50");
}
