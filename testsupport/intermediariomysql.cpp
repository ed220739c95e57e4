/*
 * Stands between a MySQL client and the real server, and can refuse a chosen write, cut the
 * connection at it, or lose the answer to a COMMIT. aceita() gives each connection two threads:
 * cliente() splits the client's bytes into packets, follows the transaction and decides what goes
 * on, while servidor() passes answers back unparsed. They share a Ligacao, whose atomic flags tell
 * servidor() when to swallow an answer. m_mutex guards the connection and thread lists, the armed
 * text and the failure state.
 */
#include "intermediariomysql.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <string>

// Shared by m_ligacoes and the connection's two threads. The descriptors are closed only when the
// last holder lets go, so no thread can be left using a number the system has given to another
// socket. The plain flags belong to cliente()'s thread alone; the atomic ones cross threads.
struct IntermediarioMysql::Ligacao
{
    int cliente = -1;
    int servidor = -1;
    // The COMMIT went on: what the server answers now is dropped with the connection.
    std::atomic<bool> engolindo = false;
    // ... and the server's side stays open after the client's is closed.
    std::atomic<bool> mantem = false;
    // A statement of the transaction under way held the text armed.
    bool marcada = false;
    // A transaction is open (begun by its statement, or autocommit off), and it has written.
    bool explicita = false;
    bool semautocommit = false;
    bool emtransacao = false;
    bool escreveu = false;
    std::once_flag fim;

    void encerra()
    {
        // Shutdown, unlike a close, wakes a recv blocked in the other thread and keeps the
        // descriptors valid. Both threads, soltasessoes() and the destructor may get here, hence
        // the once_flag.
        std::call_once(fim, [this] {
            ::shutdown(cliente, SHUT_RDWR);
            ::shutdown(servidor, SHUT_RDWR);
        });
    }
    ~Ligacao()
    {
        if (cliente >= 0) ::close(cliente);
        if (servidor >= 0) ::close(servidor);
    }
};

namespace {

bool enviatudo(int fd, const char *dados, size_t n)
{
    while (n > 0) {
        // send may take only part of the data. MSG_NOSIGNAL turns a closed peer into an error
        // return instead of a SIGPIPE that would end the test.
        const ssize_t e = ::send(fd, dados, n, MSG_NOSIGNAL);
        if (e <= 0) return false;
        dados += e;
        n -= size_t(e);
    }
    return true;
}

int conectaalvo(const QString &host, int porta)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(porta));
    if (::inet_pton(AF_INET, host.toLatin1().constData(), &a.sin_addr) != 1 ||
        ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The text of a client's packet (without its four-byte header) that is a query; empty for any
// other.
QString consulta(const std::string &pacote)
{
    if (pacote.empty() || pacote[0] != 0x03) return {};
    return QString::fromUtf8(pacote.data() + 1, qsizetype(pacote.size() - 1)).trimmed();
}

// Goes by the opening letters, so it needs the text trimmed as consulta() returns it.
bool mudadados(const QString &q)
{
    for (const char *inicio : {"insert", "update", "delete", "replace"})
        if (q.startsWith(QLatin1String(inicio), Qt::CaseInsensitive)) return true;
    return false;
}

// The server's error answer to a command (sequence 1): ER_SIGNAL_EXCEPTION, state 45000.
std::string recusa()
{
    const std::string texto = "recusado pelo servidor de testes";
    std::string corpo = "\xff";
    // Low byte first: 1644 is 0x066C, sent as 6C 06. The body has 1 + 2 + 6 + 32 = 41 bytes, so
    // the packet's header is 29 00 00 01.
    corpo += char(1644 & 0xff);
    corpo += char(1644 >> 8);
    corpo += "#45000" + texto;
    std::string pacote;
    pacote += char(corpo.size() & 0xff);
    pacote += char((corpo.size() >> 8) & 0xff);
    pacote += char((corpo.size() >> 16) & 0xff);
    pacote += char(1);
    return pacote + corpo;
}

} // namespace

