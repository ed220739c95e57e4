// The product form's composition ("Composição/Receita": the components of the product, each
// with the quantity used, and the composition's cost) and split ("Desmembramento": the
// products it is split into, each with a percentage, never more than 100 in all). Both are
// this station's own: the stations learn them through the back office.
#include "montagem.h"
#include "sqlproduto.h"
#include "uprodutos.h"

#include "core/consultatabela.h"
#include "core/erros.h"
#include "core/gravacao.h"
#include "core/mensagens.h"
#include "core/modal.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/uconsulta.h"
#include "core/ugeral.h"
#include "core/widgets/evdbgrid3d.h"
#include "core/widgets/evnumedit.h"
#include "saledialogs/ucproduto.h"
#include "saledialogs/ugrade.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

using namespace montagem;

namespace {

// A split is full at this total. Money values are compared with it directly: the include button
// refuses once the stored shares reach it, while leaving the percentage field refuses only what
// goes past it, so an item that brings the total to exactly 100 is accepted.
const Money cem(100);

// The description and axes of a product or variant: "CAMISA AZUL/ P".
QString descricaoegrade(const Dataset &q)
{
    const QString t1 = q.fieldByName(QStringLiteral("tipo1")).asString().trimmed();
    const QString t2 = q.fieldByName(QStringLiteral("tipo2")).asString().trimmed();
    const QString eixos = !t1.isEmpty() && !t2.isEmpty() ? t1 + "/ " + t2 : !t1.isEmpty() ? t1 : t2;
    return q.fieldByName(QStringLiteral("descricao")).asString() + " " + eixos;
}

} // namespace

// Builds the controls inside a body the caller has already given a grid layout; the cast is not
// checked, so another kind of layout would break here. The rows start at 100, and the split's
// panel uses the same numbers, so the two need separate bodies. The members set here are used by
// the handlers below without a null test, so this has to run before they do.
void Tfprodutos::montacomposicao(QWidget *corpo)
{
    auto *g = static_cast<QGridLayout *>(corpo->layout());
    tprodutoproducao = numero<TEvDBNumEdit>("tprodutoproducao", 0, corpo);
    tprodutoproducao->setCodigo(15);
    tqtdeusada = numero<TEvDBNumEdit>("tqtdeusada", 4, corpo);
    precocustomatprima = numero("precocustomatprima", 3, corpo);
    // The cost is worked out from the components when the list is loaded, so it is shown but not
    // typed.
    precocustomatprima->setEnabled(false);
    consprodutos = botao("consprodutos", "...", corpo);
    consprodutos->setToolTip(QStringLiteral("Pesquisa produtos"));
    ldescricao = rotulo("ldescricao", {}, corpo);
    bincluirprodprod = botao("bincluirprodprod", QStringLiteral("Incluir ítem"), corpo);
    bsalvaprodprod = botao("bsalvaprodprod", QStringLiteral("Salvar ítem"), corpo);
    bapagaitemprodprod = botao("bapagaitemprodprod", QStringLiteral("Apagar ítem"), corpo);
    g->addWidget(rotulo("rcomposicao",
                        QStringLiteral("Composição do Produto (Matérias primas) / Receita para "
                                       "produção"),
                        corpo),
                 100, 0, 1, 6);
    linha(g, 101,
          {rotulo("rtprodutoproducao", QStringLiteral("Cod.Produto"), corpo), tprodutoproducao,
           consprodutos, ldescricao});
    linha(g, 102,
          {rotulo("rtqtdeusada", QStringLiteral("Qtde Usada"), corpo), tqtdeusada,
           rotulo("rprecocustomatprima", QStringLiteral("Pr.Custo"), corpo), precocustomatprima});
    linha(g, 103, {bincluirprodprod, bsalvaprodprod, bapagaitemprodprod});
    gradeprodprod =
        montagem::grade("gradeprodprod", corpo,
                        {coluna("PRODUTOPRODUCAO", "Cód.Produto"),
                         coluna("DESCRICAO", "Descrição do Produto usado na Composição", -1, 260),
                         coluna("UNIDADE", "UND", -1, 40), coluna("QTDEUSADA", "Qtde Usada", 4),
                         coluna("PRECOcusto", "Pr.Custo", 3)});
    g->addWidget(gradeprodprod, 104, 0, 1, 6);
}

