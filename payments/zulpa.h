#pragma once

#include "core/dataset.h"
#include "unitintegra.h"

#include <QString>
#include <nlohmann/json.hpp>

// The cashback platform's protocol: every route is a POST of a JSON body to the platform's
// address followed by the route's name, authenticated by the store's token, and the rows of
// the reply's "detalhe" land in the caller's table.

// The status and the message of a reply, cut out of its text as the platform's callers read
// them: "codmensagem" up to the next comma (only the number 2 is a success: the text "2"
// keeps its quotes) and "mensagem" up to the next quote and comma, without double quotes.
struct RetornoZulpa
{
    QString codmensagem;
    QString mensagem;
    bool sucesso() const { return codmensagem == QLatin1String("2"); }
};
RetornoZulpa leretornozulpa(const QString &retorno);

// One route: `urlbase` (the platform's address, ending with "/trotas/") + `rota`, the body,
// the token deciphered. The reply text as chamarotadados gives it.
QString chamarotazulpa(Dataset &tabela,
                       const QString &urlbase,
                       const QString &rota,
                       nlohmann::ordered_json corpo,
                       const QString &token,
                       const OpcoesChamada &opcoes = {});
