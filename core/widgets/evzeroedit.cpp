/*
 * Pads the edit's text with leading zeros, "123" to "000123" at six digits, ahead of QLineEdit's
 * own handling of Enter and focus loss, so slots on returnPressed and editingFinished read the
 * padded text.
 */
#include "evzeroedit.h"
#include "layout.h"

#include <QKeyEvent>

TEvZeroEdit::TEvZeroEdit(QWidget *parent)
    : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    sodigitos(*this);
    setMaxLength(m_digitos);
}

void TEvZeroEdit::setDigitos(int digitos)
{
    // Eighteen digits fit in a qint64, so valor() cannot overflow.
    m_digitos = std::clamp(digitos, 1, 18);
    setMaxLength(m_digitos);
}

qint64 TEvZeroEdit::valor() const
{
    return text().toLongLong();
}

void TEvZeroEdit::setValor(qint64 valor)
{
    setText(QString::number(std::max<qint64>(0, valor)).rightJustified(m_digitos, '0', true));
}

void TEvZeroEdit::completa()
{
    if (!text().isEmpty()) setText(text().rightJustified(m_digitos, '0', true));
}

void TEvZeroEdit::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) completa();
    QLineEdit::keyPressEvent(e);
}

void TEvZeroEdit::focusOutEvent(QFocusEvent *e)
{
    completa();
    QLineEdit::focusOutEvent(e);
}
