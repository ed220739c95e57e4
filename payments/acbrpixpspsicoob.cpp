/*
 * Overrides the hooks of pix::ProvedorPix that differ for this bank: the base address, an extra
 * header and query item, the token, and a touch-up of replies. The inherited ambiente selects the
 * branch in urlbase and autentica, where whatever is not Producao counts as sandbox. autentica
 * either obtains a token or reports through falha and returns false.
 */
#include "acbrpixpspsicoob.h"

#include <QDateTime>
#include <QUrl>

namespace {

// Paths are appended with their own leading slash, so "host//" is cut to "host". A text of nothing
// but slashes or blanks ends up empty, which callers take as not configured.
QString semfim(QString host)
{
    host = host.trimmed();
    while (host.endsWith('/'))
        host.chop(1);
    return host;
}

} // namespace

TACBrPSPSicoob::TACBrPSPSicoob()
{
    Clear();
}

// The hosts, APIVersion and TokenSandbox are not reset here, but the callback is: it has to be
// assigned again after a call.
void TACBrPSPSicoob::Clear()
{
    limpa();
    fxCorrelationID.clear();
    SandboxStatusCode.clear();
    QuandoNecessitarCredenciais = nullptr;
}

QString TACBrPSPSicoob::urlbase() const
{
    if (ambiente == Ambiente::Producao)
        return semfim(hostApi).isEmpty() ? QString() : semfim(hostApi) + "/pix/api/v2";
    return semfim(hostSandbox).isEmpty() ? QString()
                                         : semfim(hostSandbox) + "/sicoob/sandbox/pix/api/v2";
}

void TACBrPSPSicoob::cabecalhos(RequisicaoHttp &r) const
{
    ProvedorPix::cabecalhos(r);
    if (!credenciais.clientId.isEmpty())
        r.cabecalhos.append(qMakePair(QByteArray("client_id"), credenciais.clientId.toUtf8()));
}

void TACBrPSPSicoob::parametros(QUrlQuery &consulta) const
{
    if (!SandboxStatusCode.isEmpty())
        consulta.addQueryItem(QStringLiteral("status_code"), SandboxStatusCode);
}

bool TACBrPSPSicoob::autentica()
{
    limpa();
    if (ambiente != Ambiente::Producao) {
        if (TokenSandbox.trimmed().isEmpty()) {
            falha(QStringLiteral("Erro de autenticação"),
                  QStringLiteral("Access Token para o ambiente Sandbox não foi informado!"));
            return false;
        }
        // No request is made for a sandbox token; it is given 86400 s (24 h) counted from this
        // call, in UTC.
        m_token = TokenSandbox.trimmed();
        m_validade = QDateTime::currentDateTimeUtc().addSecs(86400);
        return true;
    }
    if (semfim(hostAutenticacao).isEmpty()) {
        falha(QStringLiteral("Erro de autenticação"),
              QStringLiteral("Endereço de autenticação do PSP não configurado"));
        return false;
    }
    const QString url =
        semfim(hostAutenticacao) + "/auth/realms/cooperado/protocol/openid-connect/token";
    RequisicaoHttp r = requisicao(QStringLiteral("POST"), url);
    QUrlQuery corpo;
    corpo.addQueryItem(QStringLiteral("grant_type"), QStringLiteral("client_credentials"));
    corpo.addQueryItem(QStringLiteral("client_id"), credenciais.clientId);
    // The scopes travel as one value separated by spaces, which FullyEncoded writes as %20: "a"
    // and "b" give scope=a%20b.
    corpo.addQueryItem(QStringLiteral("scope"), credenciais.escopos.join(' '));
    r.corpo = corpo.toString(QUrl::FullyEncoded).toUtf8();
    r.tipoConteudo = "application/x-www-form-urlencoded";
    const RespostaHttp resposta = executahttp(r);
    // Registered ahead of both checks, so failed calls are recorded too.
    registra(QStringLiteral("POST"), url,
             resposta.ok() ? QString::number(resposta.status) : resposta.erro);
    if (!resposta.ok()) {
        falha(QStringLiteral("Erro de comunicação"), resposta.erro);
        return false;
    }
    if (resposta.status != 200) {
        falha(QStringLiteral("Erro de autenticação"),
              QStringLiteral("Erro HTTP: %1, Método: POST, URL: %2")
                  .arg(resposta.status)
                  .arg(enderecovisivel(url)),
              resposta.corpo);
        return false;
    }
    return lertoken(resposta.corpo);
}

void TACBrPSPSicoob::ajustaresposta(const QString &endpoint,
                                    const QString &metodo,
                                    int &status,
                                    QByteArray &corpo) const
{
    const QString m = metodo.toUpper();
    // Must return before the next test, which looks for 201.
    if (m == QLatin1String("PUT") && endpoint == QLatin1String("/pix") && status == 200) {
        status = 201;
        return;
    }
    // The replacement works on raw bytes, wherever the text occurs: {"brcode":"x"} becomes
    // {"pixCopiaECola":"x"}.
    if (status == 201 && ((m == QLatin1String("POST") && endpoint == QLatin1String("/cob")) ||
                          (m == QLatin1String("PUT") && endpoint == QLatin1String("/cob")) ||
                          (m == QLatin1String("PUT") && endpoint == QLatin1String("/cobv"))))
        corpo.replace("brcode", "pixCopiaECola");
}
