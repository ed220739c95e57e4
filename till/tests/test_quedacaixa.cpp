// Money moved outside a sale, killed half-way. A supply recorded through the cash movements
// window is killed with SIGKILL at each statement it runs (its own row, the server's delete
// and insert or their queue): the next showing of the window leaves the till, the server and
// the queue as the uninterrupted run does, or, killed before the till's own row, nothing
// anywhere. A table import killed after its delete, between its rows, between its pages and
// before its commit leaves the old table or the complete new one.
#include "apoiovenda.h"
#include "core/widgets/evnumedit.h"
#include "platform/ecf/impressorafiscal.h"
#include "testsupport/diasdoteste.h"
#include "testsupport/formularioinicialteste.h"
#include "testsupport/leituraquefalha.h"
#include "testsupport/processofilho.h"
#include "testsupport/senhavalida.h"
#include "testsupport/servidorhttp.h"
#include "tillfunctions/ucaixa.h"
#include "tillfunctions/uuntef.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>

using namespace apoiovenda;

namespace {

const char *variavelcaixa = "BALCORA_QUEDA_CAIXA";
// Set for the child: a free fiscal printer registers the movement; "corta": and the child stops
// right after it registered, before the row's transaction commits.
const char *variavelfiscal = "BALCORA_QUEDA_CAIXA_FISCAL";
const char *variavelimportacao = "BALCORA_QUEDA_IMPORTACAO";
const char *marca = "CORTE-AQUI";
const char *marcainstrucoes = "INSTRUCOES ";

using Inicio = FormularioInicialTeste;

const QString fcaixaservidor = QStringLiteral(
    "create table fcaixa (codigo integer auto_increment primary key, data date, "
    "operador varchar(40), formapagto integer, nomeforma varchar(40), ccusto integer, "
    "historico varchar(80), numerounico varchar(50), codoperador integer, ncodigo_receber "
    "integer, nseriehd varchar(20), hora varchar(10), coleta double, fundodecaixa double, "
    "contasrecebidas double, pagamentos double, sangria double, vendedor integer, codloja "
    "integer, numerodeordempdv integer)");

// Counts the statements and stops at the one asked for (0: runs to the end and tells how many).
void cortaem(int vez, int &vistos)
{
    defineganchogravacao([vez, &vistos](const QString &) {
        if (++vistos == vez) esperanamarca(marca);
    });
}

QStringList linhasde(TConexao &c, const QString &sql)
{
    QStringList r;
    Dataset d(&c);
    d.open(sql);
    for (d.first(); !d.eof(); d.next()) {
        QStringList l;
        for (const QString &f : d.fieldNames())
            l << f.toLower() + "=" + d.fieldByName(f).asString();
        r << l.join(' ');
    }
    return r;
}

// The till's cash rows (the test's days written "DIA"), the server's copy and the queue,
// without the clock and the random part of the row's key: whether the server's copy carries the
// till row's key is what counts.
QStringList fotocaixa(bool servidor)
{
    QStringList foto;
    const QString unico = QString::fromStdString(valor("select numerounico from fcaixa"));
    for (const QString &l :
         linhasde(geral->conexao, "select codigo,operador,data,fundodecaixa,"
                                  "numerodeordempdv,nseriehd from fcaixa order by codigo"))
        foto << "local: " + nomeiadiasdoteste(l);
    if (servidor)
        for (const QString &l : linhasde(geral->pdv, "select operador,fundodecaixa,nseriehd,"
                                                     "numerodeordempdv,numerounico from fcaixa"))
            foto << "servidor: " + QString(l).replace(unico, QStringLiteral("UNICO"));
    for (const QString &l : linhasde(geral->trafego, "select comandos from envrec order by 1"))
        foto << "fila: " + QString(l).left(40) +
                    (l.contains(unico) ? QStringLiteral(" UNICO") : QString());
    foto.sort();
    return foto;
}

// The login of the demo installation; with the server down its last step, reaching the
// server, fails, and the till goes on without it.
void entra()
{
    try {
        login();
    } catch (const std::exception &) {
    }
}

// A fiscal printer of the tests that, when asked to, stops the child once it registered a
// supply.
class ImpressoraQueParaNoSuprimento : public ecf::ImpressoraFiscalFalsa
{
public:
    explicit ImpressoraQueParaNoSuprimento(bool para)
        : para(para)
    {}
    void Suprimento(qint64 valor) override
    {
        ImpressoraFiscalFalsa::Suprimento(valor);
        std::printf("SUPRIMENTO NA IMPRESSORA FISCAL\n");
        if (para) esperanamarca(marca);
    }

private:
    bool para;
};

} // namespace

