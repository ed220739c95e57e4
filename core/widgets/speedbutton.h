#pragma once

#include <QColor>
#include <QPushButton>

// The flat button of the till's forms: it draws only its caption over the panel that holds
// it (the panel gives the colour and the rounded corners) and never takes the focus, so the
// keys stay with the field the operator is typing in; each form maps its keys to the button
// itself. The caption colour is kept apart from the palette so the hover handler can
// change it and give it back.
class TSpeedButton : public QPushButton
{
    Q_OBJECT

public:
    explicit TSpeedButton(QWidget *parent = nullptr);
    explicit TSpeedButton(const QString &texto, QWidget *parent = nullptr);

    QColor corFonte() const { return m_corFonte; }
    void setCorFonte(const QColor &cor);

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    QColor m_corFonte = Qt::black;
};
