/*
 * Checks how the text of a statement list becomes Instrucao records and how directives expand into
 * SQL. Most tests hand lelista a literal and compare the records by position; a bracketed header
 * governs the entries below it until the next header, so the order of lines in a literal matters.
 * The last tests read the program's own lists through lista and listasdobanco. The statements are
 * only compared here, not sent to a database.
 */
#include "lista.h"

#include <gtest/gtest.h>

using namespace schema;

TEST(Lista, KeepsEachStatementAsWrittenWithItsClassAndDialect)
{
    const Lista l = lelista("teste", "# comentário\n"
                                     "[sempre firebird]\n"
                                     "CREATE GENERATOR GEN_FORMASPDV_ID; \n"
                                     "[sucesso ambos]\n"
                                     "alter table pdv ADD  x double precision\r\n"
                                     "<<<\n"
                                     "CREATE TRIGGER t FOR x AS\n"
                                     "BEGIN a = 1; b = 2; END\n"
                                     ">>>\n"
                                     "[local mysql modelo]\n"
                                     "create table c (x int)\n");
    ASSERT_EQ(l.instrucoes.size(), 4u);
    // The semicolon and the space after it belong to the text; only the line end is cut.
    EXPECT_EQ(l.instrucoes[0].texto, "CREATE GENERATOR GEN_FORMASPDV_ID; ");
    EXPECT_EQ(l.instrucoes[0].classe, Classe::DifundeSempre);
    EXPECT_EQ(l.instrucoes[0].dialeto, Dialeto::Firebird);
    // This line ended in \r\n: the carriage return goes with the newline, while the double space
    // inside stays.
    EXPECT_EQ(l.instrucoes[1].texto, "alter table pdv ADD  x double precision");
    EXPECT_EQ(l.instrucoes[1].classe, Classe::DifundeSucesso);
    // Inside a marked block neither semicolons nor line breaks end an entry, so a trigger body
    // stays one statement; the break before the closing marker is dropped.
    EXPECT_EQ(l.instrucoes[2].texto, "CREATE TRIGGER t FOR x AS\nBEGIN a = 1; b = 2; END");
    EXPECT_EQ(l.instrucoes[2].origem, "teste:6");
    EXPECT_TRUE(l.instrucoes[3].modelo);
    // The argument is the engine, 1 for Firebird and 2 for MySQL; an entry marked "ambos" answers
    // true to both.
    EXPECT_TRUE(l.instrucoes[3].valePara(2));
    EXPECT_FALSE(l.instrucoes[3].valePara(1));
    EXPECT_TRUE(l.instrucoes[1].valePara(1) && l.instrucoes[1].valePara(2));
}

TEST(Lista, NumberingDirectivesStandForTheirStatements)
{
    const Lista l = lelista("n", "[local firebird]\n"
                                 "@gerador GEN_PDV_ID\n"
                                 "@gerador GEN_NUMERO_confcega numero\n"
                                 "@numera antesmaquinas maquinas codigo GEN_MAQUINAS_ID\n"
                                 "@numera antesloja lojas codigo GEN_LOJAS_ID insercao\n"
                                 "@numeranulo pendplat_ANTES pendplat id GEN_ID_pendplat\n"
                                 "[local mysql]\n"
                                 "@contadoresloja\n");
    // Three statements for each of the two @gerador lines, one for each of the three numbering
    // triggers and one for @contadoresloja: 6 + 3 + 1. The indexes below rest on this order.
    ASSERT_EQ(l.instrucoes.size(), 10u);
    EXPECT_EQ(l.instrucoes[0].texto, "CREATE GENERATOR GEN_PDV_ID");
    // The procedure is first made with an empty body. On Firebird this CREATE fails when the name
    // exists, but the ALTER after it can still set the body.
    EXPECT_EQ(l.instrucoes[1].texto,
              "CREATE PROCEDURE SP_GEN_PDV_ID RETURNS (ID INTEGER) AS BEGIN  EXIT; END");
    EXPECT_EQ(l.instrucoes[2].texto,
              "ALTER PROCEDURE SP_GEN_PDV_ID RETURNS (ID INTEGER) AS BEGIN ID = "
              "GEN_ID(GEN_PDV_ID, 1); SUSPEND; END;");
    // The optional second word of @gerador names the output column, which is ID when left out.
    EXPECT_EQ(l.instrucoes[5].texto,
              "ALTER PROCEDURE SP_GEN_NUMERO_confcega RETURNS (numero INTEGER) AS "
              "BEGIN numero = GEN_ID(GEN_NUMERO_confcega, 1); SUSPEND; END;");
    EXPECT_EQ(l.instrucoes[6].texto,
              "CREATE OR ALTER trigger antesmaquinas for maquinas active before insert or update "
              "position 0 AS begin if (coalesce(new.codigo,0)=0) then    "
              "new.codigo=GEN_ID(GEN_MAQUINAS_ID, 1); end");
    // The trailing "insercao" leaves updates out of the trigger; without it, as in the entry
    // before, it fires on both.
    EXPECT_TRUE(l.instrucoes[7].texto.contains("active before insert position 0"));
    // @numeranulo tests only for null, so a key of 0 is kept, where @numera's coalesce replaces it
    // too.
    EXPECT_EQ(
        l.instrucoes[8].texto,
        "CREATE OR ALTER TRIGGER pendplat_ANTES FOR pendplat ACTIVE BEFORE INSERT POSITION 0 as "
        "begin   if (new.id is null) then     new.id = gen_id(GEN_ID_pendplat,1); end;");
    EXPECT_EQ(l.instrucoes[9].tipo, Tipo::ContadoresLoja);
    // The number passed ends the table name: 3 gives gen_lojas_nfce3.
    EXPECT_EQ(contadoresloja(3).value(1).toStdString(),
              "create table IF NOT EXISTS gen_lojas_nfce3(CODIGO INT(11) NOT NULL AUTO_INCREMENT, "
              "PRIMARY KEY (CODIGO)) ");
}

