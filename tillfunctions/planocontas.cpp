/*
 * Numbers new accounts in the two account trees and builds the statements that list them. A number
 * has the form d.d.d.ddd, each part a level below the one before. pnovac reads the highest number
 * in the parent's branch through sqlmaior, and proxima, which touches no database, turns it into
 * the next one or a message saying why there is none. The list statements indent each description
 * by its level, in the dialect of the database in use.
 */
#include "planocontas.h"

#include "core/dataset.h"
#include "core/sqltext.h"
#include "core/ugeral.h"

#include <QStringList>

namespace planocontas {

bool contafixa(const QString &sequencia)
{
    // The five top accounts and the first one under each. The whole number must match, apart from
    // blanks around it.
    static const QStringList fixas{"1.0.0.000", "1.1.0.000", "2.0.0.000", "2.1.0.000", "3.0.0.000",
                                   "3.1.0.000", "4.0.0.000", "4.1.0.000", "5.0.0.000", "5.1.0.000"};
    return fixas.contains(sequencia.trimmed());
}

namespace {

bool raiz(Arvore a, const QString &pai)
{
    // Only the cost centre tree has this root; in the other tree the same text is handled as an
    // ordinary parent.
    return a == Arvore::Ccusto && pai.trimmed() == QLatin1String("0.0.0.000");
}

// A position as the rule reads it: nine characters, digits where the parts are.
bool posicao(const QString &s)
{
    if (s.size() < 9) return false;
    for (int i : {0, 2, 4, 6, 7, 8})
        if (!s[i].isDigit()) return false;
    return true;
}

} // namespace

QString sqlmaior(Arvore a, const QString &pai)
{
    const QString p = pai.trimmed();
    QString sql = "select max(sequencia) as sequencia from " + tabela(a) +
                  " where substring(sequencia from 1 for 1)" + (raiz(a, p) ? "<>" : "=") +
                  quoted(p.mid(0, 1));
    if (p.mid(2, 1) != QLatin1String("0"))
        sql += " and substring(sequencia from 3 for 1)=" + quoted(p.mid(2, 1));
    if (p.mid(4, 1) != QLatin1String("0"))
        sql += " and substring(sequencia from 5 for 1)=" + quoted(p.mid(4, 1));
    return sql;
}

Novo proxima(Arvore a, const QString &paiinformado, const QString &maior, bool sintetica)
{
    const QString pai = paiinformado.trimmed();
    if (!posicao(pai))
        return {{},
                QStringLiteral("A conta pai %1 não é uma posição do plano (d.d.d.ddd)").arg(pai)};
    const QString m = posicao(maior.trimmed()) ? maior.trimmed() : pai;
    if (raiz(a, pai)) {
        const int digito = m[0].digitValue() + 1;
        if (digito > 9)
            return {{}, QStringLiteral("A sequência de contas pai só pode chegar até 9")};
        return {QStringLiteral("%1.0.0.000").arg(digito), {}};
    }
    const QChar p2 = pai[2], p3 = pai[4];
    const QString p4 = pai.mid(6, 3);
    const int n = QString(m[0] + QString(m[2]) + m[4] + m.mid(6, 3)).toInt();
    const int incremento = p3 != u'0' ? 1 : (p2 != u'0' ? 1000 : 10000);
    const QString s = QString::number(n + incremento);
    const QString cheia =
        QStringLiteral("Esta conta pai não tem mais números livres, escolha outra conta pai");
    // Past 999999 there is a seventh digit, and a number beginning with 0 comes out shorter;
    // neither can be split into the parts below.
    if (s.size() != 6) return {{}, cheia};
    QString r = s[0] + QStringLiteral(".") + s[1] + u'.';
    if (sintetica)
        r += (p2 != u'0' || p3 != u'0' ? s[2] : QChar(u'0')) + QStringLiteral(".") +
             (p4 == QLatin1String("000") ? QStringLiteral("000") : s.mid(3, 3));
    else
        r += s[2] + QStringLiteral(".") + s.mid(3, 3);
    // A full level would carry into the digit above, into another branch.
    if (r[0] != pai[0] || (p2 != u'0' && r[2] != p2) || (p3 != u'0' && r[4] != p3))
        return {{}, cheia};
    return {r, {}};
}

Novo pnovac(Arvore a, const QString &pai, bool sintetica)
{
    QString maior;
    // A malformed parent is not queried; proxima then returns the message for it.
    if (posicao(pai.trimmed())) {
        Dataset q(&geral->conexao, QStringLiteral("pnovac"));
        q.open(sqlmaior(a, pai));
        if (!q.isEmpty()) maior = q.fieldByName("sequencia").asString();
    }
    return proxima(a, pai, maior, sintetica);
}

QString stringpesquisa(Arvore a, bool mysql, bool impressao)
{
    const QString q = aspas;
    if (!mysql) {
        if (a == Arvore::Plano)
            return "select codigo,sequencia,case  when cast(substring(sequencia from 3 for 1) as "
                   "varchar(30))<>0 then LPAD(" +
                   q + "   " + q + ", 5, " + q + "   " + q + ") else " + q + q + " end||" +
                   "case  when cast(substring(sequencia from 5 for 1) as varchar(30))<>0 then "
                   "LPAD(" +
                   q + "   " + q + ", 5, " + q + "   " + q + ") else " + q + q + " end||" +
                   "descricao as descricao,tipo,categoria,ativo from planoc ";
        // The "0" put before the digit lets an empty part cast to 0 instead of failing.
        // `impressao` adds `tipo` in this tree only; the other one has it in either case.
        return "select codigo,coalesce(sequencia,0) as sequencia,case  when cast(" + q + "0" + q +
               "||substring(sequencia from 3 for 1) as integer)<>0 then LPAD(" + q + "   " + q +
               ", 5, " + q + "   " + q + ") else " + q + q + " end||" + "case  when cast(" + q +
               "0" + q + "||substring(sequencia from 5 for 1) as integer)<>0 then LPAD(" + q +
               "   " + q + ", 5, " + q + "   " + q + ") else " + q + q + " end||" +
               "historico as descricao," + (impressao ? "tipo," : "") +
               "despesa_receita,categoria,ativo from ccusto";
    }
    // MySQL reads || as a logical or by default, hence the nested concat. The text stops inside
    // the second CASE, so each return below must begin with " end)," to close it.
    const QString casos = "select codigo,coalesce(sequencia,0) as sequencia,concat(concat(CASE "
                          "WHEN CAST(" +
                          q + "0" + q + "+SUBSTRING(sequencia FROM 3 FOR 1) AS SIGNED)<>0 THEN " +
                          q + "     " + q + " else " + q + q + " end," + "CASE WHEN CAST(" + q +
                          "0" + q + "+SUBSTRING(sequencia FROM 5 FOR 1) AS SIGNED)<>0 THEN " + q +
                          "     " + q + " else " + q + q;
    if (a == Arvore::Plano)
        return casos + " end),descricao) as descricao," + "tipo,categoria,ativo from planoc";
    return casos + " end),historico) as descricao," +
           (impressao ? "tipo,despesa_receita,categoria,ativo from ccusto"
                      : "despesa_receita,categoria,ativo from ccusto");
}

} // namespace planocontas
