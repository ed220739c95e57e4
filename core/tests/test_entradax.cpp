// The watch over the keys on a real X display (Xvfb): the test program runs again as a child on
// the test's own display, since the tests themselves run on the offscreen platform.
#include "entrada.h"
#include "testsupport/processofilho.h"
#include "testsupport/servidorx.h"

#include <QGuiApplication>
#include <QLineEdit>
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

// Holds the window's keys from the moment a key reaches it: the display had let that key
// through while the window could still take it.
class RetemNaChegada : public QObject
{
public:
    explicit RetemNaChegada(QWidget &janela)
        : m_janela(janela)
    {}
    std::unique_ptr<RetemTeclas> retem;
    bool reteve = false;

    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (!reteve && e->type() == QEvent::KeyPress && e->spontaneous() &&
            qobject_cast<QWidget *>(o) && static_cast<QWidget *>(o)->window() == &m_janela) {
            retem = std::make_unique<RetemTeclas>(&m_janela);
            reteve = true;
        }
        return false;
    }

private:
    QWidget &m_janela;
};

} // namespace

// The key was on its way to a window that took keys, and the window began holding them before
// the toolkit handed the key over (the idle screen holds keys from its activation on): the key
// waits with the held ones and reaches the field once the window takes keys again.
TEST(EntradaX, AKeyOnItsWayWhenItsWindowBeginsHoldingKeysWaitsForItInsteadOfBeingLost)
{
    if (qEnvironmentVariableIsEmpty(nofilho)) {
        if (!temxvfb()) GTEST_SKIP() << "no Xvfb";
        ServidorX x(320, 240);
        ASSERT_FALSE(x.display().isEmpty());
        DisplayTeste display(x.display());
        const QByteArray plataforma = qgetenv("QT_QPA_PLATFORM");
        qputenv("QT_QPA_PLATFORM", "xcb");
        const ProcessoFilho f = rodafilho(
            nofilho, QStringLiteral("1"),
            QString::fromLatin1(
                ::testing::UnitTest::GetInstance()->current_test_info()->test_case_name()) +
                '.' + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        qputenv("QT_QPA_PLATFORM", plataforma);
        EXPECT_TRUE(f.terminou && f.saida == QProcess::NormalExit && f.codigo == 0)
            << f.impresso.toStdString();
        EXPECT_TRUE(f.impresso.contains("[       OK ]")) << f.impresso.toStdString();
        return;
    }
    ASSERT_EQ(QGuiApplication::platformName(), QLatin1String("xcb"));
    vigiaentrada();
    QWidget janela;
    auto *campo = new QLineEdit(&janela);
    janela.resize(200, 60);
    janela.show();
    janela.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
    campo->setFocus();
    RetemNaChegada retem(janela);
    qApp->installEventFilter(&retem);

    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_TRUE(x11);
    xcb_connection_t *c = x11->connection();
    xcb_key_press_event_t k{};
    k.response_type = XCB_KEY_PRESS;
    k.detail = teclade(c, '7');
    ASSERT_NE(k.detail, 0);
    k.time = 1000;
    k.root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    k.event = xcb_window_t(janela.winId());
    k.same_screen = 1;
    xcb_send_event(c, false, k.event, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&k));
    xcb_flush(c);

    ASSERT_TRUE(QTest::qWaitFor([&] { return retem.reteve; }, 10000));
    EXPECT_EQ(campo->text(), QString());
    retem.retem.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return campo->text() == QLatin1String("7"); }, 10000))
        << campo->text().toStdString();
    qApp->removeEventFilter(&retem);
}
