// The login: the shared data module, the user and password, the schema touch-ups, the
// station, the companion programs, the timers and the cash rows of exchanges a stop left.
#include "apoio.h"
#include "core/conexao.h"
#include "core/pausa.h"
#include "core/rotinas.h"
#include "core/sistema.h"
#include "core/sqltext.h"
#include "schema/catalogo.h"
#include "schema/modelos.h"
#include "schema/urepara.h"
#include "testsupport/consultas.h"
#include "testsupport/formularioinicialteste.h"
#include "testsupport/leituraquefalha.h"
#include "testsupport/prazoteste.h"
#include "testsupport/senhavalida.h"
#include "testsupport/servidorhttp.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QThread>
#include <QTimer>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace apoio;

namespace {

const QString bancocomproblema =
    QStringLiteral("Banco de dados está com problema\r1) Verifique se o banco corrompeu") +
    QChar(0x0082) +
    QStringLiteral("2) Se for o 1° acesso, reinicie o computador para registrar as DLLs\r3) Este "
                   "módulo precisa do firebird instaldo\rSe o erro persistir entre em contato "
                   "com o suporte");

TEST(Login, OpensTheTillForTheUserAndArmsTheTimers)
{
    Caixa caixa;
    auto f = abre();
    EXPECT_FALSE(f->painel->isVisible());
    entra(*f);
    EXPECT_TRUE(f->logado);
    EXPECT_TRUE(f->painel->isVisible());
    EXPECT_TRUE(f->babre->isEnabled());
    EXPECT_TRUE(f->bfuntef->isEnabled());
    EXPECT_FALSE(f->pnl_desliga->isVisible());
    ASSERT_NE(geral, nullptr);
    EXPECT_EQ(geral->usua, "G");
    EXPECT_TRUE(geral->semtrafego);
    EXPECT_EQ(geral->codigogeraldaloja, 1);
    EXPECT_EQ(geral->clientparam.fieldByName("usuario").asString(), "G");
    EXPECT_EQ(geral->clientparam2.fieldByName("usuario").asString(), "G");
    EXPECT_EQ(f->lmaquina->text(), "N° Máquina 7");
    EXPECT_EQ(f->painelloja->text(), "N° LJ: 1 CNPJ: 11.222.333/0001-81 - LOJA DEMONSTRACAO LTDA");
    EXPECT_TRUE(f->tempoverificacao->isActive());
    EXPECT_EQ(f->tempoverificacao->interval(), 2000);
    EXPECT_TRUE(f->tempopendplat->isActive());
    EXPECT_EQ(f->tempopendplat->interval(), 30000);
    EXPECT_TRUE(caixa.textos().isEmpty()) << caixa.textos().join(" | ").toStdString();
}

TEST(Login, ARefusedUserOrPasswordDisablesSellingAndTheTypedNameCannotBreakTheQuery)
{
    Caixa caixa;
    caixa.local("update param set senha=' S ' where usuario='G'");
    auto f = abre();
    // The default user and password are taken whole as the till gives their fields the focus,
    // so what the operator types replaces them.
    EXPECT_EQ(f->usuario->selectedText(), "G");
    QTest::keyClicks(f->usuario, "G");
    QTest::keyClick(f->usuario, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), f->senha);
    QTest::keyClicks(f->senha, "S");
    EXPECT_EQ(f->usuario->text() + f->senha->text(), "GS");
    struct Caso
    {
        QString usuario, senha, barra;
        bool entra;
    };
    for (const Caso &c : {Caso{"X", "S", "Usuário Inválido", false},
                          Caso{"O'BRIEN", "S", "Usuário Inválido", false},
                          Caso{"G'--", "S", "Usuário Inválido", false},
                          Caso{"G", "X", "Senha inválida", false}, Caso{"G", " S", "", true}}) {
        // Enter in the password, where the operator's focus is
        f->senha->setFocus();
        entra(*f, c.usuario, c.senha);
        EXPECT_EQ(f->barra->text(), c.barra) << c.usuario.toStdString();
        EXPECT_EQ(f->babre->isEnabled(), c.entra) << c.usuario.toStdString();
        EXPECT_EQ(f->logado, c.entra) << c.usuario.toStdString();
        if (!c.entra) {
            EXPECT_EQ(QApplication::focusWidget(), f->usuario) << c.usuario.toStdString();
            // The refused name is taken whole: the next one typed replaces it.
            EXPECT_EQ(f->usuario->selectedText(), c.usuario);
        }
    }
    EXPECT_TRUE(caixa.textos().isEmpty()) << caixa.textos().join(" | ").toStdString();
    // A later refusal keeps the rows of the user who logged in.
    entra(*f, "X", "S");
    EXPECT_EQ(geral->clientparam.fieldByName("usuario").asString(), "G");
}

