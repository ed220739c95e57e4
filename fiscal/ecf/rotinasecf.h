#pragma once

#include <QString>
#include <QStringList>

// The fiscal-printer helpers the sale screen, the TEF forms and the till functions use. This
// till drives no fiscal printer: what would go to one goes to the receipt printer.

// Result of the last fiscal-printer operation: 1 done, 0 not done.
extern int retornoecf;

// Opens the cash drawer by the drawer model of the settings (PARAM.gaveta, PARAM.PORTAgaveta):
// the drawer pulse written to the port for the printer models that drive the drawer
// themselves; any other model hangs on a fiscal printer, which this till does not drive, so
// nothing opens and retornoecf is 0.
void abregaveta();

// "1" blocks the operator's keyboard and mouse; any other text unblocks them.
void bloqueiateclado(const QString &flag);
// Prints the lines as a management report, copies times: with no fiscal printer, on the
// receipt printer of the settings (PARAM2.impressoranfce). 1 printed, 0 not; input is unblocked
// afterwards in either case.
int imprimegerencial(const QStringList &linhas, const QString &indice, int copias);
// Closes the fiscal printer's management report: with none open, nothing to do.
void fecharelatorio();
// The fiscal printer's index or name for a payment method: empty, with no fiscal printer.
QString indiceformaecf(int codigo, const QString &nserie);
