#include "clientepdv.h"

#include "core/rotinas.h"

#include <QLabel>

const QString selecionacliente = QStringLiteral(
    "select codigo,cpf,cnpj,nome,enderecor,desativafc,cidader,bairror,numeror,fonecontato,"
    "foneresidencial,fonemovel,idzulpa,tipocontribuinte,ufr,codcidader from clientes where ");

const QString consultaclientes = QStringLiteral(
    "select CODIGO,NOME,ENDERECOR,CIDADER,CPF,CNPJ,foneresidencial,fonecontato,fonemovel FROM "
    "CLIENTES");
const QString nenhumcliente = QStringLiteral(" where 1=2");

bool clientedesativado(const Dataset &cliente)
{
    return !cliente.isEmpty() &&
           cliente.fieldByName(QStringLiteral("desativafc")).asString().toUpper() ==
               QLatin1String("SIM");
}

QString textoclientedesativado(const Dataset &cliente)
{
    return "O Cliente " + cliente.fieldByName(QStringLiteral("nome")).asString() +
           " está desativado para uso no frente de caixa";
}

QString enderecocliente(const Dataset &cliente, const QString &separador, int largura)
{
    QString endereco = cliente.fieldByName(QStringLiteral("enderecor")).asString();
    if (largura > 0) endereco = esquerda(endereco, largura);
    const QString numero = cliente.fieldByName(QStringLiteral("numeror")).asString();
    if (!numero.trimmed().isEmpty()) endereco += separador + numero;
    return endereco;
}

void mostracliente(const Dataset &cliente,
                   QLabel *nome,
                   QLabel *endereco,
                   QLabel *documento,
                   QLabel *telefone,
                   const QString &separador)
{
    for (QLabel *l : {nome, endereco, documento, telefone})
        l->clear();
    if (cliente.isEmpty()) return;
    nome->setText(esquerda(cliente.fieldByName(QStringLiteral("nome")).asString(), 60));
    endereco->setText(enderecocliente(cliente, separador, 60));
    const QString cpf = cliente.fieldByName(QStringLiteral("cpf")).asString();
    documento->setText(
        !cpf.trimmed().isEmpty() ? cpf : cliente.fieldByName(QStringLiteral("cnpj")).asString());
    for (const char *fone : {"foneresidencial", "fonecontato", "fonemovel"}) {
        const QString f = cliente.fieldByName(QString::fromLatin1(fone)).asString();
        if (!f.trimmed().isEmpty()) {
            telefone->setText(f);
            break;
        }
    }
}
