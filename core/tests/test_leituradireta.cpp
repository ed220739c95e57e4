#include "conexao.h"
#include "dataset.h"
#include "erros.h"
#include "gravacao.h"
#include "leituradireta.h"
#include "testsupport/instalacao.h"
#include "ugeral.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

// Every row of `d` as the values it holds, with their types.
std::vector<std::vector<QVariant>> linhas(Dataset &d)
{
    std::vector<std::vector<QVariant>> r;
    for (d.first(); !d.eof(); d.next()) {
        std::vector<QVariant> l;
        for (int i = 0; i < d.fieldCount(); ++i)
            l.push_back(d.field(i).valor());
        r.push_back(l);
    }
    return r;
}

void tabela()
{
    ASSERT_TRUE(gravabanco(
        "create table t (i integer, s smallint, b bigint, n154 numeric(15,4), n92 numeric(9,2), "
        "n41 numeric(4,1), d date, ts timestamp, tm time, c char(5), v varchar(30), f float, "
        "dp double precision, bo boolean, bl blob sub_type 1, cu char(3) character set utf8)"));
    ASSERT_TRUE(gravacaodebloco(
        "insert into t values (1, 2, 3000000000, 12.5, 1.25, 0.1, '2026-12-12', "
        "'2026-12-12 13:14:15.1234', '10:11:12.5', 'ab', 'BISCOITO D''AGUA \\ 50% ç', 1.5, 2.25, "
        "true, 'texto ç', 'xé');"
        "insert into t values (null, null, null, -0.0001, 0, null, null, null, null, null, null, "
        "null, null, null, null, null);"
        "insert into t values (-5, -1, -1, -1234567.8901, -0.01, -0.5, '1900-01-01', "
        "'2000-02-29 00:00:00', '00:00:00', 'ÇÃ', '', 0.1, 1e300, false, '', '');"));
}

} // namespace

// A statement read through the client library gives the rows, the names and the types of
// columns the ordinary way gives, value for value; its values go in as text literals would.
TEST(LeituraDireta, GivesWhatTheOrdinaryWayGives)
{
    InstalacaoTeste inst;
    ASSERT_NO_FATAL_FAILURE(tabela());
    struct Caso
    {
        const char *forma;
        QStringList valores;
    };
    const Caso casos[] = {
        {"select * from t order by i", {}},
        {"select * from t where v=? or i=?", {QStringLiteral("BISCOITO D'AGUA \\ 50% ç"), "-5"}},
        {"select i as x, n154*2 as dobro, count(*) as cnt, sum(n154) as soma, "
         "cast(n154 as varchar(20)) as txt, v||'?' as cat from t where c=? or c=? group by 1,2,5,6",
         {"ab", "ÇÃ"}},
        {"select * from t where v=?", {QString(40, u'x')}}, // longer than the column: no row
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.forma);
        Dataset comum(&geral->conexao), direta(&geral->conexao);
        comum.open(textocomvalores(QString::fromUtf8(c.forma), c.valores));
        abrecomvalores(direta, QString::fromUtf8(c.forma), c.valores);
        EXPECT_EQ(direta.sql(), comum.sql());
        EXPECT_EQ(direta.fieldNames(), comum.fieldNames());
        for (int i = 0; i < comum.fieldCount(); ++i) {
            EXPECT_EQ(direta.fieldType(i), comum.fieldType(i)) << i;
            EXPECT_EQ(direta.fieldSize(i), comum.fieldSize(i)) << i;
        }
        const auto a = linhas(comum), b = linhas(direta);
        ASSERT_EQ(a.size(), b.size());
        for (size_t l = 0; l < a.size(); ++l)
            for (size_t i = 0; i < a[l].size(); ++i) {
                EXPECT_EQ(a[l][i].metaType(), b[l][i].metaType()) << l << " " << i;
                EXPECT_EQ(a[l][i], b[l][i]) << l << " " << i;
                EXPECT_EQ(a[l][i].isNull(), b[l][i].isNull()) << l << " " << i;
            }
    }
    EXPECT_EQ(textocomvalores("select '?', ? from x where a=?", {"it's", "b"}),
              "select '?', 'it''s' from x where a='b'");
}

