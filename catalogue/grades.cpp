// The product form's variants ("Grade"): each a row of GRADE under a code of its own from the
// product generator, with its two axes, barcode, lot, dates and flag, and its stock per store;
// and the product's last entries and sales ("Últimas movimentações").
#include "montagem.h"
#include "sqlproduto.h"
#include "uprodutos.h"

#include "core/erros.h"
#include "core/filas.h"
#include "core/layout.h"
#include "core/logs.h"
#include "core/mensagens.h"
#include "core/modal.h"
#include "core/numeracao.h"
#include "core/parametros.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/uestoque.h"
#include "core/ugeral.h"
#include "core/upega.h"
#include "core/widgets/evdateedit.h"
#include "core/widgets/evdbgrid3d.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace montagem;

namespace {

// The product's variants with the stock of this store under "quantidade".
QString sqlgrades(const QString &produto, int codloja, const QString &ordem)
{
    // The stock comes from a subquery, not a join, so a variant with no ESTOQUE row for this store
    // still appears, with quantity 0. A stock row whose codloja is null counts as store 1. ordem
    // is appended as it stands and must therefore begin with a space, as the two constants below
    // do.
    return "select GRADE.codigo as codigo,GRADE.tipo1,GRADE.tipo2,grade.ativo,grade.nlote,"
           "grade.dtfabricacao,coalesce((select ESTOQUE from ESTOQUE where codigo=GRADE.codigo "
           "and coalesce(codloja,1)=" +
           QString::number(codloja) +
           "),0) as quantidade,GRADE.codigobarra as codigobarra,GRADE.qtreserva as qtreserva,"
           "grade.validade from GRADE where GRADE.codigoproduto=" +
           quoted(produto) + ordem;
}

// bGRADEincluiClick needs this order: it finds the variant it has just inserted by going to the
// last row.
const QString porcodigo = QStringLiteral(" order by codigo");
// The code breaks ties, so variants with the same validity, or with none, keep a fixed order
// between reloads.
const QString porvalidade = QStringLiteral(" order by validade,codigo");

} // namespace

