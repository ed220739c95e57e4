// A till killed while it sells by card: a child process sells two items by a dial-up card, the
// dedicated driver or the POS terminal and is killed with SIGKILL at a cut (a statement of the
// writers, or while a peer holds it in a call); then F5 runs its checks (PARAM27 on) and the next
// sale screen opens. No card stays charged without a row, none is charged twice: the peers'
// ledgers and the tables are compared with what the uninterrupted sale leaves.
#include "apoioqueda.h"
#include "apoiovenda.h"
#include "core/paths.h"
#include "core/pausa.h"
#include "core/u_valida.h"
#include "payments/tefdiscado.h"
#include "payments/uprocessatef.h"
#include "testsupport/perifericostef.h"
#include "testsupport/prazoteste.h"
#include "testsupport/processofilho.h"
#include "testsupport/senhavalida.h"
#include "testsupport/servidorhttp.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <thread>

using namespace apoiovenda;

namespace {

const char *variavel = "BALCORA_QUEDA_CARTAO";
const char *marca = "CORTE-AQUI";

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

// The installation of the test: the demo data, the card methods, the receipt printer a file.
void prepara(apoio::Caixa &caixa)
{
    caixa.local(apoio::fixture("pagamento.sql"));
    caixa.local(apoio::fixture("cartao.sql"));
    caixa.inst.escreve("portas.ini", "[PORTAS]\r\nLPT1=c:\\duvela\\lpt1.prn\r\n");
}

} // namespace

// The child: the sale of two items (46,40) paid with the method given, cut at the statement
// given ("method|statement|occurrence"), or waiting once the sale is over.
TEST(QuedaCartao, ProcessoFilho)
{
    const QString corte = QString::fromUtf8(qgetenv(variavel));
    if (corte.isEmpty()) GTEST_SKIP() << "runs only as the child of the crash test";
    const QString metodo = corte.section('|', 0, 0);
    const QString padrao = corte.section('|', 1, 1);
    const int vez = corte.section('|', 2, 2).toInt();
    MensageiroRoteiro roteiro;
    definerespostamodal([](QDialog &d) {
        if (d.inherits("Tfprocessatef")) return rodapos(d);
        return 1;
    });
    defineaceleracao(10);
    login();
    int vistos = 0;
    defineganchogravacao([&](const QString &sql) {
        if (vez > 0 && sql.startsWith(padrao) && ++vistos == vez) esperanamarca(marca);
    });
    auto tela = abretela();
    passa(*tela, "1");
    passa(*tela, "7890000010023");
    tecla(tela->tcodigo, Qt::Key_F5);
    for (const QString &texto : {metodo, QStringLiteral("46,40")}) {
        tela->tcodigopagamento->selectAll();
        QTest::keyClicks(tela->tcodigopagamento, texto);
        QTest::keyClick(tela->tcodigopagamento, Qt::Key_Return);
        segue();
    }
    if (padrao == QLatin1String("DEPOIS")) {
        // The operator was let go at the limit: the service may make the charge now, and its
        // answer names it in the request's row while the till goes on.
        QFile libera(caminho(QStringLiteral("c:\\duvela\\libera.txt")));
        libera.open(QIODevice::WriteOnly);
        libera.close();
        const bool nomeada = QTest::qWaitFor(
            [] {
                return linhas(QStringLiteral("select * from tef where tipodotef='POS CONTROLE' "
                                             "and cancela='SIM'")) == 1;
            },
            60000);
        // without it the child dies before its mark, and its parent says so
        if (!nomeada) std::abort();
    }
    esperanamarca(marca);
}

