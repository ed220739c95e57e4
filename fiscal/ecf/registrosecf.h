#pragma once

#include "core/money.h"

#include <QDate>
#include <QDateTime>
#include <QString>

// The till's own register of what the fiscal printer (geral.ecf) did, each record sealed with
// the MD5 of its main fields. The records of documents, of the day and of its totalisers go to
// the server only (queued with exportapdv "9999999" "FIM"); a cancelled item is written here
// too. Database and printer failures reach the caller, but for the counters of the day's
// totals, which the record does without ("Falha ao ler numerações ECF").

// A document that is not a sale: "NC" a cancelled coupon, "RG" a management report.
void gravamovecfoutros(const QString &tipo,
                       const QString &codigoproduto,
                       const QDate &data,
                       Money valor,
                       Money valoriss,
                       Money valoritemcancelado);

// An item cancelled during the open sale `nvenda` (its number `nitem`): its row here, then the
// same statement queued for the back office. `junto`, when given, is the statement that takes
// the item out of the open sale: it runs in the record's transaction, so that the item is
// either still in the sale or out of it with its record, whatever stops the till between them.
// False when nothing was written (ultimafalhagravacao() says why); nothing is queued then.
bool gravaitenscanceladosecf(const QString &nvenda,
                             const QString &nitem,
                             const QString &codigo_produto,
                             int codigoprincipal,
                             const QString &descricao,
                             const QString &unidade,
                             Money quantidade,
                             Money preco_venda,
                             Money totalitem,
                             const QString &operador,
                             const QString &aliquotaecf,
                             const QString &junto = {});

// The day's totals after a Z reduction: movecf and its partial totalisers of movecfparcial, for
// the printer `nserie` (empty: the printer's own) and the reduction's date `data`.
void gravamovecf(const QString &nserie, const QDateTime &data);

// F(x) of the digests: two decimals, the thousands grouped ("1.234,56").
QString valormd5(Money valor);