// Builds the variants tab in rows 100 to 104 of the layout that corpo already has. The cast is
// unchecked, so corpo must come with a QGridLayout. The editors are members because
// dataGRADEDataChange fills them from the current row and bsalGRADEClick writes them back.
void Tfprodutos::montagrades(QWidget *corpo)
{
    auto *g = static_cast<QGridLayout *>(corpo->layout());
    // The four text editors share the limit of 20 characters. corpo is their Qt parent and deletes
    // them with itself.
    const auto edita = [corpo](const char *nome) {
        auto *e = new QLineEdit(corpo);
        e->setObjectName(QString::fromLatin1(nome));
        e->setMaxLength(20);
        return e;
    };
    xtipo1 = edita("xtipo1");
    xtipo2 = edita("xtipo2");
    xcodigobarra = edita("xcodigobarra");
    xnlote = edita("xnlote");
    xdtfabricacao = new TEvDateEdit(corpo);
    xdtfabricacao->setObjectName("xdtfabricacao");
    validade = new TEvDateEdit(corpo);
    validade->setObjectName("validade");
    ativograde = new QComboBox(corpo);
    ativograde->setObjectName("ativograde");
    // The third, empty entry lets findText match a variant whose ativo is empty. Index -1 means
    // nothing chosen, the state in which dataGRADEDataChange leaves the box when there is no
    // current row.
    ativograde->addItems({QStringLiteral("SIM"), QStringLiteral("NAO"), QString()});
    ativograde->setCurrentIndex(-1);
    bgradeinclui = botao("bgradeinclui", QStringLiteral("Incluir nova grade"), corpo);
    bsalgrade = botao("bsalgrade", QStringLiteral("Salvar Grade"), corpo);
    bgradeexclui = botao("bgradeexclui", QStringLiteral("Apagar ìtem"), corpo);
    g->addWidget(rotulo("rdicagrade",
                        QStringLiteral("Monte a grade de controle de estoque, exemplo: Grade 1: "
                                       "Cor,  Grade 2: Tamanho"),
                        corpo),
                 100, 0, 1, 6);
    linha(g, 101,
          {rotulo("rxtipo1", QStringLiteral("Grade 1"), corpo), xtipo1,
           rotulo("rxtipo2", QStringLiteral("Grade 2"), corpo), xtipo2,
           rotulo("rxcodigobarra", QStringLiteral("Cód.Barras"), corpo), xcodigobarra});
    linha(g, 102,
          {rotulo("rxnlote", QStringLiteral("Nº Lote"), corpo), xnlote,
           rotulo("rxdtfabricacao", QStringLiteral("Fabricação"), corpo), xdtfabricacao,
           rotulo("rvalidade", QStringLiteral("Validade"), corpo), validade});
    linha(g, 103,
          {rotulo("rativograde", QStringLiteral("Ativo"), corpo), ativograde, bgradeinclui,
           bsalgrade, bgradeexclui});
    // A variant whose validity is today or past shows in red.
    grade = montagem::grade(
        "grade", corpo,
        {coluna("CODIGO", "Código"), coluna("TIPO1", "Grade 1"), coluna("TIPO2", "Grade 02"),
         coluna("QUANTIDADE", "Estoque", 2), coluna("CODIGOBARRA", "Cod.Barras", -1, 120),
         coluna("QTRESERVA", "Qtd. Reservada", 2), coluna("NLOTE", "Nº Lote"),
         coluna("DTFABRICACAO", "DT.Fabricação"), coluna("validade", "Validade"),
         coluna("ATIVO", "Ativo", -1, 50)},
        [](const TEvLinhaGrade &linha, const QString &campo, TEvCorCelula &cor) {
            // Only the validity cell is painted, not the whole row. Without geral there is no
            // current date to compare with, so the cell keeps its normal colours.
            if (campo.compare(QLatin1String("validade"), Qt::CaseInsensitive) != 0 || !geral)
                return;
            const QDate vale = linha.campo(QStringLiteral("validade")).asDate();
            // The day of expiry already counts: with datahoje on 10 March, a validity of 10 March
            // is painted and one of 11 March is not. A variant without a validity has no valid
            // date and stays plain.
            if (vale.isValid() && vale <= geral->datahoje) {
                cor.fundo = cordesenho(0x0000FF);
                cor.texto = Qt::white;
                cor.negrito = true;
            }
        });
    g->addWidget(grade, 104, 0, 1, 6);
    // The form receives the grid's events in its own eventFilter before the grid handles them.
    grade->installEventFilter(this);
}

// Only lays out the tab; the grids get their datasets in visualizarClick. The column names here
// correspond, apart from case, to the aliases and fields selected there, so a renamed alias has to
// change in both places.
void Tfprodutos::montamovimentos(QWidget *corpo)
{
    auto *g = static_cast<QGridLayout *>(corpo->layout());
    visualizar = botao("visualizar", QStringLiteral("Visualizar movimentações"), corpo);
    lentradas = rotulo("lentradas", QStringLiteral("Entradas"), corpo);
    lsaidas = rotulo("lsaidas", QStringLiteral("Saídas"), corpo);
    // The namespace is spelled out because the form has a member called grade, which would hide
    // the function of that name.
    gradeentradas = montagem::grade(
        "gradeentradas", corpo,
        {coluna("numero", "Número"), coluna("DTENTRADA", "Dt.Compra"),
         coluna("QUANTIDADE", "Qtde", 3), coluna("NOME", "Fornecedor", -1, 160),
         coluna("UNIDADE", "UND", -1, 40), coluna("PRECO_UNITARIO", "Vr.Unitário", 4),
         coluna("IPI", "IPI", 2), coluna("DESCRICAO", "DESCRICAO", -1, 200)});
    gradesaidas = montagem::grade(
        "gradesaidas", corpo,
        {coluna("DTSAIDA", "Dt.Saída"), coluna("QUANTIDADE", "Qtde", 2),
         coluna("NOME", "Cliente", -1, 160), coluna("UNIDADE", "UND", -1, 40),
         coluna("PRECO_VENDA", "Vr.Unitário", 2), coluna("VENDEDOR", "C.Vend", -1, 50),
         coluna("DESCRICAO", "DESCRICAO", -1, 200)});
    g->addWidget(visualizar, 100, 0);
    g->addWidget(lentradas, 101, 0, 1, 6);
    g->addWidget(gradeentradas, 102, 0, 1, 6);
    g->addWidget(lsaidas, 103, 0, 1, 6);
    g->addWidget(gradesaidas, 104, 0, 1, 6);
}

