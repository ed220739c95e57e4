// The POS-terminal form against the TEF web service on loopback: a charge polled until it is
// paid or rejected, the operator's cancel, a service that fails, answers garbage or answers
// late, and the undoing of the charges left pending in tef.
#include "apoiotef.h"
#include "core/dataset.h"
#include "core/flags.h"
#include "core/gravacao.h"
#include "core/modal.h"
#include "platform/cipher/evcriptografa.h"
#include "testsupport/prazoteste.h"
#include "testsupport/servidorhttp.h"
#include "uprocessatef.h"

#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <deque>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>

using namespace apoiotef;
using Json = nlohmann::json;

namespace {

// The TEF service and its four routes: "gerar" names the charge C1 (held while `segura` is on),
// "consultar" answers, for a charge it made, the next status of its queue (the last one again
// when the queue is empty) and, for any other, that the terminal does not know it;
// "estornar" and "cancelar" accept. Every body and the deciphered token are kept. A reply text
// starting with "!" goes out as it is.
class ServicoTef
{
public:
    ServicoTef()
    {
        cifra.setChave(geral->cripto.chave());
        geral->urlapitef = srv.url(QStringLiteral("/"));
        srv.responde("POST", "/transacao", [this](const httplib::Request &req, httplib::Response &res) {
            std::unique_lock trava(m);
            const Json corpo = Json::parse(req.body, nullptr, false);
            corpos.push_back(corpo);
            tokens.push_back(
                cifra.CriptoHexToText(QString::fromStdString(req.get_header_value("token"))));
            const std::string rota = corpo.value("tiporota", "");
            trava.unlock();
            if (mudo) srv.espera(60000);
            while (rota == "gerar" && segura)
                srv.espera(10);
            trava.lock();
            std::string resposta;
            if (rota == "gerar") {
                resposta = gerar;
            } else if (rota == "cancelar") {
                resposta = cancelar;
            } else if (rota == "consultar" &&
                       !conhecidas.count(corpo.value("comandaconsulta", ""))) {
                resposta =
                    R"({"codmensagem":3,"mensagem":"400 - pedido não encontrado na maquininha","detalhe":{}})";
            } else if (rota == "consultar") {
                if (!status.empty()) {
                    ultimo = status.front();
                    status.pop_front();
                }
                resposta = ultimo.rfind('!', 0) == 0
                               ? ultimo.substr(1)
                               : R"({"codmensagem":2,"mensagem":"ok","detalhe":{"status":")" +
                                     ultimo + R"("}})";
            } else {
                resposta =
                    R"({"codmensagem":2,"mensagem":"aceito","detalhe":{"comandaconsulta":"C1"}})";
            }
            if (resposta.rfind('!', 0) == 0) resposta = resposta.substr(1);
            res.set_content(resposta, "application/json");
        });
    }
    // A request held is let go before the server stops.
    ~ServicoTef() { segura = false; }
    std::vector<std::string> rotas()
    {
        std::lock_guard trava(m);
        std::vector<std::string> r;
        for (const Json &c : corpos)
            r.push_back(c.value("tiporota", "?"));
        return r;
    }
    // Every request named the charge by its id only: none asked for anything else.
    bool sovalidas()
    {
        std::lock_guard trava(m);
        for (const Json &c : corpos)
            if (c.contains("referencia") || (c.value("tiporota", "") != "gerar" &&
                                             !conhecidas.count(c.value("comandaconsulta", ""))))
                return false;
        return true;
    }

    ServidorHttp srv;
    TEvCriptografa cifra;
    std::mutex m;
    std::string gerar = R"({"codmensagem":2,"mensagem":"ok","detalhe":{"comandaconsulta":"C1"}})";
    std::string cancelar =
        R"({"codmensagem":2,"mensagem":"aceito","detalhe":{"comandaconsulta":"C1"}})";
    std::deque<std::string> status;
    std::string ultimo = "PROC_PAG";
    std::set<std::string> conhecidas = {"C1"}; // the charges the service made
    std::atomic<bool> segura = false;          // holds "gerar" until let go
    std::atomic<bool> mudo = false;            // takes every request and holds it
    std::vector<Json> corpos;
    std::vector<QString> tokens;
};

