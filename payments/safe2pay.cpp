/*
 * Talks to the safe2pay gateway over HTTP: one call posts a new PIX payment, one asks for its
 * state and one cancels it. The body is built separately, so a caller runs corposafe2pay first and
 * passes its bytes to criapagamentosafe2pay; the transaction id that comes back is what the query
 * and the cancel take. Nothing is remembered between calls: the API key arrives as an argument and
 * the host is read from the ini file again each time. Failures reach the caller as text, and for a
 * creation also as a flag telling whether a charge may exist.
 */
#include "safe2pay.h"

#include "core/documentos.h"
#include "core/inifile.h"
#include "core/parametros.h"
#include "core/rotinas.h"
#include "platform/http/clientehttp.h"
#include "platform/pix/clientepix.h"

#include <QUrl>
#include <nlohmann/json.hpp>

namespace {

using json = nlohmann::ordered_json;

QString host(const char *chave)
{
    QString h = IniFile(QStringLiteral("c:\\duvela\\servicos.ini"))
                    .readString(QStringLiteral("SAFE2PAY"), QLatin1String(chave))
                    .trimmed();
    // Paths are appended with their own leading slash, so a host typed with one or more at its end
    // would give a double slash. An empty value stays empty, which is what callers test.
    while (h.endsWith('/'))
        h.chop(1);
    return h;
}

std::string u(const QString &t)
{
    return t.toStdString();
}

// The transaction's id is the gateway's answer, kept in the sale's rows: one value of the
// address, whatever it holds.
QString idnoendereco(const QString &id)
{
    // An id such as "a/b&c" becomes "a%2Fb%26c", so it can neither add a path segment to the
    // cancel route nor a parameter to the query.
    return QString::fromLatin1(QUrl::toPercentEncoding(id.trimmed()));
}

RequisicaoHttp requisicao(const QString &metodo, const QString &url, const QString &chave)
{
    RequisicaoHttp r;
    r.metodo = metodo;
    r.url = url;
    r.cabecalhos = {{"Accept", "application/json"},
                    {"Accept-Charset", "UTF-8"},
                    {"x-api-key", chave.toUtf8()}};
    r.tempoConexaoMs = 30000;
    r.tempoLeituraMs = 30000;
    r.tempoTotalMs = 30000;
    return r;
}

// Missing and null both give an empty text. Other non-string values come back as their JSON text:
// the number 123 as "123", the boolean false as "false", which verificapagamentosafe2pay relies
// on.
QString textojson(const json &o, const char *chave)
{
    // Must come before the lookup: operator[] on a const json has undefined behaviour for an
    // absent key.
    if (!o.contains(chave)) return {};
    const json &v = o[chave];
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    if (v.is_null()) return {};
    return QString::fromStdString(v.dump());
}

} // namespace

