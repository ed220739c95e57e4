#pragma once

#include "money.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <algorithm>
#include <functional>
#include <vector>

class QSqlDatabase;
namespace leituradireta {
struct Resultado;
}

class QSqlError;
class TConexao;

// A field of the current row, read the way the forms expect: a null reads as empty text,
// zero or an invalid date; amounts come back as Money.
class Campo
{
public:
    Campo() = default;
    Campo(QString nome, QVariant valor) : m_nome(std::move(nome)), m_valor(std::move(valor)) {}

    QString nome() const { return m_nome; }
    QVariant valor() const { return m_valor; }
    bool isNull() const { return m_valor.isNull(); }

    // Dates as "dd/mm/yyyy", date-times as "dd/mm/yyyy hh:mm:ss", numbers with a decimal comma.
    QString asString() const;
    int asInteger() const;
    qint64 asLargeInt() const;
    // A DOUBLE PRECISION amount is taken to the nearest ten-thousandth; text in either
    // decimal form is parsed.
    Money asMoney() const;
    double asFloat() const;
    QDate asDate() const;
    QDateTime asDateTime() const;
    // "S", "SIM", "T", "TRUE", "1" and non-zero numbers.
    bool asBoolean() const;

private:
    QString m_nome;
    QVariant m_valor;
};

// A query, a command or a memory table of the system. Opening reads every row at once and
// releases the statement, so that no database transaction stays open between two events of
// a screen. Rows can be appended, edited and deleted; when the dataset was opened on one
// table, posting writes the row to that table (a table without a key takes no edits).
//
// A list over a large table (a catalogue of a hundred thousand products) reads in row sets
// instead: with a row-set size, opening reads only that many rows and releases the statement
// all the same; fetchNext() runs the statement again in a new transaction, passes over the
// rows already read and reads the next set. Navigation, recordCount() and eof() then see the
// rows read so far, and last() reads the rest first. Such a dataset is for reading: rows
// appended or deleted locally would shift the sets that follow.
// The road a dataset's reads take, chosen when it is made: the ordinary statement; a user's
// own statement, read only and up to a number of rows (abresomenteleitura); a statement whose
// values stand apart from its form, read through the client library on Firebird
// (abrecomvalores). Those routines give it to the dataset they open for that open alone.
struct OpcaoLeitura
{
    // a user's read, read only: the rows it keeps at most; -1: not one
    int somenteleitura = -1;
    // a read with its values apart: the text it opens, its form and its values
    bool comvalores = false;
    QString texto;
    QString forma;
    QStringList valores;
};

class Dataset
{
public:
    enum class Estado { Fechado, Navegando, Inserindo, Editando };

    explicit Dataset(TConexao *conexao = nullptr, QString nome = {}, OpcaoLeitura leitura = {});

    QString nome() const { return m_nome; }
    TConexao *conexao() const { return m_conexao; }
    void setConexao(TConexao *conexao) { m_conexao = conexao; }

    QString sql() const { return m_sql; }
    void setSql(const QString &sql) { m_sql = sql; }

    // Opens the SQL text, written with standard literals (quoted()): on a MySQL connection it
    // goes with every backslash doubled (textodeleitura), so that a text read from outside
    // stands for itself in its literal whichever engine the connection has. Raises ErroBanco
    // when the connection or the statement fails, at its start or at any row, and is then
    // closed: a read that fails never stands for no rows.
    void open();
    void open(const QString &sql);
    // Reads its SQL text again aside: the rows change only when the whole read succeeds. Raises
    // ErroBanco when it fails, the rows read before kept as they were (a row other parts of the
    // run read, as the store's, is never left closed by a read that failed).
    void reabresemperder();
    // Runs the SQL text: a SELECT is opened (as open() does), anything else is executed on the
    // connection as it stands: a change's text comes from a writer, which made it for the
    // engine (core/gravacao.h).
    void execSql();
    void execSql(const QString &sql);
    void close();
    bool active() const { return m_estado != Estado::Fechado; }

    // Row sets: 0 (the default) reads every row on opening.
    int rowsetSize() const { return m_rowset; }
    void setRowsetSize(int linhas) { m_rowset = std::max(0, linhas); }
    // Whether the statement has no rows left to read (always, without a row-set size).
    bool sourceEof() const { return m_fimdados; }
    // Reads on: as many rows as were read so far, at least a row set, so that reaching row n
    // costs a few statements and not n / size of them. The number of rows added; raises
    // ErroBanco when the statement fails (the rows already read stay), or when a row fails
    // (the dataset is closed).
    int fetchNext();
    void fetchAll();
    Estado estado() const { return m_estado; }

    // Navigation.
    bool eof() const;
    bool bof() const { return m_bof; }
    bool isEmpty() const { return m_linhas.empty(); }
    int recordCount() const { return int(m_linhas.size()); }
    int recNo() const { return m_atual + 1; }
    void first();
    void next();
    void prior();
    void last();
    void moveTo(int indice);
    bool locate(const QString &campo, const QVariant &valor);

