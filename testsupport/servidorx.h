#pragma once

// An X server of a test's own (Xvfb) and, on it, a stand-in for the desktop's window manager.
#include <QByteArray>
#include <QList>
#include <QString>
#include <sys/types.h>

struct xcb_connection_t;

// Xvfb is installed: without it the tests that need an X server skip.
bool temxvfb();

// An X server on a display nobody else uses: it names the display it took.
class ServidorX
{
public:
    ServidorX(int largura, int altura);
    ~ServidorX();
    ServidorX(const ServidorX &) = delete;
    ServidorX &operator=(const ServidorX &) = delete;
    QString display() const { return m_display; }

private:
    pid_t m_pid = -1;
    QString m_display;
};

// The display the process names in DISPLAY for as long as the object lives (none when the
// name is null).
class DisplayTeste
{
public:
    explicit DisplayTeste(const QString &display);
    ~DisplayTeste();
    DisplayTeste(const DisplayTeste &) = delete;
    DisplayTeste &operator=(const DisplayTeste &) = delete;

private:
    QByteArray m_antes;
    bool m_tinha;
};

// The window manager of a test's X server, as far as other programs' requests to it go: it
// lists the windows it is given (the EWMH client list, each with its title) and keeps the
// activation requests (_NET_ACTIVE_WINDOW) sent to it. It grants none: a test reads what
// was asked.
class GerenteJanelasTeste
{
public:
    explicit GerenteJanelasTeste(const QString &display);
    ~GerenteJanelasTeste();
    GerenteJanelasTeste(const GerenteJanelasTeste &) = delete;
    GerenteJanelasTeste &operator=(const GerenteJanelasTeste &) = delete;

    // Connected, and the display's manager (no other client manages its windows).
    bool ativo() const { return m_ativo; }
    // A program's window with this title, listed; its id. `utf8`: the title as the modern
    // property holds it, otherwise only as the old Latin-1 one.
    quint32 janela(const QString &titulo, bool utf8 = true);

    struct Pedido
    {
        quint32 janela = 0; // the window to activate
        quint32 fonte = 0;  // 1 a program, 2 a pager (on the user's behalf)
    };
    // The requests that reached the manager up to now, since the last call. What another
    // client sent before this call is in: the server is asked for a reply after them.
    QList<Pedido> pedidos();

private:
    xcb_connection_t *m_conexao = nullptr;
    quint32 m_raiz = 0;
    quint32 m_lista = 0, m_ativa = 0, m_nome = 0, m_utf8 = 0;
    QList<quint32> m_janelas;
    bool m_ativo = false;
};
