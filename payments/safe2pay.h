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
    QString idtransacao;
    QString qrcode; // address of the PNG
    QString chave;  // the copy-and-paste code
};
CriacaoSafe2pay criapagamentosafe2pay(const QString &chaveapi, const QByteArray &corpo);

// The upper-cased, trimmed "Message" of the transaction ("AUTORIZADO" once paid), or an error
// text.
QString verificapagamentosafe2pay(const QString &chaveapi, const QString &id);

// Cancels the PIX: true on 200; else `erro` holds why.
bool cancelapixsafe2pay(const QString &chaveapi, const QString &id, QString &erro);
