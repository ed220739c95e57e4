#pragma once

#include "listaproduto.h"

// "Formas de Pagamento": the price of one product in each payment method (its surcharge
// included). The caller sets `pesquisa` (CODIGO, DESCRICAO, MARCA, UNIDADE, prvenda, nparcelas,
// codigoforma, tipo). The title shows the instalments of the current method ("3 X de: 33,33");
// Enter sets codigoforma and closes; Esc closes. The caller discards the dialog.
class Tfformasp : public ListaProduto
{
    Q_OBJECT

public:
    explicit Tfformasp(QWidget *parent = nullptr);
    ~Tfformasp() override;

    QString pesquisa;
    int codigoforma = 0;
    QString controle_achou;

    Dataset sqlformas;

    void escolhe();
    // The title of the current row: its instalments and the value of each.
    void mostraparcelas();

protected:
    void showEvent(QShowEvent *e) override;
};

// The payment-method price picker while one exists, else null.
extern Tfformasp *fformasp;
