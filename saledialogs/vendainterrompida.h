#pragma once

#include <QDate>

// The sale records around an interruption, and the system-date guard of the login. The
// restricted actions around them ask for a manager through validagerente (u_valida.h).

// Deletes the rows of a sale that was being recorded when the till stopped (saidas,
// fec_saidas, prodnota, fec_nota, tipovend and its receivables), unless the traffic program
// has already taken it (fec_saidas.sinctrafego not empty). A sale number 0 does nothing.
void apagavendainterrompida(int numero);

// Clears every row under a sale number before the number is written (receivables stay).
void apagavenda(int numero);

// The system-date guard: when the store's last access (lojas.ultimadata, or `padrao` when
// empty) lies after the business date or a week or more before it, only a manager or an
// executive may go on. False when that authorisation was refused; otherwise the business
// date is stored as the last access and the result is true.
bool verificadatasistema(const QDate &padrao);
