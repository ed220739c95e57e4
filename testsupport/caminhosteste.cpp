/*
 * Turns the paths the build generated into Qt values, reading the text ones as UTF-8, so callers
 * never touch the generated constants themselves.
 */
#include "caminhosteste.h"

#include "caminhosgerados.h"

namespace caminhosteste {

QString fonte(const QString &relativo)
{
    // Joined as text with one slash; nothing here checks that the file exists.
    return QString::fromUtf8(caminhosgerados::fonte) + u'/' + relativo;
}

QString demosql()
{
    return fonte(QStringLiteral("scripts/demo.sql"));
}

QString esquemasfiscais()
{
    return QString::fromUtf8(caminhosgerados::esquemasfiscais);
}

QString modelos()
{
    return QString::fromUtf8(caminhosgerados::modelos);
}

QString programa()
{
    return QString::fromUtf8(caminhosgerados::programa);
}

QByteArray falsosat()
{
    // Stays as bytes, undecoded, unlike the other paths here.
    return QByteArray(caminhosgerados::falsosat);
}

QString gerenciadortef()
{
    return QString::fromUtf8(caminhosgerados::gerenciadortef);
}

QString dpos()
{
    return QString::fromUtf8(caminhosgerados::dpos);
}

QString dpossemconfirma()
{
    return QString::fromUtf8(caminhosgerados::dpossemconfirma);
}

QString dpossemcompletas()
{
    return QString::fromUtf8(caminhosgerados::dpossemcompletas);
}

} // namespace caminhosteste
