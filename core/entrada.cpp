#include "entrada.h"

#include "inifile.h"
#include "paths.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>
#include <xcb/xcb.h>

namespace {

// The property of a form whose line edits hand their key releases to it.
const char soltas[] = "balcora_soltasnoformulario";

// Keys a window holds until it knows whether a code follows them (TeclasDoOperador).
int seguradas = 0;

// The scanner's longest gap between keys, as the machine's table gives it.
struct IntervaloRajada
{
    QString pasta;
    int ms = 35;
    QElapsedTimer lido;
};

bool ehentrada(QEvent::Type t)
{
    switch (t) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
        return true;
    default:
        return false;
    }
}

QWidget *janelade(QObject *o)
{
    auto *w = qobject_cast<QWidget *>(o);
    return w ? w->window() : nullptr;
}

// One X key event as the server sent it.
using EventoX = std::array<char, 32>;

// The watch. At the widgets it pairs each key's release with its press and swallows what the
// operator sends to a blocked window (what the till sends itself is not spontaneous, and goes
// through). On the X display it keeps the keys aimed at a window that cannot take them (Qt
// would drop them) and sends them again, in order, to the next window that takes the focus.
class Vigia : public QObject, public QAbstractNativeEventFilter
{
public:
    std::map<int, TeclaPressionada> pressionadas;
    std::vector<QPointer<QWidget>> bloqueadas;
    std::vector<QPointer<QWidget>> retidas;

