// The technician's cipher (app/cifra): what it writes for each text is what the till reads back
// from a connection line.
#include "core/ugeral.h"
#include "testsupport/caminhosteste.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

TEST(Cifra, EachTextComesBackAsTheTillDeciphersIt)
{
    QProcess cifra;
    cifra.start(QFileInfo(caminhosteste::programa()).dir().filePath("cifra"),
                {"192.168.0.10", "senha com espaço"});
    ASSERT_TRUE(cifra.waitForFinished(30000));
    ASSERT_EQ(cifra.exitCode(), 0);
    const QStringList linhas =
        QString::fromLatin1(cifra.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(linhas.size(), 2);
    EXPECT_EQ(cifradasconexoes().CriptoHexToText(linhas[0]), "192.168.0.10");
    EXPECT_EQ(cifradasconexoes().CriptoHexToText(linhas[1]), "senha com espaço");
}
