#include "processofilho.h"

#include <QCoreApplication>
#include <QProcessEnvironment>

ProcessoFilho rodafilho(const char *variavel, const QString &valor, const QString &filtro)
{
    QProcess p;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QLatin1String(variavel), valor);
    p.setProcessEnvironment(ambiente);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filtro});
    ProcessoFilho r;
    r.terminou = p.waitForFinished(60000);
    r.saida = p.exitStatus();
    r.codigo = p.exitCode();
    r.impresso = p.readAll();
    return r;
}
