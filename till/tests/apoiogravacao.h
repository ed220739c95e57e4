#pragma once

// What the tests of the sale recording share: the demo installation with an open sale in the
// work tables (fixtures/gravacaovenda.sql: three items and a line taken back, paid 50,00 in
// cash and 35,30 by card), the settings and store rows open as the login leaves them, and the
// sale screen's values for that sale.

#include "apoio.h"
#include "configuracao.h"
#include "core/dataset.h"
#include "core/gravacao.h"
#include "core/sqltext.h"
#include "core/ugeral.h"
#include "gravacaovenda.h"
#include "testsupport/caminhosteste.h"
#include "testsupport/instalacao.h"

#include <gtest/gtest.h>
#include <ostream>

inline void PrintTo(const Money &valor, std::ostream *os)
{
    *os << valor.format(4, false).toStdString();
}

namespace apoiogravacao {

using apoio::m;

// The login's part: the store, the user and the business day.
inline void entra()
{
    geral->codigogeraldaloja = 1;
    geral->usua = QStringLiteral("G");
    geral->datahoje = QDate(2025, 6, 2);
    geral->clientparam.open("select * from param where codigo=1");
    geral->clientparam2.open("select * from param2 where codigo=1");
    geral->clientparam3.open("select * from param3 where codigo=1");
    geral->clientlojas.open("select * from lojas where codigo=1");
}

// The demo installation with the columns the login adds and the open sale, logged in.
inline void prepara()
{
    const auto grava = [](const QString &sql) { return gravabanco(sql); };
    apoio::roda(apoio::letexto(caminhosteste::demosql()), grava);
    for (const char *lista :
         {"login-inicio", "login-colunas", "login-codigobarra", "login-formaspdv", "login-tabelas"})
        rodalista(QLatin1String(lista));
    apoio::roda(apoio::fixture(QStringLiteral("gravacaovenda.sql")), grava);
    entra();
}

// The sale screen's values for the open sale of the fixture, paid in full.
inline TelaVenda tela()
{
    TelaVenda t;
    t.tnumero = 77;
    t.tsubtotal = m("85,30");
    t.totalapagar = m("85,30");
    t.tvendedor = 1;
    t.tnomevendedor = QStringLiteral("VENDEDOR DEMONSTRACAO");
    t.nrcupom = QStringLiteral("123");
    t.serialdisco = QStringLiteral("  0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9 ");
    t.codoperador = 7;
    t.numerostransacaotef[2] = QStringLiteral("778899");
    // what the platform took for the sale, the screen holding it as it held it when it was taken
    Dataset held(&geral->conexao);
    held.open(QStringLiteral("select id from pendplat where envia='VEN' and coalesce(nvenda,0)=0"));
    for (held.first(); !held.eof(); held.next())
        t.entregaszulpa << held.field(0).asInteger();
    return t;
}

// Reads one statement's rows.
inline Dataset le(const QString &sql)
{
    Dataset d(&geral->conexao);
    d.open(sql);
    return d;
}

inline int conta(const QString &sql)
{
    return le("select count(*) as n from " + sql).fieldByName("n").asInteger();
}

inline void altera(const QString &sql)
{
    ASSERT_TRUE(gravabanco(sql)) << sql.toStdString() << ": "
                                 << ultimafalhagravacao().toStdString();
}

// Changes a setting and reads the settings again, as a new login would.
inline void ajusta(const QString &sql)
{
    altera(sql);
    entra();
}

} // namespace apoiogravacao
