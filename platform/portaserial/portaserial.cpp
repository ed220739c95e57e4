/*
 * Reads the textual settings of a serial line and opens a Qt port with them. lemodoserial strips a
 * leading port name, picks the key form or the comma form by the presence of "=", and fills one
 * ParametrosSerial through small helpers that each check one value. One refused value makes the
 * whole text fail, so a half-filled result does not reach the caller. abreserial opens the device
 * first, then has aplicaparametros set it up, and returns an open, configured port or throws.
 */
#include "portaserial.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// The MODE command's two-digit rates, still found in old settings rows ("96,n,8,1").
qint32 velocidade(const QString &texto, bool *ok)
{
    static const QMap<QString, qint32> curtas = {{"11", 110},  {"15", 150},  {"30", 300},
                                                 {"60", 600},  {"12", 1200}, {"24", 2400},
                                                 {"48", 4800}, {"96", 9600}, {"19", 19200}};
    // The table is tried before the plain number, so "96" is 9600 baud and "11" is 110, while
    // "1200" is not in it and is read as it stands.
    if (curtas.contains(texto)) {
        *ok = true;
        return curtas.value(texto);
    }
    const qint32 v = texto.toInt(ok);
    *ok = *ok && v > 0;
    return v;
}

bool paridade(const QString &texto, ParametrosSerial &p)
{
    static const QMap<QString, QSerialPort::Parity> tabela = {{"N", QSerialPort::NoParity},
                                                              {"E", QSerialPort::EvenParity},
                                                              {"O", QSerialPort::OddParity},
                                                              {"M", QSerialPort::MarkParity},
                                                              {"S", QSerialPort::SpaceParity}};
    const QString t = texto.toUpper();
    if (!tabela.contains(t)) return false;
    p.paridade = tabela.value(t);
    return true;
}

bool dados(const QString &texto, ParametrosSerial &p)
{
    bool ok = false;
    const int n = texto.toInt(&ok);
    if (!ok || n < 5 || n > 8) return false;
    // The DataBits constants equal the number of bits, so the range check above is what makes this
    // cast valid.
    p.dados = QSerialPort::DataBits(n);
    return true;
}

bool parada(const QString &texto, ParametrosSerial &p)
{
    // The spelling "1,5" can only come from the key form, since the comma form has already split
    // its text at that character.
    const QString t = QString(texto).replace(',', '.');
    if (t == "1")
        p.parada = QSerialPort::OneStop;
    else if (t == "1.5")
        p.parada = QSerialPort::OneAndHalfStop;
    else if (t == "2")
        p.parada = QSerialPort::TwoStop;
    else
        return false;
    return true;
}

bool ligado(const QString &valor, bool *resultado)
{
    const QString v = valor.toLower();
    // A refused word leaves *resultado untouched; the "dtr" key relies on this when its value is
    // "hs".
    if (v != "on" && v != "off") return false;
    *resultado = v == "on";
    return true;
}

// "baud=9600 parity=N data=8 stop=1 xon=off octs=off dtr=on rts=on"
bool lechaves(const QString &texto, ParametrosSerial &p)
{
    const QStringList partes = texto.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
    for (const QString &parte : partes) {
        const int igual = parte.indexOf('=');
        // Refuses a part without "=" (-1) and one with nothing before it (0); "baud = 9600" fails
        // too, as the blanks split it into three parts.
        if (igual <= 0) return false;
        const QString chave = parte.left(igual).toLower();
        const QString valor = parte.mid(igual + 1);
        bool ok = true;
        bool sim = false;
        if (chave == "baud")
            p.velocidade = velocidade(valor, &ok);
        else if (chave == "parity")
            ok = paridade(valor, p);
        else if (chave == "data")
            ok = dados(valor, p);
        else if (chave == "stop")
            ok = parada(valor, p);
        else if (chave == "xon") {
            ok = ligado(valor, &sim);
            // Only "on" picks a flow, so "xon=off" does not undo an earlier "octs=on"; of two
            // flows switched on, the later one wins.
            if (sim) p.fluxo = QSerialPort::SoftwareControl;
        } else if (chave == "octs") {
            ok = ligado(valor, &sim);
            if (sim) p.fluxo = QSerialPort::HardwareControl;
        } else if (chave == "dtr") {
            ok = ligado(valor, &p.dtr) || valor.toLower() == "hs";
        } else if (chave == "rts") {
            const QString v = valor.toLower();
            if (v == "hs" || v == "tg")
                p.fluxo = QSerialPort::HardwareControl;
            else
                ok = ligado(valor, &p.rts);
        } else if (chave == "to" || chave == "odsr" || chave == "idsr") {
            // These keys must say on or off, but their value changes nothing in the result.
            ok = ligado(valor, &sim);
        } else {
            ok = false;
        }
        if (!ok) return false;
    }
    return true;
}