int conta(const QString &sql)
{
    Dataset d(&geral->conexao);
    d.open(sql);
    return d.field(0).asInteger();
}

// The form as the modal loop would run it: its start, then its polls until it closes; `antes`
// runs before each poll (the operator's cancel, a look at the tables).
void roda(Tfprocessatef &f, const std::function<void(Tfprocessatef &, int)> &antes = {})
{
    definerespostamodal([&](QDialog &d) {
        auto &form = static_cast<Tfprocessatef &>(d);
        form.tempoTimer();
        for (int poll = 0; !form.encerrado() && poll < 30; ++poll) {
            if (antes) antes(form, poll);
            if (!form.encerrado()) form.tempoconsultaTimer();
        }
        return form.result();
    });
    mostramodal(f);
    definerespostamodal({});
}

void pagamento(Tfprocessatef &f, const char *valor = "10")
{
    f.ativatempo = true;
    f.tipotef = QStringLiteral("POS CONTROLE");
    f.tvalor = Money::fromText(QString::fromLatin1(valor));
    f.idpagamento = QStringLiteral("1");
    f.idcobranca = QStringLiteral("77");
    f.cpf = QStringLiteral("12345678909");
    f.nome = QStringLiteral("MARIA");
}

// The title the last form run by pendentes closed on.
std::string ultimotitulo;

// verificatefpendente with each reversal's form run as its timers would run it; `antes` runs
// before each poll of the form numbered (from 1).
bool pendentes(bool guarda = true,
               const std::function<void(Tfprocessatef &, int forma)> &antes = {},
               int *formas = nullptr)
{
    int n = 0;
    definerespostamodal([&](QDialog &d) {
        auto &form = static_cast<Tfprocessatef &>(d);
        ++n;
        form.tempoTimer();
        for (int poll = 0; !form.encerrado() && poll < 5; ++poll) {
            if (antes) antes(form, n);
            if (!form.encerrado()) form.tempoconsultaTimer();
        }
        ultimotitulo = s(form.titulo->text());
        return form.result();
    });
    const bool resolvidas = verificatefpendente(guarda);
    definerespostamodal({});
    if (formas) *formas = n;
    return resolvidas;
}

} // namespace

TEST(ProcessaTef, AChargePaidOnTheTerminalIsRecordedAsSoonAsTheServiceNamesIt)
{
    // The clock only ten times faster: the outcome's second on screen lasts 100 ms, time for the
    // screen's loop to run even on a loaded machine (at a hundred it could be over before it ran).
    Loja loja(10);
    ServicoTef servico;
    servico.status = {"PROC_PAG", "EST", "CNC"};
    geral->tefconcluido = false;
    Tfprocessatef f;
    pagamento(f, "10,5");
    int semvalor = -1;
    // The outcome shows a moment before the form closes, on a screen that keeps running: the
    // operator's Esc meanwhile asks nothing.
    int vezesnatela = 0;
    QTimer olha;
    olha.setInterval(5);
    QObject::connect(&olha, &QTimer::timeout, [&] {
        if (f.titulo->text() != QLatin1String("Pagamento recebido") || f.encerrado()) return;
        if (++vezesnatela == 1) QTest::keyClick(&f, Qt::Key_Escape);
    });
    olha.start();
    roda(f, [&](Tfprocessatef &, int poll) {
        if (poll == 0)
            semvalor = conta("select count(*) from tef where texto='C1' and valor is null and "
                             "tipodotef='POS CONTROLE'");
    });
    olha.stop();
    EXPECT_EQ(semvalor, 1);
    EXPECT_GT(vezesnatela, 0);
    EXPECT_TRUE(loja.roteiro.textos().empty());
    EXPECT_TRUE(geral->tefconcluido);
    EXPECT_EQ(s(geral->nomedotef), "POS CONTROLE");
    EXPECT_EQ(s(geral->comandahdid), "C1");
    EXPECT_EQ(s(f.titulo->text()), "Pagamento recebido");
    Dataset d(&geral->conexao);
    d.open(QStringLiteral("select tipodotef,texto,valor,tipocartao,codloja from tef"));
    ASSERT_EQ(d.recordCount(), 1);
    EXPECT_EQ(s(d.fieldByName("tipocartao").asString()), "CRÉDITO");
    EXPECT_EQ(d.fieldByName("valor").asMoney(), Money::fromText("10,5"));
    EXPECT_EQ(d.fieldByName("codloja").asInteger(), 1);

    EXPECT_EQ(servico.rotas(),
              (std::vector<std::string>{"gerar", "consultar", "consultar", "consultar"}));
    EXPECT_EQ(
        servico.corpos[0].dump(),
        R"({"cnpj":"11.222.333/0001-81","cpfcpj":"12345678909","idcobranca":"77","idpagamento":"1","nome":"MARIA","nometef":"POS CONTROLE","tiporota":"gerar","valor":"10.5"})");
    EXPECT_EQ(servico.corpos[1]["comandaconsulta"], "C1");
    for (const QString &t : servico.tokens)
        EXPECT_EQ(s(t), "#11222333000181#");
}

