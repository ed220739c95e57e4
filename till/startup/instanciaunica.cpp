#include "instanciaunica.h"

#include <QByteArray>
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

InstanciaUnica::InstanciaUnica(const QString &nome)
    : m_nome(nome)
{}

InstanciaUnica::~InstanciaUnica()
{
    if (m_fd >= 0) ::close(m_fd);
}

bool InstanciaUnica::adquire()
{
    if (m_fd >= 0) return true;
    const QByteArray nome = m_nome.toUtf8();
    sockaddr_un endereco{};
    endereco.sun_family = AF_UNIX;
    // An abstract name starts with a zero byte and is not a file.
    const size_t tamanho = std::min(size_t(nome.size()), sizeof(endereco.sun_path) - 1);
    std::memcpy(endereco.sun_path + 1, nome.constData(), tamanho);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return true; // no socket at all: nothing to guard with, the till still starts
    const auto comprimento = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + tamanho);
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&endereco), comprimento) != 0) {
        const bool ocupado = errno == EADDRINUSE;
        ::close(fd);
        return !ocupado;
    }
    m_fd = fd;
    return true;
}

QString nomeinstancia()
{
    const QString nome = qEnvironmentVariable("BALCORA_INSTANCIA").trimmed();
    return nome.isEmpty() ? QStringLiteral("balcora") : nome;
}
