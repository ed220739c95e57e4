#pragma once

#include "core/dataset.h"
#include "core/money.h"

#include <QByteArray>
#include <QString>

// The safe2pay payment gateway's PIX: a payment created with the store's data, its
// transaction queried, and a PIX cancelled, on the one HTTP client. Hosts are the machine's
// (servicos.ini, section SAFE2PAY): `pagamento` (the payment host), `api` (queries and
// cancels) and `retorno` (the suite's callback host); empty by default, so nothing is
// contacted and the call fails with its text.

struct PedidoSafe2pay
{
    int numero = 0; // the open sale
    Money valor;
    QString nomecliente;
    QString cpfcnpj;
};

// The create-payment body with the store row given (geral.clientlojas), keys in the order the
// gateway documents; the failure of a part is appended to `erro` and the build goes on.
QByteArray corposafe2pay(const PedidoSafe2pay &pedido, const Dataset &loja, QString &erro);

struct CriacaoSafe2pay
{
    QString erro; // empty when the payment was created
    // The gateway surely made nothing: the request never left, or it was refused (a 4xx, or an
    // answer that says HasError). Any other failure (no answer, a late one, garbage, a 5xx)
    // may hide a payment made.
    bool semcobranca = false;
    QString idtransacao;
    QString qrcode; // address of the PNG
    QString chave;  // the copy-and-paste code
};
CriacaoSafe2pay criapagamentosafe2pay(const QString &chaveapi, const QByteArray &corpo);

// The upper-cased, trimmed "Message" of the transaction ("AUTORIZADO" once paid), or an error
// text.
QString verificapagamentosafe2pay(const QString &chaveapi, const QString &id);

// The gateway is asked for a transaction by its id only: a payment is recorded before its
// request goes under a reference of the till's own, which the gateway never sees, and takes
// the gateway's id once it answers. A row still holding the reference had no answer, so its
// code never showed and nobody could pay it.
QString referenciasafe2pay();
bool ereferenciasafe2pay(const QString &id);

// Cancels the PIX: true on 200; else `erro` holds why.
bool cancelapixsafe2pay(const QString &chaveapi, const QString &id, QString &erro);
