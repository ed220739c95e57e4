// A log is kept to its size: set aside when full, the oldest of those set aside going.
#include "rotacao.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray conteudo(const QString &arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(RotacaoLog, AFullLogIsSetAsideAndOnlyTheNewestSetAsideAreKept)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("logerros.txt"));
    // one set aside long ago, which no count keeps, and a file of another log
    const QString antigo = dir.filePath(QStringLiteral("logerros.20010101-000000.txt"));
    QFile(antigo).open(QIODevice::WriteOnly);
    QFile(dir.filePath(QStringLiteral("logtef.20010101-000000.txt"))).open(QIODevice::WriteOnly);
    const RotacaoLog r{.tamanho = 100, .guardados = 2, .dias = 365};
    const QByteArray linha(60, 'l');

    ASSERT_TRUE(acrescentalog(log, linha + '\n', r));
    ASSERT_TRUE(acrescentalog(log, linha + '\n', r));
    // At its size (122 bytes) the next line starts a new log, and the old one is set aside whole
    EXPECT_EQ(QFileInfo(log).size(), 122);
    ASSERT_TRUE(acrescentalog(log, "1\n", r));
    EXPECT_EQ(conteudo(log), "1\n");
    QStringList guardados = logsguardados(log);
    ASSERT_EQ(guardados.size(), 1) << guardados.join(' ').toStdString();
    EXPECT_EQ(conteudo(guardados.front()), linha + '\n' + linha + '\n');
    EXPECT_FALSE(QFile::exists(antigo));

    // set aside again and again, within one second too: the newest two stay
    for (const char *texto : {"2\n", "3\n", "4\n"}) {
        ASSERT_TRUE(acrescentalog(log, linha + '\n' + linha + '\n', r));
        ASSERT_TRUE(acrescentalog(log, texto, r));
    }
    guardados = logsguardados(log);
    ASSERT_EQ(guardados.size(), 2);
    EXPECT_TRUE(conteudo(guardados[0]).startsWith("2\n"));
    EXPECT_TRUE(conteudo(guardados[1]).startsWith("3\n"));
    EXPECT_EQ(conteudo(log), "4\n");
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("logtef.20010101-000000.txt"))));
}

// A clock set back (an old machine's flat battery, a wrong date put right) finds files set aside
// at moments still to come: the log set aside now holds the newest lines and stays; those dated
// ahead of the clock go first.
TEST(RotacaoLog, TheLinesSetAsideStayWhenTheClockWentBack)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("logerros.txt"));
    const QString adiante = dir.filePath(QStringLiteral("logerros.29990101-000000.txt"));
    const QString maisadiante = dir.filePath(QStringLiteral("logerros.29990102-000000.txt"));
    QFile(adiante).open(QIODevice::WriteOnly);
    QFile(maisadiante).open(QIODevice::WriteOnly);
    const RotacaoLog r{.tamanho = 100, .guardados = 2, .dias = 365};
    const QByteArray linhas = QByteArray(120, 'l') + '\n';
    ASSERT_TRUE(acrescentalog(log, linhas, r));
    ASSERT_TRUE(acrescentalog(log, "depois\n", r));
    EXPECT_EQ(conteudo(log), "depois\n");
    const QStringList guardados = logsguardados(log);
    ASSERT_EQ(guardados.size(), 2) << guardados.join(' ').toStdString();
    EXPECT_EQ(conteudo(guardados[0]), linhas);
    EXPECT_EQ(guardados[1], maisadiante);
    EXPECT_FALSE(QFile::exists(adiante));
}

TEST(RotacaoLog, ALogThatCannotBeWrittenSaysSoAndKeepsWhatItHad)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("logsat.log"));
    ASSERT_TRUE(acrescentalog(log, "antes\n"));
    defineganchoarquivo([&](const QString &p) { return p == log ? ENOSPC : 0; });
    const ResultadoArquivo r = acrescentalog(log, "depois\n");
    defineganchoarquivo({});
    EXPECT_TRUE(r.discocheio);
    EXPECT_EQ(conteudo(log), "antes\n");
}
