/*
 * Talks to a Pix provider over HTTP with JSON bodies. Each public operation builds a path and a
 * body and goes through chama, which gets a token when none is valid, sends the request, lets a
 * derived class adjust the answer and checks the status; the operation then reads the JSON into
 * its struct. Token, expiry and last problem are members without a lock, so calls on one object
 * have to take turns. A false return leaves its reason in m_problema, which the next call clears.
 */
#include "clientepix.h"

#include "platform/disco/rotacao.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QUuid>

namespace pix {

namespace {

// The position of each text is the number of its enum value, so the order here, the enum and the
// loop bounds below must change together.
const char *const cobrancas[] = {"", "ATIVA", "CONCLUIDA", "REMOVIDA_PELO_USUARIO_RECEBEDOR",
                                 "REMOVIDA_PELO_PSP"};
const char *const devolucoes[] = {"", "EM_PROCESSAMENTO", "DEVOLVIDO", "NAO_REALIZADO"};

// Accepts amounts sent as numbers as well as strings: 10.5 becomes "10.50". A missing key, or a
// value that is neither, gives an empty string.
QString texto(const QJsonObject &o, const char *chave)
{
    const QJsonValue v = o.value(QLatin1String(chave));
    if (v.isDouble()) return QString::number(v.toDouble(), 'f', 2);
    return v.toString();
}

// A charge carries its amount as an object with "original"; a plain value is accepted too.
QString valororiginal(const QJsonObject &o)
{
    const QJsonValue v = o.value(QStringLiteral("valor"));
    if (v.isObject()) return texto(v.toObject(), "original");
    return texto(o, "valor");
}

// A status text outside the table becomes Nenhum, while the indented JSON still holds what the
// provider sent.
Devolucao ledevolucao(const QJsonObject &o)
{
    Devolucao d;
    d.id = texto(o, "id");
    d.rtrId = texto(o, "rtrId");
    d.valor = texto(o, "valor");
    d.natureza = texto(o, "natureza");
    d.descricao = texto(o, "descricao");
    d.motivo = texto(o, "motivo");
    d.status = statusdevolucao(texto(o, "status"));
    d.json = QJsonDocument(o).toJson(QJsonDocument::Indented);
    return d;
}

// Without a "devolucoes" array the list stays empty, which is the normal case of a PIX with no
// refund.
PixRecebido lepix(const QJsonObject &o)
{
    PixRecebido p;
    p.endToEndId = texto(o, "endToEndId");
    p.txid = texto(o, "txid");
    p.valor = texto(o, "valor");
    for (const QJsonValue &d : o.value(QStringLiteral("devolucoes")).toArray())
        p.devolucoes << ledevolucao(d.toObject());
    p.json = QJsonDocument(o).toJson(QJsonDocument::Indented);
    return p;
}

// Succeeds only for a JSON object, so an array at the top level is refused. The output is left
// untouched on failure.
bool objeto(const QByteArray &corpo, QJsonObject &o)
{
    QJsonParseError e;
    const QJsonDocument d = QJsonDocument::fromJson(corpo, &e);
    if (e.error != QJsonParseError::NoError || !d.isObject()) return false;
    o = d.object();
    return true;
}

bool lecobranca(const QByteArray &corpo, Cobranca &c)
{
    QJsonObject o;
    if (!objeto(corpo, o)) return false;
    // Reset only after the body parsed: a bad answer leaves the caller's charge as it was, and a
    // reused one does not pile up old payments.
    c = Cobranca();
    c.txid = texto(o, "txid");
    c.pixCopiaECola = texto(o, "pixCopiaECola");
    c.location = texto(o, "location");
    // The location may come at the top level or inside "loc"; the top level wins when both are
    // there.
    if (c.location.isEmpty() && o.value(QStringLiteral("loc")).isObject())
        c.location = texto(o.value(QStringLiteral("loc")).toObject(), "location");
    c.valor = valororiginal(o);
    c.status = statuscobranca(texto(o, "status"));
    for (const QJsonValue &p : o.value(QStringLiteral("pix")).toArray())
        c.pix << lepix(p.toObject());
    c.json = QJsonDocument(o).toJson(QJsonDocument::Indented);
    return true;
}

// Encodes the slash too, so "a/b" becomes "a%2Fb" and an identifier cannot add a level to the
// path.
QString segmento(const QString &parte)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(parte));
}

} // namespace