// A user's password is the same whatever road wrote it: in capitals by the settings form,
// in small letters by the back office or function 20's import, plain or enciphered. The login
// field types capitals, and each logs in.
TEST(Login, APasswordWrittenInSmallLettersByAnyRoadLogsIn)
{
    Caixa caixa;
    auto f = abre();
    entra(*f);
    ASSERT_TRUE(f->logado);
    const QString escritas[] = {QStringLiteral("abc"), QStringLiteral(" aBc "),
                                geral->criptoentradasistema.TextToCriptoHex(QStringLiteral("abc")),
                                geral->criptoentradasistema.TextToCriptoHex(QStringLiteral("ABC"))};
    for (const QString &escrita : escritas) {
        SCOPED_TRACE(escrita.toStdString());
        ASSERT_TRUE(gravabanco("update param set senha=" + quoted(escrita) + " where usuario='G'"));
        f->usuario->setText(QStringLiteral("G"));
        f->senha->clear();
        QTest::keyClicks(f->senha, QStringLiteral("abc"));
        EXPECT_EQ(f->senha->text(), "ABC");
        f->babre->setEnabled(false);
        QTest::keyClick(f->senha, Qt::Key_Return);
        EXPECT_TRUE(f->babre->isEnabled()) << f->barra->text().toStdString();
        EXPECT_EQ(f->barra->text(), "");
    }
    EXPECT_TRUE(caixa.textos().isEmpty()) << caixa.textos().join(" | ").toStdString();
}

// Each password the login refuses leaves an audit line naming the user tried and the station,
// never the password; the third in a row holds the login for a while of the till's clock, the
// status line saying so, and the right password logs in after it.
TEST(Login, EachRefusedPasswordIsAuditedAndTheThirdInARowHoldsTheLogin)
{
    Caixa caixa;
    defineaceleracao(100);
    struct Acelerado
    {
        ~Acelerado() { defineaceleracao(1); }
    } acelerado;
    auto f = abre();
    const auto recusas = [] {
        Dataset d(&geral->conexao);
        d.open(QStringLiteral("select historico from auditoria where historico like "
                              "'%SENHA RECUSADA%' order by codigo"));
        QStringList l;
        for (d.first(); !d.eof(); d.next())
            l << d.field(0).asString();
        return l;
    };
    const auto tenta = [&f](const QString &senha) {
        f->usuario->setText(QStringLiteral("G"));
        f->senha->setText(senha);
        f->bokClick();
    };
    tenta(QStringLiteral("X1"));
    tenta(QStringLiteral("X2"));
    EXPECT_EQ(f->barra->text(), "Senha inválida");
    tenta(QStringLiteral("X3"));
    const QString linha = "USUÁRIO:  - SENHA RECUSADA: senha inválida - ação: entrar no sistema "
                          "como G - estação: " +
                          f->serialdisco();
    EXPECT_EQ(recusas(), QStringList(3, linha));
    EXPECT_EQ(f->barra->text(), "Senha recusada 3 vezes: aguarde 30 segundos para entrar de novo");
    EXPECT_FALSE(f->senha->isEnabled());
    EXPECT_FALSE(f->bok->isEnabled());
    // the right password while the login is held is not tried
    tenta(QStringLiteral("S"));
    EXPECT_FALSE(f->logado);
    EXPECT_EQ(recusas().size(), 3);
    QTRY_VERIFY_WITH_TIMEOUT(f->senha->isEnabled(), 60000);
    EXPECT_TRUE(f->bok->isEnabled());
    EXPECT_EQ(f->barra->text(), "");
    entra(*f);
    EXPECT_TRUE(f->logado);
    EXPECT_EQ(recusas().size(), 3);
    EXPECT_TRUE(caixa.textos().isEmpty()) << caixa.textos().join(" | ").toStdString();
}

// Settings rows that could not be read are no settings off (a sale paid with store credit
// would debit none, the card managers and the opening float would be left out): the operator is
// told and the login stops, the rows of a user logged in before kept; the next try logs in.
TEST(Login, SettingsThatCouldNotBeReadAreToldAndStopTheLogin)
{
    Caixa caixa;
    auto f = abre();
    const auto recusado = [&](const char *leitura) {
        const qsizetype antes = caixa.textos().size();
        {
            LeituraQueFalha falha(QString::fromLatin1(leitura), 1);
            entra(*f);
            EXPECT_EQ(falha.falhas(), 1);
        }
        const QStringList textos = caixa.textos().mid(antes);
        ASSERT_EQ(textos.size(), 1) << textos.join(" | ").toStdString();
        EXPECT_TRUE(textos[0].startsWith("Não foi possível ler as configurações do usuário: "))
            << textos[0].toStdString();
        EXPECT_TRUE(textos[0].endsWith("\rTente entrar novamente."));
        EXPECT_FALSE(f->babre->isEnabled());
        EXPECT_EQ(QApplication::focusWidget(), f->usuario);
    };
    for (const char *leitura :
         {"from PARAM where USUARIO", "from param2 where USUARIO", "from PARAM3 where USUARIO"}) {
        SCOPED_TRACE(leitura);
        recusado(leitura);
        EXPECT_FALSE(f->logado);
    }
    entra(*f);
    EXPECT_TRUE(f->logado);
    EXPECT_TRUE(f->babre->isEnabled());
    EXPECT_EQ(geral->clientparam2.fieldByName("usuario").asString(), "G");
    EXPECT_EQ(geral->clientparam3.fieldByName("usuario").asString(), "G");
    recusado("from PARAM3 where USUARIO");
    EXPECT_EQ(geral->clientparam.fieldByName("usuario").asString(), "G");
    EXPECT_EQ(geral->clientparam3.fieldByName("usuario").asString(), "G");
}

