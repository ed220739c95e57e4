// The PIX form against a provider on loopback (Sicoob's dialect over mutual TLS) and the
// safe2pay gateway: the charge polled until paid, the operator's cancel, the refund mode, the
// code printed, copied and shared. Every charge has its tipovorc row before its code shows.
#include "core/gravacao.h"
#include "core/pausa.h"
#include "core/ugeral.h"
#include "core/widgets/speedbutton.h"
#include "platform/pix/brcode.h"
#include "platform/printer/servicoimpressao.h"
#include "safe2pay.h"
#include "testsupport/instalacao.h"
#include "testsupport/prazoteste.h"
#include "testsupport/pspteste.h"
#include "testsupport/roteiro.h"
#include "upix.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

std::string s(const QString &t)
{
    return t.toStdString();
}

QString valor(const QString &sql)
{
    Dataset d(&geral->conexao);
    d.open(sql);
    return d.isEmpty() ? QString() : d.field(0).asString();
}

// The installation with its store, the provider configured, the till's clock 200 times faster.
struct Loja
{
    Loja()
    {
        defineaceleracao(200);
        EXPECT_TRUE(gravabanco(
            QStringLiteral("update lojas set nome='LOJA DEMONSTRACAO', "
                           "cnpj='11.222.333/0001-81', cidade='BRASILIA', cep='70040-010', "
                           "fone='', fax='', email='loja@demo.com.br', complemento=''")));
        geral->clientlojas.open(QStringLiteral("select * from lojas"));
        geral->codigogeraldaloja = 1;
        psp.configura(inst);
    }
    ~Loja() { defineaceleracao(1); }

    std::unique_ptr<Tfpix> forma(const QString &nomepsp = QStringLiteral("SICOOB"))
    {
        auto f = std::make_unique<Tfpix>();
        f->tarquivolog = QStringLiteral("c:\\duvela\\logpix.txt");
        f->tvalor = Money::fromText(QStringLiteral("12,50"));
        f->tnumerovorc = 7;
        f->tcodtipo = 4;
        f->tnometipo = QStringLiteral("PIX SICOOB");
        f->tnomepsp = nomepsp;
        f->tchavepix = QStringLiteral("chave@loja.com.br");
        f->tclientid = QStringLiteral("cli-sicoob");
        f->textochaveprivada = QString::fromUtf8(psp.srv.chaveCliente());
        f->textoarquivocertificado = QString::fromUtf8(psp.srv.certificadoCliente());
        f->tnomerecebedor = QStringLiteral("LOJA DEMONSTRACAO");
        f->tcidaderecebedor = QStringLiteral("BRASILIA");
        f->tceprecebedor = QStringLiteral("70040-010");
        f->ativatempo = true;
        return f;
    }

    InstalacaoTeste inst;
    MensageiroRoteiro roteiro;
    PspTeste psp;
};

// Starts the form as its show does, then runs its timers as they fire, up to `vezes` ticks.
void roda(Tfpix &f, int vezes = 50)
{
    f.FormShow();
    if (f.tempoestorno->isActive()) f.tempoestornoTimer();
    if (f.tempoinicio->isActive()) f.tempoinicioTimer();
    for (int i = 0; i < vezes && !f.encerrado(); ++i) {
        if (f.tmConsultarPagto->isActive())
            f.tmConsultarPagtoTimer();
        else if (f.tempogetsafe2pay->isActive())
            f.tempogetsafe2payTimer();
        else
            break;
    }
}

QStringList textos(const MensageiroRoteiro &r)
{
    QStringList l;
    for (const QString &t : r.textos())
        l << t;
    return l;
}

} // namespace

