/*
 * Drives three small forms by clicks and keys, as an operator would: the choice of print
 * destination, the stock per store and the postal code lookup. Each case builds its own
 * installation, and small holder classes keep the print service or the HTTP server alive while the
 * form uses it. Choices and addresses come back through the modal result and the shared geral
 * object, so they are read right after the form or lookup ends. Lookups take their service from
 * config.ini, which has to be written before buscacep is called.
 */
#include "dialogos.h"
#include "fixturasfilas.h"
#include "gravacao.h"
#include "modal.h"
#include "pausa.h"
#include "platform/printer/servicoimpressao.h"
#include "sqltext.h"
#include "testsupport/prazoteste.h"
#include "testsupport/roteiro.h"
#include "testsupport/servidorhttp.h"
#include "u_tela.h"
#include "ubuscacep.h"
#include "uestoque.h"
#include "widgets/evdbgrid3d.h"
#include "widgets/evnumedit.h"
#include "widgets/speedbutton.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

void rodafixture(const QString &nome)
{
    rodafixturacom(nome, [](const QString &sql) { return gravabanco(sql); });
}

// ---- print destination ----

class ServicoFixo : public ServicoImpressao
{
public:
    // One fixed printer, also the default, makes the form's label the same on any machine, and the
    // empty imprime keeps the tests off paper.
    QStringList impressoras() const override { return {"Caixa 1"}; }
    QString padrao() const override { return "Caixa 1"; }
    void imprime(const QString &, const QTextDocument &, const PapelRolo &) override {}
};

// Keeps the fixed print service registered for the length of a test. The destructor withdraws it
// before the members are destroyed, so the program is not left with a pointer to a dead fixo.
class Destino
{
public:
    Destino() { defineservicoimpressao(&fixo); }
    ~Destino() { defineservicoimpressao(nullptr); }
    // Shows the form, plays the keys and returns the modal result.
    int escolhe(const std::function<void(Tftela &)> &teclas)
    {
        // A new form for each call, shown without a modal loop so that the keys run in line. The
        // form must have hidden itself by the time teclas returns, since only then does result()
        // hold a choice.
        Tftela f;
        f.show();
        teclas(f);
        EXPECT_TRUE(f.isHidden());
        return f.result();
    }
    InstalacaoTeste inst{InstalacaoTeste::Opcoes{.vazio = true}};
    ServicoFixo fixo;
};

TEST(Tftela, EnterAlonePrintsOneCopyOnThePrinter)
{
    Destino d;
    const int r = d.escolhe([](Tftela &f) {
        EXPECT_EQ(f.impressorap->text(), "Caixa 1");
        EXPECT_TRUE(f.pnl_configurar->isHidden());
        QTest::keyClick(f.imprime, Qt::Key_Return);
    });
    // The results tell the destinations apart: 1 is the printer, 2 and 4 are the choices of radio2
    // and radio3, and 3 is going back. The number of copies travels separately, in geral.
    EXPECT_EQ(r, 1);
    EXPECT_EQ(geral->numcopiasimpressao, 1);
}

TEST(Tftela, DestinationsCopiesAndBack)
{
    Destino d;
    // Screen with three copies; "-" never goes below one.
    EXPECT_EQ(d.escolhe([](Tftela &f) {
        f.radio2->setChecked(true);
        for (int i = 0; i < 3; ++i)
            f.bmais->click();
        // The count opens at 1, three clicks make it 4 and this key brings it to 3. The key goes
        // to the form itself, so the shortcut must work without the button having focus.
        QTest::keyClick(&f, Qt::Key_Minus, Qt::KeypadModifier);
        EXPECT_EQ(f.ncopias->value(), Money(3));
        f.imprime->click();
    }),
              2);
    EXPECT_EQ(geral->numcopiasimpressao, 3);

    EXPECT_EQ(d.escolhe([](Tftela &f) {
        // The radio2 choice of the form before does not carry over: a new one opens on the printer
        // again.
        EXPECT_TRUE(f.radio1->isChecked());
        for (int i = 0; i < 5; ++i)
            f.bmenos->click();
        EXPECT_EQ(f.ncopias->value(), Money(1));
        f.radio3->setChecked(true);
        // Typed copies: Enter leaves the field for the print button, which Enter presses.
        f.ncopias->setFocus();
        // Without the selection the typed 2 would join the 1 already in the field instead of
        // replacing it.
        f.ncopias->selectAll(); // as entering the field does
        QTest::keyClicks(f.ncopias, "2");
        QTest::keyClick(f.ncopias, Qt::Key_Return);
        EXPECT_FALSE(f.isHidden());
        QTest::keyClick(f.imprime, Qt::Key_Return);
    }),
              4);
    EXPECT_EQ(geral->numcopiasimpressao, 2);

    EXPECT_EQ(d.escolhe([](Tftela &f) { QTest::keyClick(&f, Qt::Key_Escape); }), 3);
    EXPECT_EQ(d.escolhe([](Tftela &f) { f.cancela->click(); }), 3);
}