namespace {

// A cut and what F5 and the next screen leave after it.
struct Corte
{
    const char *descricao;
    const char *padrao; // a statement; empty: a peer holds the till
    int vez;
    QStringList razao; // the peer's ledger afterwards
    bool gravada;      // the sale recorded (once); otherwise open again on the next screen
};

// Runs the child on the installation at hand and kills it at the cut, or once `preso` says a
// peer holds it.
void morre(const QString &metodo, const Corte &c, const std::function<bool()> &preso = {})
{
    const ProcessoFilho filho =
        matanamarca(variavel, metodo + "|" + QLatin1String(c.padrao) + "|" + QString::number(c.vez),
                    QStringLiteral("QuedaCartao.ProcessoFilho"), marca, preso);
    ASSERT_TRUE(filho.marcou) << filho.impresso.toStdString();
    EXPECT_TRUE(filho.morto());
}

// The start of selling after the stop (F5): the checks, then the next sale screen, looked at
// and left; `confirma`: the operator is asked to confirm the terminal holds no charge of a
// request left unanswered, and says so.
void reinicia(apoio::Caixa &caixa, bool gravada, bool confirma = false)
{
    if (confirma) caixa.roteiro.responde(true);
    caixa.vendedor(1);
    for (const char *f : {"Tfgeranfce", "Tfpdv2"})
        caixa.respostas[f] = [](QDialog &) { return 1; };
    caixa.respostas["Tfprocessatef"] = rodapos;
    int telas = 0;
    caixa.respostas["Tfbalcora1"] = [&](QDialog &d) {
        ++telas;
        caixa.roteiro.responde(true);
        static_cast<Tfbalcora1 &>(d).reject();
        return 0;
    };
    defineaceleracao(10);
    {
        auto f = apoio::abre();
        apoio::entra(*f);
        apoio::tecla(*f, Qt::Key_F5);
        EXPECT_EQ(telas, 1);
        // the next sale screen as the operator sees it: the open sale back, or a new one
        Tfbalcora1 tela;
        tela.corpadrao = QStringLiteral("PADRAO");
        tela.show();
        segue();
        EXPECT_EQ(tela.nitem, gravada ? 0 : 2);
        EXPECT_EQ(tela.totalapagar, gravada ? Money() : m("46,40"));
    }
    defineaceleracao(1);
    EXPECT_EQ(linhas(QStringLiteral("select * from tef")), 0);
    EXPECT_EQ(valor("select count(distinct numero) from saidas"), gravada ? "1" : "0");
    EXPECT_EQ(valor("select count(*) from saidas"), gravada ? "2" : "0");
}

} // namespace

TEST(QuedaCartao, ADialUpCardIsUndoneOrCancelledOrKeptOnceWhereverTheTillDies)
{
    struct CorteDiscado
    {
        Corte corte;
        // The manager's script when it holds the till: the confirmation lost, or the card
        // request held and approved once the till is dead (a late creation).
        const char *roteiro = nullptr;
    };
    const CorteDiscado cortes[] = {
        {{"before the request", "insert into tef(tipodotef,gerenciadortef", 1, {}, false}},
        {{"answered, before the request's row goes",
          "delete from tef where tipodotef='TEFDISCADO PEDIDO'",
          1,
          {"000001 CRT DESFEITA"},
          false}},
        {{"approved, before the row",
          "insert into tef(cancela",
          1,
          {"000001 CRT DESFEITA"},
          false}},
        {{"before the mark", "update tef set cancela", 1, {"000001 CRT DESFEITA"}, false}},
        {{"the request held, approved after the kill", "", 0, {"000001 CRT DESFEITA"}, false},
         "CRT trava depois=aprova"},
        {{"the confirmation lost with the till",
          "",
          0,
          {"000001 CRT DESFEITA", "000002 CNC CONFIRMADA"},
          false},
         "CNF perde"},
        {{"confirmed",
          "update formaspdv set tef",
          1,
          {"000001 CRT CANCELADA", "000002 CNC CONFIRMADA"},
          false}},
        {{"receipts printed, sale being recorded",
          "delete from saidas",
          1,
          {"000001 CRT CANCELADA", "000002 CNC CONFIRMADA"},
          false}},
        {{"sale finished", "delete from pdv", 1, {"000001 CRT CONFIRMADA"}, true}},
    };
    for (const CorteDiscado &cd : cortes) {
        const Corte &c = cd.corte;
        SCOPED_TRACE(c.descricao);
        apoio::Caixa caixa;
        prepara(caixa);
        ImpressoraTeste impressora;
        GerenciadorTeste g(caminho(QStringLiteral("c:\\tef_dial\\")));
        if (cd.roteiro) g.roteiro({QString::fromLatin1(cd.roteiro)});
        g.inicia();
        morre(QStringLiteral("3"), c,
              [&] { return cd.roteiro && QFile::exists(g.pasta + "/travado"); });
        if (HasFatalFailure()) return;
        if (QLatin1String(cd.roteiro) == QLatin1String("CRT trava depois=aprova")) {
            // the manager goes on with the request once the till is dead
            g.libera();
            QElapsedTimer relogio;
            relogio.start();
            while (g.razao() != QStringList{"000001 CRT APROVADA"} &&
                   relogio.elapsed() < comfolga(20000))
                QThread::msleep(50);
            ASSERT_EQ(g.razao(), QStringList{"000001 CRT APROVADA"});
        }
        reinicia(caixa, c.gravada);
        EXPECT_EQ(g.razao(), c.razao);
        delete geral;
        geral = nullptr;
    }
}

