#pragma once

#include <QString>
#include <QStringList>

// The lines of a text whose lines end with CR LF, LF or a lone CR (files of Windows programs,
// of the TEF managers, of the ini files); a final line end opens no empty line. At most
// `maximo` lines when it is not negative. Header only: the test peers use it without core.
inline QStringList dividelinhas(const QString &texto, int maximo = -1)
{
    QStringList linhas;
    qsizetype inicio = 0;
    for (qsizetype i = 0; i < texto.size() && (maximo < 0 || linhas.size() < maximo); ++i) {
        const QChar c = texto[i];
        if (c != u'\n' && c != u'\r') continue;
        linhas << texto.mid(inicio, i - inicio);
        if (c == u'\r' && i + 1 < texto.size() && texto[i + 1] == u'\n') ++i;
        inicio = i + 1;
    }
    if (inicio < texto.size() && (maximo < 0 || linhas.size() < maximo))
        linhas << texto.mid(inicio);
    return linhas;
}
