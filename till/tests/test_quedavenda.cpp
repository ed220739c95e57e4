// A till killed in the middle of a sale: a child process registers two items and is killed
// with SIGKILL at a chosen statement of the writers (before, during and after each item's
// write); the sale screen opened again must bring the open sale back exactly, and the next
// item must continue it. The same for a paid sale killed at each statement of its close: the
// next screen finds it recorded once, or open again with nothing of it recorded, and once
// finished again every table it touches is as if it had never stopped.
#include "apoioqueda.h"
#include "apoiovenda.h"
#include "core/gravacao.h"
#include "core/sqltext.h"
#include "saledialogs/u_recpdv.h"
#include "testsupport/diasdoteste.h"
#include "testsupport/processofilho.h"
#include "testsupport/servidorhttp.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <sys/types.h>

using namespace apoiovenda;

namespace {

const char *variavelcorte = "BALCORA_QUEDA";
const char *marca = "CORTE-AQUI";

// Tells the parent where it stands and waits to be killed.
[[noreturn]] void espera()
{
    esperanamarca(marca);
}

// The child: the sale of the demo installation the parent prepared, cut where it was told
// ("statement text|occurrence", or nothing to stop once both items are in).
TEST(QuedaVenda, ProcessoFilho)
{
    const QString corte = QString::fromUtf8(qgetenv(variavelcorte));
    if (corte.isEmpty()) GTEST_SKIP() << "runs only as the child of the crash test";
    const QString padrao = corte.section('|', 0, 0);
    const int vez = corte.section('|', 1, 1).toInt();
    MensageiroRoteiro roteiro;
    definerespostamodal([](QDialog &d) {
        ADD_FAILURE() << "unexpected form " << d.metaObject()->className();
        return 0;
    });
    login();
    int vistos = 0;
    defineganchogravacao([&](const QString &sql) {
        if (vez > 0 && sql.startsWith(padrao) && ++vistos == vez) espera();
    });
    auto tela = abretela();
    passa(*tela, "1");
    tecla(tela->tcodigo, '*');
    digita(*tela, "2");
    passa(*tela, "7890000010023");
    espera();
}

const char *variavelfechamento = "BALCORA_QUEDA_FECHAMENTO";
const char *marcainstrucoes = "INSTRUCOES ";

// What the close of the sale needs beyond the demo installation: sale numbers that stand out,
// the customer's credit as a payment method (PARAM93), the customer's account with a balance,
// the cashback platform, and the stock with the stand-in for its trigger.
void preparafechamento()
{
    criageral();
    apoio::roda(
        QString::fromUtf8(
            "set generator GEN_SAIDAS_ID to 7000;"
            "update param2 set param93='True';"
            "insert into formas(codigo,tipo,nome_ecf,abate) "
            "values(3,'CREDITO DO CLIENTE','Credito','SIM');"
            "insert into saldocli(codigo,historico,cliente,data,valor) "
            "values(1,'CREDITO INICIAL',15,'2025-06-01',20);"
            "insert into formas(codigo,tipo,nome_ecf,zulpa) values(9,'ZULPA','Zulpa','SIM');"
            "insert into plataformas(codigo,nome,codloja,cnpj,chave1) values(9,'ZULPA',1,'1',") +
            quoted(geral->cripto.TextToCriptoHex(QStringLiteral("tok"))) + ");",
        [](const QString &sql) { return gravabanco(sql); });
    delete geral;
    geral = nullptr;
}

// The cashback platform on loopback, for the next start that gives back what a sale left
// open took from it: it takes back whatever it is asked to, and counts.
struct PlataformaQueda
{
    PlataformaQueda()
    {
        srv.responde("POST", "/trotas/extornalancash",
                     [this](const httplib::Request &, httplib::Response &res) {
                         ++devolucoes;
                         res.set_content(R"({"codmensagem":2,"mensagem":"ok","detalhe":{}})",
                                         "application/json");
                     });
    }
    // The installation's services name it.
    void instala(const InstalacaoTeste &inst)
    {
        inst.escreve("servicos.ini", "[SERVICOS]\r\nurlapizulpa=" + srv.url("") + "\r\n");
    }
    std::atomic<int> devolucoes = 0;
    ServidorHttp srv;
};

// The forms of the close answered at once: the emission and the idle screen.
void respondefechamento()
{
    definerespostamodal([](QDialog &d) {
        const QString classe = QString::fromLatin1(d.metaObject()->className());
        if (auto *plano = qobject_cast<Tfrecpdv *>(&d)) {
            plano->bconfirmaClick();
            return 1;
        }
        if (classe != QLatin1String("Tfgeranfce") && classe != QLatin1String("Tfpdv2"))
            ADD_FAILURE() << "unexpected form " << classe.toStdString();
        return 1;
    });
}

const char *variavelparcelado = "BALCORA_QUEDA_PARCELADO";

// The same close with the instalment plans on (param120) and the second line on account in
// three instalments: the plan goes in before the sale, under its number.
void prepara(bool parcelado)
{
    preparafechamento();
    if (!parcelado) return;
    login(); // the settings' columns are the login's

    apoio::roda(QStringLiteral("update param2 set param120='TRUE';"
                               "insert into formas(codigo,tipo,nome_ecf,nparcelas,intervalo,"
                               "primeira_parcela) values(4,'CREDIARIO','Crediario',3,30,30);"
                               "insert into clientes(codigo,nome) values(15,'CLIENTE QUINZE');"),
                [](const QString &sql) { return gravabanco(sql); });
    delete geral;
    geral = nullptr;
}

// The screen's open sale paid and closed: cash, the customer's credit and cashback the
// platform took for its line, a customer of the cashback platform, no traffic program.
void fecha(Tfbalcora1 &tela, bool parcelado = false)
{
    geral->semtrafego = true;
    EXPECT_TRUE(gravabanco(QStringLiteral("delete from formaspdv")));
    EXPECT_TRUE(
        gravabanco(QStringLiteral("insert into formaspdv(codigo,forma,nome,valor,confirmado,tef) "
                                  "values(1,1,'DINHEIRO',20,'SIM','A')")));
    EXPECT_TRUE(gravabancojunto(
        QStringLiteral("insert into formaspdv(codigo,forma,nome,valor,confirmado,tef) "
                       "values(3,9,'ZULPA',10,'SIM','C')"),
        {QStringLiteral("insert into pendplat(idpessoa,codplataforma,nvenda,operacao,"
                        "debcred,vrcompra,vrabatimento,envia) values(42,9,0,"
                        "'cashback','DEBITO',46.4,10,'VEN')")}));
    // held by the screen's line, as the line that took it holds it
    {
        Dataset held(&geral->conexao);
        held.open(QStringLiteral("select id from pendplat where envia='VEN'"));
        ASSERT_EQ(held.recordCount(), 1);
        tela.entregasmantidas[held.field(0).asInteger()] = {QStringLiteral("cashback"), 3};
    }
    EXPECT_TRUE(gravabanco(
        parcelado ? QStringLiteral("insert into formaspdv(codigo,forma,nome,valor,confirmado,tef) "
                                   "values(2,4,'CREDIARIO',16.40,'SIM','B')")
                  : QStringLiteral("insert into formaspdv(codigo,forma,nome,valor,confirmado,tef) "
                                   "values(2,3,'CREDITO DO CLIENTE',16.40,'SIM','B')")));
    tela.codigocliente = QStringLiteral("15");
    tela.tidzulpa = 42;
    tela.totalpago = m("46,40");
    tela.acompanha = QStringLiteral("FECHARTUDO");
    tela.fechatela();
}

// The child of the close: two items, then the close, cut at its statement number `vez`, or
// stopped once the close is over after telling how many statements it ran.
void filhofechamento(const QString &corte, bool parcelado)
{
    const int vez = corte.toInt();
    const DiaFixo dia; // its parent's: the plan's due dates count from it
    MensageiroRoteiro roteiro;
    respondefechamento();
    login();
    auto tela = abretela();
    passa(*tela, "1");
    passa(*tela, "7890000010023");
    int vistos = 0;
    defineganchogravacao([&](const QString &) {
        if (++vistos == vez) espera();
    });
    fecha(*tela, parcelado);
    std::printf("%s%d\n", marcainstrucoes, vistos);
    espera();
}

TEST(QuedaVenda, FechamentoFilho)
{
    const QString corte = QString::fromUtf8(qgetenv(variavelfechamento));
    if (corte.isEmpty()) GTEST_SKIP() << "runs only as the child of the crash test";
    filhofechamento(corte, false);
}

TEST(QuedaVenda, FechamentoParceladoFilho)
{
    const QString corte = QString::fromUtf8(qgetenv(variavelparcelado));
    if (corte.isEmpty()) GTEST_SKIP() << "runs only as the child of the crash test";
    filhofechamento(corte, true);
}

// Starts the child on the installation at hand and kills it at the cut; what it printed goes
// to `impresso` when asked for.
void morre(const QString &corte,
           const char *variavel = variavelcorte,
           const QString &filtro = QStringLiteral("QuedaVenda.ProcessoFilho"),
           QByteArray *impresso = nullptr)
{
    const ProcessoFilho filho = matanamarca(variavel, corte, filtro, marca);
    ASSERT_TRUE(filho.marcou) << filho.impresso.toStdString();
    EXPECT_TRUE(filho.morto());
    if (impresso) *impresso = filho.impresso;
}

TEST(QuedaVenda, AKillAtAnyStatementLosesNoItemAndDuplicatesNone)
{
    struct Corte
    {
        const char *padrao;
        int vez;
        int itens;
        const char *total;
    };
    // The row is the item's second statement, after the flags: a kill there falls inside its
    // write.
    const Corte cortes[] = {
        {"delete from formaspdv", 1, 0, "0"}, {"update flags set fechoupdv", 1, 0, "0"},
        {"insert into pdv", 1, 0, "0"},       {"update flags set fechoupdv", 2, 1, "18,90"},
        {"insert into pdv", 2, 1, "18,90"},   {"", 0, 2, "73,90"},
    };
    for (const Corte &c : cortes) {
        SCOPED_TRACE(std::string(c.padrao) + " #" + std::to_string(c.vez));
        apoio::Caixa caixa;
        morre(QString::fromLatin1(c.padrao) + "|" + QString::number(c.vez));
        if (HasFatalFailure()) return;

        login();
        {
            auto tela = abretela();
            EXPECT_EQ(tela->nitem, c.itens);
            EXPECT_EQ(tela->totalapagar, m(c.total));
            EXPECT_EQ(tela->ultimalinha, 2 * c.itens);
            const int numero = tela->tnumero;
            EXPECT_EQ(numero > 0, c.itens > 0);
            if (c.itens > 0) {
                // The row keeps the description with the blank before the variant's name.
                EXPECT_EQ(linhagrade(*tela, 0), "1 | 1 | CAFE TORRADO 500G   | DEMONSTRACAO");
            }
            if (c.itens > 1) {
                EXPECT_EQ(tela->cupom->celula(1, 3).toStdString(), "2  UN");
            }

            passa(*tela, "4");
            const int depois = tela->tnumero;
            if (c.itens > 0) {
                EXPECT_EQ(depois, numero);
            }
            // Every row of pdv is this sale's, once each, and the new item follows the last.
            EXPECT_EQ(linhas("select * from pdv"), c.itens + 1);
            EXPECT_EQ(
                linhas("select distinct nitem from pdv where numero=" + QString::number(depois)),
                c.itens + 1);
            EXPECT_EQ(valor("select nitem from pdv where codigoproduto='4'"),
                      std::to_string(c.itens + 1));
            EXPECT_EQ(valor("select numeropdvaberto from flags"), std::to_string(depois));
            EXPECT_EQ(valor("select fechoupdv from flags"), "NAO");
        }
        delete geral;
        geral = nullptr;
    }
}

// The next start after the close stopped, a sale found open again finished as the operator
// would; the picture of every table the sale touches then.
QStringList recomeca(bool &reaberta, bool parcelado = false)
{
    reaberta = apoioqueda::recomeca(
        [] {
            login();
            // as the till's login finds this installation: no traffic program
            geral->semtrafego = true;
            respondefechamento();
        },
        [parcelado](Tfbalcora1 &tela) { fecha(tela, parcelado); });
    definerespostamodal({});
    QStringList foto = apoioqueda::foto();
    delete geral;
    geral = nullptr;
    return foto;
}

void cortafechamento(bool parcelado)
{
    // Every run on the day the test began: an instalment's due date is that day's plus its
    // days, which no picture can name as the day itself.
    const DiaFixo dia;
    PlataformaQueda plataforma;
    const char *variavel = parcelado ? variavelparcelado : variavelfechamento;
    const QString filtro = parcelado ? QStringLiteral("QuedaVenda.FechamentoParceladoFilho")
                                     : QStringLiteral("QuedaVenda.FechamentoFilho");
    // the close without a stop, on the installation every cut starts from
    QTemporaryDir preparada;
    QStringList esperado;
    int instrucoes = 0;
    {
        apoio::Caixa caixa;
        prepara(parcelado);
        caixa.inst.guarda(preparada.path());
        QByteArray saida;
        morre(QStringLiteral("0"), variavel, filtro, &saida);
        if (::testing::Test::HasFatalFailure()) return;
        instrucoes = apoioqueda::contaimpressa(saida, marcainstrucoes);
        ASSERT_GT(instrucoes, 25) << saida.toStdString();
        bool reaberta = true;
        plataforma.instala(caixa.inst);
        esperado = recomeca(reaberta, parcelado);
        ASSERT_FALSE(reaberta);
        ASSERT_EQ(plataforma.devolucoes, 0);
        // one sale, its credit used once, one posting, the stock moved once
        ASSERT_EQ(esperado.filter(QRegularExpression("^fec_saidas: numero=N ")).size(), 1);
        if (parcelado) {
            // its whole plan, once
            ASSERT_EQ(esperado.filter(QRegularExpression("^receber: .*situacao=EM ABERTO")).size(),
                      3)
                << esperado.join('\n').toStdString() << saida.toStdString();
        } else {
            ASSERT_EQ(esperado.filter(QRegularExpression("^saldocli: .*valor=-16,4 ")).size(), 1);
        }
        // the platform's debit of what the cashback line held, marked to be sent
        ASSERT_EQ(esperado.filter(QRegularExpression("^pendplat: ")),
                  QStringList{"pendplat: idpessoa=42 codplataforma=9 nvenda=N operacao=cashback "
                              "debcred=DEBITO vrcompra=46,4 vrabatimento=10 envia=SIM"})
            << esperado.join('\n').toStdString();
        ASSERT_TRUE(esperado.contains("estoque: codigo=1 codloja=1 estoque=99 balanco=NAO"));
        ASSERT_TRUE(esperado.contains("estoque: codigo=5 codloja=1 estoque=100 balanco=NAO"));
    }
    int reabertas = 0;
    for (int vez = 1; vez <= instrucoes; ++vez) {
        SCOPED_TRACE("killed at statement " + std::to_string(vez));
        apoio::Caixa caixa(false);
        caixa.inst.restaura(preparada.path());
        morre(QString::number(vez), variavel, filtro);
        if (::testing::Test::HasFatalFailure()) return;
        bool reaberta = false;
        plataforma.instala(caixa.inst);
        const int devolvidas = plataforma.devolucoes;
        EXPECT_EQ(apoioqueda::diferencas(esperado, recomeca(reaberta, parcelado)), "");
        // a sale opened again took its cashback anew: what it held before went back, once
        EXPECT_LE(plataforma.devolucoes - devolvidas, reaberta ? 1 : 0);
        reabertas += reaberta;
        if (::testing::Test::HasFailure()) return;
    }
    // the cuts fell both before the till was closed over the sale and after
    EXPECT_GT(reabertas, 0);
    EXPECT_LT(reabertas, instrucoes);
}

TEST(QuedaVenda, AKillAtAnyStatementOfTheCloseLeavesTheSaleRecordedOnceOrOpenNeverHalf)
{
    cortafechamento(false);
}

// With an instalment plan: killed inside the plan's block or between it and the sale's, the
// next start finds no receivable of the number and finishes the sale again with its whole plan.
TEST(QuedaVenda, AKillInTheCloseOfASaleOnAccountLeavesItsWholePlanOnceOrNone)
{
    cortafechamento(true);
}

} // namespace
