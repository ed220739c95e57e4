/*
 * Polls a serial scale for its weight and turns the answer into grams or a state code. LePeso
 * sends ENQ and arms the single-shot timer m_espera, chegou gathers the bytes, analisa judges each
 * candidate frame, and termina closes the reading on a good frame or on time-out. The running
 * timer is what marks a reading as open: bytes that arrive while it is stopped are thrown away.
 */
#include "balancaserial.h"

#include <QSerialPort>
#include <algorithm>

namespace {

constexpr char ENQ = 0x05;
constexpr char STX = 0x02;
constexpr char ETX = 0x03;

} // namespace

BalancaSerial::BalancaSerial(QObject *parent)
    : QObject(parent)
{
    Device.baud = 9600;
    m_espera.setSingleShot(true);
    connect(&m_espera, &QTimer::timeout, this, [this] { termina(SemResposta); });
}

BalancaSerial::~BalancaSerial() = default;

QStringList BalancaSerial::modelos()
{
    QStringList l{QStringLiteral("Nenhuma")};
    for (int i = 1; i < 40; ++i)
        l << QStringLiteral("Protocolo ENQ/STX %1").arg(i, 2, 10, QChar('0'));
    return l;
}

bool BalancaSerial::Ativo() const
{
    return m_porta && m_porta->isOpen();
}

void BalancaSerial::Ativar()
{
    // Closing first means that a failed activation leaves the scale inactive, even if it was open
    // before.
    Desativar();
    if (Modelo <= 0) throw ErroDispositivo(QStringLiteral("Modelo de balança não definido"));
    const QString caminho = localiza ? localiza(Device.Porta) : Device.Porta;
    if (caminho.isEmpty()) throw ErroDispositivo("Porta não configurada: " + Device.Porta);
    m_porta = Device.abre(caminho);
    connect(m_porta.get(), &QSerialPort::readyRead, this, &BalancaSerial::chegou);
}

void BalancaSerial::Desativar()
{
    m_espera.stop();
    m_resposta.clear();
    m_porta.reset();
}

void BalancaSerial::LePeso(int timeoutMs)
{
    // Without an open port the signal is emitted inside this call, so the caller must already be
    // connected.
    if (!Ativo()) {
        m_ultimo = SemResposta;
        emit lePeso(SemResposta, {});
        return;
    }
    // what came after the last reading ended is not an answer to this one
    m_porta->readAll();
    m_resposta.clear();
    m_analisado = 0;
    m_porta->write(QByteArray(1, ENQ));
    m_porta->flush();
    m_espera.start(timeoutMs);
}

void BalancaSerial::chegou()
{
    const QByteArray lido = m_porta->readAll();
    if (!m_espera.isActive()) return;
    m_resposta += lido;
    // the frame is the last STX before an ETX: noise ahead of it does not count
    for (qsizetype fim; (fim = m_resposta.indexOf(ETX, m_analisado)) >= 0;) {
        if (analisa(fim)) return;
        m_analisado = fim + 1;
    }
}

bool BalancaSerial::analisa(qsizetype fim)
{
    const qsizetype inicio = m_resposta.lastIndexOf(STX, fim);
    // An STX before m_analisado belongs to a frame already refused. In "lixo ETX STX 00250 ETX"
    // the ETX at 4 finds no STX (-1) and m_analisado becomes 5; the ETX at 11 finds the STX at 5,
    // which gives 250.
    if (inicio < m_analisado) return false;
    const QByteArray corpo = m_resposta.mid(inicio + 1, fim - inicio - 1);
    if (corpo == "IIIII")
        termina(Instavel);
    else if (corpo == "NNNNN")
        termina(Negativo);
    else if (corpo == "SSSSS")
        termina(Sobrepeso);
    else if (corpo.size() == 5 &&
             std::all_of(corpo.begin(), corpo.end(), [](char c) { return c >= '0' && c <= '9'; }))
        termina(corpo.toInt());
    // anything else is not a frame: the reading waits for a good one until its time is up
    else
        return false;
    return true;
}

void BalancaSerial::termina(int resultado)
{
    // Stopped before the signal, so that a slot can start the next reading without losing its
    // timer.
    m_espera.stop();
    m_ultimo = resultado;
    emit lePeso(resultado, m_resposta);
}

QString respostalegivel(const QByteArray &resposta)
{
    QString s;
    for (const char ch : resposta) {
        // Unsigned, so that byte 0xC7 prints as 199 and not as a negative number.
        const uchar c = uchar(ch);
        const bool proprio = c == ' ' || c == '!' || (c >= '#' && c <= '&') ||
                             (c >= '(' && c <= '_') || (c >= 'a' && c <= '~');
        s += proprio ? QString(QChar(c)) + ' ' : '#' + QString::number(c) + ' ';
    }
    return s;
}
