#pragma once

#include "platform/relatorio/relatorio.h"
#include "platform/sat/cfe.h"

#include <QByteArray>
#include <QMarginsF>
#include <QString>

// The SAT extracts: the full, the summary and the cancellation one, as ESC/POS bytes for the
// receipt printer (the QR code as a raster image, the key as the printer's CODE-128) or as a
// page for a printer of the system (a roll of 58 or 80 mm), each with the CF-e's QR code and
// the key's bar code.
namespace extratosat {

enum class Tipo { Completo, Resumido, Cancelamento };

struct Opcoes
{
    int colunas = 48;
    bool umalinha = false; // one line per item
    int linhasentrecupons = 0;
    int espacolinhas = 0; // dots between lines; 0: the printer's own
};

// The page: the roll's width and margins (mm).
struct Pagina
{
    int largura = 80;
    QMarginsF margens = QMarginsF(2, 2, 2, 4);
};

// Where and how an extract prints, as the set-up form's settings say.
struct Impressora
{
    bool escpos = true; // the receipt printer's commands; else the page
    Opcoes opcoes;
    QString porta; // the receipt printer's port, as the port table names it
    int prazo = 0; // the device's time-out for this print (ms); 0: the usual one
    Pagina pagina;
    bool previa = false;
    QString impressora; // the page's printer; empty: the current one
};

// The QR text of the CF-e (or of the cancellation).
QString textoqrcode(const sat::DocumentoCFe &cfe);
QString textoqrcode(const sat::CancelamentoCFe &canc);

QByteArray escpos(const sat::DocumentoCFe &cfe,
                  Tipo tipo,
                  const Opcoes &opcoes,
                  const sat::CancelamentoCFe *canc = nullptr);

relatorio::Relatorio pagina(const sat::DocumentoCFe &cfe,
                            Tipo tipo,
                            const Pagina &pagina,
                            const sat::CancelamentoCFe *canc = nullptr);

// The extract printed: the commands written to the receipt printer's port (and given back), or
// the page printed on its printer or shown in the preview window (nothing given back). Raises
// ErroDispositivo when the printer cannot take it.
QByteArray imprime(const Impressora &impressora,
                   const sat::DocumentoCFe &cfe,
                   Tipo tipo,
                   const sat::CancelamentoCFe *canc = nullptr);

} // namespace extratosat
