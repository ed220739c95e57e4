#include "extratosat.h"

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <qrencode.h>
#include <zint.h>

namespace extratosat {

namespace {

QByteArray texto(const QString &t)
{
    return t.toLatin1();
}

QString linha(const QString &esquerda, const QString &direita, int colunas)
{
    const int espaco = std::max(1, colunas - int(esquerda.size()) - int(direita.size()));
    return (esquerda + QString(espaco, u' ') + direita).left(colunas);
}

QString cnpjformatado(const QString &c)
{
    if (c.size() != 14) return c;
    return c.mid(0, 2) + '.' + c.mid(2, 3) + '.' + c.mid(5, 3) + '/' + c.mid(8, 4) + '-' +
           c.mid(12, 2);
}

QString chaveagrupada(const QString &chave)
{
    QString r;
    for (int i = 0; i < chave.size(); i += 4)
        r += chave.mid(i, 4) + (i + 4 < chave.size() ? " " : "");
    return r;
}

// GS v 0: the image as rows of bits, 8 pixels a byte, each module scaled up.
QByteArray raster(const QImage &img, int escala)
{
    const int w = img.width() * escala, h = img.height() * escala;
    const int bytes = (w + 7) / 8;
    QByteArray r("\x1d\x76\x30\x00", 4);
    r += char(bytes & 0xff);
    r += char(bytes >> 8);
    r += char(h & 0xff);
    r += char(h >> 8);
    for (int y = 0; y < h; ++y)
        for (int b = 0; b < bytes; ++b) {
            unsigned char c = 0;
            for (int bit = 0; bit < 8; ++bit) {
                const int x = b * 8 + bit;
                if (x < w && qGray(img.pixel(x / escala, y / escala)) < 128) c |= 0x80 >> bit;
            }
            r += char(c);
        }
    return r;
}

QStringList
linhas(const sat::DocumentoCFe &cfe, Tipo tipo, int colunas, const sat::CancelamentoCFe *canc)
{
    QStringList l;
    const QString traco(colunas, u'-');
    l << cfe.emitNome << "CNPJ " + cnpjformatado(cfe.emitCNPJ) + " IE " + cfe.emitIE << traco;
    const QString numero = tipo == Tipo::Cancelamento && canc ? canc->nCFe : cfe.nCFe;
    l << (tipo == Tipo::Cancelamento
              ? "Extrato No. " + numero + " do CUPOM FISCAL ELETRONICO - SAT CANCELAMENTO"
              : "Extrato No. " + numero + " do CUPOM FISCAL ELETRONICO - SAT");
    l << traco;
    if (!cfe.destDocumento.isEmpty()) l << "CPF/CNPJ do Consumidor: " + cfe.destDocumento;
    if (tipo == Tipo::Completo) {
        l << QStringLiteral("#|COD|DESC|QTD|UN|VL UN R$|VL ITEM R$") << traco;
        int n = 0;
        for (const sat::ItemCFe &i : cfe.itens) {
            const double total = i.qCom.toDouble() * i.vUnCom.toDouble();
            l << QString::number(++n).rightJustified(3, u'0') + " " + i.cProd + " " + i.xProd;
            l << linha("   " + QString::number(i.qCom.toDouble(), 'f', 2).replace(u'.', u',') +
                           " " + i.uCom + " X " + QString(i.vUnCom).replace(u'.', u','),
                       QString::number(total, 'f', 2).replace(u'.', u','), colunas);
        }
        l << traco;
    }
    l << linha(QStringLiteral("TOTAL R$"), QString(cfe.vCFe).replace(u'.', u','), colunas);
    if (tipo != Tipo::Cancelamento)
        for (const sat::PagamentoCFe &p : cfe.pagamentos)
            l << linha("Meio de pagamento " + p.cMP, QString(p.vMP).replace(u'.', u','), colunas);
    if (!cfe.infCpl.isEmpty() && tipo != Tipo::Cancelamento)
        for (const QString &t : cfe.infCpl.split(u'\r'))
            l << t;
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

QImage qrcode(const QString &t)
{
    QRcode *q = QRcode_encodeString8bit(t.toUtf8().constData(), 0, QR_ECLEVEL_L);
    if (!q) return {};
    const int margem = 4, lado = q->width + 2 * margem;
    QImage img(lado, lado, QImage::Format_RGB32);
    img.fill(Qt::white);
    for (int y = 0; y < q->width; ++y)
        for (int x = 0; x < q->width; ++x)
            if (q->data[y * q->width + x] & 1) img.setPixel(x + margem, y + margem, qRgb(0, 0, 0));
    QRcode_free(q);
    return img;
}

QImage codigobarras(const QString &chave)
{
    zint_symbol *s = ZBarcode_Create();
    if (!s) return {};
    s->symbology = BARCODE_CODE128;
    s->show_hrt = 0;
    s->height = 20;
    const QByteArray dados = chave.toLatin1();
    QImage img;
    if (ZBarcode_Encode_and_Buffer(s, reinterpret_cast<const unsigned char *>(dados.constData()),
                                   int(dados.size()), 0) < ZINT_ERROR) {
        img = QImage(s->bitmap_width, s->bitmap_height, QImage::Format_RGB32);
        for (int y = 0; y < s->bitmap_height; ++y)
            for (int x = 0; x < s->bitmap_width; ++x) {
                const unsigned char *p = s->bitmap + 3 * (y * s->bitmap_width + x);
                img.setPixel(x, y, qRgb(p[0], p[1], p[2]));
            }
    }
    ZBarcode_Delete(s);
    return img;
}

QByteArray
escpos(const sat::DocumentoCFe &cfe, Tipo tipo, const Opcoes &o, const sat::CancelamentoCFe *canc)
{
    QByteArray r("\x1b@", 2);
    for (const QString &l : linhas(cfe, tipo, o.colunas, canc))
        r += texto(l) + "\r\n";
    // the key as the printer's own CODE-128 (set C: pairs of digits)
    const QString chave = tipo == Tipo::Cancelamento && canc ? canc->Id.mid(3) : cfe.chave();
    QByteArray barras("{C");
    for (int i = 0; i + 1 < chave.size(); i += 2)
        barras += char(chave.mid(i, 2).toInt());
    r += QByteArray("\x1d\x68\x40\x1d\x77\x02\x1d\x48\x00\x1d\x6b\x49", 12) + char(barras.size()) +
         barras + "\r\n";
    const QString qr = tipo == Tipo::Cancelamento && canc ? textoqrcode(*canc) : textoqrcode(cfe);
    r += QByteArray("\x1b\x61\x01", 3) + raster(qrcode(qr), 4) + QByteArray("\x1b\x61\x00", 3);
    r += "Consulte o QR Code pelo aplicativo \"De olho na nota\"\r\n";
    r += QByteArray(o.linhasentrecupons + 3, '\n') + QByteArray("\x1dV\x01", 3);
    return r;
}

void pagina(const sat::DocumentoCFe &cfe,
            Tipo tipo,
            int largura,
            const QString &pdf,
            const sat::CancelamentoCFe *canc)
{
    const QStringList l = linhas(cfe, tipo, largura == 58 ? 32 : 48, canc);
    QPdfWriter w(pdf);
    w.setResolution(203);
    w.setPageSize(QPageSize(QSizeF(largura, 60 + l.size() * 4 + largura), QPageSize::Millimeter));
    w.setPageMargins(QMarginsF(2, 2, 2, 2), QPageLayout::Millimeter);
    QPainter p(&w);
    QFont f(QStringLiteral("Monospace"));
    f.setStyleHint(QFont::TypeWriter);
    f.setPixelSize(largura == 58 ? 16 : 20);
    p.setFont(f);
    const int alt = p.fontMetrics().height();
    const int larg = w.width();
    int y = alt;
    for (const QString &t : l) {
        p.drawText(0, y, t);
        y += alt;
    }
    const QString chave = tipo == Tipo::Cancelamento && canc ? canc->Id.mid(3) : cfe.chave();
    const QImage barras = codigobarras(chave);
    if (!barras.isNull()) {
        p.drawImage(QRect(0, y, larg, alt * 3), barras);
        y += alt * 4;
    }
    const QImage qr =
        qrcode(tipo == Tipo::Cancelamento && canc ? textoqrcode(*canc) : textoqrcode(cfe));
    const int lado = larg * 2 / 3;
    p.drawImage(QRect((larg - lado) / 2, y, lado, lado), qr);
}

QImage imagemraster(const QByteArray &bytes)
{
    const int i = bytes.indexOf(QByteArray("\x1d\x76\x30\x00", 4));
    if (i < 0) return {};
    const auto u = [&](int k) { return int(static_cast<unsigned char>(bytes[i + k])); };
    const int largbytes = u(4) | u(5) << 8, alt = u(6) | u(7) << 8;
    QImage img(largbytes * 8 + 16, alt + 16, QImage::Format_RGB32);
    img.fill(Qt::white);
    for (int y = 0; y < alt; ++y)
        for (int b = 0; b < largbytes; ++b) {
            const unsigned char c = u(8 + y * largbytes + b);
            for (int bit = 0; bit < 8; ++bit)
                if (c & (0x80 >> bit)) img.setPixel(8 + b * 8 + bit, 8 + y, qRgb(0, 0, 0));
        }
    return img;
}

} // namespace extratosat