// A database without a later settings table yet (an earlier one, which the repair brings up to
// date) is no settings table that could not be read: the login goes on, those settings off.
TEST(Login, ADatabaseWithoutTheLaterSettingsTableLogsIn)
{
    Caixa caixa;
    caixa.local("drop table param3");
    auto f = abre();
    entra(*f);
    EXPECT_TRUE(f->logado);
    EXPECT_TRUE(f->babre->isEnabled());
    EXPECT_FALSE(geral->clientparam3.active());
    EXPECT_EQ(geral->clientparam2.fieldByName("usuario").asString(), "G");
}

// A till updated without the repair run gets at its login the table where a fiscal file the
// disk refused waits: every print of a note reads it.
TEST(Login, ADatabaseWithoutThePendingFilesTableGetsItAtTheLogin)
{
    Caixa caixa;
    caixa.local("drop table arquivospendentes");
    auto f = abre();
    entra(*f);
    ASSERT_TRUE(f->logado);
    Dataset d(&geral->conexao);
    EXPECT_NO_THROW(d.open("select arquivo, numero, dados from arquivospendentes"));
}

// A till that issues NFC-e (its web-service list is there) without an address to ask for the
// internet would issue every note in contingency: it says so at its first login, once a run,
// and says nothing once the address is set or when it issues no NFC-e.
TEST(Login, ATillIssuingNfceWithoutAnInternetCheckIsToldOnceARun)
{
    const QString aviso = QStringLiteral(
        "A NFC-e está configurada, mas não há endereço para testar a internet (servicos.ini, "
        "seção SERVICOS, chave testeinternet): o caixa vai se considerar sem internet e cada "
        "NFC-e será emitida em contingência, para ser transmitida depois. Configure o endereço "
        "ou comunique o responsável.");
    Caixa caixa;
    {
        auto f = abre();
        entra(*f);
        ASSERT_TRUE(f->logado);
        EXPECT_EQ(caixa.textos(), QStringList());
    }
    caixa.inst.escreve("ACBrNFeServicos.ini", "[NFCe SP Homologacao]\r\n");
    {
        auto f = abre();
        entra(*f);
        entra(*f);
        ASSERT_TRUE(f->logado);
        EXPECT_EQ(caixa.textos(), QStringList{aviso});
    }
    caixa.inst.escreve("servicos.ini", "[SERVICOS]\r\ntesteinternet=http://127.0.0.1:9/\r\n");
    {
        auto f = abre();
        entra(*f);
        ASSERT_TRUE(f->logado);
        EXPECT_EQ(caixa.textos(), QStringList{aviso});
    }
}

TEST(Login, TwoLoginsInARowLeaveTheSchemaAsAfterOne)
{
    Caixa caixa;
    auto f = abre();
    entra(*f);
    ASSERT_TRUE(f->logado);
    const QString principal = schema::fotocatalogo(geral->conexao);
    const QString trafego = schema::fotocatalogo(geral->trafego);
    entra(*f);
    ASSERT_TRUE(f->logado);
    EXPECT_EQ(schema::fotocatalogo(geral->conexao), principal);
    EXPECT_EQ(schema::fotocatalogo(geral->trafego), trafego);
    // The payment work table is there with the columns the login adds.
    Dataset d(&geral->conexao);
    EXPECT_NO_THROW(d.open("select bin, ultimosdigitoscartao from formaspdv"));
}

