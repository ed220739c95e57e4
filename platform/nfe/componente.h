#pragma once

#include "certificado.h"
#include "documento.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// The NF-e engine as the NFC-e form drives it: its configuration, its list of notes, and what
// it does with them (sign, with the QR text, and validate). Folders and files are local paths.
namespace nfe {

// Transport security. Every choice is served by the one HTTP client, at TLS 1.2 or above;
// the choice is kept as the store configured it.
enum class TipoSSL { Todos, SSL2, SSL3, TLS1_0, TLS1_1, TLS1_2, SSH2 };

// The platform libraries the store's settings name. They are kept as configured; this engine
// (OpenSSL, libxml2, xmlsec) serves every choice.
enum class BibliotecaSSL { OpenSSL, WinCrypt, Custom };
enum class BibliotecaCrypt { OpenSSL, WinCrypt };
enum class BibliotecaHttp { WinINet, WinHTTP, OpenSSL, Indy };
enum class BibliotecaXmlSign { XmlSec, MsXml, LibXml2 };

struct Configuracao
{
    struct Certificado
    {
        QString numeroSerie; // a certificate of the folder, by serial number
        QString arquivo;     // or a file
        QString senha;
        QString pasta; // where serial numbers are looked up
    } certificado;
    struct WebServices
    {
        QString uf;
        int ambiente = 2; // 1 production, 2 homologation
        int timeout = 5000;
        TipoSSL ssl = TipoSSL::Todos;
    } webservices;
    struct Geral
    {
        BibliotecaSSL sslLib = BibliotecaSSL::WinCrypt;
        BibliotecaCrypt cryptLib = BibliotecaCrypt::WinCrypt;
        BibliotecaHttp httpLib = BibliotecaHttp::WinINet;
        BibliotecaXmlSign xmlSignLib = BibliotecaXmlSign::LibXml2;
        int modelo = 65;
        QString versao = QStringLiteral("4.00");
        QString idCSC; // six digits
        QString csc;
    } geral;
    struct Arquivos
    {
        QString pastaSalvar, pastaSchemas, pastaNotas, pastaEventos, pastaInutilizadas;
        QString arquivoServicos; // the web-service list
        bool separaPorMes = false;
    } arquivos;
};

struct NotaFiscal
{
    NFe nfe;
    QString chave;
    QByteArray xml; // as built, then as signed (with infNFeSupl for an NFC-e)
    bool assinada = false;
    QString digestValue;
    QString qrCode, urlChave;
};

class ComponenteNFe
{
public:
    Configuracao configuracao;
    std::vector<NotaFiscal> notas;

    void limpa() { notas.clear(); }
    NotaFiscal &adiciona();

    // The certificate of the configuration: the file, or the file of the folder holding the
    // serial number, opened with the password. Kept until the configuration's certificate
    // changes or it is released. Raises ErroNFe naming the cause.
    const Certificado &certificado();
    void liberacertificado();
    // The expiry of the certificate. Raises ErroNFe as certificado() does.
    QDateTime validadecertificado();

    // Signs every note: writes it, signs its infNFe, and for an NFC-e adds infNFeSupl with the
    // QR text (online, or offline for emission type 9) and the consultation address of the
    // state and environment. Raises ErroNFe naming the cause (certificate missing, wrong
    // password, without private key, expired at `agora`; a CSC identifier that is no number);
    // notes signed before the failure stay signed.
    void assina(const QDateTime &agora = QDateTime::currentDateTime());

    // The schema faults of note i against the schema folder; empty when valid.
    QStringList valida(int i) const;

private:
    std::optional<Certificado> m_certificado;
    QString m_chavecertificado;
};

} // namespace nfe
