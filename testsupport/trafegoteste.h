#pragma once

#include <QString>
#include <QStringList>

class TConexao;

// The suite's traffic program as the tests play it: what the till leaves for the back office
// (docs/installation.md, the companion programs) carried from the till's databases of the
// shared data module to the back office's database, through a connection of its own, as the
// companion program, another process, would carry it. Hooks set by a test see its statements
// too: a test that counts or cuts the till's statements clears them before it runs this.
class TrafegoTeste
{
public:
    // `servidor`: the stand-in's own connection to the back office's database.
    explicit TrafegoTeste(TConexao &servidor);

    // Each recorded sale the till released to the traffic (fec_saidas.sinctrafego "SIM") and
    // not carried yet (gravounoservidor not "SIM"): its header, items, payments, note,
    // instalments and customer credit written on the server in one transaction, under the
    // server's next sale number, the till's own kept in nvendaanterior; then the till's rows
    // given that number (numeroservidor) and the header marked gravounoservidor "SIM". A sale
    // the server refuses stays to carry, and is told in `falhas`.
    void levavendas();

    // The commands of ENVREC (tipo "ENVIA"), in their order: an SQL text run on the server, a
    // sale's cancellation ("cancelamentodevenda(tnvendaanterior=...)") applied to the one sale
    // of the server it names (its till number in nvendaanterior, its station in nseriehd and,
    // when the command carries it, its date), marked status "C" there. Each command done is
    // taken out of the queue; one the server refuses, or a cancellation that names no sale or
    // more than one, stays in the queue and is told in `falhas`, and the run goes on with the
    // next, as the companion program goes on.
    void rodafila();

    // Both, as the companion program runs between the till's moments.
    void roda()
    {
        levavendas();
        rodafila();
    }

    QStringList falhas;
    // The server's sale numbers the cancellations marked, in order.
    QStringList cancelamentos;

private:
    TConexao &m_servidor;
};

// The rows of `tabela` on `origem` written on `destino` in one transaction, in the columns both
// have, their keys kept: the registries a store keeps alike on the till
// and at the back office (customers, products, payment methods, sellers, the store). False
// when the destination refuses them (ultimafalhagravacao() says why).
bool copiatabela(TConexao &origem, TConexao &destino, const QString &tabela);
