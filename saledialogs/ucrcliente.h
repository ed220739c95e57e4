#pragma once

#include <QDialog>

// The customer's open-receivables statement. Not built on this till yet: only its title shows.
class Tfcrcliente : public QDialog
{
    Q_OBJECT

public:
    explicit Tfcrcliente(QWidget *parent = nullptr);
    ~Tfcrcliente() override;
};

// The form while it exists, else null.
extern Tfcrcliente *fcrcliente;
