#include "ubalcora1.h"

#include "widgets/evnumedit.h"

#include <QKeyEvent>

// The payments already registered for the sale are listed by the payment entry itself.
void Tfbalcora1::mostraformasjaregistradas() {}

// The payment entry: the operator types the payment method's code into the payment field.
void Tfbalcora1::pagar()
{
    tcodigopagamento->show();
    tcodigopagamento->setFocus();
}

bool Tfbalcora1::tcodigopagamentoKeyDown(QKeyEvent *tecla)
{
    Q_UNUSED(tecla)
    return false;
}
