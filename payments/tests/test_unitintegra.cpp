// The REST routines of the web platforms, against loopback servers.
#include "core/logs.h"
#include "testsupport/instalacao.h"
#include "testsupport/prazoteste.h"
#include "testsupport/servidorhttp.h"
#include "udmintegracao.h"
#include "unitintegra.h"

#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

using Json = nlohmann::ordered_json;

namespace {

// Turns the text into a std::string, which googletest prints readably when an expectation fails.
std::string s(const QString &t)
{
    return t.toStdString();
}

// The JSON type keeps keys in the order they are inserted, and the tests compare the sent body as
// text, so changing the order or the quoted "10.5" here changes the expected bodies.
Json corpo()
{
    return Json{{"cnpj", "11222333000181"}, {"vrcompra", "10.5"}};
}

// A log that does not exist reads as empty text, so a test looking for a message in it fails
// normally.
QString logerros(const InstalacaoTeste &inst)
{
    QFile f(inst.arquivo("logerros.txt"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

TEST(FormataJson, IndentsByTwoKeepingTheOrderAndLeavesOtherTextAlone)
{
    // The keys stay as z, a, l, unsorted, and the accented letter is written as it is, not as an
    // escape.
    EXPECT_EQ(
        s(formatajson(R"({"z":1,"a":{"b":"ç"},"l":[1,2]})")),
        "{\n  \"z\": 1,\n  \"a\": {\n    \"b\": \"ç\"\n  },\n  \"l\": [\n    1,\n    2\n  ]\n}");
    // Markup, empty text and JSON cut off halfway cannot be parsed, and come back unchanged rather
    // than as an error or an empty reply.
    for (const char *t : {"<html>erro</html>", "", "{\"a\":"})
        EXPECT_EQ(s(formatajson(QString::fromUtf8(t))), t);
}

TEST(ChamaRotaDados, AuthenticatesEachPlatformAndChoosesTheMethod)
{
    ServidorHttp srv;
    for (const char *m : {"GET", "POST", "PATCH", "DELETE"})
        srv.responde(m, "/r", 200, R"({"ok":1})");
    struct Caso
    {
        const char *plataforma;
        const char *metodo;
        const char *enviado;
        std::vector<std::pair<const char *, const char *>> cabecalhos; // name, value ("" absent)
    };
    // Kept in a variable of its own because the case table stores a pointer from its c_str(); the
    // string has to outlive the table. It is the word Basic and the base64 of user:password.
    const std::string basico =
        "Basic " + (Tdmintegracao::tusernamecatalogo + ":" + Tdmintegracao::tpasswordcatalogo)
                       .toUtf8()
                       .toBase64()
                       .toStdString();
    // The platform decides the header: token, a bearer, X-API-KEY, the catalogue's own
    // credentials, or nothing at all. The method's case does not matter, and an unknown one such
    // as enviar goes out as POST.
    const Caso casos[] = {
        {"APITEF", "post", "POST", {{"token", "tk1"}, {"Authorization", ""}}},
        {"integreon", "Post", "POST", {{"token", "tk1"}, {"Authorization", "Bearer tk1"}}},
        {"zulpa", "patch", "PATCH", {{"token", "tk1"}}},
        {"MktPlace", "delete", "DELETE", {{"token", "tk1"}}},
        {"morzanpay", "get", "GET", {{"Authorization", "Bearer tk1"}, {"token", ""}}},
        {"safe2pay", "enviar", "POST", {{"X-API-KEY", "tk1"}}},
        {"catalogo", "post", "POST", {{"Authorization", basico.c_str()}, {"token", ""}}},
        {"cnpj", "post", "POST", {{"Authorization", ""}, {"token", ""}}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.plataforma);
        Dataset tabela;
        // The token is passed with blanks around it, while the headers are expected to hold plain
        // tk1, so it has to be trimmed before use.
        const QString r = chamarotadados(tabela, srv.url("/r"), corpo(), QStringLiteral(" tk1 "),
                                         QLatin1String(c.metodo), QStringLiteral("detalhe"),
                                         QLatin1String(c.plataforma));
        EXPECT_EQ(s(r), "{\n  \"ok\": 1\n}");
        const auto rec = srv.recebidas().back();
        EXPECT_EQ(rec.metodo, c.enviado);
        // An absent header reads as "", so one comparison checks both the headers that must be
        // sent and those that must not.
        for (const auto &[nome, valor] : c.cabecalhos)
            EXPECT_EQ(rec.cabecalho(nome), valor) << nome;
        // Every method but GET carries the body, keys in the order given.
        EXPECT_EQ(rec.corpo, std::string(c.metodo) == "get"
                                 ? ""
                                 : R"({"cnpj":"11222333000181","vrcompra":"10.5"})");
    }
}

TEST(ChamaRotaDados, TheRootFillsTheCallersTableAndOtherRepliesLeaveIt)
{
    ServidorHttp srv;
    QByteArray resposta;
    int status = 200;
    // The handler reads both variables by reference when a request arrives, so one route serves
    // all the replies of this test.
    srv.responde("POST", "/r", [&](const httplib::Request &, httplib::Response &res) {
        res.status = status;
        res.set_content(resposta.toStdString(), "application/json");
    });
    // Sets the reply and its status before the request goes out, then calls with "detalhe" as the
    // root. The status is 200 unless the call gives another.
    const auto chama = [&](Dataset &tabela, const QByteArray &corpoResposta, int codigo = 200) {
        resposta = corpoResposta;
        status = codigo;
        return chamarotadados(tabela, srv.url("/r"), corpo(), {}, "post", "detalhe", "zulpa");
    };

    Dataset tabela;
    chama(tabela, R"({"codmensagem":2,"detalhe":[{"a":"1"},{"a":"2","c":3}]})");
    ASSERT_EQ(tabela.recordCount(), 2);
    // The columns are gathered from all the rows: c appears in the second object alone and still
    // becomes a field. Its number 3 is read back as the text 3.
    EXPECT_EQ(tabela.fieldNames(), QStringList({"a", "c"}));
    EXPECT_EQ(s(tabela.fieldByName("a").asString()), "1");
    tabela.next();
    EXPECT_EQ(s(tabela.fieldByName("c").asString()), "3");

    const QString longo(250, u'x');
    // An object as root makes a single row, and it replaces the two rows and the columns of the
    // reply before it.
    chama(tabela, "{\"detalhe\":{\"a\":\"1\",\"b\":\"" + longo.toUtf8() + "\"}}");
    ASSERT_EQ(tabela.recordCount(), 1);
    EXPECT_EQ(tabela.fieldNames(), QStringList({"a", "b"}));
    // Text is cut to 200 characters in the table: of the 250 sent, the last 50 are lost.
    EXPECT_EQ(tabela.fieldByName("b").asString(), longo.left(200));

    // No root, or a root that is neither object nor array: the table stays as it was.
    for (const char *r : {R"({"codmensagem":3,"mensagem":"x"})", R"({"detalhe":"texto"})"}) {
        // The caller still gets the whole reply as indented text, even when it brings no rows. The
        // one row with a and b checked below is that of the previous reply.
        const QString texto = chama(tabela, r);
        EXPECT_EQ(texto, formatajson(QString::fromUtf8(r)));
        EXPECT_EQ(tabela.recordCount(), 1);
        EXPECT_EQ(tabela.fieldNames(), QStringList({"a", "b"}));
    }

    // What is not a JSON object, whatever the status.
    EXPECT_EQ(
        s(chama(tabela, R"([{"a":"1"}])")),
        "Erro: resposta inválida do servidor.\r\nCódigo HTTP: 200\r\nConteúdo: [{\"a\":\"1\"}]");
    // A 404 is reported here as an invalid reply because of its HTML body, not because of its
    // status; the 401 below has JSON and is returned as normal.
    EXPECT_EQ(
        s(chama(tabela, "<html>fora</html>", 404)),
        "Erro: resposta inválida do servidor.\r\nCódigo HTTP: 404\r\nConteúdo: <html>fora</html>");
    // A client error with a JSON body is a reply like any other.
    EXPECT_EQ(s(chama(tabela, R"({"mensagem":"negado"})", 401)),
              "{\n  \"mensagem\": \"negado\"\n}");
    // The array, the HTML and the 401 reply have all left the table with its single row.
    EXPECT_EQ(tabela.recordCount(), 1);
}

TEST(ChamaRotaDados, FailuresComeBackAsTheRequestErrorTextWithinTheTimeOuts)
{
    ServidorHttp srv;
    srv.responde("POST", "/500", 500, "<html>erro interno</html>", "text/html");
    // The handler holds the reply back for up to 60000 ms, far beyond the 500 ms allowed for
    // reading, so the client has to give up first.
    srv.responde("POST", "/parado", [&](const httplib::Request &, httplib::Response &res) {
        srv.espera(60000);
        res.set_content("{}", "application/json");
    });
    const QString inicio = QStringLiteral(
        "Erro na requisição do apitef, sua internet pode estar instável ou pode haver problema no "
        "integrador, tente novamente!\r\nCódigo do erro HTTP: ");
    OpcoesChamada curtas;
    curtas.tempoConexaoMs = 2000;
    curtas.tempoLeituraMs = 500;
    struct Caso
    {
        QString url;
        QString codigo;
    };
    // The code is 500 when the server did answer, and 0 when no HTTP status was received: a reply
    // that never comes, a closed port and an empty address.
    for (const Caso &c :
         {Caso{srv.url("/500"), "500"}, Caso{srv.url("/parado"), "0"},
          Caso{QStringLiteral("http://127.0.0.1:%1/r").arg(ServidorHttp::portaFechada()), "0"},
          Caso{QString(), "0"}}) {
        SCOPED_TRACE(s(c.url));
        Dataset tabela;
        QElapsedTimer relogio;
        relogio.start();
        const QString r =
            chamarotadados(tabela, c.url, corpo(), "t", "post", "detalhe", "APITEF", curtas);
        // The connection and read limits add up to 2000 + 500 = 2500 ms, so 4000 leaves room for a
        // slow machine and still catches a call that ignores them.
        EXPECT_LT(relogio.elapsed(), comfolga(4000));
        EXPECT_TRUE(r.startsWith(inicio + c.codigo + "\r\nErro: ")) << s(r);
        // The separator before the detail, a line break and "Erro: ", takes 8 characters, so a
        // size more than 9 beyond the prefix means that some description really follows.
        EXPECT_GT(r.size(), inicio.size() + c.codigo.size() + 9);
        // A failed request does not open the caller's table, so active() tells a failure from a
        // reply that brought rows.
        EXPECT_FALSE(tabela.active());
    }
}

TEST(ChamaRota, OfflineNothingIsAskedAndOnlineTheReplyFillsTheModule)
{
    InstalacaoTeste inst;
    ServidorHttp srv;
    srv.responde("GET", "/", 200, "ok", "text/plain");
    srv.responde("POST", "/empresa", 200, R"({"nome":"LOJA","uf":"DF"})");
    srv.responde("GET", "/empresa", 200, R"({"detalhe":[{"a":1},{"a":2}]})");
    srv.responde("POST", "/500", 500, "<html>erro</html>", "text/html");

    // No address for the internet test has been configured yet, so the routine takes the shop as
    // offline, although the server is already running.
    EXPECT_EQ(s(chamarota(srv.url("/empresa"), corpo(), "cnpj", {}, "post", {})),
              "Você está sem internet nesse momento");
    EXPECT_TRUE(srv.recebidas().empty());

    // Pointing the internet test at this server's root, which answers 200, is what makes the
    // following calls count as online.
    inst.escreve("servicos.ini", "[SERVICOS]\r\ntesteinternet=" + srv.url("/") + "\r\n");
    EXPECT_EQ(s(chamarota(srv.url("/empresa"), corpo(), "catalogo", {}, "post", {})),
              "{\n  \"nome\": \"LOJA\",\n  \"uf\": \"DF\"\n}");
    // Takes the last request because the internet test may have reached the same server before it.
    const auto rec = srv.recebidas().back();
    EXPECT_EQ(rec.metodo, "POST");
    EXPECT_EQ(rec.corpo, R"({"cnpj":"11222333000181","vrcompra":"10.5"})");
    EXPECT_TRUE(rec.cabecalho("Authorization").starts_with("Basic "));
    // The module is reached through a global pointer, so it is checked before the lines below use
    // it.
    ASSERT_NE(dmintegracao, nullptr);
    // The request went out with Basic credentials, yet no user name is left in the module after
    // it.
    EXPECT_TRUE(dmintegracao->tusername.isEmpty());
    // A reference to the module's own table: the later calls refill the same object, so the counts
    // below always show the latest one.
    Dataset &linha = *dmintegracao->datas1;
    // With an empty root the reply object itself becomes the row, its keys nome and uf being the
    // columns.
    ASSERT_EQ(linha.recordCount(), 1);
    EXPECT_EQ(s(linha.fieldByName("uf").asString()), "DF");

    // An unknown method is the request's GET, with the body; the root picks the rows.
    chamarota(srv.url("/empresa"), corpo(), "zulpa", "tk", "consultar", "detalhe");
    // Here an unknown method falls back to GET, unlike chamarotadados, where it becomes POST.
    EXPECT_EQ(srv.recebidas().back().metodo, "GET");
    EXPECT_EQ(srv.recebidas().back().cabecalho("token"), "tk");
    // A Content-Length header shows that this GET does carry the body.
    EXPECT_NE(srv.recebidas().back().cabecalho("Content-Length"), "");
    EXPECT_EQ(linha.recordCount(), 2);

    // A server error is a failed request: said and logged.
    const QString falha = chamarota(srv.url("/500"), corpo(), "CNPJ", {}, "post", {});
    // The platform is given as CNPJ and named in lower case in the message. The lines are parted
    // by a plain line feed here, not by the carriage return and line feed of chamarotadados.
    EXPECT_TRUE(falha.startsWith(
        "(unitintegra) Erro na requisição do cnpj - Código do erro HTTP: 500\nErro: "))
        << s(falha);
    EXPECT_TRUE(logerros(inst).contains("(unitintegra) Erro na requisição do cnpj"));
    // The two rows of the reply before are gone, so a failed request cannot be read as if it had
    // brought them.
    EXPECT_EQ(linha.recordCount(), 0);
}

TEST(UnitIntegra, StatusAndMessageAreCutOutOfTheReplyText)
{
    struct Caso
    {
        const char *resposta;
        const char *codmensagem;
        const char *mensagem;
        bool sucesso;
    };
    // The values are cut out of the text and not parsed, which the escaped quotes show: the quotes
    // are dropped and the backslashes stay, giving \X\. The two keys are found in either order,
    // and a reply that is an array or plain error text yields two empty values.
    const Caso casos[] = {
        {R"({"codmensagem":2,"mensagem":"Lançamento efetuado","detalhe":{"id":77}})", "2",
         "Lançamento efetuado", true},
        // the text "2" keeps its quotes: not a success
        {R"({"codmensagem":"2","mensagem":"ok","detalhe":{}})", "\"2\"", "ok", false},
        // keys that close their object: nothing of the braces after them
        {R"({"codmensagem":3,"mensagem":"fim"})", "3", "fim", false},
        {R"({"mensagem":"Maquininha desligada","codmensagem":2})", "2", "Maquininha desligada",
         true},
        {R"({"mensagem":"Cupom \"X\" vencido","codmensagem":3,"x":1})", "3", "Cupom \\X\\ vencido",
         false},
        {"Erro na requisição do zulpa, sua internet pode estar instável", "", "", false},
        {R"([{"codmensagem":2,"mensagem":"ok"}])", "", "", false},
    };
    for (const Caso &c : casos) {
        // as the routes hand the reply over (indented) and as a peer writes it (on one line)
        for (const QString &resposta :
             {formatajson(QString::fromUtf8(c.resposta)), QString::fromUtf8(c.resposta)}) {
            SCOPED_TRACE(s(resposta));
            // Both spellings have to give the same result, so the cutting may not depend on the
            // blanks or line breaks around a value.
            const RetornoPlataforma r = leretornoplataforma(resposta);
            EXPECT_EQ(s(r.codmensagem), c.codmensagem);
            EXPECT_EQ(s(r.mensagem), c.mensagem);
            // Success needs the code to be exactly 2 without quotes; 3, a quoted "2" and an empty
            // code are all failures, whatever the message says.
            EXPECT_EQ(r.sucesso(), c.sucesso);
        }
    }
}
