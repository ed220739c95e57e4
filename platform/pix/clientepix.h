#pragma once

#include "platform/http/clientehttp.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

// A client of the published PIX API (immediate charges and refunds) on the one HTTP client.
// The provider base speaks the API as published: OAuth2 client credentials, the token kept
// until it expires, mutual TLS with a client certificate and key given as texts or a PKCS#12.
// A bank whose dialect differs overrides the hooks (base address, headers, query, token,
// reading of the answers). Nothing is contacted without an address: the call fails with its
// problem text.
namespace pix {

// The numbering of the statuses the till's forms rely on.
enum class StatusCobranca : quint8 {
    Nenhum = 0,
    Ativa = 1,
    Concluida = 2,
    RemovidaPeloUsuarioRecebedor = 3,
    RemovidaPeloPsp = 4,
};
enum class StatusDevolucao : quint8 {
    Nenhum = 0,
    EmProcessamento = 1,
    Devolvido = 2,
    NaoRealizado = 3,
};
StatusCobranca statuscobranca(const QString &texto);
StatusDevolucao statusdevolucao(const QString &texto);
QString textostatus(StatusCobranca status);
QString textostatus(StatusDevolucao status);

struct Devolucao
{
    QString id;
    QString rtrId;
    QString valor; // "10.50"
    QString natureza;
    QString descricao;
    QString motivo;
    StatusDevolucao status = StatusDevolucao::Nenhum;
    QByteArray json;
};

struct PixRecebido
{
    QString endToEndId;
    QString txid;
    QString valor;
    QList<Devolucao> devolucoes;
    QByteArray json;
};

struct Cobranca
{
    QString txid;
    QString pixCopiaECola;
    QString location;
    QString valor;
    StatusCobranca status = StatusCobranca::Nenhum;
    QList<PixRecebido> pix;
    QByteArray json;
};

// What a failed call leaves: the problem's title and detail and its JSON (RFC 7807 as the
// API publishes it, or a text of ours for a transport failure).
struct Problema
{
    QString titulo;
    QString detalhe;
    QByteArray json;
    // The HTTP status of the provider's answer (0: none came) and whether the request itself
    // left (it may have been acted upon even without an answer).
    int status = 0;
    bool enviado = false;
};

struct Credenciais
{
    QString chavePix;
    QString clientId;
    QString clientSecret;
    QStringList escopos;
    // Client certificate: PEM texts, or a PKCS#12 with its password.
    QByteArray certificado;
    QByteArray chavePrivada;
    QByteArray pfx;
    QString senhaPfx;
    // PEM authorities to trust instead of the system's store.
    QByteArray autoridades;
};

class ProvedorPix
{
public:
    enum class Ambiente { Producao = 1, Homologacao = 2 };

    virtual ~ProvedorPix() = default;

    Credenciais credenciais;
    Ambiente ambiente = Ambiente::Producao;
    QString urlApi;   // base of the API, "https://host/api/v2"
    QString urlToken; // the token route, whole
    int tempoMs = 90000;
    // The store's record of the calls (local path; empty: none): one line per call with its
    // method, address and outcome, never a credential, a token or a body.
    QString arquivoLog;
    // When set, a call under way stops as soon as it turns true (the operator left the wait).
    const std::atomic<bool> *interrompe = nullptr;

    // An immediate charge: PUT /cob/{txid} with the till's own txid (26 to 35 letters and
    // digits), known before the request goes; with an empty one, POST /cob and the provider
    // assigns it.
    bool criacobranca(const QString &txid,
                      const QString &valor,
                      int expiracao,
                      const QString &devedor,
                      const QString &documento,
                      Cobranca &cobranca);
    // A txid of the till's own for criacobranca.
    static QString novotxid();
    bool consultacobranca(const QString &txid, Cobranca &cobranca);
    // PATCH /cob/{txid} to REMOVIDA_PELO_USUARIO_RECEBEDOR.
    bool revisacobranca(const QString &txid, Cobranca &cobranca);
    // PUT /pix/{e2eid}/devolucao/{id}: a refund of the received PIX, nature ORIGINAL.
    bool solicitadevolucao(const QString &e2eid,
                           const QString &id,
                           const QString &valor,
                           const QString &descricao,
                           Devolucao &devolucao);
    bool consultapix(const QString &e2eid, PixRecebido &pix);

    const Problema &problema() const { return m_problema; }
    // An address as the store sees it, in a problem's text on screen or in the call log:
    // without its query, where a provider may carry a key (the developer key some banks
    // demand), nor credentials.
    static QString enderecovisivel(const QString &url);
    bool autenticado() const;
    // Forgets the token.
    void limpa();

protected:
    virtual QString urlbase() const { return urlApi; }
    virtual void cabecalhos(RequisicaoHttp &requisicao) const;
    virtual void parametros(QUrlQuery &consulta) const;
    // Obtains the token; false with the problem set when it cannot.
    virtual bool autentica();
    // Sees every answer of an endpoint before it is read.
    virtual void ajustaresposta(const QString &endpoint,
                                const QString &metodo,
                                int &status,
                                QByteArray &corpo) const;

    // The request with the TLS material of the credentials.
    RequisicaoHttp requisicao(const QString &metodo, const QString &url) const;
    void falha(const QString &titulo, const QString &detalhe, const QByteArray &json = {});
    // Reads a token reply ("access_token", "expires_in"); false when it holds none.
    bool lertoken(const QByteArray &corpo);
    // Appends a call and its outcome to the record; a record that cannot be written is skipped.
    void registra(const QString &metodo, const QString &url, const QString &resultado) const;

    QString m_token;
    QDateTime m_validade;
    Problema m_problema;

private:
    bool chama(const QString &metodo,
               const QString &endpoint,
               const QString &resto,
               const QByteArray &corpo,
               int esperado,
               QByteArray &resposta);
};

} // namespace pix
