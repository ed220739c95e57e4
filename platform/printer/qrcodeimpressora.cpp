/*
 * Encodes a text as a QR code, draws it as a one-bit picture and packs pictures into the printers'
 * raster command. rasterqrcode chains the two steps. A failed encoding gives a null picture, which
 * the packing turns into empty bytes.
 */
#include "qrcodeimpressora.h"

#include <qrencode.h>

#include <memory>

QImage imagemqrcode(const QString &texto, int modulo)
{
    const QByteArray dados = texto.toUtf8();
    std::unique_ptr<QRcode, void (*)(QRcode *)> qr(
        QRcode_encodeData(int(dados.size()), reinterpret_cast<const unsigned char *>(dados.data()),
                          0, QR_ECLEVEL_M),
        QRcode_free);
    if (!qr || modulo <= 0) return {};
    const int margem = 4;
    // The margin counts on both sides: 21 modules at modulo 4 give (21 + 8) * 4 = 116 dots.
    const int lado = (qr->width + 2 * margem) * modulo;
    QImage img(lado, lado, QImage::Format_Mono);
    img.fill(1); // white
    img.setColor(0, qRgb(0, 0, 0));
    img.setColor(1, qRgb(255, 255, 255));
    for (int y = 0; y < qr->width; ++y)
        for (int x = 0; x < qr->width; ++x) {
            // Only the lowest bit of a module's byte tells dark from light.
            if (!(qr->data[y * qr->width + x] & 1)) continue;
            for (int dy = 0; dy < modulo; ++dy)
                for (int dx = 0; dx < modulo; ++dx)
                    img.setPixel((x + margem) * modulo + dx, (y + margem) * modulo + dy, 0);
        }
    return img;
}

QByteArray rasterimagem(const QImage &imagem)
{
    if (imagem.isNull()) return {};
    const QImage img = imagem.convertToFormat(QImage::Format_Grayscale8);
    // Rounded up to whole bytes: 116 dots take 15.
    const int bytesporlinha = (img.width() + 7) / 8;
    QByteArray r("\x1D\x76\x30\x00", 4);
    // Width in bytes, then height in dots, each low byte first.
    r.append(char(bytesporlinha & 0xFF)).append(char(bytesporlinha >> 8));
    r.append(char(img.height() & 0xFF)).append(char(img.height() >> 8));
    for (int y = 0; y < img.height(); ++y) {
        const uchar *linha = img.constScanLine(y);
        for (int b = 0; b < bytesporlinha; ++b) {
            unsigned char v = 0;
            for (int bit = 0; bit < 8; ++bit) {
                const int x = b * 8 + bit;
                // The leftmost dot takes the highest bit; bits past the width stay 0, which prints
                // white.
                if (x < img.width() && linha[x] < 128) v |= 0x80 >> bit;
            }
            r.append(char(v));
        }
    }
    return r;
}

QByteArray rasterqrcode(const QString &texto, int modulo)
{
    return rasterimagem(imagemqrcode(texto, modulo));
}
