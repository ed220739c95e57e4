#pragma once

#include <httplib.h>

#include <QByteArray>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// A web server on 127.0.0.1 standing in for the suite's services, a PIX provider or the tax
// authority in a test. It takes a free port the system picks and listens from construction
// to destruction. The test sets a handler per method and path at any time, even while
// requests come in; a path without one answers 404. Every request is recorded.
//
// With TLS it serves HTTPS under a certificate of a test authority made for this object,
// valid for 127.0.0.1 and localhost; it can demand a client certificate signed by the same
// authority, as the fiscal web services do.
class ServidorHttp
{
public:
    struct Opcoes
    {
        bool tls = false;
        bool exigeCertificadoCliente = false;
        // The common name of the client certificate (a store's carries "name:CNPJ").
        QString sujeitoCliente = QStringLiteral("Loja de teste");
        // An RSA 2048 client key, as the A1 certificates that also sign the fiscal notes.
        bool clienteRsa = false;
    };
    using Tratador = std::function<void(const httplib::Request &, httplib::Response &)>;
    struct Recebida
    {
        std::string metodo;
        std::string caminho;
        httplib::Headers cabecalhos;
        std::string corpo;
        std::string cabecalho(const std::string &nome) const;
    };

    ServidorHttp();
    explicit ServidorHttp(Opcoes opcoes);
    ~ServidorHttp();
    ServidorHttp(const ServidorHttp &) = delete;
    ServidorHttp &operator=(const ServidorHttp &) = delete;

    // The handler for one method ("GET", "POST", ...) and one exact path ("/api/x").
    // HEAD falls back to the GET handler.
    void responde(const QString &metodo, const QString &caminho, Tratador tratador);
    // A fixed reply.
    void responde(const QString &metodo,
                  const QString &caminho,
                  int status,
                  const QByteArray &corpo,
                  const QByteArray &tipo = "application/json");

    int porta() const { return m_porta; }
    // "http://127.0.0.1:<porta>" (https with TLS) followed by the path.
    QString url(const QString &caminho = {}) const;
    std::vector<Recebida> recebidas() const;

    // The server goes down: it stops listening (later connections are refused) and its
    // sleeping handlers wake.
    void para();

    // For slow replies: sleeps in a handler, but wakes at once when the server stops, so a
    // test never waits for a sleeping handler at its end.
    void espera(int ms);
    // The server is going down: a handler woken from its sleep touches nothing more of its
    // test, which may be gone.
    bool parando() const { return m_parando; }

    // TLS material, PEM texts (empty without TLS).
    QByteArray autoridade() const { return m_autoridade; }
    QByteArray certificadoCliente() const { return m_certificadoCliente; }
    QByteArray chaveCliente() const { return m_chaveCliente; }
    // The client certificate and key as PKCS#12 under the password.
    QByteArray pkcs12Cliente(const QString &senha) const;

    // A loopback port where nothing listens, for refused connections.
    static int portaFechada();

private:
    void despacha(const httplib::Request &req, httplib::Response &res);

    Opcoes m_opcoes;
    std::unique_ptr<httplib::Server> m_servidor;
    std::thread m_escuta;
    int m_porta = 0;
    mutable std::mutex m_mutex;
    std::condition_variable m_parada;
    std::atomic<bool> m_parando{false};
    std::map<std::pair<std::string, std::string>, Tratador> m_tratadores;
    std::vector<Recebida> m_recebidas;
    QByteArray m_autoridade, m_certificadoCliente, m_chaveCliente;
    struct Material;
    std::shared_ptr<Material> m_material;
};

// A loopback listener that takes every connection and never says a word: a database server,
// printer server or web service that hangs. The kernel completes the handshakes from the
// backlog, so no thread is needed; everything closes with the object.
class ServidorMudo
{
public:
    ServidorMudo();
    ~ServidorMudo();
    ServidorMudo(const ServidorMudo &) = delete;
    ServidorMudo &operator=(const ServidorMudo &) = delete;
    int porta() const { return m_porta; }

private:
    int m_socket = -1;
    int m_porta = 0;
};

// A loopback relay in front of a server (the test MariaDB): it passes on what either side
// sends, connection by connection, until silencia(); from then on it takes what comes and
// passes nothing on, as a server that stops answering in the middle of a conversation. Its
// thread and every connection end with the object; fala() lets the new ones through again.
class RepasseSilencioso
{
public:
    RepasseSilencioso(const QString &host, int porta);
    ~RepasseSilencioso();
    RepasseSilencioso(const RepasseSilencioso &) = delete;
    RepasseSilencioso &operator=(const RepasseSilencioso &) = delete;
    int porta() const { return m_porta; }
    void silencia() { m_mudo = true; }
    void fala() { m_mudo = false; }
    // The connections it has taken so far.
    int aceitas() const { return m_aceitas; }

private:
    void repassa();

    QByteArray m_host;
    int m_destino = 0;
    int m_escuta = -1;
    int m_porta = 0;
    std::atomic<bool> m_mudo{false};
    std::atomic<bool> m_parando{false};
    std::atomic<int> m_aceitas{0};
    std::thread m_thread;
};
