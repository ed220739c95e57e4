/*
 * These tests check the database the schema lists build, through three views of it: the text
 * snapshot from fotocatalogo, rows written with gravabanco, and values read back with a Dataset.
 * Each test makes its own InstalacaoTeste and then works on geral->conexao, so none relies on rows
 * another has written. The expected columns are whole snapshot lines, type, charset, default and
 * NOT NULL included, so a change of a column's definition in the lists must be matched here to the
 * letter. The delivery tables are tested apart, because a new database does not have them until
 * their list is run.
 */
#include "apoio.h"
#include "catalogo.h"
#include "core/dataset.h"
#include "core/gravacao.h"
#include "core/ugeral.h"
#include "lista.h"
#include "reparacao.h"
#include "testsupport/instalacao.h"

#include <gtest/gtest.h>

using namespace schema;

namespace {

// A few columns of each family of tables as a new database has them: the type the lists give,
// the widest where a later statement widens the column, and what a store's data relies on
// (defaults, NOT NULL).
const char *const colunas[] = {
    // fiscal notes, transport manifests and vehicles
    "coluna FEC_NOTA.NRONOTANFSE BIGINT",
    "coluna FEC_NOTA.PESOBRUTO DOUBLE PRECISION",
    "coluna FEC_NOTA.NUMEROORCAMENTO VARCHAR(15) CHARSET 0",
    "coluna FEC_NOTA.INFORMACOES_COMPLEMENTARES2 VARCHAR(1000) CHARSET 53",
    "coluna PRODNOTA.DESCRICAO VARCHAR(90) CHARSET 53",
    "coluna PRODNOTA.CBS_ALIQUOTA DECIMAL(7,4)",
    "coluna CCE.IDEVENTO VARCHAR(50) CHARSET 53",
    "coluna MDFE.VNF NUMERIC(18,2) [DEFAULT 0]",
    "coluna MDFE_TRANSPORTE.XML BLOB SUB_TYPE 1 SEGMENT SIZE 80 CHARSET 53",
    "coluna MDFE_UNIDADESCARGAS.TIPO VARCHAR(20) CHARSET 53",
    "coluna VEICULOS.TARA_REBOQUE3 INTEGER",
    "coluna NOTAS.NSERIE VARCHAR(3) CHARSET 53",
    // customer credit, receivables, quotes and deliveries
    "coluna SALDOCLIFORMAS.DATA TIMESTAMP",
    "coluna EXTCLIENTE.HISTORICO VARCHAR(60) CHARSET 53",
    "coluna RECPARCIAL.ID INTEGER",
    "coluna FECORCA.FINALIZADO VARCHAR(3) CHARSET 53 [DEFAULT 'SIM']",
    "coluna ORCAMENTO.ID INTEGER NOT NULL",
    "coluna ORCAMENTO.TEXTO_SERVICO VARCHAR(30000) CHARSET 53",
    "coluna ORCAMENTO.ORIGEM_MERCADORIA CHAR(1) CHARSET 53",
    "coluna ENDENTREGAS.NOME VARCHAR(60) CHARSET 53",
    "coluna ENDENTREGAS.CODIGO INTEGER NOT NULL",
    // tax reference and fiscal printers
    "coluna CFOP.DESCRICAO VARCHAR(150) CHARSET 53",
    "coluna CFOP.OBSERVACAO BLOB SUB_TYPE 1 SEGMENT SIZE 1024 CHARSET 53",
    "coluna TABCEST.CEST VARCHAR(7) CHARSET 53 NOT NULL",
    "coluna CCLASTRIB.DT_CADASTRO TIMESTAMP [DEFAULT CURRENT_TIMESTAMP]",
    "coluna CCLASTRIB.PERCENTUALREDUCAOCBS NUMERIC(7,4)",
    "coluna REGRASCATIMPOSTO.SE_TIPOCONTRIBUINTE INTEGER",
    "coluna REGRASCATIMPOSTO.ICMS_ALIQUOTA DECIMAL(7,4)",
    "coluna ITENSCANCELADOSECF.CODIGO_PRODUTO VARCHAR(20) CHARSET 53",
    "coluna MOVECF.NSERIE VARCHAR(25) CHARSET 53",
    "coluna ALIQUOTASECF.ALIQUOTA DOUBLE PRECISION",
    // catalogue
    "coluna PRODUTOS.CODIGODALISTADOSERVICO VARCHAR(8) CHARSET 53",
    "coluna PRODUTOS.FOTO BLOB SUB_TYPE 0 SEGMENT SIZE 1024",
    "coluna PRODUTOS.UNIDADE VARCHAR(6) CHARSET 53",
    "coluna PRODUTOS.CODIGOANP BIGINT",
    "coluna GRADE.CODIGOBARRA VARCHAR(20) CHARSET 53",
    "coluna KIT.UNIDADE VARCHAR(6) CHARSET 53",
    "coluna FUNCOES.ST VARCHAR(3) CHARSET 53",
    "coluna PRODFOR.NROASSOCIACAO BIGINT NOT NULL",
    // stock and purchasing
    "coluna ESTOQUE.ESTOQUE DOUBLE PRECISION",
    "coluna ENTRADAS.CODIGO_PRODUTO VARCHAR(20) CHARSET 53",
    "coluna FEC_ENTRADAS.TIPO_ENTRADA VARCHAR(30) CHARSET 53",
    "coluna FEC_ENTRADAS.DOCUMENTO BIGINT",
    "coluna CONFCEGA.NUMERO INTEGER NOT NULL",
    "coluna REGUAS.UNIDADEMEDIDA VARCHAR(6) CHARSET 53",
    // customers, suppliers and sellers
    "coluna CLIENTES.COMANDOSVENDA VARCHAR(10000) CHARSET 53",
    "coluna CLIENTES.NOME VARCHAR(80) CHARSET 53",
    "coluna CLIENTES.IDZULPA INTEGER",
    "coluna CLIENTES.CODLOJACADASTRO INTEGER",
    "coluna VENDEDOR.OBSERVACAO VARCHAR(1000) CHARSET 53",
    "coluna VENDEDOR.SENHA VARCHAR(15) CHARSET 53",
    "coluna RAMOS.CNAE VARCHAR(10) CHARSET 53",
    "coluna FORNECED.CONTATO VARCHAR(40) CHARSET 53",
    "coluna CIDADES.IBSMUNICIPAL_ALIQUOTA DECIMAL(7,4)",
    // stores, payments and finance
    "coluna LOJAS.SENHA VARCHAR(100) CHARSET 53",
    "coluna LOJAS.CONTADORNOME VARCHAR(95) CHARSET 53",
    "coluna BANCOS.TIPOCARTEIRA VARCHAR(20) CHARSET 53",
    "coluna CCUSTO.SEQUENCIA VARCHAR(10) CHARSET 53 NOT NULL",
    "coluna FCAIXA.OPERADOR VARCHAR(40) CHARSET 53",
    "coluna FCAIXA.HISTORICO VARCHAR(80) CHARSET 53",
    "coluna FORMAS.TXRETENCAO DECIMAL(10,4)",
    "coluna PLANOC.TOTALPREVISTO DOUBLE PRECISION",
    // queues and logs
    "coluna SINC.COMANDOS BLOB SUB_TYPE 1 SEGMENT SIZE 1024 CHARSET 0",
    // services and the rest
    "coluna INSTRUCOESEXPORTA.COMANDOS VARCHAR(5000) CHARSET 53",
    "coluna INSTRUCOESEXPORTA.RELATORIO BLOB SUB_TYPE 1 SEGMENT SIZE 80 CHARSET 53",
    "coluna ANDAOS.HISTORICO VARCHAR(300) CHARSET 53",
    "coluna RECEITAOTICA.NUMERO INTEGER NOT NULL",
    "coluna OS.CODLOJA INTEGER",
};

// Columns the lists drop (or create and drop again on every run).
const char *const removidas[] = {
    "REGRASCATIMPOSTO.CBS_ALIQUOTA",
    "REGRASCATIMPOSTO.IBSMUNICIPAL_PREDALIQ",
    "CLIENTES.CODLOJA",
    "CLIENTES.TC",
    "LOJAS.NFERECEPCAO",
    "LOJAS.TEXTOOLEO",
    "FCAIXA.TIPO",
    "FCAIXA.VALOROPERACAO",
    "CFOP.BAIXAESTOQUE",
    "ADICOESI.NUMERODI",
    "PRODUTOS.APLICACAO1",
    "ESTOQUE.TC",
};

} // namespace

