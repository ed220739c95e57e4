#pragma once

#include <QtGlobal>

// The till's waits on programs and devices outside it (a TEF manager, the card driver, a web
// service polled): every pause, poll interval and time limit of those conversations goes
// through this clock. It is monotonic, so a change of the machine's date or time in the middle
// of a wait neither ends it early nor stretches it. Tests make it run faster; the till runs it
// at the wall's pace.

// Sleeps that many milliseconds of the till's clock, on the calling thread.
void pausa(int ms);
// Milliseconds of the till's clock since an arbitrary moment; only differences mean anything.
qint64 relogiotill();
// The wall milliseconds a timer takes to wait that many milliseconds of the till's clock.
int intervalotill(int ms);
// The till's clock runs `fator` times faster than the wall (1: the wall's pace).
void defineaceleracao(int fator);
