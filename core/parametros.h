#pragma once

#include <QString>

class Dataset;

// The logged-in user's settings rows (PARAM, PARAM2, PARAM3). A settings row that is not
// open, or that lacks the column, reads as empty: a setting is then off.

// Opens the user's row of a settings table (PARAM, PARAM2 or PARAM3), as the login reads it
// and as it is read again after a repair. Raises ErroBanco when it cannot be read: settings
// that could not be read are not settings off (a credit sale that debits nothing, rights
// denied or granted). A table the database does not have yet (an earlier one, which the repair
// brings up to date) leaves the row closed, and its settings read off.
void abreparametrosusuario(Dataset &linha, const QString &tabela, const QString &usuario);

// The logged-in user's three rows (geral->usuario_plugado's) read again into geral, after
// something replaced them under the session (function 20's import of the users): a right taken
// away there counts from the next action on. False, the reason in `falha`, when they could not
// be read or the user has no PARAM row any more: the rows the login read then stand for rights
// nobody vouches for, and the operator logs in again (FormularioInicial::pedeentrada).
bool releusuario(QString &falha);

// Whether the row is loaded: open and with a row (a setting of a user without a row reads
// off; a sale, a pre-sale or a customer without one is not there).
bool temlinha(const Dataset &linha);
// The setting's text, as stored.
QString parametro(const Dataset &linha, const QString &campo);
// On when the text, trimmed and upper-cased, is "TRUE".
bool parametroligado(const Dataset &linha, const QString &campo);
// On when the text, upper-cased as stored (blanks count), is "TRUE".
bool parametroligadoexato(const Dataset &linha, const QString &campo);

// The same on the logged-in user's rows of geral (clientparam, clientparam2, clientparam3)
// and on the current store's row (clientlojas): empty, or off, while there is none.
QString param(const QString &campo);
QString param2(const QString &campo);
QString param3(const QString &campo);
bool ligadoparam(const QString &campo);
bool ligadoparam2(const QString &campo);
QString dadoloja(const QString &campo);
