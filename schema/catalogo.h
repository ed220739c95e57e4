#pragma once

#include <QString>
#include <QStringList>

class TConexao;

// The catalogue of a database as text, one object a line, sorted so that two databases with
// the same schema give the same text whatever order their objects were made in: tables and
// their columns (type, length, scale, nullability, default), indexes, constraints,
// generators, triggers, procedures, views and the rows of the seed tables. Works on Firebird
// and MySQL connections. Raises ErroBanco when the catalogue cannot be read.
namespace schema {

// The tables whose rows belong to the schema: the one-row till state and the reference data
// the program carries (states, interstate rates, tax-situation codes, chart of accounts).
QStringList tabelassemente();

QString fotocatalogo(TConexao &conexao, const QStringList &sementes = tabelassemente());

// The most format versions any table of a Firebird database has used (at most 255 each).
int maiorformato(TConexao &conexao);

} // namespace schema
