#include "consultas.h"

#include "dataset.h"
#include "ugeral.h"

QStringList linhasdaconsulta(const QString &sql, const QString &separador, bool apara)
{
    Dataset d(&geral->conexao);
    d.open(sql);
    QStringList l;
    for (d.first(); !d.eof(); d.next()) {
        QStringList campos;
        for (int i = 0; i < d.fieldCount(); ++i)
            campos << (apara ? d.field(i).asString().trimmed() : d.field(i).asString());
        l << campos.join(separador);
    }
    return l;
}
