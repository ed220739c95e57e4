// The one writer of whole files: the old file stays whole whatever step fails.
#include "arquivointeiro.h"
#include "discopequeno.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <atomic>
#include <cerrno>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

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

// The process's umask is the till's, and a file another thread makes while one is written (a
// database, a log, a download) takes it: the writer never sets it, not even for a moment. The
// mask is watched where reading it changes nothing.
TEST(ArquivoInteiro, WritesFromSeveralThreadsLeaveTheProcessUmaskAlone)
{
    const auto mascara = [] {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly)) return QByteArray();
        for (const QByteArray &linha : status.readAll().split('\n'))
            if (linha.startsWith("Umask:")) return linha.mid(6).trimmed();
        return QByteArray();
    };
    const mode_t anterior = ::umask(027);
    const auto volta = qScopeGuard([anterior] { ::umask(anterior); });
    if (mascara().isEmpty()) GTEST_SKIP() << "this kernel does not show the umask";
    ASSERT_EQ(mascara(), "0027");

    QTemporaryDir dir;
    std::atomic<bool> fim{false};
    std::mutex trava;
    std::set<std::string> vistas;
    std::thread vigia([&] {
        while (!fim) {
            const std::string m = mascara().toStdString();
            std::lock_guard t(trava);
            vistas.insert(m);
        }
    });
    const auto escreve = [&](char nome) {
        OpcoesGravacao rapido;
        rapido.sincroniza = false;
        for (int i = 0; i < 1500; ++i)
            ASSERT_TRUE(gravaarquivo(dir.filePath(QStringLiteral("%1%2").arg(nome).arg(i % 30)),
                                     "x", rapido));
    };
    std::thread a(escreve, 'a'), b(escreve, 'b');
    a.join();
    b.join();
    fim = true;
    vigia.join();
    EXPECT_EQ(vistas, std::set<std::string>{"0027"});
    EXPECT_EQ(mascara(), "0027");
    const QString novo = dir.filePath(QStringLiteral("novo.txt"));
    ASSERT_TRUE(gravaarquivo(novo, "x"));
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(novo).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// A name that is a link keeps it: the file it points at is written, in its own folder.
TEST(ArquivoInteiro, ALinkStaysALinkAndItsFileIsWritten)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("alvo")));
    const QString alvo = dir.filePath(QStringLiteral("alvo/nftefd.tmp"));
    const QString ligacao = dir.filePath(QStringLiteral("nftefd.tmp"));
    ASSERT_TRUE(QFile::link(alvo, ligacao));
    ASSERT_TRUE(gravaarquivo(ligacao, "NAO\r\n"));
    EXPECT_TRUE(QFileInfo(ligacao).isSymLink());
    EXPECT_EQ(leia(alvo), "NAO\r\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System),
              QStringList{QStringLiteral("nftefd.tmp")});

    // a link to a link (relative, as `ln -s` makes them): the file at the end of the chain is
    // written, and every link stays one
    const QString meio = dir.filePath(QStringLiteral("alvo/ultimo.txt"));
    const QString ponta = dir.filePath(QStringLiteral("ultimo.txt"));
    ASSERT_EQ(::symlink("nftefd.tmp", QFile::encodeName(meio).constData()), 0);
    ASSERT_EQ(::symlink("alvo/ultimo.txt", QFile::encodeName(ponta).constData()), 0);
    ASSERT_TRUE(gravaarquivo(ponta, "3\r\n"));
    EXPECT_TRUE(QFileInfo(ponta).isSymLink());
    EXPECT_TRUE(QFileInfo(meio).isSymLink());
    EXPECT_EQ(leia(alvo), "3\r\n");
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

// The store's disk that fills up, for real: a small file system of the test's own.
TEST(ArquivoInteiro, OnADiskThatFillsOrIsReadOnlyTheOldFileStaysWholeAndTheFailureIsSaid)
{
    const ProcessoFilho f = rodacomdisco(QStringLiteral(
        "ArquivoInteiro.OnADiskThatFillsOrIsReadOnlyTheOldFileStaysWholeAndTheFailureIsSaidFilho"));
    PULA_SEM_DISCO(f);
    EXPECT_TRUE(filhopassou(f)) << f.impresso.toStdString();
}

TEST(ArquivoInteiro, OnADiskThatFillsOrIsReadOnlyTheOldFileStaysWholeAndTheFailureIsSaidFilho)
{
    PULA_FORA_DO_FILHO();
    QTemporaryDir dir;
    DiscoPequeno disco(dir.path());
    const QString arquivo = dir.filePath(QStringLiteral("confsat.ini"));
    const QByteArray antigo(3000, 'a'), novo(9000, 'n');
    ASSERT_TRUE(gravaarquivo(arquivo, antigo));

    // What a buffered write does there (the fault this writer exists for): the write taken
    // whole, the commit said done, the file cut. Shown so that this disk is known to be one
    // that shows it.
    {
        disco.enche(4096);
        QSaveFile s(arquivo);
        ASSERT_TRUE(s.open(QIODevice::WriteOnly));
        EXPECT_EQ(s.write(novo), novo.size());
        EXPECT_TRUE(s.commit());
        EXPECT_LT(QFileInfo(arquivo).size(), novo.size());
        disco.esvazia();
        ASSERT_TRUE(gravaarquivo(arquivo, antigo));
    }

    for (const qint64 livres : {qint64(0), qint64(4096)}) {
        SCOPED_TRACE(livres);
        disco.enche(livres);
        const ResultadoArquivo r = gravaarquivo(arquivo, novo);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.discocheio);
        EXPECT_TRUE(r.erro.contains(QStringLiteral("disco cheio"))) << r.erro.toStdString();
        EXPECT_EQ(leia(arquivo), antigo);

        GravacaoArquivo pedacos(arquivo);
        for (int i = 0; i < 9 && pedacos.escreve(QByteArray(1000, 'p')); ++i) {
        }
        EXPECT_FALSE(pedacos.conclui().ok);
        EXPECT_EQ(leia(arquivo), antigo);

        // an appended line either goes whole or leaves the file as it ended
        const ResultadoArquivo a = acrescentaarquivo(arquivo, novo);
        EXPECT_TRUE(a.discocheio);
        EXPECT_EQ(leia(arquivo), antigo);
        disco.esvazia();
    }
    // nothing of the attempts took the room back from the disk
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("confsat.ini")});

    disco.trava();
    const ResultadoArquivo r = gravaarquivo(arquivo, novo);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.discocheio);
    EXPECT_TRUE(r.erro.contains(QStringLiteral("disco somente leitura"))) << r.erro.toStdString();
    EXPECT_FALSE(acrescentaarquivo(arquivo, novo).ok);
    EXPECT_EQ(leia(arquivo), antigo);
    disco.destrava();

    ASSERT_TRUE(gravaarquivo(arquivo, novo));
    EXPECT_EQ(leia(arquivo), novo);
    ASSERT_TRUE(acrescentaarquivo(arquivo, antigo));
    EXPECT_EQ(leia(arquivo), novo + antigo);
}
