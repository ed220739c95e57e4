#include "janelas.h"

#include <QByteArray>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>
#include <xcb/xcb.h>

namespace desktop {

namespace {

template<typename T> using Resposta = std::unique_ptr<T, decltype(&std::free)>;

template<typename T> Resposta<T> resposta(T *r)
{
    return Resposta<T>(r, &std::free);
}

// An atom the window manager made; none when no client ever named it (no manager of the
// EWMH kind runs, or nobody set such a property).
xcb_atom_t atomo(xcb_connection_t *c, const char *nome)
{
    const auto r = resposta(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 1, uint16_t(std::strlen(nome)), nome), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The whole value of a property of the window (of any type when `tipo` is none).
QByteArray propriedade(xcb_connection_t *c, xcb_window_t janela, xcb_atom_t nome, xcb_atom_t tipo)
{
    if (nome == XCB_ATOM_NONE) return {};
    // A title or a list of windows is far shorter than this many 32-bit words.
    const auto r = resposta(xcb_get_property_reply(
        c,
        xcb_get_property(c, 0, janela, nome,
                         tipo == XCB_ATOM_NONE ? xcb_atom_t(XCB_ATOM_ANY) : tipo, 0, 1u << 16),
        nullptr));
    if (!r || r->format == 0) return {};
    // the length in bytes, whatever the property's format
    return QByteArray(static_cast<const char *>(xcb_get_property_value(r.get())),
                      xcb_get_property_value_length(r.get()));
}

} // namespace

bool ativajanela(const QString &titulo)
{
    // A window without a title is nobody's to name.
    if (titulo.isEmpty()) return false;
    int numerotela = 0;
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> conexao(
        xcb_connect(nullptr, &numerotela), &xcb_disconnect);
    xcb_connection_t *c = conexao.get();
    if (!c || xcb_connection_has_error(c)) return false;
    xcb_screen_iterator_t telas = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < numerotela && telas.rem; ++i)
        xcb_screen_next(&telas);
    if (!telas.rem) return false;
    const xcb_window_t raiz = telas.data->root;

    const xcb_atom_t lista = atomo(c, "_NET_CLIENT_LIST");
    const xcb_atom_t ativa = atomo(c, "_NET_ACTIVE_WINDOW");
    const xcb_atom_t nomeutf8 = atomo(c, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atomo(c, "UTF8_STRING");
    if (lista == XCB_ATOM_NONE || ativa == XCB_ATOM_NONE) return false;

    // The manager's list of the windows it manages, the programs' top-level windows.
    const QByteArray ids = propriedade(c, raiz, lista, XCB_ATOM_WINDOW);
    std::vector<xcb_window_t> janelas(size_t(ids.size()) / sizeof(xcb_window_t));
    if (!janelas.empty())
        std::memcpy(janelas.data(), ids.constData(), janelas.size() * sizeof(xcb_window_t));
    xcb_window_t alvo = XCB_WINDOW_NONE;
    for (xcb_window_t j : janelas) {
        // The modern title in UTF-8; a program of the old kind has only the Latin-1 one.
        const QByteArray nome = propriedade(c, j, nomeutf8, utf8);
        const QString texto =
            !nome.isEmpty()
                ? QString::fromUtf8(nome)
                : QString::fromLatin1(propriedade(c, j, XCB_ATOM_WM_NAME, XCB_ATOM_NONE));
        if (texto == titulo) {
            alvo = j;
            break;
        }
    }
    if (alvo == XCB_WINDOW_NONE) return false;

    xcb_client_message_event_t pedido{};
    pedido.response_type = XCB_CLIENT_MESSAGE;
    pedido.format = 32;
    pedido.window = alvo;
    pedido.type = ativa;
    // Source 2, a pager: the request is the operator's, made for them while the till waits
    // on that program, so the manager's guard against windows stealing the focus lets it by.
    pedido.data.data32[0] = 2;
    pedido.data.data32[1] = XCB_CURRENT_TIME;
    pedido.data.data32[2] = XCB_WINDOW_NONE;
    const xcb_void_cookie_t enviado = xcb_send_event_checked(
        c, 0, raiz, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
        reinterpret_cast<const char *>(&pedido));
    const auto falha = resposta(xcb_request_check(c, enviado));
    return !falha;
}

} // namespace desktop
