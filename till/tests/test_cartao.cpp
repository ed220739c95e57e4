// Card payments on the sale screen, by the operator's keys: a dial-up card through the manager
// program, the dedicated driver, the POS terminal, their receipts on the receipt printer, the
// line given up, and the cards of a cancelled sale taken back.
#include "apoiovenda.h"
#include "cartaotef.h"
#include "core/modal.h"
#include "core/paths.h"
#include "core/pausa.h"
#include "payments/dpos.h"
#include "payments/upix.h"
#include "payments/uprocessatef.h"
#include "payments/utef.h"
#include "platform/disco/arquivointeiro.h"
#include "platform/ecf/impressorafiscal.h"
#include "platform/printer/bibliotecaimpressora.h"
#include "saledialogs/ucorca.h"
#include "saledialogs/updv3.h"
#include "testsupport/leituraquefalha.h"
#include "testsupport/pastafechada.h"
#include "testsupport/perifericostef.h"
#include "testsupport/prazoteste.h"
#include "testsupport/pseudoterminal.h"
#include "testsupport/servidorhttp.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QThread>
#include <atomic>
#include <nlohmann/json.hpp>

using namespace apoiovenda;

namespace {

const QString dial = QStringLiteral("c:\\tef_dial\\");

// The demo installation with the card methods, its receipt printer on a pseudo-terminal, the
// manager's and the driver's folders inside it, and the till's clock ten times faster.
class Cartao : public Loja
{
public:
    Cartao()
        : Loja(apoio::fixture("pagamento.sql") + ";\n" + apoio::fixture("cartao.sql"))
    {
        caixa.inst.escreve("portas.ini", "[PORTAS]\r\nLPT1=" + impressora.escravo() + "\r\n");
        for (const char *f : {"Tfgeranfce", "Tfpdvsat", "Tfpdv2", "Tfexpcampos", "Tfpaf4"})
            caixa.respostas[f] = [](QDialog &) { return 0; };
        caixa.respostas["Tfprocessatef"] = rodaterminal;
        defineaceleracao(10);
    }
    ~Cartao() { defineaceleracao(1); }

    QString local(const QString &windows) const { return caminho(windows); }
    QStringList textos() const { return caixa.textos(); }
    // The TEF web service on loopback, online: it names the charge C1 and answers its polls
    // with the status given.
    std::unique_ptr<ServidorHttp> terminal(const char *status)
    {
        auto servico = std::make_unique<ServidorHttp>();
        servico->responde("GET", "/", 200, "ok", "text/plain");
        const std::string consulta =
            std::string(R"({"codmensagem":2,"mensagem":"ok","detalhe":{"status":")") + status +
            "\"}}";
        servico->responde(
            "POST", "/transacao", [consulta](const httplib::Request &req, httplib::Response &res) {
                const bool gerar = req.body.find("\"gerar\"") != std::string::npos;
                res.set_content(
                    gerar
                        ? R"({"codmensagem":2,"mensagem":"ok","detalhe":{"comandaconsulta":"C1"}})"
                        : consulta,
                    "application/json");
            });
        caixa.inst.escreve("servicos.ini",
                           "[SERVICOS]\r\ntesteinternet=" + servico->url("/") + "\r\n");
        geral->urlapitef = servico->url("/");
        return servico;
    }
    // The same service for a charge that is paid ("CNC") until a reversal is asked for, counted
    // in `estornos` when the service takes it (`reverte`), and reversed ("EST") after.
    std::unique_ptr<ServidorHttp> terminalqueestorna(std::atomic<int> &estornos,
                                                     bool reverte = true)
    {
        auto servico = std::make_unique<ServidorHttp>();
        servico->responde("GET", "/", 200, "ok", "text/plain");
        servico->responde(
            "POST", "/transacao",
            [&estornos, reverte](const httplib::Request &req, httplib::Response &res) {
                const auto tem = [&](const char *t) {
                    return req.body.find(t) != std::string::npos;
                };
                if (tem("\"estornar\"") && reverte) ++estornos;
                std::string r = R"({"codmensagem":2,"mensagem":"ok","detalhe":{"status":")" +
                                std::string(estornos > 0 ? "EST" : "CNC") + "\"}}";
                if (tem("\"gerar\""))
                    r = R"({"codmensagem":2,"mensagem":"ok","detalhe":{"comandaconsulta":"C1"}})";
                res.set_content(r, "application/json");
            });
        caixa.inst.escreve("servicos.ini",
                           "[SERVICOS]\r\ntesteinternet=" + servico->url("/") + "\r\n");
        geral->urlapitef = servico->url("/");
        return servico;
    }
    bool disse(const QString &texto) const { return textos().contains(texto); }

    PseudoTerminal impressora;
    ImpressoraTeste sistema;
};

QByteArray parte(const QStringList &linhas)
{
    return linhas.join(QStringLiteral("\r\n")).toLatin1() + "\r\n\x1bm\r\n";
}

} // namespace

TEST(Cartao, ADialUpCreditCardIsApprovedConfirmedPrintedAndRecordedOnce)
{
    Cartao loja;
    GerenciadorTeste g(loja.local(dial));
    g.roteiro({"CRT aprova linhas=VIA_LOJA|NSU_1|VIA_CLIENTE corte=01"});
    g.inicia();
    auto tela = venda("18.90");
    paga(*tela, "3");
    paga(*tela, "18,90");

    const QStringList crt = g.ultimo(QStringLiteral("CRT"));
    EXPECT_EQ(s(crt.join(u'|')), "000-000 = CRT|001-000 = 2|003-000 = 1890|004-000 = 0|"
                                 "800-001 = 0|800-003 = 1|800-004 = 3|999-999 = 0");
    EXPECT_TRUE(apoio::letexto(loja.caixa.inst.arquivo("logtef.txt"))
                    .contains("retorno buscatef = 0   mensagem tef:   mensagem mórzan: "
                              "Transação Aprovada "));
    // the receipt in its two parts, each followed by the cut
    EXPECT_EQ(loja.impressora.letudo(),
              parte({"VIA LOJA", "NSU 1", "", "", " "}) + parte({"VIA CLIENTE", " ", " ", " "}));
    EXPECT_TRUE(fechou(*tela, "FECHARTUDO"));
    EXPECT_EQ(g.razao(), QStringList{"000001 CRT CONFIRMADA"});
    EXPECT_EQ(valor("select count(*) from tef"), "0");
    EXPECT_EQ(valor("select count(distinct numero) from saidas"), "1");
    EXPECT_EQ(valor("select count(*) from tipovend where codtipo=3"), "1");
    EXPECT_EQ(valor("select fechoupdv from flags"), "SIM");
}

// The logs on a disk that refuses them: their lines are lost, and the card sale is paid,
// confirmed and recorded all the same.
TEST(Cartao, ASaleWhoseLogsTheDiskRefusesIsPaidAndRecordedAllTheSame)
{
    Cartao loja;
    GerenciadorTeste g(loja.local(dial));
    g.roteiro({"CRT aprova linhas=VIA_LOJA|VIA_CLIENTE"});
    g.inicia();
    auto tela = venda("18.90");
    std::atomic<int> recusados{0};
    defineganchoarquivo([&](const QString &p) {
        if (!QFileInfo(p).fileName().startsWith(QLatin1String("log"), Qt::CaseInsensitive))
            return 0;
        ++recusados;
        return ENOSPC;
    });
    paga(*tela, "3");
    paga(*tela, "18,90");
    const bool fechado = fechou(*tela, "FECHARTUDO");
    defineganchoarquivo({});
    EXPECT_TRUE(fechado);
    EXPECT_GT(recusados, 0);
    EXPECT_FALSE(QFile::exists(loja.caixa.inst.arquivo("logtef.txt")));
    EXPECT_EQ(g.razao(), QStringList{"000001 CRT CONFIRMADA"});
    EXPECT_EQ(valor("select count(distinct numero) from saidas"), "1");
    EXPECT_EQ(valor("select fechoupdv from flags"), "SIM");
}

TEST(Cartao, ADeniedCardGivenUpLeavesNoLineAndStartsThePaymentAgain)
{
    Cartao loja;
    GerenciadorTeste g(loja.local(dial));
    g.roteiro({"CRT nega"});
    g.inicia();
    auto tela = venda("18.90");
    paga(*tela, "3");
    loja.caixa.roteiro.responde(false);
    paga(*tela, "18,90");
    const QStringList textos = loja.textos();
    ASSERT_GE(textos.size(), 3);
    EXPECT_TRUE(textos[0].startsWith("TRANSACAO NEGADA - Status 5")) << s(textos[0]);
    EXPECT_EQ(s(textos[1]), "Tecle enter");
    EXPECT_EQ(s(textos[2]), "Deseja Tentar novamente ?");
    EXPECT_EQ(valor("select count(*) from formaspdv"), "0");
    EXPECT_EQ(tela->totalpago, Money());
    EXPECT_EQ(tela->contadortef, 0);
    EXPECT_EQ(s(tela->acompanha), "PAGAR");
    EXPECT_TRUE(tela->isVisible());
    paga(*tela, "1");
    paga(*tela, "18,90");
    EXPECT_TRUE(fechou(*tela, "FECHARTUDO"));
    EXPECT_EQ(g.razao(), QStringList());
}

// An approved card whose receipt file the disk refuses is not confirmed: the operator reads
// why, the line is given up as a denied one is, and the manager undoes the transaction.
TEST(Cartao, AnApprovedCardWhoseReceiptTheDiskRefusesIsUndoneAndTheOperatorToldWhy)
{
    Cartao loja;
    GerenciadorTeste g(loja.local(dial));
    g.roteiro({"CRT aprova linhas=VIA_LOJA|VIA_CLIENTE"});
    g.inicia();
    auto tela = venda("18.90");
    paga(*tela, "3");
    loja.caixa.roteiro.responde(false);
    const QString comprovante = loja.local(QStringLiteral("\\duvela\\TEF.Imp"));
    defineganchoarquivo([&](const QString &p) {
        return p.compare(comprovante, Qt::CaseInsensitive) == 0 ? ENOSPC : 0;
    });
    paga(*tela, "18,90");
    defineganchoarquivo({});
    const QStringList textos = loja.textos();
    ASSERT_GE(textos.size(), 3);
    EXPECT_TRUE(textos[0].startsWith("O comprovante do TEF não pôde ser gravado e a transação "
                                     "não será confirmada"))
        << s(textos[0]);
    EXPECT_TRUE(textos[0].contains("disco cheio")) << s(textos[0]);
    EXPECT_EQ(s(textos[1]), "Tecle enter");
    EXPECT_EQ(s(textos[2]), "Deseja Tentar novamente ?");
    EXPECT_EQ(g.razao(), QStringList{"000001 CRT DESFEITA"});
    EXPECT_EQ(valor("select count(*) from formaspdv"), "0");
    EXPECT_EQ(valor("select count(*) from tef"), "0");
    EXPECT_EQ(s(tela->acompanha), "PAGAR");
    EXPECT_TRUE(tela->isVisible());
}

