#include "leitorcodigos.h"
#include "testsupport/pseudoterminal.h"

#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

// The owner of the reader waits on something of its own while it handles the first code (an
// item's stock check on the server): the second code, read meanwhile, is handed over once
// that handling returns, whole, and after the first.
TEST(LeitorCodigos, ACodeReadWhileTheOwnerHandlesTheOneBeforeItIsHandedOverAfterIt)
{
    PseudoTerminal pty;
    LeitorCodigos leitor;
    leitor.Device.Porta = pty.escravo();
    leitor.excluisufixo = true;
    leitor.ativar();
    QStringList lidos;
    bool esperando = false;
    QObject::connect(&leitor, &LeitorCodigos::lecodigo, [&] {
        lidos << leitor.ultimoCodigo() + (esperando ? " dentro" : "");
        if (lidos.size() > 1) return;
        esperando = true;
        pty.escreve("7890000010016\r");
        QEventLoop espera;
        QTimer::singleShot(300, &espera, &QEventLoop::quit);
        espera.exec();
        esperando = false;
    });
    pty.escreve("7890000010023\r");
    EXPECT_TRUE(QTest::qWaitFor([&] { return lidos.size() == 2; }, 5000));
    EXPECT_EQ(lidos, QStringList({"7890000010023", "7890000010016"}));
}
