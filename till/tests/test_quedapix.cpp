// A till killed while it takes a PIX: a child process sells two items (46,40), takes 20,00 by
// PIX from the provider on loopback (or the safe2pay gateway) and the rest in cash, and is
// killed at a cut (a statement of the writers, or while it waits for the payer); the payer
// may pay after the kill. Then F5 runs its checks with the manager's validation. No PIX paid
// is kept without the sale that took it, none is paid back twice: the provider's ledger and
// the tables are compared with what the uninterrupted sale leaves.
#include "apoiopix.h"
#include "apoioqueda.h"
#include "apoiovenda.h"
#include "core/pausa.h"
#include "testsupport/processofilho.h"
#include "testsupport/pspteste.h"
#include "testsupport/servidorhttp.h"

using namespace apoiovenda;
using apoiopix::rodapix;

namespace {

const char *variavel = "BALCORA_QUEDA_PIX";
const char *marca = "CORTE-AQUI";

} // namespace

// The child: the sale of two items paid 20,00 by the PIX method given and the rest in cash,
// cut at the statement given ("method|statement|occurrence"), or waiting once it is over.
TEST(QuedaPix, ProcessoFilho)
{
    const QString corte = QString::fromUtf8(qgetenv(variavel));
    if (corte.isEmpty()) GTEST_SKIP() << "runs only as the child of the crash test";
    const QString metodo = corte.section('|', 0, 0);
    const QString padrao = corte.section('|', 1, 1);
    const int vez = corte.section('|', 2, 2).toInt();
    MensageiroRoteiro roteiro;
    definerespostamodal([](QDialog &d) {
        if (d.inherits("Tfpix")) return rodapix(d);
        return 1;
    });
    defineaceleracao(10);
    login();
    int vistos = 0;
    defineganchogravacao([&](const QString &sql) {
        if (vez > 0 && sql.startsWith(padrao) && ++vistos == vez) esperanamarca(marca);
    });
    // What the operator was told, for the parent's failure messages.
    const auto conta = [&roteiro] {
        for (const QString &t : roteiro.textos())
            fprintf(stderr, "MENSAGEM %s\n", qPrintable(t));
    };
    auto tela = abretela();
    passa(*tela, "1");
    passa(*tela, "7890000010023");
    tecla(tela->tcodigo, Qt::Key_F5);
    for (const QString &texto :
         {metodo, QStringLiteral("20,00"), QStringLiteral("1"), QStringLiteral("26,40")}) {
        tela->tcodigopagamento->selectAll();
        QTest::keyClicks(tela->tcodigopagamento, texto);
        QTest::keyClick(tela->tcodigopagamento, Qt::Key_Return);
        segue();
    }
    conta();
    esperanamarca(marca);
}

namespace {

struct Corte
{
    const char *descricao;
    const char *padrao; // a statement; empty: killed while it waits for the payer
    int vez;
    bool pagadepois; // the payer pays after the kill
    bool gravada;    // the sale recorded (once); otherwise open again on the next screen
};

// The installation: the demo data, the PIX methods (8 the provider, 9 safe2pay), the services.
struct Instalacao
{
    Instalacao()
    {
        caixa.local(apoio::fixture("pagamento.sql"));
        internet.responde("GET", "/", 200, "ok", "text/plain");
        psp.configura(caixa.inst, gateway.secao() +
                                      "[SERVICOS]\r\ntesteinternet=" + internet.url("/") + "\r\n");
        apoiopix::formapix(psp);
        caixa.local("insert into formas(codigo,tipo,formanfe,psppix,clientid) values(9,"
                    "'PIX SAFE2PAY','17-PAGTO (PIX)','safe2pay','chave-api-1')");
    }

