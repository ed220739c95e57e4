/*
 * Checks RoundABNT against tables of decimal strings that m turns into values. An exact half goes
 * to the even neighbour, so 1,005 gives 1,00 and 1,015 gives 1,02. The two-argument form rounds
 * one value and the three-argument form a product, which has its own table because multiplying
 * first can lose the digits that decide a half.
 */
#include "abnt.h"
#include "apoiofiscal.h"

#include <gtest/gtest.h>

using apoiofiscal::m;

TEST(RoundABNT, DropsBelowHalfRaisesAboveAndEvensAnExactHalf)
{
    struct Caso
    {
        const char *valor;
        int casas;
        const char *esperado;
    };
    const Caso casos[] = {
        {"2,999", 2, "3,00"},    {"1,0049", 2, "1,00"},   {"1,0051", 2, "1,01"},
        {"1,005", 2, "1,00"},    {"1,015", 2, "1,02"},    {"1,025", 2, "1,02"},
        {"-1,015", 2, "-1,02"},  {"-1,0051", 2, "-1,01"}, {"2,5", 0, "2"},
        {"3,5", 0, "4"},         {"7,1225", 3, "7,122"},  {"7,1235", 3, "7,124"},
        {"7,1234", 4, "7,1234"}, {"0,0050", 2, "0,00"},   {"0,0150", 2, "0,02"},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(RoundABNT(m(c.valor), c.casas), m(c.esperado)) << c.valor << " at " << c.casas;
}

TEST(RoundABNT, ProductIsRoundedFromItsExactValue)
{
    struct Caso
    {
        const char *a;
        const char *b;
        const char *esperado;
    };
    const Caso casos[] = {
        {"1", "2,999", "3,00"},
        // 1,005 and 1,035: exact halves, to the even neighbour.
        {"3", "0,335", "1,00"},
        {"3", "0,345", "1,04"},
        // 0,005025: past the half, although four decimals would make it 0,0050.
        {"0,335", "0,015", "0,01"},
        // 0,00500001: within the tolerance of the half, so even.
        {"0,0003", "16,6667", "0,00"},
        // 0,00503301: well past the half.
        {"0,0003", "16,7767", "0,01"},
        {"-2", "1,0025", "-2,00"},
        {"2,5", "3,99", "9,98"},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(RoundABNT(m(c.a), m(c.b), 2), m(c.esperado)) << c.a << " x " << c.b;
    // Multiplied first, 0,005025 is held as 0,0050, an exact half that goes to the even 0,00. The
    // three-argument call gives 0,01 for the same factors.
    EXPECT_EQ(RoundABNT(m("0,335") * m("0,015"), 2), m("0,00"));
}