// Reopens the shared list geral->clientgrade for this store, ordered by validity. The caller must
// have tested geral. A failed query is reported and not passed on, and the grid is attached either
// way, so callers test lista.active() before they read a row.
void Tfprodutos::abregrades(const QString &produto)
{
    Dataset &lista = geral->clientgrade;
    try {
        lista.close();
        abre(lista, sqlgrades(produto, geral->codigogeraldaloja, porvalidade));
    } catch (const std::exception &e) {
        erro("Erro ao consultar grade " + textoerro(e));
    }
    grade->setDataset(&lista);
}

// Reloads the whole tab: list, editors, focus and column titles. bGRADEexcluiClick also ends here,
// so that the removed variant leaves both the grid and the editors.
void Tfprodutos::consultagrades()
{
    if (!geral) return;
    Dataset &lista = geral->clientgrade;
    for (QWidget *w : {xtipo1, xtipo2, xcodigobarra})
        w->setEnabled(true);
    abregrades(edit("tcodigo")->text().trimmed());
    // Runs even when the list came back empty or failed to open, because it then clears what the
    // editors held from the product shown before.
    dataGRADEDataChange();
    xtipo1->setFocus();
    if (!lista.active() || lista.isEmpty()) return;
    // The store may name its two axes.
    for (const auto &[campo, coluna] :
         {std::pair{"nomeGRADE1", "TIPO1"}, {"nomeGRADE2", "TIPO2"}}) {
        // A store with nomeGRADE1 set to "Cor" sees that word as the title of TIPO1. A blank
        // parameter leaves the title the column already has.
        const QString nome = parametro(geral->clientlojas, QLatin1String(campo)).trimmed();
        if (!nome.isEmpty()) grade->setTitulo(QLatin1String(coluna), nome);
    }
    ajustacolunasgrid3d(*grade);
}

// Copies the list's current row into the editors. They are cleared first, so a column that is
// empty in this row does not keep the text of the row before, and an early return leaves them
// blank.
void Tfprodutos::dataGRADEDataChange()
{
    for (QLineEdit *e : {xtipo1, xtipo2, xcodigobarra, xnlote})
        e->clear();
    validade->limpa();
    xdtfabricacao->limpa();
    ativograde->setCurrentIndex(-1);
    if (!geral) return;
    const Dataset &lista = geral->clientgrade;
    // An open list with rows can still stand past its last one; there is no current variant to
    // copy then.
    if (!lista.active() || lista.isEmpty() || lista.eof()) return;
    const auto texto = [&lista](const char *campo) {
        return lista.fieldByName(QLatin1String(campo)).asString();
    };
    const std::pair<QLineEdit *, const char *> textos[] = {
        {xtipo1, "tipo1"}, {xtipo2, "tipo2"}, {xcodigobarra, "codigobarra"}, {xnlote, "nlote"}};
    // A value made only of spaces is treated as empty, but any other text goes in untrimmed, just
    // as stored.
    for (const auto &[e, campo] : textos)
        if (!texto(campo).trimmed().isEmpty()) e->setText(texto(campo));
    validade->setDate(lista.fieldByName(QStringLiteral("validade")).asDate());
    xdtfabricacao->setDate(lista.fieldByName(QStringLiteral("dtfabricacao")).asDate());
    // findText compares exactly, including case. A stored value outside the three entries gives
    // -1, nothing chosen, and bsalGRADEClick then leaves the column as it is.
    ativograde->setCurrentIndex(ativograde->findText(texto("ativo")));
}

