// A till killed while it cancels a sale paid in part by PIX, by a card of the dedicated driver
// or on the POS terminal: a child process sells two items (46,40), takes 20,00 by PIX from the
// provider on loopback, by the driver or by the terminal's service on loopback, finds what the
// recording of an earlier attempt left (the sale under number 999, its instalments on account,
// its postings and its number in the flags), and then the manager throws the sale away (F11),
// giving the PIX back or keeping it; the child is killed at each statement the cancellation
// runs, counted from F11, or while the provider holds the refund's answer. Then F5 gives back
// what is left with the manager's validation (the PIX, or keeps it as before), ends the driver's
// set (the card) or reverses the terminal's charge, and a sale the next screen finds open again
// is thrown away once more. The money goes back once, or is kept once, the sale goes once and
// so does what the earlier attempt left: the peer's ledger and every table the cancellation
// touches are compared with what the uninterrupted cancellation leaves.
#include "apoiopix.h"
#include "apoioqueda.h"
#include "apoiovenda.h"
#include "core/paths.h"
#include "core/pausa.h"
#include "payments/dpos.h"
#include "payments/uprocessatef.h"
#include "testsupport/perifericostef.h"
#include "testsupport/processofilho.h"
#include "testsupport/pspteste.h"
#include "testsupport/senhavalida.h"
#include "testsupport/servidorhttp.h"

#include <QThread>
#include <atomic>
#include <cstdio>
#include <nlohmann/json.hpp>

using namespace apoiovenda;
using apoiopix::rodapix;

namespace {

const char *variavel = "BALCORA_QUEDA_CANCELAPIX";
const char *marca = "CORTE-AQUI";
const char *marcainstrucao = "INSTRUCAO ";

// The manager, for the password of F11 and for the PIX's refund.
int gerente(QDialog &d)
{
    return senhavalida::certa(d, 2);
}

// The terminal's form as its timers run it, polls a moment apart, until it closes.
int rodapos(QDialog &d)
{
    auto &f = static_cast<Tfprocessatef &>(d);
    f.tempoTimer();
    while (!f.encerrado()) {
        QThread::msleep(20);
        f.tempoconsultaTimer();
    }
    return f.result();
}

// The tables the cancellation touches: the open sale's, the sale recorded under 999 with its
// stock, account, postings and instalments, the audit trail, and the back office's queue.
const char *const locais[] = {
    "pdv",      "formaspdv", "tipovorc", "tef",      "flags",   "saidas",  "prodnota", "fec_saidas",
    "fec_nota", "tipovend",  "saldocli", "pendplat", "receber", "estoque", "extprod",  "auditoria"};
const char *const trafego[] = {"envrec"};

QStringList foto()
{
    QStringList f =
        apoioqueda::fotode(geral->conexao, locais) + apoioqueda::fotode(geral->trafego, trafego);
    // No half-recorded sale either way: the screen's close writes "0" where a till that died
    // after the cancellation left the flag empty.
    f.replaceInStrings(QStringLiteral(" numerovenda=0 "), QStringLiteral(" "));
    // The audit line of a PIX kept names its charge, whose txid each run draws anew.
    static const QRegularExpression txid(QStringLiteral("id: [0-9a-f]{32} "));
    f.replaceInStrings(txid, QStringLiteral("id: TXID "));
    return f;
}

// The statements the child ran from F11 on, as it printed them.
QStringList instrucoesimpressas(const QByteArray &impresso)
{
    QStringList l;
    for (const QByteArray &linha : impresso.split('\n'))
        if (linha.startsWith(marcainstrucao))
            l << QString::fromUtf8(linha.mid(qsizetype(strlen(marcainstrucao)))).trimmed();
    return l;
}

// A picture without the back office's queue.
QStringList semfila(QStringList foto)
{
    foto.removeIf([](const QString &l) { return l.startsWith(QLatin1String("envrec: ")); });
    return foto;
}

// The 1-based position of the first statement that begins with the text; 0 when none does.
qsizetype posicao(const QStringList &instrucoes, const char *inicio)
{
    for (qsizetype i = 0; i < instrucoes.size(); ++i)
        if (instrucoes[i].startsWith(QLatin1String(inicio), Qt::CaseInsensitive)) return i + 1;
    return 0;
}

} // namespace

