// The real program taking a PIX: the built till on the demo installation with a PIX method of
// the provider on loopback (over mutual TLS), on an X server of its own, by keys. Two items,
// F5, the PIX method for part of the total: the form shows the code and its QR, the payer
// pays, the line is taken; F8 is refused; the rest in cash; the sale recorded
// once with both payments, the provider's ledger one payment and no refund.
#include "programa.h"
#include "testsupport/prazoteste.h"
#include "testsupport/pspteste.h"

#include <QElapsedTimer>
#include <X11/keysym.h>
#include <gtest/gtest.h>

namespace {

// The demo installation with a PIX method (8, "PIX SICOOB") of the provider on loopback and
// the internet's test address.
void instalapix(const InstalacaoTeste &inst, PspTeste &psp, ServidorHttp &internet)
{
    ASSERT_NO_FATAL_FAILURE(instalademo(inst));
    internet.responde("GET", "/", 200, "ok", "text/plain");
    psp.configura(inst, "[SERVICOS]\r\ntesteinternet=" + internet.url("/") + "\r\n");
    BancoPrincipal banco(inst);
    const auto texto = [](const QByteArray &pem) {
        return "'" + QString::fromUtf8(pem).replace("'", "''") + "'";
    };
    ASSERT_EQ(banco.executa({"insert into formas(codigo,tipo,formanfe,psppix,clientid,chavepix,"
                             "chaveprivada,arquivocertificado) values(8,'PIX SICOOB',"
                             "'17-PAGTO (PIX)','Sicoob','cli-sicoob','chave@loja.com.br'," +
                             texto(psp.srv.chaveCliente()) + "," +
                             texto(psp.srv.certificadoCliente()) + ")"}),
              QString());
}

// On the open sale screen: one item (18,90), F5 and the PIX method; ends when the method is
// chosen and its amount is asked.
void escolhepix(Programa &p)
{
    p.digita("1");
    p.enter();
    ASSERT_TRUE(
        p.espera([](const Tela &t) { return t.mostra("CAFE TORRADO 500G"); }, "the first item"));
    p.tecla(XK_F5);
    ASSERT_TRUE(p.esperafoco("tcodigopagamento", "fbalcora1"));
    p.digita("8");
    p.enter();
    ASSERT_TRUE(p.espera([](const Tela &t) { return t.mostra("PIX SICOOB"); }, "the PIX method"));
}

// On the open sale screen: two items (46,40), F5, the PIX method for the amount given; ends
// when the PIX form shows.
void cobrapix(Programa &p, const QString &valor)
{
    p.digita("1");
    p.enter();
    ASSERT_TRUE(
        p.espera([](const Tela &t) { return t.mostra("CAFE TORRADO 500G"); }, "the first item"));
    p.digita("7890000010023");
    p.enter();
    ASSERT_TRUE(p.espera([](const Tela &t) { return t.mostra("totalpagar 46,40"); },
                         "the total of the two items"));
    p.tecla(XK_F5);
    ASSERT_TRUE(p.esperafoco("tcodigopagamento", "fbalcora1"));
    p.digita("8");
    p.enter();
    ASSERT_TRUE(p.espera([](const Tela &t) { return t.mostra("PIX SICOOB"); }, "the PIX method"));
    p.digita(valor);
    p.enter();
    ASSERT_TRUE(p.espera([](const Tela &t) { return t.modal() == "fpix"; }, "the PIX form"));
}

} // namespace

