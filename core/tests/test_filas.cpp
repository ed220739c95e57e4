#include "erros.h"
#include "filas.h"
#include "fixturasfilas.h"
#include "gravacao.h"
#include "sqltext.h"
#include "testsupport/instalacao.h"
#include "testsupport/leituraquefalha.h"
#include "testsupport/roteiro.h"
#include "ugeral.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

QString leitura(const QString &arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

} // namespace

TEST(Exportapdv, WritesTheQueueRow)
{
    struct Caso
    {
        QString numero;
        QString verifica;
        QString local;
        QString alterounumero;
    };
    const Caso casos[] = {
        {"9999999", "", "", "SIM"},
        // alterounumero keeps the traffic database's default
        {"15",
         "select coalesce(codigo,0) as codigo from fcaixa where numerodeordempdv=3 and "
         "nseriehd='AB'",
         "NAO", "NAO"},
    };
    for (const auto &c : casos) {
        InstalacaoTeste inst({.trafego = true});
        const QString comandos = "insert into gaveta(usuario) values('D''AVILA')";
        ASSERT_TRUE(exportapdv(c.numero, comandos, "FIM", c.verifica, c.local));
        Dataset d(&geral->trafego);
        d.open("select * from envrec");
        ASSERT_EQ(d.recordCount(), 1);
        EXPECT_EQ(d["numero"].asString(), c.numero);
        EXPECT_EQ(d["tipo"].asString(), "ENVIA");
        EXPECT_EQ(d["data"].asDate(), QDate::currentDate());
        EXPECT_EQ(d["status"].asString(), "FIM");
        EXPECT_EQ(d["alterounumero"].asString(), c.alterounumero);
        EXPECT_EQ(d["gravanobancolocal"].asString(), c.local);
        EXPECT_EQ(d["comandos"].asString(), comandos);
        EXPECT_EQ(d["verificacomandoaposgravacao"].asString(), c.verifica);
        EXPECT_GT(d["codigo"].asInteger(), 0);
    }
}

TEST(Exportapdv, RetriesTheInsertAfterOnePause)
{
    InstalacaoTeste inst({.trafego = true});
    // The traffic database refuses the first five inserts: the row of the dataset and both
    // tries of each of the first two INSERT runs.
    rodafixturacom("trafego_recusa.sql", executatrafego);
    QElapsedTimer relogio;
    relogio.start();
    ASSERT_TRUE(exportapdv("9999999", "update x set y='a''b'", "FIM"));
    const qint64 ms = relogio.elapsed();
    EXPECT_GE(ms, 1000);
    EXPECT_LT(ms, 2000);
    Dataset d(&geral->trafego);
    d.open("select numero, alterounumero, comandos, data from envrec");
    ASSERT_EQ(d.recordCount(), 1);
    EXPECT_EQ(d["alterounumero"].asString(), "SIM");
    EXPECT_EQ(d["comandos"].asString(), "update x set y='a''b'");
    EXPECT_EQ(d["data"].asDate(), QDate::currentDate());
    EXPECT_FALSE(QFile::exists(inst.arquivo("logerros.txt")));
}

// Every attempt failed: the insert is in the error log, and the operator is told once a
// session that the back office is not being fed; the sale goes on.
TEST(Exportapdv, AllAttemptsFailedIsLoggedWithTheInsert)
{
    InstalacaoTeste inst; // no traffic database
    MensageiroRoteiro roteiro;
    EXPECT_FALSE(exportapdv("42", "delete from t where a='x'", "FIM", "", "NAO"));
    ASSERT_EQ(roteiro.textos().size(), 1u);
    EXPECT_TRUE(roteiro.textos()[0].startsWith(
        "Não consegui gravar no banco de tráfego (trafego.fdb): o que a retaguarda deve receber "
        "desta estação não está sendo enviado. Comunique o responsável.\r1) Erro ao gravar "
        "exportapdv no banco trafego: "))
        << roteiro.textos()[0].toStdString();
    EXPECT_FALSE(exportapdv("43", "delete from t", "FIM", "", "NAO"));
    EXPECT_EQ(roteiro.textos().size(), 1u);
    const QString log = leitura(inst.arquivo("logerros.txt"));
    EXPECT_EQ(log.count("\r\n"), 2);
    EXPECT_TRUE(
        log.contains("  Motivo: Erro ao gravar exportapdv no banco trafego: 1) Erro ao gravar "
                     "exportapdv no banco trafego: "));
    EXPECT_TRUE(
        log.contains("  texto: insert into ENVREC(numero,tipo,data,status,gravanobancolocal,"
                     "comandos,verificacomandoaposgravacao) values(42,'ENVIA','" +
                     QDate::currentDate().toString("yyyy-MM-dd") +
                     "','FIM','NAO','delete from t where a=''x''','')\r\n"))
        << log.toStdString();
}