// The child: a supply of 100,00 from the menu's supply/withdrawal mode.
TEST(QuedaCaixa, MovimentoFilho)
{
    const QString corte = QString::fromUtf8(qgetenv(variavelcaixa));
    if (corte.isEmpty()) GTEST_SKIP() << "runs only as the child of the crash test";
    MensageiroRoteiro roteiro;
    Inicio inicio;
    entra();
    const QString fiscal = QString::fromUtf8(qgetenv(variavelfiscal));
    if (!fiscal.isEmpty())
        geral->ecf.reset(new ImpressoraQueParaNoSuprimento(fiscal == QLatin1String("corta")));
    int vistos = 0;
    cortaem(corte.toInt(), vistos);
    roteiro.responde(true);
    auto *f = new Tfcaixa;
    f->suprimentosangria = true;
    f->binsereClick();
    f->tfundodecaixa->setValue(100);
    f->salvar();
    std::printf("%s%d\n", marcainstrucoes, vistos);
    esperanamarca(marca);
}

// On a free fiscal printer too, which registers the supply inside the transaction of its row:
// killed once the printer registered it and before that transaction committed, the till has no
// row and nothing goes anywhere.
TEST(QuedaCaixa, ASupplyKilledAtAnyStatementIsRecordedOnceEverywhereOrNowhere)
{
    struct SemImpressoraDeCorte
    {
        ~SemImpressoraDeCorte() { qunsetenv(variavelfiscal); }
    } limpa;
    // (fiscal printer, server on line)
    const std::pair<bool, bool> variantes[] = {
        {false, true}, {false, false}, {true, true}, {true, false}};
    for (const auto &[fiscal, online] : variantes) {
        SCOPED_TRACE(std::string(fiscal ? "fiscal printer, " : "") +
                     (online ? "server on line" : "server down"));
        if (fiscal)
            qputenv(variavelfiscal, "1");
        else
            qunsetenv(variavelfiscal);
        const auto prepara = [online](apoio::Caixa &caixa) {
            if (online) return caixa.servidormysql("balcoraquedacaixa", fcaixaservidor);
            caixa.pdvini(ServidorMysql{QStringLiteral("127.0.0.1"), QStringLiteral("u"),
                                       QStringLiteral("s"), 1},
                         QStringLiteral("servidor"));
            return true;
        };
        const auto depois = [online] {
            Inicio inicio;
            entra();
            {
                // the next showing of the window
                auto *f = new Tfcaixa;
                f->FormShow();
                delete f;
            }
            QStringList foto = fotocaixa(online);
            delete geral;
            geral = nullptr;
            return foto;
        };
        QStringList esperado;
        int instrucoes = 0;
        {
            apoio::Caixa caixa;
            if (!prepara(caixa)) {
                std::printf("no MariaDB: server on line skipped\n");
                continue;
            }
            const ProcessoFilho filho =
                matanamarca(variavelcaixa, QStringLiteral("0"),
                            QStringLiteral("QuedaCaixa.MovimentoFilho"), marca);
            ASSERT_TRUE(filho.marcou) << filho.impresso.toStdString();
            EXPECT_EQ(filho.impresso.contains("SUPRIMENTO NA IMPRESSORA FISCAL"), fiscal);
            const qsizetype i = filho.impresso.indexOf(marcainstrucoes);
            ASSERT_GE(i, 0);
            instrucoes = filho.impresso.mid(i + qsizetype(strlen(marcainstrucoes)))
                             .split('\n')
                             .value(0)
                             .toInt();
            ASSERT_GE(instrucoes, 3) << filho.impresso.toStdString();
            esperado = depois();
            ASSERT_EQ(esperado.filter("local: ").size(), 1) << esperado.join('\n').toStdString();
            if (online) {
                ASSERT_EQ(esperado.filter("servidor: ").size(), 1);
                ASSERT_TRUE(esperado.filter("servidor: ")[0].contains("numerounico=UNICO"));
            } else {
                ASSERT_EQ(esperado.filter("fila: comandos=insert into FCAIXA").size(), 1)
                    << esperado.join('\n').toStdString();
            }
        }
        for (int vez = 1; vez <= instrucoes; ++vez) {
            SCOPED_TRACE("killed at statement " + std::to_string(vez));
            apoio::Caixa caixa;
            prepara(caixa);
            const ProcessoFilho filho =
                matanamarca(variavelcaixa, QString::number(vez),
                            QStringLiteral("QuedaCaixa.MovimentoFilho"), marca);
            ASSERT_TRUE(filho.marcou) << filho.impresso.toStdString();
            EXPECT_TRUE(filho.morto());
            const QStringList foto = depois();
            if (foto.filter("local: ").isEmpty()) {
                // killed before the till's own row: nothing of it anywhere
                EXPECT_TRUE(foto.filter("servidor: ").isEmpty());
                EXPECT_TRUE(foto.filter("fila: comandos=insert").isEmpty())
                    << foto.join('\n').toStdString();
            } else {
                EXPECT_EQ(foto.filter(QRegularExpression("^(local|servidor)")),
                          esperado.filter(QRegularExpression("^(local|servidor)")));
                // the copy is on its way once at least (sent again it stays one row)
                if (!online) {
                    EXPECT_GE(foto.filter("fila: comandos=insert into FCAIXA").size(), 1)
                        << foto.join('\n').toStdString();
                }
            }
        }
        if (!fiscal) continue;
        SCOPED_TRACE("killed once the fiscal printer registered it");
        qputenv(variavelfiscal, "corta");
        apoio::Caixa caixa;
        prepara(caixa);
        const ProcessoFilho filho = matanamarca(variavelcaixa, QStringLiteral("0"),
                                                QStringLiteral("QuedaCaixa.MovimentoFilho"), marca);
        ASSERT_TRUE(filho.marcou) << filho.impresso.toStdString();
        EXPECT_TRUE(filho.morto());
        EXPECT_TRUE(filho.impresso.contains("SUPRIMENTO NA IMPRESSORA FISCAL"));
        const QStringList foto = depois();
        EXPECT_TRUE(foto.filter(QRegularExpression("^(local|servidor)")).isEmpty())
            << foto.join('\n').toStdString();
        EXPECT_TRUE(foto.filter("fila: comandos=insert").isEmpty())
            << foto.join('\n').toStdString();
    }
}