// A caixa.ini the till cannot use ends the program with the cause beside the usual advice.
TEST(Login, ACaixaIniThatCannotBeUsedIsNamedAsTheCause)
{
    const struct
    {
        QByteArray conteudo;
        QString causa;
    } casos[] = {
        {"\r\n", "O arquivo caixa.ini não informa o caminho do banco de dados"},
        {QByteArray("\xFF\xFE", 2) + QByteArray("c\0:\0\\\0x\0", 8),
         "O arquivo caixa.ini está gravado em Unicode (UTF-16): salve-o como texto ANSI ou UTF-8"},
    };
    for (const auto &c : casos) {
        Caixa caixa;
        QFile ini(caixa.inst.arquivo("caixa.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(c.conteudo);
        ini.close();
        auto f = abre();
        entra(*f);
        EXPECT_EQ(caixa.textos(), QStringList{bancocomproblema + "\r\rCausa: " + c.causa});
        EXPECT_TRUE(f->fechado());
        EXPECT_EQ(geral, nullptr);
    }
}

// A damaged template is never copied as the database: the next start would fail for good.
TEST(Login, ATemplateThatIsNoDatabaseIsNotCopied)
{
    Caixa caixa;
    QFile::remove(caixa.inst.arquivo("duvel.fdb"));
    caixa.inst.escreve("s.fdb", QString(70000, u'x'));
    auto f = abre();
    EXPECT_FALSE(QFile::exists(caixa.inst.arquivo("duvel.fdb")));
    f.reset();
    // a sound one is
    QFile::remove(caixa.inst.arquivo("s.fdb"));
    ASSERT_TRUE(QFile::copy(caixa.inst.arquivo("trafego.fdb"), caixa.inst.arquivo("s.fdb")));
    auto g = abre();
    EXPECT_TRUE(QFile::exists(caixa.inst.arquivo("duvel.fdb")));
}

TEST(Login, ADatabaseThatCannotBeOpenedEndsTheProgram)
{
    for (const char *estrago : {"", "isto não é um banco de dados"}) {
        Caixa caixa;
        QFile::remove(caixa.inst.arquivo("duvel.fdb"));
        if (*estrago) caixa.inst.escreve("duvel.fdb", QString::fromUtf8(estrago));
        auto f = abre();
        // a missing one, whose template is missing too, was told as the till started
        const auto antes = caixa.textos().size();
        EXPECT_EQ(antes, *estrago ? 0 : 1) << estrago;
        entra(*f);
        ASSERT_EQ(caixa.textos().size(), antes + 1) << estrago;
        EXPECT_TRUE(caixa.textos().back().startsWith(bancocomproblema + "\r\rCausa: "))
            << caixa.textos().back().toStdString();
        EXPECT_EQ(caixa.roteiro.mensagens().back().tipo, "ERRO");
        EXPECT_TRUE(f->fechado());
        EXPECT_FALSE(f->logado);
        EXPECT_EQ(geral, nullptr);
    }
}

TEST(Login, MoreThanOneStoreIsReportedAndTheLoginGoesOn)
{
    Caixa caixa;
    caixa.local("insert into lojas(codigo,cnpj,nome) values(2,'11.444.777/0001-61','FILIAL')");
    auto f = abre();
    entra(*f);
    EXPECT_TRUE(f->logado);
    EXPECT_EQ(caixa.textos(),
              QStringList{"O Frente de caixa não pode conter mais de uma loja cadastrada! "
                          "Corrija e evite problemas."});
}

TEST(Login, TheInstallationMarkerRunsTheRepairForm)
{
    Caixa caixa;
    caixa.inst.escreve("multilo.tmp", "");
    bool clicaso = false;
    caixa.respostas["Tfrepara"] = [&](QDialog &d) {
        clicaso = static_cast<Tfrepara &>(d).clicaso;
        return 1;
    };
    auto f = abre();
    entra(*f);
    EXPECT_TRUE(f->logado);
    EXPECT_EQ(caixa.mostrou("Tfrepara"), 1);
    EXPECT_TRUE(clicaso);
    // Gone once it closed, not kept until the start-up form goes at the end of the day.
    EXPECT_TRUE(f->findChildren<Tfrepara *>().isEmpty());
    EXPECT_EQ(frepara, nullptr);
    EXPECT_EQ(
        caixa.textos(),
        QStringList{"Houve a instalação/atualização do sistema, por isso vou reparar dados!"});
}

// The manager's prompt left, closed by the program after a wrong password, or answered wrongly
// ends the program; only the manager's right password lets the login go on.
TEST(Login, AStoreLastOpenedLongAgoNeedsAManagerOrTheProgramEnds)
{
    using senhavalida::Resposta;
    for (const Resposta r :
         {Resposta::Esc, Resposta::FechadaPeloPrograma, Resposta::Errada, Resposta::Certa}) {
        SCOPED_TRACE(senhavalida::nome(r));
        Caixa caixa;
        caixa.local("update lojas set ultimadata='" +
                    QDate::currentDate().addDays(-10).toString("yyyy-MM-dd") + "'");
        caixa.respostas["Tfvalida"] = [r](QDialog &d) { return senhavalida::responde(d, r, 2); };
        auto f = abre();
        entra(*f);
        EXPECT_EQ(caixa.mostrou("Tfvalida"), 1);
        if (r == Resposta::Certa) {
            EXPECT_FALSE(f->fechado());
            EXPECT_TRUE(f->logado);
            continue;
        }
        EXPECT_TRUE(f->fechado());
        ASSERT_FALSE(caixa.textos().isEmpty());
        EXPECT_TRUE(caixa.textos().back().startsWith("Operação não validada."));
        EXPECT_FALSE(f->tempoverificacao->isActive());
    }
}

TEST(Login, AServerThatDoesNotAnswerIsReportedAndTheLoginGoesOn)
{
    Caixa caixa;
    ServidorMysql fora;
    fora.host = "127.0.0.1";
    fora.usuario = "root";
    caixa.pdvini(fora, "retaguarda", ServidorHttp::portaFechada());
    auto f = abre();
    entra(*f);
    EXPECT_TRUE(f->logado);
    EXPECT_FALSE(geral->semtrafego);
    EXPECT_TRUE(caixa.textos().contains(
        "O Servidor está fora do ar! isso não o impede de trabalhar, mas comunique esse problema "
        "com o responsável"));
    EXPECT_TRUE(f->tempoverificacao->isActive());
}

// A server in pdv.ini that takes the connection and never answers, on either engine: the
// login goes on within the connect limit and two seconds, the operator told once.
TEST(Login, AServerThatNeverAnswersCostsTheLoginItsLimitOnce)
{
    for (const bool mysql : {false, true}) {
        SCOPED_TRACE(mysql ? "mysql" : "firebird");
        Caixa caixa;
        ServidorMudo mudo;
        if (mysql) {
            ServidorMysql s;
            s.host = "127.0.0.1";
            s.usuario = "root";
            caixa.pdvini(s, "retaguarda", mudo.porta());
        } else {
            caixa.inst.escreve("pdv.ini",
                               QString("127.0.0.1/%1:/srv/duvel.fdb\r\n").arg(mudo.porta()));
        }
        defineprazosconexao({.conexao = 2, .bloqueio = 5});
        auto f = abre();
        QElapsedTimer relogio;
        relogio.start();
        entra(*f);
        // the limit, two seconds, the login; the default limit (30 s) would be past it
        EXPECT_LT(relogio.elapsed(), comfolga(2000 + 2000 + 1500));
        EXPECT_TRUE(f->logado);
        EXPECT_EQ(caixa.textos().count(
                      "O Servidor está fora do ar! isso não o impede de trabalhar, mas comunique "
                      "esse problema com o responsável"),
                  1)
            << caixa.textos().join(" / ").toStdString();
        defineprazosconexao({});
    }
}

// ---- the cash rows of exchanges a stop left ----

// The mark an exchange written on the server leaves in the main database until its cash row
// is in: the row's own statement, by the station that wrote it (this till's by default).
QString marcadetroca(int numero, const QString &estacao = QStringLiteral("0A1B2C3D"))
{
    const QString n = QString::number(numero);
    const QString linha = "insert into fcaixa(data,historico,pagamentos,numerounico) values(" +
                          quoted(databanco(QDate(2026, 12, 12))) + "," +
                          quoted("TROCA NRO: " + n + " REF. A VENDA: 100 DO DIA: 10/12/2026") +
                          ",20," + quoted("TROCA-" + n) + ")";
    return "insert into caixatroca(numero,nseriehd,numerounico,comando) values(" + n + "," +
           quoted(estacao) + "," + quoted("TROCA-" + n) + "," + quoted(linha) + ")";
}

// The exchange's header where the server keeps it.
QString trocanoservidor(int numero)
{
    return "insert into fec_saidas(numero,data,totalpagar) values(" + QString::number(numero) +
           "," + quoted(databanco(QDate(2026, 12, 12))) + ",-20)";
}

// Statements on the server file of pdv.ini, before the login: it is read while a start-up form
// exists.
void noservidor(const QString &sql)
{
    FormularioInicialTeste inicio;
    criageral();
    const bool gravou = gravaservidor(sql);
    const QString falha = ultimafalhagravacao();
    delete geral;
    geral = nullptr;
    ASSERT_TRUE(gravou) << falha.toStdString();
}

// A till stopped between the server's commit of an exchange and its cash row finds the mark at
// its next login: the row is written once and the mark goes; the mark of an exchange the
// server never committed goes with no row. The mark of another till sharing the main database
// is that till's to close (its exchange may be on its way to the server). Without pdv.ini the
// installation's own database is the server the exchange form writes to, and answers for it
// here as well.
TEST(Login, TheCashRowsOfExchangesAStopLeftAreClosedByWhatTheServerHolds)
{
    for (const bool arquivoservidor : {true, false}) {
        SCOPED_TRACE(arquivoservidor ? "server file" : "no pdv.ini");
        Caixa caixa;
        if (arquivoservidor) {
            ASSERT_TRUE(QFile::copy(InstalacaoTeste::modelo(schema::modeloprincipal),
                                    caixa.inst.arquivo("servidor.fdb")));
            QFile::setPermissions(caixa.inst.arquivo("servidor.fdb"),
                                  QFile::ReadOwner | QFile::WriteOwner);
            caixa.inst.escreve("pdv.ini", "c:\\duvela\\servidor.fdb\r\n");
            noservidor(trocanoservidor(90001));
        } else {
            caixa.local(trocanoservidor(90001));
        }
        caixa.local(marcadetroca(90001));
        caixa.local(marcadetroca(90002));
        caixa.local(marcadetroca(90003, QStringLiteral("OUTRO")));
        auto f = abre();
        entra(*f);
        ASSERT_TRUE(f->logado);
        entra(*f);
        ASSERT_TRUE(f->logado);
        EXPECT_EQ(
            linhasdaconsulta("select historico,pagamentos,numerounico from fcaixa where "
                             "historico like " +
                                 quoted("TROCA NRO:%"),
                             "|"),
            QStringList{"TROCA NRO: 90001 REF. A VENDA: 100 DO DIA: 10/12/2026|20|TROCA-90001"});
        EXPECT_EQ(linhasdaconsulta("select numero,nseriehd from caixatroca", "|"),
                  QStringList{"90003|OUTRO"});
        EXPECT_TRUE(caixa.textos().isEmpty()) << caixa.textos().join(" | ").toStdString();
    }
}

// The mark of an exchange whose commit answer was lost, its exchange not (yet) on the server: a
// till restarted and logged in within the wait after its time keeps it, since the commit may
// still land; past the wait it goes, with no cash row.
TEST(Login, AMarkWhoseCommitMayStillLandIsKeptByItsOwnTimeAcrossARestart)
{
    for (const bool recente : {true, false}) {
        SCOPED_TRACE(recente ? "within the wait" : "past the wait");
        Caixa caixa;
        const QDateTime momento = QDateTime::currentDateTime().addSecs(recente ? -10 : -130);
        const QString linha = "insert into fcaixa(historico,pagamentos,numerounico) values(" +
                              quoted(QStringLiteral("TROCA NRO: 90001")) + ",20," +
                              quoted(QStringLiteral("TROCA-90001")) + ")";
        caixa.local("insert into caixatroca(numero,nseriehd,numerounico,comando,identidade,"
                    "principal,momento,estado) values(90001,'0A1B2C3D','TROCA-90001'," +
                    quoted(linha) + ",'IDENTIDADE-90001','N'," +
                    quoted(momento.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))) +
                    ",'PENDENTE')");
        auto f = abre();
        entra(*f);
        ASSERT_TRUE(f->logado);
        EXPECT_EQ(linhasdaconsulta("select numero from caixatroca", "|"),
                  recente ? QStringList{"90001"} : QStringList{});
        EXPECT_EQ(linhasdaconsulta("select count(*) from fcaixa where historico like " +
                                       quoted("TROCA%"),
                                   "|"),
                  QStringList{"0"});
        EXPECT_TRUE(caixa.textos().isEmpty()) << caixa.textos().join(" | ").toStdString();
    }
}