TEST(Exportaestacoes, OneRowPerStationWithASerial)
{
    InstalacaoTeste inst;
    rodafixtura("maquinas.sql");
    geral->codigogeraldaloja = 7;
    const QString comando = "alter table produtos add obs varchar(10) default 'x'";
    EXPECT_TRUE(exportaestacoes(comando));
    Dataset d(&geral->conexao);
    d.open("select numero, nserie, codmaquina, nomecomputador, comandos, codloja from regpdv order "
           "by numero");
    struct Linha
    {
        QString nserie;
        int codmaquina;
        QString nome;
        int codloja;
    };
    const Linha esperado[] = {
        {"AAA", 1, "CAIXA-01-LONGO-", 7},
        {"CCC", 3, "C3", 5},
        {"DDD", 4, "C4", 7},
        {"EEE", 5, "C5", 7},
    };
    ASSERT_EQ(d.recordCount(), 4);
    int numero = 0;
    for (const auto &e : esperado) {
        EXPECT_GT(d["numero"].asInteger(), numero);
        numero = d["numero"].asInteger();
        EXPECT_EQ(d["nserie"].asString(), e.nserie);
        EXPECT_EQ(d["codmaquina"].asInteger(), e.codmaquina) << e.nserie.toStdString();
        EXPECT_EQ(d["nomecomputador"].asString(), e.nome);
        EXPECT_EQ(d["codloja"].asInteger(), e.codloja) << e.nserie.toStdString();
        EXPECT_EQ(d["comandos"].asString(), comando);
        d.next();
    }
    EXPECT_FALSE(geral->climaquinas.active());
}

TEST(Exportaestacoes, AStationThatCannotBeQueuedIsLoggedAndPassedOver)
{
    InstalacaoTeste inst;
    MensageiroRoteiro roteiro;
    rodafixtura("maquinas.sql");
    rodafixtura("regpdv_recusa.sql");
    EXPECT_TRUE(exportaestacoes("select 1 from rdb$database"));
    const QString log = leitura(inst.arquivo("logerros.txt"));
    EXPECT_EQ(log.count("  Motivo: Erro ao gravar registro exportaestacoes: "), 4)
        << log.toStdString();
    EXPECT_TRUE(roteiro.mensagens().empty());
}

// A station's row never goes in numbered 0, which the stations would run before everything
// queued earlier: without the generator nothing is queued and the failure is logged.
TEST(Exportaestacoes, NoRowWithoutANumber)
{
    InstalacaoTeste inst;
    MensageiroRoteiro roteiro;
    rodafixtura("maquinas.sql");
    // There or not, the generator goes next.
    (void)gravabanco("drop procedure SP_GEN_REGPDV_ID");
    ASSERT_TRUE(gravabanco("drop generator GEN_REGPDV_ID")) << ultimafalhagravacao().toStdString();
    EXPECT_TRUE(exportaestacoes("select 1 from rdb$database"));
    Dataset d(&geral->conexao);
    d.open("select count(*) from regpdv");
    EXPECT_EQ(d.field(0).asInteger(), 0);
    const QString log = leitura(inst.arquivo("logerros.txt"));
    EXPECT_EQ(log.count("  Motivo: Erro ao gravar registro exportaestacoes: "), 4)
        << log.toStdString();
}

