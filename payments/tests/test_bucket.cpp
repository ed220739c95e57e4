// The bucket routines on the object store the test script starts (s3rver); they skip without
// it. A loopback server stands in for the store where a test must see the requests.
#include "core/paths.h"
#include "platform/bucket/clientebucket.h"
#include "testsupport/armazemteste.h"
#include "testsupport/instalacao.h"
#include "testsupport/servidorhttp.h"
#include "unitintegra.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

std::string s(const QString &t)
{
    return t.toStdString();
}

// A file that cannot be opened gives a marker text instead of empty bytes, so a comparison tells a
// missing file from an empty one.
QByteArray le(const QString &arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<sem arquivo>");
}

// A failed ASSERT leaves only this helper, not the calling test. The file is closed, and so
// flushed, when f goes out of scope, before the test uploads it.
void escreve(const QString &arquivo, const QByteArray &bytes)
{
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A CNPJ of its own per test: the store outlives a test.
const QString cnpj = QStringLiteral("12.345.678/0001-90");

} // namespace

TEST(Bucket, UploadsUnderTheCnpjDigitsWithTheNamesCaseAsEachRoutineSays)
{
    if (!temarmazem()) GTEST_SKIP() << "sem s3rver";
    InstalacaoTeste inst;
    inst.escreve("servicos.ini", secaoarmazem());
    const QByteArray xml("<nfeProc versao=\"4.00\">ção</nfeProc>");
    escreve(inst.arquivo("ABC-ProcNFe.xml"), xml);
    // These bytes are not valid UTF-8, so a detour through text anywhere on the way up or down
    // would change them.
    escreve(inst.arquivo("Foto-A.JPG"), QByteArray("\xFF\xD8\xFF\xE0", 4));

    EXPECT_EQ(s(gravanobucket(cnpj, "c:\\duvela\\ABC-ProcNFe.xml")), "OK");
    // The key is the CNPJ without punctuation plus the file name in lower case: 12.345.678/0001-90
    // and ABC-ProcNFe.xml give 12345678000190/abc-procnfe.xml. The object is read back through a
    // client of the test's own, not through the routines being tested.
    const ResultadoBucket nota = armazem().baixa("morzan-xml", "12345678000190/abc-procnfe.xml");
    ASSERT_TRUE(nota.ok) << s(nota.erro);
    EXPECT_EQ(nota.conteudo, xml);
    EXPECT_EQ(nota.cabecalho("x-amz-meta-content-type"), "*.xml");
    EXPECT_EQ(nota.cabecalho("x-amz-storage-class"), "STANDARD");

    // The third argument names the object, not the local file: Foto-A.JPG is stored as
    // produto-7.jpg, again in lower case.
    EXPECT_EQ(s(gravanobucketarquivo(cnpj, "c:\\duvela\\Foto-A.JPG", "Produto-7.JPG")), "OK");
    const ResultadoBucket arquivo = armazem().baixa("morzan-xml", "12345678000190/produto-7.jpg");
    ASSERT_TRUE(arquivo.ok) << s(arquivo.erro);
    EXPECT_EQ(arquivo.cabecalho("x-amz-meta-content-type"), "*.*");

    // The picture routine keeps the case of the name, uses the reduced storage class and sets no
    // content-type metadata, which reads back as an empty header.
    EXPECT_EQ(s(gravanobucketimagem(cnpj, "c:\\duvela\\Foto-A.JPG", "Foto-A.JPG")), "OK");
    const ResultadoBucket imagem = armazem().baixa("morzan-xml", "12345678000190/Foto-A.JPG");
    ASSERT_TRUE(imagem.ok) << s(imagem.erro);
    EXPECT_EQ(imagem.conteudo, QByteArray("\xFF\xD8\xFF\xE0", 4));
    EXPECT_EQ(imagem.cabecalho("x-amz-storage-class"), "REDUCED_REDUNDANCY");
    EXPECT_EQ(imagem.cabecalho("x-amz-meta-content-type"), "");

    EXPECT_EQ(s(apagadobucket(cnpj, "Foto-A.JPG")), "OK");
    // naoexiste is checked rather than a plain failure, so a store that merely refuses the request
    // does not pass for a deleted object.
    EXPECT_TRUE(armazem().baixa("morzan-xml", "12345678000190/Foto-A.JPG").naoexiste);

    // A missing local file uploads nothing.
    EXPECT_TRUE(gravanobucket(cnpj, "c:\\duvela\\nada.xml")
                    .startsWith("1) Erro ao gravar a nota fiscal: "));
    EXPECT_TRUE(gravanobucketarquivo(cnpj, "c:\\duvela\\nada.xml", "nada.xml")
                    .startsWith("1) Erro ao gravar a nota fiscal: "));
    EXPECT_TRUE(gravanobucketimagem(cnpj, "c:\\duvela\\nada.jpg", "nada.jpg")
                    .startsWith("gravanobucketimagem 1) Erro no upload do arquivo: "));
    EXPECT_TRUE(armazem().baixa("morzan-xml", "12345678000190/nada.xml").naoexiste);

    // A key the store does not know: refused, said and logged.
    inst.escreve("servicos.ini", secaoarmazem(QStringLiteral("CHAVEERRADA")));
    // The same file went up at the start of the test, so only the changed key can make this fail.
    // The number in the message tells the stage: 1) for the local file, 2) for the upload.
    const QString recusado = gravanobucket(cnpj, "c:\\duvela\\ABC-ProcNFe.xml");
    EXPECT_TRUE(recusado.startsWith("2) Erro no upload da nota ")) << s(recusado);
    EXPECT_TRUE(le(inst.arquivo("logerros.txt")).contains("2) Erro no upload da nota "));
    EXPECT_TRUE(gravanobucketimagem(cnpj, "c:\\duvela\\Foto-A.JPG", "Foto-A.JPG")
                    .startsWith("gravanobucketimagem 2) Erro no upload do arquivo: "));
    // The first upload left this object in the store, so the error comes from the refused key and
    // not from a missing name.
    const QString apagar = apagadobucket(cnpj, "abc-procnfe.xml");
    EXPECT_TRUE(apagar.startsWith("Erro ao apagar arquivo do bucket: ")) << s(apagar);
}