// Cash rows the main database refuses at the login: the operator is told once, with the
// exchanges' numbers, and the marks wait for the next login.
TEST(Login, CashRowsOfExchangesTheMainDatabaseRefusesAreToldOnceAndWait)
{
    Caixa caixa;
    caixa.local(trocanoservidor(90001));
    caixa.local(trocanoservidor(90002));
    caixa.local(marcadetroca(90001));
    caixa.local(marcadetroca(90002));
    caixa.local("alter table fcaixa add constraint semtroca check (historico not like " +
                quoted("TROCA%") + ")");
    auto f = abre();
    entra(*f);
    ASSERT_TRUE(f->logado);
    const QStringList t = caixa.textos();
    ASSERT_EQ(t.size(), 1) << t.join(" | ").toStdString();
    const QStringList linhas = t[0].split('\r');
    ASSERT_EQ(linhas.size(), 3) << t[0].toStdString();
    EXPECT_TRUE(linhas[0].startsWith("Erro ao inserir fcaixa da troca nº 90001: "))
        << t[0].toStdString();
    EXPECT_TRUE(linhas[1].startsWith("Erro ao inserir fcaixa da troca nº 90002: "))
        << t[0].toStdString();
    EXPECT_TRUE(linhas[0].contains("SEMTROCA", Qt::CaseInsensitive)) << t[0].toStdString();
    EXPECT_EQ(linhas[2], "O lançamento de caixa fica pendente e será feito de novo no próximo "
                         "login ou na próxima abertura da troca");
    EXPECT_EQ(linhasdaconsulta("select numero from caixatroca order by numero", "|"),
              (QStringList{"90001", "90002"}));
    EXPECT_EQ(linhasdaconsulta(
                  "select count(*) from fcaixa where historico like " + quoted("TROCA NRO:%"), "|"),
              QStringList{"0"});
}

