/*
 * Builds the title bars, text fields and grids of the stock forms, so that fonts, colours and
 * typing behaviour are set in one place. Each widget is created under the parent given, which owns
 * it.
 */
#include "telas.h"

#include "core/dialogos.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

namespace telas {

QFont fontepontos(int pontos, bool negrito)
{
    QFont f(QStringLiteral("DejaVu Sans"), pontos);
    f.setBold(negrito);
    return f;
}

QLabel *titulo(QWidget *pai, const QString &texto)
{
    QLabel *l = barratitulo(pai, texto);
    l->setMinimumHeight(44);
    pintafundo(l, visual::azul);
    return l;
}

QLineEdit *edita(QWidget *pai, int tamanho)
{
    auto *e = new QLineEdit(pai);
    e->setMaxLength(tamanho);
    e->setFont(fontepontos(12));
    // what the operator types is kept in upper case, as the registers store it
    QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString &t) {
        const QString maiusculas = t.toUpper();
        if (maiusculas != t) {
            // setText moves the cursor to the end, so its position is put back for edits in the
            // middle of the text. It does not emit textEdited, so this handler is not called
            // again.
            const int cursor = e->cursorPosition();
            e->setText(maiusculas);
            e->setCursorPosition(cursor);
        }
    });
    return e;
}

// Starts with no rows; the form sets their number.
QTableWidget *grade(QWidget *pai, int colunas)
{
    auto *g = new QTableWidget(0, colunas, pai);
    g->setAlternatingRowColors(true);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->setVisible(false);
    g->horizontalHeader()->setStretchLastSection(true);
    g->setFont(fontepontos(11));
    g->setStyleSheet(QStringLiteral(
        "QTableWidget::item:selected { background: #005CB9; color: white; font-weight: bold; }"));
    return g;
}

} // namespace telas
