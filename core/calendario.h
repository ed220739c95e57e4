#pragma once

#include <QDate>

// The calendar's day as the till reads it: the business day a login starts on, the change of
// day the sale screen and the start-up form watch for, the date of what is written "today".
// It is the machine's, unless a test fixed it for its whole run: a test that sells a day and
// closes it then closes that day though it ran past midnight. The program fixes it only
// under the test probe (app/sonda.h), at the day of the test that drives it.
QDate diadocalendario();
// Fixes the day read from here on, in every thread; an invalid date gives the machine's back.
void fixadiadocalendario(const QDate &dia);
