#pragma once

#include <QString>

// One copy of the till per machine. The lock is a local socket in the abstract namespace,
// named after the program: every user of the machine sees the same name, no file is left
// behind, and the kernel releases it the moment the process that holds it ends, however it
// ends. A program the till starts does not inherit it.
class InstanciaUnica
{
public:
    explicit InstanciaUnica(const QString &nome);
    ~InstanciaUnica();
    InstanciaUnica(const InstanciaUnica &) = delete;
    InstanciaUnica &operator=(const InstanciaUnica &) = delete;

    // Takes the lock: true when this process holds it now, false when another copy does.
    bool adquire();
    bool possui() const { return m_fd >= 0; }

private:
    QString m_nome;
    int m_fd = -1;
};

// The lock's name: "balcora", or the name in BALCORA_INSTANCIA, which lets two installations
// for tests run side by side on one machine.
QString nomeinstancia();
