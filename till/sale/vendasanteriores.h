#pragma once

#include <QString>

// The list of Ctrl P: the last 300 notes, from the latest, each with its environment
// (homologation and production number their notes apart, so the same number may stand for one
// of each). It reads the top of an index of the number and nothing more: Firebird's descending
// one, which its "first 300" takes as it stands; MySQL its ascending one backwards, up to the
// limit that ends the list it opens on (its words have no cap in front of the columns).
struct ConsultaVendasAnteriores
{
    QString base;    // what the lookup's search narrows (instrucaobase)
    QString inicial; // the list the lookup opens on (instrucaoconsulta)
};
ConsultaVendasAnteriores consultavendasanteriores(bool mysql);
