#pragma once

#include <QString>
#include <QtGlobal>

class TConexao;

// One call to the server as the operator sees it (a scanned item's stock check, a cash entry's
// copy, a writer's attempts): while one lives on a thread, everything the connections
// `aolado` run for that thread shares its deadline, on the till's clock (`limitems`; 0: the
// read limit of the connection first waited on, its "ReadTimeout" or that of
// prazosconexao()), and a call made inside another ends no later than it. A statement that
// answers at once shows nothing; one that takes longer shows "Aguardando o servidor" with the
// seconds, the screen painting; the keys typed meanwhile wait, in order, for the window that
// takes the focus after (a scanner types ahead of the sale screen's check), but Esc, which
// leaves a read at once and asks before it leaves a change. Once the call ended without an answer (the deadline
// passed, the operator left), whatever it still asks for fails at once with the same reason.
// Without one, each statement is a call of its own. Away from the screen's thread the wait is
// the same, with nothing shown and no Esc.
//
// A change given up is never made later: the connection's thread refuses every statement and
// commit of the call from then on, and the transaction goes back as the connection closes.
// Only a call given up while its commit was already on its way to the server may have been
// made; its reason says so.
class ChamadaServidor
{
public:
    explicit ChamadaServidor(int limitems = 0);
    ~ChamadaServidor();
    ChamadaServidor(const ChamadaServidor &) = delete;
    ChamadaServidor &operator=(const ChamadaServidor &) = delete;

    // Why the call ended without an answer; empty while it lives.
    QString fim() const { return m_fim; }

    // The call of this thread (the innermost), or none.
    static ChamadaServidor *corrente();

private:
    friend class TConexao;
    // The till's milliseconds left (the innermost deadline of the chain), and the wall's: a
    // clock run fast for a test still leaves a loaded machine the few seconds a statement takes.
    qint64 restantems() const;
    qint64 restanteparedems() const;
    // The call of the chain whose deadline comes first, and its limit in whole seconds.
    const ChamadaServidor *limitante() const;
    int limitesegundos() const;
    // The call ends without its answer, with every call around it.
    void termina(const QString &motivo);

    ChamadaServidor *m_anterior;
    int m_limitems;
    qint64 m_inicio;
    qint64 m_inicioparede;
    QString m_fim;
};

// The threads of connections `aolado` still alive, those left behind by a call given up
// among them (they end once the server lets their statement go).
int fiosdeconexaovivos();
