#include "clientehttp.h"

#include "platform/disco/arquivointeiro.h"

#include <QRegularExpression>
#include <QUrl>
#include <chrono>
#include <curl/curl.h>
#include <exception>
#include <memory>
#include <mutex>

QByteArray cabecalho(const CabecalhosHttp &cabecalhos, const QByteArray &nome)
{
    for (const auto &[chave, valor] : cabecalhos)
        if (chave.compare(nome, Qt::CaseInsensitive) == 0) return valor;
    return {};
}

QByteArray RespostaHttp::cabecalho(const QByteArray &nome) const
{
    return ::cabecalho(cabecalhos, nome);
}

namespace {

using Relogio = std::chrono::steady_clock;

struct LiberaCurl
{
    void operator()(CURL *c) const { curl_easy_cleanup(c); }
};
struct LiberaLista
{
    void operator()(curl_slist *l) const { curl_slist_free_all(l); }
};
using Curl = std::unique_ptr<CURL, LiberaCurl>;
using Lista = std::unique_ptr<curl_slist, LiberaLista>;

void iniciacurl()
{
    static std::once_flag feito;
    std::call_once(feito, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What the callbacks of one transfer share.
struct Transferencia
{
    CURL *curl = nullptr;
    RespostaHttp *resposta = nullptr;
    GravacaoArquivo *arquivo = nullptr;
    int tempoLeituraMs = 0;
    Relogio::time_point prazo;
    const std::atomic<bool> *interrompe = nullptr;
    bool interrompida = false;
    bool conectado = false;
    curl_off_t recebidos = 0;
    curl_off_t enviados = 0;
    Relogio::time_point ultimaAtividade;
    bool leituraEsgotada = false;
    bool prazoEsgotado = false;
    bool falhaArquivo = false;
};

size_t recebe(char *dados, size_t tamanho, size_t n, void *contexto)
{
    auto *t = static_cast<Transferencia *>(contexto);
    const size_t total = tamanho * n;
    if (!t->arquivo) {
        t->resposta->corpo.append(dados, qsizetype(total));
        return total;
    }
    // Only a success reply is worth keeping as the file; anything else is read and dropped.
    long status = 0;
    curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status >= 300) return total;
    if (!t->arquivo->escreve(dados, qint64(total))) {
        t->falhaArquivo = true;
        return 0;
    }
    return total;
}

size_t recebecabecalho(char *dados, size_t tamanho, size_t n, void *contexto)
{
    auto *t = static_cast<Transferencia *>(contexto);
    const size_t total = tamanho * n;
    const QByteArray linha = QByteArray(dados, qsizetype(total)).trimmed();
    // A new status line starts the headers of the next reply (after a redirect or a 100).
    if (linha.startsWith("HTTP/")) {
        t->resposta->cabecalhos.clear();
        return total;
    }
    const qsizetype doispontos = linha.indexOf(':');
    if (doispontos > 0)
        t->resposta->cabecalhos.append(
            {linha.left(doispontos).trimmed(), linha.mid(doispontos + 1).trimmed()});
    return total;
}

// The read time-out counts from the moment the connection is open: a connection that takes
// long to open is the connection time-out's business.
int progresso(void *contexto, curl_off_t, curl_off_t recebidos, curl_off_t, curl_off_t enviados)
{
    auto *t = static_cast<Transferencia *>(contexto);
    if (t->interrompe && t->interrompe->load()) {
        t->interrompida = true;
        return 1;
    }
    const auto agora = Relogio::now();
    if (agora > t->prazo) {
        t->prazoEsgotado = true;
        return 1;
    }
    if (!t->conectado) {
        curl_off_t conexao = 0;
        curl_easy_getinfo(t->curl, CURLINFO_CONNECT_TIME_T, &conexao);
        if (conexao <= 0) return 0;
        t->conectado = true;
        t->ultimaAtividade = agora;
    }
    if (recebidos != t->recebidos || enviados != t->enviados) {
        t->recebidos = recebidos;
        t->enviados = enviados;
        t->ultimaAtividade = agora;
        return 0;
    }
    if (t->tempoLeituraMs > 0 &&
        agora - t->ultimaAtividade > std::chrono::milliseconds(t->tempoLeituraMs)) {
        t->leituraEsgotada = true;
        return 1;
    }
    return 0;
}

QString descricao(CURLcode codigo)
{
    switch (codigo) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return QStringLiteral("Endereço inválido");
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return QStringLiteral("Servidor não encontrado");
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("Não foi possível conectar ao servidor");
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("Tempo de conexão esgotado");
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
        return QStringLiteral("Falha na conexão segura");
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        return QStringLiteral("A conexão com o servidor foi interrompida");
    default:
        return QStringLiteral("Falha na comunicação com o servidor");
    }
}

struct Blob
{
    curl_blob blob{};
    explicit Blob(const QByteArray &dados)
    {
        blob.data = const_cast<char *>(dados.constData());
        blob.len = size_t(dados.size());
        blob.flags = CURL_BLOB_COPY;
    }
};

void configuratls(CURL *c, const RequisicaoHttp &r)
{
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!r.autoridades.isEmpty()) {
        Blob b(r.autoridades);
        curl_easy_setopt(c, CURLOPT_CAINFO_BLOB, &b.blob);
    }
    if (r.certificadoCliente.isEmpty()) return;
    Blob certificado(r.certificadoCliente);
    curl_easy_setopt(c, CURLOPT_SSLCERT_BLOB, &certificado.blob);
    curl_easy_setopt(c, CURLOPT_SSLCERTTYPE,
                     r.formatoCertificado == FormatoCertificado::Pkcs12 ? "P12" : "PEM");
    if (r.formatoCertificado == FormatoCertificado::Pem) {
        // A PEM text that carries its own key is also its key.
        Blob chave(r.chaveCliente.isEmpty() ? r.certificadoCliente : r.chaveCliente);
        curl_easy_setopt(c, CURLOPT_SSLKEY_BLOB, &chave.blob);
        curl_easy_setopt(c, CURLOPT_SSLKEYTYPE, "PEM");
    }
    if (!r.senhaCertificado.isEmpty())
        curl_easy_setopt(c, CURLOPT_KEYPASSWD, r.senhaCertificado.toUtf8().constData());
}

