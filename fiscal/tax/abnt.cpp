/*
 * Rounds in whole numbers: both overloads hand a scaled integer to one helper, which splits it
 * into kept units and remainder, then scales back to four decimals. The 128-bit type gives the
 * product of two raw amounts room.
 */
#include "abnt.h"

#include <algorithm>

namespace {

using Wide = __int128;

Wide potencia10(int n)
{
    Wide p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// valor / 10^escala rounded to `casas` decimals, as ten-thousandths.
Money arredondaabnt(Wide valor, int escala, int casas)
{
    casas = std::clamp(casas, 0, 4);
    const bool negativo = valor < 0;
    const Wide absoluto = negativo ? -valor : valor;
    const Wide passo = potencia10(escala - casas);
    Wide mantido = absoluto / passo;
    const Wide resto = absoluto % passo;
    // Compared in whole numbers: |resto - passo/2| < passo / 100000.
    const Wide distancia = 2 * resto - passo;
    const bool metade = (distancia < 0 ? -distancia : distancia) * 100000 < 2 * passo;
    // At the half only an odd digit moves: to two decimals, 0,1250 stays at 12 and 0,1350 goes
    // from 13 to 14.
    if (metade ? (mantido % 2 != 0) : distancia > 0) ++mantido;
    const Wide raw = mantido * potencia10(4 - casas);
    return Money::fromRaw(int64_t(negativo ? -raw : raw));
}

} // namespace

Money RoundABNT(Money valor, int casas)
{
    return arredondaabnt(valor.raw(), 4, casas);
}

Money RoundABNT(Money a, Money b, int casas)
{
    return arredondaabnt(Wide(a.raw()) * b.raw(), 8, casas);
}
