#include "criabanco.h"
#include "erros.h"
#include "formularioinicial.h"
#include "gravacao.h"
#include "leituradireta.h"
#include "pausa.h"
#include "testsupport/instalacao.h"
#include "testsupport/prazoteste.h"
#include "testsupport/roteiro.h"
#include "ugeral.h"

#include "testsupport/servidorhttp.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QWidget>
#include <QElapsedTimer>
#include <QSqlDriver>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cstring>
#include <future>
#include <gtest/gtest.h>
#include <ibase.h>
#include <thread>

namespace {

// The till's start-up form as far as the shared data module looks at it.
struct FormularioFalso : FormularioInicial
{
    FormularioFalso() { fbalcora = this; }
    ~FormularioFalso() override { fbalcora = nullptr; }
    QString serialdisco() const override { return "0A1B2C3D"; }
};

// Counts the turns of the screen's thread while it lives: a wait that freezes the screen
// leaves it at none.
struct Tela
{
    int pintou = 0;
    QTimer relogio;
    Tela()
    {
        relogio.setInterval(20);
        QObject::connect(&relogio, &QTimer::timeout, [this] { ++pintou; });
        relogio.start();
    }
    void para() { relogio.stop(); }
};

} // namespace

TEST(Tgeral, Creation)
{
    InstalacaoTeste inst;
    EXPECT_EQ(geral->codigogeraldaloja, 1);
    EXPECT_EQ(geral->datahoje, QDate::currentDate());
    EXPECT_EQ(geral->tipoconexaopdv, 1);
    EXPECT_TRUE(geral->urlapitvenda.isEmpty());
    EXPECT_EQ(pastatef, "c:\\TEF_DIAL\\");
    EXPECT_TRUE(geral->urlapignota.isEmpty()); // no service is configured by default
    EXPECT_FALSE(geral->conexao.conectado());  // connections open on first use
    geral->ajustaescala(768);
    EXPECT_EQ(geral->percentualajustetela, 98);
    EXPECT_EQ(geral->percentualescalatela, 110);
    geral->ajustaescala(1080);
    EXPECT_EQ(geral->percentualajustetela, 100);
    EXPECT_EQ(geral->percentualescalatela, 100);
}

TEST(Tgeral, CreationReadsTheMachineFiles)
{
    struct Caso { QString pdvini; int tipoconexaopdv; QString urlapitvenda; };
    const Caso casos[] = {
        {"servidor:/dados/duvel.fdb", 1, ""},
        {"( )[x]\r\nhttp://127.0.0.1:8080", 1, "http://127.0.0.1:8080/TVendas"},
        {"(ABC)[x]\r\n  \r\n", 2, ""},
    };
    for (const auto &c : casos) {
        InstalacaoTeste inst({.criaGeral = false});
        inst.escreve("pdv.ini", c.pdvini);
        inst.escreve("servicos.ini", "[SERVICOS]\r\nurlapignota=http://127.0.0.1:9\r\n");
        inst.escreve("pastatef.txt", "c:\\TEF_FALTA\\");
        criageral();
        EXPECT_EQ(geral->tipoconexaopdv, c.tipoconexaopdv) << c.pdvini.toStdString();
        EXPECT_EQ(geral->urlapitvenda, c.urlapitvenda) << c.pdvini.toStdString();
        EXPECT_EQ(geral->urlapignota, "http://127.0.0.1:9/trotas/");
        EXPECT_EQ(pastatef, "c:\\TEF_DIAL\\");
    }
}

TEST(Conexoes, ServerConnectionFromEachFormOfPdvIni)
{
    FormularioFalso inicio;
    struct Caso
    {
        QString nome;
        std::function<QString()> linha;
        QMap<QString, QString> esperado;
        QString tipodoservidor;
    };
    const QString adm = senhaadministrador();
    const std::vector<Caso> casos = {
        {"plain firebird path", [] { return QString("srv:/dados/duvel.fdb"); },
         {{"DriverID", "FB"}, {"Database", "srv:/dados/duvel.fdb"}, {"Password", adm}, {"User_name", "SYSDBA"}},
         "firebird"},
        {"enciphered firebird path",
         [] { return cifra("srv:/dados/duvel.fdb") + " {" + cifra("segredo") + "}"; },
         {{"DriverID", "FB"}, {"Database", "srv:/dados/duvel.fdb"}, {"Password", "segredo"}},
         "firebird"},
        {"mysql", [] {
             return "|" + cifra("loja") + "|(" + cifra(" 127.0.0.1 ") + ")[" + cifra("central") + "]{" +
                    cifra("pw") + "}#" + cifra("3399") + "#";
         },
         {{"DriverID", "MySQL"}, {"Server", "127.0.0.1"}, {"Database", "central"}, {"User_name", "loja"},
          {"Password", "pw"}, {"Port", "3399"}},
         "mysql"},
        {"mysql without port", [] { return "(" + cifra("h") + ")[" + cifra("d") + "]##"; },
         {{"DriverID", "MySQL"}, {"Port", "3306"}, {"Server", "h"}}, "mysql"},
        {"blank server marks", [] { return QString("( ) c:\\duvela\\duvel.fdb"); },
         {{"DriverID", "FB"}, {"Database", "( ) c:\\duvela\\duvel.fdb"}}, "firebird"},
    };
    for (const auto &c : casos) {
        InstalacaoTeste inst;
        const QString linha = c.linha();
        inst.escreve("pdv.ini", linha + "\r\n");
        TConexao alvo("pdv");
        geral->pdvBeforeConnect(alvo);
        for (auto it = c.esperado.cbegin(); it != c.esperado.cend(); ++it)
            EXPECT_EQ(alvo.param(it.key()), it.value()) << c.nome.toStdString() << " " << it.key().toStdString();
        EXPECT_EQ(geral->tipodoservidor, c.tipodoservidor) << c.nome.toStdString();
        if (c.tipodoservidor == "firebird")
            EXPECT_EQ(geral->cripto.CriptoHexToText(geral->apontamento), linha);
        else
            EXPECT_EQ(geral->apontamento, linha);
    }
}

