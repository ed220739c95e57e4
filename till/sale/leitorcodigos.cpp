#include "leitorcodigos.h"

#include "core/dispositivos.h"
#include "platform/portaserial/portaserial.h"

LeitorCodigos::LeitorCodigos(QObject *parent)
    : QObject(parent)
{}

LeitorCodigos::~LeitorCodigos() = default;

bool LeitorCodigos::ativo() const
{
    return m_porta && m_porta->isOpen();
}

void LeitorCodigos::ativar()
{
    if (ativo()) return;
    // A port of the table may carry its own settings after a comma: the reader's own
    // settings are the ones that count.
    const QString dispositivo = portadispositivo(porta).section(',', 0, 0).trimmed();
    if (dispositivo.isEmpty()) throw ErroDispositivo("Porta não configurada: " + porta);
    ParametrosSerial p;
    p.velocidade = baud;
    p.dados = QSerialPort::DataBits(databits);
    p.paridade = paridade;
    p.parada = stopbits;
    // The line has one flow control: the hardware handshake wins over the software one.
    if (hardflow || handshake == Handshake::RtsCts)
        p.fluxo = QSerialPort::HardwareControl;
    else if (softflow || handshake == Handshake::XonXoff)
        p.fluxo = QSerialPort::SoftwareControl;
    p.dtr = handshake == Handshake::DtrDsr;
    m_porta = abreserial(dispositivo, p);
    m_recebido.clear();
    connect(m_porta.get(), &QSerialPort::readyRead, this, &LeitorCodigos::chegou);
}

void LeitorCodigos::desativar()
{
    if (!m_porta) return;
    m_porta->close();
    m_porta.reset();
    m_recebido.clear();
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
        if (ok && c >= 0 && c < 256) t += char(c);
    }
    return t;
}

void LeitorCodigos::chegou()
{
    m_recebido += m_porta->readAll();
    const QByteArray fim = terminador().isEmpty() ? QByteArray("\r") : terminador();
    QStringList codigos;
    for (qsizetype i; (i = m_recebido.indexOf(fim)) >= 0;) {
        QByteArray codigo = excluisufixo ? m_recebido.left(i) : m_recebido.left(i + fim.size());
        m_recebido.remove(0, i + fim.size());
        // A reader set to CR+LF sends the line feed ahead of the next code.
        while (codigo.startsWith('\n'))
            codigo.remove(0, 1);
        codigos << QString::fromLatin1(codigo);
    }
    for (const QString &c : codigos) {
        m_ultimo = c;
        emit lecodigo();
    }
}