TEST(QuedaCartao, ADedicatedCardIsUndoneOrCancelledOrKeptOnceWhereverTheTillDies)
{
    const Corte cortes[] = {
        {"inside the driver's call", "", 0, {"123456 CREDITO DESFEITA"}, false},
        {"before the confirmation",
         "update tef set cancela",
         1,
         {"123456 CREDITO DESFEITA"},
         false},
        {"confirmed, sale being recorded",
         "delete from saidas",
         1,
         {"123456 CREDITO CANCELADA", "123456C CANCELAMENTO CONFIRMADA"},
         false},
        {"sale finished", "delete from pdv", 1, {"123456 CREDITO CONFIRMADA"}, true},
    };
    for (const Corte &c : cortes) {
        SCOPED_TRACE(c.descricao);
        apoio::Caixa caixa;
        prepara(caixa);
        ImpressoraTeste impressora;
        DriverTeste driver(caixa.inst.pasta());
        const bool trava = QLatin1String(c.padrao).isEmpty();
        driver.roteiro(
            {trava ? "CREDITO trava controle=123456" : "CREDITO aprova controle=123456"});
        morre(QStringLiteral("6"), c,
              [&] { return trava && QFile::exists(driver.pasta + "/travado"); });
        if (HasFatalFailure()) return;
        reinicia(caixa, c.gravada);
        EXPECT_EQ(driver.razao(), c.razao);
        EXPECT_FALSE(existe(QStringLiteral("c:\\duvela\\nftefd.tmp")));
        delete geral;
        geral = nullptr;
    }
}

