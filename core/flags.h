#pragma once

#include <QString>
#include <QStringList>

// The till's state table `flags` (one row), the hand-over file for outside programs and the
// transform of the stored login passwords.

// One till per main database: the one `flags` row is the state of one till, and two tills on
// it would take over each other's open sale. Marks the main connection as the till of
// `estacao` (the mark lives as long as the connection, so a till that stopped leaves none)
// and gives the station of another till whose connection bears the mark, empty when there is
// none. Nothing is written to any table. Raises ErroBanco when the database cannot be asked.
QString outrocaixanobanco(const QString &estacao);

// Sets flags.fechoupdv to "SIM" or "NAO"; up to three attempts, nothing reported. False when
// none went (ultimafalhagravacao() says why).
[[nodiscard]] bool gravaflagfechamento(const QString &valor);

// The statement (without ";") that removes a closing sale's card rows of the POS terminal and
// of the dedicated driver. A POS-terminal charge the operator left while its service could not
// cancel it (cancela "SIM") stays: the next start reverses it.
QString apagacartoesdavenda();

// The condition (for a where clause on tef) that leaves out the rows that are not the open
// sale's card payments: a request to a dial-up manager or to the terminal's service whose
// answer was not read, and a POS-terminal charge kept for the next start to undo (cancela
// "SIM"). A kept charge's amount is then neither counted as paid nor printed as a receipt of a
// later sale.
QString tefdavenda();

// The statements that close the till over recorded sale `numero`, each ending in ";", for one
// block: the sale's card rows gone from tef (apagacartoesdavenda, and the dial-up ones
// confirmed), flags.numerovenda "0", flags.fechoupdv "SIM" and, on
// a till without the traffic program (geral->semtrafego), the sale's stock marker:
// fec_saidas.processouestoque "NAO" while it is empty, which the database's stock trigger turns
// into the sale's stock movement (and into "SIM"); and the sale's cashback postings marked to be
// sent (pendplat.envia "SIM"), what the platform took for the open sale and the sale's block
// named as the sale's then gone from pendplat: the block wrote the postings made of it, so it is
// in them. Until they commit,
// the next start removes the sale and reopens it, and cancels or reverses its cards; once they
// have, the sale stays, its stock moved once, its cards its own. Run again they change nothing.
QStringList instrucoesfechamento(int numero);

// The till closed over recorded sale `numero` (instrucoesfechamento, one block), up to three
// attempts. False when none went: the till is then left open over the sale, named in
// flags.numerovenda, for the next start to finish; closed without the stock marker, the sale's
// stock would never move.
bool fechacaixasobrevenda(int numero);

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