// Including a variant works in two steps: a nearly empty row is inserted here at once, then the
// operator fills the editors and bsalGRADEClick updates that row. The variant therefore exists in
// GRADE before anything is typed for it.
void Tfprodutos::bGRADEincluiClick()
{
    if (!geral) return;
    const QString produto = edit("tcodigo")->text().trimmed();
    if (falta(produto.isEmpty(), "Você precisa salvar o produto antes de incluir uma GRADE",
              nullptr))
        return;
    Dataset &lista = geral->clientgrade;
    // Read by code and not by validity, so that the new row can be found at the end.
    const auto recarrega = [&] {
        lista.close();
        abre(lista, sqlgrades(produto, geral->codigogeraldaloja, porcodigo));
    };
    try {
        // The list is read again once the variant is there.
        for (QLineEdit *e : {xtipo1, xtipo2, xcodigobarra, xnlote})
            e->clear();
        validade->limpa();
        xdtfabricacao->limpa();
        // The variant's code is the next product code: the two never meet.
        subcodigoGRADE = Pgenerator(QStringLiteral("GEN_PRODUTOS_ID"), QStringLiteral("CODIGO"));
        // A code of zero or less is taken as a failed generator. The exception goes to the catch
        // below, so no row is inserted with it.
        if (subcodigoGRADE <= 0) throw std::runtime_error("GEN_PRODUTOS_ID");
        // The axes, barcode and flag are left out and the quantity starts at 0; the operator
        // supplies the rest through bsalGRADEClick, which does not write the quantity.
        comandoGRADE = "insert into GRADE(codigoproduto,codigo,validade,dtfabricacao,nlote,"
                       "quantidade) values(" +
                       quoted(produto) + "," + QString::number(subcodigoGRADE) + ",null," +
                       (xdtfabricacao->temData() ? quoted(databanco(xdtfabricacao->date())) + ","
                                                 : QStringLiteral("null,")) +
                       quoted(xnlote->text()) + ",0)";
        // Queued with the write that took, in one transaction.
        if (!gravaeexporta(comandoGRADE))
            erro("Erro na gravação da grade: " + ultimafalhagravacao());
        // Runs after a refused write too, so the grid shows what the table really holds.
        recarrega();
        grade->setDataset(&lista);
        if (!lista.isEmpty()) {
            // recNo counts from 1 and the grid's rows from 0: with four variants the last has
            // recNo 4 and grid row 3.
            lista.last();
            grade->setLinhaAtual(lista.recNo() - 1);
        }
    } catch (const std::exception &e) {
        erro("Erro ao incluir grade: " + textoerro(e));
    }
    // The new variant is filled in and saved.
    for (QLineEdit *e : {xtipo1, xtipo2, xcodigobarra, xnlote})
        e->clear();
    validade->limpa();
    xdtfabricacao->limpa();
    // Reached after a failure as well, since the catch does not return: in both cases the editors
    // end up empty with the focus on the first axis.
    xtipo1->setFocus();
}

