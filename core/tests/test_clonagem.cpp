/*
 * Runs clonaregistro and exportatabela on an empty test installation, in most tests filled from
 * clonagem.sql, and checks the rows and messages they leave. The first reads source rows, gives
 * each copy a new key and inserts it through geral->sqlclona2, either posting it or leaving it
 * pending. The second turns source rows into insert statements in geral->Listaclone, which some
 * tests then execute to prove that the database takes them. Both work on the global geral, so the
 * installation has to exist before the fixture or a dataset uses its connection. Failures are
 * checked as text in the scripted messenger, not as exceptions.
 */
#include "clonagem.h"
#include "fixturasfilas.h"
#include "gravacao.h"
#include "testsupport/instalacao.h"
#include "testsupport/roteiro.h"
#include "ugeral.h"

#include <algorithm>
#include <gtest/gtest.h>

TEST(Clonaregistro, AProductIsLeftUnpostedForTheCallerWithItsNewCode)
{
    InstalacaoTeste inst({.vazio = true});
    MensageiroRoteiro roteiro;
    rodafixtura("clonagem.sql");
    QString saida = "intocada";
    // No generator is named, so the key is the fixed value 2, written to codigo. The last query
    // matches no row on purpose: it gives the insert its columns without loading data.
    clonaregistro("produtos", "select * from produtos where codigo=1", saida, "NAO", "", "", 2,
                  "codigo", "select * from produtos where 1=2");
    EXPECT_EQ(saida, "intocada");
    Dataset &copia = geral->sqlclona2;
    ASSERT_EQ(copia.estado(), Dataset::Estado::Inserindo);
    EXPECT_EQ(copia["codigo"].asInteger(), 2);
    EXPECT_EQ(copia["descricao"].asString(), "CAFÉ D'OURO 500G");
    // Money keeps four decimals, so raw 125000 is 12.50 and raw 72500 below is 7.25.
    EXPECT_EQ(copia["precovenda"].asMoney(), Money::fromRaw(125000));
    EXPECT_EQ(copia["custo"].asMoney(), Money::fromRaw(72500));
    EXPECT_EQ(copia["dtcadastro"].asDate(), QDate(2026, 3, 1));
    // A separate dataset counts what the table itself holds: the pending copy is not there until
    // the caller posts it, so the count is still 1.
    Dataset d(&geral->conexao);
    d.open("select count(*) from produtos");
    EXPECT_EQ(d.field(0).asInteger(), 1);
    copia.post();
    d.open("select descricao from produtos where codigo=2");
    EXPECT_EQ(d["descricao"].asString(), "CAFÉ D'OURO 500G");
    EXPECT_TRUE(roteiro.mensagens().empty());
}

TEST(Clonaregistro, SaleRowsGetNewKeysAndLoseTheirRowIdentity)
{
    InstalacaoTeste inst({.vazio = true});
    MensageiroRoteiro roteiro;
    rodafixtura("clonagem.sql");
    QString saida;
    // Copies are numbered in the order the query returns the rows, so the order by ties the lowest
    // sale to 101 and the next one to 102.
    clonaregistro("SAIDAS", "select * from saidas order by numero", saida, "SIM", "GEN_SAIDAS_ID",
                  "numero", QVariant(), "", "select * from saidas where 1=2");
    Dataset d(&geral->conexao);
    d.open("select numero, idunico, cliente, total from saidas where numero>100 order by numero");
    ASSERT_EQ(d.recordCount(), 2);
    EXPECT_EQ(d["numero"].asInteger(), 101);
    EXPECT_TRUE(d["idunico"].isNull());
    EXPECT_EQ(d["cliente"].asInteger(), 5);
    d.next();
    EXPECT_EQ(d["numero"].asInteger(), 102);
    EXPECT_TRUE(d["idunico"].isNull());
    EXPECT_EQ(d["total"].asMoney(), Money::fromRaw(205000));
    EXPECT_TRUE(roteiro.mensagens().empty());
}

TEST(Clonaregistro, FailuresAreShownAndEarlierCopiesStay)
{
    InstalacaoTeste inst({.vazio = true});
    MensageiroRoteiro roteiro;
    rodafixtura("clonagem.sql");
    QString saida;
    // The source table does not exist, so the failure comes while reading and is marked 1). A copy
    // that cannot be recorded is marked 2) below.
    clonaregistro("produtos", "select * from naoexiste", saida, "SIM", "", "", 2, "codigo",
                  "select * from produtos where 1=2");
    ASSERT_EQ(roteiro.mensagens().size(), 1u);
    EXPECT_EQ(roteiro.mensagens()[0].tipo, "ERRO");
    EXPECT_TRUE(
        roteiro.mensagens()[0].texto.startsWith("1) Erro ao gravar registro clonado \rErroBanco\r"))
        << roteiro.mensagens()[0].texto.toStdString();

    // Both sale rows are copied under the one number 7: the second copy is refused.
    clonaregistro("saidas", "select * from saidas order by numero", saida, "SIM", "", "", 7,
                  "numero", "select * from saidas where 1=2");
    ASSERT_EQ(roteiro.mensagens().size(), 2u);
    EXPECT_TRUE(roteiro.mensagens()[1].texto.startsWith(
        "2) Erro ao gravar registro clonado \rErroBanco\r"));
    Dataset d(&geral->conexao);
    d.open("select cliente from saidas where numero=7");
    // Customer 5 is on the lower-numbered sale, which is copied first. That copy was already
    // written when the second one hit the repeated key, and it is not taken back.
    ASSERT_EQ(d.recordCount(), 1);
    EXPECT_EQ(d["cliente"].asInteger(), 5);
}

