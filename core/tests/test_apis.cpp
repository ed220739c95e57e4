/*
 * Checks how replies from two JSON services are fetched and turned into text lines, and how JSON
 * rows are written into database tables. Each API test runs a local HTTP server, feeds it a canned
 * reply and compares the returned text, the request received and the error log. The traffic call
 * also leaves its result in the global `geral`: three reply lines and the rows, which the next
 * call may keep or replace. The table tests run a fixture script first, then import through a
 * select that returns no rows and read the table back. An installation has to exist before `geral`
 * is used, and the ini files have to be written before `criageral()`.
 */
#include "apis.h"
#include "erros.h"
#include "fixturasfilas.h"
#include "testsupport/instalacao.h"
#include "testsupport/roteiro.h"
#include "testsupport/servidorhttp.h"
#include "ugeral.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>

using Json = nlohmann::ordered_json;

namespace {

// Gives the whole error log as text. A log that was never created reads as an empty string, so
// `isEmpty()` on the result means that nothing was logged, whether or not the file exists.
QString logerros(const InstalacaoTeste &inst)
{
    QFile f(inst.arquivo("logerros.txt"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
}

// Builds the expected Basic authorization header by joining user and password with a colon and
// encoding the UTF-8 bytes in Base64: "a" and "b" become "a:b", then "Basic YTpi".
std::string basica(const QString &usuario, const QString &senha)
{
    return "Basic " + (usuario + ":" + senha).toUtf8().toBase64().toStdString();
}

// The traffic API of the server named by pdv.ini, on loopback.
struct Trafego
{
    // Declared before the installation, so it is already listening when the constructor body asks
    // for its URL, and it is destroyed after it.
    ServidorHttp srv;
    // `geral` is not created here because pdv.ini has to be on disk first; the constructor creates
    // it afterwards.
    InstalacaoTeste inst{{.criaGeral = false}};
    QString endereco;

    Trafego()
    {
        // The second line of pdv.ini carries the address of the API server, the first one the
        // database. This has to come before `criageral()`, or `urlapitvenda` would not point at
        // the local server.
        inst.escreve("pdv.ini", "127.0.0.1:/dados/retaguarda.fdb\r\n" + srv.url());
        criageral();
        endereco = geral->urlapitvenda + "/sqlnobanco";
    }
    // Sets the same reply for both methods, so a test can switch between POST and GET without
    // preparing the server again. A later call replaces the reply, which the loop over the cases
    // relies on.
    void responde(int status, const QByteArray &corpo, const QByteArray &tipo = "application/json")
    {
        srv.responde("POST", "/TVendas/sqlnobanco", status, corpo, tipo);
        srv.responde("GET", "/TVendas/sqlnobanco", status, corpo, tipo);
    }
};

// Kept as one constant because the tests compare it with the body the server received and look for
// it in the error log.
const QString corpoTrafego =
    R"({"apontamento":"X","SQL":"select max(codigo) as codigo from grupos"})";

} // namespace

// Follows one successful call from end to end: the address taken from pdv.ini, the returned text,
// the fields left in `geral` and the request as the server saw it.
TEST(ApiTrafego, ReplyLinesAndRowsFromThePdvIniAddress)
{
    Trafego t;
    // pdv.ini names just the server; the "/TVendas" part is added when `urlapitvenda` is built.
    ASSERT_EQ(t.endereco, t.srv.url("/TVendas/sqlnobanco"));
    t.responde(200, R"({"resultado":true,"mensagem":"OK","qtdregistros":3,
                        "detalhe":[{"CODIGO":1},{"CODIGO":2},{"CODIGO":3}]})");

    // The return value is the three reply lines joined without a separator: "TRUE", "OK" and "3"
    // give "TRUEOK3". The same parts stay apart in `retornoapi1` to `retornoapi3`.
    EXPECT_EQ(geral->getapitrafego("Importar grupos", "POST", corpoTrafego, t.endereco), "TRUEOK3");
    EXPECT_EQ(geral->retornoapi1, "TRUE");
    EXPECT_EQ(geral->retornoapi2, "OK");
    EXPECT_EQ(geral->retornoapi3, "3");
    // The rows come from "detalhe" and can be read by index and column name once the call has
    // returned.
    ASSERT_EQ(geral->objConsultaSQL.size(), 3u);
    EXPECT_EQ(geral->objConsultaSQL[2]["CODIGO"], 3);

    const auto r = t.srv.recebidas().back();
    EXPECT_EQ(r.metodo, "POST");
    // The body has to arrive byte for byte as it was given, without being parsed and written
    // again.
    EXPECT_EQ(r.corpo, corpoTrafego.toStdString());
    EXPECT_EQ(r.cabecalho("Content-Type"), "application/json");
    EXPECT_EQ(r.cabecalho("Authorization"),
              basica("morzantrafego", "5E0B3A9174C2D86F1B4E7A20C93D5F6812AB"));
    EXPECT_EQ(r.cabecalho("Accept"), "application/json, text/plain; q=0.9, text/html;q=0.8,");

    // The method is accepted in lower case and goes out as "GET".
    geral->getapitrafego("Importar grupos", "get", corpoTrafego, t.endereco);
    EXPECT_EQ(t.srv.recebidas().back().metodo, "GET");
    EXPECT_TRUE(logerros(t.inst).isEmpty());
}

// Runs replies of different shapes through the same call. A well-formed refusal ("resultado"
// false) comes back as "FALSE" plus its message, while a reply that cannot be understood gets the
// "Erro na API (2)" prefix and is logged.
TEST(ApiTrafego, EachKindOfReply)
{
    Trafego t;
    struct Caso
    {
        int status;
        QByteArray corpo;
        QString resultado; // a prefix for the failures
        int linhas;        // rows left in objConsultaSQL (-1: the previous ones kept)
    };
    // Just the fixed start of the failure text; the reason that follows depends on the reply, so
    // the loop checks that there is one without comparing its words.
    const QString falha2 = "FALSE: Erro na API (2): Importar grupos - ";
    // An absent "mensagem" adds nothing, so two rows give "TRUE2". "resultado" may be a Boolean or
    // a text. A true result without "qtdregistros" and "detalhe" is a failure, and so is an array
    // at the top level.
    const Caso casos[] = {
        {200, R"({"resultado":true,"qtdregistros":2,"detalhe":[{"a":1},{"a":2}]})", "TRUE2", 2},
        {200, R"({"resultado":"TRUE","mensagem":"OK","qtdregistros":0,"detalhe":[]})", "TRUEOK0",
         0},
        {200, R"({"resultado":false,"mensagem":"Tabela inexistente"})", "FALSETabela inexistente",
         -1},
        {500, "<html><body>Internal Server Error</body></html>", falha2, -1},
        {200, R"({"mensagem":"sem resultado"})", falha2, -1},
        {200, R"({"resultado":true,"mensagem":"OK"})", falha2, -1},
        {200, R"([{"resultado":true}])", falha2, -1},
    };
    for (const Caso &c : casos) {
        // Plants a marker row before each call. If it is still there afterwards, the call left the
        // earlier rows alone, which is what the cases with -1 expect.
        geral->objConsultaSQL = Json::parse(R"([{"anterior":1}])");
        t.responde(c.status, c.corpo);
        const QString r = geral->getapitrafego("Importar grupos", "POST", corpoTrafego, t.endereco);
        if (c.resultado == falha2) {
            // The length check makes sure that a reason follows the prefix.
            EXPECT_TRUE(r.startsWith(falha2) && r.size() > falha2.size()) << r.toStdString();
            EXPECT_TRUE(logerros(t.inst).contains(r)) << c.corpo.toStdString();
        } else {
            EXPECT_EQ(r, c.resultado) << c.corpo.toStdString();
        }
        if (c.linhas < 0) {
            EXPECT_EQ(geral->objConsultaSQL[0]["anterior"], 1) << c.corpo.toStdString();
        } else {
            EXPECT_EQ(int(geral->objConsultaSQL.size()), c.linhas) << c.corpo.toStdString();
        }
    }
}

// A refused connection has a prefix of its own, "Erro na API Execute", unlike the "(2)" of a reply
// that arrived but made no sense. The log then also holds the request body, so the lost request
// can be read there.
TEST(ApiTrafego, UnreachableServerLogsTheRequest)
{
    InstalacaoTeste inst;
    const QString endereco =
        QStringLiteral("http://127.0.0.1:%1/TVendas/sqlnobanco").arg(ServidorHttp::portaFechada());
    const QString r = geral->getapitrafego("Importar grupos", "POST", corpoTrafego, endereco);
    EXPECT_TRUE(
        r.startsWith("FALSE: Erro na API Execute: Importar grupos - Não foi possível conectar"))
        << r.toStdString();
    EXPECT_TRUE(logerros(inst).contains(corpoTrafego));

    // Nothing configured: no address is guessed.
    EXPECT_TRUE(geral->urlapitvenda.isEmpty());
    // With an empty base the address is just "/sqlnobanco". The call has to return the same kind
    // of failure text instead of throwing.
    EXPECT_TRUE(geral
                    ->getapitrafego("Importar grupos", "POST", corpoTrafego,
                                    geral->urlapitvenda + "/sqlnobanco")
                    .startsWith("FALSE: Erro na API Execute: "));
}

// Feeds `trataretorno` directly, without a server. The first line is trimmed and put in upper
// case, both line endings are accepted and a final line break adds nothing: " false \r\n \r\n7"
// gives "FALSE", an empty second line and "7".
TEST(ApiTrafego, TrataretornoSplitsUpToThreeLines)
{
    InstalacaoTeste inst;
    struct Caso
    {
        QString texto, r1, r2, r3;
    };
    const Caso casos[] = {
        {"true\nOK\n3\n", "TRUE", "OK", "3"},
        {" false \r\n \r\n7", "FALSE", "", "7"},
        {"true", "TRUE", "", ""},
        {"", "", "", ""},
    };
    for (const Caso &c : casos) {
        // The cases share one `geral`, so the later and shorter texts also show that lines missing
        // from a reply clear what the previous one had left.
        EXPECT_EQ(geral->trataretorno(c.texto), c.r1 + c.r2 + c.r3);
        EXPECT_EQ(geral->retornoapi1, c.r1);
        EXPECT_EQ(geral->retornoapi2, c.r2);
        EXPECT_EQ(geral->retornoapi3, c.r3);
    }
}

// Imports one row with a value for each kind of column, then rows with nulls, texts in place of
// numbers and a value too small to keep, and reads them back by type.
TEST(GravaJson, EveryColumnKindLandsInTheTable)
{
    InstalacaoTeste inst;
    rodafixtura("apis.sql");
    // Keys match columns in either case, a key without a column ("SOBRA") is ignored, and a row
    // may sit inside a nested array, as the second one does.
    const Json linhas = Json::parse(R"([
        {"CODIGO":1, "DESCRICAO":"CAFÉ D'OURO", "PRECO":12.5, "CUSTO":"7.25", "ESTOQUE":"9000000000",
         "CADASTRO":"2026-03-01T00:00:00", "HORA":"10:30:15", "ALTERADO":"2026-03-01T22:15:00-03:00",
         "OBSERVACAO":"linha 1\nlinha 2", "FOTO":"AAH/", "ATIVO":true, "SOBRA":"sem coluna"},
        [ {"codigo":2, "descricao":null, "preco":"3", "ativo":"true"} ],
        {"CODIGO":"abc", "DESCRICAO":"código não numérico", "PRECO":0.00001}
    ])");
    // The condition 1=2 returns no rows; the select serves to tell the import which table and
    // columns to write. "SIM" asks for plain column names in place of `max()` expressions.
    const QString sql =
        "select " + campostabela("importajson", {}, {}, "SIM") + " from importajson where 1=2";
    EXPECT_EQ(geral->gravajsonnobanco(sql, "codigo", linhas), "TRUE");

