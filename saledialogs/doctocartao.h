#pragma once

#include <QString>

// Asks the document number of the card transaction ("Digite o Nº do Docto da transação do
// cartão") until digits are typed or the operator confirms going on without one; the number
// goes to `documento`, which is left as it was when the operator skips it.
void digitadoctocartao(QString &documento);
