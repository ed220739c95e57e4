#pragma once

#include "core/money.h"

#include <QString>

// The approximate taxes in the price, which a Brazilian consumer receipt must state, from the
// IBPT rates (federal, state and municipal) the store loads into its products. The sale
// recording stores the sentence in fec_nota.textoimposto, which the CF-e takes from there; an
// NFC-e that states its vTotTrib states the sentence of its own items' amounts, which add up to
// it.

// The sentence of recorded sale numero: "Trib aprox R$ 1.234,57 Federal e R$ 12,50 Municipal
// Fonte:IBPT/FECOMERCIO SP 24.2.A" (the state part likewise when above zero). Each level is
// the sum over the sale's items (prodnota) of the item total times its product's rate. Empty
// when the sale has no amount payable in fec_nota or its taxes add up to zero. A database
// failure shows "1) Erro no cálculo IBPT: " and gives empty text. Never raises.
void textoibpt(int numero, QString &texto);
QString textoibpt(int numero);

// The sentence of those three amounts (each rounded to the cent), with the store's source
// line; the state and municipal parts only when above zero.
QString frasetributos(Money federal, Money estadual, Money municipal);

// The join of a sale's items (prodnota, whose product codes are numbers) to their products
// (produtos, whose codes are text), on the main connection's engine: "left join produtos on "
// the code compared as text, so that a product whose code is no number never stands for
// another.
QString juncaoprodutos();
