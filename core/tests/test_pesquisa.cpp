/*
 * Checks the builder that turns a search request into SQL text, comparing whole strings without a
 * database, so even doubled blanks count. A filled Pesquisa goes into montapesquisa, which returns
 * either a refusal message or the full statement together with its filter, with and without the
 * ordering. Flags in the result tell which optional inputs took part. Two helpers are covered as
 * well: one puts typed tax numbers and fiscal codes into punctuated form, the other writes a date
 * range in the form the condition cases pass in as pesquisadata.
 */
#include "pesquisa.h"

#include <gtest/gtest.h>

namespace {

// Has no where clause of its own. The expected filters start with a blank and "where", so plain
// concatenation gives the statement.
const QString base = QStringLiteral("select codigo,nome from CLIENTES");

// Sets campo and nomecampo alike, which suits most cases. They have different jobs: campo goes
// into the condition and nomecampo into ORDER BY.
Pesquisa nome(TipoPesquisa tipo, const QString &texto)
{
    Pesquisa p;
    p.base = base;
    p.campo = p.nomecampo = "NOME";
    p.tipo = tipo;
    p.texto = texto;
    return p;
}

} // namespace

// Qualquer puts % on both sides, Inicio only after the text, and Exata compares with = and adds no
// ordering. A seller made of digits is written bare after trimming, so " 12 " becomes 12, while
// other text becomes one quoted literal and cannot add a condition.
TEST(Montapesquisa, EveryKindOfMatch)
{
    struct Caso
    {
        const char *nome;
        Pesquisa p;
        QString filtroinstru;
        QString filtrosemorder;
    };
    // Takes the request by value, lets the lambda change the copy and returns it, so a table row
    // can adjust single fields inside an expression.
    auto com = [](Pesquisa p, auto &&muda) {
        muda(p);
        return p;
    };
    const Caso casos[] = {
        {"any part", nome(TipoPesquisa::Qualquer, "MARIA"),
         " where NOME like '%MARIA%' ORDER BY NOME", " where NOME like '%MARIA%'"},
        {"beginning with the seller",
         com(nome(TipoPesquisa::Inicio, "AB"), [](Pesquisa &p) { p.vendedor = " 12 "; }),
         " where NOME like 'AB%' and vendedor=12 ORDER BY NOME",
         " where NOME like 'AB%' and vendedor=12"},
        {"apostrophe doubled", nome(TipoPesquisa::Qualquer, "D'AVILA"),
         " where NOME like '%D''AVILA%' ORDER BY NOME", " where NOME like '%D''AVILA%'"},
        {"double quotes removed, blanks trimmed", nome(TipoPesquisa::Inicio, "  JO\"AO "),
         " where NOME like 'JOAO%' ORDER BY NOME", " where NOME like 'JOAO%'"},
        {"exact", nome(TipoPesquisa::Exata, "ANA"), " where NOME = 'ANA'", " where NOME = 'ANA'"},
        {"prefixed column, second ordering",
         com(nome(TipoPesquisa::Qualquer, "X"),
             [](Pesquisa &p) {
                 // The table prefix belongs to the condition only; the ordering still uses the
                 // bare nomecampo.
                 p.campo = "c.NOME";
                 // Trimmed and added after the first ordering column, giving NOME,CODIGO.
                 p.campoordem2 = " CODIGO ";
             }),
         " where c.NOME like '%X%' ORDER BY NOME,CODIGO", " where c.NOME like '%X%'"},
        {"caller's ordering",
         com(nome(TipoPesquisa::Inicio, "X"),
             [](Pesquisa &p) { p.ordemconsulta = "order by codigo desc"; }),
         " where NOME like 'X%' order by codigo desc", " where NOME like 'X%'"},
        {"extra condition",
         com(nome(TipoPesquisa::Exata, "COR"), [](Pesquisa &p) { p.condicao = " tabela='COR' "; }),
         " where NOME = 'COR' and tabela='COR'", " where NOME = 'COR' and tabela='COR'"},
        {"store restriction",
         com(nome(TipoPesquisa::Inicio, "A"),
             [](Pesquisa &p) {
                 // The restriction comes first in the filter, and a null codloja counts as store
                 // 1. A search for store 3 therefore leaves such rows out.
                 p.restringeloja = true;
                 p.codloja = 3;
             }),
         " where  (coalesce(codloja,1)=3) and NOME like 'A%' ORDER BY NOME",
         " where  (coalesce(codloja,1)=3) and NOME like 'A%'"},
        {"trade name",
         com(nome(TipoPesquisa::Inicio, "AB"),
             [](Pesquisa &p) {
                 // Since "and" binds tighter than "or", the seller condition is repeated inside
                 // the trade name branch. Without the repeat, trade name matches of other sellers
                 // would come through. filtrosemorder leaves this branch out altogether.
                 p.nomefantasia = true;
                 p.vendedor = "12";
             }),
         " where NOME like 'AB%' and vendedor=12 or (nomefantasia like 'AB%' and vendedor=12) "
         "ORDER BY NOME",
         " where NOME like 'AB%' and vendedor=12"},
        {"trade name kept inside the store restriction",
         com(nome(TipoPesquisa::Qualquer, "AB"),
             [](Pesquisa &p) {
                 // Here both name tests share one pair of parentheses after the store condition.
                 // Without them a trade name match from another store would satisfy the "or"
                 // alone.
                 p.nomefantasia = true;
                 p.restringeloja = true;
                 p.codloja = 2;
             }),
         " where  (coalesce(codloja,1)=2) and (NOME like '%AB%' or (nomefantasia like '%AB%')) "
         "ORDER BY NOME",
         " where  (coalesce(codloja,1)=2) and NOME like '%AB%'"},
        {"a seller that is no number is a literal",
         com(nome(TipoPesquisa::Exata, "A"), [](Pesquisa &p) { p.vendedor = "1 or 1=1"; }),
         " where NOME = 'A' and vendedor='1 or 1=1'", " where NOME = 'A' and vendedor='1 or 1=1'"},
    };
    for (const Caso &c : casos) {
        const InstrucaoPesquisa r = montapesquisa(c.p);
        EXPECT_TRUE(r.recusa.isEmpty()) << c.nome;
        EXPECT_EQ(r.filtroinstru, c.filtroinstru) << c.nome;
        EXPECT_EQ(r.instru, base + c.filtroinstru) << c.nome;
        EXPECT_EQ(r.filtrosemorder, c.filtrosemorder) << c.nome;
        // The flag must be set exactly when the request carried an extra condition.
        EXPECT_EQ(r.usoucondicao, !c.p.condicao.isEmpty()) << c.nome;
    }
}

