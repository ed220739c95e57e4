/*
 * Opens both ends of a pseudo-terminal and moves bytes through the master, in reads bounded by a
 * time of silence and in writes that finish or throw.
 */
#include "pseudoterminal.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

PseudoTerminal::PseudoTerminal()
{
    m_mestre = posix_openpt(O_RDWR | O_NOCTTY);
    // The slave can be opened only after grantpt and unlockpt have succeeded on the master.
    if (m_mestre < 0 || grantpt(m_mestre) != 0 || unlockpt(m_mestre) != 0)
        throw std::runtime_error("no pseudo-terminal");
    m_escravo = QString::fromLocal8Bit(ptsname(m_mestre));
    m_escravoFd = ::open(m_escravo.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    if (m_escravoFd < 0) throw std::runtime_error("cannot open the pseudo-terminal slave");
    termios t{};
    tcgetattr(m_escravoFd, &t);
    cfmakeraw(&t);
    tcsetattr(m_escravoFd, TCSANOW, &t);
}

PseudoTerminal::~PseudoTerminal()
{
    if (m_escravoFd >= 0) ::close(m_escravoFd);
    if (m_mestre >= 0) ::close(m_mestre);
}

// `esperaMs` starts again with each piece that arrives, so a slow but steady sender can take
// longer in all. On silence the bytes read so far are returned, fewer than asked.
QByteArray PseudoTerminal::le(int quantos, int esperaMs)
{
    QByteArray lido;
    while (lido.size() < quantos) {
        pollfd p{m_mestre, POLLIN, 0};
        if (::poll(&p, 1, esperaMs) <= 0 || !(p.revents & POLLIN)) break;
        char buf[512];
        const size_t falta = std::min<size_t>(sizeof buf, size_t(quantos - lido.size()));
        const ssize_t n = ::read(m_mestre, buf, falta);
        if (n <= 0) break;
        lido.append(buf, n);
    }
    return lido;
}

QByteArray PseudoTerminal::letudo(int silencioMs)
{
    // The count is only a ceiling, 1,048,576 bytes; below it, silence ends the read.
    return le(1 << 20, silencioMs);
}

void PseudoTerminal::escreve(const QByteArray &bytes)
{
    qsizetype feito = 0;
    while (feito < bytes.size()) {
        const ssize_t n = ::write(m_mestre, bytes.constData() + feito, bytes.size() - feito);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error("cannot write to the pseudo-terminal");
        // A write may take only part of the bytes, so the next one goes on from there.
        feito += n;
    }
}
