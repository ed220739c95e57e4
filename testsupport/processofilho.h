#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

// The crash tests run this test program again as a child that stops itself at a chosen
// statement: only the tests `filtro` names, with `variavel` set to `valor` in its environment.
// Waits a minute at most for it to end.
struct ProcessoFilho
{
    bool terminou = false;
    QProcess::ExitStatus saida = QProcess::NormalExit;
    int codigo = 0;
    QByteArray impresso; // what it printed, both channels

    bool morto() const { return terminou && saida == QProcess::CrashExit; }
};
ProcessoFilho rodafilho(const char *variavel, const QString &valor, const QString &filtro);
