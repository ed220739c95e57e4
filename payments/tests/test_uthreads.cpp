// The background sender of the cashback postings, against a loopback platform, on the
// embedded database and on the test MariaDB server.
#include "apoioenviador.h"
#include "core/conexao.h"
#include "core/dataset.h"
#include "core/gravacao.h"
#include "core/sqltext.h"
#include "core/ugeral.h"
#include "platform/cipher/evcriptografa.h"
#include "testsupport/instalacao.h"
#include "testsupport/prazoteste.h"
#include "testsupport/roteiro.h"
#include "testsupport/servidorhttp.h"
#include "uthreads.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <signal.h>
#include <sys/stat.h>
#include <thread>

using Json = nlohmann::ordered_json;

namespace {

const QString cnpjzulpa = QStringLiteral("11222333000181");

std::string s(const QString &t)
{
    return t.toStdString();
}

// The platform on loopback: each posting is answered by its sale number ("nvenda").
struct Plataforma
{
    std::mutex trava;
    std::map<std::string, std::pair<int, std::string>> respostas; // nvenda -> status, body
    std::string padrao =
        R"({"codmensagem":2,"mensagem":"Lançamento efetuado","detalhe":{"id":77}})";
    int esperams = 0;
    // Last, so that it stops (waking a reply still waiting) before what its replies read goes.
    ServidorHttp srv;

    Plataforma()
    {
        srv.responde("GET", "/", 200, "ok", "text/plain");
        for (const char *rota : {"/trotas/lancash", "/trotas/lancupom", "/trotas/extornalancash"})
            srv.responde("POST", rota, [this](const httplib::Request &req, httplib::Response &res) {
                if (esperams) srv.espera(esperams);
                const Json corpo = Json::parse(req.body, nullptr, false);
                const std::string venda =
                    corpo.is_object() ? corpo.value("nvenda", std::string()) : std::string();
                std::lock_guard t(trava);
                const auto it = respostas.find(venda);
                res.status = it == respostas.end() ? 200 : it->second.first;
                res.set_content(it == respostas.end() ? padrao : it->second.second,
                                "application/json");
            });
    }
    std::vector<ServidorHttp::Recebida> postagens() const
    {
        std::vector<ServidorHttp::Recebida> p;
        for (const auto &r : srv.recebidas())
            if (r.metodo == "POST") p.push_back(r);
        return p;
    }
};

// The installation with the platform's address and the store's platform row (token
// enciphered as the store keeps it).
void instala(InstalacaoTeste &inst, Plataforma &p)
{
    inst.escreve("servicos.ini", "[SERVICOS]\r\ntesteinternet=" + p.srv.url("/") +
                                     "\r\nurlapizulpa=" + p.srv.url("") + "\r\n");
    criageral();
    const QString token = geral->cripto.TextToCriptoHex(QStringLiteral("tok-123"));
    ASSERT_TRUE(
        gravabanco("insert into plataformas(codigo,nome,cnpj,chave1,codloja) values(3,'ZULPA'," +
                   quoted(cnpjzulpa) + "," + quoted(token) + ",1)"));
}

void venda(int numero)
{
    ASSERT_TRUE(gravabanco("insert into fec_saidas(numero,ncupomdesconto) values(" +
                           QString::number(numero) + ",'antes')"));
}

void pendencia(const QString &valores)
{
    ASSERT_TRUE(gravabanco("insert into pendplat(id,idpessoa,codplataforma,nvenda,operacao,ncupom,"
                           "debcred,vrcompra,vrabatimento,retorno,envia) values(" +
                           valores + ")"));
}

// One pass of the sender, as a tick of the start-up form starts it, to its end.
void envia()
{
    QPointer<TmensagemThread> t =
        new TmensagemThread(QStringLiteral("zulpa"), QDate::currentDate(), cnpjzulpa);
    ASSERT_TRUE(t->wait(60000));
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(t.isNull());
}

QString valor(const QString &sql)
{
    Dataset d(&geral->conexao);
    d.open(sql);
    return d.isEmpty() ? QStringLiteral("<nenhuma>") : d.field(0).asString();
}

QString logerros(const InstalacaoTeste &inst)
{
    QFile f(inst.arquivo("logerros.txt"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

TEST(EnviadorZulpa, PostsTheMarkedRowsInOrderAndNotesTheSaleOnItsOwnConnection)
{
    InstalacaoTeste inst({.criaGeral = false});
    Plataforma p;
    instala(inst, p);
    for (int n : {10, 11, 12, 13})
        venda(n);
    pendencia("1,5,3,10,'cupom','CUPOM10',null,150.5,null,null,'SIM'");
    pendencia("2,5,3,11,'extornalancupom','CUPOM10',null,99,null,null,'sim'");
    pendencia("3,6,3,12,'cashback',null,'debito',100,12.3,null,'SIM'");
    pendencia("4,6,3,13,'cupom','C2',null,10,null,null,'NAO'");

    // Every statement of the pass goes through the sender's connection, on its thread.
    std::vector<QThread *> threads;
    std::mutex travathreads;
    defineganchogravacao([&](const QString &) {
        std::lock_guard t(travathreads);
        threads.push_back(QThread::currentThread());
    });
    geral->conexao.desconecta();
    envia();
    EXPECT_FALSE(geral->conexao.conectado());
    defineganchogravacao({});
    ASSERT_FALSE(threads.empty());
    for (QThread *t : threads)
        EXPECT_NE(t, QCoreApplication::instance()->thread());

    const auto postagens = p.postagens();
    ASSERT_EQ(postagens.size(), 3u);
    const std::string base = R"({"prevenda":"NAO","idpessoa":")";
    EXPECT_EQ(postagens[0].caminho, "/trotas/lancupom");
    EXPECT_EQ(
        postagens[0].corpo,
        base +
            R"(5","nvenda":"10","vrcompra":"150.5","cnpj":"11222333000181","ncupom":"CUPOM10"})");
    EXPECT_EQ(postagens[1].caminho, "/trotas/lancupom");
    EXPECT_EQ(
        postagens[1].corpo,
        base +
            R"(5","nvenda":"11","vrcompra":"99","cnpj":"11222333000181","ncupom":"CUPOM10","tiporota":"cancel"})");
    EXPECT_EQ(postagens[2].caminho, "/trotas/lancash");
    EXPECT_EQ(
        postagens[2].corpo,
        base +
            R"(6","nvenda":"12","vrcompra":"100","cnpj":"11222333000181","vrcashback":"12.3","debcred":"DEBITO"})");
    for (const auto &r : postagens) {
        EXPECT_EQ(r.cabecalho("token"), "tok-123");
        EXPECT_EQ(r.cabecalho("Content-Type"), "application/json");
    }