// A generator that gives no number leaves no copy under key 0, posted or pending.
TEST(Clonaregistro, ACopyWithoutANewNumberIsNotRecorded)
{
    InstalacaoTeste inst({.vazio = true});
    rodafixtura("clonagem.sql");
    for (const QString posta : {"SIM", "NAO"}) {
        MensageiroRoteiro roteiro;
        QString saida;
        clonaregistro("saidas", "select * from saidas order by numero", saida, posta,
                      "GEN_NAOEXISTE", "numero", QVariant(), "", "select * from saidas where 1=2");
        // With NAO a pending insert could still be posted by the caller, so the dataset's state is
        // checked as well as the table's count.
        EXPECT_NE(geral->sqlclona2.estado(), Dataset::Estado::Inserindo) << posta.toStdString();
        Dataset d(&geral->conexao);
        d.open("select count(*) from saidas");
        EXPECT_EQ(d.field(0).asInteger(), 2) << posta.toStdString();
        // Two sales are selected but only one pair of messages appears, the generator's and then
        // the clone's: the operation stops at the first row that gets no key.
        ASSERT_EQ(roteiro.mensagens().size(), 2u) << posta.toStdString();
        EXPECT_TRUE(roteiro.mensagens()[0].texto.startsWith(
            "Erro ao gerar código de controle (Pgenerator) select coalesce(gen_id(GEN_NAOEXISTE"));
        EXPECT_EQ(roteiro.mensagens()[1].tipo, "ERRO");
        EXPECT_EQ(roteiro.mensagens()[1].texto,
                  "2) Erro ao gravar registro clonado \rNão foi possível gerar o código do "
                  "registro (GEN_NAOEXISTE).\rA cópia não foi gravada.");
    }
}

TEST(Exportatabela, StatementsThatTheDatabaseTakes)
{
    InstalacaoTeste inst({.vazio = true});
    MensageiroRoteiro roteiro;
    rodafixtura("clonagem.sql");
    Dataset origem(&geral->conexao);
    QString ultima;
    // The blanks around the table name must not reach the statements, and BIA replaces whatever
    // usuario held in the source rows.
    ASSERT_TRUE(exportatabela(origem, " param ",
                              "select * from param where usuario='ana' order by codigo", ultima, "",
                              "BIA", "usuario"));
    // CODIGO is left out because no generator is named. An apostrophe is doubled and decimals use
    // a point; in the second row the dates come out as null, but the text and the numbers as ''
    // and 0.
    const QStringList esperado = {
        "insert into param(USUARIO,NOME,LIMITE,TAXA,VALIDADE,ALTERADO,QUANTIDADE,FOTO) values("
        "'BIA','D''AVILA',1234.5,2.25,'2026-12-09','2026-12-09',3,null)",
        "insert into param(USUARIO,NOME,LIMITE,TAXA,VALIDADE,ALTERADO,QUANTIDADE,FOTO) values("
        "'BIA','',0,0,null,null,0,null)",
    };
    EXPECT_EQ(geral->Listaclone, esperado);
    EXPECT_EQ(ultima, esperado.last());
    // The source is closed on return, which lets the same dataset serve the next export.
    EXPECT_FALSE(origem.active());
    for (const QString &sql : geral->Listaclone)
        EXPECT_TRUE(gravabanco(sql)) << sql.toStdString();

    // The rows just inserted are now the source. Ordered by limite, the one with 0 comes first and
    // takes 51, and the one with 1234.5 takes 52. With no replacement column given, USUARIO stays
    // as read.
    ASSERT_TRUE(exportatabela(origem, "param",
                              "select * from param where usuario='BIA' order by limite", ultima,
                              "GEN_PARAM_ID", "", ""));
    // Two and not four: each export replaces the list instead of adding to it. The indexing below
    // relies on this size.
    ASSERT_EQ(geral->Listaclone.size(), 2);
    EXPECT_TRUE(geral->Listaclone[0].startsWith("insert into param(CODIGO,USUARIO,"));
    EXPECT_TRUE(geral->Listaclone[0].contains(" values(51,'BIA','',0,0,null,null,0,null)"));
    EXPECT_TRUE(geral->Listaclone[1].contains(" values(52,'BIA','D''AVILA',1234.5,"));
    for (const QString &sql : geral->Listaclone)
        EXPECT_TRUE(gravabanco(sql)) << sql.toStdString();
    Dataset d(&geral->conexao);
    d.open("select count(*) from param where usuario='BIA' and codigo in (51,52)");
    EXPECT_EQ(d.field(0).asInteger(), 2);
    EXPECT_TRUE(roteiro.mensagens().empty());
}

