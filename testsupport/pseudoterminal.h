#pragma once

#include <QByteArray>
#include <QString>

// A pseudo-terminal pair standing in for a serial device: the code under test opens the
// slave by its path (/dev/pts/N) as it would open /dev/ttyS0, and the test reads what was
// sent, or plays the device's answers, on the master. The slave is kept open in raw mode
// for the fixture's lifetime, so bytes are not lost or translated when the code under test
// closes its side before the test reads.
class PseudoTerminal
{
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    // The device path the code under test opens.
    QString escravo() const { return m_escravo; }
    // Reads until `quantos` bytes have arrived or nothing more came for `esperaMs`.
    QByteArray le(int quantos, int esperaMs = 1000);
    // Everything that arrives until the line stays quiet for `silencioMs`.
    QByteArray letudo(int silencioMs = 200);
    // Bytes the device sends to the code under test.
    void escreve(const QByteArray &bytes);

private:
    int m_mestre = -1;
    int m_escravoFd = -1;
    QString m_escravo;
};