    EXPECT_EQ(linhas("select id,envia from pendplat order by id"), QStringList({"4|NAO"}));
    EXPECT_EQ(
        linhas(
            "select numero,ncupomdesconto,coalesce(nvendazulpa,0) from fec_saidas order by numero"),
        QStringList({"10|CUPOM10|77", "11|CUPOM10|77", "12||77", "13|antes|0"}));
}

TEST(EnviadorZulpa, RefusalsStayQueuedWithTheirMessageAndOddRepliesAreHandledSafely)
{
    InstalacaoTeste inst({.criaGeral = false});
    Plataforma p;
    instala(inst, p);
    for (int n : {20, 21, 23, 24, 26, 27, 28})
        venda(n);
    // a platform row with its code and token but without its CNPJ
    ASSERT_TRUE(gravabanco("insert into plataformas(codigo,nome,chave1,codloja) values(4,'ZULPA'," +
                           quoted(geral->cripto.TextToCriptoHex(QStringLiteral("tok-123"))) +
                           ",2)"));
    const QString longa = QStringLiteral("SALDO INSUFICIENTE ") + QString(231, u'X');
    p.respostas = {
        {"20",
         {200,
          R"({"codmensagem":5,"mensagem":"Não existe uma configuração de cashback ativa para essa empresa","detalhe":{}})"}},
        {"21", {200, R"({"codmensagem":3,"mensagem":")" + s(longa) + R"(","detalhe":{}})"}},
        {"24",
         {200,
          R"({"codmensagem":2,"mensagem":"ok","detalhe":{"id":"77; delete from fec_saidas"}})"}},
        {"26", {500, "<html>erro</html>"}},
        {"27", {200, R"([{"codmensagem":2}])"}},
        {"0", {200, R"({"codmensagem":1,"mensagem":"Token inválido","detalhe":{}})"}},
        {"28",
         {200,
          R"({"codmensagem":5,"mensagem":"Não existe uma configuração de cashback ativa para essa empresa","detalhe":{}})"}},
    };
    pendencia("1,5,3,20,'cupom','C1',null,10,null,null,'SIM'");
    pendencia("2,5,3,21,'cashback',null,'DEBITO',10,5,null,'SIM'");
    pendencia("3,5,3,23,'bonus',null,null,10,null,'antes','SIM'");
    // a posting of a platform row that is gone, with every value null
    pendencia("4,null,99,null,'cashback',null,null,null,null,null,'SIM'");
    pendencia("5,5,3,24,'extornalancash',null,null,10,null,null,'SIM'");
    pendencia("6,5,3,26,'cupom','C6',null,10,null,null,'SIM'");
    pendencia("7,5,3,27,'cupom','C7',null,10,null,null,'SIM'");
    // "no cashback for this company" when the body named no company: refused, not accepted
    pendencia("8,5,4,28,'cupom','C8',null,10,null,null,'SIM'");

    envia();
    const auto postagens = p.postagens();
    ASSERT_EQ(postagens.size(), 7u); // the unknown operation is not sent
    EXPECT_EQ(
        postagens[2].corpo,
        R"({"prevenda":"NAO","idpessoa":"0","nvenda":"0","vrcompra":"0","cnpj":"","vrcashback":"0","debcred":""})");
    EXPECT_EQ(postagens[2].cabecalho("token"), "");
    EXPECT_EQ(postagens[3].caminho, "/trotas/extornalancash");

    EXPECT_EQ(linhas("select id,retorno from pendplat order by id"),
              QStringList({"2|" + longa.left(200).toLower(), "3|", "4|token inválido", "6|", "7|",
                           "8|não existe uma configuração de cashback ativa para essa empresa"}));
    // Accepted with an id that is not a number: the row goes, the sale is left alone.
    EXPECT_EQ(
        linhas(
            "select numero,ncupomdesconto,coalesce(nvendazulpa,0) from fec_saidas order by numero"),
        QStringList({"20|antes|0", "21|antes|0", "23|antes|0", "24|antes|0", "26|antes|0",
                     "27|antes|0", "28|antes|0"}));
    EXPECT_TRUE(logerros(inst).contains("77; delete from fec_saidas"));

    // The next pass sends the refused ones again, and only them.
    envia();
    EXPECT_EQ(p.postagens().size(), 7u + 5u);
}

