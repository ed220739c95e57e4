// Numbering the sale's NFC-e: a number is taken once and kept, from the station's production
// counter with the sale's rows in one transaction (killed anywhere, the till never loses nor
// repeats one), or from the server's homologation counter that two stations share without
// taking one number twice.
#include "apoionfce.h"

#include "core/erros.h"
#include "core/gravacao.h"
#include "testsupport/processofilho.h"
#include "testsupport/servidorhttp.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <set>

using namespace apoionfce;

namespace {

QString nota(int numven)
{
    return valor("select coalesce(nronotafe,0) from fec_nota where numero=" + N(numven)) + "/" +
           valor("select coalesce(nronotafe,0) from fec_saidas where numero=" + N(numven));
}

// configura1 of the sale, as the emission runs it.
EmissaoNFCe &numera(EmissaoNFCe &e, int numven)
{
    e.numven = numven;
    e.abrenota();
    e.configura1();
    return e;
}

} // namespace

TEST(NumeracaoNFCe, ProductionTakesTheNextNumberOnceAndKeepsIt)
{
    Loja loja;
    const int a = venda({{"1", {}}});
    const int b = venda({{"1", {}}}, {}, {{"nronotafe", "57"}});
    EmissaoNFCe e;
    numera(e, a);
    EXPECT_EQ(e.coderro, 0);
    EXPECT_EQ(e.nronota, "78");
    EXPECT_EQ(e.lnfce, "78");
    EXPECT_EQ(nota(a), "78/78");
    EXPECT_EQ(valor("select ultimanotamod65 from lojas"), "78");
    EXPECT_EQ(geral->clientlojas.fieldByName("ultimanotamod65").asInteger(), 78);
    EXPECT_EQ(e.mstatus, QStringList({"Inicio", "Inicio 2", "Gerando Número",
                                      "Número Gerado com sucesso: 78"}));
    // a second attempt and a sale numbered before keep their numbers; the counter stays
    EmissaoNFCe f;
    EXPECT_EQ(numera(f, a).nronota, "78");
    EmissaoNFCe g;
    EXPECT_EQ(numera(g, b).nronota, "57");
    EXPECT_EQ(valor("select ultimanotamod65 from lojas"), "78");
}

// Whatever window hosts the emission, the number comes from the station's own counter, the one
// source of its series: another host's store-wide generator would give numbers the counter
// gives too (or 0 when it is missing). A store row the counter cannot be read from takes no
// number at all, rather than number 1 for every sale.
TEST(NumeracaoNFCe, OnlyTheStationsCounterNumbersItsSeries)
{
    Loja loja;
    const int a = venda({{"1", {}}});
    const int b = venda({{"1", {}}});
    EmissaoNFCe e;
    e.qualpdv = 2;
    EXPECT_EQ(numera(e, a).nronota, "78");
    EXPECT_EQ(nota(a), "78/78");
    EXPECT_EQ(valor("select ultimanotamod65 from lojas"), "78");

    geral->codigogeraldaloja = 2;
    for (int n = 0; n < 2; ++n) {
        EmissaoNFCe f;
        f.numven = b;
        f.abrenota();
        EXPECT_THROW(f.configura1(), ErroBanco);
        EXPECT_EQ(f.nronota, "");
        EXPECT_EQ(nota(b), "0/0");
    }
    EXPECT_EQ(valor("select ultimanotamod65 from lojas"), "78");
    geral->codigogeraldaloja = 1;
    EmissaoNFCe g;
    EXPECT_EQ(numera(g, b).nronota, "79");
}

// The key's numeric code is drawn with the number and kept with the sale: eight digits, never
// the number, not one store-wide sequence; the note built again under its number has the same
// key. A sale numbered before the code was kept gets one at its first build, kept as well.
TEST(NumeracaoNFCe, TheKeysCodeIsRandomAndKeptWithTheSale)
{
    Loja loja;
    std::set<int> codigos;
    std::set<QString> chaves;
    for (int k = 0; k < 4; ++k) {
        const int numven = venda({{"1", {}}}, {{1, "10"}});
        Emissao primeira(numven);
        ASSERT_EQ(primeira.e.coderro, 0);
        const QByteArray xml = primeira.xml();
        const int numero = primeira.e.nronota.toInt();
        const int cnf =
            valor("select codigonumerico from fec_nota where numero=" + N(numven)).toInt();
        EXPECT_EQ(tag(xml, "cNF").toInt(), cnf);
        EXPECT_EQ(tag(xml, "cNF").size(), 8);
        EXPECT_GT(cnf, 0);
        EXPECT_NE(cnf, numero);
        EXPECT_NE(cnf, numero + 1);
        codigos.insert(cnf);
        const QString chave = primeira.e.ACBrNFe1.notas[0].chave;
        chaves.insert(chave);
        EXPECT_EQ(chave.mid(35, 8).toInt(), cnf);
        Emissao outra(numven);
        EXPECT_EQ(outra.e.nronota, primeira.e.nronota);
        EXPECT_EQ(outra.xml().isEmpty(), false);
        EXPECT_EQ(outra.e.ACBrNFe1.notas[0].chave, chave);
    }
    // four sales, four codes and four keys
    EXPECT_EQ(codigos.size(), 4u);
    EXPECT_EQ(chaves.size(), 4u);
    const int antiga =
        venda({{"1", {}}}, {{1, "10"}}, {{"nronotafe", "57"}, {"codigonumerico", "57"}});
    Emissao a(antiga);
    const QString cnf = valor("select codigonumerico from fec_nota where numero=" + N(antiga));
    EXPECT_NE(cnf, "57");
    EXPECT_EQ(tag(a.xml(), "cNF").toInt(), cnf.toInt());
    Emissao b(antiga);
    EXPECT_EQ(tag(b.xml(), "cNF").toInt(), cnf.toInt());
}

