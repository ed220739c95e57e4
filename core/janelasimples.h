#pragma once

#include <QString>

class QDialog;

// A form that shows only its title (a frameless dialog that Esc closes): what stands for a
// form whose work another part of the till has not built yet.
void janelasimples(QDialog &dialogo, const QString &nome, const QString &titulo);
