#pragma once

// The dedicated TEF driver, a card-terminal client library loaded at run time.

// Loads the library and resolves its entry points; false when it cannot be loaded.
bool carregadpos();
// Ends the pending transaction set; 11 when the entry point is not there.
int finalizatransacaodpos();
// Confirm a credit, debit or voucher transaction by its control number; 11 when the entry
// point is not there.
int confirmacartaocreditodpos(const char *controle);
int confirmacartaodebitodpos(const char *controle);
int confirmacartaovoucherdpos(const char *controle);
