#include "conexao.h"
#include "erros.h"
#include "gravacao.h"
#include "leituradireta.h"
#include "script.h"
#include "sqltext.h"
#include "testsupport/instalacao.h"
#include "testsupport/intermediariomysql.h"
#include "testsupport/roteiro.h"
#include "ugeral.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <functional>
#include <utility>
#include <vector>

namespace {

int conta(const QString &sql)
{
    Dataset d(&geral->conexao);
    d.open(sql);
    return d.field(0).asInteger();
}

} // namespace

TEST(Traducao, MySqlDialectRewritesOnlyTheLowerCaseFirebirdSpellings)
{
    InstalacaoTeste inst;
    const QString firebird = "select iif(x>0,1,0) as n, cast(v as numeric(15,2)), cast(w as integer), "
                             "cast(f as float), IIF(y,1,0) from t where p='c:\\duvela\\a' "
                             "order by trunc(z) descending";
    geral->tipobancodedados = 2;
    EXPECT_EQ(traduzsql(firebird).toStdString(),
              "select if(x>0,1,0) as n, cast(v as decimal(15,2)), cast(w as unsigned), "
              "cast(f as decimal(15,4)), IIF(y,1,0) from t where p='c:\\duvela\\a' "
              "order by truncate(z) desc");
    EXPECT_EQ(traduzsql("alter table t add v double precision, add w DOUBLE PRECISION").toStdString(),
              "alter table t add v decimal(15,4), add w DOUBLE PRECISION");
    EXPECT_EQ(traduzsql("order by a ascending").toStdString(), "order by a asc");
    geral->tipobancodedados = 1;
    EXPECT_EQ(traduzsql(firebird), firebird);
}

TEST(Gravabanco, CommitsAndFailsQuietly)
{
    InstalacaoTeste inst;
    MensageiroRoteiro roteiro;
    ASSERT_TRUE(gravabanco("create table t (x integer primary key)"));
    ASSERT_TRUE(gravabanco("insert into t values (1)"));
    EXPECT_FALSE(gravabanco("insert into t values (1)"));  // duplicate key
    EXPECT_FALSE(gravabanco("insert into nada values (1)"));
    EXPECT_EQ(conta("select count(*) from t"), 1);
    EXPECT_TRUE(roteiro.mensagens().empty());
    EXPECT_FALSE(QFile::exists(inst.arquivo("logerros.txt")));
}

TEST(Gravabanco, FirebirdNeverReceivesMySqlText)
{
    InstalacaoTeste inst;
    ASSERT_TRUE(gravabanco("create table t (x integer, p varchar(40))"));
    geral->conexao.conecta();
    geral->tipobancodedados = 2; // a form pointing shared queries at a MySQL server
    ASSERT_TRUE(gravabanco("insert into t values (iif(1>0,7,0), 'c:\\duvela')"));
    geral->tipobancodedados = 1;
    Dataset d(&geral->conexao);
    d.open("select x, p from t");
    EXPECT_EQ(d["x"].asInteger(), 7);
    EXPECT_EQ(d["p"].asString(), "c:\\duvela");
}

TEST(Gravacaodebloco, AllOrNothingWithOneWarning)
{
    InstalacaoTeste inst;
    MensageiroRoteiro roteiro;
    ASSERT_TRUE(gravabanco("create table t (x integer primary key)"));
    EXPECT_FALSE(gravacaodebloco("insert into t values (1);\ninsert into t values (2);\n"
                                 "insert into t values (1);\ninsert into t values (3);"));
    EXPECT_EQ(conta("select count(*) from t"), 0);
    ASSERT_EQ(roteiro.mensagens().size(), 1u);
    EXPECT_TRUE(roteiro.mensagens()[0].texto.startsWith("Erro na função gravação de bloco: "));
    EXPECT_GT(roteiro.mensagens()[0].texto.size(), QString("Erro na função gravação de bloco: ").size());

    EXPECT_TRUE(gravacaodebloco("insert into t values (1);\ninsert into t values (2);"));
    EXPECT_EQ(conta("select count(*) from t"), 2);
    EXPECT_EQ(roteiro.mensagens().size(), 1u);
}

