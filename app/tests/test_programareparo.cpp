// An update as a store receives it, applied by the built program: the demo installation with
// the installation's marker and two script files, the till on an X server of its own, the
// login by keys. The repair form runs by itself, its messages are answered by keys, and the
// login goes on; then the database and the folder are read.
#include "programa.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <X11/keysym.h>
#include <gtest/gtest.h>

namespace {

// Waits (a repair run takes longer than a screen) until a message box shows the text, then
// answers it with Enter.
void responde(Programa &p, const QString &texto)
{
    QElapsedTimer relogio;
    relogio.start();
    while (relogio.elapsed() < 240000) {
        const Tela t = p.tela();
        if (t.modal() == "form_mensagens" && t.mostra(texto)) {
            // the box the operator reads is not under the run's wait window
            EXPECT_TRUE(t.janela("aguarde").isEmpty() && t.janela("aguarde1").isEmpty())
                << "a wait window over the box: " << texto.toStdString();
            p.enter();
            return;
        }
        if (p.processo().state() == QProcess::NotRunning) break;
        QThread::msleep(100);
    }
    FAIL() << "no box with: " << texto.toStdString() << "\nthe screen shows:\n"
           << p.tela().texto.toStdString();
}

TEST(Programa, AnUpdatesScriptFilesAreAppliedAtTheLoginByTheRepairForm)
{
    if (!temxvfb()) GTEST_SKIP() << "no Xvfb";
    InstalacaoTeste inst(InstalacaoTeste::Opcoes{.criaGeral = false});
    ASSERT_NO_FATAL_FAILURE(instalademo(inst));
    QStringList duvel;
    for (int i = 1; i <= 12; ++i)
        duvel << QStringLiteral("update produtos set marca='LOTE %1' where codigo='%2';")
                     .arg(i)
                     .arg((i - 1) % 6 + 1);
    duvel << QStringLiteral("delete from produtos;");
    inst.escreve("duvel.sql", duvel.join("\r\n") + "\r\n");
    inst.escreve("cfop.sql", "5102 venda\r\n");
    inst.escreve("multilo.tmp", "");

    ServidorX x(1024, 768);
    ASSERT_FALSE(x.display().isEmpty());
    {
        Programa p(inst.pasta(), x.display());
        ASSERT_TRUE(p.iniciou());
        ASSERT_NO_FATAL_FAILURE(digitalogin(p));
        ASSERT_NO_FATAL_FAILURE(
            responde(p, "Houve a instalação/atualização do sistema, por isso vou reparar dados!"));
        // nobody clicks: the form starts its run by itself
        ASSERT_TRUE(
            p.espera([](const Tela &t) { return t.mostra("janela frepara"); }, "the repair form"));
        ASSERT_NO_FATAL_FAILURE(
            responde(p, "O comando DELETE,DROP,CREATE e ALTER não são permitidos no duvel.sql"));
        ASSERT_NO_FATAL_FAILURE(responde(p, "Operação Realizada com Sucesso! "));
        ASSERT_TRUE(p.espera([](const Tela &t) { return t.logado(); }, "the login going on"));
        EXPECT_TRUE(p.foradatela.isEmpty()) << p.foradatela.join('\n').toStdString();
        ASSERT_NO_FATAL_FAILURE(sai(p));
        ASSERT_TRUE(p.processo().waitForFinished(15000));
    }
    BancoPrincipal banco(inst);
    EXPECT_EQ(banco.valor("select count(*) from auditoria where historico containing "
                          "'REPAROU DADOS: '"),
              "10");
    EXPECT_EQ(banco.valor("select descricao from cfop where cfop='5.102'"), "VENDA");
    EXPECT_EQ(banco.valor("select count(*) from produtos"), "6");
    EXPECT_EQ(banco.valor("select list(marca, ',') from (select marca from produtos order by "
                          "codigo)"),
              "LOTE 7,LOTE 8,LOTE 9,LOTE 10,LOTE 11,LOTE 12");
    for (const char *f : {"duvel.sql", "cfop.sql", "multilo.tmp"})
        EXPECT_FALSE(QFile::exists(inst.arquivo(f))) << f;
}

} // namespace
