#pragma once

#include <QString>
#include <QVariant>

class Dataset;

// Copies the rows of `sqlorigem` into the dataset opened by `sqldestino` (empty, "where 1=2"),
// field by field by name, through geral->sqlclona1 and geral->sqlclona2. `campotrocado` (when
// given) receives `novovalor`; `campochave` (when given) a new value of `gerador`; the copies
// of saidas, prodnota and tipovend lose their idunico. With `posta` "NAO" the last copy is
// left in insert state in geral->sqlclona2 for the caller to complete and post; otherwise
// every copy is posted. Failures are shown to the operator; rows copied before stay. A copy
// for which the generator gives no number is not posted (nor left in insert state): the
// operator is told and the copying stops.
// `saida` is not written.
void clonaregistro(const QString &tabela,
                   const QString &sqlorigem,
                   QString &saida,
                   const QString &posta,
                   const QString &gerador,
                   const QString &campochave,
                   const QVariant &novovalor,
                   const QString &campotrocado,
                   const QString &sqldestino);

// Turns the rows that `sql` selects, read through the caller's query `origem`, into one
// "insert into <tabela>(...) values(...)" per row, collected in geral->Listaclone; `ultima`
// receives the last one. With a generator, CODIGO takes its next value in each row; without
// one, CODIGO is left out. The column named by `campotroca` receives `valortroca`. False when
// the rows could not be read or the generator gave no number (the operator was told, the list
// is left empty in the latter case); the caller then stops.
bool exportatabela(Dataset &origem,
                   const QString &tabela,
                   const QString &sql,
                   QString &ultima,
                   const QString &gerador,
                   const QString &valortroca,
                   const QString &campotroca);
