// The pickers of the product lookup and of item entry: variants, price tables, prices per
// payment method, sale unit and serial number; and the platform credentials.
#include "apoioprodutos.h"
#include "core/uconsulta.h"
#include "core/widgets/speedbutton.h"
#include "plataformas.h"
#include "ucapunidadepdv.h"
#include "uformasp.h"
#include "ugrade.h"
#include "uoutrosp.h"
#include "userie.h"

#include <QLabel>
#include <QTableWidget>

namespace {

std::string s(const QString &t)
{
    return t.toStdString();
}

// The text stops at the equals sign: a test appends the quoted product code, and an order by where
// the position of a row matters.
const QString variantes = QStringLiteral(
    "select PRODUTOS.descricao,produtos.codigo as codigoprincipal,PRODUTOS.marca,"
    "PRODUTOS.unidade,grade.codigo as codigo_1,grade.tipo1,grade.tipo2,grade.nlote,0 as "
    "quantidade,0 as qtreserva,grade.validade,grade.codigobarra from grade left join PRODUTOS "
    "on PRODUTOS.codigo=grade.codigoproduto where grade.codigoproduto=");

TEST_F(Produtos, TheVariantPickerListsFindsByNameAndReturnsTheVariantChosen)
{
    // The two names are written before the settings are opened and before the picker is built,
    // because its first two column headers are expected to carry them.
    ASSERT_TRUE(gravabanco("update lojas set nomegrade1='COR', nomegrade2='TAMANHO'"));
    abreparametros();
    Tfgrade g;
    g.pesquisa = variantes + "'4' order by grade.codigo";
    ativa(g);
    EXPECT_EQ(s(g.grade->model()->headerData(0, Qt::Horizontal).toString() + "/" +
                g.grade->model()->headerData(1, Qt::Horizontal).toString()),
              "COR/TAMANHO");
    EXPECT_FALSE(g.pnl_insere->isVisible()); // no product form to register one
    // A name typed and left moves to its first variant; a part of a name finds nothing.
    g.tgrade1->setFocus();
    // Typing alone starts nothing. The search runs when the field loses the focus, so the focus is
    // moved to the grid before the row is read. The text is in lower case on purpose.
    QTest::keyClicks(g.tgrade1, QStringLiteral("verde"));
    g.grade->setFocus();
    EXPECT_EQ(g.grade->linhaAtual(), 1);
    EXPECT_EQ(s(g.lcodigo->text()), "16");
    g.tgrade1->setText(QStringLiteral("AZ"));
    // After a search that matches nothing the selection has to stay on row 1. A jump back to row 0
    // would show a different variant from the one the user had found.
    g.bpesquisa1->click();
    EXPECT_EQ(g.grade->linhaAtual(), 1);
    // Esc leaves the result as it was.
    retornoconsulta = QStringLiteral("antes");
    // retornoconsulta is shared by the lookups, so it was given a value no variant has. Finding it
    // unchanged separates "nothing chosen" from "cleared".
    QTest::keyClick(g.grade, Qt::Key_Escape);
    EXPECT_TRUE(g.isHidden());
    EXPECT_EQ(s(retornoconsulta), "antes");

    struct Caso
    {
        const char *nome;
        const char *produto;
        bool origem, somenteconsulta;
        const char *resultado;
    };
    // Enter is blocked only when both flags are true. With one of them alone the dialog closes and
    // gives back 15, the code of the first variant of product 4. An empty list also closes the
    // dialog, but leaves the result as it was.
    const Caso casos[] = {
        {"Enter chooses", "'4'", false, false, "15"},
        {"Enter on an empty list", "'1'", false, false, "antes"},
        {"only viewing from the lookup", "'4'", true, true, "antes"},
        {"only viewing elsewhere", "'4'", false, true, "15"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        retornoconsulta = QStringLiteral("antes");
        Tfgrade h;
        h.pesquisa = variantes + QLatin1String(c.produto);
        h.FOrigemConsultaProdutos = c.origem;
        h.FParamDesativarInsercaoItemConsulta = c.somenteconsulta;
        ativa(h);
        QTest::keyClick(h.grade, Qt::Key_Return);
        // The expression is false only for origem and somenteconsulta together, so that is the one
        // case where the picker must still be showing after Enter.
        EXPECT_EQ(h.isHidden(), !(c.origem && c.somenteconsulta));
        EXPECT_EQ(s(retornoconsulta), c.resultado);
    }
}

TEST_F(Produtos, ClosingThePickerPointsTheSharedQueriesBackAtTheMainDatabase)
{
    parametro("PARAM2", "PARAM197", "TRUE");
    // The state of a lookup on a MySQL server is set by hand: the three shared datasets on pdv,
    // and tipobancodedados at 2.
    for (Dataset *d : {&geral->clientgrade, &geral->cliestoque, &geral->sqldiversos})
        d->setConexao(&geral->pdv);
    geral->tipobancodedados = 2;
    {
        Tfgrade g;
        g.pesquisa = variantes + "'4'";
        ativa(g);
        g.bsaiClick();
    }
    // Closing has to undo both halves, the connections and the dialect number. Otherwise the next
    // user of these shared datasets would go on reading the server, or write SQL for the wrong
    // kind of database.
    EXPECT_EQ(geral->tipobancodedados, 1);
    for (Dataset *d : {&geral->clientgrade, &geral->cliestoque, &geral->sqldiversos})
        EXPECT_EQ(d->conexao(), &geral->conexao);
}

// The outer joins keep the product in the result even if it has no price table. The price is the
// seventh field here but column 1 of the grid, so the grid's columns do not follow the query's
// order.
const QString precos = QStringLiteral(
    "select OUTROSP.codigo,OUTROSP.codigo,PRODUTOS.descricao,PRODUTOS.marca,PRODUTOS.unidade,"
    "tprecos.tabela,OUTROSP.prvenda,OUTROSP.codigotabela from PRODUTOS left outer join OUTROSP "
    "on PRODUTOS.codigo=OUTROSP.codigoproduto left outer join tprecos on "
    "OUTROSP.codigotabela=tprecos.codigo where PRODUTOS.codigo='1'");

TEST_F(Produtos, ThePriceTablePickerShowsTheSettingsDecimalsAndMayOnlyBeViewed)
{
    // Three decimals reach both the mask and the cells: a price of 15 is shown as "15,000", with
    // the decimal comma.
    parametro("PARAM2", "ndecvalorvenda", "3");
    {
        Tfoutrosp o;
        o.pesquisa = precos;
        ativa(o);
        EXPECT_EQ(s(o.valormostra), ",0.000;-,0.000");
        EXPECT_EQ(s(o.grade->model()->index(0, 1).data().toString()), "15,000");
        EXPECT_EQ(s(o.lextra->text()), "2");
        // Enter copies the table of the current row into codigotabela, which the caller reads
        // after the dialog has closed. For this product that is table 2.
        QTest::keyClick(o.grade, Qt::Key_Return);
        EXPECT_EQ(o.codigotabela, 2);
        EXPECT_TRUE(o.isHidden());
    }
    // From the lookup, where lists are only viewed, no table is taken; Esc closes.
    Tfoutrosp o;
    o.pesquisa = precos;
    // Both the origin and the viewing flag are set, the pair that also blocks Enter in the variant
    // picker. codigotabela then keeps its initial 0, which means that no table was taken.
    o.setOrigemConsultaProdutos(true);
    o.FParamDesativarInsercaoItemConsulta = true;
    ativa(o);
    QTest::keyClick(o.grade, Qt::Key_Return);
    EXPECT_TRUE(o.isVisible());
    QTest::keyClick(o.grade, Qt::Key_Escape);
    EXPECT_TRUE(o.isHidden());
    EXPECT_EQ(o.codigotabela, 0);
}

TEST_F(Produtos, ThePaymentMethodPickerTitlesTheInstalments)
{
    Tfformasp f;
    // The product's columns are constants, so each payment method gives one row with the same
    // price of 100, and only nparcelas, codigoforma and tipo vary. The order by code puts cash on
    // row 0.
    f.pesquisa = QStringLiteral("select '1' as codigo,'X' as descricao,'M' as marca,'UN' as "
                                "unidade,100 as prvenda,nparcelas,codigo as codigoforma,tipo "
                                "from formas order by formas.codigo");
    ativa(f);
    EXPECT_TRUE(f.titulo->text().isEmpty()); // cash has no instalments
    // The title follows the current row. The second method has 3 instalments, and 100 / 3 is shown
    // as 33,33.
    f.grade->setLinhaAtual(1);
    EXPECT_EQ(s(f.titulo->text()), "3 X de: 33,33");
}

TEST_F(Produtos, TheUnitDialogKeepsTheHighlightedUnitAndAnyLetterConfirmsIt)
{
    // The units are put in before the dialog is activated, so that it opens with the first one
    // already highlighted. The grid takes ownership of the items, and the caller owns the dialog.
    const auto abreunidades = [this] {
        auto u = std::make_unique<Tfcapunidadepdv>();
        u->grade->setItem(0, 0, new QTableWidgetItem(QStringLiteral("UN")));
        u->grade->setItem(1, 0, new QTableWidgetItem(QStringLiteral("CX")));
        ativa(*u);
        return u;
    };
    auto u = abreunidades();
    EXPECT_EQ(s(u->tunidade), "UN");
    // Neither end wraps round: Up on the first unit stays on UN, and a second Down after CX stays
    // on CX.
    QTest::keyClick(u->grade, Qt::Key_Up);
    EXPECT_EQ(s(u->tunidade), "UN");
    QTest::keyClick(u->grade, Qt::Key_Down);
    QTest::keyClick(u->grade, Qt::Key_Down);
    EXPECT_EQ(s(u->tunidade), "CX");
    // tunidade only follows the highlight. The answer for the caller is
    // UnidadeDeConversaoEscolhida, which is filled on confirming and stays empty after Esc.
    QTest::keyClick(u->grade, Qt::Key_X);
    EXPECT_TRUE(u->isHidden());
    EXPECT_EQ(s(u->UnidadeDeConversaoEscolhida), "CX");
    // Esc chooses nothing.
    auto v = abreunidades();
    QTest::keyClick(v->grade, Qt::Key_Escape);
    EXPECT_TRUE(v->isHidden());
    EXPECT_TRUE(v->UnidadeDeConversaoEscolhida.isEmpty());
}

TEST_F(Produtos, TheSerialNumberIsTheTextTypedInUpperCase)
{
    for (const auto &[digitado, serie] :
         {std::pair<const char *, const char *>{"", ""}, {"ab-12", "AB-12"}}) {
        // The old value shows that Enter on an empty field also writes: it replaces "antes" with
        // an empty serial number and closes the dialog.
        geral->nserieproduto = QStringLiteral("antes");
        Tfserie f;
        ativa(f);
        QTest::keyClicks(f.tserie, QLatin1String(digitado));
        QTest::keyClick(f.tserie, Qt::Key_Return);
        EXPECT_TRUE(f.isHidden());
        EXPECT_EQ(s(geral->nserieproduto), serie);
    }
}

TEST_F(Produtos, ThePlatformCredentialsOfAStoreOrOfAnyStore)
{
    struct Caso
    {
        const char *nome;
        const char *linhas;
        const char *plataforma;
        int loja;
        QStringList lista;
        int codigo;
    };
    // The list has six entries even when no row is found, so a caller can index it without
    // checking its size. The order is cnpj, the three keys, idlojaplataforma and codigo.
    const QStringList vazia(6, QString());
    // The row of the store asked for wins. If that store has none, the row of another store is
    // used, as in the first case, where store 2 gets code 7 of store 1. Columns left null come
    // back as empty strings.
    const Caso casos[] = {
        {"a platform of store 1 asked for store 2",
         "insert into plataformas(codigo,nome,cnpj,chave1,chave2,chave3,idlojaplataforma,codloja) "
         "values(7,'ZULPA','11','A','B','C','L1',1)",
         "zulpa",
         2,
         {"11", "A", "B", "C", "L1", "7"},
         7},
        {"a name in lower case finds the row in upper case",
         "insert into plataformas(codigo,nome,cnpj,codloja) values(8,'ZULPA','22',1)",
         "zulpa",
         1,
         {"22", "", "", "", "", "8"},
         8},
        {"two stores, each its own",
         "insert into plataformas(codigo,nome,cnpj,codloja) values(1,'ZULPA','1',1);\n"
         "insert into plataformas(codigo,nome,cnpj,codloja) values(2,'ZULPA','2',2)",
         "ZULPA",
         2,
         {"2", "", "", "", "", "2"},
         2},
        {"no row", "", "zulpa", 1, vazia, 0},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        ASSERT_TRUE(gravabanco(QStringLiteral("delete from plataformas")));
        // Skipping the empty parts lets the "no row" case run no statement at all.
        for (const QString &sql : QString::fromLatin1(c.linhas).split(";\n", Qt::SkipEmptyParts))
            ASSERT_TRUE(gravabanco(sql)) << s(sql);
        // Starting from -1 shows that the call writes the code each time, 0 included when nothing
        // is found.
        geral->codplataformazulpa = -1;
        EXPECT_EQ(dadosplataforma(QLatin1String(c.plataforma), c.loja), c.lista);
        EXPECT_EQ(geral->codplataformazulpa, c.codigo);
    }
}

} // namespace
