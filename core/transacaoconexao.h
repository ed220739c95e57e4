#pragma once

#include "gravacao.h"

// gravaemtransacao on another connection than the main one (the server's, for work that
// lives there): the same unit of work, all in one transaction, the same retries on a lock
// conflict, each statement shown to the hook.
bool gravaemtransacao(TConexao &conexao, const std::function<bool(TransacaoGravacao &)> &trabalho);
