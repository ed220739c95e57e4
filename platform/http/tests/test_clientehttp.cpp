#include "clientehttp.h"
#include "testsupport/prazoteste.h"
#include "testsupport/servidorhttp.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <arpa/inet.h>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

RequisicaoHttp requisicao(const QString &metodo, const QString &url)
{
    RequisicaoHttp r;
    r.metodo = metodo;
    r.url = url;
    r.tempoConexaoMs = 5000;
    r.tempoLeituraMs = 5000;
    return r;
}

QByteArray le(const QString &arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<sem arquivo>");
}

void escreve(const QString &arquivo, const QByteArray &conteudo)
{
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(conteudo);
}

} // namespace

TEST(ClienteHttp, SendsEachMethodWithHeadersBodyAndBasicAuth)
{
    ServidorHttp srv;
    for (const char *m : {"GET", "POST", "PUT", "DELETE"})
        srv.responde(m, "/eco", [](const httplib::Request &req, httplib::Response &res) {
            res.set_header("X-Metodo", req.method);
            res.set_content(req.method + ":" + req.body, "text/plain");
        });

    struct Caso
    {
        const char *metodo;
        QByteArray corpo;
    };
    const Caso casos[] = {
        {"get", ""}, {"POST", R"({"a":1})"}, {"PUT", "ç€"}, {"DELETE", ""}, {"POST", ""}};
    for (const Caso &c : casos) {
        RequisicaoHttp r = requisicao(c.metodo, srv.url("/eco"));
        r.corpo = c.corpo;
        r.tipoConteudo = "application/json";
        r.cabecalhos = {{"Accept", "application/json"}, {"X-Loja", "7"}};
        r.usuario = "morzantrafego";
        r.senha = "S3nh@";
        const RespostaHttp resp = executahttp(r);
        const QByteArray metodo = QByteArray(c.metodo).toUpper();
        ASSERT_TRUE(resp.ok()) << resp.erro.toStdString();
        EXPECT_EQ(resp.status, 200);
        EXPECT_EQ(resp.corpo, metodo + ":" + c.corpo);
        EXPECT_EQ(resp.cabecalho("x-metodo"), metodo);

        const auto recebida = srv.recebidas().back();
        EXPECT_EQ(recebida.metodo, metodo.toStdString());
        EXPECT_EQ(recebida.cabecalho("X-Loja"), "7");
        EXPECT_EQ(recebida.cabecalho("Authorization"),
                  "Basic " + QByteArray("morzantrafego:S3nh@").toBase64().toStdString());
        if (!c.corpo.isEmpty()) {
            EXPECT_EQ(recebida.cabecalho("Content-Type"), "application/json");
        }
    }
    EXPECT_EQ(srv.recebidas().size(), std::size(casos));

    // Without a user nothing is sent in the clear.
    executahttp(requisicao("GET", srv.url("/eco")));
    EXPECT_EQ(srv.recebidas().back().cabecalho("Authorization"), "");
}

// A platform whose key the store left empty still finds its header, empty. The test server of
// the other cases drops such a header while it reads the request: a bare socket reads it here.
TEST(ClienteHttp, AHeaderWithoutAValueStillGoes)
{
    const int escuta = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(escuta, 0);
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(escuta, reinterpret_cast<sockaddr *>(&endereco), sizeof endereco), 0);
    ASSERT_EQ(::listen(escuta, 1), 0);
    socklen_t tamanho = sizeof endereco;
    ::getsockname(escuta, reinterpret_cast<sockaddr *>(&endereco), &tamanho);
    std::string pedido;
    std::thread servidor([&] {
        const int c = ::accept(escuta, nullptr, nullptr);
        if (c < 0) return;
        char bloco[4096];
        while (pedido.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::read(c, bloco, sizeof bloco);
            if (n <= 0) break;
            pedido.append(bloco, size_t(n));
        }
        const char resposta[] = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        (void)::write(c, resposta, sizeof resposta - 1);
        ::close(c);
    });
    RequisicaoHttp r = requisicao(
        "GET", QStringLiteral("http://127.0.0.1:%1/status").arg(ntohs(endereco.sin_port)));
    r.cabecalhos = {{"token", ""}, {"X-Loja", "7"}};
    const RespostaHttp resp = executahttp(r);
    servidor.join();
    ::close(escuta);
    EXPECT_TRUE(resp.ok()) << resp.erro.toStdString();
    EXPECT_NE(pedido.find("\r\ntoken:"), std::string::npos) << pedido;
    EXPECT_NE(pedido.find("\r\nX-Loja: 7\r\n"), std::string::npos) << pedido;
}

