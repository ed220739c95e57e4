#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// What the engine makes of the till's statements, for the tests and benchmarks that hold a
// daily read to an index.

// The plan of a statement on the main connection of the shared data module: Firebird's
// ("PLAN ..."), prepared through the client library in a transaction of its own and never run;
// MySQL's EXPLAIN, a line a table read (the table, its access, the key, the rows it expects,
// the rest). Raises ErroBanco when the statement cannot be prepared.
QString planodaconsulta(const QString &sql);

// The statements a piece of work sends on any connection, its reads and its changes, each once
// and in the order first sent (blanks run together).
QStringList instrucoesde(const std::function<void()> &trabalho);