// Takes the variant's code from the list's current row and its new values from the editors. The
// checks come first and return before anything is written; then come the update, the reload and
// the return to the same row.
void Tfprodutos::bsalGRADEClick()
{
    if (!geral) return;
    Dataset &lista = geral->clientgrade;
    const QString produto = edit("tcodigo")->text().trimmed();
    // 0 stands for no current row. It is never the code of a variant included by this form,
    // because bGRADEincluiClick refuses codes of zero or less.
    const qint64 variante = lista.active() && !lista.isEmpty() && !lista.eof()
                                ? lista.fieldByName(QStringLiteral("codigo")).asLargeInt()
                                : 0;
    // The trimmed text goes back into the editor, so that the barcode shown, checked and saved is
    // the same one.
    xcodigobarra->setText(xcodigobarra->text().trimmed());
    const QString barra = xcodigobarra->text();
    // An empty barcode is not looked up, so several variants may go without one.
    if (!barra.isEmpty() && !produto.isEmpty() && existebarra(barra, "GRADES", int(variante))) {
        erro(mensagemgrade);
        if (!barranaolida) xcodigobarra->clear();
        xcodigobarra->setFocus();
        return;
    }
    if (falta(produto.isEmpty(), "Você precisa salvar o produto antes de incluir uma GRADE",
              nullptr))
        return;
    // Equal dates raise the question too: made on 10 May and valid until 10 May asks, valid until
    // 11 May does not. With either date missing nothing is compared. Answering no returns with
    // nothing written.
    if (validade->temData() && xdtfabricacao->temData() &&
        xdtfabricacao->date() >= validade->date() &&
        !confirmaerro(QStringLiteral("Data de validade é menor ou igual a data de fabricação, "
                                     "deseja salvar mesmo assim? "))) {
        validade->setFocus();
        return;
    }
    // Kept before the list is closed below, and counted from 0 as moveTo expects it.
    const int linha = lista.active() && !lista.isEmpty() ? lista.recNo() - 1 : 0;
    // A missing date has to reach the statement as a bare null; inside quotes it would be text and
    // not an absent value.
    const auto data = [](const TEvDateEdit *e) {
        return e->temData() ? quoted(datasql(e->date())) : QStringLiteral("null");
    };
    comandoGRADE = "update GRADE set tipo1=" + quoted(xtipo1->text()) +
                   ",tipo2=" + quoted(xtipo2->text()) + ",codigobarra=" + quoted(barra) +
                   ",nlote=" + quoted(xnlote->text());
    // With a blank choice the column is left out of the update and the stored flag stays. Choosing
    // the empty entry therefore does not erase a SIM or NAO already saved.
    if (!ativograde->currentText().trimmed().isEmpty())
        comandoGRADE += ",ativo=" + quoted(ativograde->currentText());
    // The variant's code is enough to find the row, without the product's, because it comes from
    // the products' own generator.
    comandoGRADE += ",validade=" + data(validade) + ",dtfabricacao=" + data(xdtfabricacao) +
                    " where codigo=" + QString::number(variante);
    // A refused write does not return: the list is read again below and the editors go back to the
    // stored values.
    if (!gravaeexporta(comandoGRADE)) erro("Erro na gravação da grade: " + ultimafalhagravacao());
    try {
        lista.close();
        abre(lista, sqlgrades(produto, geral->codigogeraldaloja, porvalidade));
    } catch (const std::exception &e) {
        erro("Erro ao consultar grade " + textoerro(e));
    }
    // The return is by position, not by code. The list is ordered by validity, so after a changed
    // date another variant may stand in that row. The limit keeps the position inside the list:
    // row 4 remembered with three rows left gives row 2.
    if (lista.active() && !lista.isEmpty()) lista.moveTo(std::min(linha, lista.recordCount() - 1));
    grade->setDataset(&lista);
    // Must follow moveTo, since it copies whichever row the list is on.
    dataGRADEDataChange();
    grade->setFocus();
}

