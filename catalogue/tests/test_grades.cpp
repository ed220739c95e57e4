/*
 * Takes the variants of a product through the product form f of the Cadastro fixture: inserted,
 * saved, listed, deleted, and seen in entries, sales and stock. The handlers are called directly,
 * and their effect is read in the messages, in the tables and in regpdv, where the command for the
 * stations must appear three times. The list geral->clientgrade feeds the grid, and its current
 * row fills the edits that a save or delete acts on, so a test loads the list and picks the row
 * first.
 */
#include "apoiocatalogo.h"

#include "core/uestoque.h"
#include "core/upega.h"
#include "core/widgets/evdateedit.h"
#include "core/widgets/evdbgrid3d.h"

#include <QColor>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

// Compares the whole text, so a queued command must match to the letter, spaces and capitals
// included.
int filas(const QString &comando)
{
    return conta("select count(*) from regpdv where comandos=" + quoted(comando));
}

// The reason asked before a delete, typed and confirmed.
void motivo(const QString &texto)
{
    // Has to be called before the delete that asks. The text is captured by value because this
    // function has returned by the time the dialog opens; a dialog of another class is rejected.
    definerespostamodal([texto](QDialog &d) {
        auto *p = qobject_cast<Tfpega *>(&d);
        if (!p) return int(QDialog::Rejected);
        p->ttexto->setText(texto);
        p->bsimClick();
        return p->result();
    });
}

// Gives the text as displayed, not the value stored: a stock of 4 reads "4,00". Rows count from 0.
QString celula(TEvDBGrid3D *g, int linha, const QString &campo)
{
    return g->model()->index(linha, g->indiceColuna(campo)).data().toString();
}

} // namespace

TEST_F(Cadastro, NewVariantWrittenThenQueuedItsBarcodeCheckedAndItsSaveAsTyped)
{
    carrega("1");
    // A lot left in the edit must not pass to the new variant: the insert below carries an empty
    // nlote.
    f->xnlote->setText("L-7");
    f->bGRADEincluiClick();
    const QString insere = "insert into GRADE(codigoproduto,codigo,validade,dtfabricacao,nlote,"
                           "quantidade) values('1',11,null,null,'',0)";
    // The variant draws its code from the generator the products use. gen_id with a step of 0,
    // below, reads that generator without moving it.
    EXPECT_EQ(f->subcodigoGRADE, 11);
    EXPECT_EQ(f->comandoGRADE, insere);
    EXPECT_EQ(conta("select count(*) from grade where codigo='11' and codigoproduto='1' and "
                    "quantidade=0 and nlote=''"),
              1);
    EXPECT_EQ(filas(insere), 3);
    // The next product skips the number the variant took.
    EXPECT_EQ(conta("select gen_id(GEN_PRODUTOS_ID,0) from rdb$database"), 11);
    ASSERT_EQ(geral->clientgrade.recordCount(), 1);

    // The product's own main barcode belongs to it alone.
    f->xtipo1->setText("AZUL D'AGUA");
    f->xtipo2->setText(" P ");
    // The barcode is compared without its outer spaces, as the message shows, while the " P " of
    // the second axis is stored with them.
    f->xcodigobarra->setText(" 7890000010016 ");
    f->bsalGRADEClick();
    EXPECT_EQ(msg.textos(), std::vector<QString>{"Este codigo de barras: 7890000010016 já existe "
                                                 "no produto 1 - CAFE TORRADO 500G"});
    EXPECT_TRUE(f->xcodigobarra->text().isEmpty());
    EXPECT_EQ(conta("select count(*) from regpdv where comandos starting with 'update GRADE'"), 0);

    // Axes and lot as typed; a validity on the manufacture date asks first.
    f->xcodigobarra->setText("7891234567895");
    f->xnlote->setText("L'1");
    f->xdtfabricacao->setDate(QDate(2026, 12, 1));
    // Equal dates are enough to raise the question, as its "menor ou igual" says. The first answer
    // is no, and tipo1 still null shows that nothing was written.
    f->validade->setDate(QDate(2026, 12, 1));
    f->ativograde->setCurrentText("SIM");
    msg.responde(false);
    f->bsalGRADEClick();
    EXPECT_EQ(msg.textos().back(),
              "Data de validade é menor ou igual a data de fabricação, deseja salvar mesmo "
              "assim? ");
    EXPECT_EQ(conta("select count(*) from grade where tipo1 is not null"), 0);
    msg.responde(true);
    f->bsalGRADEClick();
    EXPECT_EQ(conta("select count(*) from grade where codigo='11' and tipo1='AZUL D''AGUA' and "
                    "tipo2=' P ' and codigobarra='7891234567895' and nlote='L''1' and "
                    "ativo='SIM' and validade='2026-12-01' and dtfabricacao='2026-12-01'"),
              1);
    // The apostrophe is doubled twice: D'AGUA is D''AGUA inside the queued command, and each of
    // those two is doubled again in the literal that searches for it.
    EXPECT_EQ(conta("select count(*) from regpdv where comandos like 'update GRADE set "
                    "tipo1=''AZUL D''''AGUA''%where codigo=11'"),
              3);
    // Saved again with its own barcode: no duplicate of itself.
    msg.responde(true);
    f->bsalGRADEClick();
    // The date question being the last message shows that no complaint about the barcode followed
    // it.
    EXPECT_EQ(msg.textos().back(),
              "Data de validade é menor ou igual a data de fabricação, deseja salvar mesmo "
              "assim? ");
    // The edits show the variant saved.
    EXPECT_EQ(f->xtipo1->text(), "AZUL D'AGUA");
    EXPECT_EQ(f->ativograde->currentText(), "SIM");

    // A new product lists no variant of the product shown before it.
    f->binsereClick();
    EXPECT_EQ(geral->clientgrade.recordCount(), 0);
    EXPECT_EQ(f->grade->model()->rowCount(), 0);
}