    Dataset d(&geral->conexao);
    d.open("select * from importajson order by codigo");
    ASSERT_EQ(d.recordCount(), 3);
    // The text "abc" in the integer column was stored as 0, so that row sorts first here although
    // it came last in the JSON.
    EXPECT_EQ(d["codigo"].asInteger(), 0);
    EXPECT_EQ(d["descricao"].asString(), "código não numérico");
    // 0.00001 is below the four decimal places of the column and becomes zero.
    EXPECT_EQ(d["preco"].asMoney(), Money());
    d.next();
    EXPECT_EQ(d["codigo"].asInteger(), 1);
    EXPECT_EQ(d["descricao"].asString(), "CAFÉ D'OURO");
    EXPECT_EQ(d["preco"].asMoney(), Money::fromText("12,5"));
    EXPECT_EQ(d["custo"].asMoney(), Money::fromText("7,25"));
    EXPECT_EQ(d["estoque"].asLargeInt(), 9000000000LL);
    EXPECT_EQ(d["cadastro"].asDate(), QDate(2026, 3, 1));
    EXPECT_EQ(d["hora"].valor().toTime(), QTime(10, 30, 15));
    // The time carries an offset and is stored in UTC: 22:15 at -03:00 is 01:15 of the next day.
    EXPECT_EQ(d["alterado"].asDateTime(), QDateTime(QDate(2026, 3, 2), QTime(1, 15)));
    EXPECT_EQ(d["observacao"].asString(), "linha 1\nlinha 2");
    // A binary column receives its value as Base64: "AAH/" decodes to the bytes 00 01 FF. The
    // length is given because the first byte is a zero, which would otherwise end the literal.
    EXPECT_EQ(d["foto"].valor().toByteArray(), QByteArray("\x00\x01\xff", 3));
    EXPECT_TRUE(d["ativo"].asBoolean());
    d.next();
    EXPECT_EQ(d["codigo"].asInteger(), 2);
    EXPECT_TRUE(d["descricao"].isNull());
    EXPECT_EQ(d["preco"].asMoney(), Money::fromUnits(3));
    EXPECT_TRUE(d["ativo"].isNull()); // only a JSON Boolean sets a Boolean column
    EXPECT_TRUE(logerros(inst).isEmpty());
}

