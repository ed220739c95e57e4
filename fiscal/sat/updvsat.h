#pragma once

#include "formularioemissao.h"

// The CF-e SAT of a recorded sale, for the SAT edition of the till (the start-up form's
// duvelsat; nothing in the till turns it on). Same public fields and mode flags as the NFC-e
// form. This till drives no SAT device yet: the form only hands the sale over as emitted, as
// every emission form does when it closes.
class Tfpdvsat : public FormularioEmissao
{
    Q_OBJECT

public:
    explicit Tfpdvsat(QWidget *parent = nullptr);
    ~Tfpdvsat() override;
};

// The SAT form while one exists, else null.
extern Tfpdvsat *fpdvsat;
