/*
 * Drives the test doubles of the payment devices and the printer. The manager, a separate process,
 * and the driver, a library copied into the installation folder, are steered through files in a
 * folder: scripts and marker files go in, while ledgers and held-call markers are read back. The
 * printer double works in memory instead, taking the place of the print service while it lives.
 */
#include "perifericostef.h"

#include "caminhosteste.h"
#include "core/linhastexto.h"
#include "platform/portaserial/portaserial.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTextDocument>
#include <QThread>
#include <csignal>
#include <sys/types.h>

namespace {

// Replaces the whole file, in Latin-1 with CRLF after each line. An empty list leaves an empty
// file, which is how the marker files "parar" and "libera" are made. A file that cannot be opened
// is passed over silently.
void escreve(const QString &arquivo, const QStringList &linhas)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    for (const QString &l : linhas)
        f.write(l.toLatin1() + "\r\n");
}

// The file is looked for before the clock, so one already there succeeds at once, even with `ms`
// at 0.
bool aguarda(const QString &arquivo, int ms)
{
    QElapsedTimer relogio;
    relogio.start();
    while (!QFile::exists(arquivo)) {
        if (relogio.elapsed() > ms) return false;
        QThread::msleep(10);
    }
    return true;
}

// Keeps the first, second and fourth fields of each ledger line: "7;a;b;c" becomes "7 a c". Lines
// with fewer than four fields are left out.
QStringList estados(const QString &arquivo)
{
    QStringList r;
    for (const QString &l : linhasarquivo(arquivo)) {
        const QStringList c = l.split(u';');
        if (c.size() >= 4) r << c[0] + " " + c[1] + " " + c[3];
    }
    return r;
}

// The first line with that number decides; the result is empty when there is none.
QString estadode(const QString &arquivo, const QString &numero)
{
    for (const QString &l : linhasarquivo(arquivo)) {
        const QStringList c = l.split(u';');
        if (c.size() >= 4 && c[0] == numero) return c[3];
    }
    return {};
}

// A process that runs: it exists and is not a zombie waiting for its parent.
bool vivo(pid_t pid)
{
    if (pid <= 0) return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray linha = stat.readAll();
    // The process name stands in parentheses and may itself hold spaces or parentheses, so the
    // last ")" is sought; the state letter comes two characters after it, as the S in "12 (a b)
    // S".
    const qsizetype fim = linha.lastIndexOf(')');
    return fim >= 0 && linha.size() > fim + 2 && linha[fim + 2] != 'Z';
}

} // namespace

QStringList linhasarquivo(const QString &arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return dividelinhas(QString::fromLatin1(f.readAll()));
}

GerenciadorTeste::GerenciadorTeste(QString p)
    : pasta(std::move(p))
{
    QDir().mkpath(pasta + "/REQ");
    QDir().mkpath(pasta + "/RESP");
}

GerenciadorTeste::~GerenciadorTeste()
{
    para();
}

// Returns once the number of lines in inicios.txt changes, or after ten seconds without it. The
// count is compared with an earlier one because the folder may already hold lines from previous
// starts.
void GerenciadorTeste::inicia()
{
    m_processo.setProgram(caminhosteste::gerenciadortef());
    m_processo.setArguments({pasta});
    m_processo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_processo.start();
    m_processo.waitForStarted(10000);
    const int antes = inicios();
    QElapsedTimer relogio;
    relogio.start();
    while (inicios() == antes && relogio.elapsed() < 10000)
        QThread::msleep(5);
}

void GerenciadorTeste::instala(const QString &nome)
{
    const QString destino = QDir(pasta).filePath(nome);
    // QFile::copy refuses to overwrite, so an earlier copy has to go first.
    QFile::remove(destino);
    QFile::copy(caminhosteste::gerenciadortef(), destino);
    QFile::setPermissions(destino, QFile::permissions(destino) | QFile::ExeOwner);
}

void GerenciadorTeste::para()
{
    // Copies the till started are not this object's children: each ends on "parar".
    escreve(QDir(pasta).filePath(QStringLiteral("parar")), {});
    // The process started by inicia gets five seconds to end by itself before it is killed, and is
    // then waited for so that it is reaped.
    if (m_processo.state() != QProcess::NotRunning && !m_processo.waitForFinished(5000)) {
        m_processo.kill();
        m_processo.waitForFinished(5000);
    }
    // inicios.txt holds a process id per line, and each gets up to 500 waits of 10 ms, about five
    // seconds, before SIGKILL. Text that is no number becomes 0, which vivo rejects; kill with 0
    // would signal this process's whole group.
    for (const QString &texto :
         linhasarquivo(QDir(pasta).filePath(QStringLiteral("inicios.txt")))) {
        const pid_t pid = pid_t(texto.toInt());
        for (int i = 0; i < 500 && vivo(pid); ++i)
            QThread::msleep(10);
        if (vivo(pid)) ::kill(pid, SIGKILL);
    }
    // The marker is removed only after the waits, since the copies need to see it to end, and a
    // later start must not find it.
    QFile::remove(QDir(pasta).filePath(QStringLiteral("parar")));
}

