#include "ubalcora1.h"

// The cashback platform's window is not on this till: no coupon and no cashback balance is
// taken, and the sale goes on without them.
bool Tfbalcora1::aplicacupomdesconto(const QString &tipo)
{
    Q_UNUSED(tipo)
    return false;
}