// A server that cannot be asked, one that takes the connection and never answers (its
// connections counted) or a server file that is not there: the login tells the operator once
// and goes on, the marks wait for a server that answers, and nothing goes back to the server
// for them (which would cost a silent one its limit again, and note the marks as pending).
TEST(Login, WithoutAServerAnsweringTheMarksWaitAndTheServerIsNotAskedForThem)
{
    for (const bool mudo : {false, true}) {
        SCOPED_TRACE(mudo ? "a server that never answers" : "a server file that is not there");
        if (mudo && !ServidorMysql::disponivel())
            GTEST_SKIP() << "no MariaDB server for this run: the silent server's case";
        Caixa caixa;
        caixa.local(marcadetroca(90001));
        std::unique_ptr<RepasseSilencioso> repasse;
        if (mudo) {
            const ServidorMysql s = ServidorMysql::doAmbiente();
            repasse = std::make_unique<RepasseSilencioso>(s.host, s.porta);
            repasse->silencia();
            caixa.pdvini(s, "retaguarda", repasse->porta());
        } else {
            caixa.inst.escreve("pdv.ini", "c:\\duvela\\naoexiste.fdb\r\n");
        }
        struct Prazos
        {
            Prazos() { defineprazosconexao({.conexao = 2, .bloqueio = 5}); }
            ~Prazos() { defineprazosconexao({}); }
        } prazos;
        auto f = abre();
        entra(*f);
        ASSERT_TRUE(f->logado);
        if (repasse) {
            EXPECT_EQ(repasse->aceitas(), 1);
        }
        EXPECT_EQ(linhasdaconsulta("select numero from caixatroca", "|"), QStringList{"90001"});
        EXPECT_TRUE(linhasdaconsulta("select historico from fcaixa where historico like " +
                                         quoted("TROCA%"),
                                     "|")
                        .isEmpty());
        QFile log(caixa.inst.arquivo("logerros.txt"));
        const QString anotado =
            log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
        EXPECT_FALSE(anotado.contains("da troca 90001 pendente")) << anotado.toStdString();
        EXPECT_EQ(caixa.textos(),
                  QStringList{"O Servidor está fora do ar! isso não o impede de trabalhar, mas "
                              "comunique esse problema com o responsável"});
    }
}

