#include "evdateedit.h"

#include <QFocusEvent>

namespace {

QDate lerdatacampo(const QString &texto)
{
    const QString t = texto.trimmed();
    QDate d = QDate::fromString(t, QStringLiteral("dd/MM/yyyy"));
    if (!d.isValid()) {
        // A two-digit year left with the rest of the mask blank: this century.
        d = QDate::fromString(t, QStringLiteral("dd/MM/yy"));
        if (d.isValid() && d.year() < 2000) d = d.addYears(100);
    }
    return d;
}

} // namespace

TEvDateEdit::TEvDateEdit(QWidget *parent)
    : QLineEdit(parent)
{
    setInputMask(QStringLiteral("99/99/9999"));
    setText(semData);
    connect(this, &QLineEdit::textChanged, this, [this] { emit dateChanged(date()); });
}

QDate TEvDateEdit::date() const
{
    return lerdatacampo(text());
}

void TEvDateEdit::setDate(const QDate &data)
{
    setText(data.isValid() ? data.toString(QStringLiteral("dd/MM/yyyy")) : semData);
}

QString TEvDateEdit::textoData() const
{
    const QDate d = date();
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : semData;
}

void TEvDateEdit::limpa()
{
    setText(semData);
}

void TEvDateEdit::focusInEvent(QFocusEvent *e)
{
    QLineEdit::focusInEvent(e);
    // Dates are typed over the mask from the first digit on.
    if (e->reason() != Qt::MouseFocusReason) setCursorPosition(0);
}
