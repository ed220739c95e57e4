/*
 * Turns a CF-e into a printed extract by two routes that share one text layout. linhas builds the
 * text for the three kinds of extract; escpos wraps it in printer commands and pagina sets it on a
 * page, each adding the key's bar code and the QR code after it. imprime picks the route from the
 * settings and hands the result to the port or to the page printer. A cancellation needs both the
 * sale's CF-e and the cancellation document: without the latter, the number, key and QR code fall
 * back to those of the sale.
 */
#include "extratosat.h"

#include "core/dispositivos.h"
#include "core/money.h"
#include "meiospagamento.h"
#include "platform/printer/qrcodeimpressora.h"
#include "platform/printer/saidaimpressora.h"
#include "platform/relatorio/cupom.h"

#include <zint.h>

namespace extratosat {

namespace {

// The lines come from the CF-e the device gave back: in the printer's code page, and with no
// control character of theirs reaching it as a command.
QByteArray texto(const QString &t)
{
    return textoimpressora(t);
}

QStringList linha(const QString &esquerda, const QString &direita, int colunas)
{
    return relatorio::linhacomfigura(esquerda, direita, colunas);
}

// A figure of the CF-e as the buyer reads it: the decimal comma and the thousands dots, at
// least `minimo` decimals and as many more as the document holds (0,355 KG; 5,899).
QString figura(const QString &valor, int minimo)
{
    // The number of decimals is worked out on the document's text, which has a decimal point,
    // before Money formats it. With a minimum of 3, "0.3550" loses its trailing zero, leaves "355"
    // and prints 0,355. With a minimum of 2, "5.8990" prints 5,899 and "10.00" leaves nothing
    // after the point, so the minimum applies.
    const QString t = valor.trimmed();
    int casas = minimo;
    if (const qsizetype ponto = t.indexOf(u'.'); ponto >= 0) {
        QString fracao = t.mid(ponto + 1);
        while (fracao.endsWith(u'0'))
            fracao.chop(1);
        // The clamp needs minimo to be at most 4; decimals past the fourth are not printed.
        casas = std::clamp(int(fracao.size()), minimo, 4);
    }
    return Money::fromText(t).format(casas, true);
}

// Decides whether an optional line (discount, surcharge, change) is printed: a zero or negative
// amount leaves it out.
bool positivo(const QString &valor)
{
    return Money::fromText(valor.trimmed()) > Money();
}

// The item's value as the device computed it (vProd): its quantity times its unit price,
// truncated or rounded to the cent as the item's rule says; computed so only when the document
// lacks it.
Money valoritem(const sat::ItemCFe &i)
{
    // The device's own figure wins, so the printed item agrees with the signed document even where
    // a fresh calculation would differ by a cent.
    if (!i.vProd.trimmed().isEmpty()) return Money::fromText(i.vProd.trimmed());
    // For 1.5 x 3.33 the product is 4.995: rule "T" cuts it to 4.99, while another rule passes it
    // through a two-decimal text, which rounds it.
    const Money produto = Money::fromText(i.qCom) * Money::fromText(i.vUnCom);
    return i.indRegra == QLatin1String("T") ? produto.truncated(2)
                                            : Money::fromText(produto.format(2, false));
}

QString cnpjformatado(const QString &c)
{
    // A text that is not 14 characters long is printed as it came, with no punctuation;
    // 11222333000181 becomes 11.222.333/0001-81.
    if (c.size() != 14) return c;
    return c.mid(0, 2) + '.' + c.mid(2, 3) + '.' + c.mid(5, 3) + '/' + c.mid(8, 4) + '-' +
           c.mid(12, 2);
}

QString chaveagrupada(const QString &chave)
{
    QString r;
    // Groups of four separated by a space, with none after the last group: a 44-digit key gives 11
    // groups.
    for (int i = 0; i < chave.size(); i += 4)
        r += chave.mid(i, 4) + (i + 4 < chave.size() ? " " : "");
    return r;
}

QStringList linhas(const sat::DocumentoCFe &cfe,
                   Tipo tipo,
                   int colunas,
                   bool umalinha,
                   const sat::CancelamentoCFe *canc)
{
    QStringList l;
    const QString traco(colunas, u'-');
    l << cfe.emitNome << "CNPJ " + cnpjformatado(cfe.emitCNPJ) + " IE " + cfe.emitIE << traco;
    // A cancellation extract carries the number of the cancellation document, not that of the sale
    // it cancels.
    const QString numero = tipo == Tipo::Cancelamento && canc ? canc->nCFe : cfe.nCFe;
    l << (tipo == Tipo::Cancelamento
              ? "Extrato No. " + numero + " do CUPOM FISCAL ELETRONICO - SAT CANCELAMENTO"
              : "Extrato No. " + numero + " do CUPOM FISCAL ELETRONICO - SAT");
    l << traco;
    if (!cfe.destDocumento.isEmpty()) l << "CPF/CNPJ do Consumidor: " + cfe.destDocumento;
    if (tipo == Tipo::Completo) {
        l << QStringLiteral("#|COD|DESC|QTD|UN|VL UN R$|VL ITEM R$") << traco;
        int n = 0;
        Money bruto, descontos, acrescimos;
        for (const sat::ItemCFe &i : cfe.itens) {
            const QString quantidade = figura(i.qCom, 3);
            const QString unitario = figura(i.vUnCom, 2);
            const QString total = valoritem(i).format(2, true);
            const QString numero = QString::number(++n).rightJustified(3, u'0');
            // At 48 columns the tail " 1,000 X 10,00 10,00" takes 20, leaving 28 for the item
            // number and the description. When the tail leaves no more room than the item number
            // itself needs, the item goes on two lines even if one was asked for.
            const QString fim = " " + quantidade + " X " + unitario + " " + total;
            if (umalinha && colunas - int(fim.size()) > int(numero.size())) {
                // the description gives way to the figures
                l << (numero + " " + i.xProd).left(colunas - int(fim.size())) + fim;
            } else {
                l << numero + " " + i.cProd + " " + i.xProd;
                l << linha("   " + quantidade + " " + i.uCom + " X " + unitario, total, colunas);
            }
            if (positivo(i.vDesc))
                l << linha(QStringLiteral("   desconto sobre item"), "-" + figura(i.vDesc, 2),
                           colunas);
            if (positivo(i.vOutro))
                l << linha(QStringLiteral("   acréscimo sobre item"), "+" + figura(i.vOutro, 2),
                           colunas);
            // Adds the same value the item line printed, so the gross total matches the sum the
            // buyer can make from the paper.
            bruto += valoritem(i);
            descontos += Money::fromText(i.vDesc);
            acrescimos += Money::fromText(i.vOutro);
        }
        l << traco;
        // from the items' values down to the total, each step the document holds
        l << linha(QStringLiteral("Total bruto de itens"), bruto.format(2, true), colunas);
        if (descontos > Money())
            l << linha(QStringLiteral("Total de descontos sobre item"),
                       "-" + descontos.format(2, true), colunas);
        if (acrescimos > Money())
            l << linha(QStringLiteral("Total de acréscimos sobre item"),
                       "+" + acrescimos.format(2, true), colunas);
        if (positivo(cfe.vDescSubtot))
            l << linha(QStringLiteral("Desconto sobre subtotal"), "-" + figura(cfe.vDescSubtot, 2),
                       colunas);
        if (positivo(cfe.vAcresSubtot))
            l << linha(QStringLiteral("Acréscimo sobre subtotal"),
                       "+" + figura(cfe.vAcresSubtot, 2), colunas);
    }
    // The total is the document's own vCFe, not the result of the sums above, and it is printed on
    // all three kinds of extract.
    l << linha(QStringLiteral("TOTAL R$"), figura(cfe.vCFe, 2), colunas);
    if (tipo != Tipo::Cancelamento) {
        for (const sat::PagamentoCFe &p : cfe.pagamentos)
            l << linha(nomemeiopagamento(p.cMP), figura(p.vMP, 2), colunas);
        if (positivo(cfe.vTroco))
            l << linha(QStringLiteral("Troco R$"), figura(cfe.vTroco, 2), colunas);
    }
    // infCpl holds its lines in one text separated by carriage returns; each becomes a line of the
    // extract.
    if (!cfe.infCpl.isEmpty() && tipo != Tipo::Cancelamento)
        for (const QString &t : cfe.infCpl.split(u'\r'))
            l << t;
    // The date and time are cut by position from digits alone: "20240315" and "142530" print as
    // 15/03/2024 - 14:25:30.
    l << traco << "SAT No. " + cfe.nserieSAT
      << cfe.dEmi.mid(6, 2) + "/" + cfe.dEmi.mid(4, 2) + "/" + cfe.dEmi.left(4) + " - " +
             cfe.hEmi.left(2) + ":" + cfe.hEmi.mid(2, 2) + ":" + cfe.hEmi.mid(4, 2)
      << chaveagrupada(cfe.chave());
    if (tipo == Tipo::Cancelamento && canc)
        l << traco << QStringLiteral("DADOS DO CUPOM FISCAL ELETRONICO DE CANCELAMENTO")
          << chaveagrupada(canc->Id.mid(3));
    return l;
}

} // namespace

QString textoqrcode(const sat::DocumentoCFe &cfe)
{
    return sat::textoqrcodecfe(cfe.chave(), cfe.dEmi, cfe.hEmi, cfe.vCFe, cfe.destDocumento,
                               cfe.assinaturaQRCODE);
}

QString textoqrcode(const sat::CancelamentoCFe &canc)
{
    return sat::textoqrcodecfe(canc.Id.mid(3), canc.dEmi, canc.hEmi, canc.vCFe, canc.destDocumento,
                               canc.assinaturaQRCODE);
}

QByteArray
escpos(const sat::DocumentoCFe &cfe, Tipo tipo, const Opcoes &o, const sat::CancelamentoCFe *canc)
{
    // The reset comes first because it also restores the default line spacing, which would undo
    // the setting on the next line.
    QByteArray r("\x1b@", 2);
    // The spacing travels in a single byte, hence the limit of 255.
    if (o.espacolinhas > 0) r += QByteArray("\x1b\x33", 2) + char(std::min(o.espacolinhas, 255));
    for (const QString &l : linhas(cfe, tipo, o.colunas, o.umalinha, canc))
        r += texto(l) + "\r\n";
    // the key as the printer's own CODE-128 (set C: pairs of digits)
    const QString chave = tipo == Tipo::Cancelamento && canc ? canc->Id.mid(3) : cfe.chave();
    // Set C encodes two digits per byte, so "35" becomes the byte 35 and a 44-digit key takes 22
    // bytes. The loop takes whole pairs and leaves out a last odd digit.
    QByteArray barras("{C");
    for (int i = 0; i + 1 < chave.size(); i += 2)
        barras += char(chave.mid(i, 2).toInt());
    // Bar height, module width, no printed digits, then the CODE-128 command. Its length byte
    // counts the "{C" prefix too: 24 for a 44-digit key. The explicit 12 is needed because the
    // commands contain a zero byte, which would otherwise end the text.
    r += QByteArray("\x1d\x68\x40\x1d\x77\x02\x1d\x48\x00\x1d\x6b\x49", 12) + char(barras.size()) +
         barras + "\r\n";
    const QString qr = tipo == Tipo::Cancelamento && canc ? textoqrcode(*canc) : textoqrcode(cfe);
    // Centred for the QR code, then back to the left margin for the text that follows.
    r += QByteArray("\x1b\x61\x01", 3) + rasterqrcode(qr, 4) + QByteArray("\x1b\x61\x00", 3);
    r += "Consulte o QR Code pelo aplicativo \"De olho na nota\"\r\n";
    // The extra three line feeds carry the last text past the cutter before the partial cut.
    r += QByteArray(o.linhasentrecupons + 3, '\n') + QByteArray("\x1dV\x01", 3);
    return r;
}

relatorio::Relatorio
pagina(const sat::DocumentoCFe &cfe, Tipo tipo, const Pagina &p, const sat::CancelamentoCFe *canc)
{
    relatorio::Cupom c;
    c.larguraMm = p.largura;
    c.margensMm = p.margens;
    // Up to 58 mm the roll takes 32 columns, wider ones 48; linhas must get the same number the
    // page is set with.
    c.colunas = p.largura <= 58 ? 32 : 48;
    c.texto(linhas(cfe, tipo, c.colunas, false, canc));
    const bool cancelamento = tipo == Tipo::Cancelamento && canc;
    const QString chave = cancelamento ? canc->Id.mid(3) : cfe.chave();
    const double largura = c.larguradisponivel();
    const QImage barras = relatorio::codigodebarras(chave, BARCODE_CODE128);
    c.imagem(barras, QSizeF(largura, 10));
    // The QR code is a square of 60% of the usable width, at most 35 mm: 54 mm gives 32.4, while
    // 76 mm would give 45.6 and is held at 35.
    const double lado = std::min(35.0, largura * 0.6);
    c.imagem(imagemqrcode(cancelamento ? textoqrcode(*canc) : textoqrcode(cfe), 4),
             QSizeF(lado, lado));
    c.texto(relatorio::quebrapalavras(
        QStringLiteral("Consulte o QR Code pelo aplicativo \"De olho na nota\""), c.colunas));
    return c.relatorio(cancelamento ? QStringLiteral("Extrato SAT de cancelamento")
                                    : QStringLiteral("Extrato SAT"));
}

QByteArray imprime(const Impressora &i,
                   const sat::DocumentoCFe &cfe,
                   Tipo tipo,
                   const sat::CancelamentoCFe *canc)
{
    if (i.escpos) {
        // The bytes are complete before the port is used, so a failure while building them prints
        // nothing.
        const QByteArray bytes = escpos(cfe, tipo, i.opcoes, canc);
        // a long extract keeps the printer busy longer than the usual limit
        const PrazoDispositivo prazo(i.prazo);
        enviabytes(destinoimpressora(portadispositivo(i.porta)), bytes);
        return bytes;
    }
    relatorio::Relatorio r = pagina(cfe, tipo, i.pagina, canc);
    imprimerelatorio(r, i.impressora, i.previa);
    return {};
}

} // namespace extratosat