TEST(Pix, ASicoobChargeOverMutualTlsIsRecordedShownAndPolledUntilPaid)
{
    Loja loja;
    loja.psp.pagaNaConsulta = 4; // the query after the charge, two polls ATIVA, then CONCLUIDA
    auto f = loja.forma();
    f->FormShow();
    f->tempoinicioTimer();
    ASSERT_EQ(loja.psp.txids().size(), 1u);
    const std::string txid = loja.psp.txids().front();
    // recorded before it was shown
    EXPECT_EQ(s(valor("select idpix||'|'||numero||'|'||codtipo||'|'||cast(valorpago*100 as integer)||'|'||"
                      "coalesce(statuspix,'') from tipovorc")),
              txid + "|7|4|1250|");
    EXPECT_TRUE(f->edFluxoCopiaECola->text().startsWith("000201010212"));
    EXPECT_TRUE(f->edFluxoCopiaECola->text().contains(QString::fromStdString(txid)));
    EXPECT_FALSE(f->imFluxoQRCode->pixmap().isNull());
    EXPECT_EQ(s(f->resposta.idpix), txid);
    EXPECT_EQ(s(f->pnFluxoStatus->text()), "AGUARDANDO PAGAMENTO");
    // the instruction on its dark panel
    EXPECT_EQ(s(f->mensagem2->text()), "Digitalize o código PIX QRCODE com seu telefone celular");
    EXPECT_TRUE(f->mensagem2->autoFillBackground());
    EXPECT_EQ(f->mensagem2->palette().color(QPalette::Window), QColor(0x30, 0x3C, 0x52));
    roda(*f);
    EXPECT_TRUE(f->encerrado());
    EXPECT_EQ(f->lcontador->text(), "3/36");
    EXPECT_EQ(s(f->pnFluxoStatus->text()), "PAGAMENTO FINALIZADO");
    EXPECT_TRUE(f->resposta.concluido);
    EXPECT_EQ(s(f->resposta.idpix), txid);
    EXPECT_EQ(s(valor("select statuspix from tipovorc")), "PIX RECEBIDO");
    EXPECT_TRUE(textos(loja.roteiro).isEmpty()) << s(textos(loja.roteiro).join('|'));

    // the token form, then every call with the client id
    const QUrlQuery token(QString::fromStdString(loja.psp.ultimoFormularioToken));
    EXPECT_EQ(s(token.queryItemValue("grant_type")), "client_credentials");
    EXPECT_EQ(s(token.queryItemValue("client_id")), "cli-sicoob");
    EXPECT_TRUE(token.hasQueryItem("scope"));
    int chamadas = 0;
    for (const auto &r : loja.psp.srv.recebidas()) {
        if (r.caminho.rfind("/pix/api/v2/", 0) != 0) continue;
        ++chamadas;
        EXPECT_EQ(r.cabecalho("client_id"), "cli-sicoob") << r.caminho;
        EXPECT_EQ(r.cabecalho("Authorization"), "Bearer tok-1");
    }
    EXPECT_EQ(chamadas, 5);
    EXPECT_EQ(loja.psp.pedidos("POST", "/auth/"), 1); // the token kept until it expires

    // the store's record of the calls: each with its outcome, no credential
    QFile log(loja.inst.arquivo("logpix.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString registro = QString::fromUtf8(log.readAll());
    EXPECT_EQ(registro.count('\n'), 6) << s(registro);
    EXPECT_TRUE(registro.contains(QRegularExpression(" - PUT https://[^ ]+/cob/" +
                                                     QString::fromStdString(txid) + " - 201\n")))
        << s(registro);
    EXPECT_FALSE(registro.contains("tok-1"));
}

// A charge whose code cannot be drawn is revised away beside the screen, as every call to the
// provider goes: while the provider holds the revision the wait counts its seconds and Esc
// leaves it, the charge then left pending for the next start. The form closes either way.
TEST(Pix, AChargeWhoseCodeCannotBeShownIsRevisedAwayBesideTheScreenAndTheFormCloses)
{
    const QString falha = QStringLiteral(
        "2) Erro ao gerar PIX! Possivelmente você está sem internet ou seu banco está offline:  ");
    struct Caso
    {
        const char *descricao;
        bool segura; // the provider holds the revision; the operator leaves the wait
        QStringList textos;
        const char *cobranca;
        const char *statuspix;
    };
    const Caso casos[] = {
        {"revised", false, {falha}, "REMOVIDA_PELO_USUARIO_RECEBEDOR", "PIX CANCELADO"},
        {"the revision held, Esc",
         true,
         {"Deseja realmente Cancelar a Cobrança?", falha},
         "ATIVA",
         "PIX PENDENTE"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.descricao);
        Loja loja;
        loja.psp.codigoForcado = std::string(8000, '9'); // beyond what a QR Code holds
        if (c.segura) loja.psp.esperaRevisao = 60000;
        auto f = loja.forma();
        bool saiu = false;
        qsizetype inicio = -1;
        QTimer olha;
        olha.setInterval(5);
        QObject::connect(&olha, &QTimer::timeout, [&] {
            if (inicio < 0 && loja.psp.pedidos("PATCH", "/pix/api/v2/cob/") > 0)
                inicio = qsizetype(loja.roteiro.aguardes().size());
            if (inicio < 0 || saiu) return;
            // the seconds of the revision's wait moved on: the operator gives up
            QStringList vistos;
            const auto &a = loja.roteiro.aguardes();
            for (auto it = a.begin() + inicio; it != a.end(); ++it)
                if (it->startsWith(QLatin1String("Aguardando o PSP")) && !vistos.contains(*it))
                    vistos << *it;
            if (vistos.size() >= 3) {
                saiu = true;
                QTest::keyClick(f.get(), Qt::Key_Escape);
            }
        });
        if (c.segura) {
            loja.roteiro.responde(true);
            olha.start();
        }
        roda(*f);
        olha.stop();
        QCoreApplication::processEvents();
        EXPECT_EQ(saiu, c.segura);
        EXPECT_TRUE(f->encerrado());
        const QStringList t = textos(loja.roteiro);
        ASSERT_EQ(t.size(), c.textos.size()) << s(t.join('|'));
        for (qsizetype i = 0; i < t.size(); ++i)
            EXPECT_TRUE(t[i].startsWith(c.textos[i])) << s(t[i]);
        ASSERT_EQ(loja.psp.txids().size(), 1u);
        EXPECT_EQ(loja.psp.cobranca(loja.psp.txids().front()).status, c.cobranca);
        EXPECT_EQ(s(valor("select statuspix from tipovorc")), c.statuspix);
        EXPECT_FALSE(f->resposta.concluido);
    }
}

TEST(Pix, AChargeThatCannotBeMadeSaysWhyAndContactsNobodyWithoutAnAddress)
{
    struct Caso
    {
        const char *psp;
        bool configurado;
        const char *texto;
    };
    const Caso casos[] = {
        {"XPTO", true, "3) Erro ao configurar variáveis: PSP configurado é inválido"},
        {"SHIPAY", true, "3) Erro ao configurar variáveis: PSP SHIPAY não é atendido por este "
                         "caixa"},
        {"SICOOB", false, "Erro ao criar cobrança: \r\n"},
    };
    for (const Caso &c : casos) {
        Loja loja;
        if (!c.configurado) loja.inst.escreve("servicos.ini", "[PIX]\r\n");
        auto f = loja.forma(QLatin1String(c.psp));
        roda(*f);
        const QStringList t = textos(loja.roteiro);
        ASSERT_FALSE(t.isEmpty()) << c.psp;
        EXPECT_TRUE(t.front().startsWith(QString::fromUtf8(c.texto))) << s(t.front());
        EXPECT_TRUE(loja.psp.srv.recebidas().empty()) << c.psp;
        EXPECT_EQ(s(valor("select count(*) from tipovorc")), "0");
        EXPECT_FALSE(f->resposta.concluido);
    }
}

TEST(Pix, APayerWhoNeverPaysIsWarnedAtThe36thPollAndTheFormKeepsWaiting)
{
    Loja loja;
    auto f = loja.forma();
    roda(*f, 35);
    EXPECT_TRUE(textos(loja.roteiro).isEmpty());
    EXPECT_EQ(f->lcontador->text(), "35/36");
    f->tmConsultarPagtoTimer();
    EXPECT_EQ(textos(loja.roteiro),
              QStringList{"Tempo máximo de consultas esgotado! Fale para o cliente fazer o "
                          "pagamento o quanto antes, vou continuar aguardando"});
    EXPECT_FALSE(f->encerrado());
    EXPECT_TRUE(f->tmConsultarPagto->isActive());
    EXPECT_EQ(f->tmConsultarPagto->property("ms").toInt(), 7000);
    // paid later: taken at the next poll
    EXPECT_TRUE(loja.psp.paga(loja.psp.txids().front()));
    f->tmConsultarPagtoTimer();
    EXPECT_TRUE(f->encerrado());
    EXPECT_TRUE(f->resposta.concluido);
}

TEST(Pix, AChargeGivenOnlyByItsLocationGetsItsCodeBuiltHere)
{
    Loja loja;
    loja.psp.copia = PspTeste::Copia::Location;
    auto f = loja.forma();
    f->FormShow();
    f->tempoinicioTimer();
    const std::string txid = loja.psp.txids().front();
    EXPECT_EQ(s(f->edFluxoCopiaECola->text()),
              s(pix::brcodedinamico(QString::fromStdString("psp.test/qr/v2/" + txid),
                                    {"LOJA DEMONSTRACAO", "BRASILIA", "70040-010"})));
}

TEST(Pix, CancelClosesTheFormUnpaidAndLeavesACancelTheProviderCannotTakeToTheNextStart)
{
    { // paid meanwhile: refused, then recorded at the next poll
        Loja loja;
        auto f = loja.forma();
        roda(*f, 1);
        loja.psp.paga(loja.psp.txids().front());
        f->bcancelarClick();
        EXPECT_EQ(textos(loja.roteiro), QStringList{"Cobrança já foi PAGA. Impossível cancelar"});
        EXPECT_FALSE(f->encerrado());
        f->tmConsultarPagtoTimer();
        EXPECT_TRUE(f->encerrado());
        EXPECT_TRUE(f->resposta.concluido);
        EXPECT_EQ(s(valor("select statuspix from tipovorc")), "PIX RECEBIDO");
    }
    { // still payable: revised away on yes
        Loja loja;
        auto f = loja.forma();
        roda(*f, 1);
        loja.roteiro.responde(true);
        f->bcancelarClick();
        EXPECT_EQ(textos(loja.roteiro), QStringList({"Deseja realmente Cancelar a Cobrança?",
                                                     "Cobrança cancelada com sucesso"}));
        EXPECT_TRUE(f->encerrado());
        EXPECT_FALSE(f->resposta.concluido);
        EXPECT_EQ(loja.psp.cobranca(loja.psp.txids().front()).status,
                  "REMOVIDA_PELO_USUARIO_RECEBEDOR");
        EXPECT_EQ(s(valor("select statuspix from tipovorc")), "PIX CANCELADO");
    }
    { // the provider cannot be asked, or refuses the revision: the form closes all the same,
      // the charge left pending for the next start; a "no" keeps the form polling
        struct Caso
        {
            int falhaconsulta, falharevisao;
            bool confirma;
        };
        const QString consulta = "Erro ao consultar cobrança\r\nIndisponível\r\nServiço fora do ar";
        const QString pergunta = "Deseja realmente Cancelar a Cobrança?";
        const QString falha = "Falha ao Cancelar. Reiniciando Fluxo de Pagamento";
        for (const Caso &c : {Caso{503, 503, true}, Caso{0, 500, true}, Caso{503, 503, false}}) {
            SCOPED_TRACE(c.falhaconsulta * 10 + c.confirma);
            Loja loja;
            auto f = loja.forma();
            roda(*f, 1);
            loja.psp.falhaConsulta = c.falhaconsulta;
            loja.psp.falhaRevisao = c.falharevisao;
            loja.roteiro.responde(c.confirma);
            f->bcancelarClick();
            QStringList esperados;
            if (c.falhaconsulta) esperados << consulta;
            esperados << pergunta;
            if (c.confirma) esperados << falha;
            EXPECT_EQ(textos(loja.roteiro), esperados);
            EXPECT_EQ(f->encerrado(), c.confirma);
            EXPECT_FALSE(f->resposta.concluido);
            EXPECT_EQ(loja.psp.cobranca(loja.psp.txids().front()).status, "ATIVA");
            EXPECT_EQ(s(valor("select coalesce(statuspix,'') from tipovorc")),
                      c.confirma ? "PIX PENDENTE" : "");
            if (!c.confirma) {
                EXPECT_TRUE(f->tmConsultarPagto->isActive());
                loja.psp.falhaConsulta = 0;
                loja.psp.paga(loja.psp.txids().front());
                f->tmConsultarPagtoTimer();
                EXPECT_TRUE(f->resposta.concluido);
            }
        }
    }
}

// Cancel with the provider refusing, down or silent once the code shows: the form always
// closes, the charge left pending for the next start. Silent, each call ends by the till's
// limit; Esc in the wait of the cancel's query leaves at once after the question.
TEST(Pix, CancelAndEscLeaveTheFormWhetherTheProviderRefusesIsDownOrSilent)
{
    enum class Par { Recusa, Fora, Muda };
    struct Caso
    {
        const char *descricao;
        Par par;
        bool escnaespera; // Esc while the cancel's query waits on the provider
        QStringList textos;
        int revisoes; // revisions the provider received
    };
    const QString pergunta = "Deseja realmente Cancelar a Cobrança?";
    const QString falha = "Falha ao Cancelar. Reiniciando Fluxo de Pagamento";
    const QString consulta = "Erro ao consultar cobrança\r\n";
    const Caso casos[] = {
        {"refuses", Par::Recusa, false, {pergunta, falha}, 1},
        {"down", Par::Fora, false, {consulta, pergunta, falha}, 0},
        {"silent",
         Par::Muda,
         false,
         {consulta + "Tempo esgotado\r\nO PSP não respondeu a tempo", pergunta, falha},
         1},
        {"silent, Esc in the wait", Par::Muda, true, {pergunta}, 0},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.descricao);
        Loja loja;
        auto f = loja.forma();
        roda(*f, 1);
        ASSERT_FALSE(f->edFluxoCopiaECola->text().isEmpty());
        const std::string txid = loja.psp.txids().front();
        const QString cobranca = QString::fromStdString("/pix/api/v2/cob/" + txid);
        const auto segura = [&](const httplib::Request &, httplib::Response &res) {
            loja.psp.srv.espera(60000);
            res.status = 503;
        };
        switch (c.par) {
        case Par::Recusa:
            loja.psp.falhaRevisao = 500;
            break;
        case Par::Fora:
            loja.psp.srv.para();
            break;
        case Par::Muda:
            loja.psp.srv.responde("GET", cobranca, segura);
            loja.psp.srv.responde("PATCH", cobranca, segura);
            break;
        }
        bool saiu = false;
        QTimer olha;
        olha.setInterval(5);
        const size_t antes = loja.roteiro.aguardes().size();
        QObject::connect(&olha, &QTimer::timeout, [&] {
            // the seconds of the query's wait moved on: the operator gives up
            const auto &a = loja.roteiro.aguardes();
            QStringList vistos;
            for (auto it = a.begin() + antes; it != a.end(); ++it)
                if (it->startsWith(QLatin1String("Aguardando o PSP")) && !vistos.contains(*it))
                    vistos << *it;
            if (!saiu && vistos.size() >= 3) {
                saiu = true;
                QTest::keyClick(f.get(), Qt::Key_Escape);
            }
        });
        if (c.escnaespera) olha.start();
        loja.roteiro.responde(true);
        f->bcancelar->click();
        olha.stop();
        QCoreApplication::processEvents();
        EXPECT_EQ(saiu, c.escnaespera);
        const QStringList vistos = textos(loja.roteiro);
        ASSERT_EQ(vistos.size(), c.textos.size()) << s(vistos.join('|'));
        for (qsizetype i = 0; i < vistos.size(); ++i)
            EXPECT_TRUE(vistos[i].startsWith(c.textos[i])) << s(vistos[i]);
        EXPECT_TRUE(f->encerrado());
        EXPECT_FALSE(f->resposta.concluido);
        EXPECT_EQ(loja.psp.cobranca(txid).status, "ATIVA");
        EXPECT_EQ(loja.psp.pedidos("PATCH", "/pix/api/v2/cob/"), c.revisoes);
        EXPECT_EQ(s(valor("select statuspix||'|'||idpix from tipovorc")), "PIX PENDENTE|" + txid);
    }
}

TEST(Pix, GerarMakesOneChargeHoweverOftenItIsPressed)
{
    Loja loja;
    auto f = loja.forma();
    f->ativatempo = false;
    f->FormShow();
    f->bgerar->click();
    EXPECT_FALSE(f->bgerar->isEnabled());
    f->bgerar->click();
    f->bgerarClick(); // the start's own press, late
    EXPECT_EQ(loja.psp.txids().size(), 1u);
    EXPECT_EQ(s(valor("select count(*) from tipovorc")), "1");
}

// A charge whose row cannot be written is never asked for; one whose row cannot lose its
// pending mark once made is revised away before its code shows.
TEST(Pix, AChargeThatCannotBeRecordedIsNeverAskedForOrRevisedAwayBeforeItsCodeShows)
{
    for (const char *quando : {"insert", "update"}) {
        SCOPED_TRACE(quando);
        Loja loja;
        ASSERT_TRUE(
            gravabanco(QStringLiteral("create exception e_semtipovorc 'tipovorc fechada'")));
        ASSERT_TRUE(gravabanco("create trigger t_semtipovorc for tipovorc before " +
                               QLatin1String(quando) + " as begin exception e_semtipovorc; end"));
        auto f = loja.forma();
        roda(*f);
        EXPECT_TRUE(f->encerrado());
        EXPECT_TRUE(f->edFluxoCopiaECola->text().isEmpty());
        ASSERT_EQ(textos(loja.roteiro).size(), 1);
        EXPECT_TRUE(textos(loja.roteiro)
                        .front()
                        .startsWith("3) Erro ao gerar PIX! Possivelmente você está sem internet ou "
                                    "seu banco está offline:  "));
        if (QLatin1String(quando) == QLatin1String("insert")) {
            EXPECT_TRUE(loja.psp.srv.recebidas().empty());
        } else {
            ASSERT_EQ(loja.psp.txids().size(), 1u);
            EXPECT_EQ(loja.psp.cobranca(loja.psp.txids().front()).status,
                      "REMOVIDA_PELO_USUARIO_RECEBEDOR");
        }
        EXPECT_FALSE(f->resposta.concluido);
        EXPECT_TRUE(gravabanco(QStringLiteral("drop trigger t_semtipovorc")));
        EXPECT_TRUE(gravabanco(QStringLiteral("drop exception e_semtipovorc")));
    }
}

namespace {

// A charge paid through the form: its txid.
std::string cobrancapaga(Loja &loja)
{
    loja.psp.pagaNaConsulta = 2;
    auto f = loja.forma();
    roda(*f);
    EXPECT_TRUE(f->resposta.concluido);
    loja.psp.pagaNaConsulta = 0;
    return loja.psp.txids().back();
}

std::unique_ptr<Tfpix> estorno(Loja &loja, const std::string &txid)
{
    auto f = loja.forma();
    f->ativatempo = false;
    f->ativaestorno = true;
    f->tidpix = QString::fromStdString(txid);
    return f;
}

} // namespace

TEST(Pix, ARefundAnsweredWith200IsTakenAsCreatedAndEndsGivenBack)
{
    Loja loja;
    const std::string txid = cobrancapaga(loja);
    loja.psp.statusDevolucao = {"EM_PROCESSAMENTO", "DEVOLVIDO"};
    auto f = estorno(loja, txid);
    roda(*f);
    EXPECT_TRUE(f->encerrado());
    EXPECT_TRUE(f->resposta.concluido);
    EXPECT_EQ(s(valor("select statuspix from tipovorc")), "PIX DEVOLVIDO");
    EXPECT_EQ(loja.psp.devolvidas(), 1);
    EXPECT_EQ(loja.psp.cobranca(txid).devolucoes.front().valor, "12.50");
    EXPECT_EQ(textos(loja.roteiro), QStringList());

    // asked again, the same refund comes back: nothing is paid back twice
    auto outra = estorno(loja, txid);
    roda(*outra);
    EXPECT_EQ(loja.psp.devolvidas(), 1);
    EXPECT_EQ(loja.psp.pedidos("PUT", "/pix/api/v2/pix/"), 2);
}

TEST(Pix, ARefundStillProcessingOrWithoutAPaymentLeavesTheFormOpen)
{
    {
        Loja loja;
        const std::string txid = cobrancapaga(loja);
        loja.psp.ultimaDevolucao = "EM_PROCESSAMENTO";
        auto f = estorno(loja, txid);
        roda(*f);
        EXPECT_FALSE(f->encerrado());
        EXPECT_FALSE(f->resposta.concluido);
        EXPECT_EQ(s(f->pnFluxoStatus->text()), "Estorno em processamento!");
        EXPECT_EQ(loja.psp.pedidos("GET", "/pix/api/v2/pix/"), 3);
        EXPECT_EQ(s(valor("select statuspix from tipovorc")), "PIX RECEBIDO");
        EXPECT_TRUE(f->Memo1->toPlainText().contains("  Devolucao.status: EM_PROCESSAMENTO"));
    }
    {
        Loja loja;
        auto charge = loja.forma();
        roda(*charge, 1);
        const std::string txid = loja.psp.txids().front();
        auto f = estorno(loja, txid);
        roda(*f);
        EXPECT_EQ(textos(loja.roteiro), QStringList{"Nenhum End2End para ser estornado"});
        EXPECT_EQ(loja.psp.pedidos("PUT", "/pix/api/v2/pix/"), 0);
        EXPECT_FALSE(f->resposta.concluido);
        EXPECT_FALSE(f->encerrado());
    }
}

TEST(Pix, AChargeWithoutItsLineIsRevisedAwayOrRefundedByTheRefundMode)
{
    Loja loja;
    auto charge = loja.forma();
    roda(*charge, 1);
    const std::string aberta = loja.psp.txids().front();
    auto f = estorno(loja, aberta);
    f->tcobrancasemlinha = true;
    roda(*f);
    EXPECT_TRUE(f->resposta.concluido);
    EXPECT_EQ(loja.psp.cobranca(aberta).status, "REMOVIDA_PELO_USUARIO_RECEBEDOR");
    EXPECT_EQ(s(valor("select statuspix from tipovorc where idpix='" + QString::fromStdString(aberta) + "'")),
              "PIX CANCELADO");

    auto outra = loja.forma();
    roda(*outra, 1);
    const std::string paga = loja.psp.txids().back();
    loja.psp.paga(paga);
    auto g = estorno(loja, paga);
    g->tcobrancasemlinha = true;
    roda(*g);
    EXPECT_TRUE(g->resposta.concluido);
    EXPECT_EQ(loja.psp.devolvidas(), 1);
}

// The charge's row, under the till's own txid and marked pending, is written before the
// request that makes it. A clear refusal drops it; a request answered late, with garbage or
// not at all keeps it, and the refund mode the next start runs settles it by that txid once:
// the charge made is revised away, one never made is only marked cancelled.
TEST(Pix, AChargeAnsweredLateOrNeverIsSettledByTheTxidItWasAskedWith)
{
    struct Caso
    {
        const char *descricao;
        std::function<void(PspTeste &)> roteiro;
        bool feita;    // the provider made the charge
        bool pendente; // the row is kept pending for the next start
    };
    const Caso casos[] = {
        {"refused",
         [](PspTeste &p) {
             p.srv.responde("PUT", "*", [](const httplib::Request &, httplib::Response &res) {
                 res.status = 400;
                 res.set_content(R"({"title":"Cobrança inválida","detail":"chave"})",
                                 "application/problem+json");
             });
         },
         false, false},
        {"failed without a charge",
         [](PspTeste &p) {
             p.srv.responde("PUT", "*", [](const httplib::Request &, httplib::Response &res) {
                 res.status = 503;
             });
         },
         false, true},
        {"answered with garbage", [](PspTeste &p) { p.lixoCriacao = true; }, false, true},
        {"made, answered past the limit", [](PspTeste &p) { p.esperaCriacao = 120000; }, true,
         true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.descricao);
        Loja loja;
        c.roteiro(loja.psp);
        auto f = loja.forma();
        // the row is there while the request is on its way
        QString durante;
        QTimer olha;
        olha.setInterval(5);
        QObject::connect(&olha, &QTimer::timeout, [&] {
            if (durante.isEmpty() && loja.psp.pedidos("PUT", "/pix/api/v2/cob/") > 0)
                durante = valor(QStringLiteral("select statuspix||'|'||idpix from tipovorc"));
        });
        olha.start();
        roda(*f, 1);
        olha.stop();
        ASSERT_EQ(loja.psp.pedidos("PUT", "/pix/api/v2/cob/"), 1);
        const std::string pedido = loja.psp.srv.recebidas().back().caminho;
        const QString txid = QString::fromStdString(pedido.substr(pedido.rfind('/') + 1));
        EXPECT_EQ(s(durante), "PIX PENDENTE|" + s(txid));
        EXPECT_EQ(txid.size(), 32);
        EXPECT_EQ(loja.psp.txids().size(), c.feita ? 1u : 0u);
        EXPECT_TRUE(f->edFluxoCopiaECola->text().isEmpty());
        EXPECT_FALSE(f->resposta.concluido);
        ASSERT_FALSE(textos(loja.roteiro).isEmpty());
        EXPECT_TRUE(textos(loja.roteiro).front().startsWith("Erro ao criar cobrança: \r\n"))
            << s(textos(loja.roteiro).front());
        if (!c.pendente) {
            EXPECT_EQ(s(valor(QStringLiteral("select count(*) from tipovorc"))), "0");
            continue;
        }
        EXPECT_EQ(s(valor(QStringLiteral("select statuspix from tipovorc"))), "PIX PENDENTE");

        // the next start
        const qsizetype vistos = textos(loja.roteiro).size();
        auto g = estorno(loja, s(txid));
        g->tcobrancasemlinha = true;
        roda(*g);
        EXPECT_TRUE(g->encerrado());
        EXPECT_TRUE(g->resposta.concluido);
        EXPECT_EQ(textos(loja.roteiro).size(), vistos) << s(textos(loja.roteiro).join('|'));
        EXPECT_EQ(s(valor(QStringLiteral("select statuspix||'|'||idpix from tipovorc"))),
                  "PIX CANCELADO|" + s(txid));
        EXPECT_EQ(loja.psp.pedidos("PATCH", "/pix/api/v2/cob/"), c.feita ? 1 : 0);
        if (c.feita) {
            EXPECT_EQ(loja.psp.cobranca(s(txid)).status, "REMOVIDA_PELO_USUARIO_RECEBEDOR");
        }
        EXPECT_EQ(loja.psp.devolvidas(), 0);
    }
}

// ---- safe2pay ----

namespace {

struct LojaSafe2pay : Loja
{
    LojaSafe2pay() { gateway.configura(inst); }

    std::unique_ptr<Tfpix> forma2()
    {
        auto f = forma(QStringLiteral("SAFE2PAY"));
        f->safe2pay = true;
        f->tclientid = QStringLiteral("chave-api-1");
        return f;
    }

    Safe2payTeste gateway;
};

} // namespace

// The transaction's id is the gateway's answer, kept in the sale's rows: it goes in the address
// as one value, never as more of the query nor as other folders of the path.
TEST(Pix, Safe2payTakesTheTransactionsIdAsOneValueOfTheAddress)
{
    Loja loja;
    ServidorHttp gateway;
    loja.inst.escreve("servicos.ini", "[SAFE2PAY]\r\napi=" + gateway.url() + "\r\n");
    std::vector<std::string> consultados;
    gateway.responde("GET", QStringLiteral("/v2/transaction/Get"),
                     [&consultados](const httplib::Request &r, httplib::Response &res) {
                         for (const auto &[nome, valor] : r.params)
                             consultados.push_back(nome + "=" + valor);
                         res.set_content(R"({"HasError":true,"Error":"x"})", "application/json");
                     });
    const QString id = QStringLiteral("7&id=8/../9");
    verificapagamentosafe2pay(QStringLiteral("chave"), id);
    EXPECT_EQ(consultados, std::vector<std::string>{"id=7&id=8/../9"});
    QString erro;
    cancelapixsafe2pay(QStringLiteral("chave"), id, erro);
    ASSERT_FALSE(gateway.recebidas().empty());
    EXPECT_EQ(gateway.recebidas().back().metodo, "DELETE");
    EXPECT_EQ(gateway.recebidas().back().caminho, "/v2/Pix/Cancel/7&id=8/../9");
}

TEST(Pix, Safe2payGetsTheStoreAsTheBuyerAndEndsPaidWhenAuthorised)
{
    LojaSafe2pay loja;
    auto f = loja.forma2();
    f->FormShow();
    f->tempoinicioTimer();
    ASSERT_EQ(loja.gateway.ids().size(), 1u);
    const std::string id = loja.gateway.ids().front();
    const nlohmann::ordered_json corpo = nlohmann::ordered_json::parse(loja.gateway.ultimoCorpo);
    std::vector<std::string> chaves;
    for (auto it = corpo.begin(); it != corpo.end(); ++it)
        chaves.push_back(it.key());
    EXPECT_EQ(chaves, (std::vector<std::string>{"CallbackUrl", "Reference", "PaymentMethod",
                                                "Emails", "Customer", "Products"}));
    EXPECT_EQ(corpo["CallbackUrl"], "http://127.0.0.1:9/trotas/verificapagamentomorzan");
    EXPECT_EQ(corpo["Reference"], "CNPJ: 11222333000181 NUMERO: 7");
    EXPECT_EQ(corpo["Customer"]["Name"], "CONSUMIDOR");
    EXPECT_EQ(corpo["Customer"]["Identity"], "11222333000181");
    EXPECT_FALSE(corpo["Customer"].contains("Phone"));
    EXPECT_EQ(corpo["Customer"]["Address"]["Complement"], "");
    EXPECT_EQ(corpo["Products"][0]["UnitPrice"].dump(), "12.5");
    EXPECT_EQ(corpo["Products"][0]["Description"], "PIX REF. VENDA 7");
    EXPECT_TRUE(corpo["Products"][0]["Quantity"].is_number());
    // recorded before it shows, under the transaction id
    EXPECT_EQ(s(valor("select idpix from tipovorc")), id);
    EXPECT_EQ(s(f->edFluxoCopiaECola->text()), "00020126 chave safe2pay*" + id);
    EXPECT_FALSE(f->imFluxoQRCode->pixmap().isNull());
    roda(*f, 3);
    EXPECT_FALSE(f->encerrado());
    loja.gateway.paga(id);
    roda(*f, 3);
    EXPECT_TRUE(f->encerrado());
    EXPECT_TRUE(f->resposta.concluido);
    EXPECT_EQ(s(f->resposta.idpix), id);
    EXPECT_EQ(s(valor("select statuspix from tipovorc")), "PIX RECEBIDO");
}

TEST(Pix, Safe2payErrorsCloseAndCancelLeavesNothingPayable)
{
    {
        LojaSafe2pay loja;
        loja.gateway.erroCriacao = true;
        auto f = loja.forma2();
        roda(*f);
        EXPECT_EQ(textos(loja.roteiro), QStringList{"Chave de API inválida"});
        EXPECT_TRUE(f->encerrado());
        EXPECT_EQ(s(valor("select count(*) from tipovorc")), "0");
    }
    { // cancelled at the gateway before closing
        LojaSafe2pay loja;
        auto f = loja.forma2();
        roda(*f, 1);
        const std::string id = loja.gateway.ids().front();
        f->bcancelarClick();
        EXPECT_TRUE(f->encerrado());
        EXPECT_FALSE(f->resposta.concluido);
        EXPECT_EQ(loja.gateway.status(id), "CANCELADO");
        EXPECT_EQ(s(valor("select statuspix from tipovorc")), "PIX CANCELADO");
    }
    { // paid meanwhile: cancel takes it as paid
        LojaSafe2pay loja;
        auto f = loja.forma2();
        roda(*f, 1);
        loja.gateway.paga(loja.gateway.ids().front());
        f->bcancelarClick();
        EXPECT_TRUE(f->resposta.concluido);
        EXPECT_EQ(loja.gateway.canceladas(), 0);
    }
    { // the refund mode cancels at the gateway
        LojaSafe2pay loja;
        auto f = loja.forma2();
        roda(*f, 1);
        const std::string id = loja.gateway.ids().front();
        loja.gateway.paga(id);
        roda(*f, 2);
        auto g = loja.forma2();
        g->ativaestorno = true;
        g->ativatempo = false;
        g->tidpix = QString::fromStdString(id);
        roda(*g);
        EXPECT_TRUE(g->encerrado());
        EXPECT_TRUE(g->resposta.concluido);
        EXPECT_EQ(loja.gateway.status(id), "DEVOLVIDO");
        EXPECT_EQ(s(valor("select statuspix from tipovorc")), "PIX DEVOLVIDO");
    }
}

// A gateway that takes the payment and never answers: the wait counts its seconds beside the
// screen and ends by the till's limit, the form telling why and closing, the payment's row left
// pending for the next start.
TEST(Pix, ASilentSafe2payIsAwaitedBesideTheScreenUntilTheLimit)
{
    LojaSafe2pay loja;
    loja.gateway.srv.responde("POST", "/v2/Payment",
                              [&](const httplib::Request &, httplib::Response &res) {
                                  loja.gateway.srv.espera(120000);
                                  res.status = 503;
                              });
    auto f = loja.forma2();
    QElapsedTimer relogio;
    relogio.start();
    roda(*f);
    EXPECT_LT(relogio.elapsed(), comfolga(5000));
    EXPECT_TRUE(f->encerrado());
    EXPECT_EQ(textos(loja.roteiro), QStringList{"O safe2pay não respondeu a tempo"});
    QStringList vistos;
    for (const QString &t : loja.roteiro.aguardes())
        if (t.startsWith(QLatin1String("Aguardando o PSP")) && !vistos.contains(t)) vistos << t;
    EXPECT_GE(vistos.size(), 3);
    EXPECT_EQ(s(valor("select count(*) from tipovorc")), "1");
    EXPECT_EQ(s(valor("select statuspix from tipovorc")), "PIX PENDENTE");
    EXPECT_FALSE(f->resposta.concluido);
}

// The payment's row, under a reference of the till's own and marked pending, is written before
// the request that makes it. A clear refusal drops it. The gateway is asked by its own id
// only: an answer that comes after the form left still gives the row that id, and the refund
// mode the next start runs cancels the payment by it, once; a row that never got an id had no
// code shown, so nobody could pay it: it is only marked cancelled, the gateway asked nothing.
TEST(Pix, ASafe2payPaymentAnsweredLateOrNeverIsSettledAtTheNextStart)
{
    struct Caso
    {
        const char *descricao;
        std::function<void(Safe2payTeste &)> roteiro;
        bool feita;    // the gateway made the payment
        bool pendente; // the row is kept pending for the next start
        bool tarde;    // its answer comes once the form has left
    };
    const Caso casos[] = {
        // (answered after a moment, so that the row is seen while the request is on its way)
        {"refused",
         [](Safe2payTeste &g) {
             g.erroCriacao = true;
             g.esperaCriacao = 300;
         },
         false, false, false},
        {"answered with garbage",
         [](Safe2payTeste &g) {
             g.lixoCriacao = true;
             g.esperaCriacao = 300;
         },
         false, true, false},
        {"made, answered late", [](Safe2payTeste &g) { g.esperaCriacao = 15000; }, true, true,
         true},
        {"made, never answered", [](Safe2payTeste &g) { g.esperaCriacao = 120000; }, true, true,
         false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.descricao);
        LojaSafe2pay loja;
        c.roteiro(loja.gateway);
        auto f = loja.forma2();
        // the row is there while the request is on its way
        QString durante;
        QTimer olha;
        olha.setInterval(5);
        QObject::connect(&olha, &QTimer::timeout, [&] {
            if (durante.isEmpty() && loja.gateway.criacoes() > 0)
                durante = valor(QStringLiteral("select statuspix||'|'||idpix from tipovorc"));
        });
        olha.start();
        roda(*f);
        olha.stop();
        EXPECT_TRUE(f->encerrado());
        EXPECT_FALSE(f->resposta.concluido);
        EXPECT_TRUE(f->edFluxoCopiaECola->text().isEmpty());
        ASSERT_EQ(loja.gateway.criacoes(), 1);
        EXPECT_TRUE(durante.startsWith(QLatin1String("PIX PENDENTE|PEDIDO"))) << s(durante);
        ASSERT_EQ(loja.gateway.ids().size(), c.feita ? 1u : 0u);
        if (!c.pendente) {
            EXPECT_EQ(s(valor(QStringLiteral("select count(*) from tipovorc"))), "0");
            continue;
        }
        EXPECT_EQ(s(valor(QStringLiteral("select statuspix||'|'||idpix from tipovorc"))),
                  s(durante));
        std::string id;
        if (c.tarde) {
            // the answer reaches the till after the form left: the row takes the gateway's id
            id = loja.gateway.ids().front();
            QElapsedTimer relogio;
            relogio.start();
            while (s(valor(QStringLiteral("select idpix from tipovorc"))) != id &&
                   relogio.elapsed() < comfolga(30000)) {
                QCoreApplication::processEvents();
                QThread::msleep(20);
            }
            ASSERT_EQ(s(valor(QStringLiteral("select statuspix||'|'||idpix from tipovorc"))),
                      "PIX PENDENTE|" + id);
        }

        // the next start
        const size_t pedidos = loja.gateway.srv.recebidas().size();
        const QString linha = valor(QStringLiteral("select idpix from tipovorc"));
        auto g = loja.forma2();
        g->ativaestorno = true;
        g->ativatempo = false;
        g->tcobrancasemlinha = true;
        g->tidpix = linha;
        roda(*g);
        EXPECT_TRUE(g->encerrado());
        EXPECT_TRUE(g->resposta.concluido);
        EXPECT_EQ(s(valor(QStringLiteral("select statuspix||'|'||idpix from tipovorc"))),
                  "PIX CANCELADO|" + s(linha));
        EXPECT_EQ(loja.gateway.canceladas(), c.tarde ? 1 : 0);
        EXPECT_EQ(loja.gateway.srv.recebidas().size() - pedidos, c.tarde ? 2u : 0u);
        if (c.tarde) {
            EXPECT_EQ(loja.gateway.status(id), "CANCELADO");
        }
    }
}

// ---- printing, copying, sharing ----

TEST(Pix, TheCodeIsSharedPercentEncodedAndTheAreaCodeIsCountedInDigits)
{
    Loja loja;
    loja.inst.escreve("servicos.ini", "[SERVICOS]\r\nurlwhatsapp=http://127.0.0.1:9/\r\n");
    Tfpix f;
    f.edFluxoCopiaECola->setText(QStringLiteral("0002 codigo*com espaços"));
    QList<QUrl> abertos;
    defineabridorendereco([&](const QUrl &u) {
        abertos << u;
        return true;
    });
    f.bcompartilharClick();
    f.tfone->setText(QStringLiteral("999999999"));
    f.benviarClick();
    EXPECT_EQ(textos(loja.roteiro), QStringList{"Informe o DDD"});
    EXPECT_TRUE(abertos.isEmpty());
    f.tddd->setText(QStringLiteral("61"));
    f.tfoneExit();
    defineabridorendereco({});
    ASSERT_EQ(abertos.size(), 1);
    EXPECT_EQ(s(abertos.front().toString(QUrl::FullyEncoded)),
              "http://127.0.0.1:9/send?phone=5561999999999&text=0002%20codigo%2Acom%20espa%C3%A7os");
    f.btFluxoCopiaEColaClick();
    EXPECT_EQ(s(QGuiApplication::clipboard()->text()), "0002 codigo*com espaços");
}

TEST(Pix, ThePrintedPictureIsFittedToThePageKeepingItsProportionsThenReduced)
{
    struct Caso
    {
        const char *nome;
        QSize figura, pagina;
        int zoom;
        QSize medida;
    } casos[] = {
        {"a tall picture takes the page's height", {100, 300}, {1000, 1400}, 40, {187, 560}},
        {"a wide picture takes the page's width", {300, 100}, {1000, 1400}, 40, {400, 133}},
        {"a square on an upright page takes its width", {200, 200}, {1000, 1400}, 40, {400, 400}},
        {"a square on a lying page takes its height", {200, 200}, {1400, 1000}, 70, {700, 700}},
        {"the gateway's share", {300, 100}, {1000, 1400}, 70, {700, 233}},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(Tfpix::medidaimpressa(c.figura, c.pagina, c.zoom), c.medida) << c.nome;
}

// The page as the printer gets it: its lines at the given corner, one under the other, the QR
// fitted to the printable page and reduced (40 % for a provider's code, 70 % for the
// gateway's), the closing dashes under it; the QR reads back as the code.
TEST(Pix, ThePrintedPageFitsTheQrToThePrintablePageUnderItsLinesAndItReadsBack)
{
    Loja loja;
    QString pdf;
    ImpressaoSistema sistema([&] { return QMap<QString, QString>{{"PIX", pdf}}; });
    defineservicoimpressao(&sistema);
    auto f = loja.forma();
    roda(*f, 1);
    const QString codigo = f->edFluxoCopiaECola->text();
    // the page the printer offers, in points, and its own points per inch
    QPrinter referencia(QPrinter::HighResolution);
    referencia.setOutputFormat(QPrinter::PdfFormat);
    referencia.setOutputFileName(loja.inst.arquivo(QStringLiteral("referencia.pdf")));
    const QRectF folha = referencia.pageLayout().fullRect(QPageLayout::Point);
    const QRectF util = referencia.pageLayout().paintRect(QPageLayout::Point);
    const double pontos = 72.0 / referencia.resolution();
    const double dpi = 150, px = dpi / 72.0;
    // the picture: (modules + quiet zone of 4 on each side) times 4 pixels
    const int modulos = f->imFluxoQRCode->pixmap().width() / 4 - 8;
    ASSERT_GT(modulos, 20);
    struct Caso
    {
        bool gateway;
        int zoom, esquerda, topo;
    } casos[] = {{false, 40, 20, 50}, {true, 70, 10, 20}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.gateway ? "safe2pay" : "provider");
        pdf = loja.inst.arquivo(c.gateway ? QStringLiteral("g.pdf") : QStringLiteral("p.pdf"));
        defineimpressoracorrente(QStringLiteral("PIX"));
        f->safe2pay = c.gateway;
        f->bimprimirClick();
        EXPECT_TRUE(textos(loja.roteiro).isEmpty()) << s(textos(loja.roteiro).join('|'));
        ASSERT_TRUE(QFile::exists(pdf));

        QProcess info;
        info.start("pdfinfo", {pdf});
        ASSERT_TRUE(info.waitForFinished(30000));
        const QString dados = QString::fromUtf8(info.readAllStandardOutput());
        const auto tamanho =
            QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts"))
                .match(dados);
        ASSERT_TRUE(tamanho.hasMatch()) << s(dados);
        EXPECT_NEAR(tamanho.captured(1).toDouble(), folha.width(), 0.5);
        EXPECT_NEAR(tamanho.captured(2).toDouble(), folha.height(), 0.5);
        EXPECT_TRUE(dados.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))));

        // the lines and the dashes, where pdftotext finds their first words
        QProcess texto;
        texto.start("pdftotext", {"-bbox", pdf, "-"});
        ASSERT_TRUE(texto.waitForFinished(30000));
        const QString html = QString::fromUtf8(texto.readAllStandardOutput());
        const auto palavra = [&](const QString &p) {
            const auto m =
                QRegularExpression("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" "
                                   "yMax=\"([0-9.]+)\">" +
                                   QRegularExpression::escape(p) + "</word>")
                    .match(html);
            EXPECT_TRUE(m.hasMatch()) << s(p);
            return QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                          QSizeF(1, m.captured(3).toDouble() - m.captured(2).toDouble()));
        };
        const QRectF nome = palavra(QStringLiteral("LOJA")),
                     valor = palavra(QStringLiteral("Valor")),
                     instrucao = palavra(QStringLiteral("Digitalize")),
                     tracos = palavra(QStringLiteral("-----"));
        const double esquerda = util.left() + c.esquerda * pontos;
        for (const QRectF &r : {nome, valor, instrucao, tracos})
            EXPECT_NEAR(r.left(), esquerda, 1.0);
        EXPECT_NEAR(nome.top(), util.top() + c.topo * pontos, 3.0);
        EXPECT_GT(valor.top(), nome.bottom());
        EXPECT_NEAR(instrucao.top() - valor.top(), valor.top() - nome.top(), 0.5);

        // the QR, read back from the page drawn at 150 dpi; the symbol is what is dark between
        // the lines and the dashes
        const QString base =
            loja.inst.arquivo(c.gateway ? QStringLiteral("g") : QStringLiteral("p"));
        QProcess desenho;
        desenho.start("pdftoppm", {"-r", QString::number(dpi), "-png", "-singlefile", pdf, base});
        ASSERT_TRUE(desenho.waitForFinished(30000));
        QProcess z;
        z.start("zbarimg", {"--raw", "-q", base + ".png"});
        ASSERT_TRUE(z.waitForFinished(30000));
        QString lido = QString::fromUtf8(z.readAllStandardOutput()).trimmed();
        if (lido.startsWith(QChar(0xFEFF))) lido.remove(0, 1);
        EXPECT_EQ(s(lido), s(codigo));
        const QImage pagina(base + ".png");
        ASSERT_FALSE(pagina.isNull());
        QRect simbolo;
        for (int y = int(instrucao.bottom() * px) + 2; y < int(tracos.top() * px) - 2; ++y)
            for (int x = 0; x < pagina.width(); ++x)
                if (qGray(pagina.pixel(x, y)) < 128) simbolo |= QRect(x, y, 1, 1);
        ASSERT_FALSE(simbolo.isEmpty());
        // the picture fitted to the printable width (a square on an upright page), the symbol
        // inside its quiet zone
        const double figura = std::round(util.width() / pontos * c.zoom / 100.0) * pontos * px;
        const double zona = figura * 4 / (modulos + 8);
        EXPECT_NEAR(simbolo.width(), figura - 2 * zona, figura * 0.02);
        EXPECT_NEAR(simbolo.left(), (util.left() + 30 * pontos) * px + zona, 4);
        // under the lines, and the dashes under it
        EXPECT_GT(simbolo.top() - zona, instrucao.bottom() * px);
        EXPECT_GT(tracos.top() * px, simbolo.bottom() + zona);
    }
    defineservicoimpressao(nullptr);
}

