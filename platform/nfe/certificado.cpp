/*
 * Opens PKCS#12 files with OpenSSL and turns each into a Certificado holding the key, the
 * certificate and the texts read from it. Loading goes from raw bytes through the password check
 * to the key check, and each stage raises its own ErroNFe text. The folder listing tries that load
 * on each candidate and drops those that raise; the serial lookup walks the listing, so finding
 * one certificate means opening the folder's other files too.
 */
#include "certificado.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <mutex>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509.h>

namespace nfe {

namespace {

// The legacy provider reads the RC2-40 of older exports; loading a provider turns off the
// automatic default one, so both go in.
void carregaprovedores()
{
    static std::once_flag uma;
    std::call_once(uma, [] {
        OSSL_PROVIDER_load(nullptr, "default");
        OSSL_PROVIDER_load(nullptr, "legacy");
    });
}

// Turns the certificate's UTC time into local time; null or unreadable input gives an invalid
// QDateTime. Since tm counts years from 1900 and months from 0, 125 and 0 become January 2025.
QDateTime quando(const ASN1_TIME *t)
{
    struct tm tm
    {
    };
    if (!t || ASN1_TIME_to_tm(t, &tm) != 1) return {};
    return QDateTime(QDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday),
                     QTime(tm.tm_hour, tm.tm_min, tm.tm_sec), Qt::UTC)
        .toLocalTime();
}

QString serie(X509 *x)
{
    BIGNUM *bn = ASN1_INTEGER_to_BN(X509_get0_serialNumber(x), nullptr);
    if (!bn) return {};
    // BN_bn2hex writes two digits a byte, so 10 gives 0A; semzeros evens out that zero in
    // comparisons.
    char *hex = BN_bn2hex(bn);
    const QString s = QString::fromLatin1(hex).toUpper();
    OPENSSL_free(hex);
    BN_free(bn);
    return s;
}

QString umalinha(const X509_NAME *nome)
{
    BIO *b = BIO_new(BIO_s_mem());
    // Leaving out ESC_MSB keeps accented letters as UTF-8 instead of backslash escapes.
    X509_NAME_print_ex(b, nome, 0, XN_FLAG_ONELINE & ~ASN1_STRFLGS_ESC_MSB);
    char *dados = nullptr;
    const long n = BIO_get_mem_data(b, &dados);
    const QString s = QString::fromUtf8(dados, int(n));
    BIO_free(b);
    return s;
}

QString nomecomum(const X509_NAME *nome)
{
    const int i = X509_NAME_get_index_by_NID(nome, NID_commonName, -1);
    if (i < 0) return {};
    unsigned char *utf8 = nullptr;
    const int n =
        ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(nome, i)));
    if (n < 0) return {};
    const QString s = QString::fromUtf8(reinterpret_cast<char *>(utf8), n);
    OPENSSL_free(utf8);
    return s;
}

// The last character is kept, so 00A1 becomes A1 but 000 becomes 0, not an empty text.
QString semzeros(QString s)
{
    s = s.trimmed().toUpper();
    while (s.size() > 1 && s.startsWith(u'0'))
        s.remove(0, 1);
    return s;
}

} // namespace

