/*
 * Turns a store, fetch or removal into one signed HTTP request and its reply into a
 * ResultadoBucket. The three public operations differ only in verb, body and headers; all go
 * through executa, which checks the configuration and the key before anything is sent. From there
 * the reply takes one of three ways out: a failed exchange, a 2xx status with the body as content,
 * or a refusal whose XML is searched for the store's code and message. The client keeps no state
 * between calls besides its configuration.
 */
#include "clientebucket.h"

#include <QCryptographicHash>
#include <QStringList>
#include <QUrl>

QByteArray ResultadoBucket::cabecalho(const QByteArray &nome) const
{
    return ::cabecalho(cabecalhos, nome);
}

namespace {

// Each segment of the key percent-encoded, the slashes kept: the form the store signs.
QString caminhochave(const QString &chave)
{
    // The split comes before the encoding, which would otherwise turn the slashes into %2F: "a/b
    // c+1.xml" becomes "a/b%20c%2B1.xml".
    QStringList partes;
    for (const QString &parte : chave.split('/'))
        partes << QString::fromLatin1(QUrl::toPercentEncoding(parte));
    return partes.join('/');
}

// Plain text search, enough for the store's flat error replies: it takes the first <nome> written
// without attributes, leaves entities as they are, and gives empty text when either tag is
// missing.
QString elementoxml(const QByteArray &xml, const QByteArray &nome)
{
    const QByteArray abre = "<" + nome + ">";
    const qsizetype i = xml.indexOf(abre);
    if (i < 0) return {};
    const qsizetype f = xml.indexOf("</" + nome + ">", i);
    if (f < 0) return {};
    return QString::fromUtf8(xml.mid(i + abre.size(), f - i - abre.size())).trimmed();
}

} // namespace

ClienteBucket::ClienteBucket(ConfiguracaoBucket configuracao)
    : m_configuracao(std::move(configuracao))
{}

// Values of blanks alone count as missing, since executa trims them before use. The region is not
// checked here.
QString ClienteBucket::problema() const
{
    if (m_configuracao.endereco.trimmed().isEmpty())
        return QStringLiteral("endereço do bucket não configurado");
    if (m_configuracao.chaveacesso.trimmed().isEmpty() ||
        m_configuracao.chavesecreta.trimmed().isEmpty())
        return QStringLiteral("chaves de acesso do bucket não configuradas");
    return {};
}

ResultadoBucket ClienteBucket::executa(const QString &metodo,
                                       const QString &bucket,
                                       const QString &chave,
                                       const QByteArray &corpo,
                                       CabecalhosHttp cabecalhos) const
{
    ResultadoBucket resultado;
    resultado.erro = problema();
    if (!resultado.erro.isEmpty()) return resultado;
    // A key comes from a row or a link typed in a form: a "." or ".." in it would be resolved on
    // the way, and the request would reach another object (another store's) than the one named.
    for (const QString &parte : chave.split('/'))
        if (parte == QLatin1String(".") || parte == QLatin1String("..")) {
            // Only a whole segment is refused: "a/../b" stops here, while "a..b" is an ordinary
            // name and passes.
            resultado.erro = "nome de arquivo inválido no bucket: " + chave;
            return resultado;
        }

    QString endereco = m_configuracao.endereco.trimmed();
    // The address may be typed with slashes at its end; the join below adds its own, and a doubled
    // one would change the path.
    while (endereco.endsWith('/'))
        endereco.chop(1);
    RequisicaoHttp r;
    r.metodo = metodo;
    r.url = endereco + '/' + caminhochave(bucket) + '/' + caminhochave(chave);
    // With the default region this gives "aws:amz:sa-east-1:s3", the provider, region and service
    // the signature is computed for.
    r.assinaturaAws = "aws:amz:" + m_configuracao.regiao.trimmed().toUtf8() + ":s3";
    r.usuario = m_configuracao.chaveacesso.trimmed();
    r.senha = m_configuracao.chavesecreta.trimmed();
    r.corpo = corpo;
    r.tempoConexaoMs = m_configuracao.tempoConexaoMs;
    r.tempoLeituraMs = m_configuracao.tempoLeituraMs;
    r.tempoTotalMs = m_configuracao.tempoTotalMs;
    r.interrompe = m_configuracao.interrompe;
    // The store refuses a signed request that does not state the digest of its payload.
    cabecalhos.prepend({"x-amz-content-sha256",
                        QCryptographicHash::hash(corpo, QCryptographicHash::Sha256).toHex()});
    r.cabecalhos = cabecalhos;

    const RespostaHttp resposta = executahttp(r);
    resultado.status = resposta.status;
    resultado.cabecalhos = resposta.cabecalhos;
    // This is the exchange itself failing; an HTTP refusal such as 403 passes this test and is
    // handled further down.
    if (!resposta.ok()) {
        resultado.erro = resposta.erro;
        return resultado;
    }
    if (resposta.status >= 200 && resposta.status < 300) {
        resultado.ok = true;
        resultado.conteudo = resposta.corpo;
        return resultado;
    }
    const QString codigo = elementoxml(resposta.corpo, "Code");
    // A 404 without a readable code still counts as absence. A 404 carrying some other code stays
    // a plain error, so callers do not take it for a missing object.
    resultado.naoexiste =
        resposta.status == 404 && (codigo.isEmpty() || codigo == QLatin1String("NoSuchKey") ||
                                   codigo == QLatin1String("NoSuchBucket"));
    const QString mensagem = elementoxml(resposta.corpo, "Message");
    // Builds, for instance, "O servidor respondeu com o código 403 (AccessDenied): Access Denied";
    // each part the reply lacks is left out.
    resultado.erro = QStringLiteral("O servidor respondeu com o código %1").arg(resposta.status);
    if (!codigo.isEmpty()) resultado.erro += " (" + codigo + ")";
    if (!mensagem.isEmpty()) resultado.erro += ": " + mensagem;
    return resultado;
}

ResultadoBucket ClienteBucket::grava(const QString &bucket,
                                     const QString &chave,
                                     const QByteArray &conteudo,
                                     const QByteArray &metadadoTipo,
                                     ClasseArmazenamento classe) const
{
    CabecalhosHttp cabecalhos{{"Content-Type", "application/octet-stream"},
                              {"x-amz-storage-class", classe == ClasseArmazenamento::Padrao
                                                          ? "STANDARD"
                                                          : "REDUCED_REDUNDANCY"}};
    if (!metadadoTipo.isEmpty()) cabecalhos.append({"x-amz-meta-content-type", metadadoTipo});
    return executa(QStringLiteral("PUT"), bucket, chave, conteudo, cabecalhos);
}

ResultadoBucket ClienteBucket::baixa(const QString &bucket, const QString &chave) const
{
    return executa(QStringLiteral("GET"), bucket, chave, {}, {});
}

ResultadoBucket ClienteBucket::apaga(const QString &bucket, const QString &chave) const
{
    return executa(QStringLiteral("DELETE"), bucket, chave, {}, {});
}
