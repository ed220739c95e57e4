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
    if (valor.trimmed().toUpper() == QLatin1String("TRUE")) setChecked(true);
}

void TEvCheckBox::setValorTexto(const QString &valor)
{
    setChecked(valor.trimmed().toUpper() == QLatin1String("TRUE"));
}
