// Keys and indexes of the store database: the primary keys with their clean-ups, the tables
// that keep none, the index repair that rebuilds each existing index once, ATIVAINDICES, and
// the statements every station takes.
#include "apoio.h"
#include "catalogo.h"
#include "testsupport/instalacao.h"

#include <QMap>
#include <QSet>
#include <gtest/gtest.h>

using namespace schema;

namespace {

Resultado replay(const Lista &l)
{
    Reparacao r;
    r.definedifusao({});
    return r.executa(l, Reparacao::Passo::Reparo);
}

} // namespace

TEST(Chaves, KeysStandAfterTheirCleanUpsAndStationsAndUserSettingsKeepNone)
{
    InstalacaoTeste inst;
    const QString foto = fotocatalogo(geral->conexao);
    for (const char *linha :
         {"restricao ESTOQUE PK_ESTOQUE PRIMARY KEY (CODIGO,CODLOJA)\n",
          "restricao PARAM PK_PARAM PRIMARY KEY (USUARIO,CODIGO)\n",
          "restricao GRUPOS PK_GRUPOS1 PRIMARY KEY (GRUPO)\n",
          "restricao CST PK_CST PRIMARY KEY (CST)\n", "indice CST PK_CST1 (CST) UNIQUE\n",
          "indice MAQUINAS IDXMAQUINAS (CODIGO)\n",
          "indice MAQUINAS MAQUINAS_IDXESTACAO (NSERIE,NOMECOMPUTADOR,CODLOJA)\n",
          "coluna MAQUINAS.NSERIE VARCHAR(15) CHARSET 53\n", "coluna PARAM2.CODIGO INTEGER\n",
          "coluna PARAM2.USUARIO VARCHAR(15) CHARSET 53\n",
          "indice SAIDAS SAIDAS_IDXCODLOJA (CODLOJA)\n",
          "indice CFOP CFOP_IDX3 (CFOPCORRESPONDENTEENTRADA)\n",
          "indice CFOP CFOP_IDX4 (DESCRICAO)\n",
          "indice MDFE_MUNDESCARREGAMENTO MDFE_MUNDESCARREGAMENTO_IDX1 (ID) "
          "UNIQUE\n"})
        EXPECT_TRUE(foto.contains(QLatin1String(linha))) << linha;
    EXPECT_FALSE(foto.contains("restricao MAQUINAS "));
    EXPECT_FALSE(foto.contains("restricao PARAM2 "));

    // three rows of one group leave the one with the highest code; a settings row of no
    // user goes
    grava("alter table grupos drop constraint PK_GRUPOS1");
    for (const char *codigo : {"1", "3", "2"})
        grava(QStringLiteral("insert into grupos(grupo,codigo,nome_grupo) values(7,%1,'G')")
                  .arg(QLatin1String(codigo)));
    grava("insert into param(codigo,usuario) values(50,'X')");
    grava("update param set usuario='' where codigo=50");
    grava("insert into param2(codigo,usuario) values(50,'  ')");
    // a product left with a blank code (an insert numbers an empty one)
    grava("insert into produtos(codigo,descricao) values('990099','SEM CODIGO')");
    grava("update produtos set codigo=' ' where codigo='990099'");
    QStringList difundidas;
    Reparacao r;
    r.definedifusao([&](const QString &sql) { difundidas << sql; });
    r.executa(lista("chaves"), Reparacao::Passo::Reparo);
    EXPECT_EQ(inteiro("select count(*) from produtos where descricao='SEM CODIGO'"), 0);
    // the stations' table loses its key on every station
    EXPECT_EQ(difundidas, QStringList({"ALTER TABLE MAQUINAS ALTER NSERIE DROP NOT NULL",
                                       "ALTER TABLE MAQUINAS DROP CONSTRAINT PK_MAQUINAS",
                                       "CREATE INDEX IDXMAQUINAS ON MAQUINAS (CODIGO)",
                                       "CREATE INDEX MAQUINAS_IDXESTACAO ON MAQUINAS (NSERIE, "
                                       "NOMECOMPUTADOR, CODLOJA)"}));
    EXPECT_EQ(linhas("select codigo from grupos where grupo=7"), "3");
    EXPECT_TRUE(fotocatalogo(geral->conexao).contains("restricao GRUPOS PK_GRUPOS1 PRIMARY KEY"));
    EXPECT_EQ(inteiro("select count(*) from param where codigo=50"), 0);
    EXPECT_EQ(inteiro("select count(*) from param2 where codigo=50"), 0);
}

