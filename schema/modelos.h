#pragma once

#include "reparacao.h"

#include <QString>

// The template databases a new installation starts from: the main database (s.fdb, copied to
// duvel.fdb), the traffic database (s4.fdb, copied to trafego.fdb) and the fiscal-XML
// database (snotas.fdb, copied to notas.fdb where a store keeps its notes beside the main
// database).
namespace schema {

inline const QString modeloprincipal = QStringLiteral("s.fdb");
inline const QString modelotrafego = QStringLiteral("s4.fdb");
inline const QString modelonotas = QStringLiteral("snotas.fdb");

// Turns forced writes of a local Firebird file on or off. Off while a template is built or a
// test works on a throw-away copy; on in every file a store receives. Raises ErroBanco.
void defineescritaforcada(const QString &arquivo, bool forcada);

struct RelatorioModelos
{
    int rodadas = 0;         // replays until the catalogue stood still
    Resultado ultimarodada;  // the replay that changed nothing
    int maiorformato = 0;    // format versions of the most altered table
    bool restaurado = false; // rebuilt through a backup to reset the format versions
    qint64 milissegundos = 0;
};

// Builds the three templates into `pasta`, replacing what is there, readable by every user.
// Works in a temporary installation folder of its own and leaves the shared data module as it
// found it (none).
// Raises std::runtime_error when a template cannot be made.
RelatorioModelos constroimodelos(const QString &pasta);

} // namespace schema
