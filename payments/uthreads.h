#pragma once

#include <QDate>
#include <QString>
#include <QThread>

// The background sender: sends the pending records of a web platform for a store, on a
// connection of its own, away from the user-interface thread. It starts as soon as it is
// created and frees itself when it is done.
class TmensagemThread : public QThread
{
    Q_OBJECT

public:
    // tsql: the platform ("zulpa"); tdata: the day; tcnpj: the store's CNPJ.
    TmensagemThread(const QString &tsql, const QDate &tdata, const QString &tcnpj);
    ~TmensagemThread() override;

    QString tsql;
    QDate tdata;
    QString tcnpj;

protected:
    void run() override;
};
