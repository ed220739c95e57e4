#pragma once

#include <QDialog>

// The exchange receipt ("CUPOM DE TROCA") of a recorded sale: the layout over the sale header
// the caller left open in geral->clientfecsaidas (number, customer, CPF or CNPJ, seller) and
// the items in geral->cliensaidas (CODIGO_PRODUTO, descricao, marca, quantidade, unidade).
// The caller creates it, opens the two queries, prints RLReport1 and frees it.
//
// This till has no page layouts for receipts yet: printing the layout prints nothing.
class Tfctroca : public QDialog
{
    Q_OBJECT

public:
    explicit Tfctroca(QWidget *parent = nullptr);

    // The layout's report, printed straight to the current printer.
    void imprimeRLReport1();
};