// The platform's id goes onto the sale when its INTEGER column holds it, however many digits
// it has; anything else leaves the sale alone, the posting gone all the same.
TEST(EnviadorZulpa, ThePlatformsIdIsNotedOnTheSaleWhenItsColumnHoldsIt)
{
    InstalacaoTeste inst({.criaGeral = false});
    Plataforma p;
    instala(inst, p);
    const std::pair<const char *, const char *> ids[] = {
        {"30", "2147483647"}, {"31", "2147483648"}, {"32", "12.5"}, {"33", "-2147483648"}};
    for (const auto &[nvenda, id] : ids) {
        venda(QString::fromLatin1(nvenda).toInt());
        pendencia(QStringLiteral("null,5,3,%1,'cupom','C',null,10,null,null,'SIM'").arg(nvenda));
        p.respostas[nvenda] = {
            200, std::string(R"({"codmensagem":2,"mensagem":"ok","detalhe":{"id":)") + id + "}}"};
    }
    envia();
    EXPECT_EQ(valor("select count(*) from pendplat"), "0");
    EXPECT_EQ(
        linhas(
            "select numero,ncupomdesconto,coalesce(nvendazulpa,0) from fec_saidas order by numero"),
        QStringList({"30|C|2147483647", "31|antes|0", "32|antes|0", "33|C|-2147483648"}));
}

TEST(EnviadorZulpa, AnAcceptedPostingWhoseRemovalFailsIsNeverSentAgain)
{
    InstalacaoTeste inst({.criaGeral = false});
    Plataforma p;
    instala(inst, p);
    venda(10);
    pendencia("1,5,3,10,'cupom','C1',null,10,null,null,'SIM'");
    ASSERT_TRUE(gravabanco("create exception trava_pendplat 'remoção bloqueada'"));
    ASSERT_TRUE(gravabanco("create table trava_pendplat(x integer)"));
    ASSERT_TRUE(gravabanco("create trigger pendplat_trava for pendplat active before delete "
                           "position 0 as begin if (exists(select 1 from trava_pendplat)) then "
                           "exception trava_pendplat; end"));
    ASSERT_TRUE(gravabanco("insert into trava_pendplat values(1)"));

    envia();
    envia();
    EXPECT_EQ(p.postagens().size(), 1u);
    EXPECT_EQ(valor("select count(*) from pendplat"), "1");
    // The removal and the note on the sale are one: neither happened.
    EXPECT_EQ(valor("select coalesce(nvendazulpa,0) from fec_saidas"), "0");
    EXPECT_TRUE(logerros(inst).contains("Erro gravadiretothread: "));

    ASSERT_TRUE(gravabanco("delete from trava_pendplat"));
    envia();
    EXPECT_EQ(p.postagens().size(), 1u);
    EXPECT_EQ(valor("select count(*) from pendplat"), "0");
    EXPECT_EQ(valor("select ncupomdesconto||'|'||nvendazulpa from fec_saidas"), "C1|77");
}