TEST(ProcessaTef, ARejectedChargeLeavesNoRowAndAZeroAmountWritesNone)
{
    {
        Loja loja(100);
        ServicoTef servico;
        servico.status = {"PROC_PAG", "REJ_PAG"};
        geral->tefconcluido = true;
        Tfprocessatef f;
        pagamento(f);
        roda(f);
        EXPECT_FALSE(geral->tefconcluido);
        EXPECT_EQ(s(f.titulo->text()), "Pagamento rejeitado");
        EXPECT_EQ(conta("select count(*) from tef"), 0);
    }
    {
        Loja loja(100);
        ServicoTef servico;
        servico.status = {"CNC"};
        Tfprocessatef f;
        pagamento(f, "0");
        roda(f);
        EXPECT_TRUE(geral->tefconcluido);
        EXPECT_EQ(conta("select count(*) from tef"), 0);
    }
}

TEST(ProcessaTef, TheOperatorsCancelTakesAChargeAlreadyPaidAsPaid)
{
    struct Caso
    {
        const char *statusnocancelamento;
        bool pago;
        std::vector<std::string> rotas;
    };
    const Caso casos[] = {
        {"CNC", true, {"gerar", "consultar", "consultar"}},
        {"PROC_PAG", false, {"gerar", "consultar", "consultar", "cancelar"}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.statusnocancelamento);
        Loja loja(100);
        ServicoTef servico;
        servico.status = {"PROC_PAG", c.statusnocancelamento};
        geral->tefconcluido = false;
        Tfprocessatef f;
        pagamento(f);
        roda(f, [](Tfprocessatef &form, int poll) {
            if (poll == 1) form.bcancelarClick();
        });
        EXPECT_EQ(geral->tefconcluido, c.pago);
        EXPECT_EQ(servico.rotas(), c.rotas);
        EXPECT_EQ(conta("select count(*) from tef where texto='C1' and valor=10"), c.pago ? 1 : 0);
        EXPECT_EQ(conta("select count(*) from tef"), c.pago ? 1 : 0);
    }
}

