#include "linhascupom.h"

namespace linhascupom {

QString preco(Money valor, int decimais)
{
    const QString texto = QString(8, QChar(0x00A0)) + valor.format(decimais, true);
    return texto.right(11);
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
