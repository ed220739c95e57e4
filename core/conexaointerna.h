#pragma once

// What the files of the connection share and no caller sees: the connection proper
// (conexao.cpp), the server calls' thread (chamadaservidor.cpp), the check of a server's
// reachability (alcanceservidor.cpp), the columns remembered of a statement
// (colunasconexao.cpp) and the Firebird client's calls the program answers itself
// (ganchosfirebird.cpp).

#include "conexao.h"

#include <QMap>
#include <QString>
#include <atomic>

namespace conexaointerna {

// conexao.cpp: the limits of prazosconexao(), and whether this thread's statements wait on
// locks without limit (SemPrazoBloqueio).
extern std::atomic<int> prazoconexao;
extern std::atomic<int> prazobloqueio;
extern std::atomic<int> prazoleitura;
extern thread_local bool bloqueiosemprazo;
// The hooks every connection calls (TConexao::defineGancho, defineGanchoConfirmacao).
extern TConexao::Gancho gancho;
extern TConexao::GanchoConfirmacao ganchoconfirmacao;
// A statement that changes rows and so may wait on a lock: not a change of the schema.
bool mudadados(const QString &sql);
// A parameter's name as the parameters keep it.
QString chaveParam(const QString &chave);

// chamadaservidor.cpp.
// Where a call handed to a connection's own thread stands. The thread moves it from Rodando
// to Confirmando as it commits, and back only when that commit failed; the waiting side,
// giving the call up, moves it to Abandonada, or to AbandonadaConfirmando when a commit was
// already on its way or made: from then on the thread runs no statement and no commit of it.
enum Fase : int { Rodando, Confirmando, Abandonada, AbandonadaConfirmando };
extern thread_local std::atomic<int> *fasecorrente;
extern const QString textochamadaabandonada;

// alcanceservidor.cpp.
// "O servidor <host> não respondeu em N s".
QString textosilencio(const QString &host, int segundos);
// Asks a Firebird server for the protocol's greeting within `segundos`; raises ErroBanco with
// textosilencio when it stays silent.
void sondaservidor(const QString &host, int porta, const QString &arquivo, int segundos);
// What names a server and its database among a connection's parameters.
QString chaveservidor(const QMap<QString, QString> &p);
// The failure of the server's last trial while it is recent; empty otherwise.
QString falharecente(const QString &chave);
// Keeps the failure of a server's trial (empty: it opened).
void anotatentativa(const QString &chave, const QString &falha);
// "host:path", "host/port:path": a Firebird server; a drive letter ("c:") is a local path.
bool servidorfirebird(const QString &database, QString &host, int &porta, QString &arquivo);

// colunasconexao.cpp.
// The object whose columns a statement may change; null for none.
QString objetomudado(const QString &sql);
// Takes note of a change of the schema the statement makes, if any.
void anotamudanca(const QString &sql);

} // namespace conexaointerna
