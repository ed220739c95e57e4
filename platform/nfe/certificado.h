#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <memory>
#include <stdexcept>
#include <vector>

typedef struct evp_pkey_st EVP_PKEY;
typedef struct x509_st X509;

namespace nfe {

// A failure of the engine, with the text the operator reads (what failed and why).
class ErroNFe : public std::runtime_error
{
public:
    explicit ErroNFe(const QString &texto)
        : std::runtime_error(texto.toStdString())
        , m_texto(texto)
    {}
    QString texto() const { return m_texto; }

private:
    QString m_texto;
};

// The store's A1 certificate: a PKCS#12 file (.pfx) with its private key, read with OpenSSL.
// Older exports enciphered with RC2-40 are read too (the legacy algorithms are loaded).
class Certificado
{
public:
    // Reads the file with its password. Raises ErroNFe naming the cause: no such file, a file
    // that is no certificate, a wrong password, no private key.
    static Certificado carrega(const QString &arquivo, const QString &senha);

    QString arquivo() const { return m_arquivo; }
    // The subject as one line ("CN=LOJA:11222333000181, O=...").
    QString sujeito() const { return m_sujeito; }
    // Hexadecimal, upper case, as the certificate dialogs of the desktop show it.
    QString numeroSerie() const { return m_serie; }
    QDateTime inicio() const { return m_inicio; }
    QDateTime validade() const { return m_validade; }
    // The 14 digits the subject's common name carries after its colon, when it has them.
    QString cnpj() const { return m_cnpj; }
    bool vencido(const QDateTime &agora) const { return m_validade < agora; }

    EVP_PKEY *chave() const { return m_chave.get(); }
    X509 *x509() const { return m_x509.get(); }

private:
    QString m_arquivo, m_sujeito, m_serie, m_cnpj;
    QDateTime m_inicio, m_validade;
    std::shared_ptr<EVP_PKEY> m_chave;
    std::shared_ptr<X509> m_x509;
};

// What the certificate dialog lists of each file.
struct InfoCertificado
{
    QString arquivo;
    QString sujeito;
    QString numeroSerie;
    QDateTime validade;
};

// The .pfx files of the folder that the password opens with their private key, by file name.
std::vector<InfoCertificado> listacertificados(const QString &pasta, const QString &senha);

// The file of the folder holding the certificate of that serial number (compared without
// regard to case and leading zeros) that the password opens; empty when there is none.
QString arquivodoserie(const QString &pasta, const QString &serie, const QString &senha);

} // namespace nfe
