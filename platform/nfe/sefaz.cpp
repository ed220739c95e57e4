/*
 * Speaks to a state's NFC-e services: each ClienteSefaz method builds its request, chama wraps it
 * in a SOAP envelope and posts it, and retorno and protocolo turn the answer into a RetornoSefaz.
 * Elements are cut out of the answers as bytes by elementoxml, not parsed and written again, so
 * signed notes and events enter the batches and the stored documents as they were signed. A failed
 * exchange is thrown as ErroNFe, while a refusal by the authority comes back as a cStat that the
 * caller must judge.
 */
#include "sefaz.h"

#include "escritor.h"
#include "platform/http/clientehttp.h"
#include "qrcode.h"

#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <QXmlStreamReader>

namespace nfe {

namespace {

const QByteArray ns = "http://www.portalfiscal.inf.br/nfe";

// A value from a row or from the authority's own answer (a key, a receipt, a protocol) goes
// into a request as text of its element, whatever it holds.
QByteArray textodoelemento(const QString &valor)
{
    // Without the escape, a "<" or "&" in the value would break the request's XML.
    return valor.toHtmlEscaped().toUtf8();
}

const QString wsdl = QStringLiteral("http://www.portalfiscal.inf.br/nfe/wsdl/");

// A file that cannot be opened gives empty bytes, just as an empty file does; callers test only
// for emptiness.
QByteArray leia(const QString &arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The system's trust store, where the distribution keeps it.
QByteArray autoridadessistema()
{
    // The first file with content is used alone; the later paths are tried only while the earlier
    // ones give nothing.
    for (const char *c : {"/etc/ssl/certs/ca-certificates.crt", "/etc/pki/tls/certs/ca-bundle.crt",
                          "/etc/ssl/cert.pem"}) {
        const QByteArray b = leia(QString::fromLatin1(c));
        if (!b.isEmpty()) return b;
    }
    return {};
}

// Text that is not an ISO date, or the empty text of a missing element, gives an invalid QDateTime
// rather than an error.
QDateTime datahora(const QString &texto)
{
    return QDateTime::fromString(texto.trimmed(), Qt::ISODate);
}

// An authority's status code has three digits; anything else is no answer the till can act on.
int cstat(const QByteArray &xml, const char *onde)
{
    const QString texto = textoxml(xml, "cStat");
    bool ok = false;
    const int c = texto.toInt(&ok);
    // toInt also accepts "0", "-5" or "42"; the range refuses them, and an empty text fails the
    // conversion itself.
    if (!ok || c < 100 || c > 999)
        throw ErroNFe(QStringLiteral("Resposta inválida da SEFAZ (cStat %1 \"%2\")")
                          .arg(QString::fromLatin1(onde), texto.left(20)));
    return c;
}

// The caller names the date element, because a note's protocol carries dhRecbto and an event's
// dhRegEvento. An empty `elemento` gives cStat 0, the sign that no protocol came; an element
// without a valid cStat raises ErroNFe.
Protocolo protocolo(const QByteArray &elemento, const QByteArray &datahoratag)
{
    Protocolo p;
    if (elemento.isEmpty()) return p;
    p.xml = elemento;
    p.cStat = cstat(elemento, "do protocolo");
    p.xMotivo = textoxml(elemento, "xMotivo");
    p.chave = textoxml(elemento, "chNFe");
    p.nProt = textoxml(elemento, "nProt");
    p.dhRecbto = datahora(textoxml(elemento, datahoratag));
    return p;
}

// What a page or a text says, without its markup (an envelope is no reason to show).
QString semmarcacao(const QByteArray &corpo)
{
    return QString::fromUtf8(corpo)
        .remove(QRegularExpression(QStringLiteral("<[^>]*>")))
        .simplified()
        .left(200);
}

// Takes the batch's own fields from the root element `raiz` inside the envelope and leaves
// `protocolo` unset, since only the caller knows which element holds it. Callers find that element
// in `xml`, which keeps the whole body.
RetornoSefaz retorno(const QByteArray &corpo, const QByteArray &raiz)
{
    const QByteArray r = elementoxml(corpo, raiz);
    if (r.isEmpty())
        throw ErroNFe(QStringLiteral("Resposta inválida da SEFAZ (sem %1): %2")
                          .arg(QString::fromLatin1(raiz), semmarcacao(corpo)));
    RetornoSefaz ret;
    ret.xml = corpo;
    // the batch's cStat comes before any protocol of the answer
    qsizetype corte = r.size();
    // Ends at the earliest of the three, or at the root's end when none is there. With 104 in the
    // batch and 100 in its protocol, only 104 lies before the cut; a batch without a cStat is thus
    // refused instead of borrowing the protocol's.
    for (const char *filho : {"<protNFe", "<retEvento", "<procEventoNFe"}) {
        const qsizetype i = r.indexOf(filho);
        if (i >= 0 && i < corte) corte = i;
    }
    const QByteArray antes = r.left(corte);
    if (textoxml(antes, "cStat").isEmpty())
        throw ErroNFe(QStringLiteral("Resposta inválida da SEFAZ (sem cStat)"));
    ret.cStat = cstat(antes, "do lote");
    ret.xMotivo = textoxml(antes, "xMotivo");
    ret.nRec = textoxml(r, "nRec");
    return ret;
}

// The reason a SOAP fault gives (SOAP 1.2 Reason/Text, or 1.1 faultstring); empty when the
// answer is not a fault.
QString razaofalha(const QByteArray &corpo)
{
    // name() is the local name, so the fault is found whatever prefix the envelope uses. A body
    // that is not well-formed XML stops the loop, and chama then falls back on its plain text.
    QXmlStreamReader x(corpo);
    bool narazao = false;
    while (!x.atEnd() && x.readNext() != QXmlStreamReader::Invalid) {
        if (!x.isStartElement()) continue;
        // A Text counts only once a Reason has opened, so one that comes earlier is not taken for
        // the reason.
        const auto nome = x.name();
        if (nome == QLatin1String("Reason")) narazao = true;
        if ((narazao && nome == QLatin1String("Text")) || nome == QLatin1String("faultstring"))
            return x.readElementText(QXmlStreamReader::IncludeChildElements).simplified();
    }
    return {};
}

} // namespace

ServicosSefaz servicossefaz(const QString &arquivoservicos,
                            const QString &uf,
                            int tpAmb,
                            const std::function<QString(const QString &)> &caminho)
{
    // The section name is built as in enderecosnfce: " sp " with tpAmb 1 gives "NFCe SP Producao",
    // and any tpAmb other than 1 means homologation.
    const QString secao =
        QStringLiteral("NFCe %1 %2")
            .arg(uf.trimmed().toUpper(),
                 tpAmb == 1 ? QStringLiteral("Producao") : QStringLiteral("Homologacao"));
    // A missing key leaves its address empty without an error here; chama refuses the call when
    // that service is used.
    auto le = [&](const char *chave) {
        return leini(arquivoservicos, secao, QString::fromLatin1(chave));
    };
    ServicosSefaz s;
    s.autorizacao = le("NFeAutorizacao");
    s.retAutorizacao = le("NFeRetAutorizacao");
    s.consultaProtocolo = le("NFeConsultaProtocolo");
    s.statusServico = le("NFeStatusServico");
    s.recepcaoEvento = le("RecepcaoEvento");
    s.ca = le("CA");
    if (!s.ca.isEmpty() && caminho) s.ca = caminho(s.ca);
    bool ok = false;
    const int t = le("Timeout").toInt(&ok);
    // An absent, non-numeric, zero or negative Timeout keeps the default of ServicosSefaz.
    if (ok && t > 0) s.timeoutMs = t;
    return s;
}

// Reads the list from disk at each use, so a changed list or field holds from the next call on.
ServicosSefaz ClienteSefaz::servicos() const
{
    return servicossefaz(arquivoservicos, uf, tpAmb, caminho);
}

// Posts `dados` inside the SOAP envelope and returns the body of an HTTP 200 answer, envelope
// included; any other outcome raises ErroNFe. `dados` goes in as it stands, so it must be
// well-formed and carry no XML declaration.
QByteArray ClienteSefaz::chama(const QString &url,
                               const QString &servico,
                               const QString &acao,
                               const QByteArray &dados)
{
    if (url.trimmed().isEmpty())
        throw ErroNFe(
            QStringLiteral("Sem endereço do serviço %1 da SEFAZ de %2 (%3) na lista de "
                           "web services")
                .arg(servico, uf.trimmed().toUpper(),
                     tpAmb == 1 ? QStringLiteral("produção") : QStringLiteral("homologação")));
    const ServicosSefaz s = servicos();
    RequisicaoHttp r;
    r.metodo = QStringLiteral("POST");
    r.url = url.trimmed();
    // SOAP 1.2 carries the action in the content type. `servico` forms both the action and the
    // namespace of nfeDadosMsg, so the two agree: the status query's action ends in
    // "NFeStatusServico4/nfeStatusServicoNF".
    r.tipoConteudo = "application/soap+xml; charset=utf-8; action=\"" +
                     (wsdl + servico + u'/' + acao).toUtf8() + "\"";
    r.corpo = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
              "<soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\">"
              "<soap12:Body><nfeDadosMsg xmlns=\"" +
              (wsdl + servico).toUtf8() + "\">" + dados +
              "</nfeDadosMsg></soap12:Body></soap12:Envelope>";
    r.tempoConexaoMs = s.timeoutMs;
    r.tempoLeituraMs = s.timeoutMs;
    r.tempoTotalMs = s.timeoutMs;
    r.autoridades = autoridadessistema();
    // The line break keeps the first PEM header of the CA file from joining the last line of the
    // system's bundle. An unreadable CA file adds no authority, and the system's remain.
    if (!s.ca.isEmpty()) r.autoridades += "\n" + leia(s.ca);
    r.certificadoCliente = pfx;
    r.senhaCertificado = senha;
    r.formatoCertificado = FormatoCertificado::Pkcs12;
    const RespostaHttp resposta = executahttp(r);
    // A fault is told by its cause: a time-out as such, an error by the reason the authority
    // gave, never by its envelope.
    if (!resposta.ok()) {
        // This rests on the wording of the HTTP client's errors: if that prefix changes there, a
        // time-out is reported as a communication failure.
        if (resposta.erro.startsWith(QLatin1String("Tempo de")))
            throw ErroNFe(QStringLiteral("Tempo esgotado esperando a SEFAZ (%1): %2")
                              .arg(servico, resposta.erro));
        throw ErroNFe(QStringLiteral("Falha de comunicação com a SEFAZ (%1): %2")
                          .arg(servico, resposta.erro));
    }
    if (resposta.status != 200) {
        // A SOAP fault usually arrives with an HTTP error status, so its reason is sought here
        // before the body is treated as a page.
        QString razao = razaofalha(resposta.corpo);
        if (razao.isEmpty()) {
            // no fault: what a page or a text says, without its markup
            razao = semmarcacao(resposta.corpo);
            if (razao.isEmpty()) razao = QStringLiteral("sem motivo informado");
        }
        // The service and the reason go in through one arg call, so a "%1" inside the authority's
        // text is not taken for a place marker.
        throw ErroNFe(QStringLiteral("A SEFAZ respondeu HTTP %1 (%2): %3")
                          .arg(resposta.status)
                          .arg(servico, razao));
    }
    return resposta.corpo;
}

// Sends one signed note and, while the batch is only received, asks for its result. The caller
// must look at both codes: ret.cStat is the batch's, ret.protocolo.cStat the note's, and the
// latter is 0 when the batch was refused without a protocol.
RetornoSefaz ClienteSefaz::autoriza(const QByteArray &nfeassinada, const QString &idLote)
{
    const ServicosSefaz s = servicos();
    // indSinc 1 asks for the answer in this same call. The note loses its XML declaration, which
    // may not stand inside another element; the signed element itself is unchanged.
    const QByteArray envi = "<enviNFe xmlns=\"" + ns + "\" versao=\"4.00\"><idLote>" +
                            textodoelemento(idLote) + "</idLote><indSinc>1</indSinc>" +
                            semdeclaracao(nfeassinada) + "</enviNFe>";
    RetornoSefaz ret = retorno(chama(s.autorizacao, QStringLiteral("NFeAutorizacao4"),
                                     QStringLiteral("nfeAutorizacaoLote"), envi),
                               "retEnviNFe");
    ret.protocolo = protocolo(elementoxml(ret.xml, "protNFe"), "dhRecbto");
    // Received for later processing; its receipt is asked for a fixed number of times
    for (int i = 0; ret.cStat == 103 && i < tentativasrecibo; ++i) {
        // The pause comes before every query, the first included, so three tries add about three
        // seconds to the calls' own time.
        if (pausa)
            pausa(1000);
        else
            QThread::msleep(1000);
        const QByteArray cons = "<consReciNFe xmlns=\"" + ns + "\" versao=\"4.00\"><tpAmb>" +
                                QByteArray::number(tpAmb) + "</tpAmb><nRec>" +
                                textodoelemento(ret.nRec) + "</nRec></consReciNFe>";
        // `ret` is replaced as a whole by the next answer, which may come without the receipt; the
        // saved number goes back into it so that the next query, or the caller, still has it.
        const QString nrec = ret.nRec;
        ret = retorno(chama(s.retAutorizacao, QStringLiteral("NFeRetAutorizacao4"),
                            QStringLiteral("nfeRetAutorizacaoLote"), cons),
                      "retConsReciNFe");
        ret.protocolo = protocolo(elementoxml(ret.xml, "protNFe"), "dhRecbto");
        if (ret.nRec.isEmpty()) ret.nRec = nrec;
        // Turning 105 into 103 keeps the loop going: 103, 105, 105, 104 ends on the third query.
        // If the tries run out, the caller sees 103 with the receipt and knows that the note is
        // still pending.
        if (ret.cStat == 105) ret.cStat = 103; // still being processed
    }
    return ret;
}

RetornoSefaz ClienteSefaz::consultaprotocolo(const QString &chave)
{
    const QByteArray cons = "<consSitNFe xmlns=\"" + ns + "\" versao=\"4.00\"><tpAmb>" +
                            QByteArray::number(tpAmb) + "</tpAmb><xServ>CONSULTAR</xServ><chNFe>" +
                            textodoelemento(chave) + "</chNFe></consSitNFe>";
    RetornoSefaz ret =
        retorno(chama(servicos().consultaProtocolo, QStringLiteral("NFeConsultaProtocolo4"),
                      QStringLiteral("nfeConsultaNF"), cons),
                "retConsSitNFe");
    // Only the note's protocol is read here; events in the same answer stay in ret.xml, where
    // eventocancelamentoregistrado can look for them.
    ret.protocolo = protocolo(elementoxml(ret.xml, "protNFe"), "dhRecbto");
    return ret;
}

// The answer has no protocol, so ret.protocolo keeps its cStat 0 and the service's state is in
// ret.cStat.
RetornoSefaz ClienteSefaz::statusservico()
{
    const QByteArray cons = "<consStatServ xmlns=\"" + ns + "\" versao=\"4.00\"><tpAmb>" +
                            QByteArray::number(tpAmb) + "</tpAmb><cUF>" + QByteArray::number(cUF) +
                            "</cUF><xServ>STATUS</xServ></consStatServ>";
    return retorno(chama(servicos().statusServico, QStringLiteral("NFeStatusServico4"),
                         QStringLiteral("nfeStatusServicoNF"), cons),
                   "retConsStatServ");
}

RetornoSefaz ClienteSefaz::enviaevento(const QByteArray &eventoassinado, const QString &idLote)
{
    RetornoSefaz ret =
        retorno(chama(servicos().recepcaoEvento, QStringLiteral("NFeRecepcaoEvento4"),
                      QStringLiteral("nfeRecepcaoEvento"), loteevento(eventoassinado, idLote)),
                "retEnvEvento");
    // The event's own result is here and not in ret.cStat: a batch can be accepted while its event
    // is refused.
    ret.protocolo = protocolo(elementoxml(ret.xml, "retEvento"), "dhRegEvento");
    return ret;
}

QByteArray escreveeventocancelamento(const QString &chave,
                                     int tpAmb,
                                     const QString &cnpj,
                                     const QString &nProt,
                                     const QString &xJust,
                                     const QDateTime &quando)
{
    // The reason is typed: it is cut once in the layout's form, so that a sign the layout writes
    // as several letters does not carry it past the element's limit.
    const QByteArray id = "ID110111" + textodoelemento(chave) + "01";
    // The Id joins the event type 110111, the key and the sequence 01, so it must change together
    // with tpEvento, chNFe and nSeqEvento. The key's first two digits are the state's code and
    // serve as cOrgao. The reason is cut before it is escaped, so "&" counts as one character of
    // the 255.
    return "<evento xmlns=\"" + ns + "\" versao=\"1.00\"><infEvento Id=\"" + id + "\"><cOrgao>" +
           textodoelemento(chave.left(2)) + "</cOrgao><tpAmb>" + QByteArray::number(tpAmb) +
           "</tpAmb><CNPJ>" + textodoelemento(cnpj) + "</CNPJ><chNFe>" + textodoelemento(chave) +
           "</chNFe><dhEvento>" + datahoranfe(quando).toUtf8() +
           "</dhEvento><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento>"
           "<verEvento>1.00</verEvento><detEvento versao=\"1.00\"><descEvento>Cancelamento"
           "</descEvento><nProt>" +
           textodoelemento(nProt) + "</nProt><xJust>" + textodoelemento(textolayout(xJust, 255)) +
           "</xJust></detEvento></infEvento></evento>";
}

// The batch is made apart from the sending, so the same bytes can be checked against the schema
// beforehand.
QByteArray loteevento(const QByteArray &evento, const QString &idLote)
{
    return "<envEvento xmlns=\"" + ns + "\" versao=\"1.00\"><idLote>" + textodoelemento(idLote) +
           "</idLote>" + semdeclaracao(evento) + "</envEvento>";
}

// `protnfe` is an element cut from an answer; when it took its namespace from an ancestor there,
// the same default namespace on nfeProc covers it again.
QByteArray montanfeproc(const QByteArray &nfeassinada, const QByteArray &protnfe)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc xmlns=\"" + ns +
           "\" versao=\"4.00\">" + semdeclaracao(nfeassinada) + protnfe + "</nfeProc>";
}

QByteArray montaprocevento(const QByteArray &eventoassinado, const QByteArray &retevento)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><procEventoNFe xmlns=\"" + ns +
           "\" versao=\"1.00\">" + semdeclaracao(eventoassinado) + retevento + "</procEventoNFe>";
}