TEST(EnviadorZulpa, AskedToStopItDropsTheSilentCallAndLeavesThePostingQueued)
{
    InstalacaoTeste inst({.criaGeral = false});
    Plataforma p;
    p.esperams = 60000;
    instala(inst, p);
    venda(10);
    pendencia("1,5,3,10,'cupom','C1',null,10,null,null,'SIM'");
    pendencia("2,5,3,10,'cupom','C2',null,10,null,null,'SIM'");
    QPointer<TmensagemThread> t =
        new TmensagemThread(QStringLiteral("zulpa"), QDate::currentDate(), cnpjzulpa);
    QElapsedTimer relogio;
    relogio.start();
    while (p.postagens().empty() && relogio.elapsed() < 20000)
        QThread::msleep(20);
    ASSERT_EQ(p.postagens().size(), 1u);
    relogio.restart();
    t->para();
    ASSERT_TRUE(t->wait(comfolga(3000)));
    EXPECT_LT(relogio.elapsed(), comfolga(3000));
    EXPECT_EQ(p.postagens().size(), 1u);
    EXPECT_EQ(linhas("select id,coalesce(retorno,'nulo') from pendplat order by id"),
              QStringList({"1|nulo", "2|nulo"}));
}

TEST(EnviadorZulpa, RowsQueuedWhileItSendsAreNeitherLostNorSentTwice)
{
    InstalacaoTeste inst({.criaGeral = false});
    Plataforma p;
    p.padrao = R"({"codmensagem":2,"mensagem":"ok","detalhe":{}})";
    instala(inst, p);
    constexpr int total = 40;
    QPointer<TmensagemThread> atual;
    for (int i = 1; i <= total; ++i) {
        pendencia(QStringLiteral("null,5,3,%1,'cupom','C',null,10,null,null,'SIM'").arg(i));
        // as the timer does: a new sender only when the last one is gone
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!atual)
            atual = new TmensagemThread(QStringLiteral("zulpa"), QDate::currentDate(), cnpjzulpa);
        QThread::msleep(5);
    }
    if (atual) {
        ASSERT_TRUE(atual->wait(60000));
    }
    envia();
    EXPECT_EQ(valor("select count(*) from pendplat"), "0");
    std::map<std::string, int> vezes;
    for (const auto &r : p.postagens())
        ++vezes[Json::parse(r.corpo).value("nvenda", std::string())];
    EXPECT_EQ(int(vezes.size()), total);
    for (const auto &[venda, n] : vezes)
        EXPECT_EQ(n, 1) << venda;
}

TEST(EnviadorZulpa, WorksOnTheServerDatabase)
{
    if (!ServidorMysql::disponivel()) GTEST_SKIP() << "sem servidor MySQL";
    InstalacaoTeste inst({.criaGeral = false});
    Plataforma p;
    inst.escreve("servicos.ini", "[SERVICOS]\r\ntesteinternet=" + p.srv.url("/") +
                                     "\r\nurlapizulpa=" + p.srv.url("") + "\r\n");
    const BancoMysqlTeste banco(QStringLiteral("enviadorzulpa"));
    criageral();
    ServidorMysql::doAmbiente().aponta(geral->conexao, banco.nome);
    geral->tipobancodedados = 2;
    for (const char *ddl :
         {"CREATE TABLE pendplat(id INT(11) NOT NULL AUTO_INCREMENT, idpessoa int(11), "
          "codplataforma "
          "INT(11), nvenda int(11), operacao varchar(20), ncupom varchar(30), debcred varchar(20), "
          "vrcompra DOUBLE(12, 4), vrabatimento double(12,4), retorno varchar(200), envia "
          "varchar(3), PRIMARY KEY (id))",
          "CREATE TABLE plataformas(codigo INTEGER AUTO_INCREMENT PRIMARY KEY, cnpj varchar(18), "
          "nome varchar(50), chave1 varchar(2000), chave2 varchar(2000), chave3 varchar(2000), "
          "idlojaplataforma varchar(50), codloja integer)",
          "CREATE TABLE fec_saidas(numero integer not null, ncupomdesconto varchar(25), "
          "nvendazulpa integer)"})
        ASSERT_TRUE(gravabanco(QString::fromLatin1(ddl))) << ultimafalhagravacao().toStdString();
    ASSERT_TRUE(
        gravabanco("insert into plataformas(codigo,nome,cnpj,chave1,codloja) values(3,'ZULPA'," +
                   quoted(cnpjzulpa) + "," +
                   quoted(geral->cripto.TextToCriptoHex(QStringLiteral("tok-123"))) + ",1)"));
    venda(10);
    venda(11);
    p.respostas = {
        {"11", {200, R"({"codmensagem":3,"mensagem":"Pasta c:\\loja não aceita","detalhe":{}})"}}};
    pendencia("null,5,3,10,'cupom','C1',null,10,null,null,'SIM'");
    pendencia("null,5,3,11,'cupom','C2',null,10,null,null,'SIM'");
    envia();
    ASSERT_EQ(p.postagens().size(), 2u);
    EXPECT_EQ(p.postagens()[0].cabecalho("token"), "tok-123");
    EXPECT_EQ(linhas("select nvenda,retorno from pendplat"),
              QStringList({"11|pasta c:\\\\loja não aceita"}));
    EXPECT_EQ(
        linhas(
            "select numero,ncupomdesconto,coalesce(nvendazulpa,0) from fec_saidas order by numero"),
        QStringList({"10|C1|77", "11|antes|0"}));
}

