/*
 * Exercises the desktop helpers for processes, downloads, file sizes, image conversion and opening
 * files against real resources instead of mocks: copied system programs, an HTTP server on this
 * machine and real files. Paths given to the helpers as c:\duvela\... are checked through
 * inst.arquivo(), which names the same file in the test installation. What outlives a call, such
 * as running processes, the opener or the pause factor, is put back by destructors or by the test
 * itself, so that one test does not disturb the next.
 */
#include "pausa.h"
#include "sistema.h"
#include "testsupport/caminhosteste.h"
#include "testsupport/instalacao.h"
#include "testsupport/servidorhttp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <unistd.h>

namespace {

QByteArray le(const QString &arquivo)
{
    // A file that cannot be opened yields a marker, so a comparison tells a missing file from an
    // empty one.
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<sem arquivo>");
}

void escreve(const QString &arquivo, const QByteArray &conteudo)
{
    // WriteOnly truncates, so a file left by an earlier step is replaced whole. A failed ASSERT
    // leaves only this helper; the calling test goes on.
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(conteudo);
}

// A program of a name no other process has: a copy of sleep, so that ending it harms nothing.
struct ProgramaTeste
{
    QTemporaryDir pasta;
    QString nome;
    QString executavel;
    // Held by pointer because a QProcess can be neither copied nor moved. The destructor body ends
    // them before the members go, so the folder is removed after the programs in it have stopped.
    std::vector<std::unique_ptr<QProcess>> processos;

    explicit ProgramaTeste(const QString &base, const char *programa = "sleep")
    {
        // With process id 4321, "Trafego" becomes "Trafego4321".
        nome = QStringLiteral("%1%2").arg(base).arg(getpid());
        executavel = pasta.filePath(nome);
        // QFile::copy carries the permissions over, so the copy can be executed.
        QFile::copy(QStandardPaths::findExecutable(QLatin1String(programa)), executavel);
    }
    // Thirty seconds outlast the 3-second waits in the tests, so a process that ends within them
    // was ended by the call under test.
    void inicia(const QStringList &argumentos = {"30"})
    {
        auto p = std::make_unique<QProcess>();
        p->start(executavel, argumentos);
        ASSERT_TRUE(p->waitForStarted());
        processos.push_back(std::move(p));
    }
    ~ProgramaTeste()
    {
        for (auto &p : processos) {
            // Killing a process that has already ended does nothing; waiting afterwards collects
            // the one just killed.
            p->kill();
            p->waitForFinished();
        }
    }
};

// Records what would have been opened instead of launching a program.
struct AbridorTeste
{
    QStringList abertos;
    AbridorArquivos anterior;
    AbridorTeste()
    {
        // The recorder points at this object, so the previous opener must be back before the
        // object goes. Returning true reports each file as opened.
        anterior = defineabridor([this](const QString &f) {
            abertos << f;
            return true;
        });
    }
    ~AbridorTeste() { defineabridor(anterior); }
};

} // namespace

TEST(Sistema, ProgramFolderAndVersion)
{
    EXPECT_EQ(pastaexe(), QCoreApplication::applicationDirPath() + "/");
    // the project's version as the build declares it, in four numbers
    QFile projeto(caminhosteste::fonte(QStringLiteral("CMakeLists.txt")));
    ASSERT_TRUE(projeto.open(QIODevice::ReadOnly));
    const auto declarada = QRegularExpression(R"(project\(balcora VERSION ([\d.]+))")
                               .match(QString::fromUtf8(projeto.readAll()));
    ASSERT_TRUE(declarada.hasMatch());
    QStringList numeros = declarada.captured(1).split('.');
    while (numeros.size() < 4)
        numeros << QStringLiteral("0");
    EXPECT_EQ(versaoexe().toStdString(), numeros.join('.').toStdString());
    const QString nome = lenomecomputador();
    EXPECT_FALSE(nome.isEmpty());
    EXPECT_LE(nome.size(), 30);
    EXPECT_FALSE(mudaresolucao(1024, 768));
}

