#include "rotinasecf.h"

#include "dispositivos.h"
#include "erros.h"
#include "logs.h"
#include "mensagens.h"
#include "parametros.h"
#include "rotinas.h"
#include "saidaimpressora.h"
#include "ugeral.h"

#include <QByteArray>
#include <QThread>
#include <algorithm>

int retornoecf = 0;

namespace {

struct PulsoGaveta
{
    const char *modelo;
    QByteArray bytes;
    const char *erro; // the text of a failure; null: the failure goes on up
    bool pausa = false;
};

// The pulse each drawer model wants; "\r\n" ends the line on the printers that take text.
const PulsoGaveta *pulso(const QString &modelo)
{
    static const PulsoGaveta pulsos[] = {
        {"EPSON NAO FISCAL", QByteArray("\x1bp\x00\x19\xfa\r\n", 7), nullptr},
        {"BEMATECH", QByteArray("\x1bv\x8c\r\n", 5), "Erro ao abrir gaveta (Bematech) "},
        {"BEMATECH 100S", QByteArray("\x1bp\x00\x96\xff", 5), "Erro ao abrir gaveta (Bematech) "},
        {"DARUMA", QByteArray("\x1bp\r\n", 4), "Erro ao abrir gaveta (Daruma) "},
        {"ELGIN", QByteArray("\x1bp\x00\x96\xff", 5), "Erro ao abrir gaveta (Elgin) "},
        {"SWEDA", QByteArray("\x1bp\x00\x96\xff", 5), nullptr, true},
    };
    for (const auto &p : pulsos)
        if (modelo == QLatin1String(p.modelo)) return &p;
    return nullptr;
}

} // namespace

void abregaveta()
{
    retornoecf = 0;
    if (!geral) return;
    const QString modelo =
        parametro(geral->clientparam, QStringLiteral("gaveta")).trimmed().toUpper();
    const QString porta = parametro(geral->clientparam, QStringLiteral("PORTAgaveta")).trimmed();
    const PulsoGaveta *p = pulso(modelo);
    if (!p) return;
    try {
        auto saida = abresaida(destinoimpressora(portadispositivo(porta)));
        // The Sweda drawer misses a pulse sent right after the port opens.
        if (p->pausa) QThread::msleep(100);
        saida->escreve(p->bytes);
        saida->fecha();
        retornoecf = 1;
    } catch (const std::exception &e) {
        // A drawer that does not open must never stop the sale; the models without a message
        // of their own are logged.
        if (p->erro)
            erro(QLatin1String(p->erro) + textoerro(e));
        else
            gravalog("abregaveta: " + textoerro(e));
    }
}

void bloqueiateclado(const QString &flag)
{
    bloqueiaentrada(flag);
}

int imprimegerencial(const QStringList &linhas, const QString &, int copias)
{
    int resultado = 1;
    try {
        const QString impressora =
            geral ? parametro(geral->clientparam2, QStringLiteral("impressoranfce")).trimmed()
                  : QString();
        const QString texto = linhas.join(QStringLiteral("\r\n"));
        for (int i = 0; i < std::max(1, copias) && resultado == 1; ++i)
            if (imprimetexto(false, texto, impressora) != 1) resultado = 0;
    } catch (const std::exception &) {
        resultado = 0;
    }
    bloqueiateclado(QStringLiteral("0"));
    return resultado;
}

void fecharelatorio()
{
    retornoecf = 1;
}

QString indiceformaecf(int, const QString &)
{
    return {};
}
