// Signing: the store's A1 certificate (current and legacy encryption) signs infNFe as the
// xmlsec1 command verifies it, infNFeSupl goes in after signing without touching the signed
// bytes, and every bad certificate fails with its cause.
#include "componente.h"
#include "exemplo.h"
#include "qrcode.h"
#include "sefaz.h"

#include <QCryptographicHash>
#include <openssl/sha.h>

using namespace exemplo;

namespace {

// A component configured like the demo store in production, its certificate in `pasta`.
struct Componente
{
    QTemporaryDir dir;
    CertificadosTeste certificados;
    nfe::ComponenteNFe c;

    // The request decides both how the file is written and which password is configured, so the
    // two agree unless a test changes one afterwards.
    explicit Componente(CertificadosTeste::Pedido pedido = {})
    {
        certificados.gravapfx(dir.filePath("certificado/loja.pfx"), pedido);
        c.configuracao.certificado.arquivo = dir.filePath("certificado/loja.pfx");
        c.configuracao.certificado.senha = pedido.senha;
        // The folder is used when the certificate is looked up by serial number instead of by
        // file.
        c.configuracao.certificado.pasta = dir.filePath("certificado");
        c.configuracao.webservices.uf = "SP";
        c.configuracao.webservices.ambiente = 1;
        // The leading zeros matter to the tests: the QR code must carry this identifier as 12.
        c.configuracao.geral.idCSC = "000012";
        c.configuracao.geral.csc = "CSC-DE-TESTE-0123";
        c.configuracao.arquivos.pastaSchemas = esquemas();
        c.configuracao.arquivos.arquivoServicos = dir.filePath("servicos.ini");
        // Both environments have a QR address, but only production has a consultation address. The
        // offline test depends on that difference when it expects an empty urlChave.
        grava(dir.filePath("servicos.ini"),
              "[NFCe SP Producao]\r\n"
              "URL-QRCode=https://www.nfce.fazenda.sp.gov.br/qrcode\r\n"
              "URL-ConsultaNFCe=https://www.nfce.fazenda.sp.gov.br/consulta\r\n"
              "[NFCe SP Homologacao]\r\n"
              "URL-QRCode=https://homologacao.nfce.fazenda.sp.gov.br/qrcode\r\n");
    }
};

// Gets the expected hash straight from OpenSSL, so the tests do not check the engine's QR code
// against the engine's own hashing. The result is 40 uppercase hexadecimal digits.
QString sha1(const QByteArray &dados)
{
    unsigned char r[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char *>(dados.constData()), size_t(dados.size()), r);
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<char *>(r), SHA_DIGEST_LENGTH).toHex().toUpper());
}

// Returns the slice with both markers included, so callers that want the content cut them off by
// length. Both markers must be present; the closing one is searched from the opening one onwards.
QByteArray entre(const QByteArray &xml, const QByteArray &de, const QByteArray &ate)
{
    const qsizetype i = xml.indexOf(de);
    return xml.mid(i, xml.indexOf(ate, i) + ate.size() - i);
}

} // namespace

