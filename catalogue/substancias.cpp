// The product form's small lists hanging off the product's code: its complements or
// substances ("Complementos/Substâncias"), its owners ("Propriedade", columns of the product's
// own row) and the integration platforms it is linked to (on the "Marketplace" tab).
#include "montagem.h"
#include "sqlproduto.h"
#include "uprodutos.h"

#include "core/consultatabela.h"
#include "core/erros.h"
#include "core/filas.h"
#include "core/gravacao.h"
#include "core/mensagens.h"
#include "core/sqltext.h"
#include "core/uconsulta.h"
#include "core/ugeral.h"
#include "core/widgets/evdbgrid3d.h"
#include "core/widgets/evnumedit.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace montagem;

// The body must already have a grid layout, since the cast is not checked. The names given to the
// grid's columns are those the query of carregasubstancias returns, so the two change together.
void Tfprodutos::montasubstancias(QWidget *corpo)
{
    auto *g = static_cast<QGridLayout *>(corpo->layout());
    bcarregarcomplementos =
        botao("bcarregarcomplementos", QStringLiteral("Carregar complementos"), corpo);
    bapagarsubstancias = botao("bapagarsubstancias", QStringLiteral("Apagar registro"), corpo);
    linha(g, 100, {bcarregarcomplementos, bapagarsubstancias});
    gradeprodsubstancias =
        montagem::grade("gradeprodsubstancias", corpo,
                        {coluna("codigosubstancia", "Codigo"), coluna("NOME", "Nome", -1, 200),
                         coluna("codprodutoassociado", "Cod.produto"),
                         coluna("descricao", "Descrição do produto associado", -1, 240),
                         coluna("prvenda", "Pr.Venda", 2)});
    g->addWidget(gradeprodsubstancias, 101, 0, 1, 6);
}

// The edits for the owner's code and share must exist on the form before this runs; only the
// search button and the name label are created here. Widget names count from 1 and the arrays from
// 0, so tprop1 goes with cprop[0] and lcliente[0].
void Tfprodutos::montaproprietarios(QWidget *corpo)
{
    auto *g = static_cast<QGridLayout *>(corpo->layout());
    // Each owner on a line of its own: code, search, name, share.
    for (int i = 0; i < 5; ++i) {
        const QString n = QString::number(i + 1);
        cprop[i] = botao("cprop" + n, "...", corpo);
        cprop[i]->setToolTip(QStringLiteral("Pesquisa clientes"));
        lcliente[i] = rotulo("lcliente" + n, {}, corpo);
        QWidget *codigo = num("tprop" + n);
        QWidget *parte = num("tperprop" + n);
        parte->setToolTip(QStringLiteral("Percentual de propriedade"));
        // The widgets leave their earlier place in the layout before linha puts them on the
        // owner's own line. The two captions are looked up by name and may be missing, hence the
        // test for null.
        for (QWidget *w : {codigo, parte, corpo->findChild<QWidget *>("rtprop" + n),
                           corpo->findChild<QWidget *>("rtperprop" + n)})
            if (w) g->removeWidget(w);
        linha(g, 100 + i,
              {corpo->findChild<QWidget *>("rtprop" + n), codigo, cprop[i], lcliente[i],
               corpo->findChild<QWidget *>("rtperprop" + n), parte});
    }
}

// The lists of the product shown: nothing of the one before stays. The list on screen is
// read again; the other is read when its tab is opened.
void Tfprodutos::renovalistas()
{
    // Tab 13 holds the substances and tab 17 the platforms. On any other tab both lists are closed
    // and no query is run; the numbers must follow the order of the tabs in page1.
    const int aberta = page1->currentIndex();
    if (aberta == 13) {
        carregasubstancias();
        return;
    }
    clientsubstancias.close();
    gradeprodsubstancias->setDataset(&clientsubstancias);
    if (aberta == 17) {
        carregaintprod();
        return;
    }
    sqlintprod.close();
    gradeintprod->setDataset(&sqlintprod);
}