// A denied card whose line the database will not remove: the sale never closes over it, and
// once the line can go the rest is paid otherwise. Beside it, the line removed at once.
TEST(Cartao, ADeniedCardWhoseLineCannotBeRemovedKeepsTheSaleFromClosing)
{
    for (const bool recusa : {false, true}) {
        SCOPED_TRACE(recusa);
        Cartao loja;
        GerenciadorTeste g(loja.local(dial));
        g.roteiro({"CRT nega"});
        g.inicia();
        auto tela = venda("18.90");
        if (recusa) {
            ASSERT_TRUE(gravabanco(QStringLiteral("create exception e_fica 'formaspdv fica'")));
            ASSERT_TRUE(gravabanco(QStringLiteral("create trigger t_fica for formaspdv before "
                                                  "delete as begin exception e_fica; end")));
        }
        paga(*tela, "3");
        loja.caixa.roteiro.responde(false);
        paga(*tela, "18,90");
        if (recusa) {
            EXPECT_TRUE(tela->isVisible());
            EXPECT_EQ(valor("select count(*) from tipovend"), "0");
            int avisos = 0;
            for (const QString &t : loja.textos())
                avisos +=
                    t.startsWith("Erro ao cancelar os pagamentos registrados, tente novamente: ");
            EXPECT_GE(avisos, 1) << s(loja.textos().join(u'|'));
            ASSERT_TRUE(gravabanco(QStringLiteral("drop trigger t_fica")));
        }
        paga(*tela, "1");
        paga(*tela, "18,90");
        EXPECT_TRUE(fechou(*tela, "FECHARTUDO"));
        EXPECT_EQ(valor("select list(codtipo||' '||cast(valorpago*100 as integer)) from tipovend"),
                  "1 1890");
        EXPECT_EQ(g.razao(), QStringList());
    }
}

// A card given up after another was approved: the approved card and its line stay, the sale
// stays in its payment, and the rest is paid otherwise.
TEST(Cartao, ACardGivenUpAfterAnApprovedOneKeepsItAndTheSaleInItsPayment)
{
    Cartao loja;
    GerenciadorTeste g(loja.local(dial));
    g.roteiro({"CRT aprova", "CRT nega"});
    g.inicia();
    auto tela = venda("47.30");
    paga(*tela, "3");
    paga(*tela, "10");
    paga(*tela, "3");
    loja.caixa.roteiro.responde(false);
    paga(*tela, "20");
    EXPECT_TRUE(loja.disse(QStringLiteral("Deseja Tentar novamente ?")));
    EXPECT_EQ(valor("select list(codigo||' '||forma||' '||tef) from formaspdv"), "1 3 SIM");
    EXPECT_EQ(valor("select count(*) from tef where cancela='SIM'"), "1");
    EXPECT_EQ(tela->totalpago, m("10"));
    EXPECT_EQ(s(tela->acompanha), "PAGAR");
    EXPECT_EQ(tela->tcodigopagamento->decimais(), 0);
    int linhascartao = 0;
    for (int l = 0; l < 80; ++l)
        linhascartao += tela->cupom->celula(2, l).trimmed() == QLatin1String("3 CARTAO CREDITO");
    EXPECT_EQ(linhascartao, 1);
    paga(*tela, "1");
    paga(*tela, "37,30");
    EXPECT_TRUE(fechou(*tela, "FECHARTUDO"));
    EXPECT_EQ(g.razao(), QStringList{"000001 CRT CONFIRMADA"});
    EXPECT_EQ(valor("select count(*) from tipovend"), "2");
}

// A card whose approval names no BIN, last digits nor authorisation gets none: not the earlier
// card's.
TEST(Cartao, ACardApprovedWithoutItsDigitsTakesNoneOfAnEarlierCard)
{
    Cartao loja;
    GerenciadorTeste g(loja.local(dial));
    g.roteiro({"CRT aprova", "CRT aprova semcartao=1"});
    g.inicia();
    auto tela = venda("47.30");
    paga(*tela, "3");
    paga(*tela, "10");
    paga(*tela, "3");
    paga(*tela, "20");
    EXPECT_EQ(valor("select list(codigo||':'||coalesce(bin,'')||':'||"
                    "coalesce(ultimosdigitoscartao,''),' ') from (select * from formaspdv "
                    "order by codigo)"),
              "1:411111:1111 2::");
    EXPECT_EQ(s(tela->numerostransacaotef[1]), "AUT000001");
    EXPECT_EQ(s(tela->numerostransacaotef[2]), "");
    EXPECT_EQ(tela->totalpago, m("30"));
}

// What the managers and the driver are given: the amount's digits, the 800 records of the card
// kind, the manager a method names, the driver's text buffer.
TEST(CartaoTef, TheAmountsTheRecordsTheManagerAndTheBuffer)
{
    for (const auto &[valor, digitos] :
         std::initializer_list<std::pair<const char *, const char *>>{
             {"12", "1200"}, {"0,05", "005"}, {"1234,56", "123456"}})
        EXPECT_EQ(s(digitosvalor(m(valor))), digitos) << valor;

    const struct
    {
        const char *tipo, *juros;
        int parcelas;
        const char *texto;
    } registros[] = {
        {"CREDITO", "LOJA", 3, "800-001 = 0\r800-003 = 1\r800-004 = 3"},
        {"CREDITO", "ADMINISTRADORA", 0, "800-001 = 0\r800-003 = 0"},
        {"CREDITO", "", 0, "800-001 = 0"},
        {"DEBITO", "LOJA", 3, "800-001 = 1"},
        {"PRIVATE", "", 0, "800-001 = 2"},
        {"DEBITO A VISTA", "", 0, "800-001 = 3"},
        {"LINK DE PAGTO", "", 0, "800-001 = 4"},
        {"PIX", "", 0, "800-001 = 5"},
        {"TICKET", "", 0, ""},
        {"", "", 0, ""},
    };
    for (const auto &r : registros)
        EXPECT_EQ(s(registro800tef(QLatin1String(r.tipo), QLatin1String(r.juros), r.parcelas)),
                  r.texto)
            << r.tipo;

    const std::pair<const char *, int> gerenciadores[] = {
        {"TEFDISCADO", 0}, {" TECBAN ", 1}, {"HIPERCARD", 2}, {"OUTRO", -1}, {"", -1}};
    for (const auto &[nome, indice] : gerenciadores)
        EXPECT_EQ(indicegerenciadortef(QLatin1String(nome)), indice) << nome;

    std::array<char, 5> buffer;
    buffer.fill('x');
    c_str(buffer, QStringLiteral("AV"));
    EXPECT_EQ(std::string(buffer.data(), buffer.size()), std::string("AV\0\0\0", 5));
    c_str(buffer, QStringLiteral("123456"));
    EXPECT_EQ(std::string(buffer.data(), buffer.size()), std::string("1234\0", 5));
}

// The database refuses the card's row: the approved transaction is never confirmed. It refuses
// the request's own row, written before the request goes: the manager is never asked.
TEST(Cartao, ACardRowTheDatabaseRefusesIsNeverConfirmed)
{
    struct Caso
    {
        const char *recusado; // the tef rows refused
        const char *texto;
        QStringList razao;
        bool novatentativa; // the operator is asked whether to try again (and says no)
    };
    const Caso casos[] = {
        {"TEFDISCADO",
         "Não consegui gravar os dados do TEF para impressão",
         {"000001 CRT DESFEITA"},
         false},
        {"TEFDISCADO PEDIDO",
         "Não consegui registrar a transação TEF, ela não foi enviada ao gerenciador: ",
         {},
         true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.recusado);
        Cartao loja;
        ASSERT_TRUE(gravabanco(QStringLiteral("create exception e_semtef 'tef fechada'")));
        ASSERT_TRUE(gravabanco("create trigger t_semtef for tef before insert as begin if "
                               "(new.tipodotef = '" +
                               QLatin1String(c.recusado) + "') then exception e_semtef; end"));
        GerenciadorTeste g(loja.local(dial));
        g.inicia();
        auto tela = venda("18.90");
        paga(*tela, "3");
        if (c.novatentativa) loja.caixa.roteiro.responde(false);
        paga(*tela, "18,90");
        bool disse = false;
        for (const QString &t : loja.textos())
            disse = disse || t.startsWith(QString::fromUtf8(c.texto));
        EXPECT_TRUE(disse) << s(loja.textos().join(u'|'));
        EXPECT_EQ(g.razao(), c.razao);
        EXPECT_EQ(valor("select count(*) from formaspdv"), "0");
        EXPECT_EQ(valor("select count(*) from tef"), "0");
        EXPECT_TRUE(tela->isVisible());
    }
}

TEST(Cartao, ACancelledSaleCancelsEachConfirmedCardAndLeavesInError)
{
    Cartao loja;
    GerenciadorTeste g(loja.local(dial));
    g.inicia();
    loja.caixa.vendedor(2);
    auto tela = venda("47.30");
    paga(*tela, "3");
    paga(*tela, "10");
    paga(*tela, "3");
    paga(*tela, "20");
    ASSERT_EQ(valor("select count(*) from tef where cancela='SIM'"), "2");
    tecla(tela->tcodigopagamento, Qt::Key_F11);

    int caixas = 0;
    for (const QString &t : loja.textos())
        caixas += t.startsWith("Vou cancelar a transação REDECARD no valor de: ");
    EXPECT_EQ(caixas, 2);
    EXPECT_EQ(g.razao(), (QStringList{"000001 CRT CANCELADA", "000002 CRT CANCELADA",
                                      "000003 CNC CONFIRMADA", "000004 CNC CONFIRMADA"}));
    EXPECT_EQ(valor("select count(*) from tef"), "0");
    EXPECT_FALSE(tela->isVisible());
    EXPECT_EQ(valor("select count(*) from saidas"), "0");
}

