// The product lookup on a small catalogue: opening, searching, choosing and leaving.
#include "apoioprodutos.h"
#include "core/buttonhoverutils.h"
#include "core/consultatabela.h"
#include "core/paths.h"
#include "core/uconsulta.h"
#include "core/widgets/evnumedit.h"
#include "core/widgets/speedbutton.h"
#include "testsupport/leituraquefalha.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QRadioButton>

namespace {

std::string s(const QString &t)
{
    return t.toStdString();
}

// A file that cannot be opened gives "(none)", which no lookup writes, so it is not mistaken for
// an empty one. The bytes are read without text mode, and the line ends are compared as they
// stand.
QString learquivo(const QString &nome)
{
    QFile f(caminho("\\duvela\\" + nome));
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("(none)");
    return QString::fromUtf8(f.readAll());
}

TEST_F(Produtos, OpensEmptyWithItsFieldsThenASearchListsAndEnterChooses)
{
    auto f = abre();
    EXPECT_EQ(s(f->windowTitle()), "Consulta de Produtos");
    EXPECT_EQ(f->cliproduto.recordCount(), 0);
    ASSERT_GE(f->listadecampos->count(), 4);
    EXPECT_EQ(s(f->listadecampos->itemText(0)), "DESCRICAO");
    // The last three entries are counted from the end, so the check does not depend on how many
    // columns the products table has.
    const int n = f->listadecampos->count();
    EXPECT_EQ(s(f->listadecampos->itemText(n - 3) + "," + f->listadecampos->itemText(n - 2) + "," +
                f->listadecampos->itemText(n - 1)),
              "TIPO1,TIPO2,CODIGOGRADE");
    EXPECT_EQ(f->focusWidget(), f->campo);

    digita(*f, QStringLiteral("cafe"));
    EXPECT_EQ(s(f->campo->text()), "CAFE");
    EXPECT_EQ(codigos(*f), QStringList{"1"}); // the deactivated one is not listed
    EXPECT_EQ(s(celula(*f, 0, "PRVENDA")), "18,90");
    EXPECT_EQ(s(f->REGISTROS->text()), "Nº de registros: 1");
    EXPECT_EQ(f->focusWidget(), f->grade);
    // The panel: 5 in stock, 7 reserved here; 40 in the other store, 3 reserved there.
    EXPECT_EQ(s(f->qtreservada->text()), "7,000");
    // 5 in stock less 7 reserved gives -2, and a negative balance is painted red. The other
    // store's 40 less 3 gives the 37,000 below.
    EXPECT_EQ(s(f->estoquedisponivel->text()), "-2,000");
    EXPECT_EQ(f->estoquedisponivel->palette().color(QPalette::Text), QColor(0xFF, 0, 0));
    EXPECT_EQ(s(f->qestoqueoutras->text()), "37,000");
    EXPECT_EQ(s(f->qtpedida->text()), "12,000");
    EXPECT_EQ(s(f->lprevisao->text()), "Previsão de Chegada:10/05/2030");
    EXPECT_EQ(s(f->ldescontomaximo->text()), "5,00 %");
    EXPECT_EQ(s(f->tnr_fabricante->text()), "F-1");

    // Sold in boxes of 12: 30 in stock are 2,50 boxes.
    digita(*f, QStringLiteral("LEITE"));
    // 30 / 12 = 2.5, shown with two decimals after the name of the larger unit.
    EXPECT_EQ(s(f->unidadeconversao->text() + " " + f->estoqueconversao->text()), "CX 2,50");
    digita(*f, QStringLiteral("CAFE"));

    retornoconsulta.clear();
    QTest::keyClick(f->grade, Qt::Key_Return);
    // Closing may destroy the dialog, so the pointer is tested for null before the dialog is asked
    // whether it is hidden. The other tests that close by key do the same.
    EXPECT_TRUE(f.isNull() || f->isHidden());
    EXPECT_EQ(s(retornoconsulta), "1");
    EXPECT_EQ(s(geral->resultadoconsulta), "1");
    // Closing writes one line for each box, first full and then composta, with SIM or NAO. The
    // next opening reads them back in that order.
    EXPECT_EQ(s(learquivo("full.tmp")), "NAO\nNAO\n");
    EXPECT_TRUE(roteiro.mensagens().empty());
}

TEST_F(Produtos, TheBoxesOfTheLastLookupComeBackAndFullListsEveryProduct)
{
    // What full.tmp holds: anything but "SIM" leaves a box unchecked.
    const std::pair<const char *, bool> casos[] = {
        {"SIM\r\nNAO\r\n", true}, {"", false}, {"talvez\nSIM", false}};
    // The lines are independent and either line end is accepted. In "talvez\nSIM" the first line
    // leaves full unchecked while the second still checks composta.
    for (const auto &[conteudo, cheio] : casos) {
        SCOPED_TRACE(conteudo);
        inst.escreve(QStringLiteral("full.tmp"), QString::fromLatin1(conteudo));
        auto f = abre();
        EXPECT_EQ(f->full->isChecked(), cheio);
        EXPECT_EQ(f->composta->isChecked(), QByteArray(conteudo).endsWith("SIM"));
        // With full checked the opening itself runs the search, so the rows are there and the
        // focus is in the grid before anything is typed.
        EXPECT_EQ(f->cliproduto.recordCount(), cheio ? 8 : 0);
        if (cheio) {
            EXPECT_EQ(s(f->REGISTROS->text()), "Nº de registros: 8");
            EXPECT_EQ(f->focusWidget(), f->grade);
        }
        // Both boxes are set away from at least one of the values read, so the file checked after
        // Esc must have been written by this closing and not left from the opening.
        f->full->setChecked(!cheio);
        f->composta->setChecked(true);
        QTest::keyClick(f->grade, Qt::Key_Escape);
        EXPECT_TRUE(f.isNull() || f->isHidden());
        EXPECT_EQ(s(learquivo("full.tmp")), cheio ? "NAO\nSIM\n" : "SIM\nSIM\n");
    }
    // A file that cannot be read is no box checked, and closing puts a good one back.
    QFile::remove(caminho("\\duvela\\full.tmp"));
    // A folder with that name cannot be opened as a file, which makes the reading fail without
    // touching permissions.
    QDir(inst.pasta()).mkdir(QStringLiteral("full.tmp"));
    auto f = abre();
    EXPECT_FALSE(f->full->isChecked());
    f->bsaiClick();
    EXPECT_TRUE(QDir(inst.pasta()).exists(QStringLiteral("full.tmp")));
}

TEST_F(Produtos, SearchesByAnyColumnAndKind)
{
    struct Caso
    {
        const char *nome;
        const char *campo;
        // A pointer to a member lets the table name a radio button before any dialog exists. It is
        // applied to each case's own dialog further down.
        QRadioButton *Tfcproduto::*tipo;
        const char *texto;
        QStringList achados;
        const char *mensagem;
        // The adjustment runs after the column and the kind are set and just before the search, so
        // it can change a filter that the search has to respect.
        std::function<void(Tfcproduto &)> ajuste;
    };
    // Codes are expected in the order listed. ">10" comes back sorted by price, not by
    // description. In the last case the text "CA" would also match product 4, as the test of
    // param63 shows, and the stock filter is what removes it.
    const Caso casos[] = {
        {"a variant's code finds its product",
         "CODIGOGRADE",
         &Tfcproduto::qualquer,
         "15",
         {"4"},
         nullptr,
         {}},
        {"a barcode only a variant carries",
         "CODIGO_BARRA",
         &Tfcproduto::exata,
         "7891111111150",
         {"4"},
         nullptr,
         {}},
        {"a product's own barcode",
         "CODIGO_BARRA",
         &Tfcproduto::exata,
         "7890000010016",
         {"1"},
         nullptr,
         {}},
        {"a condition on the price, in the price's order",
         "PRVENDA",
         &Tfcproduto::condicao,
         ">10",
         {"6", "1", "4", "8"},
         nullptr,
         {}},
        {"an apostrophe", "DESCRICAO", &Tfcproduto::inicio, "PAO D'AGUA", {"3"}, nullptr, {}},
        {"a percent sign stands for itself",
         "DESCRICAO",
         &Tfcproduto::qualquer,
         "10%",
         {},
         "Não achei registros com os parâmetros indicados",
         {}},
        {"a condition without an operator",
         "PRVENDA",
         &Tfcproduto::condicao,
         "10",
         {},
         "Digite o operador correto, exemplo: = < >",
         {}},
        {"a column the catalogue does not have",
         "QTPEDIDA",
         &Tfcproduto::exata,
         "1",
         {},
         "Esta consulta contém erro, Verifique o parâmetro correto e tente novamente",
         {}},
        {"the deactivated ones",
         "DESCRICAO",
         &Tfcproduto::qualquer,
         "CAFE",
         {"7"},
         nullptr,
         [](Tfcproduto &f) { f.Desativados->setChecked(true); }},
        {"only those with stock",
         "DESCRICAO",
         &Tfcproduto::qualquer,
         "CA",
         {"1"},
         nullptr,
         [](Tfcproduto &f) { f.opcoesestoque->button(1)->setChecked(true); }},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // A new message recorder for each case keeps the messages of one search out of the next. A
        // case with a message expects exactly that one.
        MensageiroRoteiro mensagens;
        auto f = abre();
        escolhecampo(*f, QString::fromLatin1(c.campo));
        ((*f).*(c.tipo))->setChecked(true);
        if (c.ajuste) c.ajuste(*f);
        digita(*f, QString::fromUtf8(c.texto));
        EXPECT_EQ(codigos(*f), c.achados);
        if (c.mensagem)
            EXPECT_EQ(mensagens.textos(), std::vector<QString>{QString::fromUtf8(c.mensagem)});
        else
            EXPECT_TRUE(mensagens.mensagens().empty()) << s(mensagens.textos().front());
        f->bsaiClick();
    }
}

TEST_F(Produtos, WithParam63TheNextOpeningRepeatsTheLastSearchOnTheSameRow)
{
    parametro("PARAM", "param63", "TRUE");
    auto f = abre();
    digita(*f, QStringLiteral("CA"));
    ASSERT_EQ(codigos(*f), (QStringList{"1", "4"}));
    f->grade->setFocus();
    // Row 1 is chosen so that the position remembered differs from where a new search would start.
    f->grade->setLinhaAtual(1);
    QTest::keyClick(f->grade, Qt::Key_Escape);
    EXPECT_TRUE(f.isNull() || f->isHidden());
    // Entry 3 keeps the position counted from 1, so row index 1 is stored as "2". The next opening
    // has to land on code 4, the second row, and not on the first.
    EXPECT_EQ(s(geral->consultaparam63.value(3)), "2");

    auto g = abre();
    EXPECT_EQ(s(g->campo->text()), "CA");
    EXPECT_EQ(codigos(*g), (QStringList{"1", "4"}));
    EXPECT_EQ(s(g->cliproduto.fieldByName("codigo").asString()), "4");
    g->bsaiClick();
}

// The remembered row past the first row set reads on; a row set that fails to come is told,
// never an emptied list with no word.
TEST_F(Produtos, ARememberedRowWhoseRowSetFailsIsTold)
{
    // The recursive query makes 250 products, codes 1001 to 1250, which is more than one row set
    // holds. The descriptions all end in four digits, so their text order is also their number
    // order.
    ASSERT_TRUE(gravabanco(
        "insert into produtos(codigo,descricao,unidade,prvenda) with recursive n as (select 1 "
        "as i from rdb$database union all select i+1 from n where i<250) select 1000+i, "
        "'LOTE '||(1000+i),'UN',1 from n"));
    parametro("PARAM", "param63", "TRUE");
    auto f = abre();
    digita(*f, QStringLiteral("LOTE"));
    // The first search reads one row set and no more, so the later rows are still on the server
    // side of the query when the dialog closes.
    ASSERT_EQ(f->cliproduto.recordCount(), Tfconsulta::linhasporleitura);
    f->bsaiClick();
    // The position is written by hand instead of moving the grid there, since moving would already
    // read the later rows. 230 lies past the first row set.
    geral->consultaparam63[3] = QStringLiteral("230");
    {
        LeituraQueFalha falha(QStringLiteral("LOTE%'"), 1, 1);
        auto g = abre();
        // This proves that a read did fail on the way to the remembered row. Without it the check
        // of the message could pass for another reason.
        EXPECT_EQ(falha.falhas(), 1);
        ASSERT_FALSE(roteiro.textos().empty());
        EXPECT_TRUE(roteiro.textos().back().startsWith("Erro ao abrir a consulta: "))
            << s(roteiro.textos().back());
        g->bsaiClick();
    }
    // The position is set again because closing a lookup stores the row it was on, and the failed
    // opening did not reach 230.
    geral->consultaparam63[3] = QStringLiteral("230");
    auto h = abre();
    EXPECT_GE(h->cliproduto.recordCount(), 230);
    // Position 230 counted from 1 is code 1000 + 230. The record count is only given a lower
    // bound, as rows arrive in whole sets.
    EXPECT_EQ(s(h->cliproduto.fieldByName("codigo").asString()), "1230");
    h->bsaiClick();
}

TEST_F(Produtos, EnterEscAndTheFilterButtonOnTheGrid)
{
    // Esc in the grid gives nothing back, even after a row was chosen.
    auto f = abre();
    digita(*f, QStringLiteral("CAFE"));
    // The mark of a row found is set by hand, and Esc still has to leave the result alone.
    f->controle_achou = QStringLiteral("SIM");
    retornoconsulta = QStringLiteral("antes");
    QTest::keyClick(f->grade, Qt::Key_Escape);
    EXPECT_EQ(s(retornoconsulta), "antes");

    // Enter on an empty result closes without a code.
    auto g = abre();
    // Nothing was searched, so the grid has no current record. Enter then closes the dialog
    // without touching retornoconsulta.
    g->grade->setFocus();
    QTest::keyClick(g->grade, Qt::Key_Return);
    EXPECT_TRUE(g.isNull() || g->isHidden());
    EXPECT_EQ(s(retornoconsulta), "antes");

    // Only viewing: Enter and the filter do nothing.
    auto h = abre([](Tfcproduto &p) { p.FDesativarInsercaoItemConsulta = true; });
    digita(*h, QStringLiteral("CAFE"));
    QTest::keyClick(h->grade, Qt::Key_Return);
    h->BFILTRAR->click();
    EXPECT_TRUE(h->isVisible());
    // The flag is read at each action and not only on opening, so clearing it on the open dialog
    // is enough for the button to work.
    h->FDesativarInsercaoItemConsulta = false;
    // The filter hands the search over, and the row.
    filtroconsulta.clear();
    // The filter gives back two things: the where clause with its order in filtroconsulta, and the
    // code of the current row in retornoconsulta. The clause carries the restriction to active
    // products as well as the typed text.
    h->BFILTRAR->click();
    EXPECT_EQ(s(filtroconsulta),
              " where upper(PRODUTOS.DESCRICAO) like '%CAFE%' and "
              "(coalesce(produtos.ativo,'')<>'True') ORDER BY PRODUTOS.DESCRICAO,descricao");
    EXPECT_EQ(s(retornoconsulta), "1");

    // Without the product form the insert button is not there.
    auto i = abre();
    EXPECT_FALSE(i->pnl_botaoinsere->isVisible());
    // The filter button answers the pointer.
    const auto *hover = i->findChild<TButtonHoverHandler *>();
    ASSERT_NE(hover, nullptr);
    EXPECT_TRUE(hover->FButtons().contains(i->BFILTRAR));
    i->bsaiClick();
}

// The sizes come from a plain function of the screen size, so the test needs neither the database
// fixture nor a dialog.
TEST(TamanhoConsulta, NinetyPercentOfTheScreenLessAHundredAndEightyPercentOfItsHeight)
{
    struct Caso
    {
        QSize tela;
        bool maximiza;
        QSize form;
    };
    // For 1024 by 768, (1024 - 100) * 0.9 = 831.6 gives 832, and 768 * 0.8 = 614.4 gives 614. At
    // 800 by 600 the hundred is still taken off the width, but neither percentage is applied.
    const Caso casos[] = {
        {{1024, 768}, true, {832, 614}},   // filled from the corner; the grid still 90 %
        {{1366, 768}, false, {1139, 614}}, // 1266 * 0.9 = 1139.4
        {{1920, 1080}, false, {1638, 864}},
        {{800, 600}, false, {700, 600}}, // small screens keep what they have
    };
    for (const Caso &c : casos) {
        const TamanhoConsulta t = tamanhoconsulta(c.tela);
        EXPECT_EQ(t.maximiza, c.maximiza) << c.tela.width();
        EXPECT_EQ(t.form, c.form) << c.tela.width();
        // The grid is as wide as the computed form in each case, even when the form is maximised
        // and really fills more of the screen.
        EXPECT_EQ(t.grade, c.form.width()) << c.tela.width();
    }
}

TEST_F(Produtos, TheSellersTableShowsItsPricesAndItsCaption)
{
    // The seller's data is set before the dialog opens, because the caption and the price
    // expression are made from it. Here revenda 4 goes with table 2.
    auto f = abre([](Tfcproduto &p) {
        p.revenda = 4;
        p.tab_tabela = QStringLiteral("2");
        p.tab_nometabela = QStringLiteral("ATACADO");
        p.tab_nomevendedor = QStringLiteral("ANA");
    });
    EXPECT_EQ(s(f->windowTitle()), "Tabela: ATACADO do vendedor: ANA");
    escolhecampo(*f, QStringLiteral("CODIGO"));
    f->condicao->setChecked(true);
    // The condition on the code keeps the first three products, which cover the ways a price is
    // found. Product 1 shows 15,00 from the table, where its own price is 18,90.
    digita(*f, QStringLiteral("<4"));
    ASSERT_EQ(codigos(*f), (QStringList{"1", "2", "3"}));
    // The table's price; a price of 0 in the table and no row there give the product's own.
    EXPECT_EQ(s(celula(*f, 0, "PRVENDA") + " " + celula(*f, 1, "PRVENDA") + " " +
                celula(*f, 2, "PRVENDA")),
              "15,00 5,49 4,50");
    f->bsaiClick();
}

TEST_F(Produtos, ValidityDatesDueShowRedAndPricesTakeTheSettingsDecimals)
{
    parametro("PARAM2", "PARAM146", "TRUE");
    parametro("PARAM2", "ndecvalorvenda", "3");
    auto f = abre();
    digita(*f, QStringLiteral("B"));
    ASSERT_EQ(codigos(*f), (QStringList{"5", "6"}));
    // The column is found by its field name, so the check holds if columns are added or moved.
    // PARAM146 is what makes it visible.
    const int validade = f->grade->indiceColuna(QStringLiteral("data_validade"));
    EXPECT_FALSE(f->grade->isColumnHidden(validade));
    const auto fundo = [&](int linha) {
        // A cell without a background gives an invalid colour, which differs from red, so the row
        // that is not due needs no colour of its own.
        return f->grade->model()->index(linha, validade).data(Qt::BackgroundRole).value<QColor>();
    };
    f->grade->setLinhaAtual(1); // the selection paints the other row
    EXPECT_EQ(fundo(0), QColor(0xFF, 0, 0));
    EXPECT_NE(fundo(1), QColor(0xFF, 0, 0));
    EXPECT_EQ(s(celula(*f, 0, "PRVENDA")), "3,990");
    EXPECT_EQ(s(f->valormostra), ",0.000;-,0.000");
    // The promotion ending today shows, the one starting tomorrow does not.
    f->grade->setLinhaAtual(0);
    // The promotion label is refreshed when the row changes. It keeps two decimals, while the
    // price column takes the three from the settings.
    EXPECT_EQ(s(f->lpromocao->text()), "2,99");
    EXPECT_FALSE(f->lpromocao->isHidden());
    f->grade->setLinhaAtual(1);
    EXPECT_TRUE(f->lpromocao->isHidden());
    f->bsaiClick();
}

TEST_F(Produtos, TheCodeFieldsLookupOfProductsOpensIt)
{
    registraconsultaprodutos();
    // The answer is found by the class name and runs in place of the modal dialog. It plays the
    // user, and its return value of 1 is that of an accepted dialog. The cast relies on the key
    // naming the right class.
    respostas["Tfcproduto"] = [](QDialog &d) {
        auto &f = static_cast<Tfcproduto &>(d);
        EXPECT_TRUE(f.fechaform);
        ativa(f);
        digita(f, QStringLiteral("LEITE"));
        QTest::keyClick(f.grade, Qt::Key_Return);
        return 1;
    };
    QLineEdit campo;
    QString chave;
    consultatabela(QStringLiteral("produtos"), &campo, chave);
    // LEITE is product 2. Its code goes both to the key and to the field, and the shared result is
    // emptied so that a later lookup does not take it for its own.
    EXPECT_EQ(s(chave), "2");
    EXPECT_EQ(s(campo.text()), "2");
    EXPECT_TRUE(retornoconsulta.isEmpty());
    // The registered lookup outlives this test, so it is replaced by an empty one before the next
    // test runs.
    defineconsultaprodutos({});
}

} // namespace
