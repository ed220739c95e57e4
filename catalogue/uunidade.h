#pragma once

#include "uauxiliar.h"

// The units of measure (table unidades): the symbol products carry and its description.
class Tfunidade : public TfAuxiliar
{
    Q_OBJECT

public:
    explicit Tfunidade(QWidget *parent = nullptr);
    ~Tfunidade() override;

    void FormActivate() override;
    void binserirClick() override;
    void bsalvarClick() override;
    void bexcluirClick() override;
    void bvoltarClick() override;
    void navega(int movimento) override;
    void consulta() override;
};

extern Tfunidade *funidade;