// Same layout contract as the composition's panel: the body must already have a grid layout. The
// load, exit and save handlers of the split use these members directly and need them built first.
void Tfprodutos::montadesmembramento(QWidget *corpo)
{
    auto *g = static_cast<QGridLayout *>(corpo->layout());
    CODprod_desmembrado = numero("CODprod_desmembrado", 0, corpo);
    CODprod_desmembrado->setCodigo(7);
    percentual_desmembrado = numero("percentual_desmembrado", 3, corpo);
    gtotaldesmembramento = numero("gtotaldesmembramento", 3, corpo);
    // The total comes from the sum the load query brings back; typing into it would have no effect
    // on what is stored.
    gtotaldesmembramento->setEnabled(false);
    gtotaldesmembramento->setReadOnly(true);
    cons1_produtos = botao("cons1_produtos", "...", corpo);
    cons1_produtos->setToolTip(QStringLiteral("Pesquisa produtos"));
    ldescricao_desmembra = rotulo("ldescricao_desmembra", {}, corpo);
    bincluidesdobramento = botao("bincluidesdobramento", QStringLiteral("Incluir ítem"), corpo);
    bsalvadesdobramento = botao("bsalvadesdobramento", QStringLiteral("Salvar ítem"), corpo);
    bapagadesdobramento = botao("bapagadesdobramento", QStringLiteral("Apagar ítem"), corpo);
    g->addWidget(rotulo("rdesmembramento", QStringLiteral("Desmembramento /Rentabilidade"), corpo),
                 100, 0, 1, 6);
    linha(g, 101,
          {rotulo("rCODprod_desmembrado", QStringLiteral("Cod.Produto"), corpo),
           CODprod_desmembrado, cons1_produtos, ldescricao_desmembra});
    linha(g, 102,
          {rotulo("rpercentual_desmembrado", QStringLiteral("Percentual %"), corpo),
           percentual_desmembrado, rotulo("rgtotaldesmembramento", QStringLiteral("Total:"), corpo),
           gtotaldesmembramento});
    linha(g, 103, {bincluidesdobramento, bsalvadesdobramento, bapagadesdobramento});
    gradedesmembra = montagem::grade(
        "gradedesmembra", corpo,
        {coluna("CODprod_desmembrado", "Cód.Produto"),
         coluna("DESCRICAO", "Descrição do Produto usado na Composição", -1, 260),
         coluna("UNIDADE", "UND", -1, 40), coluna("PERCentual", "Percentual %", 3)});
    g->addWidget(gradedesmembra, 104, 0, 1, 6);
}

