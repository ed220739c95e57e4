// The stock kept by the store database itself, on a copy of the template: a product's stock
// rows and opening movement, the sale and purchase headers that move their items' stock once,
// the movement log with its running balance and the day's inventory.
#include "apoio.h"
#include "testsupport/instalacao.h"

#include <gtest/gtest.h>

namespace {

Money estoque(const char *codigo, int loja = 1)
{
    return dinheiro(QStringLiteral("select estoque from estoque where codigo=%1 and codloja=%2")
                        .arg(QLatin1String(codigo))
                        .arg(loja));
}

// The movements of a sale or purchase, oldest first: code, kind, history, quantity, whether it
// moved the stock, balance.
std::string movimentos(const QString &condicao)
{
    return linhas("select codigo_produto, tipomovimento, historico, cast(quantidade as integer), "
                  "atualizouestoque, cast(saldo as integer) from extprod where " +
                  condicao + " order by codigo");
}

struct Item
{
    const char *codigo;
    int principal;
    int quantidade;
    const char *extras = ""; // ", column=value" pairs of the item
};

// A sale header with its items, recorded as the till records it and then marked for its stock.
void vende(int numero, std::initializer_list<Item> itens, const QString &cabecalho = {})
{
    int n = 0;
    for (const Item &i : itens) {
        QString colunas =
            "numero,nitem,codigo_produto,codigoprincipal,quantidade,totalitem,codloja";
        QString valores = QStringLiteral("%1,%2,'%3',%4,%5,%6,1")
                              .arg(numero)
                              .arg(++n)
                              .arg(QLatin1String(i.codigo))
                              .arg(i.principal)
                              .arg(i.quantidade)
                              .arg(i.quantidade * 10);
        for (const QString &par : QString::fromLatin1(i.extras).split(',', Qt::SkipEmptyParts)) {
            colunas += ',' + par.section('=', 0, 0).trimmed();
            valores += ',' + par.section('=', 1).trimmed();
        }
        grava("insert into saidas(" + colunas + ") values(" + valores + ")");
    }
    grava(QStringLiteral("insert into fec_saidas(numero,data,codloja,processouestoque%1) "
                         "values(%2,current_date,1,''%3)")
              .arg(cabecalho.isEmpty() ? QString() : "," + cabecalho.section('=', 0, 0))
              .arg(numero)
              .arg(cabecalho.isEmpty() ? QString() : "," + cabecalho.section('=', 1)));
    grava(
        QStringLiteral("update fec_saidas set processouestoque='NAO' where numero=%1").arg(numero));
}

} // namespace

class Estoque : public ::testing::Test
{
protected:
    void SetUp() override
    {
        grava("insert into produtos(codigo,descricao,estoque,baixaestoque,prcusto,prvenda) "
              "values('990001','CAFE',10,'SIM',5,9)");
    }
    InstalacaoTeste inst;
};