    Vigia()
    {
        m_tenta.setInterval(5);
        connect(&m_tenta, &QTimer::timeout, this, &Vigia::libera);
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            qApp->installNativeEventFilter(this);
            connect(qApp, &QGuiApplication::focusWindowChanged, this,
                    [this] { QTimer::singleShot(0, this, &Vigia::libera); });
            escutaraiz();
        }
    }

    // Between two windows (one gone, the next not mapped yet) no window of the till has the
    // focus, and the X server gives the keys to the window under the pointer: with the mouse
    // resting where no window of the till is, to the root window, where nobody listens, and
    // the server throws them away (a scanner's code then arrives with holes). Listening on the
    // root as well, the watch gets them, holds them, and sends them on to the next window that
    // takes the focus.
    static void escutaraiz()
    {
        auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t *c = x11 ? x11->connection() : nullptr;
        if (!c) return;
        for (auto tela = xcb_setup_roots_iterator(xcb_get_setup(c)); tela.rem;
             xcb_screen_next(&tela)) {
            const xcb_window_t raiz = tela.data->root;
            // The mask is the program's own on that window: what the toolkit asked for stays.
            xcb_get_window_attributes_reply_t *atributos =
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, raiz), nullptr);
            if (!atributos) continue;
            const uint32_t mascara =
                atributos->your_event_mask | XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE;
            free(atributos);
            xcb_change_window_attributes(c, raiz, XCB_CW_EVENT_MASK, &mascara);
        }
        xcb_flush(c);
    }

    bool retida(const QWidget *janela) const
    {
        for (const auto &lista : {&bloqueadas, &retidas})
            for (const QPointer<QWidget> &w : *lista)
                if (w && w == janela) return true;
        return false;
    }

    // The window can take the operator's keys now.
    bool entregavel(QWindow *w) const
    {
        if (!w || !w->isVisible() || (w->flags() & Qt::WindowDoesNotAcceptFocus)) return false;
        if (QApplication::activePopupWidget()) return true;
        if (QWindow *modal = QGuiApplication::modalWindow()) {
            bool acima = false;
            for (QWindow *p = w; p && !acima; p = p->transientParent())
                acima = p == modal;
            if (!acima) return false;
        }
        for (const auto &lista : {&bloqueadas, &retidas})
            for (const QPointer<QWidget> &j : *lista)
                if (j && j->windowHandle() == w) return false;
        return true;
    }

    bool eventFilter(QObject *o, QEvent *e) override
    {
        const QEvent::Type tipo = e->type();
        if (tipo == QEvent::KeyPress || tipo == QEvent::KeyRelease) {
            if (e->spontaneous())
                entregue();
            else
                adiantada = false;
        }
        QWidget *janela = janelade(o);
        const bool segura = janela && e->spontaneous() && ehentrada(tipo) && retida(janela);
        if ((tipo == QEvent::KeyPress || tipo == QEvent::KeyRelease) && janela) {
            const auto *k = static_cast<QKeyEvent *>(e);
            if (!k->isAutoRepeat() && k->key() != 0) {
                if (tipo == QEvent::KeyPress) {
                    mede(*k, janela);
                    pressionadas.insert_or_assign(
                        k->key(),
                        TeclaPressionada{k->modifiers(), k->nativeScanCode(), k->nativeVirtualKey(),
                                         k->nativeModifiers(), k->text(), janela});
                } else if (auto it = pressionadas.find(k->key()); it != pressionadas.end()) {
                    // The window it went down in may be gone already: that is another window too.
                    const bool outra = it->second.janela.data() != janela;
                    // A release that reaches a held window waits, as a key does (below), but
                    // keeps the record of the window its key went down in: it goes up there only.
                    if (!outra && segura && guarda(*k)) return true;
                    pressionadas.erase(it);
                    if (outra && e->spontaneous()) return true;
                }
            }
        }
        if (segura) {
            // The display let the key through while the window could still take it, and the
            // window was held before the key reached it (the toolkit hands keys over later):
            // it waits, first, with the keys held after it, or it would be lost (the first
            // digit of a code scanned as the idle screen comes up). A release goes on only with
            // its press's record (above): one whose press went down nowhere here is dropped.
            if (tipo == QEvent::KeyPress) guarda(*static_cast<QKeyEvent *>(e));
            return true;
        }
        return tipo == QEvent::KeyRelease && e->spontaneous() &&
               paraoformulario(o, static_cast<QKeyEvent *>(e));
    }

    // A key coming up in a line edit of a form that acts on releases goes up its parents
    // first, as it would if the field did not keep it; true when one of them took it.
    static bool paraoformulario(QObject *o, const QKeyEvent *k)
    {
        auto *campo = qobject_cast<QLineEdit *>(o);
        QWidget *pai = campo ? campo->parentWidget() : nullptr;
        if (!pai || !campo->window()->property(soltas).toBool()) return false;
        QKeyEvent copia(k->type(), k->key(), k->modifiers(), k->nativeScanCode(),
                        k->nativeVirtualKey(), k->nativeModifiers(), k->text(), k->isAutoRepeat(),
                        k->count());
        copia.setAccepted(true);
        QCoreApplication::sendEvent(pai, &copia);
        return copia.isAccepted();
    }

    // Whether Qt gives the X key to that window: it gives a key to the window the event names
    // (a popup takes them all). The X server names another when the focus has not come to the
    // window yet (a dialog just shown; or the focus went back to the root when a window
    // closed, and the key went to the window under the pointer): Qt drops a key for a window
    // a modal one blocks, so such a key goes again, named for the window that takes the keys.
    static bool qtentrega(QWindow *destino, xcb_window_t origem)
    {
        return QApplication::activePopupWidget() || xcb_window_t(destino->winId()) == origem;
    }

    // Where the keys go now: the window with the focus or, while none has it (no window
    // manager gave it), the window the key was typed in, as the X server chose it; a key it
    // gave the root (the pointer on no window of the till) goes to the till's window on show.
    static QWindow *alvo(xcb_window_t origem)
    {
        if (QWindow *w = QGuiApplication::focusWindow()) return w;
        if (QWidget *m = QApplication::activeModalWidget()) return m->windowHandle();
        for (QWindow *w : QGuiApplication::allWindows())
            if (xcb_window_t(w->winId()) == origem) return w;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            const Qt::WindowType tipo = w->windowType();
            if (w->isVisible() && (tipo == Qt::Window || tipo == Qt::Dialog) &&
                !w->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus))
                return w->windowHandle();
        }
        return nullptr;
    }

    bool nativeEventFilter(const QByteArray &tipo, void *mensagem, qintptr *) override
    {
        if (tipo != "xcb_generic_event_t") return false;
        auto *ev = static_cast<xcb_generic_event_t *>(mensagem);
        const uint8_t t = ev->response_type & 0x7f;
        if (t != XCB_KEY_PRESS && t != XCB_KEY_RELEASE) return false;
        if (t == XCB_KEY_PRESS && !(ev->response_type & 0x80)) ++recebidas;
        EventoX copia;
        std::memcpy(copia.data(), ev, copia.size());
        // One of ours, back from the server, is older than every key still waiting.
        const bool nosso = (ev->response_type & 0x80) && m_emvoo > 0;
        if (nosso) m_emvoo = 0;
        QWindow *destino = alvo(reinterpret_cast<xcb_key_press_event_t *>(ev)->event);
        const bool pronta =
            entregavel(destino) &&
            qtentrega(destino, reinterpret_cast<xcb_key_press_event_t *>(ev)->event);
        if ((nosso || m_fila.empty()) && m_emvoo == 0 && !m_passou && pronta) {
            m_passou = true;
            m_passouevento = copia;
            m_passouadiantada = nosso && m_emvooadiantada;
            m_passouem.start();
            if (!m_fila.empty()) agenda();
            return false;
        }
        // A key typed while its window could not take it was typed ahead; one that only waits
        // its turn behind others was typed at the window.
        if (nosso)
            m_fila.push_front({copia, m_emvooadiantada});
        else
            m_fila.push_back({copia, !pronta});
        agenda();
        return true;
    }

    // A key let through has reached the window: the next may follow, judged by what this one
    // did (it may have closed the window or opened another).
    void entregue()
    {
        if (!m_passou) return;
        m_passou = false;
        adiantada = m_passouadiantada;
        if (!m_fila.empty()) QTimer::singleShot(0, this, &Vigia::libera);
    }

    void agenda()
    {
        if (!m_tenta.isActive()) m_tenta.start();
    }

    // The keys that wait go one at a time, each after the one before it has been handled:
    // the X server hands the program many keys at once, and each must find the window that
    // the ones before it left in front.
    void libera()
    {
        // A key dropped on its way, or sent to a window that went away, never shows up: the
        // rest must not wait for it.
        if (m_passou && m_passouem.elapsed() > 100) m_passou = false;
        if (m_emvoo > 0 && m_enviadas.elapsed() > 1000) m_emvoo = 0;
        if (m_fila.empty() && m_emvoo == 0 && !m_passou) {
            m_tenta.stop();
            return;
        }
        if (m_fila.empty() || m_emvoo > 0 || m_passou) return;
        // With no window focused (no window manager, or the focus went back to the root when
        // a window closed), the X server gives the keys to the window under the pointer: the
        // key that waits goes there too, or it would wait for a focus that may never come.
        EventoX ev = m_fila.front().evento;
        auto *k = reinterpret_cast<xcb_key_press_event_t *>(ev.data());
        QWindow *w = alvo(k->event);
        if (!entregavel(w)) return;
        auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (!x11) {
            m_fila.clear();
            return;
        }
        xcb_connection_t *c = x11->connection();
        const auto janela = xcb_window_t(w->winId());
        m_emvooadiantada = m_fila.front().adiantada;
        m_fila.pop_front();
        k->response_type &= 0x7f;
        k->event = janela;
        k->child = XCB_NONE;
        xcb_send_event(c, false, janela, XCB_EVENT_MASK_NO_EVENT, ev.data());
        xcb_flush(c);
        m_emvoo = 1;
        m_enviadas.start();
    }

    // The key being handled was typed ahead (see teclaadiantada).
    bool adiantada = false;
    // The keys the X server delivered (estadoteclas).
    quint64 recebidas = 0;

    // Keys held here (waiting for a window, or on their way to it) and by the windows.
    int esperando() const
    {
        return int(m_fila.size()) + m_emvoo + (m_passou && m_passouem.elapsed() <= 100 ? 1 : 0) +
               seguradas;
    }

    // The key going down now continues a burst (tecladerajada), and the window the key before
    // it went down in.
    bool rajada = false;
    QPointer<QWidget> janelaanterior;

    // Judges a key going down against the one before it, once for each key: the same event
    // comes here again for each parent it is offered to. A scanner's burst is made of the text
    // of a code and its Enter: an Enter ends it, and the keys no scanner sends (function keys,
    // Esc, arrows) are no part of one; Shift and the lock keys are not counted at all.
    void mede(const QKeyEvent &k, QWidget *janela)
    {
        switch (k.key()) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Meta:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_CapsLock:
        case Qt::Key_NumLock:
        case Qt::Key_ScrollLock:
            rajada = false;
            return;
        default:
            break;
        }
        const auto tempo = quint32(k.timestamp());
        if (tempo == m_ultimotempo && k.key() == m_ultimatecla &&
            k.nativeScanCode() == m_ultimoscan) {
            // Judged already; a key a window gave back (guarda) goes down in the next one,
            // and the keys after it are judged against that window.
            m_ultimajanela = janela;
            return;
        }
        if (tempo == 0 || !k.spontaneous()) {
            rajada = false;
            return;
        }
        const bool enter = k.key() == Qt::Key_Return || k.key() == Qt::Key_Enter;
        const bool texto = !enter && !k.text().isEmpty() && k.text()[0].isPrint();
        rajada = m_ultimotempo != 0 && m_ultimatexto && (texto || enter) &&
                 tempo - m_ultimotempo < quint32(intervalorajada());
        janelaanterior = m_ultimajanela;
        m_ultimotempo = tempo;
        m_ultimatecla = k.key();
        m_ultimoscan = k.nativeScanCode();
        m_ultimatexto = texto;
        m_ultimajanela = janela;
    }

    // The key going down (or up) now waits again, first, for the next window that takes the
    // focus.
    bool guarda(const QKeyEvent &k)
    {
        const auto *x = reinterpret_cast<const xcb_key_press_event_t *>(m_passouevento.data());
        const uint8_t tipo = k.type() == QEvent::KeyRelease ? XCB_KEY_RELEASE : XCB_KEY_PRESS;
        if ((x->response_type & 0x7f) != tipo || x->time != quint32(k.timestamp()) ||
            x->detail != k.nativeScanCode())
            return false;
        m_fila.push_front({m_passouevento, true});
        m_passouevento = {};
        agenda();
        return true;
    }