// Turns a typed code into a product or one of its variants and writes its description to the
// label. True means the field holds a code that was found, possibly replaced by the chosen
// variant's. False covers a blank or zero code, the product itself, an unknown code, a picker
// closed without a choice and a failed query; the zero case is silent. The last argument picks the
// messages and what is restored on a refusal, since composition and split share this lookup.
bool Tfprodutos::resolveproduto(TEvNumEdit *codigo, QLabel *rotulo, bool desmembramento)
{
    if (!geral) return false;
    const Money valor = codigo->value();
    if (valor.isZero()) return false;
    const QString x = inteirosql(valor);
    // A product cannot be its own component or its own part. The typed code is compared with the
    // one on the form before the database is asked.
    if (x == sonumeros(edit("tcodigo")->text())) {
        aviso(desmembramento ? QStringLiteral("Não aceito desmembramento do próprio produto")
                             : QStringLiteral("Não aceito composição do próprio produto"));
        if (desmembramento)
            datasproddesmembraDataChange();
        else
            m_novacomposicao = false;
        codigo->limpa();
        codigo->setFocus();
        return false;
    }
    const auto falha = [&](const char *texto, const std::exception &e) {
        if (desmembramento)
            erro(QString::fromUtf8(texto) + textoerro(e));
        else
            erro("Erro: " + textoerro(e));
    };
    Dataset q(&geral->conexao, "cliprodutos");
    try {
        // The code may be a product's or a variant's, so both columns are searched. The left join
        // keeps products that have no variants; their grade columns come back null, which the test
        // further down relies on.
        abre(q, "select grade.codigoproduto,grade.codigo,grade.tipo1,grade.tipo2,"
                "produtos.descricao from PRODUTOS left join GRADE on "
                "PRODUTOS.codigo=GRADE.codigoproduto where PRODUTOS.codigo=" +
                    quoted(x) + " or GRADE.codigo=" + quoted(x));
    } catch (const std::exception &e) {
        falha("1) Erro ao pesquisar produto: ", e);
        return false;
    }
    if (q.isEmpty()) {
        erro(QStringLiteral("Produto não encontrado"));
        rotulo->clear();
        codigo->limpa();
        codigo->setFocus();
        return false;
    }
    // A product that has variants is named by one of them.
    if (q.fieldByName("codigo").asString().trimmed() != x &&
        !q.fieldByName("codigoproduto").isNull()) {
        QString escolhido;
        try {
            movimentacao = QStringLiteral("CONSULTA_GRADE");
            // Emptied before the picker is shown, so a value left by an earlier search cannot pass
            // for a choice when the user closes it without picking.
            retornoconsulta.clear();
            QPointer<Tfgrade> picker = fgrade ? fgrade : new Tfgrade(this);
            // The stock shown is this store's: a stock row without a store counts as store 1, and
            // a variant without a stock row shows 0. Lots are listed by expiry date.
            picker->pesquisa =
                "select produtos.descricao,produtos.marca,produtos.unidade,grade.codigo as "
                "codigo_1,grade.tipo1,grade.tipo2,grade.nlote,coalesce((select estoque from "
                "estoque where codigo=grade.codigo and coalesce(codloja,1)=" +
                QString::number(geral->codigogeraldaloja) +
                "),0) as quantidade,grade.qtreserva as qtreserva,grade.validade,"
                "grade.codigobarra from grade left join produtos on "
                "produtos.codigo=grade.codigoproduto where grade.codigoproduto=" +
                quoted(x) + " order by validade";
            mostramodal(*picker);
            // The guarded pointer turns null if the dialog was destroyed while it was shown, and
            // deleting null does nothing, so it is not deleted twice.
            delete picker.data();
            escolhido = retornoconsulta.trimmed();
            // Taken here: the activation that follows has nothing left to apply.
            retornoconsulta = QStringLiteral(" ");
            movimentacao.clear();
            if (escolhido.isEmpty()) {
                erro(QStringLiteral("Produto nenhum foi encontrado com este código"));
                codigo->limpa();
                codigo->setFocus();
                return false;
            }
            // From here on the field holds the variant's code, so the save stores the variant and
            // not the product: 500 typed and 5001 chosen leaves 5001. The row is then read again
            // by that code, because the label needs the axes of the chosen variant rather than
            // those of the first one found.
            codigo->setValue(Money::fromText(escolhido));
            abre(q, "select grade.codigoproduto,produtos.descricao,grade.codigo,grade.tipo1,"
                    "grade.tipo2 from PRODUTOS left join GRADE on "
                    "PRODUTOS.codigo=GRADE.codigoproduto where GRADE.codigo=" +
                        quoted(escolhido));
        } catch (const std::exception &e) {
            falha("Erro ao pesquisar grade: ", e);
            return false;
        }
    }
    rotulo->setText(q.isEmpty() ? QString() : descricaoegrade(q));
    return true;
}

// ---- composition ----

