/*
 * Modal picker that lets the operator choose one of the units listed in a two-row grid. Moving the
 * selection copies the highlighted text into tunidade, and confirming copies that into
 * UnidadeDeConversaoEscolhida and accepts the dialog. Esc rejects without touching the result.
 * Both exits raise m_saindo first, and closeEvent refuses to close while it is down.
 */
#include "ucapunidadepdv.h"

#include "core/dialogos.h"
#include "core/layout.h"
#include "core/widgets/speedbutton.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTableWidget>

Tfcapunidadepdv *fcapunidadepdv = nullptr;

Tfcapunidadepdv::Tfcapunidadepdv(QWidget *parent)
    : QDialog(parent)
{
    fcapunidadepdv = this;
    setObjectName(QStringLiteral("fcapunidadepdv"));
    setWindowTitle(QStringLiteral("Transformação de Unidade"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    QFrame *corpo = corpodialogo(this);
    auto *raiz = new QVBoxLayout(corpo);
    raiz->setContentsMargins(0, 0, 0, 8);
    titulo = barratitulo(corpo, QStringLiteral("Transformação de Unidade"));
    raiz->addWidget(titulo);
    // The grid starts with no items, so item() gives null until a cell is filled; the readers of
    // the cells test for that.
    grade = new QTableWidget(2, 1, corpo);
    grade->horizontalHeader()->hide();
    grade->verticalHeader()->hide();
    grade->horizontalHeader()->setStretchLastSection(true);
    grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    grade->setSelectionMode(QAbstractItemView::SingleSelection);
    grade->setFont(fontetela("Segoe UI", 26, true));
    grade->verticalHeader()->setDefaultSectionSize(38);
    grade->installEventFilter(this);
    raiz->addWidget(grade, 1);
    auto *botoes = new QHBoxLayout;
    botoes->setContentsMargins(12, 0, 12, 0);
    pnl_salva = painelbotao(corpo, visual::verde, bconfirma, QStringLiteral("&Confirmar"));
    botoes->addWidget(pnl_salva);
    raiz->addLayout(botoes);
    raiz->addWidget(dicateclas(corpo, QStringLiteral("Enter confirma a unidade · Esc volta")));
    // The highlighted unit follows the selection; the arrows stop at the first and last row.
    connect(grade, &QTableWidget::currentCellChanged, this, [this](int linha, int coluna) {
        if (QTableWidgetItem *celula = grade->item(linha, coluna)) tunidade = celula->text();
    });
    connect(bconfirma, &QPushButton::clicked, this, &Tfcapunidadepdv::confirma);
    resize(360, 230);
    arredondacantos(*pnl_salva, 6);
    ajustaescala(*this);
    centralizaform(*this);
}

Tfcapunidadepdv::~Tfcapunidadepdv()
{
    // The pointer is cleared only if it still names this form, since a later instance may have
    // replaced it.
    if (fcapunidadepdv == this) fcapunidadepdv = nullptr;
}

void Tfcapunidadepdv::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // A spontaneous show comes from the window system, such as a restore, and must not reset the
    // operator's selection.
    if (e->spontaneous()) return;
    // The first unit drawn is the one highlighted until the operator moves.
    if (tunidade.trimmed().isEmpty())
        if (QTableWidgetItem *primeira = grade->item(0, 0)) tunidade = primeira->text();
    // On a fresh grid this fires currentCellChanged, so the first row's text replaces a tunidade
    // set earlier.
    grade->setCurrentCell(0, 0);
    grade->setFocus();
}

void Tfcapunidadepdv::confirma()
{
    // A repeated Enter or a double click confirms once.
    if (m_saindo) return;
    UnidadeDeConversaoEscolhida = tunidade;
    m_saindo = true;
    accept();
    if (fcapunidadepdv == this) fcapunidadepdv = nullptr;
}

bool Tfcapunidadepdv::eventFilter(QObject *objeto, QEvent *evento)
{
    if (objeto == grade && evento->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(evento);
        // Typed text confirms too: "5" or Space does, while Down has empty text and goes on to
        // move the selection. Esc yields character 27 and is left out.
        const bool caractere = !k->text().isEmpty() && k->text().at(0).unicode() != 27 &&
                               !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (caractere || k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            confirma();
            return true;
        }
    }
    return QDialog::eventFilter(objeto, evento);
}

void Tfcapunidadepdv::keyPressEvent(QKeyEvent *e)
{
    // QDialog would reject on the Esc press; swallowing it leaves the exit to keyReleaseEvent, so
    // the release is not delivered to the window underneath.
    if (e->key() == Qt::Key_Escape ||
        (e->key() == Qt::Key_F4 && (e->modifiers() & Qt::AltModifier)))
        return;
    QDialog::keyPressEvent(e);
}

void Tfcapunidadepdv::keyReleaseEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape && !e->isAutoRepeat() && !m_saindo) {
        m_saindo = true;
        reject();
        return;
    }
    QDialog::keyReleaseEvent(e);
}

void Tfcapunidadepdv::closeEvent(QCloseEvent *e)
{
    if (!m_saindo) {
        e->ignore(); // Alt+F4
        return;
    }
    QDialog::closeEvent(e);
}
