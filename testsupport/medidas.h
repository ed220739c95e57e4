#pragma once

#include <QtGlobal>
#include <vector>

// What the benchmarks print of their timings (microseconds).

// The median of the timings.
double mediana(std::vector<qint64> v);

// One line: the name, then the median, the least and the most, in milliseconds.
void linhamedida(const char *nome, const std::vector<qint64> &v);