// The hidden card form the start-up's checks made for the fiscal printer: the sale screen's
// cancellation of a card prints its receipt on the receipt printer all the same.
TEST(Cartao, ACancelledSalesCardPrintsOnTheReceiptPrinterWhoeverMadeTheHiddenForm)
{
    Cartao loja;
    GerenciadorTeste g(loja.local(dial));
    g.inicia();
    loja.caixa.vendedor(2);
    auto tela = venda("47.30");
    paga(*tela, "3");
    paga(*tela, "10");
    auto *fiscal = new ecf::ImpressoraFiscalFalsa;
    geral->ecf.reset(fiscal);
    tefoculto(false);
    const qsizetype antes = loja.sistema.paginas.size();
    tecla(tela->tcodigopagamento, Qt::Key_F11);

    EXPECT_EQ(g.razao(), (QStringList{"000001 CRT CANCELADA", "000002 CNC CONFIRMADA"}));
    EXPECT_FALSE(loja.disse(QStringLiteral("Impressora não responde. Tentar novamente ?")))
        << s(loja.textos().join('|'));
    EXPECT_TRUE(fiscal->relatorios.empty());
    EXPECT_GT(loja.sistema.paginas.size(), antes);
    EXPECT_EQ(valor("select count(*) from tef"), "0");
}

TEST(Cartao, ACardTheManagerWillNotCancelKeepsTheCancelledSaleOpenForTheNextStart)
{
    Cartao loja;
    GerenciadorTeste g(loja.local(dial));
    g.roteiro({"CRT aprova", "CNC nega"});
    g.inicia();
    loja.caixa.vendedor(2);
    auto tela = venda("47.30");
    paga(*tela, "3");
    paga(*tela, "10");
    loja.caixa.roteiro.responde(false); // no retry of the refused cancellation
    tecla(tela->tcodigopagamento, Qt::Key_F11);
    EXPECT_TRUE(loja.disse(QStringLiteral(
        "A transação REDECARD no valor de: 10,00 não foi cancelada. Deseja tentar novamente? ")));
    EXPECT_EQ(g.estado("000001"), "CONFIRMADA");
    EXPECT_EQ(valor("select count(*) from tef where cancela='SIM'"), "1");
    EXPECT_EQ(valor("select count(*) from pdv"), "1");
    EXPECT_EQ(valor("select fechoupdv from flags"), "NAO");
    EXPECT_FALSE(tela->cancelouavendatoda);
    EXPECT_FALSE(tela->isVisible());
}

// Which cards went through, unread, is no "none": F11 stops before it gives anything back and
// the sale keeps its cards; the next F11, read well, cancels both.
TEST(Cartao, CardsThatCannotBeReadKeepTheCancelledSaleOpenWithThem)
{
    Cartao loja;
    GerenciadorTeste g(loja.local(dial));
    g.inicia();
    loja.caixa.vendedor(2);
    auto tela = venda("47.30");
    paga(*tela, "3");
    paga(*tela, "10");
    paga(*tela, "3");
    paga(*tela, "20");
    ASSERT_EQ(valor("select count(*) from tef where cancela='SIM'"), "2");
    const QStringList razao = g.razao();
    {
        LeituraQueFalha falha(QStringLiteral("as valor from tef where"));
        tecla(tela->tcodigopagamento, Qt::Key_F11);
    }
    ASSERT_FALSE(loja.textos().isEmpty());
    EXPECT_TRUE(loja.textos().back().startsWith(
        "Erro ao verificar os pagamentos com cartão da venda: "))
        << s(loja.textos().back());
    EXPECT_EQ(g.razao(), razao);
    EXPECT_EQ(valor("select count(*) from tef where cancela='SIM'"), "2");
    EXPECT_EQ(valor("select count(*) from pdv"), "1");
    EXPECT_EQ(valor("select fechoupdv from flags"), "NAO");
    EXPECT_FALSE(tela->cancelouavendatoda);
    EXPECT_TRUE(tela->isVisible());

    tecla(tela->tcodigopagamento, Qt::Key_F11);
    EXPECT_EQ(valor("select count(*) from tef"), "0");
    EXPECT_FALSE(tela->isVisible());
    EXPECT_EQ(valor("select count(*) from saidas"), "0");
}

// A dedicated line that fails after another card of the set was approved leaves the set for
// its end, also when the sale's cards cannot be read then: the approved card is not undone
// with it, and is confirmed when the sale is paid.
TEST(Cartao, AFailedDedicatedLineWhoseCardsCannotBeReadLeavesTheSetForItsEnd)
{
    Cartao loja;
    DriverTeste driver(loja.caixa.inst.pasta());
    driver.roteiro({"CREDITO aprova controle=123456", "CREDITO aprova controle=0"});
    auto tela = venda("18.90");
    paga(*tela, "6");
    paga(*tela, "10");
    ASSERT_EQ(driver.estado("123456"), "APROVADA");
    {
        LeituraQueFalha falha(QStringLiteral("as valor from tef where"));
        paga(*tela, "6");
        paga(*tela, "8,90");
        EXPECT_GT(falha.falhas(), 0);
    }
    EXPECT_TRUE(loja.textos().contains(
        "O TEF dedicado não informou o número de controle da transação: o pagamento não foi "
        "aceito"))
        << s(loja.textos().join(u'|'));
    EXPECT_EQ(driver.estado("123456"), "APROVADA");
    paga(*tela, "1");
    paga(*tela, "8,90");
    EXPECT_TRUE(fechou(*tela, "FECHARTUDO"));
    EXPECT_EQ(driver.estado("123456"), "CONFIRMADA");
}

// The dedicated driver's marker is written before any card is asked for: without it, a till
// that stopped inside the driver's call would leave the driver's set unseen at its next start.
// A marker that cannot be written asks for no card, and says so.
TEST(Cartao, ADedicatedCardIsAskedForOnlyUnderItsMarker)
{
    Cartao loja;
    DriverTeste driver(loja.caixa.inst.pasta());
    driver.roteiro({"CREDITO aprova controle=123456"});
    const QString fechada = loja.caixa.inst.pasta() + "/fechada";
    ASSERT_TRUE(QDir().mkpath(fechada));
    ASSERT_TRUE(QFile::link(fechada + "/nftefd.tmp", caminho("c:\\duvela\\nftefd.tmp")));
    auto tela = venda("18.90");
    {
        const PastaFechada pasta(fechada);
        if (!pasta.ok) GTEST_SKIP() << "no folder can be closed to this user here";
        paga(*tela, "6");
        paga(*tela, "10");
    }
    EXPECT_EQ(driver.estado("123456"), "");
    EXPECT_EQ(valor("select count(*) from tef"), "0");
    EXPECT_EQ(tela->totalpago, Money());
    const QStringList textos = loja.textos();
    ASSERT_FALSE(textos.isEmpty());
    EXPECT_TRUE(textos.back().startsWith("Não foi possível gravar o arquivo de controle do TEF "
                                         "dedicado ("))
        << s(textos.join(u'|'));
    EXPECT_TRUE(textos.back().endsWith("\rO cartão não foi passado."));
    QFile::remove(caminho("c:\\duvela\\nftefd.tmp"));
    paga(*tela, "6");
    paga(*tela, "10");
    EXPECT_EQ(driver.estado("123456"), "APROVADA");
    EXPECT_TRUE(existe(QStringLiteral("c:\\duvela\\nftefd.tmp")));
}

TEST(Cartao, ADedicatedCardKeepsItsReceiptAndIsConfirmedWhenTheSaleIsPaid)
{
    Cartao loja;
    DriverTeste driver(loja.caixa.inst.pasta());
    driver.roteiro({"CREDITO aprova controle=123456 seq=003"});
    auto tela = venda("18.90");
    paga(*tela, "6");
    paga(*tela, "10");
    EXPECT_EQ(valor("select tipodotef||' '||nsu||' '||tipocartao from tef"),
              "DESTAXA 123456 CREDITO");
    EXPECT_EQ(valor("select texto from tef"),
              " \r\n \r\n \r\n \r\nTEF DEDICADO CREDITO\r\nCONTROLE 123456\r\nVALOR 1000\r\n"
              "VIA CLIENTE");
    EXPECT_TRUE(existe(QStringLiteral("c:\\duvela\\nftefd.tmp")));
    EXPECT_EQ(driver.estado("123456"), "APROVADA");
    paga(*tela, "1");
    paga(*tela, "8,90");
    EXPECT_TRUE(fechou(*tela, "FECHARTUDO"));
    EXPECT_EQ(driver.estado("123456"), "CONFIRMADA");
    EXPECT_FALSE(existe(QStringLiteral("c:\\duvela\\nftefd.tmp")));
    EXPECT_EQ(valor("select count(*) from tef"), "0");
    EXPECT_FALSE(loja.impressora.letudo().isEmpty());
}

// The driver holds a card (the customer at the pin pad) past its limit: the screen gives it up
// and, the retry refused, takes no line, the set still marked. The card the driver approves
// afterwards is never confirmed: the next dedicated card of the sale is, and the set's end at
// the sale's finish undoes the other.
TEST(Cartao, ADedicatedCardHeldPastItsLimitIsGivenUpAndUndoneWhenTheSetEnds)
{
    Cartao loja;
    DriverTeste driver(loja.caixa.inst.pasta());
    driver.roteiro({"CREDITO trava controle=000777", "CREDITO aprova controle=000888"});
    auto tela = venda("18.90");
    paga(*tela, "6");
    defineaceleracao(100);
    loja.caixa.roteiro.responde(false);
    paga(*tela, "10");
    defineaceleracao(10);
    EXPECT_EQ(loja.textos(), QStringList{"Deseja Tentar novamente ?"});
    EXPECT_EQ(valor("select count(*) from formaspdv"), "0");
    EXPECT_EQ(valor("select count(*) from tef"), "0");
    EXPECT_EQ(tela->totalpago, Money());
    EXPECT_TRUE(existe(QStringLiteral("c:\\duvela\\nftefd.tmp")));

    driver.libera();
    QElapsedTimer relogio;
    relogio.start();
    while (dposocupado() && relogio.elapsed() < comfolga(1000))
        QThread::msleep(10);
    ASSERT_FALSE(dposocupado());
    EXPECT_EQ(driver.estado("000777"), "APROVADA");
    paga(*tela, "6");
    paga(*tela, "18,90");
    EXPECT_TRUE(fechou(*tela, "FECHARTUDO"));
    EXPECT_EQ(driver.estado("000888"), "CONFIRMADA");
    EXPECT_EQ(driver.estado("000777"), "DESFEITA");
    EXPECT_FALSE(existe(QStringLiteral("c:\\duvela\\nftefd.tmp")));
    EXPECT_EQ(valor("select count(distinct numero) from saidas"), "1");
    EXPECT_EQ(valor("select list(codtipo||' '||cast(valorpago*100 as integer)) from tipovend"),
              "6 1890");
}

