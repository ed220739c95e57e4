#pragma once

#include <QString>

// The apostrophe every SQL builder encloses its literals in.
inline const QString aspas = QStringLiteral("'");

// A text as an SQL literal: enclosed in apostrophes, inner apostrophes doubled.
// Every literal in built SQL goes through here.
QString quoted(const QString &text);

// A statement whose literals were written the standard way (quoted()), as a MySQL server must
// receive it: MySQL reads a backslash inside a literal as an escape ("c:\duvela" would lose
// its backslash, "D'AGUA \" would end nowhere), so every backslash is doubled. The writers
// apply it to whatever they send to a MySQL connection; nobody else needs to.
QString textomysql(const QString &sql);