void configurametodo(CURL *c, const RequisicaoHttp &r, const QByteArray &metodo)
{
    const bool levaCorpo = !r.corpo.isEmpty() || metodo == "POST" || metodo == "PUT";
    if (metodo == "HEAD") {
        curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
        return;
    }
    if (levaCorpo) {
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(r.corpo.size()));
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, r.corpo.constData());
    }
    if (metodo != "POST" && (levaCorpo || metodo != "GET"))
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, metodo.constData());
}

// One request of an exchange, to r.url, within the exchange's deadline `prazo` (`total` ms
// from its start): a redirect comes back as the reply it is. The reply body goes to
// `arquivo` when there is one (a success reply's only).
RespostaHttp
passo(const RequisicaoHttp &r, GravacaoArquivo *arquivo, Relogio::time_point prazo, int total)
{
    RespostaHttp resposta;
    iniciacurl();
    Curl curl(curl_easy_init());
    if (!curl) {
        resposta.erro = QStringLiteral("Falha ao iniciar o cliente HTTP");
        resposta.semconexao = true;
        return resposta;
    }
    CURL *c = curl.get();
    char mensagemcurl[CURL_ERROR_SIZE] = {};
    const QByteArray url = r.url.trimmed().toUtf8();
    const QByteArray metodo = r.metodo.trimmed().toUpper().toUtf8();
    const QByteArray usuario = r.usuario.toUtf8();
    const QByteArray senha = r.senha.toUtf8();

    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, mensagemcurl);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // redirects are the exchange's to follow, or to refuse (executa)
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
    // The machine's own services are never reached through a proxy.
    curl_easy_setopt(c, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(qMax(1, r.tempoConexaoMs)));
    configurametodo(c, r, metodo);
    configuratls(c, r);

    const bool assinada = !r.assinaturaAws.isEmpty();
    if (assinada) {
        curl_easy_setopt(c, CURLOPT_AWS_SIGV4, r.assinaturaAws.constData());
        curl_easy_setopt(c, CURLOPT_USERNAME, usuario.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, senha.constData());
    } else if (!usuario.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
        curl_easy_setopt(c, CURLOPT_USERNAME, usuario.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, senha.constData());
    }

    curl_slist *cabecalhos = nullptr;
    // A till's requests are small; waiting for "100 Continue" only adds a round trip. A signed
    // request leaves it be: the signature would cover the empty header, which is never sent.
    if (!assinada) cabecalhos = curl_slist_append(cabecalhos, "Expect:");
    if (!r.tipoConteudo.isEmpty())
        cabecalhos = curl_slist_append(cabecalhos, ("Content-Type: " + r.tipoConteudo).constData());
    // "Name:" alone would make curl drop the header; "Name;" sends it with an empty value, as
    // a platform whose key the store has not filled in still expects to find it
    for (const auto &[nome, valor] : r.cabecalhos)
        cabecalhos = curl_slist_append(
            cabecalhos, (valor.isEmpty() ? nome + ";" : nome + ": " + valor).constData());
    Lista lista(cabecalhos);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, lista.get());

    Transferencia t;
    t.curl = c;
    t.resposta = &resposta;
    t.arquivo = arquivo;
    t.tempoLeituraMs = r.tempoLeituraMs;
    t.interrompe = r.interrompe;
    t.ultimaAtividade = Relogio::now();
    t.prazo = prazo;
    // The progress check runs about once a second; the library's own limit backs it up.
    const auto resta =
        std::chrono::duration_cast<std::chrono::milliseconds>(prazo - t.ultimaAtividade).count();
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(qMax<qint64>(1, resta)) + 1000L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, recebe);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, recebecabecalho);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, progresso);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);

    const CURLcode codigo = curl_easy_perform(c);
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    resposta.status = int(status);

    if (codigo != CURLE_OK) {
        // Opened or not: a connection that opened may have carried the request, whatever
        // ended the exchange after it (the request size counts what was sent).
        curl_off_t conexao = 0;
        curl_easy_getinfo(c, CURLINFO_CONNECT_TIME_T, &conexao);
        long pedido = 0;
        curl_easy_getinfo(c, CURLINFO_REQUEST_SIZE, &pedido);
        resposta.semconexao =
            !t.conectado && pedido <= 0 &&
            (codigo == CURLE_COULDNT_RESOLVE_HOST || codigo == CURLE_COULDNT_RESOLVE_PROXY ||
             codigo == CURLE_COULDNT_CONNECT || conexao <= 0);
        if (t.interrompida)
            resposta.erro = QStringLiteral("Transferência interrompida");
        else if (t.prazoEsgotado || (codigo == CURLE_OPERATION_TIMEDOUT && t.conectado))
            resposta.erro =
                QStringLiteral("Tempo de espera da resposta esgotado (%1 ms no total)").arg(total);
        else if (t.leituraEsgotada)
            resposta.erro = QStringLiteral("Tempo de espera da resposta esgotado (%1 ms)")
                                .arg(r.tempoLeituraMs);
        else if (t.falhaArquivo)
            resposta.erro = arquivo->resultado().erro;
        else
            resposta.erro =
                descricao(codigo) + ": " +
                QString::fromUtf8(*mensagemcurl ? mensagemcurl : curl_easy_strerror(codigo));
    }
    return resposta;
}

