#include "pausa.h"

#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <mutex>

namespace {

const QElapsedTimer &parede()
{
    static const QElapsedTimer relogio = [] {
        QElapsedTimer r;
        r.start();
        return r;
    }();
    return relogio;
}

// A change of pace carries on from where the clock stood, so that it never runs backwards: a
// time kept beside something stays in the past however fast the clock ran since.
std::mutex travarelogio;
int aceleracao = 1;
qint64 basetill = 0;
qint64 baseparede = 0;

qint64 agora(std::lock_guard<std::mutex> &)
{
    return basetill + (parede().elapsed() - baseparede) * aceleracao;
}

int acelerado()
{
    std::lock_guard trava(travarelogio);
    return aceleracao;
}

} // namespace

void pausa(int ms)
{
    if (ms <= 0) return;
    QThread::msleep(ulong(std::max(1, ms / acelerado())));
}

qint64 relogiotill()
{
    std::lock_guard trava(travarelogio);
    return agora(trava);
}

int intervalotill(int ms)
{
    return ms <= 0 ? 0 : std::max(1, ms / acelerado());
}

void defineaceleracao(int fator)
{
    std::lock_guard trava(travarelogio);
    basetill = agora(trava);
    baseparede = parede().elapsed();
    aceleracao = std::max(1, fator);
}
