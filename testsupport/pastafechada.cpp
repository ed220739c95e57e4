/*
 * Closes a folder to new files in two stages and proves each by trying to create one. The
 * constructor first takes away the write permission, then sets the immutable flag only if a file
 * still gets in; the destructor undoes what was done.
 */
#include "pastafechada.h"

#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

PastaFechada::PastaFechada(const QString &caminho)
    : pasta(caminho)
{
    QDir().mkpath(pasta);
    QFile::setPermissions(pasta, QFile::ReadOwner | QFile::ExeOwner);
    imutavel = !aceitaarquivo() ? false : muda(true);
    ok = !aceitaarquivo();
}

PastaFechada::~PastaFechada()
{
    // The flag goes first: while a folder is immutable, its permissions cannot be changed.
    if (imutavel) muda(false);
    QFile::setPermissions(pasta, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

bool PastaFechada::aceitaarquivo() const
{
    QFile f(pasta + "/prova");
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.remove();
    return true;
}

bool PastaFechada::muda(bool liga) const
{
    const int fd = ::open(QFile::encodeName(pasta).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    int flags = 0;
    // The current flags are read first so that only the immutable bit changes and the folder's
    // others survive.
    bool feito = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (feito) {
        flags = liga ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        feito = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return feito;
}
