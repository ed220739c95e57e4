/*
 * Checks the lists that hang on a product: its complements, its platform links and its fuel
 * origins, with the names shown for its owners. Each test fills the tables, loads a product, opens
 * the tab or page that reads the list and then acts through the form's own handlers. Results are
 * checked in three places: the table, the dataset with the grid over it, and the REGPDV queue that
 * carries statements to the stations. A list must follow the product on screen, so several tests
 * switch product with the tab still open and expect nothing left over.
 */
#include "apoiocatalogo.h"

#include "core/erros.h"
#include "core/widgets/evdbgrid3d.h"
#include "core/widgets/evnumedit.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace {

// Counts queue rows holding exactly this statement, so a change in its spacing or letter case
// gives 0. One statement queued once counts 3, a row for each of the three stations.
int filas(const QString &comando)
{
    return conta("select count(*) from regpdv where comandos=" + quoted(comando));
}

} // namespace

// Three rows share the name chosen and QUEIJO does not, so one choice must create exactly three
// links. The apostrophe in the name also has to survive the search by name.
TEST_F(Cadastro, ComplementsLinkEveryRowOfTheNameChosenAndGoOnEveryStation)
{
    for (const char *sql :
         {"insert into substancias(codigo,nome,codprodutoassociado) values(1,'MOLHO D''ALHO',2)",
          "insert into substancias(codigo,nome,codprodutoassociado) values(2,'MOLHO D''ALHO',3)",
          "insert into substancias(codigo,nome) values(3,'MOLHO D''ALHO')",
          "insert into substancias(codigo,nome) values(4,'QUEIJO')"})
        ASSERT_TRUE(gravabanco(sql)) << sql;
    carrega("1");
    f->page1->setCurrentIndex(13);
    // Counts the lookups opened, so that the second total of 3 is known to follow a real second
    // choice and not a lookup that never appeared.
    int mostradas = 0;
    definerespostamodal([&](QDialog &) {
        ++mostradas;
        // The lookup groups by name, which offers MOLHO D'ALHO once although three rows have it;
        // the form then gets a name back, not a code.
        EXPECT_TRUE(instrucaoconsulta.contains("group by substancias.nome"));
        retornoconsulta = "MOLHO D'ALHO";
        return int(QDialog::Accepted);
    });
    f->bcarregarcomplementosClick();
    EXPECT_EQ(conta("select count(*) from prodsubstancias where codigoproduto=1"), 3);
    // Chosen again: the product has those links already.
    f->bcarregarcomplementosClick();
    EXPECT_EQ(mostradas, 2);
    EXPECT_EQ(conta("select count(*) from prodsubstancias where codigoproduto=1"), 3);
    EXPECT_EQ(f->clientsubstancias.recordCount(), 3);
    EXPECT_TRUE(msg.textos().empty());
    // The links are this station's: nothing queued.
    EXPECT_EQ(conta("select count(*) from regpdv"), 0);

    // The delete acts on the current row of the dataset, so the link is located first. Unlike the
    // links' creation, it is queued: one statement, three rows.
    f->clientsubstancias.locate("codigosubstancia", 2);
    msg.responde(true);
    f->bapagarsubstanciasClick();
    EXPECT_EQ(msg.textos().back(), "Confirma a exclusão desse registro?");
    EXPECT_EQ(conta("select count(*) from prodsubstancias where codigosubstancia=2"), 0);
    EXPECT_EQ(filas("delete from prodsubstancias where codigoproduto=1 and codigosubstancia=2"), 3);
    EXPECT_EQ(f->clientsubstancias.recordCount(), 2);

    // A new product, without a code yet, lists nothing of the product shown before.
    f->binsereClick();
    f->page1->setCurrentIndex(13);
    EXPECT_EQ(f->clientsubstancias.recordCount(), 0);
    // The grid's model is checked as well as the dataset, since rows could stay on screen after
    // the dataset was emptied.
    EXPECT_EQ(f->gradeprodsubstancias->model()->rowCount(), 0);
}