TEST(Cartao, WithoutTheDriverLibraryTheDedicatedLineIsGivenUp)
{
    Cartao loja;
    auto tela = venda("18.90");
    paga(*tela, "6");
    paga(*tela, "18,90");
    EXPECT_EQ(loja.textos(), QStringList{"Módulo TEF dedicado não foi carregado"});
    EXPECT_EQ(valor("select count(*) from formaspdv"), "0");
    EXPECT_EQ(valor("select count(*) from tef"), "0");
    EXPECT_TRUE(tela->isVisible());
}

// A driver that cannot make the card's transaction, or "approves" one without naming it, takes
// no money: the line is given up with the reason, nothing is recorded as paid by card, and what
// the driver did is undone as the set ends.
TEST(Cartao, ADedicatedApprovalWithoutATransactionIsRefused)
{
    struct Caso
    {
        const char *descricao;
        DriverTeste::Variante variante;
        const char *texto;
        QStringList razao;
    };
    const Caso casos[] = {
        {"the library lacks the complete transactions",
         DriverTeste::SemCompletas,
         "O módulo TEF dedicado não faz a transação de CREDITO",
         {}},
        {"the control number left at 0",
         DriverTeste::Completo,
         "O TEF dedicado não informou o número de controle da transação: o pagamento não foi "
         "aceito",
         {"0 CREDITO DESFEITA"}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.descricao);
        Cartao loja;
        DriverTeste driver(loja.caixa.inst.pasta(), c.variante);
        driver.roteiro({"CREDITO aprova controle=0"});
        auto tela = venda("18.90");
        paga(*tela, "6");
        paga(*tela, "18,90");
        EXPECT_EQ(loja.textos(), QStringList{QString::fromUtf8(c.texto)});
        EXPECT_EQ(driver.razao(), c.razao);
        EXPECT_EQ(valor("select count(*) from formaspdv"), "0");
        EXPECT_EQ(valor("select count(*) from tef"), "0");
        EXPECT_EQ(tela->totalpago, Money());
        EXPECT_FALSE(existe(QStringLiteral("c:\\duvela\\nftefd.tmp")));
        EXPECT_TRUE(tela->isVisible());
        // the sale goes on in cash
        paga(*tela, "1");
        paga(*tela, "18,90");
        EXPECT_TRUE(fechou(*tela, "FECHARTUDO"));
        EXPECT_EQ(valor("select list(codtipo) from tipovend"), "1");
    }
}

TEST(Cartao, APaymentOnTheTerminalIsTakenOnlyWhenTheChargeWasPaid)
{
    struct Caso
    {
        const char *status;
        bool pago;
    };
    for (const Caso &c : {Caso{"CNC", true}, Caso{"REJ_PAG", false}}) {
        SCOPED_TRACE(c.status);
        Cartao loja;
        const auto servico = loja.terminal(c.status);
        auto tela = venda("18.90");
        paga(*tela, "7");
        paga(*tela, "18,90");
        if (c.pago) {
            EXPECT_TRUE(fechou(*tela, "FECHARTUDO"));
            EXPECT_EQ(valor("select count(*) from tipovend where codtipo=7"), "1");
            // the count of the sale's charges ended with the sale
            EXPECT_EQ(geral->numerodetransacoesrecebidas, 0);
        } else {
            EXPECT_EQ(loja.textos(), QStringList{"OPERAÇÃO COM TEF CANCELADA"});
            EXPECT_EQ(valor("select count(*) from formaspdv"), "0");
            EXPECT_EQ(valor("select count(*) from tef"), "0");
            EXPECT_EQ(s(tela->mensagem->text()), "Forma de pagamento");
            EXPECT_EQ(tela->totalpago, Money());
        }
    }
}

// The operator leaves the terminal's charge, which the customer paid meanwhile: the sale takes
// it as paid only once the charge's cancel mark is cleared. A mark that cannot be cleared would
// have the next start reverse a charge the sale recorded: the charge is cancelled now instead
// (a service that refused would leave its row marked for the next start), and the line is not
// paid. Beside it, the mark cleared.
TEST(Cartao, APaidChargeTheOperatorLeftIsTakenOnlyWhenItsCancelMarkIsCleared)
{
    for (const bool recusa : {false, true}) {
        SCOPED_TRACE(recusa);
        Cartao loja;
        const auto servico = loja.terminal("CNC");
        loja.caixa.respostas["Tfprocessatef"] = [](QDialog &d) {
            auto &f = static_cast<Tfprocessatef &>(d);
            f.tempoTimer();
            if (!f.encerrado()) f.bcancelarClick();
            return f.result();
        };
        if (recusa) {
            ASSERT_TRUE(gravabanco(QStringLiteral("create exception e_marca 'tef marcada'")));
            ASSERT_TRUE(gravabanco(QStringLiteral(
                "create trigger t_marca for tef before update as begin if (old.cancela = 'SIM' "
                "and new.cancela is null) then exception e_marca; end")));
        }
        auto tela = venda("18.90");
        paga(*tela, "7");
        paga(*tela, "18,90");
        if (!recusa) {
            EXPECT_TRUE(fechou(*tela, "FECHARTUDO"));
            EXPECT_EQ(valor("select count(*) from tipovend where codtipo=7"), "1");
            EXPECT_EQ(valor("select count(*) from tef"), "0");
            continue;
        }
        bool disse = false;
        for (const QString &t : loja.textos())
            disse = disse || t.startsWith("Erro ao gravar transação: ");
        EXPECT_TRUE(disse) << s(loja.textos().join(u'|'));
        EXPECT_TRUE(tela->isVisible());
        EXPECT_EQ(tela->totalpago, Money());
        EXPECT_EQ(valor("select count(*) from formaspdv"), "0");
        EXPECT_EQ(valor("select count(*) from tipovend"), "0");
        EXPECT_EQ(valor("select count(*) from tef"), "0");
    }
}

TEST(Cartao, TheTerminalsLineKeepsItsChargeInTefUntilTheSaleIsFinished)
{
    Cartao loja;
    const auto servico = loja.terminal("CNC");
    auto tela = venda("18.90");
    paga(*tela, "7");
    paga(*tela, "10");
    EXPECT_EQ(valor("select tipodotef||' '||texto||' '||tipocartao from tef"),
              "POS CONTROLE C1 CRÉDITO");
    EXPECT_EQ(valor("select count(*) from formaspdv where forma=7"), "1");
}

// The terminal paid, then the database refuses the payment line: the charge is reversed before
// the operator reads the refusal, and trying again charges nothing twice. A service that will
// not reverse it now leaves the row marked, which the close and the next screen keep for the
// next start of selling.
TEST(Cartao, ATerminalChargeWhoseLineIsRefusedIsReversedBeforeTheOperatorIsTold)
{
    for (const bool reverte : {true, false}) {
        SCOPED_TRACE(reverte ? "reversed" : "the service will not reverse it now");
        Cartao loja;
        std::atomic<int> estornos = 0;
        const auto servico = loja.terminalqueestorna(estornos, reverte);
        ASSERT_TRUE(recusalinhaspagamento());
        // the terminal's form as its timers run it; a reversal is seen with what was told by then
        int ditosnoestorno = -1;
        loja.caixa.respostas["Tfprocessatef"] = [&](QDialog &d) {
            auto &f = static_cast<Tfprocessatef &>(d);
            if (f.estornar) ditosnoestorno = int(loja.textos().size());
            f.tempoTimer();
            for (int poll = 0; !f.encerrado() && poll < 20; ++poll)
                f.tempoconsultaTimer();
            return f.result();
        };
        auto tela = venda("18.90");
        paga(*tela, "7");
        paga(*tela, "18,90");
        EXPECT_EQ(ditosnoestorno, 0);
        const QStringList textos = loja.textos();
        ASSERT_FALSE(textos.isEmpty());
        EXPECT_TRUE(
            textos.back().startsWith(reverte ? "Erro ao registrar o pagamento, tente novamente: "
                                             : "Erro ao registrar o pagamento: "))
            << s(textos.back());
        EXPECT_EQ(loja.disse(QStringLiteral("O pagamento de 18,90 na maquininha não pôde ser "
                                            "estornado agora. Ele será estornado no próximo "
                                            "início das vendas.")),
                  !reverte);
        EXPECT_EQ(estornos.load(), reverte ? 1 : 0);
        EXPECT_EQ(valor("select count(*) from formaspdv"), "0");
        EXPECT_EQ(tela->totalpago, Money());
        EXPECT_EQ(valor("select count(*) from tef"), reverte ? "0" : "1");
        // the sale paid otherwise: a charge not reversed keeps its row past the close
        ASSERT_TRUE(recusalinhaspagamento(false));
        paga(*tela, "1");
        paga(*tela, "18,90");
        EXPECT_TRUE(fechou(*tela, "FECHARTUDO"));
        EXPECT_EQ(valor("select count(*) from tef where tipodotef='POS CONTROLE' and texto='C1' "
                        "and cancela='SIM'"),
                  reverte ? "0" : "1");
    }
}

