/*
 * Fills the whole widget with a two-colour linear gradient; the setters store colours and
 * direction and ask for a repaint, and each paint event rebuilds the gradient from the widget's
 * current rectangle.
 */
#include "evgradient.h"

#include <QLinearGradient>
#include <QPainter>

TEvGradient::TEvGradient(QWidget *parent)
    : QWidget(parent)
{}

void TEvGradient::setCores(const QColor &inicio, const QColor &fim)
{
    m_inicio = inicio;
    m_fim = fim;
    update();
}

void TEvGradient::setDirecao(Direcao direcao)
{
    m_direcao = direcao;
    update();
}

void TEvGradient::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRectF r = rect();
    QLinearGradient g(r.topLeft(), m_direcao == Direcao::Vertical ? r.bottomLeft() : r.topRight());
    g.setColorAt(0, m_inicio);
    g.setColorAt(1, m_fim);
    p.fillRect(r, g);
}
