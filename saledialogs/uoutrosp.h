#pragma once

#include "listaproduto.h"

// "Múltiplos preços": the price tables of one product. The caller sets `pesquisa` (the SQL
// that lists them: CODIGO, DESCRICAO, MARCA, UNIDADE, tabela, prvenda, codigotabela). Enter
// on a line sets codigotabela and hides the dialog; Esc or "Voltar" close it with codigotabela
// as it was (0: no table). Opened from the product lookup in the till program with PARAM222,
// the list can only be viewed. The caller reads codigotabela and discards the dialog.
class Tfoutrosp : public ListaProduto
{
    Q_OBJECT

public:
    explicit Tfoutrosp(QWidget *parent = nullptr);
    ~Tfoutrosp() override;

    bool OrigemConsultaProdutos() const { return FOrigemConsultaProdutos; }
    void setOrigemConsultaProdutos(bool origem) { FOrigemConsultaProdutos = origem; }

    bool FOrigemConsultaProdutos = false;
    bool FParamDesativarInsercaoItemConsulta = false;
    QString valormostra;
    QString pesquisa;
    int codigotabela = 0;
    QString controle_achou;

    Dataset sqloutrosp;

    void escolhe();
    // The decimals the prices show (valormostra).
    int decimais() const;

protected:
    void showEvent(QShowEvent *e) override;
};

// The price-table picker while one exists, else null.
extern Tfoutrosp *foutrosp;
