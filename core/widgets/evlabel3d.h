#pragma once

#include <QColor>
#include <QLabel>

// A label whose text stands out from its background: the text drawn over a shadow copy of
// itself a few pixels away. Used for the big captions and totals of the till's screens.
class TEvLabel3D : public QLabel
{
    Q_OBJECT

public:
    enum class Estilo { Elevado, Rebaixado, Sombra };

    explicit TEvLabel3D(QWidget *parent = nullptr);
    explicit TEvLabel3D(const QString &texto, QWidget *parent = nullptr);

    Estilo estilo() const { return m_estilo; }
    void setEstilo(Estilo estilo);
    // Distance of the shadow in pixels (0 draws the text flat).
    int profundidade() const { return m_profundidade; }
    void setProfundidade(int pixels);
    QColor corSombra() const { return m_sombra; }
    void setCorSombra(const QColor &cor);
    // The text colour (the palette's window text).
    QColor corTexto() const;
    void setCorTexto(const QColor &cor);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    Estilo m_estilo = Estilo::Elevado;
    int m_profundidade = 1;
    QColor m_sombra = Qt::gray;
};
