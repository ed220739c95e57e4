#pragma once

#include "uauxiliar.h"

class QLabel;

// The store sections (table secoes): name, address and the seller or operator in charge.
class Tfsecoes : public TfAuxiliar
{
    Q_OBJECT

public:
    explicit Tfsecoes(QWidget *parent = nullptr);
    ~Tfsecoes() override;

    void FormActivate() override;
    void binserirClick() override;
    void bsalvarClick() override;
    void bexcluirClick() override;
    void navega(int movimento) override;
    void consulta() override;
    // The operator lookup (the search button, or F3 in the operator field).
    void consultaoperador();
    // The operator field left: the seller's name, or the warning that there is none.
    void toperadorencarregadoExit();

    QLabel *nomevendedor = nullptr;

protected:
    void keyReleaseEvent(QKeyEvent *e) override;
    void showEvent(QShowEvent *e) override;
};

extern Tfsecoes *fsecoes;