// A cash entry's copy on the server while another session holds the server's table (a backup's
// lock, another till's repair run): the removal and the insertion are one call to the server,
// waited beside the screen (it paints, the wait counts its seconds) within one deadline, the
// read limit; what could not be written goes through the queue, and nothing the call gave up
// reaches the server later. The till's own row is there from the start.
TEST(QuedaCaixa, ACopyOnAHeldServerTableWaitsOneDeadlineBesideTheScreenAndGoesThroughTheQueue)
{
    apoio::Caixa caixa;
    if (!caixa.servidormysql("balcoracaixapresa", fcaixaservidor))
        GTEST_SKIP() << "no MariaDB server for this run";
    Inicio inicio;
    entra();
    defineprazosconexao({.conexao = 30, .bloqueio = 5, .leitura = 2});
    int pintou = 0;
    {
        TabelaPresa presa(ServidorMysql::doAmbiente(), caixa.bancoservidor(),
                          QStringLiteral("fcaixa"));
        QTimer tela;
        tela.setInterval(20);
        QObject::connect(&tela, &QTimer::timeout, [&pintou] { ++pintou; });
        tela.start();
        caixa.roteiro.responde(true);
        auto *f = new Tfcaixa;
        f->suprimentosangria = true;
        f->binsereClick();
        f->tfundodecaixa->setValue(100);
        EXPECT_TRUE(f->salvar());
        delete f;
        tela.stop();
    }
    EXPECT_GT(pintou, 0);
    // one wait, to the deadline and no further
    const auto &esperas = caixa.roteiro.aguardes();
    EXPECT_EQ(std::count(esperas.begin(), esperas.end(), "Aguardando o servidor... 0 s"), 1);
    EXPECT_NE(std::find(esperas.begin(), esperas.end(), "Aguardando o servidor... 1 s"),
              esperas.end());
    EXPECT_EQ(std::find(esperas.begin(), esperas.end(), "Aguardando o servidor... 3 s"),
              esperas.end());
    QElapsedTimer relogio;
    relogio.start();
    while (fiosdeconexaovivos() > 0 && relogio.elapsed() < comfolga(5000))
        QThread::msleep(10);
    const QStringList foto = fotocaixa(true);
    EXPECT_EQ(foto.filter("local: ").size(), 1) << foto.join('\n').toStdString();
    EXPECT_TRUE(foto.filter("servidor: ").isEmpty()) << foto.join('\n').toStdString();
    EXPECT_EQ(foto.filter("fila: comandos=delete from FCAIXA").size(), 1)
        << foto.join('\n').toStdString();
    EXPECT_EQ(foto.filter("fila: comandos=insert into FCAIXA").size(), 1)
        << foto.join('\n').toStdString();
    defineprazosconexao({});
}

