#pragma once

#include "lista.h"

#include <QString>
#include <functional>
#include <vector>

// Replays statement lists through the SQL writers, each statement on its own and each with
// the treatment of its class. A failure never stops the replay: it is recorded with its error
// text and the next statement runs, which is how a database that already has part of the
// schema is brought up to date. The dialect is the one of geral->tipobancodedados.
namespace schema {

struct Falha
{
    QString origem; // "lista:linha"
    QString texto;
    QString erro;
};

struct Resultado
{
    int executadas = 0;
    std::vector<Falha> falhas;
    qint64 milissegundos = 0;
};

class Reparacao
{
public:
    // Base: the template part of the lists (what a new installation's database is born with);
    // on MySQL also the Firebird-only columns and tables, translated, since the run never sends
    // them there (save those the MySQL run makes in its own form). Reparo: the statements the
    // repair run replays on every run.
    enum class Passo { Base, Reparo };

    // statements done, statements in the replay, the list being replayed
    using Progresso = std::function<void(int feitas, int total, const QString &lista)>;
    using Difusao = std::function<void(const QString &sql)>;

    Reparacao();

    void defineprogresso(Progresso p) { m_progresso = std::move(p); }
    // Who repeats the broadcast statements to the other stations; exportaestacoes unless
    // replaced (an empty function broadcasts nothing, as when building a template).
    void definedifusao(Difusao d) { m_difusao = std::move(d); }

    Resultado executa(const std::vector<Lista> &listas, Passo passo);
    Resultado executa(const Lista &lista, Passo passo);

    // Whether the replay sends this statement in this step and dialect.
    static bool entra(const Instrucao &i, Passo passo, int tipobancodedados);

private:
    bool roda(const Instrucao &i, Passo passo, QString &erro);
    void rodacontadores(const Instrucao &i, Resultado &r);

    Progresso m_progresso;
    Difusao m_difusao;
};

} // namespace schema