TEST(Sistema, FindsAndEndsProcessesByNameInAnyCase)
{
    ProgramaTeste trafego("Trafego");
    trafego.inicia();
    trafego.inicia();
    // Differs from the running name in both case and ending: "Trafego4321" is asked for as
    // "trafego4321.EXE".
    const QString comExe = trafego.nome.toLower() + ".EXE";

    EXPECT_TRUE(processoexecutando(trafego.nome));
    EXPECT_TRUE(processoexecutando(comExe));
    EXPECT_FALSE(processoexecutando("naoexiste" + QString::number(getpid()) + ".exe"));

    EXPECT_TRUE(fechaprocesso(comExe));
    // the wait ran beside the screen, whose events may already have told the end
    for (auto &p : trafego.processos)
        EXPECT_TRUE(p->state() == QProcess::NotRunning || p->waitForFinished(3000));
    EXPECT_FALSE(processoexecutando(trafego.nome));
    // With both copies gone there is nothing to end, and the call answers false.
    EXPECT_FALSE(fechaprocesso(trafego.nome));
}

// A companion that ignores the request to stop is ended all the same, and meanwhile the screen
// keeps running.
TEST(Sistema, EndingAProgramThatIgnoresTheRequestWaitsBesideTheScreen)
{
    ProgramaTeste teimoso("Teimoso", "bash");
    // The shell announces itself only after the trap is set. Without waiting for that line, the
    // request could arrive while TERM still ends it, and the stubborn case would go untested.
    teimoso.inicia({"-c", "trap '' TERM; echo pronto; while :; do sleep 1; done"});
    ASSERT_TRUE(teimoso.processos[0]->waitForReadyRead(30000));
    defineaceleracao(20);
    bool retornou = false;
    std::optional<bool> durante;
    // The timer fires only when events are processed. Had the call blocked them, it would fire
    // later, in QTRY_VERIFY, and record false; the optional tells that from never having fired.
    QTimer::singleShot(0, [&] { durante = !retornou; });
    EXPECT_TRUE(fechaprocesso(teimoso.nome));
    retornou = true;
    defineaceleracao(1);
    QTRY_VERIFY(durante.has_value());
    EXPECT_TRUE(*durante);
    EXPECT_FALSE(processoexecutando(teimoso.nome));
}

// Run inside a copy of this test program named like the sibling processes (see below).
TEST(Sistema, FechaprocessoNoFilho)
{
    const QString nome = qEnvironmentVariable("BALCORA_FECHA_NOME");
    // In an ordinary run the variable is unset and the test skips, so it never closes anything by
    // accident.
    if (nome.isEmpty()) GTEST_SKIP() << "only inside FechaprocessoSparesItsOwnProcess";
    EXPECT_TRUE(processoexecutando(nome));
    EXPECT_TRUE(fechaprocesso(nome));
    std::fflush(stdout);
}

TEST(Sistema, FechaprocessoSparesItsOwnProcess)
{
    // Another copy of the till under the same name, and this very program started by that
    // name: closing the copies must end the other one and leave the caller running.
    ProgramaTeste irmao("Balcora");
    irmao.inicia();
    QTemporaryDir pasta;
    const QString proprio = pasta.filePath(irmao.nome);
    // Started through the link, the program takes the link's name. The link needs a folder of its
    // own, as the sibling's copy already uses that name in the other.
    ASSERT_TRUE(QFile::link(QCoreApplication::applicationFilePath(), proprio));

    QProcess filho;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert("BALCORA_FECHA_NOME", irmao.nome);
    filho.setProcessEnvironment(ambiente);
    filho.setProcessChannelMode(QProcess::MergedChannels);
    // The filter runs just the one test, so the child does not start children in turn.
    filho.start(proprio, {"--gtest_filter=Sistema.FechaprocessoNoFilho"});
    ASSERT_TRUE(filho.waitForFinished(30000));
    const QString saida = QString::fromLocal8Bit(filho.readAll());
    EXPECT_EQ(filho.exitStatus(), QProcess::NormalExit) << saida.toStdString();
    EXPECT_EQ(filho.exitCode(), 0) << saida.toStdString();
    // A skipped test also exits with 0 but is not counted as passed, so this line proves that the
    // child did its work.
    EXPECT_TRUE(saida.contains("[  PASSED  ] 1 test")) << saida.toStdString();
    EXPECT_TRUE(irmao.processos[0]->waitForFinished(3000));
}

