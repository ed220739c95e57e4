// The lookups the sale screen's keys open beside it (F1, F2, Ctrl K) and what the screen does
// with the choice once it is active again.
#include "apoiovenda.h"
#include "core/uconsulta.h"
#include "core/widgets/evdbgrid3d.h"
#include "saledialogs/ucproduto.h"
#include "saledialogs/uoutrosp.h"

#include <QComboBox>
#include <QLabel>

using namespace apoiovenda;

namespace {

// Price table 2 holds one product, code 1 at 15, so a test can tell a price taken from the table
// from the product's own.
const QString tabela = QStringLiteral(
    "insert into tprecos(codigo,tabela) values(2,'ATACADO');\n"
    "insert into outrosp(codigo,codigoproduto,codigotabela,prvenda) values(1,'1',2,15)");

// Types the text in the lookup's search field and confirms it with Return. It only fills the grid:
// choosing a row is left to the caller, who sends the next key to the grid.
void pesquisa(Tfcproduto &f, const QString &texto)
{
    f.campo->setFocus();
    QTest::keyClicks(f.campo, texto);
    QTest::keyClick(f.campo, Qt::Key_Return);
}

// The choice travels in two steps: Return in the grid leaves it in retornoconsulta, and the sale
// screen registers it when it becomes active. Afterwards retornoconsulta must be empty and
// fcproduto null, or a later activation could register the product again.
TEST(Consultas, F2ChoosesAProductThatTheScreenRegistersOnceActiveAgain)
{
    Loja loja;
    auto tela = abretela();
    tecla(tela->tcodigo, Qt::Key_F2);
    Tfcproduto &f = aberta(fcproduto, *tela);
    EXPECT_EQ(s(tela->movimentacao), "CONSULTA PRODUTOS");
    EXPECT_EQ(s(f.windowTitle()), "Consulta de Produtos");
    pesquisa(f, QStringLiteral("FEIJAO"));
    QTest::keyClick(f.grade, Qt::Key_Return);
    volta(*tela);
    EXPECT_EQ(valor("select codigoproduto from pdv"), "3");
    EXPECT_EQ(valor("select precovenda from pdv"), "8,99");
    EXPECT_EQ(tela->cupom->celula(2, 0).trimmed().toStdString(), "FEIJAO CARIOCA 1KG");
    EXPECT_TRUE(retornoconsulta.isEmpty());
    EXPECT_EQ(fcproduto, nullptr);
    // A later activation repeats nothing.
    volta(*tela);
    // With no window active, the next volta is a real change of activation even if the screen
    // still held it.
    QApplication::setActiveWindow(nullptr);
    volta(*tela);
    EXPECT_EQ(linhas("select * from pdv"), 1);
    EXPECT_TRUE(loja.caixa.textos().isEmpty()) << s(loja.caixa.textos().join('\n'));
}

TEST(Consultas, APriceTableChosenInTheLookupPricesTheItem)
{
    Loja loja(tabela);
    // The answer must be in place before P is pressed, since that key opens this dialog modally
    // from within the product lookup. Return takes the row the grid opens on, and 1 is
    // QDialog::Accepted.
    loja.caixa.respostas["Tfoutrosp"] = [](QDialog &d) {
        auto &o = static_cast<Tfoutrosp &>(d);
        o.show();
        QTest::keyClick(o.grade, Qt::Key_Return);
        return 1;
    };
    auto tela = abretela();
    tecla(tela->tcodigo, Qt::Key_F2);
    Tfcproduto &f = aberta(fcproduto, *tela);
    pesquisa(f, QStringLiteral("CAFE"));
    QTest::keyClick(f.grade, Qt::Key_P);
    volta(*tela);
    EXPECT_EQ(valor("select codigoproduto from pdv"), "1");
    EXPECT_EQ(valor("select precovenda from pdv"), "15");
    EXPECT_EQ(linhas("select * from pdv"), 1);
    EXPECT_TRUE(retornoconsulta.isEmpty());
    EXPECT_TRUE(tabelaprecoescolhida.isEmpty());
}

// The table comes from the seller's record here, so the prices show without anyone choosing a
// table.
TEST(Consultas, ASellerWithAFixedTableSeesItsPrices)
{
    Loja loja(tabela + ";\nupdate param2 set param153='TRUE';\n"
                       "update vendedor set codigotabela=2 where codigo=1");
    auto tela = abretela();
    tecla(tela->tcodigo, Qt::Key_F2);
    Tfcproduto &f = aberta(fcproduto, *tela);
    EXPECT_EQ(s(f.windowTitle()), "Tabela: ATACADO do vendedor: VENDEDOR DEMONSTRACAO");
    EXPECT_EQ(tela->tabelafixavendedor, 2);
    pesquisa(f, QStringLiteral("A"));
    const int preco = f.grade->indiceColuna(QStringLiteral("PRVENDA"));
    const int descricao = f.grade->indiceColuna(QStringLiteral("DESCRICAO"));
    // This local list hides the linhas() row counter the other tests use. It holds copies of the
    // grid's texts, so its size can still be checked after the lookup has closed.
    QStringList linhas;
    for (int l = 0; l < f.grade->model()->rowCount(); ++l)
        linhas << f.grade->model()->index(l, descricao).data().toString() + " " +
                      f.grade->model()->index(l, preco).data().toString();
    EXPECT_TRUE(linhas.contains("CAFE TORRADO 500G 15,00")) << s(linhas.join('\n'));
    // The test gives table 2 no price for this product, yet it is listed with one.
    EXPECT_TRUE(linhas.contains("ARROZ BRANCO 5KG 27,50")) << s(linhas.join('\n'));
    f.bsaiClick();
    volta(*tela);
    EXPECT_EQ(linhas.size(), 6);
}

// abrevendedortecla turns F2 from the product lookup to the seller list; the choice must also
// clear it.
TEST(Consultas, F2WhileTheSellerIsAskedListsTheSellers)
{
    Loja loja;
    auto tela = abretela();
    tela->abrevendedortecla = true;
    tecla(tela->tcodigo, Qt::Key_F2);
    Tfconsulta &c = aberta(fconsulta, *tela);
    EXPECT_EQ(s(instrucaoconsulta), "select codigo,nome FROM vendedor");
    c.grade->setFocus();
    // Rows count from 0, so this is the second seller, code 2.
    c.grade->setLinhaAtual(1);
    QTest::keyClick(c.grade, Qt::Key_Return);
    volta(*tela);
    EXPECT_EQ(tela->tvendedor, 2);
    EXPECT_FALSE(tela->abrevendedortecla);
    EXPECT_EQ(s(tela->atendente->text()), "Atendente: 2 - GERENTE DEMONSTRACAO");
}

// The second component is inserted without a quantity and must be registered as 1.
TEST(Consultas, CtrlKRegistersEachComponentOfTheKitWithItsQuantity)
{
    Loja loja("update param2 set param195='TRUE';\n"
              "insert into kit(id,codigo,descricaokit,codproduto,quantidade) "
              "values(1,9,'CESTA',1,2);\n"
              "insert into kit(id,codigo,descricaokit,codproduto) values(2,9,'CESTA',3);\n"
              "insert into kit(id,codigo,descricaokit,codproduto,quantidade) "
              "values(3,9,'CESTA',5,1.5)");
    auto tela = abretela();
    tecla(tela->tcodigo, Qt::Key_K, Qt::ControlModifier);
    Tfconsulta &c = aberta(fconsulta, *tela);
    EXPECT_EQ(s(c.titulo->text()), "Consulta kit de produtos");
    EXPECT_EQ(s(c.client_consulta.fieldByName("qtitens").asString()), "3");
    QTest::keyClick(c.grade, Qt::Key_Return);
    volta(*tela);
    // Quantities are multiplied by 10 so that 1.5 reads as the integer 15, whatever the decimals
    // of the column. The inner select puts the items in the order they were registered.
    EXPECT_EQ(valor("select list(codigoproduto||'x'||cast(quantidade*10 as integer), ' ') from "
                    "(select codigoproduto,quantidade from pdv order by nitem)"),
              "1x20 3x10 5x15");
    EXPECT_TRUE(tela->movimentacao.isEmpty());
}

TEST(Consultas, F1ListsTheItemsAndColoursTheCancelledOnes)
{
    Loja loja;
    auto tela = abretela();
    passa(*tela, "1");
    ASSERT_TRUE(gravabanco("insert into itenscanceladosecf(nvenda,nitem,codigo_produto,"
                           "quantidade,unidade,descricao,preco_venda,totalitem) values(" +
                           QString::number(tela->tnumero) +
                           ",2,'3',1,'UN','FEIJAO CARIOCA 1KG',8.99,8.99)"));
    // The first round lists one sold and one cancelled item, 2 rows; product 4, passed at its end,
    // makes 3 in the second.
    for (int vez = 0; vez < 2; ++vez) {
        SCOPED_TRACE(vez);
        tecla(tela->tcodigo, Qt::Key_F1);
        Tfconsulta &c = aberta(fconsulta, *tela);
        EXPECT_EQ(s(tela->movimentacao), "CONSULTA_PDV");
        EXPECT_EQ(s(c.titulo->text()), "Consulta ítens registrados");
        ASSERT_EQ(c.client_consulta.recordCount(), 2 + vez);
        const int situacao = c.grade->indiceColuna(QStringLiteral("situacao"));
        std::map<QString, QColor> cores; // by the item's state
        for (int l = 0; l < c.grade->model()->rowCount(); ++l) {
            const QModelIndex i = c.grade->model()->index(l, situacao);
            cores[i.data().toString().trimmed()] = i.data(Qt::ForegroundRole).value<QColor>();
        }
        // Checked before the colours are compared, because operator[] on a missing state would
        // insert an invalid colour and the comparison could still pass.
        ASSERT_EQ(cores.size(), 2u);
        EXPECT_NE(cores["Andamento"], cores["Cancelado"]);
        c.bsaiClick();
        volta(*tela);
        // The view follows the sale: the next F1 lists the item registered meanwhile.
        if (vez == 0) passa(*tela, "4");
    }
    // Only products 1 and 4 are here; the cancelled item lives in itenscanceladosecf.
    EXPECT_EQ(linhas("select * from pdv"), 2);
}

TEST(Consultas, WhileTheLookupReadsAMySqlServerTheScreenWritesItsOwnDatabase)
{
    Loja loja("update param2 set param197='TRUE'");
    auto tela = abretela();
    tecla(tela->tcodigo, Qt::Key_F2);
    aberta(fcproduto, *tela);
    // The dialect a lookup on a MySQL server leaves while it is open.
    geral->tipobancodedados = 2;
    // The item is passed with the lookup still open, while the global dialect is not the screen's
    // own.
    passa(*tela, "1");
    EXPECT_EQ(valor("select codigoproduto from pdv"), "1");
    EXPECT_EQ(valor("select fechoupdv from flags"), "NAO");
    fcproduto->bsaiClick();
    volta(*tela);
    // Once the lookup is closed and the screen active, the dialect must be back at 1.
    EXPECT_EQ(geral->tipobancodedados, 1);
}

} // namespace
