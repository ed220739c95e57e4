// The cashback platform's window against the platform on loopback: a coupon and a cashback
// balance searched and used, and a customer's adhesion confirmed by the platform's code.
#include "core/gravacao.h"
#include "core/layout.h"
#include "core/rotinas.h"
#include "core/ugeral.h"
#include "core/widgets/speedbutton.h"
#include "testsupport/instalacao.h"
#include "testsupport/prazoteste.h"
#include "testsupport/roteiro.h"
#include "testsupport/servidorhttp.h"
#include "ucashback.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <nlohmann/json.hpp>

using Json = nlohmann::json;

namespace {

// Drives the cashback form through its own event methods against an HTTP server on loopback, then
// checks both ends: what the form shows and leaves in the shared `geral`, and what the server
// received. A test scripts `respostas`, takes a form from forma(), sets the operation and the
// customer, and only then calls FormShow and the timer or the buttons. The server's handler files
// the last body under its route and appends every token in order of arrival. Questions the form
// asks are answered by the scripted messenger, so an answer has to be queued before the step that
// asks.
std::string s(const QString &t)
{
    return t.toStdString();
}

// Gives the first field of the first row. No row gives a null QString, which s() turns into ""
// just as it does an empty text, so a comparison with "" does not tell the two apart.
QString valor(const QString &sql)
{
    Dataset d(&geral->conexao);
    d.open(sql);
    return d.isEmpty() ? QString() : d.field(0).asString();
}

// The store at the platform, its customer 10 and the platform answering from a table of
// replies per route (the registration and the search share "pessoas": by "tiporota").
struct Plataforma
{
    // The members are built before this body runs, so `inst` and `srv` are there for the inserts
    // and the address. The key is stored encrypted, while the coupon test expects plain
    // "tok-zulpa" in the header: the form has to decrypt it. The checks are EXPECT because ASSERT
    // returns from the function, which a constructor does not allow.
    Plataforma()
    {
        EXPECT_TRUE(gravabanco("insert into plataformas(codigo,nome,cnpj,chave1,codloja) "
                               "values(1,'ZULPA','11222333000181','" +
                               geral->cripto.TextToCriptoHex("tok-zulpa") + "',1)"));
        EXPECT_TRUE(gravabanco("insert into clientes(codigo,nome) values(10,'MARIA')"));
        geral->codigogeraldaloja = 1;
        geral->urlapizulpa = srv.url("/trotas/");
        for (const char *rota : {"pessoas", "ativacupom", "lancupom", "lancash", "validausuario"})
            srv.responde("POST", QStringLiteral("/trotas/") + rota,
                         [this, rota](const httplib::Request &req, httplib::Response &res) {
                             // Waits before taking the lock, so an answer being held does not keep
                             // `m` from other requests.
                             segurando();
                             std::lock_guard t(m);
                             Json corpo = Json::parse(req.body, nullptr, false);
                             std::string chave = rota;
                             // One route serves several purposes: a body with "tiporota" GET is
                             // answered and filed as "pessoas/GET", one with ACCEPT as
                             // "pessoas/ACCEPT".
                             if (chave == "pessoas") chave += "/" + corpo.value("tiporota", "");
                             corpos[chave] = corpo;
                             tokens.push_back(req.get_header_value("token"));
                             // A key with no scripted reply yields an empty body, not an HTTP
                             // error, so a test must script each route it expects to succeed.
                             res.set_content(respostas[chave], "application/json");
                         });
    }

    // A form as a debit sale of 100 would open it. It has not been shown yet, so a test can still
    // change these fields before FormShow reads them.
    std::unique_ptr<Tfcashback> forma()
    {
        auto f = std::make_unique<Tfcashback>();
        f->veiodavenda = true;
        f->tdebcred = QStringLiteral("DEBITO");
        f->tprevenda = QStringLiteral("SIM");
        f->tvrcompra = Money(100);
        return f;
    }

