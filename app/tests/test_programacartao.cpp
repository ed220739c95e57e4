// The real program selling by card: the built till on the demo installation with a dial-up
// credit card method (the store's interest, three fixed instalments), on an X server of its
// own, by keys. The manager program answers beside it; the receipt printer is a
// pseudo-terminal. Two items, F5, the card for the amount due: the request carries the card's
// 800 records, the card is approved, its receipt printed in two parts with the cut, the sale
// recorded once with its card payment, and the manager's ledger holds one confirmed
// transaction.
#include "core/paths.h"
#include "programa.h"
#include "testsupport/perifericostef.h"
#include "testsupport/pseudoterminal.h"

#include <QDir>
#include <QFile>
#include <X11/keysym.h>
#include <gtest/gtest.h>

TEST(ProgramaCartao, ADialUpCardSaleByKeysIsApprovedPrintedAndRecordedOnce)
{
    if (!temxvfb()) GTEST_SKIP() << "no Xvfb";
    InstalacaoTeste inst(InstalacaoTeste::Opcoes{.criaGeral = false});
    ASSERT_NO_FATAL_FAILURE(instalademo(inst));
    // The managers' folders inside the installation, for the program too.
    for (const char *pasta : {"TEF_DIAL", "TEF_DISC", "HIPERTEF", "DPOS3X25", "DPOS8"})
        qputenv(QByteArray("DUVELA_") + pasta + "_DIR",
                inst.arquivo(QStringLiteral("fora/") + QLatin1String(pasta)).toUtf8());
    PseudoTerminal impressora;
    inst.escreve("portas.ini", "[PORTAS]\r\nLPT1=" + impressora.escravo() + "\r\n");
    {
        BancoPrincipal banco(inst);
        ASSERT_EQ(banco.executa(
                      {"insert into formas(codigo,tipo,acrescimo,nparcelas,primeira_parcela,"
                       "intervalo,nome_ecf,chamatef,gerenciadortef,tipotefdedicado,tipojuros,"
                       "qtparcelastef) values(3,'CARTAO CREDITO',0,0,0,0,'Cartao','SIM',"
                       "'TEFDISCADO','CREDITO','LOJA',3)",
                       "update param set portaorcamento='LPT1', param27='TRUE'",
                       "update param2 set acionaguilhotina='SIM'"}),
                  QString());
    }
    GerenciadorTeste g(caminho(QStringLiteral("c:\\tef_dial\\")));
    g.roteiro({"CRT aprova linhas=VIA_LOJA|REDECARD_CREDITO|VIA_CLIENTE corte=01"});
    g.inicia();

    ServidorX x(1366, 768);
    ASSERT_FALSE(x.display().isEmpty());
    {
        Programa p(inst.pasta(), x.display());
        ASSERT_TRUE(p.iniciou());
        ASSERT_NO_FATAL_FAILURE(entra(p));
        ASSERT_NO_FATAL_FAILURE(abrevenda(p));
        p.digita("1");
        p.enter();
        ASSERT_TRUE(p.espera([](const Tela &t) { return t.mostra("CAFE TORRADO 500G"); },
                             "the first item"));
        p.digita("7890000010023");
        p.enter();
        ASSERT_TRUE(p.espera([](const Tela &t) { return t.mostra("totalpagar 46,40"); },
                             "the total of the two items"));
        ASSERT_NO_FATAL_FAILURE(paga(p, "3", "46,40"));
        // the card approved and confirmed, its receipt printed: the sale closes
        ASSERT_TRUE(
            p.espera([](const Tela &t) { return t.modal() == "fgeranfce"; }, "the emission form"));
        p.tecla(XK_Escape, 2, 150);
        ASSERT_TRUE(p.espera([](const Tela &t) { return t.modal() == "fpdv2"; }, "the idle screen"));
        p.processo().terminate();
        ASSERT_TRUE(p.processo().waitForFinished(15000));
    }

    const QStringList crt = g.ultimo(QStringLiteral("CRT"));
    for (const char *linha : {"003-000 = 4640", "800-001 = 0", "800-003 = 1", "800-004 = 3"})
        EXPECT_TRUE(crt.contains(QLatin1String(linha))) << linha << " in " << crt.join('|').toStdString();
    EXPECT_EQ(g.razao(), QStringList{"000001 CRT CONFIRMADA"});
    QFile log(inst.arquivo("logtef.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains("Transação Aprovada "));
    EXPECT_EQ(impressora.letudo(), QByteArray("VIA LOJA\r\nREDECARD CREDITO\r\n\r\n\r\n \r\n\x1bm\r\n"
                                              "VIA CLIENTE\r\n \r\n \r\n \r\n\x1bm\r\n"));
    BancoPrincipal banco(inst);
    EXPECT_EQ(banco.valor("select count(distinct numero) from saidas"), "1");
    EXPECT_EQ(banco.valor("select codtipo||' '||cast(valorpago*100 as integer) from tipovend"),
              "3 4640");
    EXPECT_EQ(banco.valor("select count(*) from tef"), "0");
    EXPECT_EQ(banco.valor("select fechoupdv from flags"), "SIM");
}