// Compares one snapshot with both tables above: the full line must be there for a kept column, and
// no line at all for a dropped one. EXPECT is used instead of ASSERT so that one run names all the
// columns that differ, not just the first.
TEST(Tabelas, NewDatabaseHasEachFamilyWithItsTypes)
{
    InstalacaoTeste inst;
    const QString foto = fotocatalogo(geral->conexao);
    // The added newline makes the match reach the end of the snapshot line. Without it, "coluna
    // RECPARCIAL.ID INTEGER" would also be found in a line that goes on with NOT NULL or a
    // default, and the difference would go unnoticed.
    for (const char *linha : colunas)
        EXPECT_TRUE(foto.contains(QLatin1String(linha) + '\n')) << linha;
    // The trailing space ends the column name, so the type no longer matters but the whole name
    // does. CLIENTES.CODLOJA must be gone while CLIENTES.CODLOJACADASTRO stays: without the space,
    // the search for the first would hit the line of the second and fail.
    for (const char *coluna : removidas)
        EXPECT_FALSE(foto.contains("coluna " + QLatin1String(coluna) + ' ')) << coluna;
}

TEST(Tabelas, TheTillWritesIntoThemAndTheirDefaultsHold)
{
    InstalacaoTeste inst;
    // The rows go in through gravabanco, which reports failure by its return value, so the text
    // from ultimafalhagravacao has to be printed right there, before the next statement. The
    // values are picked for the reads below: fecorca leaves out finalizado, and nronotanfse gets a
    // number too large for 32 bits.
    for (const char *sql : {
             "insert into fecorca(numero,data,cliente,totalpagar) values(1,'2024-01-02',1,10)",
             "insert into orcamento(numero,nitem,codigo_produto,quantidade,id) "
             "values(1,1,'10',2,1)",
             "insert into fec_nota(numero,nronotafe,nronotanfse,pesobruto,codloja) "
             "values(1,123,9000000000,1.5,1)",
             "insert into prodnota(codigo,numero,nitem,codigo_produto,cbs_aliquota) "
             "values(1,1,1,'10',0.9)",
             "insert into saldocli(codigo,cliente,data,valor,tipo) "
             "values(1,1,'2024-01-02',5,'TROCO')",
             "insert into mdfe_transporte(id,nmdf,xml) values(1,1,'<mdfe/>')",
             "insert into regrascatimposto(codigo,nome,icms_aliquota) values(1,'PADRAO',18)",
         })
        EXPECT_TRUE(gravabanco(sql)) << sql << " -> " << qPrintable(ultimafalhagravacao());
    Dataset d(&geral->conexao);
    // The insert gave no value for finalizado, so SIM can only come from the column default. A
    // table with the right type but a lost default would fail here.
    d.open("select finalizado from fecorca where numero=1");
    EXPECT_EQ(d.field(0).asString(), "SIM");
    // 9000000000 is above 4294967295, the largest unsigned 32-bit value, so it survives only if
    // the column is a BIGINT and the value is read as a 64-bit number, hence toLongLong instead of
    // asInteger.
    d.open("select nronotanfse from fec_nota where numero=1");
    EXPECT_EQ(d.field(0).valor().toLongLong(), 9000000000LL);
    manifestoapagadocomsuasfilhas();
}