    // Fields of the current row, by name without regard to case. A name that is not in the
    // row raises ErroBanco, as the forms rely on.
    Campo fieldByName(const QString &campo) const;
    Campo field(int indice) const;
    Campo operator[](const QString &campo) const { return fieldByName(campo); }
    bool hasField(const QString &campo) const { return indiceCampo(campo) >= 0; }
    QStringList fieldNames() const { return m_campos; }
    int fieldCount() const { return int(m_campos.size()); }
    // The type the database gives the column (a value may come as text, a NUMERIC for one);
    // unknown for memory tables.
    QMetaType fieldType(int indice) const;
    // The size the database declares for a CHAR or VARCHAR column, in characters; 0 for any
    // other column and for memory tables.
    int fieldSize(int indice) const;

    // The rows, fields and position of another dataset, so that one read serves both; this
    // dataset keeps its name and connection.
    void copiaDe(const Dataset &outro);

    // Memory tables: define the fields of a dataset that is not read from a database.
    void createDataSet(const QStringList &campos);

    // Editing.
    void append();
    void edit();
    void setField(const QString &campo, const QVariant &valor);
    void post();
    void cancel();
    void deleteRow();
    // The table posts write to; taken from "select ... from <table>" when the SQL names one.
    QString tabelaAtualizacao() const { return m_tabela; }
    void setTabelaAtualizacao(const QString &tabela, const QStringList &chaves);

private:
    int indiceCampo(const QString &campo) const;
    void exigeAtivo() const;
    friend void abrecomvalores(Dataset &d, const QString &forma, const QStringList &valores);
    friend bool abresomenteleitura(Dataset &d, const QString &sql, int limite);
    // Runs the statement, passes over `pular` rows and keeps up to `limite` (0: all), by the
    // road its connection and its OpcaoLeitura choose: one of the four below.
    void le(int pular, int limite);
    // On a connection `aolado`: read on its thread into a dataset of its own, the rows
    // taken here once they came, so that nothing of this one is touched meanwhile.
    void leaolado(int pular, int limite);
    // A user's read on Firebird, through the client library, up to its limit.
    void ledireto(QSqlDatabase &db);
    // A read with its values apart on Firebird, through the client library; false when it
    // goes the ordinary road after all.
    bool lecomvalores(QSqlDatabase &db, int pular, int limite);
    // The ordinary road: the statement through the driver.
    void lecomum(QSqlDatabase &db, int pular, int limite);
    // Takes the rows the client library read.
    void tomalidos(leituradireta::Resultado &r);
    // Ends a read the engine failed: the connection learns whether it was lost, the dataset
    // closes and ErroBanco goes up.
    [[noreturn]] void falhaleitura(const QSqlError &e);
    // Whether the last read failed at a row, which closes the dataset (falhaleitura).
    bool m_falhounalinha = false;
    void gravaLinha(const std::vector<QVariant> &linha, const std::vector<QVariant> *antiga);

    QString m_nome;
    TConexao *m_conexao = nullptr;
    QString m_sql;
    QStringList m_campos;
    // Each name's place, by its upper-case spelling; made at the first look-up.
    mutable QHash<QString, int> m_indice;
    std::vector<QMetaType> m_tipos;
    std::vector<int> m_tamanhos;
    std::vector<std::vector<QVariant>> m_linhas;
    std::vector<QVariant> m_buffer;
    int m_atual = 0;
    bool m_bof = true;
    bool m_eofApos = false;
    Estado m_estado = Estado::Fechado;
    int m_rowset = 0;
    bool m_fimdados = true;
    QString m_tabela;
    QStringList m_chaves;
    OpcaoLeitura m_leitura;
    // whether a user's read left rows beyond its limit
    bool m_sobrou = false;
};

// A column of a join's second table whose name a column of the first has too ("numero" of
// "fecorca left join orcamento"): `nome_1` where the rows name it so, else the last column of
// that name; a null field when there is none.
Campo campodajuncao(const Dataset &d, const QString &nome);

// The kind of a column by the type its database gives it: whole numbers, numbers with decimals
// (floating or scaled), dates and date-times, and everything else.
enum class ClasseColuna { Inteiro, Decimal, Data, Texto };
ClasseColuna classecoluna(QMetaType tipo);

// For the tests: every read runs `gancho`'s text in place of its own (the dataset keeps its
// own as its SQL), given the connection it runs on; an empty one ends it.
void defineganchoconsulta(std::function<QString(const QString &, const TConexao &)> gancho);

// Whether the connection's database has the table, or the table's column when one is named, as
// its catalogue says (an earlier database lacks what a later one has). Raises ErroBanco when
// the catalogue cannot be read.
bool existenobanco(TConexao &conexao, const QString &tabela, const QString &coluna = {});

// The first table of a "select ... from <table>" text, lower-cased; empty when the statement
// reads more than one table or is not a plain select.
QString tabeladasql(const QString &sql);

// A read's text, written with standard literals, as connection `c`'s engine takes it: on MySQL
// every backslash doubled (a MySQL server reads one in a literal as an escape, so that
// "D\'AVILA" would end its literal early and "\" would leave it open); unchanged elsewhere.
// Every read the program writes reaches the engine through here; a user's own statement does
// not, being written for the engine already.
QString textodeleitura(const TConexao &c, const QString &sql);
