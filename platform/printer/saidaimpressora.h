#pragma once

#include "platform/portaserial/portaserial.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

// The receipt printer layer: raw ESC/POS bytes to the printer, with no driver in between.
// A printer is reached through a device file (/dev/usb/lp0), a serial port (/dev/ttyS0 and
// its settings) or a raw print queue (lp -o raw), as the machine's port table says.

struct DestinoImpressora
{
    enum class Tipo { Arquivo, Serial, Fila };
    Tipo tipo = Tipo::Arquivo;
    QString alvo;       // file or device path, or the queue's name
    QString parametros; // serial settings (mode string), serial only
};

// Reads a destination as the port table writes it:
//   "lp:NOME"                   raw print queue NOME
//   "/dev/ttyUSB0,9600,n,8,1"   serial port with the settings after the first comma
//   "/dev/ttyS0"                a terminal device: serial port with 9600,n,8,1
//   "/dev/usb/lp0", "/x/y.txt"  device or plain file
DestinoImpressora destinoimpressora(const QString &texto);

class SaidaImpressora
{
public:
    virtual ~SaidaImpressora() = default;
    // Raise ErroDispositivo when the device refuses the bytes. A device file is written here
    // (within the device limit); a serial port and a print queue keep the bytes for `fecha`.
    virtual void escreve(const QByteArray &bytes) = 0;
    // A pause the device needs before the next bytes (a drawer that misses a pulse sent right
    // after its port opens), kept in its place among them.
    virtual void pausa(int ms);
    // Waits until everything has left for the printer, and lets the device go.
    virtual void fecha() = 0;
};

// Opens the destination (a file is replaced; a device missing from /dev is an error, never a
// file made there). Raises ErroDispositivo when it cannot be opened.
std::unique_ptr<SaidaImpressora> abresaida(const DestinoImpressora &destino);
// The longest one send may keep the till waiting, in milliseconds (5 s unless set): a device
// file's write, or a serial port from its open to the last byte taken. Past it the send fails
// with a message naming the device.
int prazodispositivo();
void defineprazodispositivo(int milissegundos);
// A longer time-out for the prints made while it lives (a receipt of many items keeps a slow
// printer busy longer); never shorter than the one in force, which comes back after it.
class PrazoDispositivo
{
public:
    explicit PrazoDispositivo(int milissegundos)
        : m_antes(prazodispositivo())
    {
        if (milissegundos > m_antes) defineprazodispositivo(milissegundos);
    }
    ~PrazoDispositivo() { defineprazodispositivo(m_antes); }
    PrazoDispositivo(const PrazoDispositivo &) = delete;
    PrazoDispositivo &operator=(const PrazoDispositivo &) = delete;

private:
    int m_antes;
};
// How a send to a device is waited for. `chamada` is one send with its own deadline of
// `limitems` inside it: the device's writes, a serial port's drain, the print queue's
// program. The waiter may run it on a thread of its own while the screen keeps painting
// (`chamada` then touches nothing of the caller's), and answers false when it gave the call up
// past its limit: the send then fails as a time-out and whatever the call does after is
// dropped. Without a waiter set, the call runs at once on the caller's thread.
using EsperaDispositivo =
    std::function<bool(const QString &texto, int limitems, const std::function<void()> &chamada)>;
void defineesperadispositivo(EsperaDispositivo espera);

// Open, write, close.
void enviabytes(const DestinoImpressora &destino, const QByteArray &bytes);

// Receipt printers take the Windows code page the stores set them up with (1252); a
// character it lacks goes out as '?'. Control characters other than CR and LF go out as
// blanks: a command is never sent as text.
QByteArray textoimpressora(const QString &texto);