TEST(Assinatura, TheCertificateSignsInfNFeAsXmlsec1VerifiesItAndTheQrGoesInAfter)
{
    // The same expectations hold for both encryptions of the .pfx, and a fresh component is built
    // for each.
    for (bool legado : {false, true}) {
        SCOPED_TRACE(legado ? "legacy .pfx" : "current .pfx");
        CertificadosTeste::Pedido pedido;
        pedido.legado = legado;
        Componente k(pedido);
        k.c.adiciona().nfe = nota(3);
        // An assertion, because the checks below read fields that signing fills.
        ASSERT_NO_THROW(k.c.assina());
        const nfe::NotaFiscal &n = k.c.notas[0];
        EXPECT_TRUE(n.assinada);
        EXPECT_EQ(n.chave, nfe::chave(n.nfe));
        // An empty string means that xmlsec1 accepted the signature; otherwise the comparison
        // prints what it returned.
        EXPECT_EQ(verificaxmlsec1(n.xml, k.certificados.autoridadePem()), QString());
        EXPECT_EQ(k.c.valida(0), QStringList());
        // infNFe, then infNFeSupl, then the signature with the certificate
        const QByteArray xml = n.xml;
        // indexOf gives -1 for an absent marker, so a document without infNFeSupl or without
        // Signature fails these comparisons too.
        EXPECT_LT(xml.indexOf("</infNFe>"), xml.indexOf("<infNFeSupl>"));
        EXPECT_LT(xml.indexOf("</infNFeSupl>"), xml.indexOf("<Signature"));
        EXPECT_TRUE(xml.contains(
            "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>"));
        EXPECT_TRUE(xml.contains("<X509Certificate>"));
        // The signed bytes are the ones kept: signing the same document again gives the same
        // infNFe, byte for byte, and the spliced group changed none of them.
        const nfe::Assinado outra = nfe::assinanfe(nfe::escrevenfe(n.nfe), k.c.certificado());
        // The opening marker has no closing bracket because the element carries attributes. It
        // would also match infNFeSupl, but infNFe comes first in the document.
        EXPECT_EQ(entre(xml, "<infNFe", "</infNFe>"), entre(outra.xml, "<infNFe", "</infNFe>"));
        // Whole documents can be compared because an RSA-SHA1 signature of this kind has no random
        // part: the same bytes and key give the same signature.
        EXPECT_EQ(
            nfe::insereantesdaassinatura(outra.xml, nfe::escreveinfnfesupl(n.qrCode, n.urlChave)),
            xml);
    }
}

TEST(Assinatura, TheOnlineQrIsTheSha1OfItsParametersAndTheCsc)
{
    Componente k;
    k.c.adiciona().nfe = nota(1);
    k.c.assina();
    const nfe::NotaFiscal &n = k.c.notas[0];
    // Key, then 2, then the environment (1), then the CSC identifier without its zeros. The CSC
    // itself is appended with no separator for the hash and does not appear in the address.
    const QString p = n.chave + "|2|1|12";
    EXPECT_EQ(n.qrCode, "https://www.nfce.fazenda.sp.gov.br/qrcode?p=" + p + "|" +
                            sha1((p + "CSC-DE-TESTE-0123").toUtf8()));
    EXPECT_EQ(n.urlChave, "https://www.nfce.fazenda.sp.gov.br/consulta");
    // The address holds no character that XML must escape, so the element's text equals the field.
    EXPECT_TRUE(n.xml.contains(("<qrCode>" + n.qrCode + "</qrCode>").toUtf8()));
}

TEST(Assinatura, TheOfflineQrCarriesDayTotalAndTheDigestValue)
{
    Componente k;
    nfe::NFe nf = nota(2);
    // Emission type 9 is what makes this note an offline one; the start of the contingency and its
    // reason go with it.
    nf.ide.tpEmis = 9;
    nf.ide.tpAmb = 2;
    nf.ide.dhCont = QDateTime(nf.ide.dhEmi.date(), QTime(0, 0));
    nf.ide.xJust = "PROBLEMA DE COMUNICACAO NO COMPUTADOR DO EMISSOR";
    k.c.adiciona().nfe = nf;
    k.c.assina();
    const nfe::NotaFiscal &n = k.c.notas[0];
    // 13 and 14 are the lengths of the opening and closing DigestValue tags, which leaves the
    // base64 text.
    const QByteArray digest = entre(n.xml, "<DigestValue>", "</DigestValue>").mid(13).chopped(14);
    EXPECT_EQ(n.digestValue.toLatin1(), digest);
    // After the key, 2 and the environment (2) come the day of dhEmi (03), the total of two items
    // (42.00) and the digest. The digest's base64 characters are themselves turned into
    // hexadecimal, without decoding them first: a letter A becomes 41.
    const QString p =
        n.chave + "|2|2|03|42.00|" + QString::fromLatin1(digest.toHex().toUpper()) + "|12";
    EXPECT_EQ(n.qrCode, "https://homologacao.nfce.fazenda.sp.gov.br/qrcode?p=" + p + "|" +
                            sha1((p + "CSC-DE-TESTE-0123").toUtf8()));
    // The emission type follows 34 digits: state 2, year and month 4, CNPJ 14, model 2, series 3
    // and number 9.
    EXPECT_EQ(n.chave.mid(34, 1), "9");
    // no consultation address for homologation in the list: the schema wants one
    EXPECT_TRUE(n.urlChave.isEmpty());
    EXPECT_EQ(verificaxmlsec1(n.xml, k.certificados.autoridadePem()), QString());
}

