#include "alcanceservidor.h"

#include "conexao.h"
#include "conexaointerna.h"
#include "erros.h"
#include "esperapar.h"
#include "pausa.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <arpa/inet.h>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace conexaointerna;

namespace {

// A descriptor closed when it goes out of scope.
struct Descritor
{
    int fd = -1;
    ~Descritor()
    {
        if (fd >= 0) ::close(fd);
    }
};

// Waits for `eventos` on `fd` until `prazo`; false when the time ran out.
bool aguarda(int fd, short eventos, const QElapsedTimer &relogio, qint64 prazoms)
{
    for (;;) {
        const qint64 resta = prazoms - relogio.elapsed();
        if (resta <= 0) return false;
        pollfd p{fd, eventos, 0};
        const int r = ::poll(&p, 1, int(resta));
        if (r > 0) return true;
        if (r == 0) return false;
        if (errno != EINTR) return true;
    }
}

void poe32(QByteArray &b, quint32 v)
{
    const quint32 rede = htonl(v);
    b.append(reinterpret_cast<const char *>(&rede), 4);
}

void poetexto(QByteArray &b, const QByteArray &t)
{
    poe32(b, quint32(t.size()));
    b.append(t);
    while (b.size() % 4)
        b.append('\0');
}

struct FalhaServidor
{
    QString texto;
    qint64 quando;
};
std::mutex mutexfalhas;
std::map<QString, FalhaServidor> falhasrecentes;

} // namespace

