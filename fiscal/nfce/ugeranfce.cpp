#include "ugeranfce.h"

Tfgeranfce *fgeranfce = nullptr;

Tfgeranfce::Tfgeranfce(QWidget *parent)
    : FormularioEmissao(QStringLiteral("fgeranfce"), QStringLiteral("NFC-e"), parent)
{
    fgeranfce = this;
}

Tfgeranfce::~Tfgeranfce()
{
    encerra();
    if (fgeranfce == this) fgeranfce = nullptr;
}