// A second till on a database another till is using is refused before it touches the till's
// state, the other station named; once that till is gone, the login goes on.
TEST(Login, ASecondTillOnTheSameDatabaseIsRefusedNamingTheOtherStation)
{
    Caixa caixa;
    criageral();
    geral->conexao.conecta();
    TConexao primeiro(QStringLiteral("primeiro caixa"));
    for (auto it = geral->conexao.params().cbegin(); it != geral->conexao.params().cend(); ++it)
        primeiro.setParam(it.key(), it.value());
    Dataset d(&primeiro);
    d.open("select rdb$set_context('USER_SESSION', 'BALCORA_CAIXA', 'CAIXA-02') from rdb$database");
    const auto estado = [&d] {
        d.open("select * from flags");
        QStringList v;
        for (int i = 0; i < d.fieldCount(); ++i)
            v << d.field(i).asString();
        return v;
    };
    const QStringList antes = estado();

    auto f = abre();
    entra(*f);
    EXPECT_EQ(caixa.textos(),
              QStringList{"Este banco de dados já está em uso pelo caixa da estação CAIXA-02. Um "
                          "banco de dados atende um só caixa: feche o caixa daquela estação ou "
                          "corrija o caixa.ini desta."});
    EXPECT_TRUE(f->fechado());
    EXPECT_FALSE(f->logado);
    EXPECT_EQ(estado(), antes);
    f.reset();

    primeiro.desconecta();
    auto g = abre();
    entra(*g);
    EXPECT_TRUE(g->logado);
}

// ---- companion programs ----

// A stand-in for a companion program: it notes its process number beside itself and stays
// running under the program's name.
QByteArray programa(const QString &nome)
{
    return QStringLiteral(
               "#!/bin/bash\necho $$ > \"$(dirname \"$0\")/%1.pid\"\nexec -a %1 sleep 30\n")
        .arg(nome)
        .toUtf8();
}

qint64 pidde(const Caixa &caixa, const QString &nome)
{
    const QString arquivo = caixa.inst.arquivo(nome + ".pid");
    for (int i = 0; i < 100 && !QFileInfo::exists(arquivo); ++i)
        QThread::msleep(30);
    const qint64 pid = letexto(arquivo).trimmed().toLongLong();
    // The stand-in writes its number before it takes its name (exec -a): until then the login
    // would not find it running by that name, and a loaded machine may take a while.
    const auto nomeado = [&] {
        QFile f("/proc/" + QString::number(pid) + "/cmdline");
        if (!f.open(QIODevice::ReadOnly)) return false;
        const QByteArray linha = f.readAll();
        return QFileInfo(QString::fromLocal8Bit(linha.left(linha.indexOf('\0')))).fileName() ==
               nome;
    };
    for (int i = 0; i < 600 && pid > 0 && !nomeado(); ++i)
        QThread::msleep(10);
    return pid;
}

// How many processes other than `conhecido` run under that name (their program's first
// argument, as the stand-ins above are started and then name themselves).
int outrascopias(const QString &nome, qint64 conhecido)
{
    int n = 0;
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        if (pid.toLongLong() == conhecido) continue;
        QFile f("/proc/" + pid + "/cmdline");
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QByteArray linha = f.readAll();
        n += QFileInfo(QString::fromLocal8Bit(linha.left(linha.indexOf('\0')))).fileName() == nome;
    }
    return n;
}

// The companion programs are found by name on the whole machine: a stand-in of another test
// running side by side must be gone before this login looks for one.
void semoutrascopias()
{
    for (int i = 0; i < 600 && (processoexecutando("trafego") || processoexecutando("msincnfe"));
         ++i)
        QThread::msleep(50);
}

// The companion programs a test starts, ended with it. The login finds them by name on the
// whole machine, so the tests that start them take turns: each holds a lock shared by every
// test process until its own stand-ins are gone.
class Companheiros
{
public:
    Companheiros()
        : m_trava(::open("/tmp/balcora-testes-companheiros.lock", O_CREAT | O_RDWR, 0666))
    {
        if (m_trava >= 0) ::flock(m_trava, LOCK_EX);
    }
    ~Companheiros()
    {
        for (qint64 pid : pids)
            if (pid > 0) ::kill(pid_t(pid), SIGKILL);
        semoutrascopias();
        if (m_trava >= 0) ::close(m_trava);
    }
    Companheiros(const Companheiros &) = delete;
    Companheiros &operator=(const Companheiros &) = delete;
    std::vector<qint64> pids;

private:
    int m_trava;
};

