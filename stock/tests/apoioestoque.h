#pragma once

// What the stock tests share: an installation with the store of fixtures/estoque.sql (two
// stores, products A and B, customers 7 and 123456, sale 100), optionally a second Firebird
// file as the server of pdv.ini with the same rows, and pictures of the tables a movement
// touches.

#include "core/dataset.h"
#include "core/formularioinicial.h"
#include "core/gravacao.h"
#include "core/modal.h"
#include "core/paths.h"
#include "core/ugeral.h"
#include "testsupport/caminhosteste.h"
#include "testsupport/consultas.h"
#include "testsupport/diasdoteste.h"
#include "testsupport/formularioinicialteste.h"
#include "testsupport/instalacao.h"
#include "testsupport/roteiro.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextStream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace apoioestoque {

using Inicio = FormularioInicialTeste;

// The statements of the fixture file, through the writer given.
inline QString rodafixtura(const std::function<bool(const QString &)> &grava)
{
    QFile f(caminhosteste::fonte(QStringLiteral("stock/tests/fixtures")) + "/estoque.sql");
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("sem fixtura");
    QTextStream in(&f);
    while (!in.atEnd()) {
        QString l = in.readLine().trimmed();
        if (l.isEmpty() || l.startsWith(QLatin1String("--"))) continue;
        if (l.endsWith(u';')) l.chop(1);
        if (!grava(l)) return l + ": " + ultimafalhagravacao();
    }
    return {};
}

inline void abreparametros()
{
    geral->clientparam.open("select * from PARAM");
    geral->clientparam2.open("select * from PARAM2");
    geral->clientparam3.open("select * from PARAM3");
    geral->clientlojas.open("select * from lojas where codigo=1");
}

inline void dadosdasessao()
{
    geral->codigogeraldaloja = 1;
    geral->datahoje = QDate(2026, 12, 12);
    geral->usua = QStringLiteral("G");
    abreparametros();
}

// The store on the main database; with `servidor`, also a server file named by pdv.ini (read
// while an Inicio lives), holding the same rows.
inline void preparaloja(InstalacaoTeste &inst, bool servidor = false)
{
    ASSERT_EQ(rodafixtura([](const QString &s) { return gravabanco(s); }), QString());
    if (servidor) {
        ASSERT_TRUE(QFile::copy(InstalacaoTeste::modelo(QStringLiteral("s.fdb")),
                                inst.arquivo(QStringLiteral("servidor.fdb"))));
        QFile::setPermissions(inst.arquivo(QStringLiteral("servidor.fdb")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        inst.escreve(QStringLiteral("pdv.ini"), QStringLiteral("c:\\duvela\\servidor.fdb\r\n"));
        Inicio inicio;
        ASSERT_EQ(rodafixtura([](const QString &s) { return gravaservidor(s); }), QString());
    }
    dadosdasessao();
}

inline int conta(TConexao &c, const QString &sql)
{
    Dataset d(&c);
    d.open(sql);
    return d.field(0).asInteger();
}

inline QString valor(TConexao &c, const QString &sql)
{
    Dataset d(&c);
    d.open(sql);
    return d.isEmpty() ? QString() : d.field(0).asString();
}

// Every row of the tables, sorted, without the columns that change from run to run (clock
// times, keys drawn from generators a stopped attempt may have advanced). `numeros` are
// written "N": the document a stopped attempt left keeps its own number. The days the test ran
// on are each "DIA": a run after midnight pictures as one before it.
inline QStringList foto(TConexao &c,
                        const QStringList &tabelas,
                        const QStringList &volateis,
                        const QString &numeros = {})
{
    const QRegularExpression numero(numeros.isEmpty() ? QStringLiteral("(?!)")
                                                      : "\\b(" + numeros + ")\\b");
    QStringList tudo;
    for (const QString &t : tabelas) {
        Dataset d(&c);
        d.open("select * from " + t);
        QStringList linhas;
        for (d.first(); !d.eof(); d.next()) {
            QStringList campos;
            for (int i = 0; i < d.fieldCount(); ++i) {
                const QString coluna = d.fieldNames()[i].toLower();
                if (volateis.contains(coluna) || volateis.contains(t + "." + coluna)) continue;
                QString v = nomeiadiasdoteste(d.field(i).asString());
                v.replace(numero, QStringLiteral("N"));
                if (!v.isEmpty()) campos << coluna + "=" + v;
            }
            linhas << campos.join(u' ');
        }
        linhas.sort();
        for (const QString &l : linhas)
            tudo << t + ": " + l;
    }
    return tudo;
}

// Store `loja` with the marketplace integrator, products A and B linked to it: a movement of
// their stock there queues it for the integrator.
inline void integrador(int loja = 1)
{
    const QString l = QString::number(loja);
    const QString id = QString::number((loja - 1) * 1000);
    for (const QString &sql :
         {"insert into plataformas(codigo,nome,chave1,codloja) values(" + l +
              ",'INTEGREON','chave'," + l + ")",
          "insert into intprod(id,codplataforma,codproduto,codprodplataforma) values(" + id +
              "+1," + l + ",1,'P1')",
          "insert into intprod(id,codplataforma,codproduto,codprodplataforma) values(" + id +
              "+2," + l + ",2,'P2')"})
        ASSERT_TRUE(gravabanco(sql)) << ultimafalhagravacao().toStdString();
}

// The texts the operator was shown, as gtest prints them.
inline std::vector<std::string> textos(const MensageiroRoteiro &m)
{
    std::vector<std::string> r;
    for (const QString &t : m.textos())
        r.push_back(t.toStdString());
    return r;
}

} // namespace apoioestoque
