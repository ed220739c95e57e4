#pragma once

#include "core/money.h"

#include <QString>
#include <QStringList>
#include <functional>

// The sale's receipts without fiscal value, printed on the non-fiscal receipt printer beside
// the NFC-e: the receipt of 42 columns (imprimec) and the compact one of 66 columns
// (imprimeminimizado), which the setting PARAM.modeloorcamento beginning with "12" chooses.
// Each is built as text lines and sent as one text, through the receipt printer's library
// when caminhoredeorcamento names one of its models (gaveta.h), or written to the path or
// port of the settings.
//
// The source of a receipt, by its mode:
//   "SAIDAS"  the recorded sale whose rows the caller left open: geral->clientfecsaidas (the
//             header: numero, data, hora, subtotal, desconto, acrescimo, troco, totalpagar),
//             geral->cliensaidas (the items: codigo_produto, referencia, descricao, marca,
//             quantidade, unidade, preco_venda, totalitem), geral->clitipovend (the payments:
//             nometipo, valorpago);
//   any other the open sale: geral->clipdv left open on its pdv rows, and its formaspdv rows.
// Always: the receivables of the sale in geral->clientreceber (dt_vencimento,
// valor_a_receber) when it is open, the store's row geral->clientlojas, the user's settings
// rows, and the sale screen's fields in a TelaRecibo.
//
// Nothing here touches a widget. The sale screen fills a TelaRecibo from its fields, calls
// the routine and takes back tdesconto, tacrescimo, totalpago and totaltroco: after a
// receipt of a recorded sale they hold the recorded sale's values.

// The sale screen's fields the receipts read, under the screen's names.
struct TelaRecibo
{
    // ---- the buyer ----
    QString cpfgeral;
    QString nomecliente;
    QString enderecocliente;
    QString cidadecliente;
    QString bairrocliente;
    QString telefonecliente;

    // ---- the sale ----
    int tnum = 0; // the sale number
    int tvendedor = 0;
    QString tnomevendedor;
    int senhaatendimento = 0; // the service ticket, 0 for none
    QString observacao;

    // ---- totals ----
    Money tsubtotal;
    Money tdesconto;
    Money tacrescimo;
    Money tgeralfrete;
    Money tgeralipi;
    Money tgeralicms;
    Money totalapagar;
    Money totalpago;
    Money totaltroco;
    // What of totaltroco is no change handed over: the open sale's change kept as the buyer's
    // credit and issued as a voucher (a recorded sale's come from its record).
    Money creditotroco;
    Money contravale;

    // ---- printouts that follow the compact receipt on the library printer ----
    QStringList memorecebernaofiscal; // the receivables printout of the sale
    QStringList memocontravale;       // the credit voucher

    // ---- the screen's own printouts ----
    // The user-defined receipt (PARAM3.modeloorcamentofrentecaixa "02 - PERSONALIZADO").
    std::function<void()> imprimepersonalizado;
    // Fills the credit voucher's lines, when the sale produced one.
    std::function<void(QStringList &memocontravale)> imprimecontravale;
};

// The lines of the 42-column receipt. A recorded sale copies its discount, surcharge, change
// and amount paid into the TelaRecibo. An item of a recorded sale that cannot be read is
// shown as "Erro ao imprimir: " and passed over; other failures raise.
QStringList linhasrecibo(const QString &modo, TelaRecibo &tela);
// The lines of the 66-column compact receipt; a recorded sale copies its discount, change
// and amount paid. Failures raise.
QStringList linhasminimizado(const QString &modo, TelaRecibo &tela);

// Prints the sale's receipt as the settings choose: the user-defined receipt, the compact
// one, or the 42-column one (its paper cut and the printer's per setting). Failures are shown
// to the operator; never raises.
void imprimec(const QString &modo, TelaRecibo &tela);
// Prints the compact receipt and, on the library printer, the receivables printout and the
// credit voucher after it. Failures of the output raise to the caller (imprimec reports
// them as "Erro ao imprimir cupom minimizado: ").
void imprimeminimizado(const QString &modo, TelaRecibo &tela);

// The coupon without fiscal value of a recorded sale, 36 columns headed "CUPOM NAO FISCAL",
// and the recorded amounts and seller it shows. Each stage that fails says so with its own
// numbered message ("3) ", "4) Erro ao imprimir cupom: ") and the coupon goes on with what it
// has; never raises.
struct CupomNaoFiscal
{
    Money tsubtotal;
    Money tacrescimo;
    Money tdesconto;
    Money totalapagar;
    Money totalpago; // total to pay and change
    Money totaltroco;
    int tvendedor = 0;
    QStringList linhas;
};
CupomNaoFiscal cupomnaofiscal(int numero);
