#pragma once

#include <QString>
#include <QStringList>

// Splits a script into its statements at each ";" that ends one. A ";" inside a quoted
// literal, a quoted name, a comment or a BEGIN ... END body (procedures, triggers, blocks)
// does not split, and "SET TERM" changes the terminator as the Firebird tools do.
// Blank statements are dropped; each statement comes back trimmed, without its terminator.
QStringList dividescript(const QString &script);

// A character of an SQL word or unquoted name: letters, digits, "_" and "$".
bool letrasql(QChar c);
