// The system notice: on top, four lines, gone by itself when its time is up.
#include "modal.h"
#include "testsupport/prazoteste.h"
#include "ufrmmensagem.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

// The checks run inside the answer hook because the form lives only while mensagemsistema runs:
// frmMensagem points to it there and is null again once the call returns.
TEST(MensagemSistema, ShowsOnTopWithItsLinesAndClosesByItselfOrByEsc)
{
    struct Caso
    {
        int intervalo;
        bool fechaporsi;
    };
    for (const Caso &c : {Caso{300, true}, Caso{0, false}}) {
        SCOPED_TRACE(c.intervalo);
        // Set by the hook. Without it, a notice that never opened would pass with none of the
        // hook's checks made.
        bool visto = false;
        definerespostamodal([&](QDialog &d) {
            auto &f = static_cast<TfrmMensagem &>(d);
            visto = true;
            EXPECT_EQ(frmMensagem, &f);
            EXPECT_EQ(f.windowTitle(), "Mensagem do Sistema");
            EXPECT_TRUE(f.windowFlags() & Qt::WindowStaysOnTopHint);
            EXPECT_TRUE(f.windowFlags() & Qt::FramelessWindowHint);
            EXPECT_EQ(f.size(), QSize(848, 285));
            EXPECT_EQ(f.lbl_titulojanela->text(), "AVISO");
            EXPECT_EQ(QStringList({f.lblLinha1->text(), f.lblLinha2->text(), f.lblLinha3->text(),
                                   f.lblLinha4->text()}),
                      QStringList({"Linha 1", "Linha 2", "Linha 3", "Linha 4"}));
            // The icon comes from the program's own folder.
            EXPECT_TRUE(f.temicone());
            f.show();
            QElapsedTimer relogio;
            relogio.start();
            if (c.fechaporsi) {
                EXPECT_TRUE(
                    QTest::qWaitFor([&] { return !f.isVisible(); }, int(comfolga(c.intervalo))));
                // The clock starts after show(), so a little of the 300 ms may already be gone; a
                // floor of 200 allows for that and still fails a notice that closes at once.
                EXPECT_GE(relogio.elapsed(), 200);
            } else {
                // nothing due closes it: it stays until Esc
                EXPECT_FALSE(f.Timer1->isActive());
                EXPECT_TRUE(f.isVisible());
                QTest::keyClick(&f, Qt::Key_Escape);
                EXPECT_FALSE(f.isVisible());
            }
            return f.result();
        });
        mensagemsistema("Linha 1", "Linha 2", "Linha 3", c.intervalo, "Linha 4");
        // The hook holds references to visto and c, so it is taken out before they go out of
        // scope.
        definerespostamodal({});
        EXPECT_TRUE(visto);
        EXPECT_EQ(frmMensagem, nullptr);
    }

    // A negative time shows nothing.
    bool mostrado = false;
    definerespostamodal([&](QDialog &) {
        mostrado = true;
        return 0;
    });
    // The hook is there just to see whether a form comes up: with -1 it must not be called, unlike
    // 0, which shows the notice with no time limit.
    mensagemsistema("x", "y", "z", -1);
    definerespostamodal({});
    EXPECT_FALSE(mostrado);
}
