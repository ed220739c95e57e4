#pragma once

#include <QByteArray>
#include <QString>

// The receipt printer maker's library, as the till's screens call it: choose the printer
// model, open its port, send raw commands and send text with a letter type and attributes.
// Here the calls go straight to the printer as ESC/POS bytes through the printer layer
// (saidaimpressora.h). As the maker's library did, one port stays open for the whole
// process: the screens open it again before each job and never close it.
//
// The port is a destination in the form of the machine's port table ("/dev/usb/lp0",
// "/dev/ttyS0,9600,n,8,1", "lp:QUEUE", a file): the callers turn the Windows name of their
// settings into it. A device file or a plain file stays open and gets each job at once; a
// serial port and a raw print queue get each call as soon as it is made (the serial port is
// released after each call, a queue receives each call as a job of its own).
//
// Nothing here raises for a port that is not open: the call answers 0, as the library did.
// A device that refuses bytes raises ErroDispositivo (portaserial.h) and the port is let go,
// so that the next IniciaPorta opens it afresh.

// The model codes the stores' settings name: 0 for the MP-20 TH, MP-2000 and MP-2100 lines,
// 1 for the MP-20 CI and MI, 5 for the MP-4000 TH, 7 for the MP-4200 TH, 8 for the MP-2500 TH
// and any other. Every one of them takes the same ESC/POS commands here; the code is kept.
void ConfiguraModeloImpressora(int modelo);
// Opens the port: 1 when it is open (already open on the same destination counts), 0 when it
// cannot be opened.
int IniciaPorta(const QString &destino);
// Closes the port: 1 when one was open. The till itself never calls it.
int FechaPorta();
// Sends the first `tamanho` bytes of the command as they are: 1 sent, 0 with no port open.
int ComandoTX(const QByteArray &comando, int tamanho);
// Sends the text in the printer's code page with the letter type (1 condensed, 2 normal,
// 3 elite, which the ESC/POS printers print as normal) and the attributes (1 on, 0 off):
// italic (not on ESC/POS printers), underlined, expanded (double width) and emphasized. The
// printer goes back to its normal letter afterwards. 1 sent, 0 with no port open.
int FormataTX(const QString &texto,
              int tipoletra,
              int italico,
              int sublinhado,
              int expandido,
              int enfatizado);

// The model code and the destination of the open port (empty when none is open).
int modeloimpressora();
QString portaimpressora();
