/*
 * Keeps the signal set in one place, so the signals blocked in main are exactly those the detached
 * thread takes with sigwait.
 */
#include "sinais.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <csignal>
#include <pthread.h>
#include <thread>

namespace {

sigset_t sinais()
{
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, SIGTERM);
    sigaddset(&s, SIGINT);
    return s;
}

} // namespace

void bloqueiasinaisdeencerramento()
{
    const sigset_t s = sinais();
    pthread_sigmask(SIG_BLOCK, &s, nullptr);
}

void aguardasinaisdeencerramento(std::function<void()> aoencerrar)
{
    std::thread([aoencerrar = std::move(aoencerrar)] {
        const sigset_t s = sinais();
        int sinal = 0;
        if (sigwait(&s, &sinal) != 0) return;
        // The queued call only posts the work, so aoencerrar never runs on this waiting thread.
        QMetaObject::invokeMethod(QCoreApplication::instance(), aoencerrar, Qt::QueuedConnection);
    }).detach();
}