StatusCobranca statuscobranca(const QString &t)
{
    // Case and outer spaces are ignored: " ativa " gives Ativa. Position 0 is skipped because
    // Nenhum is the answer for whatever matches nothing.
    for (int i = 1; i < 5; ++i)
        if (t.trimmed().toUpper() == QLatin1String(cobrancas[i])) return StatusCobranca(i);
    return StatusCobranca::Nenhum;
}

StatusDevolucao statusdevolucao(const QString &t)
{
    for (int i = 1; i < 4; ++i)
        if (t.trimmed().toUpper() == QLatin1String(devolucoes[i])) return StatusDevolucao(i);
    return StatusDevolucao::Nenhum;
}

// Indexes the table directly, so the value must be one of the enum's; Nenhum gives an empty text.
QString textostatus(StatusCobranca s)
{
    return QLatin1String(cobrancas[int(s)]);
}

QString textostatus(StatusDevolucao s)
{
    return QLatin1String(devolucoes[int(s)]);
}

// An expiry never set counts as expired. Both times are UTC, so a change of the local offset does
// not shorten or stretch the token's life.
bool ProvedorPix::autenticado() const
{
    return !m_token.isEmpty() && m_validade.isValid() &&
           QDateTime::currentDateTimeUtc() < m_validade;
}

// The path stays, so a txid or an endToEndId is still readable in the result.
QString ProvedorPix::enderecovisivel(const QString &url)
{
    return QUrl(url).adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo).toString();
}

void ProvedorPix::limpa()
{
    m_token.clear();
    m_validade = QDateTime();
}

// Touches neither the status nor the sent flag, which chama sets by itself. With no JSON given,
// one is built from the title and detail, so forms can show the same shape for local failures.
void ProvedorPix::falha(const QString &titulo, const QString &detalhe, const QByteArray &json)
{
    m_problema.titulo = titulo;
    m_problema.detalhe = detalhe;
    m_problema.json = json;
    if (json.isEmpty()) {
        QJsonObject o;
        o.insert(QStringLiteral("title"), titulo);
        o.insert(QStringLiteral("detail"), detalhe);
        m_problema.json = QJsonDocument(o).toJson(QJsonDocument::Indented);
    }
}

RequisicaoHttp ProvedorPix::requisicao(const QString &metodo, const QString &url) const
{
    RequisicaoHttp r;
    r.metodo = metodo;
    r.url = url;
    // One setting bounds the connection, each read and the whole exchange.
    r.tempoConexaoMs = tempoMs;
    r.tempoLeituraMs = tempoMs;
    r.tempoTotalMs = tempoMs;
    r.interrompe = interrompe;
    r.autoridades = credenciais.autoridades;
    // The PKCS#12 wins when both forms are filled in; the PEM pair is then ignored.
    if (!credenciais.pfx.isEmpty()) {
        r.certificadoCliente = credenciais.pfx;
        r.senhaCertificado = credenciais.senhaPfx;
        r.formatoCertificado = FormatoCertificado::Pkcs12;
    } else {
        r.certificadoCliente = credenciais.certificado;
        r.chaveCliente = credenciais.chavePrivada;
    }
    return r;
}

