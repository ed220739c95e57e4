#pragma once

#include "platform/portaserial/portaserial.h"

#include <QString>
#include <QStringList>
#include <functional>

class QLabel;
namespace relatorio {
class Relatorio;
}
class QSerialPort;

// The till's printers and input devices: the printer chosen per report, the receipt
// printer's paper cut, TEF and text receipts, the display of the programmable POS keyboard,
// input blocking while a sale closes, the serial port and pictures from the web. All run on
// the user-interface thread.
//
// Port names keep the Windows form the settings store ("COM1", "LPT1", "USB001"); the
// machine's table "c:\duvela\portas.ini", section PORTAS, says where each one goes:
//   COM1=/dev/ttyUSB0,9600,n,8,1    serial port and its settings
//   LPT1=/dev/usb/lp0               printer device file
//   USB001=lp:TM-T20                raw print queue (lp -o raw)
// A port missing from the table goes to the usual Linux device: COMn to /dev/ttyS(n-1),
// LPTn to /dev/lp(n-1), USB00n to /dev/usb/lp(n-1). Any other name is a file (a Windows
// path of the installation folder, or a local path). Section PDF names printers that write
// PDF files instead of paper (Relatorios=c:\duvela\relatorio.pdf).

// Where a port name goes, as the table text above (a device or file path, "lp:QUEUE", or a
// path with serial settings after a comma).
QString portadispositivo(const QString &porta);
// The device path of a serial port name: the table's settings after a comma are left out,
// since the devices that ask (scale, barcode reader) carry their own.
QString caminhoserial(const QString &porta);

// ---- printers ----

// How the receipt printers' sends are waited for (the printer layer's waiter, set when the
// data module is made): beside the screen, "Aguardando a impressora" and the seconds in the
// shared wait window over the window in front, until a second past the send's own limit; a
// printer that takes its bytes at once shows nothing. The keys typed meanwhile wait for the
// window that takes the focus after. False when the wait gave the send up.
bool esperaimpressora(const QString &texto, int limitems, const std::function<void()> &chamada);

// "SIM" when a printer is configured in RELATORIOS for the report code (it is then
// selected), "NAO" otherwise.
QString impressorarelatorio(int codrel);
void impressorarelatorio(int codrel, QString &resultado);
// Makes the system printer of that name current (letter case and surrounding blanks do not
// count); a name the system does not know changes nothing.
void selecionaimpressora(const QString &nome);
// The current printer's name.
QString impressoraatual();
// The printers pages can go to: the system's and the PDF printers of the port table.
QStringList impressorasdosistema();
// A page report printed on the printer named (the system's or a PDF printer of the port
// table; empty: the current printer), `copias` times, or shown in the preview window instead.
// Raises ErroDispositivo when there is no such printer or it refuses the pages.
void imprimerelatorio(relatorio::Relatorio &relatorio,
                      const QString &impressora,
                      bool previa,
                      int copias = 1);
// The preview window's "Imprimir": one copy on the current printer; a printer that refuses
// the pages is told.
void imprimeprevia(relatorio::Relatorio &relatorio);

// Sends the paper-cut command of the brand to the port or file, when the setting
// acionaguilhotina is "SIM": true when it was written, false (and nothing opened) otherwise.
// A port that cannot be opened raises ErroDispositivo; the callers catch it.
bool cortapapel(const QString &marca, const QString &porta);
// Writes a TEF receipt to the file or port (a file is replaced): 1 written, 2 failed (after
// the warning "Erro na impressão do cupom tef ").
int imprimecupomtef(const QString &texto, const QString &arquivo);
// Prints a text on the receipt report on the named printer (when the system knows it) and
// gives the previous printer back: 1 printed, 2 failed (`falha`, when given, says why).
int imprimetexto(bool cabecalho,
                 const QString &texto,
                 const QString &impressora,
                 QString *falha = nullptr);

// ---- the POS keyboard display ----

// The display's model number of the settings' model name (trimmed, upper case): 1 to 7, 0 for
// a name it does not know.
int modeloteclado(const QString &texto);
// Activates the display of the start-up form by the settings modeloteclado and portateclado.
void ativateclado();
// Two lines of 40 characters on the display, while it is active.
void mensagemteclado(const QString &linha1, const QString &linha2);

// ---- keyboard and mouse ----

// "1" blocks the operator's keyboard and mouse input to the till's windows showing now; any
// other text unblocks. The keys typed meanwhile wait for the next window (or for the unblock:
// entrada.h); clicks are dropped. Events the till sends itself still go through, and a form
// shown while the block stands takes the operator's input. (A desktop-wide lock belongs to the
// desktop; the till's windows are what the operator reaches.)
void bloqueiaentrada(const QString &flag);
// Releases every key the till saw pressed and not released (a key-up goes to the focused
// widget) and drops the keyboard input still queued. The till watches the keys from the first
// call of ativateclado (the login), bloqueiaentrada or soltateclas on.
void soltateclas();

// ---- serial port (one at a time) ----

// Opens the port (its name goes through the port table) with the settings in the Windows
// mode-string form ("baud=9600 parity=N data=8 stop=1" or "9600,n,8,1"); an empty text takes
// the settings of the table. Shows the reason and returns false when it cannot.
bool abreportaserial(const QString &porta, const QString &configuracao);
// The line settings of the drawer's port of PARAM2 as abreportaserial reads them
// ("baud=9600 parity=N data=8 stop=1", with the handshake).
QString parametrosgaveta();
// Closes the port: true when one was open.
bool fechaportaserial();
// The port abreportaserial opened, null when none is open.
QSerialPort *portaserialaberta();

// ---- pictures ----

// Loads the PNG found at the address into the image, fetched beside the screen within 10 s.
// Raises std::runtime_error when the address cannot be read in that time or its content is not
// a PNG picture.
void carregaimagemurl(const QString &url, QLabel &imagem);
