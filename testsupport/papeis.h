#pragma once

// Reading the papers a till prints, as a buyer reads them: the figure printed after a label,
// at the end of its line or whole on the next when both did not fit the roll.

#include "core/money.h"

#include <QString>
#include <QStringList>

// The figure printed after the first line that starts with (or, `contem`, holds) `rotulo`:
// the last word of that line, or the next line when the label filled its own; "" when no line
// has it. Lines are compared trimmed.
inline QString figuraapos(const QStringList &linhas, const QString &rotulo, bool contem = false)
{
    for (qsizetype i = 0; i < linhas.size(); ++i) {
        const QString l = linhas[i].trimmed();
        if (contem ? !l.contains(rotulo) : !l.startsWith(rotulo)) continue;
        const QString resto = l.mid(l.indexOf(rotulo) + rotulo.size()).trimmed();
        return resto.isEmpty() ? linhas.value(i + 1).trimmed() : resto.section(u' ', -1);
    }
    return {};
}

// A printed figure ("1.234,56", "-0,70") as an amount.
inline Money valorimpresso(const QString &figura)
{
    return Money::fromText(QString(figura).remove(u'.').replace(u',', u'.'));
}
