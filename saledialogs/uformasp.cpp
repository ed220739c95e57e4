/*
 * Keeps the payment method the operator picks from a list of one product's prices. The caller sets
 * pesquisa before showing the dialog, since showEvent runs it. From then on a change of row
 * recomputes the title, and Enter ends in escolhe, after which the caller reads codigoforma.
 */
#include "uformasp.h"

#include "core/erros.h"
#include "core/layout.h"
#include "core/mensagens.h"
#include "core/ugeral.h"
#include "core/widgets/speedbutton.h"

#include <QLabel>
#include <QShowEvent>

Tfformasp *fformasp = nullptr;

Tfformasp::Tfformasp(QWidget *parent)
    : ListaProduto(parent,
                   {QStringLiteral("fformasp"),
                    QStringLiteral("Formas de Pagamento"),
                    QStringLiteral("Formas de pagamento"),
                    QStringLiteral("Cod.Forma:"),
                    {{"TIPO", "Forma de Pagamento", 360}, {"PRVENDA", "Preço", 160}},
                    QStringLiteral("Enter escolhe · Esc volta")})
    , sqlformas(geral ? &geral->conexao : nullptr, QStringLiteral("sqlformas"))
{
    fformasp = this;
    connect(grade, &TEvDBGrid3D::enter, this, &Tfformasp::escolhe);
    connect(grade->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { mostraparcelas(); });
    try {
        arredondacantos(*pnl_sai, 6);
    } catch (const std::exception &e) {
        erro("Erro ao criar formulário: " + textoerro(e));
    }
    centralizaform(*this);
}

Tfformasp::~Tfformasp()
{
    if (fformasp == this) fformasp = nullptr;
}

void Tfformasp::showEvent(QShowEvent *e)
{
    ListaProduto::showEvent(e);
    // A spontaneous event comes from the window system, as when a minimised window is restored;
    // running the query again there would lose the current row.
    if (e->spontaneous()) return;
    try {
        sqlformas.open(pesquisa);
    } catch (const std::exception &ex) {
        erro("Erro ao abrir a consulta: " + textoerro(ex));
    }
    grade->setDataset(&sqlformas);
    mostraparcelas();
    grade->setFocus();
}

void Tfformasp::mostraparcelas()
{
    titulo->clear();
    mostracabecalho(sqlformas, "CODIGO", "codigoforma");
    if (!sqlformas.active() || sqlformas.isEmpty() || !sqlformas.hasField("nparcelas")) return;
    const Campo parcelas = sqlformas.fieldByName(QStringLiteral("nparcelas"));
    // A null, zero or negative count leaves the title empty and keeps zero out of the division
    // below. A price of 250,00 in 4 instalments gives "4 X de: 62,50".
    if (parcelas.isNull() || parcelas.asInteger() <= 0) return;
    const int n = parcelas.asInteger();
    titulo->setText(
        QString::number(n) + " X de: " +
        (sqlformas.fieldByName(QStringLiteral("prvenda")).asMoney() / Money(n)).format(2, true));
}

void Tfformasp::escolhe()
{
    // With no rows codigoforma keeps its value, 0 by default, yet the dialog is still accepted, so
    // the code is what tells whether a method was chosen.
    if (sqlformas.active() && !sqlformas.isEmpty()) {
        codigoforma = sqlformas.fieldByName(QStringLiteral("codigoforma")).asInteger();
        hide();
    }
    m_saindo = true;
    accept();
}
