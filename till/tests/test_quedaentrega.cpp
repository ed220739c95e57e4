// A till killed while the cashback platform holds a payment line's balance: a child process
// pays a line with cashback and drops it with F8, and is killed at each statement of the
// hand-over, of the line and of the giving back; another clears with F5 the last sale's cashback
// line that its opening could not clear, and is killed at each statement of the clearing and of
// the giving back; a third gives back at F5 the balance taken as the sale's discount, which the
// sale, smaller since, no longer uses. The next opening of the sale screen gives back whatever the platform may
// hold, once: every hand-over goes back exactly once (one whose row stood before its request
// went too), and what is left is the same as after the run nothing stopped.
#include "apoioqueda.h"
#include "apoiovenda.h"
#include "core/gravacao.h"
#include "core/sqltext.h"
#include "core/u_valida.h"
#include "core/upega.h"
#include "payments/entregaszulpa.h"
#include "payments/ucashback.h"
#include "testsupport/processofilho.h"
#include "testsupport/senhavalida.h"
#include "testsupport/servidorhttp.h"

#include <QFile>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>

using namespace apoiovenda;

// Named: its helpers share a batch with other kill tests'.
namespace quedaentrega {

const char *variavelcorte = "BALCORA_QUEDA_ENTREGA";
const char *marca = "CORTE-AQUI";

// The platform on loopback: it knows the customer, takes the balance and takes it back, counts
// each route and keeps the "id" each giving back named ("" for none).
struct Plataforma
{
    // `desconto`: the balance is taken as the sale's discount, and the platform grants it.
    explicit Plataforma(const std::string &desconto = {})
    {
        const std::map<std::string, std::string> respostas = {
            {"pessoas", R"({"codmensagem":2,"mensagem":"ok","detalhe":{"nome":"MARIA","id":55,)"
                        R"("saldocashback":100}})"},
            {"lancash", R"({"codmensagem":2,"mensagem":"ok","detalhe":{"tiporegra":"geral",)" +
                            (desconto.empty() ? std::string()
                                              : R"("valordescontoaplicado":)" + desconto +
                                                    R"(,"vr_comprasacimade":0,)") +
                            R"("id":3}})"},
            {"extornalancash", R"({"codmensagem":2,"mensagem":"ok","detalhe":{}})"},
        };
        for (const auto &[rota, resposta] : respostas)
            srv.responde(
                "POST", QStringLiteral("/trotas/") + QString::fromStdString(rota),
                [this, rota, resposta](const httplib::Request &req, httplib::Response &res) {
                    std::lock_guard t(m);
                    ++vezes[rota];
                    if (rota == "extornalancash")
                        ids.push_back(nlohmann::json::parse(req.body, nullptr, false)
                                          .value("id", std::string()));
                    res.set_content(resposta, "application/json");
                });
    }
    int chamadas(const std::string &rota)
    {
        std::lock_guard t(m);
        return vezes[rota];
    }
    std::vector<std::string> devolvidas()
    {
        std::lock_guard t(m);
        return ids;
    }
    std::mutex m;
    std::map<std::string, int> vezes;
    std::vector<std::string> ids;
    ServidorHttp srv;
};

// The installation at hand with the platform's row, its customer and the cashback method, the
// services naming the platform.
void prepara(const apoio::Caixa &caixa, const Plataforma &p)
{
    caixa.inst.escreve("servicos.ini", "[SERVICOS]\r\nurlapizulpa=" + p.srv.url("") + "\r\n");
    criageral();
    apoio::roda(QStringLiteral("insert into plataformas(codigo,nome,cnpj,chave1,codloja) "
                               "values(1,'ZULPA','11222333000181',") +
                    quoted(geral->cripto.TextToCriptoHex(QStringLiteral("tok"))) +
                    ",1);"
                    "insert into clientes(codigo,nome,idzulpa) values(77,'MARIA',55);"
                    "insert into formas(codigo,tipo,nome_ecf,zulpa) "
                    "values(9,'ZULPA','Zulpa','SIM');",
                [](const QString &sql) { return gravabanco(sql); });
    delete geral;
    geral = nullptr;
}

// The child: a sale of 100 paid 10 with cashback, then F8; killed at the cut its parent set,
// or once it is all done.
TEST(QuedaEntrega, ProcessoFilho)
{
    const QString corte = cortedopai(variavelcorte);
    if (corte.isEmpty()) GTEST_SKIP() << "runs only as the child of the crash test";
    MensageiroRoteiro roteiro;
    definerespostamodal([](QDialog &d) {
        if (auto *f = qobject_cast<Tfcashback *>(&d)) {
            f->FormShow();
            f->Timer1Timer();
            f->busarClick();
            return 1;
        }
        ADD_FAILURE() << "unexpected form " << d.metaObject()->className();
        return 0;
    });
    login();
    auto tela = venda("100");
    tela->codigocliente = QStringLiteral("77");
    paranocorte(corte, marca);
    paga(*tela, "9");
    paga(*tela, "10");
    tecla(tela->tcodigopagamento, Qt::Key_F8);
    esperanamarca(marca);
}

// The tables the hand-over and its giving back touch, after the next opening.
QStringList foto()
{
    static const char *const tabelas[] = {"pendplat", "formaspdv", "pdv"};
    return apoioqueda::fotode(geral->conexao, tabelas);
}

TEST(QuedaEntrega, AKillAnywhereGivesBackWhatThePlatformTookOnceAtTheNextOpening)
{
    struct Corte
    {
        const char *corte;
        int entregas;   // what the platform was handed before the kill
        const char *id; // the "id" its one giving back named, or no giving back (nullptr)
    };
    // the run nothing stopped first: its tables are the ones every cut must end with
    const Corte cortes[] = {
        {"|0", 1, "3"},
        {"insert into pendplat|1", 0, nullptr},
        // The hand-over's row is written and its request has not gone: the platform took
        // nothing, yet the row must stand before the request. The next opening gives back what
        // was never taken, once, naming no hand-over; the platform alone can tell it apart.
        {"insert into pendplat|1|depois", 0, ""},
        {"update pendplat set idlancamento|1", 1, ""},
        {"insert into formaspdv|1", 1, "3"},
        {"update pendplat set envia|1", 1, "3"},
        {"delete from formaspdv|1", 1, "3"},
        {"update pendplat set envia|2", 1, "3"},
        // given back, its row not yet deleted, or deleted and the note not yet forgotten
        {"delete from pendplat|1", 1, "3"},
        {"delete from pendplat|1|depois", 1, "3"},
    };
    QStringList esperado;
    for (const Corte &c : cortes) {
        SCOPED_TRACE(c.corte);
        apoio::Caixa caixa;
        Plataforma p;
        prepara(caixa, p);
        const ProcessoFilho filho =
            matanamarca(variavelcorte, QString::fromLatin1(c.corte),
                        QStringLiteral("QuedaEntrega.ProcessoFilho"), marca);
        ASSERT_TRUE(filho.marcou) << filho.impresso.toStdString();
        EXPECT_TRUE(filho.morto());
        ASSERT_EQ(p.chamadas("lancash"), c.entregas);
        const std::vector<std::string> devolucoes =
            c.id ? std::vector<std::string>{c.id} : std::vector<std::string>{};

        login();
        {
            auto tela = abretela();
            // what the platform took went back once, however far the till had gone
            EXPECT_EQ(p.devolvidas(), devolucoes);
            EXPECT_EQ(linhas(QStringLiteral("select * from pendplat")), 0);
            EXPECT_FALSE(QFile::exists(entregaszulpa::diario()));
            if (esperado.isEmpty()) esperado = foto();
            EXPECT_EQ(apoioqueda::diferencas(esperado, foto()), "");
            // and the sale goes on: a second opening asks the platform nothing
        }
        {
            auto tela = abretela();
            EXPECT_EQ(p.devolvidas(), devolucoes);
        }
        delete geral;
        geral = nullptr;
    }
}

// What a stop left of the last sale: its cashback line, holding 10 the platform took (its id 3),
// and a database that refuses, once, to clear payment lines, so that the next opening cannot.
void preparalinhaanterior()
{
    criageral();
    for (const char *sql :
         {"insert into formaspdv(codigo,forma,nome,valor,confirmado,tef) "
          "values(1,9,'ZULPA',10,'SIM','A')",
          "insert into pendplat(idpessoa,codplataforma,nvenda,operacao,debcred,vrcompra,"
          "vrabatimento,envia,idlancamento,idunico) values(55,1,0,'cashback','DEBITO',100,10,"
          "'VEN','3','0123456789abcdef0123456789abcdef')",
          "create exception e_fica 'formaspdv fica'",
          "create trigger t_fica for formaspdv before delete as begin exception e_fica; end",
          "update produtos set prvendapdv=100 where codigo='1'"})
        ASSERT_TRUE(gravabanco(QString::fromLatin1(sql))) << sql;
    delete geral;
    geral = nullptr;
}

// The child: the next sale's screen, which could not clear the last sale's line; the database
// takes it again, and F5 clears it and gives its cashback back. Killed at the cut its parent set.
TEST(QuedaEntrega, LinhaAnteriorFilho)
{
    const QString corte = cortedopai(variavelcorte);
    if (corte.isEmpty()) GTEST_SKIP() << "runs only as the child of the crash test";
    MensageiroRoteiro roteiro;
    login();
    auto tela = abretela();
    ASSERT_TRUE(gravabanco(QStringLiteral("drop trigger t_fica")));
    passa(*tela, "1");
    paranocorte(corte, marca);
    tecla(tela->tcodigo, Qt::Key_F5);
    esperanamarca(marca);
}

TEST(QuedaEntrega, AKillWhileF5ClearsTheLastSalesLineGivesItsCashbackBackOnce)
{
    const char *const cortes[] = {
        "|0",
        "delete from formaspdv|1",
        "update pendplat set envia|1",
        "update pendplat set envia|1|depois",
        "delete from pendplat|1",
        "delete from pendplat|1|depois",
    };
    QStringList esperado;
    for (const char *c : cortes) {
        SCOPED_TRACE(c);
        apoio::Caixa caixa;
        Plataforma p;
        prepara(caixa, p);
        ASSERT_NO_FATAL_FAILURE(preparalinhaanterior());
        const ProcessoFilho filho =
            matanamarca(variavelcorte, QString::fromLatin1(c),
                        QStringLiteral("QuedaEntrega.LinhaAnteriorFilho"), marca);
        ASSERT_TRUE(filho.marcou) << filho.impresso.toStdString();
        EXPECT_TRUE(filho.morto());

        login();
        {
            auto tela = abretela();
            // what the platform took for the line went back once, however far the till had gone
            EXPECT_EQ(p.devolvidas(), std::vector<std::string>{"3"});
            EXPECT_EQ(linhas(QStringLiteral("select * from pendplat")), 0);
            EXPECT_EQ(linhas(QStringLiteral("select * from formaspdv")), 0);
            EXPECT_FALSE(QFile::exists(entregaszulpa::diario()));
            if (esperado.isEmpty()) esperado = foto();
            EXPECT_EQ(apoioqueda::diferencas(esperado, foto()), "");
        }
        delete geral;
        geral = nullptr;
    }
}

// The child: the balance as the sale's discount (param212), 30 of it taken on a sale of three
// items; one item cancelled since leaves the sale smaller than the discount, and F5 gives the
// balance back. Killed at the cut its parent set.
TEST(QuedaEntrega, DescontoFilho)
{
    const QString corte = cortedopai(variavelcorte);
    if (corte.isEmpty()) GTEST_SKIP() << "runs only as the child of the crash test";
    MensageiroRoteiro roteiro;
    definerespostamodal([](QDialog &d) {
        if (auto *f = qobject_cast<Tfcashback *>(&d)) {
            f->FormShow();
            f->bcashClick();
            f->tvrcashbackusado->setText(QStringLiteral("30"));
            f->busarClick();
            return 1;
        }
        // the item to cancel, and the seller who allows it
        if (auto *f = qobject_cast<Tfpega *>(&d)) {
            f->resultado = QStringLiteral("2");
            return 1;
        }
        if (qobject_cast<Tfvalida *>(&d)) return senhavalida::certa(d, 2);
        ADD_FAILURE() << "unexpected form " << d.metaObject()->className();
        return 0;
    });
    login();
    auto tela = abretela();
    for (const char *codigo : {"1", "2", "3"})
        passa(*tela, QString::fromLatin1(codigo));
    tela->codigocliente = QStringLiteral("77");
    tecla(tela->tcodigo, Qt::Key_I, Qt::ControlModifier);
    tecla(tela->tcodigo, Qt::Key_F7);
    paranocorte(corte, marca);
    tecla(tela->tcodigo, Qt::Key_F5);
    esperanamarca(marca);
}

TEST(QuedaEntrega, AKillWhileF5GivesBackABalanceTheSaleNoLongerUsesGivesItBackOnce)
{
    const char *const cortes[] = {
        "|0",
        "update pendplat set envia|1",
        "update pendplat set envia|1|depois",
        "delete from pendplat|1",
        "delete from pendplat|1|depois",
    };
    QStringList esperado;
    for (const char *c : cortes) {
        SCOPED_TRACE(c);
        apoio::Caixa caixa;
        Plataforma p("30");
        prepara(caixa, p);
        criageral();
        ASSERT_TRUE(gravabanco(QStringLiteral("update param3 set param212='True'")));
        delete geral;
        geral = nullptr;
        const ProcessoFilho filho = matanamarca(variavelcorte, QString::fromLatin1(c),
                                                QStringLiteral("QuedaEntrega.DescontoFilho"), marca);
        ASSERT_TRUE(filho.marcou) << filho.impresso.toStdString();
        EXPECT_TRUE(filho.morto());
        ASSERT_EQ(p.chamadas("lancash"), 1);

        login();
        {
            auto tela = abretela();
            // the balance went back once, however far the till had gone, naming what it took
            EXPECT_EQ(p.devolvidas(), std::vector<std::string>{"3"});
            EXPECT_EQ(linhas(QStringLiteral("select * from pendplat")), 0);
            EXPECT_FALSE(QFile::exists(entregaszulpa::diario()));
            if (esperado.isEmpty()) esperado = foto();
            EXPECT_EQ(apoioqueda::diferencas(esperado, foto()), "");
        }
        delete geral;
        geral = nullptr;
    }
}

} // namespace quedaentrega