TEST(ClienteHttp, ErrorStatusesAndOddBodiesAreRepliesNotFailures)
{
    ServidorHttp srv;
    srv.responde("GET", "/falha", 500, "<html>Internal Server Error</html>", "text/html");
    srv.responde("POST", "/recusa", 401, "não autorizado", "text/plain");
    srv.responde("GET", "/vazio", 204, "", "text/plain");

    RespostaHttp r = executahttp(requisicao("GET", srv.url("/falha")));
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.corpo, "<html>Internal Server Error</html>");
    EXPECT_EQ(r.cabecalho("content-type"), "text/html");

    r = executahttp(requisicao("POST", srv.url("/recusa")));
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.status, 401);
    EXPECT_EQ(QString::fromUtf8(r.corpo), "não autorizado");

    r = executahttp(requisicao("GET", srv.url("/nada")));
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.status, 404);

    r = executahttp(requisicao("GET", srv.url("/vazio")));
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.status, 204);
    EXPECT_TRUE(r.corpo.isEmpty());

    r = executahttp(requisicao("HEAD", srv.url("/falha")));
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.status, 500);
    EXPECT_TRUE(r.corpo.isEmpty());
}

TEST(ClienteHttp, SlowReplyPastTheReadTimeOutFails)
{
    ServidorHttp srv;
    srv.responde("GET", "/lento", [&](const httplib::Request &, httplib::Response &res) {
        srv.espera(60000);
        res.set_content("tarde demais", "text/plain");
    });
    srv.responde("GET", "/demora", [&](const httplib::Request &, httplib::Response &res) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        res.set_content("a tempo", "text/plain");
    });

    RequisicaoHttp r = requisicao("GET", srv.url("/lento"));
    r.tempoLeituraMs = 400;
    QElapsedTimer relogio;
    relogio.start();
    const RespostaHttp resp = executahttp(r);
    EXPECT_FALSE(resp.ok());
    EXPECT_TRUE(resp.erro.startsWith("Tempo de espera da resposta esgotado"))
        << resp.erro.toStdString();
    EXPECT_LT(relogio.elapsed(), comfolga(4000));
    EXPECT_TRUE(resp.corpo.isEmpty());

    // A reply slower than nothing but within the time-out arrives.
    r = requisicao("GET", srv.url("/demora"));
    r.tempoLeituraMs = 3000;
    const RespostaHttp aTempo = executahttp(r);
    ASSERT_TRUE(aTempo.ok()) << aTempo.erro.toStdString();
    EXPECT_EQ(aTempo.corpo, "a tempo");
}

// A peer sending a byte now and then never lets the read time-out run out; the call still
// ends at its deadline for the whole exchange, long before the peer is done.
TEST(ClienteHttp, APeerTricklingBytesCannotHoldTheCallPastItsDeadline)
{
    ServidorHttp srv;
    std::atomic<int> enviados{0};
    const int pedacos = 600;
    srv.responde("GET", "/gotas", [&](const httplib::Request &, httplib::Response &res) {
        res.set_chunked_content_provider("text/plain", [&](size_t, httplib::DataSink &sink) {
            if (enviados >= pedacos) {
                sink.done();
                return true;
            }
            srv.espera(100);
            ++enviados;
            return sink.write("x", 1);
        });
    });
    struct Caso
    {
        int total;
        int leitura;
    };
    // the deadline given, and the one made of the two time-outs
    for (const Caso c : {Caso{1500, 1000}, Caso{0, 800}}) {
        SCOPED_TRACE(c.total);
        enviados = 0;
        RequisicaoHttp r = requisicao("GET", srv.url("/gotas"));
        r.tempoConexaoMs = 1000;
        r.tempoLeituraMs = c.leitura;
        r.tempoTotalMs = c.total;
        const RespostaHttp resp = executahttp(r);
        EXPECT_FALSE(resp.ok());
        EXPECT_TRUE(resp.erro.startsWith("Tempo de espera da resposta esgotado"))
            << resp.erro.toStdString();
        EXPECT_LT(enviados.load(), pedacos);
    }
}

