#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// The statements of the repair run, kept as data: each list file (schema/listas/*.lst, built
// into the program as resources) holds its statements exactly as they are sent, each with the
// way the run treats it and the dialect it is meant for.
//
// File format, one entry a line:
//   # comment                      ignored
//   [classe dialeto]               class and dialect of the statements that follow;
//   [classe dialeto modelo]        "modelo": the statement belongs to the template database
//                                  a new installation starts from, not to the repair run
//   [classe dialeto reconstroi]    "reconstroi": an index that exists already when its CREATE
//                                  INDEX comes is rebuilt (set inactive and active again), once
//                                  in a replay; one the replay has just made is not
//   any other line                 one statement, taken as it stands
//   <<<  ...  >>>                  a statement of several lines (procedure and trigger bodies,
//                                  blocks), taken whole and never split on ";"
//   @gerador NOME [saida]          a numbering generator with its SP_ procedure (three statements)
//   @numera GATILHO TABELA CHAVE GERADOR [insercao]
//                                  a trigger that numbers a null or zero key before insert or
//                                  update (or before insert only)
//   @numeranulo GATILHO TABELA CHAVE GERADOR
//                                  a trigger that numbers only a null key, before insert
//   @contadoresloja                the two note counters of each store (MySQL), read at run time
//   @reconstroi NOME ...           rebuilds each index named, unless the replay has made or
//                                  rebuilt it already (Firebird)
//   @legenda TEXTO                 what the repair form shows from here on while it replays
//                                  (no statement)
namespace schema {

enum class Classe {
    Local,          // gravabanco, result not looked at
    DifundeSucesso, // gravabanco, then exportaestacoes when it succeeded
    DifundeSempre,  // gravabanco, then exportaestacoes whatever the result
    Bloco,          // gravacaodebloco
    Notas,          // executascript: the fiscal-XML database (the main one on MySQL)
    Servidor,       // gravaservidor
    Trafego,        // executatrafego: the traffic database
};

enum class Dialeto { Ambos, Firebird, MySql };

enum class Tipo {
    Sql,            // the text is sent as it stands
    ContadoresLoja, // expanded at run time into one pair of counter tables per store
    Reconstroi,     // the index named in texto is rebuilt unless the replay made or rebuilt it
    Legenda,        // texto is the caption the repair run shows from here on
};

struct Instrucao
{
    QString texto;
    Classe classe = Classe::Local;
    Dialeto dialeto = Dialeto::Ambos;
    bool modelo = false;
    bool reconstroi = false; // a CREATE INDEX that rebuilds the index when it exists already
    Tipo tipo = Tipo::Sql;
    QString origem; // "lista:linha", for the failure report

    bool valePara(int tipobancodedados) const;
};

struct Lista
{
    QString nome;
    std::vector<Instrucao> instrucoes;
};

// Reads a list text. Raises std::runtime_error with the line on a malformed entry.
Lista lelista(const QString &nome, const QString &texto);
// One list of the program by name ("venda"), or the lists of a database in their run order
// ("principal", "trafego", "notas": the order files listas/<banco>.ordem).
Lista lista(const QString &nome);
std::vector<Lista> listasdobanco(const QString &banco);
// The entries of the repair run in their order (listas/reparo.ordem): list names, and the
// run's own steps as "!" and the step's name.
std::vector<QString> ordemdoreparo();

// The statements a numbering directive stands for (exposed for the tests).
QStringList gerador(const QString &nome, const QString &saida = QStringLiteral("ID"));
QString gatilhonumera(const QString &gatilho,
                      const QString &tabela,
                      const QString &chave,
                      const QString &gerador,
                      bool soInsercao);
QString gatilhonumeranulo(const QString &gatilho,
                          const QString &tabela,
                          const QString &chave,
                          const QString &gerador);
// The two note counters of one store (MySQL).
QStringList contadoresloja(int loja);
// The pair of statements that makes the server rebuild an index.
QStringList reconstrucao(const QString &indice);
// The index a CREATE INDEX statement makes, as written; empty for any other statement.
QString indicecriado(const QString &sql);

} // namespace schema
