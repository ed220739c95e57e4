// The watch over the keys on a real X display (Xvfb): the test program runs again as a child on
// the test's own display, since the tests themselves run on the offscreen platform.
#include "entrada.h"
#include "testsupport/processofilho.h"
#include "testsupport/servidorx.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QList>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <xcb/xcb.h>

namespace {

constexpr char nofilho[] = "BALCORA_ENTRADA_X";

// The keycode the display gives a key symbol; 0 when none.
xcb_keycode_t teclade(xcb_connection_t *c, xcb_keysym_t simbolo)
{
    const xcb_setup_t *s = xcb_get_setup(c);
    const int n = s->max_keycode - s->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t *r =
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, s->min_keycode, n), nullptr);
    if (!r) return 0;
    const xcb_keysym_t *simbolos = xcb_get_keyboard_mapping_keysyms(r);
    xcb_keycode_t achada = 0;
    for (int i = 0; i < n && !achada; ++i)
        if (simbolos[i * r->keysyms_per_keycode] == simbolo)
            achada = xcb_keycode_t(s->min_keycode + i);
    free(r);
    return achada;
}

// Holds the window's keys from the moment a key event of the given type reaches it: the
// display had let that key through while the window could still take it.
class RetemNaChegada : public QObject
{
public:
    RetemNaChegada(QWidget &janela, QEvent::Type tipo)
        : m_janela(janela)
        , m_tipo(tipo)
    {}
    std::unique_ptr<RetemTeclas> retem;
    bool reteve = false;

    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (!reteve && e->type() == m_tipo && e->spontaneous() && qobject_cast<QWidget *>(o) &&
            static_cast<QWidget *>(o)->window() == &m_janela) {
            retem = std::make_unique<RetemTeclas>(&m_janela);
            reteve = true;
        }
        return false;
    }

private:
    QWidget &m_janela;
    QEvent::Type m_tipo;
};

// The key releases that reached a widget.
class Soltas : public QObject
{
public:
    QList<int> teclas;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::KeyRelease) teclas << static_cast<QKeyEvent *>(e)->key();
        return false;
    }
};

// Sends a key down or up to the window as the X server would give it; false when the display
// has no key for the symbol.
bool enviatecla(QWidget &janela, xcb_keysym_t simbolo, bool desce, xcb_timestamp_t tempo)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11) return false;
    xcb_connection_t *c = x11->connection();
    xcb_key_press_event_t k{};
    k.response_type = desce ? XCB_KEY_PRESS : XCB_KEY_RELEASE;
    k.detail = teclade(c, simbolo);
    if (k.detail == 0) return false;
    k.time = tempo;
    k.root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    k.event = xcb_window_t(janela.winId());
    k.same_screen = 1;
    xcb_send_event(c, false, k.event, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&k));
    xcb_flush(c);
    return true;
}

// Runs the test under way again as a child on its own X display, and checks its result.
void rodanoxvfb()
{
    ServidorX x(320, 240);
    ASSERT_FALSE(x.display().isEmpty());
    DisplayTeste display(x.display());
    const QByteArray plataforma = qgetenv("QT_QPA_PLATFORM");
    qputenv("QT_QPA_PLATFORM", "xcb");
    const auto *teste = ::testing::UnitTest::GetInstance()->current_test_info();
    const ProcessoFilho f = rodafilho(nofilho, QStringLiteral("1"),
                                      QString::fromLatin1(teste->test_case_name()) + '.' +
                                          QString::fromLatin1(teste->name()));
    qputenv("QT_QPA_PLATFORM", plataforma);
    EXPECT_TRUE(f.terminou && f.saida == QProcess::NormalExit && f.codigo == 0)
        << f.impresso.toStdString();
    EXPECT_TRUE(f.impresso.contains("[       OK ]")) << f.impresso.toStdString();
}

// A window with a line edit, shown, active and with the focus in the field.
struct JanelaDoCampo
{
    QWidget janela;
    QLineEdit *campo = new QLineEdit(&janela);