TEST(Conexoes, WithoutPdvIniTheServerIsTheLocalDatabase)
{
    FormularioFalso inicio;
    InstalacaoTeste inst({.vazio = true});
    ASSERT_TRUE(gravabanco("create table lojas (codigo integer, cnpj varchar(18))"));
    ASSERT_TRUE(gravaservidor("insert into lojas values (1, '12345678000195')"));
    QString cnpj;
    cnpjloja(cnpj);
    EXPECT_EQ(cnpj, "12345678000195");
    EXPECT_EQ(geral->pdv.param("Database"), "c:\\duvela\\duvel.fdb");
    EXPECT_TRUE(geral->linhapdv);
}

TEST(Conexoes, MainConnection)
{
    FormularioFalso inicio;
    {
        InstalacaoTeste inst;
        geral->conexao.conecta();
        EXPECT_EQ(geral->tipofrente, 1);
        EXPECT_EQ(geral->tipobancodedados, 1);
        EXPECT_FALSE(geral->conexaofrentecaixaemrede);
    }
    {
        InstalacaoTeste inst;
        const QString rede = inst.arquivo("rede/caixa1.fdb");
        criabancofirebird(rede);
        inst.escreve("caixa.ini", "  " + rede + "  \r\n");
        ASSERT_TRUE(gravabanco("create table t (x integer)"));
        EXPECT_TRUE(geral->conexaofrentecaixaemrede);
        EXPECT_EQ(geral->conexao.param("Database"), rede);
    }
    {
        InstalacaoTeste inst;
        inst.escreve("caixa.ini", "\r\n");
        try {
            geral->conexao.conecta();
            FAIL() << "an empty caixa.ini must not open the local database";
        } catch (const ErroBanco &e) {
            EXPECT_EQ(e.mensagem(), "O arquivo caixa.ini não informa o caminho do banco de dados");
        }
        EXPECT_FALSE(gravabanco("create table t (x integer)"));
    }
}

// A till that has worked on a networked database and finds its caixa.ini gone is refused, as
// an empty one is, rather than opening the local file; until the mark it keeps is removed, as a
// till that leaves the network does. A new installation has no mark and opens the local file.
TEST(Conexoes, AMissingCaixaIniOnATillThatWorkedOnTheNetworkIsRefused)
{
    FormularioFalso inicio;
    InstalacaoTeste inst;
    const QString rede = inst.arquivo("rede/caixa1.fdb");
    criabancofirebird(rede);
    inst.escreve("caixa.ini", rede + "\r\n");
    geral->conexao.conecta();
    EXPECT_EQ(geral->conexao.param("Database"), rede);
    geral->conexao.desconecta();

    QFile::remove(inst.arquivo("caixa.ini"));
    try {
        geral->conexao.conecta();
        FAIL() << "a deleted caixa.ini must not open the local database";
    } catch (const ErroBanco &e) {
        EXPECT_TRUE(e.mensagem().startsWith("O arquivo caixa.ini não foi encontrado, mas este "
                                            "caixa trabalha com o banco de dados em rede " +
                                            rede))
            << e.mensagem().toStdString();
        EXPECT_TRUE(e.mensagem().contains("caixarede.txt"));
    }
    EXPECT_FALSE(gravabanco("create table t (x integer)"));

    QFile::remove(inst.arquivo("caixarede.txt"));
    geral->conexao.conecta();
    EXPECT_EQ(geral->conexao.param("Database"), "c:\\DUVELA\\duvel.fdb");
}

TEST(Conexoes, FiscalXmlDatabase)
{
    struct Caso { QString nfepastaremota; QString banco; QString senha; };
    const Caso casos[] = {
        {"banco", "c:\\duvela\\notas.fdb", senhaadministrador()},
        {"S3", "c:\\duvela\\notas.fdb", senhaadministrador()},
        {"", "c:\\duvela\\s.fdb", senhaadministrador()},
        {"srv:/x/duvel.fdb", "srv:/x/duvel.fdb", senhaadministrador()},
        {"@cifrado", "srv:/x/notas.fdb", "pw"},
    };
    for (const auto &c : casos) {
        InstalacaoTeste inst({.vazio = true});
        ASSERT_TRUE(gravabanco("create table lojas (codigo integer, nfepastaremota varchar(400))"));
        QString valor = c.nfepastaremota;
        if (valor == "@cifrado") valor = cifra("srv:/x/duvel.fdb") + " {" + cifra("pw") + "}";
        ASSERT_TRUE(gravabanco("insert into lojas values (1, '" + valor + "')"));
        geral->clientlojas.open("select * from lojas");
        TConexao alvo("notas");
        geral->notasBeforeConnect(alvo);
        EXPECT_EQ(alvo.param("Database"), c.banco) << c.nfepastaremota.toStdString();
        EXPECT_EQ(alvo.param("Password"), c.senha) << c.nfepastaremota.toStdString();
    }
}

