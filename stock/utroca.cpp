#include "utroca.h"

#include "core/janelasimples.h"

Tftroca *ftroca = nullptr;

Tftroca::Tftroca(QWidget *parent)
    : QDialog(parent)
{
    janelasimples(*this, QStringLiteral("ftroca"), QStringLiteral("Troca de produtos"));
    ftroca = this;
}

Tftroca::~Tftroca()
{
    if (ftroca == this) ftroca = nullptr;
}
