/*
 * Maps the box to its column's text and back, with one reader that can only check the box and
 * another that sets it either way.
 */
#include "evcheckbox.h"

TEvCheckBox::TEvCheckBox(QWidget *parent)
    : QCheckBox(parent)
{}

TEvCheckBox::TEvCheckBox(const QString &texto, QWidget *parent)
    : QCheckBox(texto, parent)
{}

QString TEvCheckBox::valorTexto() const
{
    return isChecked() ? QStringLiteral("True") : QStringLiteral("False");
}

void TEvCheckBox::carregaValor(const QString &valor)
{
    // A padded " true " becomes "TRUE" and matches.
    const QString v = valor.trimmed().toUpper();
    // What a MySQL database made of an unquoted True
    if (v == QLatin1String("TRUE") || v == QLatin1String("1")) setChecked(true);
}

void TEvCheckBox::setValorTexto(const QString &valor)
{
    setChecked(valor.trimmed().toUpper() == QLatin1String("TRUE"));
}
