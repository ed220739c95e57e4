#include "leituraquefalha.h"

#include "core/conexao.h"
#include "core/dataset.h"

#include <QMutex>
#include <QRegularExpression>

struct LeituraQueFalha::Estado
{
    QString trecho;
    int vezes = 0;
    int pular = 0;
    QMutex mutex;
    int falhas = 0;
};

LeituraQueFalha::LeituraQueFalha(QString trecho, int vezes, int pular)
    : m_estado(std::make_shared<Estado>())
{
    m_estado->trecho = std::move(trecho);
    m_estado->vezes = vezes;
    m_estado->pular = pular;
    defineganchoconsulta([estado = m_estado](const QString &sql, const TConexao &conexao) {
        if (!sql.contains(estado->trecho, Qt::CaseInsensitive)) return sql;
        QMutexLocker trava(&estado->mutex);
        if (estado->pular > 0) {
            --estado->pular;
            return sql;
        }
        if (estado->vezes > 0 && estado->falhas >= estado->vezes) return sql;
        ++estado->falhas;
        return forma(sql, conexao.ehMySql());
    });
}

QString LeituraQueFalha::forma(const QString &sql, bool mysql)
{
    static const QRegularExpression fim(QStringLiteral(R"([\s;]+$)"));
    QString leitura = sql;
    leitura.remove(fim);
    // MySQL evaluates a condition of constants, or of a one-row table, as it plans the
    // statement, which then fails before it starts: the condition reads a row of a table of
    // two, so it fails at that row, once the result has begun.
    if (mysql)
        return QStringLiteral("select falha_.* from (select 1 as um_ union all select 2) u_ "
                              "left join (%1) falha_ on 1=1 where (select u_.um_ union all "
                              "select 2)=1")
            .arg(leitura);
    return QStringLiteral("select falha_.* from rdb$database left join (%1) falha_ on 1=1 "
                          "where 1/0=0")
        .arg(leitura);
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
