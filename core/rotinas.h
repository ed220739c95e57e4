#pragma once

#include "money.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <initializer_list>

// The shared text, number and date routines. They hold no state and never raise; inputs are
// never changed. Positions count from 1 as the callers' texts do. Where a routine takes "a
// character" as text, an argument longer than one character never matches.
//
// The regional forms are the till's fixed Brazilian ones, whatever the machine says: short
// date dd/mm/yyyy, time hh:mm:ss, decimal comma, thousands dot.

// ---- text ----
QString esquerda(const QString &texto, int n);
QString direita(const QString &texto, int n);
QString espacos(int n);
QString replica(int n, const QString &texto);
QString completaespacos(const QString &texto, int largura);
QString textoentre(const QString &texto, const QString &inicio, const QString &fim);
QString removecaractere(const QString &caractere, const QString &texto);
QString
substituicaractere(const QString &texto, const QString &caractere, const QString &substituto);
QString tirapontos(const QString &texto);
QString trocapontovirgula(const QString &texto);
QString limpaaspas(const QString &texto);
QString removeaspas(const QString &texto);
QString tiraaspasduplas(const QString &texto);
QString sonumeros(const QString &texto);
QString soletrasenumeros(const QString &texto);
QString tiraacentos(const QString &texto);
QString tiracaracteresespeciais(const QString &texto);
QString tiracaracteresespeciais2(const QString &texto);
// The user as a recorded sale keeps him (its items, headers and payment lines): without quotes,
// the first 10 characters of the name. The cash rows keep the whole name.
QString usuariodavenda(const QString &usuario);

// ---- tests ----
bool sonumerico(const QString &texto);
bool valornumerico(const QString &texto);
bool datavalida(const QString &texto);
bool contem(const QString &texto, const QString &parte);
// Whether the text is one of the list (a tax code among those a rule allows).
bool em(const QString &texto, std::initializer_list<const char *> lista);

// ---- values, numbers and SQL texts ----
// The value, or the default when the value is the database null (or holds nothing).
QVariant nvl(const QVariant &valor, const QVariant &padrao);
// A whole number as the SQL texts and the documents write it: its digits, a minus before them.
QString N(qint64 n);
// "1234.5": a dot for the decimals, no thousands separator, at most 15 significant digits.
QString valorsql(Money valor);
// Two decimals, a half going away from zero.
Money arredondamoeda(Money valor);
// Two decimals, cut toward zero.
Money truncaduascasas(Money valor);
// The given decimals, cut toward zero.
Money trunca(int casas, Money valor);
// Cut to one decimal more than asked, then rounded half to even at the decimals asked.
Money arredondavalor(int casas, Money valor);
// The amount in words, as a receipt writes it: "um real e cinquenta centavos", "mil e
// duzentos reais", "um milhão de reais", "trinta centavos" (rounded to the cent first; a
// negative amount begins with "menos").
QString extenso(Money valor);

// ---- dates ----
// A date for an SQL literal: month/day/year on the Firebird main database, year-month-day on
// MySQL or when the server connection is a MySQL server; "null" for an empty date.
QString datasql(const QDate &data);
// Always "yyyy-mm-dd".
QString databanco(const QDate &data);
// A date and time for an SQL literal, chosen as datasql chooses; "null" for an empty value.
QString datahorasql(const QDateTime &datahora);
QString datadmy(const QDate &data);
QDate primeirodiames(const QDate &data);
QDate ultimodiames(const QDate &data);
// Keeps the time of day of the input.
QDateTime ultimodiames(const QDateTime &datahora);
// "Quarta-feira, 9 de Dezembro de 2026".
QString dataextenso(const QDate &data);

// The date of a text in the till's short date form (dd/mm/yyyy, also d/m/yy); an invalid
// date when the text is not one. datavalida() is true exactly when this is valid.
QDate lerdata(const QString &texto);