TEST(QuedaCartao, ATerminalChargeIsUndoneOrLeftToTheOperatorOnceWhereverTheTillDies)
{
    // What becomes of the charge: nothing, cancelled at the next start (unpaid), reversed (paid:
    // by the till, or at the next start), or, for a request the till knows no answer of, left to
    // the operator's word at the next start.
    enum class Desfecho { Nada, Cancela, Estorna, Confirma };
    enum class Criacao { Pronta, Tarde, Depois };
    struct CortePos
    {
        Corte corte;
        bool pago; // the terminal pays the charge
        Desfecho desfecho;
        // Tarde: the service makes the charge and the till dies before it answers; Depois:
        // it answers once the operator was let go at the limit, and the till dies after.
        Criacao criacao = Criacao::Pronta;
        bool recusada = false;      // the database refuses the payment line: the till reverses it
        bool seguraestorno = false; // the service holds the till's reversal until the kill
    };
    const CortePos cortes[] = {
        {{"before the request", "insert into tef", 1, {}, false}, false, Desfecho::Nada},
        {{"request answered, before its row names the charge",
          "update tef set tipodotef",
          1,
          {},
          false},
         false,
         Desfecho::Confirma},
        {{"charge made, the till dead before its answer", "", 0, {}, false},
         false,
         Desfecho::Confirma,
         Criacao::Tarde},
        {{"charge made, answered after the limit", "DEPOIS", 0, {}, false},
         false,
         Desfecho::Cancela,
         Criacao::Depois},
        {{"charge on the terminal", "", 0, {}, false}, false, Desfecho::Cancela},
        {{"paid, before its line", "insert into formaspdv", 1, {}, false}, true, Desfecho::Estorna},
        {{"sale finished", "delete from pdv", 1, {}, true}, true, Desfecho::Nada},
        // recorded, the till dead before its emission was over: the sale is finished by the
        // next start, its charge its payment
        {{"recorded, before its emission's mark",
          "update fec_saidas set sinctrafego='SIM' where numero",
          1,
          {},
          true},
         true,
         Desfecho::Nada},
        // reversed by the till: the next start finds it so and asks no reversal again
        {{"line refused, reversed, before its row goes",
          "delete from tef where tipodotef='POS CONTROLE' and texto",
          1,
          {},
          false},
         true,
         Desfecho::Estorna,
         Criacao::Pronta,
         true},
        {{"line refused, the reversal held", "", 0, {}, false},
         true,
         Desfecho::Estorna,
         Criacao::Pronta,
         true,
         true},
    };
    for (const CortePos &c : cortes) {
        SCOPED_TRACE(c.corte.descricao);
        apoio::Caixa caixa;
        prepara(caixa);
        ImpressoraTeste impressora;
        ServidorHttp servico;
        const QString libera = caixa.inst.arquivo(QStringLiteral("libera.txt"));
        std::atomic<int> consultas = 0;
        std::atomic<int> estornos = 0; // reversals the service made
        std::atomic<int> pedidosestorno = 0;
        std::atomic<int> cancelamentos = 0;
        std::atomic<int> estranhos = 0;  // a request naming the charge but by its id
        std::atomic<bool> feita = false; // the charge C1 made
        servico.responde("GET", "/", 200, "ok", "text/plain");
        servico.responde(
            "POST", "/Trotas/transacao", [&](const httplib::Request &req, httplib::Response &res) {
                const nlohmann::json corpo = nlohmann::json::parse(req.body, nullptr, false);
                const std::string rota = corpo.value("tiporota", "");
                if (corpo.contains("referencia")) ++estranhos;
                std::string resposta =
                    R"({"codmensagem":2,"mensagem":"ok","detalhe":{"comandaconsulta":"C1"}})";
                if (rota == "gerar") {
                    feita = true;
                    if (c.criacao == Criacao::Tarde) servico.espera(120000);
                    while (c.criacao == Criacao::Depois && !QFile::exists(libera))
                        servico.espera(20);
                } else if (corpo.value("comandaconsulta", "") != "C1" || !feita) {
                    ++estranhos;
                    resposta =
                        R"({"codmensagem":3,"mensagem":"400 - pedido não encontrado na maquininha","detalhe":{}})";
                } else if (rota == "consultar") {
                    ++consultas;
                    const std::string status = estornos > 0 ? "EST" : c.pago ? "CNC" : "PROC_PAG";
                    resposta = R"({"codmensagem":2,"mensagem":"ok","detalhe":{"status":")" +
                               status + "\"}}";
                } else if (rota == "estornar") {
                    // a charge already reversed is not reversed again
                    if (estornos == 0) ++estornos;
                    if (++pedidosestorno == 1 && c.seguraestorno) servico.espera(120000);
                } else if (rota == "cancelar") {
                    ++cancelamentos;
                }
                res.set_content(resposta, "application/json");
            });
        caixa.inst.escreve("servicos.ini", "[SERVICOS]\r\ntesteinternet=" + servico.url("/") +
                                               "\r\nurlapitef=" + servico.url() + "\r\n");
        if (c.recusada) apoioqueda::recusalinhas(true);
        const bool preso = QLatin1String(c.corte.padrao).isEmpty();
        morre(QStringLiteral("7"), c.corte, [&] {
            if (!preso) return false;
            if (c.seguraestorno) return pedidosestorno >= 1;
            return c.criacao == Criacao::Tarde ? feita.load() : consultas >= 2;
        });
        if (HasFatalFailure()) return;
        if (c.recusada) apoioqueda::recusalinhas(false);
        const int antes = consultas;
        for (int vez = 0; vez < 2; ++vez) {
            // undone once: a second start finds nothing more to do
            SCOPED_TRACE(vez);
            reinicia(caixa, c.corte.gravada, vez == 0 && c.desfecho == Desfecho::Confirma);
            EXPECT_EQ(cancelamentos.load(), c.desfecho == Desfecho::Cancela ? 1 : 0);
            EXPECT_EQ(estornos.load(), c.desfecho == Desfecho::Estorna ? 1 : 0);
            EXPECT_EQ(pedidosestorno.load(), c.desfecho == Desfecho::Estorna ? 1 : 0);
            EXPECT_EQ(valor("select count(*) from auditoria where historico like "
                            "'%CONFIRMOU QUE A MAQUININHA%'"),
                      c.desfecho == Desfecho::Confirma ? "1" : "0");
            // the service is asked about a charge only by its name, and only once it has one
            EXPECT_EQ(estranhos.load(), 0);
            if (c.desfecho == Desfecho::Confirma || c.desfecho == Desfecho::Nada) {
                EXPECT_EQ(consultas.load(), antes);
            }
            delete geral;
            geral = nullptr;
        }
    }
}

