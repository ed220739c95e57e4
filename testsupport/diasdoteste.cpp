/*
 * Ties a run to one day: the first diadoteste call keeps today's date in the environment, where
 * later calls and child processes find it, and both the masking of dates and the fixed calendar
 * start from it.
 */
#include "diasdoteste.h"

#include "core/calendario.h"

#include <QRegularExpression>

namespace {

const char *const variaveldodia = "BALCORA_DIA_TESTE";

} // namespace

QDate diadoteste()
{
    const QDate herdado = QDate::fromString(qEnvironmentVariable(variaveldodia), Qt::ISODate);
    if (herdado.isValid()) return herdado;
    const QDate hoje = QDate::currentDate();
    qputenv(variaveldodia, hoje.toString(Qt::ISODate).toLatin1());
    return hoje;
}

QString nomeiadiasdoteste(QString texto)
{
    const QDate hoje = QDate::currentDate();
    for (QDate d = diadoteste(); d <= hoje; d = d.addDays(1))
        for (const char *formato : {"dd/MM/yyyy", "yyyy-MM-dd", "MM/dd/yyyy"}) {
            // The lookarounds stop a match inside a longer number: 11/05/2024 is left alone within
            // 111/05/2024.
            const QRegularExpression data(
                "(?<![\\d/-])" + QRegularExpression::escape(d.toString(QLatin1String(formato))) +
                "(?![\\d/-])");
            texto.replace(data, QStringLiteral("DIA"));
        }
    return texto;
}

DiaFixo::DiaFixo()
{
    fixadiadocalendario(diadoteste());
}

DiaFixo::~DiaFixo()
{
    fixadiadocalendario({});
}
