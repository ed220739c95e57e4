#pragma once

#include <QString>
#include <QtGlobal>

class TConexao;

// Opens and frees a throw-away connection with the parameters `conexao` has now, and tells
// why it did not open (the driver's text, or "O servidor ... não respondeu em N s"); empty
// when it opened. A database across the network is tried on a thread of its own, within the
// connect's limit: on the screen's thread the screen keeps painting meanwhile, its wait
// ("Aguardando o servidor", with the seconds) shows only past a moment, so that a quick
// answer flashes nothing, and the keys typed meanwhile are kept for the window in front. A
// local file is tried right here.
// A server that failed its trial is not tried again for a minute of the till's clock, or until
// a connection to it opens: meanwhile its trial fails at once with the same text. One outage
// costs the operator one wait, not one at every item that would ask the server.
constexpr qint64 memoriafalhaservidorms = 60000;
QString experimentaconexao(const TConexao &conexao);