// A charge reversed after its line was refused, whose row the database will neither remove nor
// mark, is no card of the sale: the sale takes no payment and closes not while the row stands,
// and once it can go the sale goes on in cash; the charge is never reversed twice.
TEST(Cartao, AChargeReversedForARefusedLineWhoseRowCannotGoPaysNothing)
{
    Cartao loja;
    std::atomic<int> estornos = 0;
    const auto servico = loja.terminalqueestorna(estornos);
    loja.caixa.respostas["Tfprocessatef"] = [](QDialog &d) {
        auto &f = static_cast<Tfprocessatef &>(d);
        f.tempoTimer();
        for (int poll = 0; !f.encerrado() && poll < 20; ++poll)
            f.tempoconsultaTimer();
        return f.result();
    };
    ASSERT_TRUE(recusalinhaspagamento());
    ASSERT_TRUE(gravabanco(QStringLiteral("create exception e_fixo 'fixo'")));
    // the charge's own row stays as the terminal left it
    ASSERT_TRUE(gravabanco(QStringLiteral(
        "create trigger t_teffixo for tef before update or delete as begin if (old.texto = 'C1' "
        "and old.tipodotef = 'POS CONTROLE') then exception e_fixo; end")));
    auto tela = venda("18.90");
    paga(*tela, "7");
    paga(*tela, "18,90");
    EXPECT_EQ(estornos.load(), 1);
    EXPECT_EQ(valor("select texto||' '||coalesce(cancela,'-') from tef"), "C1 -");
    ASSERT_TRUE(recusalinhaspagamento(false));

    const qsizetype vistos = loja.textos().size();
    paga(*tela, "1");
    paga(*tela, "18,90");
    EXPECT_TRUE(tela->isVisible());
    EXPECT_EQ(valor("select count(*) from tipovend"), "0");
    const QStringList textos = loja.textos().mid(vistos);
    ASSERT_FALSE(textos.isEmpty());
    EXPECT_TRUE(
        textos.back().startsWith("Erro ao cancelar os pagamentos registrados, tente novamente: "))
        << s(textos.join(u'|'));

    ASSERT_TRUE(gravabanco(QStringLiteral("drop trigger t_teffixo")));
    paga(*tela, "1");
    if (!fechou(*tela, "FECHARTUDO")) paga(*tela, "0");
    EXPECT_TRUE(fechou(*tela, "FECHARTUDO")) << s(loja.textos().join(u'|'));
    EXPECT_EQ(valor("select count(*) from tef"), "0");
    EXPECT_EQ(valor("select list(codtipo||' '||valor) from (select codtipo,cast(sum(valorpago)*100 "
                    "as integer) as valor from tipovend group by codtipo order by codtipo)"),
              "1 1890");
    EXPECT_EQ(estornos.load(), 1);
}

// The terminal paid, the line refused, the service will not reverse the charge now, and the
// database refuses its mark for the next start too: unmarked, the sale's close would take the
// charge away as its own, never reversed. The sale neither closes nor is paid until the mark
// is written; then it closes and the charge waits, marked, for the next start.
TEST(Cartao, AChargeNeitherReversedNorMarkedKeepsTheSaleFromClosingUntilItIsMarked)
{
    Cartao loja;
    std::atomic<int> estornos = 0;
    const auto servico = loja.terminalqueestorna(estornos, false);
    ASSERT_TRUE(recusalinhaspagamento());
    // the mark refused four times: twice for the line, twice at the first close
    for (const char *sql :
         {"create exception e_marca 'marca recusada'", "create generator g_marca",
          "create trigger t_marca for tef before update as begin if (new.cancela = 'SIM') then "
          "if (gen_id(g_marca,1) <= 4) then exception e_marca; end"})
        ASSERT_TRUE(gravabanco(QString::fromLatin1(sql)));
    loja.caixa.respostas["Tfprocessatef"] = [](QDialog &d) {
        auto &f = static_cast<Tfprocessatef &>(d);
        f.tempoTimer();
        for (int poll = 0; !f.encerrado() && poll < 20; ++poll)
            f.tempoconsultaTimer();
        return f.result();
    };
    auto tela = venda("18.90");
    paga(*tela, "7");
    paga(*tela, "18,90");
    EXPECT_TRUE(loja.disse(QStringLiteral("O pagamento de 18,90 na maquininha não pôde ser "
                                          "estornado agora. Ele será estornado no próximo "
                                          "início das vendas.")));
    EXPECT_EQ(valor("select count(*) from tef where texto='C1' and cancela is null"), "1");
    ASSERT_TRUE(recusalinhaspagamento(false));
    paga(*tela, "1");
    paga(*tela, "18,90");
    EXPECT_TRUE(tela->isVisible());
    EXPECT_TRUE(loja.textos().back().startsWith(
        "Erro ao marcar o pagamento da maquininha para estorno, a venda não pode ser paga: "))
        << s(loja.textos().join(u'|'));
    EXPECT_EQ(valor("select count(*) from tipovend"), "0");
    tela->pagar();
    EXPECT_TRUE(fechou(*tela, "FECHARTUDO"));
    EXPECT_EQ(valor("select count(*) from tef where tipodotef='POS CONTROLE' and texto='C1' "
                    "and cancela='SIM'"),
              "1");
    EXPECT_EQ(estornos.load(), 0);
}

// The operator leaves a charge the customer has not paid, the service refuses to cancel it and
// the database refuses its mark for the next start: unmarked, the close would drop its row as
// the sale's card, and a payment the customer then makes on the terminal would never be
// reversed. The sale is neither paid nor closed until the mark is written; then the charge
// waits, marked, for the next start.
TEST(Cartao, AChargeLeftUncancelledAndUnmarkedKeepsTheSaleFromClosingUntilItIsMarked)
{
    Cartao loja;
    ServidorHttp servico;
    servico.responde("GET", "/", 200, "ok", "text/plain");
    servico.responde("POST", "/transacao", [](const httplib::Request &req, httplib::Response &res) {
        const auto tem = [&](const char *t) { return req.body.find(t) != std::string::npos; };
        std::string r = R"({"codmensagem":2,"mensagem":"ok","detalhe":{"status":"PROC_PAG"}})";
        if (tem("\"gerar\""))
            r = R"({"codmensagem":2,"mensagem":"ok","detalhe":{"comandaconsulta":"C1"}})";
        if (tem("\"cancelar\"")) r = R"({"codmensagem":1,"mensagem":"cancelamento recusado"})";
        res.set_content(r, "application/json");
    });
    loja.caixa.inst.escreve("servicos.ini",
                            "[SERVICOS]\r\ntesteinternet=" + servico.url("/") + "\r\n");
    geral->urlapitef = servico.url("/");
    // the mark refused four times: twice as the operator leaves, twice at the first payment
    for (const char *sql :
         {"create exception e_marca 'marca recusada'", "create generator g_marca",
          "create trigger t_marca for tef before update as begin if (new.cancela = 'SIM') then "
          "if (gen_id(g_marca,1) <= 4) then exception e_marca; end"})
        ASSERT_TRUE(gravabanco(QString::fromLatin1(sql)));
    loja.caixa.respostas["Tfprocessatef"] = [](QDialog &d) {
        auto &f = static_cast<Tfprocessatef &>(d);
        f.tempoTimer();
        if (!f.encerrado()) f.bcancelarClick();
        return f.result();
    };
    auto tela = venda("18.90");
    paga(*tela, "7");
    paga(*tela, "18,90");
    EXPECT_TRUE(loja.disse(QStringLiteral("cancelamento recusado"))) << s(loja.textos().join(u'|'));
    EXPECT_EQ(valor("select count(*) from tef where texto='C1' and cancela is null"), "1");
    paga(*tela, "1");
    paga(*tela, "18,90");
    EXPECT_TRUE(tela->isVisible());
    EXPECT_TRUE(loja.textos().back().startsWith(
        "Erro ao marcar o pagamento da maquininha para estorno, a venda não pode ser paga: "))
        << s(loja.textos().join(u'|'));
    EXPECT_EQ(valor("select count(*) from tipovend"), "0");
    tela->pagar();
    EXPECT_TRUE(fechou(*tela, "FECHARTUDO"));
    EXPECT_EQ(valor("select count(*) from tipovend where codtipo=1"), "1");
    EXPECT_EQ(valor("select count(*) from tef where tipodotef='POS CONTROLE' and texto='C1' "
                    "and cancela='SIM'"),
              "1");
}

// F11 over a sale that holds a terminal charge for its mark's retry (the operator left a charge
// the customer had not paid, the service would not cancel it, and the database refused its mark
// for the next start): the charge is marked before anything of the sale goes, or the sale stays
// open with it, told; thrown away, the sale leaves the charge marked for the next start instead
// of dropping its row with the sale's cards, where no start would ever undo it.
TEST(Cartao, F11MarksAChargeTheSaleHoldsForItsMarkRetryOrKeepsTheSale)
{
    Cartao loja;
    ServidorHttp servico;
    servico.responde("GET", "/", 200, "ok", "text/plain");
    servico.responde("POST", "/transacao", [](const httplib::Request &req, httplib::Response &res) {
        const auto tem = [&](const char *t) { return req.body.find(t) != std::string::npos; };
        std::string r = R"({"codmensagem":2,"mensagem":"ok","detalhe":{"status":"PROC_PAG"}})";
        if (tem("\"gerar\""))
            r = R"({"codmensagem":2,"mensagem":"ok","detalhe":{"comandaconsulta":"C1"}})";
        if (tem("\"cancelar\"")) r = R"({"codmensagem":1,"mensagem":"cancelamento recusado"})";
        res.set_content(r, "application/json");
    });
    loja.caixa.inst.escreve("servicos.ini",
                            "[SERVICOS]\r\ntesteinternet=" + servico.url("/") + "\r\n");
    geral->urlapitef = servico.url("/");
    // the mark refused four times: twice as the operator leaves, twice at the first F11
    for (const char *sql :
         {"create exception e_marca 'marca recusada'", "create generator g_marca",
          "create trigger t_marca for tef before update as begin if (new.cancela = 'SIM') then "
          "if (gen_id(g_marca,1) <= 4) then exception e_marca; end"})
        ASSERT_TRUE(gravabanco(QString::fromLatin1(sql)));
    loja.caixa.respostas["Tfprocessatef"] = [](QDialog &d) {
        auto &f = static_cast<Tfprocessatef &>(d);
        f.tempoTimer();
        if (!f.encerrado()) f.bcancelarClick();
        return f.result();
    };
    loja.caixa.vendedor(2);
    auto tela = venda("18.90");
    paga(*tela, "7");
    paga(*tela, "18,90");
    ASSERT_EQ(valor("select count(*) from tef where texto='C1' and cancela is null"), "1");

    const qsizetype vistos = loja.textos().size();
    tecla(tela->tcodigopagamento, Qt::Key_F11);
    const QStringList textos = loja.textos().mid(vistos);
    ASSERT_EQ(textos.size(), 1) << s(loja.textos().join(u'|'));
    EXPECT_TRUE(textos[0].startsWith("Erro ao marcar o pagamento da maquininha para estorno, a "
                                     "venda não pode ser cancelada: "))
        << s(textos[0]);
    EXPECT_TRUE(tela->isVisible());
    EXPECT_FALSE(tela->cancelouavendatoda);
    EXPECT_EQ(valor("select count(*) from pdv"), "1");
    EXPECT_EQ(valor("select fechoupdv from flags"), "NAO");
    EXPECT_EQ(valor("select count(*) from tef where texto='C1' and cancela is null"), "1");

    tecla(tela->tcodigopagamento, Qt::Key_F11);
    EXPECT_TRUE(tela->cancelouavendatoda) << s(loja.textos().join(u'|'));
    EXPECT_EQ(valor("select count(*) from pdv"), "0");
    EXPECT_EQ(valor("select fechoupdv from flags"), "SIM");
    EXPECT_EQ(valor("select count(*) from tef where tipodotef='POS CONTROLE' and texto='C1' "
                    "and cancela='SIM'"),
              "1");
}