TEST(Sistema, DownloadsReplaceTheFileOnlyOnSuccess)
{
    InstalacaoTeste inst({.criaGeral = false});
    ServidorHttp srv;
    srv.responde("GET", "/instaladores/trafego.exe", 200, "programa novo",
                 "application/octet-stream");
    srv.responde("GET", "/instaladores/sumiu.exe", 404, "não existe", "text/plain");
    const QString destino = inst.arquivo("trafego.exe");

    using Baixa = std::function<bool(const QString &, const QString &)>;
    for (const Baixa &baixa :
         {Baixa(baixaarquivointernet),
          Baixa([](const QString &e, const QString &a) { return baixaarquivourl(e, a); })}) {
        // Puts the old contents back, since the round before ended with the new program in place.
        escreve(destino, "programa antigo");
        EXPECT_FALSE(baixa(srv.url("/instaladores/sumiu.exe"), "c:\\duvela\\trafego.exe"));
        EXPECT_EQ(le(destino), "programa antigo");
        EXPECT_FALSE(
            baixa(QStringLiteral("http://127.0.0.1:%1/x").arg(ServidorHttp::portaFechada()),
                  "c:\\duvela\\trafego.exe"));
        EXPECT_EQ(le(destino), "programa antigo");
        EXPECT_TRUE(baixa(srv.url("/instaladores/trafego.exe"), "c:\\duvela\\trafego.exe"));
        EXPECT_EQ(le(destino), "programa novo");
    }
    // Hidden files are listed too, so a partial download left beside the target under a similar
    // name would show.
    EXPECT_EQ(QDir(inst.pasta()).entryList({"*trafego*"}, QDir::Files | QDir::Hidden),
              QStringList{"trafego.exe"});
    // The companion-program download announces the till by its executable's name.
    const auto recebidas = srv.recebidas();
    // The closed port never reaches this server, so request 0 is the 404 and request 1 the first
    // successful download, made by baixaarquivointernet.
    EXPECT_EQ(QString::fromStdString(recebidas[1].cabecalho("User-Agent")),
              QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}

TEST(Sistema, InternetCheckOnlyAsksTheConfiguredAddress)
{
    InstalacaoTeste inst({.criaGeral = false});
    ServidorHttp srv;
    srv.responde("GET", "/", 200, "ok", "text/plain");

    EXPECT_FALSE(temconexaointernet());
    inst.escreve("servicos.ini", "[SERVICOS]\r\ntesteinternet=\r\n");
    EXPECT_FALSE(temconexaointernet());
    // Neither a missing nor an empty address may cause a request.
    EXPECT_TRUE(srv.recebidas().empty());

    inst.escreve("servicos.ini", "[SERVICOS]\r\ntesteinternet=" + srv.url("/") + "\r\n");
    EXPECT_TRUE(temconexaointernet());
    EXPECT_EQ(srv.recebidas().size(), 1u);

    // Any answer means the network is there, even an error page.
    inst.escreve("servicos.ini", "[SERVICOS]\r\ntesteinternet=" + srv.url("/nada") + "\r\n");
    EXPECT_TRUE(temconexaointernet());

    inst.escreve("servicos.ini",
                 QStringLiteral("[SERVICOS]\r\ntesteinternet=http://127.0.0.1:%1/\r\n")
                     .arg(ServidorHttp::portaFechada()));
    EXPECT_FALSE(temconexaointernet());
}

TEST(Sistema, FileSizeIncludingFilesPastTwoGigabytes)
{
    InstalacaoTeste inst({.criaGeral = false});
    // -1 means there is no such file, which keeps it apart from the 0 of an empty one; a folder
    // also gives -1.
    EXPECT_EQ(tamanhoarquivo("c:\\duvela\\naoexiste.jpg"), -1);
    escreve(inst.arquivo("vazio.jpg"), "");
    EXPECT_EQ(tamanhoarquivo("c:\\duvela\\vazio.jpg"), 0);
    escreve(inst.arquivo("foto.jpg"), "12345");
    EXPECT_EQ(tamanhoarquivo("C:\\DUVELA\\FOTO.JPG"), 5);
    QDir(inst.pasta()).mkdir("imagens");
    EXPECT_EQ(tamanhoarquivo("c:\\duvela\\imagens"), -1);

    QFile grande(inst.arquivo("backup.fdb"));
    ASSERT_TRUE(grande.open(QIODevice::WriteOnly));
    // 3,221,225,472 bytes, above the 2,147,483,647 a signed 32-bit number holds; cut to 32 bits it
    // would read as -1,073,741,824. The LL keeps the shift itself from overflowing.
    const qint64 tresGiB = 3LL << 30;
    ASSERT_TRUE(grande.resize(tresGiB)); // sparse: takes no disk
    grande.close();
    EXPECT_EQ(tamanhoarquivo("c:\\duvela\\backup.fdb"), tresGiB);
}

TEST(Sistema, JpegBecomesABitmapBesideIt)
{
    InstalacaoTeste inst({.criaGeral = false});
    QImage foto(20, 10, QImage::Format_RGB32);
    foto.fill(QColor(200, 30, 40));
    // Two dots in the name check that just the last ending is exchanged: logo.loja.jpg gives
    // logo.loja.bmp.
    ASSERT_TRUE(foto.save(inst.arquivo("logo.loja.jpg"), "JPG"));
    escreve(inst.arquivo("logo.loja.bmp"), "bitmap antigo");

    EXPECT_TRUE(jpgparabmp("c:\\duvela\\logo.loja.jpg"));
    QImage bmp;
    ASSERT_TRUE(bmp.load(inst.arquivo("logo.loja.bmp"), "BMP"));
    EXPECT_EQ(bmp.size(), QSize(20, 10));
    const QColor meio = bmp.pixelColor(10, 5);
    // JPEG is lossy, so the colour may drift: red passes from 188 to 212.
    EXPECT_NEAR(meio.red(), 200, 12);
    EXPECT_NEAR(meio.green(), 30, 12);

    QString erro;
    EXPECT_FALSE(jpgparabmp("c:\\duvela\\naoexiste.jpg", &erro));
    EXPECT_TRUE(erro.startsWith("Não foi possível ler a imagem")) << erro.toStdString();
    escreve(inst.arquivo("quebrada.jpg"), "não é uma imagem");
    EXPECT_FALSE(jpgparabmp("c:\\duvela\\quebrada.jpg"));
    EXPECT_FALSE(QFile::exists(inst.arquivo("quebrada.bmp")));
}

TEST(Sistema, ReportSavedThenOpenedThroughTheOpener)
{
    InstalacaoTeste inst({.criaGeral = false});
    AbridorTeste abridor;
    // The saver returns nothing, so it can report failure only by throwing.
    const auto salva = [](const QString &arquivo) {
        QFile f(arquivo);
        if (!f.open(QIODevice::WriteOnly)) throw std::runtime_error("não gravou");
        f.write("%PDF-1.4");
    };
    EXPECT_TRUE(abrerelatorioarquivo(salva, "c:\\duvela\\troca.pdf"));
    EXPECT_EQ(abridor.abertos, QStringList{inst.arquivo("troca.pdf")});
    EXPECT_EQ(le(inst.arquivo("troca.pdf")), "%PDF-1.4");

    QString erro;
    // The exception must not escape: its text lands in erro and the call answers false.
    EXPECT_FALSE(abrerelatorioarquivo(
        [](const QString &) { throw std::runtime_error("impressora sem papel"); },
        "c:\\duvela\\outro.pdf", &erro));
    EXPECT_EQ(erro, "impressora sem papel");
    // A saver that returns normally but leaves no file counts as a failure too.
    EXPECT_FALSE(abrerelatorioarquivo([](const QString &) {}, "c:\\duvela\\nada.pdf"));
    // Still the one report from before: neither failure reached the opener.
    EXPECT_EQ(abridor.abertos.size(), 1);

    EXPECT_TRUE(abrearquivo("c:\\duvela\\troca.pdf"));
    EXPECT_EQ(abridor.abertos.size(), 2);
}