// Reads the substances linked to the product on screen; it also runs after links are added or one
// is deleted. The left joins keep a link in the list even when its substance or associated product
// has no row, with those columns empty.
void Tfprodutos::carregasubstancias()
{
    if (!geral) return;
    const QString codigo = edit("tcodigo")->text().trimmed();
    // A product without a code (a new one) has none yet.
    if (codigo.isEmpty()) {
        // Closing the dataset takes away the rows of the product shown before.
        clientsubstancias.close();
        gradeprodsubstancias->setDataset(&clientsubstancias);
        return;
    }
    try {
        clientsubstancias.close();
        // The code goes into the statement as a number: 0012 is searched as 12, and a text that is
        // not a number as 0.
        abre(clientsubstancias,
             "select substancias.codigo as codigosubstancia,substancias.nome,"
             "prodsubstancias.codprodutoassociado,produtos.descricao,produtos.prvenda from "
             "prodsubstancias left join substancias on "
             "substancias.codigo=prodsubstancias.codigosubstancia left join produtos on "
             "produtos.codigo=prodsubstancias.codprodutoassociado where "
             "prodsubstancias.codigoproduto=" +
                 QString::number(codigo.toLongLong()));
    } catch (const std::exception &e) {
        erro("Erro ao carregar substâncias: " + textoerro(e));
    }
    // This stands after the catch, so the grid is given the dataset whether the query worked or
    // not.
    gradeprodsubstancias->setDataset(&clientsubstancias);
}

// The operator chooses a name in the general lookup, which takes its statements from shared texts
// and hands the choice back in retornoconsulta. Every substance row with that name is then linked
// to the product, so one choice may write several links.
void Tfprodutos::bcarregarcomplementosClick()
{
    if (!geral) return;
    const QString codigo = edit("tcodigo")->text().trimmed();
    if (codigo.isEmpty()) return;
    // One line per name and associated product; the name chosen links every row of it.
    const QString lista = QStringLiteral(
        "select max(substancias.nome) as nome,max(substancias.codprodutoassociado) as "
        "codprodutoassociado,max(produtos.descricao) as descricao,max(produtos.prvenda) as "
        "prvenda from substancias left join produtos on "
        "produtos.codigo=substancias.codprodutoassociado group by "
        "substancias.nome,substancias.codprodutoassociado ");
    // Both texts are the same and carry no filter, so the lookup opens with all the names, unlike
    // the product lookup of textosconsultaprodutos, which starts on a condition for code 0.
    instrucaoconsulta = lista;
    instrucaobase = lista;
    // Cleared first, so that a choice left by an earlier lookup is not taken for one made in this
    // window.
    retornoconsulta.clear();
    try {
        mostraconsulta();
    } catch (const std::exception &e) {
        erro("Erro ao tentar exibir o formulário de Produtos: " + textoerro(e));
        return;
    }
    const QString nome = retornoconsulta;
    // The name is already copied; the shared text is not left holding it for whoever reads it
    // next. A lookup closed without a choice ends at the next line.
    retornoconsulta = QStringLiteral(" ");
    if (nome.trimmed().isEmpty()) return;
    Dataset q(&geral->conexao, "sqldiversos");
    try {
        abre(q, "select codigo,codprodutoassociado from substancias where nome=" + quoted(nome));
    } catch (const std::exception &e) {
        erro("Erro ao consultar complementos: " + textoerro(e));
        return;
    }
    // Each link written on its own: one that fails leaves the others. A link the product
    // has already is passed over (the table holds one per product and substance).
    for (q.first(); !q.eof(); q.next()) {
        const QString substancia = QString::number(q.fieldByName("codigo").asLargeInt());
        try {
            Dataset existe(&geral->conexao, "sqlgravadataset");
            // When this check itself fails, the row is skipped without trying the insert, and the
            // loop goes on with the next substance.
            abre(existe, "select count(*) as n from prodsubstancias where codigoproduto=" +
                             QString::number(codigo.toLongLong()) +
                             " and codigosubstancia=" + substancia);
            if (existe.fieldByName("n").asLargeInt() > 0) continue;
        } catch (const std::exception &e) {
            erro("Erro ao gravar complementos: " + textoerro(e));
            continue;
        }
        // A substance with no associated product is linked with null, which matches no product in
        // the join of carregasubstancias, so its product columns stay empty.
        const QString associado =
            q.fieldByName("codprodutoassociado").isNull()
                ? QStringLiteral("null")
                : QString::number(q.fieldByName("codprodutoassociado").asLargeInt());
        if (!gravabanco("insert into prodsubstancias(codigoproduto,codigosubstancia,"
                        "codprodutoassociado) values(" +
                        QString::number(codigo.toLongLong()) + "," + substancia + "," + associado +
                        ")"))
            erro("Erro ao gravar complementos: " + ultimafalhagravacao());
    }
    // The list is read again even when some links failed, so it shows what the table really holds.
    carregasubstancias();
}

