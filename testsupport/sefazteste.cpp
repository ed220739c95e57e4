/*
 * Plays the tax authority of NFC-e notes for the tests: SOAP routes take notes, receipts, protocol
 * queries, status queries and cancellation events, and answer from one ledger shared under a
 * mutex. A request's body is recorded first; then, except on the receipt route, the next scripted
 * behaviour of that service is taken, which may replace the answer or change the verdict. The
 * verdict on a note is reached in one place, whether it is answered at once or through a receipt.
 * The free functions at the end read QR codes, text and sizes back from printed bytes and PDF
 * files with external tools.
 */
#include "sefazteste.h"

#include "caminhosteste.h"
#include "instalacao.h"
#include "platform/nfe/validacao.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QDateTime>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <optional>
#include <stdexcept>

namespace {

const QByteArray ns = "http://www.portalfiscal.inf.br/nfe";

// Finds the first element of that name by searching the text, without parsing, and returns it with
// both its tags. This lets a note be cut byte for byte out of its SOAP envelope. A tag written
// with a namespace prefix is not found.
QByteArray elemento(const QByteArray &xml, const QByteArray &nome)
{
    qsizetype i = 0;
    while ((i = xml.indexOf("<" + nome, i)) >= 0) {
        const qsizetype k = i + nome.size() + 1;
        const char c = k < xml.size() ? xml[k] : '\0';
        // The name must end here, or a search for "tpAmb" would stop at a longer name such as
        // "tpAmbiente".
        if (c == '>' || c == ' ' || c == '/') break;
        ++i;
    }
    if (i < 0) return {};
    const qsizetype f = xml.indexOf("</" + nome + ">", i);
    // The 3 counts the "</" and ">" of the end tag: for "ide" the tag "</ide>" has 3 + 3 = 6
    // characters. A missing end tag gives an empty result.
    return f < 0 ? QByteArray() : xml.mid(i, f + nome.size() + 3 - i);
}

// Returns what lies between the first ">" and the last "</": in "<serie>1</serie>" these are at 6
// and 8, so one character is taken from position 7. Entities are not decoded. A missing element
// gives a null string, which toInt reads as 0.
QString texto(const QByteArray &xml, const QByteArray &nome)
{
    const QByteArray e = elemento(xml, nome);
    const qsizetype i = e.indexOf('>');
    return i < 0 ? QString() : QString::fromUtf8(e.mid(i + 1, e.lastIndexOf("</") - i - 1));
}

// Whether a note is whole XML: the element was found (its end too) and reads to its end.
bool inteiro(const QByteArray &nfe)
{
    if (nfe.isEmpty()) return false;
    QXmlStreamReader r(nfe);
    while (!r.atEnd())
        r.readNext();
    return !r.hasError();
}

// The authority's clock is Brasília's, whatever the machine's zone.
QByteArray agora()
{
    // The offset is appended by hand because the format writes only the local date and time: 15:00
    // UTC becomes 12:00:00-03:00.
    return (QDateTime::currentDateTimeUtc().toOffsetFromUtc(-3 * 3600).toString(
                QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
            QStringLiteral("-03:00"))
        .toUtf8();
}

// Reasons come from the test's script and may hold "<" or "&", which would break the XML of the
// answer.
QByteArray esc(const QString &t)
{
    return t.toHtmlEscaped().toUtf8();
}

// The service name completes the namespace of the result element. The body goes in as it is, so
// the caller must have escaped its texts already.
QByteArray envelope(const QByteArray &servico, const QByteArray &corpo)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
           "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
           "<nfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/" +
           servico + "\">" + corpo + "</nfeResultMsg></soap:Body></soap:Envelope>";
}

QByteArray cabecalho(int tpAmb)
{
    return "<tpAmb>" + QByteArray::number(tpAmb) + "</tpAmb><verAplic>SP_NFCE_TESTE</verAplic>";
}

// Builds the protocol of one note. An empty protocol number or digest leaves its element out
// altogether, which is how the rejections here are answered: they carry the key and the reason but
// no protocol.
QByteArray protnfe(int tpAmb,
                   const QString &chave,
                   const QString &nProt,
                   const QString &digVal,
                   int cStat,
                   const QString &motivo)
{
    return "<protNFe versao=\"4.00\"><infProt>" + cabecalho(tpAmb) + "<chNFe>" + chave.toUtf8() +
           "</chNFe><dhRecbto>" + agora() + "</dhRecbto>" +
           (nProt.isEmpty() ? QByteArray() : "<nProt>" + nProt.toUtf8() + "</nProt>") +
           (digVal.isEmpty() ? QByteArray() : "<digVal>" + digVal.toUtf8() + "</digVal>") +
           "<cStat>" + QByteArray::number(cStat) + "</cStat><xMotivo>" + esc(motivo) +
           "</xMotivo></infProt></protNFe>";
}

} // namespace