TEST(Assinatura, ABadCertificateFailsWithItsCause)
{
    // Each case starts from a component that could sign and breaks one thing in it; causa is a
    // fragment to be found in the error text.
    struct Caso
    {
        const char *descricao;
        std::function<void(Componente &)> prepara;
        const char *causa;
    };
    const Caso casos[] = {
        {"missing",
         [](Componente &k) { k.c.configuracao.certificado.arquivo = k.dir.filePath("x.pfx"); },
         "Certificado não encontrado"},
        {"wrong password", [](Componente &k) { k.c.configuracao.certificado.senha = "errada"; },
         "Senha do certificado incorreta"},
        {"not a certificate",
         [](Componente &k) {
             grava(k.dir.filePath("texto.pfx"), "nada aqui");
             k.c.configuracao.certificado.arquivo = k.dir.filePath("texto.pfx");
         },
         "não é um certificado"},
        {"no private key",
         [](Componente &k) {
             // Written to a file of its own, with the default password, so the absent key is the
             // sole difference from a working certificate.
             CertificadosTeste::Pedido p;
             p.semchave = true;
             k.certificados.gravapfx(k.dir.filePath("semchave.pfx"), p);
             k.c.configuracao.certificado.arquivo = k.dir.filePath("semchave.pfx");
         },
         "Certificado sem chave privada"},
        {"expired",
         [](Componente &k) {
             CertificadosTeste::Pedido p;
             // The start moves back as well, so that the period stays in order: it begins two
             // years ago and ended yesterday.
             p.inicio = QDateTime::currentDateTime().addYears(-2);
             p.validade = QDateTime::currentDateTime().addDays(-1);
             k.certificados.gravapfx(k.dir.filePath("vencido.pfx"), p);
             k.c.configuracao.certificado.arquivo = k.dir.filePath("vencido.pfx");
         },
         "Certificado vencido em"},
        {"serial not in the folder",
         [](Componente &k) {
             // With no file configured, the serial number decides. The folder does hold loja.pfx,
             // so the search has a certificate to pass over.
             k.c.configuracao.certificado.arquivo.clear();
             k.c.configuracao.certificado.numeroSerie = "ABCDEF";
         },
         "Certificado de número de série ABCDEF não encontrado"},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.descricao);
        // A new component per case keeps one case's changes from reaching the next.
        Componente k;
        caso.prepara(k);
        k.c.adiciona().nfe = nota(1);
        // Caught by hand rather than with EXPECT_THROW, because the message is checked as well as
        // the type.
        try {
            k.c.assina();
            // Reached only when assina() returns normally, which is a failure here.
            ADD_FAILURE() << "signed";
        } catch (const nfe::ErroNFe &e) {
            EXPECT_TRUE(e.texto().contains(QString::fromUtf8(caso.causa)))
                << e.texto().toStdString();
        }
        // A failed signing must not leave the note marked as signed.
        EXPECT_FALSE(k.c.notas[0].assinada);
    }
}