// A statement kept prepared follows the schema: a change through the writers drops it, and a
// statement the database no longer takes is prepared again. A read inside a writer's
// transaction sees what the transaction wrote; a statement that fails raises as open().
TEST(LeituraDireta, FollowsTheSchemaTheTransactionAndFailures)
{
    InstalacaoTeste inst;
    ASSERT_NO_FATAL_FAILURE(tabela());
    Dataset d(&geral->conexao);
    abrecomvalores(d, "select * from t where i=?", {"1"});
    EXPECT_EQ(d.fieldCount(), 16);
    ASSERT_TRUE(gravabanco("alter table t add novo integer"));
    abrecomvalores(d, "select * from t where i=?", {"-5"});
    EXPECT_EQ(d.fieldCount(), 17);
    EXPECT_EQ(d["i"].asInteger(), -5);
    // another connection to the same database changes it under the kept statement
    ASSERT_TRUE(gravaservidor("alter table t drop novo"));
    abrecomvalores(d, "select * from t where i=?", {"1"});
    EXPECT_EQ(d.fieldCount(), 16);
    ASSERT_TRUE(gravaservidor("drop table t"));
    EXPECT_THROW(abrecomvalores(d, "select * from t where i=?", {"1"}), ErroBanco);
    ASSERT_NO_FATAL_FAILURE(tabela());

    TConexao &c = geral->conexao;
    c.iniciaTransacao();
    c.executa("insert into t (i) values (77)");
    abrecomvalores(d, "select * from t where i=?", {"77"});
    EXPECT_EQ(d.recordCount(), 1);
    c.rollback();
    abrecomvalores(d, "select * from t where i=?", {"77"});
    EXPECT_EQ(d.recordCount(), 0);

    // a value the column cannot take finds nothing, as its literal does
    abrecomvalores(d, "select * from t where i=?", {"abc"});
    EXPECT_TRUE(d.isEmpty());
    EXPECT_THROW(abrecomvalores(d, "select nada from t where i=?", {"1"}), ErroBanco);
    abrecomvalores(d, "select count(*) from t where i=?", {"1"});
    EXPECT_EQ(d.field(0).asInteger(), 1);
}

// The reads of a connection share one transaction, kept from one read to the next: each read
// sees what was committed before it, by this connection or another, and the transaction holds
// back nothing (Firebird counts it committed from its start), so the oldest active transaction
// goes on past it. A change of the schema and a disconnection end it.
TEST(LeituraDireta, OneReadingTransactionSeesEveryCommitAndHoldsNothingBack)
{
    InstalacaoTeste inst;
    ASSERT_NO_FATAL_FAILURE(tabela());
    Dataset d(&geral->conexao);
    const auto transacao = [&] {
        abrecomvalores(d, "select current_transaction from rdb$database where 1=?", {"1"});
        return d.field(0).asString().toLongLong();
    };
    const auto conta = [&](const char *valor) {
        abrecomvalores(d, "select count(*) from t where i=?", {valor});
        return d.field(0).asInteger();
    };
    const qlonglong leitura = transacao();
    ASSERT_GT(leitura, 0);
    EXPECT_EQ(conta("8"), 0);
    ASSERT_TRUE(gravabanco("insert into t (i) values (8)"));
    EXPECT_EQ(conta("8"), 1);
    // another connection's commit
    ASSERT_TRUE(gravaservidor("insert into t (i) values (8)"));
    EXPECT_EQ(conta("8"), 2);
    EXPECT_EQ(transacao(), leitura);

    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(gravabanco("update t set s=s where i=8"));
    Dataset monitor(&geral->conexao);
    monitor.open("select mon$oldest_active from mon$database");
    EXPECT_GT(monitor.field(0).asString().toLongLong(), leitura);
    EXPECT_EQ(transacao(), leitura);

    ASSERT_TRUE(gravabanco("alter table t add outra integer"));
    const qlonglong depois = transacao();
    EXPECT_GT(depois, leitura);
    geral->conexao.desconecta();
    EXPECT_GT(transacao(), depois);
}