TEST(Integrador, QueueOnlyForIntegratedProductsOfIntegratedStores)
{
    InstalacaoTeste inst;
    rodafixtura("integrador.sql");
    EXPECT_TRUE(temintegreon(1));
    EXPECT_FALSE(temintegreon(2)); // a key with an empty text is no integrator
    EXPECT_FALSE(temintegreon(0));
    EXPECT_TRUE(temprodutointegrado(10, 0, 1));
    EXPECT_TRUE(temprodutointegrado(99, 20, 1)); // the grade is what the platform knows
    EXPECT_FALSE(temprodutointegrado(11, 0, 1));
    EXPECT_FALSE(temprodutointegrado(0, 0, 1));

    const QString origem = QString("TROCA").leftJustified(50, 'X');
    enfileiraSyncEstoque(10, 0, 1, origem);
    enfileiraSyncEstoque(99, 20, 1, "TRANSF");
    enfileiraSyncEstoque(11, 0, 1, "AJUSTE");     // not integrated
    enfileiraSyncEstoque(10, 0, 2, "CANCEL_VDA"); // store without the integrator
    enfileiraSyncEstoque(10, 0, 0, "AJUSTE");

    Dataset d(&geral->conexao);
    d.open(
        "select id, codproduto, codgrade, codloja, status, origem from estoque_sync order by id");
    ASSERT_EQ(d.recordCount(), 2);
    EXPECT_GT(d["id"].asInteger(), 0);
    EXPECT_EQ(d["codproduto"].asInteger(), 10);
    EXPECT_TRUE(d["codgrade"].isNull());
    EXPECT_EQ(d["codloja"].asInteger(), 1);
    EXPECT_EQ(d["status"].asString().trimmed(), "P"); // CHAR(1) comes padded
    EXPECT_EQ(d["origem"].asString(), origem.left(40));
    d.next();
    EXPECT_EQ(d["codproduto"].asInteger(), 99);
    EXPECT_EQ(d["codgrade"].asInteger(), 20);
    EXPECT_EQ(d["origem"].asString(), "TRANSF");
}

TEST(Integrador, TheDatabaseAnswerIsKeptAFailedCheckIsNot)
{
    InstalacaoTeste inst;
    // The database cannot be reached for a moment: the check fails and is asked again.
    const auto handler = geral->conexao.beforeConnect;
    geral->conexao.beforeConnect = [](TConexao &c) {
        c.setParam("DriverID", "FB");
        c.setParam("Database", "c:\\duvela\\naoexiste.fdb");
    };
    EXPECT_FALSE(temintegreon(1));
    geral->conexao.beforeConnect = handler;
    rodafixtura("integrador.sql");
    EXPECT_TRUE(temintegreon(1));
    // Store 2 answered "no" once; the answer stands for the till's run (its data module).
    EXPECT_FALSE(temintegreon(2));
    ASSERT_TRUE(gravabanco("update plataformas set chave1='k' where codloja=2"));
    EXPECT_FALSE(temintegreon(2));
    enfileiraSyncEstoque(10, 0, 2, "AJUSTE");
    Dataset d(&geral->conexao);
    d.open("select count(*) from estoque_sync");
    EXPECT_EQ(d.field(0).asInteger(), 0);
}

// A store's integrator or a product's link that cannot be read is no answer: the statement
// that queues the change raises, so a caller that writes it in its own transaction keeps the
// change for later instead of taking the product for one the marketplace does not know; the
// failure is not kept as the store's answer, and the next read decides.
TEST(Integrador, AnUnreadLinkRaisesAndIsNotTakenForNone)
{
    for (const char *trecho : {"from plataformas where", "from intprod"}) {
        SCOPED_TRACE(trecho);
        InstalacaoTeste inst;
        rodafixtura("integrador.sql");
        {
            LeituraQueFalha falha(QString::fromLatin1(trecho));
            EXPECT_THROW(instrucaosyncestoque(10, 0, 1, "TROCA"), ErroBanco);
            EXPECT_THROW(consultaintegreon(1) && consultaprodutointegrado(10, 0, 1), ErroBanco);
            EXPECT_FALSE(temintegreon(1) && temprodutointegrado(10, 0, 1));
            EXPECT_GT(falha.falhas(), 0);
        }
        EXPECT_TRUE(instrucaosyncestoque(10, 0, 1, "TROCA").startsWith("insert into estoque_sync"));
    }
}

