#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QList>
#include <QPair>
#include <QString>
#include <atomic>
#include <optional>

// The one HTTP client of the till: every web service, download and connectivity check goes
// through executahttp. Certificate checks are always on; a service with a private authority
// names it in `autoridades`. It never raises: a failed exchange comes back with `erro` set.
// A reply with an error status is not a failure of the exchange: callers read `status`.
// Redirects are followed (five at most) within the scheme, host and port of `url`; a request
// that carries anything of the store's (credentials, a client certificate, a body, a header
// other than User-Agent, Accept, Accept-Language, Accept-Encoding, Accept-Charset,
// Cache-Control and Content-Type) goes to no other: such a redirect fails the exchange, naming
// where it led, and nothing goes there. A request that carries nothing of the store's (a file,
// a picture) follows it anywhere on the web. Credentials (those headers, basic or signed
// credentials, a client certificate, a user and password in the address) go only by https,
// or to this machine's own address: any other is refused before anything is sent. An address
// written without its scheme goes as http.

enum class FormatoCertificado { Pem, Pkcs12 };

using CabecalhosHttp = QList<QPair<QByteArray, QByteArray>>;
// The first header of that name, without regard to case; empty when there is none.
QByteArray cabecalho(const CabecalhosHttp &cabecalhos, const QByteArray &nome);

struct RequisicaoHttp
{
    // GET, POST, PUT, DELETE, HEAD or any other verb the server knows.
    QString metodo = QStringLiteral("GET");
    QString url;
    CabecalhosHttp cabecalhos;
    // Sent whenever it is not empty (also with GET, as the suite's services accept) and
    // always with POST and PUT.
    QByteArray corpo;
    QByteArray tipoConteudo;

    // Basic authentication, sent with the first request, when `usuario` is not empty.
    QString usuario;
    QString senha;
    // When set, the request is signed with AWS Signature Version 4 instead ("aws:amz:<region>:
    // <service>"), with `usuario` and `senha` as the access key id and the secret key. Every
    // header of `cabecalhos` is signed; the caller sends the payload's SHA-256 itself
    // ("x-amz-content-sha256"), which object stores demand.
    QByteArray assinaturaAws;

    // Time to open the connection, and the longest wait with nothing arriving once it is open.
    int tempoConexaoMs = 120000;
    int tempoLeituraMs = 120000;
    // The longest the whole call may take (connection, sending and answer), so that a peer
    // trickling a byte now and then cannot hold the caller; 0: the two limits above added.
    int tempoTotalMs = 0;
    // When set, the transfer stops as soon as the flag turns true (within a second), from
    // whatever thread sets it: a program that ends does not wait for a silent server.
    const std::atomic<bool> *interrompe = nullptr;

    // PEM certificates to trust instead of the system's store.
    QByteArray autoridades;
    // Client certificate for the services that demand one: PEM (with the key in
    // `chaveCliente` or in the same text) or PKCS#12 (key inside, under `senhaCertificado`).
    QByteArray certificadoCliente;
    QByteArray chaveCliente;
    QString senhaCertificado;
    FormatoCertificado formatoCertificado = FormatoCertificado::Pem;

    // When set, the reply body goes to this local file instead of `corpo`. The file is
    // replaced only by a complete transfer with a success status; otherwise it is untouched.
    QString arquivoDestino;
    // The mode that file has from its first byte (the store's certificate: its user's alone);
    // unset, the old file's, or the process's default for a new one.
    std::optional<QFileDevice::Permissions> modoArquivo;
};

struct RespostaHttp
{
    int status = 0;
    QByteArray corpo;
    CabecalhosHttp cabecalhos;
    // Empty when the exchange completed (whatever the status); else what went wrong.
    QString erro;
    // With `erro`: the connection to the peer was never opened (no address, a name not found,
    // refused, no route, the time to connect over, stopped before it opened), so nothing of the
    // request can have reached it. False whenever the peer may have read any of it.
    bool semconexao = false;

    bool ok() const { return erro.isEmpty(); }
    // The first header of that name, without regard to case.
    QByteArray cabecalho(const QByteArray &nome) const;
};

RespostaHttp executahttp(const RequisicaoHttp &requisicao);