bool ProvedorPix::lertoken(const QByteArray &corpo)
{
    QJsonObject o;
    if (!objeto(corpo, o) || o.value(QStringLiteral("access_token")).toString().trimmed().isEmpty()) {
        falha(QStringLiteral("Erro de autenticação"),
              QStringLiteral("Resposta sem access_token"), corpo);
        return false;
    }
    m_token = o.value(QStringLiteral("access_token")).toString().trimmed();
    // Going through a variant accepts both 3600 and "3600". A missing, zero or unreadable lifetime
    // counts as 60 seconds, so the token serves the call at hand and is renewed soon after.
    const int segundos = o.value(QStringLiteral("expires_in")).toVariant().toInt();
    m_validade = QDateTime::currentDateTimeUtc().addSecs(segundos > 0 ? segundos : 60);
    return true;
}

// Uses the client credentials grant: the form carries the grant and scopes, while the client id
// and secret travel as the request's user and password. Success depends on a 200 answer with a
// token in it.
bool ProvedorPix::autentica()
{
    if (urlToken.trimmed().isEmpty()) {
        falha(QStringLiteral("Erro de autenticação"),
              QStringLiteral("Endereço de autenticação do PSP não configurado"));
        return false;
    }
    RequisicaoHttp r = requisicao(QStringLiteral("POST"), urlToken);
    QUrlQuery corpo;
    corpo.addQueryItem(QStringLiteral("grant_type"), QStringLiteral("client_credentials"));
    // OAuth2 takes several scopes as one value separated by spaces.
    if (!credenciais.escopos.isEmpty())
        corpo.addQueryItem(QStringLiteral("scope"), credenciais.escopos.join(' '));
    r.corpo = corpo.toString(QUrl::FullyEncoded).toUtf8();
    r.tipoConteudo = "application/x-www-form-urlencoded";
    r.usuario = credenciais.clientId;
    r.senha = credenciais.clientSecret;
    const RespostaHttp resposta = executahttp(r);
    registra(QStringLiteral("POST"), urlToken,
             resposta.ok() ? QString::number(resposta.status) : resposta.erro);
    // The sent flag stays false here and in the failures below: it speaks of the operation's own
    // request, which has not left yet when the token fails.
    if (!resposta.ok()) {
        falha(QStringLiteral("Erro de comunicação"), resposta.erro);
        return false;
    }
    if (resposta.status != 200) {
        falha(QStringLiteral("Erro de autenticação"),
              QStringLiteral("Erro HTTP %1, Método: POST, URL: %2")
                  .arg(resposta.status)
                  .arg(enderecovisivel(urlToken)),
              resposta.corpo);
        return false;
    }
    return lertoken(resposta.corpo);
}

