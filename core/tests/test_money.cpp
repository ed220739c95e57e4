/*
 * Checks a fixed-point amount type that holds its value as a 64-bit count of ten-thousandths. The
 * tables compare those counts wherever they can, so a lost last digit shows up instead of hiding
 * in formatted text. Parsing, conversion from double, multiplication, division, rounding and
 * formatting settle exact halves to the even neighbour, while truncation cuts toward zero. The
 * last test closes the loop by parsing the texts that the two writers produce.
 */
#include "money.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

// Takes the stored count itself, so a table can state an exact value without relying on the parser
// under test. raw(12500) is 1.25, whereas Money(3) is three whole units, or 30000.
Money raw(int64_t tenThousandths)
{
    return Money::fromRaw(tenThousandths);
}

// With a comma present, dots group thousands. Without one, a single dot is the decimal point and
// several dots are grouping, so "1.234" gives 12340 but "1.234.567" gives 12345670000. The last
// row is the largest 64-bit count, which a parser working through a double could not reproduce.
TEST(Money, ParsesAcceptedForms)
{
    const struct
    {
        const char *text;
        int64_t raw;
    } cases[] = {
        {"1.234,56", 12345600},
        {"1234,56", 12345600},
        {"1234.56", 12345600},
        {"1.234", 12340}, // a lone dot is a decimal point
        {"1.234.567", 12345670000},
        {"1.234.567,8", 12345678000},
        {"-0,5", -5000},
        {"+7", 70000},
        {" 12 ", 120000},
        {"R$ 1.234,56", 12345600},
        {"r$1,5", 15000},
        {"-R$ 2,00", -20000},
        {"R$ -2,00", -20000},
        {",5", 5000},
        {"5,", 50000},
        {"0,0001", 1},
        {"0,00005", 0},  // half to even: down to 0
        {"0,00015", 2},  // half to even: up to 2
        {"0,000051", 1}, // past the half: up
        {"1,23456789", 12346},
        {"922337203685477,5807", std::numeric_limits<int64_t>::max()},
    };
    for (const auto &c : cases) {
        const auto m = Money::parse(QString::fromUtf8(c.text));
        // Stops the test here, because reading through an empty optional on the next line would be
        // undefined.
        ASSERT_TRUE(m.has_value()) << c.text;
        EXPECT_EQ(m->raw(), c.raw) << c.text;
    }
}

// Groups after the first need exactly three digits, and a comma may not be followed by a dot.
// "922337203685477,5808" is one ten-thousandth above the largest count and must give no value
// instead of wrapping round.
TEST(Money, RejectsMalformedText)
{
    const char *cases[] = {
        "",
        "   ",
        "R$",
        "-",
        "abc",
        "12a",
        "1,2,3",
        "1.234.56",
        "12.34,56",
        "1,234.56",
        "1 234,56",
        "1.2345.678",
        ".",
        ",",
        "--1",
        "1,5-",
        "0x10",
        "1e5",
        "922337203685477,5808",
        "99999999999999999999",
    };
    for (const char *text : cases)
        EXPECT_FALSE(Money::parse(QString::fromUtf8(text)).has_value()) << text;
    // fromText turns unreadable text into zero, so a caller that must tell a typing error from a
    // real zero needs parse.
    EXPECT_EQ(Money::fromText("lixo"), Money());
}

TEST(Money, FromDoubleRoundsTheExactBinaryValue)
{
    const struct
    {
        double value;
        int64_t raw;
    } cases[] = {
        {0.1 + 0.2, 3000},
        {987654321.1234, 9876543211234}, // stored as ...1233999729
        {-987654321.1234, -9876543211234},
        {1.0 / 3, 3333},
        {-2.0 / 3, -6667},
        {12.5, 125000},
        {0.0, 0},
        {-0.0, 0},
        {1e-30, 0},
        // Decimal "halves" are not halves in binary: each goes the way its stored value lies.
        {0.00005, 1},     // 5.0000000000000002e-05
        {0.00015, 1},     // 1.4999999999999999e-04
        {2.00005, 20000}, // 2.0000499999999999
        {1.00005, 10001}, // 1.0000500000000001
        // True halves of a ten-thousandth go to the even neighbour.
        {0.03125, 312},
        {0.09375, 938},
        {-0.03125, -312},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Money::fromDouble(c.value).raw(), c.raw) << c.value;
    // NaN, infinity and amounts outside the range become zero. -1e16 would need 1e20
    // ten-thousandths, and 64 bits end near 9.2e18.
    for (double absurd : {std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity(), 1e300, -1e16})
        EXPECT_EQ(Money::fromDouble(absurd), Money()) << absurd;
}