TEST(NumeracaoNFCe, TheStoresRegimeAndTheBuyersState)
{
    Loja loja;
    insere("clientes", {{"codigo", "9"}, {"nome", "'CLIENTE'"}, {"ufr", "'pé'"}});
    const std::pair<const char *, int> regimes[] = {{"'3'", 3}, {"'2'", 2}, {"'4'", 4}, {"'1'", 1},
                                                    {"''", 1},  {"'X'", 1}, {"null", 1}};
    for (const auto &[crt, esperado] : regimes) {
        Loja::loja(QStringLiteral("crt=") + crt);
        EmissaoNFCe e;
        numera(e, venda({{"1", {}}}, {}, {{"cliente", "9"}}));
        EXPECT_EQ(e.crt, esperado) << crt;
        EXPECT_EQ(e.ufdestino, "PE");
    }
}

// The server's store row with its homologation counter, on the MariaDB of the test run.
struct Servidor
{
    QString banco;
    explicit Servidor(int contador)
    {
        const ServidorMysql m = ServidorMysql::doAmbiente();
        banco = m.criabanco(QStringLiteral("nfce_%1").arg(QCoreApplication::applicationPid()));
        m.aponta(geral->pdv, banco);
        geral->tipoconexaopdv = 2;
        EXPECT_TRUE(gravaservidor(
            QStringLiteral("create table lojas (codigo integer primary key, nnotateste "
                           "integer, nnotatestenfce integer)")));
        EXPECT_TRUE(gravaservidor("insert into lojas values(1,5," + N(contador) + ")"));
    }
};

TEST(NumeracaoNFCe, HomologationTakesTheServersCounter)
{
    if (!ServidorMysql::disponivel()) GTEST_SKIP() << "needs the MariaDB server of scripts/test.sh";
    Loja loja;
    Loja::loja(QStringLiteral("nfetipoambiente=null"));
    Servidor servidor(40);
    const int a = venda({{"1", {}}});
    EmissaoNFCe e;
    numera(e, a);
    EXPECT_EQ(e.coderro, 0);
    EXPECT_EQ(e.nronota, "41");
    EXPECT_EQ(nota(a), "41/41");
    EXPECT_EQ(valor("select nnotatestenfce from lojas"), "41");
    EXPECT_EQ(valor("select ultimanotamod65 from lojas"), "77");
    Dataset q(&geral->pdv);
    q.open(QStringLiteral("select nnotatestenfce from lojas where codigo=1"));
    EXPECT_EQ(q.field(0).asInteger(), 41);

    // the server out of reach: error 2, and the sale keeps no number
    Loja::loja(QStringLiteral("nfetipoambiente=2"));
    geral->pdv.desconecta();
    geral->pdv.beforeConnect = [](TConexao &c) {
        c.limpaParams();
        c.setParam("DriverID", "MySQL");
        c.setParam("Server", "127.0.0.1");
        c.setParam("Port", QString::number(ServidorHttp::portaFechada()));
        c.setParam("Database", "nenhum");
    };
    const int b = venda({{"1", {}}});
    EmissaoNFCe f;
    numera(f, b);
    EXPECT_EQ(f.coderro, 2);
    EXPECT_EQ(nota(b), "0/0");
}

// ---- two stations on one server counter ----

const char *variavelestacao = "BALCORA_NFCE_ESTACAO";

// The child: a station of its own (its own database) that numbers `n` sales in homologation on
// the server database it was given, and prints each number.
TEST(NumeracaoNFCe, EstacaoFilha)
{
    const QString banco = QString::fromUtf8(qgetenv(variavelestacao));
    if (banco.isEmpty()) GTEST_SKIP() << "runs only as a child of the two-station test";
    Loja loja;
    Loja::loja(QStringLiteral("nfetipoambiente=2"));
    ServidorMysql::doAmbiente().usa(geral->pdv, banco);
    QStringList numeros;
    for (int i = 0; i < 15; ++i) {
        EmissaoNFCe e;
        numera(e, venda({{"1", {}}}));
        numeros << (e.coderro == 0 ? e.nronota : QStringLiteral("erro"));
    }
    std::printf("NUMEROS %s\n", qPrintable(numeros.join(',')));
    std::fflush(stdout);
}

