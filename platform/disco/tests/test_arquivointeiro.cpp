// The one writer of whole files: the old file stays whole whatever step fails.
#include "arquivointeiro.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>

namespace {

QByteArray leia(const QString &arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<não lido>");
}

struct GanchoDoTeste
{
    explicit GanchoDoTeste(GanchoArquivo g) { defineganchoarquivo(std::move(g)); }
    ~GanchoDoTeste() { defineganchoarquivo({}); }
};

} // namespace

TEST(ArquivoInteiro, AFailedWriteLeavesTheOldFileWholeAndSaysWhy)
{
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("sub/confsat.ini"));
    ASSERT_TRUE(gravaarquivo(arquivo, "antigo\r\n"));
    ASSERT_EQ(leia(arquivo), "antigo\r\n");

    struct Caso
    {
        int erro;
        bool discocheio;
        const char *texto;
    };
    const Caso casos[] = {{ENOSPC, true, "disco cheio"},
                          {EACCES, false, "sem permissão de gravação"},
                          {EIO, false, ""}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.erro);
        GanchoDoTeste g([&](const QString &p) { return p == arquivo ? c.erro : 0; });
        const ResultadoArquivo r = gravaarquivo(arquivo, QByteArray(9000, 'x'));
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.discocheio, c.discocheio);
        EXPECT_EQ(r.codigo, c.erro);
        EXPECT_TRUE(r.erro.contains(arquivo)) << r.erro.toStdString();
        EXPECT_TRUE(r.erro.contains(QString::fromUtf8(c.texto))) << r.erro.toStdString();
        EXPECT_EQ(leia(arquivo), "antigo\r\n");
    }
    // nothing of the attempts is left beside the file
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("sub"))).entryList(QDir::Files),
              QStringList{QStringLiteral("confsat.ini")});
}

TEST(ArquivoInteiro, AFileKeepsItsModeOrTakesTheOneAskedFor)
{
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("x.xml"));
    OpcoesGravacao privado;
    privado.modo = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    ASSERT_TRUE(gravaarquivo(arquivo, "1", privado));
    EXPECT_EQ(QFile::permissions(arquivo) & 0x0FFF, QFileDevice::ReadUser | QFileDevice::WriteUser);
    ASSERT_TRUE(gravaarquivo(arquivo, "2"));
    EXPECT_EQ(QFile::permissions(arquivo) & 0x0FFF, QFileDevice::ReadUser | QFileDevice::WriteUser);
    EXPECT_EQ(leia(arquivo), "2");
}

TEST(ArquivoInteiro, AFileInPiecesReachesItsNameOnlyWhenConcluded)
{
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("baixado.zip"));
    {
        GravacaoArquivo g(arquivo);
        ASSERT_TRUE(g.escreve("parte 1 "));
        EXPECT_FALSE(QFile::exists(arquivo));
        // abandoned: neither the name nor a temporary
    }
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    GravacaoArquivo g(arquivo);
    ASSERT_TRUE(g.escreve("parte 1 "));
    ASSERT_TRUE(g.escreve("parte 2"));
    ASSERT_TRUE(g.conclui());
    EXPECT_EQ(leia(arquivo), "parte 1 parte 2");
}