// A user's statement read in a transaction that cannot write: what it reads comes back as an
// ordinary read gives it, and whatever it reaches that would write (a procedure, a function)
// fails it and changes nothing.
TEST(LeituraDireta, AStatementReadOnlyNeverWrites)
{
    InstalacaoTeste inst;
    ASSERT_NO_FATAL_FAILURE(tabela());
    ASSERT_TRUE(gravabanco("create table marcas_escritas (n integer)"));
    ASSERT_TRUE(gravacaodebloco("create procedure escreve returns (n integer) as begin "
                                "insert into marcas_escritas values (1); n = 1; suspend; end"));
    ASSERT_TRUE(gravacaodebloco("create procedure escreve2 as begin "
                                "insert into marcas_escritas values (2); end"));
    Dataset lida(&geral->conexao), comum(&geral->conexao);
    comum.open("select count(*) from rdb$procedures where rdb$procedure_name='ESCREVE'");
    ASSERT_EQ(comum.field(0).asInteger(), 1);
    abresomenteleitura(lida, "select * from t order by i");
    comum.open("select * from t order by i");
    EXPECT_EQ(linhas(lida), linhas(comum));
    EXPECT_EQ(lida.fieldNames(), comum.fieldNames());
    Dataset d(&geral->conexao);
    EXPECT_THROW(abresomenteleitura(d, "select * from escreve"), ErroBanco);
    EXPECT_FALSE(d.active());
    // a procedure that gives nothing to read is no query
    EXPECT_THROW(abresomenteleitura(d, "select * from escreve2"), ErroBanco);
    // inside a writer's transaction it does not run
    geral->conexao.iniciaTransacao();
    EXPECT_THROW(abresomenteleitura(d, "select 1 from rdb$database"), ErroBanco);
    geral->conexao.rollback();
    d.open("select count(*) from marcas_escritas");
    EXPECT_EQ(d.field(0).asInteger(), 0);
}

// A user's statement read in part keeps its first rows and tells whether there were more,
// with nothing left to read on; walked row by row it gives every row as the whole read gives
// it, in a transaction that cannot write, and a walker that fails ends the read with nothing
// left open on the connection.
TEST(LeituraDireta, AStatementReadOnlyInPartOrRowByRow)
{
    InstalacaoTeste inst;
    ASSERT_NO_FATAL_FAILURE(tabela());
    ASSERT_TRUE(gravabanco("create table marcas_escritas (n integer)"));
    ASSERT_TRUE(gravacaodebloco("create procedure escreve returns (n integer) as begin "
                                "insert into marcas_escritas values (1); n = 1; suspend; end"));
    const QString sql = QStringLiteral("select * from t order by i");
    Dataset inteira(&geral->conexao);
    EXPECT_FALSE(abresomenteleitura(inteira, sql));
    struct Parte
    {
        int limite;
        int linhas;
        bool mais;
    };
    for (const Parte p : {Parte{2, 2, true}, Parte{3, 3, false}, Parte{5, 3, false}}) {
        SCOPED_TRACE(p.limite);
        Dataset d(&geral->conexao);
        EXPECT_EQ(abresomenteleitura(d, sql, p.limite), p.mais);
        EXPECT_EQ(d.recordCount(), p.linhas);
        EXPECT_TRUE(d.sourceEof());
        d.last();
        EXPECT_EQ(d.recordCount(), p.linhas);
        auto primeiras = linhas(inteira);
        primeiras.resize(size_t(p.linhas));
        EXPECT_EQ(linhas(d), primeiras);
    }
    std::vector<std::vector<QVariant>> lidas;
    QStringList nomes;
    percorresomenteleitura(
        &geral->conexao, sql,
        [&](const QStringList &n, const std::vector<QMetaType> &) { nomes = n; },
        [&](const std::vector<QVariant> &v) { lidas.push_back(v); });
    EXPECT_EQ(nomes, inteira.fieldNames());
    EXPECT_EQ(lidas, linhas(inteira));
    const auto nada = [](const std::vector<QVariant> &) {};
    const auto semcolunas = [](const QStringList &, const std::vector<QMetaType> &) {};
    EXPECT_THROW(percorresomenteleitura(&geral->conexao, "select * from escreve", semcolunas, nada),
                 ErroBanco);
    int vistas = 0;
    EXPECT_THROW(percorresomenteleitura(&geral->conexao, sql, semcolunas,
                                        [&](const std::vector<QVariant> &) {
                                            if (++vistas == 2) throw std::runtime_error("disco");
                                        }),
                 std::runtime_error);
    EXPECT_EQ(vistas, 2);
    // the connection is free: a writer runs, and the procedure above wrote nothing
    EXPECT_FALSE(geral->conexao.emTransacao());
    EXPECT_TRUE(gravabanco("insert into marcas_escritas values (7)"));
    Dataset d(&geral->conexao);
    d.open("select list(n) from marcas_escritas");
    EXPECT_EQ(d.field(0).asString(), "7");
    geral->conexao.iniciaTransacao();
    EXPECT_THROW(percorresomenteleitura(&geral->conexao, sql, semcolunas, nada), ErroBanco);
    geral->conexao.rollback();
}

