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

ResultadoArquivo falhou(const char *passo, const QString &caminho, int codigo)
{
    ResultadoArquivo r;
    r.ok = false;
    r.codigo = codigo;
    r.discocheio = codigo == ENOSPC || codigo == EDQUOT;
    r.erro = QStringLiteral("Falha ao %1 o arquivo %2: %3")
                 .arg(QString::fromLatin1(passo), caminho, motivo(codigo));
    return r;
}

// What a new file is created with when no mode is asked: the kernel takes the process's umask
// from it. (The umask is never read by setting it: another thread making a file at that moment
// would have none, and two writers at once could leave the process without it for good.)
constexpr mode_t modonovo = 0666;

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
    const QByteArray pasta =
        QFile::encodeName(QFileInfo(QFile::decodeName(arquivo)).absolutePath());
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
    // A name that is a symbolic link stays one: the file at the end of its chain is the one
    // replaced, in its own folder, as a write through the link would. (A link's target is
    // read one link at a time.)
    QFileInfo info(caminho);
    for (int ligacoes = 0; info.isSymLink(); ++ligacoes) {
        if (ligacoes == 40) {
            falha("gravar", ELOOP);
            return;
        }
        info = QFileInfo(info.symLinkTarget());
        m_destino = QFile::encodeName(info.absoluteFilePath());
    }
    errno = 0;
    if (m_opcoes.criapasta && !QDir().mkpath(info.absolutePath())) {
        falha("criar a pasta de", errno ? errno : EACCES);
        return;
    }
    // The mode asked for, or the old file's; neither: a new file's, as the umask leaves it.
    std::optional<mode_t> modo;
    if (m_opcoes.modo) {
        modo = modoposix(*m_opcoes.modo);
    } else {
        struct stat st;
        if (::stat(m_destino.constData(), &st) == 0) modo = st.st_mode & 07777;
    }
    for (int tentativa = 0; tentativa < 16 && m_fd < 0; ++tentativa) {
        m_temporario = m_destino + ".gravando." +
                       QByteArray::number(QRandomGenerator::global()->generate(), 36);
        m_fd = ::open(m_temporario.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                      modo ? mode_t(0600) : modonovo);
        if (m_fd < 0 && errno != EEXIST) break;
    }
    if (m_fd < 0) {
        const int e = errno;
        m_temporario.clear();
        falha("criar", e);
        return;
    }
    // set apart from the umask, which would take from a mode asked for
    if (modo && ::fchmod(m_fd, *modo) != 0 && errno != EPERM) {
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
    m_resultado = falhou(passo, m_caminho, codigo);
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

ResultadoArquivo
gravaarquivo(const QString &caminho, const QByteArray &dados, const OpcoesGravacao &opcoes)
{
    GravacaoArquivo g(caminho, opcoes);
    g.escreve(dados);
    return g.conclui();
}

ResultadoArquivo
acrescentaarquivo(const QString &caminho, const QByteArray &dados, const OpcoesGravacao &opcoes)
{
    if (caminho.isEmpty()) return falhou("gravar", caminho, ENOENT);
    if (const int injetado = falhadogancho(caminho)) return falhou("gravar", caminho, injetado);
    const QFileInfo info(caminho);
    errno = 0;
    if (opcoes.criapasta && !QDir().mkpath(info.absolutePath()))
        return falhou("criar a pasta de", caminho, errno ? errno : EACCES);
    const QByteArray nome = QFile::encodeName(caminho);
    const mode_t novo = opcoes.modo ? modoposix(*opcoes.modo) : modonovo;
    const int fd = ::open(nome.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, novo);
    if (fd < 0) return falhou("abrir", caminho, errno);
    const auto fecha = [&](ResultadoArquivo r) {
        if (::close(fd) != 0 && r.ok) r = falhou("gravar", caminho, errno);
        return r;
    };
    if (opcoes.modo && ::fchmod(fd, novo) != 0 && errno != EPERM)
        return fecha(falhou("abrir", caminho, errno));
    struct stat antes;
    if (::fstat(fd, &antes) != 0) return fecha(falhou("abrir", caminho, errno));
    const char *p = dados.constData();
    qint64 resta = dados.size();
    int erro = 0;
    while (resta > 0 && !erro) {
        const ssize_t n = ::write(fd, p, size_t(resta));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            erro = n < 0 ? errno : ENOSPC;
            break;
        }
        p += n;
        resta -= n;
    }
    if (!erro && opcoes.sincroniza && ::fsync(fd) != 0) erro = errno;
    if (erro) {
        // the part that went is taken back, unless another writer has appended meanwhile
        struct stat depois;
        if (::fstat(fd, &depois) == 0 && depois.st_size == antes.st_size + (dados.size() - resta))
            (void)::ftruncate(fd, antes.st_size);
        return fecha(falhou("gravar", caminho, erro));
    }
    return fecha({});
}