// A card of the dial-up managers or of the dedicated driver is charged after its line is
// written: a line the database refuses reaches neither.
TEST(Cartao, ACardLineTheDatabaseRefusesChargesNoCard)
{
    for (const char *forma : {"3", "6"}) {
        SCOPED_TRACE(forma);
        Cartao loja;
        GerenciadorTeste g(loja.local(dial));
        g.inicia();
        DriverTeste driver(loja.caixa.inst.pasta());
        ASSERT_TRUE(recusalinhaspagamento());
        auto tela = venda("18.90");
        paga(*tela, forma);
        paga(*tela, "18,90");
        ASSERT_EQ(loja.textos().size(), 1);
        EXPECT_TRUE(
            loja.textos()[0].startsWith("Erro ao registrar o pagamento, tente novamente: "));
        EXPECT_TRUE(g.ultimo(QStringLiteral("CRT")).isEmpty());
        EXPECT_EQ(driver.razao(), QStringList());
        EXPECT_EQ(valor("select count(*) from tef"), "0");
        EXPECT_EQ(tela->totalpago, Money());
    }
}

TEST(Cartao, TheReceiptsPrintInTheirPartsAndCopiesAndAFailedPrintCanBeGivenUp)
{
    struct Caso
    {
        const char *texto;
        int copias;
        QByteArray impresso;
    };
    const Caso casos[] = {
        // no cut: one part, two blank lines after it
        {"A\r\nB", 1, parte({"A", "B", " ", " "})},
        {"L1\r\nCORTEDEPAPEL\r\nL2\r\n\r\nL3", 1,
         parte({"L1", " "}) + parte({"L2", "L3", " ", " ", " "})},
        {"L1\r\nCORTEDEPAPEL\r\nL2", 2,
         parte({"L1", " "}) + parte({"L2", " ", " ", " "}) + parte({"L1", " "}) +
             parte({"L2", " ", " ", " "})},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.texto);
        Cartao loja;
        EXPECT_TRUE(
            gravabanco(QStringLiteral("update param2 set nviastef=") + QString::number(c.copias)));
        login();
        auto tela = abretela();
        ASSERT_TRUE(gravabanco(QStringLiteral("insert into tef(tipodotef,valor,texto) "
                                              "values('DESTAXA',5,'%1')")
                                   .arg(QString::fromLatin1(c.texto))));
        EXPECT_EQ(tela->imprimetef(), 0);
        EXPECT_EQ(loja.impressora.letudo(), c.impresso);
        EXPECT_EQ(s(tela->MENSAGEM2->text()), "Impressão OK");
    }
    // a printer that does not answer, and the operator who stops: not printed, and the next
    // receipt not tried
    Cartao loja;
    loja.caixa.inst.escreve("portas.ini", "[PORTAS]\r\nLPT1=/dev/full\r\n");
    auto tela = abretela();
    for (const char *texto : {"A", "B"})
        ASSERT_TRUE(gravabanco(
            QStringLiteral("insert into tef(tipodotef,valor,texto) values('DESTAXA',5,'%1')")
                .arg(QLatin1String(texto))));
    loja.caixa.roteiro.responde(false);
    EXPECT_EQ(tela->imprimetef(), 1);
    EXPECT_EQ(tela->jaimprimiu, 1);
    EXPECT_EQ(loja.textos().count(QStringLiteral("Impressora não responde. Tentar novamente ?")),
              1);
}

// Settings that name a printer of the printer library: the receipt goes to that printer's
// port through the library, each part in the normal letter and cut, never to a file named
// after the model; a printer that cannot be reached is told, and the retry is offered.
TEST(Cartao, TheReceiptsOfALibraryPrinterGoToItsPortOrSayTheyDidNotPrint)
{
    const QByteArray normal("\x1b!\x00", 3);
    const auto parte = [&](const char *texto) {
        return normal + QByteArray(texto) + "\r\n" + normal + "\x1bm";
    };
    const QString semconexao = QStringLiteral("Erro de conexão com impressora não fiscal");
    QFile::remove(QStringLiteral("MP 4200 TH"));
    for (const bool alcanca : {true, false}) {
        SCOPED_TRACE(alcanca ? "the printer at its port" : "a port that does not open");
        Cartao loja;
        const QString porta =
            alcanca ? loja.impressora.escravo() : QStringLiteral("c:\\duvela\\nao\\existe.bin");
        loja.caixa.inst.escreve("portas.ini", "[PORTAS]\r\nCOM3=" + porta + "\r\n");
        loja.ajusta(QStringLiteral(
            "update param set caminhoredeorcamento='MP 4200 TH', portaorcamento='COM3'"));
        auto tela = abretela();
        ASSERT_TRUE(gravabanco(QStringLiteral("insert into tef(tipodotef,valor,texto) "
                                              "values('DESTAXA',5,'L1\r\nCORTEDEPAPEL\r\nL2')")));
        if (!alcanca) loja.caixa.roteiro.responde(false);
        EXPECT_EQ(tela->imprimetef(), alcanca ? 0 : 1);
        if (alcanca) {
            EXPECT_EQ(loja.impressora.letudo(), parte("L1\r\n ") + parte("L2\r\n \r\n \r\n "));
            EXPECT_EQ(s(tela->MENSAGEM2->text()), "Impressão OK");
            EXPECT_TRUE(loja.textos().isEmpty()) << s(loja.textos().join(u'|'));
        } else {
            EXPECT_EQ(tela->jaimprimiu, 1);
            EXPECT_EQ(loja.textos(), QStringList({semconexao, semconexao,
                                                  "Impressora não responde. Tentar novamente ?"}));
        }
    }
    EXPECT_FALSE(QFile::exists(QStringLiteral("MP 4200 TH")));
    FechaPorta();
}

// Cancelling (F11) a sale paid in part on the terminal: its charges are reversed before the sale
// goes. A tef table that cannot be read leaves no way to know what the terminal holds: the operator
// is told and the sale stays open with its charge; F11 again, once it can be read, reverses it.
TEST(Cartao, ATerminalChargeThatCannotBeCheckedKeepsTheCancelledSaleOpen)
{
    Cartao loja;
    std::atomic<int> estornos = 0;
    const auto servico = loja.terminalqueestorna(estornos);
    loja.caixa.vendedor(2);
    auto tela = venda("18.90");
    paga(*tela, "7");
    paga(*tela, "10");
    ASSERT_EQ(valor("select tipodotef||' '||texto from tef"), "POS CONTROLE C1");
    const QString pergunta = QStringLiteral("Você efetuou uma transação na maquininha e quer "
                                            "finalizar essa venda, tem certeza disso? ");
    const QString naterminal =
        QStringLiteral("Ok! Faça o estorno da venda diretamente na maquininha");

    ASSERT_TRUE(gravabanco(QStringLiteral("alter table tef alter column texto to textolido")));
    loja.caixa.roteiro.responde(true);
    tecla(tela->tcodigopagamento, Qt::Key_F11);
    ASSERT_TRUE(gravabanco(QStringLiteral("alter table tef alter column textolido to texto")));
    const QStringList textos = loja.textos();
    ASSERT_EQ(textos.size(), 3) << s(textos.join(u'|'));
    EXPECT_EQ(textos[0], pergunta);
    EXPECT_EQ(textos[1], naterminal);
    EXPECT_TRUE(
        textos[2].startsWith("Não foi possível verificar as transações pendentes da maquininha: "))
        << s(textos[2]);
    EXPECT_EQ(estornos, 0);
    EXPECT_EQ(valor("select tipodotef||' '||texto from tef"), "POS CONTROLE C1");
    EXPECT_EQ(valor("select count(*) from pdv"), "1");
    EXPECT_EQ(valor("select fechoupdv from flags"), "NAO");
    EXPECT_FALSE(tela->cancelouavendatoda);
    EXPECT_TRUE(tela->isVisible());

    loja.caixa.roteiro.responde(true);
    tecla(tela->tcodigopagamento, Qt::Key_F11);
    EXPECT_EQ(estornos, 1);
    EXPECT_TRUE(tela->cancelouavendatoda);
    EXPECT_EQ(valor("select count(*) from tef"), "0");
    EXPECT_EQ(valor("select count(*) from pdv"), "0");
    EXPECT_EQ(valor("select fechoupdv from flags"), "SIM");
}