TEST(Conexoes, SmallRoutines)
{
    InstalacaoTeste inst({.vazio = true});
    MensageiroRoteiro roteiro;
    QString cnpj = "x";
    cnpjloja(cnpj); // no table lojas
    EXPECT_EQ(cnpj, "");
    EXPECT_TRUE(roteiro.mensagens().empty());

    geral->conexao.conecta();
    EXPECT_TRUE(testaconexao(geral->conexao));
    // a connection not opened yet is tried with what its handler gives it: the local database
    EXPECT_FALSE(geral->pdv.conectado());
    EXPECT_TRUE(testaconexao(geral->pdv));
    EXPECT_FALSE(geral->pdv.conectado());
    // a local database answers at once: no wait is shown for it
    EXPECT_TRUE(roteiro.aguardes().empty());
    TConexao quebrada("quebrada");
    quebrada.setParam("DriverID", "FB");
    quebrada.setParam("Database", "c:\\duvela\\naoexiste.fdb");
    EXPECT_FALSE(testaconexao(quebrada));

    QString nome = "antes";
    nomeconexao(geral->sqldiversos3, nome);
    EXPECT_EQ(nome, "pdv");
    Dataset solta;
    nomeconexao(solta, nome);
    EXPECT_EQ(nome, "pdv");

    geral->clientclientes.open("select 1 as x from rdb$database");
    fechatabelas();
    EXPECT_FALSE(geral->clientclientes.active());
}

TEST(Conexoes, MySqlServerThroughPdvIni)
{
    if (!ServidorMysql::disponivel()) GTEST_SKIP() << "no MariaDB server for this run";
    const ServidorMysql s = ServidorMysql::doAmbiente();
    const BancoMysqlTeste banco("pdvini");
    s.criabanco(banco.nome);
    FormularioFalso inicio;
    InstalacaoTeste inst;
    inst.escreve("pdv.ini", "(" + cifra(s.host) + ")[" + cifra(banco.nome) + "]|" +
                                cifra(s.usuario) + "|{" + cifra(s.senha) + "}#" +
                                cifra(QString::number(s.porta)) + "#\r\n");
    ASSERT_TRUE(gravaservidor("create table ENVREC (numero integer auto_increment primary key, p varchar(40))"));
    geral->tipobancodedados = 2;
    // The words are never translated, but the literal arrives as written: the writer doubles
    // its backslash for MySQL, which reads one as an escape.
    ASSERT_TRUE(gravaservidor("insert into envrec (numero, p) values (null, 'a\\b')"));
    Dataset d(&geral->pdv);
    d.open("select numero, p from envrec");
    EXPECT_EQ(d["numero"].asInteger(), 1);
    EXPECT_EQ(d["p"].asString(), "a\\b");
    EXPECT_TRUE(geral->pdv.ehMySql());
}

TEST(Conexoes, MySqlMainConnectionGetsTranslatedText)
{
    if (!ServidorMysql::disponivel()) GTEST_SKIP() << "no MariaDB server for this run";
    InstalacaoTeste inst;
    const BancoMysqlTeste banco("principal");
    ServidorMysql::doAmbiente().aponta(geral->conexao, banco.nome);
    geral->tipobancodedados = 2;
    ASSERT_TRUE(gravabanco("create table t (x integer, v double precision, w DOUBLE PRECISION, p varchar(30))"));
    ASSERT_TRUE(gravabanco("insert into t values (iif(1>0,5,0), 1.5, 2.5, 'c:\\duvela')"));
    Dataset d(&geral->conexao);
    d.open("select x, v, p from t");
    EXPECT_EQ(d["x"].asInteger(), 5);
    EXPECT_EQ(d["v"].asMoney(), Money::fromRaw(15000));
    EXPECT_EQ(d["p"].asString(), "c:\\duvela");
    d.open(
        "select lower(column_name) as c, lower(column_type) as t from information_schema.columns "
        "where table_schema=database() and table_name='t' order by ordinal_position");
    QStringList tipos;
    for (d.first(); !d.eof(); d.next()) tipos << d["c"].asString() + " " + d["t"].asString();
    EXPECT_EQ(tipos, QStringList({"x int(11)", "v decimal(15,4)", "w double", "p varchar(30)"}));
}

// The till works on a MySQL server whose table names take either case, whatever the server's
// own sql_mode: its sessions set theirs (and check each setting), so that a server installed
// with its own default runs the till's statements as the tests' server does. Their mode is
// strict, with backslashes as escapes: a text longer than its column is refused with the
// server's words, never cut. A server that tells table names apart (Linux's default) is
// refused at the connect, by the trial and at the login, with a text that says what to set.
TEST(Conexoes, TheTillWorksOnAMySqlServerWhoseTableNamesTakeEitherCase)
{
    if (!ServidorMysql::existe()) GTEST_SKIP() << "no MariaDB server for this run";
    InstalacaoTeste inst;
    MensageiroRoteiro roteiro;
    const ServidorMysql s = ServidorMysql::doAmbiente();
    const BancoMysqlTeste banco("configuracao");
    s.criabanco(banco.nome);
    s.usa(geral->pdv, banco.nome);
    if (ServidorMysql::diferencianomes()) {
        const QString recusa = QStringLiteral(
            "O servidor MySQL diferencia maiúsculas de minúsculas nos nomes das tabelas: "
            "configure lower_case_table_names=1 na seção [mysqld] do servidor (antes de criar "
            "os bancos)");
        try {
            geral->pdv.conecta();
            ADD_FAILURE() << "the till took a server that tells table names apart";
        } catch (const ErroBanco &e) {
            EXPECT_EQ(e.mensagem(), recusa);
        }
        EXPECT_TRUE(servidorrecusado(recusa));
        EXPECT_FALSE(gravaservidor("create table FCAIXA (x integer)"));
        EXPECT_EQ(ultimafalhagravacao(), recusa);
        return;
    }
    ASSERT_TRUE(gravaservidor("create table FCAIXA (x integer auto_increment primary key)"));
    ASSERT_TRUE(gravaservidor("insert into fcaixa values (null)"))
        << ultimafalhagravacao().toStdString();
    Dataset d(&geral->pdv);
    d.open("select count(*) as n, @@session.sql_mode as modo, "
           "@@session.innodb_lock_wait_timeout as espera, @@session.character_set_client as "
           "conjunto from Fcaixa");
    EXPECT_EQ(d["n"].asInteger(), 1);
    EXPECT_EQ(d["modo"].asString(), "STRICT_ALL_TABLES");
    EXPECT_EQ(d["espera"].asInteger(), prazosconexao().bloqueio);
    EXPECT_EQ(d["conjunto"].asString(), "utf8mb4");

    // a customer's CEP as the forms write it, into a server column one character short
    ASSERT_TRUE(gravaservidor("create table clientes (codigo integer, cepr varchar(9))"));
    EXPECT_FALSE(gravaservidor("insert into clientes values (1, '69.000-123')"));
    EXPECT_TRUE(ultimafalhagravacao().contains("Data too long for column 'cepr'"))
        << ultimafalhagravacao().toStdString();
    d.open("select count(*) as n from clientes");
    EXPECT_EQ(d["n"].asInteger(), 0);
}

