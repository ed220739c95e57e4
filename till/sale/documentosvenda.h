#pragma once

#include "core/money.h"

#include <QDate>
#include <QString>
#include <QStringList>

// The small documents of a finished sale besides its receipts: the credit voucher (vale
// crédito) for what voucher-issuing methods paid beyond the amount due, the service ticket
// (senha de atendimento) that calls the customer at the counter, and the production receipt
// that takes the items to the store's kitchen or workshop. Nothing here touches a widget: the
// sale screen keeps the numbers and prints the texts through imprimetexto on the NFC-e
// printer of the settings (PARAM2.impressoranfce).

// The next service ticket: 0 when the user has no PARAM2 row or does not use tickets
// (param77). The counter GEN_LOJAS_SENHA starts again from 1 on each business date, the date
// of its last restart kept in lojas.dataultimasenha; with PARAM105 the ticket is a random
// number from 0 to 998 (the counter advances all the same).
int proximasenhaatendimento();

// The voucher of that amount issued by sale `venda` on `data`, line by line: the store's name
// and phone, the title, the sale's number (a copy printed again says so), the amount in
// figures and in words, the store's city with the date in words, and the signature line.
QStringList linhascontravale(Money valor, int venda, const QDate &data, bool segundavia = false);

// The voucher a recorded sale issued, as its header keeps it: the amount (0 for none), the
// sale's date and whether the sale was cancelled at the till ("EC"). A read that fails raises.
struct ContravaleRegistrado
{
    Money valor;
    QDate data;
    bool cancelada = false;
};
ContravaleRegistrado contravaleregistrado(int venda);

// The production receipt of a ticket: the ticket number and the sale's item lines.
QStringList linhasproducao(int senha, const QStringList &itens);
