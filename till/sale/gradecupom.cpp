/*
 * Keeps the receipt's text in a fixed table of 5000 rows whose items are created only when a cell
 * first gets text. Writers set the current row, which scrolls it into view, and then fill its
 * cells. On repaint the delegate offers each cell to the screen's painter, if one is set, and
 * otherwise draws it with the palette colours.
 */
#include "gradecupom.h"

#include "core/layout.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

class Celulas : public QStyledItemDelegate
{
public:
    explicit Celulas(GradeCupom *grade)
        : QStyledItemDelegate(grade)
        , m_grade(grade)
    {}

    void
    paint(QPainter *p, const QStyleOptionViewItem &opcao, const QModelIndex &indice) const override
    {
        if (const auto &pintor = m_grade->pintor()) {
            // Saved and restored around the call, so a pen, font or clip the painter changes does
            // not leak into the next cell, even when it answers false.
            p->save();
            const bool pintou = pintor(*p, indice.column(), indice.row(), opcao.rect,
                                       indice.data(Qt::DisplayRole).toString());
            p->restore();
            if (pintou) return;
        }
        QStyleOptionViewItem o(opcao);
        // The grid is disabled and never selected: its cells keep the colours of the theme.
        o.state |= QStyle::State_Enabled;
        o.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        QStyledItemDelegate::paint(p, o, indice);
    }

private:
    GradeCupom *m_grade;
};

} // namespace

GradeCupom::GradeCupom(QWidget *parent)
    : QTableWidget(linhas, colunas, parent)
{
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(alturalinha);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setShowGrid(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setWordWrap(false);
    setFont(fontetela("Segoe UI", 15, true));
    setItemDelegate(new Celulas(this));
    // Zero width hides the last column, yet its text can still be written and read through the
    // cell methods.
    setColumnWidth(4, 0);
}

void GradeCupom::setLinha(int linha)
{
    // With 5000 rows, -3 becomes 0 and 6000 becomes 4999. Scrolling goes by model index because
    // the row may hold no items yet.
    m_linha = std::clamp(linha, 0, rowCount() - 1);
    scrollTo(model()->index(m_linha, 0), QAbstractItemView::EnsureVisible);
}

QString GradeCupom::celula(int coluna, int linha) const
{
    const QTableWidgetItem *i = item(linha, coluna);
    return i ? i->text() : QString();
}

void GradeCupom::setCelula(int coluna, int linha, const QString &texto)
{
    if (QTableWidgetItem *i = item(linha, coluna)) {
        i->setText(texto);
        return;
    }
    // A cell never written already reads as empty, so no item is made for it.
    if (texto.isEmpty()) return;
    auto *i = new QTableWidgetItem(texto);
    i->setFlags(Qt::ItemIsEnabled);
    setItem(linha, coluna, i);
}

// Items stay allocated with blank text for reuse, and the writing position does not move.
void GradeCupom::limpa(int desde)
{
    for (int l = std::max(0, desde); l < rowCount(); ++l)
        for (int c = 0; c < colunas; ++c)
            if (QTableWidgetItem *i = item(l, c)) i->setText({});
}

void GradeCupom::setCores(const QColor &fundo, const QColor &texto)
{
    QPalette p = palette();
    // All three groups are set so the colours hold whether the grid is disabled or its window
    // inactive.
    for (auto grupo : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(grupo, QPalette::Base, fundo);
        p.setColor(grupo, QPalette::Window, fundo);
        p.setColor(grupo, QPalette::Text, texto);
        p.setColor(grupo, QPalette::WindowText, texto);
    }
    setPalette(p);
    viewport()->update();
}