private:
    struct Retida
    {
        EventoX evento;
        bool adiantada;
    };
    std::deque<Retida> m_fila;
    int m_emvoo = 0;
    bool m_emvooadiantada = false;
    bool m_passou = false;
    bool m_passouadiantada = false;
    QElapsedTimer m_passouem;
    EventoX m_passouevento{}; // the key let through last, as the server sent it
    QElapsedTimer m_enviadas;
    QTimer m_tenta;
    quint32 m_ultimotempo = 0;
    int m_ultimatecla = 0;
    bool m_ultimatexto = false;
    quint32 m_ultimoscan = 0;
    QPointer<QWidget> m_ultimajanela;
};

Vigia *vigia()
{
    static QPointer<Vigia> v;
    if (!v && qobject_cast<QApplication *>(QCoreApplication::instance())) {
        v = new Vigia;
        v->setParent(qApp);
        qApp->installEventFilter(v);
    }
    return v;
}

void liberadepois()
{
    if (Vigia *v = vigia()) QTimer::singleShot(0, v, &Vigia::libera);
}

} // namespace

void vigiaentrada()
{
    vigia();
}

int intervalorajada()
{
    static IntervaloRajada lido;
    const QString pasta = pastaduvela();
    if (lido.lido.isValid() && lido.lido.elapsed() < 1000 && lido.pasta == pasta) return lido.ms;
    // Past 80 ms a person's quick keys would read as a code, and under 10 a scanner's own
    // would not.
    const int ms =
        IniFile(QStringLiteral("c:\\duvela\\portas.ini"))
            .readInteger(QStringLiteral("LEITOR"), QStringLiteral("IntervaloTeclas"), 35);
    lido.ms = std::clamp(ms, 10, 80);
    lido.pasta = pasta;
    lido.lido.start();
    return lido.ms;
}

