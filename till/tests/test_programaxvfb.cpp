// The built program on an X server, driven by real keys (xdotool) as an operator drives it:
// the demo installation with the cashback platform set up and postings queued. CTest runs these
// under Xvfb; anywhere else they skip.
#include "apoio.h"
#include "servidorhttp.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

using namespace apoio;

namespace {

bool temxdotool()
{
    return QGuiApplication::platformName() == QLatin1String("xcb") &&
           !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty();
}

QStringList xdotool(const QStringList &argumentos)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), argumentos);
    p.waitForFinished(15000);
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// The program's visible windows, oldest first.
QStringList janelas(const QProcess &programa)
{
    return xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                    QStringLiteral("--pid"), QString::number(programa.processId()),
                    QStringLiteral(".*")});
}

// Waits for a visible window the program did not show before; empty after 20 s.
QString novajanela(const QProcess &programa, const QStringList &antes)
{
    QElapsedTimer relogio;
    relogio.start();
    while (relogio.elapsed() < 20000) {
        for (const QString &j : janelas(programa))
            if (!antes.contains(j)) return j;
        QThread::msleep(100);
    }
    return {};
}

// Real key presses to the window, through the X server's test extension.
void teclas(const QString &janela, const QStringList &sequencia)
{
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), janela});
    for (const QString &t : sequencia) {
        xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("80"), t});
        QThread::msleep(150);
    }
}

struct Programa
{
    QProcess processo;
    QString principal;

    void inicia()
    {
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        processo.setProcessEnvironment(ambiente);
        processo.setProcessChannelMode(QProcess::ForwardedChannels);
        processo.start(QStringLiteral(BALCORA_PROGRAMA), {});
        ASSERT_TRUE(processo.waitForStarted());
        principal = novajanela(processo, {});
        ASSERT_FALSE(principal.isEmpty()) << "the start-up form never showed";
        // Logging in as G with the password S, over whatever the fields hold.
        QThread::msleep(1000);
        const QStringList apaga{"End", "BackSpace", "BackSpace", "BackSpace", "BackSpace"};
        teclas(principal, apaga + QStringList{"G", "Return"} + apaga + QStringList{"S", "Return"});
    }
    // Esc on the start-up form, and yes (Enter) to the question.
    void sai()
    {
        const QStringList antes = janelas(processo);
        teclas(principal, {"Escape"});
        const QString pergunta = novajanela(processo, antes);
        ASSERT_FALSE(pergunta.isEmpty()) << "no question to leave";
        teclas(pergunta, {"Return"});
    }
    ~Programa()
    {
        if (processo.state() != QProcess::NotRunning) {
            processo.kill();
            processo.waitForFinished();
        }
    }
};

// The demo installation with the platform row, two sales and their two queued postings; the
// platform and the connectivity check at the server's address.
void prepara(Caixa &caixa, const ServidorHttp &plataforma)
{
    const QString token = cifra(QStringLiteral("tok-demo"));
    caixa.local(
        "insert into plataformas(codigo,nome,cnpj,chave1,codloja) values(3,'ZULPA',"
        "'11222333000181','" +
        token +
        "',1);"
        "insert into fec_saidas(numero) values(501);"
        "insert into fec_saidas(numero) values(502);"
        "insert into pendplat(id,idpessoa,codplataforma,nvenda,operacao,ncupom,vrcompra,envia) "
        "values(1,5,3,501,'cupom','CUPOM10',80,'SIM');"
        "insert into pendplat(id,idpessoa,codplataforma,nvenda,operacao,debcred,vrcompra,"
        "vrabatimento,envia) values(2,5,3,502,'cashback','DEBITO',50,7.5,'SIM')");
    caixa.inst.escreve("servicos.ini", "[SERVICOS]\r\ntesteinternet=" + plataforma.url("/") +
                                           "\r\nurlapizulpa=" + plataforma.url("") + "\r\n");
}

int fila()
{
    criageral();
    Dataset d(&geral->conexao);
    d.open(QStringLiteral("select count(*) from pendplat"));
    const int n = d.field(0).asInteger();
    geral->conexao.desconecta();
    return n;
}

int postagens(const ServidorHttp &srv)
{
    int n = 0;
    for (const auto &r : srv.recebidas())
        n += r.metodo == "POST";
    return n;
}

} // namespace

TEST(ProgramaXvfb, TheQueuedPostingsLeaveWithinTwoTicksOfTheTimer)
{
    if (!temxdotool()) GTEST_SKIP() << "needs an X server and xdotool";
    Caixa caixa;
    ServidorHttp plataforma;
    plataforma.responde("GET", "/", 200, "ok", "text/plain");
    for (const char *rota : {"/trotas/lancupom", "/trotas/lancash"})
        plataforma.responde("POST", rota, 200,
                            R"({"codmensagem":2,"mensagem":"ok","detalhe":{"id":901}})");
    prepara(caixa, plataforma);
    ASSERT_EQ(fila(), 2);

    Programa programa;
    programa.inicia();
    QElapsedTimer relogio;
    relogio.start();
    // The timer ticks every 30 s from the login.
    while (fila() > 0 && relogio.elapsed() < 65000)
        QThread::msleep(500);
    EXPECT_EQ(fila(), 0) << "after " << relogio.elapsed() << " ms";
    EXPECT_EQ(postagens(plataforma), 2);
    criageral();
    Dataset d(&geral->conexao);
    d.open(QStringLiteral("select count(*) from fec_saidas where nvendazulpa=901"));
    EXPECT_EQ(d.field(0).asInteger(), 2);
    geral->conexao.desconecta();

    programa.sai();
    EXPECT_TRUE(programa.processo.waitForFinished(10000));
}

TEST(ProgramaXvfb, LeavingByKeysEndsTheProcessWhileThePlatformIsSilent)
{
    if (!temxdotool()) GTEST_SKIP() << "needs an X server and xdotool";
    Caixa caixa;
    ServidorHttp plataforma;
    plataforma.responde("GET", "/", 200, "ok", "text/plain");
    // Its reply would take a minute.
    for (const char *rota : {"/trotas/lancupom", "/trotas/lancash"})
        plataforma.responde("POST", rota, [&](const httplib::Request &, httplib::Response &res) {
            plataforma.espera(60000);
            res.set_content(R"({"codmensagem":2,"mensagem":"ok","detalhe":{}})",
                            "application/json");
        });
    prepara(caixa, plataforma);

    Programa programa;
    programa.inicia();
    QElapsedTimer relogio;
    relogio.start();
    while (postagens(plataforma) == 0 && relogio.elapsed() < 40000)
        QThread::msleep(200);
    ASSERT_EQ(postagens(plataforma), 1) << "the sender never called the platform";

    relogio.restart();
    programa.sai();
    EXPECT_TRUE(programa.processo.waitForFinished(10000));
    EXPECT_LT(relogio.elapsed(), 10000);
    EXPECT_EQ(programa.processo.exitStatus(), QProcess::NormalExit);
    // The posting under way stays queued for the next start.
    EXPECT_EQ(fila(), 2);
}
