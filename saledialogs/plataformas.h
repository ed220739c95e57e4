#pragma once

#include <QString>
#include <QStringList>

// The credentials of an integration platform ("zulpa", the cashback platform) for a store:
// cnpj, chave1, chave2, chave3, idlojaplataforma and codigo of its row of plataformas, as
// stored. A store without its own row takes the platform's row of any store; with no row at
// all the six texts are empty. geral->codplataformazulpa takes the row's code (0 without a
// row). A database error is swallowed: the list then holds the entries read so far.
QStringList dadosplataforma(const QString &plataforma, int codloja);
