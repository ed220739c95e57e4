// The built program on an X server, by real keys: a sale of two items paid with a dial-up
// credit card through the manager program, on the demo installation with the card methods.
// CTest runs it under Xvfb; anywhere else it skips.
#include "apoio.h"
#include "apoiovenda.h"
#include "apoioxvfb.h"
#include "paths.h"
#include "perifericostef.h"
#include "pseudoterminal.h"

using namespace apoioxvfb;

TEST(ProgramaXvfb, ADialUpCardSaleByKeysIsApprovedPrintedAndRecordedOnce)
{
    if (!temxdotool()) GTEST_SKIP() << "needs an X server and xdotool";
    apoio::Caixa caixa;
    caixa.local(apoio::fixture("pagamento.sql"));
    caixa.local(apoio::fixture("cartao.sql"));
    PseudoTerminal impressora;
    caixa.inst.escreve("portas.ini", "[PORTAS]\r\nLPT1=" + impressora.escravo() + "\r\n");
    GerenciadorTeste g(caminho(QStringLiteral("c:\\tef_dial\\")));
    g.roteiro({"CRT aprova linhas=VIA_LOJA|REDECARD_CREDITO|VIA_CLIENTE corte=01"});
    g.inicia();

    Programa programa;
    programa.inicia();
    // the start-up form has the keyboard once the login is over
    QString janela = janelaativa(programa.processo, programa.principal);
    ASSERT_FALSE(janela.isEmpty());
    const auto proxima = [&](const char *oque) {
        const QString nova = janelaativa(programa.processo, janela);
        EXPECT_FALSE(nova.isEmpty())
            << oque << " never showed; requests: " << g.pedidos().size() << ", logtef: "
            << linhasarquivo(caixa.inst.arquivo("logtef.txt")).join('|').toStdString();
        janela = nova;
        return !nova.isEmpty();
    };
    // F5, the first seller with the password 1
    teclas(janela, {"F5"});
    if (!proxima("the seller prompt")) return;
    teclas(janela, {"Return", "1", "Return"});
    if (!proxima("the sale screen")) return;
    // two items, F5, the card method and the amount due
    QStringList chaves{"1", "Return"};
    for (const QChar c : QStringLiteral("7890000010023"))
        chaves << QString(c);
    chaves << "Return"
           << "F5"
           << "3"
           << "Return"
           << "4"
           << "6"
           << "comma"
           << "4"
           << "0"
           << "Return";
    teclas(janela, chaves);
    // the card approved, its receipt printed, the sale closed: the emission form
    if (!proxima("the emission form")) return;
    teclas(janela, {"Escape"});
    if (!proxima("the idle screen")) return;
    teclas(janela, {"Escape"});
    if (!proxima("the question to leave")) return;
    teclas(janela, {"Return"});
    janela = programa.principal;

    const QStringList crt = g.ultimo(QStringLiteral("CRT"));
    for (const char *linha : {"800-001 = 0", "800-003 = 1", "800-004 = 3", "003-000 = 4640"})
        EXPECT_TRUE(crt.contains(QLatin1String(linha)))
            << linha << ": " << crt.join('|').toStdString();
    EXPECT_TRUE(apoio::letexto(caixa.inst.arquivo("logtef.txt")).contains("Transação Aprovada "));
    const QByteArray impresso = impressora.letudo(1000);
    EXPECT_TRUE(impresso.startsWith("VIA LOJA\r\nREDECARD CREDITO\r\n\r\n\r\n \r\n\x1bm\r\n"
                                    "VIA CLIENTE\r\n \r\n \r\n \r\n\x1bm\r\n"))
        << impresso.toStdString();
    EXPECT_EQ(g.razao(), QStringList{"000001 CRT CONFIRMADA"});

    programa.sai();
    EXPECT_TRUE(programa.processo.waitForFinished(15000));
    criageral();
    EXPECT_EQ(apoiovenda::valor("select count(distinct numero) from saidas"), "1");
    EXPECT_EQ(
        apoiovenda::valor("select codtipo||' '||cast(valorpago*100 as integer) from tipovend"),
        "3 4640");
    EXPECT_EQ(apoiovenda::valor("select count(*) from tef"), "0");
    geral->conexao.desconecta();
}