TEST(ClienteHttp, TheStopFlagEndsATransferInFlightAndKeepsANewOneFromStarting)
{
    ServidorHttp srv;
    srv.responde("POST", "/parado", [&](const httplib::Request &, httplib::Response &res) {
        srv.espera(30000);
        res.set_content("{}", "application/json");
    });
    std::atomic<bool> parar{false};
    RequisicaoHttp r = requisicao("POST", srv.url("/parado"));
    r.tempoLeituraMs = 30000;
    r.interrompe = &parar;
    std::thread quem([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        parar = true;
    });
    QElapsedTimer relogio;
    relogio.start();
    const RespostaHttp resp = executahttp(r);
    quem.join();
    EXPECT_EQ(resp.erro, "Transferência interrompida");
    EXPECT_LT(relogio.elapsed(), comfolga(2500));
    EXPECT_EQ(srv.recebidas().size(), 1u);

    // Already set: nothing is contacted.
    EXPECT_EQ(executahttp(r).erro, "Transferência interrompida");
    EXPECT_EQ(srv.recebidas().size(), 1u);
}

// The published example of the object store's signature (a GET of examplebucket/test.txt with
// a range, on 24 May 2013, us-east-1): the same request sent under that host name carries the
// published signature, so the signing is the store's own and not an approximation.
TEST(ClienteHttp, AwsSignatureMatchesThePublishedExample)
{
    ServidorHttp srv;
    srv.responde("GET", "/test.txt", 206, "0123456789", "text/plain");
    RequisicaoHttp r = requisicao("GET", srv.url("/test.txt"));
    r.assinaturaAws = "aws:amz:us-east-1:s3";
    r.usuario = "AKIAIOSFODNN7EXAMPLE";
    r.senha = "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY";
    r.cabecalhos = {
        {"Host", "examplebucket.s3.amazonaws.com"},
        {"Range", "bytes=0-9"},
        {"x-amz-date", "20130524T000000Z"},
        {"x-amz-content-sha256",
         QCryptographicHash::hash({}, QCryptographicHash::Sha256).toHex()},
    };
    const RespostaHttp resp = executahttp(r);
    ASSERT_TRUE(resp.ok()) << resp.erro.toStdString();
    ASSERT_EQ(srv.recebidas().size(), 1u);
    const auto recebida = srv.recebidas().front();
    EXPECT_EQ(recebida.cabecalho("Authorization"),
              "AWS4-HMAC-SHA256 Credential=AKIAIOSFODNN7EXAMPLE/20130524/us-east-1/s3/"
              "aws4_request, SignedHeaders=host;range;x-amz-content-sha256;x-amz-date, "
              "Signature=f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41");
    EXPECT_EQ(recebida.cabecalho("Host"), "examplebucket.s3.amazonaws.com");
}

TEST(ClienteHttp, RefusedBadAndForeignAddressesFailWithAText)
{
    RespostaHttp r = executahttp(requisicao(
        "GET", QStringLiteral("http://127.0.0.1:%1/x").arg(ServidorHttp::portaFechada())));
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.erro.startsWith("Não foi possível conectar ao servidor: "))
        << r.erro.toStdString();
    EXPECT_EQ(r.status, 0);

    r = executahttp(requisicao("GET", ""));
    EXPECT_EQ(r.erro, "Endereço do serviço não configurado");

    // Only web addresses: a stored address must never read local files.
    r = executahttp(requisicao("GET", "file:///etc/hostname"));
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.corpo.isEmpty());
    EXPECT_TRUE(r.erro.startsWith("Endereço inválido")) << r.erro.toStdString();
}

TEST(ClienteHttp, FollowsRedirects)
{
    ServidorHttp srv;
    srv.responde("GET", "/antigo", [](const httplib::Request &, httplib::Response &res) {
        res.set_redirect("/novo");
    });
    srv.responde("GET", "/novo", 200, "chegou", "text/plain");
    const RespostaHttp r = executahttp(requisicao("GET", srv.url("/antigo")));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.corpo, "chegou");
}