// Where a request goes, as far as whom it reaches: scheme, host and port.
QString origem(const QUrl &url)
{
    const QString esquema = url.scheme().toLower();
    return esquema + "://" + url.host().toLower() + ":" +
           QString::number(url.port(esquema == QLatin1String("https") ? 443 : 80));
}

// The address as the transfer takes it: one written without its scheme goes as http.
QUrl enderecodopedido(const QString &url)
{
    const QString texto = url.trimmed();
    return QUrl(texto.contains(QLatin1String("://")) ? texto : QStringLiteral("http://") + texto);
}

// Whether a request carries credentials: basic or signed, a client certificate, or a header of
// its own (a token, an API key, a cookie, an authorisation) beyond those that say only what
// the till is and accepts.
bool levacredencial(const RequisicaoHttp &r)
{
    static const QList<QByteArray> comuns = {"user-agent",      "accept",        "accept-language",
                                             "accept-encoding", "accept-charset", "cache-control",
                                             "content-type"};
    if (!r.usuario.isEmpty() || !r.senha.isEmpty() || !r.assinaturaAws.isEmpty() ||
        !r.certificadoCliente.isEmpty() || !enderecodopedido(r.url).userInfo().isEmpty())
        return true;
    for (const auto &c : r.cabecalhos)
        if (!comuns.contains(c.first.trimmed().toLower())) return true;
    return false;
}

// Whether a request carries what only its own peer may read: credentials or a body.
bool levasegredo(const RequisicaoHttp &r)
{
    return levacredencial(r) || !r.corpo.isEmpty();
}

// Whether an address is this machine's own: plain http to it crosses no network.
bool enderecolocal(const QUrl &url)
{
    static const QRegularExpression ipv4local(QStringLiteral(R"(^127(\.\d{1,3}){3}$)"));
    const QString host = url.host().toLower();
    return host == QLatin1String("localhost") || host == QLatin1String("::1") ||
           ipv4local.match(host).hasMatch();
}

