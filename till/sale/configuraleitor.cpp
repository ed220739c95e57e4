// The sale screen's serial barcode reader, set up from the operator's device settings.
#include "ubalcora1.h"

#include "configuracao.h"
#include "core/mensagens.h"
#include "core/ugeral.h"
#include "leitorcodigos.h"

#include <stdexcept>

namespace {

int numero(const QString &texto)
{
    bool ok = false;
    const int n = texto.trimmed().toInt(&ok);
    if (!ok) throw std::invalid_argument(texto.toStdString());
    return n;
}

} // namespace

void Tfbalcora1::configuraleitor()
{
    const Dataset &p2 = geral->clientparam2;
    const auto ajuste = [&](const char *campo) {
        return parametro(p2, QLatin1String(campo)).trimmed().toUpper();
    };
    // 1
    const QString porta = ajuste("portaleitor");
    if (porta.isEmpty() || porta == QLatin1String("NULO")) return;
    // 2
    if (leitorserial->ativo()) {
        leitorserial->desativar();
        return;
    }
    // 3: each group reports its own failure and the next goes on with what the reader has.
    try {
        leitorserial->porta = parametro(p2, QStringLiteral("portaleitor")).trimmed();
        leitorserial->baud = numero(parametro(p2, QStringLiteral("velocidadeleitor")));
        leitorserial->databits = numero(parametro(p2, QStringLiteral("databitsleitor")));
        leitorserial->excluisufixo = true;
    } catch (const std::exception &) {
        aviso(QStringLiteral("Erro no leitor de codigos de barras (Baud/Data)"));
    }
    try {
        const QString controle = ajuste("controleleitor");
        if (controle == QLatin1String("NENHUM"))
            leitorserial->handshake = LeitorCodigos::Handshake::Nenhum;
        else if (controle == QLatin1String("XON/XOFF"))
            leitorserial->handshake = LeitorCodigos::Handshake::XonXoff;
        else if (controle == QLatin1String("RTS/CTS"))
            leitorserial->handshake = LeitorCodigos::Handshake::RtsCts;
        else if (controle == QLatin1String("DTR/DSR"))
            leitorserial->handshake = LeitorCodigos::Handshake::DtrDsr;
    } catch (const std::exception &) {
        aviso(QStringLiteral("Erro no leitor de codigos de barras (HandShake)"));
    }
    try {
        leitorserial->hardflow = true;
        leitorserial->softflow = true;
        const QString paridade = ajuste("paridadeleitor");
        if (paridade == QLatin1String("NONE"))
            leitorserial->paridade = QSerialPort::NoParity;
        else if (paridade == QLatin1String("ODD"))
            leitorserial->paridade = QSerialPort::OddParity;
        else if (paridade == QLatin1String("EVEN"))
            leitorserial->paridade = QSerialPort::EvenParity;
        else if (paridade == QLatin1String("MARK"))
            leitorserial->paridade = QSerialPort::MarkParity;
        else if (paridade == QLatin1String("SPACE"))
            leitorserial->paridade = QSerialPort::SpaceParity;
    } catch (const std::exception &) {
        aviso(QStringLiteral("Erro no leitor de codigos de barras (Paridade)"));
    }
    try {
        const QString parada = ajuste("stopbitsleitor");
        if (parada == QLatin1String("1"))
            leitorserial->stopbits = QSerialPort::OneStop;
        else if (parada == QLatin1String("1,5"))
            leitorserial->stopbits = QSerialPort::OneAndHalfStop;
        else if (parada == QLatin1String("2"))
            leitorserial->stopbits = QSerialPort::TwoStop;
    } catch (const std::exception &) {
        aviso(QStringLiteral("Erro no leitor de codigos de barras (Stopbits)"));
    }
    // 4
    try {
        leitorserial->ativar();
    } catch (const std::exception &) {
        aviso(QStringLiteral("Erro no leitor de codigos de barras (Ativação)"));
    }
    // 5
    if (!leitorserial->ativo())
        aviso(QStringLiteral("Não consegui abrir o leitor de códigos de barras"));
}
