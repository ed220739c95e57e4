/*
 * Joins address and route with no separator added and hands the call to chamarotadados, with
 * "post", "detalhe" and "zulpa" fixed for every route.
 */
#include "zulpa.h"

QString chamarotazulpa(Dataset &tabela,
                       const QString &urlbase,
                       const QString &rota,
                       nlohmann::ordered_json corpo,
                       const QString &token,
                       const OpcoesChamada &opcoes)
{
    return chamarotadados(tabela, urlbase + rota, std::move(corpo), token, QStringLiteral("post"),
                          QStringLiteral("detalhe"), QStringLiteral("zulpa"), opcoes);
}
