#include "money.h"

#include <QList>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using Wide = __int128;

constexpr int64_t maxRaw = std::numeric_limits<int64_t>::max();

constexpr int64_t powerOfTen(int n)
{
    int64_t p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// Scale that leaves the given decimals (0 to 4) out of the four kept.
int64_t dropped(int decimals)
{
    return powerOfTen(4 - std::clamp(decimals, 0, 4));
}

// n / d rounded half to even; d is never zero.
Wide divideHalfEven(Wide n, Wide d)
{
    Wide q = n / d;
    const Wide r = n % d;
    if (r == 0) return q;
    const Wide twiceRest = r < 0 ? -2 * r : 2 * r;
    const Wide divisor = d < 0 ? -d : d;
    if (twiceRest > divisor || (twiceRest == divisor && (q & 1) != 0))
        q += ((n < 0) != (d < 0)) ? -1 : 1;
    return q;
}

uint64_t magnitude(int64_t raw)
{
    return raw < 0 ? 0 - uint64_t(raw) : uint64_t(raw);
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

QStringView skipBlanks(QStringView s)
{
    while (!s.isEmpty() && s.front().isSpace())
        s = s.mid(1);
    return s;
}

// Takes a leading '+' or '-' (and the blanks after it); whether one was there.
bool takeSign(QStringView &s, bool &negative)
{
    if (s.isEmpty() || (s.front() != u'-' && s.front() != u'+')) return false;
    negative = s.front() == u'-';
    s = skipBlanks(s.mid(1));
    return true;
}

void takeCurrency(QStringView &s)
{
    if (s.startsWith(u"R$", Qt::CaseInsensitive)) s = skipBlanks(s.mid(2));
}

struct Digits
{
    QString whole;
    QString fraction;
};

// "1.234.567": the first group of one to three digits, every other of exactly three.
std::optional<QString> withoutThousands(QStringView s)
{
    const auto groups = s.split(u'.');
    if (groups.front().isEmpty() || groups.front().size() > 3) return std::nullopt;
    QString out;
    for (qsizetype i = 0; i < groups.size(); ++i) {
        if (i > 0 && groups[i].size() != 3) return std::nullopt;
        out += groups[i];
    }
    return out;
}

std::optional<Digits> splitSeparators(QStringView s)
{
    if (!std::all_of(s.begin(), s.end(),
                     [](QChar c) { return isDigit(c) || c == u'.' || c == u','; }))
        return std::nullopt;
    const auto commas = s.count(u',');
    const auto dots = s.count(u'.');
    Digits d;
    if (commas > 1) return std::nullopt;
    if (commas == 1) {
        const auto comma = s.indexOf(u',');
        d.fraction = s.mid(comma + 1).toString();
        if (d.fraction.contains(u'.')) return std::nullopt;
        s = s.left(comma);
    } else if (dots == 1) {
        const auto dot = s.indexOf(u'.');
        d.fraction = s.mid(dot + 1).toString();
        s = s.left(dot);
    }
    if (s.contains(u'.')) {
        auto whole = withoutThousands(s);
        if (!whole) return std::nullopt;
        d.whole = *whole;
    } else {
        d.whole = s.toString();
    }
    if (d.whole.isEmpty() && d.fraction.isEmpty()) return std::nullopt;
    return d;
}

// Ten-thousandths of the digits, the fifth decimal on rounded half to even.
std::optional<int64_t> toRaw(const Digits &d)
{
    Wide raw = 0;
    for (QChar c : d.whole) {
        raw = raw * 10 + (c.unicode() - u'0');
        if (raw > maxRaw) return std::nullopt;
    }
    const QString kept = d.fraction.left(4).leftJustified(4, u'0');
    for (QChar c : kept)
        raw = raw * 10 + (c.unicode() - u'0');
    const QStringView rest = QStringView(d.fraction).mid(std::min<qsizetype>(4, d.fraction.size()));
    if (!rest.isEmpty() && rest.front() >= u'5') {
        const bool exactHalf =
            rest.front() == u'5' &&
            std::all_of(rest.begin() + 1, rest.end(), [](QChar c) { return c == u'0'; });
        if (!exactHalf || (raw & 1) != 0) ++raw;
    }
    if (raw > maxRaw) return std::nullopt;
    return int64_t(raw);
}

} // namespace

Money Money::fromDouble(double value)
{
    // Beyond this the ten-thousandths no longer fit; such a value is no amount of ours.
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e14) return {};
    // value == mantissa * 2^exponent exactly, so the rounding sees the double's true value.
    int exponent = 0;
    const double fraction = std::frexp(value, &exponent);
    const auto mantissa = int64_t(std::ldexp(fraction, 53));
    exponent -= 53;
    const Wide scaled = Wide(mantissa) * Scale;
    if (exponent >= 0) return fromRaw(int64_t(scaled << exponent));
    if (exponent < -120) return {};
    return fromRaw(int64_t(divideHalfEven(scaled, Wide(1) << -exponent)));
}

std::optional<Money> Money::parse(const QString &text)
{
    QStringView s = QStringView(text).trimmed();
    bool negative = false;
    const bool signFirst = takeSign(s, negative);
    takeCurrency(s);
    if (!signFirst) takeSign(s, negative);
    const auto digits = splitSeparators(s);
    if (!digits) return std::nullopt;
    const auto raw = toRaw(*digits);
    if (!raw) return std::nullopt;
    return fromRaw(negative ? -*raw : *raw);
}

QString Money::format(int decimals, bool thousands) const
{
    decimals = std::clamp(decimals, 0, 4);
    const int64_t raw = rounded(decimals).m_raw;
    const uint64_t abs = magnitude(raw);
    QString whole = QString::number(abs / Scale);
    if (thousands) {
        for (auto i = whole.size() - 3; i > 0; i -= 3)
            whole.insert(i, u'.');
    }
    QString out = raw < 0 ? QStringLiteral("-") + whole : whole;
    if (decimals > 0) {
        const uint64_t fraction = abs % Scale / uint64_t(dropped(decimals));
        out += u',' + QString::number(fraction).rightJustified(decimals, u'0');
    }
    return out;
}

QString Money::toSql() const
{
    const uint64_t abs = magnitude(m_raw);
    QString out = m_raw < 0 ? QStringLiteral("-") : QString();
    out += QString::number(abs / Scale);
    if (const uint64_t fraction = abs % Scale; fraction != 0) {
        QString decimals = QString::number(fraction).rightJustified(4, u'0');
        while (decimals.endsWith(u'0'))
            decimals.chop(1);
        out += u'.' + decimals;
    }
    return out;
}

Money operator*(Money a, Money b)
{
    return Money::fromRaw(int64_t(divideHalfEven(Wide(a.m_raw) * b.m_raw, Money::Scale)));
}

Money operator/(Money a, Money b)
{
    if (b.m_raw == 0) return {};
    return Money::fromRaw(int64_t(divideHalfEven(Wide(a.m_raw) * Money::Scale, b.m_raw)));
}

Money Money::rounded(int decimals) const
{
    const int64_t step = dropped(decimals);
    return fromRaw(int64_t(divideHalfEven(m_raw, step) * step));
}

Money Money::truncated(int decimals) const
{
    const int64_t step = dropped(decimals);
    return fromRaw(m_raw / step * step);
}
