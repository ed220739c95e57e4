// A till killed in the middle of a sale: a child process registers two items and is killed
// with SIGKILL at a chosen statement of the writers (before, during and after each item's
// write); the sale screen opened again must bring the open sale back exactly, and the next
// item must continue it. The same for a paid sale killed while the screen finishes it: the
// next screen finds it recorded once, or open again with nothing recorded.
#include "apoiovenda.h"
#include "gravacao.h"

#include <QElapsedTimer>
#include <QProcess>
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
    std::printf("%s\n", marca);
    std::fflush(stdout);
    for (;;)
        QThread::sleep(10);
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

// The child of the close: two items paid in cash, the screen closed with "FECHARTUDO", the
// emission and the idle screen answered at once; cut where it was told, or stopped once the
// close is over.
TEST(QuedaVenda, FechamentoFilho)
{
    const QString corte = QString::fromUtf8(qgetenv(variavelfechamento));
    if (corte.isEmpty()) GTEST_SKIP() << "runs only as the child of the crash test";
    const QString padrao = corte.section('|', 0, 0);
    const int vez = corte.section('|', 1, 1).toInt();
    MensageiroRoteiro roteiro;
    definerespostamodal([](QDialog &d) {
        const QString classe = QString::fromLatin1(d.metaObject()->className());
        if (classe != QLatin1String("Tfgeranfce") && classe != QLatin1String("Tfpdv2"))
            ADD_FAILURE() << "unexpected form " << classe.toStdString();
        return 1;
    });
    login();
    auto tela = abretela();
    passa(*tela, "1");
    passa(*tela, "7890000010023");
    gravabanco(QStringLiteral("insert into formaspdv(codigo,forma,nome,valor,confirmado,tef) "
                              "values(1,1,'DINHEIRO',46.40,'SIM','A')"));
    tela->totalpago = m("46,40");
    tela->acompanha = QStringLiteral("FECHARTUDO");
    int vistos = 0;
    defineganchogravacao([&](const QString &sql) {
        if (vez > 0 && sql.startsWith(padrao) && ++vistos == vez) espera();
    });
    tela->fechatela();
    espera();
}

// Starts the child on the installation at hand and kills it at the cut.
void morre(const QString &corte,
           const char *variavel = variavelcorte,
           const QString &filtro = QStringLiteral("QuedaVenda.ProcessoFilho"))
{
    qputenv(variavel, corte.toUtf8());
    QProcess filho;
    filho.setProcessChannelMode(QProcess::MergedChannels);
    filho.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=" + filtro});
    qunsetenv(variavel);
    ASSERT_TRUE(filho.waitForStarted(10000));
    QByteArray saida;
    QElapsedTimer relogio;
    relogio.start();
    while (!saida.contains(marca) && relogio.elapsed() < 60000 &&
           filho.state() == QProcess::Running) {
        filho.waitForReadyRead(200);
        saida += filho.readAll();
    }
    ASSERT_TRUE(saida.contains(marca)) << saida.toStdString();
    ::kill(pid_t(filho.processId()), SIGKILL);
    filho.waitForFinished(10000);
    EXPECT_EQ(filho.exitStatus(), QProcess::CrashExit);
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
    // "update flags" is the item's second statement: a kill there falls inside its write.
    const Corte cortes[] = {
        {"delete from formaspdv", 1, 0, "0"},          {"insert into pdv", 1, 0, "0"},
        {"update flags set fechoupdv", 1, 0, "0"},     {"insert into pdv", 2, 1, "18,90"},
        {"update flags set fechoupdv", 2, 1, "18,90"}, {"", 0, 2, "73,90"},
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

TEST(QuedaVenda, AKillWhileTheSaleIsFinishedLeavesItRecordedOnceOrOpenNeverHalf)
{
    struct Corte
    {
        const char *padrao;
        int vez;
        bool gravada; // false: the open sale is back on the screen
    };
    const Corte cortes[] = {
        // inside the sale block: its first and its last statement
        {"delete from saidas", 1, false},
        {"insert into tipovend", 1, false},
        // the block committed, the till not yet marked closed
        {"update fec_nota set textoimposto", 1, false},
        // the emission form marking the till closed (its first statement, the card rows, and
        // before its commit), after it, before the last clean-up, at the end
        {"delete from tef", 1, false},
        {"update flags set numerovenda", 2, false},
        {"update fec_saidas set sinctrafego='SIM' where numero=", 2, true},
        {"delete from pdv", 1, true},
        {"", 0, true},
    };
    for (const Corte &c : cortes) {
        SCOPED_TRACE(std::string(c.padrao) + " #" + std::to_string(c.vez));
        apoio::Caixa caixa;
        morre(QString::fromLatin1(c.padrao) + "|" + QString::number(c.vez), variavelfechamento,
              QStringLiteral("QuedaVenda.FechamentoFilho"));
        if (HasFatalFailure()) return;

        login();
        {
            auto tela = abretela();
            EXPECT_EQ(linhas("select * from saidas"), c.gravada ? 2 : 0);
            EXPECT_EQ(linhas("select distinct numero from saidas"), c.gravada ? 1 : 0);
            EXPECT_EQ(linhas("select * from fec_saidas"), c.gravada ? 1 : 0);
            EXPECT_EQ(linhas("select * from tipovend"), c.gravada ? 1 : 0);
            // Items of a recorded sale left in pdv belong to no open sale: the screen opens
            // empty, and they go with the next close.
            if (!c.gravada) {
                EXPECT_EQ(linhas("select * from pdv"), 2);
            }
            EXPECT_EQ(tela->nitem, c.gravada ? 0 : 2);
            EXPECT_EQ(tela->totalapagar, c.gravada ? Money() : m("46,40"));
            EXPECT_EQ(valor("select fechoupdv from flags"), c.gravada ? "SIM" : "NAO");
        }
        delete geral;
        geral = nullptr;
    }
}

} // namespace
