#pragma once

#include <QString>
#include <span>

// The dedicated TEF: a card-terminal client library ("dposdrv.so" in the installation folder)
// that the till loads at run time and calls directly. The library is outside the till; only
// its file name, its 21 entry points, their arguments and the results the callers test are
// fixed here. Each wrapper calls its entry point when the library has it and returns the
// library's result unchanged; a missing entry point gives the fixed result below and never
// raises. Buffers go by address, untouched. User-interface thread only: each call runs beside
// the screen, which paints and counts the seconds while the library holds it (with its own
// prompts: a card at the pin pad), the keys typed meanwhile kept for after, within a limit on
// the till's clock; a call past it is left to end on its own and gives `semrespostadpos`.

// Loads the library and resolves its entry points (a name it lacks stays empty); false when it
// cannot be loaded, the entry points then as they were.
bool carregadpos();
// Empties the entry points and lets the library go.
void descarregadpos();
// Whether the library is loaded.
bool dposcarregado();

// The result of a call the library did not end within its limit or ended by an exception, and
// of any call while such a call is still inside the library (nothing enters it twice): the
// operation was not done, or not known to be.
constexpr int semrespostadpos = -1;
// The limits of a call, on the till's clock: a transaction waits for the customer's card.
constexpr int limitetransacaodpos = 300000;
constexpr int limiteoperacaodpos = 60000;
// A call left past its limit is still inside the library.
bool dposocupado();

// "InicializaDPOS", when the library has it; nothing is passed to it.
void inicializadpos(int valor);
// The confirmations of a credit, debit or voucher transaction, and of any card transaction,
// by its control number; 11 without the entry point.
int confirmacartaocreditodpos(std::span<char> controle);
int confirmacartaodebitodpos(std::span<char> controle);
int confirmacartaovoucherdpos(std::span<char> controle);
int confirmacartaodpos(std::span<char> controle);
// The cancellation of a transaction by its number, the sales summary and the reprint of the
// last receipt: 0 done, any other value a status; 11 without the entry point.
int cancelamentopagamentodpos(std::span<char> transacao);
int resumovendasdpos(std::span<char> transacao);
int reimpressaocupomdpos();
// Ends the pending transaction set (what was not confirmed is undone); 11 without the entry
// point.
int finalizatransacaodpos();
// The complete card transactions: 0 approved, the control buffer then holding the
// transaction's control number; 0 without the entry point, so a caller asks first whether the
// library has it.
bool temtransacaocompletadpos(const QString &tipo); // "CREDITO", "DEBITO" or "TICKET"
int cartaocreditocompletadpos(std::span<char> valor,
                              std::span<char> cupom,
                              std::span<char> controle,
                              std::span<char> operacao,
                              std::span<char> parcelas,
                              std::span<char> texto1,
                              std::span<char> texto2,
                              std::span<char> permitealterar,
                              std::span<char> reservado);
int cartaodebitocompletadpos(std::span<char> valor,
                             std::span<char> cupom,
                             std::span<char> controle,
                             std::span<char16_t> operacao,
                             std::span<char16_t> parcelas,
                             std::span<char16_t> primeiraparcela,
                             std::span<char16_t> data,
                             std::span<char16_t> campo1,
                             std::span<char16_t> campo2,
                             std::span<char16_t> permitealterar,
                             std::span<char16_t> reservado);
int cartaovouchercompletadpos(std::span<char> valor,
                              std::span<char> cupom,
                              std::span<char> controle,
                              std::span<char> reservado);

// Copies the first n characters of the text into the fixed field, without a terminator: never
// more than the text has, never past the field; the rest of the field stays as it was.
void copiacampodpos(std::span<char16_t> campo, const QString &texto, int n);
