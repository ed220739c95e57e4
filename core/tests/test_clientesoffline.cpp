#include "clientesoffline.h"
#include "fixturasfilas.h"
#include "gravacao.h"
#include "script.h"
#include "testsupport/caminhosteste.h"
#include "testsupport/instalacao.h"
#include "testsupport/leituraquefalha.h"
#include "testsupport/roteiro.h"
#include "ugeral.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// The offline customers of the fixture on the main database. Columns added by the repair run
// may already be in the template: adding them again fails quietly.
void clientesoffline()
{
    QFile f(caminhosteste::fonte(QStringLiteral("core/tests/fixtures")) + "/clientesoffline.sql");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    for (const QString &sql : dividescript(QString::fromUtf8(f.readAll())))
        if (!gravabanco(sql) && !sql.contains("alter table"))
            FAIL() << sql.toStdString() << ": " << ultimafalhagravacao().toStdString();
    geral->codigogeraldaloja = 2;
    geral->clientlojas.open("select * from lojas where codigo=2");
}

// A Firebird server: another database of the installation folder, from the same template.
void servidorfirebird(const InstalacaoTeste &inst)
{
    ASSERT_TRUE(QFile::copy(InstalacaoTeste::modelo("s.fdb"), inst.arquivo("servidor.fdb")));
    QFile::setPermissions(inst.arquivo("servidor.fdb"), QFile::ReadOwner | QFile::WriteOwner);
    geral->conexao.conecta();
    const auto parametros = geral->conexao.params();
    geral->pdv.beforeConnect = [parametros](TConexao &c) {
        c.limpaParams();
        for (auto it = parametros.cbegin(); it != parametros.cend(); ++it)
            c.setParam(it.key(), it.value());
        c.setParam("Database", "c:\\duvela\\servidor.fdb");
    };
    geral->tipoconexaopdv = 1;
    geral->tipodoservidor = "firebird";
    for (const char *sql : {"alter table clientes add tipocontribuinte integer",
                            "alter table clientes add cliente_distribuidor integer",
                            "alter table clientes add codlojacadastro integer"})
        (void)gravaservidor(sql); // refused where the column is there already
    for (const char *sql : {"alter sequence GEN_CLIENTES_ID restart with 500",
                            "insert into receber (codigo, cliente) values (1, -2003001)",
                            "insert into MAQUINAS (codigo, codloja, nserie, nomecomputador) "
                            "values (1, 2, 'AAA', 'CAIXA-01')",
                            "insert into MAQUINAS (codigo, codloja, nserie, nomecomputador) "
                            "values (2, 2, null, 'SEM SERIE')"})
        ASSERT_TRUE(gravaservidor(sql)) << sql << ": " << ultimafalhagravacao().toStdString();
}

QStringList coluna(TConexao &c, const QString &sql)
{
    Dataset d(&c);
    d.open(sql);
    QStringList l;
    for (d.first(); !d.eof(); d.next())
        l << d.field(0).asString();
    return l;
}