// ---- bounded waits ----

// A server that takes the connection and never answers fails the connect at the limit of the
// connection's "ConnectTimeout", on either engine, with a text that names the server. Opened
// on the screen's thread, the connect asks the server beside it first: the screen keeps
// painting and counting the seconds, and the open fails with the very text the connect gives
// on a thread of its own, where it opens as it comes.
TEST(Conexoes, AServerThatNeverAnswersFailsTheConnectAtItsLimit)
{
    InstalacaoTeste inst;
    ServidorMudo mudo;
    struct Caso
    {
        const char *nome;
        QMap<QString, QString> params;
    } casos[] = {
        {"firebird", {{"DriverID", "FB"}, {"Database", QString("127.0.0.1/%1:/srv/duvel.fdb").arg(mudo.porta())}}},
        {"mysql", {{"DriverID", "MySQL"}, {"Server", "127.0.0.1"}, {"Port", QString::number(mudo.porta())}}},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        MensageiroRoteiro roteiro;
        TConexao c("mudo");
        for (auto it = caso.params.cbegin(); it != caso.params.cend(); ++it) c.setParam(it.key(), it.value());
        c.setParam("User_name", "SYSDBA");
        c.setParam("ConnectTimeout", "1");
        Tela tela;
        const auto falha = [&c] {
            try {
                c.conecta();
                ADD_FAILURE() << "connected to a server that never answers";
            } catch (const ErroBanco &e) {
                return e.mensagem();
            }
            return QString();
        };
        QElapsedTimer relogio;
        relogio.start();
        const QString natela = falha();
        EXPECT_LT(relogio.elapsed(), comfolga(3000));
        tela.para();
        EXPECT_GT(tela.pintou, 0);
        const auto &vistos = roteiro.aguardes();
        EXPECT_NE(std::find(vistos.begin(), vistos.end(), "Aguardando o servidor... 0 s"),
                  vistos.end());
        EXPECT_FALSE(c.conectado());
        if (QString(caso.nome) == "firebird") {
            EXPECT_EQ(natela, "O servidor 127.0.0.1 não respondeu em 1 s");
        }
        QString aolado;
        std::thread([&] { aolado = falha(); }).join();
        EXPECT_FALSE(natela.isEmpty());
        EXPECT_EQ(natela, aolado);
    }
    // a server that is not there at all is the client library's own quick failure
    TConexao fechado("fechado");
    fechado.setParam("DriverID", "FB");
    fechado.setParam("Database", QString("127.0.0.1/%1:/srv/duvel.fdb").arg(ServidorHttp::portaFechada()));
    fechado.setParam("ConnectTimeout", "1");
    try {
        fechado.conecta();
        ADD_FAILURE();
    } catch (const ErroBanco &e) {
        EXPECT_FALSE(e.mensagem().contains("não respondeu")) << e.mensagem().toStdString();
    }
}

// A MySQL server that answers, then stops answering in the middle of a statement, fails that
// statement at the connection's read limit like any other failure, where the client library
// would wait for it without end. The connection, dead after it, opens again at its next use;
// a transaction the lost server took with it is not committed as if it had lived.
TEST(Conexoes, AMySqlServerSilentInTheMiddleOfAStatementFailsItAtTheReadLimit)
{
    if (!ServidorMysql::disponivel()) GTEST_SKIP() << "no MariaDB server for this run";
    InstalacaoTeste inst;
    const ServidorMysql s = ServidorMysql::doAmbiente();
    const BancoMysqlTeste banco("leitura");
    s.criabanco(banco.nome);
    RepasseSilencioso repasse(s.host, s.porta);
    defineprazosconexao({.conexao = 30, .bloqueio = 5, .leitura = 1});
    TConexao c("servidor");
    c.setParam("DriverID", "MySQL");
    c.setParam("Server", "127.0.0.1");
    c.setParam("Port", QString::number(repasse.porta()));
    c.setParam("Database", banco.nome);
    c.setParam("User_name", s.usuario);
    c.setParam("Password", s.senha);
    // a live server is opened on the screen's thread right after its check, and works
    c.executa("create table t (x integer)");
    c.executa("insert into t values (7)");
    Dataset d(&c);
    d.open("select x from t");
    EXPECT_EQ(d["x"].asInteger(), 7);
    d.close();

    repasse.silencia();
    QElapsedTimer relogio;
    relogio.start();
    EXPECT_THROW(c.executa("insert into t values (8)"), ErroBanco);
    EXPECT_LT(relogio.elapsed(), comfolga(1000));

    repasse.fala();
    c.executa("insert into t values (9)");
    c.iniciaTransacao();
    c.executa("insert into t values (10)");
    repasse.silencia();
    EXPECT_THROW(c.executa("insert into t values (11)"), ErroBanco);
    repasse.fala();
    EXPECT_THROW(c.executa("insert into t values (12)"), ErroBanco);
    EXPECT_THROW(c.commit(), ErroBanco);
    c.rollback();
    EXPECT_FALSE(c.emTransacao());
    QStringList valores;
    for (d.open("select x from t order by x"); !d.eof(); d.next())
        valores << d["x"].asString();
    EXPECT_EQ(valores, QStringList({"7", "9"}));
    defineprazosconexao({});
}

