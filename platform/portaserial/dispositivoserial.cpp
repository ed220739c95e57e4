/*
 * Holds one serial device's settings and converts them between separate fields, the mode-string
 * text and the ParametrosSerial that opens a port. The enum values serve as indexes into the
 * tables here, so a change in an enum's order must be made in its tables too. The handshake and
 * the two flow flags stay in agreement because setHandShake is the one method that writes them.
 */
#include "dispositivoserial.h"

#include <QStringList>

namespace {

const QStringList paridades = {"N", "O", "E", "M", "S"};
const QStringList paradas = {"1", "1.5", "2"};

} // namespace

void DispositivoSerial::setHandShake(HandShake h)
{
    m_handshake = h;
    m_hardflow = h == HandShake::RtsCts;
    m_softflow = h == HandShake::XonXoff;
}

// Switching on replaces whatever handshake was set; switching off acts only when this flow is the
// current one, so XON/XOFF or DTR/DSR survives it.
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
    static const char *fluxos[] = {"", " xon=on", " octs=on rts=hs", " dtr=on"};
    return QStringLiteral("baud=%1 parity=%2 data=%3 stop=%4%5")
        .arg(baud)
        .arg(paridades.at(int(parity)))
        .arg(data)
        .arg(paradas.at(int(stop)))
        .arg(QLatin1String(fluxos[int(m_handshake)]));
}

void DispositivoSerial::setParamsString(const QString &texto)
{
    const auto p = lemodoserial(texto);
    if (!p) return;
    // Keys left out of a readable text come back as defaults, not as the present values:
    // "baud=4800" also resets parity to N, data to 8, stop to 1 and the handshake to none.
    baud = p->velocidade;
    data = int(p->dados);
    static const QSerialPort::Parity qparidade[] = {QSerialPort::NoParity,
                                                    QSerialPort::OddParity,
                                                    QSerialPort::EvenParity,
                                                    QSerialPort::MarkParity,
                                                    QSerialPort::SpaceParity};
    for (int i = 0; i < 5; ++i)
        if (qparidade[i] == p->paridade) parity = Paridade(i);
    stop = p->parada == QSerialPort::OneAndHalfStop ? Parada::s1eMeio
           : p->parada == QSerialPort::TwoStop      ? Parada::s2
                                                    : Parada::s1;
    if (p->fluxo == QSerialPort::HardwareControl)
        setHandShake(HandShake::RtsCts);
    else if (p->fluxo == QSerialPort::SoftwareControl)
        setHandShake(HandShake::XonXoff);
    else
        setHandShake(p->dtr ? HandShake::DtrDsr : HandShake::Nenhum);
}

ParametrosSerial DispositivoSerial::parametros() const
{
    // Qt does not number its parity and stop-bit constants in the order of the enums, hence tables
    // instead of a cast.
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
