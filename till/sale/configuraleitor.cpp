// The sale screen's serial barcode reader, set up from the operator's device settings.
#include "ubalcora1.h"

#include "configuracao.h"
#include "core/mensagens.h"
#include "core/ugeral.h"
#include "platform/portaserial/leitorcodigos.h"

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
    const QString porta = ajuste("portaleitor");
    if (porta.isEmpty() || porta == QLatin1String("NULO")) return;
    if (leitorserial->ativo()) {
        leitorserial->desativar();
        return;
    }
    // Each group reports its own failure and the next goes on with what the reader has.
    DispositivoSerial &d = leitorserial->Device;
    try {
        d.Porta = parametro(p2, QStringLiteral("portaleitor")).trimmed();
        leitorserial->usarfila = false;
        d.baud = numero(parametro(p2, QStringLiteral("velocidadeleitor")));
        d.data = numero(parametro(p2, QStringLiteral("databitsleitor")));
        leitorserial->excluisufixo = true;
    } catch (const std::exception &) {
        aviso(QStringLiteral("Erro no leitor de codigos de barras (Baud/Data)"));
    }
    // The reader opens with the handshake the operator chose. On this device the two flows
    // are the handshakes' own (RTS/CTS the hardware flow, XON/XOFF the software one):
    // switching them on as well would put every reader on one of them, whatever the choice,
    // and a reader that drives no CTS line would never deliver a code.
    if (const auto h = handshakeleitor(parametro(p2, QStringLiteral("controleleitor"))))
        d.setHandShake(*h);
    if (const auto p = paridadeleitor(parametro(p2, QStringLiteral("paridadeleitor"))))
        d.parity = *p;
    if (const auto s = paradaleitor(parametro(p2, QStringLiteral("stopbitsleitor")))) d.stop = *s;
    try {
        leitorserial->ativar();
    } catch (const std::exception &) {
        aviso(QStringLiteral("Erro no leitor de codigos de barras (Ativação)"));
    }
    if (!leitorserial->ativo())
        aviso(QStringLiteral("Não consegui abrir o leitor de códigos de barras"));
}
