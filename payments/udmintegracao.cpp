/*
 * Builds the one integration object on demand, parented to the application object, and fills its
 * three lookup addresses with enderecoservico; the destructor clears the global pointer only when
 * it still points here, so a later criadmintegracao can build another.
 */
#include "udmintegracao.h"

#include "core/ugeral.h"

#include <QCoreApplication>

Tdmintegracao *dmintegracao = nullptr;

Tdmintegracao::Tdmintegracao(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("dmintegracao"));
    DataModuleCreate();
}

Tdmintegracao::~Tdmintegracao()
{
    if (dmintegracao == this) dmintegracao = nullptr;
}

void Tdmintegracao::DataModuleCreate()
{
    urlcnpj1 =
        enderecoservico(QStringLiteral("urlcnpj1"), QStringLiteral("/default/consultacnpj1"));
    urlcnpj2 =
        enderecoservico(QStringLiteral("urlcnpj2"), QStringLiteral("/default/consultacnpj2"));
    urlcnpj3 =
        enderecoservico(QStringLiteral("urlcnpj3"), QStringLiteral("/default/consultacnpj3"));
}

void criadmintegracao()
{
    if (!dmintegracao) dmintegracao = new Tdmintegracao(QCoreApplication::instance());
}