void Tfprodutos::carregacomposicao(bool ordenada)
{
    if (!geral) return;
    const QString codigo = edit("tcodigo")->text().trimmed();
    Dataset &lista = geral->cliprodprod;
    // Typing a new item ends here. It has to be reset before the refill at the end, which leaves
    // the fields blank while the flag is set.
    m_novacomposicao = false;
    try {
        lista.close();
        // A component is stored under a product's code or a variant's, hence the two alternatives
        // in the join. The condition on produtoorigem drops the products that matched no
        // component, so the left joins keep no unmatched rows. Unit, description and cost price
        // are the product's, also when the component is a variant.
        abre(lista, "SELECT PRODPROD.produtoorigem,PRODPROD.produtoproducao,PRODUTOS.unidade,"
                    "PRODUTOS.descricao,PRODPROD.qtdeusada,(PRODUTOS.prcusto*PRODPROD.qtdeusada) "
                    "as precocusto FROM PRODUTOS left join GRADE on "
                    "GRADE.codigoproduto=PRODUTOS.codigo left join PRODPROD on "
                    "PRODPROD.produtoproducao=PRODUTOS.codigo or "
                    "PRODPROD.produtoproducao=GRADE.codigo where PRODPROD.produtoorigem=" +
                        QString::number(codigo.toLongLong()) +
                        (ordenada ? QStringLiteral(" order by produtos.codigo") : QString()));
    } catch (const std::exception &e) {
        erro("Erro: " + textoerro(e));
    }
    // The composition's cost, at four decimals as the stored prices.
    Money custo;
    if (lista.active())
        for (lista.first(); !lista.eof(); lista.next())
            if (!lista.fieldByName(QStringLiteral("precocusto")).isNull())
                custo += lista.fieldByName(QStringLiteral("precocusto")).asMoney();
    // The sum left the list past its last row. Without going back, the refill below would see the
    // end of the data and leave the fields blank.
    if (lista.active()) lista.first();
    gradeprodprod->setDataset(&lista);
    for (QWidget *w :
         {static_cast<QWidget *>(gradeprodprod), static_cast<QWidget *>(tprodutoproducao),
          static_cast<QWidget *>(tqtdeusada)})
        w->setEnabled(true);
    precocustomatprima->setEnabled(false);
    precocustomatprima->setValue(custo);
    dataprodprodDataChange();
}

// Copies the current component into the edit fields. They are cleared before the tests, so an
// empty list, a closed one or a new item under way leaves them blank instead of showing the
// previous row.
void Tfprodutos::dataprodprodDataChange()
{
    tprodutoproducao->limpa();
    tqtdeusada->limpa();
    if (!geral || m_novacomposicao) return;
    const Dataset &lista = geral->cliprodprod;
    if (!lista.active() || lista.isEmpty() || lista.eof()) return;
    tprodutoproducao->setValue(lista.fieldByName(QStringLiteral("produtoproducao")).asMoney());
    tqtdeusada->setValue(lista.fieldByName(QStringLiteral("qtdeusada")).asMoney());
}

// Prepares the fields for a new component; nothing is written until the save. The flag keeps a
// refill from putting the current row's code and quantity over what is being typed, and it stays
// set until the list is loaded again or the product's own code is refused.
void Tfprodutos::bincluirPRODPRODClick()
{
    if (falta(edit("tcodigo")->text().trimmed().isEmpty(),
              "Você precisa salvar/carregar o produto antes de incluir outros tipos de preços",
              nullptr))
        return;
    consprodutos->setEnabled(true);
    m_novacomposicao = true;
    tprodutoproducao->limpa();
    tqtdeusada->limpa();
    ldescricao->clear();
    tprodutoproducao->setFocus();
}

// Searches for a component through the general product search. The mode is set before the search
// opens, and the form's activation is called afterwards by hand, but not when the search failed to
// open.
void Tfprodutos::consprodutosClick()
{
    m_novacomposicao = true;
    tprodutoproducao->limpa();
    tqtdeusada->limpa();
    movimentacao = QStringLiteral("PRODPROD");
    textosconsultaprodutos();
    try {
        consultaprodutos();
    } catch (...) {
        erro(QStringLiteral("Erro ao tentar exibir o formulário de PRODUTOS!!"));
        return;
    }
    FormActivate();
}

void Tfprodutos::tprodutoproducaoExit()
{
    resolveproduto(tprodutoproducao, ldescricao, false);
}

// Leaving the quantity saves the item at once, without a click on the button. A zero quantity or
// component is stopped by the save's own checks.
void Tfprodutos::tqtdeusadaExit()
{
    bsalvaprodprod->setFocus();
    bsalvaPRODPRODClick();
}

