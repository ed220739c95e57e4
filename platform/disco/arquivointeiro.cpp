#include "arquivointeiro.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::mutex &travagancho()
{
    static std::mutex m;
    return m;
}

GanchoArquivo &gancho()
{
    static GanchoArquivo g;
    return g;
}

int falhadogancho(const QString &caminho)
{
    GanchoArquivo g;
    {
        std::lock_guard trava(travagancho());
        g = gancho();
    }
    return g ? g(caminho) : 0;
}

QString motivo(int codigo)
{
    switch (codigo) {
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("disco cheio");
    case EACCES:
    case EPERM:
        return QStringLiteral("sem permissão de gravação");
    case EROFS:
        return QStringLiteral("disco somente leitura");
    default:
        return QString::fromLocal8Bit(std::strerror(codigo));
    }
}

mode_t modopadrao()
{
    const mode_t m = umask(0);
    umask(m);
    return 0666 & ~m;
}

mode_t modoposix(QFileDevice::Permissions p)
{
    mode_t m = 0;
    if (p & QFileDevice::ReadOwner) m |= S_IRUSR;
    if (p & QFileDevice::WriteOwner) m |= S_IWUSR;
    if (p & QFileDevice::ExeOwner) m |= S_IXUSR;
    if (p & QFileDevice::ReadGroup) m |= S_IRGRP;
    if (p & QFileDevice::WriteGroup) m |= S_IWGRP;
    if (p & QFileDevice::ExeGroup) m |= S_IXGRP;
    if (p & QFileDevice::ReadOther) m |= S_IROTH;
    if (p & QFileDevice::WriteOther) m |= S_IWOTH;
    if (p & QFileDevice::ExeOther) m |= S_IXOTH;
    return m;
}

// The folder's own entry flushed, so that a rename survives a stop of the machine.
int sincronizapasta(const QByteArray &arquivo)
{
    const QByteArray pasta = QFile::encodeName(QFileInfo(QFile::decodeName(arquivo)).absolutePath());
    const int fd = ::open(pasta.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int r = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    // a file system that cannot flush a folder (some network ones) says EINVAL: nothing to do
    return r == EINVAL ? 0 : r;
}

} // namespace

void defineganchoarquivo(GanchoArquivo g)
{
    std::lock_guard trava(travagancho());
    gancho() = std::move(g);
}

GravacaoArquivo::GravacaoArquivo(const QString &caminho, const OpcoesGravacao &opcoes)
    : m_caminho(caminho)
    , m_destino(QFile::encodeName(caminho))
    , m_opcoes(opcoes)
{
    if (caminho.isEmpty()) {
        m_resultado.ok = false;
        m_resultado.codigo = ENOENT;
        m_resultado.erro = QStringLiteral("Falha ao gravar: arquivo sem nome");
        return;
    }
    if (const int injetado = falhadogancho(caminho)) {
        falha("gravar", injetado);
        return;
    }
    const QFileInfo info(caminho);
    errno = 0;
    if (m_opcoes.criapasta && !QDir().mkpath(info.absolutePath())) {
        falha("criar a pasta de", errno ? errno : EACCES);
        return;
    }
    mode_t modo = modopadrao();
    if (m_opcoes.modo) {
        modo = modoposix(*m_opcoes.modo);
    } else {
        struct stat st;
        if (::stat(m_destino.constData(), &st) == 0) modo = st.st_mode & 07777;
    }
    for (int tentativa = 0; tentativa < 16 && m_fd < 0; ++tentativa) {
        m_temporario = m_destino + ".gravando." +
                       QByteArray::number(QRandomGenerator::global()->generate(), 36);
        m_fd = ::open(m_temporario.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (m_fd < 0 && errno != EEXIST) break;
    }
    if (m_fd < 0) {
        const int e = errno;
        m_temporario.clear();
        falha("criar", e);
        return;
    }
    // set apart from the umask, which would take from a mode asked for
    if (::fchmod(m_fd, modo) != 0 && errno != EPERM) {
        falha("criar", errno);
    }
}

GravacaoArquivo::~GravacaoArquivo()
{
    abandona();
}

void GravacaoArquivo::falha(const char *passo, int codigo)
{
    if (!m_resultado.ok) return;
    m_resultado.ok = false;
    m_resultado.codigo = codigo;
    m_resultado.discocheio = codigo == ENOSPC || codigo == EDQUOT;
    m_resultado.erro = QStringLiteral("Falha ao %1 o arquivo %2: %3")
                           .arg(QString::fromLatin1(passo), m_caminho, motivo(codigo));
}

bool GravacaoArquivo::escreve(const char *dados, qint64 tamanho)
{
    if (!aberto()) return false;
    while (tamanho > 0) {
        const ssize_t n = ::write(m_fd, dados, size_t(tamanho));
        if (n < 0) {
            if (errno == EINTR) continue;
            falha("gravar", errno);
            return false;
        }
        if (n == 0) {
            falha("gravar", ENOSPC);
            return false;
        }
        dados += n;
        tamanho -= n;
    }
    return true;
}

ResultadoArquivo GravacaoArquivo::conclui()
{
    if (!aberto()) {
        const ResultadoArquivo r = m_resultado;
        abandona();
        m_resultado = r;
        return m_resultado;
    }
    // a file system that reserves blocks only at the flush (or a network one) says so here
    if (m_opcoes.sincroniza && ::fsync(m_fd) != 0) falha("gravar", errno);
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0 && m_resultado.ok) falha("gravar", errno);
    if (m_resultado.ok && ::rename(m_temporario.constData(), m_destino.constData()) != 0)
        falha("substituir", errno);
    if (!m_resultado.ok) {
        ::unlink(m_temporario.constData());
        m_temporario.clear();
        return m_resultado;
    }
    m_temporario.clear();
    m_concluida = true;
    if (m_opcoes.sincroniza) {
        if (const int e = sincronizapasta(m_destino)) falha("gravar a pasta de", e);
    }
    return m_resultado;
}

void GravacaoArquivo::abandona()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporario.isEmpty()) {
        ::unlink(m_temporario.constData());
        m_temporario.clear();
    }
    if (m_resultado.ok && !m_concluida) {
        m_resultado.ok = false;
        m_resultado.erro = QStringLiteral("Gravação de %1 abandonada").arg(m_caminho);
    }
}

ResultadoArquivo gravaarquivo(const QString &caminho, const QByteArray &dados,
                               const OpcoesGravacao &opcoes)
{
    GravacaoArquivo g(caminho, opcoes);
    g.escreve(dados);
    return g.conclui();
}
