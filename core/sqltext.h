#pragma once

#include <QString>
#include <QStringList>

// The apostrophe every SQL builder encloses its literals in.
inline const QString aspas = QStringLiteral("'");

// A text as an SQL literal: what the code page of the databases cannot keep made as below
// (textowin1252), enclosed in apostrophes, inner apostrophes doubled. Every literal in built
// SQL goes through here, so no text typed or pasted anywhere can make a statement fail.
QString quoted(const QString &text);

// The text as a WIN1252 column of the databases can keep it: what the code page has stays
// (accents too), another letter becomes its closest one there (Ş to S, ﬁ to fi), controls
// and NUL go, and whatever has no likeness (an emoji) goes too. A line break and a tab stay.
QString textowin1252(const QString &texto);

// A statement whose literals were written the standard way (quoted()), as a MySQL server must
// receive it: MySQL reads a backslash inside a literal as an escape ("c:\duvela" would lose
// its backslash, "D'AGUA \" would end nowhere), so every backslash is doubled. The writers
// apply it to whatever they send to a MySQL connection; nobody else needs to.
QString textomysql(const QString &sql);

// The texts of the literals of a statement written the standard way (quoted()), in their order,
// their doubled apostrophes single again: what a queued command names, to be looked up.
QStringList literaissql(const QString &sql);

// A LIKE pattern as an SQL literal: `antes` and `depois` (the wildcards the search puts around
// the text) and the text between them. A backslash of the text stands for itself on both
// engines (MySQL reads one in a pattern as an escape, so "D\'AVILA" would find D'AVILA and a
// lone one would find a "%"); with `curingas` false the text's own "%" and "_" stand for
// themselves too, else they stay the operator's wildcards. The escape is announced (" escape
// '\'") only when the text needs one.
QString padraolike(const QString &antes,
                   const QString &texto,
                   const QString &depois,
                   bool curingas = false);
