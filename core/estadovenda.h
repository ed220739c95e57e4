#pragma once

// The mailboxes of geral that belong to one sale: who authorised (autorizadopor), the
// discount release (textodescontomaximo), the pre-sale and item-discount modes
// (carregaorcamentopdv, antesproduto), the buyer's credit, debts and limit, the card answers
// and their count, the PIX received, the forced emission, the service ticket, the serial number
// typed, and the cashback platform's results. Cleared as each sale screen is made and as it
// closes, however the sale ended (recorded, F11, left in error for the next screen to take back
// from the work tables): nothing of a sale reaches the next. What an open sale needs after a
// stop lives in the work tables instead (docs/ARCHITECTURE.md).
void zeraestadovenda();