    apoio::Caixa caixa;
    ServidorHttp internet;
    PspTeste psp;
    Safe2payTeste gateway;
};

void morre(const QString &metodo, const Corte &c, const std::function<bool()> &preso)
{
    const ProcessoFilho filho =
        matanamarca(variavel, metodo + "|" + QLatin1String(c.padrao) + "|" + QString::number(c.vez),
                    QStringLiteral("QuedaPix.ProcessoFilho"), marca, preso);
    ASSERT_TRUE(filho.marcou || filho.morto()) << filho.impresso.toStdString();
    EXPECT_TRUE(filho.morto()) << filho.impresso.toStdString();
}

// The next sale (F5) after the stop, the manager validating a refund: the checks, then the next
// sale screen.
void reinicia(apoio::Caixa &caixa, bool gravada, bool pergunta)
{
    caixa.vendedor(2);
    for (const char *f : {"Tfgeranfce", "Tfpdv2"})
        caixa.respostas[f] = [](QDialog &) { return 1; };
    caixa.respostas["Tfpix"] = rodapix;
    int telas = 0;
    caixa.respostas["Tfbalcora1"] = [&](QDialog &d) {
        ++telas;
        caixa.roteiro.responde(true);
        static_cast<Tfbalcora1 &>(d).reject();
        return 0;
    };
    if (pergunta) caixa.roteiro.responde(true); // give the PIX back
    defineaceleracao(10);
    {
        auto f = apoio::abre();
        apoio::entra(*f);
        apoio::tecla(*f, Qt::Key_F5);
        EXPECT_EQ(telas, 1);
    }
    defineaceleracao(1);
    EXPECT_EQ(valor("select count(distinct numero) from saidas"), gravada ? "1" : "0");
    EXPECT_EQ(valor("select count(*) from saidas"), gravada ? "2" : "0");
    EXPECT_EQ(linhas("select * from formaspdv where statuspix='PIX RECEBIDO'"), 0);
}

} // namespace

TEST(QuedaPix, APixChargeIsNeverLeftPaidWithoutItsSaleNorPaidBackTwice)
{
    struct Caso
    {
        Corte corte;
        const char *statuspix; // of the charge's tipovorc row afterwards; null: no row
        const char *cobranca;  // the charge at the provider afterwards; null: none made
        int devolvidas;
        // The provider holds the request and never answers: having made the charge (late)
        // or not (lost).
        enum { Responde, Perde, Tarda } provedor = Responde;
        // The payment line refused, and the provider refusing the till's refund of it then.
        bool devolucaorecusada = false;
    };
    const Caso casos[] = {
        {{"before the charge's row", "insert into tipovorc", 1, false, false}, nullptr, nullptr, 0},
        {{"row written, its request lost", "", 0, false, false},
         "PIX CANCELADO",
         nullptr,
         0,
         Caso::Perde},
        {{"charge made, its answer never came", "", 0, false, false},
         "PIX CANCELADO",
         "REMOVIDA_PELO_USUARIO_RECEBEDOR",
         0,
         Caso::Tarda},
        {{"charge made, before its row says so", "update tipovorc set statuspix=null", 1, false,
          false},
         "PIX CANCELADO",
         "REMOVIDA_PELO_USUARIO_RECEBEDOR",
         0},
        {{"recorded and shown, never paid", "", 0, false, false},
         "PIX CANCELADO",
         "REMOVIDA_PELO_USUARIO_RECEBEDOR",
         0},
        {{"shown, paid after the kill", "", 0, true, false}, "PIX DEVOLVIDO", "CONCLUIDA", 1},
        {{"received, before its line", "insert into formaspdv", 1, false, false},
         "PIX DEVOLVIDO",
         "CONCLUIDA",
         1},
        {{"received, after its line", "insert into formaspdv", 2, false, false},
         "PIX DEVOLVIDO",
         "CONCLUIDA",
         1},
        {{"sale finished", "delete from pdv", 1, false, true}, "PIX RECEBIDO", "CONCLUIDA", 0},
        {{"received, its line refused and its refund refused",
          "update tipovorc set statuspix='PIX PENDENTE'", 1, false, false},
         "PIX DEVOLVIDO",
         "CONCLUIDA",
         1,
         Caso::Responde,
         true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.corte.descricao);
        Instalacao inst;
        const bool preso = QLatin1String(c.corte.padrao).isEmpty();
        if (!preso) inst.psp.pagaNaConsulta = 2;
        if (c.provedor == Caso::Tarda) inst.psp.esperaCriacao = 600000;
        if (c.provedor == Caso::Perde)
            inst.psp.srv.responde("PUT", "*",
                                  [&](const httplib::Request &, httplib::Response &res) {
                                      inst.psp.srv.espera(600000);
                                      res.status = 503;
                                  });
        if (c.devolucaorecusada) {
            apoioqueda::recusalinhas(true);
            inst.psp.statusDevolucao = {"NAO_REALIZADO"};
        }
        morre(QStringLiteral("8"), c.corte, [&] {
            if (!preso) return false;
            if (c.provedor == Caso::Tarda) return !inst.psp.txids().empty();
            if (c.provedor == Caso::Perde) return inst.psp.pedidos("PUT", "/pix/api/v2/cob/") >= 1;
            return inst.psp.pedidos("GET", "/pix/api/v2/cob/") >= 2;
        });
        if (HasFatalFailure()) return;
        if (c.devolucaorecusada) {
            apoioqueda::recusalinhas(false);
            inst.psp.statusDevolucao.clear();
            inst.psp.ultimaDevolucao = "DEVOLVIDO";
        }
        ASSERT_EQ(inst.psp.txids().size(), c.cobranca ? 1u : 0u);
        if (!c.statuspix) {
            EXPECT_TRUE(inst.psp.srv.recebidas().empty());
            reinicia(inst.caixa, false, false);
            EXPECT_EQ(linhas("select * from tipovorc"), 0);
            EXPECT_TRUE(inst.psp.srv.recebidas().empty());
            delete geral;
            geral = nullptr;
            continue;
        }
        if (c.corte.pagadepois) {
            EXPECT_TRUE(inst.psp.paga(inst.psp.txids().front()));
        }
        reinicia(inst.caixa, c.corte.gravada, std::string(c.statuspix) != "PIX RECEBIDO");
        // the charge was asked for by the txid its row was written with
        const std::string txid = valor("select idpix from tipovorc");
        ASSERT_EQ(txid.size(), 32u);
        if (c.cobranca) {
            EXPECT_EQ(inst.psp.txids().front(), txid);
        }
        if (c.cobranca) {
            EXPECT_EQ(inst.psp.cobranca(txid).status, c.cobranca);
        }
        EXPECT_EQ(inst.psp.devolvidas(), c.devolvidas);
        EXPECT_EQ(linhas("select * from tipovorc"), 1);
        EXPECT_EQ(valor("select statuspix||'|'||idpix from tipovorc"),
                  std::string(c.statuspix) + "|" + txid);
        // settled once: the next start asks the provider nothing more
        const int patch = inst.psp.pedidos("PATCH", "/pix/api/v2/cob/");
        EXPECT_EQ(
            patch,
            std::string(c.cobranca ? c.cobranca : "") == "REMOVIDA_PELO_USUARIO_RECEBEDOR" ? 1 : 0);
        if (c.provedor == Caso::Tarda) {
            const size_t pedidos = inst.psp.srv.recebidas().size();
            reinicia(inst.caixa, c.corte.gravada, false);
            EXPECT_EQ(inst.psp.srv.recebidas().size(), pedidos);
            EXPECT_EQ(valor("select statuspix from tipovorc"), c.statuspix);
        }
        delete geral;
        geral = nullptr;
    }
}

