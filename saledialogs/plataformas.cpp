/*
 * Reads a platform's row, preferring the store's own and falling back to one of any store, and
 * leaves its code in geral->codplataformazulpa as well. dadosplataforma answers a failed read with
 * an empty list, while codigoplataformazulpalido lets the exception through, so that its caller
 * can tell a failure from a platform without a code.
 */
#include "plataformas.h"

#include "core/dataset.h"
#include "core/sqltext.h"
#include "core/ugeral.h"

#include <QUuid>

namespace {

// The row of the platform for the store, raising ErroBanco when it cannot be read.
QStringList leplataforma(const QString &plataforma, int codloja)
{
    QStringList lista;
    Dataset q(&geral->conexao);
    const QString sql = "select codigo,cnpj,chave1,chave2,chave3,idlojaplataforma from "
                        "plataformas where nome=" +
                        quoted(plataforma.toUpper());
    q.open(sql + " and codloja=" + QString::number(codloja));
    if (q.isEmpty()) q.open(sql);
    if (q.isEmpty()) {
        // Six empty texts, so the positions exist even when no row does.
        for (int i = 0; i < 6; ++i)
            lista << QString();
        geral->codplataformazulpa = 0;
        return lista;
    }
    // The order is fixed for the callers: codigo comes last, at index 5.
    for (const char *campo : {"cnpj", "chave1", "chave2", "chave3", "idlojaplataforma", "codigo"})
        lista << q.fieldByName(QLatin1String(campo)).asString();
    geral->codplataformazulpa = q.fieldByName("codigo").asInteger();
    return lista;
}

} // namespace

QStringList dadosplataforma(const QString &plataforma, int codloja)
{
    if (!geral) return {};
    try {
        return leplataforma(plataforma, codloja);
    } catch (const std::exception &) {
        // nothing read
        return {};
    }
}

int codigoplataformazulpa(int codloja)
{
    // The list itself, not geral->codplataformazulpa, which a failed read leaves as it was
    return dadosplataforma(QStringLiteral("zulpa"), codloja).value(5).trimmed().toInt();
}

int codigoplataformazulpalido(int codloja)
{
    if (!geral) return 0;
    return leplataforma(QStringLiteral("zulpa"), codloja).value(5).trimmed().toInt();
}

QString marcapendencia()
{
    // Id128 gives 32 hexadecimal digits without braces or hyphens.
    return QUuid::createUuid().toString(QUuid::Id128);
}