TEST(ProgramaPix, APixPaidForPartOfTheSaleIsTakenOnceWithTheRestInCash)
{
    if (!temxvfb()) GTEST_SKIP() << "no Xvfb";
    InstalacaoTeste inst(InstalacaoTeste::Opcoes{.criaGeral = false});
    PspTeste psp;
    psp.pagaNaConsulta = 3; // the query after the charge, one poll waiting, then paid
    ServidorHttp internet;
    ASSERT_NO_FATAL_FAILURE(instalapix(inst, psp, internet));

    ServidorX x(1366, 768);
    ASSERT_FALSE(x.display().isEmpty());
    {
        Programa p(inst.pasta(), x.display());
        ASSERT_TRUE(p.iniciou());
        ASSERT_NO_FATAL_FAILURE(entra(p));
        ASSERT_NO_FATAL_FAILURE(abrevenda(p));
        ASSERT_NO_FATAL_FAILURE(cobrapix(p, "20,00"));
        ASSERT_TRUE(p.espera([](const Tela &t) { return t.mostra("AGUARDANDO PAGAMENTO"); },
                             "the charge waiting"));
        ASSERT_TRUE(p.espera([](const Tela &t) { return t.mostra("PAGO 20,00"); },
                             "the PIX received and its line taken"));
        ASSERT_TRUE(p.esperafoco("tcodigopagamento", "fbalcora1"));
        p.tecla(XK_F8);
        ASSERT_TRUE(
            p.espera([](const Tela &t) { return t.mostra("Já foi registrado operação PIX"); },
                     "F8 refused"));
        p.enter();
        ASSERT_TRUE(p.esperafoco("tcodigopagamento", "fbalcora1"));
        ASSERT_NO_FATAL_FAILURE(fechaemdinheiro(p, "26,40"));
        p.processo().terminate();
        ASSERT_TRUE(p.processo().waitForFinished(15000));
    }
    EXPECT_EQ(psp.pagas(), 1);
    EXPECT_EQ(psp.devolvidas(), 0);
    BancoPrincipal banco(inst);
    EXPECT_EQ(banco.valor("select count(distinct numero) from saidas"), "1");
    EXPECT_EQ(banco.valor("select list(codtipo||' '||cast(valorpago*100 as integer), ',') from "
                          "(select codtipo,valorpago from tipovend order by codtipo)"),
              "1 2640,8 2000");
    EXPECT_EQ(banco.valor("select statuspix from tipovorc"), "PIX RECEBIDO");
    EXPECT_EQ(banco.valor("select fechoupdv from flags"), "SIM");
}

// A provider that takes the charge's request and never answers: the wait shows and counts
// its seconds while the program still answers the probe, and Esc, after the cancel's
// question, leaves the PIX form with nothing taken.
TEST(ProgramaPix, ASilentProviderKeepsTheScreenAliveAndEscLeavesAfterTheQuestion)
{
    if (!temxvfb()) GTEST_SKIP() << "no Xvfb";
    InstalacaoTeste inst(InstalacaoTeste::Opcoes{.criaGeral = false});
    PspTeste psp;
    psp.srv.responde("PUT", "*", [&](const httplib::Request &, httplib::Response &res) {
        psp.srv.espera(120000);
        res.status = 503;
    });
    ServidorHttp internet;
    ASSERT_NO_FATAL_FAILURE(instalapix(inst, psp, internet));

    ServidorX x(1366, 768);
    ASSERT_FALSE(x.display().isEmpty());
    Programa p(inst.pasta(), x.display());
    ASSERT_TRUE(p.iniciou());
    ASSERT_NO_FATAL_FAILURE(entra(p));
    ASSERT_NO_FATAL_FAILURE(abrevenda(p));
    ASSERT_NO_FATAL_FAILURE(escolhepix(p));
    p.digita("10,00");
    p.enter();
    ASSERT_TRUE(p.espera([](const Tela &t) { return t.modal() == "fpix"; }, "the PIX form"));
    // the probe is answered while the charge is awaited, and the seconds go on
    ASSERT_TRUE(p.espera([](const Tela &t) { return t.mostra("Aguardando o PSP... 1 s"); },
                         "the wait at its first second"));
    ASSERT_TRUE(p.espera([](const Tela &t) { return t.mostra("Aguardando o PSP... 2 s"); },
                         "the wait at its second second"));
    EXPECT_EQ(p.tela().modal(), "fpix");
    p.tecla(XK_Escape);
    ASSERT_TRUE(
        p.espera([](const Tela &t) { return t.mostra("Deseja realmente Cancelar a Cobrança?"); },
                 "the cancel's question"));
    // the form leaves at once, the provider still holding the request (120 s): within a
    // second of the till's, with the room a loaded machine needs
    QElapsedTimer saida;
    saida.start();
    p.enter();
    ASSERT_TRUE(
        p.espera([](const Tela &t) { return t.modal() != "fpix" && !t.mostra("Aguardando o PSP"); },
                 "the PIX form left"));
    EXPECT_LT(saida.elapsed(), comfolga(1000));
    p.processo().terminate();
    ASSERT_TRUE(p.processo().waitForFinished(15000));
    EXPECT_EQ(psp.pagas(), 0);
    EXPECT_TRUE(psp.txids().empty());
}

