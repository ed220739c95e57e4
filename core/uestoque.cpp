/*
 * Shows a frameless dialog with the stock of one product in each store, read with a statement the
 * caller supplies. The constructor only builds the widgets; the statement and the product's texts
 * are taken when the form is shown, so the caller must set them between the two. The button, the
 * grid and the keyboard all end in done(), which closes the dataset, clears the global pointer and
 * schedules the form's deletion. Painted stock cells and textocelula() share one number format, so
 * both give the same text.
 */
#include "uestoque.h"

#include "dialogos.h"
#include "erros.h"
#include "layout.h"
#include "mensagens.h"
#include "parametros.h"
#include "ugeral.h"
#include "widgets/evdbgrid3d.h"
#include "widgets/speedbutton.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QStyledItemDelegate>

Tfestoque *festoque = nullptr;

namespace {

// Stock is counted to the gram and the millilitre: three decimals, thousands separated.
QString tresdecimais(const QVariant &v)
{
    // A null gives an empty text, so a store without a value looks different from one whose stock
    // is zero.
    return v.isNull() ? QString() : Campo(QString(), v).asMoney().format(3, true);
}

class TresCasas : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *opcao, const QModelIndex &indice) const override
    {
        QStyledItemDelegate::initStyleOption(opcao, indice);
        // The base call fills the text from the display role, so this replacement must come after
        // it. It starts from the edit role, not from text already formatted.
        opcao->text = tresdecimais(indice.data(Qt::EditRole));
    }
};

} // namespace

Tfestoque::Tfestoque(QWidget *parent)
    : QDialog(parent)
    , cliestoque(geral ? &geral->conexao : nullptr, "cliestoque")
{
    setObjectName(QStringLiteral("festoque"));
    setWindowTitle(QStringLiteral("Consulta de estoque das Lojas"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    QFrame *corpo = corpodialogo(this);
    auto *raiz = new QVBoxLayout(corpo);
    raiz->setContentsMargins(0, 0, 0, 8);
    raiz->setSpacing(8);
    raiz->addWidget(barratitulo(corpo, QStringLiteral("Consulta de estoque das Lojas")));

    auto *g = new QGridLayout;
    g->setContentsMargins(16, 4, 16, 4);
    g->setHorizontalSpacing(10);
    lcodigo = campocabecalho(corpo, g, 0, 0, QStringLiteral("Código:"));
    lunidade = campocabecalho(corpo, g, 0, 2, QStringLiteral("Unidade:"));
    ldescricao = campocabecalho(corpo, g, 1, 0, QStringLiteral("Descrição:"));
    lmarca = campocabecalho(corpo, g, 1, 2, QStringLiteral("Marca:"));
    g->setColumnStretch(1, 1);
    lunidade->setMinimumWidth(160);
    lmarca->setMinimumWidth(160);
    raiz->addLayout(g);

    grade = new TEvDBGrid3D(corpo);
    grade->setFont(fontetela(18));
    grade->setAlturaLinha(36);
    QPalette p = grade->palette();
    p.setColor(QPalette::Highlight, visual::selecao);
    p.setColor(QPalette::HighlightedText, Qt::white);
    grade->setPalette(p);
    grade->setColunas({{"CODLOJA", "Cod", 70},
                       {"APELIDO", "Loja", 220},
                       {"ESTOQUE", "Estoque Disponível", 180},
                       {"QTRESERVA", "Qtd.Reservada", 150},
                       {"QTPEDIDA", "Qt.Pedida", 130}});
    // Column 2, counted from zero, is ESTOQUE in the list above: moving that column means changing
    // this number too. A view does not own its delegate, so the grid is made its parent to free
    // it.
    grade->setItemDelegateForColumn(2, new TresCasas(grade));
    grade->horizontalHeader()->setStretchLastSection(true);
    // Rows other than the current one return before a colour is set and keep their own.
    grade->setColorir([this](const TEvLinhaGrade &linha, const QString &, TEvCorCelula &cor) {
        if (linha.indice() != grade->linhaAtual()) return;
        cor.fundo = visual::selecao;
        cor.texto = Qt::white;
        cor.negrito = true;
    });
    auto *meio = new QVBoxLayout;
    meio->setContentsMargins(12, 0, 12, 0);
    meio->addWidget(grade);
    raiz->addLayout(meio, 1);

    auto *botoes = new QHBoxLayout;
    botoes->setContentsMargins(12, 0, 12, 0);
    botoes->addStretch(1);
    pnl_sai = painelbotao(corpo, visual::cinza, bsai, QStringLiteral("Fechar"));
    botoes->addWidget(pnl_sai);
    raiz->addLayout(botoes);
    raiz->addWidget(dicateclas(corpo, QStringLiteral("Enter ou Esc fecha")));

    connect(bsai, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    connect(grade, &TEvDBGrid3D::enter, this, [this] { done(QDialog::Accepted); });
    connect(grade, &TEvDBGrid3D::esc, this, [this] { done(QDialog::Rejected); });

    resize(820, 480);
    try {
        arredondacantos(*pnl_sai, 6);
        centralizaform(*this);
    } catch (const std::exception &e) {
        erro("Erro ao criar formulário: " + textoerro(e));
    }
}

Tfestoque::~Tfestoque()
{
    if (festoque == this) festoque = nullptr;
}

void Tfestoque::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    FormShow();
}

void Tfestoque::FormShow()
{
    try {
        // A failed open is reported and the form still fills in its texts, so the operator can
        // close it as usual.
        cliestoque.open(pesquisa);
    } catch (const std::exception &e) {
        erro("Erro ao abrir a consulta: " + textoerro(e));
    }
    grade->setDataset(&cliestoque);
    const bool escondeestoque =
        geral && parametroligadoexato(geral->clientparam2, QStringLiteral("PARAM99"));
    // Set on every showing and in both directions: PARAM99 hides the stock, while without it, or
    // without the data module, the column is visible.
    grade->setColumnHidden(grade->indiceColuna("ESTOQUE"), escondeestoque);
    lcodigo->setText(codigo);
    ldescricao->setText(descricao);
    lmarca->setText(marca);
    lunidade->setText(unidade);
    grade->setFocus();
}

void Tfestoque::done(int resultado)
{
    // The grid passes its Enter and Esc on to the form as well: close once.
    if (m_fechando) return;
    // Raised before the base call, so that a second request arriving while the dialog closes
    // returns at once.
    m_fechando = true;
    QDialog::done(resultado);
    cliestoque.close();
    if (festoque == this) festoque = nullptr;
    // The call may come from a signal of the form's own button or grid, which must outlive its
    // handler, so deletion waits for the event loop.
    deleteLater();
}

QString Tfestoque::textocelula(int linha, const QString &campo) const
{
    const int coluna = grade->indiceColuna(campo);
    if (coluna < 0) return {};
    const QModelIndex i = grade->model()->index(linha, coluna);
    // Reads the same role as the delegate, because the display role would give the text without
    // the three decimals.
    if (campo.compare("ESTOQUE", Qt::CaseInsensitive) == 0)
        return tresdecimais(i.data(Qt::EditRole));
    return i.data(Qt::DisplayRole).toString();
}

void Tfestoque::keyPressEvent(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Escape:
        done(QDialog::Rejected);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        done(QDialog::Accepted);
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

void Tfestoque::closeEvent(QCloseEvent *e)
{
    // A spontaneous close comes from the window system, as with Alt+F4, and is refused. One made
    // by the program goes to QDialog, which rejects the visible dialog and so reaches done().
    if (e->spontaneous())
        e->ignore();
    else
        QDialog::closeEvent(e);
}
