#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <stdexcept>
#include <vector>

class Campo;
class Dataset;
class TConexao;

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

// The rows an exporter writes, walked once from the first: the columns' titles and types
// before any row, then each row's values in the columns' order.
class Linhas
{
public:
    using Colunas =
        std::function<void(const QStringList &titulos, const std::vector<QMetaType> &tipos)>;
    using Linha = std::function<void(const std::vector<QVariant> &valores)>;
    virtual ~Linhas() = default;
    // The number of rows when it is known before the walk, else -1.
    virtual int total() const = 0;
    virtual void percorre(const Colunas &colunas, const Linha &linha) = 0;
};

// The rows of a data set, all of them read first.
class LinhasDataset : public Linhas
{
public:
    explicit LinhasDataset(Dataset &dados);
    int total() const override;
    void percorre(const Colunas &colunas, const Linha &linha) override;

private:
    Dataset &m_dados;
};

// A user's SELECT read again in a transaction that cannot write, each row written as it is
// read and none kept: a result of any size in the memory of a row. `total` as known from an
// earlier read (-1: not known); `lida` is told the number of each row read.
class LinhasInstrucao : public Linhas
{
public:
    LinhasInstrucao(TConexao *conexao,
                    QString sql,
                    int total = -1,
                    std::function<void(int lidas)> lida = {});
    int total() const override { return m_total; }
    void percorre(const Colunas &colunas, const Linha &linha) override;

private:
    TConexao *m_conexao;
    QString m_sql;
    int m_total;
    std::function<void(int)> m_lida;
};

// A table with border 1: a row of the titles, then a row per record; every text escaped
// (what is not ASCII as a character reference, so that any browser reads it alike).
// Each exporter takes the rows of a data set or any other Linhas; it writes a row as it comes.
void ExpHTML(Linhas &dados, const QString &arquivo);
void ExpHTML(Dataset &dados, const QString &arquivo);
// Text and CSV are the same file: the titles, then a line per record, each value followed by
// ";", nothing quoted or escaped, lines ended by CR LF, in code page 1252.
void ExpTXT(Linhas &dados, const QString &arquivo);
void ExpTXT(Dataset &dados, const QString &arquivo);
void ExpCSV(Linhas &dados, const QString &arquivo);
void ExpCSV(Dataset &dados, const QString &arquivo);
// An XLSX workbook, one sheet: the titles in row 1, a row per record; numeric columns as
// numbers, the others as their display text. `progresso` is told each row written and the
// total (-1 when not known). Rows of a walk whose total is not known go to the file as they
// come (the texts written in their cells, not in a shared table), so any number of them takes
// the same memory; a sheet holds at most 1,048,576 rows, the titles' among them: a result
// longer than that raises rather than leave rows out.
void ExpXLS(Linhas &dados,
            const QString &arquivo,
            const std::function<void(int linha, int total)> &progresso = {});
void ExpXLS(Dataset &dados,
            const QString &arquivo,
            const std::function<void(int linha, int total)> &progresso = {});
// An RTF document holding one table: the column names, then the display texts.
void ExpDOC(Linhas &dados, const QString &arquivo);
void ExpDOC(Dataset &dados, const QString &arquivo);
// <DataSet>, a <row> per record, in it an element per column named by its title and holding
// its display text. A title that is no XML name raises before the file is made.
void ExpXML(Linhas &dados, const QString &arquivo);
void ExpXML(Dataset &dados, const QString &arquivo);

} // namespace exportacao
