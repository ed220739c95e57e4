// Item cancellation and a pre-sale on the sale's road, in the built program as a store runs
// it: three items by code, F7 with the manager's password cancels the second, F4 loads the
// back office's pre-sale 77 (the demo installation's own database answers for the server),
// then cash and the sale is recorded with the pre-sale's items, surcharge and seller.
#include "programa.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

namespace {

// Inserted as one header row plus two item rows, all tied together by number 77. The prices, 10
// and 25, differ on purpose from the 18,90 and 27,50 that the test sees for the same codes typed
// by hand, so the totals show which price was used. Items give 2 x 10 + 25 = 45, and the surcharge
// of 5 makes 50.
const QStringList preVenda77 = {
    "insert into fecorca(numero,nome,vendedor,acrescimo,desconto,codloja,data) values(77,"
    "'CLIENTE',2,5,0,1,current_date)",
    "insert into orcamento(id,numero,codigo_produto,descricao,unidade,quantidade,preco_venda,"
    "vendedor) values(1,77,'1','CAFE TORRADO 500G','UN',2,10,2)",
    "insert into orcamento(id,numero,codigo_produto,descricao,unidade,quantidade,preco_venda,"
    "vendedor) values(2,77,'2','ARROZ BRANCO 5KG','UN',1,25,2)",
};

// Types a code and waits for the sale's running total, not the item's own price. A failed ASSERT
// only returns from this helper, so callers must wrap it in ASSERT_NO_FATAL_FAILURE to stop the
// test too.
void item(Programa &p, const char *codigo, const char *total)
{
    p.digita(QString::fromLatin1(codigo));
    p.enter();
    const QString esperado = QStringLiteral("totalpagar ") + QLatin1String(total);
    ASSERT_TRUE(p.espera([&](const Tela &t) { return t.mostra(esperado); }, total));
}

} // namespace

TEST(Programa, F7CancelsAnItemAndF4LoadsAPreSaleIntoTheSaleThatIsThenRecorded)
{
    if (!temxvfb()) GTEST_SKIP() << "no Xvfb";
    InstalacaoTeste inst(InstalacaoTeste::Opcoes{.criaGeral = false});
    ASSERT_NO_FATAL_FAILURE(instalademo(inst));
    {
        // The inner scope ends this database object before the till is started on the same
        // installation.
        BancoPrincipal banco(inst);
        ASSERT_EQ(banco.executa(preVenda77), QString());
    }
    ServidorX x(1024, 768);
    ASSERT_FALSE(x.display().isEmpty());
    {
        Programa p(inst.pasta(), x.display());
        ASSERT_TRUE(p.iniciou());
        ASSERT_NO_FATAL_FAILURE(entra(p));
        ASSERT_NO_FATAL_FAILURE(abrevenda(p));
        // The running totals imply prices of 18,90, 27,50 and 8,99.
        ASSERT_NO_FATAL_FAILURE(item(p, "1", "18,90"));
        ASSERT_NO_FATAL_FAILURE(item(p, "2", "46,40"));
        ASSERT_NO_FATAL_FAILURE(item(p, "3", "55,39"));

        // F7: the manager (the second seller of the list) and item 2
        p.tecla(XK_F7);
        ASSERT_NO_FATAL_FAILURE(gerente(p));
        ASSERT_TRUE(p.esperafoco("QLineEdit", "fpega"));
        ASSERT_TRUE(p.tela().mostra("Digite o Nº do ítem a ser cancelado"));
        p.digita("2");
        p.enter();
        // 55,39 less the 27,50 of item 2 is 27,89. The focus is awaited together with the total,
        // so that F4 is not sent before the code field has the keyboard again.
        ASSERT_TRUE(p.espera(
            [](const Tela &t) {
                return t.mostra("totalpagar 27,89") && t.foco() == "tcodigo fbalcora1";
            },
            "the total without item 2"));

        // F4: pre-sale 77
        p.tecla(XK_F4);
        ASSERT_TRUE(p.esperafoco("tnumero", "fcorca"));
        p.digita("77");
        p.enter();
        // The 27,89 left in the sale plus the pre-sale's 50,00, surcharge included, is 77,89.
        ASSERT_TRUE(p.espera(
            [](const Tela &t) {
                return t.mostra("totalpagar 77,89") && t.foco() == "tcodigo fbalcora1";
            },
            "the pre-sale's items in the sale"));

        // cash, 100,00
        ASSERT_NO_FATAL_FAILURE(paga(p, "1", "100"));
        ASSERT_TRUE(
            p.espera([](const Tela &t) { return t.modal() == "fgeranfce"; }, "the emission form"));
        p.digita("4");
        ASSERT_TRUE(
            p.espera([](const Tela &t) { return t.modal() == "fpdv2"; }, "the idle screen"));
        // Enter on the idle screen opens the next sale
        p.enter();
        ASSERT_TRUE(p.espera(
            [](const Tela &t) {
                return t.modal() == "fbalcora1" && t.foco() == "tcodigo fbalcora1" &&
                       t.mostra("totalpagar 0,00");
            },
            "the next sale's screen"));
        EXPECT_TRUE(p.foradatela.isEmpty()) << p.foradatela.join('\n').toStdString();
        // The process must have ended before the block closes, since the checks below read what it
        // left in the database.
        p.processo().terminate();
        ASSERT_TRUE(p.processo().waitForFinished(15000));
    }
    BancoPrincipal banco(inst);
    // Item 2 is gone and the pre-sale's lines follow the typed ones. Amounts are compared as whole
    // cents, which avoids decimal formatting; the lines add up to 72,89, the surcharge being kept
    // outside them.
    EXPECT_EQ(banco.valor("select list(codigo_produto||'x'||cast(quantidade as integer)||'='||"
                          "cast(totalitem*100 as integer), ' ') from (select * from saidas order "
                          "by nitem)"),
              "1x1=1890 3x1=899 1x2=2000 2x1=2500");
    // Surcharge 5,00 and seller 2 come from the pre-sale's header; 72,89 + 5,00 = 77,89, and
    // 100,00 paid leaves 22,11 change.
    EXPECT_EQ(banco.valor("select cast(acrescimo*100 as integer)||' '||vendedor||' '||"
                          "cast(totalpagar*100 as integer)||' '||cast(troco*100 as integer) from "
                          "fec_saidas"),
              "500 2 7789 2211");
    EXPECT_EQ(banco.valor("select situacao||' '||nitem||' '||codigo_produto from "
                          "itenscanceladosecf"),
              "CANCELADO 2 2");
    // Only the start of the text is compared, so whatever follows the value is left unchecked.
    EXPECT_TRUE(banco
                    .valor("select historico from auditoria where historico like "
                           "'%Apagou item%'")
                    .startsWith("USUÁRIO: G - Apagou item no frente de caixa Nr item: 2 codigo: "
                                "2 - ARROZ BRANCO 5KG quant: 1,000 valor: 27,50"));
    EXPECT_EQ(banco.valor("select carregadonopdv from fecorca where numero=77"), "SIM");
    EXPECT_EQ(banco.valor("select fechoupdv from flags"), "SIM");
    EXPECT_EQ(banco.valor("select count(*) from pdv"), "0");
}
