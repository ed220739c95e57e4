#include "linhascupom.h"

namespace linhascupom {

QString preco(Money valor, int decimais)
{
    // A price wider than the column pushes it out rather than lose its first digits.
    return valor.format(decimais, true).rightJustified(11, QChar(0x00A0));
}

QString geral(Money valor)
{
    QString t = valor.format(4, false);
    while (t.contains(',') && (t.endsWith('0') || t.endsWith(',')))
        t.chop(1);
    return t;
}

QString quantidade(Money valor)
{
    if (valor == valor.truncated(0)) return valor.format(0, true);
    return geral(valor);
}

QString quantidadecarregada(Money valor)
{
    const Money tres = valor.rounded(3);
    return tres == tres.truncated(0) ? tres.format(0, true) : tres.format(3, true);
}

} // namespace linhascupom
