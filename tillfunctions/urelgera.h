#pragma once

#include "platform/relatorio/relatorio.h"

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <array>

class Dataset;

// Any result set as a plain listing in a fixed-pitch font: the store's page header, the
// heading (the report's name), a line of column names and a line per row, the number of rows
// at the end. Each column's width follows its kind: whole numbers 7 characters, amounts 13
// (right-aligned, thousands separated, a null left blank), dates 10, texts their longest
// value; a header line wider than 750 pixels (at 96 an inch) turns the page to landscape.
// Columns past the 101st are left out.
class Tfrelgera
{
public:
    // Lays the listing out over the rows of `consulta` (its current rows; nothing for an
    // empty set).
    explicit Tfrelgera(Dataset &consulta);

    relatorio::Relatorio RLReport1;
    // The width in characters of each column.
    std::array<int, 101> qtamanhos{};
    // The heading, set by the caller before printing.
    QString cabecalho;
    // The column-name line and one line per row, as they print.
    QString C1;
    QStringList DADOS;

    // "IN" whole numbers, "NU" amounts, "DT" dates and times, "ST" everything else.
    static QString TipoCampo(QMetaType tipo);
    // The text trimmed and filled with blanks up to n characters, at the end ("F") or at the
    // start; never cut.
    static QString SPACE(const QString &texto, const QString &lugar, int n);
    // Whether the header made the page turn.
    bool paisagem() const { return RLReport1.orientacao == QPageLayout::Landscape; }
};
