#include "tecladox.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <unistd.h>

TecladoX::TecladoX(const char *display)
    : m_display(XOpenDisplay(display))
{}

TecladoX::~TecladoX()
{
    if (m_display) XCloseDisplay(static_cast<Display *>(m_display));
}

bool TecladoX::tecla(unsigned long simbolo, int segura, unsigned long modificador)
{
    auto *d = static_cast<Display *>(m_display);
    if (!d) return false;
    const KeyCode codigo = XKeysymToKeycode(d, simbolo);
    if (codigo == 0) return false;
    const KeyCode mod = modificador ? XKeysymToKeycode(d, modificador) : 0;
    if (modificador && mod == 0) return false;
    if (mod) XTestFakeKeyEvent(d, mod, True, CurrentTime);
    XTestFakeKeyEvent(d, codigo, True, CurrentTime);
    if (segura > 0) {
        XFlush(d);
        usleep(useconds_t(segura) * 1000);
    }
    XTestFakeKeyEvent(d, codigo, False, CurrentTime);
    if (mod) XTestFakeKeyEvent(d, mod, False, CurrentTime);
    XFlush(d);
    return true;
}

void TecladoX::clica(int x, int y)
{
    auto *d = static_cast<Display *>(m_display);
    if (!d) return;
    XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XFlush(d);
}

void TecladoX::semfoco(int x, int y)
{
    auto *d = static_cast<Display *>(m_display);
    if (!d) return;
    XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
    XSetInputFocus(d, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(d, False);
}