TEST(Filas, MySqlMainDatabaseNumbersItsOwnRows)
{
    if (!ServidorMysql::disponivel()) GTEST_SKIP() << "no MariaDB server for this run";
    InstalacaoTeste inst;
    const BancoMysqlTeste banco("filas");
    MensageiroRoteiro roteiro;
    apontamysql(geral->conexao, banco.nome);
    geral->tipobancodedados = 2;
    rodafixtura("filas_mysql.sql");
    rodafixtura("maquinas.sql");
    rodafixtura("integrador.sql");
    EXPECT_TRUE(exportaestacoes("update t set p='c:\\duvela'"));
    enfileiraSyncEstoque(10, 0, 1, "TROCA");
    Dataset d(&geral->conexao);
    d.open("select count(*), min(numero), max(numero) from regpdv");
    EXPECT_EQ(d.field(0).asInteger(), 4);
    EXPECT_EQ(d.field(1).asInteger(), 1);
    EXPECT_EQ(d.field(2).asInteger(), 4);
    d.open("select distinct comandos from regpdv");
    ASSERT_EQ(d.recordCount(), 1);
    EXPECT_EQ(d["comandos"].asString(), "update t set p='c:\\duvela'");
    d.open("select codproduto, codgrade, status, origem from estoque_sync");
    ASSERT_EQ(d.recordCount(), 1);
    EXPECT_TRUE(d["codgrade"].isNull());
    EXPECT_EQ(d["origem"].asString(), "TROCA");
    EXPECT_TRUE(roteiro.mensagens().empty());
}

