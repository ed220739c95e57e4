#pragma once

#include <QMetaType>
#include <QString>
#include <cstdint>
#include <optional>

// Money, quantities and percentages: a signed count of ten-thousandths in 64 bits.
// Products and quotients are worked out in 128 bits and rounded half to even, the rule for
// amounts stored with four decimals. Rounding to two decimals for display or for the sale's
// totals belongs to the text and number routines, which keep their own rules.
class Money
{
public:
    static constexpr int64_t Scale = 10000;

    constexpr Money() = default;
    constexpr Money(int units) : m_raw(int64_t(units) * Scale) {}
    static constexpr Money fromRaw(int64_t tenThousandths)
    {
        Money m;
        m.m_raw = tenThousandths;
        return m;
    }
    static Money fromUnits(int64_t units) { return fromRaw(units * Scale); }
    // Nearest ten-thousandth of a double read from a DOUBLE PRECISION column, ties to even,
    // judged on the double's exact value (0.1 + 0.2 gives 0,3000). Zero for NaN, infinities
    // and values whose ten-thousandths do not fit.
    static Money fromDouble(double value);
    // "1.234,56", "1234,56", "1234.56", "-0,5", " 12 ", "R$ 1.234,56", "-R$ 5", "R$ -5": the
    // Brazilian form when there is a comma (dots before it separate thousands); without a
    // comma a lone dot is a decimal point and several dots separate thousands. Thousands
    // groups must have three digits. ",5" and "5," are read as 0,5 and 5. Decimals past the
    // fourth are rounded half to even, as a pasted or exported figure often has them.
    // Nothing for empty or malformed text, or a value too large to hold.
    static std::optional<Money> parse(const QString &text);
    // parse(), or zero for text that is not a number.
    static Money fromText(const QString &text) { return parse(text).value_or(Money()); }

    constexpr int64_t raw() const { return m_raw; }
    double toDouble() const { return double(m_raw) / Scale; }
    bool isZero() const { return m_raw == 0; }

    // "1.234,56": two decimals (half to even), thousands separated by dots.
    QString toString() const { return format(2, true); }
    // Brazilian form with the given decimals (0 to 4), with or without thousands separators.
    QString format(int decimals, bool thousands = true) const;
    // "1234.56": for SQL text; a dot, no separators, trailing zeros dropped ("12", "0.5").
    QString toSql() const;

    Money operator-() const { return fromRaw(-m_raw); }
    Money &operator+=(Money o) { m_raw += o.m_raw; return *this; }
    Money &operator-=(Money o) { m_raw -= o.m_raw; return *this; }
    friend Money operator+(Money a, Money b) { return a += b; }
    friend Money operator-(Money a, Money b) { return a -= b; }
    friend Money operator*(Money a, Money b);
    // Division by zero gives zero: a till must never stop on an empty total.
    friend Money operator/(Money a, Money b);
    friend Money operator*(Money a, int64_t n) { return fromRaw(a.m_raw * n); }
    friend auto operator<=>(Money a, Money b) = default;
    friend bool operator==(Money a, Money b) = default;

    // Half to even at the given decimals (0 to 4).
    Money rounded(int decimals) const;
    // Towards zero at the given decimals (0 to 4).
    Money truncated(int decimals) const;

private:
    int64_t m_raw = 0;
};
Q_DECLARE_METATYPE(Money)