// A safe2pay payment paid after the kill is cancelled at the gateway (its money back). One the
// gateway made while the till died waiting for its answer cannot be asked for (the gateway is
// asked by its own id, which never reached the till): its row, written before the request, is
// marked cancelled at the next start, its code never shown to anybody, and the gateway is asked
// nothing. Either way once: a second start does nothing more.
TEST(QuedaPix, ASafe2payPaymentIsCancelledOnceAtTheNextStart)
{
    struct Caso
    {
        Corte corte;
        bool semresposta;   // the gateway makes the payment and never answers
        const char *status; // of the payment at the gateway afterwards
        int canceladas;
    };
    const Caso casos[] = {
        {{"shown, paid after the kill", "", 0, true, false}, false, "DEVOLVIDO", 1},
        {{"payment made, its answer never came", "", 0, false, false}, true, "PENDENTE", 0},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.corte.descricao);
        Instalacao inst;
        if (c.semresposta) inst.gateway.esperaCriacao = 600000;
        morre(QStringLiteral("9"), c.corte, [&] {
            // the payment, then (answered) its QR and a query
            return c.semresposta ? !inst.gateway.ids().empty()
                                 : inst.gateway.srv.recebidas().size() >= 3;
        });
        if (HasFatalFailure()) return;
        ASSERT_EQ(inst.gateway.ids().size(), 1u);
        const std::string id = inst.gateway.ids().front();
        if (c.corte.pagadepois) {
            EXPECT_TRUE(inst.gateway.paga(id));
        }
        reinicia(inst.caixa, false, true);
        EXPECT_EQ(inst.gateway.status(id), c.status);
        EXPECT_EQ(inst.gateway.canceladas(), c.canceladas);
        EXPECT_EQ(linhas("select * from tipovorc"), 1);
        const std::string linha = valor("select statuspix||'|'||idpix from tipovorc");
        if (c.semresposta)
            EXPECT_EQ(linha.rfind("PIX CANCELADO|PEDIDO", 0), 0u) << linha;
        else
            EXPECT_EQ(linha, "PIX DEVOLVIDO|" + id);
        delete geral;
        geral = nullptr;
        const size_t pedidos = inst.gateway.srv.recebidas().size();
        reinicia(inst.caixa, false, false);
        EXPECT_EQ(inst.gateway.srv.recebidas().size(), pedidos);
        EXPECT_EQ(valor("select statuspix||'|'||idpix from tipovorc"), linha);
        delete geral;
        geral = nullptr;
    }
}