// The handlers are bound to this object's address, so it must not be moved or copied while the
// server may still call them.
SefazTeste::SefazTeste(const QString &cnpj, const QString &nome)
    : servidor(ServidorHttp::Opcoes{true, true, nome + u':' + cnpj, true})
{
    using namespace std::placeholders;
    servidor.responde(QStringLiteral("POST"), QStringLiteral("/nfce/autorizacao"),
                      std::bind(&SefazTeste::autorizacao, this, _1, _2));
    servidor.responde(QStringLiteral("POST"), QStringLiteral("/nfce/retautorizacao"),
                      std::bind(&SefazTeste::retautorizacao, this, _1, _2));
    servidor.responde(QStringLiteral("POST"), QStringLiteral("/nfce/consulta"),
                      std::bind(&SefazTeste::consulta, this, _1, _2));
    servidor.responde(QStringLiteral("POST"), QStringLiteral("/nfce/status"),
                      std::bind(&SefazTeste::status, this, _1, _2));
    servidor.responde(QStringLiteral("POST"), QStringLiteral("/nfce/evento"),
                      std::bind(&SefazTeste::evento, this, _1, _2));
}

// Behaviours queue up per service and are used in order, one per request. The name must be the one
// the handler takes from: autorizacao, consulta, status or evento. The receipt route takes none.
void SefazTeste::proxima(const QString &servico, Comportamento c)
{
    std::lock_guard l(m_mutex);
    m_filas[servico.toStdString()].push_back(c);
}

SefazTeste::Comportamento SefazTeste::tira(const std::string &servico)
{
    std::lock_guard l(m_mutex);
    auto &f = m_filas[servico];
    // With nothing scripted the default behaviour is returned, which the handlers treat as the
    // ordinary answer.
    if (f.empty()) return {};
    Comportamento c = f.front();
    f.pop_front();
    return c;
}

// Writes the answers that do not depend on the request. True means the response is complete and
// the handler must return without touching it; false leaves the other behaviours, such as a
// rejection, to the handler.
bool SefazTeste::especial(const Comportamento &c, httplib::Response &res)
{
    // The answer is held for 6 seconds, so a client with a shorter timeout gives up first. The
    // callers hold no lock at this point, so the ledger stays available to other requests
    // meanwhile.
    if (c.tipo == Tipo::TempoEsgotado) {
        servidor.espera(6000);
        res.status = 504;
        return true;
    }
    // Well-formed XML without any result element, so a client that checks only the HTTP status or
    // the XML syntax would take it for an answer.
    if (c.tipo == Tipo::Lixo) {
        res.set_content("<soap:Envelope><soap:Body>ok</soap:Body></soap:Envelope>",
                        "application/soap+xml");
        return true;
    }
    if (c.tipo == Tipo::Vazio) {
        res.set_content("", "application/soap+xml");
        return true;
    }
    if (c.tipo == Tipo::Derruba) {
        // the headers promise a body that never comes: the connection ends under the client
        res.set_content_provider(4096, "application/soap+xml",
                                 [](size_t, size_t, httplib::DataSink &) { return false; });
        return true;
    }
    // A SOAP 1.2 fault blaming the receiver, with the scripted reason as its text.
    if (c.tipo == Tipo::Falha) {
        res.status = 500;
        res.set_content("<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
                        "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
                        "<soap:Fault><soap:Code><soap:Value>soap:Receiver</soap:Value></soap:Code>"
                        "<soap:Reason><soap:Text xml:lang=\"pt-BR\">" +
                            esc(c.motivo).toStdString() +
                            "</soap:Text></soap:Reason></soap:Fault></soap:Body></soap:Envelope>",
                        "application/soap+xml");
        return true;
    }
    if (c.tipo == Tipo::Html) {
        res.status = 503;
        res.set_content("<html><body><h1>Service Unavailable</h1></body></html>", "text/html");
        return true;
    }
    return false;
}

