/*
 * Runs the loopback servers of the tests: an HTTP or HTTPS server with replaceable handlers, a
 * listener that never answers, and a relay that can fall silent. The first makes its certificates
 * when TLS is asked for, binds a port, starts its listening thread and waits for it, then sends
 * what arrives through despacha. Its handlers run on httplib's threads, so one mutex guards both
 * the handler table and the recorded requests, and the same mutex serves the sleep that para()
 * interrupts. The relay has a single thread that polls its sockets and is steered by atomic flags.
 */
#include "servidorhttp.h"

#include <arpa/inet.h>
#include <chrono>
#include <netdb.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/rsa.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

// ---- the test authority and its certificates ----

struct ServidorHttp::Material
{
    EVP_PKEY *chaveAutoridade = nullptr;
    EVP_PKEY *chaveServidor = nullptr;
    EVP_PKEY *chaveCliente = nullptr;
    X509 *autoridade = nullptr;
    X509 *servidor = nullptr;
    X509 *cliente = nullptr;

    Material(const std::string &sujeitocliente, bool clientersa);
    ~Material()
    {
        // OpenSSL's free functions accept null, and a certificate holds its own reference to the
        // key set in it, so the order of release is free.
        X509_free(cliente);
        X509_free(servidor);
        X509_free(autoridade);
        EVP_PKEY_free(chaveCliente);
        EVP_PKEY_free(chaveServidor);
        EVP_PKEY_free(chaveAutoridade);
    }
    // A copy would release the same raw pointers a second time.
    Material(const Material &) = delete;
    Material &operator=(const Material &) = delete;
};

namespace {

// Turns a failed OpenSSL step into an exception that names it, which then leaves the server's
// constructor.
void exige(bool ok, const char *passo)
{
    if (!ok)
        throw std::runtime_error(std::string("ServidorHttp: falha ao gerar o certificado: ") +
                                 passo);
}

void extensao(X509 *x, X509V3_CTX *ctx, int nid, const char *valor)
{
    X509_EXTENSION *e = X509V3_EXT_conf_nid(nullptr, ctx, nid, valor);
    exige(e != nullptr, valor);
    // X509_add_ext stores a copy (-1 puts it last), so the extension made here still has to be
    // freed.
    X509_add_ext(x, e, -1);
    X509_EXTENSION_free(e);
}

// A certificate for `chave` named `nome`, signed by the emitter (itself when null).
X509 *certificado(const char *nome,
                  EVP_PKEY *chave,
                  X509 *emissor,
                  EVP_PKEY *chaveEmissor,
                  const char *uso,
                  const char *nomesAlternativos)
{
    // The count runs over the whole process: one server's certificates get 1, 2 and 3, the next
    // one's 4, 5 and 6. The test authorities all bear the same name, and X.509 wants issuer and
    // serial number together to be unique.
    static long serie = 1;
    X509 *x = X509_new();
    exige(x != nullptr, "X509_new");
    // The field counts from zero, so 2 means X.509 v3, the version that allows extensions.
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), serie++);
    // The start lies an hour back so that a small clock difference does not make the certificate
    // not yet valid; the end is 30 * 24 * 3600 = 2592000 seconds ahead.
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 30L * 24 * 3600);
    X509_set_pubkey(x, chave);
    X509_NAME *sujeito = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(sujeito, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>(nome), -1, -1, 0);
    X509_set_issuer_name(x, emissor ? X509_get_subject_name(emissor) : sujeito);

    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The context tells the extension code whose keys to look at: "hash" is computed from the
    // subject's public key, and "keyid:always" takes the issuer's key identifier and fails without
    // one. That is why the public key is set before this point and the authority carries an
    // identifier.
    X509V3_set_ctx(&ctx, emissor ? emissor : x, x, nullptr, nullptr, 0);
    // A null `uso` marks the authority itself, allowed to sign certificates; otherwise it is the
    // extended key usage of a server or client certificate.
    if (!uso) {
        extensao(x, &ctx, NID_basic_constraints, "critical,CA:TRUE");
        extensao(x, &ctx, NID_key_usage, "critical,keyCertSign,cRLSign");
        extensao(x, &ctx, NID_subject_key_identifier, "hash");
    } else {
        extensao(x, &ctx, NID_basic_constraints, "CA:FALSE");
        extensao(x, &ctx, NID_key_usage, "critical,digitalSignature,keyEncipherment");
        extensao(x, &ctx, NID_ext_key_usage, uso);
        extensao(x, &ctx, NID_authority_key_identifier, "keyid:always");
    }
    if (nomesAlternativos) extensao(x, &ctx, NID_subject_alt_name, nomesAlternativos);
    // Signing comes last because the signature covers every field and extension above; a later
    // change would invalidate it. The call returns the signature's size, 0 on failure.
    exige(X509_sign(x, chaveEmissor, EVP_sha256()) > 0, "X509_sign");
    return x;
}