// Cancelling (F11) a sale of 18,90 paid 10,00 on the terminal: its charge goes back only once nothing
// before it stops the cancellation. Esc on the password or a seller without the right leave the
// charge on the terminal and the sale open with its lines; the rest in cash records the sale as
// paid by what it took. A PIX of 5,00 the provider keeps, or a removal of the items the database
// refuses, after the charge went back leave the sale open without the charge's line, to be paid
// otherwise.
TEST(Cartao, F11ReversesTheTerminalsChargeOnlyWhenNothingBeforeStopsIt)
{
    const QString pergunta = QStringLiteral("Você efetuou uma transação na maquininha e quer "
                                            "finalizar essa venda, tem certeza disso? ");
    const QString naterminal =
        QStringLiteral("Ok! Faça o estorno da venda diretamente na maquininha");
    enum class Parada { Senha, Direito, Pix, Remocao };
    struct Caso
    {
        const char *descricao;
        Parada parada;
        int vendedor;
        QStringList textos; // each the start of what was told, in order
        const char *resto;  // paid in cash afterwards
        const char *formas; // the methods the recorded sale was paid by
    };
    const Caso casos[] = {
        {"Esc on the password", Parada::Senha, 999, {pergunta}, "8,90", "1,7"},
        {"a seller without the right",
         Parada::Direito,
         1,
         {pergunta, QStringLiteral("Operação não validada.")},
         "8,90",
         "1,7"},
        {"a PIX the provider keeps",
         Parada::Pix,
         2,
         {pergunta, naterminal,
          QStringLiteral("A última operação tef não foi finalizada, vou estornar a transação nº "
                         "1/1"),
          QStringLiteral("Existe uma transação de pix a ser extornada que precisa da liberação "
                         "do gerente"),
          QStringLiteral("Validação efetuada! Deseja extornar a transação pix? "),
          QStringLiteral("Transação PIX será estornada devido a reinicialização do sistema,\r "
                         "valor do pix: 5,00"),
          QStringLiteral("O PIX recebido não foi estornado! Tecle F11 para tentar de novo.")},
         "13,90",
         "1,8"},
        {"the items' removal refused",
         Parada::Remocao,
         2,
         {pergunta, naterminal,
          QStringLiteral("A última operação tef não foi finalizada, vou estornar a transação nº "
                         "1/1"),
          QStringLiteral("Erro ao cancelar a venda: ")},
         "18,90",
         "1"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.descricao);
        Cartao loja;
        loja.ajusta(QStringLiteral("update vendedor set permitef11='' where codigo=1;\n"
                                   "insert into formas(codigo,tipo,formanfe,psppix,clientid) "
                                   "values(8,'PIX SICOOB','17-PAGTO (PIX)','Sicoob','cli-1')"));
        std::atomic<int> estornos = 0;
        const auto servico = loja.terminalqueestorna(estornos);
        Tfbalcora inicio;
        // the PIX received as TX9, and kept by the provider when asked back
        loja.caixa.respostas["Tfpix"] = [](QDialog &d) {
            static_cast<Tfpix &>(d).resposta.idpix = QStringLiteral("TX9");
            static_cast<Tfpix &>(d).resposta.concluido = !static_cast<Tfpix &>(d).ativaestorno;
            return 1;
        };
        loja.caixa.vendedor(c.vendedor);
        auto tela = venda("18.90");
        paga(*tela, "7");
        paga(*tela, "10");
        const bool pix = c.parada == Parada::Pix;
        if (pix) {
            paga(*tela, "8");
            paga(*tela, "5");
        }
        ASSERT_EQ(tela->totalpago, m(pix ? "15" : "10"));
        if (c.parada == Parada::Remocao) {
            ASSERT_TRUE(gravabanco(QStringLiteral("create exception e_fixo 'fixo'")));
            ASSERT_TRUE(gravabanco(QStringLiteral(
                "create trigger t_pdvfixo for pdv before delete as begin exception e_fixo; end")));
        }
        loja.caixa.roteiro.responde(true);          // the sale goes, terminal and all
        if (pix) loja.caixa.roteiro.responde(true); // give the PIX back

        tecla(tela->tcodigopagamento, Qt::Key_F11);

        const QStringList textos = loja.textos();
        ASSERT_EQ(textos.size(), c.textos.size()) << s(textos.join(u'|'));
        for (qsizetype i = 0; i < textos.size(); ++i)
            EXPECT_TRUE(textos[i].startsWith(c.textos[i])) << s(textos[i]);
        const bool estornada = c.parada == Parada::Remocao || pix;
        EXPECT_EQ(estornos.load(), estornada ? 1 : 0);
        EXPECT_EQ(valor("select count(*) from tef where tipodotef='POS CONTROLE'"),
                  estornada ? "0" : "1");
        EXPECT_EQ(valor("select count(*) from formaspdv where forma=7"), estornada ? "0" : "1");
        EXPECT_EQ(tela->totalpago, m(pix ? "5" : estornada ? "0" : "10"));
        EXPECT_FALSE(tela->cancelouavendatoda);
        EXPECT_TRUE(tela->isVisible());
        EXPECT_EQ(s(tela->acompanha), "PAGAR");
        EXPECT_EQ(linhas(QStringLiteral("select * from pdv")), 1);
        if (c.parada == Parada::Remocao) {
            ASSERT_TRUE(gravabanco(QStringLiteral("drop trigger t_pdvfixo")));
        }

        paga(*tela, "1");
        paga(*tela, QString::fromLatin1(c.resto));
        EXPECT_TRUE(fechou(*tela, "FECHARTUDO"));
        EXPECT_EQ(valor("select list(codtipo) from (select codtipo from tipovend order by "
                        "codtipo)"),
                  c.formas);
        EXPECT_EQ(valor("select cast(sum(valorpago)*100 as integer) from tipovend"), "1890");
        EXPECT_EQ(estornos.load(), estornada ? 1 : 0);
    }
}

// Cancelling (F11) a sale of 18,90 paid 10,00 (C1) and 5,00 (C2) on the terminal, whose service
// reverses C1 but not C2, with the removal of C1's line and the mark that keeps C2 for the next
// start both refused: the sale stays open with C2, and C1's line, still standing, never pays it.
// 3,90 in cash does not close it; once the line can go, the rest is taken in full and the sale is
// recorded as paid 5,00 on the terminal, C2 confirmed by the close.
TEST(Cartao, ATerminalChargeReversedWhoseLineCannotGoNeverPaysTheSale)
{
    Cartao loja;
    std::atomic<int> estornos = 0;
    auto servico = std::make_unique<ServidorHttp>();
    servico->responde("GET", "/", 200, "ok", "text/plain");
    std::atomic<int> cobrancas = 0;
    std::atomic<bool> c1estornada = false;
    servico->responde(
        "POST", "/transacao", [&](const httplib::Request &req, httplib::Response &res) {
            const auto corpo = nlohmann::json::parse(req.body);
            const std::string rota = corpo.value("tiporota", "");
            const std::string comanda = corpo.value("comandaconsulta", "");
            if (rota == "gerar") {
                res.set_content(
                    R"({"codmensagem":2,"mensagem":"ok","detalhe":{"comandaconsulta":"C)" +
                        std::to_string(++cobrancas) + R"("}})",
                    "application/json");
                return;
            }
            if (rota == "estornar" && comanda == "C1") {
                ++estornos;
                c1estornada = true;
            }
            const bool est = comanda == "C1" && c1estornada;
            res.set_content(
                std::string(R"({"codmensagem":2,"mensagem":"ok","detalhe":{"status":")") +
                    (est ? "EST" : "CNC") + "\"}}",
                "application/json");
        });
    loja.caixa.inst.escreve("servicos.ini",
                            "[SERVICOS]\r\ntesteinternet=" + servico->url("/") + "\r\n");
    geral->urlapitef = servico->url("/");
    loja.caixa.vendedor(2);
    auto tela = venda("18.90");
    for (const char *texto : {"7", "10", "7", "5"})
        paga(*tela, QString::fromLatin1(texto));
    ASSERT_EQ(valor("select list(texto||' '||cast(valor*100 as integer)) from (select * from tef "
                    "order by texto)"),
              "C1 1000,C2 500");
    ASSERT_TRUE(gravabanco(QStringLiteral("create exception e_fixo 'fixo'")));
    ASSERT_TRUE(gravabanco(QStringLiteral(
        "create trigger t_formasfixo for formaspdv before delete as begin exception e_fixo; end")));
    ASSERT_TRUE(gravabanco(QStringLiteral(
        "create trigger t_teffixo for tef before update as begin exception e_fixo; end")));
    loja.caixa.roteiro.responde(true); // the sale goes, the terminal's charges too

    tecla(tela->tcodigopagamento, Qt::Key_F11);

    EXPECT_EQ(estornos.load(), 1);
    QStringList textos = loja.textos();
    ASSERT_FALSE(textos.isEmpty());
    EXPECT_TRUE(textos.contains(QStringLiteral("A TRANSAÇÃO DA MAQUININHA NÃO FOI ESTORNADA")))
        << s(textos.join(u'|'));
    EXPECT_TRUE(textos.back().startsWith("Erro ao cancelar os pagamentos registrados: "))
        << s(textos.back());
    EXPECT_EQ(valor("select list(texto) from tef"), "C2");
    EXPECT_FALSE(tela->cancelouavendatoda);
    EXPECT_TRUE(tela->isVisible());
    EXPECT_EQ(s(tela->acompanha), "PAGAR");

    qsizetype vistos = textos.size();
    paga(*tela, "1");
    paga(*tela, "3,90");
    EXPECT_TRUE(tela->isVisible());
    EXPECT_EQ(valor("select count(*) from tipovend"), "0");
    textos = loja.textos().mid(vistos);
    ASSERT_FALSE(textos.isEmpty());
    EXPECT_TRUE(
        textos.back().startsWith("Erro ao cancelar os pagamentos registrados, tente novamente: "))
        << s(textos.join(u'|'));

    ASSERT_TRUE(gravabanco(QStringLiteral("drop trigger t_formasfixo")));
    ASSERT_TRUE(gravabanco(QStringLiteral("drop trigger t_teffixo")));
    // the next amount typed finds the line gone, and the payments drawn again
    paga(*tela, "1");
    EXPECT_EQ(valor("select list(forma||' '||cast(valor*100 as integer)) from (select * from "
                    "formaspdv order by codigo)"),
              "7 500,1 390");
    EXPECT_EQ(tela->totalpago, m("8,90"));
    paga(*tela, "1");
    paga(*tela, "10");
    EXPECT_TRUE(fechou(*tela, "FECHARTUDO"));
    EXPECT_EQ(valor("select list(codtipo||' '||valor) from (select codtipo,cast(sum(valorpago)*100 "
                    "as integer) as valor from tipovend group by codtipo order by codtipo)"),
              "1 1390,7 500");
    EXPECT_EQ(estornos.load(), 1);
}

