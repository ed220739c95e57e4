#pragma once

#include <QString>

// The error log and the audit trail: the till's two ways of leaving a trace. Neither shows
// anything to the operator.

// Appends the line "Erro: Data: dd/mm/yyyy hora: hh:mm:ss  Motivo: " + texto to
// "c:\duvela\logerros.txt". Safe from any thread; never raises (it is called from inside error
// handlers), a line that cannot be written is lost. The text keeps to the one line: its line
// breaks are written " | " and its other control characters as blanks, and the values a
// statement in it gives a secret column are masked (mascarasegredos, core/segredos.h).
void gravalog(const QString &texto);

// The same line appended to the file the caller names (a Windows or local path).
void gravalogarquivo(const QString &texto, const QString &arquivo);

// Writes one AUDITORIA row for an operator action of the logged-in user and, while the
// start-up form exists, queues the same statement for the back office. False when the text is
// empty or the row could not be written (then nothing is queued, and the line goes to the error
// log instead).
// Known and kept: the copy is queued once the row has committed, on the traffic database, and
// nothing queues it again. A stop between the two loses the back office's copy of that line
// (the till's row stands); none doubles it.
[[nodiscard]] bool gravaauditoria(const QString &texto);

// The audit line of an opening of the cash drawer, whichever key or function opened it: "ABRIU
// GAVETA - autorizado por: " and the first 15 characters of the name of who authorised it (the
// supervisor whose password the prompt took, or the logged-in user where none is asked).
[[nodiscard]] bool auditagaveta(const QString &autorizou);

// The AUDITORIA row gravaauditoria writes, as a statement, for a caller that writes it in one
// transaction with the action it records; empty for an empty text. exportaauditoria then
// queues it for the back office as gravaauditoria does, once the row stands.
QString instrucaoauditoria(const QString &texto);
void exportaauditoria(const QString &instrucao);
