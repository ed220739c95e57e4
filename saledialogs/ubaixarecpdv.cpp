#include "ubaixarecpdv.h"

#include "core/janelasimples.h"

Tfbaixarecpdv *fbaixarecpdv = nullptr;

Tfbaixarecpdv::Tfbaixarecpdv(QWidget *parent)
    : QDialog(parent)
{
    janelasimples(*this, QStringLiteral("fbaixarecpdv"),
                  QStringLiteral("Baixa de títulos a receber"));
    fbaixarecpdv = this;
}

Tfbaixarecpdv::~Tfbaixarecpdv()
{
    if (fbaixarecpdv == this) fbaixarecpdv = nullptr;
}
