#pragma once

#include "dataset.h"
#include "platform/http/clientehttp.h"

#include <QList>
#include <QString>
#include <nlohmann/json.hpp>

// The suite's web-API clients and the routines that turn their JSON replies into table rows.
// The traffic-API call, its reply splitter and the JSON import are methods of Tgeral
// (getapitrafego, trataretorno, gravajsonnobanco). None of these routines raises.

// The headers of the REST client the suite's services were written against: JSON preferred,
// UTF-8.
CabecalhosHttp cabecalhosrest();

// A JSON value as the text the replies are read as: a string without its quotes, null as
// nothing, anything else as written.
QString textojson(const nlohmann::ordered_json &valor);

// What a JSON value becomes in a field.
enum class TipoCampo {
    Texto,
    Inteiro,
    Inteiro64,
    Logico,
    Decimal,   // fixed point and currency columns: held as Money
    Flutuante, // floating-point columns (rates, factors): held as a double, every digit kept
    Data,
    Hora,
    DataHora,
    Binario, // Base64 in the JSON
    Desconhecido,
};

// The kind of each of `campos` as a column of the table on the connection (Desconhecido for
// a name the table does not have). Raises ErroBanco when the catalogue cannot be read.
QList<TipoCampo> tiposcampos(TConexao &conexao, const QString &tabela, const QStringList &campos);

// Appends one record to the open dataset per object of the array, in order; an element that
// is itself an array is walked the same way. Each field takes the value of the pair of the
// same name (a pair spelled in another case when no pair has the exact name); a field
// without a pair is left empty and a JSON null clears it. Values are converted by the
// field's kind; without `tipos`, kinds come from the dataset's table, or are all text for a
// memory table. A value that does not fit its field raises ErroBanco and stops the import at
// that element.
void jsonarrayparadataset(Dataset &dataset, const nlohmann::ordered_json &json);
void jsonarrayparadataset(Dataset &dataset,
                          const nlohmann::ordered_json &json,
                          const QList<TipoCampo> &tipos);

// The inserts that put the objects of a JSON array into the table that `sql` (a select of
// its columns and no row, on the main database) reads, each value converted by the column's
// type, for a caller that writes them in one transaction of its own. Raises on a failure.
QStringList insercoesjson(const QString &sql, const nlohmann::ordered_json &json);

// The columns of a table of the main database as a select list: "max(col) as col" each,
// or the plain names when `nomessimples` is "SIM". The column `campotroca` becomes
// "`expressao` as col"; `deixafora` is left out; `excluir` is left out by the catalogue query.
// A failure shows "Erro na função campostabela: " and returns what was built.
QString campostabela(const QString &tabela,
                     const QString &campotroca = {},
                     const QString &expressao = {},
                     const QString &nomessimples = {},
                     const QString &excluir = {},
                     const QString &deixafora = QStringLiteral("*"));

// One call of the fiscal-document API: the first object of the JSON array it answers, as the
// lines "resultado" (when present), "resultado1", "resultado2" and "mensagem", trimmed; or
// "Erro na API: " + rotina + " - " + the failure.
QString chamaapinota(const QString &rotina,
                     const QString &metodo,
                     const QString &endereco,
                     const QString &corpo);

// The MD5 digest of the text taken as 7-bit ASCII (other characters as "?"), as 32
// upper-case hexadecimal digits: the integrity columns of fiscal-printer and TEF records.
QString geramd5(const QString &texto);
