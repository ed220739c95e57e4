#pragma once

#include "erros.h"
#include "parametros.h"
#include "uaguarde.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <exception>

class Dataset;
class Taguarde;

// The statement list of the start-up form by name (till/startup/listas/<nome>.lst), replayed
// statement by statement with each failure passed over, as the repair run does.
void rodalista(const QString &nome);
// The statements of a list, in order.
QStringList instrucoes(const QString &nome);

// The warning dialog of the start-up form's checks: title and kind "aviso", height 310.
void avisodialogo(const QString &texto);