// After the move: both customers under the server's codes, here and there, and every local
// row that named the first one naming its new code.
void confereMovidos(int primeiro)
{
    const QString a = QString::number(primeiro), b = QString::number(primeiro + 1);
    EXPECT_EQ(coluna(geral->conexao, "select codigo from clientes where codigo<0"), QStringList());
    EXPECT_EQ(coluna(geral->conexao, "select nome from clientes where codigo=" + a),
              QStringList{"D'AVILA"});
    EXPECT_EQ(coluna(geral->conexao, "select nome from clientes where codigo=" + b),
              QStringList{"BIA"});
    for (const char *t : {"pdv", "receber", "saldocli", "extcliente", "fec_nota", "fec_saidas"})
        EXPECT_EQ(coluna(geral->conexao, QString("select cliente from ") + t), QStringList{a}) << t;
    EXPECT_EQ(coluna(geral->pdv, "select cliente from receber"), QStringList{a});

    Dataset s(&geral->pdv);
    s.open("select * from clientes where codigo in (" + a + "," + b + ") order by codigo");
    ASSERT_EQ(s.recordCount(), 2);
    EXPECT_EQ(s["nome"].asString(), "D'AVILA");
    EXPECT_EQ(s["cpf"].asString(), "123.456.789-01");
    EXPECT_EQ(s["enderecor"].asString(), "RUA A\\B");
    EXPECT_EQ(s["dtnascimento"].asDate(), QDate(1980, 5, 6));
    EXPECT_EQ(s["dtcadastro"].asDate(), QDate::currentDate());
    EXPECT_EQ(s["codlojacadastro"].asInteger(), 2);
    EXPECT_EQ(s["tipocontribuinte"].asInteger(), 9);
    EXPECT_EQ(s["cliente_distribuidor"].asInteger(), 0);
    EXPECT_FALSE(s["cliente_distribuidor"].isNull());
    s.next();
    EXPECT_EQ(s["nome"].asString(), "BIA");
    EXPECT_TRUE(s["dtnascimento"].isNull());

    // One row per customer for the one station with a serial, in the order they moved.
    Dataset r(&geral->pdv);
    r.open(
        "select nserie, codmaquina, nomecomputador, codloja, comandos from regpdv order by numero");
    ASSERT_EQ(r.recordCount(), 2);
    EXPECT_EQ(r["nserie"].asString(), "AAA");
    EXPECT_EQ(r["codmaquina"].asInteger(), 1);
    EXPECT_EQ(r["codloja"].asInteger(), 2);
    EXPECT_TRUE(r["comandos"].asString().startsWith(
        "insert into clientes(codigo,dtcadastro,codlojacadastro,tipocontribuinte,"
        "cliente_distribuidor,nome,rg,cpf,dtnascimento,"))
        << r["comandos"].asString().toStdString();
    EXPECT_TRUE(r["comandos"].asString().contains("values(" + a + ",'"));
    EXPECT_TRUE(r["comandos"].asString().contains("'RUA A\\B'"));
    r.next();
    EXPECT_TRUE(r["comandos"].asString().contains("values(" + b + ",'"));
}

} // namespace

TEST(Menorcodigocliente, FirstCodeOfStoreAndSeriesThenOneBelowTheSmallest)
{
    InstalacaoTeste inst;
    struct Caso
    {
        int loja;
        const char *serie;
        int esperado;
    };
    for (const Caso &c : {Caso{0, "null", -1000001}, Caso{1, "0", -1000001}, Caso{2, "3", -2003001},
                          Caso{-5, "12", -1012001}}) {
        // Refused where the column is there already.
        (void)gravabanco("alter table lojas add nseriemod65 integer");
        ASSERT_TRUE(gravabanco("delete from lojas"));
        ASSERT_TRUE(gravabanco(
            QString("insert into lojas (codigo, nseriemod65) values (7, %1)").arg(c.serie)));
        geral->clientlojas.open("select * from lojas");
        geral->codigogeraldaloja = c.loja;
        EXPECT_EQ(menorcodigocliente(), c.esperado) << c.loja << " " << c.serie;
    }
    ASSERT_TRUE(gravabanco("insert into clientes (codigo, nome) values (-1000001, 'A')"));
    EXPECT_EQ(menorcodigocliente(), -1000002);
    ASSERT_TRUE(gravabanco("insert into clientes (codigo, nome) values (-2003004, 'B')"));
    EXPECT_EQ(menorcodigocliente(), -2003005);
    // the codes in use unread give none: the first code of the store could be taken
    LeituraQueFalha falha(QStringLiteral("min(codigo)"));
    EXPECT_EQ(menorcodigocliente(), 0);
}

