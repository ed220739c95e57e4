#pragma once

#include "core/money.h"
#include "core/parametros.h"

#include <QString>

class Dataset;
class QEvent;
class QObject;
class TEvNumEdit;

// What the small dialogs of the sale screen (discount, buyer, idle screen, past-sale options)
// share: reading the user's settings rows, the number forms of their messages and the
// bounds of their numeric edits.

// A number as the messages show it when they ask for no fixed decimals: as many as it has,
// with the decimal comma ("10", "12,5", "33,3333").
QString formatogeral(Money valor);

// Keeps the edit at or below the maximum: a key that would take the value above it is not
// taken, the text stays as it was.
void limitavalor(TEvNumEdit &edit, Money maximo);

// Whether a focus change leaves a field because the operator moved on (Tab, Enter, a click):
// the exit checks of the fields run only then, not when a message box or another window
// takes the focus for a while, nor when a check itself puts the focus somewhere.
bool saidadocampo(const QEvent &evento);