// Esc before the form asked for its charge: the charge id at hand is the last sale's, paid,
// which must neither be cancelled nor taken as this payment.
TEST(ProcessaTef, ACancelBeforeTheRequestWentAsksTheServiceNothing)
{
    Loja loja(100);
    ServicoTef servico;
    servico.status = {"CNC"};
    geral->comandahdid = QStringLiteral("C1");
    geral->tefconcluido = false;
    Tfprocessatef f;
    pagamento(f);
    definerespostamodal([](QDialog &d) {
        auto &form = static_cast<Tfprocessatef &>(d);
        form.bcancelarClick();
        return form.result();
    });
    mostramodal(f);
    definerespostamodal({});
    EXPECT_TRUE(f.encerrado());
    EXPECT_FALSE(geral->tefconcluido);
    EXPECT_TRUE(servico.corpos.empty());
    EXPECT_EQ(conta("select count(*) from tef"), 0);
}

TEST(ProcessaTef, ACancelTheServiceRefusesOrCannotTakeClosesTheFormAndTheChargeWaitsForTheStart)
{
    enum class Servico { Recusa, Fora, Mudo };
    struct Caso
    {
        const char *nome;
        Servico servico; // once the charge is on the terminal
        const char *erro;
    };
    const Caso casos[] = {
        {"recusa", Servico::Recusa, "Pedido em andamento na maquininha"},
        {"fora do ar", Servico::Fora, ""},
        {"mudo", Servico::Mudo, ""},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        Loja loja(100);
        ServicoTef servico;
        servico.status = {"PROC_PAG"};
        servico.cancelar =
            R"(!{"codmensagem":3,"mensagem":"Pedido em andamento na maquininha","detalhe":{}})";
        const QString url = geral->urlapitef;
        geral->tefconcluido = false;
        Tfprocessatef f;
        pagamento(f);
        roda(f, [&](Tfprocessatef &form, int poll) {
            if (poll != 1) return;
            if (c.servico == Servico::Fora)
                geral->urlapitef =
                    QStringLiteral("http://127.0.0.1:%1/").arg(ServidorHttp::portaFechada());
            servico.mudo = c.servico == Servico::Mudo;
            form.bcancelarClick();
        });
        geral->urlapitef = url;
        servico.mudo = false;
        EXPECT_TRUE(f.encerrado());
        EXPECT_EQ(f.result(), int(QDialog::Rejected));
        EXPECT_FALSE(geral->tefconcluido);
        ASSERT_FALSE(loja.roteiro.textos().empty());
        if (*c.erro) {
            EXPECT_EQ(s(loja.roteiro.textos().back()), c.erro);
        }
        // the charge keeps its row, which the sale's close leaves for the next start
        EXPECT_EQ(conta("select count(*) from tef where texto='C1' and cancela='SIM'"), 1);
        ASSERT_TRUE(gravabanco(apagacartoesdavenda()));
        EXPECT_EQ(conta("select count(*) from tef"), 1);
        // which cancels the charge, still unpaid, once
        servico.cancelar =
            R"({"codmensagem":2,"mensagem":"aceito","detalhe":{"comandaconsulta":"C1"}})";
        const size_t antes = servico.corpos.size();
        EXPECT_TRUE(pendentes());
        EXPECT_EQ(conta("select count(*) from tef"), 0);
        const std::vector<std::string> rotas = servico.rotas();
        EXPECT_EQ(std::vector<std::string>(rotas.begin() + long(antes), rotas.end()),
                  (std::vector<std::string>{"consultar", "cancelar"}));
    }
}

TEST(ProcessaTef, AServiceThatFailsTheStartClosesTheFormUnpaidWithItsReason)
{
    struct Caso
    {
        const char *gerar;
        const char *erro; // the start of the error shown
        int pedidos;      // the request's row kept for the next start: no clear refusal
    };
    const Caso casos[] = {
        // accepted, but no charge named
        {R"({"codmensagem":2,"mensagem":"ok","detalhe":{}})", "ok", 1},
        {R"({"codmensagem":3,"mensagem":"Maquininha desligada","detalhe":{}})",
         "Maquininha desligada", 0},
        {"nada disso", "Erro: resposta inválida do servidor.", 1},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.gerar);
        Loja loja(100);
        ServicoTef servico;
        servico.gerar = std::string("!") + c.gerar;
        geral->tefconcluido = true;
        Tfprocessatef f;
        pagamento(f);
        roda(f);
        EXPECT_FALSE(geral->tefconcluido);
        EXPECT_TRUE(f.encerrado());
        EXPECT_EQ(s(f.titulo->text()), "Erro ao processar TEF");
        ASSERT_FALSE(loja.roteiro.textos().empty());
        EXPECT_TRUE(loja.roteiro.textos()[0].startsWith(QString::fromUtf8(c.erro)))
            << s(loja.roteiro.textos()[0]);
        EXPECT_EQ(conta("select count(*) from tef"), c.pedidos);
        EXPECT_EQ(conta("select count(*) from tef where tipodotef='POS CONTROLE PEDIDO' and "
                        "valor=10 and nsu<>''"),
                  c.pedidos);
    }
}

