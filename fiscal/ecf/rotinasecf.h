#pragma once

#include "core/money.h"

#include <QDate>
#include <QString>
#include <QStringList>

// The fiscal-printer routines: the Z reduction, the printer's state, the cancellation of the
// last coupon, the cash drawer, management reports and a payment method's name on the printer,
// all on geral.ecf (with no fiscal printer: not on line, "DESLIGADA", and every command fails
// cleanly, but a management report prints on the receipt printer with no fiscal record).

// Result of the last routine that sets it: 1 done, 0 not done.
extern int retornoecf;

// The Z reduction and the day's records (gravamovecf). The printer's failure reaches the
// caller; input is unblocked in any case.
void reducaozpaf();

// The printer's state, upper-cased ("LIVRE", "VENDA", "PAGAMENTO", ..., "DESLIGADA"); may run a
// pending Z reduction or X reading when the operator agrees. retornoecf 1 only for "LIVRE" and
// "VENDA".
void verificaestadoecf(QString &estado);
QString verificaestadoecf();

// Cancels the printer's last coupon, records it, marks its sale cancelled (out of the closing,
// its stock back on a till without a back office: marcavendacancelada) and queues the sale's
// cancellation for the server, the mark, its audit line and the command in one write.
void cancelaultimocupom();

// The server's command undoing a recorded sale, one text for every road that cancels one (the
// fiscal printer's last coupon, Ctrl P, the NFC-e's and the CF-e's cancellation): the sale is
// named by its number on this till (`numero`, what the back office keeps of it as
// nvendaanterior), never by the back office's own number, with the station's disk serial
// (`serial`) and the sale's date (`datavenda`, dd/mm/yyyy), which the back office's copy carries
// too; ",flagvenda=1" while PARAM216 or PARAM217 of the user's settings is on. The server and
// the commands already waiting in the queues read it as it is (docs/installation.md, the
// companion programs).
QString
comandocancelamentovenda(const QString &numero, const QString &serial, const QDate &datavenda);
// The key under which the commands of sale `numero`'s cancellation are queued once
// (gravaecomandaservidor), whichever document cancels it: the sale's number, date and total, so
// that a database started again from its first numbers (a restore) does not take a sale of now
// for one of before.
QString chavecancelamentovenda(const QString &numero, const QDate &datavenda, Money total);
// Tells the operator that the back office's command of the sale's cancellation was queued
// already under the same key (an earlier try, or another sale of that number, day and total
// before the main database was put back alone), so this one queued none.
void avisacancelamentonafila(const QString &numero);

// Opens the cash drawer by the drawer model of the settings (PARAM.gaveta, PARAM.PORTAgaveta):
// the drawer pulse written to the port for the printer models that drive the drawer
// themselves; any other model ("Nenhuma" too) hangs on the fiscal printer, tried with the
// drawer signal as is and then inverted. retornoecf tells whether one of them opened it.
void abregaveta();

// "1" blocks the operator's keyboard and mouse; any other text unblocks them.
void bloqueiateclado(const QString &flag);
// Prints the lines as a management report, copies times, report index `indice`: 1 printed, 0
// not. With no fiscal printer, on the receipt printer of the settings (PARAM2.impressoranfce)
// and without a record. Input is unblocked afterwards in either case.
int imprimegerencial(const QStringList &linhas, const QString &indice, int copias);
// Closes the fiscal printer's management report.
void fecharelatorio();
// The printer's index or name for a payment method: its formasecf row for the printer, else
// the first 16 characters of the method's nome_ecf (or of its tipo).
void indiceformaecf(int codigo, const QString &nserie, QString &indice);
QString indiceformaecf(int codigo, const QString &nserie);

// The printer's state names, in the order of its states.
QString nomeestadoecf(int estado);
