#include "bibliotecaimpressora.h"

#include "saidaimpressora.h"

#include <memory>

namespace {

// ESC ! n: the print mode, one bit per attribute.
constexpr unsigned char letrab = 0x01;       // font B, the condensed letter
constexpr unsigned char enfatizada = 0x08;   // emphasized
constexpr unsigned char larguradupla = 0x20; // expanded
constexpr unsigned char sublinhada = 0x80;   // underlined

QByteArray modoimpressao(unsigned char bits)
{
    QByteArray comando("\x1b!", 2);
    comando += char(bits);
    return comando;
}

// The one port of the process, as the maker's library kept it.
struct Porta
{
    int modelo = 8;
    QString destino;
    DestinoImpressora alvo;
    std::shared_ptr<SaidaImpressora> saida;
    bool aberta = false;

    void solta()
    {
        saida.reset();
        aberta = false;
        destino.clear();
    }

    int envia(const QByteArray &bytes)
    {
        if (!aberta) return 0;
        // The send is waited for while the screen goes on, where another may start one: this
        // one keeps its output, whatever the other does to the port.
        const bool entrega = alvo.tipo != DestinoImpressora::Tipo::Arquivo;
        std::shared_ptr<SaidaImpressora> s;
        try {
            if (!saida) saida = abresaida(alvo);
            s = saida;
            s->escreve(bytes);
            // A serial port and a print queue hand the bytes over only when let go.
            if (entrega) {
                if (saida == s) saida.reset();
                s->fecha();
            }
        } catch (...) {
            if (!saida || saida == s) solta();
            throw;
        }
        return 1;
    }
};

Porta &porta()
{
    static Porta p;
    return p;
}

} // namespace

void ConfiguraModeloImpressora(int modelo)
{
    porta().modelo = modelo;
}

int IniciaPorta(const QString &destino)
{
    Porta &p = porta();
    const QString texto = destino.trimmed();
    if (p.aberta && texto == p.destino) return 1;
    FechaPorta();
    const DestinoImpressora alvo = destinoimpressora(texto);
    if (alvo.alvo.isEmpty()) return 0;
    try {
        p.saida = abresaida(alvo);
    } catch (const std::exception &) {
        p.solta();
        return 0;
    }
    p.alvo = alvo;
    p.destino = texto;
    p.aberta = true;
    return 1;
}

int FechaPorta()
{
    Porta &p = porta();
    if (!p.aberta) return 0;
    try {
        if (p.saida) p.saida->fecha();
    } catch (const std::exception &) {
        // The port goes all the same: whatever was still waiting is lost with the device.
    }
    p.solta();
    return 1;
}

int ComandoTX(const QByteArray &comando, int tamanho)
{
    return porta().envia(comando.left(qMax(0, tamanho)));
}

int FormataTX(
    const QString &texto, int tipoletra, int italico, int sublinhado, int expandido, int enfatizado)
{
    Q_UNUSED(italico) // ESC/POS printers have no italic letter
    unsigned char bits = 0;
    if (tipoletra == 1) bits |= letrab;
    if (enfatizado) bits |= enfatizada;
    if (expandido) bits |= larguradupla;
    if (sublinhado) bits |= sublinhada;
    return porta().envia(modoimpressao(bits) + textoimpressora(texto) + modoimpressao(0));
}

int modeloimpressora()
{
    return porta().modelo;
}

QString portaimpressora()
{
    return porta().destino;
}