// A card request the till gave up on while its manager still held it (a manager slower than
// the status wait, silent past the operator's patience, or one that approved it and never
// answered): the transaction the manager approved is undone at the next F5 by one
// non-confirmation; a second F5 finds nothing more.
TEST(QuedaCartao, ADialUpRequestTheTillGaveUpOnIsUndoneAtTheNextStart)
{
    struct Caso
    {
        const char *descricao;
        const char *roteiro;
        bool pergunta; // the operator is asked whether to keep waiting, and says no
        bool libera;   // the manager goes on with the request once the till has left it
    };
    const Caso casos[] = {
        {"slower than the status wait", "CRT trava depois=aprova", false, true},
        {"silent for two minutes after its status", "CRT demora depois=aprova", true, true},
        {"approved, never answered", "CRT cala", true, false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.descricao);
        apoio::Caixa caixa;
        prepara(caixa);
        ImpressoraTeste impressora;
        GerenciadorTeste g(caminho(QStringLiteral("c:\\tef_dial\\")));
        g.roteiro({QString::fromLatin1(c.roteiro)});
        g.inicia();
        criageral();
        if (c.pergunta) caixa.roteiro.responde(false);
        // The operator's two minutes run fast only once the manager has given its status: on a
        // loaded machine, a status wait run that fast ends before the manager is scheduled at
        // all, and the till rightly takes the manager for one that never saw the request.
        defineaceleracao(c.pergunta ? 1 : 10);
        std::jthread acelera;
        if (c.pergunta) {
            acelera = std::jthread([&g](std::stop_token parar) {
                while (!parar.stop_requested()) {
                    if (QFile::exists(QDir(g.pasta).filePath(QStringLiteral("travado"))) ||
                        !g.razao().isEmpty()) {
                        defineaceleracao(100);
                        return;
                    }
                    QThread::msleep(5);
                }
            });
        }
        escolhegerenciador(0);
        pastagerenciador();
        tefdocumento = QStringLiteral("123");
        tefvalor = QStringLiteral("1000");
        tefmoeda = QStringLiteral("0");
        cartaotef();
        acelera = {};
        defineaceleracao(1);
        EXPECT_EQ(tefretorno, QStringLiteral("1"));
        EXPECT_EQ(caixa.roteiro.respostasPendentes(), 0);
        // the request recorded before it went, and kept
        EXPECT_EQ(linhas(QStringLiteral("select * from tef where tipodotef='TEFDISCADO PEDIDO' "
                                        "and gerenciadortef='TEFDISCADO'")),
                  1);
        if (c.libera) {
            ASSERT_TRUE(g.aguardatravado());
            g.libera();
        }
        QElapsedTimer relogio;
        relogio.start();
        while (g.razao() != QStringList{"000001 CRT APROVADA"} && relogio.elapsed() < 20000)
            QThread::msleep(50);
        ASSERT_EQ(g.razao(), QStringList{"000001 CRT APROVADA"});
        delete geral;
        geral = nullptr;
        for (int vez = 0; vez < 2; ++vez) {
            SCOPED_TRACE(vez);
            caixa.vendedor(1);
            caixa.respostas["Tfbalcora1"] = [&](QDialog &d) {
                caixa.roteiro.responde(true);
                static_cast<Tfbalcora1 &>(d).reject();
                return 0;
            };
            defineaceleracao(10);
            {
                auto f = apoio::abre();
                apoio::entra(*f);
                apoio::tecla(*f, Qt::Key_F5);
            }
            defineaceleracao(1);
            EXPECT_EQ(g.razao(), QStringList{"000001 CRT DESFEITA"});
            EXPECT_EQ(linhas(QStringLiteral("select * from tef")), 0);
            int ncn = 0;
            for (const QStringList &p : g.pedidos())
                ncn += p.value(0) == QLatin1String("000-000 = NCN");
            EXPECT_EQ(ncn, 1);
            delete geral;
            geral = nullptr;
        }
    }
}

