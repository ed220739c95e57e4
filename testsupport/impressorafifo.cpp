/*
 * Plays the paper end of a printer's pipe. Once open, a single non-blocking descriptor serves the
 * direct reads and the printer thread alike, so an empty pipe never stalls a caller. recebe()
 * lends the descriptor and the buffer to a thread; recebidos() and the destructor join it before
 * touching either.
 */
#include "impressorafifo.h"

#include "prazoteste.h"

#include <QElapsedTimer>
#include <QFile>
#include <chrono>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

ImpressoraFifo::ImpressoraFifo(const QString &caminho, bool semleitor)
    : m_caminho(caminho)
{
    // mkfifo refuses a path that already exists, so each object needs a new one.
    if (::mkfifo(QFile::encodeName(caminho).constData(), 0600) != 0)
        throw std::runtime_error("cannot make the printer's pipe");
    if (!semleitor) abreleitor();
}

ImpressoraFifo::~ImpressoraFifo()
{
    if (m_impressora.joinable()) m_impressora.join();
    fechaleitor();
}

void ImpressoraFifo::abreleitor()
{
    if (m_leitor >= 0) return;
    // Without O_NONBLOCK this open would wait for a writer.
    m_leitor = ::open(QFile::encodeName(m_caminho).constData(), O_RDONLY | O_NONBLOCK);
    if (m_leitor < 0) throw std::runtime_error("cannot open the printer's pipe");
}

void ImpressoraFifo::fechaleitor()
{
    if (m_leitor >= 0) ::close(m_leitor);
    m_leitor = -1;
}

void ImpressoraFifo::esvazia()
{
    QByteArray bloco(1 << 16, 0);
    while (::read(m_leitor, bloco.data(), size_t(bloco.size())) > 0) {
    }
}

QByteArray ImpressoraFifo::leagora(int quantos)
{
    QByteArray lido(quantos, 0);
    const ssize_t n = ::read(m_leitor, lido.data(), size_t(quantos));
    return lido.left(int(n > 0 ? n : 0));
}

void ImpressoraFifo::recebe(qsizetype quantos, int limitems, int atrasoms)
{
    m_recebidos.clear();
    // recebidos() must have joined an earlier run: assigning over a joinable std::thread ends the
    // process.
    m_impressora = std::thread([this, quantos, limitems, atrasoms] {
        std::this_thread::sleep_for(std::chrono::milliseconds(atrasoms));
        QByteArray bloco(1 << 16, 0);
        QElapsedTimer relogio;
        relogio.start();
        // Whichever comes first ends the run, so fewer than `quantos` bytes may be left.
        while (m_recebidos.size() < quantos && relogio.elapsed() < comfolga(limitems)) {
            const ssize_t n = ::read(m_leitor, bloco.data(), size_t(bloco.size()));
            if (n > 0)
                m_recebidos += bloco.left(int(n));
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
}

QByteArray ImpressoraFifo::recebidos()
{
    if (m_impressora.joinable()) m_impressora.join();
    return m_recebidos;
}
