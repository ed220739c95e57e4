#pragma once

#include <QObject>
#include <QSerialPort>
#include <QString>
#include <memory>

// The serial barcode reader of the sale screen: the port and line settings it is given, and
// each code it reads, handed over one by one as a signal once its suffix (a carriage return)
// arrives. The settings take effect when the reader is activated.
class LeitorCodigos : public QObject
{
    Q_OBJECT

public:
    enum class Handshake { Nenhum, XonXoff, RtsCts, DtrDsr };

    explicit LeitorCodigos(QObject *parent = nullptr);
    ~LeitorCodigos() override;

    // The Windows port name the settings store ("COM2"); portas.ini says where it goes.
    QString porta = QStringLiteral("COM2");
    // The end of a code, in the reader's notation ("#13" is a carriage return).
    QString sufixo = QStringLiteral("#13");
    // The code is handed over without its suffix.
    bool excluisufixo = false;

    // ---- the line ----
    qint32 baud = 9600;
    int databits = 8;
    Handshake handshake = Handshake::Nenhum;
    bool hardflow = false;
    bool softflow = false;
    QSerialPort::Parity paridade = QSerialPort::NoParity;
    QSerialPort::StopBits stopbits = QSerialPort::OneStop;

    bool ativo() const;
    // Opens the port with the settings. Raises ErroDispositivo when it cannot.
    void ativar();
    void desativar();

    // The last code read.
    QString ultimoCodigo() const { return m_ultimo; }

signals:
    void lecodigo();

private:
    void chegou();
    QByteArray terminador() const;

    std::unique_ptr<QSerialPort> m_porta;
    QByteArray m_recebido;
    QString m_ultimo;
};
