// Cancellation of an authorised NFC-e: the event sent to the authority (cancelanfce), its
// answer read (obtermensagem) and shown (mostraxmlnavegador).
#include "ugeranfce.h"

#include "arquivosfiscais.h"
#include "arquivospendentes.h"

#include "core/dispositivos.h"
#include "core/erros.h"
#include "core/filas.h"
#include "core/formularioinicial.h"
#include "core/gravacao.h"
#include "core/logs.h"
#include "core/mensagens.h"
#include "core/modal.h"
#include "core/parametros.h"
#include "core/paths.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/ugeral.h"
#include "core/widgets/speedbutton.h"
#include "fiscal/ecf/rotinasecf.h"
#include "payments/unitintegra.h"
#include "platform/nfe/assinatura.h"
#include "saledialogs/cancelamentovenda.h"

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

TfJustificativa::TfJustificativa(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fjustificativa"));
    setWindowTitle(QStringLiteral("NFe"));
    auto *l = new QVBoxLayout(this);
    l->addWidget(new QLabel(QStringLiteral("Insira a justificativa (min. 15 caracteres)"), this));
    texto = new QLineEdit(QStringLiteral("Cancelamento de venda efetuada"), this);
    texto->setObjectName(QStringLiteral("texto"));
    l->addWidget(texto);
    auto *b = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(b, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(b, &QDialogButtonBox::rejected, this, &QDialog::reject);
    l->addWidget(b);
}

void Tfgeranfce::cancelanfce()
{
    e().abrenota();
    const Dataset &nota = e().sqlfecnota;
    if (nota.isEmpty()) {
        aviso(QStringLiteral("Venda não encontrada"));
        return;
    }
    // A note cancelled once is never cancelled again: its command has gone to the back office
    const QString situacao = nota.fieldByName("situacaonfe").asString();
    if (situacao.trimmed().toUpper() == QLatin1String("NFE CANCELADA")) {
        aviso("Esta NFC-e não pode ser cancelada - status: " + situacao);
        return;
    }
    // A note sent whose answer was lost may be authorised: the authority is asked by its key
    // first, and while it cannot say, nothing is cancelled.
    if (situacao.trimmed().toUpper() == QLatin1String("NFE GERADA") &&
        nota.fieldByName("contadordeconsultas").asInteger() > 0) {
        QString motivo;
        switch (situacaoantesdecancelar(motivo)) {
        case SituacaoNaSefaz::Desconhecida:
            erro("Não foi possível saber se a SEFAZ autorizou esta NFC-e, enviada sem resposta (" +
                 motivo + "). O cancelamento aguarda a resposta da SEFAZ: tente novamente.");
            return;
        case SituacaoNaSefaz::Ausente:
            semnotaautorizada = true;
            aviso("A SEFAZ não tem esta NFC-e autorizada (" + motivo +
                  "): não há nota a cancelar na SEFAZ, e a venda é cancelada sem ela.");
            return;
        case SituacaoNaSefaz::Autorizada:
            // recorded accepted: its cancellation goes on, from the row as it now stands
            e().abrenota();
            break;
        }
    }
    const QString caminhonfe = nota.fieldByName("caminhonfe").asString().trimmed();
    // the station's own disk serial, whichever window opened the form
    const QString serial = esquerda(serialvolume(QStringLiteral("C")).trimmed(), 20);
    descartateclas();
    if (caminhonfe.isEmpty()) {
        aviso(QStringLiteral("Não achei a nota na pasta! Portanto não poderei cancelar"));
        return;
    }
    // A note kept in the bucket is fetched back first
    QString arquivo = caminho(caminhonfe);
    if (caminhonfe.toUpper() == QLatin1String("S3"))
        arquivo = caminho(baixaxmlesperando(dadoloja(QStringLiteral("cnpj")),
                                            sonumeros(nota.fieldByName("idnotafe").asString())));
    QFile f(arquivo);
    if (!QFile::exists(arquivo) || !f.open(QIODevice::ReadOnly)) {
        erro(QStringLiteral("O arquivo da NFC-e não foi encontrado"));
        return;
    }
    const QByteArray xml = f.readAll();
    arquivoxml = arquivo; // the note this form works on now
    TfJustificativa j(this);
    if (mostramodal(j) != QDialog::Accepted) return;
    const QString justificativa = tiraacentos(j.texto->text()).trimmed();
    if (justificativa.size() < 15) {
        aviso(QStringLiteral("Justificativa deve conter no minimo 15 caracteres"));
        return;
    }
    if (!confirma(QStringLiteral("Confirma O Cancelamento desta Nfc-e  ?"))) return;
    // The event, signed with the store's certificate like the note
    const QString chave = sonumeros(nota.fieldByName("idnotafe").asString()).isEmpty()
                              ? nfe::textoxml(xml, "chNFe")
                              : sonumeros(nota.fieldByName("idnotafe").asString());
    QString protocolo = nfe::textoxml(nfe::elementoxml(xml, "infProt"), "nProt");
    if (protocolo.isEmpty()) protocolo = nota.fieldByName("nprotocolo").asString().trimmed();
    const int tpAmb = nfe::textoxml(nfe::elementoxml(xml, "ide"), "tpAmb").toInt();
    const QString cnpj = nfe::textoxml(nfe::elementoxml(xml, "emit"), "CNPJ");
    QByteArray evento;
    nfe::RetornoSefaz ret;
    bool enviou = false;
    try {
        if (e().ACBrNFe1.configuracao.arquivos.arquivoServicos.isEmpty()) e().lerconfiguracao();
        evento = nfe::assinaelemento(nfe::escreveeventocancelamento(chave, tpAmb == 1 ? 1 : 2, cnpj,
                                                                    protocolo, justificativa,
                                                                    QDateTime::currentDateTime()),
                                     "infEvento", e().ACBrNFe1.certificado())
                     .xml;
        ACBrNFe1StatusChange(5);
        ret = chamasefaz(QStringLiteral("Enviando cancelamento de NFe"),
                         QStringLiteral("NFeRecepcaoEvento4"),
                         [evento](nfe::ClienteSefaz &c) { return c.enviaevento(evento); });
        enviou = true;
    } catch (const std::exception &x) {
        erro("Erro ao enviar cancelamento: " + textoerro(x));
    }
    ACBrNFe1StatusChange(0);
    // A failed send leaves no answer to read
    QString motivo;
    if (enviou) {
        MemoResp->setPlainText(QString::fromUtf8(ret.xml));
        mostraxmlnavegador(ret.xml);
        obtermensagem(MemoResp, motivo);
        UpdateStatus(motivo, true, false);
    }
    if (!enviou || !nfcancelada) {
        if (enviou) aviso("Erro ao cancelar NFC-e: " + motivo);
        return;
    }
    // A note the authority counts cancelled already (the same event again, its answer lost to
    // an earlier try; a note cancelled before) comes back without the event's protocol: the
    // event it registered is asked for, and without it nothing is recorded
    QByteArray retornoevento = ret.protocolo.xml;
    if (ret.protocolo.nProt.isEmpty()) {
        QString porque;
        try {
            const nfe::RetornoSefaz situacaonota = consultasefaz(chave);
            const QByteArray proc = nfe::eventocancelamentoregistrado(situacaonota.xml, chave);
            evento = nfe::elementoxml(proc, "evento");
            retornoevento = nfe::elementoxml(proc, "retEvento");
            if (proc.isEmpty())
                porque = "a consulta não trouxe o evento de cancelamento (" +
                         N(situacaonota.cStat) + " - " + situacaonota.xMotivo + ")";
        } catch (const std::exception &x) {
            porque = textoerro(x);
        }
        if (!porque.isEmpty()) {
            const QString texto = "A SEFAZ já tem o cancelamento desta NFC-e, mas não foi possível "
                                  "obter o seu protocolo: " +
                                  porque + ". Tente cancelar novamente.";
            gravalog(texto + " nr.venda: " + N(numven));
            erro(texto);
            return;
        }
    }
    const QString protocoloevento = nfe::textoxml(retornoevento, "nProt");
    const QString nomeevento = "c:\\duvela\\nfe\\eventos\\110111" + chave + "01-procEventoNFe.xml";
    // The note is cancelled at the authority whatever the disk says: an event the disk does
    // not take waits whole in the database (printed from there) until it does, and the
    // operator knows at once.
    bool gravouevento = true;
    {
        bool guardado = false;
        const ResultadoArquivo r = gravaouguardaarquivofiscal(
            nomeevento, numven, nfe::montaprocevento(evento, retornoevento), guardado);
        gravouevento = r.ok;
        if (!gravouevento)
            erro("O cancelamento foi registrado pela SEFAZ (protocolo " +
                 nfe::textoxml(retornoevento, "nProt") +
                 "), mas o arquivo do evento não pôde ser gravado: " + r.erro + "\r" +
                 (guardado ? QStringLiteral("O evento ficou guardado no banco de dados e será "
                                            "gravado assim que houver espaço (na próxima "
                                            "emissão, ao entrar no caixa ou na função 08). ")
                           : "Nem o banco de dados o guardou (" + ultimafalhagravacao() +
                                 "): comunique o responsável. ") +
                 (r.discocheio ? QStringLiteral("Libere espaço no disco.")
                               : QStringLiteral("Corrija a pasta dos eventos.")));
    }
    // a note kept in the bucket has its event there too; the local name stays unless the
    // copy was confirmed
    const QString referenciaevento =
        caminhonfe.toUpper() == QLatin1String("S3") && gravouevento &&
                copianobucket(caminho(nomeevento), "110111" + chave + "01")
            ? QStringLiteral("S3")
            : nomeevento;
    UpdateStatus(QStringLiteral("NFC-e Cancelada com sucesso"), false, false);
    const QString atribuicoes = "situacao=" + quoted(QStringLiteral("CANCELADA")) +
                                ",nprotocolocancelamento=" + quoted(protocoloevento) +
                                ",situacaonfe=" + quoted(QStringLiteral("NFe Cancelada")) + "," +
                                "caminhonfecancelamento=" + quoted(referenciaevento);
    // The note is cancelled at the authority; the till's record of it, the sale's mark (out of
    // the closing, its stock back on a till without a back office), its audit line and the
    // back office's commands go together. A stop before the commit leaves the note to cancel
    // again, whose event the authority then knows as a duplicate, and the commands, queued
    // already, are not queued twice.
    const int numeroservidor = nota.fieldByName("numeroservidor").asInteger();
    std::vector<ComandoServidor> comandos;
    if (numeroservidor > 0)
        comandos.push_back(
            {"nota " + N(numeroservidor),
             "update fec_nota set " + atribuicoes + " where numeroservidor=" + N(numeroservidor)});
    comandos.push_back(
        {QStringLiteral("venda"),
         comandocancelamentovenda(N(numven), serial, nota.fieldByName("data").asDate())});
    const QString auditoria =
        instrucaoauditoria("CANCELOU O NFC-e: " + nota.fieldByName("nronotafe").asString() +
                           " nr.venda: " + N(numven) +
                           "  valor: " + nota.fieldByName("totalpagar").asMoney().toString() +
                           " autorizado por: " + limpaaspas(esquerda(geral->autorizadopor, 15)));
    const QString naogravou = gravaecomandaservidorlido(
        chavecancelamentovenda(N(numven), nota.fieldByName("data").asDate(),
                               nota.fieldByName("totalpagar").asMoney()),
        [&](TransacaoGravacao &t) {
            t.exige("update fec_nota set " + atribuicoes + " where numero=" + N(numven));
            (void)marcavendacancelada(t, numven);
            t.exige(auditoria);
        },
        comandos);
    if (!naogravou.isEmpty()) {
        const QString falha = "1) Erro ao gravar o cancelamento da NFC-e: " + naogravou;
        gravalog(falha + " nr.venda: " + N(numven));
        erro(falha);
        return;
    }
    cancelou = true;
    exportaauditoria(auditoria);
    // the note is cancelled once: "1" has nothing more to do here
    bgerar->setEnabled(false);
    bimprime1->setEnabled(true);
    bimprime1Click();
}

void Tfgeranfce::obtermensagem(QPlainTextEdit *memo, QString &resultado)
{
    // decided by the event's own cStat, not by the batch's
    const QByteArray texto = memo->toPlainText().toUtf8();
    const QByteArray retevento = nfe::elementoxml(texto, "retEvento");
    const QByteArray fonte = retevento.isEmpty() ? texto : retevento;
    const int cStat = nfe::textoxml(fonte, "cStat").toInt();
    const QString motivo = nfe::textoxml(fonte, "xMotivo");
    resultado = motivo;
    rejeitada = false;
    nfcancelada = false;
    nfduplicidade = false;
    loteprocessado = nfe::textoxml(texto, "cStat") == QLatin1String("128");
    switch (cStat) {
    case 135: // registered and linked to the note
    case 136: // registered, not linked
    case 155: // cancelled out of time
        nfcancelada = true;
        break;
    case 573: // the same event again: the note is cancelled
        nfcancelada = true;
        resultado = QStringLiteral("duplicidade do evento");
        mstatus->appendPlainText(resultado);
        break;
    case 218: // already cancelled
        nfcancelada = true;
        break;
    default:
        rejeitada = true;
        MemoResp->appendPlainText("Alertas: " + motivo);
    }
}

void Tfgeranfce::mostraxmlnavegador(const QByteArray &xml)
{
    // A copy for a look at it, made again at every answer: its failure changes nothing, the
    // answer is on the form's page all the same.
    OpcoesGravacao copia;
    copia.modo = soparaodono;
    copia.sincroniza = false;
    (void)gravaarquivo(caminho(QStringLiteral("c:\\duvela\\temp.xml")), xml, copia);
    // the issuer of the note in hand: the one built here, else the note file last loaded
    QString empresa;
    if (!e().ACBrNFe1.notas.empty()) {
        empresa = e().ACBrNFe1.notas[0].nfe.emitente.xNome;
    } else {
        QFile nota(arquivoxml);
        if (!arquivoxml.isEmpty() && nota.open(QIODevice::ReadOnly))
            empresa = nfe::textoxml(nfe::elementoxml(nota.readAll(), "emit"), "xNome");
    }
    if (!empresa.isEmpty()) MemoResp->appendPlainText("Empresa: " + empresa);
    WBResposta->setPlainText(QString::fromUtf8(xml));
}
