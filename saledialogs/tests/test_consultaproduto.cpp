// What the product lookup works out without its widgets: its statements, its search, its
// detail panel and the photo files its links name.
#include "consultaproduto.h"

#include <gtest/gtest.h>

namespace {

// Turns Qt text into std::string so that a failed comparison prints readable text and the
// expectations can be written as plain literals. The result is UTF-8, like the accented literals
// of this file.
std::string s(const QString &t)
{
    return t.toStdString();
}

// Builds an amount from its written form, decimal comma included, as in "18,90". Latin-1 is enough
// because the texts passed are digits, a comma and a minus sign.
Money m(const char *t)
{
    return Money::fromText(QString::fromLatin1(t));
}

// The columns of the opening query of store 1, up to the price.
const QString inicio = QStringLiteral(
    "select PRODUTOS.DESCRICAO,PRODUTOS.MARCA,PRODUTOS.unidade,produtos.data_validade,"
    "produtos.fichatecnica,PRODUTOS.codigo as codigo,PRODUTOS.codigobalanca,produtos.codigoncm,"
    "codigocontaanalitica,coalesce(produtos.prcusto,0) as prcusto,"
    "coalesce(iif(OUTROSP.prvenda<>0,OUTROSP.prvenda,PRODUTOS.prvenda),0) as prvenda,");
// The columns of orders and of the other stores' stock. They are kept apart from the store's own
// stock column because the two statements put the application at different places around them. The
// trailing comma lets the next piece be appended as it stands.
const QString meio = QStringLiteral(
    "coalesce((select sum(quantidade) from PEDIDOS where codigoprincipal=PRODUTOS.codigo and "
    "coalesce(codloja,1)=1),0) as QTPEDIDA,(select max(previsao_de_chegada) from PEDIDOS where "
    "codigoprincipal=PRODUTOS.codigo and coalesce(codloja,1)=1) as previsao_de_chegada,"
    "coalesce((select sum(ESTOQUE) from ESTOQUE where codigo=PRODUTOS.codigo and "
    "coalesce(codloja,1)<>1),0) as ESTOQUEoutras,");
// The last columns and the joins, ending in a space so that a WHERE can follow directly. The price
// table code of the OUTROSP join is written in here, so this piece fits only the statements built
// without a seller's table; those with one are checked by fragments.
const QString fim = QStringLiteral(
    "grupos.grupo,grupos.nome_grupo as nome_grupo,produtos.descontomaximo,"
    "PRODUTOS.endereco_produto,PRODUTOS.vrpromocao,PRODUTOS.dtiniciopromocao,"
    "PRODUTOS.dtfimpromocao,PRODUTOS.conversao_ESTOQUE,produtos.conversao_preco,"
    "PRODUTOS.nr_fabricante,PRODUTOS.qtpedido,PRODUTOS.unidade_conversao FROM PRODUTOS left "
    "join OUTROSP on PRODUTOS.codigo=OUTROSP.codigoproduto and OUTROSP.codigotabela=1232123 "
    "left join ESTOQUE on ESTOQUE.codigo=PRODUTOS.codigo and coalesce(ESTOQUE.codloja,1)=1 "
    "left join grupos on grupos.grupo=produtos.grupo ");
// The stock of store 1, a separate piece because the application follows it at once in the search
// base but comes after the middle columns in the opening query.
const QString estoque =
    QStringLiteral("coalesce((select max(ESTOQUE) from ESTOQUE where codigo=PRODUTOS.codigo and "
                   "coalesce(codloja,1)=1),0) as ESTOQUE,");

TEST(ConsultaProduto, TheOpeningQueryAndTheSearchBaseOfEachMode)
{
    // The values are the store, whether the dialect is Firebird, two that select the seller's
    // price table, and a last one that leaves the WHERE out of the opening query.
    const InstrucoesProduto plana = montainstrucoes({1, true, 0, {}, false});
    // The whole text is compared, so a moved column, a lost comma or a doubled space fails here,
    // and not only a missing fragment.
    EXPECT_EQ(s(plana.inst1), s(inicio + estoque + meio +
                                "PRODUTOS.APLICACAO,PRODUTOS.REFERENCIA,PRODUTOS.codigo_barra," +
                                fim + "where PRODUTOS.codigo='1223231232131'"));
    // The search base has the application beside the stock, and never the empty WHERE.
    EXPECT_EQ(s(plana.inst2), s(inicio + estoque + "PRODUTOS.APLICACAO," + meio +
                                "PRODUTOS.REFERENCIA,PRODUTOS.codigo_barra," + fim));
    // With the last value true the opening query has to be the same text less its WHERE. Chopping
    // by the length of that WHERE keeps the space that ends the joins.
    EXPECT_EQ(
        s(montainstrucoes({1, true, 0, {}, true}).inst1),
        s(plana.inst1.chopped(QStringLiteral("where PRODUTOS.codigo='1223231232131'").size())));

    // A variant checked by fragments: those in contem must be in the opening query, while those in
    // naocontem must be absent from the opening query and from the search base too.
    struct Caso
    {
        const char *nome;
        ConsultaProduto c;
        std::vector<const char *> contem;
        std::vector<const char *> naocontem;
    };
    // For MySQL the fragment starts at "coalesce(if(" because "if(" alone would also be found
    // inside Firebird's "iif(". The table is given as " 2 " with blanks and has to come out as
    // "codigotabela=2 left join", so the blanks must be trimmed.
    const Caso casos[] = {
        {"MySQL, store 3",
         {3, false, 0, {}, false},
         {"coalesce(if(OUTROSP.prvenda<>0,OUTROSP.prvenda,PRODUTOS.prvenda),0) as prvenda,",
          "coalesce(codloja,1)=3),0) as ESTOQUE,", "coalesce(ESTOQUE.codloja,1)=3 "},
         {"iif("}},
        {"seller's table 2",
         {1, true, 4, QStringLiteral(" 2 "), false},
         {"OUTROSP.codigotabela=2 left join ESTOQUE",
          "(select MAX(ESTOQUE) from ESTOQUE where codigo=PRODUTOS.codigo and "
          "coalesce(codloja,1)=1),0) as ESTOQUE,PRODUTOS.APLICACAO,",
          "produtos.conversao_preco,PRODUTOS.nr_fabricante,PRODUTOS.qtpedido,",
          "where PRODUTOS.codigo=1231232131"},
         {"1232123"}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const InstrucoesProduto i = montainstrucoes(c.c);
        for (const char *t : c.contem)
            EXPECT_TRUE(i.inst1.contains(QLatin1String(t))) << t << "\n" << s(i.inst1);
        // Both statements are searched, since a piece of the other dialect or the default price
        // table left in the search base would show only when a search runs.
        for (const char *t : c.naocontem) {
            EXPECT_FALSE(i.inst1.contains(QLatin1String(t))) << t;
            EXPECT_FALSE(i.inst2.contains(QLatin1String(t))) << t;
        }
    }
    // In the seller's table the search base has the price before the cost.
    const InstrucoesProduto tabela = montainstrucoes({1, true, 4, "2", true});
    // The order of the columns differs from the base without a seller's table, where the cost
    // comes before the price. The stock is read here with a lower case max, while the opening
    // query of the same mode writes MAX.
    EXPECT_TRUE(tabela.inst2.contains(
        "codigocontaanalitica,coalesce(iif(OUTROSP.prvenda<>0,OUTROSP.prvenda,PRODUTOS.prvenda),0) "
        "as prvenda,coalesce(produtos.prcusto,0) as prcusto,coalesce((select max(ESTOQUE)"));
    EXPECT_TRUE(tabela.inst2.contains("OUTROSP.codigotabela=2 "));
    // The value that drops the WHERE works with a seller's table as well, whose WHERE compares
    // with another code than the plain one.
    EXPECT_FALSE(tabela.inst1.contains("1231232131"));

    // The count reads the rows without their columns, in no order.
    EXPECT_EQ(s(contagemproduto(plana.inst2 + " where x=1 ORDER BY PRODUTOS.DESCRICAO")),
              s("select count(*)" + fim.mid(fim.indexOf(" FROM PRODUTOS ")) + " where x=1"));
}

// The columns a search may name. Tests below ask for one that is not here, or add an entry that is
// no plain name, to reach the two refusals.
const QStringList campos{"DESCRICAO",  "CODIGO",   "PRVENDA", "ESTOQUE", "CODIGO_BARRA",
                         "NOME_GRUPO", "QTPEDIDA", "TIPO1",   "TIPO2",   "CODIGOGRADE"};

// Builds one search and returns its statement. The optional adjustment runs last, so it can change
// whatever the arguments have set, the list of columns included.
InstrucaoProduto pesquisa(const QString &campo,
                          const QString &texto,
                          TipoPesquisa tipo,
                          std::function<void(PesquisaProduto &)> ajuste = {})
{
    PesquisaProduto p;
    // A one-letter base keeps the expected statements short: what follows "B" is what the search
    // itself added.
    p.inst2 = QStringLiteral("B");
    p.campo = campo;
    p.campos = campos;
    p.texto = texto;
    p.tipo = tipo;
    // An empty std::function must not be called, since that throws; the default argument is such
    // an empty one.
    if (ajuste) ajuste(p);
    return montapesquisaproduto(p);
}

// A table of searches, each compared in full in two forms: the statement that starts with the
// base, and the filter that holds the WHERE alone. The two differ in where the stock condition and
// the last ordering column go, so both are written out.
TEST(ConsultaProduto, EachKindOfSearchBuildsItsStatementAndItsFilter)
{
    // The condition that leaves deactivated products out. The coalesce makes a product with a null
    // flag count as active.
    const QString ativo = QStringLiteral(" and (coalesce(produtos.ativo,'')<>'True')");
    const QString grade =
        QStringLiteral(" left join grade on grade.codigoproduto=PRODUTOS.codigo ");
    struct Caso
    {
        const char *nome;
        // The search is built while the table itself is being initialised, so what the loop below
        // receives is already the finished result.
        InstrucaoProduto r;
        QString sql, filtro;
    };
    // Blanks around the text are dropped, so " cafe " gives '%cafe%'. An apostrophe is doubled, so
    // 1' becomes '1'''. The escape clause appears only where the text holds a percent sign or an
    // underscore; the other expectations have none.
    const Caso casos[] = {
        {"any part, Firebird compares in upper case",
         pesquisa("DESCRICAO", " cafe ", TipoPesquisa::Qualquer),
         "B where upper(PRODUTOS.DESCRICAO) like '%cafe%'" + ativo + " ORDER BY PRODUTOS.DESCRICAO",
         " where upper(PRODUTOS.DESCRICAO) like '%cafe%'" + ativo +
             " ORDER BY PRODUTOS.DESCRICAO,descricao"},
        {"any part, MySQL as typed",
         pesquisa("DESCRICAO", "CAFE", TipoPesquisa::Qualquer,
                  [](PesquisaProduto &p) { p.firebird = false; }),
         "B where PRODUTOS.DESCRICAO like '%CAFE%'" + ativo + " ORDER BY PRODUTOS.DESCRICAO",
         " where PRODUTOS.DESCRICAO like '%CAFE%'" + ativo +
             " ORDER BY PRODUTOS.DESCRICAO,descricao"},
        {"the beginning, an apostrophe stands for itself",
         pesquisa("DESCRICAO", "PAO D'AGUA", TipoPesquisa::Inicio),
         "B where PRODUTOS.DESCRICAO like 'PAO D''AGUA%'" + ativo + " ORDER BY PRODUTOS.DESCRICAO",
         " where PRODUTOS.DESCRICAO like 'PAO D''AGUA%'" + ativo +
             " ORDER BY PRODUTOS.DESCRICAO,descricao"},
        {"a percent sign and an underscore stand for themselves",
         pesquisa("DESCRICAO", "10%_X", TipoPesquisa::Qualquer),
         "B where upper(PRODUTOS.DESCRICAO) like '%10\\%\\_X%' escape '\\'" + ativo +
             " ORDER BY PRODUTOS.DESCRICAO",
         " where upper(PRODUTOS.DESCRICAO) like '%10\\%\\_X%' escape '\\'" + ativo +
             " ORDER BY PRODUTOS.DESCRICAO,descricao"},
        {"exact with stock: the stock only in the filter",
         pesquisa("CODIGO", "1'", TipoPesquisa::Exata,
                  [](PesquisaProduto &p) { p.estoque = EstoqueProduto::ComEstoque; }),
         "B where PRODUTOS.CODIGO = '1'''" + ativo + " ORDER BY PRODUTOS.CODIGO,descricao",
         " where PRODUTOS.CODIGO = '1'''" + ativo + " and (estoque.estoque>0) "},
        {"any part with stock: the stock in the statement",
         pesquisa("NOME_GRUPO", "MERC", TipoPesquisa::Qualquer,
                  [](PesquisaProduto &p) { p.estoque = EstoqueProduto::Negativo; }),
         "B where upper(GRUPOS.NOME_GRUPO) like '%MERC%'" + ativo +
             " and (estoque.estoque<0)  ORDER BY GRUPOS.NOME_GRUPO,descricao",
         " where upper(GRUPOS.NOME_GRUPO) like '%MERC%'" + ativo +
             " ORDER BY GRUPOS.NOME_GRUPO,descricao"},
        {"a variant code is an exact search of the variants",
         pesquisa("CODIGOGRADE", "15", TipoPesquisa::Qualquer),
         "B" + grade + " where GRADE.codigo = '15'" + ativo + " ORDER BY GRADE.codigo,descricao",
         " where GRADE.codigo = '15'" + ativo},
        {"a barcode a variant carries",
         pesquisa("CODIGO_BARRA", "789", TipoPesquisa::Inicio,
                  [](PesquisaProduto &p) { p.barragrade = true; }),
         "B" + grade + " where PRODUTOS.CODIGO_BARRA like '789%'" + ativo +
             " or (grade.codigobarra  like '789%') ORDER BY PRODUTOS.CODIGO_BARRA,descricao",
         " where PRODUTOS.CODIGO_BARRA like '789%'" + ativo +
             " or (grade.codigobarra  like '789%') ORDER BY PRODUTOS.CODIGO_BARRA,descricao"},
        {"a barcode no variant carries", pesquisa("CODIGO_BARRA", "789", TipoPesquisa::Exata),
         "B where PRODUTOS.CODIGO_BARRA = '789'" + ativo +
             " ORDER BY PRODUTOS.CODIGO_BARRA,descricao",
         " where PRODUTOS.CODIGO_BARRA = '789'" + ativo},
        {"a condition compares with the value quoted and orders by the column",
         pesquisa("PRVENDA", ">10", TipoPesquisa::Condicao),
         "B where PRODUTOS.PRVENDA > '10'" + ativo + " ORDER BY PRVENDA",
         " where PRVENDA > '10'" + ativo + " ORDER BY PRVENDA"},
        {"a number compared with the numeric stock goes bare",
         pesquisa("ESTOQUE", "<5", TipoPesquisa::Condicao,
                  [](PesquisaProduto &p) {
                      // Only with a numeric stock column does "<5" go in unquoted as "< 5". For
                      // the same column "<5 or 1=1" is not a number, so it ends up as one quoted
                      // value compared with "=" and cannot add a condition of its own.
                      p.tipoestoque = TipoColuna::Flutuante;
                      // Swaps the condition on active products for its opposite, in the statement
                      // and in the filter alike.
                      p.desativados = true;
                  }),
         "B where ESTOQUE.ESTOQUE < 5 and (coalesce(produtos.ativo,'')='True')  ORDER BY ESTOQUE",
         " where ESTOQUE.ESTOQUE < 5 and (coalesce(produtos.ativo,'')='True')  ORDER BY ESTOQUE"},
        {"anything else compared with it does not",
         pesquisa("ESTOQUE", "<5 or 1=1", TipoPesquisa::Condicao,
                  [](PesquisaProduto &p) { p.tipoestoque = TipoColuna::Flutuante; }),
         "B where ESTOQUE.ESTOQUE = '5 or 1=1'" + ativo + " ORDER BY ESTOQUE",
         " where ESTOQUE.ESTOQUE = '5 or 1=1'" + ativo + " ORDER BY ESTOQUE"},
        {"deactivated products",
         pesquisa("DESCRICAO", "A", TipoPesquisa::Inicio,
                  [](PesquisaProduto &p) { p.desativados = true; }),
         "B where PRODUTOS.DESCRICAO like 'A%' and (coalesce(produtos.ativo,'')='True') ORDER BY "
         "PRODUTOS.DESCRICAO",
         " where PRODUTOS.DESCRICAO like 'A%' and (coalesce(produtos.ativo,'')='True') ORDER BY "
         "PRODUTOS.DESCRICAO,descricao"},
        {"compound: every code column at once",
         pesquisa("DESCRICAO", "CA'FE", TipoPesquisa::Qualquer,
                  [](PesquisaProduto &p) { p.composta = true; }),
         "B where  (coalesce(produtos.ativo,'')<>'True') and ((produtos.codigo like '%CA''FE%')  "
         "or (produtos.referencia like '%CA''FE%')  or (produtos.codigo_barra like '%CA''FE%') "
         "or (produtos.descricao like '%CA''FE%') or EXISTS (select 1\tFROM grade WHERE "
         "grade.codigoproduto = PRODUTOS.codigo\tAND grade.codigobarra LIKE'%CA''FE%') or "
         "(PRODUTOS.DESCRICAO like '%CA''FE%')) ORDER BY PRODUTOS.DESCRICAO",
         " where upper(PRODUTOS.DESCRICAO) like '%CA''FE%'" + ativo +
             " ORDER BY PRODUTOS.DESCRICAO,descricao"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // A refusal comes back as text beside the statement, so an empty one is checked first to
        // tell a refused search from a wrongly built one.
        EXPECT_TRUE(c.r.recusa.isEmpty()) << s(c.r.recusa);
        EXPECT_EQ(s(c.r.sql), s(c.sql));
        EXPECT_EQ(s(c.r.filtroinstru), s(c.filtro));
    }
    // The beginning was asked for and the result still says exact: a search by variant code
    // overrides the kind chosen.
    EXPECT_TRUE(pesquisa("CODIGOGRADE", "15", TipoPesquisa::Inicio).exata);
    // The count that tells whether a variant carries a barcode; its answer is what a caller puts
    // in barragrade. The apostrophe of the code is doubled here too.
    EXPECT_EQ(s(barragrade("7'8")),
              "select coalesce(count(codigoproduto),0) as contador from grade where "
              "coalesce(CODIGOBARRA,'')='7''8'");
}

TEST(ConsultaProduto, WhatIsNotSearchedAndWhatIsRefused)
{
    // Nothing typed: nothing to run, the stock condition still taken.
    const InstrucaoProduto vazio =
        pesquisa("DESCRICAO", "  ", TipoPesquisa::Qualquer,
                 [](PesquisaProduto &p) { p.estoque = EstoqueProduto::Zerado; });
    // Two blanks count as nothing typed. The empty statement is how the caller learns that there
    // is nothing to run, while the stock condition is returned beside it.
    EXPECT_TRUE(vazio.sql.isEmpty());
    EXPECT_EQ(s(vazio.textoestoque), " and (estoque.estoque=0) ");
    // A condition search needs an operator before the value, so a bare "10" is refused with an
    // example and not taken as an equality.
    EXPECT_EQ(s(pesquisa("PRVENDA", "10", TipoPesquisa::Condicao).recusa),
              "Digite o operador correto, exemplo: = < >");
    // Only a column of the list, and only a name.
    for (const char *campo : {"SENHA", "DESCRICAO) or (1=1", ""}) {
        // SENHA is no entry of the list. The second name is added to the list by the adjustment
        // below, so only the check on its form can refuse it. The empty name fails as well.
        SCOPED_TRACE(campo);
        const InstrucaoProduto r =
            pesquisa(QString::fromLatin1(campo), "X", TipoPesquisa::Qualquer,
                     [](PesquisaProduto &p) { p.campos << "DESCRICAO) or (1=1"; });
        EXPECT_TRUE(r.sql.isEmpty());
        EXPECT_TRUE(r.recusa.startsWith("Não é possível pesquisar pelo campo")) << s(r.recusa);
    }
}

// Works out the panel for a row, the reserved quantities and a date given as an argument. The date
// is fixed, so the promotion cases do not depend on the day the tests run.
TEST(ConsultaProduto, TheDetailPanelOfARow)
{
    const QDate hoje(2024, 6, 10);
    struct Caso
    {
        const char *nome;
        LinhaProduto l;
        // The first amount is reserved in this store and the second in the others; the first case
        // has 7 and 3.
        Reservas r;
        std::function<void(const DetalheProduto &)> confere;
    };
    // The shared price and cost: 18,90 less 11,34 is 7,56, which is 66,67% of the cost. The margin
    // is therefore measured on the cost and not on the price.
    LinhaProduto base;
    base.codigo = QStringLiteral("1");
    base.prvenda = m("18,90");
    base.prcusto = m("11,34");
    // Returns a changed copy of the base row, so a case lists only what matters to it and leaves
    // the others alone.
    auto com = [&](std::function<void(LinhaProduto &)> f) {
        LinhaProduto l = base;
        f(l);
        return l;
    };
    const Caso casos[] = {
        {"stock 5 with 7 reserved here is -2, red",
         com([](LinhaProduto &l) {
             l.estoque = m("5");
             // Less the 3 reserved there, the other stores have 37 to offer.
             l.estoqueoutras = m("40");
         }),
         {m("7"), m("3")},
         [](const DetalheProduto &d) {
             EXPECT_EQ(d.disponivel, m("-2"));
             EXPECT_TRUE(d.negativo);
             EXPECT_EQ(d.reservada, m("7"));
             EXPECT_EQ(d.outras, m("37"));
             EXPECT_EQ(s(d.custo), "11,34");
             EXPECT_EQ(s(d.margem), "66,67%");
         }},
        {"boxes of 12 with 30 available: 2,50 boxes",
         com([](LinhaProduto &l) {
             l.estoque = m("30");
             l.unidadeconversao = QStringLiteral("CX");
             l.conversaoestoque = m("12");
             // The price factor is separate from the stock factor: 18,90 times 12 makes the box
             // cost 226,80, while 30 divided by 12 makes 2,5 boxes.
             l.conversaopreco = m("12");
         }),
         {},
         [](const DetalheProduto &d) {
             EXPECT_TRUE(d.conversao);
             EXPECT_FALSE(d.negativo);
             EXPECT_EQ(d.estoqueconversao, m("2,5"));
             EXPECT_EQ(d.decimaisconversao, 2);
             EXPECT_EQ(d.valorconversao, m("226,8"));
         }},
        {"kilograms show three decimals; no factor keeps the stock",
         com([](LinhaProduto &l) {
             l.estoque = m("1,5");
             // Written in small letters, and still shown with three decimals. Both factors stay
             // unset, so the stock is not divided and no converted price is offered.
             l.unidadeconversao = QStringLiteral("kg");
         }),
         {},
         [](const DetalheProduto &d) {
             EXPECT_EQ(d.decimaisconversao, 3);
             EXPECT_EQ(d.estoqueconversao, m("1,5"));
             EXPECT_FALSE(d.precoconversao);
         }},
        {"a promotion ending today holds, cost 0 has no margin",
         com([&](LinhaProduto &l) {
             // A zero cost would make the margin a division by zero; the panel has to show 0,00%
             // for it.
             l.prcusto = Money();
             l.vrpromocao = m("15");
             l.iniciopromocao = hoje.addDays(-3);
             // The last day is included: a promotion from three days ago until today gives its
             // price of 15.
             l.fimpromocao = hoje;
             l.descontomaximo = m("5");
             // The ordered quantity has a separate mark for null, which has to be cleared for the
             // 12 below to be taken.
             l.qtpedidanula = false;
             l.qtpedida = m("12");
             l.previsao = QDate(2024, 7, 1);
         }),
         {},
         [](const DetalheProduto &d) {
             EXPECT_EQ(d.promocao, m("15"));
             EXPECT_EQ(s(d.margem), "0,00%");
             EXPECT_EQ(s(d.descontomaximo), "5,00 %");
             EXPECT_EQ(d.pedida, m("12"));
             EXPECT_EQ(s(d.previsao), "Previsão de Chegada:01/07/2024");
         }},
        {"a promotion starting tomorrow does not",
         com([&](LinhaProduto &l) {
             l.vrpromocao = m("15");
             l.iniciopromocao = hoje.addDays(1);
             l.fimpromocao = hoje.addDays(5);
         }),
         {},
         [](const DetalheProduto &d) {
             EXPECT_TRUE(d.promocao.isZero());
             EXPECT_TRUE(d.descontomaximo.isEmpty());
             EXPECT_TRUE(d.previsao.isEmpty());
         }},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        c.confere(calculadetalhe(c.l, c.r, hoje));
    }
    // No row: everything zero.
    const DetalheProduto nada = calculadetalhe({}, {m("3"), m("3")}, hoje);
    // Reservations of 3 are passed in on purpose: without a row they must not show up in the
    // panel.
    EXPECT_TRUE(nada.reservada.isZero());
    EXPECT_TRUE(nada.custo.isEmpty());
}

TEST(ConsultaProduto, APhotoLinkNamesOnlyAFileOfThePhotoFolder)
{
    // Pairs of link and expected file name. Slashes and backslashes both end a folder, a query
    // after "?" is cut, blanks around are trimmed, and a last part of "." or ".." gives an empty
    // name, so no result can lead out of the folder.
    const std::pair<const char *, const char *> casos[] = {
        {"https://fotos.example/11222333000181/cafe.jpg", "cafe.jpg"},
        {"../../x.jpg", "x.jpg"},
        {"..\\..\\windows\\y.jpg", "y.jpg"},
        {"https://outro.example/a/b/c.png?versao=2", "c.png"},
        {"https://fotos.example/11222333000181/..", ""},
        {"pasta/.", ""},
        {"", ""},
        {"  foto.jpg  ", "foto.jpg"},
    };
    for (const auto &[link, arquivo] : casos)
        EXPECT_EQ(s(arquivofoto(QString::fromLatin1(link))), arquivo) << link;
}

} // namespace
