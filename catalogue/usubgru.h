#pragma once

#include "core/dataset.h"
#include "uauxiliar.h"

// The product subgroups (table subgrupo): the number products carry, unique, its name,
// commission and whether it goes to the catalogue.
class Tfsubgru : public TfAuxiliar
{
    Q_OBJECT

public:
    explicit Tfsubgru(QWidget *parent = nullptr);
    ~Tfsubgru() override;

    void FormActivate() override;
    void binserirClick() override;
    void bsalvarClick() override;
    void bexcluirClick() override;
    void bvoltarClick() override;
    void navega(int movimento) override;
    void consulta() override;

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    Dataset sqldiversos;
};

extern Tfsubgru *fsubgru;