// A rate or a factor in a floating-point column keeps every digit it came with, however small
// or large; an amount in a fixed-point column stays on the money type's four places.
TEST(GravaJson, FloatingPointColumnsKeepTheirDigitsAndAmountsStayFixed)
{
    InstalacaoTeste inst;
    rodafixtura("apis.sql");
    // CUSTO goes to a floating-point column and PRECO to a fixed-point one. A text may use a point
    // or a single comma as the decimal mark, so "2,5" is 2.5.
    const Json linhas = Json::parse(R"([
        {"CODIGO":1, "CUSTO":0.123456, "PRECO":0.123456},
        {"CODIGO":2, "CUSTO":-0.00005},
        {"CODIGO":3, "CUSTO":1e15},
        {"CODIGO":4, "CUSTO":"0.000123456"},
        {"CODIGO":5, "CUSTO":"2,5"},
        {"CODIGO":6, "CUSTO":12}
    ])");
    EXPECT_EQ(geral->gravajsonnobanco("select codigo, custo, preco from importajson where 1=2",
                                      "codigo", linhas),
              "TRUE");
    Dataset d(&geral->conexao);
    d.open("select codigo, custo, preco from importajson order by codigo");
    const std::vector<double> custos = {0.123456, -0.00005, 1e15, 0.000123456, 2.5, 12};
    ASSERT_EQ(d.recordCount(), int(custos.size()));
    for (double custo : custos) {
        // Compared for exact equality on purpose: passing through the four-place money type would
        // turn 0.000123456 into 0.0001 and fail here.
        EXPECT_EQ(d["custo"].valor().toDouble(), custo) << d["codigo"].asInteger();
        d.next();
    }
    d.first();
    // The same 0.123456 in the fixed-point column is rounded to four places, 0.1235.
    EXPECT_EQ(d["preco"].asMoney(), Money::fromText("0,1235"));

    // a text that is no number stops the import there, as in the fixed-point columns
    EXPECT_EQ(geral->gravajsonnobanco("select codigo, custo from importajson where 1=2", "codigo",
                                      Json::parse(R"([{"CODIGO":7,"CUSTO":"1.234,5"}])")),
              "Erro ao gravar dados do objeto Json: '1.234,5' não é um valor numérico válido "
              "para o campo CUSTO");
}

