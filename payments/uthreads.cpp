#include "uthreads.h"

TmensagemThread::TmensagemThread(const QString &tsql, const QDate &tdata, const QString &tcnpj)
    : tsql(tsql)
    , tdata(tdata)
    , tcnpj(tcnpj)
{
    connect(this, &QThread::finished, this, &QObject::deleteLater);
    start();
}

TmensagemThread::~TmensagemThread()
{
    wait();
}

void TmensagemThread::run()
{
    // No platform sender is configured on this till: there is nothing to send.
}
