#include "ucrcliente.h"

#include "core/janelasimples.h"

Tfcrcliente *fcrcliente = nullptr;

Tfcrcliente::Tfcrcliente(QWidget *parent)
    : QDialog(parent)
{
    janelasimples(*this, QStringLiteral("fcrcliente"),
                  QStringLiteral("Contas a receber do cliente"));
    fcrcliente = this;
}

Tfcrcliente::~Tfcrcliente()
{
    if (fcrcliente == this) fcrcliente = nullptr;
}
