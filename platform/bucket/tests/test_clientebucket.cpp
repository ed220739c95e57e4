/*
 * Checks the bucket client from two sides. One test makes a full round of store, fetch and removal
 * against a real S3 server named by environment variables, and is skipped when there is none. The
 * others use a local HTTP server that records what arrives, to look at the headers of the signed
 * request and to prove that a bad configuration or key sends nothing.
 */
#include "clientebucket.h"
#include "testsupport/servidorhttp.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>

namespace {

// The object store the test script starts (s3rver); the tests that need it skip without it.
bool temarmazem()
{
    return !qEnvironmentVariableIsEmpty("BALCORA_S3_ENDERECO");
}

ConfiguracaoBucket armazem()
{
    ConfiguracaoBucket c;
    c.endereco = qEnvironmentVariable("BALCORA_S3_ENDERECO");
    c.chaveacesso = qEnvironmentVariable("BALCORA_S3_CHAVE");
    c.chavesecreta = qEnvironmentVariable("BALCORA_S3_SEGREDO");
    c.tempoConexaoMs = 5000;
    c.tempoLeituraMs = 5000;
    return c;
}

} // namespace

TEST(ClienteBucket, KeepsFetchesAndRemovesAnObjectOnTheStore)
{
    if (!temarmazem()) GTEST_SKIP() << "sem s3rver";
    const ClienteBucket bucket(armazem());
    // CRLF, UTF-8 letters, a control byte and an invalid UTF-8 byte: any text conversion on the
    // way would change them. The 31 counts bytes, with "çã" taking four.
    const QByteArray conteudo("<nfeProc>\r\n  çã \x01\xff</nfeProc>\n", 31);
    // The space and the plus must travel as %20 and %2B, and the signature must be computed over
    // that same form, or the store refuses the request.
    const QString chave = QStringLiteral("11222333000181/teste cliente+1.xml");

    const ResultadoBucket gravado =
        bucket.grava("morzan-xml", chave, conteudo, "*.xml", ClasseArmazenamento::Padrao);
    ASSERT_TRUE(gravado.ok) << gravado.erro.toStdString();

    const ResultadoBucket lido = bucket.baixa("morzan-xml", chave);
    ASSERT_TRUE(lido.ok) << lido.erro.toStdString();
    EXPECT_EQ(lido.conteudo, conteudo);
    EXPECT_EQ(lido.cabecalho("x-amz-meta-content-type"), "*.xml");
    EXPECT_EQ(lido.cabecalho("x-amz-storage-class"), "STANDARD");

    ASSERT_TRUE(bucket.apaga("morzan-xml", chave).ok);
    // Fetching after the removal proves both that the object is gone and that the store's 404 is
    // read as naoexiste rather than as a general failure.
    const ResultadoBucket sumiu = bucket.baixa("morzan-xml", chave);
    EXPECT_FALSE(sumiu.ok);
    EXPECT_TRUE(sumiu.naoexiste);
    EXPECT_EQ(sumiu.status, 404);

    // A key the store does not know is refused, in the store's words.
    ConfiguracaoBucket estranha = armazem();
    // Only the access key changes, so the refusal can come from nothing else; it must not be
    // mistaken for a missing object.
    estranha.chaveacesso = QStringLiteral("NINGUEM");
    const ResultadoBucket recusado = ClienteBucket(estranha).grava(
        "morzan-xml", chave, conteudo, {}, ClasseArmazenamento::RedundanciaReduzida);
    EXPECT_FALSE(recusado.ok);
    EXPECT_FALSE(recusado.naoexiste);
    EXPECT_TRUE(recusado.erro.contains("InvalidAccessKeyId")) << recusado.erro.toStdString();
}

