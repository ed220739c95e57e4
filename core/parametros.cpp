#include "parametros.h"

#include "dataset.h"

QString parametro(const Dataset &linha, const QString &campo)
{
    try {
        if (!linha.active() || linha.isEmpty() || !linha.hasField(campo)) return {};
        return linha.fieldByName(campo).asString();
    } catch (const std::exception &) {
        return {};
    }
}

bool parametroligado(const Dataset &linha, const QString &campo)
{
    return parametro(linha, campo).trimmed().toUpper() == QLatin1String("TRUE");
}

bool parametroligadoexato(const Dataset &linha, const QString &campo)
{
    return parametro(linha, campo).toUpper() == QLatin1String("TRUE");
}
