// The NFC-e receipt (imprime) from the stored note, on the receipt printer's commands or on a
// page, and the note's QR text (GerarQrCode).
#include "ugeranfce.h"

#include "arquivosfiscais.h"
#include "core/dispositivos.h"
#include "core/erros.h"
#include "core/logs.h"
#include "core/mensagens.h"
#include "core/parametros.h"
#include "core/paths.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/ugeral.h"
#include "payments/unitintegra.h"
#include "platform/printer/qrcodeimpressora.h"
#include "platform/printer/saidaimpressora.h"
#include "platform/printer/servicoimpressao.h"

#include <QFile>
#include <QFont>
#include <QLocale>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>
#include <map>

namespace {

QString N(qint64 n)
{
    return QString::number(n);
}

QString t(const QByteArray &xml, const char *nome)
{
    return nfe::textoxml(xml, nome).trimmed();
}

QString valor(const QString &decimal)
{
    return Money::fromText(decimal).toString();
}

QString alinha(const QString &esq, const QString &dir, int colunas)
{
    const int espaco = colunas - int(esq.size()) - int(dir.size());
    if (espaco < 1) return esq.left(colunas - int(dir.size()) - 1) + u' ' + dir;
    return esq + QString(espaco, u' ') + dir;
}

QString centro(const QString &texto, int colunas)
{
    const QString x = texto.left(colunas);
    return QString((colunas - int(x.size())) / 2, u' ') + x;
}

// The lines of the receipt of a note (the public DANFE NFC-e layout) and its QR text.
struct Danfe
{
    QStringList linhas;
    QString qrcode;
    QStringList rodape; // after the QR code
};

Danfe montadanfe(const QByteArray &xml, int tipo, int colunas, const QString &site)
{
    Danfe d;
    QStringList &l = d.linhas;
    const QByteArray emitente = nfe::elementoxml(xml, "emit");
    const QByteArray ender = nfe::elementoxml(emitente, "enderEmit");
    const QByteArray ide = nfe::elementoxml(xml, "ide");
    const QString linha(colunas, u'-');
    l << centro(t(emitente, "xNome"), colunas);
    l << centro("CNPJ: " + t(emitente, "CNPJ") + "  IE: " + t(emitente, "IE"), colunas);
    l << (t(ender, "xLgr") + ", " + t(ender, "nro") + " " + t(ender, "xBairro")).left(colunas);
    l << (t(ender, "xMun") + " - " + t(ender, "UF")).left(colunas);
    l << linha;
    l << centro(QStringLiteral("DANFE NFC-e - Documento Auxiliar"), colunas);
    l << centro(QStringLiteral("da Nota Fiscal de Consumidor Eletrônica"), colunas);
    l << linha;
    const QList<QByteArray> dets = [&] {
        QList<QByteArray> r;
        qsizetype i = 0;
        while ((i = xml.indexOf("<det nItem=", i)) >= 0) {
            const qsizetype f = xml.indexOf("</det>", i);
            r << xml.mid(i, f - i + 6);
            i = f;
        }
        return r;
    }();
    if (tipo == 1) {
        l << QStringLiteral("Código Descrição Qtde UN Vl Unit Vl Total").left(colunas);
        for (const QByteArray &det : dets) {
            const QByteArray prod = nfe::elementoxml(det, "prod");
            l << (t(prod, "cProd") + " " + t(prod, "xProd")).left(colunas);
            l << alinha("  " + Money::fromText(t(prod, "qCom")).format(3, false) + " " +
                            t(prod, "uCom") + " x " + valor(t(prod, "vUnCom")),
                        valor(t(prod, "vProd")), colunas);
        }
        l << linha;
    }
    const QByteArray tot = nfe::elementoxml(xml, "ICMSTot");
    l << alinha(QStringLiteral("Qtde. total de itens"), N(dets.size()), colunas);
    l << alinha(QStringLiteral("Valor total R$"), valor(t(tot, "vProd")), colunas);
    if (Money::fromText(t(tot, "vDesc")) > Money())
        l << alinha(QStringLiteral("Desconto R$"), valor(t(tot, "vDesc")), colunas);
    l << alinha(QStringLiteral("Valor a Pagar R$"), valor(t(tot, "vNF")), colunas);
    l << alinha(QStringLiteral("FORMA PAGAMENTO"), QStringLiteral("VALOR PAGO R$"), colunas);
    const QByteArray pag = nfe::elementoxml(xml, "pag");
    qsizetype i = 0;
    while ((i = pag.indexOf("<detPag>", i)) >= 0) {
        const QByteArray dp = pag.mid(i, pag.indexOf("</detPag>", i) - i);
        static const std::map<QString, QString> formas = {{"01", "Dinheiro"},
                                                          {"02", "Cheque"},
                                                          {"03", "Cartão de Crédito"},
                                                          {"04", "Cartão de Débito"},
                                                          {"05", "Crédito Loja"},
                                                          {"17", "PIX"},
                                                          {"99", "Outros"}};
        const auto f = formas.find(t(dp, "tPag"));
        l << alinha(f == formas.end() ? t(dp, "tPag") : f->second, valor(t(dp, "vPag")), colunas);
        ++i;
    }
    if (!t(pag, "vTroco").isEmpty())
        l << alinha(QStringLiteral("Troco R$"), valor(t(pag, "vTroco")), colunas);
    l << linha;
    const QString chave =
        nfe::textoxml(xml, "chNFe").isEmpty()
            ? QString::fromUtf8(xml).section(QStringLiteral("Id=\"NFe"), 1).left(44)
            : t(xml, "chNFe");
    l << centro(QStringLiteral("Consulte pela Chave de Acesso em"), colunas);
    l << centro(t(xml, "urlChave"), colunas);
    QString agrupada;
    for (int k = 0; k < chave.size(); k += 4)
        agrupada += chave.mid(k, 4) + u' ';
    l << centro(agrupada.trimmed(), colunas);
    l << linha;
    const QByteArray dest = nfe::elementoxml(xml, "dest");
    if (dest.isEmpty())
        l << centro(QStringLiteral("CONSUMIDOR NÃO IDENTIFICADO"), colunas);
    else
        l << centro("CONSUMIDOR " + (t(dest, "CPF").isEmpty() ? "CNPJ: " + t(dest, "CNPJ")
                                                              : "CPF: " + t(dest, "CPF")),
                    colunas);
    const QDateTime emissao = QDateTime::fromString(t(ide, "dhEmi"), Qt::ISODate);
    l << centro("NFC-e nº " + t(ide, "nNF").rightJustified(9, u'0') + " Série " +
                    t(ide, "serie").rightJustified(3, u'0') + " " +
                    emissao.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")),
                colunas);
    if (t(ide, "tpAmb") == QLatin1String("2")) {
        l << centro(QStringLiteral("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO"), colunas);
        l << centro(QStringLiteral("SEM VALOR FISCAL"), colunas);
    }
    if (t(ide, "tpEmis") == QLatin1String("9")) {
        l << centro(QStringLiteral("EMITIDA EM CONTINGÊNCIA"), colunas);
        l << centro(QStringLiteral("Pendente de autorização"), colunas);
    } else {
        const QByteArray prot = nfe::elementoxml(xml, "infProt");
        if (!prot.isEmpty()) {
            l << centro("Protocolo de autorização: " + t(prot, "nProt"), colunas);
            l << centro("Data de autorização: " +
                            QDateTime::fromString(t(prot, "dhRecbto"), Qt::ISODate)
                                .toLocalTime()
                                .toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")),
                        colunas);
        }
    }
    d.qrcode = nfe::textoxml(xml, "qrCode").trimmed();
    if (!t(xml, "infCpl").isEmpty()) d.rodape << t(xml, "infCpl").left(colunas * 4);
    if (!site.isEmpty()) d.rodape << centro(site, colunas);
    return d;
}

// The cancellation event of a note as a receipt.
Danfe montaevento(const QByteArray &nota, const QByteArray &evento, int colunas)
{
    Danfe d;
    QStringList &l = d.linhas;
    const QString linha(colunas, u'-');
    const QByteArray emitente = nfe::elementoxml(nota, "emit");
    l << centro(t(emitente, "xNome"), colunas);
    l << centro("CNPJ: " + t(emitente, "CNPJ"), colunas);
    l << linha;
    l << centro(QStringLiteral("CANCELAMENTO DE NFC-e"), colunas);
    l << centro(QStringLiteral("Evento 110111 - Cancelamento"), colunas);
    l << linha;
    const QString chave = t(evento, "chNFe");
    QString agrupada;
    for (int k = 0; k < chave.size(); k += 4)
        agrupada += chave.mid(k, 4) + u' ';
    l << centro(QStringLiteral("Chave de Acesso"), colunas);
    l << centro(agrupada.trimmed(), colunas);
    const QByteArray ide = nfe::elementoxml(nota, "ide");
    l << centro("NFC-e nº " + t(ide, "nNF").rightJustified(9, u'0') + " Série " +
                    t(ide, "serie").rightJustified(3, u'0'),
                colunas);
    l << centro("Protocolo de autorização: " + t(nfe::elementoxml(nota, "infProt"), "nProt"),
                colunas);
    const QByteArray ret = nfe::elementoxml(evento, "retEvento");
    l << centro("Protocolo do evento: " + t(ret, "nProt"), colunas);
    l << centro("Registrado em: " + QDateTime::fromString(t(ret, "dhRegEvento"), Qt::ISODate)
                                        .toLocalTime()
                                        .toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")),
                colunas);
    l << linha;
    const QString just = "Justificativa: " + t(evento, "xJust");
    for (int k = 0; k < just.size(); k += colunas)
        l << just.mid(k, colunas);
    return d;
}

// A stored reference ("c:\..." file name, "S3" or "BANCO") as a local file, fetched when kept
// elsewhere; empty when it cannot be had.
QString
arquivodareferencia(const QString &referencia, const Dataset &nota, const QString &identificador)
{
    const QString r = referencia.trimmed();
    const QString local = caminho(r);
    if (!r.isEmpty() && r.toUpper() != QLatin1String("S3") &&
        r.toUpper() != QLatin1String("BANCO") && QFile::exists(local))
        return local;
    if (dadoloja(QStringLiteral("nfepastaremota")).trimmed().toUpper() == QLatin1String("BANCO") ||
        r.toUpper() == QLatin1String("BANCO")) {
        QString arquivo;
        extrainota(dadoloja(QStringLiteral("cnpj")), nota.fieldByName("nronotafe").asInteger(),
                   nota.fieldByName("idnotafe").asString(), nota.fieldByName("nserie").asString(),
                   arquivo);
        return caminho(arquivo);
    }
    if (dadoloja(QStringLiteral("nfepastaremota")).trimmed().toUpper() == QLatin1String("S3") ||
        r.toUpper() == QLatin1String("S3")) {
        const QString volta = baixaxmldobucket(dadoloja(QStringLiteral("cnpj")), identificador);
        return QFile::exists(caminho(volta)) ? caminho(volta) : QString();
    }
    return local;
}

} // namespace

