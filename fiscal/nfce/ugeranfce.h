#pragma once

#include "formularioemissao.h"

// The NFC-e of a recorded sale: issued, printed, or cancelled, by the mode its caller sets
// before showing it. The caller creates it for one sale, sets numven and at most one of the
// mode flags, and shows it modally; the form reads the sale from fec_nota, prodnota and
// tipovend.
//
// This till issues no NFC-e yet: the form only hands the sale over as emitted, as every
// emission form does when it closes.
class Tfgeranfce : public FormularioEmissao
{
    Q_OBJECT

public:
    explicit Tfgeranfce(QWidget *parent = nullptr);
    ~Tfgeranfce() override;

    // Transmit the receipt stored in contingency for the sale.
    bool enviacontigencia = false;
};

// The NFC-e form while one exists, else null.
extern Tfgeranfce *fgeranfce;
