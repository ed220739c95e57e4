#pragma once

#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// A TCP relay on 127.0.0.1 in front of the test's MySQL server, for a connection that must lose
// an answer: armed (perdeconfirmacao), it passes the COMMIT of the next transaction that sent a
// given text on to the server, lets the server commit it, and then closes that client's
// connection instead of handing the answer back, as a network that drops at the worst moment
// does. Everything else passes as it is (the test server speaks the plain protocol, without TLS
// nor compression). It listens on a port the system picks from construction to destruction.
class IntermediarioMysql
{
public:
    IntermediarioMysql(const QString &host, int porta);
    ~IntermediarioMysql();
    IntermediarioMysql(const IntermediarioMysql &) = delete;
    IntermediarioMysql &operator=(const IntermediarioMysql &) = delete;

    int porta() const { return m_porta; }
    // The COMMIT of the next transaction one of whose statements holds `texto` (in any case)
    // loses its answer. `mantemsessao`: the server's side of that connection stays open, its
    // session alive on the server as one whose commit is still on its way would be, until
    // soltasessoes().
    void perdeconfirmacao(const QString &texto, bool mantemsessao = false)
    {
        std::lock_guard trava(m_mutex);
        m_texto = texto;
        m_aperder = 1;
        m_mantemsessao = mantemsessao;
    }
    // Closes the server's side of the connections perdeconfirmacao kept.
    void soltasessoes();
    // COMMITs whose answer was dropped so far.
    int perdidas() const { return m_perdidas; }

    // The statements that change data (insert, update, delete, replace) passed on so far, each
    // counted as it comes; and, armed, the one this count numbers `vez`, and the same statement
    // each time it comes again until `vezes` writes in all have failed (a writer's own second
    // attempt is no answer to a server that refuses), refused as the server refuses a statement
    // (an error answer, the statement never reaching it), or met by the server going away (that
    // client's connection closed, the statement never reaching it). 0 disarms.
    int escritas() const { return m_escritas; }
    void recusaescrita(int vez, int vezes = 2) { arma(vez, vezes, false); }
    void derrubanaescrita(int vez, int vezes = 2) { arma(vez, vezes, true); }
    // The statement of the write refused or met by the server going away ("" before it came),
    // kept once disarmed.
    QString escritafalhada() const
    {
        std::lock_guard trava(m_mutex);
        return m_escritafalhada;
    }
    // The writes passed on so far that each began a unit of work of its client (the first write
    // of a transaction, or one outside any), by their count as escritas() counts them, with
    // their statements: one refused fails its whole unit, as any of that unit's would.
    std::vector<std::pair<int, QString>> iniciosdeescrita() const
    {
        std::lock_guard trava(m_mutex);
        return m_inicios;
    }

private:
    struct Ligacao;
    void arma(int vez, int vezes, bool derruba)
    {
        std::lock_guard trava(m_mutex);
        m_falhanaescrita = vez;
        m_falhasrestantes = vez > 0 ? vezes : 0;
        m_derruba = derruba;
        if (vez > 0) m_escritafalhada.clear();
    }
    void aceita();
    void cliente(std::shared_ptr<Ligacao> l);
    void servidor(std::shared_ptr<Ligacao> l);

    QString m_host;
    QString m_texto;
    int m_alvo = 0;
    int m_escuta = -1;
    int m_porta = 0;
    std::atomic<bool> m_parar = false;
    std::atomic<int> m_aperder = 0;
    std::atomic<int> m_perdidas = 0;
    std::atomic<int> m_escritas = 0;
    std::atomic<int> m_falhanaescrita = 0;
    std::atomic<bool> m_derruba = false;
    std::atomic<bool> m_mantemsessao = false;
    int m_falhasrestantes = 0;
    QString m_escritafalhada;
    std::vector<std::pair<int, QString>> m_inicios;
    std::thread m_aceita;
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<Ligacao>> m_ligacoes;
    std::vector<std::thread> m_fios;
};