// A pending charge is undone as the terminal holds it: cancelled while unpaid, reversed once
// paid, forgotten when the service shows nothing left on the terminal; its row goes once it is.
TEST(ProcessaTef, APendingChargeIsCancelledWhileUnpaidAndReversedOncePaid)
{
    struct Caso
    {
        std::vector<std::string> status; // the service's answers to the form's queries
        std::vector<std::string> rotas;
        const char *titulo;
        bool semsaida = false; // the exit panel was hidden while the terminal worked on it
    };
    const Caso casos[] = {
        {{"PROC_PAG"}, {"consultar", "cancelar"}, "Cobrança cancelada na maquininha"},
        {{"CNC", "PROC_PAG", "EST"},
         {"consultar", "estornar", "consultar", "consultar"},
         "Estorno efetuado com sucesso",
         true},
        {{"REJ_PAG"}, {"consultar"}, "Registro de estorno apagado"},
        {{"EST"}, {"consultar"}, "Registro de estorno apagado"},
        {{R"(!{"codmensagem":3,"mensagem":"400 - pedido não encontrado na maquininha","detalhe":{}})"},
         {"consultar"},
         "Registro de estorno apagado"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.titulo + std::string(" ") + c.status[0]);
        Loja loja(100);
        ServicoTef servico;
        servico.status = {c.status.begin(), c.status.end()};
        ASSERT_TRUE(gravabanco(QStringLiteral(
            "insert into tef(codloja,tipodotef,texto,valor,tipocartao) values(1,'POS CONTROLE',"
            "'C1',5,'DÉBITO')")));
        bool semsaida = false;
        EXPECT_TRUE(pendentes(
            true, [&](Tfprocessatef &f, int) { semsaida = semsaida || f.pnl_sai->isHidden(); }));
        EXPECT_EQ(semsaida, c.semsaida);
        EXPECT_EQ(servico.rotas(), c.rotas);
        EXPECT_TRUE(servico.sovalidas());
        EXPECT_EQ(conta("select count(*) from tef"), 0);
        EXPECT_EQ(loja.roteiro.textos().at(0),
                  "A última operação tef não foi finalizada, vou estornar a transação nº 1/1");
        EXPECT_EQ(ultimotitulo, c.titulo);
        // nothing left for the next start
        const size_t antes = servico.corpos.size();
        EXPECT_TRUE(pendentes());
        EXPECT_EQ(servico.corpos.size(), antes);
    }
}