TEST(Gravacaodebloco, TriggerBodiesAreNotSplit)
{
    InstalacaoTeste inst;
    MensageiroRoteiro roteiro;
    ASSERT_TRUE(gravabanco("create table t (x integer, y integer)"));
    ASSERT_TRUE(gravacaodebloco("create trigger t_bi for t active before insert position 0 as\n"
                                "begin\n  if (new.y is null) then new.y = 2;\n"
                                "  new.x = new.x + 1; /* ; */ -- ;\nend"));
    ASSERT_TRUE(gravacaodebloco("insert into t (x) values (4);"));
    Dataset d(&geral->conexao);
    d.open("select x, y from t");
    EXPECT_EQ(d["x"].asInteger(), 5);
    EXPECT_EQ(d["y"].asInteger(), 2);
    EXPECT_TRUE(roteiro.mensagens().empty());
}

TEST(Gravacao, HookSeesEveryStatementBeforeItRuns)
{
    InstalacaoTeste inst;
    ASSERT_TRUE(gravabanco("create table t (x integer not null primary key, y varchar(5))"));
    QStringList vistos;
    defineganchogravacao([&](const QString &sql) { vistos << sql; });
    EXPECT_TRUE(gravacaodebloco("insert into t values (1, 'a');insert into t values (2, 'b')"));
    // a dataset's posts and deletes write too
    Dataset d(&geral->conexao);
    d.open("select x, y from t order by x");
    d.append();
    d.setField("x", 3);
    d.post();
    d.first();
    d.edit();
    d.setField("y", "c");
    d.post();
    d.deleteRow();
    defineganchogravacao({});
    EXPECT_EQ(vistos, QStringList({"insert into t values (1, 'a')", "insert into t values (2, 'b')",
                                   "insert into t (X) values (3)", "update t set Y='c' where X=1",
                                   "delete from t where X=1"}));
}

