#include "fixturasfilas.h"
#include "gravacao.h"
#include "numeracao.h"
#include "testsupport/instalacao.h"
#include "testsupport/roteiro.h"
#include "uaguarde.h"
#include "ugeral.h"

#include <QApplication>
#include <gtest/gtest.h>
#include <optional>

namespace {

int conta(TConexao &c, const QString &sql)
{
    Dataset d(&c);
    d.open(sql);
    return d.field(0).asInteger();
}

const QString prefixo = QStringLiteral("Erro ao gerar código de controle (Pgenerator) ");

} // namespace

TEST(Pgenerator, FirebirdGivesConsecutiveValuesBehindAWaitMessage)
{
    InstalacaoTeste inst;
    MensageiroRoteiro roteiro;
    const int primeiro = Pgenerator("gen_pdv_id");
    EXPECT_GT(primeiro, 0);
    EXPECT_EQ(Pgenerator(" gen_pdv_id "), primeiro + 1);
    // A form that switched the dialect does not send MySQL text to the Firebird database.
    geral->tipobancodedados = 2;
    EXPECT_EQ(Pgenerator("GEN_PDV_ID", "numero"), primeiro + 2);
    EXPECT_TRUE(roteiro.mensagens().empty());
    // The wait window said it while the number was read, and went away.
    const QStringList aguardes(roteiro.aguardes().begin(), roteiro.aguardes().end());
    const qsizetype dito = aguardes.indexOf("Buscando numeração no servidor");
    ASSERT_GE(dito, 0) << aguardes.join(" | ").toStdString();
    EXPECT_GT(aguardes.indexOf("", dito), dito) << aguardes.join(" | ").toStdString();
    EXPECT_TRUE(aguarde.isNull());
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible() && w->objectName() == "aguarde");
    EXPECT_FALSE(geral->sqlgenerator.active());
}

TEST(Pgenerator, MissingGeneratorGivesZeroAndOneWarningWithTheStatement)
{
    InstalacaoTeste inst;
    MensageiroRoteiro roteiro;
    EXPECT_EQ(Pgenerator("gen_naoexiste_id"), 0);
    ASSERT_EQ(roteiro.mensagens().size(), 1u);
    const QString texto = roteiro.mensagens()[0].texto;
    EXPECT_TRUE(texto.startsWith(prefixo +
                                 "select coalesce(gen_id(GEN_NAOEXISTE_ID,1),0) as campo from "
                                 "rdb$database  "))
        << texto.toStdString();
    EXPECT_GT(texto.size(),
              (prefixo + "select coalesce(gen_id(GEN_NAOEXISTE_ID,1),0) as campo from "
                         "rdb$database  ")
                  .size());
    // The wait message is gone before the warning.
    ASSERT_FALSE(roteiro.aguardes().empty());
    EXPECT_EQ(roteiro.aguardes().back(), "");
    EXPECT_FALSE(geral->sqlgenerator.active());
}

TEST(Pgenerator, MySqlEmulation)
{
    if (!ServidorMysql::disponivel()) GTEST_SKIP() << "no MariaDB server for this run";
    InstalacaoTeste inst;
    const BancoMysqlTeste banco("numeracao");
    MensageiroRoteiro roteiro;
    apontamysql(geral->conexao, banco.nome);
    geral->tipobancodedados = 2;
    rodafixtura("filas_mysql.sql");
    TConexao &c = geral->conexao;

    // An ordinary generator borrows the table's own auto-increment and leaves no row.
    const int cliente = Pgenerator("GEN_CLIENTES_ID", "codigo");
    EXPECT_GT(cliente, 0);
    EXPECT_EQ(Pgenerator("gen_clientes_id", "codigo"), cliente + 1);
    EXPECT_EQ(conta(c, "select count(*) from CLIENTES"), 0);
    EXPECT_EQ(Pgenerator("GEN_SUBGRUPO_ID"), 1);
    EXPECT_EQ(Pgenerator("GEN_SALDOCLI_ID"), 1);
    EXPECT_EQ(conta(c, "select count(*) from SUBGRUPO") + conta(c, "select count(*) from saldocli"),
              0);

    // A counter table keeps its rows, so a document number never comes back.
    EXPECT_EQ(Pgenerator("GEN_SAIDAS_ID", "numero"), 1);
    EXPECT_EQ(Pgenerator("GEN_SAIDAS_ID", "numero"), 2);
    EXPECT_EQ(conta(c, "select count(*) from GEN_SAIDAS_ID"), 2);
    // The store counters always number CODIGO, whatever key the caller names.
    EXPECT_EQ(Pgenerator("GEN_LOJAS_NFCE1", "numero"), 1);
    EXPECT_EQ(conta(c, "select count(*) from GEN_LOJAS_NFCE1"), 1);
    EXPECT_TRUE(roteiro.mensagens().empty());

    EXPECT_EQ(Pgenerator("GEN_NADA_ID"), 0);
    ASSERT_EQ(roteiro.mensagens().size(), 1u);
    EXPECT_TRUE(roteiro.mensagens()[0].texto.startsWith(
        prefixo + "insert into NADA(CODIGO) values(null);delete from NADA where CODIGO=(select "
                  "last_insert_id());select coalesce(last_insert_id(),0) as ultcodigo;  "))
        << roteiro.mensagens()[0].texto.toStdString();
}

