// The real program selling on account: the built till on the demo installation with an
// instalment method (three instalments 30 days apart, the first 30 days after the sale) and a
// customer, on an X server of its own, by keys. One item of 100,00 paid with the method shows
// the plan of three instalments; the customer identified and F5 record the sale with
// its three receivables, open, of the sale's number, with the plan's values and due dates.
// The method needs a buyer, whom the till asks for before the close.
#include "programa.h"
#include "testsupport/diasdoteste.h"

#include <QDate>
#include <X11/keysym.h>
#include <gtest/gtest.h>

TEST(ProgramaPrazo, ASaleOnAccountShowsThePlanAndRecordsItsThreeInstalments)
{
    if (!temxvfb()) GTEST_SKIP() << "no Xvfb";
    InstalacaoTeste inst(InstalacaoTeste::Opcoes{.criaGeral = false});
    ASSERT_NO_FATAL_FAILURE(instalademo(inst));
    {
        BancoPrincipal banco(inst);
        ASSERT_EQ(
            banco.executa(
                {"update param2 set param120='TRUE'",
                 "insert into formas(codigo,tipo,acrescimo,nparcelas,primeira_parcela,intervalo,"
                 "nome_ecf,formanfe) values(9,'CREDIARIO',0,3,30,30,'Crediario','05')",
                 "insert into clientes(codigo,nome,cpf) values(15,'CLIENTE QUINZE',"
                 "'529.982.247-25')",
                 "insert into produtos(codigo,descricao,descricaonf,unidade,marca,codigo_barra,"
                 "grupo,subgrupo,produto_servico,prcusto,prvenda,prvendapdv,icms_saida,estoque,"
                 "origem_mercadoria,situacao_tributaria,codigoncm,baixaestoque,ativo,dt_cadastro) "
                 "values('7','CESTA BASICA','CESTA BASICA','UN','DEMONSTRACAO','7890000010078',1,"
                 "1,'P',60,100,100,18,100,'0','060','10063021','SIM','SIM','2024-01-01')"}),
            QString());
    }
    const QDate hoje = diadoteste();
    const auto vence = [&](int dias) { return hoje.addDays(dias).toString("dd/MM/yyyy"); };

    ServidorX x(1366, 768);
    ASSERT_FALSE(x.display().isEmpty());
    {
        Programa p(inst.pasta(), x.display());
        ASSERT_TRUE(p.iniciou());
        ASSERT_NO_FATAL_FAILURE(entra(p));
        ASSERT_NO_FATAL_FAILURE(abrevenda(p));
        p.digita("7890000010078");
        p.enter();
        ASSERT_TRUE(p.espera([](const Tela &t) { return t.mostra("totalpagar 100,00"); },
                             "the item of 100,00"));
        p.tecla(XK_F5);
        ASSERT_TRUE(p.esperafoco("tcodigopagamento", "fbalcora1"));
        p.digita("9");
        p.enter();
        // the method needs a buyer: yes to identify him now, by his CPF; Enter confirms, and
        // yes to the CPF; then the amount of the line
        ASSERT_TRUE(p.espera(
            [](const Tela &t) { return t.mostra("é preciso identificar o cliente!"); },
            "the question to identify the buyer"));
        p.enter();
        ASSERT_TRUE(p.esperafoco("QLineEdit", "fpaf4"));
        p.digita("52998224725");
        p.enter();
        ASSERT_TRUE(p.espera(
            [](const Tela &t) {
                return t.mostra("CLIENTE QUINZE") && t.foco().startsWith("TSpeedButton fpaf4");
            },
            "the customer found"));
        p.enter();
        ASSERT_TRUE(p.espera(
            [](const Tela &t) { return t.mostra("Confirma a Identificação  deste CPF"); },
            "the question on the CPF"));
        p.enter();
        ASSERT_TRUE(p.espera(
            [](const Tela &t) {
                return t.mostra("CREDIARIO") && t.mostra("Valor Pago") &&
                       t.foco() == "tcodigopagamento fbalcora1";
            },
            "the amount of the line"));
        p.digita("100,00");
        p.enter();
        ASSERT_TRUE(p.espera([](const Tela &t) { return t.modal() == "frecpdv"; }, "the plan"));
        ASSERT_TRUE(p.espera([](const Tela &t) { return t.mostra("CLIENTE QUINZE"); },
                             "the customer in the plan"));
        const Tela plano = p.tela();
        EXPECT_TRUE(plano.mostra("Vr.Faturado: 100,00")) << plano.texto.toStdString();
        for (const QString &linha : {"grade frecpdv QTableWidget 1/3 " + vence(30) + " 33,33",
                                     "grade frecpdv QTableWidget 2/3 " + vence(60) + " 33,33",
                                     "grade frecpdv QTableWidget 3/3 " + vence(90) + " 33,34"})
            EXPECT_TRUE(plano.mostra(linha + "\n")) << linha.toStdString() << "\n"
                                                    << plano.texto.toStdString();
        p.tecla(XK_F5);
        ASSERT_TRUE(
            p.espera([](const Tela &t) { return t.modal() == "fgeranfce"; }, "the emission form"));
        p.tecla(XK_Escape, 2, 150);
        ASSERT_TRUE(p.espera([](const Tela &t) { return t.modal() == "fpdv2"; }, "the idle screen"));
        p.processo().terminate();
        ASSERT_TRUE(p.processo().waitForFinished(15000));
    }
    BancoPrincipal banco(inst);
    EXPECT_EQ(banco.valor("select count(distinct numero) from saidas"), "1");
    const QString venda = banco.valor("select max(numero) from saidas");
    EXPECT_EQ(banco.valor("select list(nro_documento||' '||situacao||' '||tipo_doc||' '||cliente"
                          "||' '||cast(valor_a_receber*100 as integer)||' '||"
                          "cast(dt_vencimento as date), ',') from (select * from receber where "
                          "nro_venda=" +
                          venda + " order by dt_vencimento)"),
              "1/3 EM ABERTO DUPLICATA 15 3333 " + hoje.addDays(30).toString(Qt::ISODate) +
                  ",2/3 EM ABERTO DUPLICATA 15 3333 " + hoje.addDays(60).toString(Qt::ISODate) +
                  ",3/3 EM ABERTO DUPLICATA 15 3334 " + hoje.addDays(90).toString(Qt::ISODate));
    EXPECT_EQ(banco.valor("select count(*) from receber"), "3");
    EXPECT_EQ(banco.valor("select fechoupdv from flags"), "SIM");
}
