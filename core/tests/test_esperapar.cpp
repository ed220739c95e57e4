#include "esperapar.h"
#include "testsupport/prazoteste.h"

#include <QLineEdit>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>

namespace {

struct Janela
{
    QWidget janela;
    QLineEdit *campo = new QLineEdit(&janela);

    Janela()
    {
        (new QVBoxLayout(&janela))->addWidget(campo);
        janela.show();
    }
};

} // namespace

// Keys typed during a wait would start another call over the first: the waiting window takes
// none, and when the routine could name no window, none of the till's windows does.
TEST(EsperaPar, TheWaitingWindowOrWithNoneNamedEveryWindowTakesNoKeyMeanwhile)
{
    for (const bool nomeada : {true, false}) {
        SCOPED_TRACE(nomeada ? "named window" : "no window named");
        Janela espera, outra;
        auto solto = std::make_shared<std::atomic<bool>>(false);
        // goes off only if the screen's thread runs while the call is out
        QTimer::singleShot(20, [&] {
            QTest::keyClicks(espera.campo, QStringLiteral("x"));
            QTest::keyClicks(outra.campo, QStringLiteral("y"));
            *solto = true;
        });
        EsperaPar e;
        e.texto = QStringLiteral("Aguardando");
        e.limitems = int(comfolga(5000));
        e.janela = nomeada ? &espera.janela : nullptr;
        const FimEspera fim = esperapar(e, [solto](const std::atomic<bool> &parar) {
            while (!*solto && !parar)
                QThread::msleep(2);
        });
        EXPECT_EQ(fim, FimEspera::Pronta);
        EXPECT_TRUE(*solto);
        EXPECT_EQ(espera.campo->text(), QString());
        EXPECT_EQ(outra.campo->text(), nomeada ? QStringLiteral("y") : QString());
        // after the wait both take their keys again
        QTest::keyClicks(espera.campo, QStringLiteral("z"));
        EXPECT_EQ(espera.campo->text(), QStringLiteral("z"));
    }
}

// Where the keys typed meanwhile are kept for the window after (a scanner typing ahead of the
// sale screen's check on the server), Esc is not kept: it leaves the wait where the operator
// may. The window takes neither key meanwhile.
TEST(EsperaPar, EscLeavesAWaitThatKeepsTheOtherKeys)
{
    Janela espera;
    espera.janela.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&espera.janela));
    espera.campo->setFocus();
    QTimer::singleShot(20, [&] {
        QTest::keyClicks(espera.campo, QStringLiteral("7"));
        QTest::keyClick(espera.campo, Qt::Key_Escape);
    });
    EsperaPar e;
    e.texto = QStringLiteral("Aguardando");
    e.limitems = int(comfolga(5000));
    e.janela = &espera.janela;
    e.guardateclas = true;
    int perguntas = 0;
    e.desiste = [&perguntas] { return ++perguntas > 0; };
    const FimEspera fim = esperapar(e, [](const std::atomic<bool> &parar) {
        while (!parar)
            QThread::msleep(2);
    });
    EXPECT_EQ(fim, FimEspera::Desistiu);
    EXPECT_EQ(perguntas, 1);
    EXPECT_EQ(espera.campo->text(), QString());
}