// Both operands carry the factor 10000, so a product is divided by it once: 5 * 5000 / 10000 is
// 2.5, which goes to 2, and 15 * 5000 / 10000 is 7.5, which goes to 8. In the last row the
// unscaled product is 9e19, more than 64 bits hold.
TEST(Money, MultipliesAndDividesHalfToEven)
{
    const struct
    {
        Money a, b, product, quotient;
    } cases[] = {
        {Money(3), raw(12500), raw(37500), raw(24000)},
        {raw(5), raw(5000), raw(2), raw(10)},     // 0.00025 -> 0.0002
        {raw(15), raw(5000), raw(8), raw(30)},    // 0.00075 -> 0.0008
        {raw(-15), raw(5000), raw(-8), raw(-30)}, // symmetric below zero
        {Money(10), Money(3), Money(30), raw(33333)},
        {Money(-2), Money(3), Money(-6), raw(-6667)},
        // A product far beyond 64 bits before scaling still comes out right.
        {Money::fromUnits(900000000), Money(1000), Money::fromUnits(900000000000), Money(900000)},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.a * c.b, c.product) << c.a.raw() << " * " << c.b.raw();
        EXPECT_EQ(c.a / c.b, c.quotient) << c.a.raw() << " / " << c.b.raw();
    }
    // Dividing by zero yields a zero amount, with no trap or exception.
    EXPECT_EQ(Money(5) / Money(), Money());
    EXPECT_EQ(raw(1) / Money(2), raw(0)); // 0.00005 -> even 0
    EXPECT_EQ(raw(3) / Money(2), raw(2)); // 0.00015 -> even 0.0002
}

// At two decimals the step is 100 counts: 12350 is 123.5 steps and rounds to 124, while 12250 is
// 122.5 and rounds to 122. Truncation moves toward zero, so -25001 becomes -20000.
TEST(Money, RoundsAndTruncates)
{
    const struct
    {
        int64_t raw;
        int decimals;
        int64_t rounded, truncated;
    } cases[] = {
        {12345, 2, 12300, 12300}, {12350, 2, 12400, 12300},    {12250, 2, 12200, 12200},
        {12251, 2, 12300, 12200}, {-12350, 2, -12400, -12300}, {25000, 0, 20000, 20000},
        {35000, 0, 40000, 30000}, {-25001, 0, -30000, -20000}, {12345, 4, 12345, 12345},
        {12345, 9, 12345, 12345}, // beyond four decimals there is nothing to drop
    };
    for (const auto &c : cases) {
        EXPECT_EQ(raw(c.raw).rounded(c.decimals).raw(), c.rounded) << c.raw << "@" << c.decimals;
        EXPECT_EQ(raw(c.raw).truncated(c.decimals).raw(), c.truncated)
            << c.raw << "@" << c.decimals;
    }
}

// Rounding comes before the text and its sign are made, which is why 999999 carries over to
// "100,00" and -49 loses its minus. The last row uses the minimum plus one, the lowest count whose
// positive counterpart still fits.
TEST(Money, FormatsInBrazilianForm)
{
    const struct
    {
        int64_t raw;
        int decimals;
        bool thousands;
        const char *text;
    } cases[] = {
        {12345600, 2, true, "1.234,56"},
        {12345600, 2, false, "1234,56"},
        {-5000, 2, true, "-0,50"},
        {125, 2, true, "0,01"}, // 0,0125 -> even 0,01
        {375, 2, true, "0,04"}, // 0,0375 -> even 0,04
        {-49, 2, true, "0,00"}, // no "-0,00"
        {0, 0, true, "0"},
        {9876543211234, 4, true, "987.654.321,1234"},
        {9876543211234, 3, false, "987654321,123"},
        {1000000000, 0, true, "100.000"},
        {999999, 2, true, "100,00"},
        {std::numeric_limits<int64_t>::min() + 1, 4, true, "-922.337.203.685.477,5807"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(raw(c.raw).format(c.decimals, c.thousands), QString::fromUtf8(c.text)) << c.raw;
    EXPECT_EQ(raw(12345600).toString(), "1.234,56");
}

TEST(Money, WritesSqlText)
{
    const struct
    {
        int64_t raw;
        const char *sql;
    } cases[] = {
        {12345600, "1234.56"},
        {120000, "12"},
        {0, "0"},
        {-5000, "-0.5"},
        {1, "0.0001"},
        {-1, "-0.0001"},
        {1234567891, "123456.7891"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(raw(c.raw).toSql(), QString::fromUtf8(c.sql)) << c.raw;
}

TEST(Money, ParseReadsBackWhatFormatAndSqlWrite)
{
    for (int64_t r : {int64_t(0), int64_t(1), int64_t(-98765), int64_t(123456789012345)}) {
        EXPECT_EQ(Money::parse(raw(r).format(4))->raw(), r);
        EXPECT_EQ(Money::parse(raw(r).format(4, false))->raw(), r);
        // The SQL text has a dot and no grouping, so this relies on parse taking a lone dot as the
        // decimal point: -98765 is written "-9.8765".
        EXPECT_EQ(Money::parse(raw(r).toSql())->raw(), r);
    }
}

} // namespace
