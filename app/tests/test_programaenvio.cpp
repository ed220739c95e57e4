// The cashback platform's postings sent by the built program in the background, as a store
// runs it: the demo installation with the platform set up and two postings queued, the
// platform on loopback, the till on an X server of its own, logged in and left by keys.
// These tests wait on the sender's 30-s timer: keep them to the two.
#include "programa.h"
#include "testsupport/prazoteste.h"
#include "testsupport/servidorhttp.h"

#include <QElapsedTimer>
#include <QThread>
#include <X11/keysym.h>
#include <gtest/gtest.h>

namespace {

// The demo installation with the platform's row, two sales and their two queued postings; the
// platform and the connectivity check at the server's address.
void prepara(const InstalacaoTeste &inst, const ServidorHttp &plataforma)
{
    ASSERT_NO_FATAL_FAILURE(instalademo(inst));
    BancoPrincipal banco(inst);
    const QString erro = banco.executa({
        "insert into plataformas(codigo,nome,cnpj,chave1,codloja) values(3,'ZULPA',"
        "'11222333000181','" +
            cifra(QStringLiteral("tok-demo")) + "',1)",
        "insert into fec_saidas(numero) values(501)",
        "insert into fec_saidas(numero) values(502)",
        "insert into pendplat(id,idpessoa,codplataforma,nvenda,operacao,ncupom,vrcompra,envia) "
        "values(1,5,3,501,'cupom','CUPOM10',80,'SIM')",
        "insert into pendplat(id,idpessoa,codplataforma,nvenda,operacao,debcred,vrcompra,"
        "vrabatimento,envia) values(2,5,3,502,'cashback','DEBITO',50,7.5,'SIM')",
    });
    ASSERT_TRUE(erro.isEmpty()) << erro.toStdString();
    inst.escreve("servicos.ini", "[SERVICOS]\r\ntesteinternet=" + plataforma.url("/") +
                                     "\r\nurlapizulpa=" + plataforma.url("") + "\r\n");
}

int fila(const InstalacaoTeste &inst)
{
    BancoPrincipal banco(inst);
    return banco.valor("select count(*) from pendplat").toInt();
}

int postagens(const ServidorHttp &srv)
{
    int n = 0;
    for (const auto &r : srv.recebidas())
        n += r.metodo == "POST";
    return n;
}

TEST(Programa, TheQueuedPostingsLeaveWithinTwoTicksOfTheTimer)
{
    if (!temxvfb()) GTEST_SKIP() << "no Xvfb";
    InstalacaoTeste inst(InstalacaoTeste::Opcoes{.criaGeral = false});
    ServidorHttp plataforma;
    plataforma.responde("GET", "/", 200, "ok", "text/plain");
    for (const char *rota : {"/trotas/lancupom", "/trotas/lancash"})
        plataforma.responde("POST", rota, 200,
                            R"({"codmensagem":2,"mensagem":"ok","detalhe":{"id":901}})");
    ASSERT_NO_FATAL_FAILURE(prepara(inst, plataforma));
    ASSERT_EQ(fila(inst), 2);

    ServidorX x(1024, 768);
    ASSERT_FALSE(x.display().isEmpty());
    Programa p(inst.pasta(), x.display());
    ASSERT_TRUE(p.iniciou());
    // The login typed at once while no window has the focus (a display without a window
    // manager, once the focused window has gone): the X server gives the keys to the window
    // under the pointer, and those that wait for the field before them must still go there.
    ASSERT_TRUE(p.esperafoco("usuario", "fbalcora"));
    ASSERT_NO_FATAL_FAILURE(p.semfoco("fbalcora"));
    for (const unsigned long k : {XK_BackSpace, XK_G, XK_Return, XK_BackSpace, XK_S, XK_Return})
        p.tecla(k, 0);
    ASSERT_NO_FATAL_FAILURE(esperalogado(p));

    QElapsedTimer relogio;
    relogio.start();
    // The timer ticks every 30 s from the login.
    while (fila(inst) > 0 && relogio.elapsed() < 65000)
        QThread::msleep(500);
    EXPECT_EQ(fila(inst), 0) << "after " << relogio.elapsed() << " ms";
    EXPECT_EQ(postagens(plataforma), 2);
    EXPECT_EQ(BancoPrincipal(inst).valor("select count(*) from fec_saidas where nvendazulpa=901"),
              "2");

    ASSERT_NO_FATAL_FAILURE(sai(p));
    EXPECT_TRUE(p.processo().waitForFinished(10000));
}

TEST(Programa, LeavingByKeysEndsTheProcessWhileThePlatformIsSilent)
{
    if (!temxvfb()) GTEST_SKIP() << "no Xvfb";
    InstalacaoTeste inst(InstalacaoTeste::Opcoes{.criaGeral = false});
    ServidorHttp plataforma;
    plataforma.responde("GET", "/", 200, "ok", "text/plain");
    // Its reply would take a minute.
    for (const char *rota : {"/trotas/lancupom", "/trotas/lancash"})
        plataforma.responde("POST", rota, [&](const httplib::Request &, httplib::Response &res) {
            plataforma.espera(60000);
            res.set_content(R"({"codmensagem":2,"mensagem":"ok","detalhe":{}})",
                            "application/json");
        });
    ASSERT_NO_FATAL_FAILURE(prepara(inst, plataforma));

    ServidorX x(1024, 768);
    ASSERT_FALSE(x.display().isEmpty());
    Programa p(inst.pasta(), x.display());
    ASSERT_TRUE(p.iniciou());
    ASSERT_NO_FATAL_FAILURE(entra(p));
    QElapsedTimer relogio;
    relogio.start();
    while (postagens(plataforma) == 0 && relogio.elapsed() < 40000)
        QThread::msleep(200);
    ASSERT_EQ(postagens(plataforma), 1) << "the sender never called the platform";

    relogio.restart();
    ASSERT_NO_FATAL_FAILURE(sai(p));
    EXPECT_TRUE(p.processo().waitForFinished(comfolga(10000)));
    EXPECT_LT(relogio.elapsed(), comfolga(10000));
    EXPECT_EQ(p.processo().exitStatus(), QProcess::NormalExit);
    // The posting under way stays queued for the next start.
    EXPECT_EQ(fila(inst), 2);
}

} // namespace