EVP_PKEY *novachave()
{
    EVP_PKEY *k = EVP_EC_gen("P-256");
    exige(k != nullptr, "EVP_EC_gen");
    return k;
}

// Collects whatever `escreve` writes to a memory BIO. The bytes need not be PEM: pkcs12Cliente
// uses it for binary DER.
template<class F> QByteArray pem(F &&escreve)
{
    BIO *bio = BIO_new(BIO_s_mem());
    escreve(bio);
    char *dados = nullptr;
    const long n = BIO_get_mem_data(bio, &dados);
    // `dados` points into the BIO's own memory, so the bytes are copied before it is freed.
    QByteArray texto(dados, n);
    BIO_free(bio);
    return texto;
}

} // namespace

// The authority comes before the other two certificates, which need its name, key identifier and
// private key.
ServidorHttp::Material::Material(const std::string &sujeitocliente, bool clientersa)
{
    chaveAutoridade = novachave();
    chaveServidor = novachave();
    chaveCliente = clientersa ? EVP_RSA_gen(2048) : novachave();
    exige(chaveCliente != nullptr, "chave do cliente");
    autoridade = certificado("Autoridade de teste", chaveAutoridade, nullptr, chaveAutoridade,
                             nullptr, nullptr);
    servidor = certificado("127.0.0.1", chaveServidor, autoridade, chaveAutoridade, "serverAuth",
                           "IP:127.0.0.1,DNS:localhost");
    cliente = certificado(sujeitocliente.c_str(), chaveCliente, autoridade, chaveAutoridade,
                          "clientAuth", nullptr);
}

// ---- the server ----

std::string ServidorHttp::Recebida::cabecalho(const std::string &nome) const
{
    // httplib compares header names without regard to case; of a header sent several times, only
    // one value is returned.
    auto it = cabecalhos.find(nome);
    return it == cabecalhos.end() ? std::string() : it->second;
}

ServidorHttp::ServidorHttp()
    : ServidorHttp(Opcoes{})
{}

