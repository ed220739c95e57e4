// The sender stopping dead at each of its statements. The pass runs in a child process (this
// test program again, told by the environment where to stop), which kills itself at the
// chosen statement; this process then looks at what is left, runs the next pass as the next
// tick would, and compares every table the sender touches with an uninterrupted run.
#include "apoioenviador.h"
#include "core/dataset.h"
#include "core/gravacao.h"
#include "core/sqltext.h"
#include "core/ugeral.h"
#include "testsupport/instalacao.h"
#include "testsupport/processofilho.h"
#include "testsupport/servidorhttp.h"
#include "uthreads.h"

#include <QFile>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>

namespace {

const char variavel[] = "BALCORA_QUEDA_ENVIADOR";

struct Plataforma
{
    ServidorHttp srv;
    Plataforma()
    {
        srv.responde("GET", "/", 200, "ok", "text/plain");
        srv.responde("POST", "/trotas/lancupom", 200,
                     R"({"codmensagem":2,"mensagem":"ok","detalhe":{"id":77}})");
        srv.responde("POST", "/trotas/lancash", 200,
                     R"({"codmensagem":2,"mensagem":"ok","detalhe":{"id":78}})");
        srv.responde("POST", "/trotas/extornalancash", 200,
                     R"({"codmensagem":4,"mensagem":"Venda não encontrada"})");
    }
};

void envia()
{
    auto *t = new TmensagemThread(QStringLiteral("zulpa"), QDate::currentDate(),
                                  QStringLiteral("11222333000181"));
    t->wait();
    delete t;
}

// The child: one pass, dying at the statement of that number.
[[noreturn]] void filho(int corte)
{
    criageral();
    int vistas = 0;
    defineganchogravacao([&](const QString &) {
        if (++vistas == corte) ::raise(SIGKILL);
    });
    envia();
    std::fflush(nullptr);
    std::_Exit(3);
}

void prepara(InstalacaoTeste &inst, const Plataforma &p)
{
    inst.escreve("servicos.ini", "[SERVICOS]\r\ntesteinternet=" + p.srv.url("/") +
                                     "\r\nurlapizulpa=" + p.srv.url("") + "\r\n");
    criageral();
    const QString token = geral->cripto.TextToCriptoHex(QStringLiteral("tok"));
    const QStringList instrucoes{
        "insert into plataformas(codigo,nome,cnpj,chave1,codloja) "
        "values(3,'ZULPA','11222333000181'," +
            quoted(token) + ",1)",
        "insert into fec_saidas(numero) values(10)",
        "insert into fec_saidas(numero) values(11)",
        "insert into fec_saidas(numero) values(12)",
        "insert into pendplat(id,idpessoa,codplataforma,nvenda,operacao,ncupom,vrcompra,envia) "
        "values(1,5,3,10,'cupom','C1',10,'SIM')",
        "insert into pendplat(id,idpessoa,codplataforma,nvenda,operacao,debcred,vrcompra,"
        "vrabatimento,envia) values(2,5,3,11,'cashback','DEBITO',10,2,'SIM')",
        "insert into pendplat(id,idpessoa,codplataforma,nvenda,operacao,vrcompra,envia) "
        "values(3,5,3,12,'extornalancash',10,'SIM')",
    };
    for (const QString &sql : instrucoes)
        ASSERT_TRUE(gravabanco(sql)) << sql.toStdString();
}

QStringList estado()
{
    return linhas("select * from pendplat order by id") +
           linhas("select numero,ncupomdesconto,nvendazulpa from fec_saidas order by numero");
}

// The tables after a pass nothing stopped.
QStringList semparada()
{
    InstalacaoTeste inst({.criaGeral = false});
    Plataforma p;
    prepara(inst, p);
    envia();
    return estado();
}

// The installation prepared again, and a child pass stopped dead at that statement.
void morrenocorte(InstalacaoTeste &inst, const Plataforma &p, int corte, const QString &teste)
{
    prepara(inst, p);
    delete geral;
    geral = nullptr;
    const ProcessoFilho filhoprocesso =
        rodafilho(variavel, QString::number(corte), "EnviadorQueda." + teste);
    ASSERT_TRUE(filhoprocesso.morto())
        << "the pass never reached the statement: " << filhoprocesso.impresso.toStdString();
    criageral();
}

} // namespace

TEST(EnviadorQueda, AStopAtAnyStatementLeavesEachPostingGoneOrStillQueued)
{
    if (qEnvironmentVariableIsSet(variavel)) filho(qEnvironmentVariableIntValue(variavel));

    const QStringList esperado = semparada();
    ASSERT_EQ(esperado.size(), 1 + 3);

    // Two postings accepted (a delete and the sale's note each) and one refused: five
    // statements.
    for (int corte = 1; corte <= 5; ++corte) {
        SCOPED_TRACE(corte);
        InstalacaoTeste inst({.criaGeral = false});
        Plataforma p;
        ASSERT_NO_FATAL_FAILURE(
            morrenocorte(inst, p, corte,
                         QStringLiteral("AStopAtAnyStatementLeavesEachPostingGoneOrStillQueued")));
        // Each posting is either gone with its sale noted, or still queued with its sale as it
        // was: never one without the other.
        for (const auto &[id, venda] : {std::pair{1, 10}, std::pair{2, 11}}) {
            const bool naFila =
                !linhas("select id from pendplat where id=" + QString::number(id)).isEmpty();
            const QString nota =
                linhas("select coalesce(nvendazulpa,0) from fec_saidas where numero=" +
                       QString::number(venda))
                    .value(0);
            EXPECT_EQ(naFila, nota == "0") << id;
        }
        // The next pass finishes the work: the same tables as without the stop.
        envia();
        EXPECT_EQ(estado(), esperado);
    }
}

