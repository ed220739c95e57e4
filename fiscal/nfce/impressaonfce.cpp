// The NFC-e receipt (imprime) from the stored note, on the receipt printer's commands or on a
// page of a system printer (a roll of 80 or 58 mm, or A4), and the note's QR text
// (GerarQrCode).
#include "ugeranfce.h"

#include "arquivosfiscais.h"
#include "arquivospendentes.h"
#include "core/dispositivos.h"
#include "core/erros.h"
#include "core/formularioinicial.h"
#include "core/gravacao.h"
#include "core/logs.h"
#include "core/mensagens.h"
#include "core/parametros.h"
#include "core/paths.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/ugeral.h"
#include "meiospagamento.h"
#include "payments/unitintegra.h"
#include "platform/printer/qrcodeimpressora.h"
#include "platform/printer/saidaimpressora.h"
#include "platform/relatorio/cupom.h"

#include <QFile>

namespace {

QString t(const QByteArray &xml, const char *nome)
{
    return nfe::textoxml(xml, nome).trimmed();
}

QString valor(const QString &decimal)
{
    return Money::fromText(decimal).toString();
}

QStringList alinha(const QString &esq, const QString &dir, int colunas)
{
    return relatorio::linhacomfigura(esq, dir, colunas);
}

// The text centred, on as many lines as it takes.
QStringList centro(const QString &texto, int colunas)
{
    QStringList r;
    for (const QString &x : relatorio::quebrapalavras(texto, colunas))
        r << QString((colunas - int(x.size())) / 2, u' ') + x;
    return r;
}

// An address centred on as many lines as it takes, broken only after a "/" or a ".": the
// buyer types it as it stands, and no part of a name is split between two lines.
QStringList centroendereco(const QString &endereco, int colunas)
{
    QStringList partes;
    QString parte;
    for (const QChar c : endereco) {
        parte += c;
        if (c == u'/' || c == u'.') {
            partes << parte;
            parte.clear();
        }
    }
    if (!parte.isEmpty()) partes << parte;
    QStringList linhas;
    QString linha;
    for (const QString &p : partes) {
        if (!linha.isEmpty() && linha.size() + p.size() > colunas) {
            linhas << linha;
            linha.clear();
        }
        linha += p;
        // a single part wider than the roll has nowhere else to break
        while (linha.size() > colunas) {
            linhas << linha.left(colunas);
            linha = linha.mid(colunas);
        }
    }
    if (!linha.isEmpty()) linhas << linha;
    QStringList r;
    for (const QString &l : linhas)
        r << QString((colunas - int(l.size())) / 2, u' ') + l;
    return r;
}

QString datahora(const QString &iso)
{
    return QDateTime::fromString(iso, Qt::ISODate)
        .toLocalTime()
        .toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

// What the user's settings ask of the receipt, read at every print.
struct Leiaute
{
    int colunas = 42;
    bool itens = true;         // the complete receipt (1); the summary (2) has no items
    int casasquantidade = 3;   // ndecquantidade
    int casaspreco = 2;        // ndecvalorvenda
    bool duaslinhas = false;   // nfcedescricao2linhas: the description on up to two lines
    bool descontoitem = false; // PARAM203: each item's discount and surcharge
    bool cancelada = false;    // the cancelled mark (pages)
    QString site;
};

// The receipt of a note in the public DANFE NFC-e layout: what goes above the QR code, the
// identification lines printed next to it (beside it on a page that asks so), and what follows.
struct Danfe
{
    QStringList linhas;
    QStringList identificacao;
    QString qrcode;
    QStringList rodape;
};

QStringList itens(const QByteArray &xml, const Leiaute &l)
{
    QStringList r;
    r << QStringLiteral("Código Descrição Qtde UN Vl Unit Vl Total").left(l.colunas);
    qsizetype i = 0;
    while ((i = xml.indexOf("<det nItem=", i)) >= 0) {
        const qsizetype f = xml.indexOf("</det>", i);
        const QByteArray prod = nfe::elementoxml(xml.mid(i, f - i + 6), "prod");
        i = f;
        const QString descricao = t(prod, "cProd") + " " + t(prod, "xProd");
        if (l.duaslinhas && descricao.size() > l.colunas) {
            // the second line starts at a word when one ends within the first
            qsizetype quebra = descricao.lastIndexOf(u' ', l.colunas);
            if (quebra <= 0) quebra = l.colunas;
            r << descricao.left(quebra).trimmed();
            r << descricao.mid(quebra).trimmed().left(l.colunas);
        } else {
            r << descricao.left(l.colunas);
        }
        const int cq = std::clamp(l.casasquantidade, 0, 4), cp = std::clamp(l.casaspreco, 0, 4);
        r << alinha("  " + Money::fromText(t(prod, "qCom")).format(cq, false) + " " +
                        t(prod, "uCom") + " x " + Money::fromText(t(prod, "vUnCom")).format(cp),
                    valor(t(prod, "vProd")), l.colunas);
        if (l.descontoitem) {
            if (Money::fromText(t(prod, "vDesc")) > Money())
                r << alinha(QStringLiteral("  Desconto"), "-" + valor(t(prod, "vDesc")), l.colunas);
            if (Money::fromText(t(prod, "vOutro")) > Money())
                r << alinha(QStringLiteral("  Acréscimo"), "+" + valor(t(prod, "vOutro")),
                            l.colunas);
        }
    }
    return r;
}

Danfe montadanfe(const QByteArray &xml, const Leiaute &l)
{
    const int colunas = l.colunas;
    Danfe d;
    QStringList &r = d.linhas;
    const QByteArray emitente = nfe::elementoxml(xml, "emit");
    const QByteArray ender = nfe::elementoxml(emitente, "enderEmit");
    const QByteArray ide = nfe::elementoxml(xml, "ide");
    const QString linha(colunas, u'-');
    r << centro(t(emitente, "xNome"), colunas);
    r << centro("CNPJ: " + t(emitente, "CNPJ") + "  IE: " + t(emitente, "IE"), colunas);
    r << (t(ender, "xLgr") + ", " + t(ender, "nro") + " " + t(ender, "xBairro")).left(colunas);
    r << (t(ender, "xMun") + " - " + t(ender, "UF")).left(colunas);
    r << linha;
    r << centro(QStringLiteral("DANFE NFC-e - Documento Auxiliar"), colunas);
    r << centro(QStringLiteral("da Nota Fiscal de Consumidor Eletrônica"), colunas);
    if (l.cancelada) r << centro(QStringLiteral("*** NFC-e CANCELADA ***"), colunas);
    r << linha;
    if (l.itens) r << itens(xml, l) << linha;
    const QByteArray tot = nfe::elementoxml(xml, "ICMSTot");
    r << alinha(QStringLiteral("Qtde. total de itens"), N(xml.count("<det nItem=")), colunas);
    r << alinha(QStringLiteral("Valor total R$"), valor(t(tot, "vProd")), colunas);
    if (Money::fromText(t(tot, "vDesc")) > Money())
        r << alinha(QStringLiteral("Desconto R$"), valor(t(tot, "vDesc")), colunas);
    if (Money::fromText(t(tot, "vOutro")) > Money())
        r << alinha(QStringLiteral("Acréscimo R$"), valor(t(tot, "vOutro")), colunas);
    r << alinha(QStringLiteral("Valor a Pagar R$"), valor(t(tot, "vNF")), colunas);
    r << alinha(QStringLiteral("FORMA PAGAMENTO"), QStringLiteral("VALOR PAGO R$"), colunas);
    const QByteArray pag = nfe::elementoxml(xml, "pag");
    qsizetype i = 0;
    while ((i = pag.indexOf("<detPag>", i)) >= 0) {
        const QByteArray dp = pag.mid(i, pag.indexOf("</detPag>", i) - i);
        r << alinha(nomemeiopagamento(t(dp, "tPag")), valor(t(dp, "vPag")), colunas);
        ++i;
    }
    if (!t(pag, "vTroco").isEmpty())
        r << alinha(QStringLiteral("Troco R$"), valor(t(pag, "vTroco")), colunas);
    r << linha;
    const QString chave =
        nfe::textoxml(xml, "chNFe").isEmpty()
            ? QString::fromUtf8(xml).section(QStringLiteral("Id=\"NFe"), 1).left(44)
            : t(xml, "chNFe");
    r << centro(QStringLiteral("Consulte pela Chave de Acesso em"), colunas);
    r << centroendereco(t(xml, "urlChave"), colunas);
    QString agrupada;
    for (int k = 0; k < chave.size(); k += 4)
        agrupada += chave.mid(k, 4) + u' ';
    r << centro(agrupada.trimmed(), colunas);
    r << linha;
    QStringList &id = d.identificacao;
    const QByteArray dest = nfe::elementoxml(xml, "dest");
    if (dest.isEmpty())
        id << centro(QStringLiteral("CONSUMIDOR NÃO IDENTIFICADO"), colunas);
    else
        id << centro("CONSUMIDOR " + (t(dest, "CPF").isEmpty() ? "CNPJ: " + t(dest, "CNPJ")
                                                               : "CPF: " + t(dest, "CPF")),
                     colunas);
    id << centro("NFC-e nº " + t(ide, "nNF").rightJustified(9, u'0') + " Série " +
                     t(ide, "serie").rightJustified(3, u'0') + " " + datahora(t(ide, "dhEmi")),
                 colunas);
    if (t(ide, "tpAmb") == QLatin1String("2")) {
        id << centro(QStringLiteral("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO"), colunas);
        id << centro(QStringLiteral("SEM VALOR FISCAL"), colunas);
    }
    // A note issued in contingency says so for good; once the authority authorised it, its
    // stored file holds the protocol, printed as any authorised note's.
    const QByteArray prot = nfe::elementoxml(xml, "infProt");
    if (t(ide, "tpEmis") == QLatin1String("9"))
        id << centro(QStringLiteral("EMITIDA EM CONTINGÊNCIA"), colunas);
    if (!prot.isEmpty()) {
        id << centro("Protocolo de autorização: " + t(prot, "nProt"), colunas);
        id << centro("Data de autorização: " + datahora(t(prot, "dhRecbto")), colunas);
    } else if (t(ide, "tpEmis") == QLatin1String("9")) {
        id << centro(QStringLiteral("Pendente de autorização"), colunas);
    }
    d.qrcode = nfe::textoxml(xml, "qrCode").trimmed();
    // the note keeps its line breaks as "|"
    for (const QString &linha : t(xml, "infCpl").split(u'|', Qt::SkipEmptyParts))
        d.rodape << relatorio::quebrapalavras(linha.trimmed(), colunas);
    if (!l.site.isEmpty()) d.rodape << centro(l.site, colunas);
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
    l << centro("Registrado em: " + datahora(t(ret, "dhRegEvento")), colunas);
    l << linha;
    l << relatorio::quebrapalavras("Justificativa: " + t(evento, "xJust"), colunas);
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
        const QString volta = baixaxmlesperando(dadoloja(QStringLiteral("cnpj")), identificador);
        return QFile::exists(caminho(volta)) ? caminho(volta) : QString();
    }
    return local;
}

QByteArray le(const QString &arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("não foi possível ler " + arquivo.toStdString());
    return f.readAll();
}

// The receipt's sizes on a page. The designs count in dots of 96 to the inch.
double mm(double pontos)
{
    return pontos * 25.4 / 96;
}

// How a receipt goes on a page: a roll (80 mm, or the narrow 58 mm layout) or A4.
struct Pagina
{
    bool a4 = false;
    bool estreita = false;
    bool aolado = false; // the QR code beside the identification
    bool previa = false;
    QMarginsF margens;  // mm
    double largura = 0; // mm
    QSizeF logo;        // the logo's area, mm
};

// The receipt as a page; the logo file on top when there is one.
relatorio::Relatorio
paginadanfe(const Danfe &d, const Pagina &p, const QString &logo, const QString &titulo)
{
    relatorio::Cupom c;
    c.margensMm = p.margens;
    c.larguraMm = p.largura;
    c.colunas = p.a4 ? 80 : p.estreita ? 32 : 42;
    if (p.a4) c.folha = QPageSize(QPageSize::A4);
    QImage imagem;
    if (!logo.isEmpty() && imagem.load(logo)) {
        const QSizeF tamanho = QSizeF(imagem.size()).scaled(p.logo, Qt::KeepAspectRatio);
        c.imagem(imagem, tamanho);
    }
    c.texto(d.linhas);
    const double lado = std::min(35.0, c.larguradisponivel() * (p.aolado ? 0.42 : 0.6));
    const QImage qr = d.qrcode.isEmpty() ? QImage() : imagemqrcode(d.qrcode, 4);
    if (p.aolado && !qr.isNull()) {
        QStringList ao;
        for (const QString &l : d.identificacao)
            ao << l.trimmed();
        c.imagemaolado(qr, QSizeF(lado, lado), ao);
    } else {
        c.texto(d.identificacao);
        c.imagem(qr, QSizeF(lado, lado));
    }
    c.texto(d.rodape);
    return c.relatorio(titulo);
}

// The receipt in the printer's commands: ESC/POS for every dialect (TEXTO: the QR code's text
// in place of its picture), margins as feeds and the left margin.
QByteArray comandosdanfe(const Danfe &d, const QString &modelo, const QMarginsF &margens)
{
    const auto pontos = [](double mm) { return int(mm * 8); }; // 203 dpi
    QByteArray b("\x1B\x40", 2);
    const int esquerda = std::clamp(pontos(margens.left()), 0, 255);
    b += QByteArray("\x1D\x4C", 2) + char(esquerda) + char(0);
    if (const int topo = std::clamp(pontos(margens.top()), 0, 255))
        b += QByteArray("\x1B\x4A", 2) + char(topo);
    b += textoimpressora((d.linhas + d.identificacao).join(u'\n') + u'\n');
    if (!d.qrcode.isEmpty() && modelo != QLatin1String("TEXTO")) {
        b += QByteArray("\x1B\x61\x01", 3); // centred
        b += rasterqrcode(d.qrcode, 4);
        b += QByteArray("\x1B\x61\x00", 3);
    } else if (!d.qrcode.isEmpty()) {
        b += textoimpressora(d.qrcode + u'\n');
    }
    b += textoimpressora(d.rodape.join(u'\n') + "\n\n\n\n");
    if (const int fundo = std::clamp(pontos(margens.bottom()), 0, 255))
        b += QByteArray("\x1B\x4A", 2) + char(fundo);
    b += QByteArray("\x1D\x56\x01", 3); // partial cut
    return b;
}

} // namespace