    // While `segura` is set, an answer waits until it turns true, as long as a loaded machine
    // may take to run the screen's thread (well inside the form's limit); `soltopelatela` tells
    // whether the till let it go in time.
    void segurando()
    {
        if (!segura) return;
        QElapsedTimer relogio;
        relogio.start();
        while (!*segura && relogio.elapsed() < comfolga(3000))
            QThread::msleep(5);
        // Read once more after the loop: true when the test's thread let the answer go, false when
        // the time ran out. The reply is sent either way, so a blocked screen ends in a failed
        // check and not in a hung test.
        soltopelatela = segura->load();
    }
    // Null means answer at once. It is a plain pointer read on the server's thread, so set it
    // before the first request; the flag it points to is atomic because the two threads share it.
    std::atomic<bool> *segura = nullptr;
    std::atomic<bool> soltopelatela = false;

    InstalacaoTeste inst;
    MensageiroRoteiro roteiro;
    ServidorHttp srv;
    std::mutex m;
    std::map<std::string, std::string> respostas;
    // Holds the last body per key; an earlier one is overwritten. Reading with [] creates a
    // missing key, so check count() for "nothing sent" before indexing the same key.
    std::map<std::string, Json> corpos;
    std::vector<std::string> tokens;
};

QStringList textos(const MensageiroRoteiro &r)
{
    QStringList l;
    for (const QString &t : r.textos())
        l << t;
    return l;
}

// What the wait windows said besides their own first words, each once, without the seconds
// they count.
QStringList esperas(const MensageiroRoteiro &r)
{
    // Cuts the counter together with its three dots: "Cadastrando telefone... 3 s" becomes
    // "Cadastrando telefone". Dots belonging to the text itself stay, as in "Pesquisando
    // cupom...".
    static const QRegularExpression segundos(QStringLiteral("\\.\\.\\. [0-9]+ s$"));
    QStringList l;
    for (QString t : r.aguardes()) {
        t.remove(segundos);
        // Keeps the order of first appearance, so the lists compared with this also check the
        // order of the steps.
        if (!t.isEmpty() && t != QLatin1String("Aguarde Processamento") && !l.contains(t)) l << t;
    }
    return l;
}

} // namespace

