#include "medidas.h"

#include <algorithm>
#include <cstdio>

double mediana(std::vector<qint64> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? double(v[n / 2]) : (double(v[n / 2 - 1]) + double(v[n / 2])) / 2;
}

void linhamedida(const char *nome, const std::vector<qint64> &v)
{
    if (v.empty()) return;
    std::printf("%-46s median %7.1f ms   min %7.1f ms   max %7.1f ms\n", nome, mediana(v) / 1000,
                double(*std::min_element(v.begin(), v.end())) / 1000,
                double(*std::max_element(v.begin(), v.end())) / 1000);
}