RespostaHttp executa(const RequisicaoHttp &pedido)
{
    RespostaHttp resposta;
    if (pedido.url.trimmed().isEmpty()) {
        resposta.erro = QStringLiteral("Endereço do serviço não configurado");
        resposta.semconexao = true;
        return resposta;
    }
    if (pedido.interrompe && pedido.interrompe->load()) {
        resposta.erro = QStringLiteral("Transferência interrompida");
        resposta.semconexao = true;
        return resposta;
    }
    std::unique_ptr<GravacaoArquivo> arquivo;
    if (!pedido.arquivoDestino.isEmpty()) {
        // the caller's folder is there: a download makes none
        OpcoesGravacao opcoes;
        opcoes.criapasta = false;
        arquivo = std::make_unique<GravacaoArquivo>(pedido.arquivoDestino, opcoes);
        if (!arquivo->aberto()) {
            resposta.erro = arquivo->resultado().erro;
            resposta.semconexao = true;
            return resposta;
        }
    }
    const int total = pedido.tempoTotalMs > 0
                          ? pedido.tempoTotalMs
                          : qMax(1, pedido.tempoConexaoMs) + qMax(0, pedido.tempoLeituraMs);
    const auto prazo = Relogio::now() + std::chrono::milliseconds(total);
    // Credentials never cross a network in clear: a service that takes them is reached by https.
    if (const QUrl alvo = enderecodopedido(pedido.url);
        alvo.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 &&
        !enderecolocal(alvo) && levacredencial(pedido)) {
        resposta.erro = QStringLiteral("Requisição recusada: o endereço %1 não usa https e a "
                                       "requisição leva credenciais")
                            .arg(origem(alvo));
        resposta.semconexao = true;
        return resposta;
    }
    // A redirect is followed within the address configured. A request that carries anything
    // of the store's follows no other: its credentials would go to a host the store never
    // named, or in clear over http, and that host's answer would pass for the peer's. One
    // that carries nothing (a file, a picture) may follow it anywhere on the web.
    const QString configurado = origem(enderecodopedido(pedido.url));
    const bool segredo = levasegredo(pedido);
    RequisicaoHttp r = pedido;
    for (int saltos = 0;; ++saltos) {
        resposta = passo(r, arquivo.get(), prazo, total);
        // an earlier request of the exchange reached the peer
        if (saltos > 0) resposta.semconexao = false;
        if (!resposta.ok()) return resposta;
        const int status = resposta.status;
        const QByteArray destino = resposta.cabecalho("Location").trimmed();
        const bool redireciona = status == 301 || status == 302 || status == 303 ||
                                 status == 307 || status == 308;
        if (!redireciona || destino.isEmpty()) break;
        if (saltos == 5) {
            resposta.erro = QStringLiteral("Redirecionamentos demais a partir de %1")
                                .arg(QUrl(pedido.url.trimmed()).adjusted(QUrl::RemoveUserInfo |
                                                                         QUrl::RemoveQuery)
                                         .toString());
            return resposta;
        }
        const QUrl novo = QUrl(r.url.trimmed()).resolved(QUrl::fromEncoded(destino));
        if (segredo && origem(novo) != configurado) {
            resposta.erro =
                QStringLiteral("Redirecionamento recusado: o servidor mandou a requisição para "
                               "%1, que não é o endereço configurado (%2)")
                    .arg(origem(novo), configurado);
            return resposta;
        }
        r.url = QString::fromUtf8(novo.toEncoded());
        const QString metodo = r.metodo.trimmed().toUpper();
        if ((status == 303 && metodo != QLatin1String("HEAD")) ||
            ((status == 301 || status == 302) && metodo == QLatin1String("POST"))) {
            r.metodo = QStringLiteral("GET");
            r.corpo.clear();
            r.tipoConteudo.clear();
        }
    }
    if (arquivo) {
        if (resposta.status < 200 || resposta.status >= 300) {
            resposta.erro =
                QStringLiteral("O servidor respondeu com o código %1").arg(resposta.status);
            return resposta;
        }
        if (const ResultadoArquivo gravado = arquivo->conclui(); !gravado)
            resposta.erro = gravado.erro;
    }
    return resposta;
}

} // namespace

RespostaHttp executahttp(const RequisicaoHttp &requisicao)
{
    try {
        return executa(requisicao);
    } catch (const std::exception &e) {
        RespostaHttp r;
        r.erro =
            QStringLiteral("Falha na comunicação com o servidor: ") + QString::fromUtf8(e.what());
        return r;
    } catch (...) {
        RespostaHttp r;
        r.erro = QStringLiteral("Falha na comunicação com o servidor");
        return r;
    }
}
