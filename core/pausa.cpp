#include "pausa.h"

#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <atomic>

namespace {

std::atomic<int> aceleracao{1};

const QElapsedTimer &parede()
{
    static const QElapsedTimer relogio = [] {
        QElapsedTimer r;
        r.start();
        return r;
    }();
    return relogio;
}

} // namespace

void pausa(int ms)
{
    if (ms <= 0) return;
    QThread::msleep(ulong(std::max(1, ms / aceleracao.load())));
}

qint64 relogiotill()
{
    return parede().elapsed() * aceleracao.load();
}

int intervalotill(int ms)
{
    return ms <= 0 ? 0 : std::max(1, ms / aceleracao.load());
}

void defineaceleracao(int fator)
{
    aceleracao = std::max(1, fator);
}