// Deletes the current variant after three lookups for its use in sales, entries and compositions.
// Each of them returns before the operator is asked for a reason, so the questions appear only for
// a variant that may go.
void Tfprodutos::bGRADEexcluiClick()
{
    if (!geral) return;
    Dataset &lista = geral->clientgrade;
    try {
        if (!lista.active() || lista.isEmpty() || lista.eof()) return;
        const QString produto = edit("tcodigo")->text().trimmed();
        const QString variante = lista.fieldByName(QStringLiteral("codigo")).asString().trimmed();
        // The code is used in two forms: quoted text for codigo_produto in prodnota and entradas,
        // a plain number for prodprod, GRADE and ESTOQUE. Text that is no number would become 0.
        const QString numero = QString::number(variante.toLongLong());
        // A variant sold, bought or used in a composition stays.
        Dataset q(&geral->conexao, "sqlvendas");
        // contador carries the code found in the row, not a count; above 0 it means that the
        // variant appears there.
        abre(q, "select coalesce(codigo,0) as contador from prodnota where codigo_produto=" +
                    quoted(variante));
        if (!q.isEmpty() && q.fieldByName("contador").asLargeInt() > 0) {
            aviso(QStringLiteral("Este produto aparece em algumas vendas registradas "
                                 "\rportanto não poderá ser apagado"));
            return;
        }
        abre(q, "select coalesce(numero,0) as contador from entradas where codigo_produto=" +
                    quoted(variante));
        if (!q.isEmpty() && q.fieldByName("contador").asLargeInt() > 0) {
            aviso(QStringLiteral("Este produto aparece em algumas entradas registradas "
                                 "\rportanto não poderá ser apagado"));
            return;
        }
        // The variant is searched for as the component, in produtoproducao; the message names the
        // product composed with it, from produtoorigem.
        abre(q, "select coalesce(produtoorigem,0) as produtoorigem,coalesce(produtoproducao,0) "
                "as produtoproducao from prodprod where produtoproducao=" +
                    numero);
        if (!q.isEmpty() && q.fieldByName("produtoproducao").asLargeInt() > 0) {
            aviso("Este produto não pode ser apagado porque faz parte da composição do produto " +
                  q.fieldByName("produtoorigem").asString());
            return;
        }
        QString motivo;
        digitavalor(QStringLiteral("Qual o motivo para Apagar este registro?"),
                    QStringLiteral("TEXTO"), false, motivo, {}, 0, 100,
                    QStringLiteral("Auditoria"));
        // CANCELA in place of a reason is recorded as an empty one. It does not stop the deletion,
        // which depends on the confirmation that follows.
        if (motivo == QLatin1String("CANCELA")) motivo.clear();
        // The last way out: declining here leaves neither a trail line nor a deletion. The trail
        // is written before the delete, while the editors still show the axes it mentions.
        if (!confirmaapaga(QStringLiteral("Confirma a Exclusão deste ítem da GRADE ?"))) return;
        // The action stands without it: a trail line refused is in the error log.
        (void)gravaauditoria("APAGOU GRADE do prod: " + produto + "  cod.grade: " + variante +
                             " - " + edit("tdescricao")->text().trimmed() + " " +
                             xtipo1->text().trimmed() + " " + xtipo2->text().trimmed() +
                             " MOTIVO: " + motivo);
        // The variant and its stock rows go together, here and on every station.
        const QStringList comandos = {"delete from GRADE where codigoproduto=" + quoted(produto) +
                                          " and codigo=" + numero,
                                      "delete from ESTOQUE where codigo=" + numero};
        // The member keeps just the ESTOQUE delete; the write below takes the full list.
        comandoGRADE = comandos.last();
        if (!gravaeexporta(comandos, comandos))
            erro("Erro ao excluir grade: " + ultimafalhagravacao());
        consultagrades();
    } catch (const std::exception &e) {
        erro("Erro ao excluir grade: " + textoerro(e));
    }
}

// Shows the current variant's stock in each store. The first, simple query only finds out whether
// there are stock rows at all; the detail form receives the text of its own query in pesquisa.
void Tfprodutos::mostraESTOQUE()
{
    if (!geral) return;
    Dataset &lista = geral->clientgrade;
    if (!lista.active() || lista.isEmpty() || lista.eof()) return;
    const QString variante =
        QString::number(lista.fieldByName(QStringLiteral("codigo")).asLargeInt());
    try {
        geral->cliestoque.close();
        abre(geral->cliestoque, "select * from ESTOQUE where codigo=" + variante);
        if (falta(geral->cliestoque.isEmpty(), "Este produto não possui ESTOQUE", nullptr)) return;
        // The form is created on first use and reused afterwards, so its fields are all set again
        // on each call; otherwise it would show the previous variant.
        auto *estoque = festoque ? festoque : new Tfestoque(this);
        festoque = estoque;
        estoque->codigo = variante;
        estoque->descricao = edit("tdescricao")->text() + " - " +
                             lista.fieldByName(QStringLiteral("tipo1")).asString() + " - " +
                             lista.fieldByName(QStringLiteral("tipo2")).asString();
        estoque->marca = edit("tmarca")->text();
        estoque->unidade = edit("tunidade")->text();
        // One line for each stock row of the variant. A row with a null codloja matches no store
        // and no reservation here, so it shows as NAO INFORMADO with 0 reserved, although
        // sqlgrades counts it as store 1.
        estoque->pesquisa =
            "select ESTOQUE.codloja as codloja,coalesce((select apelido from lojas where "
            "codigo=ESTOQUE.codloja)," +
            quoted(QStringLiteral("NAO INFORMADO")) +
            ") as apelido,coalesce(ESTOQUE,0) as ESTOQUE,coalesce((select "
            "sum(reserva.quantidade) from reserva where codigoprincipal=ESTOQUE.codigo and "
            "codloja=ESTOQUE.codloja),0) as qtreserva from ESTOQUE where codigo=" +
            variante + " order by codloja";
        estoque->cliestoque.setConexao(&geral->conexao);
        mostramodal(*estoque);
    } catch (const std::exception &e) {
        erro("Erro: " + textoerro(e));
    }
    // Reached after the catch too, so the shared dataset is not left open when the detail form
    // fails.
    geral->cliestoque.close();
}