Certificado Certificado::carrega(const QString &arquivo, const QString &senha)
{
    carregaprovedores();
    QFile f(arquivo);
    if (arquivo.trimmed().isEmpty() || !f.exists())
        throw ErroNFe(QStringLiteral("Certificado não encontrado: %1").arg(arquivo));
    if (!f.open(QIODevice::ReadOnly))
        throw ErroNFe(QStringLiteral("Certificado ilegível: %1").arg(arquivo));
    const QByteArray dados = f.readAll();
    BIO *bio = BIO_new_mem_buf(dados.constData(), int(dados.size()));
    PKCS12 *p12 = d2i_PKCS12_bio(bio, nullptr);
    BIO_free(bio);
    if (!p12) {
        // OpenSSL's error queue belongs to the thread and outlives the call; left there, this
        // entry could be reported as the cause of a later failure.
        ERR_clear_error();
        throw ErroNFe(QStringLiteral("Arquivo não é um certificado A1 (.pfx): %1").arg(arquivo));
    }
    const QByteArray s = senha.toUtf8();
    // Checked before the parse so that a wrong password gets its own message instead of the
    // general one below.
    if (PKCS12_verify_mac(p12, s.constData(), int(s.size())) != 1) {
        PKCS12_free(p12);
        ERR_clear_error();
        throw ErroNFe(QStringLiteral("Senha do certificado incorreta: %1").arg(arquivo));
    }
    EVP_PKEY *chave = nullptr;
    X509 *x509 = nullptr;
    STACK_OF(X509) *cadeia = nullptr;
    const int ok = PKCS12_parse(p12, s.constData(), &chave, &x509, &cadeia);
    PKCS12_free(p12);
    // The chain is not kept: the Certificado holds just the certificate that goes with the key.
    sk_X509_pop_free(cadeia, X509_free);
    if (ok != 1) {
        const unsigned long e = ERR_get_error();
        char texto[256] = {};
        ERR_error_string_n(e, texto, sizeof texto);
        ERR_clear_error();
        EVP_PKEY_free(chave);
        X509_free(x509);
        throw ErroNFe(QStringLiteral("Certificado ilegível: %1 (%2)")
                          .arg(arquivo, QString::fromLatin1(texto)));
    }
    // Without a key the certificate comes among the chain's: the key is what is missing.
    if (!chave || !x509 || X509_check_private_key(x509, chave) != 1) {
        EVP_PKEY_free(chave);
        X509_free(x509);
        ERR_clear_error();
        throw ErroNFe(QStringLiteral("Certificado sem chave privada: %1").arg(arquivo));
    }
    Certificado c;
    c.m_arquivo = arquivo;
    // From here the shared pointers own both objects; copies of the Certificado share them and the
    // last one frees them.
    c.m_chave.reset(chave, EVP_PKEY_free);
    c.m_x509.reset(x509, X509_free);
    c.m_sujeito = umalinha(X509_get_subject_name(x509));
    c.m_serie = serie(x509);
    c.m_inicio = quando(X509_get0_notBefore(x509));
    c.m_validade = quando(X509_get0_notAfter(x509));
    // A common name such as LOJA:11222333000181 gives its 14 digits, while a run of 15 does not
    // match. Without a match m_cnpj stays empty and the load still succeeds.
    static const QRegularExpression cnpj(QStringLiteral(":(\\d{14})\\b"));
    const auto m = cnpj.match(nomecomum(X509_get_subject_name(x509)));
    if (m.hasMatch()) c.m_cnpj = m.captured(1);
    return c;
}

std::vector<InfoCertificado> listacertificados(const QString &pasta, const QString &senha)
{
    std::vector<InfoCertificado> lista;
    const QFileInfoList arquivos =
        QDir(pasta).entryInfoList({QStringLiteral("*.pfx"), QStringLiteral("*.p12")}, QDir::Files,
                                  QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &a : arquivos) {
        try {
            const Certificado c = Certificado::carrega(a.absoluteFilePath(), senha);
            lista.push_back({a.absoluteFilePath(), c.sujeito(), c.numeroSerie(), c.validade()});
        } catch (const ErroNFe &) {
            // a file this password does not open is not the store's
        }
    }
    return lista;
}

QString arquivodoserie(const QString &pasta, const QString &serie, const QString &senha)
{
    // The listing is in file name order, so of two files with the same serial number the first by
    // name wins.
    for (const InfoCertificado &c : listacertificados(pasta, senha))
        if (semzeros(c.numeroSerie) == semzeros(serie)) return c.arquivo;
    return {};
}

} // namespace nfe