TEST(Cashback, APercentageCouponLeavesThePercentageAsTheDiscount)
{
    Plataforma p;
    p.respostas["ativacupom"] =
        R"({"codmensagem":2,"mensagem":"Cupom \"ok\"","detalhe":{"nome":"MARIA","idpessoa":55,)"
        R"("tipodesconto":"PERCENTUAL","cp_perc_descontocliente":10,"vr_comprasacimade":50,)"
        R"("qtdusoporcliente":1,"qtdusoporcampanha":100}})";
    p.respostas["lancupom"] =
        R"({"codmensagem":2,"mensagem":"ok","detalhe":{"valordescontoaplicado":5,)"
        R"("vr_comprasacimade":50,"tipodesconto":"PERCENTUAL","tiporegra":"itenspermitemdesconto",)"
        R"("cp_perc_descontocliente":10,"id":901}})";
    auto f = p.forma();
    f->tidpessoa = 55;
    f->toperacao = QStringLiteral("cupom");
    // Visible tab indexes, then "@" and the current one: "2@2" means that tab 2 is the only one
    // visible and is the one in front.
    const auto abas = [&f] {
        QString l;
        for (int i = 0; i < f->PageControl1->count(); ++i)
            if (f->PageControl1->isTabVisible(i)) l += QString::number(i);
        return s(l + "@" + QString::number(f->PageControl1->currentIndex()));
    };
    // a pointer the sale screen hid shows on this form
    mostracursor(false);
    f->FormShow();
    EXPECT_GE(contadorcursor(), 0);
    // the menu alone, and no button but "Voltar" until a mode is chosen
    EXPECT_EQ(abas(), "2@2");
    EXPECT_TRUE(f->pnl_botoes->isHidden());
    // Called directly, so the mode is taken here without running the event loop.
    f->Timer1Timer();
    EXPECT_EQ(f->tescolha, "cupom");
    EXPECT_EQ(abas(), "0@0");
    EXPECT_FALSE(f->pnl_botoes->isHidden());
    // a known customer: no phone, nor its label
    EXPECT_TRUE(f->telefone->isHidden());
    EXPECT_TRUE(f->ltelefone->isHidden());
    EXPECT_TRUE(f->lsaldo->isHidden());
    EXPECT_FALSE(f->lcupom->isHidden());
    // Typed in small letters on purpose: the form must leave "CUPOM10" both in `geral` and in the
    // recorded row.
    f->ncupom->setText(QStringLiteral("cupom10"));
    f->bpesquisaClick();
    EXPECT_TRUE(f->tobservacoes->toPlainText().startsWith(
        "Percentual do desconto..............: 10,00%"));
    f->busarClick();
    // Both replies carry a "mensagem", yet with "codmensagem" 2 nothing is shown to the operator.
    EXPECT_TRUE(textos(p.roteiro).isEmpty()) << s(textos(p.roteiro).join('|'));
    EXPECT_EQ(s(geral->statuszulpa), "sucessocupom");
    // The coupon's percentage, 10, and not the 5 the posting returned in "valordescontoaplicado".
    // The type checked next tells the sale how to read the figure.
    EXPECT_EQ(geral->descontozulpa, Money(10));
    EXPECT_EQ(s(geral->tipodescontozulpa), "PERCENTUAL");
    EXPECT_EQ(s(geral->ncupomzulpa), "CUPOM10");
    EXPECT_EQ(s(geral->tiporegrazulpa), "ITENSPERMITEMDESCONTO");
    EXPECT_TRUE(geral->resultadozulpa.isEmpty()); // a sale not recorded yet
    EXPECT_EQ(p.corpos["ativacupom"]["idpessoa"], 55);
    EXPECT_EQ(p.corpos["ativacupom"]["cnpj"], "11222333000181");
    EXPECT_EQ(p.corpos["lancupom"]["prevenda"], "SIM");
    EXPECT_EQ(p.corpos["lancupom"]["vrcompra"], "100");
    EXPECT_EQ(p.tokens.front(), "tok-zulpa");
    // the posting's row numbered before it goes
    EXPECT_EQ(esperas(p.roteiro),
              QStringList({"Pesquisando cupom...", "Buscando numeração no servidor",
                           "Lançando cupom de desconto do cliente"}));
    EXPECT_EQ(s(valor("select operacao||':'||ncupom||':'||envia from pendplat")),
              "cupom:CUPOM10:DEV");
}

// A store the platform does not know: the cashback search offers to sign it up, a coupon's
// search shows the platform's own words and clears what the form showed, as any refusal.
TEST(Cashback, OnlyTheCashbackSearchOffersToSignUpAStoreThePlatformDoesNotKnow)
{
    const std::string recusa =
        R"({"codmensagem":3,"mensagem":"Empresa não cadastrada","detalhe":{}})";
    struct Caso
    {
        const char *operacao;
        const char *rota;
        QString mensagem;
    };
    for (const Caso &c :
         {Caso{"cashback", "pessoas/GET",
               QStringLiteral("Sua empresa não está cadastrada no Zulpa! Deseja cadastrá-la e "
                              "aumentar suas vendas?")},
          Caso{"cupom", "ativacupom", QStringLiteral("Empresa não cadastrada")}}) {
        SCOPED_TRACE(c.operacao);
        Plataforma p;
        p.respostas[c.rota] = recusa;
        auto f = p.forma();
        f->tidpessoa = 55;
        f->toperacao = QString::fromLatin1(c.operacao);
        // the mode as the form's own timer takes it, once
        f->FormShow();
        // Compared in capitals although the case sets "cashback": by now FormShow is expected to
        // have changed the text to upper case. The comparison is case-sensitive.
        if (f->toperacao == QLatin1String("CASHBACK")) {
            // The "no" is queued before the event loop runs, because the form's timer fires inside
            // the wait below and the search it starts asks the question there.
            p.roteiro.responde(false);
            QTRY_VERIFY_WITH_TIMEOUT(!p.roteiro.textos().empty(), comfolga(10000));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(f->tescolha == QLatin1String("cupom"), comfolga(10000));
            f->ncupom->setText(QStringLiteral("CUPOM10"));
            f->bpesquisaClick();
        }
        EXPECT_EQ(p.corpos.count(c.rota), 1u);
        EXPECT_EQ(textos(p.roteiro), QStringList{c.mensagem});
        // An empty queue proves that the cashback case really asked a question and used up the
        // "no"; the coupon case queued nothing.
        EXPECT_EQ(p.roteiro.respostasPendentes(), 0);
        EXPECT_TRUE(f->tnome->text().isEmpty());
        EXPECT_TRUE(f->tobservacoes->toPlainText().isEmpty());
    }
}

