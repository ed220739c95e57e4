/*
 * Registered buttons are watched through an event filter: entering or moving over one paints it
 * bold black, and leaving it puts back the colour and font saved at registration. The last
 * highlighted button is shared state, so when the pointer reaches another button before a leave
 * event arrives, the earlier one is restored first.
 */
#include "buttonhoverutils.h"

#include "speedbutton.h"

#include <QEvent>
#include <QWidget>

TButtonHoverHandler::TButtonHoverHandler(QWidget *form)
    : QObject(form)
{}

void TButtonHoverHandler::ConfigureSpeedButtonHover(TSpeedButton *botao)
{
    if (!botao || m_botoes.contains(botao)) return;
    m_botoes.append(botao);
    if (!m_cores.contains(botao)) m_cores.insert(botao, botao->corFonte());
    if (!m_fontes.contains(botao)) m_fontes.insert(botao, botao->font());
    botao->setMouseTracking(true);
    botao->installEventFilter(this);
    // Qt clears every QPointer to an object before it emits destroyed, so the dying button already
    // reads as null in m_botoes and is removed as such; the hashes hold raw pointers and need the
    // address.
    connect(botao, &QObject::destroyed, this, [this, botao] {
        m_cores.remove(botao);
        m_fontes.remove(botao);
        m_botoes.removeAll(nullptr);
    });
}

void TButtonHoverHandler::SpeedButtonMouseMove(TSpeedButton *botao)
{
    // Mouse moves arrive in streams; only the first one over a button changes its look.
    if (botao == m_ultimo) return;
    if (m_ultimo) restaura(m_ultimo);
    m_ultimo = botao;
    botao->setCorFonte(Qt::black);
    QFont f = botao->font();
    f.setBold(true);
    botao->setFont(f);
    botao->update();
}

void TButtonHoverHandler::SpeedButtonMouseLeave(TSpeedButton *botao)
{
    restaura(botao);
    if (m_ultimo == botao) m_ultimo.clear();
}

void TButtonHoverHandler::restaura(TSpeedButton *botao)
{
    if (m_cores.contains(botao)) botao->setCorFonte(m_cores.value(botao));
    // The caption goes back to the font of its design: a caption drawn bold stays bold.
    if (m_fontes.contains(botao)) {
        botao->setFont(m_fontes.value(botao));
    } else {
        QFont f = botao->font();
        f.setBold(false);
        botao->setFont(f);
    }
    botao->update();
}

bool TButtonHoverHandler::eventFilter(QObject *objeto, QEvent *evento)
{
    auto *botao = qobject_cast<TSpeedButton *>(objeto);
    if (botao && m_botoes.contains(botao)) {
        switch (evento->type()) {
        case QEvent::Enter:
        case QEvent::MouseMove:
            SpeedButtonMouseMove(botao);
            break;
        case QEvent::Leave:
            SpeedButtonMouseLeave(botao);
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(objeto, evento);
}
