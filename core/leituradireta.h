#pragma once

#include <QMetaType>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

class Dataset;
class TConexao;

// Opens `d` on `forma`, a SELECT whose "?" marks (outside quoted texts) stand for `valores` in
// order, each a text literal. The dataset reads, and keeps as its SQL, the statement with the
// values written in through quoted(), as any other (on MySQL its backslashes doubled as
// the read goes, as any read's: textodeleitura). On Firebird, outside a writer's
// transaction, it is read through the client library instead: in the connection's reading
// transaction (read-only, read-committed, kept from one read to the next, since Firebird
// counts it committed from its start: it holds nothing back, and a new one would write two
// pages through to the disk for every read), with the statement prepared once per form and
// connection and run again with the new values. The item lookup of the sale screen reads so:
// Qt's driver prepares and describes every statement anew, and a lookup of sixty columns over
// five tables costs more to prepare than to run. A value its mark cannot take finds nothing
// (leituradireta::le). Raises ErroBanco as open(), when the read fails at a row too.
void abrecomvalores(Dataset &d, const QString &forma, const QStringList &valores);

// The statement of `forma` with each "?" outside quoted texts replaced by the next of
// `valores` through quoted().
QString textocomvalores(const QString &forma, const QStringList &valores);

// Opens `d` on a SELECT written by a user in a transaction that cannot write, rolled back as
// soon as its rows are read: whatever the statement reaches (a procedure, a function, a
// trigger) changes nothing. On Firebird through the client library (a read-only transaction,
// the statement prepared for this read alone), on MySQL inside START TRANSACTION READ ONLY.
// With `limite` above 0 only the first `limite` rows are read and kept (the dataset is whole
// as it stands: nothing reads on); true when the statement had more. Raises ErroBanco as
// open(), and when a transaction is already open on the connection.
bool abresomenteleitura(Dataset &d, const QString &sql, int limite = 0);

// Reads a SELECT written by a user as abresomenteleitura does, keeping none of it: `colunas`
// is told the columns' names and types once, before any row, then `linha` each row's values
// as the row is read, so that a result of any size costs the memory of one row (on MySQL the
// client library holds the result it received). Raises ErroBanco as abresomenteleitura;
// whatever the two raise ends the read, rolled back, and goes on to the caller.
void percorresomenteleitura(TConexao *conexao,
                            const QString &sql,
                            const std::function<void(const QStringList &nomes,
                                                     const std::vector<QMetaType> &tipos)> &colunas,
                            const std::function<void(const std::vector<QVariant> &valores)> &linha);

namespace leituradireta {

struct Resultado
{
    QStringList nomes;
    std::vector<QMetaType> tipos;
    // The size each CHAR or VARCHAR column declares, in characters; 0 for the other columns.
    std::vector<int> tamanhos;
    std::vector<std::vector<QVariant>> linhas;
};

// How le() ended.
enum class Leitura {
    lida,         // the rows are in the result
    outrocaminho, // this way cannot read the statement (not a SELECT, a column of an array
                  // type, a statement the engine does not prepare): the ordinary way reports it
    falhou,       // the engine failed the read, at its start or at a row: an error
};

// Reads `forma` with `valores` on the Firebird connection `db` (see abrecomvalores), with the
// database's text in `erro` when it does not end `lida`. A value its number mark cannot take (a
// text that is no number, a number beyond the column's range) makes the statement find nothing,
// without running: the marks stand in comparisons of equality, which such a value never meets,
// and the engine would refuse the statement over it. A text longer than its mark goes the
// ordinary way, as a literal, which the engine compares as it is (the same mark may stand for a
// wider column beside it).
Leitura
le(QSqlDatabase db, const QString &forma, const QStringList &valores, Resultado &r, QString &erro);

// The same decision for a statement read the ordinary way (inside a writer's transaction):
// true, with the columns in `r` and no row, when a value cannot be taken by its mark; false
// when every value can, or when the statement cannot be prepared to tell.
bool naocabem(QSqlDatabase db, const QString &forma, const QStringList &valores, Resultado &r);

// Reads `sql` once on the Firebird connection `db` in a read-only transaction that is rolled
// back afterwards, however the read ends; the statement is not kept. `colunas` is told the
// columns before any row; `linha` gets each row as it is fetched and ends the read by
// returning false; what either raises goes on to the caller. False, with the database's text
// in `erro`, when it cannot be read (a statement that is not a SELECT, a failure).
bool percorre(
    QSqlDatabase db,
    const QString &sql,
    const std::function<void(const QStringList &, const std::vector<QMetaType> &)> &colunas,
    const std::function<bool(std::vector<QVariant> &)> &linha,
    QString &erro);
// Reads `sql` so into `r`: with `limite` above 0 at most that many rows, `sobrou` (when
// given) telling whether the statement had more.
bool lesomenteleitura(QSqlDatabase db,
                      const QString &sql,
                      Resultado &r,
                      QString &erro,
                      int limite = 0,
                      bool *sobrou = nullptr);

// Frees the statements kept for the connection `db` and ends its reading transaction, before
// it closes.
void esquece(QSqlDatabase db);
// Frees every statement kept, on every connection, and ends their reading transactions, before
// a change of the schema: a statement kept prepared on a table keeps the database from
// dropping it.
void esquecetodas();

} // namespace leituradireta
