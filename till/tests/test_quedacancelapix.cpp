// A till killed while it cancels a sale paid in part by PIX: a child process sells two items
// (46,40), takes 20,00 by PIX from the provider on loopback and then the manager throws the sale
// away (F11); the child is killed at a cut of the cancellation (a statement of the writers, or
// while the provider holds the refund's answer). Then F5 gives back what is left with the
// manager's validation, and a sale the next screen finds open again is thrown away once more.
// The PIX is given back once and the sale goes once: the provider's ledger and every table the
// cancellation touches are compared with what the uninterrupted cancellation leaves.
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

const char *variavel = "BALCORA_QUEDA_CANCELAPIX";
const char *marca = "CORTE-AQUI";

// The manager, for the password of F11 and for the PIX's refund.
int gerente(QDialog &d)
{
    auto &f = static_cast<Tfvalida &>(d);
    f.tvendedor = 2;
    f.tnomevendedor = QStringLiteral("GERENTE DEMONSTRACAO");
    return 2;
}

// The tables the cancellation touches, the sale's and the back office's queue.
const char *const locais[] = {"pdv",    "formaspdv",  "tipovorc", "tef",      "flags",
                              "saidas", "fec_saidas", "tipovend", "auditoria"};
const char *const trafego[] = {"envrec"};

QStringList foto()
{
    QStringList f =
        apoioqueda::fotode(geral->conexao, locais) + apoioqueda::fotode(geral->trafego, trafego);
    // No half-recorded sale either way: the screen's close writes "0" where a till that died
    // after the cancellation left the flag empty.
    f.replaceInStrings(QStringLiteral(" numerovenda=0 "), QStringLiteral(" "));
    return f;
}

} // namespace

// The child: the sale of two items, 20,00 of it by PIX, thrown away by the manager, cut at the
// statement given ("statement|occurrence") or waiting once the cancellation is over.
TEST(QuedaCancelaPix, ProcessoFilho)
{
    const QString corte = cortedopai(variavel);
    if (corte.isEmpty()) GTEST_SKIP() << "runs only as the child of the crash test";
    MensageiroRoteiro roteiro;
    definerespostamodal([](QDialog &d) {
        if (d.inherits("Tfpix")) return rodapix(d);
        if (d.inherits("Tfvalida")) return gerente(d);
        ADD_FAILURE() << "unexpected form " << d.metaObject()->className();
        return 0;
    });
    defineaceleracao(10);
    login();
    Tfbalcora inicio;
    auto tela = abretela();
    passa(*tela, "1");
    passa(*tela, "7890000010023");
    tecla(tela->tcodigo, Qt::Key_F5);
    for (const char *texto : {"8", "20,00"})
        paga(*tela, QString::fromLatin1(texto));
    if (valor("select statuspix from formaspdv") != "PIX RECEBIDO") {
        for (const QString &t : roteiro.textos())
            fprintf(stderr, "MENSAGEM %s\n", qPrintable(t));
        std::abort(); // its parent says it died before the mark
    }
    roteiro.responde(true); // give the PIX back
    paranocorte(corte, marca);
    tecla(tela->tcodigopagamento, Qt::Key_F11);
    esperanamarca(marca);
}

namespace {

struct Corte
{
    const char *descricao;
    const char *padrao; // a statement; empty: the provider holds the refund's answer
    int vez;
    bool linha;    // the PIX line still in the sale at the next start
    bool reaberta; // the sale open again at the next start
};

// The installation: the demo data, the provider's PIX method 8, the internet check.
struct Instalacao
{
    Instalacao()
    {
        caixa.local(apoio::fixture("pagamento.sql"));
        internet.responde("GET", "/", 200, "ok", "text/plain");
        psp.configura(caixa.inst, "[SERVICOS]\r\ntesteinternet=" + internet.url("/") + "\r\n");
        psp.pagaNaConsulta = 2;
        apoiopix::formapix(psp);
    }

