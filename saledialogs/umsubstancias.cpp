#include "umsubstancias.h"

#include "dialogos.h"
#include "erros.h"
#include "gravacao.h"
#include "layout.h"
#include "mensagens.h"
#include "ugeral.h"
#include "widgets/evdbgrid3d.h"
#include "widgets/speedbutton.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>

Tfmsubstancias *fmsubstancias = nullptr;

namespace {

QFont fonte(int pixels, bool negrito = false)
{
    return fontetela("Segoe UI", pixels, negrito);
}

QLabel *cabecalho(QWidget *pai, QGridLayout *g, int linha, int coluna, const QString &rotulo)
{
    auto *r = new QLabel(rotulo, pai);
    r->setFont(fonte(14));
    auto *valor = new QLabel(pai);
    valor->setFont(fonte(16, true));
    g->addWidget(r, linha, coluna);
    g->addWidget(valor, linha, coluna + 1);
    return valor;
}

} // namespace

Tfmsubstancias::Tfmsubstancias(QWidget *parent)
    : QDialog(parent)
    , clientsubstancias(geral ? &geral->conexao : nullptr, QStringLiteral("clientsubstancias"))
{
    fmsubstancias = this;
    setObjectName(QStringLiteral("fmsubstancias"));
    setWindowTitle(QStringLiteral("Substâncias"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    QFrame *corpo = corpodialogo(this);
    auto *raiz = new QVBoxLayout(corpo);
    raiz->setContentsMargins(0, 0, 0, 8);
    raiz->setSpacing(6);
    titulo = barratitulo(corpo, QStringLiteral("Complementos/Substâncias"));
    raiz->addWidget(titulo);
    auto *g = new QGridLayout;
    g->setContentsMargins(14, 0, 14, 0);
    lcodigo = cabecalho(corpo, g, 0, 0, QStringLiteral("Código:"));
    lunidade = cabecalho(corpo, g, 0, 2, QStringLiteral("Und:"));
    ldescricao = cabecalho(corpo, g, 1, 0, QStringLiteral("Descrição:"));
    lmarca = cabecalho(corpo, g, 1, 2, QStringLiteral("Marca:"));
    g->setColumnStretch(1, 1);
    raiz->addLayout(g);
    grade = new TEvDBGrid3D(corpo);
    grade->setFont(fonte(16));
    grade->setAlturaLinha(30);
    grade->setColunas({{"CODigosubstancia", "Código", 100},
                       {"nome", "Complemento/Substância", 360},
                       {"codprodutoassociado", "Cod.Produto associado", 180}});
    grade->setColorir([this](const TEvLinhaGrade &linha, const QString &, TEvCorCelula &cor) {
        if (linha.indice() != grade->linhaAtual()) return;
        cor.fundo = cordesenho(0xB95C00);
        cor.texto = Qt::white;
        cor.negrito = true;
    });
    auto *meio = new QHBoxLayout;
    meio->setContentsMargins(12, 0, 12, 0);
    meio->addWidget(grade);
    raiz->addLayout(meio, 1);
    auto *botoes = new QHBoxLayout;
    botoes->setContentsMargins(12, 0, 12, 0);
    botoes->addStretch(1);
    pnl_sai = painelbotao(corpo, visual::cinza, bsai, QStringLiteral("Voltar"));
    botoes->addWidget(pnl_sai);
    raiz->addLayout(botoes);
    raiz->addWidget(dicateclas(corpo, QStringLiteral("Enter ou Esc volta")));
    connect(grade, &TEvDBGrid3D::enter, this, [this] { done(QDialog::Accepted); });
    connect(bsai, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    resize(680, 420);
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
    QDialog::showEvent(e);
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
    if (m_saindo) return;
    m_saindo = true;
    QDialog::done(resultado);
    clientsubstancias.close();
    if (fmsubstancias == this) fmsubstancias = nullptr;
    deleteLater();
}

void Tfmsubstancias::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter ||
        (e->key() == Qt::Key_F4 && (e->modifiers() & Qt::AltModifier)))
        return;
    QDialog::keyPressEvent(e);
}

void Tfmsubstancias::keyReleaseEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape && !e->isAutoRepeat()) {
        done(QDialog::Rejected);
        return;
    }
    QDialog::keyReleaseEvent(e);
}

void Tfmsubstancias::closeEvent(QCloseEvent *e)
{
    if (!m_saindo) {
        e->ignore(); // Alt+F4
        return;
    }
    QDialog::closeEvent(e);
}
