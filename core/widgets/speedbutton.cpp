/*
 * Paints just the caption, without QPushButton's own painting, so the button's states have to be
 * shown here: a more transparent colour when disabled, a shift of one pixel right and down while
 * pressed.
 */
#include "speedbutton.h"

#include <QPainter>

TSpeedButton::TSpeedButton(QWidget *parent)
    : TSpeedButton(QString(), parent)
{}

TSpeedButton::TSpeedButton(const QString &texto, QWidget *parent)
    : QPushButton(texto, parent)
{
    setFlat(true);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

void TSpeedButton::setCorFonte(const QColor &cor)
{
    m_corFonte = cor;
    update();
}

void TSpeedButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(font());
    QColor cor = m_corFonte;
    if (!isEnabled()) cor.setAlpha(110);
    if (isDown()) p.translate(1, 1);
    p.setPen(cor);
    p.drawText(rect(), Qt::AlignCenter | Qt::TextShowMnemonic, text());
}