// Whether the server answers is asked beside the screen: a server that takes the connection
// and never answers keeps the till painting and counting the seconds until the connect's limit,
// and the answer is no.
TEST(Conexoes, TheServerCheckWaitsBesideTheScreen)
{
    InstalacaoTeste inst;
    MensageiroRoteiro roteiro;
    ServidorMudo mudo;
    TConexao c("pdv");
    c.setParam("DriverID", "FB");
    c.setParam("Database", QString("127.0.0.1/%1:/srv/duvel.fdb").arg(mudo.porta()));
    c.setParam("User_name", "SYSDBA");
    c.setParam("ConnectTimeout", "1");
    Tela tela;
    EXPECT_FALSE(testaconexao(c));
    EXPECT_GT(tela.pintou, 0);
    EXPECT_FALSE(c.conectado());
    const auto &vistos = roteiro.aguardes();
    EXPECT_NE(std::find(vistos.begin(), vistos.end(), "Aguardando o servidor... 0 s"),
              vistos.end());
}

// A statement that works longer than the lock limit, waiting on nobody, runs to its end: the
// limit is for waiting on a held row. So on a busy machine (every core kept busy beside it):
// an update over a large catalogue on a slow disk, and a procedure that only computes and so
// touches no page at all, each working past the limit.
TEST(Conexoes, AChangeThatWorksLongerThanTheLockLimitIsNotCancelled)
{
    InstalacaoTeste inst;
    defineprazosconexao({.conexao = 30, .bloqueio = 1});
    ASSERT_TRUE(gravabanco("create table f (x integer)"));
    std::atomic<bool> parar{false};
    std::vector<std::thread> carga;
    for (unsigned i = 0; i < std::max(2u, std::thread::hardware_concurrency()); ++i)
        carga.emplace_back([&parar] {
            volatile unsigned long n = 0;
            while (!parar)
                n = n + 1;
        });
    const QString ate = QStringLiteral(
        "while (datediff(millisecond from t to cast('NOW' as timestamp)) < 2500) do ");
    for (const QString &trabalho : {QStringLiteral("insert into f values (1);"),
                                    QStringLiteral("i = i + 1;")}) {
        SCOPED_TRACE(trabalho.toStdString());
        QElapsedTimer relogio;
        relogio.start();
        EXPECT_TRUE(gravabanco("execute block as declare variable t timestamp; declare variable "
                               "i integer = 0; begin t = cast('NOW' as timestamp); " +
                               ate + trabalho + " end"))
            << ultimafalhagravacao().toStdString();
        // well past the lock limit (the engine's clock counts in whole milliseconds, ours may
        // read a hair under its 2.5 s)
        EXPECT_GE(relogio.elapsed(), 2000);
    }
    parar = true;
    for (std::thread &t : carga)
        t.join();
    defineprazosconexao({});
}

// A server found unreachable by its trial is not tried again at each item that would ask it:
// for a minute of the till's clock its trial, and a connect, fail at once with the same text,
// with no wait shown and no connection made. A connection to it that opens (on a thread of its
// own, as the cashback sender's) ends that, and so does the minute.
TEST(Conexoes, AServerFoundSilentIsTriedOncePerOutage)
{
    if (!ServidorMysql::disponivel()) GTEST_SKIP() << "no MariaDB server for this run";
    InstalacaoTeste inst;
    MensageiroRoteiro roteiro;
    const ServidorMysql s = ServidorMysql::doAmbiente();
    const BancoMysqlTeste banco("surto");
    s.criabanco(banco.nome);
    RepasseSilencioso repasse(s.host, s.porta);
    TConexao c("pdv");
    c.setParam("DriverID", "MySQL");
    c.setParam("Server", "127.0.0.1");
    c.setParam("Port", QString::number(repasse.porta()));
    c.setParam("Database", banco.nome);
    c.setParam("User_name", s.usuario);
    c.setParam("Password", s.senha);
    c.setParam("ConnectTimeout", "1");
    const auto abreaolado = [&c] {
        bool abriu = false;
        std::thread([&] {
            TConexao t("aolado");
            for (auto it = c.params().cbegin(); it != c.params().cend(); ++it)
                t.setParam(it.key(), it.value());
            try {
                t.conecta();
                abriu = true;
            } catch (const ErroBanco &) {
            }
        }).join();
        return abriu;
    };

    repasse.silencia();
    EXPECT_FALSE(testaconexao(c));
    const int aceitas = repasse.aceitas();
    const size_t esperas = roteiro.aguardes().size();
    EXPECT_GE(aceitas, 1);
    QString falha;
    for (int item = 0; item < 3; ++item)
        EXPECT_FALSE(testaconexao(c));
    try {
        c.conecta();
        ADD_FAILURE() << "opened a server that was found silent";
    } catch (const ErroBanco &e) {
        falha = e.mensagem();
    }
    EXPECT_FALSE(falha.isEmpty());
    EXPECT_EQ(repasse.aceitas(), aceitas);
    EXPECT_EQ(roteiro.aguardes().size(), esperas);

    // the server is back: still taken as gone until a connection to it opens
    repasse.fala();
    EXPECT_FALSE(testaconexao(c));
    EXPECT_EQ(repasse.aceitas(), aceitas);
    ASSERT_TRUE(abreaolado());
    EXPECT_TRUE(testaconexao(c));

    // gone again, and back: the trial after a minute of the till's clock finds it
    repasse.silencia();
    EXPECT_FALSE(testaconexao(c));
    repasse.fala();
    EXPECT_FALSE(testaconexao(c));
    defineaceleracao(1000);
    pausa(60000);
    const bool depoisdominuto = testaconexao(c);
    defineaceleracao(1);
    EXPECT_TRUE(depoisdominuto);
}