// A request that carries anything of the store's (a token, an API key, an authorisation, a
// cookie, basic credentials, a body) is not redirected to another host, nor from https to
// plain http: the exchange fails naming where the redirect led, the other host receives
// nothing, and its answer is never taken. Within the address configured, the redirect is
// followed with everything the request carries.
TEST(ClienteHttp, ARequestCarryingSecretsIsNeverRedirectedToAnotherHostNorToPlainHttp)
{
    ServidorHttp servico({.tls = true});
    ServidorHttp outro; // another host: another port of the loopback, plain http
    for (const char *m : {"GET", "POST"})
        outro.responde(m, "/leva", 200, R"({"access_token":"do outro"})");
    const QString paraoutro = outro.url("/leva");
    const QString outronome = QStringLiteral("https://localhost:%1/leva").arg(servico.porta());
    const QString emclaro = QStringLiteral("http://127.0.0.1:%1/leva").arg(servico.porta());
    const std::pair<const char *, QString> destinos[] = {
        {"/paraoutro", paraoutro}, {"/outronome", outronome}, {"/emclaro", emclaro}};
    for (const auto &[caminho, destino] : destinos)
        for (const char *m : {"GET", "POST"})
            servico.responde(m, caminho,
                             [destino = destino](const httplib::Request &, httplib::Response &res) {
                                 res.status = 307;
                                 res.set_header("Location", destino.toStdString());
                             });
    const struct
    {
        const char *nome;
        std::function<void(RequisicaoHttp &)> leva;
    } segredos[] = {
        {"token", [](RequisicaoHttp &r) { r.cabecalhos << qMakePair("token", "T0KEN"); }},
        {"X-API-KEY", [](RequisicaoHttp &r) { r.cabecalhos << qMakePair("X-API-KEY", "K3Y"); }},
        {"Authorization",
         [](RequisicaoHttp &r) { r.cabecalhos << qMakePair("Authorization", "Bearer T0KEN"); }},
        {"Cookie", [](RequisicaoHttp &r) { r.cabecalhos << qMakePair("Cookie", "sessao=1"); }},
        {"client_id and secret",
         [](RequisicaoHttp &r) {
             r.usuario = QStringLiteral("client-id");
             r.senha = QStringLiteral("s3cret");
         }},
        {"a body",
         [](RequisicaoHttp &r) {
             r.metodo = QStringLiteral("POST");
             r.corpo = "grant_type=client_credentials";
         }},
    };
    for (const auto &[caminho, destino] : destinos)
        for (const auto &s : segredos) {
            SCOPED_TRACE(std::string(caminho) + " with " + s.nome);
            RequisicaoHttp r = requisicao("GET", servico.url(QString::fromLatin1(caminho)));
            r.autoridades = servico.autoridade();
            s.leva(r);
            const size_t antes = servico.recebidas().size();
            const RespostaHttp resp = executahttp(r);
            EXPECT_FALSE(resp.ok());
            EXPECT_TRUE(resp.erro.startsWith(
                "Redirecionamento recusado: o servidor mandou a requisição para " +
                QUrl(destino).adjusted(QUrl::RemovePath).toString() + ","))
                << resp.erro.toStdString();
            EXPECT_FALSE(resp.corpo.contains("do outro"));
            EXPECT_EQ(servico.recebidas().size(), antes + 1);
        }
    EXPECT_TRUE(outro.recebidas().empty());

    // within the address configured, everything goes on
    servico.responde("POST", "/velho", [](const httplib::Request &, httplib::Response &res) {
        res.status = 308;
        res.set_header("Location", "/novo");
    });
    servico.responde("POST", "/novo", [](const httplib::Request &req, httplib::Response &res) {
        res.set_content(req.get_header_value("X-API-KEY") + "|" + req.body, "text/plain");
    });
    RequisicaoHttp r = requisicao("POST", servico.url("/velho"));
    r.autoridades = servico.autoridade();
    r.cabecalhos << qMakePair(QByteArray("X-API-KEY"), QByteArray("K3Y"));
    r.corpo = "dados";
    const RespostaHttp resp = executahttp(r);
    ASSERT_TRUE(resp.ok()) << resp.erro.toStdString();
    EXPECT_EQ(resp.corpo, "K3Y|dados");
}

