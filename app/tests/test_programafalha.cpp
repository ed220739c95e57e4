// The real program when its database fails under a key. The database is shut down as an
// administrator does it (gfix), which ends the till's attachments the way a server gone from
// the network does, and brought back online.
#include "programa.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <X11/keysym.h>
#include <gtest/gtest.h>

namespace {

// gfix on the installation's main database: what it wrote when it failed, empty when it ran.
QString gfix(const InstalacaoTeste &inst, const QStringList &argumentos)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStandardPaths::findExecutable("gfix"),
            QStringList{"-user", "SYSDBA", "-password", "masterkey"} + argumentos +
                QStringList{inst.arquivo("duvel.fdb")});
    if (!p.waitForFinished(60000)) return QStringLiteral("gfix did not finish");
    const QString saida = QString::fromUtf8(p.readAll()).trimmed();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0
               ? QString()
               : "exit " + QString::number(p.exitCode()) + ": " + saida;
}

} // namespace

// A sale; then F11 on the next one while the database is shut down: the sale's totals, read
// first of all by the cancellation, fail, and the cancellation says so in its error box with
// the engine's words and stops: the screen stays as it was, and once the database is back the
// same screen finishes the sale: its connection, ended by the engine, is opened again at its
// next use.
TEST(ProgramaFalha, F11WithTheDatabaseShutDownShowsTheErrorBoxAndTheTillSellsOnOnceItIsBack)
{
    if (!temxvfb()) GTEST_SKIP() << "no Xvfb";
    if (QStandardPaths::findExecutable("gfix").isEmpty()) GTEST_SKIP() << "no gfix";
    InstalacaoTeste inst(InstalacaoTeste::Opcoes{.criaGeral = false});
    ASSERT_NO_FATAL_FAILURE(instalademo(inst));
    ServidorX x(1366, 768);
    ASSERT_FALSE(x.display().isEmpty());
    {
        Programa p(inst.pasta(), x.display());
        ASSERT_TRUE(p.iniciou());
        ASSERT_NO_FATAL_FAILURE(entra(p));
        ASSERT_NO_FATAL_FAILURE(abrevenda(p));
        p.digita("4");
        p.enter();
        ASSERT_TRUE(p.espera([](const Tela &t) { return t.mostra("totalpagar 5,49"); }, "the item"));
        p.tecla(XK_F5);
        ASSERT_TRUE(p.esperafoco("tcodigopagamento", "fbalcora1"));
        ASSERT_NO_FATAL_FAILURE(fechaemdinheiro(p, "10"));
        // the idle screen: Enter starts the next sale
        ASSERT_NO_FATAL_FAILURE(p.semfoco("fbalcora1", QPoint(20, 20)));
        p.enter();
        ASSERT_TRUE(p.espera(
            [](const Tela &t) {
                return t.modal() == "fbalcora1" && t.foco() == "tcodigo fbalcora1" &&
                       t.mostra("totalpagar 0,00");
            },
            "the next sale's screen"));
        p.digita("4");
        p.enter();
        ASSERT_TRUE(p.espera([](const Tela &t) { return t.mostra("totalpagar 5,49"); }, "the item"));

        ASSERT_EQ(gfix(inst, {"-shut", "full", "-force", "0"}), QString());
        p.tecla(XK_F11);
        ASSERT_TRUE(p.espera(
            [](const Tela &t) {
                return t.modal() == "form_mensagens" &&
                       t.mostra("texto form_mensagens QLabel Não foi possível somar os itens da "
                                "venda: ");
            },
            "the error box"));
        const Tela caixa = p.tela();
        // the engine's words: the attachment it ended, or the attach it refused
        EXPECT_TRUE(caixa.mostra("shutdown")) << caixa.texto.toStdString();

        ASSERT_EQ(gfix(inst, {"-online"}), QString());
        p.enter();
        ASSERT_TRUE(p.espera(
            [](const Tela &t) {
                return t.modal() == "fbalcora1" && t.foco() == "tcodigo fbalcora1" &&
                       t.mostra("totalpagar 5,49");
            },
            "the sale as it was"));
        p.digita("1");
        p.enter();
        ASSERT_TRUE(p.espera([](const Tela &t) { return t.mostra("totalpagar 24,39"); },
                             "the second item"));
        p.tecla(XK_F5);
        ASSERT_TRUE(p.esperafoco("tcodigopagamento", "fbalcora1"));
        ASSERT_NO_FATAL_FAILURE(fechaemdinheiro(p, "30"));
        p.processo().terminate();
        ASSERT_TRUE(p.processo().waitForFinished(15000));
    }
    BancoPrincipal banco(inst);
    EXPECT_EQ(banco.valor("select list(cast(totalpagar*100 as integer)||'/'||"
                          "cast(troco*100 as integer), ' ') from (select totalpagar,troco from "
                          "fec_saidas order by numero)"),
              "549/451 2439/561");
    EXPECT_EQ(banco.valor("select list(codigo_produto, ' ') from (select codigo_produto from "
                          "saidas order by numero,codigo_produto)"),
              "4 1 4");
    EXPECT_EQ(banco.valor("select fechoupdv from flags"), "SIM");
}
