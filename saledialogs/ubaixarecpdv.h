#pragma once

#include <QDialog>

// The settlement of a customer's receivables; the caller sets tvendedor (the seller). Not built
// on this till yet: only its title shows.
class Tfbaixarecpdv : public QDialog
{
    Q_OBJECT

public:
    explicit Tfbaixarecpdv(QWidget *parent = nullptr);
    ~Tfbaixarecpdv() override;

    int tvendedor = 0;
};

// The form while it exists, else null.
extern Tfbaixarecpdv *fbaixarecpdv;