TEST(Cashback, AValueOneCentavoAboveTheBalanceIsRefused)
{
    Plataforma p;
    p.respostas["pessoas/GET"] =
        R"({"codmensagem":2,"mensagem":"ok","detalhe":{"nome":"MARIA","id":55,)"
        R"("saldocashback":20.5,"cb_perc_creditoporcompra":5,"vr_comprasacimade":10,"cb_vr_maximodia":300}})";
    p.respostas["lancash"] = R"({"codmensagem":2,"mensagem":"ok","detalhe":{"tiporegra":"geral","id":3}})";
    auto f = p.forma();
    f->tidpessoa = 55;
    f->toperacao = QStringLiteral("cashback");
    // Set before the form is shown, so the value must survive the search that fills in the
    // balance.
    f->tvrcashbackusado->setText(QStringLiteral("20,51"));
    f->FormShow();
    f->Timer1Timer();
    EXPECT_EQ(s(f->tsaldo->text()), "20,50");
    EXPECT_EQ(p.corpos["pessoas/GET"]["id"], 55);
    f->busarClick();
    EXPECT_EQ(textos(p.roteiro), QStringList{"Valor de abatimento do cashback não pode ser maior "
                                             "do que o saldo disponível"});
    EXPECT_TRUE(geral->statuszulpa.isEmpty());
    EXPECT_EQ(p.corpos.count("lancash"), 0u);
    // Exactly the balance of 20.5 is accepted, so the limit is inclusive. It goes out as "20.5",
    // with a decimal point and no trailing zero.
    f->tvrcashbackusado->setText(QStringLiteral("20,50"));
    f->busarClick();
    EXPECT_EQ(s(geral->statuszulpa), "sucessocashback");
    EXPECT_EQ(p.corpos["lancash"]["vrcashback"], "20.5");
    EXPECT_EQ(p.corpos["lancash"]["debcred"], "DEBITO");
    EXPECT_EQ(geral->descontozulpa, Money()); // param212 off: a payment, not a discount
}

// The balance taken as the sale's discount is typed: read as the value box reads an amount, the
// window shows what it sends, in centavos, and a negative one is never sent.
TEST(Cashback, ATypedValueIsSentAsTheWindowShowsItInCentavos)
{
    struct Caso
    {
        const char *digitado;
        const char *botao;   // the use button's caption
        const char *caixa;   // the box once used
        const char *enviado; // "vrcashback"; empty: nothing sent
    };
    // The dot in "1.000" groups thousands, so 1000 is sent. "10,555" is rounded to 10,56 before it
    // is shown and sent. "-5" stays in the box as typed and the button keeps its plain caption.
    for (const Caso &c : {Caso{"1.000", "Abater 1.000,00 do saldo", "1.000,00", "1000"},
                          Caso{"10,555", "Abater 10,56 do saldo", "10,56", "10.56"},
                          Caso{"-5", "Usar cashback", "-5", ""}}) {
        SCOPED_TRACE(c.digitado);
        Plataforma p;
        ASSERT_TRUE(gravabanco(QStringLiteral("insert into param3(codigo,param212) "
                                              "values(1,'TRUE')")));
        // Reopened after the insert so that `clientparam3` holds the new row. With param212 on,
        // the value used becomes the sale's discount; in the previous test it is off and the
        // discount stays zero.
        geral->clientparam3.open(QStringLiteral("select * from param3"));
        ASSERT_FALSE(geral->clientparam3.isEmpty());
        p.respostas["pessoas/GET"] =
            R"({"codmensagem":2,"mensagem":"ok","detalhe":{"nome":"MARIA","id":55,)"
            R"("saldocashback":5000}})";
        p.respostas["lancash"] =
            R"({"codmensagem":2,"mensagem":"ok","detalhe":{"tiporegra":"geral","id":3}})";
        auto f = p.forma();
        f->tidpessoa = 55;
        f->toperacao = QStringLiteral("cashback");
        f->FormShow();
        f->tvrcashbackusado->setText(QString::fromLatin1(c.digitado));
        f->bcashClick();
        EXPECT_EQ(s(f->busar->text()), c.botao);
        f->busarClick();
        EXPECT_EQ(s(f->tvrcashbackusado->text()), c.caixa);
        // Tests the first character: an empty text starts with the terminator and counts as false.
        if (*c.enviado) {
            EXPECT_EQ(p.corpos["lancash"]["vrcashback"], c.enviado);
            EXPECT_EQ(s(geral->statuszulpa), "sucessocashback");
            // The sale must receive the rounded 10.56, the same figure the platform was sent, and
            // not the typed 10,555.
            EXPECT_EQ(valorsql(geral->descontozulpa), c.enviado);
        } else {
            EXPECT_EQ(p.corpos.count("lancash"), 0u);
            EXPECT_EQ(s(geral->statuszulpa), "Informe o valor para abatimento do cashback");
        }
    }
}