TEST(Proximocodigo, FirebirdServerTakesTheNameAsGiven)
{
    InstalacaoTeste inst;
    MensageiroRoteiro roteiro;
    // Without pdv.ini the server is the till's own database.
    const int n = proximocodigo("GEN_SAIDAS_ID", "numero");
    EXPECT_GT(n, 0);
    EXPECT_EQ(proximocodigo("GEN_SAIDAS_ID", "numero"), n + 1);
    EXPECT_TRUE(roteiro.mensagens().empty());
    EXPECT_FALSE(geral->sqldiversos3.active());
}

TEST(Proximocodigo, FailureMessagesByStoreAndDialect)
{
    struct Caso
    {
        QString servidorsincronizado;
        int tipobancodedados;
        QString tipo;
        QString texto;
    };
    const Caso casos[] = {
        {"", 1, "ERRO", "Erro ao gerar código de controle (Pgenerator): "},
        {"(ABC)[x]", 1, "",
         "Erro ao gerar código de controle (Impossível continuar com esta operação)\r"
         "Verifique a conexão com o servidor de sincronização"},
        {"(ABC)[x]", 2, "", ""},
    };
    for (const auto &c : casos) {
        InstalacaoTeste inst;
        MensageiroRoteiro roteiro;
        ASSERT_TRUE(
            gravabanco("update or insert into lojas (codigo, servidorsincronizado) values (1, '" +
                       c.servidorsincronizado + "') matching (codigo)"));
        geral->clientlojas.open("select * from lojas where codigo=1");
        geral->tipobancodedados = c.tipobancodedados;
        EXPECT_EQ(proximocodigo("GEN_NAOEXISTE_ID", "codigo"), 0);
        if (c.texto.isEmpty()) {
            EXPECT_TRUE(roteiro.mensagens().empty());
            continue;
        }
        ASSERT_EQ(roteiro.mensagens().size(), 1u) << c.servidorsincronizado.toStdString();
        EXPECT_EQ(roteiro.mensagens()[0].tipo, c.tipo);
        EXPECT_TRUE(roteiro.mensagens()[0].texto.startsWith(c.texto))
            << roteiro.mensagens()[0].texto.toStdString();
        if (c.tipo == "ERRO") {
            EXPECT_GT(roteiro.mensagens()[0].texto.size(), c.texto.size());
        }
    }
}

TEST(Proximocodigo, MySqlServerUsesItsCounterTablesAndDeletesNothing)
{
    if (!ServidorMysql::disponivel()) GTEST_SKIP() << "no MariaDB server for this run";
    InstalacaoTeste inst;
    const BancoMysqlTeste banco("servidornumeracao");
    MensageiroRoteiro roteiro;
    apontamysql(geral->pdv, banco.nome);
    rodafixturacom("filas_mysql.sql", gravaservidor);
    TConexao &s = geral->pdv;

    EXPECT_EQ(proximocodigo("GEN_SAIDAS_ID", "numero"), 1);
    EXPECT_EQ(proximocodigo("GEN_LOJAS_NFCE1", "numero"), 1);
    // The server's own table carries the placeholder row of the new code.
    ASSERT_TRUE(gravaservidor("alter table saldocli modify cliente integer null"));
    EXPECT_EQ(proximocodigo("GEN_SALDOCLI_ID", "codigo"), 1);
    EXPECT_EQ(conta(s, "select count(*) from saldocli where codigo=1"), 1);
    EXPECT_TRUE(roteiro.mensagens().empty());
    // The main database stays untouched.
    EXPECT_FALSE(geral->conexao.conectado());
}

// A server holding customers 1 to 3 gives the next customer 4, on MySQL and on Firebird, whether
// the code is asked for by the generator's name (the exchange's registration) or by the offline
// customers' move: one numbering past every code taken, a counter of its own (MySQL) or a
// generator left behind the table (Firebird) notwithstanding, and the numbering's placeholder
// row gone again.
TEST(Proximocodigo, TheServersCustomersHaveOneNumberingPastEveryCodeTaken)
{
    for (const bool mysql : {true, false}) {
        SCOPED_TRACE(mysql ? "MySQL server" : "Firebird server");
        if (mysql && !ServidorMysql::disponivel()) {
            std::printf("no MariaDB server: MySQL skipped\n");
            continue;
        }
        InstalacaoTeste inst;
        std::optional<BancoMysqlTeste> banco;
        MensageiroRoteiro roteiro;
        if (mysql) {
            banco.emplace("servidorclientes");
            apontamysql(geral->pdv, banco->nome);
            rodafixturacom("filas_mysql.sql", gravaservidor);
            ASSERT_TRUE(gravaservidor("insert into CLIENTES(codigo,nome) values(1,'A'),(2,'B'),"
                                      "(3,'C')"));
        } else {
            ASSERT_TRUE(gravabanco("insert into clientes(codigo,nome) values(1,'A')"));
            ASSERT_TRUE(gravabanco("insert into clientes(codigo,nome) values(2,'B')"));
            ASSERT_TRUE(gravabanco("insert into clientes(codigo,nome) values(3,'C')"));
            ASSERT_TRUE(gravabanco("set generator GEN_CLIENTES_ID to 0"));
        }
        TConexao &s = geral->pdv;
        EXPECT_EQ(proximocodigo("GEN_CLIENTES_ID", "codigo"), 4);
        EXPECT_EQ(codigoclienteservidor(s), 5);
        EXPECT_EQ(conta(s, "select count(*) from clientes"), 3);
        EXPECT_TRUE(roteiro.mensagens().empty());
    }
}
