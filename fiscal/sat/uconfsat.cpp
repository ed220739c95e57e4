#include "uconfsat.h"

#include "janelasimples.h"

Tfconfsat *fconfsat = nullptr;

Tfconfsat::Tfconfsat(QWidget *parent)
    : QDialog(parent)
{
    janelasimples(*this, QStringLiteral("fconfsat"), QStringLiteral("SAT-CFe"));
    fconfsat = this;
}

Tfconfsat::~Tfconfsat()
{
    if (fconfsat == this) fconfsat = nullptr;
}