namespace {

// The server's connection of the shared data module on a fresh database of the test server,
// with a table t holding one row.
void servidorcomtabela(const ServidorMysql &s, const QString &banco)
{
    s.aponta(geral->pdv, banco);
    ASSERT_TRUE(gravaservidor("create table t (x integer)"));
    ASSERT_TRUE(gravaservidor("insert into t values (1)"));
}

QStringList valoresdet()
{
    QStringList valores;
    Dataset d(&geral->pdv);
    for (d.open("select x from t order by x"); !d.eof(); d.next())
        valores << d["x"].asString();
    return valores;
}

// Once the calls given up have let their threads go (the held table let go), what they gave up
// is nowhere.
void esperalinhaslivres()
{
    QElapsedTimer relogio;
    relogio.start();
    while (fiosdeconexaovivos() > 0 && relogio.elapsed() < comfolga(5000))
        QThread::msleep(10);
    EXPECT_EQ(fiosdeconexaovivos(), 0);
}

} // namespace

// A table another session holds (an ALTER from another till's repair run, a backup's lock)
// keeps the server's statements waiting: each call waits beside the screen, which keeps
// painting and counting the seconds, and ends at its deadline (the read limit), a read as a
// failed read and a change as a failed change that is never made later. A call of several
// statements has one deadline for them all: once it ended, what it still asks for fails at once
// with the same reason, with no wait of its own.
TEST(Conexoes, AServerCallOnAHeldTableWaitsBesideTheScreenWithinItsDeadline)
{
    if (!ServidorMysql::disponivel()) GTEST_SKIP() << "no MariaDB server for this run";
    const ServidorMysql s = ServidorMysql::doAmbiente();
    const BancoMysqlTeste banco("presa");
    InstalacaoTeste inst;
    servidorcomtabela(s, banco.nome);
    defineprazosconexao({.conexao = 30, .bloqueio = 5, .leitura = 2});
    MensageiroRoteiro roteiro;
    const QString silencio = QStringLiteral("O servidor 127.0.0.1 não respondeu em 2 s");
    {
        TabelaPresa presa(s, banco.nome, "t");
        Tela tela;
        // what the screen runs meanwhile (a timer's read) fails at once rather than waiting
        // behind the call in a wait of its own
        QString aolado;
        QTimer::singleShot(1000, [&aolado] {
            try {
                Dataset outra(&geral->pdv);
                outra.open("select 1");
            } catch (const ErroBanco &e) {
                aolado = e.mensagem();
            }
        });
        qint64 inicio = relogiotill();
        Dataset d(&geral->pdv);
        try {
            d.open("select x from t");
            ADD_FAILURE() << "read a held table";
        } catch (const ErroBanco &e) {
            EXPECT_EQ(e.mensagem(), silencio);
        }
        EXPECT_EQ(aolado, "A conexão com o servidor está ocupada com outra consulta desta estação");
        EXPECT_GE(relogiotill() - inicio, 2000);
        EXPECT_LT(relogiotill() - inicio, comfolga(2000));
        inicio = relogiotill();
        EXPECT_FALSE(gravaservidor("insert into t values (2)"));
        EXPECT_EQ(ultimafalhagravacao(), silencio + ": nada foi gravado nele");
        EXPECT_GE(relogiotill() - inicio, 2000);
        EXPECT_LT(relogiotill() - inicio, comfolga(2000));
        tela.para();
        EXPECT_GT(tela.pintou, 0);
        const auto &vistos = roteiro.aguardes();
        EXPECT_NE(std::find(vistos.begin(), vistos.end(), "Aguardando o servidor... 1 s"),
                  vistos.end());

        // one call, one deadline
        inicio = relogiotill();
        {
            ChamadaServidor chamada(2000);
            EXPECT_THROW(d.open("select x from t"), ErroBanco);
            const size_t esperas = roteiro.aguardes().size();
            EXPECT_FALSE(gravaservidor("insert into t values (3)"));
            EXPECT_EQ(ultimafalhagravacao(), silencio);
            try {
                d.open("select 1");
                ADD_FAILURE() << "read after the call ended";
            } catch (const ErroBanco &e) {
                EXPECT_EQ(e.mensagem(), silencio);
            }
            EXPECT_EQ(roteiro.aguardes().size(), esperas);
        }
        EXPECT_LT(relogiotill() - inicio, comfolga(2000));
    }
    esperalinhaslivres();
    // the next call opens the connection again, and finds only what was written
    EXPECT_EQ(valoresdet(), QStringList({"1"}));
    defineprazosconexao({});
}

// The customer synchronisation's server and the mobile sales' are waited as the back office's
// is: a read of a held table waits beside the screen, which keeps painting, and fails at its
// deadline.
TEST(Conexoes, TheSynchronisationAndMobileServersAreWaitedBesideTheScreenToo)
{
    if (!ServidorMysql::disponivel()) GTEST_SKIP() << "no MariaDB server for this run";
    const ServidorMysql s = ServidorMysql::doAmbiente();
    const BancoMysqlTeste banco("outrosservidores");
    InstalacaoTeste inst;
    servidorcomtabela(s, banco.nome);
    defineprazosconexao({.conexao = 30, .bloqueio = 5, .leitura = 2});
    MensageiroRoteiro roteiro;
    for (TConexao *c : {&geral->conexaosincronizador, &geral->conectamobile}) {
        SCOPED_TRACE(c->nome().toStdString());
        s.usa(*c, banco.nome);
        {
            TabelaPresa presa(s, banco.nome, "t");
            Tela tela;
            const qint64 inicio = relogiotill();
            Dataset d(c);
            EXPECT_THROW(d.open("select x from t"), ErroBanco);
            EXPECT_LT(relogiotill() - inicio, comfolga(2000));
            tela.para();
            EXPECT_GT(tela.pintou, 0);
        }
        c->desconecta();
    }
    geral->pdv.desconecta();
    esperalinhaslivres();
    defineprazosconexao({});
}

