// The real program, as a store runs it: the built till started on a fresh demo installation,
// on an X server of its own (Xvfb), driven by key events the X server takes as typed
// (XTest). It logs in, sells an item by barcode and three of another by code, takes cash
// with change, and comes back to a new sale through the idle screen; then SIGTERM ends it,
// and the database and the receipt file are read. What the screen shows is read through the
// program's probe (app/sonda.h), so the test knows where the operator is before it types.
#include "programa.h"

#include <QFile>
#include <QThread>
#include <X11/keysym.h>
#include <csignal>
#include <gtest/gtest.h>

namespace {

enum class Ritmo { Operador, Leitor };

// One sale from the login to the next sale's screen, by keys. At the operator's pace each
// key waits for the screen it belongs to; at the scanner's, everything after the login is
// typed at once, right after each Enter, and must land where it belongs all the same.
void vende(Programa &p, Ritmo ritmo, const QString &recibo)
{
    ASSERT_NO_FATAL_FAILURE(entra(p));

    const bool leitor = ritmo == Ritmo::Leitor;
    const auto passo = [&](const QString &campo, const QString &janela) {
        return leitor || p.esperafoco(campo, janela);
    };
    p.tecla(XK_F5);
    ASSERT_TRUE(passo("QComboBox", "fvalida"));
    p.enter();
    ASSERT_TRUE(passo("QLineEdit", "fvalida"));
    p.digita("1");
    p.enter();
    ASSERT_TRUE(passo("tcodigo", "fbalcora1"));
    p.digita("7890000010016", leitor ? 1 : 2);
    p.enter();
    if (!leitor) {
        ASSERT_TRUE(p.espera([](const Tela &t) { return t.mostra("CAFE TORRADO 500G"); },
                             "the first item"));
    }
    p.tecla(XK_KP_Multiply);
    p.digita("3");
    p.enter();
    p.digita("4");
    p.enter();
    if (!leitor) {
        ASSERT_TRUE(p.espera([](const Tela &t) { return t.mostra("totalpagar 35,37"); },
                             "the total of the two items"));
    }
    p.tecla(XK_F5);
    ASSERT_TRUE(passo("tcodigopagamento", "fbalcora1"));
    p.digita("1");
    p.enter();
    if (!leitor) {
        ASSERT_TRUE(p.espera([](const Tela &t) { return t.mostra("Recebendo"); },
                             "the amount of the cash line"));
    }
    p.digita("50");
    p.enter();
    if (!leitor) {
        ASSERT_TRUE(
            p.espera([](const Tela &t) { return t.modal() == "fgeranfce"; }, "the emission form"));
    }
    // The emission form. The demo installation has no web-service list: "1" says so (after
    // asking about contingency, since no connectivity check is configured) and the form waits;
    // Esc (or 4) leaves. The Esc that closes it comes up on the idle screen (the operator's
    // finger leaves the key after the form is gone), which must not take it for its own: it
    // would ask to leave the till.
    if (leitor) {
        p.digita("4");
    } else {
        p.digita("1");
        ASSERT_TRUE(p.espera(
            [](const Tela &t) {
                return t.modal() == "form_mensagens" && t.mostra("Internet não foi detectada!");
            },
            "the question of the connection"));
        p.digita("n");
        ASSERT_TRUE(p.espera(
            [](const Tela &t) {
                return t.modal() == "form_mensagens" &&
                       t.mostra("Não achei o arquivo acbrnfeservicos.ini");
            },
            "the missing web-service list"));
        p.enter();
        ASSERT_TRUE(
            p.espera([](const Tela &t) { return t.modal() == "fgeranfce"; }, "the form again"));
        p.tecla(XK_Escape, 2, 150);
    }
    if (!leitor) {
        ASSERT_TRUE(
            p.espera([](const Tela &t) { return t.modal() == "fpdv2"; }, "the idle screen"));
        // The focus gone from every window (a closed window's focus went back to the root, and
        // the idle screen's had not come yet): the keys come for the window under the pointer,
        // the sale screen behind it, and belong to the idle screen all the same.
        ASSERT_NO_FATAL_FAILURE(p.semfoco("fbalcora1", QPoint(20, 20)));
    }
    // The idle screen prints the sale's receipt again (F10); Enter starts the next sale.
    p.tecla(XK_F10);
    p.enter();
    ASSERT_TRUE(p.espera([&](const Tela &) { return QFile::exists(recibo); }, "the receipt"));
    ASSERT_TRUE(p.espera(
        [](const Tela &t) {
            return t.modal() == "fbalcora1" && t.foco() == "tcodigo fbalcora1" &&
                   t.mostra("QLabel CAIXA ABERTO") && t.mostra("VOLUME 0") &&
                   t.mostra("totalpagar 0,00");
        },
        "the next sale's screen"));
}

void confereVenda(const InstalacaoTeste &inst)
{
    {
        BancoPrincipal banco(inst);
        EXPECT_EQ(banco.valor("select count(distinct numero) from saidas"), "1");
        EXPECT_EQ(banco.valor("select list(codigo_produto||'x'||cast(quantidade as integer), ' ') "
                              "from (select codigo_produto,quantidade from saidas order by "
                              "codigo_produto)"),
                  "1x1 4x3");
        EXPECT_EQ(banco.valor("select cast(totalpagar*100 as integer)||' '||cast(troco*100 as "
                              "integer) from fec_saidas"),
                  "3537 1463");
        EXPECT_EQ(banco.valor("select codtipo||' '||cast(valorpago*100 as integer) from tipovend"),
                  "1 5000");
        EXPECT_EQ(banco.valor("select fechoupdv||' '||numerovenda from flags"), "SIM 0");
        EXPECT_EQ(banco.valor("select count(*) from pdv"), "0");
    }
    QFile recibo(inst.arquivo("lpt1.txt"));
    ASSERT_TRUE(recibo.open(QIODevice::ReadOnly));
    const QByteArray texto = recibo.readAll();
    EXPECT_TRUE(texto.contains("CAFE TORRADO 500G")) << texto.toStdString();
    EXPECT_TRUE(texto.contains("LEITE INTEGRAL 1L")) << texto.toStdString();
    EXPECT_TRUE(texto.contains("Troco(=):          14,63")) << texto.toStdString();
}

void rodavenda(int largura, int altura, Ritmo ritmo)
{
    if (!temxvfb()) GTEST_SKIP() << "no Xvfb";
    InstalacaoTeste inst(InstalacaoTeste::Opcoes{.criaGeral = false});
    ASSERT_NO_FATAL_FAILURE(instalademo(inst));
    ServidorX x(largura, altura);
    ASSERT_FALSE(x.display().isEmpty());
    {
        Programa p(inst.pasta(), x.display());
        ASSERT_TRUE(p.iniciou());
        vende(p, ritmo, inst.arquivo("lpt1.txt"));
        EXPECT_TRUE(p.foradatela.isEmpty()) << p.foradatela.join('\n').toStdString();
        // SIGTERM ends the till, with its database files let go.
        p.processo().terminate();
        ASSERT_TRUE(p.processo().waitForFinished(15000));
        EXPECT_EQ(p.processo().exitStatus(), QProcess::NormalExit);
    }
    confereVenda(inst);
}

// A modal window up, no window with the focus, the pointer on the window behind it: what the
// operator types goes to the window that takes the keys, the seller's dialog here, not to the
// one under the pointer, which it blocks (the X server names that one, and Qt would drop them).
// Then SIGINT ends the program.
TEST(Programa, KeysTypedWithNoWindowFocusedGoToTheModalWindowNotTheOneUnderThePointer)
{
    if (!temxvfb()) GTEST_SKIP() << "no Xvfb";
    InstalacaoTeste inst(InstalacaoTeste::Opcoes{.criaGeral = false});
    ASSERT_NO_FATAL_FAILURE(instalademo(inst));
    ServidorX x(1024, 768);
    ASSERT_FALSE(x.display().isEmpty());
    Programa p(inst.pasta(), x.display());
    ASSERT_TRUE(p.iniciou());
    ASSERT_NO_FATAL_FAILURE(entra(p));
    p.tecla(XK_F5);
    ASSERT_TRUE(p.esperafoco("QComboBox", "fvalida"));
    ASSERT_NO_FATAL_FAILURE(p.semfoco("fbalcora", QPoint(10, 10)));
    for (const char *c : {"\r", "1", "\r"}) {
        p.tecla(*c == '\r' ? XK_Return : XK_1);
        QThread::msleep(150);
    }
    EXPECT_TRUE(p.esperafoco("tcodigo", "fbalcora1"));
    // Ctrl+C in the terminal that started it ends the till as SIGTERM does.
    kill(pid_t(p.processo().processId()), SIGINT);
    ASSERT_TRUE(p.processo().waitForFinished(15000));
    EXPECT_EQ(p.processo().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.processo().exitCode(), 0);
}

TEST(Programa, ASaleByKeysAtTheOperatorsPaceOn1366x768)
{
    rodavenda(1366, 768, Ritmo::Operador);
}

TEST(Programa, ASaleByKeysAtTheOperatorsPaceOn1024x768)
{
    rodavenda(1024, 768, Ritmo::Operador);
}

TEST(Programa, ASaleByKeysTypedAheadAtScannerSpeedOn1024x768)
{
    rodavenda(1024, 768, Ritmo::Leitor);
}

} // namespace
