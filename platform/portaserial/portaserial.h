#pragma once

#include <QSerialPort>
#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>

// Serial ports as the till's devices know them. Settings come in the Windows mode-string
// forms the stores already have in their settings ("baud=9600 parity=N data=8 stop=1", the
// older "9600,n,8,1", the short "96,n,8,1"), optionally behind a port name and a colon
// ("COM1:9600,n,8,1"), and are applied to a Qt serial port opened on a device path.

// A device that cannot be opened or configured, in the system's own words.
class ErroDispositivo : public std::runtime_error
{
public:
    explicit ErroDispositivo(const QString &mensagem, int codigo = 0)
        : std::runtime_error(mensagem.toStdString())
        , m_mensagem(mensagem)
        , m_codigo(codigo)
    {}
    QString mensagem() const { return m_mensagem; }
    // The system's error number where there is one (errno or the serial port's error), else 0.
    int codigo() const { return m_codigo; }

private:
    QString m_mensagem;
    int m_codigo;
};

struct ParametrosSerial
{
    qint32 velocidade = 9600;
    QSerialPort::DataBits dados = QSerialPort::Data8;
    QSerialPort::Parity paridade = QSerialPort::NoParity;
    QSerialPort::StopBits parada = QSerialPort::OneStop;
    QSerialPort::FlowControl fluxo = QSerialPort::NoFlowControl;
    // "dtr=on" / "rts=on": lines raised after opening, as some scales and readers want.
    bool dtr = false;
    bool rts = false;
};

// Reads a mode string; nothing when a key or a value is not one the Windows syntax knows.
// Keys left out keep the defaults above (9600 baud, 8 data bits, no parity, 1 stop bit).
std::optional<ParametrosSerial> lemodoserial(const QString &texto);

// Opens the device read-write and applies the settings. Raises ErroDispositivo: the code is
// the serial port's error number.
std::unique_ptr<QSerialPort> abreserial(const QString &dispositivo, const ParametrosSerial &p);
// Applies settings to an open port; false when the driver refuses one of them.
bool aplicaparametros(QSerialPort &porta, const ParametrosSerial &p);