// A row the database refuses does not stop the import: the others are stored, and the result
// counts and names the refused ones along with the first reason.
TEST(GravaJson, RefusedRowsAreReportedNotHidden)
{
    InstalacaoTeste inst;
    rodafixtura("apis.sql");
    // The second row repeats key 1 and the third has no NOME; both are refused, while the first
    // and the fourth are stored.
    const Json linhas = Json::parse(R"([{"CODIGO":1,"NOME":"A"}, {"CODIGO":1,"NOME":"B"},
                                        {"CODIGO":2}, {"CODIGO":3,"NOME":"C"}])");
    const QString sql = "select codigo, nome from importachave where 1=2";
    const QString r = geral->gravajsonnobanco(sql, "codigo", linhas);
    EXPECT_TRUE(
        r.startsWith("Erro ao gravar dados do objeto Json: 2 de 4 registro(s) recusado(s) pelo "
                     "banco na tabela importachave: CODIGO 1, CODIGO 2 (primeira recusa: "))
        << r.toStdString();
    EXPECT_TRUE(r.contains("PRIMARY or UNIQUE KEY")) << r.toStdString();
    EXPECT_TRUE(logerros(inst).contains(r));
    Dataset d(&geral->conexao);
    d.open("select codigo, nome from importachave order by codigo");
    ASSERT_EQ(d.recordCount(), 2);
    // The duplicate did not overwrite the row that came first.
    EXPECT_EQ(d["nome"].asString(), "A");

    // Without a key the refused rows are told by their place in the reply.
    ASSERT_TRUE(gravabanco("delete from importachave"));
    // Places count from 1, so the second and third rows are told as "2, 3". The table is emptied
    // beforehand, or the first and fourth rows would be refused as duplicates too.
    EXPECT_TRUE(
        geral->gravajsonnobanco(sql, "", linhas).contains("importachave: 2, 3 (primeira recusa: "));
}