// Writes the typed component, then reloads the list in code order.
void Tfprodutos::bsalvaPRODPRODClick()
{
    if (!geral) return;
    const QString codigo = edit("tcodigo")->text().trimmed();
    ldescricao->clear();
    // The conditions are joined by "or", so the first one that fails stops the rest and the user
    // gets one message at a time. The zero tests also keep a component without code or quantity
    // out of the table.
    if (falta(codigo.isEmpty(),
              "Você precisa salvar o produto antes de incluir um produto na composição", nullptr) ||
        falta(tqtdeusada->value().isZero(), "Qtde usada é obrigatória", tqtdeusada) ||
        falta(tprodutoproducao->value().isZero(),
              "Código do Produto usado na producao é obrigatório", tprodutoproducao))
        return;
    // A component already there has its quantity changed; a new one is added.
    const QString origem = QString::number(codigo.toLongLong());
    const QString componente = inteirosql(tprodutoproducao->value());
    const QString quantidade = valorsql(tqtdeusada->value());
    try {
        Dataset q(&geral->conexao, "cliprodutos");
        // Origin and component together identify the item. With component 20 stored at quantity 2,
        // saving 20 with 3 updates that row to 3 instead of adding to it; component 21, not there
        // yet, is inserted.
        abre(q, "select * from PRODPROD where produtoorigem=" + origem +
                    " and produtoproducao=" + componente);
        const QString sql =
            !q.isEmpty()
                ? "update PRODPROD set produtoproducao=" + componente + ",qtdeusada=" + quantidade +
                      " where produtoorigem=" + origem + " and produtoproducao=" + componente
                : "insert into PRODPROD(produtoorigem,produtoproducao,qtdeusada) values(" + origem +
                      "," + componente + "," + quantidade + ")";
        if (!gravabanco(sql)) erro("Erro na gravação do registro " + sql);
    } catch (const std::exception &e) {
        erro("Erro: " + textoerro(e));
    }
    carregacomposicao(true);
    gradeprodprod->setFocus();
}

// Deletes the component on the list's current row, not the code in the edit field, which may hold
// something else by then. The list is tested for being open, filled and on a row before its value
// is read.
void Tfprodutos::bapagaitemprodprodClick()
{
    if (!geral) return;
    const Dataset &lista = geral->cliprodprod;
    const QString codigo = edit("tcodigo")->text().trimmed();
    if (codigo.isEmpty() || !lista.active() || lista.isEmpty() || lista.eof()) return;
    if (!confirmaapaga(QStringLiteral("Apaga este produto da tabela de producao ?"))) return;
    if (!gravabanco(
            "delete from PRODPROD where produtoorigem=" + QString::number(codigo.toLongLong()) +
            " AND produtoproducao=" +
            QString::number(lista.fieldByName(QStringLiteral("produtoproducao")).asLargeInt())))
        erro("Erro ao apagar o Registro: " + ultimafalhagravacao());
    carregacomposicao();
    gradeprodprod->setFocus();
}

// ---- split ----

void Tfprodutos::carregadesmembramento(bool ordenada)
{
    if (!geral) return;
    // An empty product code converts to 0, so the statement is complete even with no product on
    // the form.
    const QString codigo = QString::number(edit("tcodigo")->text().trimmed().toLongLong());
    gtotaldesmembramento->limpa();
    try {
        sqlproddesmembra.close();
        // The subquery repeats the whole split's sum on each row, so the first row is enough to
        // read the total. With no rows there is nothing to read and the total stays blank from the
        // clearing above. As in the composition, a part may be a product or a variant.
        abre(sqlproddesmembra,
             "SELECT proddesmembra.codprod_principal,proddesmembra.codprod_desmembrado,"
             "PRODUTOS.unidade,PRODUTOS.descricao,proddesmembra.percentual,(select "
             "sum(percentual) from proddesmembra where codprod_principal=" +
                 codigo +
                 ") as total FROM PRODUTOS left join GRADE on GRADE.codigoproduto=PRODUTOS.codigo "
                 "left join proddesmembra on proddesmembra.codprod_desmembrado=PRODUTOS.codigo or "
                 "proddesmembra.codprod_desmembrado=GRADE.codigo where "
                 "proddesmembra.codprod_principal=" +
                 codigo + (ordenada ? QStringLiteral(" order by proddesmembra.id") : QString()));
        if (!sqlproddesmembra.isEmpty())
            gtotaldesmembramento->setValue(
                sqlproddesmembra.fieldByName(QStringLiteral("total")).asMoney());
    } catch (const std::exception &e) {
        erro("Erro: " + textoerro(e));
    }
    gradedesmembra->setDataset(&sqlproddesmembra);
    datasproddesmembraDataChange();
}

