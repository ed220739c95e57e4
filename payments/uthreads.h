#pragma once

#include "platform/cipher/evcriptografa.h"

#include <QDate>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QThread>
#include <atomic>

class TConexao;

// The background sender: sends the pending postings of a web platform for a store on a
// connection of its own, away from the user-interface thread. It starts as soon as it is
// created and frees itself when it is done.
//
// What it needs of the shared data module (the platform's address, the main connection's
// parameters, the cipher and its key) is copied when it is created, on the user-interface
// thread; the thread itself touches no field of geral, no form and no timer.
class TmensagemThread : public QThread
{
    Q_OBJECT

public:
    // tsql: the platform ("zulpa"); tdata: the day; tcnpj: the store's CNPJ.
    TmensagemThread(const QString &tsql, const QDate &tdata, const QString &tcnpj);
    // Waits for the thread to end.
    ~TmensagemThread() override;

    QString tsql;
    QDate tdata;
    QString tcnpj;

    // Asks the sender to stop: it ends before the next posting, and the transfer under way is
    // abandoned at once (that posting stays queued). Safe from any thread.
    void para();

    // Runs one statement on the sender's connection; a failure goes to the error log as
    // "Erro gravadiretothread: " and the message, and gives false. Only on the sender's thread.
    bool gravadiretothread(const QString &sql);

    // How long a call to the platform may take to connect and stay silent.
    static constexpr int tempoConexaoMs = 15000;
    static constexpr int tempoLeituraMs = 30000;

protected:
    void run() override;

private:
    void lancapendenciaszulpa();
    bool gravadiretothread(const QStringList &instrucoes);
    // The deletes and header updates of postings the platform accepted whose writing failed:
    // written again before anything else is sent, and never sent again meanwhile.
    void regravaaceitas();

    QString m_urlapizulpa;
    QMap<QString, QString> m_parametros;
    TEvCriptografa m_cripto;
    std::atomic<bool> m_parar{false};
    TConexao *m_conexao = nullptr;
};