void GerenciadorTeste::roteiro(const QStringList &linhas) const
{
    escreve(QDir(pasta).filePath(QStringLiteral("roteiro.txt")), linhas);
}

void GerenciadorTeste::libera() const
{
    // The old "travado" goes before the release is written: removed afterwards, it could take with
    // it the marker of a next held call, and left in place it would satisfy aguardatravado at
    // once.
    QFile::remove(QDir(pasta).filePath(QStringLiteral("travado")));
    escreve(QDir(pasta).filePath(QStringLiteral("libera")), {});
}

bool GerenciadorTeste::aguardatravado(int ms) const
{
    return aguarda(QDir(pasta).filePath(QStringLiteral("travado")), ms);
}

QStringList GerenciadorTeste::razao() const
{
    return estados(QDir(pasta).filePath(QStringLiteral("razao.txt")));
}

QString GerenciadorTeste::estado(const QString &nsu) const
{
    return estadode(QDir(pasta).filePath(QStringLiteral("razao.txt")), nsu);
}

// A request is added only when its "----" line is reached, so lines after the last separator, as
// of a request still being written, are not returned.
QList<QStringList> GerenciadorTeste::pedidos() const
{
    QList<QStringList> r;
    QStringList atual;
    for (const QString &l : linhasarquivo(QDir(pasta).filePath(QStringLiteral("pedidos.txt")))) {
        if (l == QLatin1String("----")) {
            r << atual;
            atual.clear();
        } else {
            atual << l;
        }
    }
    return r;
}

// Searches from the newest request back, comparing the whole first line, so a command that merely
// begins with `comando` does not match.
QStringList GerenciadorTeste::ultimo(const QString &comando) const
{
    const QList<QStringList> todos = pedidos();
    for (qsizetype i = todos.size() - 1; i >= 0; --i)
        if (!todos[i].isEmpty() && todos[i][0] == "000-000 = " + comando) return todos[i];
    return {};
}

int GerenciadorTeste::inicios() const
{
    return int(linhasarquivo(QDir(pasta).filePath(QStringLiteral("inicios.txt"))).size());
}

// Two folders are involved: the library is installed in `pastainstalacao`, while scripts, ledger
// and markers live in the one DUVELA_DPOS8_DIR names, so that variable must be set before
// construction.
DriverTeste::DriverTeste(const QString &pastainstalacao, Variante variante)
    : pasta(qEnvironmentVariable("DUVELA_DPOS8_DIR"))
{
    QDir().mkpath(pasta + "/CUPONS");
    const QString destino = QDir(pastainstalacao).filePath(QStringLiteral("dposdrv.so"));
    QFile::remove(destino);
    QFile::copy(variante == SemConfirma    ? caminhosteste::dpossemconfirma()
                : variante == SemCompletas ? caminhosteste::dpossemcompletas()
                                           : caminhosteste::dpos(),
                destino);
}

void DriverTeste::roteiro(const QStringList &linhas) const
{
    escreve(QDir(pasta).filePath(QStringLiteral("controle.txt")), linhas);
}

namespace {

// The driver of that folder lets its held call go on.
void liberadriver(const QString &pasta)
{
    QDir().mkpath(pasta);
    QFile::remove(QDir(pasta).filePath(QStringLiteral("travado")));
    escreve(QDir(pasta).filePath(QStringLiteral("libera")), {});
}

} // namespace

void DriverTeste::libera() const
{
    liberadriver(pasta);
}

// Needs no DriverTeste object: the folder is read from the environment at the time of the call.
void DriverTeste::liberadoambiente()
{
    liberadriver(qEnvironmentVariable("DUVELA_DPOS8_DIR"));
}

bool DriverTeste::aguardatravado(int ms) const
{
    return aguarda(QDir(pasta).filePath(QStringLiteral("travado")), ms);
}

QStringList DriverTeste::razao() const
{
    return estados(QDir(pasta).filePath(QStringLiteral("razao.txt")));
}

QString DriverTeste::estado(const QString &controle) const
{
    return estadode(QDir(pasta).filePath(QStringLiteral("razao.txt")), controle);
}

void DriverTeste::comprovante(const QString &nome, const QStringList &linhas) const
{
    escreve(QDir(pasta).filePath(nome), linhas);
}

// Registers itself and keeps the service it replaced for the destructor to put back, so nested
// instances must end in the reverse order of their creation.
ImpressoraTeste::ImpressoraTeste()
    : m_anterior(defineservicoimpressao(this))
{}

ImpressoraTeste::~ImpressoraTeste()
{
    defineservicoimpressao(m_anterior);
}

void ImpressoraTeste::imprime(const QString &, const QTextDocument &documento, const PapelRolo &)
{
    // Each failure uses up one of `falhas` and records no page: with 2, two calls throw and the
    // third is kept as plain text.
    if (falhas > 0) {
        --falhas;
        throw ErroDispositivo(QStringLiteral("impressora sem papel"));
    }
    paginas << documento.toPlainText();
}
