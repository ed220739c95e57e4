// The windows the sale screen's keys open that live in other parts of the till: lookups,
// item cancellation, cash movements, receivables, item discount, customer registration and
// past sales. None of those windows is on this till yet: each key is taken and the sale stays
// exactly as it was, with nothing to answer.
#include "ubalcora1.h"

void Tfbalcora1::consultaitens() {}

void Tfbalcora1::consultaprodutos() {}

void Tfbalcora1::consultavendedores() {}

void Tfbalcora1::cancelaitem() {}

void Tfbalcora1::consultakits() {}

void Tfbalcora1::consultavendas() {}

void Tfbalcora1::sangria() {}

void Tfbalcora1::suprimento() {}

void Tfbalcora1::baixatitulos() {}

void Tfbalcora1::descontoitem() {}

void Tfbalcora1::cadastracliente() {}