// A rate in a floating-point column goes with every digit it has, however small or large; an
// amount in a fixed-point column as the database holds it.
TEST(Exportatabela, FloatingPointColumnsKeepTheirDigits)
{
    InstalacaoTeste inst({.vazio = true});
    MensageiroRoteiro roteiro;
    rodafixtura("clonagem.sql");
    // Rounded to four decimals, 0.123456 would become 0.1235, so this rate shows whether the
    // export passes through a money value. At the other end, 1e15 scaled by 10000 would not fit a
    // signed 64-bit integer.
    ASSERT_TRUE(gravabanco("update param set taxa=0.123456, limite=0.1235 where codigo=1"));
    ASSERT_TRUE(gravabanco("update param set taxa=-0.00005 where codigo=2"));
    ASSERT_TRUE(gravabanco("insert into param(codigo,taxa,limite) values(3,1e15,-1234.5)"));
    Dataset origem(&geral->conexao);
    QString ultima;
    ASSERT_TRUE(exportatabela(origem, "param", "select taxa, limite from param order by codigo",
                              ultima, "", "", ""));
    EXPECT_EQ(geral->Listaclone.join('\n').toStdString(),
              "insert into param(TAXA,LIMITE) values(0.123456,0.1235)\n"
              "insert into param(TAXA,LIMITE) values(-5e-05,0)\n"
              "insert into param(TAXA,LIMITE) values(1e+15,-1234.5)");
    // the statements give the same values back
    ASSERT_TRUE(gravabanco("delete from param"));
    for (const QString &sql : geral->Listaclone)
        EXPECT_TRUE(gravabanco(sql)) << sql.toStdString();
    Dataset d(&geral->conexao);
    d.open("select taxa from param order by taxa");
    ASSERT_EQ(d.recordCount(), 3);
    for (double taxa : {-0.00005, 0.123456, 1e15}) {
        // The comparison is exact, with no tolerance, so a digit lost in the text would fail it.
        // The list of rates is in ascending order to match the query.
        EXPECT_EQ(d.field(0).valor().toDouble(), taxa);
        d.next();
    }
    EXPECT_TRUE(roteiro.mensagens().empty());
}

TEST(Exportatabela, AGeneratorWithoutANumberEndsTheOperationWithNoStatement)
{
    InstalacaoTeste inst({.vazio = true});
    MensageiroRoteiro roteiro;
    rodafixtura("clonagem.sql");
    Dataset origem(&geral->conexao);
    QString ultima;
    // A leftover statement shows that the list is emptied even when the export fails, so a caller
    // cannot run old text by mistake.
    geral->Listaclone << "velho";
    EXPECT_FALSE(exportatabela(origem, "param", "select * from param", ultima, "GEN_NAOEXISTE",
                               "", ""));
    EXPECT_TRUE(geral->Listaclone.isEmpty());
    EXPECT_FALSE(origem.active());
    ASSERT_EQ(roteiro.mensagens().size(), 2u);
    EXPECT_EQ(roteiro.mensagens()[1].texto,
              "Erro ao exportar param: não foi possível gerar o código (GEN_NAOEXISTE).");
}

TEST(Exportatabela, ARowSourceThatCannotBeReadEndsTheOperation)
{
    InstalacaoTeste inst({.vazio = true});
    MensageiroRoteiro roteiro;
    // No fixture is loaded here, so param does not exist and the source query fails to open.
    Dataset origem(&geral->conexao);
    QString ultima = "antes";
    geral->Listaclone << "velho";
    EXPECT_FALSE(exportatabela(origem, "param", "select * from param", ultima, "", "", ""));
    ASSERT_EQ(roteiro.mensagens().size(), 1u);
    EXPECT_EQ(roteiro.mensagens()[0].texto,
              "Erro ao ler dados do servidor, possivelmente ele está fora de linha");
    // On failure the caller's last statement keeps its earlier value.
    EXPECT_EQ(ultima, "antes");
    // The wait window said what it was doing and is gone.
    const auto &aguardes = roteiro.aguardes();
    EXPECT_NE(std::find(aguardes.begin(), aguardes.end(), "Exportando param"), aguardes.end());
    // Calling back() on an empty container is undefined, so the test must stop here if no wait was
    // recorded. An empty last text means the window was closed.
    ASSERT_FALSE(aguardes.empty());
    EXPECT_EQ(aguardes.back(), "");
}