// ---- stock per store ----

TEST(Tfestoque, ListsTheStoresAndClosesWithEscape)
{
    InstalacaoTeste inst{InstalacaoTeste::Opcoes{.vazio = true}};
    MensageiroRoteiro roteiro;
    rodafixture("param2.sql");
    rodafixture("estoquelojas.sql");
    geral->clientparam2.open("select * from PARAM2");

    // criaform also sets the global festoque, which the form's closing must set back to null.
    Tfestoque &f = criaform(festoque);
    f.pesquisa =
        "select codloja, coalesce(apelido,'NAO INFORMADO') as apelido, estoque, qtreserva, "
        "qtpedida from estoquelojas where codigoproduto=10 order by codloja";
    f.codigo = "10";
    f.descricao = "CAFE TORRADO 500G";
    f.marca = "BOA";
    f.unidade = "PC";
    // Turns null when the form is really destroyed, which a cleared festoque alone would not
    // prove.
    QPointer<Tfestoque> vivo(&f);
    // Takes the place of the modal loop: mostramodal hands the form to this function, which plays
    // the keys and returns the result.
    definerespostamodal([](QDialog &d) {
        auto &e = static_cast<Tfestoque &>(d);
        e.show();
        EXPECT_EQ(e.grade->model()->rowCount(), 3);
        EXPECT_FALSE(e.grade->isColumnHidden(e.grade->indiceColuna("ESTOQUE")));
        e.grade->setLinhaAtual(1);
        QTest::keyClick(e.grade, Qt::Key_Escape);
        return e.result();
    });
    mostramodal(f);
    // The answer is global, so it is removed before another test shows a modal form.
    definerespostamodal({});
    EXPECT_EQ(festoque, nullptr);
    // A deferred delete waits for an event loop, and none runs here, so it is delivered by hand
    // before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(vivo.isNull());
    EXPECT_TRUE(roteiro.mensagens().empty());
}

TEST(Tfestoque, ShowsThreeDecimalsAndHidesStockOnTheSetting)
{
    InstalacaoTeste inst{InstalacaoTeste::Opcoes{.vazio = true}};
    rodafixture("param2.sql");
    rodafixture("estoquelojas.sql");
    // Comes before clientparam2 is opened, so that the rows it reads already carry the setting.
    EXPECT_TRUE(gravabanco("update PARAM2 set PARAM99='true'"));
    geral->clientparam2.open("select * from PARAM2");

    Tfestoque &f = criaform(festoque);
    // Set before show, because the grid is expected to be filled as soon as show returns.
    f.pesquisa = "select codloja, apelido, estoque, qtreserva, qtpedida from estoquelojas "
                 "where codigoproduto=10 order by codloja";
    f.show();
    const int coluna = f.grade->indiceColuna("ESTOQUE");
    EXPECT_TRUE(f.grade->isColumnHidden(coluna));
    EXPECT_EQ(f.ldescricao->text(), "");
    // The column is hidden but its cells still give their text. Stock has three decimals, so
    // 1234.5 reads 1.234,500, while the ordered quantity below has two.
    EXPECT_EQ(f.textocelula(0, "ESTOQUE"), "1.234,500");
    EXPECT_EQ(f.textocelula(1, "ESTOQUE"), "-3,250");
    EXPECT_EQ(f.textocelula(2, "ESTOQUE"), "0,125");
    EXPECT_EQ(f.textocelula(2, "APELIDO"), "");
    EXPECT_EQ(f.textocelula(1, "QTPEDIDA"), "12,00");
    f.grade->setLinhaAtual(0);
    // Enter closes the form as Escape does, so f must not be used after this line.
    QTest::keyClick(f.grade, Qt::Key_Return);
    EXPECT_EQ(festoque, nullptr);
}

// ---- postal code ----

class Cep
{
public:
    // Points the lookup at the local server. The body runs after the members are built, so the
    // folder and the server's address already exist; modelo chooses which service's format is
    // spoken.
    explicit Cep(const QString &modelo = "0")
    {
        inst.escreve("config.ini", "[GERAL]\r\nModelo=" + modelo + "\r\nURL=" +
                                       servidor.url("/ws") + "\r\nChaveAcesso=abc123\r\n");
    }
    InstalacaoTeste inst{InstalacaoTeste::Opcoes{.vazio = true}};
    MensageiroRoteiro roteiro;
    ServidorHttp servidor;
};