namespace conexaointerna {

QString textosilencio(const QString &host, int segundos)
{
    return QStringLiteral("O servidor %1 não respondeu em %2 s").arg(host).arg(segundos);
}

// The client library waits three minutes for a server that accepts and never answers, and no
// setting of the driver shortens that. So before attaching, the server is asked for the
// protocol's greeting with our own limit: a server that answers anything (even a refusal) is
// there, and the attach goes on; one that cannot be reached is left to the attach's own
// error; one that stays silent fails the connect here.
void sondaservidor(const QString &host, int porta, const QString &arquivo, int segundos)
{
    QElapsedTimer relogio;
    relogio.start();
    const qint64 prazoms = qint64(segundos) * 1000;
    addrinfo dica{};
    dica.ai_socktype = SOCK_STREAM;
    addrinfo *enderecos = nullptr;
    if (::getaddrinfo(host.toUtf8().constData(), QByteArray::number(porta).constData(), &dica,
                      &enderecos) != 0)
        return;
    std::unique_ptr<addrinfo, void (*)(addrinfo *)> dono(enderecos, ::freeaddrinfo);
    Descritor s;
    s.fd = ::socket(enderecos->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (s.fd < 0) return;
    const auto silencio = [&] { return ErroBanco(textosilencio(host, segundos)); };
    if (::connect(s.fd, enderecos->ai_addr, enderecos->ai_addrlen) != 0) {
        if (errno != EINPROGRESS) return;
        if (!aguarda(s.fd, POLLOUT, relogio, prazoms)) throw silencio();
        int erro = 0;
        socklen_t tamanho = sizeof erro;
        ::getsockopt(s.fd, SOL_SOCKET, SO_ERROR, &erro, &tamanho);
        if (erro != 0) return;
    }
    // op_connect for an attach, generic architecture, one protocol offered.
    QByteArray pedido;
    poe32(pedido, 1);
    poe32(pedido, 19);
    poe32(pedido, 3);
    poe32(pedido, 1);
    poetexto(pedido, arquivo.toUtf8());
    poe32(pedido, 1);
    poetexto(pedido, {});
    for (const quint32 v : {10u, 1u, 2u, 2u, 1u})
        poe32(pedido, v);
    qsizetype enviado = 0;
    while (enviado < pedido.size()) {
        if (!aguarda(s.fd, POLLOUT, relogio, prazoms)) throw silencio();
        const ssize_t n = ::send(s.fd, pedido.constData() + enviado,
                                 size_t(pedido.size() - enviado), MSG_NOSIGNAL);
        if (n < 0 && errno != EAGAIN && errno != EINTR) return;
        if (n > 0) enviado += n;
    }
    if (!aguarda(s.fd, POLLIN, relogio, prazoms)) throw silencio();
}

// What names a server and its database among a connection's parameters.
QString chaveservidor(const QMap<QString, QString> &p)
{
    QStringList partes;
    for (const char *chave : {"driverid", "drivername", "server", "port", "database"})
        partes << p.value(QString::fromLatin1(chave)).trimmed().toLower();
    return partes.join(QLatin1Char('|'));
}

// The failure of the server's last trial, while it is recent enough to stand for a new one.
QString falharecente(const QString &chave)
{
    std::lock_guard trava(mutexfalhas);
    const auto it = falhasrecentes.find(chave);
    if (it == falhasrecentes.end()) return {};
    if (relogiotill() - it->second.quando < memoriafalhaservidorms) return it->second.texto;
    falhasrecentes.erase(it);
    return {};
}

void anotatentativa(const QString &chave, const QString &falha)
{
    std::lock_guard trava(mutexfalhas);
    if (falha.isEmpty())
        falhasrecentes.erase(chave);
    else
        falhasrecentes[chave] = {falha, relogiotill()};
}

// "host:path", "host/port:path": a Firebird server; a drive letter ("c:") is a local path.
bool servidorfirebird(const QString &database, QString &host, int &porta, QString &arquivo)
{
    static const QRegularExpression forma(QStringLiteral(R"(^([^:/\\]{2,})(?:/(\d+))?:(.+)$)"));
    const auto m = forma.match(database.trimmed());
    if (!m.hasMatch()) return false;
    host = m.captured(1);
    porta = m.captured(2).isEmpty() ? 3050 : m.captured(2).toInt();
    arquivo = m.captured(3);
    return true;
}

} // namespace conexaointerna

QString experimentaconexao(const TConexao &conexao)
{
    // Each trial has a name of its own: one given up on may still be connecting on its thread
    // when the next begins, and Qt drops a connection whose name another one takes.
    static std::atomic<int> ordem{0};
    const QString nome =
        conexao.nome() + QStringLiteral("_teste") + QString::number(ordem.fetch_add(1));
    const QMap<QString, QString> parametros = conexao.params();
    // Written by the trial before it ends, read only once it has.
    auto falha = std::make_shared<QString>();
    const auto tenta = [nome, parametros, falha](const std::atomic<bool> &) {
        try {
            TConexao teste(nome);
            for (auto it = parametros.cbegin(); it != parametros.cend(); ++it)
                teste.setParam(it.key(), it.value());
            teste.conecta();
        } catch (const std::exception &e) {
            *falha = textoerro(e);
            if (falha->isEmpty()) *falha = QStringLiteral("Falha ao conectar ao banco de dados");
        } catch (...) {
            *falha = QStringLiteral("Falha ao conectar ao banco de dados");
        }
    };
    if (!conexao.remota()) {
        tenta(std::atomic<bool>(false));
        return *falha;
    }
    const QString chave = chaveservidor(parametros);
    if (const QString anterior = falharecente(chave); !anterior.isEmpty()) return anterior;
    const int prazo = conexao.prazoconecta();
    EsperaPar espera;
    espera.texto = QStringLiteral("Aguardando o servidor");
    // the trial's own connect ends at the limit; the two seconds are the thread's and the
    // library's own
    espera.limitems = prazo * 1000 + 2000;
    espera.discretoms = 300;
    espera.janela = janelaemfrente();
    // a scanner or the operator typing ahead of the connect loses nothing
    espera.guardateclas = true;
    if (esperapar(espera, tenta) == FimEspera::Pronta) {
        anotatentativa(chave, *falha);
        return *falha;
    }
    QString host, arquivo;
    int porta = 3050;
    if (!servidorfirebird(conexao.param(QStringLiteral("Database")), host, porta, arquivo))
        host = conexao.param(QStringLiteral("Server")).trimmed();
    anotatentativa(chave, textosilencio(host, prazo));
    return textosilencio(host, prazo);
}
