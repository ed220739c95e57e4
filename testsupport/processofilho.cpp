/*
 * Runs this same test program as a child process and ends it at a chosen point of its database
 * work. The parent's side starts the child with one environment variable set and gathers its
 * output, either to its own end or until a mark shows and it is killed. The child's side reads the
 * cut from that variable, sets the writers' hooks and, on reaching the cut, prints the mark and
 * sleeps until the kill.
 */
#include "processofilho.h"

#include "core/gravacao.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <memory>

namespace {

// A child runs what its test runs, up to a whole repair run, on a machine other work may load:
// it has minutes, and a child that hangs still fails well within its test's time-out.
constexpr int limitefilho = 300000;

void inicia(QProcess &p, const char *variavel, const QString &valor, const QString &filtro)
{
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QLatin1String(variavel), valor);
    p.setProcessEnvironment(ambiente);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filtro});
}

} // namespace

ProcessoFilho rodafilho(const char *variavel, const QString &valor, const QString &filtro)
{
    QProcess p;
    inicia(p, variavel, valor, filtro);
    ProcessoFilho r;
    // Past the limit `terminou` is false, and the destructor of QProcess kills the child left
    // running.
    r.terminou = p.waitForFinished(limitefilho);
    r.saida = p.exitStatus();
    r.codigo = p.exitCode();
    r.impresso = p.readAll();
    return r;
}

ProcessoFilho matanamarca(const char *variavel,
                          const QString &valor,
                          const QString &filtro,
                          const QByteArray &marca,
                          const std::function<bool()> &preso)
{
    QProcess p;
    inicia(p, variavel, valor, filtro);
    ProcessoFilho r;
    if (!p.waitForStarted(10000)) return r;
    QElapsedTimer relogio;
    relogio.start();
    // The mark is sought in all the output gathered so far, so one split between two reads is
    // still found.
    const auto pronto = [&] { return r.impresso.contains(marca) || (preso && preso()); };
    while (!pronto() && relogio.elapsed() < limitefilho && p.state() == QProcess::Running) {
        p.waitForReadyRead(100);
        r.impresso += p.readAll();
    }
    r.marcou = pronto();
    // A child that already ended has no id: kill(0) would take this process group down.
    if (const qint64 id = p.processId(); id > 0) ::kill(pid_t(id), SIGKILL);
    // The wait after the kill collects the exit status, without which morto() could not tell a
    // killed child.
    r.terminou = p.waitForFinished(10000);
    r.impresso += p.readAll();
    r.saida = p.exitStatus();
    r.codigo = p.exitCode();
    return r;
}

void esperanamarca(const char *marca)
{
    std::printf("%s\n", marca);
    // Output to a pipe is buffered, so without the flush the mark would stay in the child and the
    // parent would wait out its limit.
    std::fflush(stdout);
    for (;;)
        QThread::sleep(10);
}

QString cortedopai(const char *variavel)
{
    return QString::fromUtf8(qgetenv(variavel));
}

// With "update x|2|depois" the second statement beginning "update x" arms the stop and the next
// commit makes it; without the third part the child stops before that second statement's hook
// returns. An empty cut gives occurrence 0. `marca` is kept as a bare pointer, so its text must
// live as long as the hooks.
void paranocorte(const QString &corte, const char *marca)
{
    const QString padrao = corte.section('|', 0, 0);
    const int vez = corte.section('|', 1, 1).toInt();
    const bool depois = corte.section('|', 2, 2) == cortedepois;
    // Both hooks outlive this call, so they own the counter and the flag together.
    auto vistos = std::make_shared<int>(0);
    auto armado = std::make_shared<bool>(false);
    defineganchogravacao([padrao, vez, depois, vistos, armado, marca](const QString &sql) {
        if (vez > 0 && sql.startsWith(padrao, Qt::CaseInsensitive) && ++*vistos == vez) {
            if (!depois) esperanamarca(marca);
            *armado = true;
        }
    });
    defineganchoconfirmacao([armado, marca] {
        if (*armado) esperanamarca(marca);
    });
}
