#pragma once

#include <QString>

class Dataset;

// The sale's buyer, as every layer tests it: the sale screen, the recording, the payment
// checks and the fiscal documents.

// No buyer: the sale's customer code (codigocliente) does not read as a whole number other
// than 0 ("0" is the screen's nobody). `codigo`, when given, gets the number read.
bool semcomprador(const QString &codigocliente, qlonglong *codigo = nullptr);

// The customer column of a recorded sale: the code as a number; no code, or one that is not
// a number, is the consumer (code 1).
QString clientesql(const QString &codigocliente);

// A customer row read for the sale (geral->clientclientes) that names a buyer: open, with a
// row, and its code one that semcomprador does not refuse.
bool comprador(const Dataset &clientes);
