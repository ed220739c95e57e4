#pragma once

// What the kill tests of a sale share: a picture of every table a recorded sale touches (the
// demo products' stock and its movements among them, which the database's triggers move), to
// compare a sale finished after a stop with the same sale finished without one.

#include "apoio.h"
#include "apoiovenda.h"
#include "core/dataset.h"
#include "core/gravacao.h"
#include "core/ugeral.h"
#include "testsupport/consultas.h"
#include "testsupport/diasdoteste.h"

#include <QRegularExpression>
#include <QStringList>
#include <map>
#include <span>
#include <string>

namespace apoioqueda {

// The tables a sale touches: its rows under the sale number, the customer's account, the
// cashback postings, the receivables, the stock and its movements, the till flags.
inline const char *const tabelas[] = {"saidas",   "prodnota", "fec_saidas", "fec_nota",
                                      "tipovend", "saldocli", "pendplat",   "receber",
                                      "estoque",  "extprod",  "flags"};

// Columns whose values change from run to run without meaning anything: row identities,
// clock times, keys drawn from generators that a stopped attempt may have advanced.
inline bool volatil(const QString &tabela, const QString &coluna)
{
    static const QStringList sempre = {"idunico", "hora", "datacaixa"};
    static const std::map<QString, QStringList> porTabela = {
        {"saldocli", {"codigo"}},  {"pendplat", {"id"}},       {"extprod", {"codigo"}},
        {"prodnota", {"codigo"}},  {"tipovend", {"controle"}}, {"receber", {"codigo"}},
        {"auditoria", {"codigo"}}, {"envrec", {"codigo"}},     {"tipovorc", {"idpix"}},
        {"enfileirados", {"data"}}};
    const QString c = coluna.toLower();
    if (sempre.contains(c)) return true;
    const auto it = porTabela.find(tabela);
    return it != porTabela.end() && it->second.contains(c);
}

// Every row of the tables named, on that connection, as text, sorted, table by table, the sale
// numbers `venda` finds written as "N" wherever they appear: a row left behind by a stopped
// attempt keeps its own number and shows. A queued command's clock time is no part of it, and
// the days the test ran on are each "DIA": a run after midnight pictures as one before it.
inline QStringList
fotode(TConexao &conexao,
       std::span<const char *const> nomes,
       const QRegularExpression &venda = QRegularExpression(QStringLiteral("(?!)")))
{
    static const QRegularExpression relogio(QStringLiteral("\\b\\d\\d:\\d\\d:\\d\\d\\b"));
    Dataset d(&conexao);
    QStringList tudo;
    for (const char *tabela : nomes) {
        d.open(QStringLiteral("select * from ") + QLatin1String(tabela));
        QStringList linhas;
        for (d.first(); !d.eof(); d.next()) {
            QStringList campos;
            for (int i = 0; i < d.fieldCount(); ++i) {
                const QString coluna = d.fieldNames()[i].toLower();
                if (volatil(QLatin1String(tabela), coluna)) continue;
                QString valor = nomeiadiasdoteste(d.field(i).asString());
                valor.replace(venda, QStringLiteral("N"));
                if (QLatin1String(tabela) == QLatin1String("envrec"))
                    valor.replace(relogio, QStringLiteral("hh:mm:ss"));
                if (!valor.isEmpty()) campos << coluna + "=" + valor;
            }
            linhas << campos.join(u' ');
        }
        linhas.sort();
        for (const QString &l : linhas)
            tudo << QLatin1String(tabela) + ": " + l;
    }
    return tudo;
}

// The picture of every table a sale touches, its number as in fotode.
inline QStringList foto()
{
    Dataset d(&geral->conexao);
    d.open(QStringLiteral("select numero from fec_saidas"));
    QString numero;
    if (d.recordCount() == 1) numero = d.field(0).asString();
    const QRegularExpression venda(numero.isEmpty() ? QStringLiteral("(?!)")
                                                    : "\\b" + numero + "\\b");
    return fotode(geral->conexao, tabelas, venda);
}

// What one picture has that the other has not: testsupport's diferencas.
using ::diferencas;

// The customer's balance: the sum of the account's movements.
inline std::string saldo(int cliente)
{
    Dataset d(&geral->conexao);
    d.open("select sum(valor) from saldocli where cliente=" + QString::number(cliente));
    return d.field(0).asMoney().format(2, false).toStdString();
}

// The count a child of a kill test printed after `marca` (how many statements its run wrote);
// 0 when it printed none.
inline int contaimpressa(const QByteArray &impresso, const char *marca)
{
    const qsizetype i = impresso.indexOf(marca);
    if (i < 0) return 0;
    return impresso.mid(i + qsizetype(strlen(marca))).split('\n').value(0).toInt();
}

// The next start after a close was stopped, on the installation at hand once `entra` has
// logged in: the sale screen opened as F5 of the start-up form opens it, its recovery run;
// a sale it finds open again is the whole sale of the kill tests (two items, 46,40) with
// nothing of it recorded, no instalment and no number taken, and `fecha` pays and closes it as
// the operator would. True when the sale was open again.
inline bool recomeca(const std::function<void()> &entra,
                     const std::function<void(Tfbalcora1 &)> &fecha)
{
    entra();
    auto tela = apoiovenda::abretela();
    const bool reaberta = tela->nitem > 0;
    if (reaberta) {
        EXPECT_EQ(tela->nitem, 2);
        EXPECT_EQ(tela->totalapagar, apoiovenda::m("46,40"));
        EXPECT_EQ(apoiovenda::linhas("select * from fec_saidas"), 0);
        EXPECT_EQ(apoiovenda::valor("select fechoupdv from flags"), "NAO");
        EXPECT_EQ(apoiovenda::linhas("select * from receber"), 0);
        fecha(*tela);
    }
    return reaberta;
}

// The payment lines refused from here on (recusalinhaspagamento), or taken again, by a kill
// test's parent between its children, with no data module of its own.
inline void recusalinhas(bool recusa)
{
    criageral();
    apoiovenda::recusalinhaspagamento(recusa);
    delete geral;
    geral = nullptr;
}

} // namespace apoioqueda
