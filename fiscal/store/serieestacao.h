#pragma once

#include <QString>

// The NFC-e series of a station on the server's station table (MAQUINAS), where every till of
// the store sees which series are taken. Widget-free: the series form of the first login and the
// store registration write it through here and tell the operator what it answers.
struct GravacaoSerie
{
    enum Resultado
    {
        Gravada,
        Usada,      // another station of the store holds the series: `computador`, `loja`
        SemEstacao, // the server has no row for this station: nobody would see the series taken
        Falhou      // the server's failure: `falha`
    };
    Resultado resultado = Falhou;
    QString computador, loja, falha;
    QString anterior = QStringLiteral("null"); // the station's series before, as SQL
};

// Writes `serie` on the row of station `estacao` (its disk's serial) of the server's MAQUINAS,
// in one server transaction that first holds the rows of store `loja`, then checks that no other
// station of the store holds the series (series 0, none, is never held) and that the station
// has its row, then writes it: two tills set up at once wait for each other there, and the
// second finds the first's series. The station's own row never counts against it (a stop after
// this write and before the till's own leaves the series there for the next try). Nothing is
// written unless it answers Gravada. A till whose server is its own main database has no other
// station: its missing row is no refusal. With `computador` (this computer's name), a row under
// that name is this computer's too, as the store registration knows it.
GravacaoSerie gravaserieestacao(int serie,
                                const QString &estacao,
                                int loja,
                                const QString &computador = {});

// Tells the operator why the series was not written: the computer holding it (with its store
// when `comloja`), the station the server does not know, or the server's failure. True when it
// was written, and nothing is shown.
bool avisaseriegravada(const GravacaoSerie &r, bool comloja);
