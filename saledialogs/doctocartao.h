#pragma once

#include <QString>

// Asks the document number of the card transaction ("Digite o Nº do Docto da transação do
// cartão", up to 15 characters) until one is typed or the operator confirms going on without
// it; `documento` gets the text typed, trimmed, or an empty text when the operator does
// without. The dialog's cancel ("CANCELA") is never taken for a number.
void digitadoctocartao(QString &documento);