// The provider goes down once the code shows: the poll says so, Esc asks the cancel's
// question, the cancel fails and the form closes all the same, the charge left pending; the
// payer pays meanwhile and the sale is finished in cash. At the next start F5, with the
// provider back and the manager's validation, gives that PIX back once; a later F5 asks the
// provider nothing more.
TEST(ProgramaPix, ACodeLeftByEscWhileTheProviderIsDownIsGivenBackOnceAtTheNextStart)
{
    if (!temxvfb()) GTEST_SKIP() << "no Xvfb";
    InstalacaoTeste inst(InstalacaoTeste::Opcoes{.criaGeral = false});
    PspTeste psp;
    ServidorHttp internet;
    ASSERT_NO_FATAL_FAILURE(instalapix(inst, psp, internet));
    ServidorX x(1366, 768);
    ASSERT_FALSE(x.display().isEmpty());
    std::string txid;
    {
        Programa p(inst.pasta(), x.display());
        ASSERT_TRUE(p.iniciou());
        ASSERT_NO_FATAL_FAILURE(entra(p));
        ASSERT_NO_FATAL_FAILURE(abrevenda(p));
        ASSERT_NO_FATAL_FAILURE(cobrapix(p, "20,00"));
        ASSERT_TRUE(p.espera([](const Tela &t) { return t.mostra("AGUARDANDO PAGAMENTO"); },
                             "the code shown, its charge waiting"));
        ASSERT_EQ(psp.txids().size(), 1u);
        txid = psp.txids().front();
        psp.falhaConsulta = 503;
        psp.falhaRevisao = 503;
        // the next poll finds the provider down and stops
        ASSERT_NO_FATAL_FAILURE(entercaixa(p, "Erro ao consultar cobrança"));
        ASSERT_TRUE(p.espera(
            [](const Tela &t) { return t.modal() == "fpix" && t.mostra("ERRO AO CONSULTAR"); },
            "the form on its error"));
        p.tecla(XK_Escape);
        ASSERT_NO_FATAL_FAILURE(entercaixa(p, "Erro ao consultar cobrança"));
        ASSERT_NO_FATAL_FAILURE(entercaixa(p, "Deseja realmente Cancelar a Cobrança?"));
        ASSERT_NO_FATAL_FAILURE(entercaixa(p, "Falha ao Cancelar. Reiniciando Fluxo de Pagamento"));
        ASSERT_TRUE(p.esperafoco("tcodigopagamento", "fbalcora1"));
        // the customer still had the code
        EXPECT_TRUE(psp.paga(txid));
        ASSERT_NO_FATAL_FAILURE(fechaemdinheiro(p, "46,40"));
        p.processo().terminate();
        ASSERT_TRUE(p.processo().waitForFinished(15000));
    }
    {
        BancoPrincipal banco(inst);
        EXPECT_EQ(banco.valor("select count(distinct numero) from saidas"), "1");
        EXPECT_EQ(banco.valor("select list(codtipo||' '||cast(valorpago*100 as integer), ',') "
                              "from tipovend"),
                  "1 4640");
        EXPECT_EQ(banco.valor("select statuspix||'|'||idpix from tipovorc"),
                  "PIX PENDENTE|" + QString::fromStdString(txid));
    }
    EXPECT_EQ(psp.pedidos("PATCH", "/pix/api/v2/cob/"), 1);
    EXPECT_EQ(psp.devolvidas(), 0);

    psp.falhaConsulta = 0;
    psp.falhaRevisao = 0;
    {
        Programa p(inst.pasta(), x.display());
        ASSERT_TRUE(p.iniciou());
        ASSERT_NO_FATAL_FAILURE(entra(p));
        p.tecla(XK_F5);
        ASSERT_NO_FATAL_FAILURE(entercaixa(
            p, "Existe uma transação de pix a ser extornada que precisa da liberação do gerente"));
        ASSERT_NO_FATAL_FAILURE(gerente(p));
        ASSERT_NO_FATAL_FAILURE(entercaixa(p, "Deseja extornar a transação pix?"));
        ASSERT_NO_FATAL_FAILURE(
            entercaixa(p, "Transação PIX será estornada devido a reinicialização do sistema"));
        // given back, the sale's seller is asked
        ASSERT_TRUE(p.esperafoco("QComboBox", "fvalida"));
        p.processo().terminate();
        ASSERT_TRUE(p.processo().waitForFinished(15000));
    }
    EXPECT_EQ(psp.devolvidas(), 1);
    EXPECT_EQ(psp.pedidos("PUT", "/pix/api/v2/pix/"), 1);
    EXPECT_EQ(psp.cobranca(txid).devolucoes.size(), 1u);
    {
        BancoPrincipal banco(inst);
        EXPECT_EQ(banco.valor("select statuspix from tipovorc"), "PIX DEVOLVIDO");
    }

    const size_t pedidos = psp.srv.recebidas().size();
    {
        Programa p(inst.pasta(), x.display());
        ASSERT_TRUE(p.iniciou());
        ASSERT_NO_FATAL_FAILURE(entra(p));
        ASSERT_NO_FATAL_FAILURE(abrevenda(p));
        p.processo().terminate();
        ASSERT_TRUE(p.processo().waitForFinished(15000));
    }
    EXPECT_EQ(psp.srv.recebidas().size(), pedidos);
    EXPECT_EQ(psp.devolvidas(), 1);
}

