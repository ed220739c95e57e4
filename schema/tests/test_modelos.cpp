/*
 * Checks the databases an installation starts with and the repair run that replays the statement
 * lists over them. InstalacaoTeste comes first in each test, since the helpers and the connections
 * in the global geral work on what it sets up. Structure is compared as text from fotocatalogo,
 * against single lines or stored snapshots; triggers and generators are checked by writing rows
 * and reading back their keys. The last tests drive Reparacao, whose callbacks must be set before
 * executa for the broadcasts and the progress to be seen.
 */
#include "apoio.h"
#include "catalogo.h"
#include "core/criabanco.h"
#include "core/dataset.h"
#include "core/erros.h"
#include "core/gravacao.h"
#include "core/ugeral.h"
#include "modelos.h"
#include "testsupport/instalacao.h"
#include "testsupport/roteiro.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace schema;

namespace {

// Gives the first column of the first row, or an invalid QVariant when the query finds none. That
// reads as an empty string or 0, so a missing row fails a comparison with any other value.
QVariant valor(TConexao &c, const QString &sql)
{
    Dataset d(&c);
    d.open(sql);
    return d.isEmpty() ? QVariant() : d.field(0).valor();
}

} // namespace

TEST(Modelos, MainTemplateHoldsTheTillTablesAsTheListsLeaveThem)
{
    InstalacaoTeste inst;
    const QString foto = fotocatalogo(geral->conexao);
    // The line break closing each string makes the match cover the end of the definition:
    // "INTEGER\n" would not be found in a column that goes on with NOT NULL.
    for (const char *linha :
         {"coluna PDV.NUMERO INTEGER\n", "coluna PDV.CODIGOPRODUTO VARCHAR(15) CHARSET 53\n",
          "coluna PDV.UNIDADE VARCHAR(6) CHARSET 53\n",
          "coluna AUDITORIA.HISTORICO VARCHAR(500) CHARSET 53\n",
          "coluna TIPOVEND.CONTROLE INTEGER NOT NULL\n"})
        EXPECT_TRUE(foto.contains(QLatin1String(linha))) << linha;

    // every column the sale lists add is there
    static const QRegularExpression add(R"(^ALTER TABLE (\w+) ADD (\w+) )",
                                        QRegularExpression::CaseInsensitiveOption);
    int colunas = 0;
    for (const Instrucao &i : lista("venda").instrucoes) {
        const auto m = add.match(i.texto);
        // Entries meant only for MySQL and those marked as template are left out, so what is
        // counted is what the sale list adds on Firebird.
        if (!m.hasMatch() || !i.valePara(1) || i.modelo) continue;
        ++colunas;
        // The space at the end keeps a longer name from passing for a shorter one: "PDV.CODIGO "
        // is not found in "PDV.CODIGOPRODUTO VARCHAR(15)".
        EXPECT_TRUE(foto.contains("coluna " + m.captured(1).toUpper() + "." +
                                  m.captured(2).toUpper() + " "))
            << qPrintable(i.texto);
    }
    // Guards the loop itself: if the pattern stopped matching, no column would be checked and the
    // test would still pass.
    EXPECT_GT(colunas, 250);

    EXPECT_EQ(inteiro("select count(*) from flags"), 1);
    EXPECT_EQ(valor(geral->conexao, "select cnpj from lojas").toString(), "00.000.000/0000-00");
}