TEST(Cashback, AnAnswerThePlatformHoldsIsAwaitedWithTheScreenRunning)
{
    Plataforma p;
    p.respostas["pessoas/GET"] =
        R"({"codmensagem":2,"mensagem":"ok","detalhe":{"nome":"MARIA","id":55,"saldocashback":7}})";
    std::atomic<bool> solta = false;
    p.segura = &solta;
    auto f = p.forma();
    f->tidpessoa = 55;
    f->toperacao = QStringLiteral("cashback");
    f->FormShow();
    // goes off only if the screen's thread runs while the platform is asked
    QTimer::singleShot(50, [&solta] { solta = true; });
    f->Timer1Timer();
    // This is the check that matters. If Timer1Timer blocked the thread, the 50 ms timer could not
    // fire and the server would answer after its own limit: the balance would still be right, but
    // this flag would be false.
    EXPECT_TRUE(p.soltopelatela);
    EXPECT_EQ(s(f->tsaldo->text()), "7,00");
    EXPECT_TRUE(textos(p.roteiro).isEmpty()) << s(textos(p.roteiro).join('|'));
}

TEST(Cashback, LeavingThePhoneSearchesItOnceAndABoxTakingTheFocusSearchesNothing)
{
    Plataforma p;
    p.respostas["pessoas/GET"] =
        R"({"codmensagem":2,"mensagem":"ok","detalhe":{"nome":"MARIA","id":55,"saldocashback":7}})";
    auto f = p.forma();
    f->tdebcred.clear(); // the operator chooses and types the phone
    f->toperacao = QStringLiteral("cashback");
    f->FormShow();
    f->Timer1Timer();
    // Sends only the event and does not move the focus. sendEvent returns after the handler has
    // run, so the requests can be counted right away.
    const auto sai = [&f](Qt::FocusReason razao) {
        QFocusEvent saida(QEvent::FocusOut, razao);
        QCoreApplication::sendEvent(f->telefone, &saida);
    };
    f->telefone->setText(QStringLiteral("61999999999"));
    sai(Qt::TabFocusReason);
    // Counted by tokens, one per request, since `corpos` keeps a single body per key however often
    // it is asked.
    EXPECT_EQ(p.tokens.size(), 1u);
    EXPECT_EQ(s(f->tsaldo->text()), "7,00");
    sai(Qt::TabFocusReason); // the same phone: not asked again
    sai(Qt::ActiveWindowFocusReason);
    EXPECT_EQ(p.tokens.size(), 1u);
    f->telefone->setText(QStringLiteral("61988888888"));
    sai(Qt::OtherFocusReason); // the form moving the focus itself
    EXPECT_EQ(p.tokens.size(), 1u);
    // The phone is the one just skipped: leaving it by the form's own focus change must not have
    // marked it as searched.
    sai(Qt::MouseFocusReason);
    EXPECT_EQ(p.tokens.size(), 2u);
    EXPECT_EQ(p.corpos["pessoas/GET"]["telefonemovel"], "61988888888");
}

