#include "zulpa.h"

#include "core/rotinas.h"

RetornoZulpa leretornozulpa(const QString &retorno)
{
    RetornoZulpa r;
    r.codmensagem =
        textoentre(retorno, QStringLiteral("\"codmensagem\":"), QStringLiteral(",")).trimmed();
    r.mensagem = textoentre(retorno, QStringLiteral("\"mensagem\":"), QStringLiteral("\","))
                     .trimmed()
                     .remove(u'"')
                     .trimmed();
    return r;
}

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
