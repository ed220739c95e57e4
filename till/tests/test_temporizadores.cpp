// The start-up form's timers: the synchronisation monitor, the date-change guard and the
// cashback sender's tick.
#include "apoio.h"
#include "fiscal/nfce/ugeranfce.h"
#include "testsupport/leituraquefalha.h"
#include "ubalcora1.h"
#include "testsupport/prazoteste.h"
#include "testsupport/servidorhttp.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QThread>
#include <QTimer>
#include <atomic>

using namespace apoio;

namespace {

QColor cortexto(const QLabel *l)
{
    return l->palette().color(QPalette::WindowText);
}

// The postings still queued once the sender of a tick has had its time to send them.
int restamnafila()
{
    Dataset fila(&geral->conexao);
    const auto restam = [&] {
        fila.open(QStringLiteral("select count(*) from pendplat"));
        return fila.field(0).asInteger();
    };
    QElapsedTimer relogio;
    relogio.start();
    while (restam() > 0 && relogio.elapsed() < comfolga(10000))
        QTest::qWait(20);
    return restam();
}

// The internet check and the cashback platform on one loopback server.
void aponta(Caixa &caixa, const ServidorHttp &internet)
{
    caixa.inst.escreve("servicos.ini", "[SERVICOS]\r\ntesteinternet=" + internet.url("/") +
                                           "\r\nurlapizulpa=" + internet.url("") + "\r\n");
}

// A logged-in till whose pdv.ini names the MariaDB server; false without one.
bool comservidor(Caixa &caixa)
{
    return caixa.servidormysql("balcoramonitor", fixture("servidor.sql"));
}

// One tick of the synchronisation monitor, up to its line: its counts are read beside the
// screen and reach the form through the screen's loop.
void verifica(Tfbalcora &f)
{
    f.tempoverificacaoTimer();
    QElapsedTimer relogio;
    relogio.start();
    while (f.verificandosincronia() && relogio.elapsed() < comfolga(10000))
        QTest::qWait(10);
    ASSERT_FALSE(f.verificandosincronia());
}

TEST(Monitor, CountsWhatStillHasToTravelAndBlinksWhileSomethingDoes)
{
    Caixa caixa;
    if (!comservidor(caixa)) GTEST_SKIP() << "no MariaDB server for this run";
    auto f = abre();
    entra(*f);
    ASSERT_TRUE(f->logado);
    ASSERT_FALSE(geral->semtrafego);

    // The tick leaves its counts to a thread of their own: the screen goes on at once, and the
    // line changes when they are in.
    f->barratrafego->setText(QStringLiteral("antes"));
    f->tempoverificacaoTimer();
    EXPECT_TRUE(f->verificandosincronia());
    EXPECT_EQ(f->barratrafego->text(), "antes");
    QElapsedTimer relogio;
    relogio.start();
    while (f->verificandosincronia() && relogio.elapsed() < comfolga(10000))
        QTest::qWait(10);
    EXPECT_EQ(f->barratrafego->text(), "Sincronia: Sem pendências");
    EXPECT_EQ(cortexto(f->barratrafego), QColor(83, 83, 83));
    EXPECT_FALSE(f->Timerpiscapisca->isActive());
    EXPECT_TRUE(f->tempoverificacao->isActive());
    EXPECT_EQ(f->tempoverificacao->interval(), 8000);

    // Three sales the traffic program has not carried yet (a fourth already reached the
    // server), two commands to send and one received.
    caixa.local("insert into fec_saidas(numero,sinctrafego) values(1,'SIM');"
                "insert into fec_saidas(numero,sinctrafego,gravounoservidor) values(2,'SIM','NAO');"
                "insert into fec_saidas(numero,sinctrafego) values(3,'SIM');"
                "insert into fec_saidas(numero,sinctrafego,gravounoservidor) values(4,'SIM','SIM');"
                "insert into fec_saidas(numero) values(5)");
    for (const char *tipo : {"ENVIA", "ENVIA", "RECEBE"})
        ASSERT_TRUE(executatrafego("insert into envrec(tipo,comandos) values('" +
                                   QString::fromLatin1(tipo) + "','x')"));
    verifica(*f);
    EXPECT_EQ(f->barratrafego->text(),
              "5 envio(s) em aberto  1 Recebimento(s) do servidor em aberto");
    EXPECT_EQ(cortexto(f->barratrafego), QColor(255, 0, 0));
    EXPECT_TRUE(f->Timerpiscapisca->isActive());
    const bool visivel = f->barratrafego->isVisible();
    f->TimerpiscapiscaTimer();
    EXPECT_NE(f->barratrafego->isVisible(), visivel);

    // Customers registered while offline join the line.
    caixa.local("insert into clientes(codigo,nome,cpf) values(-1001,'ANA','529.982.247-25');"
                "insert into clientes(codigo,nome,cpf) values(-1002,'BIA','111.444.777-35')");
    verifica(*f);
    EXPECT_EQ(f->barratrafego->text(),
              "5 envio(s) em aberto  1 Recebimento(s) do servidor em aberto - 2 cliente(s) "
              "offline pendente(s) de sincronia");

    // Only customers left.
    caixa.local("update fec_saidas set gravounoservidor='SIM'");
    ASSERT_TRUE(executatrafego("delete from envrec"));
    verifica(*f);
    EXPECT_EQ(f->barratrafego->text(), "2 cliente(s) offline pendente(s) de sincronia");
    EXPECT_EQ(cortexto(f->barratrafego), QColor(255, 0, 0));
}

// The open sale's customer, registered while the server was away, follows the customer's move
// to the server: found by its temporary code, not by its name and document (typed another way
// on the sale than on the customer's row).
TEST(Monitor, TheOpenSalesOfflineCustomerFollowsItsMoveToTheServer)
{
    Caixa caixa;
    if (!comservidor(caixa)) GTEST_SKIP() << "no MariaDB server for this run";
    auto f = abre();
    entra(*f);
    ASSERT_TRUE(f->logado);
    for (const char *sql :
         {"create table clientes (codigo integer auto_increment primary key, dtcadastro date, "
          "codlojacadastro integer, tipocontribuinte integer, cliente_distribuidor integer, "
          "nome varchar(60), rg varchar(20), cpf varchar(14), dtnascimento date, email1 "
          "varchar(80), inscricao varchar(20), cnpj varchar(18), fonecontato varchar(20), "
          "foneresidencial varchar(20), fonemovel varchar(20), enderecor varchar(60), cidader "
          "varchar(40), bairror varchar(40), numeror varchar(10), ufr varchar(2), complementor "
          "varchar(40), cepr varchar(9), codcidader varchar(7)) auto_increment = 700",
          "create table receber (codigo integer primary key, cliente integer)",
          "create table saldocli (codigo integer primary key, cliente integer)",
          "create table extcliente (codigo integer primary key, cliente integer)",
          "create table fec_saidas (numero integer primary key, cliente integer)",
          "alter table fec_nota add cliente integer"})
        ASSERT_TRUE(gravaservidor(QString::fromLatin1(sql))) << sql;
    caixa.local("insert into clientes(codigo,nome,cpf) values(-1001004001,'ANA','529.982.247-25')");
    Tfbalcora1 tela;
    tela.codigocliente = QStringLiteral("-1001004001");
    tela.nomecliente = QStringLiteral("ANA");
    tela.cpfgeral = QStringLiteral("52998224725");
    verifica(*f);
    EXPECT_EQ(tela.codigocliente, "700");
    Dataset d(&geral->conexao);
    d.open(QStringLiteral("select codigo from clientes where nome='ANA'"));
    EXPECT_EQ(d.field(0).asString(), "700");
}

TEST(Monitor, WithoutPdvIniItRunsOnceAndNeverWritesTheLine)
{
    Caixa caixa;
    caixa.local("insert into fec_saidas(numero,sinctrafego) values(1,'SIM')");
    auto f = abre();
    entra(*f);
    ASSERT_TRUE(geral->semtrafego);
    EXPECT_TRUE(f->tempoverificacao->isActive());
    verifica(*f);
    EXPECT_TRUE(f->barratrafego->text().isEmpty());
    EXPECT_FALSE(f->tempoverificacao->isActive());
}

TEST(GuardaData, ANewDayEndsTheProgramUnlessANoteIsBeingIssued)
{
    Caixa caixa;
    auto f = abre();
    f->tempomeianoiteTimer(); // before a login there is nothing to guard
    EXPECT_FALSE(f->fechado());
    entra(*f);
    f->tempomeianoiteTimer();
    EXPECT_FALSE(f->fechado());

    geral->datahoje = QDate::currentDate().addDays(-1);
    {
        Tfgeranfce nota;
        nota.show(); // it may warn of the store's settings; the guard itself says nothing
        const size_t antes = caixa.roteiro.mensagens().size();
        f->tempomeianoiteTimer();
        EXPECT_FALSE(f->fechado());
        EXPECT_EQ(caixa.roteiro.mensagens().size(), antes);
    }
    f->tempomeianoiteTimer();
    EXPECT_TRUE(f->fechado());
    EXPECT_FALSE(f->tempomeianoite->isActive());
    ASSERT_FALSE(caixa.roteiro.mensagens().empty());
    EXPECT_EQ(caixa.roteiro.mensagens().back().texto,
              "A data do sistema mudou, vou sair! Favor entrar novamente em seguida");
    EXPECT_EQ(caixa.roteiro.mensagens().back().titulo, "Confirmação");
}

TEST(Enviador, AStoreWithoutThePlatformSwitchesTheSenderOff)
{
    Caixa caixa;
    auto f = abre();
    entra(*f);
    ASSERT_TRUE(f->tempopendplat->isActive());
    f->tempopendplatTimer();
    EXPECT_FALSE(f->tempopendplat->isActive());
}

// A platform row that could not be read is no store without the platform: the sender stays
// on for the next tick.
TEST(Enviador, APlatformThatCouldNotBeReadLeavesTheSenderOn)
{
    Caixa caixa;
    caixa.local("insert into plataformas(codigo,nome,cnpj,codloja) "
                "values(3,'ZULPA','11.222.333/0001-81',2)");
    auto f = abre();
    entra(*f);
    ASSERT_TRUE(f->tempopendplat->isActive());
    {
        LeituraQueFalha falha(QStringLiteral("from plataformas where nome"), 1);
        f->tempopendplatTimer();
        EXPECT_EQ(falha.falhas(), 1);
    }
    EXPECT_TRUE(f->tempopendplat->isActive());
    f->tempopendplat->stop();
}

TEST(Enviador, ATickNeverStartsASecondSenderAndLeavingStopsTheOneStillSending)
{
    Caixa caixa;
    caixa.local("insert into plataformas(codigo,nome,cnpj,codloja) "
                "values(3,'ZULPA','11.222.333/0001-81',1);"
                "insert into pendplat(id,codplataforma,nvenda,operacao,vrcompra,envia) "
                "values(1,3,10,'extornalancash',10,'SIM')");
    ServidorHttp internet;
    internet.responde("GET", "/", 200, "ok", "text/plain");
    // The platform takes a minute to answer.
    internet.responde("POST", "/trotas/extornalancash",
                      [&](const httplib::Request &, httplib::Response &res) {
                          internet.espera(60000);
                          res.set_content(R"({"codmensagem":2,"mensagem":"ok","detalhe":{}})",
                                          "application/json");
                      });
    aponta(caixa, internet);
    auto f = abre();
    entra(*f);
    const auto postagens = [&] {
        int n = 0;
        for (const auto &r : internet.recebidas())
            n += r.metodo == "POST";
        return n;
    };
    f->tempopendplatTimer();
    EXPECT_TRUE(f->tempopendplat->isActive());
    QElapsedTimer relogio;
    relogio.start();
    while (postagens() == 0 && relogio.elapsed() < 10000)
        QTest::qWait(20);
    ASSERT_EQ(postagens(), 1);
    // The sender of the last tick is still waiting: this tick leaves the postings to it.
    const TmensagemThread *enviando = f->enviador();
    ASSERT_NE(enviando, nullptr);
    f->tempopendplatTimer();
    EXPECT_EQ(f->enviador(), enviando);

    // Leaving the program does not wait for the platform.
    relogio.restart();
    f->close();
    EXPECT_LT(relogio.elapsed(), comfolga(3000));
    EXPECT_EQ(postagens(), 1);
    Dataset fila(&geral->conexao);
    fila.open(QStringLiteral("select count(*) from pendplat"));
    EXPECT_EQ(fila.field(0).asInteger(), 1);
}

TEST(Enviador, TheTickLeavesTheInternetCheckToTheSender)
{
    Caixa caixa;
    caixa.local("insert into plataformas(codigo,nome,cnpj,codloja) "
                "values(3,'ZULPA','11.222.333/0001-81',1);"
                "insert into pendplat(id,codplataforma,nvenda,operacao,vrcompra,envia) "
                "values(1,3,10,'extornalancash',10,'SIM')");
    // The check's host holds its answer until the test lets it go: asked on the screen's
    // thread, the tick would give up after the check's seconds and send nothing.
    std::atomic<bool> solta = false;
    ServidorHttp internet;
    internet.responde("GET", "/", [&](const httplib::Request &, httplib::Response &res) {
        while (!solta)
            QThread::msleep(10);
        res.set_content("ok", "text/plain");
    });
    internet.responde("POST", "/trotas/extornalancash", 200,
                      R"({"codmensagem":2,"mensagem":"ok","detalhe":{}})", "application/json");
    aponta(caixa, internet);
    auto f = abre();
    entra(*f);
    f->tempopendplatTimer();
    EXPECT_TRUE(f->tempopendplat->isActive());
    // only this tick's sender may post: the next tick's would find the check answered
    f->tempopendplat->stop();
    solta = true;
    EXPECT_EQ(restamnafila(), 0);
}

// Whether the store uses the platform is judged by its row's code, as the sale recording and
// the sale cancellation judge it when they queue the postings: a row without a CNPJ still has
// them sent.
TEST(Enviador, APlatformRowWithoutACnpjStillHasItsPostingsSent)
{
    Caixa caixa;
    caixa.local("insert into plataformas(codigo,nome,codloja) values(3,'ZULPA',1);"
                "insert into pendplat(id,codplataforma,nvenda,operacao,vrcompra,envia) "
                "values(1,3,10,'extornalancash',10,'SIM')");
    ServidorHttp internet;
    internet.responde("GET", "/", 200, "ok", "text/plain");
    internet.responde("POST", "/trotas/extornalancash", 200,
                      R"({"codmensagem":2,"mensagem":"ok","detalhe":{}})", "application/json");
    aponta(caixa, internet);
    auto f = abre();
    entra(*f);
    f->tempopendplatTimer();
    EXPECT_TRUE(f->tempopendplat->isActive());
    f->tempopendplat->stop();
    EXPECT_EQ(restamnafila(), 0);
}

TEST(Enviador, OfflineTheTickOnlyWaitsForTheNext)
{
    Caixa caixa;
    caixa.local("insert into plataformas(codigo,nome,cnpj,codloja) "
                "values(3,'ZULPA','11.222.333/0001-81',2)");
    auto f = abre();
    entra(*f);
    f->tempopendplatTimer();
    EXPECT_TRUE(f->tempopendplat->isActive());
    EXPECT_EQ(f->tempopendplat->interval(), 30000);
}

} // namespace