// Writes the section that sends the till to this server, its addresses taken from the running
// server. State SP with environment 1 gives "[NFCe SP Producao]"; any environment other than 1
// gives Homologacao. The lines that follow must stay under that one heading.
QByteArray
SefazTeste::servicos(const QString &arquivoca, const QString &uf, int ambiente, int timeoutMs) const
{
    const QString secao =
        QStringLiteral("[NFCe %1 %2]\r\n")
            .arg(uf, ambiente == 1 ? QStringLiteral("Producao") : QStringLiteral("Homologacao"));
    QString s = secao;
    for (const auto &[chave, caminho] :
         std::vector<std::pair<QString, QString>>{{"NFeAutorizacao", "/nfce/autorizacao"},
                                                  {"NFeRetAutorizacao", "/nfce/retautorizacao"},
                                                  {"NFeConsultaProtocolo", "/nfce/consulta"},
                                                  {"NFeStatusServico", "/nfce/status"},
                                                  {"RecepcaoEvento", "/nfce/evento"}})
        s += chave + u'=' + servidor.url(caminho) + "\r\n";
    s += QStringLiteral("Timeout=%1\r\n").arg(timeoutMs);
    s += "CA=" + arquivoca + "\r\n";
    // These two are fixed text for the note's QR code and its consultation address; no route of
    // this server answers them.
    s += QStringLiteral("URL-QRCode=https://www.nfce.fazenda.sp.gov.br/qrcode\r\n"
                        "URL-ConsultaNFCe=https://www.nfce.fazenda.sp.gov.br/consulta\r\n");
    return s.toUtf8();
}

// Prepares an installation to talk to this server: the client certificate, the authority file, the
// services file that names it, and the address of the internet check. That check goes to a server
// of its own, so a test can have the internet up while the authority fails.
void SefazTeste::instala(const InstalacaoTeste &inst,
                         const ServidorHttp &internet,
                         int timeoutMs) const
{
    const auto grava = [&](const QString &nome, const QByteArray &conteudo) {
        // The certificate lives in a subfolder that a new installation may not have yet.
        QDir().mkpath(QFileInfo(inst.arquivo(nome)).path());
        QFile f(inst.arquivo(nome));
        // A short write counts as a failure too: stopping here is clearer than a connection error
        // later caused by a truncated certificate.
        if (!f.open(QIODevice::WriteOnly) || f.write(conteudo) != conteudo.size())
            throw std::runtime_error("cannot write " + nome.toStdString());
    };
    grava(QStringLiteral("certificado/loja.pfx"), pfx(QStringLiteral("1234")));
    grava(QStringLiteral("autoridade.pem"), autoridade());
    inst.escreve(QStringLiteral("ACBrNFeServicos.ini"),
                 QString::fromUtf8(servicos(inst.arquivo(QStringLiteral("autoridade.pem")),
                                            QStringLiteral("SP"), 1, timeoutMs)));
    inst.escreve(QStringLiteral("servicos.ini"),
                 "[SERVICOS]\r\ntesteinternet=" + internet.url(QStringLiteral("/")) + "\r\n");
}