// operador may hold display text such as "> Maior que", of which only the sign reaches the SQL. A
// waiting pesquisadata takes precedence and is placed directly after the column. A whole date
// typed as 31/01/2024 is turned into month/day order, '01/31/2024', and a decimal comma becomes a
// dot for a float column.
TEST(Montapesquisa, ConditionsOperatorsAndDates)
{
    struct Caso
    {
        const char *nome;
        TipoPesquisa tipo;
        TipoColuna coluna;
        QString operador, pesquisadata, texto;
        QString filtro;
        bool exata = false;
        bool usoudata = false;
    };
    const Caso casos[] = {
        {"float column takes a bare number", TipoPesquisa::Condicao, TipoColuna::Flutuante,
         "> Maior que", "", "12,5", " where PRVENDA > 12.5"},
        {"float column, text is a literal", TipoPesquisa::Condicao, TipoColuna::Flutuante, "=", "",
         "1 or 1=1", " where PRVENDA = '1 or 1=1'"},
        {"other columns are quoted", TipoPesquisa::Condicao, TipoColuna::Outro, "< Menor que", "",
         "10", " where PRVENDA < '10'"},
        {"operator waiting takes the typed number", TipoPesquisa::Condicao, TipoColuna::Outro, "= ",
         "= ", "123", " where PRVENDA= 123", false, true},
        {"operator waiting quotes text", TipoPesquisa::Qualquer, TipoColuna::Outro, "", "> ", "B'C",
         " where PRVENDA> 'B''C'", false, true},
        {"date range waiting", TipoPesquisa::Condicao, TipoColuna::Outro, "DATA",
         " between '01/31/2024' and '02/29/2024'", "",
         " where PRVENDA between '01/31/2024' and '02/29/2024'", false, true},
        {"a whole date is an exact search", TipoPesquisa::Qualquer, TipoColuna::Outro, "", "",
         "31/01/2024", " where PRVENDA = '01/31/2024'", true, true},
        {"a date range waiting wins over a typed date", TipoPesquisa::Condicao, TipoColuna::Outro,
         "DATA", " between '01/31/2024' and '02/29/2024'", "01/02/2024",
         " where PRVENDA between '01/31/2024' and '02/29/2024'", true, true},
        {"a whole date with an operator waiting", TipoPesquisa::Condicao, TipoColuna::Outro, "> ",
         "> ", "31/01/2024", " where PRVENDA> '01/31/2024'", true, true},
    };
    for (const Caso &c : casos) {
        Pesquisa p;
        p.base = "select * from produtos";
        p.campo = p.nomecampo = "PRVENDA";
        p.tipo = c.tipo;
        p.tipocoluna = c.coluna;
        p.operador = c.operador;
        p.pesquisadata = c.pesquisadata;
        p.texto = c.texto;
        const InstrucaoPesquisa r = montapesquisa(p);
        ASSERT_TRUE(r.recusa.isEmpty()) << c.nome;
        EXPECT_EQ(r.filtroinstru, c.filtro) << c.nome;
        // None of these cases gets an ordering, not even those of kind Qualquer, so both filters
        // must be the same text.
        EXPECT_EQ(r.filtrosemorder, c.filtro) << c.nome;
        EXPECT_EQ(r.instru, p.base + c.filtro) << c.nome;
        // Reports that a whole date was typed, even in the case where the waiting range supplies
        // the condition instead.
        EXPECT_EQ(r.exata, c.exata) << c.nome;
        // Also true when pesquisadata was empty and a typed date alone made the condition.
        EXPECT_EQ(r.usoupesquisadata, c.usoudata) << c.nome;
    }
}

