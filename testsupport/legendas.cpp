/*
 * Measures captions in each widget's own font and compares their width with the room the widget
 * leaves for text. legendascortadas walks the visible descendants of a window, handling tab bars
 * itself and passing the rest to legendainteira, which also hands back the caption so that the
 * caller can report it.
 */
#include "legendas.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>

bool legendainteira(QWidget *w, QString &legenda)
{
    const QFontMetrics fm(w->font());
    if (auto *l = qobject_cast<QLabel *>(w)) {
        legenda = l->text().remove('&');
        return fm.horizontalAdvance(legenda) <= l->contentsRect().width();
    }
    // The room of a check box is what its style leaves beside the indicator, so the style is asked
    // for it; the whole contents rectangle would count the box itself as room for text.
    if (auto *c = qobject_cast<QCheckBox *>(w)) {
        legenda = c->text();
        QStyleOptionButton opcao;
        opcao.initFrom(c);
        opcao.text = legenda;
        return fm.horizontalAdvance(legenda) <=
               c->style()->subElementRect(QStyle::SE_CheckBoxContents, &opcao, c).width();
    }
    if (auto *b = qobject_cast<QPushButton *>(w)) {
        legenda = b->text().remove('&');
        return fm.horizontalAdvance(legenda) <= b->contentsRect().width();
    }
    if (auto *g = qobject_cast<QGroupBox *>(w)) {
        legenda = g->title();
        return fm.horizontalAdvance(legenda) <= g->contentsRect().width();
    }
    // Any other kind of widget counts as fitting and leaves `legenda` untouched, so containers and
    // edit fields never reach the list.
    return true;
}

QStringList legendascortadas(QWidget &janela)
{
    QStringList cortadas;
    const auto cortada = [&cortadas](const QString &legenda, int largura, int espaco) {
        cortadas << legenda + " (" + QString::number(largura) + " > " + QString::number(espaco) +
                        ")";
    };
    for (QWidget *w : janela.findChildren<QWidget *>()) {
        if (!w->isVisible()) continue;
        // A tab bar is one widget with many captions, so each tab is measured against its own
        // rectangle, and the bar then skips the single caption check below.
        if (auto *abas = qobject_cast<QTabBar *>(w)) {
            const QFontMetrics fm(abas->font());
            for (int i = 0; i < abas->count(); ++i) {
                const int largura = fm.horizontalAdvance(abas->tabText(i).remove('&'));
                if (abas->isTabVisible(i) && largura > abas->tabRect(i).width())
                    cortada(abas->tabText(i), largura, abas->tabRect(i).width());
            }
            continue;
        }
        // a label that breaks its lines shows them whole, one under the other
        if (auto *l = qobject_cast<QLabel *>(w); l && l->wordWrap()) continue;
        QString legenda;
        if (legendainteira(w, legenda)) continue;
        const int largura = QFontMetrics(w->font()).horizontalAdvance(legenda);
        cortada(legenda, largura, w->contentsRect().width());
    }
    return cortadas;
}
