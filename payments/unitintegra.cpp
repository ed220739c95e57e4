#include "unitintegra.h"

#include "logs.h"

namespace {

const QString naoencontrado = QStringLiteral("Não encontrei o arquivo no Bucket");

} // namespace

void baixadobucket(
    const QString &, const QString &, const QString &, QString &resultado, const QString &)
{
    resultado = naoencontrado;
}

void baixaxmldobucket(const QString &, const QString &, QString &resultado)
{
    resultado = naoencontrado;
}

void gravanobucket(const QString &, const QString &, QString &resultado)
{
    resultado = QStringLiteral("2) Erro no upload da nota bucket não configurado");
    gravalog(resultado);
}