namespace {

const char *variavelf11 = "BALCORA_QUEDA_F11";
const char *marcainstrucao = "INSTRUCAO ";

// The terminal's form as the operator meets a charge the customer does not pay: it starts,
// and the operator cancels it.
int deixapos(QDialog &d)
{
    auto &f = static_cast<Tfprocessatef &>(d);
    f.tempoTimer();
    if (!f.encerrado()) f.bcancelarClick();
    return f.result();
}

// The manager, for the password of F11.
int gerentef11(QDialog &d)
{
    return senhavalida::certa(d, 2);
}

// The tables F11 and the next start touch: the open sale, its payment lines and card rows, the
// flags, the audit lines of the items thrown away, what the platform holds. A sale number of
// none and of 0 both say that no sale is being recorded.
QStringList fotof11()
{
    const char *const tabelas[] = {"pdv", "formaspdv", "tef", "flags", "auditoria", "pendplat"};
    QStringList foto = apoioqueda::fotode(geral->conexao, tabelas);
    for (QString &l : foto)
        if (l.startsWith(QLatin1String("flags: "))) l.remove(QStringLiteral(" numerovenda=0"));
    return foto;
}

} // namespace

// The child: two items (46,40), a charge on the terminal the operator leaves unpaid, whose
// cancellation the service refuses and whose mark for the next start the database refuses
// twice (the sale holds it for the mark's retry); then F11, killed at the statement number
// given, counted from F11 (0: run to the end, printing every statement it ran).
TEST(QuedaCartao, F11Filho)
{
    const QString corte = cortedopai(variavelf11);
    if (corte.isEmpty()) GTEST_SKIP() << "runs only as the child of the kill test";
    const int vez = corte.toInt();
    MensageiroRoteiro roteiro;
    definerespostamodal([](QDialog &d) {
        if (d.inherits("Tfprocessatef")) return deixapos(d);
        if (d.inherits("Tfvalida")) return gerentef11(d);
        return 1;
    });
    defineaceleracao(10);
    login();
    auto tela = abretela();
    passa(*tela, "1");
    passa(*tela, "7890000010023");
    tecla(tela->tcodigo, Qt::Key_F5);
    for (const QString &texto : {QStringLiteral("7"), QStringLiteral("46,40")}) {
        tela->tcodigopagamento->selectAll();
        QTest::keyClicks(tela->tcodigopagamento, texto);
        QTest::keyClick(tela->tcodigopagamento, Qt::Key_Return);
        segue();
    }
    // without the charge held for its mark the run proves nothing: the parent sees no mark
    if (tela->maquininhasamarcar != QStringList{QStringLiteral("C1")}) std::abort();
    QStringList vistas;
    defineganchogravacao([&](const QString &sql) {
        vistas << QString(sql).replace(u'\n', u' ');
        if (vistas.size() == vez) esperanamarca(marca);
    });
    tecla(tela->tcodigopagamento, Qt::Key_F11);
    defineganchogravacao({});
    if (!tela->cancelouavendatoda) std::abort();
    for (const QString &sql : vistas)
        std::printf("%s%s\n", marcainstrucao, sql.toUtf8().constData());
    std::fflush(stdout);
    esperanamarca(marca);
}

