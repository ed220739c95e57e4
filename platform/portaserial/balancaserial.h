#pragma once

#include "dispositivoserial.h"

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

class QSerialPort;

// A weighing scale on a serial port. Every model of the list speaks the common protocol: the
// till sends ENQ and the scale answers STX, five digits of grams, ETX, or five letters for a
// state ("IIIII" unstable, "NNNNN" negative, "SSSSS" over its load). The list keeps one entry
// per position the stores' PESO.INI files may hold; position 0 is no scale.
class BalancaSerial : public QObject
{
    Q_OBJECT

public:
    // The states a reading ends in, as UltimoPesoLido gives them when no weight came.
    static constexpr int SemResposta = 0;
    static constexpr int Instavel = -1;
    static constexpr int Negativo = -2;
    static constexpr int Sobrepeso = -10;

    explicit BalancaSerial(QObject *parent = nullptr);
    ~BalancaSerial() override;

    static QStringList modelos();

    int Modelo = 0;
    DispositivoSerial Device;
    // Where the port name goes on this machine (the owner's port table); the name itself when
    // not set.
    std::function<QString(const QString &)> localiza;

    bool Ativo() const;
    // Opens the port. Raises ErroDispositivo when there is no model or the port cannot be opened.
    void Ativar();
    void Desativar();

    // Asks for a weight and waits for the answer at most `timeoutMs` without holding the
    // caller: the answer comes through lePeso. A reading still running is dropped.
    void LePeso(int timeoutMs);
    // The last weight in grams, or the state (SemResposta, Instavel...) when none came.
    int UltimoPesoLido() const { return m_ultimo; }
    QByteArray UltimaResposta() const { return m_resposta; }

signals:
    // One reading done: the grams (0 or below when there is no weight) and the raw answer.
    void lePeso(int gramas, const QByteArray &resposta);

private:
    void chegou();
    // True when the frame that ends at `fim` closed the reading.
    bool analisa(qsizetype fim);
    void termina(int resultado);

    std::unique_ptr<QSerialPort> m_porta;
    QTimer m_espera;
    QByteArray m_resposta;
    qsizetype m_analisado = 0;
    int m_ultimo = SemResposta;
};

// A device's answer in readable form: printable characters as themselves followed by a blank,
// anything else (control characters, quotes, the back quote, bytes above "~") as "#", its code
// and a blank.
QString respostalegivel(const QByteArray &resposta);
