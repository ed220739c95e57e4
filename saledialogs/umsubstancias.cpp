/*
 * Lists the rows of the caller's `pesquisa` in a read-only grid, beside the texts of the product
 * they belong to. The constructor only builds the window; the query runs when the dialog is shown,
 * so `pesquisa` and the texts must be set before that. Enter in the grid ends in done(), which
 * closes the dataset and schedules the deletion.
 */
#include "umsubstancias.h"

#include "core/erros.h"
#include "core/gravacao.h"
#include "core/layout.h"
#include "core/mensagens.h"
#include "core/ugeral.h"
#include "core/widgets/speedbutton.h"

#include <QLabel>
#include <QShowEvent>

Tfmsubstancias *fmsubstancias = nullptr;

Tfmsubstancias::Tfmsubstancias(QWidget *parent)
    : ListaProduto(parent,
                   {QStringLiteral("fmsubstancias"),
                    QStringLiteral("Substâncias"),
                    QStringLiteral("Complementos/Substâncias"),
                    QString(),
                    {{"CODigosubstancia", "Código", 100},
                     {"nome", "Complemento/Substância", 360},
                     {"codprodutoassociado", "Cod.Produto associado", 180}},
                    QStringLiteral("Enter ou Esc volta")})
    , clientsubstancias(geral ? &geral->conexao : nullptr, QStringLiteral("clientsubstancias"))
{
    fmsubstancias = this;
    connect(grade, &TEvDBGrid3D::enter, this, [this] { done(QDialog::Accepted); });
    try {
        arredondacantos(*pnl_sai, 6);
    } catch (const std::exception &e) {
        erro("Erro ao criar formulário: " + textoerro(e));
    }
    centralizaform(*this);
}

Tfmsubstancias::~Tfmsubstancias()
{
    if (fmsubstancias == this) fmsubstancias = nullptr;
}

void Tfmsubstancias::showEvent(QShowEvent *e)
{
    ListaProduto::showEvent(e);
    // A spontaneous show comes from the window system, such as a restore after minimising, and
    // must not run the query again.
    if (e->spontaneous()) return;
    try {
        clientsubstancias.open(traduzsql(pesquisa));
    } catch (const std::exception &ex) {
        erro("Erro ao abrir a consulta: " + textoerro(ex));
    }
    grade->setDataset(&clientsubstancias);
    lcodigo->setText(codigo);
    ldescricao->setText(descricao);
    lmarca->setText(marca);
    lunidade->setText(unidade);
    grade->setFocus();
}

void Tfmsubstancias::done(int resultado)
{
    // The grid passes its Enter on to the form as well: close once.
    if (m_fechado) return;
    m_fechado = true;
    m_saindo = true;
    QDialog::done(resultado);
    clientsubstancias.close();
    // deleteLater() frees the object later, from the event loop; clearing the pointer now keeps
    // others from finding a dialog that is already closed.
    if (fmsubstancias == this) fmsubstancias = nullptr;
    deleteLater();
}
