#pragma once

#include "core/conexao.h"
#include "core/criabanco.h"
#include "core/dataset.h"
#include "core/gravacao.h"
#include "core/money.h"
#include "core/ugeral.h"
#include "reparacao.h"
#include "testsupport/caminhosteste.h"
#include "testsupport/cargacatalogo.h"
#include "testsupport/consultas.h"

#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

// What the tests of the statement lists share.

inline QStringList inesperadas(const schema::Resultado &r)
{
    QStringList l;
    for (const auto &f : r.falhas)
        if (!schema::falhaesperada(f))
            l << f.origem + ": " + f.texto.left(120) + " -> " + f.erro.simplified();
    return l;
}

// A statement the test needs: its failure fails the test with what the database said.
inline void grava(const QString &sql)
{
    if (!gravabanco(sql))
        ADD_FAILURE() << qPrintable(sql) << " -> " << qPrintable(ultimafalhagravacao());
}

// An amount written as the operator reads it ("1.234,56").
inline Money m(const char *texto)
{
    return Money::fromText(QString::fromUtf8(texto));
}

// The first column of the first row of a query on the main database (null when no row).
inline QVariant valor(const QString &sql)
{
    Dataset d(&geral->conexao);
    d.open(sql);
    return d.isEmpty() ? QVariant() : d.field(0).valor();
}
inline int inteiro(const QString &sql)
{
    return valor(sql).toInt();
}
inline std::string texto(const QString &sql)
{
    return valor(sql).toString().trimmed().toStdString();
}
inline Money dinheiro(const QString &sql)
{
    Dataset d(&geral->conexao);
    d.open(sql);
    return d.isEmpty() ? Money() : d.field(0).asMoney();
}
// The rows of a query, each as its fields between blanks, the rows between " | ": a whole
// table compared at once, and shown readably when it differs.
inline std::string linhas(const QString &sql)
{
    return linhasdaconsulta(sql, QStringLiteral(" ")).join(QLatin1String(" | ")).toStdString();
}

// Deleting a transport manifest (its row 1 of mdfe_transporte already written) takes its rows
// in every one of its nine child tables and leaves another manifest's rows alone.
inline void manifestoapagadocomsuasfilhas()
{
    static const char *const filhas[] = {
        "mdfe_averbacaoseguro", "mdfe_muncarregamento",     "mdfe_mundescarregamento",
        "mdfe_ufpercurso",      "mdfe_condutores",          "mdfe_idnota",
        "mdfe_unidadescargas",  "mdfe_unidadestransportes", "mdfe_lacres",
    };
    grava("insert into mdfe_transporte(id,nmdf) values(2,2)");
    for (const char *filha : filhas)
        for (int manifesto : {1, 2})
            grava(QStringLiteral("insert into %1(idmdfe) values(%2)")
                      .arg(QLatin1String(filha))
                      .arg(manifesto));
    grava("delete from mdfe_transporte where id=1");
    for (const char *filha : filhas)
        EXPECT_EQ(linhas(QStringLiteral("select idmdfe from %1").arg(QLatin1String(filha))), "2")
            << filha;
}

// The indexes the lists of the main database leave after a run on a dialect (1 Firebird, 2
// MySQL), upper-cased: every one a CREATE INDEX makes, unless a later statement of the run
// drops it (the keys replace some older indexes of the same columns).
inline QStringList indicesdaslistas(int dialeto)
{
    static const QRegularExpression remove(
        R"(^\s*(?:DROP\s+INDEX\s+(\w+)|ALTER\s+TABLE\s+\w+\s+DROP\s+(?:CONSTRAINT|INDEX)\s+(\w+))\s*$)",
        QRegularExpression::CaseInsensitiveOption);
    QStringList indices;
    for (const schema::Lista &l : schema::listasdobanco(QStringLiteral("principal")))
        for (const schema::Instrucao &i : l.instrucoes) {
            // the fiscal-XML statements go to a database of their own on Firebird
            if (!i.valePara(dialeto) || (dialeto == 1 && i.classe == schema::Classe::Notas))
                continue;
            const QString criado = schema::indicecriado(i.texto).toUpper();
            if (!criado.isEmpty() && !indices.contains(criado)) indices << criado;
            if (const auto m = remove.match(i.texto); m.hasMatch())
                indices.removeAll((m.captured(1) + m.captured(2)).toUpper());
        }
    return indices;
}

// The fiscal-XML connection on the installation's own notes database.
inline void apontanotas()
{
    geral->notas.beforeConnect = [](TConexao &c) {
        c.setParam("DriverID", "FB");
        c.setParam("User_name", "SYSDBA");
        c.setParam("Password", senhaadministrador());
        c.setParam("Database", "c:\\duvela\\notas.fdb");
    };
}

// A reviewed catalogue snapshot of the templates (schema/catalogo).
inline QString golden(const QString &nome)
{
    QFile f(caminhosteste::fonte(QStringLiteral("schema/catalogo")) + "/" + nome);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A catalogue of `produtos` loaded in one attachment costs as much for its last thousand rows
// as for its first: every block read at most twice the rows the first read. A lookup the
// engine planned as a read of every product reads a thousand rows more for each thousand
// products already there. The times go with a failure.
inline void cargaplana(int produtos)
{
    QString falha;
    const std::vector<CustoBloco> custos = carregacatalogo(produtos, &falha);
    ASSERT_TRUE(falha.isEmpty()) << qPrintable(falha);
    ASSERT_EQ(custos.size(), size_t((produtos + linhasporbloco - 1) / linhasporbloco));
    std::string relato;
    for (const CustoBloco &c : custos)
        relato += std::to_string(c.leituras) + " linhas em " + std::to_string(c.ms) + " ms\n";
    for (size_t i = 1; i < custos.size(); ++i)
        EXPECT_LE(custos[i].leituras, 2 * custos.front().leituras)
            << "bloco " << i + 1 << " de " << linhasporbloco << " produtos:\n"
            << relato;
}

// A sale (number 50) of rental items: product 990020 for rent (reference "B-1") sold by its
// own code and by its variant 990021, and product 990001 (which the test makes) not for rent;
// the reservations of sale 49 (number 7) and of sale 50 itself (number 9) were there before.
inline void vendelocacao()
{
    grava("insert into produtos(codigo,descricao,locacao,referencia) "
          "values('990020','BETONEIRA','SIM','B-1')");
    grava("insert into grade(codigo,codigoproduto,quantidade) values('990021','990020',1)");
    grava("insert into reserva(nreserva,nvenda,codigoproduto,quantidade,locacao) "
          "values(7,49,990020,1,'SIM')");
    grava("insert into reserva(nreserva,nvenda,codigoproduto,quantidade,locacao) "
          "values(9,50,990020,9,'SIM')");
    for (const char *item : {"1,'990020',990020,1", "2,'990001',990001,3", "3,'990021',990020,2"})
        grava(QStringLiteral("insert into saidas(numero,nitem,codigo_produto,codigoprincipal,"
                             "quantidade,preco_venda,descricao,codloja) values(50,%1,10,'X',1)")
                  .arg(QLatin1String(item)));
    grava("insert into fec_saidas(numero,data,hora,cliente,vendedor,dt_entrega,codloja) "
          "values(50,'2025-03-01','10:00',7,2,'2025-03-08',1)");
}
