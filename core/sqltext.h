#pragma once

#include <QString>

// The apostrophe every SQL builder encloses its literals in.
inline const QString aspas = QStringLiteral("'");

// A text as an SQL literal: enclosed in apostrophes, inner apostrophes doubled.
// Every literal in built SQL goes through here.
QString quoted(const QString &text);
