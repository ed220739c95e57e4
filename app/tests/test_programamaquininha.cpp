// The real program charging on a POS terminal: the built till on the demo installation with a
// terminal method whose service is on loopback, on an X server of its own, by keys. The
// service makes the charge as the request comes but answers late, or never: the till lets the
// operator go at its limit, and what the terminal may hold is undone once at the next start, by
// the service where the till learnt the charge's name, by the operator's word where it never
// did.
#include "programa.h"
#include "testsupport/servidorhttp.h"

#include <QElapsedTimer>
#include <QThread>
#include <X11/keysym.h>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

// The terminal's service and the internet's test address: "gerar" makes the charge C1 as it
// comes and answers once `responde` turns on; "consultar" tells C1 on the terminal, unpaid;
// "cancelar" and "estornar" accept. Every request is kept.
class ServicoMaquininha
{
public:
    ServicoMaquininha()
    {
        srv.responde("GET", "/", 200, "ok", "text/plain");
        srv.responde(
            "POST", "/Trotas/transacao",
            [this](const httplib::Request &req, httplib::Response &res) {
                const nlohmann::json corpo = nlohmann::json::parse(req.body, nullptr, false);
                const std::string rota = corpo.value("tiporota", "");
                {
                    std::lock_guard trava(m);
                    pedidos.push_back(corpo);
                }
                std::string resposta =
                    R"({"codmensagem":2,"mensagem":"ok","detalhe":{"comandaconsulta":"C1"}})";
                if (rota == "gerar") {
                    while (!responde)
                        srv.espera(20);
                } else if (rota == "consultar" && corpo.value("comandaconsulta", "") == "C1") {
                    resposta =
                        R"({"codmensagem":2,"mensagem":"ok","detalhe":{"status":"PROC_PAG"}})";
                } else if (rota == "consultar") {
                    resposta =
                        R"({"codmensagem":3,"mensagem":"400 - pedido não encontrado na maquininha","detalhe":{}})";
                }
                res.set_content(resposta, "application/json");
            });
    }
    // A request held is let go before the server stops.
    ~ServicoMaquininha() { responde = true; }

    // The routes asked from the request numbered `desde` on, each with the charge it named.
    std::vector<std::string> rotas(size_t desde = 0)
    {
        std::lock_guard trava(m);
        std::vector<std::string> r;
        for (size_t i = desde; i < pedidos.size(); ++i) {
            std::string rota = pedidos[i].value("tiporota", "?");
            if (pedidos[i].contains("comandaconsulta"))
                rota += " " + pedidos[i].value("comandaconsulta", "");
            if (pedidos[i].contains("referencia")) rota += " referencia";
            r.push_back(rota);
        }
        return r;
    }
    size_t quantos()
    {
        std::lock_guard trava(m);
        return pedidos.size();
    }

    ServidorHttp srv;
    std::atomic<bool> responde = false;

private:
    std::mutex m;
    std::vector<nlohmann::json> pedidos;
};

// The demo installation with a credit method (7) on the POS terminal of that service.
void instala(const InstalacaoTeste &inst, ServicoMaquininha &servico)
{
    ASSERT_NO_FATAL_FAILURE(instalademo(inst));
    inst.escreve("servicos.ini", "[SERVICOS]\r\ntesteinternet=" + servico.srv.url("/") +
                                     "\r\nurlapitef=" + servico.srv.url() + "\r\n");
    BancoPrincipal banco(inst);
    ASSERT_EQ(banco.executa({"insert into formas(codigo,tipo,acrescimo,nparcelas,primeira_parcela,"
                             "intervalo,nome_ecf,chamatef,gerenciadortef,tipotefdedicado) values(7,"
                             "'MAQUININHA',0,0,0,0,'Pos','SIM','POS CONTROLE','CREDITO')"}),
              QString());
}

// On the open sale screen: the coffee (18,90), F5 and the terminal's method for the whole; ends
// when the terminal's form waits for its service.
void cobranamaquininha(Programa &p)
{
    p.digita("1");
    p.enter();
    ASSERT_TRUE(p.espera([](const Tela &t) { return t.mostra("CAFE TORRADO 500G"); }, "the item"));
    ASSERT_NO_FATAL_FAILURE(paga(p, "7", "18,90"));
    ASSERT_TRUE(p.espera(
        [](const Tela &t) {
            return t.modal() == "fprocessatef" && t.mostra("Aguardando o serviço da maquininha");
        },
        "the terminal's form waiting for its service"));
}

