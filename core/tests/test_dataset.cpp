/*
 * Exercises Dataset against a scratch database and, in two tests, without one. Most tests first
 * declare an InstalacaoTeste, create tables through gravabanco and then read through
 * geral->conexao, so writes and reads take separate routes to the same data. What is checked is
 * the values after conversion, the columns after a schema change, the posting of edits, reading by
 * row sets, and that an open Dataset holds no transaction that would block another statement.
 */
#include "erros.h"
#include "gravacao.h"
#include "testsupport/instalacao.h"
#include "ugeral.h"

#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

TEST(Dataset, AmountsReadBackExactly)
{
    InstalacaoTeste inst;
    ASSERT_TRUE(gravabanco("create table v (n numeric(18,4), a double precision, b double precision)"));
    ASSERT_TRUE(gravabanco("insert into v values (987654321.1234, 0.1, 0.2)"));
    ASSERT_TRUE(gravabanco("insert into v values (-0.0001, 0, 0)"));
    Dataset d(&geral->conexao);
    // Descending order puts the large amount first and the tiny negative one second, which the
    // later next() relies on.
    d.open("select n, a + b as soma, a from v order by n desc");
    // Money counts in ten-thousandths, so 987654321.1234 is raw 9876543211234 with no digit lost.
    EXPECT_EQ(d["n"].asMoney(), Money::fromRaw(9876543211234));
    // In binary floating point 0.1 + 0.2 is slightly more than 0.3; the conversion has to round to
    // four decimals, giving raw 3000.
    EXPECT_EQ(d["soma"].asMoney(), Money::fromRaw(3000));
    EXPECT_EQ(d["soma"].asMoney().toString(), "0,30");
    EXPECT_EQ(d["A"].asMoney(), Money::fromRaw(1000)); // names without regard to case
    d.next();
    EXPECT_EQ(d["n"].asMoney(), Money::fromRaw(-1)); // the driver writes tiny values as "-1e-04"
}

// The columns of a statement run again come from memory (the driver asks the catalogue for
// each scaled column): the values it compares may change, a change of the schema on any
// connection brings the new columns.
TEST(Dataset, ColumnsOfAStatementRunAgainFollowTheSchema)
{
    InstalacaoTeste inst;
    ASSERT_TRUE(gravabanco("create table v (n numeric(18,4), t varchar(5))"));
    ASSERT_TRUE(gravabanco("insert into v values (1.5, 'A')"));
    ASSERT_TRUE(gravabanco("insert into v values (2.5, 'B')"));
    Dataset d(&geral->conexao);
    d.open("select * from v where t='A'");
    EXPECT_EQ(d.fieldNames(), QStringList({"N", "T"}));
    // The columns stay the same but the row differs: reading 2.5 as raw 25000 shows that the
    // values come from this run and not from the first.
    d.open("select * from v where t='B' and n>2");
    EXPECT_EQ(d["n"].asMoney(), Money::fromRaw(25000));
    ASSERT_TRUE(gravabanco("alter table v add m numeric(15,2)"));
    // This is word for word the first statement, so columns remembered from that run would lack M.
    d.open("select * from v where t='A'");
    EXPECT_EQ(d.fieldNames(), QStringList({"N", "T", "M"}));
    // the server connection is this very database while there is no pdv.ini
    ASSERT_TRUE(gravaservidor("alter table v drop t"));
    // T is gone, so the filter has to use N; naming T here would make the statement itself fail.
    d.open("select * from v where n=1.5");
    EXPECT_EQ(d.fieldNames(), QStringList({"N", "M"}));
    EXPECT_EQ(d["n"].asMoney(), Money::fromRaw(15000));
}