TEST_F(Estoque, ANewProductHasItsStockInEveryStoreWithItsOpeningMovement)
{
    EXPECT_EQ(estoque("990001"), Money(10));
    EXPECT_EQ(movimentos("codigo_produto='990001'"), "990001 E ESTOQUE INICIAL 10 SIM 10");
    EXPECT_EQ(texto("select cast(saldo as integer)||' '||cast(precocusto as integer) from "
                    "inventario where codigoproduto=990001 and data=current_date"),
              "10 5");

    // a second store: the next product saved has a row in both
    grava("insert into lojas(codigo,cnpj) values(2,'1')");
    grava("insert into produtos(codigo,descricao,estoque) values('990005','CHA',4)");
    EXPECT_EQ(estoque("990005", 1), Money(4));
    EXPECT_EQ(estoque("990005", 2), Money(4));

    // the same code inserted again replaces the product, its stock and its movements
    grava("insert into produtos(codigo,descricao,estoque) values('990001','CAFE NOVO',3)");
    EXPECT_EQ(texto("select list(descricao) from produtos where codigo='990001'"), "CAFE NOVO");
    EXPECT_EQ(estoque("990001"), Money(3));
    EXPECT_EQ(movimentos("codigo_produto='990001' and codloja=1"),
              "990001 E ESTOQUE INICIAL 3 SIM 3");

    // a product without a code takes the next one
    grava("insert into produtos(codigo,descricao) values('0','SEM CODIGO')");
    EXPECT_GT(inteiro("select cast(codigo as integer) from produtos where descricao='SEM CODIGO'"),
              0);

    // a stock count: the old quantity out, the counted one in
    grava("update estoque set estoque=20, balanco='SIM' where codigo=990001 and codloja=1");
    EXPECT_EQ(movimentos("codigo_produto='990001' and codloja=1 and historico<>'ESTOQUE INICIAL'"),
              "990001 S ACERTO P/ZERAR ESTOQUE ANTES DO BALANCO 3 SIM 0 | 990001 E ESTOQUE INICIAL "
              "(BALANCO) 20 SIM 20");
    EXPECT_EQ(texto("select balanco from estoque where codigo=990001 and codloja=1"), "NAO");

    // the day's inventory of a code that is a product and a variant of another takes the
    // higher cost and price of the two
    grava("insert into produtos(codigo,descricao,estoque,prcusto,prvenda) "
          "values('990007','AVULSO',1,2,20)");
    grava("update produtos set prcusto=5, prvenda=9 where codigo='990001'");
    grava("insert into grade(codigo,codigoproduto,quantidade) values('990007','990001',1)");
    grava("update estoque set estoque=2 where codigo=990007 and codloja=1");
    EXPECT_EQ(texto("select cast(saldo as integer)||' '||cast(precocusto as integer)||' '||"
                    "cast(precovenda as integer) from inventario where codigoproduto=990007 and "
                    "codloja=1 and data=current_date"),
              "2 5 20");
}

TEST_F(Estoque, ASaleHeaderMarkedNaoMovesItsStockOnce)
{
    vende(1, {{"990001", 990001, 3}});
    EXPECT_EQ(estoque("990001"), Money(7));
    EXPECT_EQ(movimentos("numerovenda=1"), "990001 S SAIDA 3 SIM 7");
    EXPECT_EQ(texto("select cast(saldo as integer) from inventario where codigoproduto=990001 "
                    "and codloja=1 and data=current_date"),
              "7");
    EXPECT_EQ(texto("select processouestoque||' '||atualizouestoque from fec_saidas"), "SIM SIM");

    // any later update of the header moves nothing
    grava("update fec_saidas set processouestoque='SIM', observacao='x' where numero=1");
    grava("update fec_saidas set observacao='y' where numero=1");
    EXPECT_EQ(estoque("990001"), Money(7));
    EXPECT_EQ(inteiro("select count(*) from extprod"), 2);
}