// The till dies after the platform accepted a posting and before its removal from the queue
// was written (at the removal or at the note on its sale, both in one transaction, or at the
// next posting's). The next start finds the posting in the journal beside the database and
// finishes its removal without posting it again.
TEST(EnviadorQueda, APostingAcceptedBeforeTheTillDiedReachesThePlatformOnce)
{
    if (qEnvironmentVariableIsSet(variavel)) filho(qEnvironmentVariableIntValue(variavel));

    const QStringList esperado = semparada();

    // The first posting's delete and note, then the second's.
    for (int corte = 1; corte <= 4; ++corte) {
        SCOPED_TRACE(corte);
        InstalacaoTeste inst({.criaGeral = false});
        Plataforma p;
        ASSERT_NO_FATAL_FAILURE(morrenocorte(
            inst, p, corte,
            QStringLiteral("APostingAcceptedBeforeTheTillDiedReachesThePlatformOnce")));
        EXPECT_TRUE(QFile::exists(inst.arquivo("pendplataceitas.txt")));
        envia();
        EXPECT_EQ(estado(), esperado);
        std::map<std::string, int> vezes;
        for (const auto &r : p.srv.recebidas())
            if (r.metodo == "POST")
                ++vezes[nlohmann::json::parse(r.corpo).value("nvenda", std::string())];
        EXPECT_EQ(vezes["10"], 1);
        EXPECT_EQ(vezes["11"], 1);
        EXPECT_FALSE(QFile::exists(inst.arquivo("pendplataceitas.txt")));
    }
}

namespace {

// A database put back from a copy that still queued the first two postings, which the platform
// accepted since: the register beside the database names them, with what they noted on their
// sales. The third, a reversal, the platform never took.
void restaurada(InstalacaoTeste &inst, const Plataforma &p)
{
    prepara(inst, p);
    const char *const marcas[] = {"1", "2", "3"};
    for (int id = 1; id <= 3; ++id)
        ASSERT_TRUE(gravabanco(QStringLiteral("update pendplat set idunico='marca%1' where id=%1")
                                   .arg(QLatin1String(marcas[id - 1]))));
    QFile f(inst.arquivo("pendplatenviadas.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const QByteArray hoje = QDate::currentDate().toString(Qt::ISODate).toLatin1();
    f.write(R"({"u":"marca1","d":")" + hoje +
            R"(","i":["update fec_saidas set ncupomdesconto='C1',nvendazulpa=77 where numero=10"]})"
            "\n");
    f.write(R"({"u":"marca2","d":")" + hoje +
            R"(","i":["update fec_saidas set ncupomdesconto='',nvendazulpa=78 where numero=11"]})"
            "\n");
}

int postagens(const Plataforma &p)
{
    int n = 0;
    for (const auto &r : p.srv.recebidas())
        n += r.metodo == "POST";
    return n;
}

} // namespace

// The first pass after the restore, stopped dead at each of its statements (the two postings
// the register names leaving the queue, each with its sale's note, then the reversal's
// refusal): the next pass ends as the pass nothing stopped, and neither of the two ever reaches
// the platform again.
TEST(EnviadorQueda, AfterARestoreAStopAnywhereNeverSendsAnAcceptedPostingAgain)
{
    if (qEnvironmentVariableIsSet(variavel)) filho(qEnvironmentVariableIntValue(variavel));

    QStringList esperado;
    {
        InstalacaoTeste inst({.criaGeral = false});
        Plataforma p;
        ASSERT_NO_FATAL_FAILURE(restaurada(inst, p));
        envia();
        esperado = estado();
        ASSERT_EQ(postagens(p), 1);
        ASSERT_EQ(linhas("select id from pendplat"), QStringList{"3"});
        ASSERT_EQ(linhas("select numero,nvendazulpa from fec_saidas order by numero"),
                  (QStringList{"10|77", "11|78", "12|"}));
    }
    for (int corte = 1; corte <= 5; ++corte) {
        SCOPED_TRACE(corte);
        InstalacaoTeste inst({.criaGeral = false});
        Plataforma p;
        ASSERT_NO_FATAL_FAILURE(restaurada(inst, p));
        delete geral;
        geral = nullptr;
        const ProcessoFilho filhoprocesso = rodafilho(
            variavel, QString::number(corte),
            QStringLiteral(
                "EnviadorQueda.AfterARestoreAStopAnywhereNeverSendsAnAcceptedPostingAgain"));
        ASSERT_TRUE(filhoprocesso.morto()) << filhoprocesso.impresso.toStdString();
        criageral();
        envia();
        EXPECT_EQ(estado(), esperado);
        for (const auto &r : p.srv.recebidas())
            if (r.metodo == "POST")
                EXPECT_EQ(nlohmann::json::parse(r.corpo).value("nvenda", std::string()), "12");
    }
}