// Gives the verdict on one note and returns its protocol element. The order matters: schema, then
// a number already used, then the scripted outcome, so a scripted rejection does not hide a
// duplicate. Only authorised and denied notes enter the ledger; a rejected one leaves its number
// free to be sent again. It locks the mutex itself, and its callers release theirs first.
QByteArray SefazTeste::processa(const QByteArray &nfe, const Comportamento &c)
{
    // The key is the 44 digits after "NFe" in the Id attribute; without a match it stays empty.
    const QRegularExpression id(QStringLiteral("Id=\"NFe(\\d{44})\""));
    const QString chave = id.match(QString::fromUtf8(nfe)).captured(1);
    const QByteArray ide = elemento(nfe, "ide");
    const int serie = texto(ide, "serie").toInt();
    const int numero = texto(ide, "nNF").toInt();
    const int tpAmb = texto(ide, "tpAmb").toInt();
    // The digest of the note's signature is echoed in the protocol, which ties the authorisation
    // to that exact content.
    const QString digval = texto(nfe, "DigestValue");
    // the schema first, as the authority reads a note: the buyer's document patterns, a
    // missing group, a value out of its type
    if (!nfe::validaxml(nfe, caminhosteste::esquemasfiscais() + "/PL_010_V1.30").isEmpty())
        return protnfe(tpAmb, chave, {}, {}, 225,
                       QStringLiteral("Rejeição: Falha no Schema XML da NFC-e"));
    // Locked only after the schema check, which needs nothing shared. From here to the end the
    // lookup and the insertion are one step, so two simultaneous sends of the same number cannot
    // both be authorised.
    std::lock_guard l(m_mutex);
    // The environment is part of the key, so note 7 of series 1 in testing does not collide with
    // note 7 of series 1 in production.
    auto it = m_notas.find({tpAmb, serie, numero});
    if (it != m_notas.end()) {
        const QString rec = QString::number(++m_recibo);
        // The same key means the same note sent again, for instance after its answer was lost:
        // 204. Another key under the same number gets 539, and the text carries the key that holds
        // the number, so the till can look that note up.
        if (it->second.chave == chave)
            return protnfe(tpAmb, chave, {}, {}, 204,
                           "Rejeição: Duplicidade de NF-e [nRec:" + rec + "]");
        return protnfe(tpAmb, chave, {}, {}, 539,
                       "Rejeição: Duplicidade de NF-e com diferença na Chave de Acesso [chNFe:" +
                           it->second.chave + "][nRec:" + rec + "]");
    }
    // Refused before a protocol number is drawn and before the ledger is touched.
    if (c.tipo == Tipo::Rejeita) return protnfe(tpAmb, chave, {}, {}, c.cStat, c.motivo);
    const QString prot = QString::number(++m_protocolo);
    Nota n{chave, tpAmb, serie, numero, 100, prot, nfe, {}};
    // A denied note still gets a protocol and occupies its number, so a resend is a duplicate and
    // a query answers with the denial's code.
    if (c.tipo == Tipo::Denega) {
        n.cStat = c.cStat;
        m_notas[{tpAmb, serie, numero}] = n;
        return protnfe(tpAmb, chave, prot, digval, c.cStat,
                       c.motivo.isEmpty() ? QStringLiteral("Uso Denegado: Irregularidade fiscal "
                                                           "do emitente")
                                          : c.motivo);
    }
    m_notas[{tpAmb, serie, numero}] = n;
    return protnfe(tpAmb, chave, prot, digval, 100, QStringLiteral("Autorizado o uso da NF-e"));
}