namespace {

// The server of a paged import: `total` rows, each made by `linha` from its number (estoque
// of store 3 unless told), in pages; the page at `falha` answers an error, and the page at
// `repetida` repeats its first row (a row the till's key refuses). `escritas`, when given,
// gets the statements the till had written (`instrucoes`) when each page was asked for.
struct Paginas
{
    int total;
    int falha = -1;
    int repetida = -1;
    std::function<QJsonObject(int)> linha = [](int i) {
        return QJsonObject{{"CODIGO", i + 1}, {"CODLOJA", 3}, {"ESTOQUE", "7"}};
    };
    std::shared_ptr<std::vector<int>> escritas = {};
    std::shared_ptr<std::atomic<int>> instrucoes = {};
};

void servidorpaginas(ServidorHttp &s, const Paginas &p)
{
    s.responde("POST", "/TVendas/sqlnobanco", [p](const httplib::Request &q, httplib::Response &r) {
        const auto &[total, falha, repetida, linha, escritas, instrucoes] = p;
        const QJsonObject corpo =
            QJsonDocument::fromJson(QByteArray::fromStdString(q.body)).object();
        const QString sql = corpo.value("SQL").toString();
        QJsonArray detalhe;
        if (sql.startsWith("select count(*)")) {
            detalhe.append(QJsonObject{{"QTDREGISTROS", total}});
        } else {
            static const QRegularExpression pula("skip (\\d+)|limit (\\d+),");
            const auto m = pula.match(sql);
            const int inicio = (m.captured(1).isEmpty() ? m.captured(2) : m.captured(1)).toInt();
            if (escritas) escritas->push_back(*instrucoes);
            if (inicio == falha) {
                r.status = 500;
                r.set_content("<html>erro</html>", "text/html");
                return;
            }
            for (int i = inicio; i < std::min(total, inicio + 100); ++i)
                detalhe.append(linha(i));
            if (inicio == repetida) detalhe.append(detalhe.first());
        }
        const QJsonObject resposta{{"resultado", true},
                                   {"mensagem", "ok"},
                                   {"qtdregistros", detalhe.size()},
                                   {"detalhe", detalhe}};
        r.set_content(QJsonDocument(resposta).toJson(QJsonDocument::Compact).toStdString(),
                      "application/json");
    });
}

void apontaapi(const ServidorHttp &s, int tipoconexao)
{
    geral->urlapitvenda = s.url("/TVendas");
    geral->apontamento = QStringLiteral("A1B2");
    geral->codigogeraldaloja = 3;
    geral->tipoconexaopdv = tipoconexao;
}

} // namespace