TEST(Dataset, NavigationFieldsAndNulls)
{
    InstalacaoTeste inst;
    ASSERT_TRUE(gravabanco("create table c (codigo integer not null primary key, nome varchar(30), "
                           "data date, valor double precision)"));
    // The second row is null in every column but the key, to show how nulls read.
    ASSERT_TRUE(gravacaodebloco("insert into c values (1, 'ANA', '2026-12-01', 12.5);"
                                "insert into c values (2, null, null, null);"));
    Dataset d(&geral->conexao, "clientclientes");
    d.open("select * from c order by codigo");
    EXPECT_EQ(d.recordCount(), 2);
    EXPECT_EQ(d["nome"].asString(), "ANA");
    // The date goes in as year-month-day and reads back as day/month/year; the decimal point
    // likewise becomes a comma.
    EXPECT_EQ(d["data"].asString(), "01/12/2026");
    EXPECT_EQ(d["valor"].asString(), "12,5");
    d.next();
    EXPECT_FALSE(d.eof());
    // A null raises nothing: it reads as empty text, as zero money and as an invalid date.
    EXPECT_EQ(d["nome"].asString(), "");
    EXPECT_EQ(d["valor"].asMoney(), Money());
    EXPECT_FALSE(d["data"].asDate().isValid());
    // eof() turns true only on stepping past the last row, not on reaching it.
    d.next();
    EXPECT_TRUE(d.eof());
    EXPECT_THROW(d["naoexiste"], ErroBanco);
    d.close();
    // After close() even a column that existed raises, just as an unknown one does.
    EXPECT_THROW(d["nome"], ErroBanco);
    EXPECT_THROW(d.open("select * from tabela_inexistente"), ErroBanco);
}

TEST(Dataset, AppendEditAndDeletePostToTheTable)
{
    InstalacaoTeste inst;
    ASSERT_TRUE(gravabanco("create table c (codigo integer not null primary key, nome varchar(30), "
                           "valor double precision)"));
    Dataset d(&geral->conexao);
    // The condition matches no row, yet the open still supplies the columns and the table that
    // append() and post() need.
    d.open("select * from c where 1=2");
    d.append();
    d.setField("codigo", 1);
    // The apostrophe would end an SQL literal early if it were not escaped, and the accented
    // letter must survive the trip too.
    d.setField("nome", "D'ÁVILA");
    d.setField("valor", QVariant::fromValue(Money::fromRaw(12345)));
    d.post();
    d.open("select * from c");
    ASSERT_EQ(d.recordCount(), 1);
    EXPECT_EQ(d["nome"].asString(), "D'ÁVILA");
    EXPECT_EQ(d["valor"].asMoney(), Money::fromRaw(12345));
    d.edit();
    d.setField("nome", "BIA");
    d.post();
    // A fresh statement reads the table itself, so the new name cannot come from rows still held
    // by the Dataset.
    d.open("select nome from c where codigo=1");
    EXPECT_EQ(d["nome"].asString(), "BIA");
    d.open("select * from c");
    d.deleteRow();
    d.open("select count(*) from c");
    // The count is read by position, which spares the test from knowing the column's name.
    EXPECT_EQ(d.field(0).asInteger(), 0);
}

TEST(Dataset, NoReadingTransactionStaysOpen)
{
    InstalacaoTeste inst;
    ASSERT_TRUE(gravabanco("create table t (x integer)"));
    Dataset leitura(&geral->conexao);
    // The Dataset is deliberately left open, so the drop meets it in the state a screen would
    // leave it in.
    leitura.open("select * from t");
    // With a reading transaction still open, the drop would wait for it or fail.
    EXPECT_TRUE(gravabanco("drop table t"));
}

TEST(Dataset, TwoProcessesShareOneEmbeddedDatabase)
{
    InstalacaoTeste inst;
    ASSERT_TRUE(gravabanco("create table t (x integer)"));
    Dataset leitura(&geral->conexao);
    leitura.open("select count(*) from t"); // this process holds the file open

    const QString isql = QStandardPaths::findExecutable("isql-fb");
    ASSERT_FALSE(isql.isEmpty()) << "isql-fb is installed by the set-up script";
    QProcess outro;
    outro.start(isql, {"-q", "-user", "SYSDBA", inst.arquivo("duvel.fdb")});
    ASSERT_TRUE(outro.waitForStarted());
    // The commit is needed before this process can see the rows; 41 + 1 gives the 42 expected
    // below.
    outro.write("insert into t values (41);\ninsert into t values (1);\ncommit;\nquit;\n");
    // Closing the channel ends the tool's input, so it cannot sit waiting for more commands.
    outro.closeWriteChannel();
    ASSERT_TRUE(outro.waitForFinished(30000));
    ASSERT_EQ(outro.exitCode(), 0) << outro.readAllStandardError().toStdString();

    leitura.open("select sum(x) from t");
    EXPECT_EQ(leitura.field(0).asInteger(), 42);
    // Writing from this process must still work after the other one has used the file.
    EXPECT_TRUE(gravabanco("insert into t values (0)"));
}

