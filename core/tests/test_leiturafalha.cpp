#include "conexao.h"
#include "dataset.h"
#include "erros.h"
#include "gravacao.h"
#include "leituradireta.h"
#include "sqltext.h"
#include "testsupport/instalacao.h"
#include "testsupport/leituraquefalha.h"
#include "ugeral.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <gtest/gtest.h>
#include <thread>

namespace {

// A table whose texts read as numbers until one is not: `select cast(v as integer)` then fails
// at that row, after the statement started well.
void tabela(const QStringList &valores)
{
    ASSERT_TRUE(gravabanco("create table n (k integer, v varchar(20))"));
    for (int i = 0; i < valores.size(); ++i)
        ASSERT_TRUE(gravabanco(QStringLiteral("insert into n values (%1, %2)")
                                   .arg(i + 1)
                                   .arg(quoted(valores[i]))));
}

// The message of the ErroBanco `ler` raises; empty when it raises none.
template<class F> QString falha(F &&ler)
{
    try {
        ler();
    } catch (const ErroBanco &e) {
        return e.mensagem();
    }
    return {};
}

} // namespace

// A row the engine fails to give ends the read as an error on every road of a read, and
// leaves the dataset closed: the read loop, the look-ahead of a row set, the rows a row set
// passes over, the direct read and the ordinary way it falls back to. The highest code of a
// catalogue with one code too long for a number never reads as "no products".
TEST(LeituraFalha, ARowTheEngineFailsRaisesOnEveryRoad)
{
    InstalacaoTeste inst;
    ASSERT_NO_FATAL_FAILURE(tabela({"1", "99999999999"}));
    Dataset d(&geral->conexao);
    const QString maximo = "select max(cast(v as integer)) as m from n";
    EXPECT_FALSE(falha([&] { d.open(maximo); }).isEmpty());
    EXPECT_FALSE(d.active());
    EXPECT_TRUE(d.isEmpty());

    // the read loop
    const QString linhas = "select k, cast(v as integer) as x from n order by k";
    EXPECT_FALSE(falha([&] { d.open(linhas); }).isEmpty());
    EXPECT_FALSE(d.active());

    // the look-ahead of a row set: the first row reads, the second fails
    d.setRowsetSize(1);
    EXPECT_FALSE(falha([&] { d.open(linhas); }).isEmpty());
    EXPECT_FALSE(d.active());

    // the rows a row set passes over: read well, then one fails when the set after it is read
    ASSERT_TRUE(gravabanco("update n set v='2' where k=2"));
    ASSERT_TRUE(gravabanco("insert into n values (3, '3')"));
    d.open(linhas);
    ASSERT_EQ(d.recordCount(), 1);
    ASSERT_TRUE(gravabanco("update n set v='x' where k=1"));
    EXPECT_FALSE(falha([&] { d.fetchNext(); }).isEmpty());
    EXPECT_FALSE(d.active());
    d.setRowsetSize(0);

    // the direct read, and the ordinary way inside a transaction
    const QString forma = "select k, cast(v as integer) as x from n where k>=?";
    EXPECT_FALSE(falha([&] { abrecomvalores(d, forma, {"1"}); }).isEmpty());
    EXPECT_FALSE(d.active());
    geral->conexao.iniciaTransacao();
    EXPECT_FALSE(falha([&] { abrecomvalores(d, forma, {"1"}); }).isEmpty());
    geral->conexao.rollback();

    // reads that do not meet the row still read
    abrecomvalores(d, forma, {"2"});
    EXPECT_EQ(d.recordCount(), 2);
    d.open("select k from n where k=99");
    EXPECT_TRUE(d.active());
    EXPECT_TRUE(d.isEmpty());
}

// The one read that finds nothing without running: a value its number column cannot take
// (a letter, a number beyond the column's range), outside a transaction and inside one. A
// value that fits runs as written.
TEST(LeituraFalha, AValueItsColumnCannotTakeFindsNothingAndRunsNothing)
{
    InstalacaoTeste inst;
    ASSERT_NO_FATAL_FAILURE(tabela({"1"}));
    ASSERT_TRUE(gravabanco("create table m (i integer, s smallint, d numeric(9,2), f double "
                           "precision, t varchar(5))"));
    ASSERT_TRUE(gravabanco("insert into m values (5, 5, 5.25, 5.5, 'a5')"));
    struct Caso
    {
        const char *forma;
        const char *valor;
        int linhas;
    };
    const Caso casos[] = {
        {"select * from m where i=?", "5", 1},
        {"select * from m where i=?", " 05 ", 1},
        {"select * from m where i=?", "abc", 0},
        {"select * from m where i=?", "", 0},
        {"select * from m where i=?", "99999999999", 0},
        {"select * from m where i=?", "-2147483648", 0},
        {"select * from m where s=?", "40000", 0},
        {"select * from m where d=?", "5.25", 1},
        {"select * from m where d=?", "99999999.99", 0},
        {"select * from m where f=?", "5.5", 1},
        {"select * from m where f=?", "1e3", 0},
        {"select * from m where f=?", "cinco", 0},
        {"select * from m where t=?", "a5", 1},
        {"select * from m where t=?", "a5    ", 1},
        {"select * from m where t=?", "a5xxxx", 0},
        {"select * from m where t=?", "ééééé", 0},
        // a value no column of its kind can take finds nothing, as the engine's refusal did
        {"select * from m where t=? or i=?", "a5", 0},
    };
    Dataset d(&geral->conexao);
    for (const bool emtransacao : {false, true}) {
        for (const Caso &c : casos) {
            SCOPED_TRACE(QStringLiteral("%1 [%2] %3")
                             .arg(c.forma, c.valor)
                             .arg(emtransacao ? "in a transaction" : "")
                             .toStdString());
            if (emtransacao) geral->conexao.iniciaTransacao();
            QStringList valores{QString::fromUtf8(c.valor)};
            if (QString::fromUtf8(c.forma).count('?') == 2) valores << QStringLiteral("x");
            abrecomvalores(d, QString::fromUtf8(c.forma), valores);
            EXPECT_TRUE(d.active());
            EXPECT_EQ(d.recordCount(), c.linhas);
            EXPECT_EQ(d.fieldCount(), 5);
            if (emtransacao) geral->conexao.rollback();
        }
    }
    // a statement that fails for its own sake still fails
    EXPECT_FALSE(falha([&] { abrecomvalores(d, "select nada from m where i=?", {"x"}); }).isEmpty());
}

