// The POS-terminal form against the TEF web service on loopback: a charge polled until it is
// paid or rejected, the operator's cancel, a service that fails or answers garbage, and the
// reversal of the charges an interrupted sale left in tef.
#include "apoiotef.h"
#include "core/dataset.h"
#include "core/flags.h"
#include "core/gravacao.h"
#include "core/modal.h"
#include "platform/cipher/evcriptografa.h"
#include "testsupport/servidorhttp.h"
#include "uprocessatef.h"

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

// The TEF service: "gerar" names the charge C1 (and keeps the request's reference as made,
// unless `cria` is off; `demora` ms late), "consultar" answers the next status of its queue (the
// last one again when the queue is empty), or by a reference C1 and its status when that
// request made it, "estornar" and "cancelar" accept. Every body and the deciphered token are
// kept. A reply text starting with "!" goes out as it is.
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
            if (mudo) {
                trava.unlock();
                srv.espera(60000);
                trava.lock();
            }
            std::string resposta;
            if (rota == "gerar") {
                if (cria) feitas.insert(corpo.value("referencia", ""));
                resposta = gerar;
                if (demora > 0) {
                    trava.unlock();
                    srv.espera(demora);
                    trava.lock();
                }
            } else if (rota == "consultar" && corpo.contains("referencia")) {
                resposta =
                    feitas.count(corpo.value("referencia", ""))
                        ? R"({"codmensagem":2,"mensagem":"ok","detalhe":{"comandaconsulta":"C1","status":")" +
                              ultimo + R"("}})"
                        : R"({"codmensagem":3,"mensagem":"400 - Pedido não encontrado","detalhe":{}})";
            } else if (rota == "cancelar") {
                resposta = cancelar;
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
    std::vector<std::string> rotas()
    {
        std::lock_guard trava(m);
        std::vector<std::string> r;
        for (const Json &c : corpos)
            r.push_back(c.value("tiporota", "?"));
        return r;
    }

    ServidorHttp srv;
    TEvCriptografa cifra;
    std::mutex m;
    std::string gerar = R"({"codmensagem":2,"mensagem":"ok","detalhe":{"comandaconsulta":"C1"}})";
    std::string cancelar =
        R"({"codmensagem":2,"mensagem":"aceito","detalhe":{"comandaconsulta":"C1"}})";
    std::deque<std::string> status;
    std::string ultimo = "PROC_PAG";
    bool cria = true;
    int demora = 0;
    std::atomic<bool> mudo = false; // takes every request and holds it
    std::set<std::string> feitas;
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

} // namespace

TEST(ProcessaTef, AChargePaidOnTheTerminalIsRecordedAsSoonAsTheServiceNamesIt)
{
    Loja loja(100);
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
    const Json &gerar = servico.corpos[0];
    EXPECT_EQ(
        gerar.dump(),
        R"({"cnpj":"11.222.333/0001-81","cpfcpj":"12345678909","idcobranca":"77","idpagamento":"1","nome":"MARIA","nometef":"POS CONTROLE","referencia":")" +
            gerar.value("referencia", "") + R"(","tiporota":"gerar","valor":"10.5"})");
    EXPECT_FALSE(gerar.value("referencia", "").empty());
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
        // which reverses it
        servico.status = {"EST"};
        definerespostamodal([](QDialog &d) {
            auto &form = static_cast<Tfprocessatef &>(d);
            form.tempoTimer();
            for (int poll = 0; !form.encerrado() && poll < 5; ++poll)
                form.tempoconsultaTimer();
            return form.result();
        });
        EXPECT_TRUE(verificatefpendente());
        definerespostamodal({});
        EXPECT_EQ(conta("select count(*) from tef"), 0);
        EXPECT_EQ(servico.rotas().back(), "consultar");
        EXPECT_EQ(servico.corpos[servico.corpos.size() - 2]["tiporota"], "estornar");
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
        EXPECT_EQ(
            conta("select count(*) from tef where tipodotef='POS CONTROLE PEDIDO' and "
                  "nsu=" +
                  QString::fromStdString(Json(servico.corpos[0].value("referencia", "")).dump())
                      .replace('"', '\'')),
            c.pedidos);
    }
}

TEST(ProcessaTef, PendingChargesAreReversedOneByOneAndTheOperatorMayStop)
{
    Loja loja(100);
    ServicoTef servico;
    ASSERT_TRUE(gravabanco(QStringLiteral(
        "insert into tef(codloja,tipodotef,texto,valor,tipocartao) values(1,'POS CONTROLE','C7',"
        "12,'DÉBITO')")));
    ASSERT_TRUE(gravabanco(QStringLiteral("insert into tef(codloja,tipodotef,texto,tipocartao) "
                                          "values(1,'POS CONTROLE','C8','PIX')")));
    servico.status = {"PROC_PAG", "EST", "PROC_PAG"};
    int formas = 0;
    definerespostamodal([&](QDialog &d) {
        auto &form = static_cast<Tfprocessatef &>(d);
        ++formas;
        form.tempoTimer();
        for (int poll = 0; !form.encerrado() && poll < 5; ++poll) {
            // the second charge is cancelled by the operator while it is on the terminal
            if (formas == 2) form.bcancelarClick();
            if (!form.encerrado()) form.tempoconsultaTimer();
        }
        return form.result();
    });
    loja.roteiro.responde(false);
    EXPECT_FALSE(verificatefpendente());
    definerespostamodal({});
    EXPECT_EQ(formas, 2);
    EXPECT_EQ(conta("select count(*) from tef where texto='C7'"), 0);
    EXPECT_EQ(conta("select count(*) from tef where texto='C8'"), 1);
    EXPECT_EQ(loja.roteiro.textos(),
              (std::vector<QString>{
                  "A última operação tef não foi finalizada, vou estornar a transação nº 1/2",
                  "A última operação tef não foi finalizada, vou estornar a transação nº 2/2",
                  "O estorno da transação não foi concluído. Deseja tentar novamente? "}));
    EXPECT_EQ(servico.corpos[0]["tiporota"], "estornar");
    EXPECT_EQ(servico.corpos[0]["comandaconsulta"], "C7");
}