void SefazTeste::autorizacao(const httplib::Request &req, httplib::Response &res)
{
    const QByteArray corpo = QByteArray::fromStdString(req.body);
    // Cut from the raw body, so the note kept for the tests has the very bytes the till sent. It
    // is recorded even when empty or damaged.
    const QByteArray nfe = elemento(corpo, "NFe");
    {
        std::lock_guard l(m_mutex);
        m_corpos["autorizacao"].push_back(corpo);
        m_nfes.push_back(nfe);
    }
    const Comportamento c = tira("autorizacao");
    // The note is judged and entered in the ledger first, and only the answer is lost. The till
    // sees a timeout or a dropped connection, yet a query finds the note and a resend gets 204.
    if (c.tipo == Tipo::AutorizaEsgota || c.tipo == Tipo::AutorizaPerde) {
        processa(nfe, {});
        especial({c.tipo == Tipo::AutorizaEsgota ? Tipo::TempoEsgotado : Tipo::Derruba, 0, {}, 1},
                 res);
        return;
    }
    if (especial(c, res)) return;
    const int tpAmb = texto(elemento(nfe, "ide"), "tpAmb").toInt();
    QByteArray ret = "<retEnviNFe xmlns=\"" + ns + "\" versao=\"4.00\">" + cabecalho(tpAmb);
    if (!inteiro(nfe)) {
        // a note cut short or damaged is refused with the batch, nothing of it read
        ret += "<cStat>243</cStat><xMotivo>Rejeição: XML Mal Formado</xMotivo><cUF>35</cUF>"
               "<dhRecbto>" +
               agora() + "</dhRecbto></retEnviNFe>";
        res.set_content(envelope("NFeAutorizacao4", ret).toStdString(), "application/soap+xml");
        return;
    }
    // Only a receipt is given now. The note waits unjudged under it, so a schema error or a
    // duplicate shows up when the receipt is queried. The second value is how many of those
    // queries answer "still processing" first.
    if (c.tipo == Tipo::Assincrono) {
        QString rec;
        {
            std::lock_guard l(m_mutex);
            rec = QString::number(++m_recibo);
            m_recibos[rec] = {nfe, c.processamentos};
        }
        ret += "<cStat>103</cStat><xMotivo>Lote recebido com sucesso</xMotivo><cUF>35</cUF>"
               "<dhRecbto>" +
               agora() + "</dhRecbto><infRec><nRec>" + rec.toUtf8() +
               "</nRec><tMed>1</tMed></infRec>";
    } else {
        // 104 speaks of the batch alone: it is answered even when the note inside is refused, and
        // the note's own code is in the protocol that follows.
        ret += "<cStat>104</cStat><xMotivo>Lote processado</xMotivo><cUF>35</cUF><dhRecbto>" +
               agora() + "</dhRecbto>" + processa(nfe, c);
    }
    ret += "</retEnviNFe>";
    res.set_content(envelope("NFeAutorizacao4", ret).toStdString(), "application/soap+xml");
}

// Answers the query of a receipt: still processing, unknown, or the verdict on the note it stands
// for.
void SefazTeste::retautorizacao(const httplib::Request &req, httplib::Response &res)
{
    const QByteArray corpo = QByteArray::fromStdString(req.body);
    const QString rec = texto(corpo, "nRec");
    const int tpAmb = texto(corpo, "tpAmb").toInt();
    QByteArray nfe;
    bool processando = false;
    {
        std::lock_guard l(m_mutex);
        m_corpos["retautorizacao"].push_back(corpo);
        auto it = m_recibos.find(rec);
        if (it != m_recibos.end()) {
            // With a count of 2, the first query lowers it to 1 and the second to 0, both
            // answering 105; the third finds 0 and gets the verdict.
            if (it->second.second > 0) {
                --it->second.second;
                processando = true;
            } else {
                nfe = it->second.first;
                // A receipt yields its verdict once; asking again afterwards answers 106, not
                // found.
                m_recibos.erase(it);
            }
        }
    }
    QByteArray ret = "<retConsReciNFe xmlns=\"" + ns + "\" versao=\"4.00\">" + cabecalho(tpAmb) +
                     "<nRec>" + rec.toUtf8() + "</nRec>";
    // The answer is built after the lock is released because processa takes the same mutex. It
    // judges with the default behaviour, so a receipt ends in an authorisation unless the schema
    // or a duplicate refuses the note.
    if (processando)
        ret += "<cStat>105</cStat><xMotivo>Lote em processamento</xMotivo><cUF>35</cUF>"
               "<dhRecbto>" +
               agora() + "</dhRecbto>";
    else if (nfe.isEmpty())
        ret += "<cStat>106</cStat><xMotivo>Lote não localizado</xMotivo><cUF>35</cUF>"
               "<dhRecbto>" +
               agora() + "</dhRecbto>";
    else
        ret += "<cStat>104</cStat><xMotivo>Lote processado</xMotivo><cUF>35</cUF><dhRecbto>" +
               agora() + "</dhRecbto>" + processa(nfe, {});
    ret += "</retConsReciNFe>";
    res.set_content(envelope("NFeRetAutorizacao4", ret).toStdString(), "application/soap+xml");
}