ServidorHttp::ServidorHttp(Opcoes opcoes)
    : m_opcoes(opcoes)
{
    if (m_opcoes.tls) {
        m_material =
            std::make_shared<Material>(m_opcoes.sujeitoCliente.toStdString(), m_opcoes.clienteRsa);
        m_autoridade = pem([&](BIO *b) { PEM_write_bio_X509(b, m_material->autoridade); });
        m_certificadoCliente = pem([&](BIO *b) { PEM_write_bio_X509(b, m_material->cliente); });
        m_chaveCliente = pem([&](BIO *b) {
            PEM_write_bio_PrivateKey(b, m_material->chaveCliente, nullptr, nullptr, 0, nullptr,
                                     nullptr);
        });
        X509_STORE *clientes = nullptr;
        if (m_opcoes.exigeCertificadoCliente) {
            // The server's context takes the store over.
            clientes = X509_STORE_new();
            // The store takes its own reference to the certificate, so the context and Material
            // can each release theirs.
            X509_STORE_add_cert(clientes, m_material->autoridade);
        }
        // With a null store the server asks the client for no certificate; with one, a client that
        // shows none signed by the test authority fails the handshake.
        m_servidor = std::make_unique<httplib::SSLServer>(m_material->servidor,
                                                          m_material->chaveServidor, clientes);
    } else {
        m_servidor = std::make_unique<httplib::Server>();
    }
    if (!m_servidor->is_valid()) throw std::runtime_error("ServidorHttp: servidor inválido");

    auto despachante = [this](const httplib::Request &req, httplib::Response &res) {
        despacha(req, res);
    };
    // One catch-all pattern per method leaves the choice of handler to despacha, so handlers can
    // change while the server runs without touching httplib's own routes. httplib sends HEAD
    // through the GET routes, so it needs no line here.
    m_servidor->Get(".*", despachante);
    m_servidor->Post(".*", despachante);
    m_servidor->Put(".*", despachante);
    m_servidor->Patch(".*", despachante);
    m_servidor->Delete(".*", despachante);
    m_servidor->Options(".*", despachante);

    // Binding happens before the thread starts, so the port is known here and a failure can be
    // thrown to the caller.
    m_porta = m_servidor->bind_to_any_port("127.0.0.1");
    if (m_porta <= 0) throw std::runtime_error("ServidorHttp: nenhuma porta livre em 127.0.0.1");
    m_escuta = std::thread([this] { m_servidor->listen_after_bind(); });
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // httplib's stop() acts on a server that is already running, so an object destroyed right
    // after construction could otherwise wait on a thread that goes on listening. The wait ends
    // after ten seconds at the latest, without an error.
    while (!m_servidor->is_running() && std::chrono::steady_clock::now() < limite)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

ServidorHttp::~ServidorHttp()
{
    para();
}

void ServidorHttp::para()
{
    {
        std::lock_guard<std::mutex> trava(m_mutex);
        // Set under the mutex so that a handler in espera() cannot test the flag, miss the
        // notification and then sleep its full time.
        m_parando = true;
    }
    // Sleepers are woken before the join, since the listening thread ends only after httplib's
    // workers have finished their handlers.
    m_parada.notify_all();
    m_servidor->stop();
    // The check lets a test call para() itself and the destructor call it again.
    if (m_escuta.joinable()) m_escuta.join();
}

void ServidorHttp::responde(const QString &metodo, const QString &caminho, Tratador tratador)
{
    std::lock_guard<std::mutex> trava(m_mutex);
    // A second handler for the same method and path replaces the first. The method is stored in
    // capitals, so "get" is found as "GET"; the path must match letter for letter.
    m_tratadores[{metodo.toUpper().toStdString(), caminho.toStdString()}] = std::move(tratador);
}

void ServidorHttp::responde(const QString &metodo,
                            const QString &caminho,
                            int status,
                            const QByteArray &corpo,
                            const QByteArray &tipo)
{
    // The lambda outlives this call, so it keeps its own copies of the texts.
    const std::string texto = corpo.toStdString();
    const std::string conteudo = tipo.toStdString();
    responde(metodo, caminho, [=](const httplib::Request &, httplib::Response &res) {
        res.status = status;
        res.set_content(texto, conteudo.c_str());
    });
}

QString ServidorHttp::url(const QString &caminho) const
{
    return QStringLiteral("%1://127.0.0.1:%2%3")
        .arg(m_opcoes.tls ? "https" : "http")
        .arg(m_porta)
        .arg(caminho);
}

std::vector<ServidorHttp::Recebida> ServidorHttp::recebidas() const
{
    // The caller gets a copy, which it can read while further requests are being recorded.
    std::lock_guard<std::mutex> trava(m_mutex);
    return m_recebidas;
}

void ServidorHttp::espera(int ms)
{
    std::unique_lock<std::mutex> trava(m_mutex);
    // The wait releases the mutex, so other requests go on meanwhile; if the server is already
    // stopping it returns at once.
    m_parada.wait_for(trava, std::chrono::milliseconds(ms), [this] { return m_parando.load(); });
}

void ServidorHttp::despacha(const httplib::Request &req, httplib::Response &res)
{
    // The handler is copied out and called with the mutex released. espera() and responde() lock
    // that same mutex, so a handler calling them would otherwise block itself, and slow handlers
    // would hold up the rest.
    Tratador tratador;
    {
        std::lock_guard<std::mutex> trava(m_mutex);
        // Recorded before the lookup, so a request that ends in 404 is listed too. httplib keeps
        // the query string out of `path`: "/x?a=1" is recorded as "/x" and meets that handler.
        m_recebidas.push_back({req.method, req.path, req.headers, req.body});
        auto it = m_tratadores.find({req.method, req.path});
        if (it == m_tratadores.end() && req.method == "HEAD")
            it = m_tratadores.find({"GET", req.path});
        // a handler for "*" answers every path of its method without one of its own
        if (it == m_tratadores.end()) it = m_tratadores.find({req.method, "*"});
        if (it != m_tratadores.end()) tratador = it->second;
    }
    if (!tratador) {
        res.status = 404;
        res.set_content("caminho sem resposta no teste", "text/plain");
        return;
    }
    tratador(req, res);
}

QByteArray ServidorHttp::pkcs12Cliente(const QString &senha) const
{
    if (!m_material) return {};
    const QByteArray s = senha.toUtf8();
    // The zeros choose OpenSSL's default ciphers and iteration counts. No chain is included, so
    // whoever needs the authority takes it from autoridade().
    PKCS12 *p12 = PKCS12_create(s.constData(), "Loja de teste", m_material->chaveCliente,
                                m_material->cliente, nullptr, 0, 0, 0, 0, 0);
    if (!p12) return {};
    QByteArray dados = pem([&](BIO *b) { i2d_PKCS12_bio(b, p12); });
    PKCS12_free(p12);
    return dados;
}

int ServidorHttp::portaFechada()
{
    // Binding to port 0 makes the system pick a free port; the socket closes without ever
    // listening. The result is 0 when no port could be had.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    endereco.sin_port = 0;
    socklen_t tamanho = sizeof endereco;
    int porta = 0;
    if (::bind(s, reinterpret_cast<sockaddr *>(&endereco), sizeof endereco) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr *>(&endereco), &tamanho) == 0)
        porta = ntohs(endereco.sin_port);
    ::close(s);
    return porta;
}

