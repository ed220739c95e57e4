#pragma once

#include <QString>

class QDialog;

// The authorisation prompt (Tfvalida, core/u_valida.h) answered in a test's modal answerer as
// the operator answers it: the prompt shown, the seller picked in its list (nothing to pick when
// PARAM79 hides the list), the password typed and Enter, or Esc. Each gives the prompt's own
// result, which the answerer returns.
namespace senhavalida {

// The seller's own password, as the sellers' table holds it.
int certa(QDialog &form, int vendedor);
// That password typed for the seller; a wrong one leaves the prompt open, for what comes next.
int digita(QDialog &form, int vendedor, const QString &senha);
// Esc.
int esc(QDialog &form);
// A wrong password for the seller, then the prompt closed by the program, as the till closes
// every window when the date changes under it.
int fechadapeloprograma(QDialog &form, int vendedor);

// The ways a test leaves the prompt, for the tables of cases that walk them all.
enum class Resposta { Esc, FechadaPeloPrograma, Errada, Certa };
// The prompt answered that way for the seller: Errada types a wrong password and then Esc.
int responde(QDialog &form, Resposta resposta, int vendedor);
// "Esc", "fechada pelo programa", ... for a failure's trace.
const char *nome(Resposta resposta);

} // namespace senhavalida
