#pragma once

#include <QDate>
#include <QString>

// The search of the lookup form: from what the operator chose (column, kind of match, text,
// operator, date range, phone) and what the caller asked for (base SQL, seller, extra
// condition, ordering, store restriction) it builds the SELECT the grid shows and the two
// WHERE texts handed to callers for their own listings. It holds no widgets and touches no
// state: the form reads its controls into a Pesquisa, builds, and applies the result.
//
// Everything the operator types reaches the SQL as a literal (apostrophes doubled; in a LIKE
// pattern a backslash stands for itself, padraolike) or, where a value goes in bare, as a
// number; a column goes in only when it is a plain column name. The text is written as for
// traduzsql: the read that opens it escapes it for the engine of its connection.

// The kind of match the operator checked.
enum class TipoPesquisa { Qualquer, Inicio, Exata, Condicao };

// What a condition search needs to know of the column's type.
enum class TipoColuna { Outro, Flutuante, Timestamp };

struct Pesquisa
{
    QString base;      // instrucaobase: the SELECT without WHERE
    QString campo;     // the column searched, with its table prefix when there is one
    QString nomecampo; // the column as the field list shows it (ordering, CPF/CNPJ/CFOP)
    QString texto;     // the search text as it stands in the field
    TipoPesquisa tipo = TipoPesquisa::Qualquer;
    TipoColuna tipocoluna = TipoColuna::Outro;
    QString operador;           // the text of the operator list ("=", "> Maior que", ...)
    QString pesquisadata;       // an operator or a date range waiting to be applied
    bool telefone = false;      // the phone panel's search
    QString fone;               // the phone typed
    QString vendedor;           // vendedorconsulta
    QString condicao;           // condicaoconsulta
    bool restringeloja = false; // pesqloja set
    int codloja = 0;
    QString campoordem2;
    QString ordemconsulta;
    bool nomefantasia = false; // customers: NOME also searched in the trade name
    bool firebird = true;      // the dialect the SQL is written in
};

struct InstrucaoPesquisa
{
    QString instru;                // the complete SELECT
    QString filtroinstru;          // from " where " on, with the ordering
    QString filtrosemorder;        // from " where " on, without ordering nor trade name
    QString recusa;                // not empty: nothing was built; the operator is told this
    bool exata = false;            // a typed date switched the match to exact
    bool usoucondicao = false;     // condicaoconsulta was spent by this search
    bool usoupesquisadata = false; // pesquisadata was spent by this search
};

// The search text as it is searched: tax numbers of the CPF and CNPJ columns rebuilt with
// their separators (unless the search runs as the operator types), CFOP codes grouped as
// "5.102". The other columns keep the text as typed.
QString normalizapesquisa(const QString &nomecampo, const QString &texto, bool digitando);

// The text of a date range waiting for the search: " between 'D1' and 'D2'".
QString intervalodatas(const QDate &inicial, const QDate &final);

// Whether the text may stand in SQL as a column: a name, optionally behind one table prefix.
bool nomecolunavalido(const QString &coluna);

// A number the operator typed as it may stand bare in SQL: digits as typed, or a figure in
// either decimal form written with a point. Empty when the text is no number.
QString numerosql(const QString &texto);

// Builds the search. A refused search (bad operator, a column that is not a name) comes back
// with `recusa` and no SQL.
InstrucaoPesquisa montapesquisa(const Pesquisa &p);
