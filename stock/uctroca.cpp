#include "uctroca.h"

Tfctroca::Tfctroca(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fctroca"));
    setWindowTitle(QStringLiteral("CUPOM DE TROCA"));
}

void Tfctroca::imprimeRLReport1() {}
