/*
 * Gives a test a real file system of limited size inside a child process with its own user and
 * mount namespaces. rodacomdisco marks the child through an environment variable;
 * entranonamespacedodisco acts on that mark early and keeps the reason of a refusal, which
 * discorecusado later finds in the child's output. A DiscoPequeno binds the original folder aside,
 * mounts a tmpfs over its path and refills it from that bind, so the constructor throws unless the
 * namespaces were entered first.
 */
#include "discopequeno.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <stdexcept>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

const char *const variavel = "BALCORA_DISCO_PEQUENO";
const QByteArray marcarecusa = "DISCO-RECUSADO: ";

// Empty means that no failure was noted, which is also its state in a process that is not such a
// child.
QString &recusa()
{
    static QString r;
    return r;
}

// Reads errno, so it has to be called before anything else can change it.
QString erro(const char *passo)
{
    return QString::fromLatin1(passo) + ": " + QString::fromLocal8Bit(std::strerror(errno));
}

// The text goes in a single write because a uid_map accepts only one; a short write counts as a
// failure.
bool escreve(const char *arquivo, const QByteArray &texto)
{
    const int fd = ::open(arquivo, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::write(fd, texto.constData(), size_t(texto.size())) == texto.size();
    ::close(fd);
    return ok;
}

[[noreturn]] void falha(const QString &texto)
{
    throw std::runtime_error(texto.toStdString());
}

void monta(const char *origem,
           const QString &alvo,
           const char *tipo,
           unsigned long flags,
           const QByteArray &dados = {})
{
    if (::mount(origem, QFile::encodeName(alvo).constData(), tipo, flags,
                dados.isEmpty() ? nullptr : dados.constData()) != 0)
        falha(erro("mount") + " (" + alvo + ")");
}

// What the folder held, in the tmpfs: the files copied, the databases bound in.
void povoa(const QString &de, const QString &para, QStringList &ligados)
{
    for (const QFileInfo &i :
         QDir(de).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString destino = QDir(para).filePath(i.fileName());
        if (i.isDir()) {
            QDir().mkpath(destino);
            povoa(i.filePath(), destino, ligados);
        } else if (i.suffix().compare(QLatin1String("fdb"), Qt::CaseInsensitive) == 0) {
            // A bind mount needs an existing target, so an empty file is made to carry the
            // database.
            QFile vazio(destino);
            if (!vazio.open(QIODevice::WriteOnly)) falha("cannot make " + destino);
            vazio.close();
            monta(QFile::encodeName(i.filePath()).constData(), destino, nullptr, MS_BIND);
            // Prepended, so the destructor unmounts in the reverse order of mounting.
            ligados.prepend(destino);
        } else if (!QFile::copy(i.filePath(), destino)) {
            falha("cannot copy " + i.filePath());
        }
    }
}

QString enchimento(const QString &pasta)
{
    return QDir(pasta).filePath(QStringLiteral(".enchimento"));
}

} // namespace

ProcessoFilho rodacomdisco(const QString &filtro)
{
    return rodafilho(variavel, QStringLiteral("1"), filtro);
}

bool filhopassou(const ProcessoFilho &filho)
{
    // A filter that matches no test can also exit with 0, so the printed count has to confirm that
    // one test passed.
    return filho.terminou && filho.saida == QProcess::NormalExit && filho.codigo == 0 &&
           filho.impresso.contains("[  PASSED  ] 1 test.") &&
           !filho.impresso.contains("[  SKIPPED ]");
}

QString discorecusado(const ProcessoFilho &filho)
{
    const qsizetype i = filho.impresso.indexOf(marcarecusa);
    if (i < 0) return {};
    const qsizetype fim = filho.impresso.indexOf('\n', i);
    return QString::fromLocal8Bit(filho.impresso.mid(i, fim < 0 ? -1 : fim - i)).trimmed();
}

