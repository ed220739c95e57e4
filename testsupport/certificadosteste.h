#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <memory>

// The certificates of the fiscal tests, made with OpenSSL: a test authority and, under it, A1
// certificates of a store (RSA 2048, the common name "name:CNPJ" as the Brazilian authorities
// issue them) in PKCS#12 files, with current or legacy encryption (RC2-40, as older exports),
// valid for a chosen period, or without their private key. The store's key is made once per
// object and shared by its certificates.
class CertificadosTeste
{
public:
    struct Pedido
    {
        QString cnpj = QStringLiteral("11222333000181");
        QString nome = QStringLiteral("LOJA DEMONSTRACAO LTDA");
        QString senha = QStringLiteral("1234");
        QDateTime inicio = QDateTime::currentDateTime().addDays(-30);
        QDateTime validade = QDateTime::currentDateTime().addDays(365);
        bool legado = false;
        bool semchave = false;
        long serie = 0; // 0: the next of this object
    };

    CertificadosTeste();
    ~CertificadosTeste();
    CertificadosTeste(const CertificadosTeste &) = delete;
    CertificadosTeste &operator=(const CertificadosTeste &) = delete;

    // The PKCS#12 file (.pfx) of a store certificate.
    QByteArray pfx(const Pedido &pedido);
    // Writes it to the file (a local path), creating the folder.
    void gravapfx(const QString &arquivo, const Pedido &pedido);
    // The authority's certificate, PEM, to trust when verifying signatures.
    QByteArray autoridadePem() const;
    // The serial number of the last certificate made, upper-case hexadecimal.
    QString ultimaserie() const { return m_ultimaserie; }

private:
    struct Material;
    std::unique_ptr<Material> m;
    long m_serie = 0x1A2B00;
    QString m_ultimaserie;
};

// The xmlsec1 command's verdict on a signed fiscal document (the Id of infNFe, or of the
// element named, as its reference), trusting the authority's certificate (PEM): empty when it
// accepts, else what it said.
QString verificaxmlsec1(const QByteArray &xml,
                        const QByteArray &autoridade,
                        const char *elemento = "infNFe");