TEST(Importacao, StockOfTheStoreInPagesOfAHundred)
{
    for (int tipo : {1, 2}) {
        SCOPED_TRACE(tipo == 1 ? "Firebird server" : "MySQL server");
        Loja loja(QStringLiteral("delete from estoque; insert into estoque(codigo,codloja,estoque) "
                                 "values(900,1,5)"));
        ServidorHttp s;
        auto escritas = std::make_shared<std::vector<int>>();
        auto instrucoes = std::make_shared<std::atomic<int>>(0);
        servidorpaginas(s, {.total = 250, .escritas = escritas, .instrucoes = instrucoes});
        defineganchogravacao([instrucoes](const QString &) { ++*instrucoes; });
        apontaapi(s, tipo);
        Tfuntef menu;
        loja.caixa.respostas["Tfvalida"] = [](QDialog &d) { return senhavalida::certa(d, 2); };
        loja.caixa.roteiro.responde(true);
        loja.caixa.roteiro.responde(true);
        menu.funcao->setValue(19);
        menu.bokClick();
        const auto pedidos = s.recebidas();
        ASSERT_EQ(pedidos.size(), 5u) << loja.caixa.textos().join('|').toStdString();
        EXPECT_EQ(
            pedidos[0].corpo,
            R"({"apontamento":"A1B2","SQL":"select count(*) as qtdregistros from estoque where codloja=3"})");
        const QString lista = instrucaoimportacao("estoque").section(" from ", 0, 0).mid(7);
        for (int p = 0; p < 4; ++p) {
            const QString sql = tipo == 1
                                    ? "select first 100 skip " + QString::number(p * 100) + " " +
                                          lista + " from estoque where codloja=3"
                                    : "select " + lista + " from estoque where codloja=3 limit " +
                                          QString::number(p * 100) + ",100";
            EXPECT_EQ(
                QJsonDocument::fromJson(QByteArray::fromStdString(pedidos[size_t(p + 1)].corpo))
                    .object()
                    .value("SQL")
                    .toString(),
                sql);
        }
        EXPECT_EQ(linhas("select * from estoque"), 250);
        EXPECT_EQ(linhas("select * from estoque where codigo=900"), 0);
        EXPECT_EQ(
            loja.caixa.textos(),
            QStringList({"Confirma operação ?", "Confirma a importação do estoque do servidor ?"}));
        // each page is written before the next is asked for (the delete before the first,
        // then 100 rows a page): the import never holds more than one
        ASSERT_EQ(escritas->size(), 4u);
        const int antes = escritas->front();
        EXPECT_GE(antes, 1);
        EXPECT_EQ(*escritas, (std::vector<int>{antes, antes + 100, antes + 200, antes + 250}));
        defineganchogravacao({});
    }
}

// The pages asked for run past the last row: an empty table is asked two pages and still
// empties the till's, and a last page that is full is followed by two empty ones.
TEST(Importacao, TheLastPagesAskedForRunPastTheRows)
{
    const struct
    {
        int total;
        QStringList paginas;
    } casos[] = {{0, {"0", "100"}}, {200, {"0", "100", "200", "300"}}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.total);
        Loja loja(QStringLiteral("delete from estoque; insert into estoque(codigo,codloja,estoque) "
                                 "values(900,1,5)"));
        ServidorHttp s;
        servidorpaginas(s, {.total = c.total});
        apontaapi(s, 1);
        Tfuntef menu;
        EXPECT_EQ(menu.capturadadosjson(QStringLiteral("estoque")), "");
        QStringList paginas;
        static const QRegularExpression pula("skip (\\d+) ");
        for (const auto &pedido : s.recebidas()) {
            const auto m = pula.match(QString::fromStdString(pedido.corpo));
            if (m.hasMatch()) paginas << m.captured(1);
        }
        EXPECT_EQ(paginas, c.paginas);
        EXPECT_EQ(linhas("select * from estoque"), c.total);
        EXPECT_TRUE(loja.caixa.textos().isEmpty()) << loja.caixa.textos().join('|').toStdString();
    }
}

