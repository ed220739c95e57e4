#pragma once

#include <QMetaType>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

class Dataset;

// Opens `d` on `forma`, a SELECT whose "?" marks (outside quoted texts) stand for `valores` in
// order, each a text literal. The dataset reads, and keeps as its SQL, the statement with the
// values written in through quoted(), as any other. On Firebird, outside a writer's
// transaction, it is read through the client library instead: in the connection's reading
// transaction (read-only, read-committed, kept from one read to the next, since Firebird
// counts it committed from its start: it holds nothing back, and a new one would write two
// pages through to the disk for every read), with the statement prepared once per form and
// connection and run again with the new values. The item lookup of the sale screen reads so:
// Qt's driver prepares and describes every statement anew, and a lookup of sixty columns over
// five tables costs more to prepare than to run. Raises ErroBanco as open().
void abrecomvalores(Dataset &d, const QString &forma, const QStringList &valores);

// The statement of `forma` with each "?" outside quoted texts replaced by the next of
// `valores` through quoted().
QString textocomvalores(const QString &forma, const QStringList &valores);

// Opens `d` on a SELECT written by a user in a transaction that cannot write, rolled back as
// soon as its rows are read: whatever the statement reaches (a procedure, a function, a
// trigger) changes nothing. On Firebird through the client library (a read-only transaction,
// the statement prepared for this read alone), on MySQL inside START TRANSACTION READ ONLY.
// Raises ErroBanco as open(), and when a transaction is already open on the connection.
void abresomenteleitura(Dataset &d, const QString &sql);

namespace leituradireta {

struct Resultado
{
    QStringList nomes;
    std::vector<QMetaType> tipos;
    std::vector<std::vector<QVariant>> linhas;
};

// Reads `forma` with `valores` on the Firebird connection `db` (see abrecomvalores). False,
// with the database's text in `erro`, when the statement cannot be read this way (a
// statement that is not a SELECT, a column of an array type, a failure).
bool le(
    QSqlDatabase db, const QString &forma, const QStringList &valores, Resultado &r, QString &erro);

// Reads `sql` once on the Firebird connection `db` in a read-only transaction that is rolled
// back afterwards; the statement is not kept. False, with the database's text in `erro`,
// when it cannot be read (a statement that is not a SELECT, a failure).
bool lesomenteleitura(QSqlDatabase db, const QString &sql, Resultado &r, QString &erro);

// Frees the statements kept for the connection `db` and ends its reading transaction, before
// it closes.
void esquece(QSqlDatabase db);
// Frees every statement kept, on every connection, and ends their reading transactions, before
// a change of the schema: a statement kept prepared on a table keeps the database from
// dropping it.
void esquecetodas();

} // namespace leituradireta
