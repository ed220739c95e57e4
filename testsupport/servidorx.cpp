/*
 * Runs a private Xvfb for a test, sets DISPLAY for a while and plays the window manager on a
 * display. ServidorX forks the server and reads back, through a pipe, the display number it chose;
 * that name can then go to DisplayTeste and GerenteJanelasTeste. The manager must be connected
 * before windows are made with janela() or requests read with pedidos(). Both of these end a batch
 * of traffic with a round trip, so that what was sent before it has been handled.
 */
#include "servidorx.h"

#include <QStandardPaths>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

bool temxvfb()
{
    return !QStandardPaths::findExecutable("Xvfb").isEmpty();
}

ServidorX::ServidorX(int largura, int altura)
{
    int canal[2];
    if (pipe(canal) != 0) return;
    m_pid = fork();
    // The child keeps only the write end, which stays open across exec and reaches the server by
    // its number in -displayfd.
    if (m_pid == 0) {
        ::close(canal[0]);
        const std::string fd = std::to_string(canal[1]);
        const std::string tela = std::to_string(largura) + "x" + std::to_string(altura) + "x24";
        const int nulo = open("/dev/null", O_WRONLY);
        dup2(nulo, STDOUT_FILENO);
        dup2(nulo, STDERR_FILENO);
        // -noreset: a test that starts the till a second time on the same server must not
        // find it resetting because the first one's clients left.
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", tela.c_str(), "-nolisten",
               "tcp", "-noreset", static_cast<char *>(nullptr));
        // Reached only when exec fails. _exit skips the exit handlers and buffers copied from the
        // test program.
        _exit(127);
    }
    ::close(canal[1]);
    // The server writes the number and its newline apart, and ends when it cannot write the
    // newline: the pipe stays open until the whole line is in.
    std::string numero;
    char c = 0;
    // Ends at the newline, at 16 digits, or when the server dies and the pipe closes; the parent's
    // own write end is closed above, or that end would never be seen.
    while (m_pid > 0 && numero.size() < 16 && read(canal[0], &c, 1) == 1 && c != '\n')
        numero += c;
    ::close(canal[0]);
    // Only a complete line counts: "99" and a newline give ":99", while a number cut short leaves
    // the display null.
    if (c == '\n' && !numero.empty()) m_display = ":" + QString::fromStdString(numero);
}

ServidorX::~ServidorX()
{
    // kill() with 0 or -1 would signal a whole group of processes, not one child.
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
}

DisplayTeste::DisplayTeste(const QString &display)
    : m_antes(qgetenv("DISPLAY"))
    , m_tinha(qEnvironmentVariableIsSet("DISPLAY"))
{
    // Null and empty differ here: an empty, non-null name sets DISPLAY to an empty value.
    if (display.isNull())
        qunsetenv("DISPLAY");
    else
        qputenv("DISPLAY", display.toLocal8Bit());
}

DisplayTeste::~DisplayTeste()
{
    // m_tinha tells a DISPLAY that was unset from one set to nothing, as m_antes is empty for
    // both.
    if (m_tinha)
        qputenv("DISPLAY", m_antes);
    else
        qunsetenv("DISPLAY");
}

namespace {

xcb_atom_t atomo(xcb_connection_t *c, const char *nome)
{
    xcb_intern_atom_reply_t *r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(nome)), nome), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

} // namespace

GerenteJanelasTeste::GerenteJanelasTeste(const QString &display)
{
    int tela = 0;
    m_conexao = xcb_connect(display.toLocal8Bit().constData(), &tela);
    // xcb_connect returns an object even when it fails, so the destructor can disconnect it either
    // way; the ids stay 0 and ativo() false.
    if (xcb_connection_has_error(m_conexao)) return;
    m_raiz = xcb_setup_roots_iterator(xcb_get_setup(m_conexao)).data->root;
    // What makes a client the manager: the requests about the top-level windows come to it.
    const uint32_t eventos =
        XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // The server lets one client hold the redirect mask on a root and answers a second with an
    // error, which leaves m_ativo false.
    xcb_generic_error_t *erro = xcb_request_check(
        m_conexao,
        xcb_change_window_attributes_checked(m_conexao, m_raiz, XCB_CW_EVENT_MASK, &eventos));
    m_ativo = !erro;
    std::free(erro);
    m_lista = atomo(m_conexao, "_NET_CLIENT_LIST");
    m_ativa = atomo(m_conexao, "_NET_ACTIVE_WINDOW");
    m_nome = atomo(m_conexao, "_NET_WM_NAME");
    m_utf8 = atomo(m_conexao, "UTF8_STRING");
}

GerenteJanelasTeste::~GerenteJanelasTeste()
{
    xcb_disconnect(m_conexao);
}

quint32 GerenteJanelasTeste::janela(const QString &titulo, bool utf8)
{
    const xcb_window_t j = xcb_generate_id(m_conexao);
    xcb_create_window(m_conexao, XCB_COPY_FROM_PARENT, j, m_raiz, 0, 0, 100, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    const QByteArray texto = utf8 ? titulo.toUtf8() : titulo.toLatin1();
    xcb_change_property(m_conexao, XCB_PROP_MODE_REPLACE, j,
                        utf8 ? xcb_atom_t(m_nome) : xcb_atom_t(XCB_ATOM_WM_NAME),
                        utf8 ? xcb_atom_t(m_utf8) : xcb_atom_t(XCB_ATOM_STRING), 8,
                        uint32_t(texto.size()), texto.constData());
    m_janelas << j;
    std::vector<xcb_window_t> lista(m_janelas.cbegin(), m_janelas.cend());
    // The property is replaced whole, so it is written from the full list of windows made so far.
    xcb_change_property(m_conexao, XCB_PROP_MODE_REPLACE, m_raiz, m_lista, XCB_ATOM_WINDOW, 32,
                        uint32_t(lista.size()), lista.data());
    // Waiting for a reply makes sure the server has handled the requests above before another
    // program looks for the window.
    std::free(xcb_get_input_focus_reply(m_conexao, xcb_get_input_focus(m_conexao), nullptr));
    return j;
}

QList<GerenteJanelasTeste::Pedido> GerenteJanelasTeste::pedidos()
{
    QList<Pedido> lidos;
    if (xcb_connection_has_error(m_conexao)) return lidos;
    // The reply comes after every event the server queued for us before it.
    std::free(xcb_get_input_focus_reply(m_conexao, xcb_get_input_focus(m_conexao), nullptr));
    // Takes only what the wait above already brought in, without reading the connection again.
    // Events of other kinds are dropped, and each one is freed.
    while (xcb_generic_event_t *e = xcb_poll_for_queued_event(m_conexao)) {
        // The top bit marks an event sent by another client: a client message, 33, then arrives as
        // 161, and the mask brings it back to 33.
        if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            const auto *m = reinterpret_cast<xcb_client_message_event_t *>(e);
            if (m->type == m_ativa) lidos << Pedido{m->window, m->data.data32[0]};
        }
        std::free(e);
    }
    return lidos;
}