// Unlike a row refused by the database, a text that cannot be read as a number ends the whole
// import, and the message names the value and the column.
TEST(GravaJson, ValueThatDoesNotFitStopsTheImport)
{
    InstalacaoTeste inst;
    rodafixtura("apis.sql");
    const QString sql = "select codigo, preco from importajson where 1=2";
    // A thousands separator is refused in either notation, since the text then holds both a comma
    // and a point.
    for (const char *preco : {"1.234,50", "1,234.50", "doze"}) {
        const Json linhas =
            Json::parse(QStringLiteral(R"([{"CODIGO":1,"PRECO":"9.9"},{"CODIGO":2,"PRECO":"%1"}])")
                            .arg(preco)
                            .toStdString());
        EXPECT_EQ(geral->gravajsonnobanco(sql, "codigo", linhas),
                  QStringLiteral(
                      "Erro ao gravar dados do objeto Json: '%1' não é um valor numérico válido "
                      "para o campo PRECO")
                      .arg(preco));
    }
    Dataset d(&geral->conexao);
    d.open("select count(*) from importajson");
    // The first row of each attempt was valid (9.9), yet nothing is stored: an import that stops
    // leaves no partial result.
    EXPECT_EQ(d.field(0).asInteger(), 0);

    // The array is empty here and in the next call, so these errors come from the column missing
    // in the table and from the key missing in the select, not from any row.
    EXPECT_TRUE(geral
                    ->gravajsonnobanco("select codigo, nada from importajson where 1=2", "codigo",
                                       Json::array())
                    .startsWith("Erro ao gravar dados do objeto Json: "));
    EXPECT_TRUE(
        geral->gravajsonnobanco("select codigo from importajson where 1=2", "chave", Json::array())
            .startsWith("Erro ao gravar dados do objeto Json: "));
}