// Credentials go to a service across the network by https only: a plain http address that is
// not this machine's own is refused before anything is sent, naming it; the loopback's is
// taken (a local service crosses no network).
TEST(ClienteHttp, CredentialsNeverCrossTheNetworkOverPlainHttp)
{
    const QString longe = QStringLiteral("http://192.0.2.1:8080/x");
    struct Caso
    {
        const char *nome;
        std::function<void(RequisicaoHttp &)> leva;
    };
    const Caso casos[] = {
        {"a token header", [](RequisicaoHttp &r) { r.cabecalhos.push_back({"token", "abc"}); }},
        {"an API key", [](RequisicaoHttp &r) { r.cabecalhos.push_back({"X-API-KEY", "k"}); }},
        {"basic credentials",
         [](RequisicaoHttp &r) {
             r.usuario = "u";
             r.senha = "s";
         }},
        {"credentials in the address",
         [](RequisicaoHttp &r) { r.url = QStringLiteral("HTTP://u:s@192.0.2.1:8080/x"); }},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        RequisicaoHttp r = requisicao("POST", longe);
        c.leva(r);
        const RespostaHttp resp = executahttp(r);
        EXPECT_FALSE(resp.ok());
        EXPECT_TRUE(resp.semconexao);
        EXPECT_EQ(resp.erro, "Requisição recusada: o endereço http://192.0.2.1:8080 não usa https "
                             "e a requisição leva credenciais");
    }
    // an address without its scheme goes as http, and so is judged
    RequisicaoHttp semesquema = requisicao("POST", QStringLiteral("192.0.2.1:8080/x"));
    semesquema.cabecalhos.push_back({"token", "abc"});
    EXPECT_EQ(executahttp(semesquema).erro,
              "Requisição recusada: o endereço http://192.0.2.1:8080 não usa https e a "
              "requisição leva credenciais");
    RequisicaoHttp naendereco = requisicao("GET", QStringLiteral("u:s@192.0.2.1:8080/x"));
    EXPECT_EQ(executahttp(naendereco).erro,
              "Requisição recusada: o endereço http://192.0.2.1:8080 não usa https e a "
              "requisição leva credenciais");

    ServidorHttp local;
    local.responde("POST", "/x", 200, "ok", "text/plain");
    RequisicaoHttp r = requisicao("POST", local.url("/x"));
    r.cabecalhos.push_back({"token", "abc"});
    EXPECT_EQ(executahttp(r).corpo, "ok");
    r.url = QStringLiteral("localhost:%1/x").arg(local.porta());
    EXPECT_EQ(executahttp(r).corpo, "ok");
}

// A request that carries nothing of the store's, a file's download, follows a redirect to
// another host.
TEST(ClienteHttp, ADownloadCarryingNothingOfTheStoresFollowsARedirectToAnotherHost)
{
    ServidorHttp servico, outro;
    outro.responde("GET", "/arquivo", 200, "conteudo", "application/octet-stream");
    const std::string destino = outro.url("/arquivo").toStdString();
    servico.responde("GET", "/arquivo", [destino](const httplib::Request &, httplib::Response &res) {
        res.set_redirect(destino);
    });
    QTemporaryDir dir;
    RequisicaoHttp r = requisicao("GET", servico.url("/arquivo"));
    r.cabecalhos << qMakePair(QByteArray("User-Agent"), QByteArray("balcora"));
    r.arquivoDestino = dir.filePath("baixado");
    const RespostaHttp resp = executahttp(r);
    ASSERT_TRUE(resp.ok()) << resp.erro.toStdString();
    EXPECT_EQ(le(dir.filePath("baixado")), "conteudo");
}