// Looks a note up by its key and tells its present state, with its protocol and the events
// registered on it.
void SefazTeste::consulta(const httplib::Request &req, httplib::Response &res)
{
    const QByteArray corpo = QByteArray::fromStdString(req.body);
    {
        std::lock_guard l(m_mutex);
        m_corpos["consulta"].push_back(corpo);
    }
    const Comportamento c = tira("consulta");
    if (especial(c, res)) return;
    const QString chave = texto(corpo, "chNFe");
    const int tpAmb = texto(corpo, "tpAmb").toInt();
    QByteArray ret = "<retConsSitNFe xmlns=\"" + ns + "\" versao=\"4.00\">" + cabecalho(tpAmb);
    // A copy, not a pointer: the answer is built without the lock, while a cancellation may be
    // changing the ledger.
    std::optional<Nota> nota;
    {
        std::lock_guard l(m_mutex);
        // The ledger is indexed by number, not by access key, so the notes are searched one by
        // one. The environment must match too.
        for (const auto &[k, n] : m_notas)
            if (n.chave == chave && n.ambiente == tpAmb) nota = n;
    }
    if (!nota) {
        ret += "<cStat>217</cStat><xMotivo>Rejeição: NF-e não consta na base de dados da SEFAZ"
               "</xMotivo><cUF>35</cUF><dhRecbto>" +
               agora() + "</dhRecbto><chNFe>" + chave.toUtf8() + "</chNFe>";
    } else {
        const int cStat = nota->cStat;
        const QString motivo = cStat == 100   ? QStringLiteral("Autorizado o uso da NF-e")
                               : cStat == 101 ? QStringLiteral("Cancelamento de NF-e homologado")
                                              : QStringLiteral("Uso Denegado");
        // For a cancelled note the outer code is 101, but the protocol inside is still the
        // original authorisation with code 100 and its own number. The cancellation appears in the
        // events appended after it.
        ret += "<cStat>" + QByteArray::number(cStat) + "</cStat><xMotivo>" + esc(motivo) +
               "</xMotivo><cUF>35</cUF><dhRecbto>" + agora() + "</dhRecbto><chNFe>" +
               chave.toUtf8() + "</chNFe>" +
               protnfe(tpAmb, chave, nota->nProt, texto(nota->nfe, "DigestValue"),
                       cStat == 101 ? 100 : cStat,
                       cStat == 101 ? QStringLiteral("Autorizado o uso da NF-e") : motivo) +
               nota->eventos;
    }
    ret += "</retConsSitNFe>";
    res.set_content(envelope("NFeConsultaProtocolo4", ret).toStdString(), "application/soap+xml");
}

// Of the scripted behaviours only a rejection and the ready-made answers change this reply;
// otherwise it is 107, in operation.
void SefazTeste::status(const httplib::Request &req, httplib::Response &res)
{
    const QByteArray corpo = QByteArray::fromStdString(req.body);
    {
        std::lock_guard l(m_mutex);
        m_corpos["status"].push_back(corpo);
    }
    const Comportamento c = tira("status");
    if (especial(c, res)) return;
    // a service that is not in operation answers its own code and text
    const bool rejeita = c.tipo == Tipo::Rejeita;
    const QByteArray ret = "<retConsStatServ xmlns=\"" + ns + "\" versao=\"4.00\">" +
                           cabecalho(texto(corpo, "tpAmb").toInt()) + "<cStat>" +
                           QByteArray::number(rejeita ? c.cStat : 107) + "</cStat><xMotivo>" +
                           (rejeita ? esc(c.motivo) : QByteArray("Serviço em Operação")) +
                           "</xMotivo><cUF>35</cUF><dhRecbto>" + agora() +
                           "</dhRecbto><tMed>1</tMed></retConsStatServ>";
    res.set_content(envelope("NFeStatusServico4", ret).toStdString(), "application/soap+xml");
}