// The journal of accepted postings beside the database, read before anything is sent: a
// posting still queued as noted is removed and its sale noted without being posted again; one
// whose removal was written already is forgotten; an id that names another posting now (a
// database put back from a copy) has that posting sent. A journal that cannot be read stops
// every pass, since any posting might be in it.
TEST(EnviadorZulpa, TheJournalOfAcceptedPostingsIsReadBeforeAnythingIsSent)
{
    InstalacaoTeste inst({.criaGeral = false});
    Plataforma p;
    instala(inst, p);
    for (int n : {10, 11, 12})
        venda(n);
    pendencia("1,5,3,10,'cupom','C1',null,10,null,null,'SIM'");
    pendencia("3,5,3,11,'cupom','C9',null,10,null,null,'SIM'");
    const QString arquivo = diarioaceitas::arquivo();
    EXPECT_EQ(QFileInfo(arquivo).absoluteFilePath(),
              QFileInfo(inst.arquivo("pendplataceitas.txt")).absoluteFilePath());
    // noted as the sender notes a coupon of customer 5 bought for 10
    const auto aceita = [](int id, int nvenda, const QString &cupom, const QString &idzulpa) {
        const QString n = QString::number(nvenda);
        PostagemAceita p;
        p.id = id;
        p.nvenda = nvenda;
        p.operacao = QStringLiteral("cupom");
        p.ncupom = cupom;
        p.instrucoes = {"delete from pendplat where id=" + QString::number(id),
                        "update fec_saidas set ncupomdesconto=" + quoted(cupom) +
                            ",nvendazulpa=" + idzulpa + " where numero=" + n};
        p.idpessoa = 5;
        p.codplataforma = 3;
        p.vrcompra = Money(10);
        return p;
    };
    diarioaceitas::anota(arquivo, aceita(1, 10, QStringLiteral("C1"), QStringLiteral("55")));
    diarioaceitas::anota(arquivo, aceita(2, 12, QStringLiteral("C2"), QStringLiteral("56")));
    diarioaceitas::anota(arquivo, aceita(3, 12, QStringLiteral("C3"), QStringLiteral("57")));

    envia();
    const auto postagens = p.postagens();
    ASSERT_EQ(postagens.size(), 1u);
    EXPECT_EQ(Json::parse(postagens[0].corpo).value("nvenda", std::string()), "11");
    EXPECT_EQ(linhas("select id from pendplat"), QStringList());
    EXPECT_EQ(
        linhas(
            "select numero,ncupomdesconto,coalesce(nvendazulpa,0) from fec_saidas order by numero"),
        QStringList({"10|C1|55", "11|C9|77", "12|antes|0"}));
    EXPECT_FALSE(QFile::exists(arquivo));
    EXPECT_TRUE(logerros(inst).contains("A pendência 3 anotada como aceita pela plataforma zulpa "
                                        "é outra na fila"));

    // Unreadable: nothing goes, and the operator is told once, not at every pass, until the
    // journal has been read again.
    MensageiroRoteiro roteiro;
    const auto estraga = [&arquivo] {
        QFile ilegivel(arquivo);
        ASSERT_TRUE(ilegivel.open(QIODevice::WriteOnly));
        ilegivel.write("{\"aceitas\":[{\"id\":4,");
    };
    estraga();
    pendencia("4,5,3,12,'cupom','C4',null,10,null,null,'SIM'");
    envia();
    envia();
    EXPECT_EQ(p.postagens().size(), 1u);
    EXPECT_EQ(linhas("select id from pendplat"), QStringList({"4"}));
    EXPECT_TRUE(QFile::exists(arquivo));
    EXPECT_TRUE(logerros(inst).contains("Erro ao ler o diário de pendências aceitas"));
    const QString aviso = "Erro ao ler o diário de pendências aceitas " + arquivo + ": ";
    ASSERT_EQ(roteiro.textos().size(), 1u);
    EXPECT_TRUE(roteiro.textos()[0].startsWith(aviso)) << s(roteiro.textos()[0]);
    EXPECT_TRUE(roteiro.textos()[0].endsWith(
        "\rNenhum lançamento de cashback ou cupom será enviado ao zulpa até que ele possa ser "
        "lido. Não apague o arquivo: chame o suporte."))
        << s(roteiro.textos()[0]);
    EXPECT_EQ(roteiro.mensagens()[0].tipo, "ERRO");
    ASSERT_TRUE(QFile::remove(arquivo));
    envia();
    EXPECT_EQ(p.postagens().size(), 2u);
    estraga();
    envia();
    ASSERT_EQ(roteiro.textos().size(), 2u);
    EXPECT_TRUE(roteiro.textos()[1].startsWith(aviso));
}

