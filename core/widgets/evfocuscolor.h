#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QWidget>

// Paints the background of the edit that has the focus in one colour, so the operator sees
// at a glance where the next key goes. One per application window set; it follows the focus
// of every widget of the process while it is active and gives each edit its own background
// back when the focus leaves it.
class TEvFocusColor : public QObject
{
    Q_OBJECT

public:
    explicit TEvFocusColor(QObject *parent = nullptr);
    ~TEvFocusColor() override;

    QColor cor() const { return m_cor; }
    void setCor(const QColor &cor);
    bool ativo() const { return m_ativo; }
    void setAtivo(bool ativo);

private:
    void focoMudou(QWidget *antigo, QWidget *novo);
    void pinta(QWidget *w);
    void restaura();

    QColor m_cor = QColor(0xFF, 0xFF, 0x80);
    bool m_ativo = true;
    QPointer<QWidget> m_atual;
    QPalette m_paletaOriginal;
};
