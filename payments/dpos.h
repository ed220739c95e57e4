#pragma once

#include <QString>
#include <span>

// The dedicated TEF: a card-terminal client library ("dposdrv.so" in the installation folder)
// that the till loads at run time and calls directly. The library is outside the till; only
// its file name, its 21 entry points, their arguments and the results the callers test are
// fixed here. Each wrapper calls its entry point when the library has it and returns the
// library's result unchanged; a missing entry point gives the fixed result below and never
// raises. Buffers go by address, untouched. User-interface thread only: each call blocks until
// the library returns (the library may hold it with its own prompts).

// Loads the library and resolves its entry points (a name it lacks stays empty); false when it
// cannot be loaded, the entry points then as they were.
bool carregadpos();
// Empties the entry points and lets the library go.
void descarregadpos();
// Whether the library is loaded.
bool dposcarregado();

// "InicializaDPOS", when the library has it; nothing is passed to it.
void inicializadpos(int valor);
// The confirmations of a credit, debit or voucher transaction, and of any card transaction,
// by its control number; 11 without the entry point.
int confirmacartaocreditodpos(char *controle);
int confirmacartaodebitodpos(char *controle);
int confirmacartaovoucherdpos(char *controle);
int confirmacartaodpos(char *controle);
// The cancellation of a transaction by its number, the sales summary and the reprint of the
// last receipt: 0 done, any other value a status; 11 without the entry point.
int cancelamentopagamentodpos(char *transacao);
int resumovendasdpos(char *transacao);
int reimpressaocupomdpos();
// Ends the pending transaction set (what was not confirmed is undone); 11 without the entry
// point.
int finalizatransacaodpos();
// The complete card transactions: 0 approved, the control buffer then holding the
// transaction's control number; 0 without the entry point.
int cartaocreditocompletadpos(char *valor,
                              char *cupom,
                              char *controle,
                              char *operacao,
                              char *parcelas,
                              char *texto1,
                              char *texto2,
                              char *permitealterar,
                              char *reservado);
int cartaodebitocompletadpos(char *valor,
                             char *cupom,
                             char *controle,
                             char16_t *operacao,
                             char16_t *parcelas,
                             char16_t *primeiraparcela,
                             char16_t *data,
                             char16_t *campo1,
                             char16_t *campo2,
                             char16_t *permitealterar,
                             char16_t *reservado);
int cartaovouchercompletadpos(char *valor, char *cupom, char *controle, char *reservado);

// Copies the first n characters of the text into the fixed field, without a terminator: never
// more than the text has, never past the field; the rest of the field stays as it was.
void copiacampodpos(std::span<char16_t> campo, const QString &texto, int n);