int esperarajada()
{
    // The gap itself, and what the X server and a loaded machine may take to hand the next key
    // over.
    return intervalorajada() + 65;
}

void bloqueiajanelas(bool bloqueia)
{
    Vigia *v = vigia();
    if (!v) return;
    v->bloqueadas.clear();
    if (bloqueia) {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible()) v->bloqueadas.emplace_back(w);
    }
    liberadepois();
}

void soltasnoformulario(QWidget &form)
{
    vigia();
    form.setProperty(soltas, true);
}

bool teclaadiantada()
{
    Vigia *v = vigia();
    return v && v->adiantada;
}

bool tecladerajada()
{
    Vigia *v = vigia();
    return v && v->rajada;
}

bool rajadaalheia(const QWidget &janela)
{
    Vigia *v = vigia();
    return v && v->rajada && v->janelaanterior.data() != &janela;
}

bool guardaparaproximajanela(const QKeyEvent &tecla)
{
    Vigia *v = vigia();
    return v && v->guarda(tecla);
}

QWidget *janeladasteclas()
{
    Vigia *v = vigia();
    QWindow *foco = QGuiApplication::focusWindow();
    if (!v || !foco || !v->entregavel(foco)) return nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->windowHandle() == foco) return w;
    return nullptr;
}

bool janelasbloqueadas()
{
    Vigia *v = vigia();
    return v && !v->bloqueadas.empty();
}