// Line breaks inside an error text are folded into spaces, which keeps the record at one line per
// call.
void ProvedorPix::registra(const QString &metodo,
                           const QString &url,
                           const QString &resultado) const
{
    if (arquivoLog.isEmpty()) return;
    // the store's user's alone: it tells whom the store charged and when; a line the disk
    // refuses is lost, and the charge goes on
    (void)acrescentalog(
        arquivoLog,
        (QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss.zzz")) + " - " +
         metodo + " " + enderecovisivel(url) + " - " + resultado.simplified() + "\n")
            .toUtf8(),
        {}, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// An override replaces both headers, so it has to call this one or add the authorization itself.
void ProvedorPix::cabecalhos(RequisicaoHttp &r) const
{
    r.cabecalhos.append(qMakePair(QByteArray("Authorization"), "Bearer " + m_token.toUtf8()));
    r.cabecalhos.append(qMakePair(QByteArray("Accept"), QByteArray("application/json")));
}

// Adds nothing by default, and chama then appends no question mark to the address.
void ProvedorPix::parametros(QUrlQuery &) const {}

// By default answers pass through unchanged. An override may rewrite both the status and the body,
// and chama judges the call by the rewritten values.
void ProvedorPix::ajustaresposta(const QString &, const QString &, int &, QByteArray &) const {}

bool ProvedorPix::chama(const QString &metodo,
                        const QString &endpoint,
                        const QString &resto,
                        const QByteArray &corpo,
                        int esperado,
                        QByteArray &saida)
{
    // Cleared first, so a problem found after this call belongs to it and not to an earlier one.
    m_problema = Problema();
    const QString base = urlbase().trimmed();
    if (base.isEmpty()) {
        falha(QStringLiteral("PSP não configurado"),
              QStringLiteral("Endereço da API PIX do PSP não configurado"));
        return false;
    }
    // The token is obtained only when needed and reused by later calls until it expires.
    if (!autenticado() && !autentica()) return false;
    QString url = base;
    // Endpoints begin with a slash, so a base ending in one would double it.
    while (url.endsWith('/'))
        url.chop(1);
    url += endpoint + resto;
    QUrlQuery consulta;
    parametros(consulta);
    if (!consulta.isEmpty()) url += '?' + consulta.toString(QUrl::FullyEncoded);
    RequisicaoHttp r = requisicao(metodo, url);
    cabecalhos(r);
    if (!corpo.isEmpty()) {
        r.corpo = corpo;
        r.tipoConteudo = "application/json";
    }
    const RespostaHttp resposta = executahttp(r);
    registra(metodo, url, resposta.ok() ? QString::number(resposta.status) : resposta.erro);
    if (!resposta.ok()) {
        falha(QStringLiteral("Erro de comunicação"), resposta.erro);
        // A timeout may come after the provider acted. The request therefore counts as sent with
        // status 0, and the caller can tell an unknown outcome from a call that never left.
        m_problema.enviado = true;
        return false;
    }
    int status = resposta.status;
    saida = resposta.corpo;
    ajustaresposta(endpoint, metodo, status, saida);
    const auto respondeu = [&] {
        m_problema.status = status;
        m_problema.enviado = true;
    };
    // The provider may drop a token before its expiry. This call still fails, without a second
    // attempt, but the next one authenticates again.
    if (status == 401) limpa();
    if (status != esperado) {
        QJsonObject o;
        // The provider's own title and detail are preferred; an answer without either, such as an
        // HTML page from a proxy, gets a text with the status, method and address.
        if (objeto(saida, o) && (o.contains(QStringLiteral("title")) ||
                                  o.contains(QStringLiteral("detail")))) {
            falha(o.value(QStringLiteral("title")).toString(),
                  o.value(QStringLiteral("detail")).toString(), saida);
        } else {
            falha(QStringLiteral("Erro HTTP %1").arg(status),
                  QStringLiteral("Método: %1, URL: %2").arg(metodo, enderecovisivel(url)),
                  saida.isEmpty() ? QByteArray() : saida);
        }
        respondeu();
        return false;
    }
    // Recorded on success too, so a caller that then cannot read the body still reports the status
    // and that the request went out.
    respondeu();
    return true;
}

QString ProvedorPix::novotxid()
{
    // Id128 gives 32 hexadecimal digits without braces or dashes, inside the 26 to 35 a txid
    // allows.
    return QUuid::createUuid().toString(QUuid::Id128);
}

bool ProvedorPix::criacobranca(const QString &txid,
                               const QString &valor,
                               int expiracao,
                               const QString &devedor,
                               const QString &documento,
                               Cobranca &cobranca)
{
    QJsonObject corpo;
    corpo.insert(QStringLiteral("calendario"),
                 QJsonObject{{QStringLiteral("expiracao"), expiracao}});
    // The debtor is optional, and a document given without a name is not sent.
    if (!devedor.isEmpty()) {
        QJsonObject d;
        // Up to 11 characters is taken as a CPF, 12 or more as a CNPJ. The document must come
        // without punctuation: a CPF with dots and dash has 14 characters and would go out as a
        // CNPJ.
        d.insert(documento.size() < 12 ? QStringLiteral("cpf") : QStringLiteral("cnpj"), documento);
        d.insert(QStringLiteral("nome"), devedor);
        corpo.insert(QStringLiteral("devedor"), d);
    }
    corpo.insert(QStringLiteral("valor"), QJsonObject{{QStringLiteral("original"), valor}});
    corpo.insert(QStringLiteral("chave"), credenciais.chavePix);
    QByteArray resposta;
    // The method and path follow from the txid together: PUT to the till's own identifier, or POST
    // to the collection. Both are expected to answer 201.
    if (!chama(txid.isEmpty() ? QStringLiteral("POST") : QStringLiteral("PUT"),
               QStringLiteral("/cob"), txid.isEmpty() ? QString() : '/' + segmento(txid),
               QJsonDocument(corpo).toJson(QJsonDocument::Compact), 201, resposta))
        return false;
    // The provider has already answered 201 here, so the charge may exist although the call
    // returns false; the problem keeps that status and the sent flag.
    if (!lecobranca(resposta, cobranca)) {
        falha(QStringLiteral("Resposta inválida"), QStringLiteral("A cobrança criada não veio em JSON"),
              resposta);
        return false;
    }
    return true;
}

// Changes nothing at the provider, so it can be repeated to follow a charge or to settle one whose
// creation got no answer.
bool ProvedorPix::consultacobranca(const QString &txid, Cobranca &cobranca)
{
    QByteArray resposta;
    if (!chama(QStringLiteral("GET"), QStringLiteral("/cob"), '/' + segmento(txid), {}, 200,
               resposta))
        return false;
    if (!lecobranca(resposta, cobranca)) {
        falha(QStringLiteral("Resposta inválida"), QStringLiteral("A cobrança não veio em JSON"),
              resposta);
        return false;
    }
    return true;
}

bool ProvedorPix::revisacobranca(const QString &txid, Cobranca &cobranca)
{
    // Only the status is sent; the charge returned shows what the provider made of it.
    QJsonObject corpo{{QStringLiteral("status"), textostatus(StatusCobranca::RemovidaPeloUsuarioRecebedor)}};
    QByteArray resposta;
    if (!chama(QStringLiteral("PATCH"), QStringLiteral("/cob"), '/' + segmento(txid),
               QJsonDocument(corpo).toJson(QJsonDocument::Compact), 200, resposta))
        return false;
    if (!lecobranca(resposta, cobranca)) {
        falha(QStringLiteral("Resposta inválida"), QStringLiteral("A cobrança não veio em JSON"),
              resposta);
        return false;
    }
    return true;
}

// The caller chooses the refund's id and needs it to find the refund again. True means the request
// was accepted: the returned status may still be EmProcessamento, with the money not yet back.
bool ProvedorPix::solicitadevolucao(const QString &e2eid,
                                    const QString &id,
                                    const QString &valor,
                                    const QString &descricao,
                                    Devolucao &devolucao)
{
    QJsonObject corpo{{QStringLiteral("valor"), valor},
                      {QStringLiteral("natureza"), QStringLiteral("ORIGINAL")},
                      {QStringLiteral("descricao"), descricao}};
    QByteArray resposta;
    if (!chama(QStringLiteral("PUT"), QStringLiteral("/pix"),
               '/' + segmento(e2eid) + QStringLiteral("/devolucao/") + segmento(id),
               QJsonDocument(corpo).toJson(QJsonDocument::Compact), 201, resposta))
        return false;
    QJsonObject o;
    if (!objeto(resposta, o)) {
        falha(QStringLiteral("Resposta inválida"), QStringLiteral("A devolução não veio em JSON"),
              resposta);
        return false;
    }
    devolucao = ledevolucao(o);
    return true;
}

// The answer brings the refunds of the PIX as well, so this is also how a refund in progress is
// followed. The output is replaced only when the answer could be read.
bool ProvedorPix::consultapix(const QString &e2eid, PixRecebido &pix)
{
    QByteArray resposta;
    if (!chama(QStringLiteral("GET"), QStringLiteral("/pix"), '/' + segmento(e2eid), {}, 200,
               resposta))
        return false;
    QJsonObject o;
    if (!objeto(resposta, o)) {
        falha(QStringLiteral("Resposta inválida"), QStringLiteral("O PIX não veio em JSON"),
              resposta);
        return false;
    }
    pix = lepix(o);
    return true;
}

} // namespace pix
