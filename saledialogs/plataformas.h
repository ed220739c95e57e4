#pragma once

#include <QString>
#include <QStringList>

// The credentials of an integration platform ("zulpa", the cashback platform) for a store:
// cnpj, chave1, chave2, chave3, idlojaplataforma and codigo of its row of plataformas, as
// stored. A store without its own row takes the platform's row of any store; with no row at
// all the six texts are empty. geral->codplataformazulpa takes the row's code (0 without a
// row). A database error is swallowed: the list is then empty.
QStringList dadosplataforma(const QString &plataforma, int codloja);

// The code of the cashback platform's row for a store (the last entry of its platform data), 0
// when the store has no such row or it cannot be read. A store uses the platform exactly when
// this is not 0: the sale recording and the sale cancellation write postings only then, and the
// start-up form's sender runs only then, so no posting is written that the till never sends.
int codigoplataformazulpa(int codloja);

// The same for a write that depends on it: raises ErroBanco when the row cannot be read, so
// that a posting is never left out because the read failed.
int codigoplataformazulpalido(int codloja);

// A new mark for a row of the platform's queue (pendplat.idunico): drawn at random, it names the
// posting or hand-over for good, whatever copy of the database the row is put back into.
QString marcapendencia();