const QByteArray viacep =
    R"({"cep": "01001-000", "logradouro": "Praça da Sé", "complemento": "lado ímpar",
  "bairro": "Sé", "localidade": "São Paulo", "uf": "SP", "ibge": "3550308"})";

TEST(Buscacep, FindsTheAddressAndFillsTheFieldsWithoutAccents)
{
    Cep c;
    // The path takes the eight digits alone: 01001-000 is asked as 01001000, and the dash comes
    // back with the answer.
    c.servidor.responde("GET", "/ws/01001000/json/", 200, viacep);
    EXPECT_TRUE(buscacep("01001-000"));
    EXPECT_EQ(geral->tcep_cep, "01001-000");
    // Accents are dropped only on the way into geral; the form's log further down keeps them.
    EXPECT_EQ(geral->tcep_logradouro, "Praca da Se");
    EXPECT_EQ(geral->tcep_complemento, "lado impar");
    EXPECT_EQ(geral->tcep_bairro, "Se");
    EXPECT_EQ(geral->tcep_cidade, "Sao Paulo");
    EXPECT_EQ(geral->tcep_uf, "SP");
    EXPECT_EQ(geral->tcep_codcidade, "3550308");
    EXPECT_TRUE(c.roteiro.mensagens().empty());
    ASSERT_EQ(c.servidor.recebidas().size(), 1u);
    EXPECT_EQ(c.servidor.recebidas()[0].cabecalho("Authorization"), "Bearer abc123");
    // the form's log, for support
    Tfbuscacep f;
    f.edCEP->setText(QStringLiteral("01001-000"));
    f.bBuscarCEP->click();
    const QString memo = f.Memo1->toPlainText();
    EXPECT_TRUE(
        memo.startsWith("Efetuando consulta HTTP em:\n" + c.servidor.url("/ws/01001000/json/")));
    EXPECT_TRUE(
        memo.contains("1 Endereço(s) encontrado(s)\nCEP: 01001-000\nLogradouro: Praça da Sé"));
    // The state's code is not in the answer: 35 is the first two digits of the city's 3550308.
    EXPECT_TRUE(memo.contains(
        "Municipio: São Paulo - IBGE: 3550308\nUF: SP - IBGE: 35\n--------------------"));
    EXPECT_TRUE(memo.contains("Resposta HTTP:"));
}

// A service that never answers: the wait counts its seconds while the screen paints, and ends
// by the till's limit with no address, well before the service's own 30 s.
TEST(Buscacep, ASilentServiceIsAwaitedBesideTheScreenUntilTheLimit)
{
    Cep c;
    ServidorMudo mudo;
    // Replaces the file written by Cep, so the lookup goes to the silent server instead.
    c.inst.escreve("config.ini", "[GERAL]\r\nModelo=0\r\nURL=http://127.0.0.1:" +
                                     QString::number(mudo.porta()) + "/ws\r\n");
    // Shortens the program's waits so that the limit comes quickly. It is global, so it goes back
    // to 1 once both lookups are done.
    defineaceleracao(20);
    QElapsedTimer relogio;
    relogio.start();
    EXPECT_FALSE(buscacep("01001-000"));
    // Taken before the second lookup, so that only one wait is measured.
    const qint64 levou = relogio.elapsed();
    // the form's log says so, for support
    Tfbuscacep f;
    f.edCEP->setText(QStringLiteral("01001-000"));
    f.bBuscarCEP->click();
    defineaceleracao(1);
    EXPECT_LT(levou, comfolga(5000));
    QStringList vistos;
    // The same second may be painted many times, so only distinct texts are kept, in the order
    // they appeared.
    for (const QString &t : c.roteiro.aguardes())
        if (t.startsWith(QLatin1String("Consultando o CEP... ")) && !vistos.contains(t))
            vistos << t;
    ASSERT_GE(vistos.size(), 3);
    EXPECT_EQ(vistos.front(), "Consultando o CEP... 0 s");
    // Two lookups ran but one message was given: the form's own button reports to its log.
    EXPECT_EQ(c.roteiro.textos(), std::vector<QString>{"Não achei nenhum registro com esse CEP"});
    EXPECT_TRUE(f.Memo1->toPlainText().contains("O serviço de CEP não respondeu a tempo"));
}

