#include "uloja.h"

#include "janelasimples.h"

Tfloja *floja = nullptr;

Tfloja::Tfloja(QWidget *parent)
    : QDialog(parent)
{
    janelasimples(*this, QStringLiteral("floja"), QStringLiteral("Cadastro do estabelecimento"));
    floja = this;
}

Tfloja::~Tfloja()
{
    if (floja == this) floja = nullptr;
}
