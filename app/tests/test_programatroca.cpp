// Goods brought back, by keys on the built till: function 07 of the menu opens the exchange,
// a past sale is found by its customer's name, 2 of its 3 coffees are given back on the item's
// "Qt. Troca", Alt+G records the exchange and the customer's credit.
#include "programa.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

// The seeded sale 900 has one item of 3 at 10,00, total 30. Giving back 2 makes 2 x 10 = 20, and
// that 20 is what the final message, the new item row, the customer's balance and the cash record
// are all checked for, so a change to the seeded price or quantity changes each of those
// expectations.
TEST(ProgramaTroca, AnExchangeByKeysBecomesTheCustomersCredit)
{
    if (!temxvfb()) GTEST_SKIP() << "no Xvfb";
    InstalacaoTeste inst(InstalacaoTeste::Opcoes{.criaGeral = false});
    ASSERT_NO_FATAL_FAILURE(instalademo(inst));
    QString estoque;
    {
        // The block ends banco before the program starts on the same installation; only the stock
        // figure is carried out of it.
        BancoPrincipal banco(inst);
        ASSERT_EQ(
            banco.executa(
                {"update param3 set acesso141='True' where codigo=1",
                 "insert into clientes(codigo,nome) values(7,'CLIENTE DA TROCA')",
                 "insert into fec_saidas(numero,data,cliente,vendedor,usuario,nome,totalpagar,"
                 "flagvenda,codloja,processouestoque) values(900,'2026-12-01',7,1,'G','CLIENTE DA "
                 "TROCA',30,0,1,'SIM')",
                 "insert into saidas(numero,nitem,codigo_produto,codigoprincipal,descricao,"
                 "unidade,marca,usuario,quantidade,preco_venda,preco_tabela,totalitem,preco_custo,"
                 "cliente,vendedor,codloja) values(900,1,'1','1','CAFE TORRADO 500G','UN',"
                 "'DEMONSTRACAO','G',3,10,10,30,5,7,1,1)",
                 "insert into fec_nota(numero,modelo,data,cliente,vendedor,usuario,nome,"
                 "totalpagar) values(900,'65','2026-12-01',7,1,'G','CLIENTE DA TROCA',30)"}),
            QString());
        // Read before the exchange, because the last check compares against this figure and not
        // against a fixed number of the demo data.
        estoque = banco.valor("select cast(estoque as integer) from estoque where codigo=1 and "
                              "codloja=1");
    }
    ServidorX x(1366, 768);
    ASSERT_FALSE(x.display().isEmpty());
    {
        Programa p(inst.pasta(), x.display());
        ASSERT_TRUE(p.iniciou());
        ASSERT_NO_FATAL_FAILURE(entra(p));
        ASSERT_NO_FATAL_FAILURE(funcao(p, "07"));
        ASSERT_TRUE(p.esperafoco("campo", "ftroca"));
        p.digita("DA TROCA");
        // leaving the field searches; the first sale's items come up with their "Qt. Troca"
        // open for typing
        p.tecla(XK_Tab);
        ASSERT_TRUE(p.espera(
            [](const Tela &t) { return t.mostra("tclientecredito 00007 - CLIENTE DA TROCA"); },
            "the sale's customer proposed for the credit"));
        ASSERT_TRUE(p.esperafoco("QExpandingLineEdit", "ftroca"));
        // Ctrl+A selects whatever the open editor already holds, so the 2 replaces it instead of
        // being typed next to it.
        p.atalho(XK_Control_L, XK_a);
        p.digita("2");
        p.enter();
        p.atalho(XK_Alt_L, XK_g);
        ASSERT_TRUE(p.espera(
            [](const Tela &t) {
                return t.modal() == "form_mensagens" && t.mostra("Deseja realizar a troca do ítem");
            },
            "the question of the exchange"));
        // The exchange is recorded only after this yes, so the wait for the question has to come
        // first or the key would go to another window.
        p.digita("s");
        ASSERT_TRUE(p.espera(
            [](const Tela &t) {
                return t.mostra("Troca realizada e crédito no valor de 20,00 lançado ao cliente "
                                "00007 - CLIENTE DA TROCA");
            },
            "the exchange recorded"));
        p.enter();
        EXPECT_TRUE(p.foradatela.isEmpty()) << p.foradatela.join('\n').toStdString();
        // The program is ended and waited for, so the checks below read what it left in the
        // database and not a state it is still changing.
        p.processo().terminate();
        ASSERT_TRUE(p.processo().waitForFinished(15000));
    }
    BancoPrincipal banco(inst);
    // Leaving out sale 900 singles out the row the exchange added: quantity -2, total -20, and
    // nvendaanterior pointing back to the sale the goods came from.
    EXPECT_EQ(
        banco.valor("select cast(quantidade as integer)||' '||cast(totalitem as integer)||' '||"
                    "nvendaanterior from saidas where numero<>900"),
        "-2 -20 900");
    EXPECT_EQ(banco.valor("select cast(valor as integer)||' '||cliente||' '||tipo from saldocli"),
              "20 7 TROCA");
    // The original item is marked with the 2 given back, apart from its sold quantity.
    EXPECT_EQ(banco.valor("select cast(quantidadetroca as integer) from saidas where numero=900"),
              "2");
    EXPECT_EQ(banco.valor("select cast(pagamentos as integer) from fcaixa"), "20");
    // The 2 coffees are back on the shelf of store 1.
    EXPECT_EQ(banco.valor("select cast(estoque as integer) from estoque where codigo=1 and "
                          "codloja=1"),
              QString::number(estoque.toInt() + 2));
}