// The child: the sale of two items, 20,00 of it by the method given (8 the PIX, 6 the dedicated
// driver's card, 7 the terminal), over what an earlier attempt to record it left, thrown away
// by the manager, who keeps the PIX when asked with "M"; killed at the statement number given
// ("method|number|M"), counted from F11, or, with 0, run to the end, telling every statement it
// ran.
TEST(QuedaCancelaPix, ProcessoFilho)
{
    const QString corte = cortedopai(variavel);
    if (corte.isEmpty()) GTEST_SKIP() << "runs only as the child of the crash test";
    const QString forma = corte.section('|', 0, 0);
    const bool pix = forma == QLatin1String("8");
    const bool terminal = forma == QLatin1String("7");
    MensageiroRoteiro roteiro;
    definerespostamodal([](QDialog &d) {
        if (d.inherits("Tfpix")) return rodapix(d);
        if (d.inherits("Tfprocessatef")) return rodapos(d);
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
    for (const QString &texto : {forma, QStringLiteral("20,00")})
        paga(*tela, texto);
    const bool pago =
        pix ? valor("select statuspix from formaspdv") == "PIX RECEBIDO"
            : linhas(terminal ? QStringLiteral("select * from tef where tipodotef='POS CONTROLE'")
                              : QStringLiteral("select * from tef where tipodotef='DESTAXA'")) == 1;
    if (!pago) {
        for (const QString &t : roteiro.textos())
            fprintf(stderr, "MENSAGEM %s\n", qPrintable(t));
        std::abort(); // its parent says it died before the mark
    }
    apoio::roda(apoio::fixture("vendainterrompida.sql"),
                [](const QString &sql) { return gravabanco(sql); });
    if (terminal) roteiro.responde(true); // the sale goes, the terminal's charge too
    // "R": the first removal of a reversed charge's row is refused (with the write's own second
    // try), the next ones let through
    if (terminal && corte.section('|', 2, 2) == QLatin1String("R")) {
        for (const char *sql :
             {"create exception e_tefuma 'tef fica'", "create generator g_tefuma",
              "create trigger t_tefuma for tef before delete as begin if (gen_id(g_tefuma,1)<=2) "
              "then exception e_tefuma; end"})
            if (!gravabanco(QString::fromLatin1(sql))) std::abort();
    }
    // give the PIX back, or keep it
    if (pix) roteiro.responde(corte.section('|', 2, 2) != QLatin1String("M"));
    const int vez = corte.section('|', 1, 1).toInt();
    QStringList vistas;
    defineganchogravacao([&](const QString &sql) {
        vistas << QString(sql).replace(u'\n', u' ');
        if (vistas.size() == vez) esperanamarca(marca);
    });
    tecla(tela->tcodigopagamento, Qt::Key_F11);
    defineganchogravacao({});
    for (const QString &sql : vistas)
        std::printf("%s%s\n", marcainstrucao, sql.toUtf8().constData());
    std::fflush(stdout);
    esperanamarca(marca);
}

namespace {

// The installation: the demo data, the provider's PIX method 8, the internet check and the
// terminal's service beside it (C1 paid until it is reversed, reversed once however often
// asked); for the cards (`forma` 6 or 7) the card methods, with the driver approving the card
// 123456 and the receipt printer.
struct Instalacao
{
    explicit Instalacao(const QString &forma = QStringLiteral("8"))
    {
        caixa.local(apoio::fixture("pagamento.sql"));
        internet.responde("GET", "/", 200, "ok", "text/plain");
        internet.responde(
            "POST", "/Trotas/transacao",
            [this](const httplib::Request &req, httplib::Response &res) {
                const nlohmann::json corpo = nlohmann::json::parse(req.body, nullptr, false);
                const std::string rota = corpo.value("tiporota", "");
                std::string resposta =
                    R"({"codmensagem":2,"mensagem":"ok","detalhe":{"comandaconsulta":"C1"}})";
                if (rota == "consultar") {
                    resposta = R"({"codmensagem":2,"mensagem":"ok","detalhe":{"status":")" +
                               std::string(estornos > 0 ? "EST" : "CNC") + "\"}}";
                } else if (rota == "estornar") {
                    ++pedidosestorno;
                    estornos = 1;
                } else if (rota == "cancelar") {
                    ++cancelamentos;
                }
                res.set_content(resposta, "application/json");
            });
        psp.configura(caixa.inst, "[SERVICOS]\r\ntesteinternet=" + internet.url("/") +
                                      "\r\nurlapitef=" + internet.url() + "\r\n");
        psp.pagaNaConsulta = 2;
        apoiopix::formapix(psp);
        if (forma == QLatin1String("8")) return;
        caixa.local(apoio::fixture("cartao.sql"));
        caixa.inst.escreve("portas.ini", "[PORTAS]\r\nLPT1=c:\\duvela\\lpt1.prn\r\n");
        if (forma != QLatin1String("6")) return;
        driver = std::make_unique<DriverTeste>(caixa.inst.pasta());
        driver->roteiro({"CREDITO aprova controle=123456"});
    }
    ~Instalacao()
    {
        // the driver of this installation let go with it
        descarregadpos();
        delete geral;
        geral = nullptr;
    }

    apoio::Caixa caixa;
    std::atomic<int> estornos = 0; // the terminal's charges reversed
    std::atomic<int> pedidosestorno = 0;
    std::atomic<int> cancelamentos = 0;
    ServidorHttp internet;
    PspTeste psp;
    ImpressoraTeste impressora;
    std::unique_ptr<DriverTeste> driver;
};

// The next sale (F5) after the stop, the manager at hand: the checks (the PIX line left given
// back, or kept with `mantem`, when `linha` says it is still there; the terminal's charge left
// reversed), then the sale screen: a sale open again (as `reaberta` expects) is thrown away
// (F11), a new one left. The picture of the tables afterwards.
QStringList reinicia(apoio::Caixa &caixa, bool linha, bool reaberta, bool mantem = false)
{
    caixa.respostas["Tfvalida"] = gerente;
    caixa.respostas["Tfprocessatef"] = rodapos;
    for (const char *f : {"Tfgeranfce", "Tfpdv2"})
        caixa.respostas[f] = [](QDialog &) { return 1; };
    caixa.respostas["Tfpix"] = rodapix;
    int telas = 0;
    bool achou = false;
    caixa.respostas["Tfbalcora1"] = [&](QDialog &d) {
        auto &tela = static_cast<Tfbalcora1 &>(d);
        tela.show();
        segue();
        if (++telas == 1 && tela.nitem > 0) {
            achou = true;
            // what the earlier attempt left went as the screen took the sale back
            EXPECT_EQ(linhas(QStringLiteral("select * from receber")), 0);
            EXPECT_EQ(linhas(QStringLiteral("select * from fec_saidas")), 0);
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
    if (linha) caixa.roteiro.responde(!mantem); // give the PIX back, or keep it
    defineaceleracao(10);
    QStringList tabelas;
    {
        auto f = apoio::abre();
        apoio::entra(*f);
        apoio::tecla(*f, Qt::Key_F5);
        EXPECT_EQ(achou, reaberta);
        EXPECT_EQ(telas, reaberta ? 2 : 1);
        tabelas = foto();
    }
    defineaceleracao(1);
    return tabelas;
}

// The cancellation by the method given run whole, then killed at each statement it runs, and,
// for a PIX given back, while the provider holds the refund's answer. `confere` looks at the
// peer after the next start; `linha` says whether the payment's line is still there after a
// stop at that statement, so that the next start is asked about the PIX again, and `mantem`
// keeps the PIX each time it is asked.
void mataemcadainstrucao(const QString &forma,
                         const std::function<void(Instalacao &, bool)> &confere,
                         const std::function<bool(const QStringList &, qsizetype)> &linha,
                         bool mantem = false,
                         bool recusaapagar = false)
{
    // only a PIX given back has a refund to hold
    const bool semdevolucao = forma != QLatin1String("8") || mantem;
    const QString pedido = forma + (mantem         ? QStringLiteral("|%1|M")
                                    : recusaapagar ? QStringLiteral("|%1|R")
                                                   : QStringLiteral("|%1"));
    const QString filtro = QStringLiteral("QuedaCancelaPix.ProcessoFilho");
    // the uninterrupted cancellation, what it leaves and the statements it runs
    QStringList esperado;
    QStringList instrucoes;
    {
        Instalacao inst(forma);
        const ProcessoFilho filho = matanamarca(variavel, pedido.arg(0), filtro, marca);
        ASSERT_TRUE(filho.marcou) << filho.impresso.toStdString();
        instrucoes = instrucoesimpressas(filho.impresso);
        esperado = reinicia(inst.caixa, false, false, mantem);
        confere(inst, false);
        // the sale recorded under 999 went whole with the open one
        for (const char *tabela : {"receber", "fec_saidas", "saidas", "tipovend", "saldocli",
                                   "pendplat", "prodnota", "fec_nota", "pdv", "formaspdv", "tef"})
            EXPECT_EQ(linhas(QStringLiteral("select * from ") + QLatin1String(tabela)), 0)
                << tabela;
        EXPECT_EQ(valor("select fechoupdv||' '||numerovenda from flags"), "SIM 0");
    }
    ASSERT_FALSE(esperado.isEmpty());
    // the row refused (twice: the write tries again) is removed again, with the charge's line
    if (recusaapagar) {
        EXPECT_EQ(std::count_if(instrucoes.begin(), instrucoes.end(),
                                [](const QString &sql) {
                                    return sql.startsWith(
                                        QLatin1String("delete from tef where texto='C1'"));
                                }),
                  3)
            << instrucoes.join(u'\n').toStdString();
    }
    // The payment's line goes first; the rest of the sale with the statement that ends it, the
    // last of one transaction.
    const qsizetype fim = posicao(instrucoes, "update flags set fechoupdv");
    ASSERT_GT(posicao(instrucoes, "delete from formaspdv"), 0)
        << instrucoes.join(u'\n').toStdString();
    ASSERT_GT(fim, posicao(instrucoes, "delete from receber"))
        << instrucoes.join(u'\n').toStdString();
    for (qsizetype vez = semdevolucao ? 1 : 0; vez <= instrucoes.size(); ++vez) {
        SCOPED_TRACE(vez == 0 ? std::string("the refund made, its answer never came")
                              : "killed at " + std::to_string(vez) + ": " +
                                    instrucoes[vez - 1].left(120).toStdString());
        Instalacao inst(forma);
        const bool segura = vez == 0;
        if (segura) inst.psp.esperaDevolucao = 600000;
        const ProcessoFilho filho = matanamarca(variavel, pedido.arg(vez), filtro, marca, [&] {
            return segura && inst.psp.pedidos("PUT", "/pix/api/v2/pix/") >= 1;
        });
        ASSERT_TRUE(filho.marcou || filho.morto()) << filho.impresso.toStdString();
        ASSERT_TRUE(filho.morto()) << filho.impresso.toStdString();
        inst.psp.esperaDevolucao = 0;
        const QStringList tabelas =
            reinicia(inst.caixa, segura || linha(instrucoes, vez), segura || vez <= fim, mantem);
        // The items' audit lines are queued for the back office once their transaction is in,
        // the queue being another database: a stop while they are queued loses those still to
        // come, as it does for every audit line of the till. The rest is compared there too.
        const bool fila = !segura && instrucoes[vez - 1].startsWith(
                                         QLatin1String("insert into envrec"), Qt::CaseInsensitive);
        EXPECT_EQ(
            diferencas(fila ? semfila(esperado) : esperado, fila ? semfila(tabelas) : tabelas), "");
        confere(inst, true);
    }
}

} // namespace

TEST(QuedaCancelaPix, APixIsGivenBackOnceAndTheSaleGoesOnceWhereverTheTillDies)
{
    mataemcadainstrucao(
        QStringLiteral("8"),
        [](Instalacao &inst, bool cortada) {
            // given back once, whatever was asked again
            EXPECT_EQ(inst.psp.devolvidas(), 1);
            ASSERT_EQ(inst.psp.txids().size(), 1u);
            const PspTeste::Cobranca cobranca = inst.psp.cobranca(inst.psp.txids().front());
            EXPECT_EQ(cobranca.status, "CONCLUIDA");
            EXPECT_EQ(cobranca.devolucoes.front().status, "DEVOLVIDO");
            // the charge's row under the txid it was asked for
            if (cortada) {
                EXPECT_EQ(valor("select idpix from tipovorc"), inst.psp.txids().front());
            }
        },
        // the PIX line goes as soon as the refund is through
        [](const QStringList &instrucoes, qsizetype vez) {
            return vez <= posicao(instrucoes, "delete from formaspdv");
        });
}

// The card is undone as the driver's set ends, by the cancellation or by the next start: never
// confirmed, its lines and rows gone with the sale.
TEST(QuedaCancelaPix, ADedicatedCardIsUndoneOnceAndTheSaleGoesOnceWhereverTheTillDies)
{
    mataemcadainstrucao(
        QStringLiteral("6"),
        [](Instalacao &inst, bool) {
            EXPECT_EQ(inst.driver->razao(), QStringList{"123456 CREDITO DESFEITA"});
            EXPECT_FALSE(existe(QStringLiteral("c:\\duvela\\nftefd.tmp")));
        },
        [](const QStringList &, qsizetype) { return false; });
}

// Kept by the manager, the PIX stays with the store once: never given back, its charge marked
// kept with one audit line, wherever the till died.
TEST(QuedaCancelaPix, APixTheManagerKeepsIsRecordedOnceAndTheSaleGoesOnceWhereverTheTillDies)
{
    mataemcadainstrucao(
        QStringLiteral("8"),
        [](Instalacao &inst, bool) {
            EXPECT_EQ(inst.psp.devolvidas(), 0);
            ASSERT_EQ(inst.psp.txids().size(), 1u);
            EXPECT_EQ(valor("select statuspix from tipovorc"), "PIX MANTIDO");
            EXPECT_EQ(valor("select idpix from tipovorc"), inst.psp.txids().front());
            EXPECT_EQ(valor("select count(*) from auditoria where historico like '%PIX MANTIDO "
                            "PELA LOJA SEM ESTORNO - valor: 20,00%'"),
                      "1");
        },
        // the PIX line goes with the record that the store kept it, and both with the sale
        [](const QStringList &instrucoes, qsizetype vez) {
            return vez <= posicao(instrucoes, "update flags set fechoupdv");
        },
        true);
}

// The terminal's charge is reversed once, by the cancellation or by the next start, and its
// line goes with it; so too when the first removal of its row is refused, and the cancellation
// removes it again with the charge's line.
TEST(QuedaCancelaPix, ATerminalChargeIsReversedOnceAndTheSaleGoesOnceWhereverTheTillDies)
{
    for (const bool recusa : {false, true}) {
        SCOPED_TRACE(recusa ? "the row's first removal refused" : "the row removed at once");
        mataemcadainstrucao(
            QStringLiteral("7"),
            [](Instalacao &inst, bool) {
                EXPECT_EQ(inst.estornos.load(), 1);
                EXPECT_EQ(inst.cancelamentos.load(), 0);
                EXPECT_EQ(linhas(QStringLiteral("select * from tef")), 0);
            },
            [](const QStringList &, qsizetype) { return false; }, false, recusa);
    }
}