IntermediarioMysql::IntermediarioMysql(const QString &host, int porta)
    : m_host(host)
    , m_alvo(porta)
{
    m_escuta = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free one; getsockname reads it back before the accepting
    // thread starts.
    a.sin_port = 0;
    socklen_t tam = sizeof a;
    if (m_escuta < 0 || ::bind(m_escuta, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
        ::listen(m_escuta, 16) != 0 ||
        ::getsockname(m_escuta, reinterpret_cast<sockaddr *>(&a), &tam) != 0)
        throw std::runtime_error("o intermediário MySQL não pôde escutar");
    m_porta = ntohs(a.sin_port);
    m_aceita = std::thread([this] { aceita(); });
}

IntermediarioMysql::~IntermediarioMysql()
{
    m_parar = true;
    // Joined first, so no connection can be added after the ones listed are ended.
    m_aceita.join();
    ::close(m_escuta);
    std::vector<std::thread> fios;
    {
        std::lock_guard trava(m_mutex);
        for (const auto &l : m_ligacoes)
            l->encerra();
        // The threads are joined outside the lock, because cliente() takes m_mutex too and joining
        // under it could wait forever.
        fios.swap(m_fios);
    }
    for (std::thread &f : fios)
        f.join();
}

void IntermediarioMysql::soltasessoes()
{
    std::lock_guard trava(m_mutex);
    for (const auto &l : m_ligacoes)
        if (l->mantem) l->encerra();
}

void IntermediarioMysql::aceita()
{
    while (!m_parar) {
        pollfd p{m_escuta, POLLIN, 0};
        // The 50 ms limit is what lets the loop notice m_parar when nobody connects.
        if (::poll(&p, 1, 50) <= 0) continue;
        const int aceito = ::accept(m_escuta, nullptr, nullptr);
        if (aceito < 0) continue;
        auto l = std::make_shared<Ligacao>();
        l->cliente = aceito;
        l->servidor = conectaalvo(m_host, m_alvo);
        if (l->servidor < 0) continue; // the client sees its connection closed
        std::lock_guard trava(m_mutex);
        m_ligacoes.push_back(l);
        m_fios.emplace_back([this, l] { this->cliente(l); });
        m_fios.emplace_back([this, l] { this->servidor(l); });
    }
}

void IntermediarioMysql::cliente(std::shared_ptr<Ligacao> l)
{
    // Whole packets only: a COMMIT is known by its header's length and its first byte.
    std::string pendente;
    char bloco[16384];
    for (;;) {
        const ssize_t n = ::recv(l->cliente, bloco, sizeof bloco, 0);
        if (n <= 0) break;
        pendente.append(bloco, size_t(n));
        bool falhou = false;
        while (pendente.size() >= 4) {
            // The length is three bytes, lowest first: 05 01 00 means 5 + 256 = 261 bytes, 265
            // with the header. An incomplete packet waits in `pendente` for the next recv.
            const size_t tamanho = size_t(uint8_t(pendente[0])) |
                                   size_t(uint8_t(pendente[1])) << 8 |
                                   size_t(uint8_t(pendente[2])) << 16;
            if (pendente.size() < 4 + tamanho) break;
            const QString q = consulta(pendente.substr(4, tamanho));
            if (q.compare(QLatin1String("COMMIT"), Qt::CaseInsensitive) == 0 ||
                q.compare(QLatin1String("ROLLBACK"), Qt::CaseInsensitive) == 0) {
                if (l->marcada && q.startsWith(QLatin1String("C"), Qt::CaseInsensitive)) {
                    int restam = m_aperder;
                    // Takes one from the count only while it is above zero. A failed exchange
                    // reloads `restam`, so with one loss left and two connections committing at
                    // once, just one gets it.
                    while (restam > 0 && !m_aperder.compare_exchange_weak(restam, restam - 1)) {
                    }
                    if (restam > 0) {
                        // Stored before engolindo, which servidor() reads first; the other way
                        // round it could cut a session meant to be kept. Both are set before the
                        // COMMIT is forwarded below, so its answer cannot slip through.
                        l->mantem = m_mantemsessao.load();
                        l->engolindo = true;
                    }
                }
                l->marcada = false;
            } else if (!q.isEmpty() && m_aperder > 0) {
                std::lock_guard trava(m_mutex);
                if (!m_texto.isEmpty() && q.contains(m_texto, Qt::CaseInsensitive))
                    l->marcada = true;
            }
            // Spacing and case are removed: "set autocommit = 0" becomes SETAUTOCOMMIT=0.
            const QString simples = q.simplified().remove(u' ').toUpper();
            if (simples.startsWith(QLatin1String("STARTTRANSACTION")) ||
                simples.startsWith(QLatin1String("BEGIN"))) {
                l->explicita = true;
                l->escreveu = false;
            } else if (simples == QLatin1String("COMMIT") || simples == QLatin1String("ROLLBACK")) {
                l->explicita = false;
                l->escreveu = false;
            } else if (simples == QLatin1String("SETAUTOCOMMIT=0")) {
                l->semautocommit = true;
                l->escreveu = false;
            } else if (simples == QLatin1String("SETAUTOCOMMIT=1")) {
                l->semautocommit = false;
                l->escreveu = false;
            }
            l->emtransacao = l->explicita || l->semautocommit;
            const bool escrita = mudadados(q);
            // Writes are numbered from 1 across all connections; other packets get 0.
            const int vez = escrita ? ++m_escritas : 0;
            // Records each write outside a transaction but only the first inside one: BEGIN,
            // insert, update, COMMIT, delete records 1 (insert) and 3 (delete).
            if (escrita && (!l->emtransacao || !l->escreveu)) {
                std::lock_guard trava(m_mutex);
                m_inicios.emplace_back(vez, q);
            }
            if (escrita) l->escreveu = true;
            bool falha = false;
            if (escrita) {
                std::lock_guard trava(m_mutex);
                // The numbered write fails first and its text is remembered; the same text then
                // fails again on each retry until the count runs out. With write 3 and two
                // failures, write 3 and its next repetition fail.
                if (m_falhasrestantes > 0 &&
                    (vez == m_falhanaescrita ||
                     (!m_escritafalhada.isEmpty() && q == m_escritafalhada))) {
                    if (m_escritafalhada.isEmpty()) m_escritafalhada = q;
                    --m_falhasrestantes;
                    falha = true;
                }
            }
            if (falha) {
                if (m_derruba) {
                    falhou = true;
                    break;
                }
                const std::string erro = recusa();
                if (!enviatudo(l->cliente, erro.data(), erro.size())) {
                    falhou = true;
                    break;
                }
                // The refused statement never reaches the server; the client has already had its
                // answer from here.
                pendente.erase(0, 4 + tamanho);
                continue;
            }
            if (!enviatudo(l->servidor, pendente.data(), 4 + tamanho)) {
                falhou = true;
                break;
            }
            pendente.erase(0, 4 + tamanho);
        }
        if (falhou) break;
    }
    // Only the client's side ends here, leaving the server's session open for servidor() to hold
    // until soltasessoes() or the destructor.
    if (l->mantem)
        ::shutdown(l->cliente, SHUT_RDWR);
    else
        l->encerra();
}

void IntermediarioMysql::servidor(std::shared_ptr<Ligacao> l)
{
    char bloco[16384];
    for (;;) {
        const ssize_t n = ::recv(l->servidor, bloco, sizeof bloco, 0);
        if (n <= 0) break;
        if (l->engolindo) {
            // The server answered the COMMIT: it is done there, and the client never learns it.
            ++m_perdidas;
            if (!l->mantem) break;
            ::shutdown(l->cliente, SHUT_RDWR);
            // the session lives on the server until the test lets it go
            while (::recv(l->servidor, bloco, sizeof bloco, 0) > 0) {
            }
            break;
        }
        if (!enviatudo(l->cliente, bloco, size_t(n))) break;
    }
    // Also wakes cliente() if it is still waiting on its socket.
    l->encerra();
}