TEST(ProcessaTef, AChargeTheTerminalDoesNotKnowIsTakenAsReversedAndItsRowDeleted)
{
    Loja loja(100);
    ServicoTef servico;
    ASSERT_TRUE(gravabanco(QStringLiteral(
        "insert into tef(codloja,tipodotef,texto,valor) values(1,'POS CONTROLE','C9',5)")));
    servico.status = {
        R"(!{"codmensagem":3,"mensagem":"400 - pedido não encontrado na maquininha","detalhe":{}})"};
    std::string titulo;
    definerespostamodal([&](QDialog &d) {
        auto &form = static_cast<Tfprocessatef &>(d);
        form.tempoTimer();
        for (int poll = 0; !form.encerrado() && poll < 5; ++poll)
            form.tempoconsultaTimer();
        titulo = s(form.titulo->text());
        return form.result();
    });
    EXPECT_TRUE(verificatefpendente());
    definerespostamodal({});
    EXPECT_EQ(titulo, "Registro de estorno apagado");
    EXPECT_EQ(conta("select count(*) from tef"), 0);
    EXPECT_EQ(loja.roteiro.textos(),
              (std::vector<QString>{
                  "A última operação tef não foi finalizada, vou estornar a transação nº 1/1",
                  "A transação: C9 não foi encontrada na maquininha, portanto não pode ser "
                  "estornada"}));
}

// A charge the service makes after the till stopped waiting for its answer: the request's row
// stays, and the next start asks the service for the request's reference and reverses the
// charge it made, once; a request that made none leaves nothing; no clear answer keeps the row
// and offers to try again.
TEST(ProcessaTef, ARequestLeftWithoutAnAnswerIsSettledAtTheNextStartByItsReference)
{
    struct Caso
    {
        const char *descricao;
        bool cria;                      // the service made the charge of the late request
        bool foraaoreiniciar;           // the service is down at the next start
        std::vector<std::string> rotas; // after the "gerar"
        int linhas;                     // tef rows left
    };
    const Caso casos[] = {
        {"made late", true, false, {"consultar", "estornar", "consultar"}, 0},
        {"never made", false, false, {"consultar"}, 0},
        {"service down at the start", true, true, {}, 1},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.descricao);
        Loja loja(100);
        ServicoTef servico;
        servico.cria = c.cria;
        servico.demora = 20000;
        servico.ultimo = "EST";
        geral->tefconcluido = true;
        {
            Tfprocessatef f;
            pagamento(f);
            roda(f);
            EXPECT_FALSE(geral->tefconcluido);
            EXPECT_EQ(s(f.titulo->text()), "Erro ao processar TEF");
        }
        ASSERT_EQ(servico.rotas(), std::vector<std::string>{"gerar"});
        const std::string referencia = servico.corpos[0].value("referencia", "");
        EXPECT_EQ(conta("select count(*) from tef where tipodotef='POS CONTROLE PEDIDO' and nsu='" +
                        QString::fromStdString(referencia) + "' and texto=''"),
                  1);
        servico.demora = 0;
        if (c.foraaoreiniciar)
            geral->urlapitef =
                QStringLiteral("http://127.0.0.1:%1/").arg(ServidorHttp::portaFechada());
        int formas = 0;
        definerespostamodal([&](QDialog &d) {
            ++formas;
            auto &form = static_cast<Tfprocessatef &>(d);
            form.tempoTimer();
            for (int poll = 0; !form.encerrado() && poll < 5; ++poll)
                form.tempoconsultaTimer();
            return form.result();
        });
        if (c.foraaoreiniciar) loja.roteiro.responde(false);
        EXPECT_EQ(verificatefpendente(), !c.foraaoreiniciar);
        definerespostamodal({});
        std::vector<std::string> depois = servico.rotas();
        depois.erase(depois.begin());
        EXPECT_EQ(depois, c.rotas);
        EXPECT_EQ(conta("select count(*) from tef"), c.linhas);
        EXPECT_EQ(formas, c.cria && !c.foraaoreiniciar ? 1 : 0);
        if (c.cria && !c.foraaoreiniciar) {
            EXPECT_EQ(servico.corpos[1].value("referencia", ""), referencia);
            EXPECT_EQ(servico.corpos[2]["comandaconsulta"], "C1");
        }
    }
}

// A service that holds the request: the form keeps painting and counts the seconds in its
// status line while it waits, and Esc, after the question, leaves it while the service still
// holds the request; the request's row stays for the next start to settle.
TEST(ProcessaTef, WhileTheServiceHoldsARequestTheFormCountsAndEscLeaves)
{
    Loja loja(100);
    ServicoTef servico;
    servico.demora = 60000;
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
    EXPECT_EQ(loja.roteiro.textos().at(0),
              "Tem certeza que deseja cancelar a operação com a maquininha ? ");
    // the service never answered: the request's row waits for the next start
    EXPECT_EQ(conta("select count(*) from tef where tipodotef='POS CONTROLE PEDIDO'"), 1);
    EXPECT_EQ(servico.rotas(), std::vector<std::string>{"gerar"});
}