void Tfgeranfce::imprime(int tipo)
{
    if (transmissornfce) return;
    mensagemteclado(QStringLiteral("Imprimindo cupom"), {});
    try {
        Dataset q(&geral->conexao);
        q.open("Select tipoemissao,situacaonfe,caminhonfe,caminhonfecancelamento,nronotafe,"
               "idnotafe,nserie from fec_nota where numero=" +
               N(numven));
        if (q.isEmpty()) return;
        const QString situacao = q.fieldByName("situacaonfe").asString().trimmed().toUpper();
        const QString tipoemissao = q.fieldByName("tipoemissao").asString().trimmed().toUpper();
        QString arquivo;
        try {
            arquivo = arquivodareferencia(q.fieldByName("caminhonfe").asString(), q,
                                          sonumeros(q.fieldByName("idnotafe").asString()));
        } catch (const std::exception &x) {
            aviso("4) Erro ao imprimir: " + textoerro(x));
            gravalog("Caminho do xml: " + arquivo);
        }
        if (arquivo.isEmpty() || !QFile::exists(arquivo)) {
            aviso(QStringLiteral("Não achei o xml para impressão"));
            return;
        }
        QFile f(arquivo);
        f.open(QIODevice::ReadOnly);
        const QByteArray xml = f.readAll();
        // a cancelled note with its event prints the event
        QByteArray evento;
        const QString refevento = q.fieldByName("caminhonfecancelamento").asString().trimmed();
        const bool cancelada = situacao == QLatin1String("NFE CANCELADA") && !refevento.isEmpty();
        if (cancelada) {
            const QString arquivoevento = arquivodareferencia(
                refevento, q, "110111" + sonumeros(q.fieldByName("idnotafe").asString()) + "01");
            QFile fe(arquivoevento);
            if (arquivoevento.isEmpty() || !fe.open(QIODevice::ReadOnly)) {
                aviso(QStringLiteral("Não achei o xml do evento"));
                return;
            }
            evento = fe.readAll();
        } else if (situacao != QLatin1String("NFE ACEITA") &&
                   tipoemissao != QLatin1String("CONTIGENCIA")) {
            // only an authorised note, or one issued in contingency, is printed
            return;
        }
        const auto monta = [&](int colunas) {
            QString site = dadoloja(QStringLiteral("site")).trimmed().toLower();
            if (site.isEmpty()) site = dadoloja(QStringLiteral("email")).trimmed().toLower();
            return cancelada ? montaevento(xml, evento, colunas)
                             : montadanfe(xml, tipo, colunas, site);
        };
        const QString impressora = param2(QStringLiteral("impressoranfce")).trimmed();
        try {
            if (ligadoparam(QStringLiteral("impressaoxmlnfcesat")) ||
                ligadoparam2(QStringLiteral("impressaoxmlnfcesat"))) {
                // the receipt printer's commands, on its port
                const int colunas = ligadoparam2(QStringLiteral("escpos40colunas")) ? 40 : 48;
                QString modelo = param(QStringLiteral("modeloimpressoranfce")).trimmed().toUpper();
                if (modelo.isEmpty()) {
                    aviso(QStringLiteral("Caro usuário! Você precisa configurar nos parâmetros o "
                                         "modelo correto da impressora, vou assumir DARUMA"));
                    modelo = QStringLiteral("DARUMA");
                }
                const Danfe d = monta(colunas);
                QByteArray b("\x1B\x40", 2);
                b += textoimpressora(d.linhas.join(u'\n') + u'\n');
                if (!d.qrcode.isEmpty() && modelo != QLatin1String("TEXTO")) {
                    b += QByteArray("\x1B\x61\x01", 3); // centred
                    b += rasterqrcode(d.qrcode, 4);
                    b += QByteArray("\x1B\x61\x00", 3);
                } else if (!d.qrcode.isEmpty()) {
                    b += textoimpressora(d.qrcode + u'\n');
                }
                b += textoimpressora(d.rodape.join(u'\n') + "\n\n\n\n");
                b += QByteArray("\x1D\x56\x01", 3); // partial cut
                enviabytes(destinoimpressora(portadispositivo(
                               impressora.isEmpty() ? QStringLiteral("LPT1") : impressora)),
                           b);
            } else {
                // a page: the roll (80 or 58 mm) or A4
                const bool a4 = ligadoparam2(QStringLiteral("PARAM80_2"));
                const bool estreita = ligadoparam2(QStringLiteral("bobinaestreita58mm"));
                const int colunas = a4 ? 80 : estreita ? 32 : 42;
                const Danfe d = monta(colunas);
                QTextDocument doc;
                doc.setDefaultFont(QFont(QStringLiteral("DejaVu Sans Mono"), a4 ? 9 : 7));
                QTextCursor c(&doc);
                c.insertText(d.linhas.join(u'\n') + u'\n');
                if (!d.qrcode.isEmpty()) {
                    const QImage qr = imagemqrcode(d.qrcode, 4);
                    doc.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("qr")), qr);
                    QTextImageFormat img;
                    img.setName(QStringLiteral("qr"));
                    img.setWidth(qr.width());
                    img.setHeight(qr.height());
                    c.insertImage(img);
                }
                c.insertText(u'\n' + d.rodape.join(u'\n'));
                if (!impressora.isEmpty()) selecionaimpressora(impressora);
                PapelRolo papel;
                papel.larguraMm = a4 ? 210 : estreita ? 58 : 80;
                papel.margensMm = QMarginsF(2, 1, 1, 1);
                servicoimpressao().imprime(impressora.isEmpty() ? impressoracorrente() : impressora,
                                           doc, papel);
            }
        } catch (const std::exception &x) {
            aviso("5) Erro ao imprimir: " + textoerro(x));
            gravalog("Caminho do xml: " + arquivo);
        }
    } catch (const std::exception &x) {
        aviso("3) Erro ao imprimir: " + textoerro(x));
    }
}

void Tfgeranfce::GerarQrCode()
{
    QFile f(arquivoxml);
    if (!f.open(QIODevice::ReadOnly)) return;
    const QByteArray xml = f.readAll();
    textoqrcode = nfe::textoxml(xml, "qrCode").trimmed();
    enderecoconsultanfce = nfe::textoxml(xml, "urlChave").trimmed();
}
