#pragma once

// The operator's keyboard and mouse on an X display: events the X server takes as typed
// (XTest). Kept apart from the tests, whose headers Xlib's macros would break.
class QString;

class TecladoX
{
public:
    explicit TecladoX(const char *display);
    ~TecladoX();
    TecladoX(const TecladoX &) = delete;
    TecladoX &operator=(const TecladoX &) = delete;
    bool aberto() const { return m_display != nullptr; }
    // Presses the key of the X key symbol and releases it segura milliseconds later, with the
    // modifier key (XK_Alt_L, XK_Control_L), when given, held around it (Shift, when none is
    // given, for a sign on the upper half of its key); false when the display has no such key.
    bool tecla(unsigned long simbolo, int segura = 0, unsigned long modificador = 0);
    // A code as a scanner sends it: each character's key down and up, the next one passo
    // milliseconds later, then Return ultimo milliseconds after the last. The whole code goes
    // to the X server in one batch and the server keeps the pace (XTest's delay), so the gaps
    // it stamps on the keys are the scanner's, however late this process is scheduled. Returns
    // once the server has sent every key on; false when the display has no key for one of
    // them (and nothing is sent).
    bool rajada(const QString &codigo, int passo, int ultimo);
    // The key presses sent so far, modifiers included.
    unsigned long pressionadas() const { return m_pressionadas; }
    // Takes the focus from every window, as on a display without a window manager once the
    // focused window has gone: the X server gives the keys to the window under the pointer,
    // which moves to x, y of the screen.
    void semfoco(int x, int y);
    // The pointer moved to x, y of the screen, the keyboard's focus left as it is.
    void aponta(int x, int y);
    // The left button clicked at x, y of the screen.
    void clica(int x, int y);
    // The whole screen as the display shows it, written to a PNG file.
    bool captura(const QString &png);

private:
    void *m_display = nullptr;
    unsigned long m_pressionadas = 0;
};
