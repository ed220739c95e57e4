#include "configuracao.h"

#include "dataset.h"
#include "lista.h"
#include "mensagens.h"
#include "reparacao.h"
#include "uaguarde.h"

#include <QFile>
#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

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
    r.executa(listadoinicio(nome), schema::Reparacao::Passo::Reparo);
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

QString nomeclasse(const std::exception &e)
{
    int estado = 0;
    char *nome = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &estado);
    const QString texto =
        estado == 0 && nome ? QString::fromLatin1(nome) : QString::fromLatin1(typeid(e).name());
    std::free(nome);
    return texto;
}

JanelaAguarde::JanelaAguarde(const QString &texto)
    : m_janela(new Taguarde)
{
    m_janela->setTexto(texto);
}

JanelaAguarde::~JanelaAguarde()
{
    delete m_janela.data();
}

void JanelaAguarde::esconde()
{
    if (m_janela) m_janela->hide();
}

void JanelaAguarde::mostra()
{
    if (m_janela) m_janela->show();
}