// Logged in, F5: the pending charge's warning answered; ends in the F5's next step.
void f5compendencia(Programa &p)
{
    ASSERT_NO_FATAL_FAILURE(entra(p));
    p.tecla(XK_F5);
    ASSERT_NO_FATAL_FAILURE(
        entercaixa(p, "A última operação tef não foi finalizada, vou estornar a transação nº 1/1"));
}

void termina(Programa &p)
{
    p.processo().terminate();
    ASSERT_TRUE(p.processo().waitForFinished(15000));
}

} // namespace

// The service makes the charge as asked and answers 45 s later, the till's limit 30 s (its clock
// six times faster): the operator is let go with the terminal's refusal and the sale is paid in
// cash; the late answer names the charge in its row; the next start cancels it once, and a
// later start asks the service nothing.
TEST(ProgramaMaquininha, AChargeMadeAfterTheLimitIsCancelledOnceAtTheNextStart)
{
    if (!temxvfb()) GTEST_SKIP() << "no Xvfb";
    InstalacaoTeste inst(InstalacaoTeste::Opcoes{.criaGeral = false});
    ServicoMaquininha servico;
    ASSERT_NO_FATAL_FAILURE(instala(inst, servico));
    ServidorX x(1366, 768);
    ASSERT_FALSE(x.display().isEmpty());
    {
        Programa p(inst.pasta(), x.display());
        ASSERT_TRUE(p.iniciou());
        ASSERT_NO_FATAL_FAILURE(p.acelera(6));
        ASSERT_NO_FATAL_FAILURE(entra(p));
        ASSERT_NO_FATAL_FAILURE(abrevenda(p));
        ASSERT_NO_FATAL_FAILURE(cobranamaquininha(p));
        QElapsedTimer pedido;
        pedido.start();
        ASSERT_TRUE(p.espera(
            [](const Tela &t) {
                return t.modal() == "form_mensagens" &&
                       t.mostra("O serviço da maquininha não respondeu a tempo");
            },
            "the limit passed"));
        // the answer comes at 45 s of the till's clock after the request, past the limit
        while (pedido.elapsed() < 45000 / 6)
            QThread::msleep(20);
        servico.responde = true;
        // the request's failure, then the form's: one box each, the same text
        p.enter();
        QThread::msleep(300);
        p.enter();
        ASSERT_NO_FATAL_FAILURE(entercaixa(p, "OPERAÇÃO COM TEF CANCELADA"));
        ASSERT_TRUE(p.esperafoco("tcodigopagamento", "fbalcora1"));
        ASSERT_NO_FATAL_FAILURE(fechaemdinheiro(p, "18,90"));
        // the late answer named the charge in its row, kept for the next start
        ASSERT_TRUE(p.espera(
            [&](const Tela &) {
                BancoPrincipal banco(inst);
                return banco.valor("select tipodotef||' '||texto||' '||cancela from tef") ==
                       "POS CONTROLE C1 SIM";
            },
            "the charge named in its row"));
        ASSERT_NO_FATAL_FAILURE(termina(p));
    }
    EXPECT_EQ(servico.rotas(), std::vector<std::string>{"gerar"});
    {
        BancoPrincipal banco(inst);
        EXPECT_EQ(banco.valor("select list(codtipo||' '||cast(valorpago*100 as integer), ',') "
                              "from tipovend"),
                  "1 1890");
    }

    // the next start cancels the charge, still unpaid, once
    {
        Programa p(inst.pasta(), x.display());
        ASSERT_TRUE(p.iniciou());
        ASSERT_NO_FATAL_FAILURE(f5compendencia(p));
        ASSERT_TRUE(p.esperafoco("QComboBox", "fvalida"));
        ASSERT_NO_FATAL_FAILURE(termina(p));
    }
    EXPECT_EQ(servico.rotas(1), (std::vector<std::string>{"consultar C1", "cancelar C1"}));
    {
        BancoPrincipal banco(inst);
        EXPECT_EQ(banco.valor("select count(*) from tef"), "0");
    }

    // and a later start asks the service nothing
    const size_t pedidos = servico.quantos();
    {
        Programa p(inst.pasta(), x.display());
        ASSERT_TRUE(p.iniciou());
        ASSERT_NO_FATAL_FAILURE(entra(p));
        ASSERT_NO_FATAL_FAILURE(abrevenda(p));
        ASSERT_NO_FATAL_FAILURE(termina(p));
    }
    EXPECT_EQ(servico.quantos(), pedidos);
}

