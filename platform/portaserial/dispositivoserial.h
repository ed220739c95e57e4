#pragma once

#include "portaserial.h"

#include <QString>
#include <memory>

class QSerialPort;

// One serial device's settings as the scale, the barcode reader and the port dialog edit them:
// each setting on its own, and all of them as one text (ParamsString) that a caller keeps and
// gives back later. The owner opens the port with them when it activates its device.
class DispositivoSerial
{
public:
    // The positions the stores' settings keep for each choice.
    enum class Paridade { Nenhuma, Impar, Par, Marca, Espaco };
    enum class Parada { s1, s1eMeio, s2 };
    enum class HandShake { Nenhum, XonXoff, RtsCts, DtrDsr };

    // The Windows port name ("COM1"); where it goes on this machine is the owner's business.
    QString Porta;
    qint32 baud = 9600;
    int data = 8;
    Paridade parity = Paridade::Nenhuma;
    Parada stop = Parada::s1;

    // Handshaking and the two flows hang together: RTS/CTS is the hardware flow, XON/XOFF the
    // software flow, "Nenhum" clears both, and DTR/DSR (which the line has no flow control
    // for) only raises DTR. After setting one, read all three back.
    HandShake handShake() const { return m_handshake; }
    void setHandShake(HandShake h);
    bool hardFlow() const { return m_hardflow; }
    void setHardFlow(bool ligado);
    bool softFlow() const { return m_softflow; }
    void setSoftFlow(bool ligado);

    // The Windows mode string the till's serial ports read ("baud=9600 parity=N data=8 stop=1",
    // "xon=on" for XON/XOFF, "octs=on rts=hs" for RTS/CTS, "dtr=on" for DTR/DSR): read back, it
    // restores every setting. The older "9600,n,8,1" is read too; a text the mode-string
    // syntax refuses changes nothing.
    QString ParamsString() const;
    void setParamsString(const QString &texto);

    // The line settings for the serial port.
    ParametrosSerial parametros() const;
    // Opens the device path (a pseudo-terminal, /dev/ttyS0...) with the settings. Raises
    // ErroDispositivo.
    std::unique_ptr<QSerialPort> abre(const QString &caminho) const;

private:
    HandShake m_handshake = HandShake::Nenhum;
    bool m_hardflow = false;
    bool m_softflow = false;
};