// The start tries each pending charge once: one the service cannot undo now is told, marked so
// that the sale screen leaves it, and the next start tries it again.
TEST(ProcessaTef, AChargeTheServiceCannotUndoNowIsKeptForTheNextStartWithoutAsking)
{
    Loja loja(100);
    ServicoTef servico;
    servico.conhecidas = {"C1", "C2"};
    // the first charge was rejected on the terminal; the second is on it, and its cancel is refused
    servico.status = {"REJ_PAG", "PROC_PAG"};
    servico.cancelar =
        R"(!{"codmensagem":3,"mensagem":"Pedido em andamento na maquininha","detalhe":{}})";
    for (const char *comanda : {"C1", "C2"})
        ASSERT_TRUE(gravabanco(
            QStringLiteral("insert into tef(codloja,tipodotef,texto,valor,tipocartao) values(1,"
                           "'POS CONTROLE','%1',12,'DÉBITO')")
                .arg(QLatin1String(comanda))));
    int formas = 0;
    EXPECT_FALSE(pendentes(true, {}, &formas));
    EXPECT_EQ(formas, 2);
    EXPECT_EQ(servico.rotas(), (std::vector<std::string>{"consultar", "consultar", "cancelar"}));
    EXPECT_EQ(conta("select count(*) from tef where texto='C1'"), 0);
    EXPECT_EQ(conta("select count(*) from tef where texto='C2' and cancela='SIM'"), 1);
    ASSERT_TRUE(gravabanco(apagacartoesdavenda()));
    EXPECT_EQ(conta("select count(*) from tef"), 1);
    EXPECT_EQ(loja.roteiro.textos(),
              (std::vector<QString>{
                  "A última operação tef não foi finalizada, vou estornar a transação nº 1/2",
                  "A última operação tef não foi finalizada, vou estornar a transação nº 2/2",
                  "Pedido em andamento na maquininha",
                  "A TRANSAÇÃO DA MAQUININHA NÃO FOI ESTORNADA AGORA: ELA FICA PENDENTE E SERÁ "
                  "TENTADA NOVAMENTE NO PRÓXIMO F5 E NO FECHAMENTO DO CAIXA"}));
    // the next start cancels it
    servico.cancelar =
        R"({"codmensagem":2,"mensagem":"aceito","detalhe":{"comandaconsulta":"C2"}})";
    EXPECT_TRUE(pendentes());
    EXPECT_EQ(conta("select count(*) from tef"), 0);
    EXPECT_EQ(servico.rotas().back(), "cancelar");
}

// The service makes the charge after the operator was let go at the limit: the request goes on
// beside the screen, its late answer names the charge in the request's row, and the next start
// cancels it once; no request ever names the charge but by its id. While the request is still
// on its way the start leaves its row alone.
TEST(ProcessaTef, AChargeMadeAfterTheLimitIsCancelledOnceAtTheNextStart)
{
    Loja loja(100);
    ServicoTef servico;
    servico.segura = true;
    geral->tefconcluido = true;
    {
        Tfprocessatef f;
        pagamento(f, "46,40");
        roda(f);
        EXPECT_FALSE(geral->tefconcluido);
        EXPECT_EQ(s(f.titulo->text()), "Erro ao processar TEF");
    }
    EXPECT_EQ(loja.roteiro.textos().back(), "O serviço da maquininha não respondeu a tempo");
    const QString pedido = QStringLiteral("select count(*) from tef where tipodotef='POS CONTROLE "
                                          "PEDIDO' and valor=46.4");
    EXPECT_EQ(conta(pedido), 1);
    // still on its way: told and kept, nothing asked
    EXPECT_FALSE(pendentes());
    EXPECT_EQ(loja.roteiro.textos().back(),
              "O PEDIDO DE R$ 46,40 À MAQUININHA AINDA AGUARDA A RESPOSTA DO SERVIÇO: ELE FICA "
              "PENDENTE E SERÁ CANCELADO NO PRÓXIMO F5 OU NO FECHAMENTO DO CAIXA");
    EXPECT_EQ(conta(pedido), 1);
    EXPECT_EQ(servico.rotas(), std::vector<std::string>{"gerar"});

    servico.segura = false;
    EXPECT_TRUE(QTest::qWaitFor(
        [] {
            return conta("select count(*) from tef where tipodotef='POS CONTROLE' and "
                         "texto='C1' and cancela='SIM'") == 1;
        },
        int(comfolga(5000))));
    EXPECT_EQ(conta("select count(*) from tef"), 1);
    // kept through the sale screens, and none of their payments
    ASSERT_TRUE(gravabanco(apagacartoesdavenda()));
    EXPECT_EQ(conta("select count(*) from tef where " + tefdavenda()), 0);
    EXPECT_EQ(conta("select count(*) from tef"), 1);

    servico.status = {"PROC_PAG"};
    EXPECT_TRUE(pendentes());
    EXPECT_EQ(servico.rotas(), (std::vector<std::string>{"gerar", "consultar", "cancelar"}));
    EXPECT_TRUE(servico.sovalidas());
    EXPECT_EQ(conta("select count(*) from tef"), 0);
    EXPECT_TRUE(pendentes());
    EXPECT_EQ(servico.rotas().size(), 3u);
}

