#pragma once

#include "platform/relatorio/relatorio.h"

#include <QDialog>

// The exchange voucher ("CUPOM DE TROCA") of a recorded sale, a short receipt on a roll: the
// store, the sale header the caller left open in geral->clientfecsaidas (numero, cliente,
// nome, CNPJ_CPF, vendedor, nomevendedor), one line per item of geral->cliensaidas
// (CODIGO_PRODUTO, descricao, marca, quantidade, unidade), the pieces and items counted and the
// sale number as a Code 39 barcode. The caller creates it with the two queries open, prints
// RLReport1 and frees it.
class Tfctroca : public QDialog
{
    Q_OBJECT

public:
    explicit Tfctroca(QWidget *parent = nullptr);
    ~Tfctroca() override;

    relatorio::Relatorio RLReport1;

    // The layout over the queries as they stand now.
    void montaRLReport1();
    // Printed straight to the current printer, without a dialog.
    void imprimeRLReport1();
};

// The voucher while it exists, else null.
extern Tfctroca *fctroca;
