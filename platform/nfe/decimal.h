#pragma once

#include <QString>
#include <QtGlobal>
#include <compare>

namespace nfe {

// An amount, quantity or rate of the document as the till keeps it: ten-thousandths in 64
// bits, so that what the builder computed reaches the document unchanged. The writer brings
// each value to the decimals of its field.
class Decimal
{
public:
    constexpr Decimal() = default;
    constexpr Decimal(int unidades)
        : m_v(qint64(unidades) * 10000)
    {}
    static constexpr Decimal dezmilesimos(qint64 v)
    {
        Decimal d;
        d.m_v = v;
        return d;
    }
    // "12.5", "0,75", "-3": for tests and fixed values; zero for anything else.
    static Decimal deTexto(const QString &texto);

    constexpr qint64 dezmilesimos() const { return m_v; }
    bool zero() const { return m_v == 0; }
    bool positivo() const { return m_v > 0; }

    // The value at exactly `casas` decimals (0 to 4), a half going away from zero, with a dot.
    QString texto(int casas) const;
    // At least `minimo` and at most `maximo` decimals (the trailing zeros past the minimum
    // dropped); past the fourth decimal only zeros are written.
    QString textoVariavel(int minimo, int maximo) const;

    friend Decimal operator+(Decimal a, Decimal b) { return dezmilesimos(a.m_v + b.m_v); }
    friend Decimal operator-(Decimal a, Decimal b) { return dezmilesimos(a.m_v - b.m_v); }
    Decimal &operator+=(Decimal o)
    {
        m_v += o.m_v;
        return *this;
    }
    friend auto operator<=>(Decimal a, Decimal b) = default;
    friend bool operator==(Decimal a, Decimal b) = default;

private:
    qint64 m_v = 0;
};

} // namespace nfe