// A failure says whether the peer can have read any of the request: only a connection that
// never opened can tell it did not, never one that opened, even when the exchange went on to an
// address that could not be reached.
TEST(ClienteHttp, OnlyAConnectionNeverOpenedIsToldToHaveReachedNothing)
{
    ServidorHttp srv;
    const QString fechada =
        QStringLiteral("http://127.0.0.1:%1/x").arg(ServidorHttp::portaFechada());
    srv.responde("POST", "/muda", [&](const httplib::Request &, httplib::Response &res) {
        res.status = 307;
        res.set_header("Location", fechada.toStdString());
    });
    srv.responde("POST", "/lento", [&](const httplib::Request &, httplib::Response &res) {
        srv.espera(60000);
        res.set_content("tarde demais", "text/plain");
    });
    struct Caso
    {
        const char *nome;
        QString url;
        bool semconexao;
    };
    const Caso casos[] = {
        {"a refused connection", fechada, true},
        {"no address", QString(), true},
        {"a redirect to an address that refuses it", srv.url("/muda"), false},
        {"a reply that never came", srv.url("/lento"), false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        RequisicaoHttp r = requisicao("POST", c.url);
        r.corpo = "{}";
        r.tempoLeituraMs = 300;
        const RespostaHttp resp = executahttp(r);
        EXPECT_FALSE(resp.ok());
        EXPECT_EQ(resp.semconexao, c.semconexao) << resp.erro.toStdString();
    }
}

TEST(ClienteHttp, DownloadReplacesTheFileOnlyWhenComplete)
{
    ServidorHttp srv;
    QByteArray grande(300000, 'x');
    for (int i = 0; i < grande.size(); i += 97)
        grande[i] = char('a' + i % 26);
    srv.responde("GET", "/trafego", 200, grande, "application/octet-stream");
    srv.responde("GET", "/sumiu", 404, "não existe", "text/plain");
    srv.responde("GET", "/lento", [&](const httplib::Request &, httplib::Response &res) {
        srv.espera(60000);
        res.set_content("x", "text/plain");
    });
    QTemporaryDir dir;
    const QString destino = dir.filePath("trafego.exe");

    RequisicaoHttp r = requisicao("GET", srv.url("/trafego"));
    r.arquivoDestino = destino;
    RespostaHttp resp = executahttp(r);
    ASSERT_TRUE(resp.ok()) << resp.erro.toStdString();
    EXPECT_EQ(le(destino), grande);
    EXPECT_TRUE(resp.corpo.isEmpty());

    struct Caso
    {
        QString url;
        int leituraMs;
        const char *erro;
    };
    const Caso falhas[] = {
        {srv.url("/sumiu"), 5000, "O servidor respondeu com o código 404"},
        {srv.url("/lento"), 300, "Tempo de espera"},
        {QStringLiteral("http://127.0.0.1:%1/").arg(ServidorHttp::portaFechada()), 5000,
         "Não foi possível"},
    };
    for (const Caso &c : falhas) {
        escreve(destino, "versão anterior");
        r = requisicao("GET", c.url);
        r.tempoLeituraMs = c.leituraMs;
        r.arquivoDestino = destino;
        resp = executahttp(r);
        EXPECT_TRUE(resp.erro.startsWith(c.erro)) << resp.erro.toStdString();
        EXPECT_EQ(le(destino), "versão anterior");
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"trafego.exe"});

    r = requisicao("GET", srv.url("/trafego"));
    r.arquivoDestino = dir.filePath("pasta-que-nao-existe/trafego.exe");
    resp = executahttp(r);
    EXPECT_TRUE(resp.erro.startsWith("Falha ao criar o arquivo")) << resp.erro.toStdString();
}

TEST(ClienteHttp, TlsChecksTheServerCertificate)
{
    ServidorHttp srv({.tls = true});
    srv.responde("GET", "/seguro", 200, "ok", "text/plain");

    RequisicaoHttp r = requisicao("GET", srv.url("/seguro"));
    RespostaHttp resp = executahttp(r);
    EXPECT_FALSE(resp.ok());
    EXPECT_TRUE(resp.erro.startsWith("Falha na conexão segura")) << resp.erro.toStdString();
    EXPECT_TRUE(srv.recebidas().empty());

    r.autoridades = srv.autoridade();
    resp = executahttp(r);
    ASSERT_TRUE(resp.ok()) << resp.erro.toStdString();
    EXPECT_EQ(resp.corpo, "ok");
}

TEST(ClienteHttp, ClientCertificateInPemOrPkcs12)
{
    ServidorHttp srv({.tls = true, .exigeCertificadoCliente = true});
    srv.responde("POST", "/nfce", 200, "<retorno/>", "application/xml");

    RequisicaoHttp base = requisicao("POST", srv.url("/nfce"));
    base.autoridades = srv.autoridade();
    base.corpo = "<envio/>";

    EXPECT_FALSE(executahttp(base).ok());

    RequisicaoHttp pem = base;
    pem.certificadoCliente = srv.certificadoCliente();
    pem.chaveCliente = srv.chaveCliente();
    RespostaHttp resp = executahttp(pem);
    ASSERT_TRUE(resp.ok()) << resp.erro.toStdString();
    EXPECT_EQ(resp.corpo, "<retorno/>");

    // Certificate and key in one PEM text.
    pem.certificadoCliente = srv.certificadoCliente() + srv.chaveCliente();
    pem.chaveCliente.clear();
    resp = executahttp(pem);
    ASSERT_TRUE(resp.ok()) << resp.erro.toStdString();

    RequisicaoHttp p12 = base;
    p12.certificadoCliente = srv.pkcs12Cliente("1234");
    p12.formatoCertificado = FormatoCertificado::Pkcs12;
    p12.senhaCertificado = "1234";
    resp = executahttp(p12);
    ASSERT_TRUE(resp.ok()) << resp.erro.toStdString();
    EXPECT_EQ(resp.status, 200);

    p12.senhaCertificado = "errada";
    resp = executahttp(p12);
    EXPECT_FALSE(resp.ok());
    EXPECT_EQ(srv.recebidas().size(), 3u);
}
