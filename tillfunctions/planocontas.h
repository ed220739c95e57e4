#pragma once

#include <QString>

// The two account trees, the chart of accounts (planoc) and the cost centres (ccusto), keyed
// by the position "d.d.d.ddd" in sequencia: a level-1 digit, a level-2 digit, a level-3 digit
// and a three-digit level-4 number, an unused part 0 (000). An account's parent is its
// position with the last used part made zero.
namespace planocontas {

enum class Arvore { Plano, Ccusto };

inline QString tabela(Arvore a)
{
    return a == Arvore::Plano ? QStringLiteral("planoc") : QStringLiteral("ccusto");
}

// The ten accounts of the chart's fixed structure, which are neither altered nor deleted.
bool contafixa(const QString &sequencia);

// The highest position in the parent's subtree: the statement that reads it.
QString sqlmaior(Arvore a, const QString &pai);

// The next position under `pai`: `sequencia` when there is one, else `erro` with the
// message the operator sees.
struct Novo
{
    QString sequencia;
    QString erro;
};

// The rule from the highest position `maior` of the parent's subtree (an empty one stands
// for the parent itself). A full level does not carry into the digit above: a result that
// does not keep the parent's used parts is refused.
Novo proxima(Arvore a, const QString &pai, const QString &maior, bool sintetica);

// The same, reading the highest position on the main database.
Novo pnovac(Arvore a, const QString &pai, bool sintetica);

// The statement of the browser's list (no condition, no ordering): code, position, the name
// indented by level, the type, category and active flag. For printing, cost centres also
// carry their kind of expense (tipo) before their type.
QString stringpesquisa(Arvore a, bool mysql, bool impressao = false);

} // namespace planocontas