// Loads the 50 entries and the 50 sales with the highest numbers for the product into clientradas
// and clisaidas, and shows them in the two grids.
void Tfprodutos::visualizarClick()
{
    if (!geral) return;
    gradeentradas->setVisible(true);
    gradesaidas->setVisible(true);
    const QString produto = edit("tcodigo")->text().trimmed();
    if (produto.isEmpty()) return;
    try {
        Dataset &q = geral->sqldiversos;
        q.close();
        abre(q, sqlgrades(produto, geral->codigogeraldaloja, porcodigo));
        // Decides the filter of both queries. For a product with variants, movements are sought by
        // codigoprincipal as well as by codigo_produto, which may hold a variant's code; without
        // variants, codigo_produto is enough.
        const bool temgrade = !q.isEmpty();
        q.close();
        // Quantities in units and prices per unit, whatever the purchase package.
        const bool mysql = geral->conexao.ehMySql();
        // MySQL writes if( and puts limit 50 at the end; the other branch uses iif( and puts first
        // 50 right after Select, as Firebird does.
        const QString se = mysql ? QStringLiteral("if(") : QStringLiteral("iif(");
        const QString c = quoted(produto);
        const QString limite = mysql ? QStringLiteral(" limit 50") : QString();
        // Quantity is multiplied by the package size and price divided by it: 3 boxes of 12 at
        // 60.00 appear as 36 at 5.00, the same total of 180.00. A package that is null, zero or
        // negative counts as 1, which also prevents a division by zero.
        const QString entradas =
            QStringLiteral("Select ") + (mysql ? QString() : QStringLiteral("first 50 ")) +
            "entradas.numero,entradas.data_entrada as dtentrada,forneced.nome as nome,"
            "entradas.quantidade*" +
            se +
            "coalesce(entradas.embalagemdecompra,0)>0,entradas.embalagemdecompra,1) as "
            "quantidade,Entradas.unidade,entradas.preco_unitario/" +
            se +
            "coalesce(entradas.embalagemdecompra,0)>0,entradas.embalagemdecompra,1) as "
            "preco_unitario,entradas.ipi,entradas.descricao from entradas left join "
            "forneced on entradas.fornecedor=forneced.codigo " +
            (temgrade ? "WHERE entradas.codigoprincipal=" + c + " or entradas.codigo_produto=" + c
                      : "WHERE entradas.codigo_produto=" + c) +
            " order by entradas.numero desc " + limite;
        clientradas.close();
        clientradas.open(entradas);
        // Counts the rows brought, so it stops at 50 however many entries the product has.
        lentradas->setText(QString::number(clientradas.recordCount()) + " Entrada(s)");
        // Unlike entries, sales are shown with quantity and price as stored, with no package
        // conversion.
        const QString saidas =
            QStringLiteral("Select ") + (mysql ? QString() : QStringLiteral("first 50 ")) +
            "saidas.datavenda as dtsaida,CLIENTES.nome as nome,saidas.quantidade as quantidade,"
            "saidas.unidade,saidas.preco_venda,saidas.vendedor,saidas.descricao from saidas left "
            "join CLIENTES on saidas.cliente=CLIENTES.codigo " +
            (temgrade ? "WHERE saidas.codigoprincipal=" + c + " or saidas.codigo_produto=" + c
                      : "WHERE saidas.codigo_produto=" + c) +
            " order by saidas.numero desc " + limite;
        clisaidas.close();
        clisaidas.open(saidas);
        lsaidas->setText(QString::number(clisaidas.recordCount()) + " Saída(s)");
        gradeentradas->setDataset(&clientradas);
        gradesaidas->setDataset(&clisaidas);
        ajustacolunasgrid3d(*gradeentradas);
        ajustacolunasgrid3d(*gradesaidas);
        // The variants list is closed here, so the handlers that test lista.active() find no
        // current variant until consultagrades opens it again.
        geral->clientgrade.close();
    } catch (const std::exception &e) {
        aviso("Erro na consulta: " + textoerro(e));
    }
}