    apoio::Caixa caixa;
    ServidorHttp internet;
    PspTeste psp;
};

// The next sale (F5) after the stop, the manager at hand: the checks (the PIX line left given
// back), then the sale screen: a sale open again is thrown away (F11), a new one left. The picture
// of the tables afterwards.
QStringList reinicia(apoio::Caixa &caixa, const Corte &c)
{
    caixa.respostas["Tfvalida"] = gerente;
    for (const char *f : {"Tfgeranfce", "Tfpdv2"})
        caixa.respostas[f] = [](QDialog &) { return 1; };
    caixa.respostas["Tfpix"] = rodapix;
    int telas = 0;
    bool reaberta = false;
    caixa.respostas["Tfbalcora1"] = [&](QDialog &d) {
        auto &tela = static_cast<Tfbalcora1 &>(d);
        tela.show();
        segue();
        if (++telas == 1 && tela.nitem > 0) {
            reaberta = true;
            EXPECT_EQ(tela.totalapagar, m("46,40"));
            EXPECT_EQ(linhas(QStringLiteral("select * from formaspdv")), 0);
            tecla(tela.tcodigo, Qt::Key_F11);
            EXPECT_TRUE(tela.cancelouavendatoda);
            return 0;
        }
        caixa.roteiro.responde(true);
        tela.reject();
        return 0;
    };
    if (c.linha) caixa.roteiro.responde(true); // give the PIX back
    defineaceleracao(10);
    QStringList tabelas;
    {
        auto f = apoio::abre();
        apoio::entra(*f);
        apoio::tecla(*f, Qt::Key_F5);
        EXPECT_EQ(reaberta, c.reaberta);
        EXPECT_EQ(telas, c.reaberta ? 2 : 1);
        tabelas = foto();
    }
    defineaceleracao(1);
    return tabelas;
}

} // namespace

TEST(QuedaCancelaPix, APixIsGivenBackOnceAndTheSaleGoesOnceWhereverTheTillDies)
{
    const Corte cortes[] = {
        {"the refund made, its answer never came", "", 0, true, true},
        {"given back, before its row says so", "update tipovorc set statuspix='PIX DEVOLVIDO'", 1,
         true, true},
        {"given back, before its line goes", "delete from formaspdv", 1, true, true},
        {"the line gone, before the items' audit", "insert into AUDITORIA", 1, false, true},
        {"the items' audit, before they go", "delete from pdv", 1, false, true},
        {"the items gone, before the sale ends", "update flags set fechoupdv", 1, false, true},
        {"the sale ended", "update flags set fechoupdv", 2, false, false},
    };
    // the uninterrupted cancellation, and what it leaves
    QStringList esperado;
    {
        Instalacao inst;
        const ProcessoFilho filho = matanamarca(
            variavel, QStringLiteral("|0"), QStringLiteral("QuedaCancelaPix.ProcessoFilho"), marca);
        ASSERT_TRUE(filho.marcou) << filho.impresso.toStdString();
        esperado = reinicia(inst.caixa, {"uninterrupted", "", 0, false, false});
        EXPECT_EQ(inst.psp.devolvidas(), 1);
        ASSERT_EQ(inst.psp.txids().size(), 1u);
        EXPECT_EQ(inst.psp.cobranca(inst.psp.txids().front()).devolucoes.front().status,
                  "DEVOLVIDO");
        delete geral;
        geral = nullptr;
    }
    ASSERT_FALSE(esperado.isEmpty());
    for (const Corte &c : cortes) {
        SCOPED_TRACE(c.descricao);
        Instalacao inst;
        const bool preso = QLatin1String(c.padrao).isEmpty();
        if (preso) inst.psp.esperaDevolucao = 600000;
        const ProcessoFilho filho =
            matanamarca(variavel, QLatin1String(c.padrao) + "|" + QString::number(c.vez),
                        QStringLiteral("QuedaCancelaPix.ProcessoFilho"), marca,
                        [&] { return preso && inst.psp.pedidos("PUT", "/pix/api/v2/pix/") >= 1; });
        ASSERT_TRUE(filho.marcou || filho.morto()) << filho.impresso.toStdString();
        ASSERT_TRUE(filho.morto()) << filho.impresso.toStdString();
        inst.psp.esperaDevolucao = 0;
        const QStringList tabelas = reinicia(inst.caixa, c);
        EXPECT_EQ(diferencas(esperado, tabelas), "");
        // given back once, whatever was asked again
        EXPECT_EQ(inst.psp.devolvidas(), 1);
        ASSERT_EQ(inst.psp.txids().size(), 1u);
        const PspTeste::Cobranca cobranca = inst.psp.cobranca(inst.psp.txids().front());
        EXPECT_EQ(cobranca.status, "CONCLUIDA");
        EXPECT_EQ(cobranca.devolucoes.front().status, "DEVOLVIDO");
        // the charge's row under the txid it was asked for
        EXPECT_EQ(valor("select idpix from tipovorc"), inst.psp.txids().front());
        delete geral;
        geral = nullptr;
    }
}