TEST(SincronizarClientesOffline, MovesToAFirebirdServerAndRenumbersEveryReference)
{
    InstalacaoTeste inst;
    InicioFalso inicio;
    MensageiroRoteiro roteiro;
    clientesoffline();
    servidorfirebird(inst);
    EXPECT_EQ(menorcodigocliente(), -2003003);

    ASSERT_TRUE(sincronizarClientesOffline());
    confereMovidos(501);
    EXPECT_TRUE(roteiro.mensagens().empty());
    EXPECT_FALSE(QFile::exists(inst.arquivo("logerros.txt")));

    // Nothing left to move: nothing more is written.
    std::vector<QString> escritas;
    defineganchogravacao([&](const QString &s) { escritas.push_back(s); });
    EXPECT_TRUE(sincronizarClientesOffline());
    defineganchogravacao({});
    EXPECT_TRUE(escritas.empty());
}

TEST(SincronizarClientesOffline, MovesToAMysqlServer)
{
    if (!ServidorMysql::disponivel()) GTEST_SKIP() << "no MariaDB server for this run";
    InstalacaoTeste inst;
    const BancoMysqlTeste banco("clientesoffline");
    InicioFalso inicio;
    MensageiroRoteiro roteiro;
    clientesoffline();
    apontamysql(geral->pdv, banco.nome);
    geral->tipoconexaopdv = 2;
    geral->tipodoservidor = "mysql";
    rodafixturacom("clientesoffline_mysql.sql", gravaservidor);

    ASSERT_TRUE(sincronizarClientesOffline());
    confereMovidos(700);
    // The numbering's dummy rows went again.
    EXPECT_EQ(coluna(geral->pdv, "select count(*) from clientes"), QStringList{"2"});
}

TEST(SincronizarClientesOffline, AStandAloneTillDoesNothing)
{
    InstalacaoTeste inst;
    MensageiroRoteiro roteiro;
    clientesoffline();
    std::vector<QString> escritas;
    defineganchogravacao([&](const QString &s) { escritas.push_back(s); });
    EXPECT_FALSE(sincronizarClientesOffline());
    defineganchogravacao({});
    EXPECT_TRUE(escritas.empty());
    EXPECT_EQ(coluna(geral->conexao, "select count(*) from clientes where codigo<0"),
              QStringList{"2"});
}

// A local renumbering refused undoes the customer's server row, at every pass of the
// pending-work timer, with nothing shown and a line in the error log; the code the server gave
// is kept for the customer, so the passes spend no more of the server's numbering, and the
// move that finally works takes that code.
TEST(SincronizarClientesOffline, AFailedLocalRenumberingUndoesTheCustomerHereAndThere)
{
    InstalacaoTeste inst;
    InicioFalso inicio;
    MensageiroRoteiro roteiro;
    clientesoffline();
    servidorfirebird(inst);
    // The last table of the renumbering refuses the new code.
    ASSERT_TRUE(gravabanco("alter table fec_saidas add constraint ck_offline check (cliente < 0)"));

    for (int passagem = 0; passagem < 3; ++passagem) {
        EXPECT_FALSE(sincronizarClientesOffline());
        for (const char *t : {"clientes where codigo=-2003001", "pdv", "receber", "fec_nota"})
            EXPECT_EQ(coluna(geral->conexao, QString("select count(*) from ") + t +
                                                 (QString(t).startsWith("clientes")
                                                      ? ""
                                                      : " where cliente=-2003001")),
                      QStringList{"1"})
                << t;
        EXPECT_EQ(coluna(geral->pdv, "select count(*) from clientes where codigo>500"),
                  QStringList{"0"});
        EXPECT_EQ(coluna(geral->pdv, "select count(*) from regpdv"), QStringList{"0"});
        EXPECT_EQ(coluna(geral->pdv, "select gen_id(GEN_CLIENTES_ID, 0) from rdb$database"),
                  QStringList{"501"});
    }
    EXPECT_TRUE(roteiro.mensagens().empty()) << roteiro.textos().front().toStdString();
    QFile log(inst.arquivo("logerros.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(log.readAll()).count("Motivo: Erro em sincronizarClientesOffline: "),
              3);

    ASSERT_TRUE(gravabanco("alter table fec_saidas drop constraint ck_offline"));
    ASSERT_TRUE(sincronizarClientesOffline());
    confereMovidos(501);
    EXPECT_TRUE(roteiro.mensagens().empty());
}