TEST(ClienteBucket, SignsEveryRequestWithThePayloadDigestAndPathStyleAddress)
{
    ServidorHttp srv;
    // The route is written with a plain space, although the client sends the name as
    // "Loja%201.pfx".
    srv.responde("PUT", "/morzan-app/certificados/Loja 1.pfx", 200, "", "text/plain");
    ConfiguracaoBucket c;
    c.endereco = srv.url("/");
    c.regiao = QStringLiteral("sa-east-1");
    c.chaveacesso = QStringLiteral("AKIDTESTE");
    c.chavesecreta = QStringLiteral("segredo");
    // The explicit length keeps the zero byte and what follows; without it the array would end
    // after two bytes.
    const QByteArray corpo("\x30\x82\x00\x01", 4);
    const ResultadoBucket r = ClienteBucket(c).grava("morzan-app", "certificados/Loja 1.pfx", corpo,
                                                     {}, ClasseArmazenamento::RedundanciaReduzida);
    ASSERT_TRUE(r.ok) << r.erro.toStdString();
    // Asserted, not just expected, because front() on an empty list is undefined.
    ASSERT_EQ(srv.recebidas().size(), 1u);
    const auto rec = srv.recebidas().front();
    EXPECT_EQ(rec.corpo, corpo.toStdString());
    EXPECT_EQ(rec.cabecalho("x-amz-content-sha256"),
              QCryptographicHash::hash(corpo, QCryptographicHash::Sha256).toHex().toStdString());
    EXPECT_EQ(rec.cabecalho("x-amz-storage-class"), "REDUCED_REDUNDANCY");
    // An empty metadadoTipo must leave the header out altogether; a missing header reads as empty
    // text here.
    EXPECT_EQ(rec.cabecalho("x-amz-meta-content-type"), "");
    EXPECT_EQ(rec.cabecalho("Expect"), "");
    const QString assinatura = QString::fromStdString(rec.cabecalho("Authorization"));
    EXPECT_TRUE(assinatura.startsWith("AWS4-HMAC-SHA256 Credential=AKIDTESTE/"))
        << assinatura.toStdString();
    // The scope's date comes just before this piece and changes daily, so the check begins after
    // it.
    EXPECT_TRUE(assinatura.contains("/sa-east-1/s3/aws4_request, SignedHeaders="));
    // Signed headers are listed in alphabetical order. A metadata header would stand between the
    // date and the storage class, so this also shows there is none.
    EXPECT_TRUE(assinatura.contains("x-amz-content-sha256;x-amz-date;x-amz-storage-class"));

    // Without an address or keys nothing is contacted.
    for (auto muda : {+[](ConfiguracaoBucket &x) { x.endereco.clear(); },
                      +[](ConfiguracaoBucket &x) { x.chavesecreta = QStringLiteral("  "); }}) {
        // Each round spoils a fresh copy, so one missing value is tested at a time; the secret
        // made of blanks must count as missing.
        ConfiguracaoBucket sem = c;
        muda(sem);
        const ResultadoBucket nada = ClienteBucket(sem).baixa("morzan-xml", "x.xml");
        EXPECT_FALSE(nada.ok);
        EXPECT_FALSE(nada.erro.isEmpty());
    }
    // Still the one request of the upload above: both refusals happened before any contact.
    EXPECT_EQ(srv.recebidas().size(), 1u);
}

// A key out of a row or a typed link never climbs to another store's objects.
TEST(ClienteBucket, AKeyThatWouldClimbToAnotherObjectIsRefusedUnsent)
{
    ServidorHttp srv;
    ConfiguracaoBucket c;
    c.endereco = srv.url("/");
    c.chaveacesso = QStringLiteral("AKIDTESTE");
    c.chavesecreta = QStringLiteral("segredo");
    const ClienteBucket bucket(c);
    // The dotted segment stands in the middle, at the start and at the end, since each position
    // must be caught.
    for (const char *chave :
         {"11222333000181/../99888777000166/foto.jpg", "./x.xml", "11222333000181/.."}) {
        SCOPED_TRACE(chave);
        const ResultadoBucket r = bucket.apaga("morzan-xml", QString::fromLatin1(chave));
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.erro.toStdString(),
                  "nome de arquivo inválido no bucket: " + std::string(chave));
    }
    EXPECT_TRUE(srv.recebidas().empty());
}
