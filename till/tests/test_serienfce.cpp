// The station's NFC-e series, asked at the first login of a station whose store has none.
#include "apoio.h"
#include "core/gravacao.h"
#include "core/widgets/evnumedit.h"
#include "testsupport/formularioinicialteste.h"
#include "testsupport/leituraquefalha.h"
#include "testsupport/processofilho.h"
#include "testsupport/senhavalida.h"
#include "unserienfce.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <cstdio>

using namespace apoio;

namespace {

// A station without a series, on a store whose other stations and notes are on the server:
// series 2 belongs to another station of this store, series 3 has notes up to 57 authorised
// (a later one failed), and another store uses series 3 and 4 as well.
class EstacaoNova
{
public:
    EstacaoNova()
    {
        caixa.local("update lojas set ultimanotamod65=null, nseriemod65=null;"
                    "insert into vendedor(codigo,nome,titulo,senha) values(3,'GIL','gerente','3')");
        disponivel = caixa.servidormysql(
            "balcoraserie",
            fixture("servidor.sql") +
                ";insert into maquinas values(1,'0A1B2C3D','CAIXA07',null,1),"
                "(2,'OUTRA','CAIXA02',2,1),(3,'TERCEIRA','CAIXA09',4,2);"
                "insert into fec_nota values(1,57,'3','NFe Aceita',1),(2,80,'3','NFe com Erro',1),"
                "(3,99,'3','NFe Aceita',2),(4,56,'3','NFe Aceita',1)");
    }
    // The form answered: the series typed and Enter, which stores it.
    void digita(int serie)
    {
        caixa.respostas["Tfnserienfce"] = [serie](QDialog &d) {
            auto &f = static_cast<Tfnserienfce &>(d);
            f.show();
            QTest::keyClicks(f.tnseriemod65, QString::number(serie));
            QTest::keyClick(f.tnseriemod65, Qt::Key_Return);
            return f.result();
        };
    }
    QString local(const char *coluna) const
    {
        Dataset d(&geral->conexao);
        d.open("select * from lojas");
        return d.fieldByName(coluna).asString();
    }
    QString servidor() const
    {
        Dataset d(&geral->pdv);
        d.open("select nseriemod65 from maquinas where nserie='0A1B2C3D'");
        return d.fieldByName("nseriemod65").asString();
    }
    Caixa caixa;
    bool disponivel = false;
};

const QStringList confirmacoes = {
    "Certifique-se que esse nº de série não será usado por nenhum outro caixa",
    "Deseja gravar essas informações? ", "Tem certeza? "};

TEST(SerieNfce, TheLastAuthorisedNoteOfTheSeriesIsTakenOverWithAManager)
{
    EstacaoNova e;
    if (!e.disponivel) GTEST_SKIP() << "no MariaDB server for this run";
    e.digita(3);
    e.caixa.vendedor(2);
    for (int i = 0; i < 3; ++i)
        e.caixa.roteiro.responde(true);
    auto f = abre();
    entra(*f);
    EXPECT_EQ(e.caixa.mostrou("Tfnserienfce"), 1);
    EXPECT_EQ(e.caixa.textos(),
              confirmacoes + QStringList({"Nesse nº de série foi achado a última nota emitida de "
                                          "nº 57 que será atribuída a esse caixa",
                                          "Tem certeza que deseja prosseguir ? "}));
    EXPECT_EQ(e.local("ultimanotamod65"), "57");
    EXPECT_EQ(e.local("nseriemod65"), "3");
    EXPECT_EQ(e.servidor(), "3");

    // Once stored, the form stays away.
    entra(*f);
    EXPECT_EQ(e.caixa.mostrou("Tfnserienfce"), 1);
}

TEST(SerieNfce, ANewSeriesStartsFromZeroEvenWhenAnotherStoreUsesIt)
{
    EstacaoNova e;
    if (!e.disponivel) GTEST_SKIP() << "no MariaDB server for this run";
    e.digita(4);
    e.caixa.vendedor(2);
    e.caixa.roteiro.responde(true);
    e.caixa.roteiro.responde(true);
    auto f = abre();
    entra(*f);
    EXPECT_EQ(e.caixa.textos(), confirmacoes);
    EXPECT_EQ(e.local("ultimanotamod65"), "0");
    EXPECT_EQ(e.local("nseriemod65"), "4");
    EXPECT_EQ(e.servidor(), "4");
}

// A series another station uses stores nothing; nor does one whose manager's prompt a plain
// seller answered, or the manager left with Esc, answered wrongly, or saw closed by the program.
TEST(SerieNfce, ASeriesInUseOrAnUnauthorisedSellerStoresNothing)
{
    using senhavalida::Resposta;
    const QString gerente = QStringLiteral("Essa operação precisa de autorização do gerente");
    struct Caso
    {
        int serie;
        int vendedor;
        QString ultima;
        Resposta resposta = Resposta::Certa;
    };
    for (const Caso &c :
         {Caso{2, 2, "Este nº de série já está sendo usado pelo computador: CAIXA02"},
          Caso{5, 3, gerente}, Caso{5, 1, gerente}, Caso{5, 2, gerente, Resposta::Esc},
          Caso{5, 2, gerente, Resposta::Errada},
          Caso{5, 2, gerente, Resposta::FechadaPeloPrograma}}) {
        SCOPED_TRACE(senhavalida::nome(c.resposta));
        EstacaoNova e;
        if (!e.disponivel) GTEST_SKIP() << "no MariaDB server for this run";
        e.digita(c.serie);
        e.caixa.respostas["Tfvalida"] = [&c](QDialog &d) {
            return senhavalida::responde(d, c.resposta, c.vendedor);
        };
        e.caixa.roteiro.responde(true);
        e.caixa.roteiro.responde(true);
        auto f = abre();
        entra(*f);
        EXPECT_EQ(e.caixa.textos().back(), c.ultima) << c.serie;
        EXPECT_TRUE(e.local("ultimanotamod65").isEmpty()) << c.serie;
        EXPECT_TRUE(e.servidor().isEmpty()) << c.serie;
        EXPECT_TRUE(f->logado);
    }
}

// A series whose check could not be read is neither free nor without notes: nothing is
// stored and the operator is told.
TEST(SerieNfce, ASeriesThatCouldNotBeCheckedStoresNothing)
{
    for (const char *leitura :
         {"from maquinas where coalesce(nseriemod65", "max(nronotafe),0) as nronotafe"}) {
        SCOPED_TRACE(leitura);
        EstacaoNova e;
        if (!e.disponivel) GTEST_SKIP() << "no MariaDB server for this run";
        e.digita(3);
        e.caixa.vendedor(2);
        e.caixa.roteiro.responde(true);
        e.caixa.roteiro.responde(true);
        auto f = abre();
        {
            LeituraQueFalha falha(QString::fromLatin1(leitura), 1);
            entra(*f);
            EXPECT_EQ(falha.falhas(), 1);
        }
        EXPECT_EQ(e.caixa.textos().size(), confirmacoes.size() + 1)
            << e.caixa.textos().join('|').toStdString();
        EXPECT_EQ(e.caixa.mostrou("Tfvalida"), 0);
        EXPECT_TRUE(e.local("ultimanotamod65").isEmpty());
        EXPECT_TRUE(e.local("nseriemod65").isEmpty());
        EXPECT_TRUE(e.servidor().isEmpty());
        EXPECT_TRUE(f->logado);
    }
}

// The series is taken on the server before this till keeps it: a server that refuses the
// register stores nothing, and a till that then refuses its own row gives the register back.
// No station sees the series free while this one uses it, nor taken by one that does not.
TEST(SerieNfce, ASeriesTheServerOrTheTillRefusesIsStoredNowhere)
{
    for (const bool servidor : {true, false}) {
        SCOPED_TRACE(servidor);
        EstacaoNova e;
        if (!e.disponivel) GTEST_SKIP() << "no MariaDB server for this run";
        e.caixa.respostas["Tfnserienfce"] = [servidor](QDialog &d) {
            auto &f = static_cast<Tfnserienfce &>(d);
            if (servidor)
                EXPECT_TRUE(gravaservidor(
                    QStringLiteral("create trigger t_recusa before update on maquinas for each row "
                                   "signal sqlstate '45000' set message_text = 'recusado'")));
            else
                EXPECT_TRUE(
                    gravabanco(QStringLiteral("create exception e_recusa 'recusado'")) &&
                    gravabanco(QStringLiteral("create trigger t_recusa for lojas before update "
                                              "as begin exception e_recusa; end")));
            f.show();
            QTest::keyClicks(f.tnseriemod65, QStringLiteral("4"));
            QTest::keyClick(f.tnseriemod65, Qt::Key_Return);
            return f.result();
        };
        e.caixa.vendedor(2);
        e.caixa.roteiro.responde(true);
        e.caixa.roteiro.responde(true);
        auto f = abre();
        entra(*f);
        const QStringList textos = e.caixa.textos();
        ASSERT_EQ(textos.size(), confirmacoes.size() + 1) << textos.join(u'|').toStdString();
        EXPECT_TRUE(textos.back().startsWith(servidor ? "Erro ao gravar o nº de série no servidor: "
                                                      : "Erro ao gravar o nº de série: "))
            << textos.back().toStdString();
        EXPECT_TRUE(e.local("nseriemod65").isEmpty());
        EXPECT_TRUE(e.servidor().isEmpty());
        EXPECT_TRUE(f->logado);
    }
}

TEST(SerieNfce, GoingBackStoresNothingAndTheFormReturnsAtTheNextLogin)
{
    EstacaoNova e;
    if (!e.disponivel) GTEST_SKIP() << "no MariaDB server for this run";
    e.caixa.respostas["Tfnserienfce"] = [](QDialog &d) {
        d.show();
        QTest::keyClick(static_cast<Tfnserienfce &>(d).tnseriemod65, Qt::Key_Escape);
        return d.result();
    };
    auto f = abre();
    entra(*f);
    entra(*f);
    EXPECT_EQ(e.caixa.mostrou("Tfnserienfce"), 2);
    EXPECT_TRUE(e.local("nseriemod65").isEmpty());
    EXPECT_TRUE(e.caixa.textos().isEmpty());
}

// The server's register is written only where it changes this station's row: a station the
// server does not know is refused and told (no other till would see its series taken), and a
// series the server already holds for this very station (a stop came between the server's
// write and the till's) is this station's to keep.
TEST(SerieNfce, AStationTheServerDoesNotKnowIsRefusedAndOneAlreadyHoldingTheSeriesKeepsIt)
{
    struct Caso
    {
        const char *servidor;
        QString ultima, local, noservidor;
    };
    for (const Caso &c :
         {Caso{"delete from maquinas where nserie='0A1B2C3D'",
               "Este caixa não está cadastrado na tabela de máquinas do servidor: o nº de série "
               "não foi gravado",
               "", ""},
          Caso{"update maquinas set nseriemod65=5 where nserie='0A1B2C3D'", "Tem certeza? ", "5",
               "5"}}) {
        SCOPED_TRACE(c.servidor);
        EstacaoNova e;
        if (!e.disponivel) GTEST_SKIP() << "no MariaDB server for this run";
        e.caixa.respostas["Tfnserienfce"] = [&c](QDialog &d) {
            EXPECT_TRUE(gravaservidor(QString::fromLatin1(c.servidor)));
            auto &f = static_cast<Tfnserienfce &>(d);
            f.show();
            QTest::keyClicks(f.tnseriemod65, QStringLiteral("5"));
            QTest::keyClick(f.tnseriemod65, Qt::Key_Return);
            return f.result();
        };
        e.caixa.vendedor(2);
        e.caixa.roteiro.responde(true);
        e.caixa.roteiro.responde(true);
        auto f = abre();
        entra(*f);
        EXPECT_EQ(e.caixa.textos().back(), c.ultima);
        EXPECT_EQ(e.local("nseriemod65"), c.local);
        EXPECT_EQ(e.servidor(), c.noservidor);
        EXPECT_TRUE(f->logado);
    }
}

// ---- two tills set up at once ----

const char *variavelestacao = "BALCORA_SERIE_ESTACAO";

// The child: a till of its own (its own installation and disk) on the server database its
// parent made, that gives itself series 7 at its first login. Told to, it holds its write to the
// server's register until its parent lets it go (a file appears). Prints the series it kept and
// the last text it showed.
TEST(SerieNfce, EstacaoFilha)
{
    const QStringList partes = QString::fromUtf8(qgetenv(variavelestacao)).split(u'|');
    if (partes.size() < 3) GTEST_SKIP() << "runs only as a child of the two-till test";
    const QString banco = partes[0], serial = partes[1], solta = partes.value(2);
    Caixa caixa;
    caixa.inst.escreve("estacao.ini", "[ESTACAO]\r\nserialvolume=" + serial + "\r\n");
    caixa.pdvini(ServidorMysql::doAmbiente(), banco);
    caixa.local("update lojas set ultimanotamod65=null, nseriemod65=null;"
                "insert into vendedor(codigo,nome,titulo,senha) values(3,'GIL','gerente','3')");
    caixa.respostas["Tfnserienfce"] = [](QDialog &d) {
        auto &f = static_cast<Tfnserienfce &>(d);
        f.show();
        QTest::keyClicks(f.tnseriemod65, QStringLiteral("7"));
        QTest::keyClick(f.tnseriemod65, Qt::Key_Return);
        return f.result();
    };
    caixa.vendedor(2);
    caixa.roteiro.responde(true);
    caixa.roteiro.responde(true);
    if (!solta.isEmpty())
        defineganchogravacao([solta](const QString &sql) {
            if (!sql.startsWith(QLatin1String("update maquinas set nseriemod65=7"),
                                Qt::CaseInsensitive))
                return;
            std::printf("ESPERANDO\n");
            std::fflush(stdout);
            while (!QFile::exists(solta))
                QThread::msleep(20);
        });
    auto f = abre();
    entra(*f);
    defineganchogravacao({});
    Dataset d(&geral->conexao);
    d.open("select nseriemod65 from lojas");
    std::printf("SERIE [%s] %s\n", qPrintable(d.field(0).asString()),
                qPrintable(caixa.textos().value(caixa.textos().size() - 1)));
    std::fflush(stdout);
}

// Two tills of one store given series 7 at the same moment, on one server: the first holds its
// write while the second checks. Only one keeps the series; the other is told who has it.
TEST(SerieNfce, TwoTillsSetUpAtOnceCannotBothTakeOneSeries)
{
    Caixa caixa;
    if (!caixa.servidormysql("balcoraseriedois",
                             fixture("servidor.sql") +
                                 ";insert into maquinas values(1,'AAAA0001','CAIXA-A',null,1),"
                                 "(2,'BBBB0002','CAIXA-B',null,1)"))
        GTEST_SKIP() << "no MariaDB server for this run";
    const QString banco =
        "balcoraseriedois_" + QString::number(QCoreApplication::applicationPid());
    const QString solta = caixa.inst.arquivo("solta");
    const auto inicia = [&](QProcess &p, const QString &serial, const QString &espera) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(variavelestacao), banco + "|" + serial + "|" + espera);
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=SerieNfce.EstacaoFilha")});
    };
    // Whether a transaction of the server waits for a row another holds.
    Dataset espera(nullptr);
    FormularioInicialTeste inicio; // pdv.ini names the server while it stands
    const auto esperandolinha = [&] {
        if (!geral) criageral();
        espera.setConexao(&geral->pdv);
        espera.open(QStringLiteral("select count(*) from information_schema.innodb_trx where "
                                   "trx_state='LOCK WAIT'"));
        return espera.field(0).asInteger() > 0;
    };
    QProcess a, b;
    QByteArray saidaa, saidab;
    inicia(a, QStringLiteral("AAAA0001"), solta);
    ASSERT_TRUE(a.waitForStarted(10000));
    QElapsedTimer relogio;
    relogio.start();
    while (!saidaa.contains("ESPERANDO") && a.state() == QProcess::Running &&
           relogio.elapsed() < 120000) {
        a.waitForReadyRead(100);
        saidaa += a.readAll();
    }
    ASSERT_TRUE(saidaa.contains("ESPERANDO")) << saidaa.toStdString();
    inicia(b, QStringLiteral("BBBB0002"), QString());
    // the second till checks and writes (or waits for the first) while the first holds
    while (b.state() != QProcess::NotRunning && !esperandolinha() && relogio.elapsed() < 240000)
        b.waitForFinished(100);
    QFile marca(solta);
    ASSERT_TRUE(marca.open(QIODevice::WriteOnly));
    marca.close();
    for (QProcess *p : {&a, &b})
        ASSERT_TRUE(p->state() == QProcess::NotRunning || p->waitForFinished(120000));
    saidaa += a.readAll();
    saidab += b.readAll();
    const auto serie = [](const QByteArray &saida) {
        const qsizetype i = saida.indexOf("SERIE [");
        return i < 0 ? QString() : QString::fromUtf8(saida.mid(i + 6).split('\n').front());
    };
    EXPECT_EQ(serie(saidaa), "[7] Tem certeza? ") << saidaa.toStdString();
    EXPECT_EQ(serie(saidab),
              "[] Este nº de série já está sendo usado pelo computador: CAIXA-A")
        << saidab.toStdString();
    espera.open(QStringLiteral("select nomecomputador from maquinas where nseriemod65=7"));
    EXPECT_EQ(espera.recordCount(), 1);
    EXPECT_EQ(espera.field(0).asString(), "CAIXA-A");
}

} // namespace
