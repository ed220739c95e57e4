#pragma once

#include <QString>

// Where a barcode already stands. A barcode belongs to one place only: a product's main
// barcode, a variant's, or one of a product's extra barcodes (table barras).

enum class LugarBarra { Produtos, Grades, Barras };

// True when the barcode is already used where the kind forbids it; `mensagem` then says
// where (the last rule that fired). `codigoproduto` is the product on screen (its own main
// barcode is no duplicate for it); `codigograde` the variant being saved (kind Grades). A
// lookup that fails is told to the operator and counts as no duplicate.
bool existebarra(const QString &barra,
                 LugarBarra lugar,
                 int codigograde,
                 const QString &codigoproduto,
                 QString &mensagem);

// The page the operator is sent to when a barcode's check digit is wrong.
QString textobarrainvalida();
