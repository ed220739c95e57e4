#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

class TSpeedButton;
class QWidget;

// Makes the flat buttons of a form answer the mouse: the button under the pointer turns
// bold black, and gets its own caption colour and font back when the pointer leaves it or
// moves to another registered button.
class TButtonHoverHandler : public QObject
{
    Q_OBJECT

public:
    // The form becomes the handler's owner, so the handler goes away with its buttons.
    explicit TButtonHoverHandler(QWidget *form);

    // Registers one button (a button registered twice counts once) and remembers the
    // caption colour it has now.
    void ConfigureSpeedButtonHover(TSpeedButton *botao);

    void SpeedButtonMouseMove(TSpeedButton *botao);
    void SpeedButtonMouseLeave(TSpeedButton *botao);

    const QList<QPointer<TSpeedButton>> &FButtons() const { return m_botoes; }
    TSpeedButton *FLastHoveredButton() const { return m_ultimo; }
    // The colour a button had when it was registered; invalid for one never registered.
    QColor corOriginal(TSpeedButton *botao) const { return m_cores.value(botao); }

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void restaura(TSpeedButton *botao);

    QList<QPointer<TSpeedButton>> m_botoes;
    QHash<TSpeedButton *, QColor> m_cores;
    QHash<TSpeedButton *, QFont> m_fontes;
    QPointer<TSpeedButton> m_ultimo;
};
