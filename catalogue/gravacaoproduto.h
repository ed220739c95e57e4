#pragma once

#include "core/money.h"

#include <QDate>
#include <QString>

// What the product form writes besides the product's own row, free of widgets: the numbering
// of a new product, the sale-price history, the compositions that use it, the stock per
// store, and the removal of a product with its dependent rows. Every change the stations
// must learn is written and queued in one transaction (gravaeexporta): a change refused here
// never reaches them.

// A new product's code from GEN_PRODUTOS_ID. When the number drawn is already a product's
// (a database copied from another store), the generator is moved past the highest code and a
// further number is drawn; the product that held the number lends the new one nothing (its price
// is no previous price of the new product's). Empty when no number could be had, or when the
// number drawn could not be checked or passed (the operator is told): no code is ever given that
// was not seen free.
QString novocodigoproduto();

// The price history of a sale-price change: the previous price and the date in both date
// columns. True when written.
bool gravahistoricopreco(const QString &codigo, Money anterior, const QDate &data);

// Recomputes the price of every composition that uses the product or one of its variants.
void atualizacomposicoes(const QString &codigo);

// The minimum and maximum stock of the product in the store.
bool gravaestoqueminmax(const QString &codigo, Money minimo, Money maximo, int codloja);

// The initial stock of a new product in the store (simplified stock entry), queued for the
// stations and the marketplace integrator in the same write. False when the write was refused
// (ultimafalhagravacao() says why); raises ErroBanco, writing nothing, when the product's
// marketplace link cannot be read.
bool gravaestoqueinicial(const QString &codigo, Money quantidade, int codloja);

// The composition shortcut of a save: the costs and price written at once when the product
// has a composition cost.
bool gravaprecoscomposicao(const QString &codigo, Money custo, Money custonf, Money prvenda);

// Why the product may not be deleted (sold, bought, or part of a composition), empty when
// it may.
QString recusaapagarproduto(const QString &codigo);

// Deletes the product and its dependent rows: the product (false when that fails: nothing
// else is done), the audit line with the reason, the supplier codes, its compositions, the
// stock of each variant and its own, and its variants. Each failure of a dependent row is
// told to the operator and the rest goes on.
bool apagaproduto(const QString &codigo, const QString &descricao, const QString &motivo);

// Copies the price tables of one product to a new code (written and queued for the
// stations), and removes them again when the copy is not saved.
void clonaprecos(const QString &origem, const QString &novo);
void descartaprecosclonados(const QString &novo);