TEST(Modelos, GeneratorsAndTriggersNumberTheRows)
{
    InstalacaoTeste inst;
    const int a = inteiro("select id from SP_GEN_PDV_ID");
    // Each select on the procedure draws a number, so the second read is one above the first even
    // though no row was written.
    EXPECT_EQ(inteiro("select id from SP_GEN_PDV_ID"), a + 1);
    EXPECT_EQ(inteiro("select codigo from SP_GEN_ID_plataformas"), 1);

    ASSERT_TRUE(gravabanco(
        "insert into tipovend(numero,codtipo,nometipo,valorpago) values(1,1,'DINHEIRO',10)"));
    ASSERT_TRUE(
        gravabanco("insert into tipovend(numero,codtipo,nometipo,valorpago) values(1,2,'PIX',5)"));
    // Neither insert carries controle, so two distinct positive values mean that each row was
    // given its own.
    EXPECT_EQ(inteiro("select count(distinct controle) from tipovend where controle>0"), 2);

    // the audit trail and the queue are numbered whatever the insert carries
    ASSERT_TRUE(gravabanco("insert into auditoria(codigo,usuario,historico) values(999,'G','x')"));
    ASSERT_TRUE(gravabanco("insert into auditoria(codigo,usuario,historico) values(999,'G','y')"));
    // Both rows were sent with 999. The result is 2 only if both codes were replaced, and by
    // different numbers.
    EXPECT_EQ(inteiro("select count(distinct codigo) from auditoria where codigo<>999"), 2);
    ASSERT_TRUE(
        gravabanco("insert into envrec(codigo,tipo,comandos) values(999,'ENVIA','select 1')"));
    EXPECT_NE(inteiro("select codigo from envrec"), 999);

    // only a null key is replaced here: a zero stays
    ASSERT_TRUE(gravabanco("insert into pendplat(id,operacao) values(0,'x')"));
    ASSERT_TRUE(gravabanco("insert into pendplat(operacao) values('y')"));
    EXPECT_EQ(inteiro("select count(*) from pendplat where id=0"), 1);
    EXPECT_EQ(inteiro("select count(*) from pendplat where id>0"), 1);

    // a station inserted with its own code keeps it; one without gets the next
    ASSERT_TRUE(gravabanco("insert into maquinas(nserie,codigo) values('A',25)"));
    ASSERT_TRUE(gravabanco("insert into maquinas(nserie,codigo) values('B',0)"));
    EXPECT_EQ(inteiro("select codigo from maquinas where nserie='A'"), 25);
    // The 25 given by hand does not advance the generator, so the next station gets 1 and not 26.
    EXPECT_EQ(inteiro("select codigo from maquinas where nserie='B'"), 1);

    // a message received again replaces the stored one
    ASSERT_TRUE(
        gravabanco("insert into mensagemdosistema(codigo,cnpj,titulo) values(7,'1','antiga')"));
    ASSERT_TRUE(
        gravabanco("insert into mensagemdosistema(codigo,cnpj,titulo) values(7,'1','nova')"));
    EXPECT_EQ(inteiro("select count(*) from mensagemdosistema"), 1);
    EXPECT_EQ(valor(geral->conexao, "select titulo from mensagemdosistema").toString(), "nova");

    // a manifest without its number gets the next one, one with its own keeps it
    grava("insert into mdfe(id,nome) values(0,'A')");
    grava("insert into mdfe(id,nome) values(25,'B')");
    grava("insert into mdfe(id,nome) values(null,'C')");
    // Zero and null both count as missing here: A is sent with 0 and gets 1, B keeps 25, and C is
    // sent with null and gets 2.
    EXPECT_EQ(linhas("select id from mdfe order by nome"), "1 | 25 | 2");
    // a note's item written with code 0 takes the next of its own generator
    const int proximo = inteiro("select gen_id(GEN_prodnotacontrole_ID,0) from rdb$database") + 1;
    // The gen_id above has a step of 0, which reads the generator without advancing it; it has to
    // run before this insert, which draws the next value.
    grava("insert into prodnota(codigo,numero,nitem) values(0,1,1)");
    EXPECT_EQ(inteiro("select codigo from prodnota where numero=1"), proximo);
    // correction letters, purchase items and suppliers' codes are numbered whatever they carry
    grava("insert into cce(numero,nronotafe) values(500,1)");
    grava("insert into entradas(numero,nregistro) values(1,500)");
    grava("insert into prodfor(nroassociacao,fornecedor) values(500,1)");
    // The three counts cannot be negative, so a sum of 0 means that no table kept the 500 it was
    // sent.
    EXPECT_EQ(inteiro("select count(*) from cce where numero=500") +
                  inteiro("select count(*) from entradas where nregistro=500") +
                  inteiro("select count(*) from prodfor where nroassociacao=500"),
              0);
    // the newer tables' sequences; a fiscal printer gets its code right after its insert
    grava("insert into naturezas(nome) values('VENDA')");
    grava("insert into ecf(nserie) values('X1')");
    EXPECT_GT(inteiro("select codigo from naturezas"), 0);
    EXPECT_GT(inteiro("select codigo from ecf"), 0);
    // a cost centre is numbered only at a position of the chart no other one has
    grava("insert into ccusto(sequencia,historico) values('1.1.1.001','LOJA')");
    EXPECT_GT(inteiro("select codigo from ccusto where sequencia='1.1.1.001'"), 0);
    // The refusal comes back as false from gravabanco, which is why this insert does not go
    // through grava.
    EXPECT_FALSE(gravabanco("insert into ccusto(sequencia,historico) values('1.1.1.001','OUTRA')"));
}

