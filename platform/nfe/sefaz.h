#pragma once

#include "certificado.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>

// The NFC-e 4.00 web services of a state's tax authority, in SOAP 1.2 over the one HTTP client:
// authorisation (synchronous, with the receipt query a fixed number of times after an answer
// 103), protocol query, service status and events. The store's certificate is the client
// certificate; the server is checked against the system's trust store plus the CA file the
// web-service list may name.
//
// The web-service list is an ini file; the section "NFCe <UF> Producao" or
// "NFCe <UF> Homologacao" holds, besides the QR and consultation addresses:
//   NFeAutorizacao, NFeRetAutorizacao, NFeConsultaProtocolo, NFeStatusServico, RecepcaoEvento
//   CA        a PEM file of further authorities to trust (optional)
//   Timeout   the longest wait of a call, in milliseconds (optional; 45000 by default)
// No address is ever guessed: a service without one fails naming the state.
namespace nfe {

struct ServicosSefaz
{
    QString autorizacao, retAutorizacao, consultaProtocolo, statusServico, recepcaoEvento;
    QString ca;
    int timeoutMs = 45000;
};
// `caminho` maps a file the list names (CA) to a local path, as the installation stores its
// Windows paths ("c:\duvela\autoridades.pem"); unset, the name is taken as written.
ServicosSefaz servicossefaz(const QString &arquivoservicos,
                            const QString &uf,
                            int tpAmb,
                            const std::function<QString(const QString &)> &caminho = {});

// The protocol of one note or one event as the authority gave it.
struct Protocolo
{
    int cStat = 0;
    QString xMotivo;
    QString chave;
    QString nProt;
    QDateTime dhRecbto; // invalid when it came without one
    QByteArray xml;     // the <protNFe> or <retEvento> element, bytes as received
};

struct RetornoSefaz
{
    int cStat = 0; // of the batch or the service
    QString xMotivo;
    QString nRec;
    Protocolo protocolo; // of the note (or of the event); cStat 0 when none came
    QByteArray xml;      // the whole answer body
};

class ClienteSefaz
{
public:
    QString arquivoservicos;
    QString uf;
    int tpAmb = 2;
    int cUF = 0;
    const Certificado *certificado = nullptr;
    QByteArray pfx; // the certificate file's bytes, sent as client certificate
    QString senha;
    int tentativasrecibo = 3; // receipt queries after an answer 103
    // The pause between them; replaceable so tests need not wait.
    std::function<void(int ms)> pausa;
    // Maps a file the web-service list names to a local path (see servicossefaz).
    std::function<QString(const QString &)> caminho;

    // Each raises ErroNFe with the operator's text when the exchange failed: no address, TLS,
    // refused or dropped connection, time-out, an HTTP error, an answer without cStat.
    RetornoSefaz autoriza(const QByteArray &nfeassinada,
                          const QString &idLote = QStringLiteral("1"));
    RetornoSefaz consultaprotocolo(const QString &chave);
    RetornoSefaz statusservico();
    // The signed <evento>; the batch's answer with the event's own protocol.
    RetornoSefaz enviaevento(const QByteArray &eventoassinado,
                             const QString &idLote = QStringLiteral("1"));

private:
    QByteArray
    chama(const QString &url, const QString &servico, const QString &acao, const QByteArray &dados);
    ServicosSefaz servicos() const;
};

// The cancellation event of a note (type 110111, sequence 1), unsigned: <evento versao="1.00">.
QByteArray escreveeventocancelamento(const QString &chave,
                                     int tpAmb,
                                     const QString &cnpj,
                                     const QString &nProt,
                                     const QString &xJust,
                                     const QDateTime &quando);
// The batch of events as sent (and as the schema envEventoCancNFe checks).
QByteArray loteevento(const QByteArray &evento, const QString &idLote);

// The authorised note: <nfeProc> holding the signed <NFe> bytes unchanged and the protocol.
QByteArray montanfeproc(const QByteArray &nfeassinada, const QByteArray &protnfe);
// The processed event: <procEventoNFe> with the signed event and its answer.
QByteArray montaprocevento(const QByteArray &eventoassinado, const QByteArray &retevento);

// The cancellation event (type 110111) of the note `chave` that a protocol query's answer lists
// as registered (cStat 135, 136 or 155, with its protocol), as the till stores its own events
// (montaprocevento of the event and its answer); empty when the answer lists none.
QByteArray eventocancelamentoregistrado(const QByteArray &retconsulta, const QString &chave);

// Bytes of the first element of that name (with its tags), from the document; empty when none.
QByteArray elementoxml(const QByteArray &xml, const QByteArray &nome);
// Text of the first element of that name; empty when none.
QString textoxml(const QByteArray &xml, const QByteArray &nome);
// The document without its XML declaration.
QByteArray semdeclaracao(const QByteArray &xml);

} // namespace nfe
