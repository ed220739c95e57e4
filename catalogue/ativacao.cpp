// The product form's activation: the results lookups leave behind, and the loading of a
// product into the controls.
#include "sqlproduto.h"
#include "uprodutos.h"

#include "core/cadastro.h"
#include "core/erros.h"
#include "core/layout.h"
#include "core/mensagens.h"
#include "core/sqltext.h"
#include "core/uconsulta.h"
#include "core/ugeral.h"
#include "core/widgets/evdateedit.h"
#include "core/widgets/evdbgrid3d.h"
#include "core/widgets/evnumedit.h"
#include "fiscal/tax/reformatributaria.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QTabWidget>

namespace {

// Selects the first item containing the text; none when no item does or the text is empty.
void selecionacontendo(QComboBox &c, const QString &texto)
{
    const QString t = texto.trimmed();
    // Index -1 is Qt's "nothing selected", so a blank or unknown text clears the choice left by
    // the product shown before.
    int achado = -1;
    if (!t.isEmpty())
        for (int i = 0; i < c.count(); ++i)
            if (c.itemText(i).contains(t)) {
                achado = i;
                break;
            }
    c.setCurrentIndex(achado);
}

// Holds the flag true for as long as the object lives. The destructor lowers it on each way out of
// the caller, early returns and exceptions included, and since only a reference is kept the flag
// must outlive the guard.
struct Reentrada
{
    bool &flag;
    explicit Reentrada(bool &f)
        : flag(f)
    {
        flag = true;
    }
    ~Reentrada() { flag = false; }
};

} // namespace

// Picks one action by priority: a requested insertion, then a result a lookup left in geral, then
// the result named by movimentacao, and with none of these a refresh of the details. An exception
// from any of them, the loading of the product included, ends in the outer catch as a message.
void Tfprodutos::FormActivate()
{
    // A window or message opened from here may activate the form again on closing; that nested
    // call returns at once instead of handling the same result twice.
    if (m_ativando || !geral) return;
    Reentrada guarda(m_ativando);
    try {
        // The request is lowered before binsereClick runs, so the next activation does not start
        // another insertion.
        if (inserirproduto) {
            inserirproduto = false;
            binsereClick();
            return;
        }
        try {
            // A result is taken from geral only while movimentacao is blank; otherwise a lookup of
            // another kind is pending and is dealt with further down.
            if (!geral->resultadoconsulta.trimmed().isEmpty() && movimentacao.trimmed().isEmpty()) {
                if (geral->resultadoconsulta.trimmed() == QLatin1String("INCLUIR")) {
                    movimentacao.clear();
                    retornoconsulta.clear();
                    geral->resultadoconsulta.clear();
                    binsereClick();
                    return;
                }
                // The result moves into the form's own fields and is cleared in geral, so it is
                // used once. Setting movimentacao to PRODUTOS leads straight into the next branch.
                movimentacao = QStringLiteral("PRODUTOS");
                retornoconsulta = geral->resultadoconsulta;
                geral->resultadoconsulta.clear();
            }
        } catch (const std::exception &e) {
            erro("Erro: " + textoerro(e));
        }
        // With a filter the query loads the filtered set and the panel for moving between records
        // appears; without one only the chosen code is loaded. The filter is copied to regfiltro
        // first because carregaproduto clears filtroconsulta.
        if (!retornoconsulta.trimmed().isEmpty() && movimentacao == QLatin1String("PRODUTOS")) {
            const QString filtro = filtroconsulta.trimmed();
            pnl_moveregistros->setVisible(!filtro.isEmpty());
            if (!filtro.isEmpty()) regfiltro = filtroconsulta;
            carregaproduto(filtro.isEmpty()
                               ? "select * from PRODUTOS where codigo=" + quoted(retornoconsulta)
                               : "Select * from PRODUTOS " + filtroconsulta,
                           false);
            return;
        }
        // Same choice between code and filter, but the filter may name columns of entradas, hence
        // the join. The true selects the shorter ending of carregaproduto.
        if (!retornoconsulta.trimmed().isEmpty() &&
            movimentacao == QLatin1String("PRODUTOSENTRADAS")) {
            carregaproduto(filtroconsulta.trimmed().isEmpty()
                               ? "select * from PRODUTOS where codigo=" +
                                     QString::number(retornoconsulta.trimmed().toLongLong())
                               : "Select * from PRODUTOS left join entradas on "
                                 "entradas.codigo_produto=PRODUTOS.codigo " +
                                     filtroconsulta,
                           true);
            return;
        }
        if (movimentacao == QLatin1String("CONSULTA_NBS") && !retornoconsulta.isEmpty()) {
            edit("tcodigonbs")->setText(retornoconsulta);
            edit("tcodigonbs")->setFocus();
            capturanbs();
            return;
        }
        if (!retornoconsulta.trimmed().isEmpty() && movimentacao == QLatin1String("UNIDADES")) {
            Dataset &u = geral->cliunidades;
            u.close();
            abre(u, "select unidade from UNIDADES where codigo=" +
                        QString::number(retornoconsulta.trimmed().toLongLong()));
            if (!u.isEmpty()) edit("tunidade")->setText(u.fieldByName("unidade").asString());
            // A single blank stands for "no result": the branches that trim the text skip it.
            retornoconsulta = QStringLiteral(" ");
            habilita();
            // These two are disabled after habilita, so they end up locked whatever it enables.
            iss->setEnabled(false);
            edit("tcodigo")->setEnabled(false);
            edit("tunidade")->setFocus();
        } else if (!retornoconsulta.trimmed().isEmpty() &&
                   movimentacao == QLatin1String("PRODPROD")) {
            // Marks a composition entry as begun, so that atualizadetalhes does not reload the
            // list over it on a later activation.
            m_novacomposicao = true;
            tprodutoproducao->setValue(Money::fromText(retornoconsulta.trimmed()));
            tprodutoproducao->setFocus();
        } else {
            atualizadetalhes();
        }
        retornoconsulta = QStringLiteral(" ");
    } catch (const std::exception &e) {
        erro("Erro: " + textoerro(e));
    }
}