TEST(NumeracaoNFCe, TwoStationsNeverTakeOneTestNumber)
{
    if (!ServidorMysql::disponivel()) GTEST_SKIP() << "needs the MariaDB server of scripts/test.sh";
    InstalacaoTeste inst;
    Servidor servidor(0);
    std::vector<std::unique_ptr<QProcess>> filhos;
    for (int i = 0; i < 2; ++i) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(variavelestacao), servidor.banco);
        p->setProcessEnvironment(env);
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=NumeracaoNFCe.EstacaoFilha")});
        filhos.push_back(std::move(p));
    }
    std::multiset<int> numeros;
    for (auto &p : filhos) {
        ASSERT_TRUE(p->waitForFinished(120000));
        const QString saida = QString::fromUtf8(p->readAllStandardOutput());
        const qsizetype i = saida.indexOf(QLatin1String("NUMEROS "));
        ASSERT_GE(i, 0) << s(saida);
        for (const QString &n : saida.mid(i + 8).section(u'\n', 0, 0).split(u','))
            numeros.insert(n.toInt());
    }
    std::set<int> esperados;
    for (int n = 1; n <= 30; ++n)
        esperados.insert(n);
    EXPECT_EQ(std::set<int>(numeros.begin(), numeros.end()), esperados);
    EXPECT_EQ(numeros.size(), 30u);
    Dataset q(&geral->pdv);
    q.open(QStringLiteral("select nnotatestenfce from lojas where codigo=1"));
    EXPECT_EQ(q.field(0).asInteger(), 30);
}

// ---- a till killed while it numbers ----

const char *variavelcorte = "BALCORA_NFCE_CORTE";
const char *marca = "CORTE-AQUI";

// The child: numbers and builds the two sales the parent prepared, in production, and is
// killed at the statement it was told ("text|occurrence"), or stops once both are built.
TEST(NumeracaoNFCe, NumeracaoFilha)
{
    const QString corte = QString::fromUtf8(qgetenv(variavelcorte));
    if (corte.isEmpty()) GTEST_SKIP() << "runs only as the child of the kill test";
    const QString padrao = corte.section('|', 0, 0);
    const int vez = corte.section('|', 1, 1).toInt();
    const QStringList vendas = QString::fromUtf8(qgetenv("BALCORA_NFCE_VENDAS")).split(u',');
    MensageiroRoteiro roteiro;
    criageral();
    Loja::preparageral();
    int vistos = 0;
    auto espera = [] {
        std::printf("%s\n", marca);
        std::fflush(stdout);
        for (;;)
            QThread::sleep(10);
    };
    defineganchogravacao([&](const QString &sql) {
        if (vez > 0 && sql.startsWith(padrao) && ++vistos == vez) espera();
    });
    for (const QString &v : vendas) {
        EmissaoNFCe e;
        numera(e, v.toInt());
        e.geranfce1(e.nronota);
    }
    espera();
}

TEST(NumeracaoNFCe, AKillAroundTheNumberingNeverLosesNorRepeatsANumber)
{
    struct Corte
    {
        const char *padrao;
        int vez;
    };
    const Corte cortes[] = {
        {"update lojas set ultimanotamod65", 1}, // before the first sale's transaction
        {"update fec_saidas set nronotafe", 1},  // inside it
        {"update fec_nota set tipoemissao", 1},  // after it, while the note is built
        {"update fec_nota set nronotafe", 2},    // inside the second sale's
        {"", 0},                                 // not killed
    };
    QString esperado;
    for (const Corte &c : cortes) {
        SCOPED_TRACE(std::string(c.padrao) + " #" + std::to_string(c.vez));
        Loja loja;
        const int a = venda({{"1", {}}});
        const int b = venda({{"1", {}}});
        qputenv("BALCORA_NFCE_VENDAS", (N(a) + "," + N(b)).toUtf8());
        // the child opens the same files: the parent lets go of them meanwhile
        geral->conexao.desconecta();
        const ProcessoFilho filho =
            matanamarca(variavelcorte, QString::fromLatin1(c.padrao) + "|" + N(c.vez),
                        QStringLiteral("NumeracaoNFCe.NumeracaoFilha"), marca);
        ASSERT_TRUE(filho.marcou) << filho.impresso.toStdString();

        // after the crash: each sale has one number or none, the counter moved once per number
        const int contador = valor("select ultimanotamod65 from lojas").toInt();
        int numeradas = 0;
        for (int v : {a, b}) {
            const QString n = nota(v);
            if (n != "0/0") {
                ++numeradas;
                EXPECT_EQ(n.section('/', 0, 0), n.section('/', 1, 1));
            }
        }
        EXPECT_EQ(contador, 77 + numeradas);
        // the till again: every sale numbered, without a gap, none twice
        Loja::abrelojas();
        EmissaoNFCe ea, eb;
        EXPECT_EQ(numera(ea, a).nronota, "78");
        EXPECT_EQ(numera(eb, b).nronota, "79");
        const QString tabelas =
            nota(a) + " " + nota(b) + " " + valor("select ultimanotamod65 from lojas");
        EXPECT_EQ(tabelas, "78/78 79/79 79");
        if (esperado.isEmpty()) esperado = tabelas;
        EXPECT_EQ(tabelas, esperado);
    }
}