// The products of a new till: the import asks for the fixed list of columns, every one of
// which its table has, and the product triggers give each its stock row.
TEST(Importacao, ProductsIntoANewTill)
{
    Loja loja;
    ServidorHttp s;
    servidorpaginas(s, {.total = 150, .linha = [](int i) {
                            return QJsonObject{{"CODIGO", QString::number(i + 1)},
                                               {"DESCRICAO", "PRODUTO " + QString::number(i + 1)},
                                               {"PRVENDA", "9.9"},
                                               {"ULTIMACOMPRA", "2025-03-01"},
                                               {"SITUACAO_FISCAL", "T"}};
                        }});
    apontaapi(s, 1);
    Tfuntef menu;
    menu.capturadadosjson(QStringLiteral("produtos"));
    EXPECT_TRUE(loja.caixa.textos().isEmpty()) << loja.caixa.textos().join('|').toStdString();
    EXPECT_EQ(linhas("select * from produtos"), 150);
    EXPECT_EQ(valor("select descricao||' '||ultimacompra||' '||situacao_fiscal from produtos "
                    "where codigo='150'"),
              "PRODUTO 150 2025-03-01 T");
    EXPECT_EQ(linhas("select * from estoque where codigo=150"), 1);
}

TEST(Importacao, AFailedPageOrABrokenReplyLeavesTheTableAsItWas)
{
    struct Caso
    {
        const char *nome;
        std::function<void(ServidorHttp &)> servidor;
        const char *mensagem = "Erro ao importar tabela estoque Erro: ";
    };
    const Caso casos[] = {
        {"page 200 fails",
         [](ServidorHttp &s) { servidorpaginas(s, {.total = 250, .falha = 200}); }},
        {"a row of page 200 refused",
         [](ServidorHttp &s) { servidorpaginas(s, {.total = 250, .repetida = 200}); },
         "Erro ao gravar tabela estoque Erro: "},
        {"html",
         [](ServidorHttp &s) {
             s.responde("POST", "/TVendas/sqlnobanco", 200, "<html>", "text/html");
         }},
        {"cut body",
         [](ServidorHttp &s) {
             s.responde("POST", "/TVendas/sqlnobanco", 200, R"({"resultado":true,"detalhe":[{"Q)");
         }},
        {"resultado false",
         [](ServidorHttp &s) {
             s.responde("POST", "/TVendas/sqlnobanco", 200,
                        R"({"resultado":false,"mensagem":"sem banco"})");
         }},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        Loja loja(QStringLiteral("delete from estoque; insert into estoque(codigo,codloja,estoque) "
                                 "values(900,1,5)"));
        ServidorHttp s;
        c.servidor(s);
        apontaapi(s, 1);
        Tfuntef menu;
        menu.capturadadosjson(QStringLiteral("estoque"));
        EXPECT_EQ(linhas("select * from estoque"), 1);
        EXPECT_EQ(valor("select codigo from estoque"), "900");
        ASSERT_EQ(loja.caixa.textos().size(), 1) << loja.caixa.textos().join('|').toStdString();
        EXPECT_TRUE(loja.caixa.textos()[0].startsWith(QLatin1String(c.mensagem)))
            << loja.caixa.textos()[0].toStdString();
    }
}

