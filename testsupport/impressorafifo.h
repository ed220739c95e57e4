#pragma once

#include <QByteArray>
#include <QString>
#include <thread>

// A receipt printer on a named pipe, as a print program reads one: the code under test opens
// the path as it would /dev/usb/lp0. The reading end, once open, reads nothing until asked, so
// the printer takes nothing more once the pipe's buffer is full (a printer out of paper).
class ImpressoraFifo
{
public:
    // Makes the pipe at that path, with its reading end open unless `semleitor` (a pipe with
    // no reader refuses the open, as a printer switched off).
    explicit ImpressoraFifo(const QString &caminho, bool semleitor = false);
    ~ImpressoraFifo();
    ImpressoraFifo(const ImpressoraFifo &) = delete;
    ImpressoraFifo &operator=(const ImpressoraFifo &) = delete;

    QString caminho() const { return m_caminho; }
    void abreleitor();
    // The print program goes away: the reading end is closed.
    void fechaleitor();
    // Throws away what the pipe holds.
    void esvazia();
    // What the pipe holds now, up to `quantos` bytes.
    QByteArray leagora(int quantos);
    // The printer takes paper: after `atrasoms`, on a thread of its own, it reads until
    // `quantos` bytes came or the time a test gives a wait of `limitems` passed.
    void recebe(qsizetype quantos, int limitems, int atrasoms = 0);
    // Waits for that printer and gives what it read.
    QByteArray recebidos();

private:
    QString m_caminho;
    int m_leitor = -1;
    std::thread m_impressora;
    QByteArray m_recebidos;
};