TEST_F(Estoque, EachKindOfItemMovesWhatItShould)
{
    grava("insert into cfop(cfop,descricao,tipo) values('5.929','SEM ESTOQUE','NAO ATUALIZA')");
    grava("insert into grade(codigo,codigoproduto,quantidade) values('990002','990001',4)");
    grava("insert into produtos(codigo,descricao,estoque,baixaestoque) "
          "values('990003','CESTA',5,'SIM')");
    grava("insert into prodprod(produtoorigem,produtoproducao,qtdeusada) values(990003,990001,2)");
    struct Caso
    {
        const char *nome;
        std::initializer_list<Item> itens;
        const char *cabecalho;
        const char *codigo;
        int estoque;
        std::string movimentos;
    };
    const Caso casos[] = {
        {"devolucao",
         {{"990001", 990001, 3}},
         "saidadedevolucao='SIM'",
         "990001",
         13,
         {"990001 E ENTRADA DE DEVOLUCAO 3 SIM 13"}},
        {"cfop que nao movimenta",
         {{"990001", 990001, 3}},
         "cfop='5.929'",
         "990001",
         10,
         {"990001 S CFOP=NAO ATUALIZA ESTOQUE 3 NAO 0"}},
        {"unidade convertida",
         {{"990001", 990001, 1, ", conversao_estoque=4, unidade_convertida='CX'"}},
         "",
         "990001",
         6,
         {"990001 S SAIDA C/ESTOQUE CONVERTIDO P/CX 4 SIM 6"}},
        {"sem baixa",
         {{"990001", 990001, 3, ", baixaestoque='NAO'"}},
         "",
         "990001",
         10,
         {"990001 S SAIDA BAIXA ESTOQUE=NAO 3 NAO 0"}},
        {"servico",
         {{"990001", 990001, 3, ", servico='SIM'"}},
         "",
         "990001",
         10,
         {"990001 S SERVICO NAO BAIXA ESTOQUE 3 NAO 0"}},
        {"composicao",
         {{"990003", 990003, 2, ", baixacomposicaonavenda='SIM'"}},
         "",
         "990001",
         6,
         "990003 S SAIDA 2 SIM 3 | 990001 S SAIDA COMPOSICAO PRODUTO: 990003 4 SIM 6"},
    };
    int numero = 10;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        grava("update estoque set estoque=10 where codigo=990001");
        grava("update estoque set estoque=5 where codigo=990003");
        grava("delete from extprod");
        vende(++numero, c.itens, QLatin1String(c.cabecalho));
        EXPECT_EQ(estoque(c.codigo), Money(c.estoque));
        // the case began with an empty log: a movement that moves stock first writes the
        // opening one; one that moves none carries a balance of nothing before it
        EXPECT_EQ(movimentos("numerovenda=" + QString::number(numero)), c.movimentos);
    }
    EXPECT_EQ(texto("select atualizouestoque from fec_saidas where cfop='5.929'"), "NAO");

    // a variant moves its own stock and its product's
    grava("update estoque set estoque=10 where codigo=990001");
    vende(30, {{"990002", 990001, 1}});
    EXPECT_EQ(estoque("990002"), Money(3));
    EXPECT_EQ(estoque("990001"), Money(9));
}

TEST_F(Estoque, APurchaseHeaderMarkedNaoBringsItsItemsInByThePacking)
{
    grava("insert into fec_entradas(numero,tipo_entrada,data_entrada,codloja,processouestoque) "
          "values(5,'ENTRADA NO ESTOQUE',current_date,1,'')");
    grava("insert into entradas(numero,codigo_produto,codigoprincipal,quantidade,"
          "embalagemdecompra,cfop) values(5,'990001',990001,2,6,'1.102')");
    grava("update fec_entradas set processouestoque='NAO' where numero=5");
    EXPECT_EQ(estoque("990001"), Money(22));
    EXPECT_EQ(movimentos("numerocompra=5"), "990001 E ENTRADA NO ESTOQUE 12 SIM 22");
    EXPECT_EQ(texto("select baixouestoque||' '||cast(quantidadebaixada as integer) from entradas"),
              "SIM 12");
    EXPECT_EQ(texto("select processouestoque from fec_entradas"), "SIM");
    grava("update fec_entradas set documento=1 where numero=5");
    EXPECT_EQ(estoque("990001"), Money(22));
}