// A dataset in memory is created from column names alone, so numbers and Booleans arrive as their
// JSON text.
TEST(GravaJson, MemoryDatasetTakesTextAndUnknownKindsFail)
{
    InstalacaoTeste inst;
    Dataset memoria;
    memoria.createDataSet({"nome", "valor"});
    jsonarrayparadataset(memoria,
                         Json::parse(R"([{"nome":"a","valor":12.5},{"nome":"b","valor":true}])"));
    ASSERT_EQ(memoria.recordCount(), 2);
    memoria.first();
    EXPECT_EQ(memoria["valor"].asString(), "12.5");
    memoria.next();
    EXPECT_EQ(memoria["valor"].asString(), "true");

    Dataset outra;
    outra.createDataSet({"nome", "valor"});
    try {
        // The types follow the order of the columns, which makes "valor" the one of unknown kind;
        // the error has to name it.
        jsonarrayparadataset(outra, Json::parse(R"([{"valor":1}])"),
                             {TipoCampo::Texto, TipoCampo::Desconhecido});
        // Reached just when nothing was thrown; `FAIL()` then leaves the test at once.
        FAIL() << "no error";
    } catch (const ErroBanco &e) {
        EXPECT_EQ(e.mensagem(), "Cannot find type for field \"valor\"");
    }
}

// By default each column is wrapped in `max()`, and "SIM" lists the bare names. The second and
// third arguments put an expression in place of a column, and the last two each leave a column
// out.
TEST(Campostabela, SelectListsOfATable)
{
    InstalacaoTeste inst;
    MensageiroRoteiro roteiro;
    rodafixtura("apis.sql");
    EXPECT_EQ(campostabela("IMPORTACHAVE"), "max(codigo) as codigo,max(nome) as nome");
    EXPECT_EQ(campostabela("importachave", {}, {}, "SIM"), "codigo,nome");
    EXPECT_EQ(campostabela("importachave", "NOME", "'x'"), "max(codigo) as codigo,'x' as nome");
    // Leaving a column out wins over replacing it.
    EXPECT_EQ(campostabela("importachave", "nome", "'x'", {}, {}, "nome"), "max(codigo) as codigo");
    EXPECT_EQ(campostabela("importachave", {}, {}, "SIM", "nome"), "codigo");
    EXPECT_EQ(campostabela("importachave", {}, {}, "SIM", {}, "codigo"), "nome");
    // An unknown table and a name that is no identifier both give an empty list, without any
    // message to the operator.
    EXPECT_EQ(campostabela("naoexiste"), "");
    EXPECT_EQ(campostabela("x' or 1=1 --"), "");
    EXPECT_TRUE(roteiro.mensagens().empty());
}