TEST(LeituraDireta, AStatementReadOnlyNeverWritesOnMySql)
{
    if (!ServidorMysql::disponivel()) GTEST_SKIP() << "sem servidor MySQL";
    InstalacaoTeste inst;
    const BancoMysqlTeste banco("somenteleitura");
    ServidorMysql::doAmbiente().aponta(geral->conexao, banco.nome);
    geral->tipobancodedados = 2;
    ASSERT_TRUE(gravabanco("create table marcas_escritas (n integer)"));
    ASSERT_TRUE(gravabanco("insert into marcas_escritas values (7)"));
    ASSERT_TRUE(gravacaodebloco("CREATE FUNCTION escreve() RETURNS INT MODIFIES SQL DATA "
                                "BEGIN INSERT INTO marcas_escritas VALUES (1); RETURN 1; END"));
    Dataset d(&geral->conexao);
    abresomenteleitura(d, "select n from marcas_escritas");
    EXPECT_EQ(d.field(0).asInteger(), 7);
    EXPECT_THROW(abresomenteleitura(d, "select escreve()"), ErroBanco);
    // in part, and row by row
    EXPECT_TRUE(abresomenteleitura(d, "select n from marcas_escritas union all select 9", 1));
    EXPECT_EQ(d.recordCount(), 1);
    EXPECT_FALSE(abresomenteleitura(d, "select n from marcas_escritas union all select 9", 2));
    QStringList lidos;
    percorresomenteleitura(
        &geral->conexao, "select n from marcas_escritas union all select 9",
        [](const QStringList &, const std::vector<QMetaType> &) {},
        [&](const std::vector<QVariant> &v) { lidos << v.at(0).toString(); });
    EXPECT_EQ(lidos, (QStringList{"7", "9"}));
    EXPECT_THROW(percorresomenteleitura(
                     &geral->conexao, "select escreve()",
                     [](const QStringList &, const std::vector<QMetaType> &) {},
                     [](const std::vector<QVariant> &) {}),
                 ErroBanco);
    // the connection is as it was: a writer runs after it
    EXPECT_TRUE(gravabanco("insert into marcas_escritas values (8)"));
    d.open("select count(*) from marcas_escritas");
    EXPECT_EQ(d.field(0).asInteger(), 2);
}

// A code longer than one column it is looked up in is still found in a wider one, as the item
// lookup looks a typed code up in the catalogue's code (15) and in the extra barcodes (20).
TEST(LeituraDireta, ACodeTooLongForOneColumnIsFoundInAWiderOne)
{
    InstalacaoTeste inst;
    ASSERT_TRUE(gravabanco("create table cod (curto varchar(15), longo varchar(20))"));
    ASSERT_TRUE(gravabanco("insert into cod values ('1', '12345678901234567')"));
    Dataset d(&geral->conexao);
    const QString forma = "select longo from cod where curto=? or longo=?";
    const QStringList valores{"12345678901234567", "12345678901234567"};
    abrecomvalores(d, forma, valores);
    EXPECT_EQ(d.recordCount(), 1);
    // and in a writer's transaction, where the values go in as literals
    TConexao &c = geral->conexao;
    c.iniciaTransacao();
    abrecomvalores(d, forma, valores);
    EXPECT_EQ(d.recordCount(), 1);
    c.rollback();
}
