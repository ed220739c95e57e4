#include "dispositivoserial.h"

#include <QStringList>

namespace {

const QStringList paridades = {"N", "O", "E", "M", "S"};
const QStringList paradas = {"1", "1,5", "2"};
const QStringList handshakes = {"NENHUM", "XON/XOFF", "RTS/CTS", "DTR/DSR"};

} // namespace

void DispositivoSerial::setHandShake(HandShake h)
{
    m_handshake = h;
    m_hardflow = h == HandShake::RtsCts;
    m_softflow = h == HandShake::XonXoff;
}

void DispositivoSerial::setHardFlow(bool ligado)
{
    if (ligado)
        setHandShake(HandShake::RtsCts);
    else if (m_hardflow)
        setHandShake(HandShake::Nenhum);
}

void DispositivoSerial::setSoftFlow(bool ligado)
{
    if (ligado)
        setHandShake(HandShake::XonXoff);
    else if (m_softflow)
        setHandShake(HandShake::Nenhum);
}

QString DispositivoSerial::ParamsString() const
{
    return QStringLiteral("BAUD=%1 DATA=%2 PARITY=%3 STOP=%4 HANDSHAKE=%5")
        .arg(baud)
        .arg(data)
        .arg(paridades.at(int(parity)), paradas.at(int(stop)), handshakes.at(int(m_handshake)));
}

void DispositivoSerial::setParamsString(const QString &texto)
{
    for (const QString &par : texto.split(' ', Qt::SkipEmptyParts)) {
        const QString chave = par.section('=', 0, 0).trimmed().toUpper();
        const QString valor = par.section('=', 1).trimmed().toUpper();
        bool ok = false;
        if (chave == QLatin1String("BAUD")) {
            const int n = valor.toInt(&ok);
            if (ok && n > 0) baud = n;
        } else if (chave == QLatin1String("DATA")) {
            const int n = valor.toInt(&ok);
            if (ok && n >= 5 && n <= 8) data = n;
        } else if (chave == QLatin1String("PARITY")) {
            if (const int i = paridades.indexOf(valor); i >= 0) parity = Paridade(i);
        } else if (chave == QLatin1String("STOP")) {
            if (const int i = paradas.indexOf(valor); i >= 0) stop = Parada(i);
        } else if (chave == QLatin1String("HANDSHAKE")) {
            if (const int i = handshakes.indexOf(valor); i >= 0) setHandShake(HandShake(i));
        }
    }
}

ParametrosSerial DispositivoSerial::parametros() const
{
    static const QSerialPort::Parity qparidade[] = {
        QSerialPort::NoParity, QSerialPort::OddParity, QSerialPort::EvenParity,
        QSerialPort::MarkParity, QSerialPort::SpaceParity};
    static const QSerialPort::StopBits qparada[] = {
        QSerialPort::OneStop, QSerialPort::OneAndHalfStop, QSerialPort::TwoStop};
    ParametrosSerial p;
    p.velocidade = baud;
    p.dados = QSerialPort::DataBits(data);
    p.paridade = qparidade[int(parity)];
    p.parada = qparada[int(stop)];
    if (m_hardflow)
        p.fluxo = QSerialPort::HardwareControl;
    else if (m_softflow)
        p.fluxo = QSerialPort::SoftwareControl;
    p.dtr = m_handshake == HandShake::DtrDsr;
    return p;
}

std::unique_ptr<QSerialPort> DispositivoSerial::abre(const QString &caminho) const
{
    return abreserial(caminho, parametros());
}
