#include "updvsat.h"

Tfpdvsat *fpdvsat = nullptr;

Tfpdvsat::Tfpdvsat(QWidget *parent)
    : FormularioEmissao(QStringLiteral("fpdvsat"), QStringLiteral("CF-e SAT"), parent)
{
    fpdvsat = this;
}

Tfpdvsat::~Tfpdvsat()
{
    encerra();
    if (fpdvsat == this) fpdvsat = nullptr;
}
