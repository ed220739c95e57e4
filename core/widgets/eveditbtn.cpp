/*
 * Builds the lookup field: a trailing action with an icon drawn in code and the F2 key both emit
 * botaoClicado(), so a form connects once for mouse and keyboard.
 */
#include "eveditbtn.h"

#include <QAction>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>

namespace {

// Three dots, the sign of "look it up" on the back office's fields.
QIcon iconereticencias()
{
    QPixmap px(16, 16);
    px.fill(Qt::transparent);
    QPainter p(&px);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::black);
    p.setPen(Qt::NoPen);
    // The centres fall at x = 3.5, 8 and 12.5, even about the middle of 16 pixels.
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QPointF(3.5 + 4.5 * i, 11.5), 1.6, 1.6);
    return QIcon(px);
}

} // namespace

TEvEditBtn::TEvEditBtn(QWidget *parent)
    : QLineEdit(parent)
{
    m_botao = addAction(iconereticencias(), QLineEdit::TrailingPosition);
    connect(m_botao, &QAction::triggered, this, &TEvEditBtn::botaoClicado);
}

void TEvEditBtn::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_F2 && e->modifiers() == Qt::NoModifier) {
        emit botaoClicado();
        return;
    }
    QLineEdit::keyPressEvent(e);
}