TEST(Montapesquisa, RefusesWhatCannotBeSearched)
{
    Pesquisa p = nome(TipoPesquisa::Condicao, "5");
    // "DATA" is refused here because no range is waiting in pesquisadata; with one, the same
    // operator is accepted above.
    for (const char *operador : {"", "DATA", "x"}) {
        p.operador = operador;
        const InstrucaoPesquisa r = montapesquisa(p);
        EXPECT_EQ(r.recusa, "Digite o operador correto, exemplo: = < >") << operador;
        // A refusal leaves the statement empty, so there is nothing to run by mistake.
        EXPECT_TRUE(r.instru.isEmpty());
    }
    // A column name cannot be quoted like a value, so its form is checked. One prefix, as in
    // c.NOME, passes; a second dot, other characters or an empty name do not.
    for (const char *coluna : {"NOME;drop table x", "a.b.c", "(select 1)", ""}) {
        Pesquisa q = nome(TipoPesquisa::Qualquer, "A");
        q.campo = coluna;
        EXPECT_FALSE(montapesquisa(q).recusa.isEmpty()) << coluna;
    }
}

// The three phone tests are joined by "or" inside one pair of parentheses, so the store and seller
// conditions apply to each of them. No ordering is added, hence both filters are equal.
TEST(Montapesquisa, PhonesOnTheirDigitsInEveryPhoneColumn)
{
    Pesquisa p = nome(TipoPesquisa::Qualquer, "");
    p.telefone = true;
    // The search uses fone, as texto is empty here, and the stray double quote must not reach the
    // pattern.
    p.fone = "1198765\"";
    p.restringeloja = true;
    p.codloja = 4;
    p.vendedor = "7";
    const InstrucaoPesquisa fb = montapesquisa(p);
    const QString esperado =
        " where  (coalesce(codloja,1)=4) and ((select retorno from "
        "somentenumerOS(foneresidencial)) "
        "like '%1198765%' or (select retorno from somentenumerOS(fonecontato)) like '%1198765%' or "
        "(select retorno from somentenumerOS(fonemovel)) like '%1198765%') and vendedor=7";
    EXPECT_EQ(fb.filtroinstru, esperado);
    EXPECT_EQ(fb.filtrosemorder, esperado);
    EXPECT_EQ(fb.instru, base + esperado);

    // The first build never set this flag, so it starts as true. On Firebird the digits come from
    // a subselect on the procedure; otherwise somentenumerOS is called as a plain function.
    p.firebird = false;
    p.restringeloja = false;
    p.vendedor.clear();
    EXPECT_EQ(montapesquisa(p).filtroinstru,
              " where (somentenumerOS(foneresidencial) like '%1198765%' or "
              "somentenumerOS(fonecontato) like '%1198765%' or somentenumerOS(fonemovel) like "
              "'%1198765%')");
}

// Only complete digit groups survive. CPF splits 3-3-3-2, so "1234567890" keeps nine digits and
// drops the tenth, and "12" leaves nothing. CNPJ splits 2-3-3-4-2, so "1234" becomes "12", yet a
// single "1" stays as typed. While digitando is true the text is not touched.
TEST(Normalizapesquisa, TaxNumbersAndFiscalCodes)
{
    struct Caso
    {
        const char *campo, *texto;
        bool digitando;
        const char *esperado;
    };
    const Caso casos[] = {
        {"CPF", "12345678901", false, "123.456.789-01"},
        {"cpf", " 123.456.789-01 ", false, "123.456.789-01"},
        {"CPF", "1234567890", false, "123.456.789"},
        {"CPF", "12345", false, "123"},
        {"CPF", "12", false, ""},
        {"CPF", "12345678901", true, "12345678901"},
        {"CNPJ", "12345678000195", false, "12.345.678/0001-95"},
        {"CNPJ", "1234567800019", false, "12.345.678/0001"},
        {"CNPJ", "1234", false, "12"},
        {"CNPJ", "1", false, "1"},
        {"CNPJ", "AB", false, "AB"},
        {"CFOP", "5102", false, "5.102"},
        {"CFOP", "5.102", true, "5.102"},
        {"NOME", "12345678901", false, "12345678901"},
        {"CPF", "   ", false, "   "},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(normalizapesquisa(c.campo, c.texto, c.digitando), c.esperado)
            << c.campo << " " << c.texto;
}

TEST(Intervalodatas, BetweenTwoQuotedDates)
{
    // The leading blank lets the range follow a column name directly, and the dates are written
    // month first.
    EXPECT_EQ(intervalodatas(QDate(2024, 1, 31), QDate(2024, 2, 29)),
              " between '01/31/2024' and '02/29/2024'");
}
