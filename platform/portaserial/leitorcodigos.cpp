/*
 * Cuts the byte stream of a serial barcode reader into codes and announces each with a signal.
 * chegou appends what the port delivers to m_recebido and has examina look at it at once, or
 * through the m_intervalo timer when intervalo is above 0. examina splits off the finished codes
 * and, when a suffix is set, leaves an unfinished tail for the next look. With the queue in use,
 * m_ultimo changes only through lerFila.
 */
#include "leitorcodigos.h"

#include <QSerialPort>

LeitorCodigos::LeitorCodigos(QObject *parent)
    : QObject(parent)
{
    m_intervalo.setSingleShot(true);
    connect(&m_intervalo, &QTimer::timeout, this, &LeitorCodigos::examina);
}

LeitorCodigos::~LeitorCodigos() = default;

bool LeitorCodigos::ativo() const
{
    return m_porta && m_porta->isOpen();
}

void LeitorCodigos::ativar()
{
    // An open port is left as it is, so changed line settings need desativar first.
    if (ativo()) return;
    const QString dispositivo = localiza ? localiza(Device.Porta) : Device.Porta;
    if (dispositivo.isEmpty()) throw ErroDispositivo("Porta não configurada: " + Device.Porta);
    m_porta = Device.abre(dispositivo);
    m_recebido.clear();
    connect(m_porta.get(), &QSerialPort::readyRead, this, &LeitorCodigos::chegou);
}

void LeitorCodigos::desativar()
{
    m_intervalo.stop();
    if (!m_porta) return;
    m_porta->close();
    m_porta.reset();
    m_recebido.clear();
}

bool LeitorCodigos::lerFila()
{
    if (m_fila.isEmpty()) return false;
    m_ultimo = m_fila.takeFirst();
    return true;
}

QByteArray LeitorCodigos::terminador() const
{
    QByteArray t;
    // "#13#10": each "#n" is the character of that code; anything else stands for itself.
    const QStringList partes = sufixo.split('#', Qt::SkipEmptyParts);
    if (!sufixo.startsWith('#')) return sufixo.toLatin1();
    for (const QString &p : partes) {
        bool ok = false;
        const int c = p.toInt(&ok);
        // Parts that are not a number from 0 to 255 are skipped; if none is left, the reader
        // counts as having no suffix.
        if (ok && c >= 0 && c < 256) t += char(c);
    }
    return t;
}

void LeitorCodigos::chegou()
{
    // The port tells nothing more while this runs: what arrives while the owner handles a code
    // (waiting on something of its own) is read once the handling returns.
    do {
        m_recebido += m_porta->readAll();
        if (intervalo > 0) {
            // A running timer is not restarted: with intervalo at 100, bytes that come at 0 ms and
            // 60 ms are both looked at about 100 ms after the first.
            if (!m_intervalo.isActive()) m_intervalo.start(intervalo);
            return;
        }
        examina();
    } while (m_porta && m_porta->bytesAvailable() > 0);
}

void LeitorCodigos::examina()
{
    if (m_recebido.isEmpty()) return;
    const QByteArray fim = terminador();
    QStringList codigos;
    if (fim.isEmpty()) {
        // without a suffix, what arrived by this look is one code
        m_leitura = m_recebido;
        codigos << QString::fromLatin1(m_recebido);
        m_recebido.clear();
    }
    // With suffix "#13" excluded and "789 CR LF 456 CR" received, the first pass gives "789"; the
    // second cuts "LF 456" and drops the line feed, which gives "456".
    for (qsizetype i; !fim.isEmpty() && (i = m_recebido.indexOf(fim)) >= 0;) {
        m_leitura = m_recebido.left(i + fim.size());
        QByteArray codigo = excluisufixo ? m_recebido.left(i) : m_leitura;
        m_recebido.remove(0, i + fim.size());
        // A reader set to CR+LF sends the line feed ahead of the next code.
        while (codigo.startsWith('\n'))
            codigo.remove(0, 1);
        codigos << QString::fromLatin1(codigo);
    }
    // The signals go out only after m_recebido has been cut, so a slot that lets more bytes in
    // does not find the same code again.
    for (const QString &c : codigos) {
        if (usarfila)
            m_fila << c;
        else
            m_ultimo = c;
        emit lecodigo();
    }
}

std::optional<DispositivoSerial::HandShake> handshakeleitor(const QString &texto)
{
    // The index is cast to HandShake, so the order must follow that enum.
    static const QStringList nomes = {"NENHUM", "XON/XOFF", "RTS/CTS", "DTR/DSR"};
    const int i = nomes.indexOf(texto.trimmed().toUpper());
    if (i < 0) return std::nullopt;
    return DispositivoSerial::HandShake(i);
}

std::optional<DispositivoSerial::Paridade> paridadeleitor(const QString &texto)
{
    static const QStringList nomes = {"NONE", "ODD", "EVEN", "MARK", "SPACE"};
    const int i = nomes.indexOf(texto.trimmed().toUpper());
    if (i < 0) return std::nullopt;
    return DispositivoSerial::Paridade(i);
}

std::optional<DispositivoSerial::Parada> paradaleitor(const QString &texto)
{
    static const QStringList nomes = {"1", "1,5", "2"};
    const int i = nomes.indexOf(texto.trimmed());
    if (i < 0) return std::nullopt;
    return DispositivoSerial::Parada(i);
}
