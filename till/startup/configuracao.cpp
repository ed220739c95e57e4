/*
 * Reads named statement lists from the program's Qt resources and replays them through a schema
 * runner, or hands back their texts. The login sequence passes one runner through its lists in a
 * fixed order. A warning dialog and a query text complete the start-up helpers.
 */
#include "configuracao.h"

#include "core/dataset.h"
#include "core/mensagens.h"
#include "core/sqltext.h"
#include "core/uaguarde.h"
#include "schema/lista.h"
#include "schema/reparacao.h"

#include <QFile>

namespace {

// A list that cannot be opened or parsed comes back named but empty, so callers simply find
// nothing to run.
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

void listasdologin(schema::Reparacao &r)
{
    r.executa(schema::lista(QStringLiteral("criacamposincronismo")),
              schema::Reparacao::Passo::Reparo);
    rodalista(QStringLiteral("login-colunas"), r);
    const QStringList codigobarra = instrucoes(QStringLiteral("login-codigobarra"));
    schema::Resultado feito;
    const QString origem = QStringLiteral("login-codigobarra");
    // The size test guards the indexing, since an unreadable list gives no texts. Each step then
    // runs only if the one before returned true: a false from the second leaves the third unsent.
    if (codigobarra.size() == 3 &&
        r.executa(codigobarra[0], schema::Classe::Local, feito, origem) &&
        r.executa(codigobarra[1], schema::Classe::Local, feito, origem))
        r.executa(codigobarra[2], schema::Classe::Local, feito, origem);
    rodalista(QStringLiteral("login-formaspdv"), r);
    // The traffic queue's own list
    r.executa(schema::lista(QStringLiteral("trafego")), schema::Reparacao::Passo::Reparo);
    rodalista(QStringLiteral("login-tabelas"), r);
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

QString sqlnotascomerro()
{
    // Yields one row, with contador at 0 when no note matches.
    return "select count(numero) as contador from fec_nota where situacaonfe=" +
           quoted(QStringLiteral("NFe com Erro"));
}