// Registers a cancellation; whatever event arrives is handled as one. The first for a note marks
// it 101 and draws a new protocol number, a repeated one gets 573, and an unknown key gets 494.
void SefazTeste::evento(const httplib::Request &req, httplib::Response &res)
{
    const QByteArray corpo = QByteArray::fromStdString(req.body);
    const QByteArray ev = elemento(corpo, "evento");
    {
        std::lock_guard l(m_mutex);
        m_corpos["evento"].push_back(corpo);
        m_eventos.push_back(ev);
    }
    const Comportamento c = tira("evento");
    // For these two behaviours the event is carried out in full and only its answer is lost, as
    // with a note's authorisation.
    const bool perde = c.tipo == Tipo::AutorizaEsgota || c.tipo == Tipo::AutorizaPerde;
    if (!perde && especial(c, res)) return;
    const QString chave = texto(ev, "chNFe");
    const int tpAmb = texto(ev, "tpAmb").toInt();
    int cStat = 135;
    QString motivo = QStringLiteral("Evento registrado e vinculado a NF-e");
    QString prot;
    // A scripted rejection leaves the ledger alone, so the note stays authorised and the
    // cancellation can be tried again.
    if (c.tipo == Tipo::Rejeita) {
        cStat = c.cStat;
        motivo = c.motivo;
    } else {
        std::lock_guard l(m_mutex);
        Nota *nota = nullptr;
        for (auto &[k, n] : m_notas)
            if (n.chave == chave && n.ambiente == tpAmb) nota = &n;
        if (!nota) {
            cStat = 494;
            motivo = QStringLiteral("Rejeição: Chave de Acesso inexistente");
        } else if (nota->cStat == 101) {
            cStat = 573;
            motivo = QStringLiteral("Rejeição: Duplicidade de Evento");
        } else {
            // Only the state changes: the note keeps its authorisation protocol, and the new
            // number belongs to the event.
            nota->cStat = 101;
            prot = QString::number(++m_protocolo);
        }
    }
    const QByteArray retevento =
        "<retEvento versao=\"1.00\"><infEvento>" + cabecalho(tpAmb) + "<cOrgao>35</cOrgao><cStat>" +
        QByteArray::number(cStat) + "</cStat><xMotivo>" + esc(motivo) + "</xMotivo><chNFe>" +
        chave.toUtf8() +
        "</chNFe><tpEvento>110111</tpEvento><xEvento>Cancelamento registrado</xEvento>"
        "<nSeqEvento>1</nSeqEvento><dhRegEvento>" +
        agora() + "</dhRegEvento>" +
        (prot.isEmpty() ? QByteArray() : "<nProt>" + prot.toUtf8() + "</nProt>") +
        "</infEvento></retEvento>";
    // the protocol query lists it from now on
    if (!prot.isEmpty()) {
        // Only the request that made the cancellation has a protocol here, so a refused or
        // repeated event is not listed. The note is searched again because the earlier pointer was
        // valid only under the lock, since released.
        std::lock_guard l(m_mutex);
        for (auto &[k, n] : m_notas)
            if (n.chave == chave && n.ambiente == tpAmb)
                n.eventos +=
                    "<procEventoNFe versao=\"1.00\">" + ev + retevento + "</procEventoNFe>";
    }
    if (perde) {
        especial({c.tipo == Tipo::AutorizaEsgota ? Tipo::TempoEsgotado : Tipo::Derruba, 0, {}, 1},
                 res);
        return;
    }
    // As with notes there are two levels: 128 says the batch was processed, and the event's own
    // code is inside retEvento. The batch number is echoed from the request.
    const QByteArray ret = "<retEnvEvento xmlns=\"" + ns + "\" versao=\"1.00\"><idLote>" +
                           texto(corpo, "idLote").toUtf8() + "</idLote>" + cabecalho(tpAmb) +
                           "<cOrgao>35</cOrgao><cStat>128</cStat><xMotivo>Lote de evento "
                           "processado</xMotivo>" +
                           retevento + "</retEnvEvento>";
    res.set_content(envelope("NFeRecepcaoEvento4", ret).toStdString(), "application/soap+xml");
}