TEST_F(Cadastro, OwnersNamedByTheirCodeAndPlatformLinksListed)
{
    for (const char *sql : {"insert into clientes(codigo,nome) values(7,'JOAO D''AVILA')",
                            "insert into plataformas(codigo,nome) values(3,'LOJA VIRTUAL')",
                            "insert into intprod(id,codproduto,codplataforma,codprodplataforma) "
                            "values(1,1,3,'MLB-991')"})
        ASSERT_TRUE(gravabanco(sql)) << sql;
    carrega("1");
    // Setting the code is enough to look up the owner. The labels count from zero, so tprop2 goes
    // with lcliente[1].
    f->num("tprop2")->setValue(Money(7));
    EXPECT_EQ(f->lcliente[1]->text(), "JOAO D'AVILA");
    // No customer has code 8: the field goes back to zero and the name of customer 7 must go with
    // it.
    f->num("tprop2")->setValue(Money(8));
    EXPECT_TRUE(f->num("tprop2")->value().isZero());
    EXPECT_TRUE(f->lcliente[1]->text().isEmpty());

    // Opening the tab is what reads the links; the platform's name comes with each one.
    f->page1->setCurrentIndex(17);
    ASSERT_EQ(f->sqlintprod.recordCount(), 1);
    EXPECT_EQ(f->sqlintprod.fieldByName("nome").asString(), "LOJA VIRTUAL");
    EXPECT_EQ(f->sqlintprod.fieldByName("codprodplataforma").asString(), "MLB-991");

    // Nothing of product 1 survives into the next: a new one, or the next of the list moved
    // to with the tab still open.
    f->binsereClick();
    f->page1->setCurrentIndex(17);
    EXPECT_EQ(f->sqlintprod.recordCount(), 0);
    EXPECT_EQ(f->gradeintprod->model()->rowCount(), 0);
    carrega("1");
    // The tab is chosen again after the load, then left open while bproximoClick moves on. Product
    // 2 has no link, so any row shown would be product 1's.
    f->page1->setCurrentIndex(17);
    ASSERT_EQ(f->sqlintprod.recordCount(), 1);
    geral->clientprodutos.open("select * from produtos order by codigo");
    f->bproximoClick();
    EXPECT_EQ(f->edit("tcodigo")->text(), "2");
    EXPECT_EQ(f->sqlintprod.recordCount(), 0);
    EXPECT_EQ(f->gradeintprod->model()->rowCount(), 0);
}

// A clone is a new product, and a deleted one leaves the form empty: with the substances or
// the platform links open, neither shows the lists of the product that was on screen.
TEST_F(Cadastro, ACloneOrADeletedProductListsNothingOfTheProductBefore)
{
    for (const char *sql :
         {"insert into substancias(codigo,nome) values(1,'QUEIJO')",
          "insert into plataformas(codigo,nome) values(3,'LOJA VIRTUAL')",
          "insert into prodsubstancias(codigoproduto,codigosubstancia) values(1,1)",
          "insert into prodsubstancias(codigoproduto,codigosubstancia) values(2,1)",
          "insert into intprod(id,codproduto,codplataforma,codprodplataforma) "
          "values(1,1,3,'MLB-991')",
          "insert into intprod(id,codproduto,codplataforma,codprodplataforma) "
          "values(2,2,3,'MLB-992')"})
        ASSERT_TRUE(gravabanco(sql)) << sql;
    // Counts the rows the operator would see, in the grid of the given tab: substances on 13,
    // platform links on 17.
    const auto linhas = [this](int aba) {
        return aba == 13 ? f->gradeprodsubstancias->model()->rowCount()
                         : f->gradeintprod->model()->rowCount();
    };
    // The second pass also needs product 2's platform link, so that row has to outlast the delete
    // made in the first pass.
    for (const int aba : {13, 17}) {
        SCOPED_TRACE(aba);
        carrega("1");
        f->page1->setCurrentIndex(aba);
        // A row must be showing before the clone; without it the 0 expected afterwards would prove
        // nothing.
        ASSERT_EQ(linhas(aba), 1);
        msg.responde(true);
        f->bclonarClick();
        ASSERT_EQ(f->movbanco, "I");
        EXPECT_EQ(linhas(aba), 0);
        // Answers no to saving on the way out, so the clone is dropped and adds no product.
        msg.responde(false);
        f->bsaiClick();

        // The product deleted was the only one loaded: the form is left without one.
        carrega("2");
        f->page1->setCurrentIndex(aba);
        ASSERT_EQ(linhas(aba), 1);
        // The dialog opened during the delete is dismissed, and the delete still goes ahead.
        definerespostamodal([](QDialog &) { return int(QDialog::Rejected); });
        msg.responde(true);
        f->bexcluiClick();
        ASSERT_EQ(conta("select count(*) from produtos where codigo='2'"), 0);
        EXPECT_TRUE(f->edit("tcodigo")->text().trimmed().isEmpty());
        EXPECT_EQ(linhas(aba), 0);
        // the same product back for the other tab
        ASSERT_TRUE(gravabanco("insert into produtos(codigo,descricao) values('2','FEIJAO 1KG')"));
    }
}