// Killed at each statement of F11 over a sale holding a charge for its mark's retry: the next
// start (F5) cancels the charge on the terminal, once, whatever the cut; a sale it finds open
// again is thrown away with F11 as the operator would. Every table then stands as after the
// run that was never stopped, and the terminal holds no charge of it.
TEST(QuedaCartao, AChargeHeldForItsMarkIsCancelledOnceWhereverF11Dies)
{
    ServidorHttp servico;
    std::atomic<bool> recusacancelamento = true;
    std::atomic<int> cancelamentos = 0;
    std::atomic<int> estornos = 0;
    servico.responde("GET", "/", 200, "ok", "text/plain");
    servico.responde(
        "POST", "/Trotas/transacao", [&](const httplib::Request &req, httplib::Response &res) {
            const nlohmann::json corpo = nlohmann::json::parse(req.body, nullptr, false);
            const std::string rota = corpo.value("tiporota", "");
            std::string resposta =
                R"({"codmensagem":2,"mensagem":"ok","detalhe":{"comandaconsulta":"C1"}})";
            if (rota == "consultar")
                resposta = R"({"codmensagem":2,"mensagem":"ok","detalhe":{"status":"PROC_PAG"}})";
            else if (rota == "cancelar" && recusacancelamento)
                resposta = R"({"codmensagem":1,"mensagem":"cancelamento recusado"})";
            else if (rota == "cancelar")
                ++cancelamentos;
            else if (rota == "estornar")
                ++estornos;
            res.set_content(resposta, "application/json");
        });
    // the installation once; each run lays it down again
    QTemporaryDir preparada;
    {
        apoio::Caixa caixa;
        prepara(caixa);
        caixa.inst.escreve("servicos.ini", "[SERVICOS]\r\ntesteinternet=" + servico.url("/") +
                                               "\r\nurlapitef=" + servico.url() + "\r\n");
        // the mark refused twice, as the operator leaves the charge
        caixa.local(QStringLiteral(
            "create exception e_marca 'marca recusada';\ncreate generator g_marca;\n"
            "create trigger t_marca for tef before update as begin if (new.cancela = 'SIM') "
            "then if (gen_id(g_marca,1) <= 2) then exception e_marca; end"));
        caixa.inst.guarda(preparada.path());
    }
    const QString filtro = QStringLiteral("QuedaCartao.F11Filho");
    // The next start: F5's checks, then the sale screen, the sale thrown away again when it is
    // open again. The tables afterwards.
    const auto reinicia = [&](apoio::Caixa &caixa, bool &reaberta) {
        recusacancelamento = false;
        caixa.vendedor(2);
        for (const char *f : {"Tfgeranfce", "Tfpdv2"})
            caixa.respostas[f] = [](QDialog &) { return 1; };
        caixa.respostas["Tfprocessatef"] = rodapos;
        caixa.respostas["Tfbalcora1"] = [&](QDialog &d) {
            caixa.roteiro.responde(true);
            static_cast<Tfbalcora1 &>(d).reject();
            return 0;
        };
        defineaceleracao(10);
        auto f = apoio::abre();
        apoio::entra(*f);
        apoio::tecla(*f, Qt::Key_F5);
        {
            Tfbalcora1 tela;
            tela.corpadrao = QStringLiteral("PADRAO");
            tela.tvendedor = 1;
            tela.show();
            segue();
            reaberta = tela.nitem > 0;
            if (reaberta) {
                EXPECT_EQ(tela.totalapagar, m("46,40"));
                tecla(tela.tcodigo, Qt::Key_F11);
                EXPECT_TRUE(tela.cancelouavendatoda) << caixa.textos().join('|').toStdString();
            }
        }
        defineaceleracao(1);
        QStringList foto = fotof11();
        f.reset();
        delete geral;
        geral = nullptr;
        return foto;
    };
    QStringList esperado;
    QStringList instrucoes;
    {
        apoio::Caixa caixa(false);
        caixa.inst.restaura(preparada.path());
        recusacancelamento = true;
        const ProcessoFilho filho = matanamarca(variavelf11, QStringLiteral("0"), filtro, marca);
        ASSERT_TRUE(filho.marcou) << filho.impresso.toStdString();
        for (const QByteArray &linha : filho.impresso.split('\n'))
            if (linha.startsWith(marcainstrucao))
                instrucoes << QString::fromUtf8(linha.mid(qsizetype(strlen(marcainstrucao))));
        ASSERT_FALSE(instrucoes.isEmpty()) << filho.impresso.toStdString();
        // the charge marked first, before anything of the sale goes
        ASSERT_TRUE(instrucoes[0].startsWith(QLatin1String("update tef set cancela=")))
            << instrucoes.join(u'\n').toStdString();
        bool reaberta = true;
        esperado = reinicia(caixa, reaberta);
        EXPECT_FALSE(reaberta);
        ASSERT_EQ(cancelamentos.load(), 1);
        ASSERT_TRUE(esperado.filter(QRegularExpression("^(tef|pdv|formaspdv): ")).isEmpty())
            << esperado.join('\n').toStdString();
    }
    int reabertas = 0;
    for (qsizetype vez = 1; vez <= instrucoes.size(); ++vez) {
        SCOPED_TRACE("killed at " + std::to_string(vez) + ": " +
                     instrucoes[vez - 1].left(120).toStdString());
        apoio::Caixa caixa(false);
        caixa.inst.restaura(preparada.path());
        recusacancelamento = true;
        cancelamentos = 0;
        const ProcessoFilho filho =
            matanamarca(variavelf11, QString::number(vez), filtro, marca);
        ASSERT_TRUE(filho.morto()) << filho.impresso.toStdString();
        bool reaberta = false;
        EXPECT_EQ(apoioqueda::diferencas(esperado, reinicia(caixa, reaberta)), "");
        EXPECT_EQ(cancelamentos.load(), 1);
        reabertas += reaberta;
        if (HasFailure()) return;
    }
    EXPECT_EQ(estornos.load(), 0);
    // the cuts fell both before the sale went and after
    EXPECT_GT(reabertas, 0);
    EXPECT_LT(reabertas, instrucoes.size());
}