// The tests' failing read: the reads it names fail at their first row whether they find rows
// or not, on the direct read and the ordinary way, as often as it says; the others read.
TEST(LeituraFalha, TheTestsFailingReadFailsTheReadsItNames)
{
    InstalacaoTeste inst;
    ASSERT_NO_FATAL_FAILURE(tabela({"1", "2"}));
    Dataset d(&geral->conexao);
    {
        LeituraQueFalha f("from n", 3);
        EXPECT_FALSE(falha([&] { d.open("select k from n where k=77"); }).isEmpty());
        EXPECT_FALSE(falha([&] { d.open("select count(*) from n"); }).isEmpty());
        EXPECT_FALSE(falha([&] { abrecomvalores(d, "select k from n where k=?", {"1"}); }).isEmpty());
        d.open("select count(*) as c from n");
        EXPECT_EQ(d["c"].asInteger(), 2);
        EXPECT_EQ(f.falhas(), 3);
    }
    {
        LeituraQueFalha f("from n");
        d.open("select 1 as k from rdb$database");
        EXPECT_EQ(f.falhas(), 0);
    }
    d.open("select k from n order by k");
    EXPECT_EQ(d.recordCount(), 2);
}

// On MySQL too the tests' failing read fails at the row and not as the statement starts: the
// server takes the statement and begins its result, which then ends in the failure (Qt's driver
// tells it as the result it could not store, not as a statement it could not run). The reads
// it names fail, as often as it says, and the others read.
TEST(LeituraFalha, OnMySqlTheTestsFailingReadFailsAtTheRowToo)
{
    if (!ServidorMysql::disponivel()) GTEST_SKIP() << "no MariaDB server for this run";
    InstalacaoTeste inst;
    const ServidorMysql s = ServidorMysql::doAmbiente();
    const BancoMysqlTeste banco("leiturafalharow");
    TConexao c("servidor");
    s.aponta(c, banco.nome);
    c.executa("create table n (k integer, v varchar(20))");
    c.executa("insert into n values (1, 'a'), (2, 'b')");
    for (const char *leitura : {"select k, v from n order by k", "select k from n where k=77",
                                "select count(*) as c from n"}) {
        SCOPED_TRACE(leitura);
        QSqlQuery q(c.banco());
        EXPECT_FALSE(q.exec(LeituraQueFalha::forma(QString::fromLatin1(leitura), true)));
        EXPECT_TRUE(q.lastError().driverText().contains("store result"))
            << q.lastError().text().toStdString();
    }
    Dataset d(&c);
    {
        LeituraQueFalha f("from n", 2);
        EXPECT_FALSE(falha([&] { d.open("select k from n where k=77"); }).isEmpty());
        EXPECT_FALSE(d.active());
        EXPECT_FALSE(
            falha([&] { abrecomvalores(d, "select k from n where k=?", {"1"}); }).isEmpty());
        d.open("select count(*) as c from n");
        EXPECT_EQ(d["c"].asInteger(), 2);
        EXPECT_EQ(f.falhas(), 2);
    }
    d.open("select k from n order by k");
    EXPECT_EQ(d.recordCount(), 2);
}

// A MySQL read takes its whole result when it runs: a connection the server ends while the
// result comes fails the read (Qt's driver gives it as a statement with no result, which read
// as no rows), and the connection opens again at its next use.
TEST(LeituraFalha, AMySqlConnectionLostWhileItsResultComesFailsTheRead)
{
    if (!ServidorMysql::disponivel()) GTEST_SKIP() << "no MariaDB server for this run";
    InstalacaoTeste inst;
    const ServidorMysql s = ServidorMysql::doAmbiente();
    const BancoMysqlTeste banco("leiturafalha");
    TConexao c("servidor");
    s.aponta(c, banco.nome);
    c.executa("create table t (x integer)");
    c.executa("insert into t values (1),(2),(3),(4),(5),(6),(7),(8),(9),(10)");
    Dataset d(&c);
    d.open("select connection_id() as id");
    const QString id = d["id"].asString();

    // three rows of the read come, larger than the server's buffer, then the server waits
    // before the fourth: there it ends the connection
    std::thread corta([&] {
        TConexao outra("corte");
        s.usa(outra, banco.nome);
        Dataset p(&outra);
        for (int i = 0; i < 200; ++i) {
            p.open("select count(*) as n from information_schema.processlist where id=" + id +
                   " and state='User sleep'");
            if (p["n"].asInteger() > 0) break;
            QThread::msleep(50);
        }
        outra.executa("kill connection " + id);
    });
    EXPECT_FALSE(falha([&] {
                     d.open("select x, repeat('a', 100000) as a, if(x>3, sleep(5), 0) as s "
                            "from t order by x");
                 }).isEmpty());
    corta.join();
    EXPECT_FALSE(d.active());
    d.open("select count(*) as n from t");
    EXPECT_EQ(d["n"].asInteger(), 10);
}