QByteArray eventocancelamentoregistrado(const QByteArray &retconsulta, const QString &chave)
{
    // the answer lists every event of the note, each a <procEventoNFe>
    for (qsizetype i = retconsulta.indexOf("<procEventoNFe"); i >= 0;
         i = retconsulta.indexOf("<procEventoNFe", i + 1)) {
        // Cutting from position i makes elementoxml return this event and not the first of the
        // answer.
        const QByteArray proc = elementoxml(retconsulta.mid(i), "procEventoNFe");
        const QByteArray ret = elementoxml(proc, "retEvento");
        // Plain toInt gives 0 for a missing or odd code, so such an event is passed over; cstat
        // would throw and hide a valid one further on.
        const int cStat = textoxml(ret, "cStat").toInt();
        if (textoxml(ret, "tpEvento") == QLatin1String("110111") &&
            textoxml(ret, "chNFe") == chave && (cStat == 135 || cStat == 136 || cStat == 155) &&
            !textoxml(ret, "nProt").isEmpty())
            return montaprocevento(elementoxml(proc, "evento"), ret);
    }
    return {};
}

// Works on bytes, without a parser. The name must follow "<" directly, so a prefixed tag does not
// match, and the element ends at the first closing tag of that name, so it suits elements that do
// not nest in their own kind.
QByteArray elementoxml(const QByteArray &xml, const QByteArray &nome)
{
    qsizetype i = 0;
    while ((i = xml.indexOf("<" + nome, i)) >= 0) {
        // The character after the name tells "<evento>" from a longer name such as "<eventoX>". At
        // the very end of the data '\0' stands in for it, so nothing is read past the end.
        const char c = i + nome.size() + 1 < xml.size() ? xml[i + nome.size() + 1] : '\0';
        if (c == '>' || c == ' ' || c == '/' || c == '\t' || c == '\r' || c == '\n') break;
        ++i;
    }
    if (i < 0) return {};
    const QByteArray fim = "</" + nome + ">";
    const qsizetype f = xml.indexOf(fim, i);
    if (f < 0) return {};
    // The length takes in the closing tag: for "<a>1</a>", i is 0, f is 4 and the tag has 4 bytes,
    // giving all 8.
    return xml.mid(i, f + fim.size() - i);
}

