#include "clientesoffline.h"
#include "fixturasfilas.h"
#include "gravacao.h"
#include "script.h"
#include "sqltext.h"
#include "testsupport/caminhosteste.h"
#include "testsupport/instalacao.h"
#include "testsupport/leituraquefalha.h"
#include "testsupport/processofilho.h"
#include "testsupport/roteiro.h"
#include "ugeral.h"

#include <QFile>
#include <QTemporaryDir>
#include <functional>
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

// The main connection's parameters with another database of the installation folder.
std::function<void(TConexao &)> outrobanco(const QString &banco)
{
    geral->conexao.conecta();
    const auto parametros = geral->conexao.params();
    return [parametros, banco](TConexao &c) {
        c.limpaParams();
        for (auto it = parametros.cbegin(); it != parametros.cend(); ++it)
            c.setParam(it.key(), it.value());
        c.setParam("Database", banco);
    };
}

// The server connection on the Firebird server of the installation folder.
void apontaservidorfirebird()
{
    geral->pdv.beforeConnect = outrobanco("c:\\duvela\\servidor.fdb");
    geral->tipoconexaopdv = 1;
    geral->tipodoservidor = "firebird";
}

// A Firebird server: another database of the installation folder, from the same template.
void servidorfirebird(const InstalacaoTeste &inst)
{
    ASSERT_TRUE(QFile::copy(InstalacaoTeste::modelo("s.fdb"), inst.arquivo("servidor.fdb")));
    QFile::setPermissions(inst.arquivo("servidor.fdb"), QFile::ReadOwner | QFile::WriteOwner);
    apontaservidorfirebird();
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

// After the move: both customers under the server's codes (the second one's `segundo`, the
// next of the server's numbering unless given), here and there, and every local row that named
// the first one naming its new code.
void confereMovidos(int primeiro, int segundo = 0)
{
    const QString a = QString::number(primeiro),
                  b = QString::number(segundo ? segundo : primeiro + 1);
    EXPECT_EQ(coluna(geral->conexao, "select codigo from clientes where codigo<0"), QStringList());
    EXPECT_EQ(coluna(geral->conexao, "select nome from clientes where codigo=" + a),
              QStringList{"D'AVILA"});
    EXPECT_EQ(coluna(geral->conexao, "select nome from clientes where codigo=" + b),
              QStringList{"BIA"});
    for (const char *t : {"pdv", "receber", "saldocli", "extcliente", "fec_nota", "fec_saidas"})
        EXPECT_EQ(coluna(geral->conexao, QString("select cliente from ") + t), QStringList{a}) << t;
    EXPECT_EQ(coluna(geral->pdv, "select cliente from receber"), QStringList{a});
    // the open sale taken back after a stop is sold to the customer under its new code
    EXPECT_EQ(coluna(geral->conexao, "select estadovenda from flags").join("").toStdString(),
              ("{\"numero\":7,\"codigocliente\":\"" + a +
               "\",\"nomecliente\":\"D'AVILA\",\"antesdoorcamento\":{\"codigocliente\":\"" +
               a + "\"}}")
                  .toStdString());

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

TEST(Menorcodigocliente, TheThousandOfTheTillsSeriesOrOfItsStationThenOneBelowTheSmallest)
{
    InstalacaoTeste inst;
    InicioFalso inicio;
    // Refused where the column is there already.
    (void)gravabanco("alter table lojas add nseriemod65 integer");
    ASSERT_TRUE(gravabanco("insert into maquinas (codigo, codloja, nserie, nomecomputador) "
                           "values (4, 1, '0A1B2C3D', 'CAIXA-04')"));
    struct Caso
    {
        int loja;
        const char *serie;
        int esperado;
    };
    for (const Caso &c :
         {Caso{2, "3", -2003001}, Caso{-5, "12", -1012001}, Caso{0, "null", -1001004001},
          Caso{1, "0", -1001004001}, Caso{2, "null", -1002004001}}) {
        ASSERT_TRUE(gravabanco("delete from lojas"));
        ASSERT_TRUE(gravabanco(
            QString("insert into lojas (codigo, nseriemod65) values (7, %1)").arg(c.serie)));
        geral->clientlojas.open("select * from lojas");
        geral->codigogeraldaloja = c.loja;
        EXPECT_EQ(menorcodigocliente(), c.esperado) << c.loja << " " << c.serie;
    }
    // One below the smallest of the till's own thousand; codes of another (another till's, or
    // of before) do not move it.
    ASSERT_TRUE(gravabanco("insert into clientes (codigo, nome) values (-1002004001, 'A')"));
    ASSERT_TRUE(gravabanco("insert into clientes (codigo, nome) values (-1002004007, 'B')"));
    ASSERT_TRUE(gravabanco("insert into clientes (codigo, nome) values (-2000001, 'C')"));
    ASSERT_TRUE(gravabanco("insert into clientes (codigo, nome) values (-1002005001, 'D')"));
    EXPECT_EQ(menorcodigocliente(), -1002004008);
    // the thousand used up: no code, and the operator is told why
    ASSERT_TRUE(gravabanco("update clientes set codigo=-1002004999 where codigo=-1002004007"));
    QString motivo;
    EXPECT_EQ(menorcodigocliente(&motivo), 0);
    EXPECT_EQ(motivo, "os 999 códigos temporários deste caixa estão em uso: aguarde a sincronia "
                      "dos clientes com o servidor");
    // a station code past 999 has no thousand of its own either, and says so
    ASSERT_TRUE(gravabanco("delete from clientes where codigo<0"));
    ASSERT_TRUE(gravabanco("update maquinas set codigo=1004"));
    EXPECT_EQ(menorcodigocliente(&motivo), 0);
    EXPECT_EQ(motivo, "este caixa não tem série de NFC-e, e o seu código na tabela de máquinas da "
                      "loja (1004) passa de 999: os códigos temporários de cliente só cabem para "
                      "as máquinas de código 1 a 999. Informe a série de NFC-e deste caixa ou dê "
                      "a ele um código de máquina até 999");
    // a till with no series and no station of its own has no thousand
    ASSERT_TRUE(gravabanco("delete from maquinas"));
    EXPECT_EQ(menorcodigocliente(&motivo), 0);
    EXPECT_EQ(motivo, "este caixa não tem série de NFC-e nem está cadastrado na tabela de "
                      "máquinas da loja");
    // the codes in use unread give none: the first code of the till could be taken
    ASSERT_TRUE(gravabanco("update lojas set nseriemod65=3"));
    geral->clientlojas.open("select * from lojas");
    LeituraQueFalha falha(QStringLiteral("min(codigo)"));
    motivo.clear();
    EXPECT_EQ(menorcodigocliente(&motivo), 0);
    EXPECT_TRUE(motivo.isEmpty());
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

// One customer the server refuses (a complement longer than the back office's column) holds no
// other back: the next one moves, the refused one keeps its temporary code and is named with the
// server's reason for the start-up form, and once the column is wide enough it moves too, under
// the code it was given first.
TEST(SincronizarClientesOffline, ACustomerTheServerRefusesHoldsNoOtherBack)
{
    if (!ServidorMysql::disponivel()) GTEST_SKIP() << "no MariaDB server for this run";
    InstalacaoTeste inst;
    const BancoMysqlTeste banco("clientesrecusado");
    InicioFalso inicio;
    MensageiroRoteiro roteiro;
    clientesoffline();
    apontamysql(geral->pdv, banco.nome);
    geral->tipoconexaopdv = 2;
    geral->tipodoservidor = "mysql";
    rodafixturacom("clientesoffline_mysql.sql", gravaservidor);
    ASSERT_TRUE(gravabanco("update clientes set complementor='" + QString(50, u'C') +
                           "' where codigo=-2003001"));

    for (int passagem = 0; passagem < 2; ++passagem) {
        EXPECT_FALSE(sincronizarClientesOffline());
        EXPECT_EQ(coluna(geral->conexao, "select nome from clientes where codigo<0"),
                  QStringList{"D'AVILA"});
        EXPECT_EQ(coluna(geral->conexao, "select codigo from clientes where nome='BIA'"),
                  QStringList{"701"});
        const QStringList recusados = clientesrecusados();
        ASSERT_EQ(recusados.size(), 1);
        EXPECT_TRUE(recusados[0].startsWith("D'AVILA (código -2003001): "))
            << recusados[0].toStdString();
        EXPECT_TRUE(recusados[0].contains("complementor")) << recusados[0].toStdString();
    }
    EXPECT_TRUE(roteiro.mensagens().empty());
    // told once in the error log, not at every pass
    QFile log(inst.arquivo("logerros.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(log.readAll()).count("o servidor recusou o cliente -2003001"), 1);

    ASSERT_TRUE(gravaservidor("alter table clientes modify complementor varchar(60)"));
    ASSERT_TRUE(sincronizarClientesOffline());
    EXPECT_TRUE(clientesrecusados().isEmpty());
    EXPECT_EQ(coluna(geral->conexao, "select codigo||' '||nome from clientes order by codigo"),
              (QStringList{"700 D'AVILA", "701 BIA"}));
    EXPECT_EQ(coluna(geral->pdv, "select concat(codigo,' ',nome,' ',length(complementor)) from "
                                 "clientes order by codigo"),
              (QStringList{"700 D'AVILA 50", "701 BIA 0"}));
    for (const char *t : {"pdv", "receber", "saldocli", "extcliente", "fec_nota", "fec_saidas"})
        EXPECT_EQ(coluna(geral->conexao, QString("select cliente from ") + t), QStringList{"700"})
            << t;
    EXPECT_EQ(coluna(geral->pdv, "select cliente from receber"), QStringList{"700"});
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

// A local renumbering refused leaves the move to take up again, at every pass of the
// pending-work timer, with nothing shown and a line in the error log: the server holds the
// customer once, under the code noted on the customer's row, with its station's copy queued
// once and its receivable renumbered; the passes spend no more of the server's numbering, and
// the move that finally works ends under that code.
TEST(SincronizarClientesOffline, AFailedLocalRenumberingIsTakenUpAgainUnderTheSameCode)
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
        for (const char *t : {"clientes where codigo=-2003001 and codigoservidor=501",
                              "pdv where cliente=-2003001", "receber where cliente=-2003001",
                              "fec_nota where cliente=-2003001"})
            EXPECT_EQ(coluna(geral->conexao, QString("select count(*) from ") + t),
                      QStringList{"1"})
                << t;
        EXPECT_EQ(coluna(geral->pdv, "select codigo from clientes where codigo>500"),
                  QStringList{"501"});
        EXPECT_EQ(coluna(geral->pdv, "select cliente from receber"), QStringList{"501"});
        EXPECT_EQ(coluna(geral->pdv, "select count(*) from regpdv"), QStringList{"1"});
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

// Two tills of one store without an NFC-e series (the SAT edition), each with its own main
// database and station, on one server: each registers a customer while the server is away,
// the traffic program carries their instalments to the server under the temporary codes, and
// each moves its customer. Each customer keeps its own instalments.
TEST(SincronizarClientesOffline, TwoTillsWithoutASeriesOnOneServerEachMoveOnlyTheirOwnCustomer)
{
    if (!ServidorMysql::disponivel()) GTEST_SKIP() << "no MariaDB server for this run";
    InstalacaoTeste inst;
    const BancoMysqlTeste banco("clientesdoiscaixas");
    InicioFalso inicio;
    MensageiroRoteiro roteiro;
    apontamysql(geral->pdv, banco.nome);
    geral->tipoconexaopdv = 2;
    geral->tipodoservidor = "mysql";
    rodafixturacom("clientesoffline_mysql.sql", gravaservidor);
    ASSERT_TRUE(QFile::copy(InstalacaoTeste::modelo("s.fdb"), inst.arquivo("caixab.fdb")));
    QFile::setPermissions(inst.arquivo("caixab.fdb"), QFile::ReadOwner | QFile::WriteOwner);
    geral->conexao.conecta();
    struct Caixa
    {
        std::function<void(TConexao &)> banco;
        QString serial, nome;
        QList<int> parcelas; // the codes of its instalments on the server
        int codigo = 0;
    };
    Caixa caixas[] = {{outrobanco(geral->conexao.param("Database")), "AAA", "ANA", {10}},
                      {outrobanco("c:\\duvela\\caixab.fdb"), "BBB", "BRUNO", {20, 21}}};
    const auto usa = [&](const Caixa &c) {
        geral->conexao.desconecta();
        geral->conexao.beforeConnect = c.banco;
        inicio.serial = c.serial;
        geral->codigogeraldaloja = 2;
        geral->clientlojas.open("select * from lojas");
    };
    for (Caixa &c : caixas) {
        usa(c);
        for (const char *sql : {"insert into maquinas (codigo, codloja, nserie, nomecomputador) "
                                "values (1, 2, 'AAA', 'CAIXA-01')",
                                "insert into maquinas (codigo, codloja, nserie, nomecomputador) "
                                "values (3, 2, 'BBB', 'CAIXA-03')"})
            ASSERT_TRUE(gravabanco(sql)) << ultimafalhagravacao().toStdString();
        c.codigo = menorcodigocliente();
        ASSERT_LT(c.codigo, 0);
        ASSERT_TRUE(gravabanco("insert into clientes (codigo, nome) values (" +
                               QString::number(c.codigo) + ", " + quoted(c.nome) + ")"));
        for (int parcela : c.parcelas)
            ASSERT_TRUE(gravaservidor("insert into receber values (" + QString::number(parcela) +
                                      ", " + QString::number(c.codigo) + ")"));
    }
    EXPECT_NE(caixas[0].codigo, caixas[1].codigo);
    for (const Caixa &c : caixas) {
        usa(c);
        ASSERT_TRUE(sincronizarClientesOffline()) << c.nome.toStdString();
    }
    EXPECT_EQ(coluna(geral->pdv, "select concat(receber.codigo, ' ', clientes.nome) from receber "
                                 "join clientes on clientes.codigo=receber.cliente order by 1"),
              (QStringList{"10 ANA", "20 BRUNO", "21 BRUNO"}));
    EXPECT_EQ(coluna(geral->pdv, "select nome from clientes order by nome"),
              (QStringList{"ANA", "BRUNO"}));
    EXPECT_TRUE(roteiro.mensagens().empty());
}

// ---- a till killed while it moves its customers ----

const char *variavelcorte = "BALCORA_CLIENTES_CORTE";
const char *marca = "CORTE-AQUI";

// The child: the pending-work timer's move, cut where its parent said.
TEST(ClientesOfflineQueda, Filho)
{
    const QString corte = cortedopai(variavelcorte);
    if (corte.isEmpty()) GTEST_SKIP() << "runs only as the child of the crash test";
    criageral();
    InicioFalso inicio;
    MensageiroRoteiro roteiro;
    apontaservidorfirebird();
    geral->codigogeraldaloja = 2;
    geral->clientlojas.open("select * from lojas where codigo=2");
    paranocorte(corte, marca);
    EXPECT_TRUE(sincronizarClientesOffline());
    esperanamarca(marca);
}

// Killed at each statement of the move, and taken up by the next pass: each customer is on the
// server once, with one copy for the station; no row here or there is left under a temporary
// code; everything as an uninterrupted move leaves it, but for the server's codes a kill spent.
TEST(ClientesOfflineQueda, AKillAnywhereRegistersEachCustomerOnceAndLeavesNothingUnderATemporaryCode)
{
    QTemporaryDir pronta;
    {
        InstalacaoTeste inst;
        clientesoffline();
        servidorfirebird(inst);
        if (HasFatalFailure()) return;
        delete geral;
        geral = nullptr;
        inst.guarda(pronta.path());
    }
    struct Corte
    {
        const char *padrao;
        int vez;
        bool depois;
    };
    const Corte cortes[] = {
        // the first customer: the code noted, the server's transaction, the local one
        {"update clientes set codigoservidor", 1, false},
        {"insert into clientes", 1, false},
        {"insert into regpdv", 1, false},
        {"update receber", 1, false},
        {"update fec_saidas", 1, true},
        {"update clientes set codigo=", 1, false},
        {"update fec_saidas", 2, false},
        // the second one
        {"update clientes set codigoservidor", 2, false},
        {"update clientes set codigoservidor", 2, true},
        {"insert into clientes", 2, false},
        {"update fec_saidas", 3, true},
        {"update clientes set codigo=", 2, false},
        {"", 0, false},
    };
    for (const Corte &c : cortes) {
        SCOPED_TRACE(std::string(c.padrao) + " " + std::to_string(c.vez) +
                     (c.depois ? " depois" : ""));
        InstalacaoTeste inst(InstalacaoTeste::Opcoes{.criaGeral = false});
        inst.restaura(pronta.path());
        const ProcessoFilho filho =
            matanamarca(variavelcorte,
                        QString::fromLatin1(c.padrao) + "|" + QString::number(c.vez) +
                            (c.depois ? "|" + cortedepois : QString()),
                        QStringLiteral("ClientesOfflineQueda.Filho"), marca);
        ASSERT_TRUE(filho.marcou) << filho.impresso.toStdString();

        // the next pass of the timer
        criageral();
        InicioFalso inicio;
        MensageiroRoteiro roteiro;
        apontaservidorfirebird();
        geral->codigogeraldaloja = 2;
        geral->clientlojas.open("select * from lojas where codigo=2");
        ASSERT_TRUE(sincronizarClientesOffline());
        EXPECT_EQ(coluna(geral->pdv, "select nome || ' ' || count(*) from clientes group by nome "
                                     "order by nome"),
                  (QStringList{"BIA 1", "D'AVILA 1"}));
        for (const char *t : {"clientes where codigo<0", "pdv where cliente<0",
                              "receber where cliente<0", "saldocli where cliente<0",
                              "extcliente where cliente<0", "fec_nota where cliente<0",
                              "fec_saidas where cliente<0"}) {
            EXPECT_EQ(coluna(geral->conexao, QString("select count(*) from ") + t),
                      QStringList{"0"})
                << t;
            if (!QString(t).startsWith("pdv"))
                EXPECT_EQ(coluna(geral->pdv, QString("select count(*) from ") + t),
                          QStringList{"0"})
                    << t;
        }
        const QStringList a = coluna(geral->pdv, "select codigo from clientes where nome='D''AVILA'");
        const QStringList b = coluna(geral->pdv, "select codigo from clientes where nome='BIA'");
        ASSERT_EQ(a.size(), 1);
        ASSERT_EQ(b.size(), 1);
        confereMovidos(a.front().toInt(), b.front().toInt());
        EXPECT_TRUE(roteiro.mensagens().empty());
        delete geral;
        geral = nullptr;
    }
}

