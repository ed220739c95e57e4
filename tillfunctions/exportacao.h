#pragma once

#include <QMetaType>
#include <QString>
#include <functional>
#include <stdexcept>

class Campo;
class Dataset;

// The rows of a report's statement written to a file, in the six formats of the report
// screen. Every exporter starts at the first row and walks to the end; the columns are the
// data set's fields in order, titled by their names (a statement's alias renames them), and
// each value goes as its display text (dates as dd/mm/yyyy, numbers with a decimal comma,
// nothing for a null). A file that cannot be written, or a title the format cannot take,
// raises ErroExportacao: what was written of the file stays.
namespace exportacao {

class ErroExportacao : public std::runtime_error
{
public:
    explicit ErroExportacao(const QString &motivo)
        : std::runtime_error(motivo.toStdString())
    {}
};

// A text as the body of an RTF document holds it: its control characters escaped, code page
// 1252 as \'xx, what that lacks as \uN (with "?" for readers without Unicode), line breaks
// as \line.
QString textortf(const QString &texto);

// The value as the screen shows it (`tipo`: the column's type as the data set gives it).
QString textoexibicao(const Campo &campo, QMetaType tipo);

// A table with border 1: a row of the titles, then a row per record; every text escaped
// (what is not ASCII as a character reference, so that any browser reads it alike).
void ExpHTML(Dataset &dados, const QString &arquivo);
// Text and CSV are the same file: the titles, then a line per record, each value followed by
// ";", nothing quoted or escaped, lines ended by CR LF, in code page 1252.
void ExpTXT(Dataset &dados, const QString &arquivo);
void ExpCSV(Dataset &dados, const QString &arquivo);
// An XLSX workbook, one sheet: the titles in row 1, a row per record; numeric columns as
// numbers, the others as their display text. `progresso` is told each row written and the
// total.
void ExpXLS(Dataset &dados,
            const QString &arquivo,
            const std::function<void(int linha, int total)> &progresso = {});
// An RTF document holding one table: the column names, then the display texts.
void ExpDOC(Dataset &dados, const QString &arquivo);
// <DataSet>, a <row> per record, in it an element per column named by its title and holding
// its display text. A title that is no XML name raises.
void ExpXML(Dataset &dados, const QString &arquivo);

} // namespace exportacao
