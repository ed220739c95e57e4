#pragma once

#include "platform/sat/cfe.h"

#include <QByteArray>
#include <QImage>
#include <QString>

// The SAT extracts: the full, the summary and the cancellation one, as ESC/POS bytes for the
// receipt printer (the QR code as a raster image drawn here, the key as the printer's CODE-128)
// or as a page painted through Qt (58 mm or 80 mm wide), each with the CF-e's QR code and the
// key's bar code.
namespace extratosat {

enum class Tipo { Completo, Resumido, Cancelamento };

struct Opcoes
{
    int colunas = 48;
    bool umalinha = false; // one line per item
    int linhasentrecupons = 0;
};

// The QR text of the CF-e (or of the cancellation).
QString textoqrcode(const sat::DocumentoCFe &cfe);
QString textoqrcode(const sat::CancelamentoCFe &canc);

// The QR code of a text, one pixel per module, black on white, with a margin of 4 modules.
QImage qrcode(const QString &texto);
// The CODE-128 bar code of the key (libzint).
QImage codigobarras(const QString &chave);

QByteArray escpos(const sat::DocumentoCFe &cfe,
                  Tipo tipo,
                  const Opcoes &opcoes,
                  const sat::CancelamentoCFe *canc = nullptr);

// The extract painted on pages: into a PDF file (the tests, the "PDF" printers) or onto the
// named printer; `largura` 58 or 80 mm.
void pagina(const sat::DocumentoCFe &cfe,
            Tipo tipo,
            int largura,
            const QString &pdf,
            const sat::CancelamentoCFe *canc = nullptr);

// The raster image of an ESC/POS "GS v 0" command back as an image (for the tests).
QImage imagemraster(const QByteArray &bytes);

} // namespace extratosat
