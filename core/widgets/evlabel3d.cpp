/*
 * Draws the label's text by itself instead of through QLabel's painting: shifted copies first, the
 * caption last so that it lies on top. The depth feeds both the size hints and the painting area,
 * and the two must agree or the text loses room.
 */
#include "evlabel3d.h"

#include <QPainter>
#include <QStyle>

TEvLabel3D::TEvLabel3D(QWidget *parent)
    : QLabel(parent)
{}

TEvLabel3D::TEvLabel3D(const QString &texto, QWidget *parent)
    : QLabel(texto, parent)
{}

void TEvLabel3D::setEstilo(Estilo estilo)
{
    m_estilo = estilo;
    update();
}

void TEvLabel3D::setProfundidade(int pixels)
{
    // A negative depth would widen the painting area beyond the contents, so it becomes 0. The
    // size hints depend on the depth, hence updateGeometry() besides the repaint.
    m_profundidade = std::max(0, pixels);
    updateGeometry();
    update();
}

void TEvLabel3D::setCorSombra(const QColor &cor)
{
    m_sombra = cor;
    update();
}

QColor TEvLabel3D::corTexto() const
{
    return palette().color(QPalette::WindowText);
}

void TEvLabel3D::setCorTexto(const QColor &cor)
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, cor);
    setPalette(p);
}

QSize TEvLabel3D::sizeHint() const
{
    return QLabel::sizeHint() + QSize(2 * m_profundidade, 2 * m_profundidade);
}

QSize TEvLabel3D::minimumSizeHint() const
{
    return QLabel::minimumSizeHint() + QSize(2 * m_profundidade, 2 * m_profundidade);
}

void TEvLabel3D::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const int d = m_profundidade;
    // Inset by the depth on each side, so a copy shifted by d stays inside: contents of 100x20
    // with depth 2 leave 96x16.
    const QRect area = contentsRect().adjusted(d, d, -d, -d);
    const int flags = int(alignment()) | (wordWrap() ? Qt::TextWordWrap : 0);
    auto escreve = [&](const QPoint &desvio, const QColor &cor) {
        p.setPen(cor);
        p.drawText(area.translated(desvio), flags, text());
    };
    if (d > 0) {
        const QColor luz = m_sombra.lighter(250);
        switch (m_estilo) {
        case Estilo::Sombra:
            escreve({d, d}, m_sombra);
            break;
        case Estilo::Elevado:
            escreve({-d, -d}, luz);
            escreve({d, d}, m_sombra);
            break;
        case Estilo::Rebaixado:
            escreve({-d, -d}, m_sombra);
            escreve({d, d}, luz);
            break;
        }
    }
    escreve({0, 0},
            isEnabled() ? corTexto() : palette().color(QPalette::Disabled, QPalette::WindowText));
}