TEST(Login, CompanionProgramsAreDownloadedFromTheBucketAndStarted)
{
    Caixa caixa;
    caixa.local("update param2 set param190='False'");
    ServidorHttp bucket;
    bucket.responde("GET", "/bucket/instaladores/trafego.exe", 200, programa("trafego"),
                    "application/octet-stream");
    bucket.responde("GET", "/bucket/instaladores/msincnfe.exe", 200, programa("msincnfe"),
                    "application/octet-stream");
    caixa.inst.escreve("servicos.ini",
                       "[SERVICOS]\r\nurlinstaladores=" + bucket.url("/bucket") + "\r\n");
    caixa.inst.escreve("pdv.ini", "c:\\duvela\\duvel.fdb\r\n");
    Companheiros vivos;
    semoutrascopias();
    auto f = abre();
    entra(*f);
    ASSERT_TRUE(f->logado);
    vivos.pids = {pidde(caixa, "trafego"), pidde(caixa, "msincnfe")};
    EXPECT_GT(vivos.pids[0], 0);
    EXPECT_GT(vivos.pids[1], 0);
    EXPECT_TRUE(QFileInfo(caixa.inst.arquivo("trafego")).isExecutable());
    EXPECT_EQ(caixa.textos(),
              QStringList({"Download do tráfego concluído!",
                           "é preciso baixar o transmissor automático de notas - msincnfe.exe! "
                           "Clique para baixá-lo",
                           "Download do transmissor de notas concluído!"}));

    // A second login finds them there and running: nothing is fetched or started again (a
    // program started is running by its name as the start returns). A login of another test on
    // this machine that does without the transmitter ends every copy of it by name: one ended
    // so is rightly started again, and is no double start.
    entra(*f);
    const auto vivo = [](qint64 pid) {
        const QByteArray stat = letexto("/proc/" + QString::number(pid) + "/stat").toLatin1();
        const qsizetype fim = stat.lastIndexOf(')');
        return fim > 0 && fim + 2 < stat.size() && stat[fim + 2] != 'Z' && stat[fim + 2] != 'X';
    };
    for (int i : {0, 1})
        if (vivo(vivos.pids[i]))
            EXPECT_EQ(outrascopias(i == 0 ? "trafego" : "msincnfe", vivos.pids[i]), 0) << i;
    EXPECT_EQ(bucket.recebidas().size(), 2u);
}

TEST(Login, WithoutABucketOrWithAFailedDownloadTheLoginGoesOn)
{
    for (bool combucket : {false, true}) {
        Caixa caixa;
        caixa.local("update param2 set param190='False'");
        ServidorHttp bucket;
        if (combucket)
            caixa.inst.escreve("servicos.ini",
                               "[SERVICOS]\r\nurlinstaladores=" + bucket.url("/") + "\r\n");
        caixa.inst.escreve("pdv.ini", "c:\\duvela\\duvel.fdb\r\n");
        auto f = abre();
        entra(*f);
        EXPECT_TRUE(f->logado);
        EXPECT_FALSE(QFileInfo::exists(caixa.inst.arquivo("trafego")));
        EXPECT_FALSE(QFileInfo::exists(caixa.inst.arquivo("msincnfe")));
        EXPECT_EQ(caixa.textos(), QStringList{"é preciso baixar o transmissor automático de notas "
                                              "- msincnfe.exe! Clique para baixá-lo"});
        EXPECT_EQ(bucket.recebidas().size(), combucket ? 2u : 0u);
    }
}

TEST(Login, WithoutPdvIniTheTrafficProgramIsNotFetchedButAPresentOneStarts)
{
    Caixa caixa;
    ServidorHttp bucket;
    caixa.inst.escreve("servicos.ini", "[SERVICOS]\r\nurlinstaladores=" + bucket.url("/") + "\r\n");
    QFile f1(caixa.inst.arquivo("trafego"));
    ASSERT_TRUE(f1.open(QIODevice::WriteOnly));
    f1.write(programa("trafego"));
    f1.close();
    f1.setPermissions(f1.permissions() | QFile::ExeOwner);
    Companheiros vivos;
    semoutrascopias();
    auto f = abre();
    entra(*f);
    vivos.pids = {pidde(caixa, "trafego")};
    EXPECT_GT(vivos.pids[0], 0);
    EXPECT_TRUE(bucket.recebidas().empty());
    EXPECT_TRUE(caixa.textos().isEmpty()) << caixa.textos().join(" | ").toStdString();
}

} // namespace

// The schema statements a login sends: none on a complete database (one that a login has
// brought up to date); with one synchronisation column dropped, exactly its ALTER.
TEST(Login, OnACompleteDatabaseTheLoginSendsNoSchemaStatement)
{
    for (const bool semcoluna : {false, true}) {
        Caixa caixa;
        {
            auto f = abre();
            entra(*f);
            ASSERT_TRUE(f->logado);
        }
        if (semcoluna) caixa.local("alter table fec_saidas drop sinctrafego");
        QStringList esquema;
        defineganchogravacao([&](const QString &sql) {
            static const QRegularExpression ddl(
                R"(^\s*(ALTER|CREATE|DROP|RECREATE|UPDATE\s+RDB\$)\s)",
                QRegularExpression::CaseInsensitiveOption);
            if (ddl.match(sql).hasMatch()) esquema << sql;
        });
        auto f = abre();
        entra(*f);
        defineganchogravacao({});
        EXPECT_TRUE(f->logado);
        EXPECT_EQ(esquema, semcoluna ? QStringList{"alter table fec_saidas add sinctrafego "
                                                   "varchar(3)"}
                                     : QStringList{})
            << qPrintable(esquema.join('\n'));
    }
}
