#include "evdateedit.h"

#include "rotinas.h"

#include <QFocusEvent>

namespace {

// A date typed in full, or with a two-digit year left with the rest of the mask blank: that
// year within the fifty before this one and the fifty after ("31/12/99" is 1999), as every
// date the till reads. A year typed only in part (one digit, or three) is no date: "31/12/202"
// is a year still being typed, not the year 202.
QDate lerdatacampo(const QString &texto)
{
    const QString t = texto.trimmed();
    const qsizetype ano = t.size() - t.lastIndexOf(u'/') - 1;
    if (t.count(u'/') != 2 || (ano != 2 && ano != 4)) return {};
    return lerdata(t);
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
