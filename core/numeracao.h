#pragma once

#include <QString>

class TConexao;

// Record numbering: keys and document numbers come from named generators (GEN_<TABLE>_ID).
// In a Firebird database they are generator objects; in a MySQL database the generator is
// emulated with an auto-increment column, of a counter table named like the generator or of
// the real table. Both routines never raise: 0 means that no number could be had, and
// callers treat it as a failure. A value drawn is spent even when the caller's write fails.

// The next value on the main connection. The key column names the auto-increment column of
// the MySQL emulation ("CODIGO" when not given); a Firebird database ignores it. A failure
// warns the operator with the statement that failed.
int Pgenerator(const QString &gerador, const QString &chave = QStringLiteral("CODIGO"));

// The next value on the server connection, so that rows written to the server take the
// server's own numbers. The name goes to the server as given.
int proximocodigo(const QString &gerador, const QString &chave = QStringLiteral("CODIGO"));

// The next customer code of the server `servidor`: the one numbering of every road that
// registers a customer there (the exchange's registration, the offline customers' move,
// proximocodigo("GEN_CLIENTES_ID")), never a code a customer has. On MySQL the CLIENTES table's
// own auto-increment, its placeholder row taken away again in the same transaction; on Firebird
// GEN_CLIENTES_ID, moved past the highest code when it lags behind the table (a back office
// that wrote codes of its own). Raises ErroBanco when none could be had.
int codigoclienteservidor(TConexao &servidor);

// Starts a counter of the main connection again, its next value 1: the generator set to 0 on
// Firebird; on MySQL the counter's own table emptied and its numbering set back (only for a
// counter kept in a table of its own, never a table of rows). False when that could not be done.
bool reiniciagerador(const QString &gerador);
