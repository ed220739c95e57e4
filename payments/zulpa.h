#pragma once

#include "core/dataset.h"
#include "unitintegra.h"

#include <QString>
#include <nlohmann/json.hpp>

// The cashback platform's protocol: every route is a POST of a JSON body to the platform's
// address followed by the route's name, authenticated by the store's token, and the rows of
// the reply's "detalhe" land in the caller's table. Its replies are read by
// leretornoplataforma.

// One route: `urlbase` (the platform's address, ending with "/trotas/") + `rota`, the body,
// the token deciphered. The reply text as chamarotadados gives it.
QString chamarotazulpa(Dataset &tabela,
                       const QString &urlbase,
                       const QString &rota,
                       nlohmann::ordered_json corpo,
                       const QString &token,
                       const OpcoesChamada &opcoes = {});
