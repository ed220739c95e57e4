#pragma once

#include <QString>

// The till's state table `flags` (one row), the hand-over file for outside programs and the
// transform of the stored login passwords.

// Sets flags.fechoupdv to "SIM" or "NAO"; up to three attempts, nothing reported.
void gravaflagfechamento(const QString &valor);

// The column's value (as text) in the first row of flags; `valor` stays as it was when the
// table has no row. Raises ErroBanco on a database failure (a column flags does not have).
void leflag(const QString &coluna, QString &valor);

// Replaces "\duvela\fecha.txt" with the one line `texto`. Raises std::runtime_error when the
// file cannot be written.
void gravafecha(const QString &texto);

// The password stored in a settings row, in clear text for the login's comparison: the older
// character transform, or (while geral->criptografianovadeentrada is on) the cipher of
// geral->criptoentradasistema.
void decodificatexto(const QString &armazenado, QString &texto);
QString decodificatexto(const QString &armazenado);