// Runs the query and fills the controls from its row. Both kinds of call share the first half;
// then a plain product load also fills the tax lists and stock limits and forgets the lookup,
// while a load from entradas only refreshes the tax situation and shows the form.
void Tfprodutos::carregaproduto(const QString &sql, bool entradas)
{
    Dataset &p = geral->clientprodutos;
    p.close();
    abre(p, sql);
    // A new product abandoned for another one takes its cloned prices with it.
    fimdainclusao();
    m_sincronizando = true;
    estadocampos("L", *this);
    habilita();
    edit("tcodigo")->setEnabled(false);
    // The product's group brings its fiscal defaults first; the product's own values, loaded
    // after them, win wherever the product has one.
    m_carregando = true;
    // A query that found nothing has no group to read, so the group's defaults are skipped.
    if (p.active() && !p.isEmpty() && p.hasField("grupo")) {
        num("tgrupo")->setValue(p.fieldByName("grupo").asMoney());
        tgrupoExit();
    }
    carregacampos(p, *this);
    // The price history compares with the price of the row shown, whichever way it came.
    prvendabanco = num("tprvenda")->value();
    m_carregando = false;
    m_sincronizando = false;
    // the load set the price and cost with the change handlers muted
    mostraprecos();
    if (!entradas) {
        QComboBox *rc = combo("ref_cst"), *rcc = combo("ref_cclastrib"),
                  *rr = combo("ref_cstregular"), *rrc = combo("ref_cclastribregular");
        // Raised again because it was lowered before mostraprecos, and choosing items in these
        // lists would otherwise count as the operator's changes.
        m_sincronizando = true;
        selecionacontendo(*rc, edit("tref_cst")->text());
        // The list of ref_cclastrib depends on the code in tref_cst, so it is filled before an
        // item is looked for in it; the regular pair below follows the same order.
        carregacclastrib(edit("tref_cst")->text().trimmed(), *rcc);
        selecionacontendo(*rcc, edit("tref_cclastrib")->text());
        // The position is searched in ref_cst but applied to ref_cstregular, so both lists must
        // hold the same items in the same order.
        rr->setCurrentIndex(
            rc->findText(edit("tref_cstregular")->text().trimmed(), Qt::MatchStartsWith));
        // Every item starts with an empty text, so a blank code would have selected the first one;
        // this clears it.
        if (edit("tref_cstregular")->text().trimmed().isEmpty()) rr->setCurrentIndex(-1);
        carregacclastrib(edit("tref_cstregular")->text().trimmed(), *rrc);
        selecionacontendo(*rrc, edit("tref_cclastribregular")->text());
        m_sincronizando = false;
        if (edit("tref_cst")->text().trimmed() == QLatin1String("550"))
            gruporegular->setVisible(true);
        carregafuncoes();
        mudasituacao();
        try {
            Dataset q(&geral->conexao, "sqlestoque");
            // The limits are kept per store, so they are read from estoque for this store and not
            // from the product's row. With no row for the store the two controls are left as they
            // are.
            abre(q, "select estoqueminimo,estoquemaximo from estoque where codigo=" +
                        QString::number(edit("tcodigo")->text().trimmed().toLongLong()) +
                        " and codloja=" + QString::number(geral->codigogeraldaloja));
            if (!q.isEmpty()) {
                num("testoque_minimo")->setValue(q.fieldByName("estoqueminimo").asMoney());
                num("testoquemaximo")->setValue(q.fieldByName("estoquemaximo").asMoney());
            }
        } catch (...) {
        }
        iss->setEnabled(false);
        data("tdtmudouprecovenda")->setEnabled(false);
        num("tprecovendaanterior")->setEnabled(false);
        if (edit("tsituacao_tributaria")->text().trimmed() != QLatin1String("900"))
            combo("ttipocsosn900")->setEnabled(false);
        // The lookup is now used up. If these stayed set, the next activation would load the
        // product again over what the operator has typed; cleared, it only refreshes the details.
        retornoconsulta = QStringLiteral(" ");
        movimentacao.clear();
        filtroconsulta.clear();
        page1->setCurrentIndex(0);
        edit("tcodigo")->setEnabled(false);
        // When the form was reached from the grid of variants, FormShow is skipped and the form
        // goes to page 6 with that grid read again, instead of putting the focus on the
        // description.
        if (!veiodagrade) FormShow();
        escondepainel();
        if (veiodagrade) {
            page1->setCurrentIndex(6);
            consultagrades();
            return;
        }
        edit("tdescricao")->setFocus();
        return;
    }
    mudasituacao();
    iss->setEnabled(false);
    // Unlike the path above, movimentacao and filtroconsulta keep their values here; the blank
    // result alone stops FormActivate from loading again.
    retornoconsulta = QStringLiteral(" ");
    page1->setCurrentIndex(0);
    edit("tcodigo")->setEnabled(false);
    FormShow();
    edit("tdescricao")->setFocus();
}

