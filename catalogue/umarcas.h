#pragma once

#include "uauxiliar.h"

// The brands (table marcas): name without accents, commission and maximum discount.
class Tfmarcas : public TfAuxiliar
{
    Q_OBJECT

public:
    explicit Tfmarcas(QWidget *parent = nullptr);
    ~Tfmarcas() override;

    void FormActivate() override;
    void binserirClick() override;
    void bsalvarClick() override;
    void bexcluirClick() override;
    void bvoltarClick() override;
    void navega(int movimento) override;
    void consulta() override;
    // Leaving the name takes the accents out.
    void tmarcaExit();
};

extern Tfmarcas *fmarcas;