// The service answers with an array, and the first object's "resultado", "resultado1",
// "resultado2" and "mensagem" become lines in that order.
TEST(ApiNota, FirstObjectOfTheReplyAsLines)
{
    ServidorHttp srv;
    InstalacaoTeste inst({.criaGeral = false});
    // This address comes from servicos.ini, again written before `criageral()`; "/trotas/" is
    // added to it, as the assertion on the address shows.
    inst.escreve("servicos.ini", "[SERVICOS]\r\nurlapignota=" + srv.url());
    criageral();
    const QString cnpj = "12345678000199";
    const QString endereco = geral->urlapignota + "gerarassinatura/" + cnpj;
    ASSERT_EQ(endereco, srv.url("/trotas/gerarassinatura/12345678000199"));

    struct Caso
    {
        QByteArray corpo;
        QString resultado;
    };
    const QString falha = "Erro na API: capturaassinaturasat - ";
    // A value missing between two present ones keeps its place as a line with one space, so the
    // later lines do not shift; missing values at either end leave nothing. An empty array, a bare
    // object and a text that is not JSON are failures.
    const Caso casos[] = {
        {R"([{"resultado":"OK","resultado1":"QVNTSU5B","resultado2":"2","mensagem":"gerada"},{"resultado":"x"}])",
         "OK\nQVNTSU5B\n2\ngerada"},
        {R"([{"resultado1":"QVNTSU5B"}])", "QVNTSU5B"},
        {R"([{"resultado":true,"mensagem":"sem assinatura"}])", "true\n \n \nsem assinatura"},
        {"[]", falha},
        {"<html>erro</html>", falha},
        {R"({"resultado":"OK"})", falha},
    };
    for (const Caso &c : casos) {
        srv.responde("GET", "/trotas/gerarassinatura/" + cnpj, 200, c.corpo);
        const QString r = chamaapinota("capturaassinaturasat", "GET", endereco, "");
        if (c.resultado == falha) {
            EXPECT_TRUE(r.startsWith(falha) && r.size() > falha.size()) << r.toStdString();
        } else {
            EXPECT_EQ(r, c.resultado) << c.corpo.toStdString();
        }
    }
    const auto recebida = srv.recebidas().back();
    EXPECT_EQ(recebida.metodo, "GET");
    EXPECT_EQ(recebida.cabecalho("Authorization"),
              basica("morzannota", "5C19A0E7B2D4468F03E1C97A2B6D8F40"));

    const QString recusada =
        chamaapinota("capturaassinaturasat", "GET",
                     QStringLiteral("http://127.0.0.1:%1/").arg(ServidorHttp::portaFechada()), "");
    EXPECT_TRUE(recusada.startsWith(falha + "Não foi possível conectar")) << recusada.toStdString();
}

// A service slow to answer: the traffic and fiscal-document APIs wait for it beside the screen,
// the seconds counted, and take its answer.
TEST(ApiTrafego, ASlowServiceIsAwaitedBesideTheScreenByBothApis)
{
    Trafego t;
    // Both handlers delay before answering, long enough for the seconds counter on the waiting
    // message to change.
    t.srv.responde(
        "POST", "/TVendas/sqlnobanco", [&](const httplib::Request &, httplib::Response &res) {
            t.srv.espera(2500);
            res.set_content(R"({"resultado":true,"mensagem":"OK","qtdregistros":0,"detalhe":[]})",
                            "application/json");
        });
    t.srv.responde("GET", "/nota", [&](const httplib::Request &, httplib::Response &res) {
        t.srv.espera(2500);
        res.set_content(R"([{"resultado":"OK","mensagem":"gerada"}])", "application/json");
    });
    // Holding each call as a function lets one loop check both APIs, which differ in the waiting
    // text and in the shape of the result.
    const struct
    {
        std::function<QString()> chamada;
        const char *espera, *resposta;
    } casos[] = {
        {[&] { return geral->getapitrafego("Importar grupos", "POST", corpoTrafego, t.endereco); },
         "Aguardando a API de tráfego", "TRUEOK0"},
        {[&] { return chamaapinota("capturaassinaturasat", "GET", t.srv.url("/nota"), ""); },
         "Aguardando a API de notas", "OK\n \n \ngerada"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.espera);
        MensageiroRoteiro roteiro;
        EXPECT_EQ(c.chamada().toStdString(), c.resposta);
        QStringList vistos;
        // The same waiting text may be shown repeatedly, so just the distinct ones are collected,
        // in order of appearance.
        for (const QString &a : roteiro.aguardes())
            if (a.startsWith(QString::fromUtf8(c.espera)) && !vistos.contains(a)) vistos << a;
        // Two different texts prove that the counter moved while the request was still pending.
        ASSERT_GE(vistos.size(), 2) << vistos.join(u'|').toStdString();
        EXPECT_EQ(vistos.front(), QString::fromUtf8(c.espera) + "... 0 s");
    }
}

