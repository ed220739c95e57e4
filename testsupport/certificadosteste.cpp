/*
 * Builds a small certificate chain in memory with OpenSSL. The constructor makes a self-signed
 * authority with an elliptic-curve key; store certificates are then signed with that key and
 * packed as PKCS#12 bytes. An object keeps its authority and, from the first request on, one store
 * key. Steps that go through the shared check throw when they fail. The signature verification
 * hands the document and the authority to an external command through temporary files.
 */
#include "certificadosteste.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <mutex>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/rsa.h>
#include <openssl/x509v3.h>
#include <stdexcept>

namespace {

void confere(bool ok, const char *passo)
{
    if (!ok) throw std::runtime_error(std::string("CertificadosTeste: ") + passo);
}

// The issuer goes into the context because the authority key identifier is taken from its
// certificate. X509_add_ext stores a copy, so the extension is freed here.
void poeextensao(X509 *x, X509 *emissor, int nid, const char *valor)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, emissor, x, nullptr, nullptr, 0);
    X509_EXTENSION *e = X509V3_EXT_conf_nid(nullptr, &ctx, nid, valor);
    confere(e != nullptr, valor);
    X509_add_ext(x, e, -1);
    X509_EXTENSION_free(e);
}

void poedata(ASN1_TIME *campo, const QDateTime &quando)
{
    ASN1_TIME_set(campo, time_t(quando.toSecsSinceEpoch()));
}

} // namespace

// Owns the OpenSSL objects for the life of the test object. The free functions accept null, so a
// store key never made, or a constructor that throws halfway, needs no special case.
struct CertificadosTeste::Material
{
    EVP_PKEY *chaveautoridade = nullptr;
    X509 *autoridade = nullptr;
    EVP_PKEY *chaveloja = nullptr;
    ~Material()
    {
        X509_free(autoridade);
        EVP_PKEY_free(chaveautoridade);
        EVP_PKEY_free(chaveloja);
    }
};

CertificadosTeste::CertificadosTeste()
    : m(std::make_unique<Material>())
{
    static std::once_flag provedores;
    // Once per process. Loading a provider by hand stops OpenSSL from loading the default one by
    // itself, so it is named too; RC2-40 needs the legacy one.
    std::call_once(provedores, [] {
        OSSL_PROVIDER_load(nullptr, "default");
        OSSL_PROVIDER_load(nullptr, "legacy");
    });
    m->chaveautoridade = EVP_EC_gen("P-256");
    confere(m->chaveautoridade != nullptr, "chave da autoridade");
    X509 *x = X509_new();
    // Versions count from zero, so 2 means X.509 v3, the one that allows extensions.
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
    poedata(X509_getm_notBefore(x), QDateTime::currentDateTime().addYears(-5));
    poedata(X509_getm_notAfter(x), QDateTime::currentDateTime().addYears(10));
    X509_set_pubkey(x, m->chaveautoridade);
    X509_NAME *nome = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(nome, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char *>("AC DE TESTE"), -1, -1, 0);
    X509_set_issuer_name(x, nome);
    poeextensao(x, x, NID_basic_constraints, "critical,CA:TRUE");
    poeextensao(x, x, NID_key_usage, "critical,keyCertSign,cRLSign");
    // The store certificates depend on this: their authority identifier demands the issuer's key
    // identifier and can't be built without it.
    poeextensao(x, x, NID_subject_key_identifier, "hash");
    confere(X509_sign(x, m->chaveautoridade, EVP_sha256()) > 0, "assinatura da autoridade");
    m->autoridade = x;
}

CertificadosTeste::~CertificadosTeste() = default;