TEST(Assinatura, TheFolderListsTheCertificatesThePasswordOpens)
{
    QTemporaryDir dir;
    CertificadosTeste certificados;
    certificados.gravapfx(dir.filePath("a.pfx"), {});
    // Read before b.pfx is generated, so that it belongs to a.pfx.
    const QString serie = certificados.ultimaserie();
    CertificadosTeste::Pedido outra;
    outra.senha = "outra";
    certificados.gravapfx(dir.filePath("b.pfx"), outra);
    grava(dir.filePath("c.txt"), "x");
    const auto lista = nfe::listacertificados(dir.path(), "1234");
    // b.pfx has another password and c.txt is no certificate: both are left out of the list
    // without an error. The assertion also protects the index below.
    ASSERT_EQ(lista.size(), 1u);
    EXPECT_EQ(lista[0].numeroSerie, serie);
    EXPECT_TRUE(lista[0].sujeito.contains(QLatin1String("LOJA DEMONSTRACAO LTDA:11222333000181")));
    // The serial number is found in spite of extra leading zeros and lower case.
    EXPECT_EQ(nfe::arquivodoserie(dir.path(), "00" + serie.toLower(), "1234"),
              dir.filePath("a.pfx"));
    const nfe::Certificado c = nfe::Certificado::carrega(dir.filePath("a.pfx"), "1234");
    EXPECT_EQ(c.cnpj(), "11222333000181");
    EXPECT_GT(c.validade(), QDateTime::currentDateTime().addDays(360));
}

TEST(Assinatura, TheCscIdentifierLosesItsLeadingZerosAndMustBeANumber)
{
    EXPECT_EQ(nfe::idcscqrcode("000012"), "12");
    // An identifier made up of zeros keeps one of them instead of becoming empty.
    EXPECT_EQ(nfe::idcscqrcode("000000"), "0");
    EXPECT_THROW(nfe::idcscqrcode("12A"), nfe::ErroNFe);
    QTemporaryDir dir;
    // Section and key are in lower case, with spaces around the equals sign and plain line feeds,
    // unlike the file that Componente writes; the lookup must accept both.
    grava(dir.filePath("s.ini"), "[nfce sp producao]\nurl-qrcode = https://q\n");
    EXPECT_EQ(nfe::enderecosnfce(dir.filePath("s.ini"), "sp", 1).qrcode, "https://q");
    // An absent section and, below, an absent file give an empty address rather than an exception.
    EXPECT_EQ(nfe::enderecosnfce(dir.filePath("s.ini"), "SP", 2).qrcode, QString());
    EXPECT_EQ(nfe::enderecosnfce(dir.filePath("nenhum.ini"), "SP", 1).qrcode, QString());
}

// The cancellation's reason is typed: signs the layout writes as several letters, at the
// element's limit, still give an event the schema takes.
TEST(Assinatura, ACancellationsTypedReasonStaysWithinTheLayout)
{
    // Used for its certificate alone; no note is added to it.
    Componente k;
    const QString chave = nfe::chave(nota(1));
    // 272 characters as typed, with 241 ellipses. At three dots for each ellipsis it grows to 754,
    // far beyond the limit of 255.
    const QString razao =
        QString::fromUtf8("Cancelado a pedido do cliente … ") + QString(240, u'…');
    const QByteArray evento = nfe::assinaelemento(nfe::escreveeventocancelamento(
                                                      chave, 1, QStringLiteral("11222333000181"),
                                                      QStringLiteral("135260000000001"), razao,
                                                      QDateTime(QDate(2026, 5, 3), QTime(11, 0))),
                                                  "infEvento", k.c.certificado())
                                  .xml;
    // Events have a schema of their own, so its file is named instead of taking the default one
    // for notes.
    EXPECT_EQ(nfe::validaxml(evento, esquemas(), QStringLiteral("eventoCancNFe_v1.00.xsd")),
              QStringList());
    const QString xjust = QString::fromUtf8(entre(evento, "<xJust>", "</xJust>")).mid(7).chopped(8);
    // The cut has to come after the signs are expanded: 255 typed characters would still grow to
    // 703 once their 223 ellipses were written as dots.
    EXPECT_EQ(xjust.size(), 255);
    EXPECT_TRUE(xjust.startsWith(QStringLiteral("Cancelado a pedido do cliente ... ...")));
}