// The till is killed while its request for the charge waits for the service: the service can
// be asked nothing of a charge the till never learnt the name of, so the next start tells the
// operator to look at the terminal and clears the request's row only after the operator
// confirms the terminal holds no such charge, with an audit line naming who did.
TEST(ProgramaMaquininha, ARequestTheTillDiedWaitingForIsClearedOnlyOnTheOperatorsWord)
{
    if (!temxvfb()) GTEST_SKIP() << "no Xvfb";
    InstalacaoTeste inst(InstalacaoTeste::Opcoes{.criaGeral = false});
    ServicoMaquininha servico;
    ASSERT_NO_FATAL_FAILURE(instala(inst, servico));
    ServidorX x(1366, 768);
    ASSERT_FALSE(x.display().isEmpty());
    {
        Programa p(inst.pasta(), x.display());
        ASSERT_TRUE(p.iniciou());
        ASSERT_NO_FATAL_FAILURE(entra(p));
        ASSERT_NO_FATAL_FAILURE(abrevenda(p));
        ASSERT_NO_FATAL_FAILURE(cobranamaquininha(p));
        p.processo().kill();
        ASSERT_TRUE(p.processo().waitForFinished(15000));
    }
    EXPECT_EQ(servico.rotas(), std::vector<std::string>{"gerar"});
    const QString pedido = QStringLiteral("select count(*) from tef where tipodotef='POS "
                                          "CONTROLE PEDIDO' and valor=18.9");
    {
        BancoPrincipal banco(inst);
        EXPECT_EQ(banco.valor(pedido), "1");
    }

    const char *pergunta = "CONFIRMA QUE A MAQUININHA NÃO TEM NENHUMA COBRANÇA DE R$ 18,90 EM "
                           "ABERTO?";
    {
        Programa p(inst.pasta(), x.display());
        ASSERT_TRUE(p.iniciou());
        ASSERT_NO_FATAL_FAILURE(f5compendencia(p));
        ASSERT_NO_FATAL_FAILURE(entercaixa(
            p, "FICOU SEM RESPOSTA E NÃO PODE SER CONSULTADO NO SERVIÇO. A MAQUININHA PODE TER "
               "ESSA COBRANÇA: SE TIVER, CANCELE-A NA PRÓPRIA MAQUININHA"));
        ASSERT_TRUE(p.espera(
            [&](const Tela &t) { return t.modal() == "form_mensagens" && t.mostra(pergunta); },
            "the operator's confirmation"));
        // nothing cleared before the operator's word
        {
            BancoPrincipal banco(inst);
            EXPECT_EQ(banco.valor(pedido), "1");
            EXPECT_EQ(banco.valor("select count(*) from auditoria"), "0");
        }
        ASSERT_NO_FATAL_FAILURE(entercaixa(p, pergunta));
        ASSERT_TRUE(p.esperafoco("QComboBox", "fvalida"));
        ASSERT_NO_FATAL_FAILURE(termina(p));
    }
    EXPECT_EQ(servico.rotas(), std::vector<std::string>{"gerar"});
    BancoPrincipal banco(inst);
    EXPECT_EQ(banco.valor("select count(*) from tef"), "0");
    const QString auditoria = banco.valor("select usuario||' '||historico from auditoria");
    EXPECT_TRUE(auditoria.startsWith("G USUÁRIO: G - CONFIRMOU QUE A MAQUININHA NÃO TEM A "
                                     "COBRANÇA DE R$ 18,90 DO PEDIDO "))
        << auditoria.toStdString();
    EXPECT_TRUE(auditoria.endsWith(" QUE FICOU SEM RESPOSTA")) << auditoria.toStdString();
}