// The till stopped while a charge request had no answer: the service cannot be asked about it,
// so the row goes only once the operator confirms the terminal shows no such charge, with an
// audit line of who did; without it the row stays for the next start.
TEST(ProcessaTef, ARequestWithoutAnAnswerIsClearedOnlyOnTheOperatorsWord)
{
    for (const bool confirma : {true, false}) {
        SCOPED_TRACE(confirma);
        Loja loja(100);
        ServicoTef servico;
        geral->usua = QStringLiteral("G");
        ASSERT_TRUE(gravabanco(QStringLiteral(
            "insert into tef(codloja,tipodotef,data,hora,tipocartao,texto,nsu,valor) "
            "values(1,'POS CONTROLE PEDIDO','2025-03-04','10:31:07','CRÉDITO','','R1',46.4)")));
        loja.roteiro.responde(confirma);
        int formas = 0;
        EXPECT_EQ(pendentes(true, {}, &formas), confirma);
        EXPECT_EQ(formas, 0);
        EXPECT_TRUE(servico.corpos.empty());
        std::vector<QString> textos = {
            "A última operação tef não foi finalizada, vou estornar a transação nº 1/1",
            "O PEDIDO DE R$ 46,40 ENVIADO À MAQUININHA EM 04/03/2025 ÀS 10:31 FICOU SEM RESPOSTA "
            "E NÃO PODE SER CONSULTADO NO SERVIÇO.\rA MAQUININHA PODE TER ESSA COBRANÇA: SE TIVER, "
            "CANCELE-A NA PRÓPRIA MAQUININHA",
            "CONFIRMA QUE A MAQUININHA NÃO TEM NENHUMA COBRANÇA DE R$ 46,40 EM ABERTO? "};
        if (!confirma)
            textos.push_back("O PEDIDO FICA PENDENTE E SERÁ VERIFICADO NOVAMENTE NO PRÓXIMO F5 E "
                             "NO FECHAMENTO DO CAIXA");
        EXPECT_EQ(loja.roteiro.textos(), textos);
        EXPECT_EQ(conta("select count(*) from tef"), confirma ? 0 : 1);
        Dataset auditoria(&geral->conexao);
        auditoria.open(QStringLiteral("select usuario,historico from auditoria"));
        ASSERT_EQ(auditoria.recordCount(), confirma ? 1 : 0);
        if (confirma) {
            EXPECT_EQ(s(auditoria.fieldByName("usuario").asString()), "G");
            EXPECT_EQ(s(auditoria.fieldByName("historico").asString()),
                      "USUÁRIO: G - CONFIRMOU QUE A MAQUININHA NÃO TEM A COBRANÇA DE R$ 46,40 DO "
                      "PEDIDO R1 EM 04/03/2025 ÀS 10:31 QUE FICOU SEM RESPOSTA");
        }
    }
}