// A sale's cashback spent and cashback earned are two rows of the same sale and operation. In
// a database put back from a copy the id the journal noted for the one accepted may name the
// other: that one is sent, not taken for accepted, and the one accepted, found under its new id
// by what it carries, leaves the queue unsent. An entry of a journal noted before the journal
// kept the whole row still finishes its removal.
TEST(EnviadorZulpa, AfterARestoreTheJournalTellsASalesCashbackSpentFromItsCashbackEarned)
{
    InstalacaoTeste inst({.criaGeral = false});
    MensageiroRoteiro roteiro;
    Plataforma p;
    instala(inst, p);
    for (int n : {10, 11})
        venda(n);
    // the copy queued the sale's earning first: id 1 is the CREDITO now
    pendencia("1,5,3,10,'cashback',null,'CREDITO',100,0,null,'SIM'");
    pendencia("2,5,3,10,'cashback',null,'DEBITO',100,12.3,null,'SIM'");
    pendencia("3,5,3,11,'cupom','C1',null,10,null,null,'SIM'");
    const QString arquivo = diarioaceitas::arquivo();
    PostagemAceita debito;
    debito.id = 1;
    debito.nvenda = 10;
    debito.operacao = QStringLiteral("cashback");
    debito.instrucoes = {QStringLiteral("delete from pendplat where id=1"),
                         QStringLiteral("update fec_saidas set ncupomdesconto='',nvendazulpa=66 "
                                        "where numero=10")};
    debito.debcred = QStringLiteral("DEBITO");
    debito.idpessoa = 5;
    debito.codplataforma = 3;
    debito.vrcompra = Money(100);
    debito.vrabatimento = Money::fromText(QStringLiteral("12.3"));
    diarioaceitas::anota(arquivo, debito);
    // and the coupon as an earlier till noted it
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    Json diario = Json::parse(f.readAll().toStdString());
    f.close();
    ASSERT_TRUE(diario["aceitas"][0].contains("debcred"));
    diario["aceitas"].push_back(
        {{"id", 3},
         {"nvenda", 11},
         {"operacao", "cupom"},
         {"ncupom", "C1"},
         {"instrucoes",
          Json::array({"delete from pendplat where id=3",
                       "update fec_saidas set ncupomdesconto='C1',nvendazulpa=67 where "
                       "numero=11"})}});
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray::fromStdString(diario.dump()));
    f.close();

    envia();
    std::vector<std::string> enviadas;
    for (const auto &r : p.postagens()) {
        const Json corpo = Json::parse(r.corpo);
        enviadas.push_back(corpo.value("nvenda", std::string()) + ":" +
                           corpo.value("debcred", std::string()));
    }
    // the debit accepted before the copy is id 2 now: it is not spent twice
    EXPECT_EQ(enviadas, (std::vector<std::string>{"10:CREDITO"}));
    EXPECT_EQ(linhas("select id from pendplat"), QStringList());
    EXPECT_EQ(
        linhas(
            "select numero,ncupomdesconto,coalesce(nvendazulpa,0) from fec_saidas order by numero"),
        QStringList({"10||77", "11|C1|67"}));
    EXPECT_TRUE(logerros(inst).contains("A pendência 1 anotada como aceita pela plataforma zulpa "
                                        "é outra na fila"));
    EXPECT_TRUE(logerros(inst).contains("A pendência 1 anotada como aceita pela plataforma zulpa "
                                        "está na fila como 2 e foi retirada dela"));
    EXPECT_FALSE(QFile::exists(arquivo));
    EXPECT_TRUE(roteiro.textos().empty());
}

