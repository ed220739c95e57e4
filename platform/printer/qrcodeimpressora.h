#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// The QR code of a text (error correction M) from libqrencode's modules: as a picture for
// pages, and as a raster image for the receipt printers' commands (GS v 0), which every
// dialect of the till's printers takes. `modulo` is the side of one module in dots; a quiet
// zone of four modules surrounds the code. An empty picture (no bytes) when the text cannot be
// encoded.
QImage imagemqrcode(const QString &texto, int modulo = 4);
QByteArray rasterqrcode(const QString &texto, int modulo = 4);
// Any one-bit picture as the raster image command (black where the pixel is dark).
QByteArray rasterimagem(const QImage &imagem);