namespace {

// A socket listening on a port of the loopback the system picks, which it leaves in `porta`
// (0 when none could be had).
int escutanoloopback(int fila, int &porta)
{
    // Close-on-exec keeps a program started by the test from inheriting the socket and holding the
    // port open after the object is gone.
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t tamanho = sizeof endereco;
    porta = 0;
    if (::bind(s, reinterpret_cast<sockaddr *>(&endereco), sizeof endereco) == 0 &&
        ::listen(s, fila) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr *>(&endereco), &tamanho) == 0)
        porta = ntohs(endereco.sin_port);
    // The socket is returned even when a step failed and `porta` is 0, so the caller still has to
    // close it.
    return s;
}

} // namespace

ServidorMudo::ServidorMudo()
{
    // Nothing ever accepts, so the backlog of 64 is roughly the number of clients that can be
    // connected at one time.
    m_socket = escutanoloopback(64, m_porta);
}

ServidorMudo::~ServidorMudo()
{
    if (m_socket >= 0) ::close(m_socket);
}

RepasseSilencioso::RepasseSilencioso(const QString &host, int porta)
    : m_host(host.toUtf8())
    , m_destino(porta)
{
    m_escuta = escutanoloopback(16, m_porta);
    // Started last, because the thread polls the listening socket from its first pass.
    m_thread = std::thread([this] { repassa(); });
}

RepasseSilencioso::~RepasseSilencioso()
{
    // Nothing wakes the thread; it sees the flag when its poll of at most 50 ms returns. The
    // listening socket is closed only after the join, as the thread uses it until then.
    m_parando = true;
    m_thread.join();
    if (m_escuta >= 0) ::close(m_escuta);
}