// One button does two jobs: under "Incluir" it opens the entry panel and under "Salvar" it writes
// the row. The caption therefore tells which state the form is in.
TEST_F(Cadastro, FuelOriginsHereAndTheWholeListForTheStations)
{
    carrega("1");
    f->pagecombustivel->setCurrentIndex(1);
    EXPECT_EQ(f->bsalvaprodcomb->text(), "Incluir");
    EXPECT_NE(f->combustivel2->findText("TO"), -1);
    f->bsalvaprodcombClick();
    EXPECT_EQ(f->bsalvaprodcomb->text(), "Salvar");
    EXPECT_FALSE(f->pnl_combustivel->isHidden());
    // Only the digit before the dash is stored as the origin, '1' here. The percentage is still
    // missing, so the first save is refused and the entry stays open.
    f->combustivel1->setCurrentText("1 - IMPORTADO");
    f->combustivel2->setCurrentText("SP");
    f->bsalvaprodcombClick();
    EXPECT_EQ(msg.textos(), std::vector<QString>{"Preencha todos os campos para salvar"});
    EXPECT_EQ(f->bsalvaprodcomb->text(), "Salvar");

    f->perc_comb->setValue(Money(40));
    f->bsalvaprodcombClick();
    EXPECT_EQ(conta("select count(*) from prodcomborigem where codproduto=1 and origem='1' and "
                    "uf='SP' and percentual=40"),
              1);
    EXPECT_EQ(f->bsalvaprodcomb->text(), "Incluir");
    const QString sp = "insert into prodcomborigem(codproduto,origem,uf,percentual) "
                       "values(1,'1','SP',40)";
    // A save queues the delete of the product's whole list and then an insert for each row it now
    // has, so a station ends with the same list whatever it held before.
    EXPECT_EQ(filas("delete from prodcomborigem where codproduto=1"), 3);
    EXPECT_EQ(filas(sp), 3);

    f->bsalvaprodcombClick();
    f->combustivel1->setCurrentText("0 - NACIONAL");
    f->combustivel2->setCurrentText("MG");
    f->perc_comb->setValue(Money(60));
    f->bsalvaprodcombClick();
    // The second save sends the SP row again along with MG: 3 + 3 = 6 rows for SP and 3 for MG.
    EXPECT_EQ(filas(sp), 6);
    EXPECT_EQ(filas("insert into prodcomborigem(codproduto,origem,uf,percentual) "
                    "values(1,'0','MG',60)"),
              3);

    // Deleting, without a question: the stations rebuild the list from what is left.
    ASSERT_EQ(f->sqlprodcomborigem.recordCount(), 2);
    f->sqlprodcomborigem.first();
    f->bapagaprodcombClick();
    EXPECT_EQ(conta("select count(*) from prodcomborigem"), 1);
    // Two saves and this delete make three rebuilds, 3 x 3 = 9. The row that is left is queued
    // again after the delete statement.
    EXPECT_EQ(filas("delete from prodcomborigem where codproduto=1"), 9);
    f->bapagaprodcombClick();
    EXPECT_EQ(conta("select count(*) from prodcomborigem"), 0);
    EXPECT_EQ(filas("delete from prodcomborigem where codproduto=1"), 12);
    // Four rebuilds queue 12 deletes. The two saves queue 1 + 2 inserts for three stations, 9
    // rows, and the first delete queues its remaining row, 3 more; the last delete has nothing to
    // insert.
    EXPECT_EQ(conta("select count(*) from regpdv"), 12 + 9 + 3);
    // The one message is the refusal for the missing percentage, so neither delete said or asked
    // anything.
    EXPECT_EQ(msg.textos().size(), 1u);
}

