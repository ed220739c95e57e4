/*
 * Drives the form layout helpers on small widgets built in memory and compares the resulting
 * sizes, positions, fonts, masks and colours with exact integers. Scaling reads its percentages
 * from the shared geral object and writes the divisor back, so the scaling test sets both before
 * it relies on them. The hover, rounding and grid tests call a helper more than once, because what
 * a second call does is part of the behaviour. The cursor counter belongs to the whole process and
 * is brought to a known value first.
 */
#include "buttonhoverutils.h"
#include "evdbgrid3d.h"
#include "layout.h"
#include "speedbutton.h"
#include "testsupport/instalacao.h"
#include "ugeral.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A designed form: 1000 x 700 with a label at (100, 50) 200 x 40 in a 20-pixel font.
struct FormDesenhado
{
    QWidget form;
    // The form owns the label as its parent, so it must be declared before the label and deletes
    // it on destruction.
    QLabel *rotulo = new QLabel("TOTAL", &form);
    FormDesenhado()
    {
        form.resize(1000, 700);
        rotulo->setGeometry(100, 50, 200, 40);
        QFont f = rotulo->font();
        // Set in pixels because pixelSize() gives -1 for a font sized in points, and the tests
        // compare it.
        f.setPixelSize(20);
        rotulo->setFont(f);
    }
};

} // namespace

TEST(Ajustaescala, ScalesSmallScreensAndKeepsTheDivisor)
{
    InstalacaoTeste inst;
    struct Caso
    {
        QSize tela;
        int ajuste, divisor; // as the data module set them
        QSize form;          // expected size
        int divisorDepois;
        int fonte;
    };
    // Expected sizes keep the integer truncation: at 1024 x 600 the form becomes 890 x 623. At
    // heights 768 and 720 the form's height counts as 600 and 580 before scaling, with divisors
    // 115 and 120, giving 852 x 511 and 816 x 473.
    const Caso casos[] = {
        {{1920, 1080}, 100, 100, {1000, 700}, 100, 20},
        {{1000, 600}, 98, 110, {1000, 700}, 110, 20}, // as wide as the screen
        {{1024, 600}, 98, 110, {1000 * 98 / 110, 700 * 98 / 110}, 110, 20 * 98 / 110},
        {{1366, 768}, 98, 110, {1000 * 98 / 115, 600 * 98 / 115}, 115, 20 * 98 / 115},
        {{1280, 720}, 98, 110, {1000 * 98 / 120, 580 * 98 / 120}, 120, 20 * 98 / 120},
    };
    for (const Caso &c : casos) {
        // Both are set again for each case, since the call may replace the divisor and the next
        // case would start from it.
        geral->percentualajustetela = c.ajuste;
        geral->percentualescalatela = c.divisor;
        FormDesenhado d;
        ajustaescala(d.form, c.tela);
        EXPECT_EQ(d.form.size(), c.form) << c.tela.width() << "x" << c.tela.height();
        EXPECT_EQ(geral->percentualescalatela, c.divisorDepois);
        EXPECT_EQ(d.rotulo->font().pixelSize(), c.fonte);
        // Leaves out the screen exactly as wide as the form: nothing is scaled there, while the
        // formula would move the label from 100 to 89.
        if (c.divisorDepois != c.divisor || c.tela.width() != 1000) {
            EXPECT_EQ(d.rotulo->geometry(),
                      QRect(100 * c.ajuste / c.divisorDepois, 50 * c.ajuste / c.divisorDepois,
                            200 * c.ajuste / c.divisorDepois, 40 * c.ajuste / c.divisorDepois));
        }
    }
    // The divisor a 768-pixel screen set stays for the next window.
    geral->percentualajustetela = 98;
    geral->percentualescalatela = 110;
    FormDesenhado primeiro, segundo;
    ajustaescala(primeiro.form, {1024, 768});
    ajustaescala(segundo.form, {1024, 768});
    EXPECT_EQ(segundo.form.size(), QSize(1000 * 98 / 115, 600 * 98 / 115));
}