// Esc while the service holds the lookup gives it up at once, as the asking form's own Esc
// would: no address, and nothing said (the limit, which would say so, never came).
TEST(Buscacep, EscGivesUpALookupTheServiceHolds)
{
    Cep c;
    ServidorMudo mudo;
    c.inst.escreve("config.ini", "[GERAL]\r\nModelo=0\r\nURL=http://127.0.0.1:" +
                                     QString::number(mudo.porta()) + "/ws\r\n");
    QWidget tela; // the form that asks
    tela.show();
    tela.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&tela));
    bool saiu = false;
    // buscacep does not return until the lookup ends, so the key has to come from a timer fired
    // while it waits.
    QTimer olha;
    olha.setInterval(5);
    QObject::connect(&olha, &QTimer::timeout, [&] {
        // the seconds moved on: the operator gives up
        QStringList vistos;
        for (const QString &t : c.roteiro.aguardes())
            if (t.startsWith(QLatin1String("Consultando o CEP... ")) && !vistos.contains(t))
                vistos << t;
        // Two distinct texts prove the wait is under way, and saiu makes sure Esc is pressed only
        // once.
        if (!saiu && vistos.size() >= 2) {
            saiu = true;
            QTest::keyClick(&tela, Qt::Key_Escape);
        }
    });
    olha.start();
    EXPECT_FALSE(buscacep("01001-000"));
    olha.stop();
    // Without this check, a lookup that failed early would also give false and pass for one given
    // up.
    EXPECT_TRUE(saiu);
    EXPECT_EQ(c.roteiro.textos(), std::vector<QString>{});
}

TEST(Buscacep, ShortCodesUnknownCodesAndFailuresGiveNoAddress)
{
    Cep c;
    c.servidor.responde("GET", "/ws/01001000/json/", 200, viacep);
    // An unknown code also comes with status 200, so the body has to be read to tell it from an
    // address.
    c.servidor.responde("GET", "/ws/99999999/json/", 200, R"({"erro": true})");
    c.servidor.responde("GET", "/ws/88888888/json/", 500, "falhou");

    EXPECT_FALSE(buscacep("1234567"));
    EXPECT_TRUE(c.servidor.recebidas().empty());
    EXPECT_EQ(c.roteiro.textos(), std::vector<QString>{"Complete o CEP com 8 dígitos"});

    // Fills geral first, so the empty fields below prove that a failed lookup clears the address
    // before it.
    ASSERT_TRUE(buscacep("01001000"));
    EXPECT_FALSE(buscacep("99999-999"));
    EXPECT_EQ(geral->tcep_logradouro, "");
    EXPECT_EQ(geral->tcep_cep, "");
    EXPECT_EQ(c.roteiro.textos().back(), "Não achei nenhum registro com esse CEP");

    ASSERT_TRUE(buscacep("01001000"));
    EXPECT_FALSE(buscacep("88888888"));
    EXPECT_EQ(geral->tcep_cidade, "");
    EXPECT_EQ(c.roteiro.textos().back(), "Não achei nenhum registro com esse CEP");
    Tfbuscacep f;
    f.edCEP->setText(QStringLiteral("88888888"));
    f.bBuscarCEP->click();
    EXPECT_TRUE(f.Memo1->toPlainText().contains("Resposta HTTP 500"));
}

TEST(Buscacep, TheConfigurationChoosesTheServiceAtEachLookup)
{
    // The other model asks a path without /json/ and reads other field names. Its answer has no
    // city code, so tcep_codcidade must come out empty.
    Cep c("1");
    c.servidor.responde(
        "GET", "/ws/01001000", 200,
        R"({"cep":"01001000","state":"SP","city":"São Paulo","neighborhood":"Sé","street":"Praça da Sé"})");
    EXPECT_TRUE(buscacep("01001-000"));
    EXPECT_EQ(geral->tcep_logradouro, "Praca da Se");
    EXPECT_EQ(geral->tcep_codcidade, "");
    // Read at each lookup: the store's change is seen at the next one.
    c.inst.escreve("config.ini", "[GERAL]\r\nModelo=0\r\nURL=\r\n");
    EXPECT_FALSE(buscacep("01001-000"));
    EXPECT_TRUE(c.roteiro.textos().back().startsWith("Consulta de CEP não configurada"));
    // Still the one request from the first lookup: with the address blank, the second never
    // reached the server.
    EXPECT_EQ(c.servidor.recebidas().size(), 1u);
}

TEST(Buscacep, WithoutAServiceAddressNothingIsAsked)
{
    // No config.ini is written here, unlike the blank URL above, and the lookup must end with the
    // same message.
    InstalacaoTeste inst{InstalacaoTeste::Opcoes{.vazio = true}};
    MensageiroRoteiro roteiro;
    EXPECT_FALSE(buscacep("01001-000"));
    ASSERT_EQ(roteiro.textos().size(), 1u);
    EXPECT_TRUE(roteiro.textos()[0].startsWith("Consulta de CEP não configurada"));
}

} // namespace
