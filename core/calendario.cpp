#include "calendario.h"

#include <atomic>

namespace {

// The fixed day as a Julian day number; 0: none, the machine's.
std::atomic<qint64> fixado{0};

} // namespace

QDate diadocalendario()
{
    const qint64 dia = fixado.load();
    return dia != 0 ? QDate::fromJulianDay(dia) : QDate::currentDate();
}

void fixadiadocalendario(const QDate &dia)
{
    fixado = dia.isValid() ? dia.toJulianDay() : 0;
}