// Deletes the link on which the list's dataset stands. A missing code, a closed or empty list, or
// a position past the last row ends before the operator is asked anything.
void Tfprodutos::bapagarsubstanciasClick()
{
    const QString codigo = edit("tcodigo")->text().trimmed();
    if (codigo.isEmpty() || !clientsubstancias.active() || clientsubstancias.isEmpty() ||
        clientsubstancias.eof())
        return;
    if (!confirmaapaga(QStringLiteral("Confirma a exclusão desse registro?"))) return;
    // Product and substance together name the link, so the same substance stays linked to other
    // products. The substance's code comes from the alias codigosubstancia in the query of
    // carregasubstancias.
    const QString sql =
        "delete from prodsubstancias where codigoproduto=" + QString::number(codigo.toLongLong()) +
        " and codigosubstancia=" +
        QString::number(clientsubstancias.fieldByName("codigosubstancia").asLargeInt());
    // Queued with the delete that took, in one transaction.
    if (!gravaeexporta(sql)) {
        // After a failure the list is not read again and keeps the row that is still in the table.
        erro("Erro ao apagar registro: " + ultimafalhagravacao());
        return;
    }
    carregasubstancias();
}

// The owner number runs from 1 to 5 and anything else is ignored. The name is cleared before the
// search, so a code changed to zero does not keep the previous owner's name. The code is written
// with no decimals and no exponent, as the statement needs it.
void Tfprodutos::tpropExit(int n)
{
    if (n < 1 || n > 5) return;
    TEvNumEdit *codigo = num("tprop" + QString::number(n));
    lcliente[n - 1]->clear();
    if (codigo->value() > Money())
        buscanoexit("select codigo,nome from clientes where codigo=" +
                        QString::number(codigo->value().toDouble(), 'f', 0),
                    codigo, lcliente[n - 1]);
}

void Tfprodutos::cpropClick(int n)
{
    if (n < 1 || n > 5) return;
    QString saida;
    consultatabela(QStringLiteral("clientes"), num("tprop" + QString::number(n)), saida);
    // The name is fetched as it is for a typed code, so both ways of filling an owner end in the
    // same search.
    tpropExit(n);
}

// Works as carregasubstancias does, for the platforms: no code means a closed list, and a failed
// query is told. A link whose platform has no row is still listed, with an empty name.
void Tfprodutos::carregaintprod()
{
    if (!geral) return;
    const QString codigo = edit("tcodigo")->text().trimmed();
    if (codigo.isEmpty()) {
        sqlintprod.close();
        gradeintprod->setDataset(&sqlintprod);
        return;
    }
    try {
        // Closed before the new query, so the former product's links are gone even if the
        // statement fails.
        sqlintprod.close();
        abre(sqlintprod, "select intprod.id,intprod.codproduto,intprod.codprodplataforma,"
                         "plataformas.nome from intprod left join plataformas on "
                         "plataformas.codigo=intprod.codplataforma where intprod.codproduto=" +
                             QString::number(codigo.toLongLong()));
    } catch (const std::exception &e) {
        erro("Erro: " + textoerro(e));
    }
    gradeintprod->setDataset(&sqlintprod);
}
