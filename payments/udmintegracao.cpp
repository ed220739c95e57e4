#include "udmintegracao.h"

#include <QCoreApplication>

Tdmintegracao *dmintegracao = nullptr;

Tdmintegracao::Tdmintegracao(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("dmintegracao"));
}

Tdmintegracao::~Tdmintegracao()
{
    if (dmintegracao == this) dmintegracao = nullptr;
}

void criadmintegracao()
{
    if (!dmintegracao) dmintegracao = new Tdmintegracao(QCoreApplication::instance());
}
