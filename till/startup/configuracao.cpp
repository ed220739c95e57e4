#include "configuracao.h"

#include "core/dataset.h"
#include "core/mensagens.h"
#include "core/uaguarde.h"
#include "schema/lista.h"
#include "schema/reparacao.h"

#include <QFile>

namespace {

schema::Lista listadoinicio(const QString &nome)
{
    QFile f(":/till/listas/" + nome + ".lst");
    if (!f.open(QIODevice::ReadOnly)) return schema::Lista{nome, {}};
    try {
        return schema::lelista(nome, QString::fromUtf8(f.readAll()));
    } catch (const std::exception &) {
        return schema::Lista{nome, {}};
    }
}

} // namespace

void rodalista(const QString &nome)
{
    schema::Reparacao r;
    rodalista(nome, r);
}

void rodalista(const QString &nome, schema::Reparacao &runner)
{
    runner.executa(listadoinicio(nome), schema::Reparacao::Passo::Reparo);
}

QStringList instrucoes(const QString &nome)
{
    QStringList textos;
    for (const schema::Instrucao &i : listadoinicio(nome).instrucoes)
        textos << i.texto;
    return textos;
}

void avisodialogo(const QString &texto)
{
    mensagem(QStringLiteral("aviso"), texto, QStringLiteral("aviso"), 310);
}
