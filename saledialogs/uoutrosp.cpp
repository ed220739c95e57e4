/*
 * Lists the price tables of one product and lets the operator take one. On showing, it derives the
 * price format from a parameter, runs the caller's `pesquisa`, sets the decimals of the price
 * column and fills the header, which then follows the current row. Enter goes to escolhe(), which
 * copies the row's table code into codigotabela and accepts.
 */
#include "uoutrosp.h"

#include "core/erros.h"
#include "core/gravacao.h"
#include "core/layout.h"
#include "core/mensagens.h"
#include "core/parametros.h"
#include "core/rotinas.h"
#include "core/ugeral.h"
#include "ucproduto.h"

#include <QShowEvent>

Tfoutrosp *foutrosp = nullptr;

Tfoutrosp::Tfoutrosp(QWidget *parent)
    : ListaProduto(parent,
                   {QStringLiteral("foutrosp"),
                    QStringLiteral("Múltiplos preços"),
                    QStringLiteral("Outros preços de venda"),
                    QStringLiteral("Cod.Tabela:"),
                    {{"TABELA", "Tabela", 360}, {"PRVENDA", "Preço", 160}},
                    QStringLiteral("Enter escolhe · Esc volta sem escolher")})
    , sqloutrosp(geral ? &geral->conexao : nullptr, QStringLiteral("sqloutrosp"))
{
    foutrosp = this;
    connect(grade, &TEvDBGrid3D::enter, this, &Tfoutrosp::escolhe);
    connect(grade->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { mostracabecalho(sqloutrosp, "CODIGO", "codigotabela"); });
    // Creation.
    FParamDesativarInsercaoItemConsulta = insercaodesativada();
    centralizaform(*this);
}

Tfoutrosp::~Tfoutrosp()
{
    // The test keeps an older dialog from wiping the pointer of a newer one.
    if (foutrosp == this) foutrosp = nullptr;
}

// Counts the digits after the point in the positive half of the mask: ",0.000;-,0.000" gives
// ",0.000", then "000", so 3. A mask without a point gives 2.
int Tfoutrosp::decimais() const
{
    const QString casas = valormostra.section(u';', 0, 0).section(u'.', 1);
    return casas.isEmpty() ? 2 : int(casas.size());
}

void Tfoutrosp::showEvent(QShowEvent *e)
{
    ListaProduto::showEvent(e);
    if (e->spontaneous()) return;
    // A missing geral or a parameter that is not a number gives 0, which falls back to two
    // decimals.
    const int n =
        geral ? parametro(geral->clientparam2, QStringLiteral("ndecvalorvenda")).trimmed().toInt()
              : 0;
    valormostra = n > 0 ? ",0." + replica(n, "0") + ";-,0." + replica(n, "0")
                        : QStringLiteral(",0.00;-,0.00");
    try {
        sqloutrosp.open(traduzsql(pesquisa));
    } catch (const std::exception &ex) {
        erro("Erro ao abrir a consulta: " + textoerro(ex));
    }
    grade->setDataset(&sqloutrosp);
    if (const int c = grade->indiceColuna(QStringLiteral("PRVENDA")); c >= 0) {
        // The column stops at four decimals even when the mask asks for more: a parameter of 5
        // gives decimais() 5 and a column of 4.
        grade->coluna(c).decimais = std::min(decimais(), 4);
        grade->setColunas(grade->colunas());
    }
    mostracabecalho(sqloutrosp, "CODIGO", "codigotabela");
    grade->setFocus();
}

void Tfoutrosp::escolhe()
{
    // With no row to take, Enter leaves through sai() and codigotabela keeps its value.
    if (!sqloutrosp.active() || sqloutrosp.isEmpty()) {
        sai();
        return;
    }
    // Opened from the lookup where the list may only be viewed, a table is not taken.
    if (FParamDesativarInsercaoItemConsulta && FOrigemConsultaProdutos) return;
    codigotabela = sqloutrosp.fieldByName(QStringLiteral("codigotabela")).asInteger();
    m_saindo = true;
    hide();
    accept();
}