EstadoTeclas estadoteclas()
{
    Vigia *v = vigia();
    return v ? EstadoTeclas{v->recebidas, v->esperando()} : EstadoTeclas{};
}

std::map<int, TeclaPressionada> tomateclaspressionadas()
{
    Vigia *v = vigia();
    return v ? std::exchange(v->pressionadas, {}) : std::map<int, TeclaPressionada>{};
}

RetemTeclas::RetemTeclas(QWidget *janela)
    : m_janela(janela)
{
    if (Vigia *v = vigia()) v->retidas.emplace_back(janela);
}

RetemTeclas::~RetemTeclas()
{
    Vigia *v = vigia();
    if (!v) return;
    for (auto it = v->retidas.begin(); it != v->retidas.end(); ++it) {
        if (*it == m_janela) {
            v->retidas.erase(it);
            break;
        }
    }
    liberadepois();
}

// ---- the keys of a window that answers to single keys ----

TeclasDoOperador::TeclasDoOperador(QWidget &janela,
                                   std::function<bool(const Tecla &)> age,
                                   std::function<void(const QString &)> recusa)
    : QObject(&janela)
    , m_janela(&janela)
    , m_age(std::move(age))
    , m_recusa(std::move(recusa))
    , m_espera(new QTimer(this))
{
    vigia();
    m_espera->setSingleShot(true);
    connect(m_espera, &QTimer::timeout, this, [this] {
        if (m_adiada)
            solta();
        else
            fimdocodigo();
    });
}

TeclasDoOperador::~TeclasDoOperador()
{
    segura(false);
}

void TeclasDoOperador::segura(bool s)
{
    if (s == m_segurando) return;
    m_segurando = s;
    seguradas += s ? 1 : -1;
}

void TeclasDoOperador::esquece()
{
    m_espera->stop();
    m_adiada.reset();
    m_codigo.clear();
    segura(false);
}

bool TeclasDoOperador::desce(const QKeyEvent &e)
{
    if (e.isAutoRepeat()) return true;
    const bool enter = e.key() == Qt::Key_Return || e.key() == Qt::Key_Enter;
    const bool texto = !enter && !e.text().isEmpty() && e.text()[0].isPrint() &&
                       !(e.modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (tecladerajada()) {
        // The key before it began a code: no key of the window either.
        if (m_adiada) m_codigo = std::exchange(m_adiada, std::nullopt)->texto;
        if (texto) m_codigo += e.text();
        if (enter) {
            fimdocodigo();
        } else {
            segura(true);
            m_espera->start(esperarajada());
        }
        return true;
    }
    // A code that ended without its Enter (a scanner set without one) ended before this key.
    if (!m_codigo.isEmpty()) fimdocodigo();
    bool durante = false;
    if (m_adiada) {
        // No burst followed it: the operator's. The key after it acts behind it, or goes on
        // to the next window when it closed this one.
        solta();
        if (!m_janela || !m_janela->isVisible()) {
            guardaparaproximajanela(e);
            return true;
        }
        durante = true;
    }
    const Tecla tecla{e.key(), e.modifiers(), e.text(), durante};
    if (texto && e.timestamp() != 0) {
        m_adiada = tecla;
        segura(true);
        m_espera->start(esperarajada());
        return true;
    }
    return m_age(tecla);
}

void TeclasDoOperador::solta()
{
    m_espera->stop();
    const std::optional<Tecla> tecla = std::exchange(m_adiada, std::nullopt);
    segura(false);
    if (tecla && m_janela && m_janela->isVisible()) m_age(*tecla);
}

QString TeclasDoOperador::naoregistrado(const QString &codigo)
{
    return (codigo.isEmpty() ? QStringLiteral("Código") : "Código " + codigo) +
           QStringLiteral(" lido e não registrado");
}

void TeclasDoOperador::fimdocodigo()
{
    m_espera->stop();
    segura(false);
    const QString codigo = std::exchange(m_codigo, QString());
    if (m_janela && m_janela->isVisible() && m_recusa) m_recusa(codigo);
}