// A cancellation's record and the commands that tell the back office of it, on either engine
// of the main database: the commands go once for their key, whether the traffic program has
// sent the first rows or not (the record tried again after a stop lost it) and whatever the
// words of the commands made again (marked by what each is about), and a command a till of
// before the mark left waiting, or marked by its words, goes no second time. A change the
// database refuses queues nothing; a queue that cannot be written leaves the change unmade.
TEST(Filas, TheCommandsOfAKeyAreQueuedOnceWhetherOrNotTheTrafficProgramSentThem)
{
    for (const bool mysql : {false, true}) {
        if (mysql && !ServidorMysql::disponivel()) continue;
        SCOPED_TRACE(mysql ? "MySQL" : "Firebird");
        InstalacaoTeste inst({.trafego = true});
        const BancoMysqlTeste banco("filascomandadas");
        MensageiroRoteiro roteiro;
        if (mysql) {
            apontamysql(geral->conexao, banco.nome);
            geral->tipobancodedados = 2;
        }
        ASSERT_TRUE(gravabanco("create table cancelados (numero integer, nota varchar(20))"));
        const auto fila = [] {
            Dataset d(&geral->trafego);
            d.open("select comandos from envrec order by codigo");
            QStringList l;
            for (d.first(); !d.eof(); d.next())
                l << d.field(0).asString();
            return l;
        };
        const auto cancelados = [] {
            Dataset d(&geral->conexao);
            d.open("select numero, nota from cancelados order by numero");
            QStringList l;
            for (d.first(); !d.eof(); d.next())
                l << d.field(0).asString() + " " + d.field(1).asString();
            return l;
        };
        const QString registro = "insert into cancelados values(7,'c:\\duvela\\7.xml')";
        const std::vector<ComandoServidor> comandos = {
            {"nota 1", "update fec_nota set situacao='CANCELADA' where x=1"},
            {"venda", "cancelamentodevenda(tnvendaanterior=7,nseriehd=0A1B)"}};
        const auto textos = [](const std::vector<ComandoServidor> &c) {
            QStringList l;
            for (const ComandoServidor &k : c)
                l << k.texto;
            return l;
        };

        EXPECT_FALSE(gravaecomandaservidor("venda 7", {"insert into naoexiste values(1)"}, comandos)
                         .isEmpty());
        EXPECT_EQ(fila(), QStringList());
        EXPECT_EQ(gravaecomandaservidor("venda 7", {registro}, comandos), "");
        EXPECT_EQ(fila(), textos(comandos));
        EXPECT_EQ(cancelados(), QStringList({"7 c:\\duvela\\7.xml"}));
        // once sent by the traffic program, and the record gone with a stop: made again alone,
        // though the words of the commands changed (another user's settings, another disk)
        ASSERT_TRUE(executatrafego("delete from envrec"));
        ASSERT_TRUE(gravabanco("delete from cancelados"));
        EXPECT_EQ(gravaecomandaservidor(
                      "venda 7", {registro},
                      {{"nota 1", "update fec_nota set situacao='CANCELADA',x=2 where x=1"},
                       {"venda", "cancelamentodevenda(tnvendaanterior=7,nseriehd=0A1B,"
                                 "flagvenda=1)"}}),
                  "");
        EXPECT_EQ(fila(), QStringList());
        EXPECT_EQ(cancelados(), QStringList({"7 c:\\duvela\\7.xml"}));

        // made again with a command the first try had not (the server's copy of a note the
        // back office numbered meanwhile): that one goes, the others not again
        ASSERT_TRUE(gravabanco("delete from cancelados"));
        const QString copia = "update fec_nota set situacao='CANCELADA' where numero=70";
        std::vector<ComandoServidor> mais = comandos;
        mais.push_back({"nota 70", copia});
        EXPECT_EQ(gravaecomandaservidor("venda 7", {registro}, mais), "");
        EXPECT_EQ(fila(), QStringList({copia}));
        ASSERT_TRUE(executatrafego("delete from envrec"));

        // waiting in the queue from a till of before the mark
        const QString antigo = "cancelamentodevenda(tnvendaanterior=8,nseriehd=0A1B)";
        ASSERT_TRUE(exportapdv("9999999", antigo, "FIM"));
        EXPECT_EQ(gravaecomandaservidor("venda 8", {"insert into cancelados values(8,'')"},
                                        {{"venda", antigo}}),
                  "");
        EXPECT_EQ(fila(), QStringList({antigo}));
        ASSERT_TRUE(executatrafego("delete from envrec"));

        // marked by a till of before, by the digest of its words, and sent
        const QString marcado = "cancelamentodevenda(tnvendaanterior=11,nseriehd=0A1B)";
        ASSERT_TRUE(executatrafego(
            "insert into ENFILEIRADOS(chave) values('venda 11 " +
            QString::fromLatin1(QCryptographicHash::hash(marcado.toUtf8(), QCryptographicHash::Sha1)
                                    .toHex()
                                    .left(16)) +
            "')"));
        EXPECT_EQ(gravaecomandaservidor("venda 11", {}, {{"venda", marcado}}), "");
        EXPECT_EQ(fila(), QStringList());
        // and retried by a user whose settings change its words: the sale's command went with
        // that mark all the same; a note's server copy the mark does not name goes
        EXPECT_EQ(gravaecomandaservidor(
                      "venda 11", {},
                      {{"nota 110", "update fec_nota set situacao='CANCELADA' where numero=110"},
                       {"venda", "cancelamentodevenda(tnvendaanterior=11,nseriehd=0A1B,"
                                 "flagvenda=1)"}}),
                  "");
        EXPECT_EQ(fila(),
                  QStringList({"update fec_nota set situacao='CANCELADA' where numero=110"}));
        ASSERT_TRUE(executatrafego("delete from envrec"));
        // another sale's old mark, whose key begins with this one's, marks nothing here
        EXPECT_EQ(gravaecomandaservidor("venda 1", {}, {{"venda", "cancelamentodevenda(1)"}}), "");
        EXPECT_EQ(fila(), QStringList({"cancelamentodevenda(1)"}));
        ASSERT_TRUE(executatrafego("delete from envrec"));

        // a change with no commands writes no mark: the key's commands go later all the same
        EXPECT_EQ(gravaecomandaservidor("venda 9", {"insert into cancelados values(9,'')"}, {}),
                  "");
        EXPECT_EQ(gravaecomandaservidor("venda 9", {}, {{"venda", "cancelamentodevenda(9)"}}), "");
        EXPECT_EQ(fila(), QStringList({"cancelamentodevenda(9)"}));

        geral->trafego.executa("drop table ENFILEIRADOS");
        bool nafila = false;
        EXPECT_EQ(gravaecomandaservidor("venda 10", {"insert into cancelados values(10,'')"},
                                        {{"venda", "cancelamentodevenda(10)"}}, &nafila),
                  "o pedido à retaguarda não pôde ser gravado no banco de tráfego. Tente "
                  "novamente.");
        EXPECT_TRUE(nafila);
        EXPECT_EQ(cancelados().size(), 3);
        EXPECT_EQ(fila().size(), 1);
        EXPECT_TRUE(roteiro.mensagens().empty());
    }
}