// A writer is a unit of work of its own: called while its caller holds a transaction open on
// the connection, it refuses instead of joining it (its commit would be the caller's), runs
// nothing and says why in the error log; the caller's transaction goes on untouched.
TEST(Gravacao, AWriterNeverRunsInsideItsCallersTransaction)
{
    InstalacaoTeste inst;
    MensageiroRoteiro roteiro;
    ASSERT_TRUE(gravabanco("create table t (x integer)"));
    TConexao &c = geral->conexao;
    c.iniciaTransacao();
    c.executa("insert into t values (1)");
    EXPECT_THROW(c.iniciaTransacao(), ErroBanco);

    EXPECT_FALSE(gravabanco("insert into t values (2)"));
    EXPECT_TRUE(ultimafalhagravacao().startsWith("Transação já aberta na conexão conexao"))
        << ultimafalhagravacao().toStdString();
    EXPECT_FALSE(gravacaodebloco("insert into t values (3);insert into t values (4);"));
    ASSERT_EQ(roteiro.textos().size(), 1u);
    EXPECT_TRUE(roteiro.textos()[0].startsWith("Erro na função gravação de bloco: Transação já"));
    // a line for each attempt of each writer
    QFile log(inst.arquivo("logerros.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(log.readAll()).count("Gravação recusada: Transação já aberta"), 4);

    // still the caller's: what it wrote is there until it says otherwise, and nothing else is
    ASSERT_TRUE(c.emTransacao());
    EXPECT_EQ(conta("select count(*) from t"), 1);
    c.rollback();
    EXPECT_EQ(conta("select count(*) from t"), 0);
    EXPECT_TRUE(gravabanco("insert into t values (5)"));
    EXPECT_EQ(conta("select count(*) from t"), 1);
}

TEST(Executascript, WritesToTheFiscalDatabaseNeverTheMainOne)
{
    InstalacaoTeste inst({.notas = true, .vazio = true});
    ASSERT_TRUE(gravabanco("create table lojas (codigo integer, nfepastaremota varchar(200))"));
    ASSERT_TRUE(gravabanco("insert into lojas values (1, 'banco')"));
    geral->clientlojas.open("select * from lojas");
    EXPECT_TRUE(executascript("create table notas (chave varchar(44))"));
    EXPECT_TRUE(executascript("insert into notas values ('123')"));
    EXPECT_FALSE(gravabanco("insert into notas values ('x')")); // not in the main database
    Dataset d(&geral->notas);
    d.open("select count(*) from notas");
    EXPECT_EQ(d.field(0).asInteger(), 1);
}

TEST(Executascript, MissingFiscalDatabaseFailsWithoutTouchingTheMainOne)
{
    InstalacaoTeste inst({.vazio = true});
    ASSERT_TRUE(gravabanco("create table lojas (codigo integer, nfepastaremota varchar(200))"));
    ASSERT_TRUE(gravabanco("insert into lojas values (1, '')"));
    geral->clientlojas.open("select * from lojas");
    EXPECT_FALSE(executascript("create table notas (chave varchar(44))"));
    EXPECT_TRUE(gravabanco("create table notas (chave varchar(44))")); // still free in the main one
}

TEST(Executatrafego, WritesToTheTrafficDatabase)
{
    InstalacaoTeste inst({.trafego = true, .vazio = true});
    EXPECT_TRUE(executatrafego("create table envrec (comandos varchar(500))"));
    geral->tipobancodedados = 2;
    EXPECT_TRUE(executatrafego("insert into envrec values ('c:\\duvela')"));
    Dataset d(&geral->trafego);
    d.open("select comandos from envrec");
    EXPECT_EQ(d["comandos"].asString(), "c:\\duvela"); // never translated
}

TEST(Dividescript, StatementBoundaries)
{
    struct Caso { QString script; QStringList esperado; };
    const Caso casos[] = {
        {"a;b; ;c", {"a", "b", "c"}},
        {"insert into t values ('x;y');b", {"insert into t values ('x;y')", "b"}},
        {"insert into t values ('it''s;');b", {"insert into t values ('it''s;')", "b"}},
        {"create procedure p as begin x=1; begin y=2; end end;z",
         {"create procedure p as begin x=1; begin y=2; end end", "z"}},
        {"select case when a then 1 end from t;b", {"select case when a then 1 end from t", "b"}},
        {"create trigger t before insert on x for each row begin if a then set b=1; end if; end;c",
         {"create trigger t before insert on x for each row begin if a then set b=1; end if; end", "c"}},
        {"SET TERM ^ ;\ncreate procedure p as begin x=1; end^\nSET TERM ; ^\nz;w",
         {"create procedure p as begin x=1; end", "z", "w"}},
        {"a -- c;d\n;b /* e;f */", {"a -- c;d", "b /* e;f */"}},
    };
    for (const auto &c : casos) EXPECT_EQ(dividescript(c.script), c.esperado) << c.script.toStdString();
}

namespace {

// The server connection on another database of the installation folder.
void servidorfirebird(const InstalacaoTeste &inst)
{
    ASSERT_TRUE(QFile::copy(InstalacaoTeste::modelo("s.fdb"), inst.arquivo("servidor.fdb")));
    QFile::setPermissions(inst.arquivo("servidor.fdb"), QFile::ReadOwner | QFile::WriteOwner);
    geral->conexao.conecta();
    const auto parametros = geral->conexao.params();
    geral->pdv.beforeConnect = [parametros](TConexao &c) {
        c.limpaParams();
        for (auto it = parametros.cbegin(); it != parametros.cend(); ++it)
            c.setParam(it.key(), it.value());
        c.setParam("Database", "c:\\duvela\\servidor.fdb");
    };
}

int contaservidor(const QString &sql)
{
    Dataset d(&geral->pdv);
    d.open(sql);
    return d.field(0).asInteger();
}

// Claims a row and writes beside it, as a till claiming a pre-sale or settling a title does:
// the second claim changes nothing and takes its companion statement back with it.
void reivindicaduasvezes()
{
    ASSERT_TRUE(gravaservidor("create table r (n integer, dono varchar(10))"));
    ASSERT_TRUE(gravaservidor("create table ao_lado (n integer)"));
    ASSERT_TRUE(gravaservidor("insert into r values (1, '')"));
    const QList<InstrucaoContada> reivindica{
        {"update r set dono='EU' where n=1 and dono<>'EU'", 1},
        {"insert into ao_lado values (1)"},
    };
    QList<int> linhas;
    EXPECT_TRUE(gravaservidorcontando(reivindica, &linhas));
    EXPECT_EQ(linhas, (QList<int>{1, 1}));
    EXPECT_FALSE(gravaservidorcontando(reivindica, &linhas));
    EXPECT_TRUE(linhasdiferentes());
    EXPECT_EQ(linhas, QList<int>{0});
    EXPECT_TRUE(ultimafalhagravacao().contains("alterou 0 registro(s), esperava 1"));
    EXPECT_EQ(contaservidor("select count(*) from ao_lado"), 1);
    EXPECT_FALSE(gravaservidorcontando({{"insert into nada values (1)"}}));
    EXPECT_FALSE(linhasdiferentes());
}

} // namespace

TEST(Gravaservidorcontando, ASecondClaimChangesNothingAndTakesItsCompanionBack)
{
    InstalacaoTeste inst;
    MensageiroRoteiro roteiro;
    servidorfirebird(inst);
    reivindicaduasvezes();
    EXPECT_TRUE(roteiro.mensagens().empty());
}

TEST(Gravaservidorcontando, ASecondClaimChangesNothingOnMySql)
{
    if (!ServidorMysql::disponivel()) GTEST_SKIP() << "no MariaDB server for this run";
    InstalacaoTeste inst;
    const BancoMysqlTeste banco("gravaservidorcontando");
    MensageiroRoteiro roteiro;
    ServidorMysql::doAmbiente().aponta(geral->pdv, banco.nome);
    reivindicaduasvezes();
}

// The writers that hand their failure back: written, the result carries no text; refused, it
// carries the database's, the same the kept failure tells.
TEST(Gravacao, AWriterHandsItsFailureBackInItsResult)
{
    InstalacaoTeste inst;
    MensageiroRoteiro roteiro;
    servidorfirebird(inst);
    ASSERT_TRUE(gravabanco("create table t (x integer primary key)"));
    ASSERT_TRUE(gravaservidor("create table t (x integer primary key)"));
    using Escritor = std::function<ResultadoGravacao(const QString &)>;
    const std::vector<std::pair<const char *, Escritor>> escritores{
        {"gravabanco", [](const QString &sql) { return gravabanco(sql); }},
        {"gravabancojunto", [](const QString &sql) { return gravabancojunto(sql, QStringList{}); }},
        {"gravacaodeblocosemaviso",
         [](const QString &sql) { return gravacaodeblocosemaviso(sql + ";"); }},
        {"gravaservidor", [](const QString &sql) { return gravaservidor(sql); }},
    };
    int valor = 0;
    for (const auto &[nome, grava] : escritores) {
        SCOPED_TRACE(nome);
        const QString sql = "insert into t values (" + QString::number(++valor) + ")";
        const ResultadoGravacao gravou = grava(sql);
        EXPECT_TRUE(gravou);
        EXPECT_TRUE(gravou.falha().isEmpty());
        const ResultadoGravacao repetido = grava(sql); // duplicate key
        EXPECT_FALSE(repetido);
        EXPECT_FALSE(repetido.falha().isEmpty());
        EXPECT_EQ(repetido.falha(), ultimafalhagravacao());
    }
    EXPECT_TRUE(roteiro.mensagens().empty());
}

// A commit the server took while its answer was lost on the way (the connection dropped right
// after it): a plain write is not run again, and told as one that may have gone; a row with a
// unique number is looked for first, found, and taken as written. Either way the server holds
// each row once.
TEST(Gravaservidor, AWriteWhoseCommitsAnswerWasLostIsNotRunAgain)
{
    if (!ServidorMysql::disponivel()) GTEST_SKIP() << "no MariaDB server for this run";
    InstalacaoTeste inst;
    const BancoMysqlTeste banco("gravaservidorperdida");
    MensageiroRoteiro roteiro;
    ServidorMysql s = ServidorMysql::doAmbiente();
    IntermediarioMysql rede(s.host, s.porta);
    s.porta = rede.porta();
    s.aponta(geral->pdv, banco.nome);
    ASSERT_TRUE(gravaservidor("create table m (numerounico varchar(32), valor integer)"));

    rede.perdeconfirmacao(QStringLiteral("values ('A'"));
    EXPECT_FALSE(gravaservidor("insert into m values ('A', 25)"));
    EXPECT_TRUE(confirmacaoservidorperdida());
    EXPECT_EQ(rede.perdidas(), 1);
    EXPECT_EQ(contaservidor("select count(*) from m where numerounico='A'"), 1);

    rede.perdeconfirmacao(QStringLiteral("values ('B'"));
    EXPECT_TRUE(gravaservidorunico("insert into m values ('B', 25)",
                                   "select count(*) from m where numerounico='B'"));
    EXPECT_EQ(rede.perdidas(), 2);
    EXPECT_EQ(contaservidor("select count(*) from m where numerounico='B'"), 1);
    // a failure before the commit wrote nothing, and has no doubt about it
    EXPECT_FALSE(gravaservidor("insert into nada values (1)"));
    EXPECT_FALSE(confirmacaoservidorperdida());
    EXPECT_TRUE(roteiro.mensagens().empty());
}

// A unit of work that reads and decides: a statement it may lose is lost alone, one it needs
// takes the whole back, and a row another transaction holds makes it wait its turn.
TEST(Gravaemtransacao, PassesOverWhatMayFailAndTakesEverythingBackForWhatMayNot)
{
    InstalacaoTeste inst;
    MensageiroRoteiro roteiro;
    ASSERT_TRUE(gravabanco("create table t (x integer primary key)"));
    ASSERT_TRUE(gravabanco("insert into t values (1)"));
    int vezes = 0;
    const auto trabalho = [&](bool exigefalha) {
        return [&vezes, exigefalha](TransacaoGravacao &t) {
            ++vezes;
            // it sees what it wrote
            t.exige("insert into t values (2)");
            Dataset d(&geral->conexao);
            d.open("select count(*) from t");
            EXPECT_EQ(d.field(0).asInteger(), 2);
            EXPECT_FALSE(t.tenta("insert into t values (1)")); // a duplicate: passed over
            t.exige("insert into t values (3)");
            if (exigefalha) t.exige("insert into nada values (1)");
            return true;
        };
    };
    EXPECT_FALSE(gravaemtransacao(trabalho(true)));
    EXPECT_FALSE(ultimafalhagravacao().isEmpty());
    EXPECT_EQ(conta("select count(*) from t"), 1);
    EXPECT_TRUE(gravaemtransacao(trabalho(false)));
    EXPECT_EQ(conta("select count(*) from t where x in (1,2,3)"), 3);
    // the work that gives up by itself leaves nothing and no failure
    EXPECT_FALSE(gravaemtransacao([](TransacaoGravacao &t) {
        t.exige("delete from t");
        return false;
    }));
    EXPECT_TRUE(ultimafalhagravacao().isEmpty());
    EXPECT_EQ(conta("select count(*) from t"), 3);
    EXPECT_EQ(vezes, 2);
    EXPECT_TRUE(roteiro.mensagens().empty());

    // a row another connection holds is no failure to pass over: the whole waits for it, and
    // fails when the wait runs out
    const PrazosConexao prazos = prazosconexao();
    defineprazosconexao({prazos.conexao, 1});
    TConexao outra("outra");
    outra.beforeConnect = geral->conexao.beforeConnect;
    outra.iniciaTransacao();
    outra.executa("update t set x=x where x=1");
    const auto muda = [](TransacaoGravacao &t) {
        // the lock conflict fails the whole whatever tenta answers
        (void)t.tenta("update t set x=10 where x=1");
        t.exige("insert into t values (4)");
        return true;
    };
    EXPECT_FALSE(gravaemtransacao(muda));
    EXPECT_TRUE(conflitobloqueio(ultimafalhagravacao())) << ultimafalhagravacao().toStdString();
    EXPECT_EQ(conta("select count(*) from t"), 3);
    outra.commit();
    EXPECT_TRUE(gravaemtransacao(muda));
    EXPECT_EQ(conta("select count(*) from t where x in (4,10)"), 2);
    defineprazosconexao(prazos);
}

// A MySQL connection runs one statement per call, whichever road the text takes: a text with a
// second statement fails whole, prepared or not, and the second never runs; one statement
// ended by its semicolon runs. A backslash in a literal stays itself on every writer and
// reader that escapes for the connection's engine.
TEST(Gravacao, AMySqlConnectionRunsOneStatementPerCall)
{
    if (!ServidorMysql::disponivel()) GTEST_SKIP() << "no MariaDB server for this run";
    InstalacaoTeste inst;
    const BancoMysqlTeste banco("umainstrucao");
    MensageiroRoteiro roteiro;
    ServidorMysql::doAmbiente().aponta(geral->pdv, banco.nome);
    ASSERT_TRUE(gravaservidor("create table vitima (x integer, t varchar(20))"));
    ASSERT_TRUE(gravaservidor("insert into vitima values (1, " + quoted("c:\\duvela") + ")"));
    const auto linhas = [] {
        Dataset d(&geral->pdv);
        abretraduzido(d, "select count(*) from vitima where x=1 and t=" + quoted("c:\\duvela"));
        return d.field(0).asInteger();
    };
    ASSERT_EQ(linhas(), 1);
    struct Caminho
    {
        const char *nome;
        std::function<void(const QString &)> roda;
    };
    const Caminho caminhos[] = {
        {"Dataset::open", [](const QString &sql) { Dataset(&geral->pdv).open(sql); }},
        {"abretraduzido", [](const QString &sql) {
             Dataset d(&geral->pdv);
             abretraduzido(d, sql);
         }},
        {"abresomenteleitura", [](const QString &sql) {
             Dataset d(&geral->pdv);
             abresomenteleitura(d, sql);
         }},
        {"percorresomenteleitura", [](const QString &sql) {
             percorresomenteleitura(
                 &geral->pdv, sql, [](const QStringList &, const std::vector<QMetaType> &) {},
                 [](const std::vector<QVariant> &) {});
         }},
        {"TConexao::executa", [](const QString &sql) { geral->pdv.executa(sql); }},
        {"TConexao::executa, preparada", [](const QString &sql) {
             geral->pdv.executa(sql + " and 1=?", {1});
         }},
        {"gravaservidor", [](const QString &sql) {
             if (!gravaservidor(sql)) throw ErroBanco(ultimafalhagravacao());
         }},
        // the count of a long list runs on a copy of its connection
        {"copia da conexao", [](const QString &sql) {
             bool rodou = false;
             {
                 QSqlDatabase copia =
                     QSqlDatabase::cloneDatabase(geral->pdv.banco().connectionName(), "copia");
                 if (copia.open() && umainstrucaoporchamada(copia)) {
                     QSqlQuery q(copia);
                     rodou = q.exec(sql);
                 }
                 copia.close();
             }
             QSqlDatabase::removeDatabase("copia");
             if (!rodou) throw ErroBanco("recusada");
         }},
    };
    for (const Caminho &c : caminhos) {
        SCOPED_TRACE(c.nome);
        for (const char *texto : {"select 1 from vitima where 1=1; delete from vitima where 1=1",
                                  "update vitima set x=2 where 1=1; delete from vitima where 1=1",
                                  "select 1 from vitima where 1=1; delete from vitima; #"}) {
            SCOPED_TRACE(texto);
            EXPECT_ANY_THROW(c.roda(QString::fromLatin1(texto)));
            EXPECT_EQ(linhas(), 1);
        }
    }
    // one statement, its semicolon kept, runs on each road that reads
    Dataset d(&geral->pdv);
    d.open("select count(*) from vitima;");
    EXPECT_EQ(d.field(0).asInteger(), 1);
    EXPECT_NO_THROW(abresomenteleitura(d, "select count(*) from vitima where x=1;"));
    EXPECT_EQ(d.field(0).asInteger(), 1);
    abretraduzido(d, "select count(*) from vitima where t=" + quoted("c:\\duvela"));
    EXPECT_EQ(d.field(0).asInteger(), 1);
    EXPECT_TRUE(roteiro.mensagens().empty());
}

// A text read from outside stands for itself in a read's literal on a MySQL connection, the
// main one as the server's, whoever wrote the read: a name with a backslash is found, and one
// that would close its literal early finds nothing and deletes nothing.
TEST(Leitura, ATextReadStandsForItselfOnAMySqlConnection)
{
    if (!ServidorMysql::disponivel()) GTEST_SKIP() << "no MariaDB server for this run";
    InstalacaoTeste inst;
    const BancoMysqlTeste banco("leituratexto");
    ServidorMysql::doAmbiente().aponta(geral->conexao, banco.nome);
    ServidorMysql::doAmbiente().aponta(geral->pdv, banco.nome);
    geral->tipobancodedados = 2;
    MensageiroRoteiro roteiro;
    const QStringList nomes{"D'AVILA", "D\\'AVILA", "\\", "A\\B"};
    ASSERT_TRUE(gravabanco("create table nomes (nome varchar(40))"));
    for (const QString &n : nomes)
        ASSERT_TRUE(gravabanco("insert into nomes values (" + quoted(n) + ")"));
    // each text finds its own row, as the engine read it back, or none
    const auto achados = [](Dataset &d) {
        QStringList r;
        for (d.first(); !d.eof(); d.next())
            r << d.field(0).asString();
        return r;
    };
    const QStringList probes{"ZZZ\\'; delete from nomes; #", "ZZZ\\' or 1=1 or nome='"};
    for (TConexao *c : {&geral->conexao, &geral->pdv}) {
        SCOPED_TRACE(c->nome().toStdString());
        for (const QString &texto : nomes + probes) {
            SCOPED_TRACE(texto.toStdString());
            const QStringList esperados = nomes.contains(texto) ? QStringList{texto} : QStringList{};
            Dataset d(c);
            EXPECT_NO_THROW(d.open("select nome from nomes where nome=" + quoted(texto)));
            EXPECT_EQ(achados(d), esperados);
            EXPECT_NO_THROW(abretraduzido(d, "select nome from nomes where nome like " +
                                                 padraolike({}, texto, {})));
            EXPECT_EQ(achados(d), esperados);
            EXPECT_NO_THROW(abrecomvalores(d, "select nome from nomes where nome=?", {texto}));
            EXPECT_EQ(achados(d), esperados);
        }
    }
    Dataset d(&geral->conexao);
    d.open("select count(*) from nomes");
    EXPECT_EQ(d.field(0).asInteger(), nomes.size());
    EXPECT_TRUE(roteiro.mensagens().empty());
}