// Tables taken whole. Through the API a refused reply is shown with the table's name and the
// next attempt taken, at most two; an empty reply empties the table. Without an API the
// server database's rows are copied; a server table that cannot be read, or has no row,
// leaves the till's as it was.
TEST(Importacao, WholeTablesThroughTheApiOrTheServerDatabase)
{
    const QString velhas =
        QStringLiteral("delete from marcas; insert into marcas(codigo,marca) values(900,'VELHA')");
    const std::string recusa = R"({"resultado":false,"mensagem":"sem banco"})";
    const std::string acme =
        R"({"resultado":true,"mensagem":"ok","qtdregistros":1,"detalhe":[{"CODIGO":7,"MARCA":"ACME"}]})";
    const std::string vazia = R"({"resultado":true,"mensagem":"ok","qtdregistros":0,"detalhe":[]})";
    struct Caso
    {
        const char *nome;
        std::vector<std::string> respostas;
        int avisos;
        QStringList marcas;
    } casos[] = {
        {"refused once", {recusa, acme}, 1, {"codigo=7 marca=ACME"}},
        {"refused twice", {recusa, recusa}, 2, {"codigo=900 marca=VELHA"}},
        {"empty", {vazia}, 0, {}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        Loja loja(velhas);
        ServidorHttp s;
        auto vez = std::make_shared<size_t>(0);
        s.responde("POST", "/TVendas/sqlnobanco",
                   [&c, vez](const httplib::Request &, httplib::Response &r) {
                       r.set_content(c.respostas[std::min((*vez)++, c.respostas.size() - 1)],
                                     "application/json");
                   });
        apontaapi(s, 1);
        Tfuntef menu;
        menu.capturadadosjson(QStringLiteral("marcas"));
        const auto pedidos = s.recebidas();
        ASSERT_EQ(pedidos.size(), c.respostas.size());
        EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(pedidos[0].corpo))
                      .object()
                      .value("SQL")
                      .toString(),
                  instrucaoimportacao("marcas"));
        EXPECT_EQ(linhasde(geral->conexao, "select codigo,marca from marcas order by codigo"),
                  c.marcas);
        const QStringList textos = loja.caixa.textos();
        ASSERT_EQ(textos.size(), c.avisos) << textos.join('|').toStdString();
        for (const QString &t : textos)
            EXPECT_TRUE(t.startsWith("marcas - ")) << t.toStdString();
    }

    delete geral;
    geral = nullptr;
    apoio::Caixa caixa;
    caixa.local(velhas);
    if (!caixa.servidormysql("balcoraimportacao",
                             "create table marcas(codigo integer, comissao double, "
                             "descontomaximo double, marca varchar(30));"
                             "insert into marcas(codigo,marca) values(7,'ACME')"))
        GTEST_SKIP() << "no MariaDB";
    Inicio inicio;
    login();
    geral->urlapitvenda.clear();
    const int vendedores = linhas("select * from vendedor");
    Tfuntef menu;
    EXPECT_EQ(menu.capturadadosjson(QStringLiteral("marcas")), "TRUE");
    EXPECT_EQ(linhasde(geral->conexao, "select codigo,marca from marcas order by codigo"),
              QStringList{"codigo=7 marca=ACME"});
    // the server has no vendedor table
    EXPECT_EQ(menu.capturadadosjson(QStringLiteral("vendedor")), "");
    EXPECT_EQ(linhas("select * from vendedor"), vendedores);
    ASSERT_EQ(caixa.textos().size(), 2) << caixa.textos().join('|').toStdString();
    EXPECT_TRUE(caixa.textos()[0].startsWith("Erro na tabela vendedor: "))
        << caixa.textos()[0].toStdString();
    // the failure's own text in both
    const QString falha = caixa.textos()[0].mid(QStringLiteral("Erro na tabela vendedor: ").size());
    EXPECT_FALSE(falha.trimmed().isEmpty());
    EXPECT_EQ(caixa.textos()[1], "Erro ao importar tabela vendedor Erro: " + falha);
    ASSERT_TRUE(gravaservidor(QStringLiteral("delete from marcas")));
    menu.capturadadosjson(QStringLiteral("marcas"));
    EXPECT_EQ(linhasde(geral->conexao, "select codigo,marca from marcas order by codigo"),
              QStringList{"codigo=7 marca=ACME"});
}

