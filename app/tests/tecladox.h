#pragma once

// The operator's keyboard on an X display: key events the X server takes as typed (XTest).
// Kept apart from the tests, whose headers Xlib's macros would break.
class TecladoX
{
public:
    explicit TecladoX(const char *display);
    ~TecladoX();
    TecladoX(const TecladoX &) = delete;
    TecladoX &operator=(const TecladoX &) = delete;
    bool aberto() const { return m_display != nullptr; }
    // Presses the key of the X key symbol and releases it segura milliseconds later; false
    // when the display has no such key.
    bool tecla(unsigned long simbolo, int segura = 0);

private:
    void *m_display = nullptr;
};
