#pragma once

#include <QString>

// Creates an empty Firebird database file through the client library (the Qt driver cannot
// create one): character set WIN1252, the collation the stores sort names by, page size 8192.
// The path is a Windows path of the installation folder or a local path. Raises ErroBanco
// when the file cannot be created; an existing file is never touched (that is a failure too).
void criabancofirebird(const QString &path);

// The administrator password every Firebird connection of the till uses unless a connection
// file supplies one.
QString senhaadministrador();
