/*
 * Two messengers that install themselves as the current one when built and put the previous one
 * back when destroyed, so nested ones must end in reverse order. One answers questions from a
 * queue and records what is shown; the other prints and says yes.
 */
#include "roteiro.h"

#include <gtest/gtest.h>

#include <cstdio>

MensageiroRoteiro::MensageiroRoteiro()
    : m_anterior(definemensageiro(this))
{}

MensageiroRoteiro::~MensageiroRoteiro()
{
    definemensageiro(m_anterior);
    // A leftover answer means the code under test skipped a question the test expected.
    EXPECT_TRUE(m_respostas.empty()) << m_respostas.size() << " scripted answer(s) never asked for";
}

bool MensageiroRoteiro::mostra(const Mensagem &m)
{
    m_mensagens.push_back(m);
    const QString tipo = m.tipo.trimmed().toUpper();
    const bool pergunta = tipo == "CONFIRMA" || tipo == "APAGA" || tipo == "PERGUNTA";
    // Self-answering questions return here without using up a scripted answer.
    if (!pergunta || m.seresponde()) return true;
    if (m_respostas.empty()) {
        ADD_FAILURE() << "unexpected question: " << m.texto.toStdString();
        return false;
    }
    const bool r = m_respostas.front();
    m_respostas.pop_front();
    return r;
}

void MensageiroRoteiro::aguarde(const QString &, const QString &texto)
{
    m_aguardes.push_back(texto);
}

std::vector<QString> MensageiroRoteiro::textos() const
{
    std::vector<QString> t;
    for (const auto &m : m_mensagens)
        t.push_back(m.texto);
    return t;
}

MensageiroConsole::MensageiroConsole()
    : m_anterior(definemensageiro(this))
{}

MensageiroConsole::~MensageiroConsole()
{
    definemensageiro(m_anterior);
}

bool MensageiroConsole::mostra(const Mensagem &m)
{
    std::printf("  [%s] %s\n", qPrintable(m.tipo), qPrintable(m.texto));
    return true;
}