void Tfgeranfce::imprime(int tipo)
{
    if (transmissornfce) return;
    mensagemteclado(QStringLiteral("Imprimindo cupom"), {});
    const QString anterior = impressoraatual();
    const QString impressora = param2(QStringLiteral("impressoranfce")).trimmed();
    // Margins (bottom, top, right, left) and the roll's width, then the decimals
    double margem[4] = {1, 1, 1, 2};
    double largurabobina = 270;
    Leiaute l;
    l.itens = tipo == 1;
    try {
        if (temlinha(geral->clientparam3)) {
            const char *nomes[4] = {"margeminferior", "margemsuperior", "margemdireita",
                                    "margemesquerda"};
            for (int k = 0; k < 4; ++k) {
                const Campo c = geral->clientparam3.fieldByName(QLatin1String(nomes[k]));
                if (!c.isNull() && c.asFloat() != 0) margem[k] = c.asFloat();
            }
            const Campo c = geral->clientparam3.fieldByName(QStringLiteral("largurabobina"));
            if (!c.isNull() && c.asInteger() != 0) largurabobina = c.asInteger();
        }
    } catch (const std::exception &x) {
        aviso("1) Erro ao imprimir: " + textoerro(x));
    }
    try {
        if (temlinha(geral->clientparam2)) {
            const Campo q = geral->clientparam2.fieldByName(QStringLiteral("ndecquantidade"));
            if (!q.isNull() && q.asInteger() != 0) l.casasquantidade = q.asInteger();
            const Campo v = geral->clientparam2.fieldByName(QStringLiteral("ndecvalorvenda"));
            if (!v.isNull()) l.casaspreco = v.asInteger();
        }
    } catch (const std::exception &x) {
        aviso("2) Erro ao imprimir " + textoerro(x));
    }
    const QMarginsF margens(margem[3], margem[1], margem[2], margem[0]);
    l.duaslinhas = ligadoparam2(QStringLiteral("nfcedescricao2linhas"));
    l.descontoitem = ligadoparam2(QStringLiteral("PARAM203"));
    l.site = dadoloja(QStringLiteral("site")).trimmed().toLower();
    if (l.site.isEmpty()) l.site = dadoloja(QStringLiteral("email")).trimmed().toLower();

    // The renderer. The report design (PARAM71) is our own page too: A4 with PARAM80_2,
    // else the roll, previewed only when asked.
    const bool comandos = ligadoparam(QStringLiteral("impressaoxmlnfcesat")) ||
                          ligadoparam2(QStringLiteral("impressaoxmlnfcesat"));
    const bool desenho = ligadoparam2(QStringLiteral("PARAM71"));
    // the roll: 80 mm by the settings, or the narrow 58 mm layout
    Pagina rolo;
    rolo.estreita = ligadoparam2(QStringLiteral("bobinaestreita58mm"));
    rolo.aolado = parametroligado(geral->clientparam3, QStringLiteral("qrcodelateral"));
    if (rolo.estreita) {
        rolo.margens = QMarginsF(2.25, 0, 2, 0);
        rolo.largura = mm(215) + 4.25;
        rolo.logo = QSizeF(mm(110), mm(50));
    } else {
        rolo.margens = margens;
        rolo.largura = mm(largurabobina) + margens.left() + margens.right();
        rolo.logo = QSizeF(mm(200), mm(100));
    }
    Pagina pagina = rolo;
    if (ligadoparam2(QStringLiteral("PARAM80_2"))) {
        pagina = Pagina();
        pagina.a4 = true;
        pagina.margens = QMarginsF(5, 5, 5, 5);
        pagina.largura = 210;
        pagina.logo = QSizeF(mm(200), mm(100));
    }
    // the A4 report always opens as a preview; the others when the caller asks
    pagina.previa = visualizadanfe || (pagina.a4 && !desenho);
    const bool porcomandos = comandos && !desenho;
    int contador = 0;
    QString modelo;
    QString logo;
    if (porcomandos) {
        l.colunas = ligadoparam2(QStringLiteral("escpos40colunas")) ? 40 : 48;
        try {
            Dataset c(&geral->conexao);
            c.open("select coalesce(count(*),0) as contador from prodnota where numero=" +
                   N(numven));
            contador = c.isEmpty() ? 0 : c.field(0).asInteger();
        } catch (const std::exception &) {
        }
        modelo = param(QStringLiteral("modeloimpressoranfce")).trimmed().toUpper();
        if (modelo.isEmpty()) {
            aviso(QStringLiteral("Caro usuário! Você precisa configurar nos parâmetros o modelo "
                                 "correto da impressora, vou assumir DARUMA"));
            modelo = QStringLiteral("DARUMA");
        }
    } else {
        l.colunas = pagina.a4 ? 80 : pagina.estreita ? 32 : 42;
        if (!impressora.isEmpty()) selecionaimpressora(impressora);
        if (fbalcora &&
            !gravabanco("update prodnota set nitem=(select coalesce(max(nitem),0)+1 from prodnota "
                        "where numero=" +
                        N(numven) + ") where numero=" + N(numven) + " and coalesce(nitem,0)=0"))
            gravalog("Itens sem número na NFC-e " + N(numven) + ": " + ultimafalhagravacao());
        QImage foto;
        e().ObtemFoto(QStringLiteral("foto"), foto);
        logo = caminho("c:\\duvela\\logo" + sonumeros(dadoloja(QStringLiteral("cnpj"))) + ".bmp");
        if (!QFile::exists(logo)) logo.clear();
    }
    try {
        Dataset q(&geral->conexao);
        q.open("Select tipoemissao,situacaonfe,caminhonfe,caminhonfecancelamento,nronotafe,"
               "idnotafe,nserie from fec_nota where numero=" +
               N(numven));
        if (q.isEmpty()) return;
        const QString situacao = q.fieldByName("situacaonfe").asString().trimmed().toUpper();
        const QString tipoemissao = q.fieldByName("tipoemissao").asString().trimmed().toUpper();
        const QString refevento = q.fieldByName("caminhonfecancelamento").asString().trimmed();
        l.cancelada = situacao == QLatin1String("NFE CANCELADA");
        if (l.cancelada && !refevento.isEmpty()) {
            // The event, always on the report design's page (the roll), never previewed
            QByteArray nota, evento;
            try {
                // what the disk has not taken yet is printed from the database's copy
                nota = arquivopendente(q.fieldByName("caminhonfe").asString().trimmed());
                if (nota.isEmpty()) {
                    const QString arquivo =
                        arquivodareferencia(q.fieldByName("caminhonfe").asString(), q,
                                            sonumeros(q.fieldByName("idnotafe").asString()));
                    if (arquivo.isEmpty() || !QFile::exists(arquivo)) {
                        aviso(QStringLiteral("Não achei o xml do da nota de origem"));
                        return;
                    }
                    nota = le(arquivo);
                }
            } catch (const std::exception &x) {
                aviso("1) Erro ao imprimir evento: " + textoerro(x));
                return;
            }
            try {
                evento = arquivopendente(refevento);
                const QString arquivoevento =
                    !evento.isEmpty()
                        ? QString()
                        : arquivodareferencia(
                              refevento, q,
                              "110111" + sonumeros(q.fieldByName("idnotafe").asString()) + "01");
                if (evento.isEmpty() &&
                    (arquivoevento.isEmpty() || !QFile::exists(arquivoevento))) {
                    aviso(QStringLiteral("Não achei o xml do evento"));
                    return;
                }
                if (evento.isEmpty()) evento = le(arquivoevento);
                if (!impressora.isEmpty()) selecionaimpressora(impressora);
                relatorio::Relatorio r =
                    paginadanfe(montaevento(nota, evento, rolo.estreita ? 32 : 42), rolo, {},
                                QStringLiteral("Evento NFC-e"));
                imprimerelatorio(r, {}, false);
            } catch (const std::exception &x) {
                aviso("2) Erro ao imprimir evento: " + textoerro(x));
            }
            return;
        }
        // An authorised note the disk has not taken yet is printed from the database's copy,
        // with its protocol
        const QString referencia = q.fieldByName("caminhonfe").asString().trimmed();
        QByteArray xml = arquivopendente(referencia);
        QString arquivo = referencia;
        if (xml.isEmpty()) {
            try {
                arquivo = arquivodareferencia(referencia, q,
                                              sonumeros(q.fieldByName("idnotafe").asString()));
            } catch (const std::exception &x) {
                aviso("4) Erro ao imprimir: " + textoerro(x));
                gravalog("Caminho do xml: " + arquivo);
            }
            if (arquivo.isEmpty() || !QFile::exists(arquivo)) {
                aviso(QStringLiteral("Não achei o xml para impressão"));
                return;
            }
            xml = le(arquivo);
        }
        // only an authorised note, or one issued in contingency, is printed
        if (situacao != QLatin1String("NFE ACEITA") && tipoemissao != QLatin1String("CONTIGENCIA"))
            return;
        try {
            if (porcomandos) {
                l.cancelada = false;
                // a long receipt keeps the printer busy longer than the usual limit
                const PrazoDispositivo prazo(contador > 40 ? 10000 : 0);
                enviabytes(destinoimpressora(portadispositivo(
                               impressora.isEmpty() ? QStringLiteral("LPT1") : impressora)),
                           comandosdanfe(montadanfe(xml, l), modelo, margens));
            } else {
                relatorio::Relatorio r =
                    paginadanfe(montadanfe(xml, l), pagina, logo, QStringLiteral("DANFE NFC-e"));
                imprimerelatorio(r, {}, pagina.previa);
            }
        } catch (const std::exception &x) {
            aviso("5) Erro ao imprimir: " + textoerro(x));
            gravalog("Caminho do xml: " + arquivo);
        }
        if (!impressora.isEmpty() && impressora.compare(anterior, Qt::CaseInsensitive) != 0)
            selecionaimpressora(anterior);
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