// A till whose only printers are the PDF printers of its port table prints the code on them
// even when nothing was printed before in this run (the first sale's PIX, before its receipt).
TEST(Pix, TheCodesPageGoesToThePortTablesPrinterWhenNothingWasPrintedBefore)
{
    // no system printer answers: the table's printer is the only one, and so the default
    const QByteArray servidor = qgetenv("CUPS_SERVER");
    qputenv("CUPS_SERVER", QByteArrayLiteral("/nonexistent/cups.sock"));
    const auto volta = qScopeGuard([&] {
        if (servidor.isEmpty())
            qunsetenv("CUPS_SERVER");
        else
            qputenv("CUPS_SERVER", servidor);
    });
    Loja loja;
    loja.inst.escreve(QStringLiteral("portas.ini"), "[PDF]\r\nPIX=c:\\duvela\\qr.pdf\r\n");
    auto f = loja.forma();
    roda(*f, 1);
    f->bimprimirClick();
    EXPECT_TRUE(textos(loja.roteiro).isEmpty()) << s(textos(loja.roteiro).join('|'));
    EXPECT_GT(QFileInfo(loja.inst.arquivo(QStringLiteral("qr.pdf"))).size(), 0);
}

// A provider that holds the charge's creation: the wait window counts the seconds while the
// form still paints, and Esc, after the cancel's question, leaves the form while the provider
// still holds the request.
TEST(Pix, WhileTheProviderHoldsTheChargeTheWaitCountsAndEscLeaves)
{
    Loja loja;
    loja.psp.srv.responde("PUT", "*", [&](const httplib::Request &, httplib::Response &res) {
        loja.psp.srv.espera(60000);
        res.status = 503;
    });
    auto f = loja.forma();
    bool saiu = false;
    QTimer olha;
    olha.setInterval(5);
    QObject::connect(&olha, &QTimer::timeout, [&] {
        QStringList vistos;
        for (const QString &t : loja.roteiro.aguardes())
            if (t.startsWith(QLatin1String("Aguardando o PSP")) && !vistos.contains(t)) vistos << t;
        // the seconds moved on twice and the provider holds the request: the operator gives up
        if (vistos.size() >= 3 && !saiu && loja.psp.pedidos("PUT", "/pix/api/v2/cob/") > 0) {
            saiu = true;
            QTest::keyClick(f.get(), Qt::Key_Escape);
        }
    });
    loja.roteiro.responde(true);
    f->FormShow();
    olha.start();
    f->tempoinicioTimer();
    olha.stop();
    EXPECT_TRUE(saiu);
    QStringList vistos;
    for (const QString &t : loja.roteiro.aguardes())
        if (t.startsWith(QLatin1String("Aguardando o PSP")) && !vistos.contains(t)) vistos << t;
    // from 0 s on, the seconds only grow
    ASSERT_GE(vistos.size(), 3);
    EXPECT_EQ(s(vistos[0]), "Aguardando o PSP... 0 s");
    for (qsizetype i = 1; i < vistos.size(); ++i)
        EXPECT_GT(vistos[i].section(' ', -2, -2).toInt(),
                  vistos[i - 1].section(' ', -2, -2).toInt())
            << s(vistos[i]);
    EXPECT_EQ(textos(loja.roteiro), QStringList{"Deseja realmente Cancelar a Cobrança?"});
    // the form leaves as soon as the step is over
    QCoreApplication::processEvents();
    EXPECT_TRUE(f->encerrado());
    EXPECT_FALSE(f->resposta.concluido);
    EXPECT_EQ(loja.psp.pedidos("PUT", "/pix/api/v2/cob/"), 1);
    // the request was under way: its row waits for the next start
    EXPECT_EQ(s(valor(QStringLiteral("select statuspix from tipovorc"))), "PIX PENDENTE");
}