// Each of the three parts has its own try, so a body is returned even when one failed; the caller
// has to look at `erro` before sending it.
QByteArray corposafe2pay(const PedidoSafe2pay &p, const Dataset &loja, QString &erro)
{
    json corpo = json::object();
    const QString cnpj = sonumeros(parametro(loja, QStringLiteral("cnpj")));
    try {
        const QString retorno = host("retorno");
        // Without a callback host the field goes empty instead of holding a bare path, and the
        // payment can still be created.
        corpo["CallbackUrl"] = u(retorno.isEmpty() ? QString() : retorno + "/trotas/verificapagamentomorzan");
        corpo["Reference"] = u("CNPJ: " + cnpj + " NUMERO: " + QString::number(p.numero));
        corpo["PaymentMethod"] = "6";
        corpo["Emails"] = json::array();
    } catch (const std::exception &e) {
        erro += " Erro ao capturar dados da empresa: " + QString::fromUtf8(e.what());
    }
    try {
        json cliente = json::object();
        cliente["Name"] = u(p.nomecliente.trimmed().isEmpty() ? QStringLiteral("CONSUMIDOR")
                                                               : p.nomecliente);
        // A sale with no customer document is identified by the store's own CNPJ digits.
        cliente["Identity"] = u(p.cpfcnpj.trimmed().isEmpty() ? cnpj : sonumeros(p.cpfcnpj));
        cliente["Email"] = u(parametro(loja, QStringLiteral("email")));
        QString fone = sonumeros(parametro(loja, QStringLiteral("fone")));
        if (fone.isEmpty()) fone = sonumeros(parametro(loja, QStringLiteral("fax")));
        if (!fone.isEmpty()) cliente["Phone"] = u(formatatelefone(fone));
        json endereco = json::object();
        endereco["Street"] = u(parametro(loja, QStringLiteral("endereco")));
        endereco["Number"] = u(parametro(loja, QStringLiteral("numero")));
        endereco["District"] = u(parametro(loja, QStringLiteral("bairro")));
        endereco["ZipCode"] = u(sonumeros(parametro(loja, QStringLiteral("cep"))));
        endereco["Complement"] = u(parametro(loja, QStringLiteral("complemento")).trimmed());
        // The double braces make an object with one key; single ones would make an array of two
        // strings.
        endereco["City"] = json{{"CodeIBGE", u(parametro(loja, QStringLiteral("codcidade")))}};
        cliente["Address"] = endereco;
        // Attached only once complete: a failure above leaves Customer out altogether, not half
        // filled.
        corpo["Customer"] = cliente;
    } catch (const std::exception &e) {
        erro += " Erro ao capturar dados do cliente: " + QString::fromUtf8(e.what());
    }
    try {
        // The whole sale goes as one product with quantity 1, so the unit price is the sale's
        // total.
        json produto = json::object();
        produto["Code"] = 1;
        produto["Description"] = u("PIX REF. VENDA " + QString::number(p.numero));
        // A JSON number in reais, written from the fixed-point text so no binary rounding
        // reaches the gateway.
        produto["UnitPrice"] = json::parse(u(valorsql(p.valor)));
        produto["Quantity"] = 1;
        corpo["Products"] = json::array({produto});
    } catch (const std::exception &e) {
        erro += " Erro ao capturar dados do pedido: " + QString::fromUtf8(e.what());
    }
    return QByteArray::fromStdString(corpo.dump());
}

CriacaoSafe2pay criapagamentosafe2pay(const QString &chaveapi, const QByteArray &corpo)
{
    CriacaoSafe2pay c;
    const QString base = host("pagamento");
    if (base.isEmpty()) {
        c.erro = QStringLiteral(" Erro ao executar: endereço de pagamento do safe2pay não "
                                "configurado");
        c.semcobranca = true;
        return c;
    }
    RequisicaoHttp r = requisicao(QStringLiteral("POST"), base + "/v2/Payment", chaveapi);
    r.corpo = corpo;
    r.tipoConteudo = "application/json";
    const RespostaHttp resposta = executahttp(r);
    if (!resposta.ok()) {
        // `semcobranca` stays false: the POST may have reached the gateway even though no good
        // answer came back.
        c.erro += " Erro ao executar: " + resposta.erro;
        return c;
    }
    try {
        // With exceptions off, a malformed body yields a discarded value, which is not an object
        // and so takes the error branch below with its raw text.
        const json o = json::parse(resposta.corpo.toStdString(), nullptr, false);
        if (!o.is_object() || (o.contains("HasError") && o["HasError"] == true)) {
            c.erro += o.is_object() ? textojson(o, "Error") : QString::fromUtf8(resposta.corpo);
            // A 422 sets the flag whatever its body, and so does a 200 whose object says HasError;
            // a 500 with HasError or a 200 with garbage does not. An object only gets here with
            // HasError true, so testing its presence is enough.
            c.semcobranca = (resposta.status >= 400 && resposta.status < 500) ||
                            (resposta.status < 300 && o.is_object() && o.contains("HasError"));
            return c;
        }
        if (!o.contains("ResponseDetail") || !o["ResponseDetail"].is_object()) {
            c.erro += QStringLiteral(
                "1) Erro ao capturar dados: Objeto \"ResponseDetail\" não encontrado.");
            return c;
        }
        const json &d = o["ResponseDetail"];
        c.idtransacao = textojson(d, "IdTransaction");
        c.qrcode = textojson(d, "QrCode");
        c.chave = textojson(d, "Key");
        // The id is required because the query and the cancel address the payment by it;
        // `semcobranca` stays false, since a payment may have been made.
        if (c.idtransacao.isEmpty())
            c.erro += QStringLiteral("2) Erro ao capturar dados da transação PIX: "
                                     "IdTransaction vazio");
    } catch (const std::exception &e) {
        c.erro += "2) Erro ao capturar dados da transação PIX: " + QString::fromUtf8(e.what());
    }
    return c;
}

