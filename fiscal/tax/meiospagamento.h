#pragma once

#include <QString>

// The fiscal payment codes a consumer's note carries (the NFC-e's tPag, the CF-e's cMP) and
// the names the papers the buyer takes home print for them.

// The name of payment code `codigo` ("01" Dinheiro, "17" PIX, "99" Outros, ...); a code the
// table does not know, as it stands.
QString nomemeiopagamento(const QString &codigo);