void RepasseSilencioso::repassa()
{
    // each connection taken and the one made to the server for it, side by side
    std::vector<std::pair<int, int>> pares;
    const auto fecha = [](std::pair<int, int> &par) {
        ::close(par.first);
        ::close(par.second);
        // Marks the pair instead of erasing it, which would shift the pairs after it away from
        // their places in the poll list.
        par = {-1, -1};
    };
    while (!m_parando) {
        // Rebuilt on every pass: the listener at 0, then pair i with its client at 1 + 2i and its
        // server at 2 + 2i, so pair 1 sits at 3 and 4.
        std::vector<pollfd> vigiados{{m_escuta, POLLIN, 0}};
        for (const auto &[cliente, servidor] : pares) {
            vigiados.push_back({cliente, POLLIN, 0});
            vigiados.push_back({servidor, POLLIN, 0});
        }
        if (::poll(vigiados.data(), nfds_t(vigiados.size()), 50) <= 0) continue;
        if (vigiados[0].revents & POLLIN) {
            const int cliente = ::accept4(m_escuta, nullptr, nullptr, SOCK_CLOEXEC);
            // Counted before the server is reached, so a client turned away because the server is
            // down counts too.
            if (cliente >= 0) ++m_aceitas;
            addrinfo dica{};
            dica.ai_socktype = SOCK_STREAM;
            addrinfo *enderecos = nullptr;
            int servidor = -1;
            if (cliente >= 0 && ::getaddrinfo(m_host.constData(), std::to_string(m_destino).c_str(),
                                              &dica, &enderecos) == 0) {
                // Only the first address the name resolves to is tried.
                servidor = ::socket(enderecos->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
                if (servidor >= 0 &&
                    ::connect(servidor, enderecos->ai_addr, enderecos->ai_addrlen) != 0) {
                    ::close(servidor);
                    servidor = -1;
                }
                ::freeaddrinfo(enderecos);
            }
            if (cliente >= 0 && servidor >= 0)
                pares.emplace_back(cliente, servidor);
            else if (cliente >= 0)
                ::close(cliente);
        }
        // only the pairs this pass watched: one accepted just now has no place in the list
        const size_t observados = (vigiados.size() - 1) / 2;
        for (size_t i = 0; i < observados; ++i) {
            for (const bool docliente : {true, false}) {
                const pollfd &p = vigiados[1 + 2 * i + (docliente ? 0 : 1)];
                // The client's turn may just have closed this pair, leaving nothing to read on the
                // server's. A hang-up or error without data also goes on to recv, which then
                // reports the end.
                if (pares[i].first < 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
                const int de = docliente ? pares[i].first : pares[i].second;
                const int para = docliente ? pares[i].second : pares[i].first;
                char bloco[16384];
                const ssize_t n = ::recv(de, bloco, sizeof bloco, 0);
                // The end of either side closes both; a connection is not kept half open.
                if (n <= 0) {
                    fecha(pares[i]);
                    continue;
                }
                // The bytes are read before being dropped: left unread, they would make every poll
                // return at once. They are lost for good, and fala() does not send them later.
                if (m_mudo) continue;
                // send may take only part of a block: if 10000 of 16384 bytes go, the next turn
                // sends the other 6384. MSG_NOSIGNAL makes a closed peer an error here instead of
                // a SIGPIPE that would end the test program.
                for (ssize_t enviado = 0; enviado < n;) {
                    const ssize_t e =
                        ::send(para, bloco + enviado, size_t(n - enviado), MSG_NOSIGNAL);
                    if (e <= 0) break;
                    enviado += e;
                }
            }
        }
        // Now that the pass no longer uses the indexes, the marked pairs can go.
        std::erase_if(pares, [](const auto &par) { return par.first < 0; });
    }
    for (auto &par : pares)
        fecha(par);
}
