#pragma once

#include <QDate>
#include <QString>

// The access key of an NF-e or NFC-e: 44 digits, state (2), year and month of emission (4),
// issuer CNPJ (14), model (2), series (3), number (9), emission type (1), numeric code (8) and
// the check digit.
namespace nfe {

// The check digit of the first 43 digits: their sum weighted 2 to 9 from the right, again and
// again, modulo 11; a remainder of 0 or 1 gives 0, any other 11 minus it. -1 when the text is
// not 43 digits.
int digitochave(const QString &chave43);

// Whether the text is 44 digits whose last is the check digit of the others.
bool chavevalida(const QString &chave);

// The key of the parts, check digit included. The CNPJ counts by its digits; the numeric
// code by its last eight.
QString montachave(int cUF,
                   const QDate &emissao,
                   const QString &cnpj,
                   int modelo,
                   int serie,
                   int numero,
                   int tpEmis,
                   int codigo);

} // namespace nfe