TEST(Lista, IndexesOfTheRepairAreRebuiltWhenTheyExist)
{
    const Lista l = lelista("i", "[local firebird reconstroi]\n"
                                 "CREATE UNIQUE INDEX CST_X ON cst (cst)\n"
                                 "CREATE DESCENDING INDEX EXTPROD_Y ON extprod (codigo)\n"
                                 "[local firebird]\n"
                                 "@reconstroi A_IDX1 B_IDX2\n");
    ASSERT_EQ(l.instrucoes.size(), 4u);
    EXPECT_TRUE(l.instrucoes[0].reconstroi);
    EXPECT_FALSE(l.instrucoes[0].modelo);
    EXPECT_EQ(indicecriado(l.instrucoes[0].texto), "CST_X");
    EXPECT_EQ(indicecriado(l.instrucoes[1].texto), "EXTPROD_Y");
    EXPECT_EQ(indicecriado(QStringLiteral("DROP INDEX CST_X")), QString());
    EXPECT_EQ(l.instrucoes[3].tipo, Tipo::Reconstroi);
    // @reconstroi makes one entry per index named, holding just the name: A_IDX1 is at 2 and
    // B_IDX2 at 3.
    EXPECT_EQ(l.instrucoes[3].texto, "B_IDX2");
    // The flag comes from the header, and the second header does not carry the word.
    EXPECT_FALSE(l.instrucoes[3].reconstroi);
    const Lista c = lelista("c", "[local firebird]\n@legenda   Reparando Nº Série NF-e\n");
    ASSERT_EQ(c.instrucoes.size(), 1u);
    EXPECT_EQ(c.instrucoes[0].tipo, Tipo::Legenda);
    EXPECT_EQ(c.instrucoes[0].texto, "Reparando Nº Série NF-e");
    // The order matters: Firebird rebuilds an index when it is made active again after being
    // inactive.
    EXPECT_EQ(reconstrucao("A_IDX1"),
              QStringList({"alter index A_IDX1 inactive", "alter index A_IDX1 active"}));
}

TEST(Lista, RefusesMalformedEntries)
{
    // One broken rule each: no header, no dialect, an unknown class, an unclosed block, @gerador
    // without a name, an unknown option, @reconstroi without indexes and @legenda without text.
    for (const char *texto :
         {"ALTER TABLE x ADD y integer\n", "[local]\nx\n", "[copia ambos]\nx\n",
          "[local ambos]\n<<<\nsem fim\n", "[local ambos]\n@gerador\n", "[local ambos talvez]\nx\n",
          "[local ambos]\n@reconstroi\n", "[local ambos]\n@legenda\n"})
        EXPECT_THROW(lelista("m", texto), std::runtime_error) << texto;
}

TEST(Lista, EveryListOfTheProgramReads)
{
    for (const char *banco : {"principal"})
        EXPECT_FALSE(listasdobanco(banco).empty());
    for (const char *nome :
         {"trafego", "notas", "criacamposincronismo", "ifood", "consertatriggermysql"})
        EXPECT_FALSE(lista(nome).instrucoes.empty());
}

// The stations number the stored export instructions as the back office does: the generator and
// its procedure go to them whatever the local run made of them.
TEST(Lista, TheExportInstructionsNumberingGoesToTheStations)
{
    int vistas = 0;
    for (const Instrucao &i : lista(QStringLiteral("numeracao")).instrucoes)
        if (i.texto.contains(QLatin1String("GEN_INSTRUCOESEXPORTA_ID"))) {
            ++vistas;
            EXPECT_EQ(i.classe, Classe::DifundeSempre) << qPrintable(i.texto);
            EXPECT_EQ(i.dialeto, Dialeto::Firebird) << qPrintable(i.texto);
        }
    // Without this count the loop would pass with no match at all. Three is also what one @gerador
    // line expands to.
    EXPECT_EQ(vistas, 3);
}
