#pragma once

// The fiscal files the store must keep for years (an authorised note with its protocol, a
// cancellation's event) that the disk did not take when they were written: a full or
// unwritable notes' folder. What the authority has answered cannot be asked of it again at
// will, so such a file is kept whole in the main database (arquivospendentes, by its stored
// name) until the disk takes it: at the next emission, at the login and in the function that
// sends the contingency notes. Readers that print a note or an event take the kept copy first.

#include "platform/disco/arquivointeiro.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Writes `dados` whole to the file of stored name `nome` ("c:\duvela\nfe\...", resolved by
// caminho()), readable by the store's user alone. A kept copy of that name stays: only
// gravaarquivospendentes drops one, once it has written it. The writer's result: what failed
// and why.
ResultadoArquivo gravaarquivofiscal(const QString &nome, const QByteArray &dados);

// Keeps `dados` for the file `nome` of sale `numven` in the main database, replacing an
// earlier copy of that name. False when the database did not take it either
// (ultimafalhagravacao() says why).
bool guardaarquivopendente(const QString &nome, int numven, const QByteArray &dados);

// `gravaarquivofiscal`, and on failure `guardaarquivopendente`: the result of the file's write,
// and in `guardado` whether the database kept the bytes meanwhile.
ResultadoArquivo gravaouguardaarquivofiscal(const QString &nome,
                                            int numven,
                                            const QByteArray &dados,
                                            bool &guardado);

// The kept copy of the file `nome`, empty when none is kept. Raises ErroBanco when the
// database cannot be read.
QByteArray arquivopendente(const QString &nome);

// Writes every kept file that the disk now takes, dropping its copy. The lines of those still
// waiting (their names and why), empty when none waits. Database failures raise.
QStringList gravaarquivospendentes();

// What the operator is told of the files still waiting, `pendentes` as gravaarquivospendentes
// gives them.
QString avisoarquivospendentes(const QStringList &pendentes);

// gravaarquivospendentes for the operator (the login, the function that sends the contingency
// notes): what still waits, or kept copies that could not be read, told in a box.
void gravaeavisaarquivospendentes();