// Esc leaves a call to the server: a read at once, a change once the operator confirms (what
// the change had not committed is never made); a change whose question is answered no goes on
// waiting to its end.
TEST(Conexoes, EscLeavesAServerCallAReadAtOnceAChangeOnceConfirmed)
{
    if (!ServidorMysql::disponivel()) GTEST_SKIP() << "no MariaDB server for this run";
    const ServidorMysql s = ServidorMysql::doAmbiente();
    const BancoMysqlTeste banco("esc");
    InstalacaoTeste inst;
    servidorcomtabela(s, banco.nome);
    defineprazosconexao({.conexao = 30, .bloqueio = 5, .leitura = 60});
    MensageiroRoteiro roteiro;
    QWidget janela;
    janela.show();
    janela.activateWindow();
    const auto esc = [&janela] {
        QTimer::singleShot(500, &janela, [&janela] {
            QCoreApplication::postEvent(
                &janela, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        });
    };
    const QString interrompida = QStringLiteral("A espera pelo servidor foi interrompida");
    {
        TabelaPresa presa(s, banco.nome, "t");
        qint64 inicio = relogiotill();
        esc();
        Dataset d(&geral->pdv);
        try {
            d.open("select x from t");
            ADD_FAILURE() << "read a held table";
        } catch (const ErroBanco &e) {
            EXPECT_EQ(e.mensagem(), interrompida);
        }
        EXPECT_TRUE(roteiro.textos().empty());
        EXPECT_LT(relogiotill() - inicio, 60000);

        inicio = relogiotill();
        roteiro.responde(true);
        esc();
        EXPECT_FALSE(gravaservidor("insert into t values (2)"));
        EXPECT_EQ(ultimafalhagravacao(), interrompida + ": nada foi gravado nele");
        EXPECT_EQ(roteiro.textos(), std::vector<QString>({"Desistir de esperar pelo servidor?"}));
        EXPECT_LT(relogiotill() - inicio, 60000);

        // no: the change waits on, and is made once the table is let go
        roteiro.responde(false);
        esc();
        QTimer::singleShot(1500, &janela, [&presa] { presa.solta(); });
        EXPECT_TRUE(gravaservidor("insert into t values (3)")) << ultimafalhagravacao().toStdString();
        EXPECT_EQ(roteiro.respostasPendentes(), 0);
    }
    geral->pdv.desconecta();
    esperalinhaslivres();
    EXPECT_EQ(valoresdet(), QStringList({"1", "3"}));
    defineprazosconexao({});
}

// A commit the engine refuses (the unique index it builds only then finds repeated keys) takes
// the transaction back: its change is gone, the rows it changed are free for another station
// at once, and the connection still detaches.
TEST(Conexoes, ACommitTheEngineRefusesTakesTheTransactionBack)
{
    InstalacaoTeste inst;
    defineprazosconexao({.conexao = 30, .bloqueio = 1});
    ASSERT_TRUE(gravabanco("create table f (x integer)"));
    ASSERT_TRUE(gravabanco("insert into f values (1)"));
    ASSERT_TRUE(gravabanco("insert into f values (1)"));
    TConexao &c = geral->conexao;
    c.iniciaTransacao();
    c.executa("update f set x=3");
    c.executa("create unique index f_x on f (x)");
    EXPECT_THROW(c.commit(), ErroBanco);
    c.rollback();
    TConexao outra("outra");
    for (auto it = c.params().cbegin(); it != c.params().cend(); ++it)
        outra.setParam(it.key(), it.value());
    EXPECT_NO_THROW(outra.executa("update f set x=x+1"));
    Dataset d(&outra);
    d.open("select list(x) from f");
    EXPECT_EQ(d.field(0).asString(), "2,2");
    d.close();
    outra.desconecta();
    QSqlDatabase db = c.banco();
    isc_db_handle h = 0;
    std::memcpy(&h, db.driver()->handle().constData(), sizeof h);
    c.desconecta();
    // the library's handle of a detached database is gone: asking of it fails
    ISC_STATUS_ARRAY status{};
    const char pedido[] = {isc_info_end};
    char resposta[16];
    EXPECT_NE(isc_database_info(status, &h, sizeof pedido, pedido, sizeof resposta, resposta), 0);
    defineprazosconexao({});
}

// A row another connection holds (changed and not committed) makes a change wait at most the
// lock limit, then fail as a lock conflict the writers recognise; once the row is free the same
// change goes through. The repair run's statements wait as long as it takes.
TEST(Conexoes, AChangeWaitsForAHeldRowAtMostTheLockLimit)
{
    InstalacaoTeste inst;
    defineprazosconexao({.conexao = 30, .bloqueio = 1});
    ASSERT_TRUE(gravabanco("create table f (x integer)"));
    ASSERT_TRUE(gravabanco("insert into f values (1)"));
    TConexao outra("outra");
    for (auto it = geral->conexao.params().cbegin(); it != geral->conexao.params().cend(); ++it)
        outra.setParam(it.key(), it.value());
    outra.iniciaTransacao();
    outra.executa("update f set x=2");

    QElapsedTimer relogio;
    relogio.start();
    EXPECT_FALSE(gravabanco("update f set x=3"));
    EXPECT_LT(relogio.elapsed(), comfolga(2500));
    EXPECT_GE(relogio.elapsed(), 900);
    EXPECT_TRUE(conflitobloqueio(ultimafalhagravacao())) << ultimafalhagravacao().toStdString();
    EXPECT_TRUE(ultimafalhagravacao().startsWith("O registro está em uso por outra estação"))
        << ultimafalhagravacao().toStdString();

    outra.commit();
    EXPECT_TRUE(gravabanco("update f set x=4"));
    // the next statement is not hit by a late cancel
    EXPECT_TRUE(gravabanco("update f set x=5"));
    Dataset d(&geral->conexao);
    d.open("select x from f");
    EXPECT_EQ(d["x"].asInteger(), 5);

    // without a limit the change waits for the other to finish (a connection of its own
    // thread, as every connection belongs to the thread that opened it)
    const auto parametros = geral->conexao.params();
    std::promise<void> segura;
    std::thread termina([&] {
        TConexao propria("propria");
        for (auto it = parametros.cbegin(); it != parametros.cend(); ++it)
            propria.setParam(it.key(), it.value());
        propria.iniciaTransacao();
        propria.executa("update f set x=6");
        segura.set_value();
        QThread::msleep(1500);
        propria.commit();
    });
    segura.get_future().wait();
    {
        const SemPrazoBloqueio semprazo;
        relogio.restart();
        // Its outcome is not what is measured.
        (void)gravabanco("update f set x=7");
        EXPECT_GE(relogio.elapsed(), 1400);
    }
    termina.join();
    defineprazosconexao({});
}


// A Firebird attachment the engine ended (an administrator's cancel, the database shut down,
// a server gone from the network) fails the statement that meets it, and the next use opens
// the connection again: a read through the client library, a write, and a transaction, which
// fails to its end and is let go by its rollback. Before, every statement failed until the till
// was started again.
TEST(Conexoes, AFirebirdAttachmentTheEngineEndedIsOpenedAgainAtTheNextUse)
{
    InstalacaoTeste inst;
    ASSERT_TRUE(gravabanco("create table f (x integer)"));
    ASSERT_TRUE(gravabanco("insert into f values (1)"));
    TConexao administrador("administrador");
    for (auto it = geral->conexao.params().cbegin(); it != geral->conexao.params().cend(); ++it)
        administrador.setParam(it.key(), it.value());
    const auto encerra = [&] {
        administrador.executa(
            "delete from mon$attachments where mon$attachment_id<>current_connection");
    };
    const auto le = [] {
        Dataset d(&geral->conexao);
        abrecomvalores(d, "select x from f where x>=?", {"0"});
        return d["x"].asInteger();
    };
    ASSERT_EQ(le(), 1);

    encerra();
    try {
        le();
        FAIL() << "the read of an ended attachment must fail";
    } catch (const ErroBanco &e) {
        EXPECT_TRUE(e.mensagem().contains("connection shutdown")) << e.what();
    }
    EXPECT_EQ(le(), 1);

    // the writer's second try finds the connection opened again
    encerra();
    EXPECT_TRUE(gravabanco("update f set x=3")) << ultimafalhagravacao().toStdString();
    EXPECT_EQ(le(), 3);

    geral->conexao.iniciaTransacao();
    geral->conexao.executa("update f set x=4");
    encerra();
    EXPECT_THROW(geral->conexao.executa("update f set x=5"), ErroBanco);
    // the transaction stays its owner's until it ends it
    EXPECT_THROW(geral->conexao.commit(), ErroBanco);
    geral->conexao.rollback();
    EXPECT_EQ(le(), 3);
    EXPECT_TRUE(gravabanco("update f set x=6"));
    EXPECT_EQ(le(), 6);
}

// The user's reports read through the client library as well: a read that meets an attachment
// the engine ended fails, and the next one opens the connection again, rather than failing
// once more before the till reconnects.
TEST(Conexoes, AUsersReportThatMeetsAnEndedAttachmentLetsTheNextOneReconnect)
{
    InstalacaoTeste inst;
    ASSERT_TRUE(gravabanco("create table f (x integer)"));
    ASSERT_TRUE(gravabanco("insert into f values (1)"));
    TConexao administrador("administrador");
    for (auto it = geral->conexao.params().cbegin(); it != geral->conexao.params().cend(); ++it)
        administrador.setParam(it.key(), it.value());
    const auto encerra = [&] {
        administrador.executa(
            "delete from mon$attachments where mon$attachment_id<>current_connection");
    };
    const std::function<int()> leituras[] = {
        [] {
            Dataset d(&geral->conexao);
            abresomenteleitura(d, "select x from f");
            return d["x"].asInteger();
        },
        [] {
            int x = 0;
            percorresomenteleitura(
                &geral->conexao, "select x from f",
                [](const QStringList &, const std::vector<QMetaType> &) {},
                [&x](const std::vector<QVariant> &linha) { x = linha[0].toInt(); });
            return x;
        },
    };
    for (const auto &le : leituras) {
        ASSERT_EQ(le(), 1);
        encerra();
        EXPECT_THROW(le(), ErroBanco);
        EXPECT_EQ(le(), 1);
    }
}

// A rollback the engine fails (its attachment ended under it) lets the connection go: no
// transaction of the driver's is left for a later statement to join, and the next use opens
// the connection again.
TEST(Conexoes, ARollbackThatFailsLetsTheConnectionGo)
{
    InstalacaoTeste inst;
    ASSERT_TRUE(gravabanco("create table f (x integer)"));
    ASSERT_TRUE(gravabanco("insert into f values (1)"));
    TConexao administrador("administrador");
    for (auto it = geral->conexao.params().cbegin(); it != geral->conexao.params().cend(); ++it)
        administrador.setParam(it.key(), it.value());
    geral->conexao.iniciaTransacao();
    geral->conexao.executa("update f set x=2");
    administrador.executa(
        "delete from mon$attachments where mon$attachment_id<>current_connection");
    geral->conexao.rollback();
    EXPECT_FALSE(geral->conexao.emTransacao());
    Dataset d(&geral->conexao);
    d.open("select x from f");
    EXPECT_EQ(d["x"].asInteger(), 1);
}
