// The NFC-e form's note on disk and at the authority: storing the signed note (gravaxml),
// checking it (validar), sending it (transmite), reading the answer (consultanota), the title
// of an error (depuraerro); the query after sending, the service status and the contingency
// offer.
#include "ugeranfce.h"

#include "arquivosfiscais.h"
#include "arquivospendentes.h"
#include "core/dispositivos.h"
#include "core/erros.h"
#include "core/esperapar.h"
#include "core/gravacao.h"
#include "core/logs.h"
#include "core/mensagens.h"
#include "core/parametros.h"
#include "core/paths.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/ugeral.h"
#include "core/widgets/speedbutton.h"
#include "impostoaproximado.h"
#include "payments/unitintegra.h"
#include "platform/nfe/decimal.h"
#include "platform/nfe/validacao.h"
#include "reformatributaria.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTimer>
#include <QXmlStreamReader>
#include <map>

namespace {

QByteArray leia(const QString &arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The signed <NFe> of a stored file, whether it holds the note alone or the authorised nfeProc.
QByteArray nfedoxml(const QByteArray &xml)
{
    const QByteArray n = nfe::elementoxml(xml, "NFe");
    return n.isEmpty() ? xml : n;
}

// The access key of a signed note.
QString chavedoxml(const QByteArray &xml)
{
    static const QRegularExpression id(QStringLiteral("Id=\"NFe(\\d{44})\""));
    return id.match(QString::fromUtf8(xml)).captured(1);
}

// Why a stored note must not go to the authority as it is: empty, cut or damaged (not whole
// XML), without its key, or another note than the sale's of key `chave` (when the sale has
// one). Empty when it is whole and the sale's.
QString defeitonota(const QByteArray &nota, const QString &chave)
{
    if (nota.trimmed().isEmpty()) return QStringLiteral("o arquivo está vazio ou não existe");
    QXmlStreamReader r(nota);
    while (!r.atEnd())
        r.readNext();
    if (r.hasError()) return "o arquivo está incompleto ou danificado (" + r.errorString() + ")";
    const QString dela = chavedoxml(nota);
    if (dela.isEmpty()) return QStringLiteral("o arquivo não traz a chave de uma NFC-e");
    if (!chave.isEmpty() && dela != chave)
        return "o arquivo é da nota de chave " + dela + ", não da chave " + chave + " desta venda";
    return {};
}

// What makes a signed note the one it is, for telling a sale's own attempts from another
// sale's note: environment, model, series, number and the key's numeric code (kept with the
// sale, so that a note built again keeps it), the emitter, the total and each item's product,
// quantity and amount. The emission type, the time and the codes the authority's rejections
// correct (barcode, NCM, CSOSN) may change from one attempt to the next.
QStringList identidadenota(const QByteArray &nota)
{
    const auto valor = [](const QString &texto) {
        return QString::number(nfe::Decimal::deTexto(texto).dezmilesimos());
    };
    QStringList r;
    const QByteArray ide = nfe::elementoxml(nota, "ide");
    for (const char *campo : {"tpAmb", "mod", "serie", "nNF", "cNF"})
        r << nfe::textoxml(ide, campo).trimmed();
    r << nfe::textoxml(nfe::elementoxml(nota, "emit"), "CNPJ").trimmed();
    r << valor(nfe::textoxml(nfe::elementoxml(nota, "ICMSTot"), "vNF"));
    for (qsizetype i = nota.indexOf("<det "); i >= 0; i = nota.indexOf("<det ", i + 1)) {
        const QByteArray prod = nfe::elementoxml(nfe::elementoxml(nota.mid(i), "det"), "prod");
        r << nfe::textoxml(prod, "cProd").trimmed() + " " + valor(nfe::textoxml(prod, "qCom")) +
                 " " + valor(nfe::textoxml(prod, "vProd"));
    }
    return r;
}

// Whether `outra` is an earlier attempt at the sale's note `nota`.
bool mesmatentativa(const QByteArray &outra, const QByteArray &nota)
{
    const QStringList a = identidadenota(outra);
    return !a.value(0).isEmpty() && !a.value(3).isEmpty() && a == identidadenota(nota);
}

int cstatdoretorno(const nfe::RetornoSefaz &r, bool daconsulta)
{
    if (daconsulta) return r.cStat;
    return r.protocolo.cStat != 0 ? r.protocolo.cStat : r.cStat;
}

QString motivodoretorno(const nfe::RetornoSefaz &r, bool daconsulta)
{
    if (daconsulta || r.protocolo.cStat == 0) return r.xMotivo;
    return r.protocolo.xMotivo;
}

// A date and time for a column that is a DATE on Firebird and a TIMESTAMP on MySQL.
QString datahoracoluna(const QDateTime &quando)
{
    const QString texto = quoted(datahorasql(quando));
    return geral->tipobancodedados == 1 ? "cast(" + texto + " as timestamp)" : texto;
}

} // namespace

namespace {

// The error log keeps the authority's answers that are faults; an authorisation is none.
void anotaretorno(int numven, int cStat)
{
    if (cStat != 100 && cStat != 150)
        gravalog("número venda: " + N(numven) + " retorno: " + N(cStat));
}

bool denegacao(int cStat)
{
    return cStat == 110 || cStat == 205 || cStat == 233 || cStat == 234 || cStat == 301 ||
           cStat == 302 || cStat == 303;
}

} // namespace

// ---- storage ----

void Tfgeranfce::gravaxml()
{
    memoxml->clear();
    try {
        const nfe::NotaFiscal &n = e().ACBrNFe1.notas.at(0);
        const QString chave = n.chave.isEmpty() ? chavedoxml(n.xml) : n.chave;
        const QDate emissao =
            n.nfe.ide.dhEmi.isValid() ? n.nfe.ide.dhEmi.date() : QDate::currentDate();
        const QString nome =
            "c:\\duvela\\nfe\\validas\\" + emissao.toString("yyyyMM") + "\\" + chave + "-nfe.xml";
        // Only a note the disk took whole is the sale's: a note cut by a full disk would be
        // printed and sent as it was cut
        const ResultadoArquivo gravou = gravaarquivofiscal(nome, n.xml);
        if (!gravou.ok) {
            mensagem(QStringLiteral("Confirmação"),
                     "Erro ao gravar xml NFc-e " + gravou.erro + "\rA NFC-e não foi emitida. " +
                         (gravou.discocheio ? QStringLiteral("Libere espaço no disco e emita-a ")
                                            : QStringLiteral("Corrija a pasta das notas e "
                                                             "emita-a ")) +
                         QStringLiteral("de novo: Ctrl P, a venda, \"1) Gerar NFC-e\"."),
                     QStringLiteral("AVISO"));
            gravalog("Não gravou a NFC-e da venda " + N(numven) + ": " + gravou.erro);
            coderro = 53;
            m_naoenviada = true;
            return;
        }
        arquivoxml = caminho(nome);
        memoxml->setPlainText(QString::fromUtf8(n.xml));
        if (nserienf == 0 && !geral->clientlojas.fieldByName("nseriemod65").isNull())
            nserienf = geral->clientlojas.fieldByName("nseriemod65").asInteger();
        codigoid = sonumeros(chave);
        // the environment goes with the note, for the lists that show homologation and
        // production notes under the same numbers
        if (!gravabanco("update fec_nota set caminhonfe=" + quoted(nome) +
                        ",nserie=" + N(nserienf) + ",idnotafe=" + quoted(esquerda(codigoid, 50)) +
                        "," + "situacaonfe=" + quoted(QStringLiteral("NFe Gerada")) +
                        ",tipoambiente=" + N(n.nfe.ide.tpAmb == 1 ? 1 : 2) +
                        // the time the key and a contingency note's entry were made with, for
                        // a note built again under its key: the column keeps the day alone, and
                        // an NFC-e leaves as it is issued, so its exit time keeps the time
                        ",dtemissaonfe=" + datahoracoluna(n.nfe.ide.dhEmi) + ",hora_saida_nf=" +
                        quoted(n.nfe.ide.dhEmi.toString(QStringLiteral("HH:mm:ss"))) +
                        " where numero=" + N(numven))) {
            m_bancorecusou = true;
            throw ErroBanco(ultimafalhagravacao());
        }
    } catch (const std::exception &x) {
        mensagem(QStringLiteral("Confirmação"), "Erro ao gravar xml NFc-e " + textoerro(x),
                 QStringLiteral("AVISO"));
        // a note that is not stored is not the sale's note: it is not sent
        coderro = 53;
    }
}

bool Tfgeranfce::validar()
{
    memoxml->clear();
    try {
        const QByteArray xml = nfedoxml(leia(arquivoxml));
        if (xml.isEmpty()) throw nfe::ErroNFe("Arquivo não encontrado: " + arquivoxml);
        const QStringList faltas =
            nfe::validaxml(xml, e().ACBrNFe1.configuracao.arquivos.pastaSchemas);
        if (!faltas.isEmpty()) {
            QStringList alertas;
            for (const QString &f : faltas)
                alertas << "Campo:" + f;
            MemoResp->appendPlainText("Alertas 1: " + alertas.join(u'\n'));
            return false;
        }
        return true;
    } catch (const std::exception &x) {
        MemoResp->appendPlainText("Erro: " + textoerro(x));
        MemoResp->appendPlainText("Erro Completo: " + textoerro(x));
        return false;
    }
}

QString Tfgeranfce::referenciaguardada() const
{
    Dataset q(&geral->conexao);
    q.open("select caminhonfe from fec_nota where numero=" + N(numven));
    return q.isEmpty() ? QString() : q.field(0).asString().trimmed();
}

QString Tfgeranfce::arquivoguardado() const
{
    const QString c = referenciaguardada();
    return c.isEmpty() ? arquivoxml : caminho(c);
}

QByteArray Tfgeranfce::nfeguardada() const
{
    return nfedoxml(leia(arquivoguardado()));
}

QString Tfgeranfce::chaveregistrada() const
{
    Dataset q(&geral->conexao);
    q.open("select idnotafe from fec_nota where numero=" + N(numven));
    return q.isEmpty() ? QString() : sonumeros(q.field(0).asString());
}

QString Tfgeranfce::defeitoguardada(const QByteArray &nota) const
{
    return defeitonota(nota, chaveregistrada());
}

nfe::RetornoSefaz Tfgeranfce::consultasefaz(const QString &chave)
{
    return chamasefaz(QStringLiteral("Consultando NFe"), QStringLiteral("NFeConsultaProtocolo4"),
                      [chave](nfe::ClienteSefaz &c) { return c.consultaprotocolo(chave); });
}

// ---- sending ----

void Tfgeranfce::transmite()
{
    retornoerro.clear();
    m_retenvio = {};
    m_causa.clear();
    UpdateStatus(QStringLiteral("Inicio da transmissão - Carregando xml"), false, false);
    const QString arquivo = arquivoguardado();
    const QByteArray nota = nfedoxml(leia(arquivo));
    // A note that is not whole, or not the sale's, is not the one whose key was printed: it
    // does not go, and nothing says it went.
    const QString defeito = defeitoguardada(nota);
    if (!defeito.isEmpty()) {
        coderro = 55;
        m_naoenviada = true;
        retornoerro = "A NFC-e guardada não foi enviada: " + defeito;
        memoerrotransmitir->clear();
        memoerrotransmitir->appendPlainText(retornoerro);
        gravalog("Venda " + N(numven) + ": " + retornoerro + " (" + arquivo + ")");
        erro(retornoerro + "\rArquivo: " + arquivo);
        return;
    }
    UpdateStatus(QStringLiteral("Gerou nota no componente Xml"), false, false);
    UpdateStatus(QStringLiteral("Transmitindo..."), false, false);
    // the sale may reach the authority from here on: a later attempt asks before building.
    // Without that mark the note does not go, so a note is never built again over one the
    // authority may hold.
    if (!gravabanco("update fec_nota set contadordeconsultas=1 where numero=" + N(numven))) {
        // Nothing went: the database refused the mark, which is no answer of the authority
        // and no cause for contingency. Told as what it is; "1" tries again.
        const QString falha = ultimafalhagravacao();
        coderro = 54;
        m_bancorecusou = true;
        retornoerro = "Erro ao gravar a NFC-e antes do envio: " + falha;
        memoerrotransmitir->clear();
        memoerrotransmitir->appendPlainText(retornoerro);
        erro("A NFC-e não foi enviada: o banco de dados recusou a marca de envio da nota: " +
             falha + "\rTente gerar a nota novamente.");
        return;
    }
    QString falha, codigo;
    try {
        // The authority is asked beside the screen, which keeps painting and counting the
        // seconds.
        ACBrNFe1StatusChange(2);
        m_retenvio = chamasefaz(QStringLiteral("Transmitindo"), QStringLiteral("NFeAutorizacao4"),
                                [nota](nfe::ClienteSefaz &c) { return c.autoriza(nota); });
        ACBrNFe1StatusChange(0);
        const int cStat = cstatdoretorno(m_retenvio, false);
        if (cStat != 100 && cStat != 150) {
            codigo = N(cStat);
            falha = motivodoretorno(m_retenvio, false);
        }
    } catch (const std::exception &x) {
        ACBrNFe1StatusChange(0);
        falha = textoerro(x);
        codigo = m_retenvio.cStat ? N(m_retenvio.cStat) : QString();
        coderro = 54;
        anotacausa(falha);
    }
    if (!falha.isEmpty()) {
        retornoerro = falha;
        memoerrotransmitir->clear();
        memoerrotransmitir->appendPlainText("Erro ao enviar NFc-e " + codigo + " - " + falha);
        const QString item = sonumeros(
            extraiexpressao(esquerda(memoerrotransmitir->toPlainText().trimmed(), 300).toLower(),
                            QStringLiteral("\\[nitem:\\d+\\]")));
        memoerrotransmitir->appendPlainText(descricaoitemnota(numven, item.toInt()));
        // The memo shows the answer; the column only keeps it for the lists.
        (void)gravabanco(
            "update fec_nota set retornosefaz=" + quoted(esquerda(codigo + " - " + falha, 300)) +
            " where numero=" + N(numven));
    }
    if (coderro == 54) {
        // nothing came back: whether the note reached the authority is not known, so it stays
        // "NFe Gerada" and the next attempt asks by its key; the offer comes in 15 s
        tempocontigencia->start();
        return;
    }
    if (!geranovamente) {
        UpdateStatus(QStringLiteral("Consultando 1 ..."), false, false);
        consultanota(false, false);
        if (!nfautorizada && !geranovamente) pausanatela(2000, {}, this);
    }
    if (!nfautorizada && geranovamente) Timer1->start();
}

// ---- the answer ----

void Tfgeranfce::registraautorizacao(const nfe::Protocolo &p, const QByteArray &nfeassinada)
{
    nfautorizada = true;
    const QByteArray proc = nfe::montanfeproc(nfeassinada, p.xml);
    memoxml->setPlainText(QString::fromUtf8(proc));
    const QString nome = referenciaguardada();
    // The authorised note is what the store keeps for years. A disk that does not take it
    // leaves the signed note there, whole; the note with its protocol waits in the database
    // (printed from there) until the disk takes it, and the operator knows at once.
    bool gravou = true;
    if (!nome.isEmpty()) {
        bool guardado = false;
        const ResultadoArquivo r = gravaouguardaarquivofiscal(nome, numven, proc, guardado);
        gravou = r.ok;
        if (!gravou)
            erro("A NFC-e foi autorizada pela SEFAZ (protocolo " + p.nProt +
                 "), mas o arquivo da nota não pôde ser gravado: " + r.erro + "\r" +
                 (guardado ? QStringLiteral("A nota autorizada ficou guardada no banco de dados e "
                                            "será gravada assim que houver espaço (na próxima "
                                            "emissão, ao entrar no caixa ou na função 08). ")
                           : "Nem o banco de dados a guardou (" + ultimafalhagravacao() +
                                 "): comunique o responsável. ") +
                 (r.discocheio ? QStringLiteral("Libere espaço no disco.")
                               : QStringLiteral("Corrija a pasta das notas.")));
    }
    // The copy in the bucket, when the store keeps its notes there; the reference says
    // "S3" only once the copy was fetched back
    QString referencia = nome;
    QString gravouservidor;
    if (!nome.isEmpty() && gravou && copianobucket(caminho(nome), chavedoxml(nfeassinada))) {
        referencia = QStringLiteral("S3");
        gravouservidor = QStringLiteral("SIM");
    }
    QDateTime quando = p.dhRecbto.isValid() ? p.dhRecbto.toLocalTime()
                                            : QDateTime(QDate::currentDate(), QTime(0, 0));
    if (quando < QDateTime(QDate(2007, 12, 31), QTime(0, 0))) quando = QDateTime::currentDateTime();
    if (!gravabanco("update fec_nota set nrecibo=" + quoted(m_retenvio.nRec) + ",nprotocolo=" +
                    quoted(p.nProt) + ",situacaonfe=" + quoted(QStringLiteral("NFe Aceita")) +
                    ",modelo=" + quoted(QStringLiteral("65")) + "," + "gravouxmlservidor=" +
                    quoted(gravouservidor) + ",dtautorizacaonfe=" + datahoracoluna(quando) +
                    ",caminhonfe=" + quoted(referencia) + ",idnotafe=" +
                    quoted(esquerda(chavedoxml(nfeassinada), 50)) + " where numero=" + N(numven)))
        aviso(QStringLiteral("Não gravou dados da NFC-e"));
    if (e().qualpdv == 1) {
        try {
            atualizanotaservidor(numven);
        } catch (const std::exception &x) {
            gravalog("atualizanotaservidor: " + textoerro(x));
        }
    }
    UpdateStatus(QStringLiteral("NFC-e Aceita"), false, false);
    painel->setText(QStringLiteral("NFC-e Aceita"));
    // flags.numerovenda names the sale until the till closes over it (instrucoesfechamento,
    // with fechoupdv in one transaction): freed alone here, a stop before the close would
    // leave the sale's items open in pdv with nothing naming the authorised sale they are
    geral->notaaceita = true;
    bimprime->setEnabled(true);
    bimprime1->setEnabled(true);
    tempocontigencia->stop();
    Timer1->stop();
}

bool Tfgeranfce::consultaguardada(bool &reenviar)
{
    reenviar = false;
    const QByteArray nota = nfeguardada();
    const QString registrada = chaveregistrada();
    const QString defeito = defeitonota(nota, registrada);
    // a damaged file is asked for by the key the sale keeps
    const QString chave = defeito.isEmpty() || registrada.isEmpty() ? chavedoxml(nota) : registrada;
    Dataset q(&geral->conexao);
    q.open("select situacaonfe from fec_nota where numero=" + N(numven));
    const bool gerada =
        !q.isEmpty() && q.field(0).asString().trimmed().toUpper() == QLatin1String("NFE GERADA");
    UpdateStatus(QStringLiteral("Consultando a nota guardada: ") + chave, false, false);
    try {
        ACBrNFe1StatusChange(4);
        m_retconsulta = consultasefaz(chave);
        ACBrNFe1StatusChange(0);
    } catch (const std::exception &x) {
        ACBrNFe1StatusChange(0);
        // unreachable: a note that may be at the authority is never built again here; the
        // contingency path goes on under its number
        if (gerada) {
            retornoerro = textoerro(x);
            anotacausa(retornoerro);
            // The memo shows the failure; the column only keeps it for the lists.
            (void)gravabanco(
                "update fec_nota set retornosefaz=" + quoted(esquerda(" - " + retornoerro, 300)) +
                " where numero=" + N(numven));
            memoerrotransmitir->clear();
            memoerrotransmitir->appendPlainText("Erro ao consultar NFc-e - " + retornoerro);
            coderro = 54;
            tempocontigencia->start();
        }
        return false;
    }
    const int cStat = m_retconsulta.cStat;
    anotaretorno(numven, cStat);
    if ((cStat == 100 || cStat == 150) && !m_retconsulta.protocolo.xml.isEmpty()) {
        if (!defeito.isEmpty()) {
            // The authority holds the sale's note, but the file here is not that note: no
            // protocol is put on it, nothing is built over it.
            coderro = 55;
            m_naoenviada = true;
            retornoerro = "A SEFAZ autorizou a NFC-e desta venda (chave " + chave + ", protocolo " +
                          m_retconsulta.protocolo.nProt +
                          "), mas o arquivo guardado dela não serve: " + defeito;
            memoerrotransmitir->clear();
            memoerrotransmitir->appendPlainText(retornoerro);
            gravalog("Venda " + N(numven) + ": " + retornoerro);
            erro(retornoerro + "\rComunique o responsável.");
            return true;
        }
        registraautorizacao(m_retconsulta.protocolo, nota);
        return true;
    }
    if (cStat == 217) {
        // not at the authority: the stored note goes out as it was stored; one that is not
        // whole, or not the sale's, is built again from the sale
        reenviar = gerada && defeito.isEmpty();
        return false;
    }
    if (denegacao(cStat)) {
        m_retenvio = m_retconsulta;
        consultanota(false, true);
        return true;
    }
    return false;
}

Tfgeranfce::SituacaoNaSefaz Tfgeranfce::situacaoantesdecancelar(QString &motivo)
{
    const QByteArray nota = nfeguardada();
    const QString chave = chavedoxml(nota);
    if (nota.isEmpty() || chave.isEmpty()) {
        motivo = QStringLiteral("a nota guardada não foi encontrada");
        return SituacaoNaSefaz::Desconhecida;
    }
    UpdateStatus(QStringLiteral("Consultando a nota guardada: ") + chave, false, false);
    nfe::RetornoSefaz r;
    try {
        if (e().ACBrNFe1.configuracao.arquivos.arquivoServicos.isEmpty()) e().lerconfiguracao();
        ACBrNFe1StatusChange(4);
        r = consultasefaz(chave);
        ACBrNFe1StatusChange(0);
    } catch (const std::exception &x) {
        ACBrNFe1StatusChange(0);
        motivo = textoerro(x);
        return SituacaoNaSefaz::Desconhecida;
    }
    anotaretorno(numven, r.cStat);
    motivo = N(r.cStat) + " - " + r.xMotivo;
    // authorised, or authorised and cancelled since (the event's road then finds it cancelled)
    if ((r.cStat == 100 || r.cStat == 150 || r.cStat == 101) && !r.protocolo.xml.isEmpty()) {
        registraautorizacao(r.protocolo, nota);
        return SituacaoNaSefaz::Autorizada;
    }
    if (r.cStat == 217 || denegacao(r.cStat)) return SituacaoNaSefaz::Ausente;
    return SituacaoNaSefaz::Desconhecida;
}

void Tfgeranfce::consultanota(bool consultarporxml, bool respostadaconsulta)
{
    // A query sends nothing: a note that went was marked before it went (transmite).
    (void)gravabanco("update fec_nota set contadordeconsultas=1 where numero=" + N(numven));
    Dataset q(&geral->conexao);
    q.open("select coalesce(nronotafe,0) as nronotafe,nserie from fec_nota where numero=" +
           N(numven));
    nfautorizada = false;
    const QByteArray nota = nfeguardada();
    if (consultarporxml && !nota.isEmpty()) {
        try {
            m_retconsulta = consultasefaz(chavedoxml(nota));
        } catch (const std::exception &) {
            pausanatela(2000, {}, this);
        }
    }
    try {
        const nfe::RetornoSefaz &r = respostadaconsulta ? m_retconsulta : m_retenvio;
        const int cStat = cstatdoretorno(r, respostadaconsulta);
        const QString motivo = motivodoretorno(r, respostadaconsulta);
        xmlretorno->setPlainText(QString::fromUtf8(r.xml));
        UpdateStatus({}, false, false);
        mstatus->appendPlainText({});
        MemoResp->clear();
        MemoResp->appendPlainText(QStringLiteral("Envio NFe"));
        MemoResp->appendPlainText("Nº Nota..: " + q.fieldByName("nronotafe").asString());
        MemoResp->appendPlainText("Nº serie.: " + q.fieldByName("nserie").asString());
        MemoResp->appendPlainText("Nº Chave.: " + chavedoxml(nota));
        MemoResp->appendPlainText("Nº Prot..: " + r.protocolo.nProt);
        if (!respostadaconsulta) MemoResp->appendPlainText("Nº Recibo: " + r.nRec);
        MemoResp->appendPlainText("Dt.recb..: " +
                                  r.protocolo.dhRecbto.toString("dd/MM/yyyy HH:mm:ss"));
        MemoResp->appendPlainText("xMotivo..: " + motivo);
        anotaretorno(numven, cStat);
        if (cStat == 0) return; // nothing came back: nothing is known of the note
        QString situacao = QStringLiteral("NFe com Erro");
        bool denegada = false;
        if (cStat == 100 || cStat == 150) {
            nfe::Protocolo p = r.protocolo;
            if (p.xml.isEmpty()) {
                try {
                    p = consultasefaz(chavedoxml(nota)).protocolo;
                } catch (const std::exception &) {
                    pausanatela(2000, {}, this);
                }
            }
            registraautorizacao(p, nota);
            return;
        }
        if (cStat == 204 || cStat == 539) {
            // a duplicate: the note this sale stored (the same key, or the key the authority
            // names when its file here is this sale's earlier attempt) may be the authorised
            // one; it is asked for
            QString chave = chavedoxml(nota);
            QByteArray guardada = nota;
            QString local;
            if (cStat == 539) {
                chave = textoentre(motivo, QStringLiteral("[chNFe:"), QStringLiteral("]"));
                guardada.clear();
                local = notavalidalocal(chave);
                if (!local.isEmpty()) guardada = nfedoxml(leia(local));
                // A number that came round again (a counter a restore put back) names another
                // sale's note: only this sale's own earlier attempt settles it.
                if (!guardada.isEmpty() && !mesmatentativa(guardada, nota)) {
                    memoerrotransmitir->appendPlainText("A nota " + chave +
                                                        " guardada neste caixa é de outra venda");
                    gravalog("número venda: " + N(numven) + " a nota " + chave +
                             " da duplicidade é de outra venda");
                    guardada.clear();
                }
            }
            if (!guardada.isEmpty()) {
                try {
                    const nfe::RetornoSefaz rc = consultasefaz(chave);
                    if ((rc.cStat == 100 || rc.cStat == 150) && !rc.protocolo.xml.isEmpty()) {
                        if (cStat == 539) {
                            // the sale's note is the authorised one, stored under its own name
                            const QString pasta = QFileInfo(local).dir().dirName();
                            // registraautorizacao writes the reference and the key again
                            (void)gravabanco(
                                "update fec_nota set caminhonfe=" +
                                quoted("c:\\duvela\\nfe\\validas\\" + pasta + "\\" + chave +
                                       "-nfe.xml") +
                                ",idnotafe=" + quoted(chave) + ",tipoemissao=" +
                                quoted(nfe::textoxml(guardada, "tpEmis") == QLatin1String("9")
                                           ? QStringLiteral("CONTIGENCIA")
                                           : QStringLiteral("NORMAL")) +
                                " where numero=" + N(numven));
                            codigoid = chave;
                        }
                        registraautorizacao(rc.protocolo, guardada);
                        return;
                    }
                } catch (const std::exception &) {
                }
            }
            retornoerro = N(cStat) + " " + motivo;
            MemoResp->setPlainText(retornoerro);
            tempocontigencia->stop();
            Timer1->stop();
            geranovamente = false;
            // A duplicate not settled may be this very sale's note, authorised: nothing is
            // written and no contingency note is offered for it; the next attempt asks by key.
            if (cStat == 204) {
                m_duplicadaaberta = true;
                return;
            }
        } else if (denegacao(cStat)) {
            situacao = QStringLiteral("NFe Denegada");
            denegada = true;
            retornoerro = N(cStat) + " " + motivo;
        } else {
            retornoerro = N(cStat) + " " + motivo;
            MemoResp->setPlainText(retornoerro);
        }
        ItemRejeitado item;
        if (!retornoerro.isEmpty()) {
            item = itemrejeitado(numven, retornoerro);
            if (!item.codigo.isEmpty())
                retornoerro += " cod.produto: " + item.codigo + " - " + item.descricao;
        }
        // An accepted note is never downgraded. Unwritten, the note stays "NFe Gerada", which
        // the start-up count of notes with errors leaves out: told.
        if (!gravabanco("update fec_nota set gravouxmlservidor=" + quoted({}) + ",retornosefaz=" +
                        quoted(esquerda(retornoerro, 300)) + ",situacaonfe=" + quoted(situacao) +
                        " where numero=" + N(numven) + " and coalesce(situacaonfe," + quoted({}) +
                        ")<>" + quoted(QStringLiteral("NFe Aceita"))))
            aviso(QStringLiteral("Não gravou dados da NFC-e"));
        // A denial uses the number up for good: no offer of contingency. Any other refusal
        // is the offer's cause: the store looks for the authority's reason, not for a network
        // fault, while the note's time to reach the authority runs.
        if (!denegada) {
            m_causa = retornoerro;
            tempocontigencia->start();
        }
        if (denegada || cStat == 204 || cStat == 539) return;
        // Each correction once per form; the same rejection again is recorded
        auto corrige = [&](int qual, const QString &texto) {
            memoerrotransmitir->appendPlainText(retornoerro + texto);
            m_correcoes[qual] = true;
            tempocontigencia->stop();
            geranovamente = true;
        };
        // the NCM of the product the authority named; naming none, nothing is corrected
        // A correction whose write failed is neither told as made nor sent again: the note
        // would go as it was and be refused the same.
        const auto naocorrigiu = [&] {
            gravalog("Correção da NFC-e " + N(numven) + " não gravada: " + ultimafalhagravacao());
        };
        if (cStat == 778 && !m_correcoes[0] && !item.codigo.isEmpty() &&
            dadoloja(QStringLiteral("alterancm")).trimmed() != QLatin1String("NAO")) {
            if (corrigencm(item))
                corrige(0, QStringLiteral(", vou assumir o ncm 00000000 para aprovar a nota!"));
            else
                naocorrigiu();
        } else if ((cStat == 611 || cStat == 882 || cStat == 883) && !m_correcoes[1]) {
            if (gravabanco("update prodnota set cean=" + quoted(QStringLiteral("SEM GTIN")) +
                           " where numero=" + N(numven)))
                corrige(1, QStringLiteral(", vou assumir o ean SEM GTIN para aprovar a nota!"));
            else
                naocorrigiu();
        } else if (cStat == 383 && !m_correcoes[2]) {
            Dataset s(&geral->conexao);
            s.open("select situacao_tributaria from prodnota where numero=" + N(numven) +
                   " and codigoprincipal=" +
                   (item.codigo.isEmpty() ? QStringLiteral("0") : item.codigo));
            if (s.isEmpty() || gravabanco("update prodnota set situacao_tributaria=" +
                                          quoted(QStringLiteral("102")) + " where numero=" +
                                          N(numven) + " and coalesce(situacao_tributaria," +
                                          quoted({}) + ")=" + quoted(s.field(0).asString())))
                corrige(2, QStringLiteral(", vou assumir o CSOSN 102 para aprovar a nota!"));
            else
                naocorrigiu();
        }
    } catch (const std::exception &x) {
        MemoResp->appendPlainText(textoerro(x));
    }
}

ItemRejeitado itemrejeitado(int numven, const QString &texto)
{
    ItemRejeitado r;
    const QString item =
        sonumeros(textoentre(texto, QStringLiteral("[nItem"), QStringLiteral("]")));
    if (item.isEmpty()) return r;
    try {
        Dataset i(&geral->conexao);
        i.open(traduzsql("select prodnota.codigoprincipal,prodnota.descricao,produtos.codigoncm "
                         "from prodnota " +
                         juncaoprodutos() + "where prodnota.numero=" + N(numven) +
                         " and prodnota.nitem=" + item));
        if (!i.isEmpty()) {
            r.codigo = i.field(0).asString().trimmed();
            r.descricao = i.field(1).asString();
            r.ncm = i.field(2).asString().trimmed();
        }
    } catch (const std::exception &) {
    }
    return r;
}

bool corrigencm(const ItemRejeitado &item)
{
    if (item.codigo.isEmpty()) return false;
    const QString zeros = QStringLiteral("00000000");
    if (!gravabanco("update produtos set codigoncm=" + quoted(zeros) +
                    " where codigo=" + quoted(item.codigo)))
        return false;
    if (!item.ncm.isEmpty() && item.ncm != zeros &&
        gravabanco("update produtos set codigoncm=" + quoted(zeros) +
                   " where codigoncm=" + quoted(item.ncm)))
        // The action stands without it: a trail line refused is in the error log.
        (void)gravaauditoria("Alterei o ncm " + item.ncm +
                             " de todos os produtos no banco local do frente de caixa, porque a "
                             "SEFAZ retornou o erro 778-NCM " +
                             item.ncm + " Inválido");
    return true;
}

void Tfgeranfce::depuraerro()
{
    static const std::map<int, const char *> textos = {
        {1, "Venda não encontrada"},
        {2, "Erro ao gerar numeração (Homologação) Sem acesso com o servidor"},
        {3, "Cadastro do Estabelecimento tem erro no código da cidade (Não numérico)"},
        {4, "Erro na identificação da NFC-e"},
        {5, "Erro na identificação do Emitente da NFC-e"},
        {6, "Cadastro do cliente tem erro no código da cidade (Não numérico)"},
        {7, "Erro na identificação do Destinatário da NFC-e"},
        {50, "Erro no Configurador da nota"},
        {51, "Erro ao gerar nota"},
        {52, "Erro ao assinar Nota"},
        {53, "Erro ao gravar xml na pasta"},
        {54, "Erro ao transmitir NFC-e"},
        {55, "Erro na Validação da NFC-e"},
    };
    if (coderro == 0) return;
    const auto it = textos.find(coderro);
    painel->setText(it == textos.end() ? QString() : QString::fromUtf8(it->second));
}

// ---- contingency and the service ----

void Tfgeranfce::consulta1()
{
    Dataset q(&geral->conexao);
    q.open("select situacaonfe from fec_nota where numero=" + N(numven));
    if (!q.isEmpty() && q.field(0).asString().trimmed().toUpper() == QLatin1String("NFE DENEGADA"))
        return;
    if (!nfautorizada) consultaporxml();
    if (m_temconsulta && (m_retconsulta.cStat == 100 || m_retconsulta.cStat == 150))
        consultanota(false, true);
    if (!nfautorizada || rejeitada) {
        if (!gravabanco(
                "update fec_nota set situacaonfe=" + quoted(QStringLiteral("NFe com Erro")) +
                " where numero=" + N(numven) + " and coalesce(situacaonfe," + quoted({}) + ")<>" +
                quoted(QStringLiteral("NFe Aceita"))))
            aviso(QStringLiteral("Não gravou dados da NFC-e"));
        // the offer of contingency in 15 s
        tempocontigencia->start();
    }
}

bool Tfgeranfce::consultaporxml()
{
    bool falhou = false;
    m_temconsulta = false;
    UpdateStatus(QStringLiteral("Consultando pelo XML"), true, false);
    const QByteArray nota = nfedoxml(leia(arquivoxml));
    if (nota.isEmpty()) {
        aviso(QStringLiteral(
            "Não achei a NFC-e na pasta e por isso não posso consultar sua situação"));
        return false;
    }
    UpdateStatus(QStringLiteral("Carregou XML"), false, false);
    try {
        ACBrNFe1StatusChange(4);
        m_retconsulta = consultasefaz(chavedoxml(nota));
        m_temconsulta = true;
    } catch (const std::exception &) {
        pausanatela(2000, {}, this);
        falhou = true;
    }
    ACBrNFe1StatusChange(0);
    UpdateStatus(QStringLiteral("Consultou sefaz"), false, false);
    xmlretorno->setPlainText(QString::fromUtf8(m_retconsulta.xml));
    return falhou;
}

bool Tfgeranfce::verificastatus()
{
    tempocontigencia->start();
    UpdateStatus(QStringLiteral("Verificando serviço..."), true, false);
    QString motivo;
    try {
        ACBrNFe1StatusChange(1);
        motivo = chamasefaz(QStringLiteral("Verificando Status do servico"),
                            QStringLiteral("NFeStatusServico4"),
                            [](nfe::ClienteSefaz &c) { return c.statusservico(); })
                     .xMotivo;
    } catch (const std::exception &x) {
        motivo = textoerro(x);
    }
    ACBrNFe1StatusChange(0);
    mstatus->setEnabled(true);
    UpdateStatus(motivo, true, false);
    return tiraacentos(motivo).toUpper().trimmed() == QLatin1String("SERVICO EM OPERACAO");
}

void Tfgeranfce::UpdateStatus(const QString &texto, bool limpa, bool substitui)
{
    // what the note's work left in its own status lines first
    for (const QString &l : e().mstatus)
        mstatus->appendPlainText(l);
    e().mstatus.clear();
    if (limpa) mstatus->clear();
    if (!texto.isEmpty()) {
        if (substitui && !mstatus->toPlainText().isEmpty()) {
            QStringList linhas = mstatus->toPlainText().split(u'\n');
            linhas.last() += texto;
            mstatus->setPlainText(linhas.join(u'\n'));
        } else {
            mstatus->appendPlainText(texto);
        }
    }
    mstatus->repaint();
}

void Tfgeranfce::anotacausa(const QString &falha)
{
    // an authority that answered, but with a fault or garbage, is no time-out: the offer of
    // contingency says what it was
    if (!falha.startsWith(QLatin1String("Tempo esgotado")) &&
        !falha.startsWith(QStringLiteral("Falha de comunicação")))
        m_causa = falha;
}

void Tfgeranfce::tempocontigenciaTimer()
{
    if (geral->modocontigencianfce) {
        tempocontigencia->stop();
        return;
    }
    if (m_ocupado) return; // a call is on: the offer waits for the next tick
    const QString pergunta =
        m_causa.isEmpty()
            ? QStringLiteral("Tempo esgotado! Talvez você esteja sem internet ou está com "
                             "problemas nos cadastros! Deseja entrar em modo contigência? ")
            : "A SEFAZ não autorizou a NFC-e: " + m_causa + "! Deseja entrar em modo contigência? ";
    if (confirma(pergunta)) {
        entracontigencia();
        if (!geral->notaaceita) bgerarClick();
    } else {
        tempocontigencia->stop();
    }
}
