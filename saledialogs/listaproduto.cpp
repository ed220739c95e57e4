/*
 * Builds a frameless dialog around one grid, with a product header above it and the buttons below,
 * and leaves `acima`, `botoes` and `colorirextra` for a derived list to extend. The header stays
 * blank until mostracabecalho copies a row into it. Leaving goes through sai, which raises
 * m_saindo before rejecting; closeEvent refuses a close without that flag, and showEvent lowers it
 * again so that the same dialog can be reused.
 */
#include "listaproduto.h"

#include "core/dialogos.h"
#include "core/entrada.h"
#include "core/layout.h"
#include "core/widgets/speedbutton.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QShowEvent>

ListaProduto::ListaProduto(QWidget *parent, const Desenho &d)
    : QDialog(parent)
{
    setObjectName(d.nome);
    soltasnoformulario(*this);
    setWindowTitle(d.legenda);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    QFrame *corpo = corpodialogo(this);
    auto *raiz = new QVBoxLayout(corpo);
    raiz->setContentsMargins(0, 0, 0, 8);
    raiz->setSpacing(6);
    titulo = barratitulo(corpo, d.titulo);
    raiz->addWidget(titulo);

    auto *g = new QGridLayout;
    g->setContentsMargins(14, 0, 14, 0);
    lcodigo = campocabecalho(corpo, g, 0, 0, QStringLiteral("Código:"));
    lunidade = campocabecalho(corpo, g, 0, 2, QStringLiteral("Und:"));
    lextra = campocabecalho(corpo, g, 0, 4, d.campoextra);
    ldescricao = campocabecalho(corpo, g, 1, 0, QStringLiteral("Descrição:"));
    lmarca = campocabecalho(corpo, g, 1, 2, QStringLiteral("Marca:"));
    g->setColumnStretch(1, 1);
    raiz->addLayout(g);
    acima = new QVBoxLayout;
    acima->setContentsMargins(14, 0, 14, 0);
    raiz->addLayout(acima);

    grade = new TEvDBGrid3D(corpo);
    grade->setFont(fontetela("Segoe UI", 16));
    grade->setAlturaLinha(30);
    grade->setColunas(d.colunas);
    // Called while cells are painted, so colorirextra is looked up each time and may be set after
    // this constructor. Running last, it can override the blue of the current row.
    grade->setColorir([this](const TEvLinhaGrade &linha, const QString &campo, TEvCorCelula &cor) {
        if (linha.indice() == grade->linhaAtual()) {
            cor.fundo = cordesenho(0xB95C00);
            cor.texto = Qt::white;
            cor.negrito = true;
        }
        if (colorirextra) colorirextra(linha, campo, cor);
    });
    auto *meio = new QHBoxLayout;
    meio->setContentsMargins(12, 0, 12, 0);
    meio->addWidget(grade);
    raiz->addLayout(meio, 1);

    botoes = new QHBoxLayout;
    botoes->setContentsMargins(12, 0, 12, 0);
    botoes->addStretch(1);
    pnl_sai = painelbotao(corpo, visual::cinza, bsai, QStringLiteral("Voltar"));
    botoes->addWidget(pnl_sai);
    raiz->addLayout(botoes);
    raiz->addWidget(dicateclas(corpo, d.dica));
    connect(bsai, &QPushButton::clicked, this, [this] { sai(); });
    resize(680, 440);
}

// A closed or empty list, or a column the query did not bring, gives an empty text, so no label
// keeps the previous product's data.
void ListaProduto::mostracabecalho(const Dataset &lista, const char *codigo, const char *extra)
{
    const auto campo = [&lista](const char *nome) {
        const QString n = QLatin1String(nome);
        return lista.active() && !lista.isEmpty() && lista.hasField(n)
                   ? lista.fieldByName(n).asString()
                   : QString();
    };
    lcodigo->setText(campo(codigo));
    ldescricao->setText(campo("DESCRICAO"));
    lmarca->setText(campo("MARCA"));
    lunidade->setText(campo("UNIDADE"));
    lextra->setText(campo(extra));
}

void ListaProduto::sai()
{
    // Raised first, so that a close event coming from reject passes closeEvent and a later Esc
    // release does not leave twice.
    m_saindo = true;
    reject();
}

void ListaProduto::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Spontaneous shows come from the window system, such as a restored window, and do not start a
    // new use of the dialog.
    if (!e->spontaneous()) m_saindo = false;
}

void ListaProduto::keyPressEvent(QKeyEvent *e)
{
    if (!teclaconsulta(*this, e, {grade})) QDialog::keyPressEvent(e);
}

void ListaProduto::keyReleaseEvent(QKeyEvent *e)
{
    // A held key can send repeated releases too; only the real one leaves. An override of sai
    // takes effect here and for the button alike.
    if (e->key() == Qt::Key_Escape && !e->isAutoRepeat() && !m_saindo) {
        sai();
        return;
    }
    QDialog::keyReleaseEvent(e);
}

void ListaProduto::closeEvent(QCloseEvent *e)
{
    if (!m_saindo) {
        e->ignore(); // Alt+F4
        return;
    }
    QDialog::closeEvent(e);
}