TEST_F(Cadastro, VariantDeletedWithItsStockAndTheReasonOrRefusedWhenSold)
{
    // Variant 20 has a validity and 21 has none, which fixes their order in the list. The update
    // of estoque relies on stock rows for 20 being there once the variant is inserted; none is
    // inserted here.
    for (const char *sql : {"insert into grade(codigo,codigoproduto,tipo1,tipo2,validade) "
                            "values('20','2','AZUL','P','2026-12-12')",
                            "insert into grade(codigo,codigoproduto,tipo1,tipo2) "
                            "values('21','2','VERDE','M')",
                            "update estoque set estoque=4 where codigo=20",
                            "update lojas set nomegrade1='Cor' where codigo=1"})
        ASSERT_TRUE(gravabanco(sql)) << sql;
    // The store's name for the first axis was changed just above, so the parameters are opened
    // again before the product is loaded; the column header must then read "Cor".
    abreparametros();
    carrega("2");
    f->page1->setCurrentIndex(6);
    f->consultagrades();
    // Without a validity first, then by validity.
    ASSERT_EQ(geral->clientgrade.recordCount(), 2);
    EXPECT_EQ(f->grade->model()->headerData(1, Qt::Horizontal).toString(), "Cor");
    EXPECT_EQ(celula(f->grade, 1, "QUANTIDADE"), "4,00");
    // Row 0 is current after the listing, and it is variant 21, the one without validity.
    EXPECT_EQ(f->xtipo1->text(), "VERDE");
    ASSERT_EQ(conta("select count(*) from estoque where codigo=20"), 2);

    // A variant sold stays.
    ASSERT_TRUE(gravabanco("insert into prodnota(codigo,codigo_produto,numero) values(1,'21',1)"));
    // Acts on the current row, variant 21, whose code is in the sale just inserted. The refusal
    // comes alone, before any reason or confirmation is asked.
    f->bGRADEexcluiClick();
    EXPECT_EQ(msg.textos(), std::vector<QString>{"Este produto aparece em algumas vendas "
                                                 "registradas \rportanto não poderá ser apagado"});

    // Moving the row refills the edits, and the delete below then takes variant 20.
    f->grade->setLinhaAtual(1);
    EXPECT_EQ(f->xtipo1->text(), "AZUL");
    // Its validity is today: the cell shows it in red.
    EXPECT_EQ(f->grade->model()
                  ->index(1, f->grade->indiceColuna("validade"))
                  .data(Qt::BackgroundRole)
                  .value<QColor>(),
              QColor(255, 0, 0));
    // The reason and the yes are both prepared before the click, which needs the two of them.
    motivo("AVARIA");
    msg.responde(true);
    f->bGRADEexcluiClick();
    EXPECT_EQ(msg.textos().back(), "Confirma a Exclusão deste ítem da GRADE ?");
    // The audit line keeps what the deleted row can no longer tell: product, variant code,
    // description with both axes, and the reason typed.
    EXPECT_EQ(conta("select count(*) from auditoria where historico like "
                    "'%APAGOU GRADE do prod: 2  cod.grade: 20 - FEIJAO 1KG AZUL P MOTIVO: AVARIA'"),
              1);
    EXPECT_EQ(conta("select count(*) from grade where codigo='20'"), 0);
    EXPECT_EQ(conta("select count(*) from estoque where codigo=20"), 0);
    EXPECT_EQ(filas("delete from GRADE where codigoproduto='2' and codigo=20"), 3);
    EXPECT_EQ(filas("delete from ESTOQUE where codigo=20"), 3);
    EXPECT_EQ(geral->clientgrade.recordCount(), 1);
}