// After the users' import the generator of their codes follows the highest: a read of it that
// fails is told, not taken for a generator in order.
TEST(Importacao, TheUsersGeneratorThatCannotBeReadIsTold)
{
    Loja loja(QStringLiteral("set generator GEN_PARAM_ID to 0"));
    ServidorHttp s;
    s.responde("POST", "/TVendas/sqlnobanco", [](const httplib::Request &, httplib::Response &r) {
        r.set_content(R"({"resultado":false,"mensagem":"sem banco"})", "application/json");
    });
    apontaapi(s, 1);
    const QString gerador = QStringLiteral("select gen_id(GEN_PARAM_ID,0) from rdb$database");
    const QString maior = QStringLiteral("select max(cast(codigo as integer)) from param");
    Tfuntef menu;
    loja.caixa.respostas["Tfvalida"] = [](QDialog &d) { return senhavalida::certa(d, 2); };
    const auto importa = [&] {
        loja.caixa.roteiro.responde(true);
        loja.caixa.roteiro.responde(true);
        menu.funcao->setValue(20);
        menu.bokClick();
    };
    {
        LeituraQueFalha falha(QStringLiteral("as ultimo from param"));
        importa();
        EXPECT_EQ(falha.falhas(), 1);
    }
    ASSERT_FALSE(loja.caixa.textos().isEmpty());
    EXPECT_TRUE(loja.caixa.textos().last().startsWith("Erro ao ajustar o gerador dos usuários: "))
        << loja.caixa.textos().join('|').toStdString();
    EXPECT_EQ(valor(gerador), "0");
    // read well, the generator follows the highest code, silently
    const qsizetype vistos = loja.caixa.textos().size();
    importa();
    EXPECT_FALSE(loja.caixa.textos().mid(vistos).join('|').contains("gerador"));
    EXPECT_EQ(valor(gerador), valor(maior));
}

// The child: estoque imported from the loopback server at the URL given, cut at a statement.
TEST(Importacao, ImportacaoFilho)
{
    const QString corte = QString::fromUtf8(qgetenv(variavelimportacao));
    if (corte.isEmpty()) GTEST_SKIP() << "runs only as the child of the crash test";
    MensageiroRoteiro roteiro;
    login();
    geral->urlapitvenda = corte.section('|', 1) + "/TVendas";
    geral->codigogeraldaloja = 3;
    int vistos = 0;
    cortaem(corte.section('|', 0, 0).toInt(), vistos);
    Tfuntef menu;
    menu.capturadadosjson(QStringLiteral("estoque"));
    std::printf("%s%d\n", marcainstrucoes, vistos);
    esperanamarca(marca);
}

TEST(Importacao, AKilledImportLeavesTheOldTableOrTheWholeNewOne)
{
    ServidorHttp s;
    servidorpaginas(s, {.total = 250});
    // statement 1 is the delete; 2 the first row; 102 the first row of the second page, asked
    // for with the first page written; 251 the last row, before the commit; 0 runs to the end
    for (int vez : {2, 102, 251, 0}) {
        SCOPED_TRACE("killed at statement " + std::to_string(vez));
        apoio::Caixa caixa;
        caixa.local(QStringLiteral(
            "delete from estoque; insert into estoque(codigo,codloja,estoque) values(900,1,5)"));
        const ProcessoFilho filho =
            matanamarca(variavelimportacao, QString::number(vez) + "|" + s.url(),
                        QStringLiteral("Importacao.ImportacaoFilho"), marca);
        ASSERT_TRUE(filho.marcou) << filho.impresso.toStdString();
        login();
        if (vez == 0) {
            EXPECT_EQ(linhas("select * from estoque"), 250);
        } else {
            EXPECT_EQ(linhas("select * from estoque"), 1);
            EXPECT_EQ(valor("select codigo from estoque"), "900");
        }
        delete geral;
        geral = nullptr;
    }
}