    bool mostra()
    {
        janela.resize(200, 60);
        janela.show();
        janela.activateWindow();
        if (!QTest::qWaitForWindowActive(&janela)) return false;
        campo->setFocus();
        return true;
    }
};

} // namespace

// The key was on its way to a window that took keys, and the window began holding them before
// the toolkit handed the key over (the idle screen holds keys from its activation on): the key
// waits with the held ones and reaches the field once the window takes keys again.
TEST(EntradaX, AKeyOnItsWayWhenItsWindowBeginsHoldingKeysWaitsForItInsteadOfBeingLost)
{
    if (qEnvironmentVariableIsEmpty(nofilho)) {
        if (!temxvfb()) GTEST_SKIP() << "no Xvfb";
        rodanoxvfb();
        return;
    }
    ASSERT_EQ(QGuiApplication::platformName(), QLatin1String("xcb"));
    vigiaentrada();
    JanelaDoCampo a;
    ASSERT_TRUE(a.mostra());
    RetemNaChegada retem(a.janela, QEvent::KeyPress);
    qApp->installEventFilter(&retem);

    ASSERT_TRUE(enviatecla(a.janela, '7', true, 1000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return retem.reteve; }, 10000));
    EXPECT_EQ(a.campo->text(), QString());
    retem.retem.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return a.campo->text() == QLatin1String("7"); }, 10000))
        << a.campo->text().toStdString();
    qApp->removeEventFilter(&retem);
}

// The same for the release of a key that went down in the window before it held the keys: the
// key goes up where it went down, so the release reaches that window once it takes keys again,
// and another window that takes them first never sees it; nor a release whose key went down
// nowhere in the program.
TEST(EntradaX, AReleaseOnItsWayWhenItsWindowBeginsHoldingKeysGoesUpOnlyWhereItWentDown)
{
    if (qEnvironmentVariableIsEmpty(nofilho)) {
        if (!temxvfb()) GTEST_SKIP() << "no Xvfb";
        rodanoxvfb();
        return;
    }
    ASSERT_EQ(QGuiApplication::platformName(), QLatin1String("xcb"));
    vigiaentrada();
    struct Caso
    {
        const char *nome;
        bool desceu;
        bool outrajanela;
    };
    xcb_timestamp_t tempo = 1000;
    for (const Caso caso : {Caso{"the same window", true, false},
                            Caso{"another window", true, true},
                            Caso{"no press seen, another window", false, true}}) {
        SCOPED_TRACE(caso.nome);
        JanelaDoCampo a;
        Soltas soltasa;
        a.campo->installEventFilter(&soltasa);
        ASSERT_TRUE(a.mostra());
        if (caso.desceu) {
            ASSERT_TRUE(enviatecla(a.janela, '7', true, tempo += 1000));
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return a.campo->text() == QLatin1String("7"); }, 10000));
        }
        RetemNaChegada retem(a.janela, QEvent::KeyRelease);
        qApp->installEventFilter(&retem);
        ASSERT_TRUE(enviatecla(a.janela, '7', false, tempo += 90));
        ASSERT_TRUE(QTest::qWaitFor([&] { return retem.reteve; }, 10000));
        qApp->removeEventFilter(&retem);

        JanelaDoCampo b;
        Soltas soltasb;
        b.campo->installEventFilter(&soltasb);
        JanelaDoCampo &proxima = caso.outrajanela ? b : a;
        if (caso.outrajanela)
            ASSERT_TRUE(b.mostra());
        else
            retem.retem.reset();
        // (A key the test sends looks to the watch like one it sent on itself: the next one goes
        // once the release has been dealt with.)
        ASSERT_TRUE(QTest::qWaitFor([] { return estadoteclas().esperando == 0; }, 10000));
        ASSERT_TRUE(enviatecla(proxima.janela, '8', true, tempo += 500));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return proxima.campo->text().endsWith(QLatin1Char('8')); }, 10000))
            << proxima.campo->text().toStdString();
        EXPECT_EQ(soltasa.teclas.contains(Qt::Key_7), caso.desceu && !caso.outrajanela);
        EXPECT_FALSE(soltasb.teclas.contains(Qt::Key_7));
    }
}
