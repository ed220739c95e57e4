#include "leituraquefalha.h"

#include "core/dataset.h"

#include <QMutex>
#include <QRegularExpression>

struct LeituraQueFalha::Estado
{
    QString trecho;
    int vezes = 0;
    QMutex mutex;
    int falhas = 0;
};

LeituraQueFalha::LeituraQueFalha(QString trecho, int vezes)
    : m_estado(std::make_shared<Estado>())
{
    m_estado->trecho = std::move(trecho);
    m_estado->vezes = vezes;
    defineganchoconsulta([estado = m_estado](const QString &sql) {
        if (!sql.contains(estado->trecho, Qt::CaseInsensitive)) return sql;
        QMutexLocker trava(&estado->mutex);
        if (estado->vezes > 0 && estado->falhas >= estado->vezes) return sql;
        ++estado->falhas;
        static const QRegularExpression fim(QStringLiteral(R"([\s;]+$)"));
        QString leitura = sql;
        leitura.remove(fim);
        return QStringLiteral("select falha_.* from rdb$database left join (%1) falha_ on 1=1 "
                              "where 1/0=0")
            .arg(leitura);
    });
}

LeituraQueFalha::~LeituraQueFalha()
{
    defineganchoconsulta({});
}

int LeituraQueFalha::falhas() const
{
    QMutexLocker trava(&m_estado->mutex);
    return m_estado->falhas;
}