// Every index the run asks for stands after it: one on a column the template lacked failed on
// every run, and nothing says so but the error log.
TEST(Chaves, EveryIndexTheRunAsksForStandsAfterIt)
{
    InstalacaoTeste inst;
    const QStringList pedidos = indicesdaslistas(1);
    const QStringList indices =
        linhasdaconsulta("select trim(rdb$index_name) from rdb$indices", " ");
    const QSet<QString> feitos(indices.cbegin(), indices.cend());
    QStringList faltam;
    for (const QString &indice : pedidos)
        if (!feitos.contains(indice)) faltam << indice;
    EXPECT_TRUE(faltam.isEmpty()) << qPrintable(faltam.join(' '));
    for (const char *indice : {"AGENDA1", "AGENDA3", "CLIENTES_IDX2", "CLIENTES_IDX3", "PAGAR_IDX6",
                               "PAGAR_IDX7", "SAIDAS_IDXCODLOJA"})
        EXPECT_TRUE(pedidos.contains(indice)) << indice;
    EXPECT_FALSE(pedidos.contains("CLIENTES_IDX1"));
    EXPECT_GT(pedidos.size(), 350);
}

// In one replay an index that exists is rebuilt once (not again in the second pass) and one
// the replay makes is never rebuilt: each rebuild costs seconds on a store's large tables.
TEST(Chaves, TheIndexRepairRebuildsEachExistingIndexOnceAndANewOneNever)
{
    InstalacaoTeste inst;
    grava("drop index PRODUTOS_IDX1");
    QMap<QString, int> inativos, ativos;
    defineganchogravacao([&](const QString &sql) {
        static const QRegularExpression par(R"(^alter index (\w+) (inactive|active)$)");
        const auto m = par.match(sql);
        if (m.hasMatch())
            ++(m.captured(2) == "inactive" ? inativos : ativos)[m.captured(1).toUpper()];
    });
    replay(lista("indices"));
    defineganchogravacao({});
    for (auto it = inativos.cbegin(); it != inativos.cend(); ++it) {
        EXPECT_EQ(it.value(), 1) << qPrintable(it.key());
        EXPECT_EQ(ativos.value(it.key()), 1) << qPrintable(it.key());
    }
    EXPECT_EQ(inativos.value("PRODUTOS_IDX1"), 0);
    EXPECT_EQ(inteiro("select count(*) from rdb$indices where rdb$index_name='PRODUTOS_IDX1'"), 1);
    for (const char *indice : {"SAIDAS_IDX1", "SAIDAS_IDXCODLOJA", "EXTPROD_IDXSALDO",
                               "PLANOC_IDX2", "MENSAGEMDOSISTEMA_IDX1", "PRODUTOS_IDX3"})
        EXPECT_EQ(inativos.value(indice), 1) << indice;
    EXPECT_GT(inativos.size(), 200);
    EXPECT_EQ(inteiro("select count(*) from rdb$indices where rdb$index_inactive=1"), 0);
}

TEST(Chaves, AtivaindicesActivatesWhatARebuildLeftInactive)
{
    InstalacaoTeste inst;
    grava("alter index SAIDAS_IDX1 inactive");
    grava("alter index EXTPROD_IDXSALDO inactive");
    grava("execute procedure ativaindices");
    EXPECT_EQ(inteiro("select count(*) from rdb$indices where rdb$index_inactive=1"), 0);
}

// A statement other stations repeat travels in REGPDV.comandos: one longer than the column
// would never reach them.
TEST(Chaves, EveryBroadcastStatementFitsTheStationsQueue)
{
    InstalacaoTeste inst;
    EXPECT_TRUE(fotocatalogo(geral->conexao).contains("coluna REGPDV.COMANDOS VARCHAR(6000) "));
    std::vector<Lista> listas = listasdobanco("principal");
    for (const char *nome :
         {"ifood", "consertatriggermysql", "criacamposincronismo", "correcoes", "atualizabanco4",
          "atualizabanco1", "atualizabanco3", "atualizabanco2"})
        listas.push_back(lista(QLatin1String(nome)));
    int difundidas = 0;
    for (const Lista &l : listas)
        for (const Instrucao &i : l.instrucoes)
            if (i.classe == Classe::DifundeSempre || i.classe == Classe::DifundeSucesso) {
                ++difundidas;
                EXPECT_LE(i.texto.size(), 6000) << qPrintable(i.origem);
            }
    EXPECT_GT(difundidas, 200);
}
