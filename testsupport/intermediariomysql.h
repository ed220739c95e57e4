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
    // loses its answer.
    void perdeconfirmacao(const QString &texto)
    {
        std::lock_guard trava(m_mutex);
        m_texto = texto;
        m_aperder = 1;
    }
    // COMMITs whose answer was dropped so far.
    int perdidas() const { return m_perdidas; }

private:
    struct Ligacao;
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
    std::thread m_aceita;
    std::mutex m_mutex;
    std::vector<std::shared_ptr<Ligacao>> m_ligacoes;
    std::vector<std::thread> m_fios;
};
