#pragma once

#include "core/money.h"

// Rounding by the Brazilian standard ABNT NBR 5891, which fiscal documents expect of item
// totals: a dropped part below half goes down, above half goes up, and an exact half leaves
// the last kept digit even. A part within a hundred-thousandth of the last kept unit from the
// half counts as the half, the tolerance the stores' fiscal printers and emitters apply.
// Decimals 0 to 4.
Money RoundABNT(Money valor, int casas);

// a × b rounded by the same rule from the exact product (eight decimals). A quantity times a
// price must be rounded so: taken to four decimals first, 0,005025 would become the exact
// half 0,0050 and go down instead of up.
Money RoundABNT(Money a, Money b, int casas);
