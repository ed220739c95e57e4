// The program's start: the single copy per machine, the database files from their templates,
// the header file, and the keys before and after a login.
#include "apoio.h"
#include "core/paths.h"
#include "core/sistema.h"
#include "instanciaunica.h"
#include "testsupport/caminhosteste.h"
#include "testsupport/prazoteste.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QThread>

using namespace apoio;

namespace {

const QString duascopias = QStringLiteral(
    "Caro usuário, não pode haver\r2 Cópias abertas deste programa balcora.exe do sistema Mórzan");

QByteArray conteudo(const QString &arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(Inicio, MissingDatabasesComeFromTheTemplatesAndExistingOnesAreNeverTouched)
{
    Caixa caixa(false);
    const QString principal = caixa.inst.arquivo("duvel.fdb");
    const QString trafego = caixa.inst.arquivo("trafego.fdb");
    QFile::remove(principal);
    QFile::remove(trafego);
    ASSERT_TRUE(QFile::copy(InstalacaoTeste::modelo("s.fdb"), caixa.inst.arquivo("s.fdb")));
    ASSERT_TRUE(QFile::copy(InstalacaoTeste::modelo("s4.fdb"), caixa.inst.arquivo("s4.fdb")));
    {
        Tfbalcora f;
        EXPECT_FALSE(f.recusado());
    }
    EXPECT_EQ(conteudo(principal), conteudo(caixa.inst.arquivo("s.fdb")));
    EXPECT_EQ(conteudo(trafego), conteudo(caixa.inst.arquivo("s4.fdb")));
    EXPECT_FALSE(QFileInfo::exists(principal + ".copia"));

    // An existing file stays as it is, even with a newer template beside it.
    caixa.inst.escreve("duvel.fdb", "o banco da loja");
    QThread::msleep(20);
    caixa.inst.escreve("s.fdb", "um modelo mais novo");
    {
        Tfbalcora f;
    }
    EXPECT_EQ(conteudo(principal), "o banco da loja");
    EXPECT_TRUE(caixa.textos().isEmpty());
}

// A database that cannot be made from its template is told with the cause and logged, and
// nothing stands in its place: without it the login only says the database is missing. The
// program's own folder (the test's) holds no template.
TEST(Inicio, ADatabaseItsTemplateCannotMakeIsToldWithTheCauseAndLogged)
{
    struct Caso
    {
        const char *descricao;
        std::function<void(const InstalacaoTeste &)> prepara;
        std::function<QString(const InstalacaoTeste &)> causa;
    };
    const QString aolado = pastaexe() + "s4.fdb";
    const Caso casos[] = {
        {"no template anywhere", [](const InstalacaoTeste &) {},
         [&](const InstalacaoTeste &i) {
             return "Não achei " + i.arquivo("s4.fdb") + " nem " + aolado;
         }},
        // one the till's user cannot read: a folder in its place, which no user reads as a file
        {"a template that cannot be read",
         [](const InstalacaoTeste &i) { ASSERT_TRUE(QDir(i.pasta()).mkdir("s4.fdb")); },
         [](const InstalacaoTeste &i) {
             return "O modelo " + i.arquivo("s4.fdb") +
                    " não pode ser lido: file to open is a directory";
         }},
        {"a template that is no database",
         [](const InstalacaoTeste &i) { i.escreve("s4.fdb", QString(70000, u'x')); },
         [](const InstalacaoTeste &i) {
             return "O modelo " + i.arquivo("s4.fdb") + " não é um banco de dados";
         }},
        {"a copy that cannot be written",
         [](const InstalacaoTeste &i) {
             ASSERT_TRUE(QFile::copy(InstalacaoTeste::modelo("s4.fdb"), i.arquivo("s4.fdb")));
             ASSERT_TRUE(QDir(i.pasta()).mkpath("trafego.fdb.copia/ocupada"));
         },
         [](const InstalacaoTeste &i) {
             return "A cópia de " + i.arquivo("s4.fdb") + " para " +
                    i.arquivo("trafego.fdb.copia") + " falhou: Destination file exists";
         }},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.descricao);
        Caixa caixa(false);
        const QString trafego = caixa.inst.arquivo("trafego.fdb");
        QFile::remove(trafego);
        ASSERT_NO_FATAL_FAILURE(c.prepara(caixa.inst));
        {
            Tfbalcora f;
            EXPECT_FALSE(f.recusado());
        }
        const QString inicio =
            "Não consegui criar o banco de dados " + trafego + " a partir do modelo s4.fdb";
        ASSERT_EQ(caixa.textos(), QStringList{inicio + "\r\rCausa: " + c.causa(caixa.inst)});
        EXPECT_EQ(caixa.roteiro.mensagens().back().tipo, "ERRO");
        EXPECT_TRUE(letexto(caixa.inst.arquivo("logerros.txt"))
                        .contains("Motivo: " + inicio + ": " + c.causa(caixa.inst)))
            << letexto(caixa.inst.arquivo("logerros.txt")).toStdString();
        EXPECT_FALSE(QFileInfo(trafego).isFile());
        // the main database, there already, stays
        EXPECT_TRUE(QFileInfo(caixa.inst.arquivo("duvel.fdb")).isFile());
    }
}

// The templates the build makes, and their copies beside the program that a store PC's folder
// takes, are readable by every user: the till runs as a user of its own, who copies them.
TEST(Inicio, TheBuildsTemplatesAreReadableByEveryUser)
{
    const QString programa = QFileInfo(caminhosteste::programa()).path();
    for (const QString &pasta : {caminhosteste::modelos(), programa})
        for (const char *modelo : {"s.fdb", "s4.fdb", "snotas.fdb"}) {
            const QFileInfo f(QDir(pasta).filePath(QLatin1String(modelo)));
            SCOPED_TRACE(f.filePath().toStdString());
            ASSERT_TRUE(f.isFile());
            EXPECT_TRUE(
                f.permissions().testFlags(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        }
}

TEST(Inicio, ASecondCopyInTheSameProcessIsRefusedAndTheFirstKeepsTheLock)
{
    Caixa caixa(false);
    Tfbalcora primeira;
    ASSERT_FALSE(primeira.recusado());
    {
        Tfbalcora segunda;
        EXPECT_TRUE(segunda.recusado());
    }
    ASSERT_EQ(caixa.roteiro.mensagens().size(), 1u);
    EXPECT_EQ(caixa.roteiro.mensagens()[0].texto, duascopias);
    EXPECT_EQ(caixa.roteiro.mensagens()[0].titulo, "Atenção");
    // The refused copy did not take the lock away from the first.
    InstanciaUnica outra(nomeinstancia());
    EXPECT_FALSE(outra.adquire());
}

TEST(Inicio, ASecondCopyIsRefusedWhileTheProgramRunsInAnotherProcess)
{
    Caixa caixa(true);
    QProcess programa;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert("QT_QPA_PLATFORM", "offscreen");
    programa.setProcessEnvironment(ambiente);
    programa.start(caminhosteste::programa(), {});
    ASSERT_TRUE(programa.waitForStarted());
    // Wait until the program holds the lock, without taking it ourselves, for as long as a
    // loaded machine may take to start it.
    bool ocupado = false;
    const QDeadlineTimer prazo(comfolga(10000));
    while (!ocupado && !prazo.hasExpired() && programa.state() == QProcess::Running) {
        QThread::msleep(50);
        ocupado = !InstanciaUnica(nomeinstancia()).adquire();
    }
    ASSERT_TRUE(ocupado) << programa.readAllStandardError().toStdString();
    {
        Tfbalcora segunda;
        EXPECT_TRUE(segunda.recusado());
    }
    EXPECT_EQ(caixa.textos(), QStringList{duascopias});
    EXPECT_EQ(programa.state(), QProcess::Running);
    programa.kill();
    programa.waitForFinished();
    // The lock goes with the process that held it.
    InstanciaUnica depois(nomeinstancia());
    EXPECT_TRUE(depois.adquire());
}

TEST(Inicio, TheHeaderFileGivesTheLogoLetterAndTheSlogan)
{
    struct Caso
    {
        QString arquivo;
        QString cab1;
        QString propaganda;
    };
    for (const Caso &c :
         {Caso{{}, "Mórzan", "Sistema de Automação Comercial "},
          Caso{"\r\nLoja da Esquina\r\n", "Mórzan", "  Loja da Esquina"},
          Caso{"XYZ\r\n\r\nignorada\r\n", "X", "Sistema de Automação Comercial "}}) {
        Caixa caixa(false);
        if (!c.arquivo.isEmpty()) caixa.inst.escreve("pdvcab.txt", c.arquivo);
        auto f = abre();
        EXPECT_EQ(f->cab1->text(), c.cab1) << c.arquivo.toStdString();
        EXPECT_EQ(f->propaganda->text(), c.propaganda) << c.arquivo.toStdString();
        EXPECT_FALSE(f->labelversao->text().isEmpty());
    }
}

TEST(Inicio, F5BeforeALoginDoesNothingAndAfterAFailedAttemptAsksForThePassword)
{
    Caixa caixa;
    auto f = abre();
    tecla(*f, Qt::Key_F5);
    tecla(*f, Qt::Key_F2);
    tecla(*f, Qt::Key_F12);
    EXPECT_TRUE(caixa.roteiro.mensagens().empty());
    EXPECT_TRUE(caixa.mostrados.empty());
    EXPECT_EQ(geral, nullptr);

    entra(*f);
    ASSERT_TRUE(f->logado);
    ASSERT_TRUE(f->babre->isEnabled());
    entra(*f, "G", "ERRADA");
    EXPECT_EQ(f->barra->text(), "Senha inválida");
    EXPECT_FALSE(f->babre->isEnabled());
    EXPECT_TRUE(f->logado);

    const auto antes = caixa.roteiro.mensagens().size();
    tecla(*f, Qt::Key_F5);
    ASSERT_EQ(caixa.roteiro.mensagens().size(), antes + 1);
    EXPECT_EQ(caixa.roteiro.mensagens().back().texto, "Entre com a senha");
    EXPECT_EQ(caixa.roteiro.mensagens().back().tipo, "ERRO");
    EXPECT_TRUE(caixa.mostrados.empty());
    EXPECT_EQ(QApplication::focusWidget(), f->usuario);
}

TEST(Inicio, TabOutOfThePasswordLogsInButEnterInAnEmptyOneDoesNot)
{
    Caixa caixa;
    auto f = abre();
    f->senha->clear();
    f->senha->setFocus();
    QTest::keyClick(f->senha, Qt::Key_Return);
    EXPECT_FALSE(f->logado);
    EXPECT_EQ(geral, nullptr);

    f->senha->setText("S");
    f->senha->setFocus();
    QTest::keyClick(f->senha, Qt::Key_Tab);
    EXPECT_TRUE(f->logado);
    EXPECT_TRUE(f->painel->isVisible());
}

TEST(Inicio, EnterInTheUserFieldGoesToThePassword)
{
    Caixa caixa;
    auto f = abre();
    f->usuario->setFocus();
    QTest::keyClick(f->usuario, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), f->senha);
    EXPECT_FALSE(f->logado);
}

TEST(Inicio, EscAsksAndEndsTheProgramOnYes)
{
    Caixa caixa;
    auto f = abre();
    caixa.roteiro.responde(false);
    tecla(*f, Qt::Key_Escape);
    EXPECT_FALSE(f->fechado());
    caixa.roteiro.responde(true);
    tecla(*f, Qt::Key_Escape);
    EXPECT_TRUE(f->fechado());
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(caixa.textos(), QStringList({"Confirma a Saída do módulo PDV ?",
                                           "Confirma a Saída do módulo PDV ?"}));
}

} // namespace
