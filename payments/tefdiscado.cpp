#include "tefdiscado.h"

#include "paths.h"

#include <QFile>

QString tefretorno;
int gerenciadortef = 0;
QString pastagerenciadortef = QStringLiteral("c:\\tef_dial\\");

namespace {

QString pastadogerenciador(int indice)
{
    switch (indice) {
    case 1:
        return QStringLiteral("c:\\tef_disc\\");
    case 2:
        return QStringLiteral("c:\\hipertef\\");
    default:
        return QStringLiteral("c:\\tef_dial\\");
    }
}

bool temtroca(int indice)
{
    const QString pasta = pastadogerenciador(indice);
    return existe(pasta + "REQ\\IntPos.001") || existe(pasta + "RESP\\IntPos.001");
}

void apaga(const QString &arquivo)
{
    if (existe(arquivo)) QFile::remove(caminho(arquivo));
}

} // namespace

void escolhegerenciador(int indice)
{
    gerenciadortef = (indice >= 0 && indice <= 2) ? indice : 0;
}

void pastagerenciador()
{
    pastagerenciadortef = pastadogerenciador(gerenciadortef);
}

void ativagerenciador()
{
    // No manager program answers on this machine.
    tefretorno = QStringLiteral("1");
}

void apagarespostacancelada() {}

void cancelaultimatransacao()
{
    tefretorno = QStringLiteral("0");
}

int gerenciadorpendente()
{
    int achado = 999;
    for (int i = 0; i <= 2; ++i) {
        if (!temtroca(i)) continue;
        if (achado != 999) return 5;
        achado = i;
    }
    return achado;
}

void apagaarquivostef()
{
    for (const char *arquivo : {"REQ\\IntPos.tmp", "REQ\\IntPos.001", "RESP\\IntPos.Sts",
                                "RESP\\IntPos.tmp", "RESP\\IntPos.001"})
        apaga(pastagerenciadortef + QLatin1String(arquivo));
    apaga(QStringLiteral("c:\\duvela\\intpos.tmp"));
}

void limpatef()
{
    for (const char *arquivo : {"REQ\\IntPos.tmp", "REQ\\IntPos.001", "RESP\\IntPos.Sts",
                                "RESP\\IntPos.tmp", "RESP\\IntPos.001"})
        apaga(pastagerenciadortef + QLatin1String(arquivo));
    tefretorno = QStringLiteral("0");
}

void gravacomprovantetef() {}