void entranonamespacedodisco()
{
    if (qgetenv(variavel) != "1") return;
    // Read before unshare: in the new user namespace the ids are unmapped until the maps are
    // written.
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    // Fails once the process has a second thread. Afterwards setgroups is denied before gid_map is
    // written, as the kernel demands of an unprivileged process.
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
        recusa() = erro("unshare(CLONE_NEWUSER|CLONE_NEWNS)");
        return;
    }
    // The test's own user is the namespace's root, which may mount there and nowhere else.
    if (!escreve("/proc/self/setgroups", "deny") ||
        !escreve("/proc/self/uid_map", "0 " + QByteArray::number(uid) + " 1") ||
        !escreve("/proc/self/gid_map", "0 " + QByteArray::number(gid) + " 1")) {
        recusa() = erro("uid_map");
        return;
    }
    // Private from the root down, so mounts no longer propagate between this namespace and the one
    // it was copied from.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        recusa() = erro("mount --make-rprivate /");
}

bool filhocomdisco()
{
    return qgetenv(variavel) == "1";
}

QString namespacerecusado()
{
    return recusa();
}

DiscoPequeno::DiscoPequeno(const QString &pasta_, qint64 tamanho)
    : pasta(QFileInfo(pasta_).absoluteFilePath())
    , m_tamanho(tamanho)
{
    if (!filhocomdisco() || !recusa().isEmpty())
        falha("a DiscoPequeno needs a child of rodacomdisco with its namespace");
    QByteArray modelo = QFile::encodeName(QDir::tempPath()) + "/discopequeno.XXXXXX";
    if (!::mkdtemp(modelo.data())) falha(erro("mkdtemp"));
    m_original = QFile::decodeName(modelo);
    // Bound aside before the tmpfs covers the folder; afterwards its path leads to the tmpfs and
    // povoa could not reach the old files.
    monta(QFile::encodeName(pasta).constData(), m_original, nullptr, MS_BIND);
    monta("tmpfs", pasta, "tmpfs", MS_NOSUID | MS_NODEV,
          "size=" + QByteArray::number(tamanho) + ",mode=700");
    povoa(m_original, pasta, m_ligados);
}

DiscoPequeno::~DiscoPequeno()
{
    // lazily: a database still open keeps its file until it closes
    for (const QString &l : m_ligados)
        ::umount2(QFile::encodeName(l).constData(), MNT_DETACH);
    ::umount2(QFile::encodeName(pasta).constData(), MNT_DETACH);
    ::umount2(QFile::encodeName(m_original).constData(), MNT_DETACH);
    ::rmdir(QFile::encodeName(m_original).constData());
}

void DiscoPequeno::enche(qint64 livres_)
{
    const QByteArray nome = QFile::encodeName(enchimento(pasta));
    // O_APPEND lets a later call go on at the end of the same file and take what was freed since.
    const int fd = ::open(nome.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) falha(erro("open") + " (" + enchimento(pasta) + ")");
    const QByteArray bloco(64 * 1024, 'x');
    // A short or refused write ends one block size and halves it, from 64 KiB down to a single
    // byte, so gaps too small for a large block are filled too.
    for (qint64 parte = bloco.size(); parte > 0; parte /= 2) {
        while (::write(fd, bloco.constData(), size_t(parte)) == parte) {
        }
    }
    if (livres_ > 0) {
        // Cutting the tail gives the room back: a file of 8388608 bytes with 4096 asked for is cut
        // to 8384512. A file smaller than the request is cut to zero.
        struct stat st;
        if (::fstat(fd, &st) != 0 || ::ftruncate(fd, qMax<qint64>(0, st.st_size - livres_)) != 0)
            falha(erro("ftruncate"));
    }
    ::close(fd);
}

void DiscoPequeno::esvazia()
{
    QFile::remove(enchimento(pasta));
}

void DiscoPequeno::trava()
{
    // A remount replaces the flags, so those of the first mount are repeated. The kernel refuses
    // to go read-only while a file of the tmpfs is open for writing, and monta then throws.
    monta(nullptr, pasta, nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
          "size=" + QByteArray::number(m_tamanho));
}

void DiscoPequeno::destrava()
{
    monta(nullptr, pasta, nullptr, MS_REMOUNT | MS_NOSUID | MS_NODEV,
          "size=" + QByteArray::number(m_tamanho));
}

qint64 DiscoPequeno::livres() const
{
    // Blocks times block size gives bytes, 2 blocks of 4096 being 8192; -1 means the query failed.
    struct statvfs s;
    if (::statvfs(QFile::encodeName(pasta).constData(), &s) != 0) return -1;
    return qint64(s.f_bavail) * qint64(s.f_frsize);
}
