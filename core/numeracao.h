#pragma once

#include <QString>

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

// Starts a counter of the main connection again, its next value 1: the generator set to 0 on
// Firebird; on MySQL the counter's own table emptied and its numbering set back (only for a
// counter kept in a table of its own, never a table of rows). False when that could not be done.
bool reiniciagerador(const QString &gerador);