TEST(Dataset, MemoryTable)
{
    Dataset m;
    // With no connection, the columns come from this list and the rows live only in memory.
    m.createDataSet({"codigo", "nome"});
    EXPECT_TRUE(m.eof());
    m.append();
    m.setField("codigo", 7);
    m.setField("NOME", "X");
    m.post();
    EXPECT_EQ(m.recordCount(), 1);
    EXPECT_EQ(m["codigo"].asInteger(), 7);
    EXPECT_TRUE(m.locate("nome", "X"));
}

TEST(Dataset, TableOfASelect)
{
    // The table name comes back in lower case, whatever the statement used.
    EXPECT_EQ(tabeladasql("select * from CLIENTES where codigo=1"), "clientes");
    EXPECT_EQ(tabeladasql("select a,b from t order by a"), "t");
    // A join or a list of tables names no single table to post to, so the answer is empty, as it
    // is for a statement that is not a select.
    EXPECT_EQ(tabeladasql("select * from a join b on a.x=b.x"), "");
    EXPECT_EQ(tabeladasql("select * from a, b"), "");
    EXPECT_EQ(tabeladasql("update t set x=1"), "");
}

TEST(Dataset, RowSetsReadOnDemandWithoutHoldingTheStatement)
{
    InstalacaoTeste inst;
    ASSERT_TRUE(gravabanco("create table t (x integer)"));
    QString bloco;
    for (int i = 1; i <= 25; ++i) bloco += QStringLiteral("insert into t values (%1);").arg(i);
    ASSERT_TRUE(gravacaodebloco(bloco));
    Dataset d(&geral->conexao);
    // The size is set before the open, so the 25 rows arrive as 10, then 10, then 5.
    d.setRowsetSize(10);
    d.open("select x from t order by x");
    EXPECT_EQ(d.recordCount(), 10);
    EXPECT_FALSE(d.sourceEof());
    // Positions count from zero, so row 3 holds x = 4; fetching more rows must not move it.
    d.moveTo(3);
    EXPECT_EQ(d.fetchNext(), 10); // as many as were read, at least a row set
    EXPECT_EQ(d["x"].asInteger(), 4);
    // With 20 rows read, up to 20 more are asked for, but only 5 are left.
    EXPECT_EQ(d.fetchNext(), 5);
    EXPECT_TRUE(d.sourceEof());
    EXPECT_EQ(d.fetchNext(), 0);
    d.moveTo(24);
    EXPECT_EQ(d["x"].asInteger(), 25);

    // open() without text runs the last statement again, still with row sets of 10.
    d.open();
    d.last(); // the last row is the table's, not the last one read
    EXPECT_EQ(d.recordCount(), 25);
    EXPECT_EQ(d["x"].asInteger(), 25);

    // A size of zero means no row sets: the open reads everything at once.
    d.setRowsetSize(0);
    d.open();
    EXPECT_EQ(d.recordCount(), 25);
    EXPECT_TRUE(d.sourceEof());

    // A row set read leaves no transaction behind: the table can go while rows remain unread.
    d.setRowsetSize(10);
    d.open();
    ASSERT_TRUE(gravabanco("drop table t"));
    // The failed fetch raises, but the ten rows already read stay available.
    EXPECT_THROW(d.fetchNext(), ErroBanco);
    EXPECT_EQ(d.recordCount(), 10);
}