TEST(Cashback, AdhesionTakesTheCodeTextedToTheCustomerAndOnlyAnIntegerId)
{
    // Each text is pasted raw into the reply, giving the number 77 and the string "77a". A lenient
    // conversion that stops at the first letter would take 77 from both.
    for (const char *id : {"77", "\"77a\""}) {
        SCOPED_TRACE(id);
        Plataforma p;
        p.respostas["pessoas/GET"] =
            R"({"codmensagem":3,"mensagem":"Não encontrei registro desse telefone","detalhe":{}})";
        p.respostas["validausuario"] =
            R"({"codmensagem":2,"mensagem":"enviado","detalhe":{"codigovalidacao":"12-345"}})";
        p.respostas["pessoas/ACCEPT"] = std::string(R"({"codmensagem":2,"mensagem":"ok","detalhe":{"id":)") +
                                        id + "}}";
        auto f = p.forma();
        f->queromecadastrar = true;
        f->gravaclientemorzan = true;
        f->codclientemorzan = QStringLiteral("10");
        f->nomeclientevenda = QStringLiteral("MARIA");
        f->tcpfcnpj = QStringLiteral("123.456.789-09");
        f->toperacao = QStringLiteral("cashback");
        f->ntelefone = QStringLiteral("61999999999");
        f->FormShow();
        EXPECT_EQ(s(f->telefone->text()), "(61)99999-9999");
        // no menu: the customer's data, the buttons but the adhesion's own
        EXPECT_FALSE(f->PageControl1->isTabVisible(2));
        EXPECT_EQ(f->PageControl1->currentIndex(), 0);
        EXPECT_FALSE(f->pnl_botoes->isHidden());
        EXPECT_TRUE(f->baderir->isHidden());
        f->bpesquisaClick();
        EXPECT_TRUE(f->PageControl1->isTabVisible(1));
        EXPECT_EQ(f->PageControl1->currentIndex(), 1);
        EXPECT_EQ(s(f->tnomeaderir->text()), "MARIA");
        p.roteiro.responde(true); // the customer is present
        f->benviarsolicitacaoClick();
        // The platform sent "12-345"; the form keeps the digits alone, and the typed code is
        // compared with those.
        EXPECT_EQ(s(f->codvalidacaoretorno), "12345");
        // One digit off: the form must refuse it itself, before any ACCEPT request goes out.
        f->tcodvalidacao->setText(QStringLiteral("12346"));
        f->baderirClick();
        EXPECT_EQ(textos(p.roteiro).back(), "Código de validação inválido, informe o código de "
                                            "validação enviado pro celular do cliente");
        EXPECT_EQ(p.corpos.count("pessoas/ACCEPT"), 0u);
        f->tcodvalidacao->setText(QStringLiteral("12345"));
        f->baderirClick();
        // Success is told for both ids, since the platform accepted the customer; the difference
        // lies in what is written to the customer's row.
        EXPECT_EQ(textos(p.roteiro).back(), "Cliente cadastrado com sucesso no zulpa");
        EXPECT_EQ(esperas(p.roteiro),
                  QStringList({"Pesquisando cashback do cliente...", "Cadastrando telefone",
                               "Salvando cliente no zulpa"}));
        EXPECT_EQ(p.corpos["pessoas/ACCEPT"]["telefonemovel"], "61999999999");
        EXPECT_EQ(p.corpos["pessoas/ACCEPT"]["cpfcnpj"], "123.456.789-09");
        EXPECT_EQ(p.corpos["validausuario"]["telefone"], "61999999999");
        const bool inteiro = std::string(id) == "77";
        // With "77a" neither the id nor the phone is saved. The coalesce turns a null into "0" or
        // "", so an untouched row compares plainly. With 77 the phone is stored with its mask,
        // although it was sent as bare digits.
        EXPECT_EQ(s(valor("select coalesce(idzulpa,0) from clientes where codigo=10")),
                  inteiro ? "77" : "0");
        EXPECT_EQ(s(valor("select coalesce(fonemovel,'') from clientes where codigo=10")),
                  inteiro ? "(61)99999-9999" : "");
    }
}
