#pragma once

#include <QColor>
#include <QWidget>

// A panel painted with a gradient from one colour to another, the background of the till's
// title bars and total boxes. Children (labels) sit on it as on any panel.
class TEvGradient : public QWidget
{
    Q_OBJECT

public:
    enum class Direcao { Horizontal, Vertical };

    explicit TEvGradient(QWidget *parent = nullptr);

    QColor corInicial() const { return m_inicio; }
    QColor corFinal() const { return m_fim; }
    void setCores(const QColor &inicio, const QColor &fim);
    Direcao direcao() const { return m_direcao; }
    void setDirecao(Direcao direcao);

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    QColor m_inicio = QColor(0x1E, 0x3A, 0x5F);
    QColor m_fim = QColor(0x3C, 0x6E, 0xA8);
    Direcao m_direcao = Direcao::Vertical;
};