// Unlike the composition's refill, this one leaves the fields untouched when there is no current
// row: after the last item is deleted or on an empty split, the values on screen stay.
void Tfprodutos::datasproddesmembraDataChange()
{
    if (!sqlproddesmembra.active() || sqlproddesmembra.isEmpty() || sqlproddesmembra.eof()) return;
    CODprod_desmembrado->setValue(
        sqlproddesmembra.fieldByName(QStringLiteral("codprod_desmembrado")).asMoney());
    percentual_desmembrado->setValue(
        sqlproddesmembra.fieldByName(QStringLiteral("percentual")).asMoney());
    ldescricao_desmembra->setText(
        sqlproddesmembra.fieldByName(QStringLiteral("descricao")).asString());
}

// The split's percentages as stored, leaving out the item typed when it is one of them: its
// new share replaces its old one.
Money Tfprodutos::totaldesmembramento() const
{
    Money total;
    if (!geral) return total;
    try {
        Dataset q(&geral->conexao, "sqltotal");
        abre(q, "select coalesce(sum(percentual),0) as total from proddesmembra where "
                "codprod_principal=" +
                    QString::number(edit("tcodigo")->text().trimmed().toLongLong()) +
                    " and codprod_desmembrado<>" + inteirosql(CODprod_desmembrado->value()));
        if (!q.isEmpty()) total = q.fieldByName("total").asMoney();
    } catch (const std::exception &e) {
        erro("Erro: " + textoerro(e));
    }
    return total;
}

void Tfprodutos::bincluidesdobramentoClick()
{
    // Puts the form back on the first item after a refusal. The dataset and the grid's line are
    // moved separately, then the fields are filled from that row; on an empty split nothing
    // changes.
    const auto primeira = [this] {
        if (sqlproddesmembra.active() && !sqlproddesmembra.isEmpty()) {
            sqlproddesmembra.first();
            gradedesmembra->setLinhaAtual(0);
            datasproddesmembraDataChange();
        }
    };
    if (edit("tcodigo")->text().trimmed().isEmpty()) {
        erro(QStringLiteral("Você precisa salvar/carregar o produto antes de incluir "
                            "desmembramentos"));
        primeira();
        return;
    }
    // Cleared before the total is read, because the total leaves out the item in this field. With
    // the code of the row on display still there, its share would be missing and a full split
    // could look open.
    CODprod_desmembrado->limpa();
    if (totaldesmembramento() >= cem) {
        erro(QStringLiteral("Esse desdobramento já atingiu 100% e não aceita mais nenhum ítem"));
        primeira();
        return;
    }
    cons1_produtos->setEnabled(true);
    percentual_desmembrado->limpa();
    ldescricao_desmembra->clear();
    CODprod_desmembrado->setFocus();
}

// The code picked in the search goes through the same steps as a typed one, the variant picker
// included. An empty answer means nothing was chosen and the field keeps its value.
void Tfprodutos::cons1_produtosClick()
{
    QString saida;
    consultatabela(QStringLiteral("produtos"), nullptr, saida);
    if (saida.trimmed().isEmpty()) return;
    CODprod_desmembrado->setValue(Money::fromText(saida.trimmed()));
    codprod_desmembradoExit();
}

