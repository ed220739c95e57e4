#pragma once

#include "core/money.h"

#include <QString>

// The sale screen's receipt printer and cash drawer. The receipt printer is driven through
// its maker's library (bibliotecaimpressora.h) when the setting caminhoredeorcamento names
// one of the printer models below; the drawer hangs either on that printer's drawer port or
// on a serial port of its own (PARAM2.portagaveta). Each opening of the drawer through the
// printer is queued for the back office as a row of gaveta; the till never reads them.
//
// Nothing here touches a widget: the sale screen hands over the amounts of the open sale in a
// TelaGaveta, and does what mostraforma answers.

// The sale screen's fields a drawer opening records, under the screen's names.
struct TelaGaveta
{
    QString nrcupom;
    Money totalapagar;
    Money totalpago;
    Money totaltroco;
};

// The drawer's serial port is open (abreportagaveta).
extern bool portagavetaaberta;

// Whether the name (trimmed, any case) is one of the printer models the library drives.
bool modeloimpressoranaofiscal(const QString &nome);
// The library's model code of the name; any other name gives 8.
int codigomodeloimpressora(const QString &nome);

// Configures the library with the model of caminhoredeorcamento and opens the port of
// PORTAORCAMENTO: true when the port is open. An empty caminhoredeorcamento gives false at
// once. A failure of the library shows "2) Erro ao abrir impressora: "; a port that does not
// open shows nothing (the receipts say so in their own words).
bool abreimpressoranaofiscal();
// The library printer's paper cut (ESC m); a failure is passed over.
void guilhotina();

// Opens the drawer: through the receipt printer (ESC v 2 for a drawer model ELGIN, ESC v 140
// for the others), queuing the opening with registragaveta, and when that did not open it,
// through the drawer's own serial port. True when the opening was queued here.
bool abregavetanaofiscal(const TelaGaveta &tela);
// Queues for the server, not for the local database, one gaveta row of this opening.
void registragaveta(const TelaGaveta &tela);
// Opens the drawer's serial port of PARAM2 (portagaveta, empty or "NULO": none) with its
// line settings, closing first the port open before; the drawer opens with the port, nothing
// is written to it. Sets and returns portagavetaaberta; false without a drawer port.
bool abreportagaveta();

// How the payment screen offers the payment methods.
enum class MostraForma {
    Esconde, // hide the list
    Mantem,  // leave the list as it is
    Mostra,  // show the list
    Consulta // hide the list and open the payment-method lookup (the letter F in the field)
};
// The choice for the payment field in value mode (decimals other than 0) or not.
MostraForma mostraforma(bool modovalor);