TEST(Serialvolume, AStableStationIdentityTheMachineFileCanOverride)
{
    InstalacaoTeste inst;
    static const QRegularExpression oitohex("^[0-9A-F]{8}$");
    const QString serial = serialvolume("C");
    EXPECT_TRUE(oitohex.match(serial).hasMatch()) << serial.toStdString();
    QString outro;
    serialvolume("C", outro);
    EXPECT_EQ(outro, serial);

    struct Caso
    {
        QString ini;
        QString esperado;
    };
    const Caso casos[] = {
        {"[ESTACAO]\r\nserialvolume=0a1b2c3d\r\n", "0A1B2C3D"},
        {"[ESTACAO]\r\nserialvolume= 9f \r\n", "0000009F"},
        {"[ESTACAO]\r\nserialvolume=XYZ\r\n", serial},
        {"[ESTACAO]\r\nserialvolume=123456789\r\n", serial},
    };
    for (const auto &c : casos) {
        inst.escreve("estacao.ini", c.ini);
        EXPECT_EQ(serialvolume("C"), c.esperado) << c.ini.toStdString();
    }
}

// A queue that cannot be read does not tell a command queued by a till of before the marks
// from one never queued: nothing is queued on that read, and the try after it, read well,
// finds the command there.
TEST(Filas, ACommandIsNotQueuedAgainOnAQueueThatCannotBeRead)
{
    InstalacaoTeste inst({.trafego = true});
    MensageiroRoteiro roteiro;
    const QString comando = QStringLiteral("cancelamentodevenda(tnvendaanterior=8,nseriehd=0A1B)");
    ASSERT_TRUE(executatrafego("insert into ENVREC(numero,tipo,data,status,comandos) values("
                               "9999999,'ENVIA','2026-12-14','FIM'," +
                               quoted(comando) + ")"));
    const auto quantas = [&comando] {
        Dataset d(&geral->trafego);
        d.open("select count(*) from envrec where comandos=" + quoted(comando));
        return d.field(0).asInteger();
    };
    {
        LeituraQueFalha falha(QStringLiteral("from envrec where tipo"));
        EXPECT_FALSE(gravaecomandaservidor(QStringLiteral("venda 8"), {},
                                           {{QStringLiteral("venda"), comando}})
                         .isEmpty());
        EXPECT_GT(falha.falhas(), 0);
    }
    EXPECT_EQ(quantas(), 1);
    EXPECT_EQ(
        gravaecomandaservidor(QStringLiteral("venda 8"), {}, {{QStringLiteral("venda"), comando}}),
        QString());
    EXPECT_EQ(quantas(), 1);
}

// A change whose connection cannot be had tells why, not an earlier write's failure.
TEST(Filas, AChangeWithoutItsConnectionTellsWhy)
{
    InstalacaoTeste inst;
    EXPECT_FALSE(gravabanco("insert into naoexiste values (1)"));
    const QString anterior = ultimafalhagravacao();
    ASSERT_FALSE(anterior.isEmpty());
    const auto handler = geral->conexao.beforeConnect;
    geral->conexao.desconecta();
    geral->conexao.beforeConnect = [](TConexao &c) {
        c.setParam("DriverID", "FB");
        c.setParam("Database", "c:\\duvela\\naoexiste.fdb");
    };
    EXPECT_FALSE(gravaeexporta(QStringLiteral("update flags set numerovenda=1")));
    const QString falha = ultimafalhagravacao();
    geral->conexao.beforeConnect = handler;
    EXPECT_FALSE(falha.isEmpty());
    EXPECT_NE(falha, anterior);
    EXPECT_TRUE(falha.contains(QStringLiteral("naoexiste.fdb"))) << falha.toStdString();
}
