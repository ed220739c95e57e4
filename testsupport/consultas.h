#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <string>

// The rows of a statement on the main connection of the shared data module, each as its
// columns joined by the separator, trimmed when asked (a test that looks for a text's padding
// keeps it).
QStringList linhasdaconsulta(const QString &sql, const QString &separador, bool apara = false);

// Runs the statements of an SQL file on the main connection, one by one through gravabanco,
// leaving out its "--" lines. The first statement that failed, with the failure; empty when all
// ran.
QString rodaarquivosql(const QString &arquivo);

// What one picture of rows has that the other has not, a line each ("- " expected, "+ "
// found, as often as it is missing or extra); empty when they are the same. For the crash
// tests, which compare every table an operation touches with the uninterrupted run: the days
// the test ran on are one (nomeiadiasdoteste), so a run that crossed midnight compares too.
std::string diferencas(const QStringList &esperado, const QStringList &obtido);

// What a column holds on the engine of the main connection: its kind ("texto", "inteiro",
// "real", "decimal", "data" or another), its characters, or the digits before and after its
// point.
struct ColunaBanco
{
    QString tipo;
    int caracteres = 0, inteiros = 0, decimais = 0;
};

// The columns of a table of the main connection by their names in lower case, for the tests
// that hold a form's fields against what their columns take.
QMap<QString, ColunaBanco> colunasdatabela(const QString &tabela);