// A service, a CFOP that moves nothing and a composed product bought: what each moves, and the
// movement rows each leaves (a component goes out whatever its item did).
TEST_F(Estoque, EachKindOfPurchasedItemMovesWhatItShould)
{
    grava("insert into cfop(cfop,descricao,tipo) values('1.949','SEM ESTOQUE','NAO ATUALIZA')");
    grava("insert into produtos(codigo,descricao,estoque,produto_servico) "
          "values('990004','MONTAGEM',0,'SIM')");
    grava("insert into produtos(codigo,descricao,estoque,baixaestoque) "
          "values('990003','CESTA',5,'SIM')");
    grava("insert into prodprod(produtoorigem,produtoproducao,qtdeusada) values(990003,990001,2)");
    struct Caso
    {
        const char *nome, *codigo, *cfop;
        int estoquedoitem, estoque990001;
        std::string movimentos;
    };
    const Caso casos[] = {
        {"servico", "990004", "", 0, 10, "990004 E ENTRADA DE SERVICO NAO BAIXA ESTOQUE 2 NAO 0"},
        {"cfop que nao movimenta", "990001", "1.949", 10, 10,
         "990001 E ENTRADA BAIXA ESTOQUE=NAO 2 NAO 0"},
        {"composicao", "990003", "", 7, 6,
         "990003 E ENTRADA NO ESTOQUE 2 SIM 7 | 990001 S SAIDA COMPOSICAO PRODUTO: 990003 4 SIM "
         "6"},
    };
    int numero = 10;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        grava("update estoque set estoque=10 where codigo=990001");
        grava("update estoque set estoque=5 where codigo=990003");
        grava("update estoque set estoque=0 where codigo=990004");
        grava("delete from extprod");
        grava(QStringLiteral("insert into fec_entradas(numero,tipo_entrada,data_entrada,codloja,"
                             "cfop,processouestoque) values(%1,'ENTRADA NO ESTOQUE',current_date,"
                             "1,'%2','')")
                  .arg(++numero)
                  .arg(QLatin1String(c.cfop)));
        grava(QStringLiteral("insert into entradas(numero,codigo_produto,codigoprincipal,"
                             "quantidade) values(%1,'%2',%2,2)")
                  .arg(numero)
                  .arg(QLatin1String(c.codigo)));
        grava(QStringLiteral("update fec_entradas set processouestoque='NAO' where numero=%1")
                  .arg(numero));
        EXPECT_EQ(estoque(c.codigo), Money(c.estoquedoitem));
        EXPECT_EQ(estoque("990001"), Money(c.estoque990001));
        EXPECT_EQ(movimentos("numerocompra=" + QString::number(numero)), c.movimentos);
    }
}

// A sale with rental items reserves them under one reservation number, in place of the ones
// the sale had; an item whose main product is for rent is a rental item too.
TEST_F(Estoque, ASaleOfRentalProductsReservesThem)
{
    vendelocacao();
    EXPECT_EQ(linhas("select codigoproduto, cast(quantidade as integer), referencia, cliente, "
                     "vendedor, dtdevolucao, codigoprincipal from reserva where nvenda=50 order by "
                     "codigoproduto"),
              "990020 1 B-1 7 2 08/03/2025 990020 | 990021 2 B-1 7 2 08/03/2025 990020");
    EXPECT_EQ(
        texto("select count(distinct nreserva)||' '||(max(nreserva)-gen_id(gen_reserva_id,0)) "
              "from reserva where nvenda=50"),
        "1 0");
    EXPECT_EQ(inteiro("select count(*) from reserva where nvenda=49"), 1);

    // a sale without one reserves nothing
    grava("insert into saidas(numero,nitem,codigo_produto,codigoprincipal,quantidade,codloja) "
          "values(51,1,'990001',990001,1,1)");
    grava("insert into fec_saidas(numero,data,codloja) values(51,'2025-03-01',1)");
    EXPECT_EQ(inteiro("select count(*) from reserva where nvenda=51"), 0);
}

// A missing CFOP, parent, composition or stock row never fails the header's update.
TEST_F(Estoque, WhatIsMissingNeverFailsTheHeader)
{
    vende(40, {{"990009", 990009, 1}, {"ABC", 0, 1}}, "cfop='9.999'");
    EXPECT_EQ(estoque("990009"), Money(-1));
    EXPECT_EQ(inteiro("select count(*) from extprod where numerovenda=40"), 2);
    EXPECT_EQ(texto("select processouestoque from fec_saidas where numero=40"), "SIM");
}