// Results and failures share the returned string, so a caller must compare it with the exact
// status it expects; any other text, even an empty one from a null Message, proves no payment.
QString verificapagamentosafe2pay(const QString &chaveapi, const QString &id)
{
    try {
        if (id.isEmpty())
            throw std::runtime_error("O ID da transação não pode estar vazio.");
        const QString base = host("api");
        if (base.isEmpty()) throw std::runtime_error("endereço da API do safe2pay não configurado");
        const RespostaHttp resposta = executahttp(requisicao(
            QStringLiteral("GET"), base + "/v2/transaction/Get?id=" + idnoendereco(id), chaveapi));
        if (!resposta.ok()) throw std::runtime_error(resposta.erro.toStdString());
        const json o = json::parse(resposta.corpo.toStdString(), nullptr, false);
        if (!o.is_object()) return QStringLiteral("Erro ao processar a resposta da API.");
        // Stricter than the creation: the boolean false and the text "false" pass, while an absent
        // or null HasError counts as an error.
        if (textojson(o, "HasError") != QLatin1String("false"))
            return "Erro da API: " + textojson(o, "Error");
        if (!o.contains("ResponseDetail") || !o["ResponseDetail"].is_object())
            return QStringLiteral("Erro: ResponseDetail não encontrado.");
        const json &d = o["ResponseDetail"];
        for (const char *c : {"IdTransaction", "Status", "Message", "Reference"})
            if (!d.contains(c))
                return QStringLiteral("Erro: Campos esperados não encontrados em ResponseDetail.");
        return textojson(d, "Message").trimmed().toUpper();
    } catch (const std::exception &e) {
        return "Erro ao verificar pagamento: " + QString::fromUtf8(e.what());
    }
}

QString referenciasafe2pay()
{
    // The prefix must match the one ereferenciasafe2pay looks for, or rows without an answer would
    // be taken for gateway transactions.
    return "PEDIDO" + pix::ProvedorPix::novotxid();
}

bool ereferenciasafe2pay(const QString &id)
{
    return id.startsWith(QLatin1String("PEDIDO"));
}

// `erro` is replaced on failure and left untouched on success, so the return value decides, not
// the text.
bool cancelapixsafe2pay(const QString &chaveapi, const QString &id, QString &erro)
{
    const QString base = host("api");
    if (base.isEmpty()) {
        erro = QStringLiteral("Erro ao solicitar estorno: endereço da API do safe2pay não "
                              "configurado");
        return false;
    }
    const RespostaHttp resposta = executahttp(requisicao(
        QStringLiteral("DELETE"), base + "/v2/Pix/Cancel/" + idnoendereco(id), chaveapi));
    if (!resposta.ok()) {
        erro = "Erro ao solicitar estorno: " + resposta.erro;
        return false;
    }
    // Only 200 counts as cancelled; another 2xx, such as 204, is reported as a failure with the
    // body as its reason.
    if (resposta.status != 200) {
        erro = "Erro ao realizar estorno: " + QString::fromUtf8(resposta.corpo);
        return false;
    }
    return true;
}