// A note stored again replaces the stored one of its number and series; another series' note
// with the same number stays.
TEST(Modelos, TheNotesDatabaseKeepsOneNotePerNumberAndSeries)
{
    InstalacaoTeste inst({.notas = true});
    apontanotas();
    for (const char *sql : {"insert into notas(cnpj,nronota,nserie,arquivo) values('1',5,'1','A')",
                            "insert into notas(cnpj,nronota,nserie,arquivo) values('1',5,'2','B')",
                            "insert into notas(cnpj,nronota,nserie,arquivo) values('1',5,'1','C')",
                            "execute procedure gravanotas('1','2025-03-01',6,'D')"})
        EXPECT_TRUE(executascript(QLatin1String(sql)))
            << sql << " -> " << qPrintable(ultimafalhagravacao());
    // Series 1 is written with A and then C, series 2 with B, so C has replaced A and B is
    // untouched. The ordered subquery is there to fix the order in which list joins the rows.
    EXPECT_EQ(valor(geral->notas, "select list(nserie||'='||arquivo) from (select * from notas "
                                  "where nronota=5 order by nserie)")
                  .toString(),
              "1=C,2=B");
    // Number 6 was written through the gravanotas procedure rather than by a plain insert.
    EXPECT_EQ(valor(geral->notas, "select arquivo from notas where nronota=6").toString(), "D");
}

TEST(Modelos, TrafficTemplateNumbersItsQueue)
{
    InstalacaoTeste inst({.trafego = true});
    ASSERT_TRUE(executatrafego("insert into envrec(numero,tipo,data,status,comandos) "
                               "values(9999999,'ENVIA','2024-01-02','FIM','select 1')"));
    ASSERT_TRUE(
        executatrafego("insert into envrec(codigo,numero,tipo,comandos) values(0,1,'ENVIA','x')"));
    // The first insert left codigo out and the second sent 0. A null is not counted and a zero is
    // filtered out, so 2 means that both were numbered.
    EXPECT_EQ(
        valor(geral->trafego, "select count(distinct codigo) from envrec where codigo>0").toInt(),
        2);
    EXPECT_EQ(valor(geral->trafego, "select first 1 alterounumero from envrec").toString(), "NAO");
    // A change to this template's structure that fotocatalogo prints has to be carried into s4.txt
    // as well.
    EXPECT_EQ(fotocatalogo(geral->trafego), golden("s4.txt"));
}