// Returns copies, so a test can go through them while the server's threads keep changing the
// ledger.
std::vector<SefazTeste::Nota> SefazTeste::notas() const
{
    std::lock_guard l(m_mutex);
    std::vector<Nota> r;
    for (const auto &[k, n] : m_notas)
        r.push_back(n);
    return r;
}

std::vector<QByteArray> SefazTeste::nfesrecebidas() const
{
    std::lock_guard l(m_mutex);
    return m_nfes;
}

std::vector<QByteArray> SefazTeste::eventosrecebidos() const
{
    std::lock_guard l(m_mutex);
    return m_eventos;
}

std::vector<QByteArray> SefazTeste::corpos(const QString &servico) const
{
    std::lock_guard l(m_mutex);
    // A service that received no request yet gives an empty list, and looking it up adds no entry.
    auto it = m_corpos.find(servico.toStdString());
    return it == m_corpos.end() ? std::vector<QByteArray>() : it->second;
}

// Rebuilds the first raster image in an ESC/POS stream, saves it as PNG and returns the text
// zbarimg reads from it. A missing or incomplete image gives a marker in angle brackets, while an
// unreadable code gives an empty string.
QString qrcodeimpresso(const QByteArray &impresso, const QString &png)
{
    // The length is given because the GS v 0 command ends in a zero byte, which would otherwise
    // end the string early.
    const qsizetype i = impresso.indexOf(QByteArray("\x1D\x76\x30\x00", 4));
    if (i < 0 || i + 8 > impresso.size()) return QStringLiteral("<no raster>");
    const auto byte = [&](qsizetype k) { return int(uchar(impresso[i + 4 + k])); };
    // The size follows as two low-byte-first pairs, the width in bytes and the height in dots: 48,
    // 0, 128, 1 means 48 bytes, or 384 dots, by 128 + 256 = 384 lines.
    const int largura = byte(0) + byte(1) * 256;
    const int altura = byte(2) + byte(3) * 256;
    if (i + 8 + qsizetype(largura) * altura > impresso.size()) return QStringLiteral("<cut>");
    QImage img(largura * 8, altura, QImage::Format_Grayscale8);
    for (int y = 0; y < altura; ++y)
        for (int b = 0; b < largura; ++b) {
            const int v = int(uchar(impresso[i + 8 + y * largura + b]));
            // The highest bit is the leftmost dot, and a set bit is printed, hence black: 0x81
            // blackens the first and last of the eight pixels.
            for (int bit = 0; bit < 8; ++bit)
                img.scanLine(y)[b * 8 + bit] = (v & (0x80 >> bit)) ? 0 : 255;
        }
    img.save(png, "PNG");
    QProcess p;
    p.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), png});
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The final "-" sends the text to standard output, and "-layout" keeps the columns where the page
// has them. If the tool cannot run, the result is empty.
QString textopdf(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Draws the PDF to an image file. pdftoppm adds the extension itself, and "-singlefile" keeps it
// from adding a page number, so `png` is given without ".png". A file that cannot be read gives a
// null image.
QImage paginapdf(const QString &pdf, const QString &png, int dpi)
{
    QProcess pagina;
    pagina.start(QStringLiteral("pdftoppm"),
                 {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"),
                  QStringLiteral("-singlefile"), pdf, png});
    pagina.waitForFinished(20000);
    return QImage(png + ".png");
}

// Goes through an image at 300 dpi so that the small modules of the code stay distinct; the
// picture is left beside the given name with ".png" added.
QString qrcodepdf(const QString &pdf, const QString &png)
{
    paginapdf(pdf, png, 300);
    QProcess zbar;
    // the QR code only: a page may carry a bar code too
    zbar.start(QStringLiteral("zbarimg"),
               {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Sdisable"),
                QStringLiteral("-Sqrcode.enable"), png + ".png"});
    zbar.waitForFinished(20000);
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

QSizeF tamanhopdf(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    p.waitForFinished(20000);
    const QString t = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression re(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts"));
    const auto m = re.match(t);
    if (!m.hasMatch()) return {};
    return QSizeF(m.captured(1).toDouble() * 25.4 / 72, m.captured(2).toDouble() * 25.4 / 72);
}
