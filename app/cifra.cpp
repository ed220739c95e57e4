// Enciphers each text given as the till keeps the values of its connection lines and of its
// enciphered settings (the MySQL server's line of pdv.ini, servicos.ini's servidormobile), one
// line each, for a technician to paste: the till reads no value of those in clear.
#include "core/ugeral.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList textos = app.arguments().mid(1);
    if (textos.isEmpty()) {
        std::fputs("usage: cifra TEXT...\n", stderr);
        return 2;
    }
    const TEvCriptografa cifra = cifradasconexoes();
    for (const QString &t : textos)
        std::printf("%s\n", qPrintable(cifra.TextToCriptoHex(t)));
    return 0;
}