TEST(Bucket, DownloadsFiscalDocumentsByTheirIdentifierIntoTheNfeFolder)
{
    if (!temarmazem()) GTEST_SKIP() << "sem s3rver";
    InstalacaoTeste inst;
    inst.escreve("servicos.ini", secaoarmazem());
    const QString nfce = QStringLiteral("53250612345678000190650010000001231000001234");
    const QString satchave = QStringLiteral("53250612345678000190590001234560000012345");
    // An event identifier is the document key with six digits in front and two behind: 6 + 44 + 2
    // = 52 digits.
    const QString evento = QStringLiteral("110111") + nfce + "01";
    const ClienteBucket b = armazem();
    // Objects are stored directly through the client, so their names are exactly the ones written
    // here, with no help from the upload routines. A failed ASSERT leaves only the lambda.
    const auto poe = [&](const QString &nome, const QByteArray &conteudo) {
        ASSERT_TRUE(b.grava("morzan-xml", "12345678000190/" + nome, conteudo, "*.xml",
                            ClasseArmazenamento::Padrao)
                        .ok);
    };
    // Blanks in front and two line feeds behind: the saved file must come out trimmed and closed
    // by a single CR LF.
    poe(nfce + "-nfe.xml", "  <NFe>só a nota</NFe>\n\n");
    // The object's name starts with "ad", yet the identifier asked for and the saved file go
    // without it.
    poe("ad" + satchave + ".xml", "<CFe/>");
    poe(evento + "-proceventonfe.xml", "<procEvento/>");
    poe("99999999999999999999550010000000011000000010-procnfe.xml", "   \r\n ");

    struct Caso
    {
        QString identificador;
        QString resultado;
        QByteArray conteudo;
    };
    // The second identifier has blanks on both sides, which must not reach the key or the file
    // name. The fourth was never stored, so its result is the not-found message instead of a path.
    const Caso casos[] = {
        // tried as -procnfe.xml first, found as -nfe.xml, kept as -procnfe.xml
        {nfce, "c:\\duvela\\nfe\\" + nfce + "-procnfe.xml", "<NFe>só a nota</NFe>\r\n"},
        {" " + satchave + " ", "c:\\duvela\\nfe\\" + satchave + ".xml", "<CFe/>\r\n"},
        {evento, "c:\\duvela\\nfe\\" + evento + "-proceventonfe.xml", "<procEvento/>\r\n"},
        {"53250612345678000190650010000009991000009999", "Não encontrei o arquivo no Bucket", {}},
        // an object of blanks writes no file
        {"99999999999999999999550010000000011000000010", "", {}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(s(c.identificador));
        const QString r = baixaxmldobucket(cnpj, c.identificador);
        EXPECT_EQ(s(r), s(c.resultado));
        // Empty content marks the cases that save nothing; their result is a message or an empty
        // text, not a path that could be opened.
        if (!c.conteudo.isEmpty()) {
            EXPECT_EQ(le(caminho(r)), c.conteudo);
        }
    }
    // Five lookups leave three files, so neither the missing object nor the blank one left
    // anything in the folder.
    EXPECT_EQ(QDir(inst.arquivo("nfe")).entryList(QDir::Files).size(), 3);
}

TEST(Bucket, CertificatesComeBackByteForByteAndBlanksWriteNothing)
{
    if (!temarmazem()) GTEST_SKIP() << "sem s3rver";
    InstalacaoTeste inst;
    inst.escreve("servicos.ini", secaoarmazem() + "bucketapp=morzan-app\r\n");
    // The length is given because the bytes include a NUL, where a plain C string would end. They
    // also hold line ends and a byte that is not valid UTF-8, so trimming or text conversion would
    // show.
    const QByteArray pfx("\x30\x82\x0a\x20 \r\n\x00\x01 ", 11);
    ASSERT_TRUE(
        armazem()
            .grava("morzan-app", "certificados/loja.pfx", pfx, {}, ClasseArmazenamento::Padrao)
            .ok);
    ASSERT_TRUE(
        armazem()
            .grava("morzan-app", "certificados/vazio.pfx", "  \n ", {}, ClasseArmazenamento::Padrao)
            .ok);
    // LOJA.PFX finds loja.pfx, so the name is put in lower case for the lookup. Unlike the fiscal
    // documents, the content gets no CR LF added.
    EXPECT_EQ(s(baixadobucket("morzan-app", "certificados", "LOJA.PFX", "c:\\duvela\\cert.pfx")),
              "OK");
    EXPECT_EQ(le(inst.arquivo("cert.pfx")), pfx);
    // An object of blanks gives an empty result, neither "OK" nor the not-found message, so a
    // caller that tests only for an error text would miss it.
    EXPECT_EQ(s(baixadobucket("morzan-app", "certificados", "vazio.pfx", "c:\\duvela\\vazio.pfx")),
              "");
    EXPECT_FALSE(QFile::exists(inst.arquivo("vazio.pfx")));
    EXPECT_EQ(s(baixadobucket("morzan-app", "certificados", "outra.pfx", "c:\\duvela\\outra.pfx")),
              "Não encontrei o arquivo no Bucket");
}

TEST(Bucket, WithoutAddressOrKeysNothingIsContacted)
{
    InstalacaoTeste inst;
    // No route is registered; the server is here only to record whatever request might arrive.
    ServidorHttp srv;
    struct Caso
    {
        QString ini;
        const char *motivo;
    };
    // The first case has no address at all. The second points at the live loopback server but
    // gives only the access key, so a request sent despite the incomplete keys would be recorded.
    for (const Caso &c : {Caso{QString(), "endereço do bucket não configurado"},
                          Caso{"[BUCKET]\r\nendereco=" + srv.url("/") + "\r\nchaveacesso=X\r\n",
                               "chaves de acesso do bucket não configuradas"}}) {
        inst.escreve("servicos.ini", c.ini);
        const QString erro =
            QStringLiteral("0) Erro na configuração do Bucket ") + QString::fromUtf8(c.motivo);
        // Each routine must return the very text configurabucket() gives, before it looks at its
        // own arguments.
        EXPECT_EQ(s(configurabucket()), s(erro));
        EXPECT_EQ(s(gravanobucket(cnpj, "c:\\duvela\\duvel.fdb")), s(erro));
        EXPECT_EQ(s(baixadobucket("morzan-app", "certificados", "x.pfx", "c:\\duvela\\x.pfx")),
                  s(erro));
        EXPECT_EQ(s(baixaxmldobucket(cnpj, "x")), s(erro));
        EXPECT_EQ(s(apagadobucket(cnpj, "x")), s(erro));
        // the picture upload goes on and says both
        const QString imagem = gravanobucketimagem(cnpj, "c:\\duvela\\duvel.fdb", "x.jpg");
        // Both messages come back joined, configuration error first. The second is numbered 2),
        // the upload stage, so the local file was read before the upload failed.
        EXPECT_TRUE(imagem.startsWith(erro + "gravanobucketimagem 2) Erro no upload do arquivo: "))
            << s(imagem);
    }
    // Checked once after both cases, so it covers every routine called in the loop, the picture
    // upload included.
    EXPECT_TRUE(srv.recebidas().empty());
}
