#pragma once

#include "core/money.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// The stock transfer between stores and its blind check, without their screen: the
// quantities read from the grid, the entries one transfer writes (one per store touched, the
// origin taking minus what the others receive), and the check's comparison and adjustments.
// The stock itself moves in the database: each entry's last statement asks for it.
namespace transferencia {

// A quantity cell: trimmed, every "." dropped (a thousands separator), a decimal comma; text
// that is no number reads as 0 (`valido` false).
Money quantidade(const QString &texto, bool *valido = nullptr);
// The largest quantity a cell may hold.
inline const Money limite = Money::fromUnits(999000);

// A store code as its captions carry it: the first two characters.
int lojadalegenda(const QString &legenda);

// One product row of the grid with the quantities of its store columns, in column order.
struct Linha
{
    QString codigo, descricao, unidade, referencia;
    QList<Money> quantidades;
};

struct Transferencia
{
    int lojaorigem = 0;
    QList<int> lojas; // the store of each quantity column
    QList<Linha> linhas;
    int fornecedor = 0;
    // Opened by the product registration: every store receives, no origin entry is written.
    bool vemprodutos = false;
};

// The product of a variant code, or the code itself: what `codigoprincipal` holds. Raises
// ErroBanco when the variants cannot be read: a variant's stock never moves on its own code.
QString codigoprincipal(const QString &codigo);

// The statements of the transfer, in order: the origin entry (unless `vemprodutos`), then
// one entry per store column with a quantity. `numero` draws each entry's number; the
// origin's number comes back in `numeroorigem` (0 when none was written). Every entry ends
// with the statement that asks the database to move its stock.
QStringList script(const Transferencia &t, const std::function<int()> &numero, int &numeroorigem);

// The entry header and its closing statement, shared by the transfer and the check's
// adjustments.
QString cabecalho(int numero,
                  int numeroorigem,
                  int fornecedor,
                  const QString &natureza,
                  const QString &tipo,
                  int lojaorigem,
                  int lojadestino,
                  int codloja);
QString fechamento(int numero);

// ---- the blind check ----

// What was counted against what was sent, one row per product code.
struct Diferenca
{
    QString codigoproduto, codigoprincipal, descricao, unidade;
    Money contado, enviado;
    bool difere() const { return contado != enviado; }
};

// The comparison of check `conferencia` with transfer entry `entrada`, read in one statement
// (the union of the counted rows and the entry's items, summed per product code).
QString comparacao(int conferencia, int entrada, int lojaorigem, int loja);
QList<Diferenca> diferencas(int conferencia, int entrada, int lojaorigem, int loja);

// The adjustment entry of one side ("ORIGEM": the origin store takes back what did not
// arrive; "DESTINO": this store keeps what arrived).
QStringList acerto(const QString &tipo,
                   const QList<Diferenca> &difs,
                   int numero,
                   int conferencia,
                   int fornecedor,
                   int lojaorigem,
                   int loja);

} // namespace transferencia
