#include "tecladox.h"

// Qt's headers before Xlib's, whose macros would break them
#include <QImage>
#include <QString>

#include <algorithm>
#include <vector>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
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
    // A sign on the upper half of its key ("{", "_") is typed with Shift, as on the keyboard.
    if (!modificador && simbolo < 0x100 && XkbKeycodeToKeysym(d, codigo, 0, 0) != simbolo &&
        XkbKeycodeToKeysym(d, codigo, 0, 1) == simbolo)
        modificador = XK_Shift_L;
    const KeyCode mod = modificador ? XKeysymToKeycode(d, modificador) : 0;
    if (modificador && mod == 0) return false;
    if (mod) XTestFakeKeyEvent(d, mod, True, CurrentTime);
    XTestFakeKeyEvent(d, codigo, True, CurrentTime);
    m_pressionadas += mod ? 2 : 1;
    if (segura > 0) {
        XFlush(d);
        usleep(useconds_t(segura) * 1000);
    }
    XTestFakeKeyEvent(d, codigo, False, CurrentTime);
    if (mod) XTestFakeKeyEvent(d, mod, False, CurrentTime);
    XFlush(d);
    return true;
}

bool TecladoX::rajada(const QString &codigo, int passo, int ultimo)
{
    auto *d = static_cast<Display *>(m_display);
    if (!d) return false;
    std::vector<KeyCode> teclas;
    for (const QChar c : codigo)
        teclas.push_back(XKeysymToKeycode(d, c.unicode()));
    teclas.push_back(XKeysymToKeycode(d, XK_Return));
    if (std::find(teclas.begin(), teclas.end(), KeyCode(0)) != teclas.end()) return false;
    // Sent with a pause between them, a loaded machine would stretch the gaps past a burst's
    // and the program would rightly take the code for a person's keys. The delay of each key
    // is counted by the server from the one before, with this client asleep in between.
    for (size_t i = 0; i < teclas.size(); ++i) {
        const int espera = i == 0 ? 0 : i + 1 < teclas.size() ? passo : ultimo;
        XTestFakeKeyEvent(d, teclas[i], True, static_cast<unsigned long>(std::max(espera, 0)));
        XTestFakeKeyEvent(d, teclas[i], False, CurrentTime);
    }
    m_pressionadas += teclas.size();
    XSync(d, False);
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

void TecladoX::aponta(int x, int y)
{
    auto *d = static_cast<Display *>(m_display);
    if (!d) return;
    XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
    XSync(d, False);
}

void TecladoX::semfoco(int x, int y)
{
    auto *d = static_cast<Display *>(m_display);
    if (!d) return;
    XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
    XSetInputFocus(d, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(d, False);
}

bool TecladoX::captura(const QString &png)
{
    auto *d = static_cast<Display *>(m_display);
    if (!d) return false;
    XSync(d, False);
    const Window raiz = DefaultRootWindow(d);
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, raiz, &a)) return false;
    XImage *x = XGetImage(d, raiz, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!x) return false;
    QImage imagem(a.width, a.height, QImage::Format_RGB32);
    for (int l = 0; l < a.height; ++l)
        for (int c = 0; c < a.width; ++c)
            imagem.setPixel(c, l, 0xFF000000u | (XGetPixel(x, c, l) & 0xFFFFFFu));
    XDestroyImage(x);
    return imagem.save(png, "PNG");
}