QString textoxml(const QByteArray &xml, const QByteArray &nome)
{
    const QByteArray e = elementoxml(xml, nome);
    // The first ">" ends the opening tag with its attributes. A missing element leaves i at -1 and
    // gives empty text; child elements, if there are any, stay in the text as markup.
    const qsizetype i = e.indexOf('>');
    const qsizetype f = e.lastIndexOf("</");
    if (i < 0 || f < i) return {};
    QString t = QString::fromUtf8(e.mid(i + 1, f - i - 1));
    // The opening mark has 9 characters and the closing one 3, hence 12. Entities inside CDATA are
    // literal, so this returns before they are replaced.
    if (t.startsWith(QLatin1String("<![CDATA[")) && t.endsWith(QLatin1String("]]>")))
        return t.mid(9, t.size() - 12);
    // "&amp;" must come last: replaced first, "&amp;lt;" would turn into "&lt;" and then into "<",
    // one level too many.
    t.replace(QLatin1String("&lt;"), QLatin1String("<"))
        .replace(QLatin1String("&gt;"), QLatin1String(">"))
        .replace(QLatin1String("&quot;"), QLatin1String("\""))
        .replace(QLatin1String("&apos;"), QLatin1String("'"))
        .replace(QLatin1String("&amp;"), QLatin1String("&"));
    return t;
}

QByteArray semdeclaracao(const QByteArray &xml)
{
    QByteArray x = xml;
    // The byte order mark goes first, since it would hide the declaration from startsWith and
    // trimmed does not remove it.
    if (x.startsWith("\xEF\xBB\xBF")) x.remove(0, 3);
    x = x.trimmed();
    if (x.startsWith("<?xml")) {
        const qsizetype f = x.indexOf("?>");
        if (f >= 0) x = x.mid(f + 2).trimmed();
    }
    return x;
}

} // namespace nfe