// The digest is written as 32 hexadecimal digits in upper case; a digest in lower case would not
// compare equal.
TEST(Geramd5, UpperHexOfTheAsciiText)
{
    EXPECT_EQ(geramd5("abc"), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(geramd5(""), "D41D8CD98F00B204E9800998ECF8427E");
    // Characters outside 7-bit ASCII count as "?", so accents do not change a stored digest.
    EXPECT_EQ(geramd5("ação"), geramd5("a??o"));
    EXPECT_NE(geramd5("acao"), geramd5("a??o"));
}

// Repeats the import on a MariaDB database and is skipped when the run has no such server.
TEST(GravaJson, MySqlTableTakesLowerCaseKeys)
{
    if (!ServidorMysql::disponivel()) GTEST_SKIP() << "no MariaDB server for this run";
    InstalacaoTeste inst;
    const BancoMysqlTeste banco("apis");
    MensageiroRoteiro roteiro;
    // Has to come before the fixture runs, because the statements go to whatever database
    // `geral->conexao` points at.
    apontamysql(geral->conexao, banco.nome);
    rodafixtura("apis_mysql.sql");
    EXPECT_EQ(campostabela("importajson", {}, {}, "SIM"),
              "codigo,descricao,preco,cadastro,alterado,ativo,taxa");
    // The last two arguments drop "alterado" and "ativo", while the other columns keep the table's
    // order.
    EXPECT_EQ(campostabela("importajson", {}, {}, {}, "alterado", "ativo"),
              "max(codigo) as codigo,max(descricao) as descricao,max(preco) as preco,"
              "max(cadastro) as cadastro,max(taxa) as taxa");

    const Json linhas = Json::parse(R"([{"codigo":7, "descricao":"Pão de queijo", "preco":"4.75",
                                         "cadastro":"2026-05-04", "alterado":"2026-05-04T08:00:00",
                                         "ativo":true, "taxa":0.123456},
                                        {"codigo":8, "preco":0.123456, "taxa":1e15}])");
    const QString sql =
        "select " + campostabela("importajson", {}, {}, "SIM") + " from importajson where 1=2";
    EXPECT_EQ(geral->gravajsonnobanco(sql, "codigo", linhas), "TRUE");
    Dataset d(&geral->conexao);
    d.open("select * from importajson order by codigo");
    ASSERT_EQ(d.recordCount(), 2);
    EXPECT_EQ(d["taxa"].valor().toDouble(), 0.123456);
    EXPECT_EQ(d["descricao"].asString(), "Pão de queijo");
    EXPECT_EQ(d["preco"].asMoney(), Money::fromText("4,75"));
    EXPECT_EQ(d["cadastro"].asDate(), QDate(2026, 5, 4));
    // A time without an offset is stored as written, with no shift to UTC.
    EXPECT_EQ(d["alterado"].asDateTime(), QDateTime(QDate(2026, 5, 4), QTime(8, 0)));
    EXPECT_TRUE(d["ativo"].asBoolean());
    d.next();
    EXPECT_EQ(d["taxa"].valor().toDouble(), 1e15);
    // As in the other import tests, the money column rounds 0.123456 to 0.1235 while the
    // floating-point one keeps its digits.
    EXPECT_EQ(d["preco"].asMoney(), Money::fromText("0,1235"));
    EXPECT_TRUE(roteiro.mensagens().empty());
}