// "9600,n,8,1[,x|p]"
bool levirgulas(const QString &texto, ParametrosSerial &p)
{
    const QStringList partes = texto.split(',');
    if (partes.size() > 5) return false;
    bool ok = true;
    const QString baud = partes.value(0).trimmed();
    // An empty rate keeps 9600, while an empty parity, data or stop field is refused: ",n,8,1" is
    // read, "9600,,8,1" is not.
    if (!baud.isEmpty()) p.velocidade = velocidade(baud, &ok);
    if (!ok) return false;
    if (partes.size() > 1 && !paridade(partes[1].trimmed(), p)) return false;
    if (partes.size() > 2 && !dados(partes[2].trimmed(), p)) return false;
    if (partes.size() > 3 && !parada(partes[3].trimmed(), p)) return false;
    if (partes.size() > 4) {
        const QString f = partes[4].trimmed().toLower();
        if (f == "x")
            p.fluxo = QSerialPort::SoftwareControl;
        else if (f == "p")
            p.fluxo = QSerialPort::HardwareControl;
        else if (!f.isEmpty())
            return false;
    }
    return true;
}

} // namespace

std::optional<ParametrosSerial> lemodoserial(const QString &texto)
{
    QString t = texto.trimmed();
    // A port name in front ("COM1:9600,n,8,1") names nothing the settings need.
    const int doispontos = t.indexOf(':');
    // A colon counts as the end of a port name only if no "=" or "," comes before it.
    // "COM1:96,e,7,2" becomes "96,e,7,2": 9600 baud, even parity, 7 data bits, 2 stop bits.
    if (doispontos >= 0 && !t.left(doispontos).contains('=') && !t.left(doispontos).contains(','))
        t = t.mid(doispontos + 1).trimmed();
    ParametrosSerial p;
    // Empty text, or a port name alone such as "COM1:", means the defaults and not an error.
    if (t.isEmpty()) return p;
    const bool ok = t.contains('=') ? lechaves(t, p) : levirgulas(t, p);
    if (!ok) return std::nullopt;
    return p;
}

bool aplicaparametros(QSerialPort &porta, const ParametrosSerial &p)
{
    // The chain stops at the first refusal, and the settings made before it stay on the port.
    bool ok = porta.setBaudRate(p.velocidade) && porta.setDataBits(p.dados) &&
              porta.setParity(p.paridade) && porta.setStopBits(p.parada) &&
              porta.setFlowControl(p.fluxo);
    // Pseudo-terminals and some USB adapters have no modem lines; a line they cannot raise
    // does not make the port unusable.
    if (ok && p.dtr) porta.setDataTerminalReady(true);
    // Under hardware flow control the driver runs RTS itself, so it is not raised by hand.
    if (ok && p.rts && p.fluxo != QSerialPort::HardwareControl) porta.setRequestToSend(true);
    return ok;
}

std::unique_ptr<QSerialPort> abreserial(const QString &dispositivo, const ParametrosSerial &p)
{
    auto porta = std::make_unique<QSerialPort>();
    porta->setPortName(dispositivo);
    if (!porta->open(QIODevice::ReadWrite))
        throw ErroDispositivo(porta->errorString(), int(porta->error()));
    if (!aplicaparametros(*porta, p)) {
        // The error is copied before close(), so that closing cannot replace it.
        const ErroDispositivo e(porta->errorString(), int(porta->error()));
        porta->close();
        throw e;
    }
    return porta;
}