// Cancelling (F11) a sale of 18,90 paid 10,00 on the terminal and 5,00 by PIX, whose charge the
// service reverses but whose row the database will not let go, nor the items: the row would
// still pay the line, so the cancellation stops there and says so. The sale stays open with its
// PIX line, the only record that the customer paid it: the terminal's line neither pays nor
// lets it close until it can go, and the sale is then recorded as paid 5,00 by PIX and the rest
// in cash.
TEST(Cartao, AReversedChargeWhoseRowCannotGoStopsTheCancellation)
{
    Cartao loja;
    ASSERT_TRUE(
        gravabanco(QStringLiteral("insert into formas(codigo,tipo,formanfe,psppix,clientid) "
                                  "values(16,'PIX SICOOB','17-PAGTO (PIX)','Sicoob',"
                                  "'cli-1')")));
    loja.caixa.respostas["Tfpix"] = [](QDialog &d) {
        static_cast<Tfpix &>(d).resposta.idpix = QStringLiteral("TX9");
        static_cast<Tfpix &>(d).resposta.concluido = true;
        return 1;
    };
    std::atomic<int> estornos = 0;
    const auto servico = loja.terminalqueestorna(estornos);
    loja.caixa.vendedor(2);
    auto tela = venda("18.90");
    for (const char *texto : {"7", "10", "16", "5"})
        paga(*tela, QString::fromLatin1(texto));
    ASSERT_EQ(valor("select tipodotef||' '||texto from tef"), "POS CONTROLE C1");
    ASSERT_EQ(valor("select list(forma||' '||coalesce(idpix,'')) from (select * from formaspdv "
                    "order by codigo)"),
              "7 ,16 TX9");
    ASSERT_TRUE(gravabanco(QStringLiteral("create exception e_fixo 'fixo'")));
    ASSERT_TRUE(gravabanco(QStringLiteral(
        "create trigger t_teffixo for tef before delete as begin exception e_fixo; end")));
    ASSERT_TRUE(gravabanco(QStringLiteral(
        "create trigger t_pdvfixo for pdv before delete as begin exception e_fixo; end")));
    loja.caixa.roteiro.responde(true);

    tecla(tela->tcodigopagamento, Qt::Key_F11);

    EXPECT_EQ(estornos.load(), 1);
    QStringList textos = loja.textos();
    ASSERT_FALSE(textos.isEmpty());
    EXPECT_TRUE(textos.back().startsWith("Erro ao cancelar os pagamentos registrados: "))
        << s(textos.join(u'|'));
    EXPECT_FALSE(tela->cancelouavendatoda);
    EXPECT_EQ(valor("select fechoupdv from flags"), "NAO");
    EXPECT_TRUE(tela->isVisible());
    EXPECT_EQ(s(tela->acompanha), "PAGAR");
    EXPECT_EQ(valor("select idpix||' '||statuspix from formaspdv where forma=16"),
              "TX9 PIX RECEBIDO");

    const qsizetype vistos = textos.size();
    paga(*tela, "1");
    paga(*tela, "3,90");
    EXPECT_TRUE(tela->isVisible());
    EXPECT_EQ(valor("select count(*) from tipovend"), "0");
    textos = loja.textos().mid(vistos);
    ASSERT_FALSE(textos.isEmpty());
    EXPECT_TRUE(
        textos.back().startsWith("Erro ao cancelar os pagamentos registrados, tente novamente: "))
        << s(textos.join(u'|'));

    ASSERT_TRUE(gravabanco(QStringLiteral("drop trigger t_teffixo")));
    ASSERT_TRUE(gravabanco(QStringLiteral("drop trigger t_pdvfixo")));
    // the next amount typed finds the line and the row gone, and the payments drawn again
    paga(*tela, "1");
    EXPECT_EQ(valor("select count(*) from tef"), "0");
    EXPECT_EQ(valor("select list(forma||' '||cast(valor*100 as integer)) from (select * from "
                    "formaspdv order by codigo)"),
              "16 500,1 390");
    EXPECT_EQ(tela->totalpago, m("8,90"));
    paga(*tela, "1");
    paga(*tela, "10");
    EXPECT_TRUE(fechou(*tela, "FECHARTUDO"));
    EXPECT_EQ(valor("select list(codtipo||' '||valor) from (select codtipo,cast(sum(valorpago)*100 "
                    "as integer) as valor from tipovend group by codtipo order by codtipo)"),
              "1 1390,16 500");
    EXPECT_EQ(estornos.load(), 1);
}

// Going back to the items (F8) after a terminal charge is refused before anything of the payment phase changes: the
// discount F5 gave stays, and the sale, paid by the terminal and in cash, is recorded with it,
// its items and its totals adding up.
TEST(Cartao, F8AfterATerminalChargeIsRefusedWithTheSalesDiscountKept)
{
    Cartao loja;
    loja.ajusta(QStringLiteral("update param2 set param75='True', param75_1='False'"));
    std::atomic<int> estornos = 0;
    const auto servico = loja.terminalqueestorna(estornos);
    loja.caixa.respostas["Tfpdv3"] = [](QDialog &d) {
        static_cast<Tfpdv3 &>(d).venda.tdesconto = m("1,90");
        return 1;
    };
    auto tela = venda("18.90");
    ASSERT_EQ(tela->totalapagar, m("17"));
    paga(*tela, "7");
    paga(*tela, "10");
    ASSERT_EQ(tela->totalpago, m("10"));

    tecla(tela->tcodigopagamento, Qt::Key_F8);
    EXPECT_EQ(loja.textos(), QStringList{"Impossível continuar acrescentando ítens,\rJá foi "
                                         "registrado operação TEF\rContinue recebendo"});
    EXPECT_EQ(s(tela->acompanha), "PAGAR");
    EXPECT_EQ(tela->tdesconto, m("1,90"));
    EXPECT_EQ(tela->totalapagar, m("17"));
    EXPECT_EQ(tela->tcodigopagamento->decimais(), 0);

    paga(*tela, "1");
    paga(*tela, "7");
    EXPECT_TRUE(fechou(*tela, "FECHARTUDO"));
    EXPECT_EQ(valor("select cast(subtotal*100 as integer)||' '||cast(desconto*100 as integer)||' '"
                    "||cast(totalpagar*100 as integer) from fec_saidas"),
              "1890 190 1700");
    EXPECT_EQ(valor("select cast(sum(desconto)*100 as integer) from saidas"), "190");
    EXPECT_EQ(valor("select cast(sum(valorpago)*100 as integer) from tipovend"), "1700");
    EXPECT_EQ(estornos.load(), 0);
}

// F4 while a sale is being paid, 10,00 of it on the terminal: no pre-sale is loaded into a sale
// the customer has begun to pay, nor claimed; the sale is paid and recorded as it was.
TEST(Cartao, F4LoadsNoPreSaleWhilePaymentLinesStand)
{
    Cartao loja;
    loja.ajusta(QStringLiteral(
        "insert into fecorca(numero,nome,vendedor,codloja,data) values(77,'CLIENTE',2,1,"
        "current_date);\n"
        "insert into orcamento(id,numero,codigo_produto,descricao,unidade,quantidade,"
        "preco_venda,vendedor) values(1,77,'2','ARROZ BRANCO 5KG','UN',1,25,2)"));
    std::atomic<int> estornos = 0;
    const auto servico = loja.terminalqueestorna(estornos);
    int dialogos = 0;
    loja.caixa.respostas["Tfcorca"] = [&](QDialog &d) {
        ++dialogos;
        auto &f = static_cast<Tfcorca &>(d);
        QTest::keyClicks(f.tnumero, QStringLiteral("77"));
        QTest::keyClick(f.tnumero, Qt::Key_Return);
        return f.result();
    };
    auto tela = venda("18.90");
    paga(*tela, "7");
    paga(*tela, "10");
    ASSERT_EQ(tela->totalpago, m("10"));

    tecla(tela.get(), Qt::Key_F4);
    EXPECT_EQ(dialogos, 0);
    EXPECT_EQ(loja.textos(), QStringList{"Impossível carregar orçamento,\rJá foi registrado "
                                         "pagamento\rContinue recebendo"});
    EXPECT_EQ(linhas(QStringLiteral("select * from pdv")), 1);
    EXPECT_EQ(valor("select coalesce(carregadonopdv,'') from fecorca where numero=77"), "");
    EXPECT_EQ(tela->numerodoorcamentocarregado, 0);
    EXPECT_EQ(s(tela->acompanha), "PAGAR");
    EXPECT_EQ(tela->totalapagar, m("18,90"));

    paga(*tela, "1");
    paga(*tela, "8,90");
    EXPECT_TRUE(fechou(*tela, "FECHARTUDO"));
    EXPECT_EQ(valor("select count(*) from saidas"), "1");
    EXPECT_EQ(valor("select cast(sum(valorpago)*100 as integer) from tipovend"), "1890");
}

// Cancelling (F11) a sale of 18,90 paid 10,00 on the terminal and 5,00 by PIX, whose manager would keep the
// PIX: the terminal's service does not take the reversal, so the sale stays open. A PIX kept for
// a sale thrown away must not leave a sale that goes on without it (the customer would pay it
// twice): the open sale still counts it, and nothing of it is recorded kept.
TEST(Cartao, APixKeptForACancellationTheTerminalThenStopsStillCountsForTheOpenSale)
{
    Cartao loja;
    loja.ajusta(QStringLiteral("insert into formas(codigo,tipo,formanfe,psppix,clientid) "
                               "values(8,'PIX SICOOB','17-PAGTO (PIX)','Sicoob','cli-1')"));
    std::atomic<int> estornos = 0;
    const auto servico = loja.terminalqueestorna(estornos, false); // never reversed
    Tfbalcora inicio;
    loja.caixa.respostas["Tfpix"] = [](QDialog &d) {
        static_cast<Tfpix &>(d).resposta.idpix = QStringLiteral("TX9");
        static_cast<Tfpix &>(d).resposta.concluido = !static_cast<Tfpix &>(d).ativaestorno;
        return 1;
    };
    loja.caixa.vendedor(2);
    auto tela = venda("18.90");
    paga(*tela, "7");
    paga(*tela, "10");
    paga(*tela, "8");
    paga(*tela, "5");
    ASSERT_EQ(tela->totalpago, m("15"));
    // The sale goes, terminal and all; the manager, if asked, keeps the PIX (an unscripted
    // question answers no).
    loja.caixa.roteiro.responde(true);

    tecla(tela->tcodigopagamento, Qt::Key_F11);

    ASSERT_TRUE(loja.disse(QStringLiteral("A TRANSAÇÃO DA MAQUININHA NÃO FOI ESTORNADA")));
    ASSERT_FALSE(tela->cancelouavendatoda);
    EXPECT_EQ(s(tela->acompanha), "PAGAR");
    EXPECT_EQ(linhas(QStringLiteral("select * from pdv")), 1);
    EXPECT_EQ(tela->totalpago, m("15"));
    EXPECT_EQ(valor("select idpix||' '||statuspix from formaspdv where forma=8"),
              "TX9 PIX RECEBIDO");
    EXPECT_EQ(valor("select count(*) from tipovorc where statuspix='PIX MANTIDO'"), "0");
}
