#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <functional>

// The crash tests run this test program again as a child that stops itself at a chosen
// statement: only the tests `filtro` names, with `variavel` set to `valor` in its environment.
// Waits five minutes at most for it to end.
struct ProcessoFilho
{
    bool terminou = false;
    QProcess::ExitStatus saida = QProcess::NormalExit;
    int codigo = 0;
    QByteArray impresso; // what it printed, both channels

    bool marcou = false; // it printed the mark it was waiting at
    bool morto() const { return terminou && saida == QProcess::CrashExit; }
};
ProcessoFilho rodafilho(const char *variavel, const QString &valor, const QString &filtro);
// The same child, which prints `marca` where it was told to stop and waits there: it is killed
// (SIGKILL) as soon as the mark shows, as the till dies at that point, or as soon as `preso`
// says a peer of the child holds it in a call. Waits five minutes at most.
ProcessoFilho matanamarca(const char *variavel,
                          const QString &valor,
                          const QString &filtro,
                          const QByteArray &marca,
                          const std::function<bool()> &preso = {});
// In the child: prints the mark for its parent and waits to be killed.
[[noreturn]] void esperanamarca(const char *marca);
// In the child: the cut its parent set in `variavel`, "statement text|occurrence", or
// "statement text|occurrence|" + cortedepois; empty when the test is not running as a child.
QString cortedopai(const char *variavel);
// The third part of a cut that stops once the statement's transaction has committed.
inline const QString cortedepois = QStringLiteral("depois");
// Stops the child at that cut through the writers' hook: at the occurrence-th statement that
// begins with the text (in any case) it prints `marca` and waits to be killed; with
// cortedepois, at the first commit after that statement instead, where work that commits on
// two databases has no statement of its own. Occurrence 0 stops nowhere, so the child runs to
// its own end.
void paranocorte(const QString &corte, const char *marca);
