#pragma once

#include "core/mensagens.h"

#include <QString>
#include <deque>
#include <vector>

// Answers the operator's messages from a script and records every one of them. Boxes with
// one button need no answer; a question (CONFIRMA, APAGA, PERGUNTA) takes the next scripted
// answer, and a question nobody scripted fails the test; the self-answering question cycle
// answers yes by itself. Installed for its lifetime.
class MensageiroRoteiro : public Mensageiro
{
public:
    MensageiroRoteiro();
    ~MensageiroRoteiro() override;

    // Queues the answer to the next question.
    void responde(bool sim) { m_respostas.push_back(sim); }

    bool mostra(const Mensagem &m) override;
    void aguarde(const QString &titulo, const QString &texto) override;

    const std::vector<Mensagem> &mensagens() const { return m_mensagens; }
    // The texts of the messages shown, in order.
    std::vector<QString> textos() const;
    const std::vector<QString> &aguardes() const { return m_aguardes; }
    int respostasPendentes() const { return int(m_respostas.size()); }

private:
    Mensageiro *m_anterior;
    std::deque<bool> m_respostas;
    std::vector<Mensagem> m_mensagens;
    std::vector<QString> m_aguardes;
};

// For the benchmarks: every message is printed and every question answered yes, so that a run
// never waits. Installed for its lifetime.
class MensageiroConsole : public Mensageiro
{
public:
    MensageiroConsole();
    ~MensageiroConsole() override;

    bool mostra(const Mensagem &m) override;
    void aguarde(const QString &, const QString &) override {}

private:
    Mensageiro *m_anterior;
};