TEST(Modelos, CatalogueMatchesTheReviewedSnapshotsAndAReplayChangesNothing)
{
    InstalacaoTeste inst({.notas = true});
    apontanotas();
    const QString antes = fotocatalogo(geral->conexao);
    EXPECT_EQ(antes, golden("s.txt"));
    EXPECT_EQ(fotocatalogo(geral->notas), golden("snotas.txt"));

    Reparacao r;
    std::vector<QString> difundidas;
    // Collects the text of every statement the run hands over for the stations, in place of
    // sending it.
    r.definedifusao([&](const QString &sql) { difundidas.push_back(sql); });
    int ultimo = 0, total = 0;
    r.defineprogresso([&](int feitas, int t, const QString &) {
        // Progress must advance by exactly one per call, with no step skipped or repeated, and
        // finish at the announced total, which is compared after the run.
        EXPECT_EQ(feitas, ultimo + 1);
        ultimo = feitas;
        total = t;
    });
    const Resultado res = r.executa(listasdobanco("principal"), Reparacao::Passo::Reparo);
    EXPECT_EQ(ultimo, total);
    // most passed over: the catalogue shows them done
    EXPECT_GT(res.executadas + res.passadas, 3000);
    // Keeps the replay cheap: if the run stopped recognising work already done, statements would
    // move from passadas to executadas and the sum above would not show it.
    EXPECT_GT(res.passadas, 2000);
    EXPECT_TRUE(inesperadas(res).isEmpty()) << qPrintable(inesperadas(res).join('\n'));
    // The same text as before the run means that the replay left the structure of the main
    // database as it was.
    EXPECT_EQ(fotocatalogo(geral->conexao), antes);
    EXPECT_EQ(fotocatalogo(geral->notas), golden("snotas.txt"));
    // broadcast-always statements reach the stations even when they fail here; one told only
    // when it succeeds does not
    auto difundida = [&](const char *sql) {
        // The comparison is exact, letter case included, so the strings below must be spelled as
        // in the lists.
        return std::find(difundidas.begin(), difundidas.end(), QString::fromLatin1(sql)) !=
               difundidas.end();
    };
    EXPECT_TRUE(difundida("ALTER TABLE pdv ADD codigokit INTEGER"));
    EXPECT_FALSE(difundida("CREATE GENERATOR GEN_FECORCATEMP_ID"));
}

TEST(Reparacao, TreatsEachStatementByItsClass)
{
    InstalacaoTeste inst({.vazio = true});
    MensageiroRoteiro roteiro;
    // The failure origins checked below are line numbers in this literal, so adding or removing a
    // line shifts them.
    const Lista l = lelista("c", "[local ambos]\n"
                                 "create table t (x integer)\n"
                                 "[sucesso ambos]\n"
                                 "alter table t add y integer\n"
                                 "alter table nada add y integer\n"
                                 "[sempre ambos]\n"
                                 "alter table nada add z integer\n"
                                 "[bloco ambos]\n"
                                 "<<<\n"
                                 "insert into t(x) values(1);\n"
                                 "insert into t(x) values(2);\n"
                                 ">>>\n"
                                 "[local mysql]\n"
                                 "alter table t add w integer\n"
                                 "[local ambos modelo]\n"
                                 "create table m (x integer)\n");
    Reparacao r;
    r.definepassagem(false); // every statement sent, whatever the catalogue shows
    QStringList difundidas;
    r.definedifusao([&](const QString &sql) { difundidas << sql; });
    const Resultado res = r.executa(l, Reparacao::Passo::Reparo);
    // Counts the statements attempted, failures included: the create of t, the two "sucesso" ones,
    // the "sempre" one and the block as a single entry. The MySQL and template entries are not
    // among them.
    EXPECT_EQ(res.executadas, 5);
    // Of the two statements that fail on the table nada, only the "sempre" one is broadcast; the
    // "sucesso" one goes out for t, where it worked. Local and block entries are not broadcast.
    EXPECT_EQ(difundidas,
              QStringList({"alter table t add y integer", "alter table nada add z integer"}));
    ASSERT_EQ(res.falhas.size(), 2u);
    EXPECT_EQ(res.falhas[0].origem, "c:5");
    EXPECT_TRUE(res.falhas[0].erro.contains("NADA")) << qPrintable(res.falhas[0].erro);
    // Both inserts of the block took effect although it counts as one entry.
    EXPECT_EQ(inteiro("select count(*) from t"), 2);
    EXPECT_THROW(inteiro("select count(*) from m"), ErroBanco); // the template part is not replayed

    // The Base step runs just the entry marked "modelo", over the same list; the create of t is
    // not repeated. The count on m now gives 0 where it threw before.
    EXPECT_EQ(r.executa(l, Reparacao::Passo::Base).executadas, 1);
    EXPECT_EQ(inteiro("select count(*) from m"), 0);
}
