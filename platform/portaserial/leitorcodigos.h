#pragma once

#include "dispositivoserial.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

class QSerialPort;

// A serial barcode reader: the port and line settings it is given, and each code it reads,
// handed over one by one as a signal. What arrives is looked at every `intervalo`
// milliseconds; a code ends with its suffix, or, with no suffix, is all that arrived by then.
// With the queue in use, codes wait in it until the owner takes them. The settings take effect
// when the reader is activated.
class LeitorCodigos : public QObject
{
    Q_OBJECT

public:
    explicit LeitorCodigos(QObject *parent = nullptr);
    ~LeitorCodigos() override;

    // Port ("COM2": where it goes is `localiza`'s business), line and flows.
    DispositivoSerial Device;
    std::function<QString(const QString &)> localiza;

    // The end of a code, in the reader's notation ("#13" is a carriage return; "" none).
    QString sufixo = QStringLiteral("#13");
    // The code is handed over without its suffix.
    bool excluisufixo = false;
    // Milliseconds between two looks at what arrived.
    int intervalo = 0;
    bool usarfila = false;

    bool ativo() const;
    // Opens the port with the settings. Raises ErroDispositivo when it cannot.
    void ativar();
    void desativar();

    // The last code read, and the raw bytes it came in.
    QString ultimoCodigo() const { return m_ultimo; }
    QByteArray ultimaLeitura() const { return m_leitura; }

    // ---- the queue ----
    QStringList fila() const { return m_fila; }
    // Takes the next code from the queue as the last code read; false when it is empty.
    bool lerFila();
    void apagarFila() { m_fila.clear(); }

signals:
    // A code read (with the queue in use, it went into the queue).
    void lecodigo();

private:
    void chegou();
    void examina();
    QByteArray terminador() const;

    std::unique_ptr<QSerialPort> m_porta;
    QTimer m_intervalo;
    QByteArray m_recebido;
    QByteArray m_leitura;
    QString m_ultimo;
    QStringList m_fila;
};

// The stored texts of the reader's settings (PARAM2) as positions of the device's lists, for
// the sale screen and the reader's test form alike: nothing when a text is none of them.
// Handshaking and parity are compared trimmed and in capitals, stop bits trimmed ("1,5").
std::optional<DispositivoSerial::HandShake> handshakeleitor(const QString &texto);
std::optional<DispositivoSerial::Paridade> paridadeleitor(const QString &texto);
std::optional<DispositivoSerial::Parada> paradaleitor(const QString &texto);
