#include "consultas.h"

#include "core/dataset.h"
#include "core/gravacao.h"
#include "core/script.h"
#include "core/ugeral.h"

#include <QFile>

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

QString rodaarquivosql(const QString &arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) return "not found: " + arquivo;
    for (QString sql : dividescript(QString::fromUtf8(f.readAll()))) {
        QStringList linhas = sql.split('\n');
        linhas.removeIf(
            [](const QString &l) { return l.trimmed().startsWith(QLatin1String("--")); });
        sql = linhas.join('\n').trimmed();
        if (!sql.isEmpty() && !gravabanco(sql)) return sql + ": " + ultimafalhagravacao();
    }
    return {};
}

std::string diferencas(const QStringList &esperado, const QStringList &obtido)
{
    std::string d;
    for (const QString &l : esperado)
        if (esperado.count(l) > obtido.count(l)) d += "- " + l.toStdString() + "\n";
    for (const QString &l : obtido)
        if (obtido.count(l) > esperado.count(l)) d += "+ " + l.toStdString() + "\n";
    return d;
}
