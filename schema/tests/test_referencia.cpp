// The reference data the program carries: states, interstate ICMS rates, tax-situation codes
// and the default chart of accounts, on a new database and after a replay over the user's
// changes.
#include "apoio.h"
#include "testsupport/instalacao.h"

#include <gtest/gtest.h>

using namespace schema;

namespace {

void replay()
{
    Reparacao r;
    r.definedifusao({});
    const Resultado res = r.executa(lista("referencia"), Reparacao::Passo::Reparo);
    EXPECT_TRUE(inesperadas(res).isEmpty()) << qPrintable(inesperadas(res).join('\n'));
}

std::string linhataxas(const char *uf)
{
    return linhas(QStringLiteral("select ac,al,am,ap,ba,ce,df,es,go,ma,mt,ms,mg,pa,pb,pr,pe,pi,rn,"
                                 "rs,rj,ro,rr,sc,sp,se,ufto from aliqestados where uforigem='%1'")
                      .arg(QLatin1String(uf)));
}

} // namespace

TEST(Referencia, StatesRatesCodesAndAccountsAndAReplayKeepsWhatTheUserChanged)
{
    InstalacaoTeste inst;
    EXPECT_EQ(inteiro("select count(*) from estados"), 28);
    EXPECT_EQ(inteiro("select count(*) from estados where uf='EX'"), 1);
    EXPECT_EQ(inteiro("select count(*) from aliqestados"), 27);
    EXPECT_EQ(inteiro("select count(*) from aliqestados where uforigem='EX'"), 0);
    // from SP: 18 inside, 12 to the states of its group, 7 to the others; from TO: 17 inside,
    // 12 to every other
    EXPECT_EQ(linhataxas("SP"), "7 7 7 7 7 7 7 7 7 7 7 7 12 7 7 12 7 7 7 12 12 7 7 12 18 7 7");
    EXPECT_EQ(linhataxas("TO"),
              "12 12 12 12 12 12 12 12 12 12 12 12 12 12 12 12 12 12 12 12 12 12 12 12 12 12 17");
    EXPECT_EQ(linhataxas("MG"), "7 7 7 7 7 7 7 7 7 7 7 7 18 7 7 12 7 7 7 12 12 7 7 12 12 7 7");
    EXPECT_EQ(inteiro("select count(*) from cst"), 110);
    EXPECT_EQ(inteiro("select count(*) from planoc"), 45);
    EXPECT_EQ(texto("select descricao||' '||tipo||categoria from planoc where "
                    "sequencia='3.2.0.000'"),
              "DESPESAS NAO OPERACIONAIS DS");

    grava("update aliqestados set sp=4 where uforigem='MG'");
    grava("update estados set cbs_aliquota=0.9 where uf='SP'");
    grava("update planoc set descricao='CAIXA DA LOJA' where sequencia='1.1.1.001'");
    grava("insert into cst(cst,descricao) values('999','MINHA')");
    grava("update cst set descricao='OUTRA' where cst='000'");
    replay();
    EXPECT_EQ(inteiro("select cast(sp as integer) from aliqestados where uforigem='MG'"), 4);
    EXPECT_EQ(inteiro("select count(*) from aliqestados"), 27);
    EXPECT_EQ(texto("select cbs_aliquota from estados where uf='SP'"), "0.9");
    EXPECT_EQ(inteiro("select count(*) from estados"), 28);
    EXPECT_EQ(texto("select descricao from planoc where sequencia='1.1.1.001'"), "CAIXA DA LOJA");
    EXPECT_EQ(inteiro("select count(*) from planoc"), 45);
    // the codes are the program's: the user's row goes, the edited one comes back
    EXPECT_EQ(inteiro("select count(*) from cst"), 110);
    EXPECT_EQ(texto("select descricao from cst where cst='000'"),
              "NACIONAL, EXCETO AS INDICADAS NOS CÓDIGOS 3 A 5 – TRIBUTADA INTEGRALMENTE");
}

// The descriptions character for character, where they leave the rule of origin and situation.
TEST(Referencia, TaxSituationTextsAsTheyAreWritten)
{
    InstalacaoTeste inst;
    const char *const casos[][2] = {
        {"341", "NACIONAL, MERCADORIA OU BEM COM CONTEÚDO DE IMPORTAÇÃO SUPERIOR A 40% – ADQUIRIDA "
                "NO MERCADO INTERNO – NÃO TRIBUTADA"},
        {"840", "NACIONAL, MERCADORIA OU BEM COM CONTEÚDO DE IMPORTAÇÃO SUPERIOR A 70% – ISENTA"},
        {"310", "NACIONAL, MERCADORIA OU BEM COM CONTEÚDO DE IMPORTAÇÃO SUPERIOR A 40%  – "
                "TRIBUTADA E COM COBRANÇA DO ICMS POR SUBSTITUIÇÃO TRIBUTÁRIA"},
        {"541", "NACIONAL, MERCADORIA OU BEM COM CONTEÚDO DE IMPORTAÇÃO INFERIOR OU IGUAL A 40%  – "
                "ADQUIRIDA NO MERCADO INTERNO – NÃO TRIBUTADA"},
        {"551", "NACIONAL, MERCADORIA OU BEM COM CONTEÚDO DE IMPORTAÇÃO INFERIOR OU IGUAL A 40%  – "
                "DIFERIMENTO"},
        {"670", "ESTRANGEIRA – IMPORTAÇÃO DIRETA, SEM SIMILAR NACIONAL, CONSTANTE EM LISTA DA "
                "CAMEX – COM REDUÇÃO DE BASE DE CÁLCULO E COBRANÇA DO ICMS POR SUBSTITUIÇÃO  "
                "TRIBUTÁRIA"},
        {"830", "NACIONAL, MERCADORIA OU BEM COM CONTEÚDO DE IMPORTAÇÃO SUPERIOR A 70% – ISENTA OU "
                "NÃO TRIBUTADA E COM COBRANÇA DO ICMS POR  SUBSTITUIÇÃO TRIBUTÁRIA"},
        {"061", "Tributação monofásica sobre combustíveis cobrada anteriormente"},
        {"500", "SIMPLES NACIONAL – ICMS COBRADO ANTERIORMENTE POR SUBSTITUIÇÃO TRIBUTÁRIA "
                "(SUBSTITUÍDO) OU POR ANTECIPAÇÃO"},
        {"900", "OUTROS"},
    };
    for (const auto &c : casos)
        EXPECT_EQ(valor("select descricao from cst where cst='" + QLatin1String(c[0]) + "'")
                      .toString()
                      .toStdString(),
                  c[1]);
}

// On a database that has only the template's base tables, one replay of the lists the
// reference data needs (the chart's table and numbering with them) brings every row: the
// tax-situation codes too, although their table comes with an upgrade block.
TEST(Referencia, ANewDatabaseHasTheRowsAfterOneReplay)
{
    InstalacaoTeste inst({.vazio = true});
    Reparacao r;
    r.definedifusao({});
    const std::vector<Lista> listas = {lista("modelo"), lista("financeiro"), lista("numeracao"),
                                       lista("referencia")};
    r.executa(listas, Reparacao::Passo::Base);
    r.executa(listas, Reparacao::Passo::Reparo);
    EXPECT_EQ(texto("select (select count(*) from estados)||'/'||(select count(*) from "
                    "aliqestados)||'/'||(select count(*) from cst)||'/'||(select count(*) from "
                    "planoc) from rdb$database"),
              "28/27/110/45");
}