QByteArray CertificadosTeste::pfx(const Pedido &p)
{
    if (!m->chaveloja) {
        m->chaveloja = EVP_RSA_gen(2048);
        confere(m->chaveloja != nullptr, "chave da loja");
    }
    X509 *x = X509_new();
    X509_set_version(x, 2);
    // A serial given in the request leaves the counter alone; otherwise the first certificate
    // takes 0x1A2B01, told as 1A2B01.
    const long serie = p.serie ? p.serie : ++m_serie;
    ASN1_INTEGER_set(X509_get_serialNumber(x), serie);
    m_ultimaserie = QString::number(serie, 16).toUpper();
    poedata(X509_getm_notBefore(x), p.inicio);
    poedata(X509_getm_notAfter(x), p.validade);
    X509_set_pubkey(x, m->chaveloja);
    X509_NAME *nome = X509_get_subject_name(x);
    const QByteArray cn = (p.nome + u':' + p.cnpj).toUtf8();
    X509_NAME_add_entry_by_txt(nome, "C", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char *>("BR"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(nome, "O", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char *>("ICP-Brasil"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(nome, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char *>(cn.constData()), -1, -1, 0);
    X509_set_issuer_name(x, X509_get_subject_name(m->autoridade));
    poeextensao(x, m->autoridade, NID_basic_constraints, "CA:FALSE");
    poeextensao(x, m->autoridade, NID_key_usage,
                "critical,digitalSignature,nonRepudiation,keyEncipherment");
    poeextensao(x, m->autoridade, NID_authority_key_identifier, "keyid:always");
    confere(X509_sign(x, m->chaveautoridade, EVP_sha256()) > 0, "assinatura da loja");

    const QByteArray senha = p.senha.toUtf8();
    // Zero leaves the choice of encryption to OpenSSL's defaults.
    const int nidchave = p.legado ? NID_pbe_WithSHA1And3_Key_TripleDES_CBC : 0;
    const int nidcert = p.legado ? NID_pbe_WithSHA1And40BitRC2_CBC : 0;
    PKCS12 *p12 =
        PKCS12_create(senha.constData(), cn.constData(), p.semchave ? nullptr : m->chaveloja, x,
                      nullptr, nidchave, nidcert, 0, 0, 0);
    X509_free(x);
    confere(p12 != nullptr, "PKCS12_create");
    BIO *b = BIO_new(BIO_s_mem());
    i2d_PKCS12_bio(b, p12);
    PKCS12_free(p12);
    char *dados = nullptr;
    const long n = BIO_get_mem_data(b, &dados);
    // The bytes belong to the BIO, so they are copied before it is freed.
    QByteArray r(dados, int(n));
    BIO_free(b);
    return r;
}

void CertificadosTeste::gravapfx(const QString &arquivo, const Pedido &pedido)
{
    QDir().mkpath(QFileInfo(arquivo).absolutePath());
    QFile f(arquivo);
    // Opened before the certificate is made, so a path that can't be written throws without using
    // up a serial number.
    confere(f.open(QIODevice::WriteOnly | QIODevice::Truncate), "gravação do .pfx");
    f.write(pfx(pedido));
}

QByteArray CertificadosTeste::autoridadePem() const
{
    BIO *b = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(b, m->autoridade);
    char *dados = nullptr;
    const long n = BIO_get_mem_data(b, &dados);
    QByteArray r(dados, int(n));
    BIO_free(b);
    return r;
}

QString verificaxmlsec1(const QByteArray &xml, const QByteArray &autoridade, const char *elemento)
{
    QTemporaryDir dir;
    for (const auto &[nome, dados] :
         {std::pair{"nota.xml", xml}, std::pair{"ac.pem", autoridade}}) {
        QFile f(dir.filePath(QLatin1String(nome)));
        if (!f.open(QIODevice::WriteOnly)) return QStringLiteral("cannot write ") + nome;
        f.write(dados);
    }
    // Declared after the folder and so destroyed first: a command still running after the 30
    // seconds is killed before its files are removed.
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // With no DTD the parser can't tell which attribute is the identifier, so the signature's
    // reference resolves only because Id is named for the element.
    p.start(QStringLiteral("xmlsec1"),
            {"--verify", "--id-attr:Id", QString::fromLatin1(elemento), "--trusted-pem",
             dir.filePath("ac.pem"), dir.filePath("nota.xml")});
    if (!p.waitForFinished(30000)) return QStringLiteral("xmlsec1 did not finish");
    const QString saida = QString::fromUtf8(p.readAll());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 ? QString() : saida;
}
