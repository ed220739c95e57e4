#pragma once

#include "core/erros.h"
#include "core/parametros.h"
#include "core/uaguarde.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <exception>

class Dataset;
namespace schema {
class Reparacao;
}
class Taguarde;

// The statement list of the start-up form by name (till/startup/listas/<nome>.lst), replayed
// statement by statement with each failure passed over, as the repair run does.
void rodalista(const QString &nome);
// The same through a runner the caller keeps, so that several lists share one reading of the
// catalogue (statements whose outcome it already shows are not sent).
void rodalista(const QString &nome, schema::Reparacao &runner);
// The login's schema lists in their order (the synchronisation columns, the login's columns,
// the barcode column's three steps, the payment work table, the traffic queue, the login's
// tables), through one runner.
void listasdologin(schema::Reparacao &runner);
// The statements of a list, in order.
QStringList instrucoes(const QString &nome);

// The warning dialog of the start-up form's checks: title and kind "aviso", height 310.
void avisodialogo(const QString &texto);

// The login's count of the notes the authority answered with an error: the column compared as
// it stands, so that the index of the notes' state finds them without reading every note.
QString sqlnotascomerro();