// A database put back from a copy queues again the postings the platform accepted since: the
// register of what it accepted, which the restore leaves as it is, names them by their marks,
// and they leave the queue as they left it then (the sale noted with the platform's id), unsent.
// A posting of the copy the platform never took goes as any other.
TEST(EnviadorZulpa, AfterARestoreAPostingTheCopyStillQueuedIsNotSentAgain)
{
    const QString copia[] = {
        "insert into pendplat(id,idpessoa,codplataforma,nvenda,operacao,ncupom,vrcompra,envia,"
        "idunico) values(1,5,3,10,'cupom','C1',10,'SIM','aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa1')",
        "insert into pendplat(id,idpessoa,codplataforma,nvenda,operacao,debcred,vrcompra,"
        "vrabatimento,envia,idunico) values(2,5,3,11,'cashback','DEBITO',100,12.3,'SIM',"
        "'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa2')",
    };
    QByteArray registro;
    {
        InstalacaoTeste inst({.criaGeral = false});
        Plataforma p;
        instala(inst, p);
        for (int n : {10, 11})
            venda(n);
        for (const QString &sql : copia)
            ASSERT_TRUE(gravabanco(sql));
        // a line an earlier stop left without its end, whole but for it
        {
            QFile f(inst.arquivo("pendplatenviadas.txt"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("{\"d\":\"" + QDate::currentDate().toString(Qt::ISODate).toUtf8() +
                    "\",\"u\":\"zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz9\"}");
        }
        envia();
        ASSERT_EQ(p.postagens().size(), 2u);
        ASSERT_EQ(linhas("select id from pendplat"), QStringList());
        QFile f(inst.arquivo("pendplatenviadas.txt"));
        if (f.open(QIODevice::ReadOnly)) registro = f.readAll();
    }
    // the next run, on the database put back from the copy, the register left as it was, and a
    // posting the platform never took queued in it besides
    InstalacaoTeste inst({.criaGeral = false});
    MensageiroRoteiro roteiro;
    Plataforma p;
    instala(inst, p);
    for (int n : {10, 11, 12})
        venda(n);
    for (const QString &sql : copia)
        ASSERT_TRUE(gravabanco(sql));
    pendencia("3,5,3,12,'cupom','C3',null,10,null,null,'SIM'");
    if (!registro.isEmpty()) {
        QFile f(inst.arquivo("pendplatenviadas.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(registro);
    }
    envia();
    const auto postagens = p.postagens();
    ASSERT_EQ(postagens.size(), 1u);
    EXPECT_EQ(Json::parse(postagens[0].corpo).value("nvenda", std::string()), "12");
    EXPECT_EQ(linhas("select id from pendplat"), QStringList());
    EXPECT_EQ(
        linhas(
            "select numero,ncupomdesconto,coalesce(nvendazulpa,0) from fec_saidas order by numero"),
        QStringList({"10|C1|77", "11||77", "12|C3|77"}));
    EXPECT_TRUE(roteiro.textos().empty());
    // a second pass of the same run finds nothing more to take out
    envia();
    EXPECT_EQ(p.postagens().size(), 1u);
}

// The register keeps the marks a copy the installation still keeps may bring back: lines noted
// longer ago than that leave it, once they have been past it for a week, at the first reading of
// a run; until then the file is not written again at every start.
TEST(RegistroEnviadas, KeepsOnlyWhatACopyStillKeptMayBringBack)
{
    const auto linha = [](const char *marca, int diasatras) {
        return "{\"d\":\"" +
               QDate::currentDate().addDays(-diasatras).toString(Qt::ISODate).toUtf8() +
               "\",\"u\":\"" + QByteArray(marca) + "\"}\n";
    };
    struct Caso
    {
        const char *descricao;
        QByteArray registro;
        QByteArray depois;
    };
    const int dias = registroenviadas::dias;
    const Caso casos[] = {
        {"a line past the copies for over a week",
         linha("novo", 10) + linha("passado", dias + 3) + linha("antigo", dias + 30),
         linha("novo", 10)},
        {"lines past the copies for less than a week",
         linha("novo", 10) + linha("passado", dias + 3),
         linha("novo", 10) + linha("passado", dias + 3)},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.descricao);
        InstalacaoTeste inst;
        inst.escreve(QStringLiteral("pendplatenviadas.txt"), QString::fromUtf8(c.registro));
        ASSERT_TRUE(registroenviadas::conferecopia(geral->conexao));
        QFile f(inst.arquivo(QStringLiteral("pendplatenviadas.txt")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), c.depois);
    }
}

// A long register takes seconds to read: the first giving back of a run, on the screen's thread,
// reads it beside the screen, which keeps painting meanwhile (a register that is a pipe whose
// writer comes only once the screen has painted ten frames stands for a slow disk; a screen that
// stopped painting would see it come only after the writer gave up waiting).
TEST(RegistroEnviadas, TheScreensThreadKeepsPaintingWhileTheRegisterIsRead)
{
    InstalacaoTeste inst;
    const QString arquivo = inst.arquivo(QStringLiteral("pendplatenviadas.txt"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(arquivo).constData(), 0600), 0);
    ASSERT_TRUE(gravabanco(QStringLiteral(
        "insert into pendplat(id,idpessoa,codplataforma,nvenda,operacao,debcred,vrcompra,"
        "vrabatimento,envia,idunico) values(1,5,3,0,'cashback','DEBITO',100,10,'DEV',"
        "'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa1')")));
    std::atomic<int> quadros = 0;
    std::atomic<bool> pintou = false;
    std::thread escritor([arquivo, &quadros, &pintou] {
        // a reader already gone makes the write fail, not the test program end
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        QElapsedTimer espera;
        espera.start();
        while (quadros.load() < 10 && espera.elapsed() < comfolga(2000))
            QThread::msleep(5);
        pintou = quadros.load() >= 10;
        QFile f(arquivo);
        if (!f.open(QIODevice::WriteOnly)) return;
        f.write("{\"d\":\"" + QDate::currentDate().toString(Qt::ISODate).toUtf8() +
                "\",\"u\":\"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa1\"}\n");
    });
    QTimer tela;
    QObject::connect(&tela, &QTimer::timeout, [&quadros] { ++quadros; });
    tela.start(20);
    const bool conferida = registroenviadas::conferecopia(geral->conexao);
    tela.stop();
    escritor.join();
    EXPECT_TRUE(conferida);
    EXPECT_TRUE(pintou.load());
    // what the register names left the queue, unasked
    EXPECT_EQ(valor(QStringLiteral("select count(*) from pendplat")), QStringLiteral("0"));
}

// A register of what the platform accepted that cannot be read may name any queued posting:
// nothing is sent, and the operator is told once.
TEST(EnviadorZulpa, AnUnreadableRegisterOfWhatThePlatformAcceptedSendsNothing)
{
    InstalacaoTeste inst({.criaGeral = false});
    MensageiroRoteiro roteiro;
    Plataforma p;
    instala(inst, p);
    venda(10);
    pendencia("1,5,3,10,'cupom','C1',null,10,null,null,'SIM'");
    // a folder where the file should be: no user reads it as one
    const QString arquivo = inst.arquivo("pendplatenviadas.txt");
    ASSERT_TRUE(QDir().mkpath(arquivo));
    envia();
    envia();
    EXPECT_EQ(p.postagens().size(), 0u);
    EXPECT_EQ(linhas("select id from pendplat"), QStringList({"1"}));
    ASSERT_EQ(roteiro.textos().size(), 1u);
    EXPECT_TRUE(roteiro.textos()[0].startsWith("Erro ao ler o registro do que o zulpa já aceitou " +
                                               arquivo + ": "))
        << s(roteiro.textos()[0]);
    EXPECT_TRUE(roteiro.textos()[0].endsWith(
        "\rNenhum lançamento de cashback ou cupom será enviado ao zulpa até que ele possa ser "
        "lido. Não apague o arquivo: chame o suporte."));
    ASSERT_TRUE(QDir(arquivo).removeRecursively());
    envia();
    EXPECT_EQ(p.postagens().size(), 1u);
}

// A posting the platform keeps refusing is set aside after ten refusals, and the operator
// told; one that found no platform to answer is tried again while that lasts.
TEST(EnviadorZulpa, APostingRefusedTenTimesIsSetAsideAndTheOperatorTold)
{
    InstalacaoTeste inst({.criaGeral = false});
    MensageiroRoteiro roteiro;
    Plataforma p;
    instala(inst, p);
    p.respostas = {
        {"30", {200, R"({"codmensagem":3,"mensagem":"Saldo insuficiente","detalhe":{}})"}},
        {"31", {500, "<html>erro</html>"}},
    };
    pendencia("1,5,3,30,'cashback',null,'DEBITO',10,5,null,'SIM'");
    pendencia("2,5,3,31,'cashback',null,'CREDITO',10,0,null,'SIM'");
    for (int vez = 1; vez <= TmensagemThread::limiterecusas; ++vez) {
        SCOPED_TRACE(vez);
        EXPECT_TRUE(roteiro.textos().empty());
        envia();
    }
    EXPECT_EQ(linhas("select id,envia from pendplat order by id"), QStringList({"1|NAO", "2|SIM"}));
    EXPECT_EQ(roteiro.textos(),
              std::vector<QString>{"O zulpa recusou 10 vezes o lançamento cashback da venda 30: "
                                   "saldo insuficiente\rEle não será mais enviado. Chame o "
                                   "suporte."});
    // set aside, it is sent no more; the other still is
    const auto antes = p.postagens().size();
    envia();
    ASSERT_EQ(p.postagens().size(), antes + 1);
    EXPECT_EQ(Json::parse(p.postagens().back().corpo).value("nvenda", std::string()), "31");
}
