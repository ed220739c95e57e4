#pragma once

#include "lista.h"

#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TConexao;

// Replays statement lists through the SQL writers, each statement on its own and each with
// the treatment of its class. A failure never stops the replay: it is recorded with its error
// text and the next statement runs, which is how a database that already has part of the
// schema is brought up to date. The dialect is the one of geral->tipobancodedados, save for the
// server's statements, which take the dialect of the server's own engine.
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
    int passadas = 0; // not sent: the catalogue showed the outcome (see Presenca)
    std::vector<Falha> falhas;
    qint64 milissegundos = 0;

    void soma(const Resultado &r);
};

// Whether a failure is one the lists expect on a database that has their effect already: the
// object or column exists, what is dropped is gone (and cannot be retyped), a narrowing is
// refused, the statement works on a table another list creates, a reference row is there
// already (its key or unique index refuses it; an account whose position exists gets no
// code), or a text column that holds codes cannot become a number. Firebird 3 also refuses
// the few procedure names the lists carry that are longer than its 31 characters.
bool falhaesperada(const Falha &f);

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
    using Legenda = std::function<void(const QString &texto)>;

    Reparacao();
    ~Reparacao();

    void defineprogresso(Progresso p) { m_progresso = std::move(p); }
    // Who shows the captions the lists carry as the repair replays them (none unless given).
    void definelegenda(Legenda l) { m_legenda = std::move(l); }
    // Who repeats the broadcast statements to the other stations; exportaestacoes unless
    // replaced (an empty function broadcasts nothing, as when building a template).
    void definedifusao(Difusao d) { m_difusao = std::move(d); }

    // Statements whose outcome the catalogue already shows are not sent (on by default).
    void definepassagem(bool ligada) { m_passagem = ligada; }

    Resultado executa(const std::vector<Lista> &listas, Passo passo);
    Resultado executa(const Lista &lista, Passo passo);
    // One statement of the repair run's own steps, with the treatment of its class.
    bool executa(const QString &sql, Classe classe, Resultado &r, const QString &origem);
    // Forget what was read of the catalogues (after statements sent around the runner).
    void esquececatalogo();
    // Indexes some list of the run drops ("DROP INDEX"): one of them that is absent is not
    // made on the way (it would be dropped again).
    void defineapagados(const std::vector<Lista> &listas);

    // Whether the replay sends this statement in this step and dialect.
    static bool entra(const Instrucao &i, Passo passo, int tipobancodedados);

private:
    enum class Saida { Feita, Falhou, Passada };
    Saida roda(const QString &texto, Classe classe, Passo passo, QString &erro);
    class Presenca *presenca(Classe classe);
    void rodacontadores(const Instrucao &i, Resultado &r);
    // Where the list makes again further down the procedure or trigger its k-th statement
    // drops; -1 for any other statement.
    int recriacao(const Lista &l, size_t k) const;
    // Every procedure and trigger the list drops and makes again would be made as the
    // catalogue holds it: then none of those drops is sent.
    bool recriadasiguais(const Lista &l);

    Progresso m_progresso;
    Legenda m_legenda;
    Difusao m_difusao;
    bool m_passagem = true;
    QSet<QString> m_apagados;
    bool m_apagadosfixos = false; // given by the caller for the whole run
    std::shared_ptr<class Presenca> m_principal, m_notas, m_trafego, m_noservidor;
    // The run's own connection to a server across the network (see servidor()).
    std::unique_ptr<TConexao> m_servidor;
    bool m_servidorolhado = false;
    TConexao *servidor();
    // The dialect of the database a statement of that class goes to: the server's engine for
    // the server's statements (a Firebird till may have its back office on MySQL), the main
    // database's for any other.
    int dialetode(Classe classe);
    int m_dialetoservidor = 0; // 0 while not known
};

} // namespace schema