// The focus goes on to the percentage only for a code that was found; after a refusal it stays
// where the lookup put it.
void Tfprodutos::codprod_desmembradoExit()
{
    if (resolveproduto(CODprod_desmembrado, ldescricao_desmembra, true))
        percentual_desmembrado->setFocus();
}

// Checks the typed share against the rest of the split and, if it fits, saves at once. A refused
// share goes back to the first stored item; when none is stored, the typed values stay on screen.
void Tfprodutos::percentual_desmembradoExit()
{
    // The stored total is read again: a total left blank by a refused save counts nothing.
    if (totaldesmembramento() + percentual_desmembrado->value() > cem) {
        erro(QStringLiteral("Quantidade inválida, total do desdobramento não pode passar de 100%"));
        if (sqlproddesmembra.active() && !sqlproddesmembra.isEmpty()) {
            sqlproddesmembra.first();
            gradedesmembra->setLinhaAtual(0);
        }
        datasproddesmembraDataChange();
        return;
    }
    bsalvadesdobramento->setFocus();
    bsalvadesdobramentoClick();
}

// Writes the typed share, then reloads the split. The limit of 100 is tested when the percentage
// field is left, before this is called from there.
void Tfprodutos::bsalvadesdobramentoClick()
{
    if (!geral) return;
    const QString codigo = edit("tcodigo")->text().trimmed();
    // The total and the description are blanked before the checks, so a refusal returns with both
    // empty; the reload at the end fills them again after a write.
    gtotaldesmembramento->limpa();
    ldescricao_desmembra->clear();
    if (falta(codigo.isEmpty(), "Você precisa salvar o produto antes de incluir um desmembramento",
              nullptr) ||
        falta(percentual_desmembrado->value().isZero(),
              "O percentual do produto desmembrado é obrigatório", percentual_desmembrado) ||
        falta(CODprod_desmembrado->value().isZero(), "Código do produto desmembrado é obrigatório",
              CODprod_desmembrado))
        return;
    const QString principal = QString::number(codigo.toLongLong());
    const QString desmembrado = inteirosql(CODprod_desmembrado->value());
    const QString percentual = valorsql(percentual_desmembrado->value());
    try {
        Dataset q(&geral->conexao, "cliprodutos");
        abre(q, "select * from proddesmembra where codprod_principal=" + principal +
                    " and codprod_desmembrado=" + desmembrado);
        // Main product and part together identify the row, so saving a part already there replaces
        // its percentage instead of creating a second row for it.
        const QString sql = q.isEmpty()
                                ? "insert into proddesmembra(codprod_principal,"
                                  "codprod_desmembrado,percentual) values(" +
                                      principal + "," + desmembrado + "," + percentual + ")"
                                : "update proddesmembra set codprod_desmembrado=" + desmembrado +
                                      ",percentual=" + percentual +
                                      " where codprod_principal=" + principal +
                                      " and codprod_desmembrado=" + desmembrado;
        if (!gravabanco(sql)) erro("Erro na gravação do registro " + sql);
    } catch (const std::exception &e) {
        erro("Erro: " + textoerro(e));
    }
    carregadesmembramento(true);
    gradedesmembra->setFocus();
}

// Removes the part on the current row of the list, whatever the code field shows, after the user
// confirms. The reload also brings the total down by the deleted share.
void Tfprodutos::bapagadesdobramentoClick()
{
    if (!geral) return;
    const QString codigo = edit("tcodigo")->text().trimmed();
    if (codigo.isEmpty() || !sqlproddesmembra.active() || sqlproddesmembra.isEmpty() ||
        sqlproddesmembra.eof())
        return;
    if (!confirmaapaga(QStringLiteral("Apaga este produto da tabela de desmembramento ?"))) return;
    if (!gravabanco(
            "delete from proddesmembra where codprod_principal=" +
            QString::number(codigo.toLongLong()) + " AND codprod_desmembrado=" +
            QString::number(
                sqlproddesmembra.fieldByName(QStringLiteral("codprod_desmembrado")).asLargeInt())))
        erro("Erro ao apagar o Registro: " + ultimafalhagravacao());
    carregadesmembramento(false);
    gradedesmembra->setFocus();
}