TEST_F(Cadastro, LastMovementsPerDialectAndTheStockOfAVariant)
{
    // The movements carry the variant's code 20 in codigo_produto and the product's 2 in
    // codigoprincipal; opening product 2 must bring them up.
    for (const char *sql :
         {"insert into grade(codigo,codigoproduto,tipo1) values('20','2','AZUL')",
          "insert into fec_entradas(numero,fornecedor,codloja,processouestoque) "
          "values(5,1,1,'SIM')",
          "insert into entradas(numero,codigo_produto,codigoprincipal,quantidade,"
          "embalagemdecompra,preco_unitario,descricao) values(5,'20',2,2,12,24,'FEIJAO AZUL')",
          "insert into saidas(numero,codigo_produto,codigoprincipal,quantidade,preco_venda,"
          "descricao) values(9,'20',2,1.5,8.5,'FEIJAO AZUL')"})
        ASSERT_TRUE(gravabanco(sql)) << sql;
    carrega("2");
    f->visualizarClick();
    EXPECT_EQ(f->lentradas->text(), "1 Entrada(s)");
    EXPECT_EQ(f->lsaidas->text(), "1 Saída(s)");
    // Quantities in units, prices per unit, whatever the purchase package.
    EXPECT_EQ(celula(f->gradeentradas, 0, "QUANTIDADE"), "24,000");
    EXPECT_EQ(celula(f->gradeentradas, 0, "PRECO_UNITARIO"), "2,0000");
    EXPECT_EQ(celula(f->gradesaidas, 0, "QUANTIDADE"), "1,50");

    // E on the list of variants: their stock per store.
    f->consultagrades();
    QString pesquisa;
    definerespostamodal([&](QDialog &d) {
        // The query and title are copied while the dialog is alive, and read after the key press
        // returns.
        if (auto *e = qobject_cast<Tfestoque *>(&d)) pesquisa = e->pesquisa + "|" + e->descricao;
        return int(QDialog::Accepted);
    });
    QTest::keyClick(f->grade, Qt::Key_E);
    // The description is the product's name and the two axes joined by " - "; this variant has no
    // second axis, so it ends in the bare separator.
    EXPECT_TRUE(pesquisa.endsWith("from ESTOQUE where codigo=20 order by codloja|FEIJAO 1KG - "
                                  "AZUL - "))
        << pesquisa.toStdString();
}
