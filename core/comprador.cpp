/*
 * Parses customer codes held as text; the row check reuses the text check, so both agree.
 */
#include "comprador.h"

#include "dataset.h"

bool semcomprador(const QString &codigocliente, qlonglong *codigo)
{
    bool ok = false;
    const qlonglong n = codigocliente.trimmed().toLongLong(&ok);
    // Text that fails to parse stores 0 here.
    if (codigo) *codigo = n;
    // Negative codes count as buyers: "-2003001", an offline customer, gives false.
    return !ok || n == 0;
}

QString clientesql(const QString &codigocliente)
{
    bool ok = false;
    const int n = codigocliente.trimmed().toInt(&ok);
    return ok ? QString::number(n) : QStringLiteral("1");
}

bool comprador(const Dataset &clientes)
{
    if (!clientes.active() || clientes.isEmpty() || !clientes.hasField(QStringLiteral("codigo")))
        return false;
    return !semcomprador(clientes.fieldByName(QStringLiteral("codigo")).asString());
}
