#pragma once

#include "servidorhttp.h"

class InstalacaoTeste;

#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <deque>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

// The state tax authority's NFC-e web services as a test meets them: HTTPS on loopback, a
// client certificate of its own authority required, the store's CNPJ in that certificate's
// name. It speaks the SOAP 1.2 messages of authorisation, receipt query, protocol query,
// service status and events, and remembers what it authorised by environment, series and
// number, each environment apart as a real authority keeps them (the same key again: 204;
// another key for a number used in that environment: 539 naming the key it holds; a query:
// code 100, code 101 once cancelled with the events it registered, or 217; the same
// cancellation again: 573; a note the schemas of PL_010_V1.30 refuse: 225; a note that is no
// whole XML, cut short or empty: 243, with the batch).
// Each call takes the next behaviour queued for its service, authorising (or registering the
// event) when nothing is queued.
class SefazTeste
{
public:
    enum class Tipo {
        Autoriza,       // authorise (or register the event)
        Denega,         // cStat (301, 302) with the number used up
        Rejeita,        // cStat and text as given (an event, a service status too)
        Assincrono,     // 103, then 105 `processamentos` times, then the result of Autoriza
        TempoEsgotado,  // holds the call past the client's time-out, processing nothing
        AutorizaEsgota, // authorises (or registers the event), then holds the call past the
                        // client's time-out
        AutorizaPerde,  // authorises (or registers the event), then drops the connection
                        // before the answer's body
        Html,           // 503 with an HTML page
        Lixo,           // 200 with a body that is no answer
        Vazio,          // 200 with an empty body
        Derruba,        // the connection dropped before the answer's body
        Falha,          // 500 with a SOAP fault whose reason is `motivo`
    };
    struct Comportamento
    {
        Tipo tipo = Tipo::Autoriza;
        int cStat = 0;
        QString motivo;
        int processamentos = 1;
    };
    struct Nota
    {
        QString chave;
        int ambiente = 0; // tpAmb: 1 production, 2 homologation
        int serie = 0;
        int numero = 0;
        int cStat = 100; // 100, 101 cancelled, or the denial
        QString nProt;
        QByteArray nfe;     // as received
        QByteArray eventos; // each event registered, as a <procEventoNFe>
    };

    explicit SefazTeste(const QString &cnpj = QStringLiteral("11222333000181"),
                        const QString &nome = QStringLiteral("LOJA DEMONSTRACAO LTDA"));

    // Queues the behaviour of the next call of a service: "autorizacao", "consulta",
    // "status", "evento".
    void proxima(const QString &servico, Comportamento c);
    // The section of the web-service list for that state and environment, every service on
    // this server, the file of its authority (where the caller writes autoridade()), the
    // time-out of each call.
    QByteArray servicos(const QString &arquivoca,
                        const QString &uf = QStringLiteral("SP"),
                        int ambiente = 1,
                        int timeoutMs = 1500) const;
    // The store's certificate (PKCS#12 under the password), as its A1 file.
    QByteArray pfx(const QString &senha) const { return servidor.pkcs12Cliente(senha); }
    QByteArray autoridade() const { return servidor.autoridade(); }
    // What a store issuing against this server keeps in its installation folder: its A1 file
    // (certificado/loja.pfx, password "1234"), the authority's file (autoridade.pem), the
    // web-service list naming it, and the connectivity check (servicos.ini) answered by
    // `internet`'s root. The calls' limit is long: these stores meet a silent authority only
    // where a test holds an answer, and a loaded machine may take seconds to sign and check.
    void instala(const InstalacaoTeste &inst,
                 const ServidorHttp &internet,
                 int timeoutMs = 20000) const;

    std::vector<Nota> notas() const;
    // The <NFe> of every authorisation request, and every <evento> received, as received.
    std::vector<QByteArray> nfesrecebidas() const;
    std::vector<QByteArray> eventosrecebidos() const;
    // The body of every request to a service.
    std::vector<QByteArray> corpos(const QString &servico) const;

    ServidorHttp servidor;

private:
    void autorizacao(const httplib::Request &req, httplib::Response &res);
    void retautorizacao(const httplib::Request &req, httplib::Response &res);
    void consulta(const httplib::Request &req, httplib::Response &res);
    void status(const httplib::Request &req, httplib::Response &res);
    void evento(const httplib::Request &req, httplib::Response &res);
    Comportamento tira(const std::string &servico);
    bool especial(const Comportamento &c, httplib::Response &res);
    QByteArray processa(const QByteArray &nfe, const Comportamento &c);

    mutable std::mutex m_mutex;
    std::map<std::string, std::deque<Comportamento>> m_filas;
    std::map<std::tuple<int, int, int>, Nota> m_notas;       // by environment, series, number
    std::map<QString, std::pair<QByteArray, int>> m_recibos; // nRec -> note, 105s left
    std::vector<QByteArray> m_nfes, m_eventos;
    std::map<std::string, std::vector<QByteArray>> m_corpos;
    long long m_protocolo = 135260000000000;
    long long m_recibo = 351000000000000;
};

// The text zbarimg reads in the first raster image (GS v 0) of a receipt printer's commands,
// drawn into a PNG file of that name; "<no raster>" when there is none.
QString qrcodeimpresso(const QByteArray &impresso, const QString &png);
// The text of a PDF file as pdftotext lays it out.
QString textopdf(const QString &pdf);
// The size of a PDF file's first page in millimetres, as pdfinfo gives it.
QSizeF tamanhopdf(const QString &pdf);
// The first page of a PDF file drawn at `dpi` into the PNG file `png` + ".png".
QImage paginapdf(const QString &pdf, const QString &png, int dpi);
// The QR code's text zbarimg reads on the first page of a PDF file, drawn at 300 dpi into the PNG
// file `png` + ".png".
QString qrcodepdf(const QString &pdf, const QString &png);