// A service that holds the request: the form keeps painting and counts the seconds in its
// status line while it waits, and Esc, after the question, leaves it while the service still
// holds the request; the request's row stays, the request on its way.
TEST(ProcessaTef, WhileTheServiceHoldsARequestTheFormCountsAndEscLeaves)
{
    Loja loja(100);
    ServicoTef servico;
    servico.segura = true;
    geral->tefconcluido = true;
    Tfprocessatef f;
    pagamento(f);
    QStringList vistos;
    bool saiu = false;
    QTimer olha;
    olha.setInterval(5);
    QObject::connect(&olha, &QTimer::timeout, [&] {
        const QString t = f.mensagem2->text();
        if (!t.isEmpty() && !vistos.contains(t)) vistos << t;
        // the seconds moved on: the operator gives up
        if (vistos.size() == 3 && !saiu) {
            saiu = true;
            QTest::keyClick(&f, Qt::Key_Escape);
        }
    });
    loja.roteiro.responde(true);
    definerespostamodal([&](QDialog &d) {
        olha.start();
        static_cast<Tfprocessatef &>(d).tempoTimer();
        olha.stop();
        return d.result();
    });
    mostramodal(f);
    definerespostamodal({});
    // from 0 s on, the seconds only grow
    ASSERT_GE(vistos.size(), 3);
    EXPECT_EQ(s(vistos[0]), "Aguardando o serviço da maquininha... 0 s");
    for (qsizetype i = 1; i < vistos.size(); ++i)
        EXPECT_GT(vistos[i].section(' ', -2, -2).toInt(),
                  vistos[i - 1].section(' ', -2, -2).toInt())
            << s(vistos[i]);
    EXPECT_TRUE(f.encerrado());
    EXPECT_FALSE(geral->tefconcluido);
    // the operator who left is told nothing more
    EXPECT_EQ(
        loja.roteiro.textos(),
        std::vector<QString>{"Tem certeza que deseja cancelar a operação com a maquininha ? "});
    EXPECT_EQ(conta("select count(*) from tef where tipodotef='POS CONTROLE PEDIDO'"), 1);
    // the request goes on, however late it reaches the service
    EXPECT_TRUE(QTest::qWaitFor([&] { return !servico.rotas().empty(); }, int(comfolga(5000))));
    EXPECT_EQ(servico.rotas(), std::vector<std::string>{"gerar"});
}

// The service goes silent while the form polls a charge on the terminal: Esc, after the
// question, leaves at once, asking the service nothing more; the charge's row is kept for the
// next start. At the wall's pace, where the service's own limit is 30 s.
TEST(ProcessaTef, EscWhileTheServiceIsSilentLeavesAtOnceAndKeepsTheCharge)
{
    Loja loja(1);
    ServicoTef servico;
    servico.status = {"PROC_PAG"};
    geral->tefconcluido = false;
    Tfprocessatef f;
    pagamento(f);
    QElapsedTimer saida;
    QTimer olha;
    olha.setInterval(5);
    QObject::connect(&olha, &QTimer::timeout, [&] {
        if (saida.isValid() ||
            f.mensagem2->text() != QStringLiteral("Aguardando o serviço da maquininha... 1 s"))
            return;
        saida.start();
        QTest::keyClick(&f, Qt::Key_Escape);
    });
    loja.roteiro.responde(true);
    definerespostamodal([&](QDialog &d) {
        auto &form = static_cast<Tfprocessatef &>(d);
        form.tempoTimer();
        form.tempoconsultaTimer();
        servico.mudo = true;
        olha.start();
        form.tempoconsultaTimer();
        olha.stop();
        return form.result();
    });
    mostramodal(f);
    definerespostamodal({});
    ASSERT_TRUE(saida.isValid());
    EXPECT_TRUE(f.encerrado());
    EXPECT_LT(saida.elapsed(), comfolga(1000));
    EXPECT_FALSE(geral->tefconcluido);
    EXPECT_TRUE(QTest::qWaitFor([&] { return servico.rotas().size() >= 3; }, int(comfolga(1000))));
    EXPECT_EQ(servico.rotas(), (std::vector<std::string>{"gerar", "consultar", "consultar"}));
    EXPECT_EQ(
        loja.roteiro.textos(),
        std::vector<QString>{"Tem certeza que deseja cancelar a operação com a maquininha ? "});
    EXPECT_EQ(conta("select count(*) from tef where texto='C1' and cancela='SIM'"), 1);
}