TEST(Centralizaform, OnTheScreenOrAcrossTheFirstMonitor)
{
    QWidget f;
    f.resize(401, 301);
    centralizaform(f, {1920, 1080}, {QRect(0, 0, 1920, 1080)});
    // (1920 - 401) / 2 and (1080 - 301) / 2, halves dropped.
    EXPECT_EQ(f.pos(), QPoint(759, 389));
    centralizaform(f, {1920, 1080}, {QRect(1920, 0, 1280, 1024), QRect(0, 0, 1920, 1080)});
    // Horizontally the first listed monitor counts: 1920 + (1280 - 401) / 2. Vertically it is
    // still the screen's 1080; the monitor's 1024 would give 361.
    EXPECT_EQ(f.pos(), QPoint(1920 + 439, 389));
}

TEST(Arredondacantos, CornersOutsideTheRegionAndFollowingTheSize)
{
    QWidget w;
    w.resize(131, 36);
    arredondacantos(w, 6);
    EXPECT_FALSE(w.mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(w.mask().contains(QPoint(65, 18)));
    EXPECT_TRUE(w.mask().contains(QPoint(6, 0)));
    w.show();
    // Resized while visible, so the resize event arrives at once; the old 131-pixel mask could not
    // contain x = 250.
    w.resize(300, 100);
    EXPECT_TRUE(w.mask().contains(QPoint(250, 90)));
    EXPECT_FALSE(w.mask().contains(QPoint(299, 99)));
    arredondacantos(w, 30); // a second call changes the radius, not adds a second rounding
    // The point (4, 4) lies inside a corner rounded by 6 and outside one rounded by 30, so it
    // tells which rounding is in force.
    EXPECT_FALSE(w.mask().contains(QPoint(4, 4)));
}

TEST(TButtonHoverHandler, HoverTurnsBoldBlackAndGivesTheLookBack)
{
    QWidget form;
    auto *painel = new QWidget(&form);
    // One button sits inside a panel and the other directly on the form, so the count of 2 shows
    // that nested buttons are found and the label is not.
    auto *a = new TSpeedButton("1 - SIM", painel);
    auto *b = new TSpeedButton("2 - NÃO", &form);
    new QLabel("x", &form);
    a->setCorFonte(Qt::white);
    b->setCorFonte(Qt::darkGray);
    TButtonHoverHandler *h = configurabotoes(form);
    h->ConfigureSpeedButtonHover(a); // a second registration counts once
    EXPECT_EQ(h->FButtons().size(), 2);

    h->SpeedButtonMouseMove(a);
    EXPECT_EQ(a->corFonte(), QColor(Qt::black));
    EXPECT_TRUE(a->font().bold());
    // Moving to the other button gives the first its look back before the second turns bold.
    h->SpeedButtonMouseMove(b);
    EXPECT_EQ(a->corFonte(), QColor(Qt::white));
    EXPECT_FALSE(a->font().bold());
    EXPECT_EQ(b->corFonte(), QColor(Qt::black));
    EXPECT_EQ(h->FLastHoveredButton(), b);
    h->SpeedButtonMouseLeave(b);
    EXPECT_EQ(b->corFonte(), QColor(Qt::darkGray));
    EXPECT_EQ(h->FLastHoveredButton(), nullptr);

    // The real pointer: entering and leaving the button.
    form.show();
    QEvent entra(QEvent::Enter), sai(QEvent::Leave);
    QApplication::sendEvent(a, &entra);
    EXPECT_EQ(a->corFonte(), QColor(Qt::black));
    QApplication::sendEvent(a, &sai);
    EXPECT_EQ(a->corFonte(), QColor(Qt::white));
}

namespace {

Dataset dadosgrade(bool comlinhas)
{
    Dataset d;
    d.createDataSet({"nome", "valor"});
    if (comlinhas) {
        d.append();
        d.setField("nome", "ABCDEFGHIJ"); // size 10
        d.setField("valor", 12.5);        // weight 6 + 8
        d.post();
    }
    return d;
}

} // namespace

TEST(Ajustacolunasgrid3d, SharesTheFreeWidthByWeight)
{
    for (bool comlinhas : {true, false}) {
        Dataset d = dadosgrade(comlinhas);
        // Declared after the dataset it points to, so the grid is destroyed first.
        TEvDBGrid3D g;
        g.resize(500, 200);
        g.setDataset(&d);
        g.setLinhasColunas(true);
        g.setIndicador(false);
        const QFontMetrics fm(g.font());
        const int t0 = fm.horizontalAdvance("nomeA"), t1 = fm.horizontalAdvance("valorA");
        // Measured before the call, which widens the grid. Each column starts from its title plus
        // one letter, and the rest is shared 10 to 14: 400 free pixels would give 166 and 233, the
        // remainder lost to truncation.
        const int livre = g.contentsRect().width() - (t0 + t1 + 2);
        ajustacolunasgrid3d(g);
        if (comlinhas) {
            EXPECT_EQ(g.largura(0), t0 + livre * 10 / 24);
            EXPECT_EQ(g.largura(1), t1 + livre * 14 / 24);
        } else {
            // Nothing to weigh: equal columns.
            const int igual = (500 - fm.horizontalAdvance("AAAAAA")) / 2;
            EXPECT_EQ(g.largura(0), igual);
            EXPECT_EQ(g.largura(1), igual);
        }
        EXPECT_EQ(g.columnWidth(0), g.largura(0));
        // The grid grows by the width of "AAAAAA" each time.
        EXPECT_EQ(g.width(), 500 + fm.horizontalAdvance("AAAAAA"));
        ajustacolunasgrid3d(g);
        EXPECT_EQ(g.width(), 500 + 2 * fm.horizontalAdvance("AAAAAA"));
    }
}

TEST(Layout, CaretComboPointerAndColours)
{
    QLineEdit e("12345");
    e.setCursorPosition(1);
    cursornofim(e);
    EXPECT_EQ(e.cursorPosition(), 5);

    QComboBox c;
    c.addItems({"1 - Dinheiro", "2 - Cartão", "3 - Crediário"});
    // The text may stand anywhere in the item, here after "2 - ".
    EXPECT_EQ(indicecombo(c, "Cart"), 1);
    EXPECT_EQ(indicecombo(c, "3"), 2);
    EXPECT_EQ(indicecombo(c, "cart"), -1); // letter case counts
    EXPECT_EQ(indicecombo(c, ""), -1);

    // The counter is the process's, as the desktop's is: hidden and shown again it stands at
    // 0, whatever the tests before this one left.
    mostracursor(false);
    mostracursor(true);
    ASSERT_EQ(contadorcursor(), 0);
    EXPECT_TRUE(mostracursor(false));
    EXPECT_EQ(contadorcursor(), -1);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);
    // Hiding again does not go below -1, so a single show is enough to bring the pointer back.
    EXPECT_TRUE(mostracursor(false));
    EXPECT_EQ(contadorcursor(), -1);
    EXPECT_TRUE(mostracursor(true));
    EXPECT_EQ(contadorcursor(), 0);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(mostracursor(true)); // each show raises the counter once, as the desktop's
    EXPECT_EQ(contadorcursor(), 1);

    // The number holds red in its lowest byte: 5482548 is 0x53A834, read backwards as 34, A8, 53.
    EXPECT_EQ(cordesenho(5482548), QColor(0x34, 0xA8, 0x53));
    EXPECT_EQ(cordesenho(16024898), QColor(0x42, 0x85, 0xF4));
    EXPECT_EQ(cordesenho(15329769), QColor(0xE9, 0xE9, 0xE9));
    const QFont f = fontetela("Segoe UI Semibold", 13);
    EXPECT_EQ(f.pixelSize(), 13);
    EXPECT_TRUE(f.bold());
    // QFontInfo tells the font actually matched, so this needs Liberation Sans, and the next line
    // DejaVu Sans, installed on the machine.
    EXPECT_EQ(QFontInfo(fontetela("Segoe UI", 16)).family(), "Liberation Sans");
    EXPECT_EQ(QFontInfo(fontetela("Verdana", 15)).family(), "DejaVu Sans");
}