// A network that takes the check before the PIX and never answers: the check counts its
// seconds beside the sale screen, and the keys typed meanwhile, as a quick operator types them
// (Enter for the refusal's box, then cash for the whole sale), go on after it in order: the
// sale is recorded once, in cash, and the provider is asked nothing.
TEST(ProgramaPix, KeysTypedWhileASilentNetworkIsCheckedGoOnAfterTheCheck)
{
    if (!temxvfb()) GTEST_SKIP() << "no Xvfb";
    InstalacaoTeste inst(InstalacaoTeste::Opcoes{.criaGeral = false});
    PspTeste psp;
    ServidorHttp internet;
    ASSERT_NO_FATAL_FAILURE(instalapix(inst, psp, internet));
    ServidorX x(1366, 768);
    ASSERT_FALSE(x.display().isEmpty());
    {
        Programa p(inst.pasta(), x.display());
        ASSERT_TRUE(p.iniciou());
        ASSERT_NO_FATAL_FAILURE(entra(p));
        ASSERT_NO_FATAL_FAILURE(abrevenda(p));
        ASSERT_NO_FATAL_FAILURE(escolhepix(p));
        internet.responde("GET", "/", [&](const httplib::Request &, httplib::Response &) {
            internet.espera(120000);
        });
        p.digita("10,00");
        p.enter();
        p.enter();
        p.digita("1");
        p.enter();
        p.digita("18,90");
        p.enter();
        ASSERT_TRUE(p.espera(
            [](const Tela &t) { return t.mostra("Verificando a conexão com a internet... "); },
            "the check counting its seconds"));
        ASSERT_TRUE(
            p.espera([](const Tela &t) { return t.modal() == "fgeranfce"; }, "the emission form"));
        p.tecla(XK_Escape, 2, 150);
        ASSERT_TRUE(
            p.espera([](const Tela &t) { return t.modal() == "fpdv2"; }, "the idle screen"));
        p.processo().terminate();
        ASSERT_TRUE(p.processo().waitForFinished(15000));
    }
    EXPECT_TRUE(psp.txids().empty());
    BancoPrincipal banco(inst);
    EXPECT_EQ(banco.valor("select count(distinct numero) from saidas"), "1");
    EXPECT_EQ(banco.valor("select list(codtipo||' '||cast(valorpago*100 as integer), ',') from "
                          "tipovend"),
              "1 1890");
    EXPECT_EQ(banco.valor("select count(*) from tipovorc"), "0");
}
