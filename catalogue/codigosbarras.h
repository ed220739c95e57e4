#pragma once

#include <QString>

// Where a barcode already stands. A barcode belongs to one place only: a product's main
// barcode, a variant's, or one of a product's extra barcodes (table barras).

enum class LugarBarra { Produtos, Grades, Barras };

// True when the barcode may not be saved where the kind says: already used where the kind
// forbids it, `mensagem` then saying where (the last rule that fired); or a lookup that failed
// (`naolida`, when given, then set), `mensagem` saying so: a barcode that could not be checked
// may be another product's, and the till would sell whichever its lookup found first.
// `codigoproduto` is the product on screen (its own main barcode is no duplicate for it);
// `codigograde` the variant being saved (kind Grades).
bool existebarra(const QString &barra,
                 LugarBarra lugar,
                 int codigograde,
                 const QString &codigoproduto,
                 QString &mensagem,
                 bool *naolida = nullptr);

// The page the operator is sent to when a barcode's check digit is wrong.
QString textobarrainvalida();