// Checks first that the tables are absent, then runs their list and tries out what it created:
// column types, numbering by trigger, the primary key and the chain of deletes. The order matters,
// since the absence can only be seen before the list has run.
TEST(Tabelas, DeliveryPlatformTablesComeOnlyWhenAskedFor)
{
    InstalacaoTeste inst;
    EXPECT_FALSE(fotocatalogo(geral->conexao).contains("tabela IFOODPEDIDO\n"));

    Reparacao r;
    r.definedifusao({});
    // Runs the one list by itself with the same step, Passo::Reparo, that the repair window uses
    // for its lists.
    const Resultado res = r.executa(lista("ifood"), Reparacao::Passo::Reparo);
    // ASSERT ends the test here, as everything below needs the tables. The message is evaluated
    // only when the check fails, so front() is never called on an empty list of failures.
    ASSERT_TRUE(res.falhas.empty()) << qPrintable(res.falhas.front().erro);
    const QString foto = fotocatalogo(geral->conexao);
    for (const char *linha :
         {"tabela IFOODPEDIDO", "tabela IFOODHSDITEMS", "coluna IFOODITENS.INDEX INTEGER",
          "coluna IFOODBENEFITSVALUE.VALUE FLOAT",
          "coluna IFOODPOLLING.TIPO VARCHAR(10) CHARSET 53 NOT NULL"})
        EXPECT_TRUE(foto.contains(QLatin1String(linha) + '\n')) << linha;
    // the quoted names are the ones every statement writes quoted
    EXPECT_TRUE(gravabanco(
        "insert into IFOODITENS(CODIGO,\"INDEX\",NAME,QUANTITY) values(1,0,'X-BURGUER',2)"))
        << qPrintable(ultimafalhagravacao());

    // each row is numbered by its table's trigger; an order takes its items with it, an item
    // its options
    for (const char *sql : {"insert into IFOODPEDIDO(ID) values('P1')",
                            "insert into IFOODITENS(CODIGOIFOODPEDIDO) values(1)",
                            "insert into IFOODITENSOPTIONS(CODIGOIFOODITENS) values(1)"})
        EXPECT_TRUE(gravabanco(sql)) << sql << " -> " << qPrintable(ultimafalhagravacao());
    Dataset d(&geral->conexao);
    // The item lookup is filtered by its order because two items exist by now: X-BURGUER, which
    // belongs to no order, and the one linked to order 1. Unfiltered, the subquery would return
    // two rows and the select would fail. rdb$database has a single row, so the three numbers
    // arrive as one record.
    d.open("select (select codigo from ifoodpedido), (select codigo from ifooditens where "
           "codigoifoodpedido=1), (select codigo from ifooditensoptions) from rdb$database");
    // Packs the three numbers into one value: order 1, item 1 and option 1 give 100 + 10 + 1 =
    // 111, and any other numbering shows in its own digit. The explicit CODIGO 1 given to
    // X-BURGUER is expected not to shift the count, so the linked item still gets 1.
    EXPECT_EQ(d.field(0).asInteger() * 100 + d.field(1).asInteger() * 10 + d.field(2).asInteger(),
              111);
    EXPECT_TRUE(fotocatalogo(geral->conexao)
                    .contains("restricao IFOODPEDIDO PK_IFOODPEDIDO PRIMARY KEY (CODIGO)\n"));
    // Only the order is deleted by hand. Its item has to follow, and then the option of that item,
    // which proves both links of the chain with one statement.
    EXPECT_TRUE(gravabanco("delete from ifoodpedido"));
    d.open("select (select count(*) from ifooditens), (select count(*) from ifooditensoptions) "
           "from rdb$database");
    // There were two items and one option before the delete. The linked item and its option go, so
    // 1 item + 0 options = 1 remains; a sum of 2 or 3 would mean that a link did not carry the
    // delete on.
    EXPECT_EQ(d.field(0).asInteger() + d.field(1).asInteger(), 1); // the item of no order stays
}