TEST_F(Cadastro, FuelOriginRefusedKeepsTheEntryAndAListNotReadTakesNoRow)
{
    carrega("1");
    f->pagecombustivel->setCurrentIndex(1);
    // The colour changes with the caption: one for "Incluir", another for "Salvar".
    EXPECT_TRUE(f->bsalvaprodcomb->styleSheet().contains("#0070a6"));
    f->bsalvaprodcombClick();
    EXPECT_TRUE(f->bsalvaprodcomb->styleSheet().contains("#01cb67"));
    f->combustivel1->setCurrentText("0 - NACIONAL");
    f->combustivel2->setCurrentText("BA");
    f->perc_comb->setValue(Money(100));
    // The database refuses the row: the operator is told, the entry stays for another try.
    defineganchogravacao([](const QString &sql) {
        // Throwing from the hook stands for the database refusing the insert. The match is
        // case-sensitive and must follow the form's own spelling of the statement.
        if (sql.startsWith("insert into prodcomborigem")) throw ErroBanco("gravação recusada");
    });
    f->bsalvaprodcombClick();
    // The hook is removed before the second try, or that save would fail too.
    defineganchogravacao({});
    ASSERT_EQ(msg.textos().size(), 1u);
    EXPECT_TRUE(msg.textos()[0].startsWith("Erro ao gravar origem do combustível: "));
    EXPECT_TRUE(msg.textos()[0].contains("gravação recusada"));
    EXPECT_EQ(f->bsalvaprodcomb->text(), "Salvar");
    EXPECT_FALSE(f->pnl_combustivel->isHidden());
    EXPECT_EQ(conta("select count(*) from prodcomborigem"), 0);
    // The rebuild for the stations must not be queued when the row is refused here, or they would
    // lose a list that did not change.
    EXPECT_EQ(conta("select count(*) from regpdv"), 0);
    // Nothing is typed again: the same entry goes in on the second click.
    f->bsalvaprodcombClick();
    EXPECT_EQ(f->bsalvaprodcomb->text(), "Incluir");
    EXPECT_EQ(conta("select count(*) from prodcomborigem where codproduto=1 and uf='BA'"), 1);

    // The form moved on to another product with the page open: that product's list is read
    // before anything is deleted, and product 1's row stays.
    carrega("2");
    f->bapagaprodcombClick();
    EXPECT_EQ(conta("select count(*) from prodcomborigem"), 1);
    EXPECT_EQ(f->sqlprodcomborigem.recordCount(), 0);
    // Product 2 has no row to delete, so no rebuild is queued for it either.
    EXPECT_EQ(filas("delete from prodcomborigem where codproduto=2"), 0);

    // A list that cannot be read takes no new row: the stations rebuild from it.
    ASSERT_TRUE(gravabanco("drop table prodcomborigem"));
    // Leaving the page and coming back makes the form read the list again, this time without its
    // table.
    f->pagecombustivel->setCurrentIndex(0);
    f->pagecombustivel->setCurrentIndex(1);
    // The failed read may already have left a message, so the count is taken here and only the
    // button's own is expected on top.
    const size_t antes = msg.textos().size();
    f->bsalvaprodcombClick();
    ASSERT_EQ(msg.textos().size(), antes + 1);
    EXPECT_TRUE(msg.textos().back().startsWith("Erro ao incluir origem do combustível: "))
        << msg.textos().back().toStdString();
    // The panel must not open: a row saved over an unread list would send the stations a list
    // without the others.
    EXPECT_EQ(f->bsalvaprodcomb->text(), "Incluir");
    EXPECT_TRUE(f->pnl_combustivel->isHidden());
}
