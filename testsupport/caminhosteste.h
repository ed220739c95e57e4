#pragma once

#include <QByteArray>
#include <QString>

// Where the tests find the sources they read and the programs the build made. The paths live
// in one unit the build generates, so no other unit's compilation names the folder of the
// clone: a fresh clone at another path takes every other object from the compiler cache.
namespace caminhosteste {

// A file or folder of the source tree, named from its root ("till/tests/fixtures").
QString fonte(const QString &relativo);
// The demo installation's statements.
QString demosql();
// The tax authorities' schemas (PL_010_V1.30, PL_009_V4 ...).
QString esquemasfiscais();
// The template databases the build makes.
QString modelos();
// The built till.
QString programa();
// The SAT maker's library of the tests.
QByteArray falsosat();
// The file-exchange TEF manager and the dedicated TEF driver libraries of the tests.
QString gerenciadortef();
QString dpos();
QString dpossemconfirma();
QString dpossemcompletas();

} // namespace caminhosteste