// Called when the form is activated with no result to handle, to show what changed meanwhile. A
// blank code means no product is on screen, and nothing is read.
void Tfprodutos::atualizadetalhes()
{
    const QString codigo = edit("tcodigo")->text().trimmed();
    if (codigo.isEmpty()) return;
    // An entry begun on the composition or the price tables stays until it is saved.
    if (!m_novacomposicao) carregacomposicao();
    if (m_novooutrosp == 0) carregaoutrosp();
    // Stock is read again even while one of those entries is open.
    atualizaestoque();
}

// Lists one row per store of the product. Reservations and orders are summed in subqueries and
// shown beside the stock, not subtracted from it: a store with 10 in stock and reservations of 2
// and 3 shows 10 and 5. A store without a row in lojas still appears, under the substitute name.
void Tfprodutos::atualizaestoque()
{
    const QString codigo = edit("tcodigo")->text().trimmed();
    if (codigo.isEmpty() || !geral) return;
    try {
        cliestoque.close();
        abre(cliestoque,
             "select ESTOQUE.codloja as codloja,coalesce((select apelido from lojas where "
             "codigo=ESTOQUE.codloja)," +
                 quoted("NAO INFORMADO") +
                 ") as apelido,coalesce(ESTOQUE,0) as ESTOQUE,coalesce((select "
                 "sum(reserva.quantidade) "
                 "from reserva where codigoprincipal=ESTOQUE.codigo and "
                 "codloja=ESTOQUE.codloja),0) as "
                 "qtreserva, coalesce((select sum(pedidos.quantidade) from pedidos where "
                 "codigoprincipal=ESTOQUE.codigo and codloja=ESTOQUE.codloja),0) as qtpedida from "
                 "ESTOQUE where codigo=" +
                 QString::number(codigo.toLongLong()) + " order by codloja");
        gradeestoque->setEnabled(true);
        gradeestoque->setDataset(&cliestoque);
    } catch (...) {
    }
}
