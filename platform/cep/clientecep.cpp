/*
 * Looks up a postal code in one of two public services and brings their different JSON replies to
 * one EnderecoCep. buscarPorCep checks the configuration, builds the address with urlconsulta,
 * makes the request and picks the converter by servico. An unknown code gives an empty list, while
 * other failures raise.
 */
#include "clientecep.h"

#include "platform/http/clientehttp.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <stdexcept>

namespace {

// These values are also the positions in servicos() and the numbers kept in `servico`, so the
// three must change together.
enum Servico { ViaCep, BrasilApi };

std::runtime_error falha(const QString &texto)
{
    return std::runtime_error(texto.toStdString());
}

// A code sent as a JSON number, such as 3550308, becomes the same digits as text; a missing or
// null field gives empty text.
QString texto(const QJsonObject &o, const char *campo)
{
    const QJsonValue v = o.value(QLatin1String(campo));
    return v.isString() ? v.toString()
                        : (v.isDouble() ? QString::number(v.toInteger()) : QString());
}

EnderecoCep deviacep(const QJsonObject &o)
{
    EnderecoCep e;
    e.cep = texto(o, "cep");
    e.logradouro = texto(o, "logradouro");
    e.complemento = texto(o, "complemento");
    e.bairro = texto(o, "bairro");
    e.municipio = texto(o, "localidade");
    e.uf = texto(o, "uf");
    e.ibgeMunicipio = texto(o, "ibge");
    // The state's IBGE code opens the city's.
    e.ibgeUf = e.ibgeMunicipio.left(2);
    return e;
}

// The fields this reply does not supply, the complement and the IBGE codes among them, stay empty.
EnderecoCep debrasilapi(const QJsonObject &o)
{
    EnderecoCep e;
    e.cep = texto(o, "cep");
    e.logradouro = texto(o, "street");
    e.bairro = texto(o, "neighborhood");
    e.municipio = texto(o, "city");
    e.uf = texto(o, "state");
    return e;
}

} // namespace

QStringList ClienteCep::servicos()
{
    return {QStringLiteral("ViaCEP"), QStringLiteral("BrasilAPI")};
}

QString ClienteCep::urlconsulta(const QString &cep) const
{
    // "01310-100" is asked for as "01310100".
    const QString digitos = QString(cep).remove(QRegularExpression("[^0-9]"));
    // A template is taken as the complete address: not even ViaCEP's "/json/" is added to it.
    if (endereco.contains("{cep}")) return QString(endereco).replace("{cep}", digitos);
    QString base = endereco.trimmed();
    if (!base.endsWith('/')) base += '/';
    return servico == ViaCep ? base + digitos + "/json/" : base + digitos;
}

std::vector<EnderecoCep> ClienteCep::buscarPorCep(const QString &cep)
{
    // Cleared first, so that a call that fails early does not leave the previous reply in
    // ultimaResposta.
    m_resposta.clear();
    if (endereco.trimmed().isEmpty()) throw falha("Serviço de consulta de CEP não configurado");
    if (servico < 0 || servico >= servicos().size())
        throw falha("Serviço de consulta de CEP desconhecido: " + QString::number(servico));
    RequisicaoHttp req;
    req.url = urlconsulta(cep);
    req.tempoConexaoMs = 15000;
    req.tempoLeituraMs = 30000;
    req.tempoTotalMs = 30000;
    if (!chave.isEmpty()) req.cabecalhos.append({"Authorization", "Bearer " + chave.toUtf8()});
    const RespostaHttp r = executahttp(req);
    // Kept before the checks below, so the body can still be examined after an exception.
    m_resposta = r.corpo;
    if (!r.ok()) throw falha(r.erro);
    // Must come before the status check, which would turn an unknown code into an exception.
    if (servico == BrasilApi && r.status == 404) return {};
    if (r.status < 200 || r.status > 299) throw falha("Resposta HTTP " + QString::number(r.status));
    const QJsonDocument doc = QJsonDocument::fromJson(r.corpo);
    if (!doc.isObject()) throw falha("Resposta do serviço de CEP ilegível");
    const QJsonObject o = doc.object();
    if (servico == ViaCep) {
        // The service answers an unknown code with {"erro": true} (older servers: "true").
        const QJsonValue erro = o.value("erro");
        if (erro.toBool() || erro.toString() == "true") return {};
        return {deviacep(o)};
    }
    return {debrasilapi(o)};
}
