#include "chamadaservidor.h"

#include "conexao.h"
#include "conexaointerna.h"
#include "erros.h"
#include "esperapar.h"
#include "mensagens.h"
#include "pausa.h"

#include <QScopeGuard>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>

using namespace conexaointerna;

namespace conexaointerna {

// The call the thread of a connection `aolado` is running.
thread_local std::atomic<int> *fasecorrente = nullptr;

const QString textochamadaabandonada = QStringLiteral("Chamada ao servidor abandonada");

} // namespace conexaointerna

namespace {

// The innermost ChamadaServidor of this thread.
thread_local ChamadaServidor *chamadacorrente = nullptr;
std::atomic<int> fiosvivos{0};

// Milliseconds of the wall, from an arbitrary moment.
qint64 paredems()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

const QString textoaguardaservidor = QStringLiteral("Aguardando o servidor");
const QString textodesistencia = QStringLiteral("A espera pelo servidor foi interrompida");
const QString textonadagravado = QStringLiteral(": nada foi gravado nele");
const QString textotalvezgravado =
    QStringLiteral(": a gravação já tinha sido enviada a ele e pode ter sido feita");
const QString textoocupada = QStringLiteral(
    "A conexão com o servidor está ocupada com outra consulta desta estação");

// The server a connection names, for the operator: its host, or its file.
QString servidordaconexao(const TConexao &c)
{
    QString host, arquivo;
    int porta = 3050;
    if (servidorfirebird(c.param(QStringLiteral("Database")), host, porta, arquivo)) return host;
    const QString servidor = c.param(QStringLiteral("Server")).trimmed();
    return servidor.isEmpty() ? c.param(QStringLiteral("Database")).trimmed() : servidor;
}

// The whole call's limit when it names none: the connection's read limit.
int limiteleitura(const TConexao &c)
{
    bool propria = false;
    const int param = c.param(QStringLiteral("ReadTimeout")).trimmed().toInt(&propria);
    const int segundos = propria ? param : int(prazoleitura);
    return segundos > 0 ? segundos * 1000 : std::numeric_limits<int>::max();
}

// Waits for the answer `veio` tells of (it waits up to the milliseconds given and says
// whether the answer came), as ChamadaServidor says.
FimEspera aguardaresposta(const std::function<bool(int)> &veio,
                          qint64 limitems,
                          qint64 minimoparedems,
                          bool escrita)
{
    // a quick answer shows nothing
    if (veio(300)) return FimEspera::Pronta;
    limitems = std::clamp<qint64>(limitems, 0, std::numeric_limits<int>::max());
    minimoparedems = std::max<qint64>(0, minimoparedems);
    if (natela()) {
        EsperaPar espera;
        espera.texto = textoaguardaservidor;
        espera.limitems = int(limitems);
        espera.minimoparedems = int(minimoparedems);
        espera.janela = janelaemfrente();
        // a scanner or the operator typing ahead loses nothing
        espera.guardateclas = true;
        if (escrita)
            espera.desiste = [] {
                return confirma(QStringLiteral("Desistir de esperar pelo servidor?"));
            };
        else
            espera.desiste = [] { return true; };
        return esperapar(espera, [veio](const std::atomic<bool> &parar) {
            while (!parar && !veio(20)) {
            }
        });
    }
    // away from the screen there is nothing to show: the wait alone
    const qint64 inicio = relogiotill();
    const qint64 parede = paredems();
    while (!veio(20))
        if (relogiotill() - inicio > limitems && paredems() - parede > minimoparedems)
            return FimEspera::Esgotada;
    return FimEspera::Pronta;
}

} // namespace

// The thread of a connection `aolado`: its database connection is made, used and closed here,
// one call at a time.
struct FioConexao
{
    // One call handed to the thread, and what it left.
    struct Tarefa
    {
        std::function<void(TConexao &)> trabalho;
        // the SemPrazoBloqueio of the thread that made the call
        bool semprazo = false;
        // a statement that commits by itself as it runs (a change of the schema): given up
        // while it runs, it may still be made
        bool confirmasozinha = false;
        std::atomic<int> fase{Rodando};
        // under the mutex
        bool pronta = false;
        std::exception_ptr falha;
        bool perdida = false;
    };

    std::mutex mutex;
    std::condition_variable avisa;  // a call for the thread, or its end
    std::condition_variable pronto; // a call answered, or the thread ended
    std::shared_ptr<Tarefa> proxima;
    bool encerra = false;
    bool terminou = false;
    QString qtnome;

    void entrega(std::shared_ptr<Tarefa> tarefa)
    {
        std::lock_guard trava(mutex);
        proxima = std::move(tarefa);
        avisa.notify_one();
    }

    // Whether the call was answered, waiting up to `ms` for it.
    bool respondeu(const Tarefa &tarefa, int ms)
    {
        std::unique_lock trava(mutex);
        return pronto.wait_for(trava, std::chrono::milliseconds(ms),
                               [&] { return tarefa.pronta || terminou; }) &&
               tarefa.pronta;
    }

    // Gives the call up; whether its commit (or a statement that commits by itself) was
    // already on its way, so that it may have been made.
    static bool abandona(Tarefa &tarefa)
    {
        for (;;) {
            int fase = tarefa.fase.load();
            if (fase >= Abandonada) return fase == AbandonadaConfirmando;
            const int nova = fase == Confirmando ? AbandonadaConfirmando : Abandonada;
            if (tarefa.fase.compare_exchange_strong(fase, nova))
                return nova == AbandonadaConfirmando || tarefa.confirmasozinha;
        }
    }

    // The thread: the connection is made, used and closed here.
    static void roda(std::shared_ptr<FioConexao> fio, QString nome)
    {
        {
            TConexao interna(nome);
            interna.m_interna = true;
            for (;;) {
                std::shared_ptr<Tarefa> tarefa;
                {
                    std::unique_lock trava(fio->mutex);
                    fio->avisa.wait(trava, [&] { return fio->proxima || fio->encerra; });
                    if (!fio->proxima) break;
                    tarefa = std::move(fio->proxima);
                }
                bloqueiosemprazo = tarefa->semprazo;
                fasecorrente = &tarefa->fase;
                try {
                    TConexao::exigechamadaviva();
                    tarefa->trabalho(interna);
                } catch (...) {
                    tarefa->falha = std::current_exception();
                }
                fasecorrente = nullptr;
                bloqueiosemprazo = false;
                tarefa->trabalho = nullptr;
                {
                    std::lock_guard trava(fio->mutex);
                    tarefa->perdida = interna.m_perdida;
                    if (interna.conectado()) fio->qtnome = interna.m_qtNome;
                    tarefa->pronta = true;
                }
                fio->pronto.notify_all();
            }
            // the connection closes as it goes: a transaction still open goes back
        }
        {
            std::lock_guard trava(fio->mutex);
            fio->terminou = true;
        }
        fio->pronto.notify_all();
        --fiosvivos;
    }

    static std::shared_ptr<FioConexao> cria(const QString &nome)
    {
        auto fio = std::make_shared<FioConexao>();
        ++fiosvivos;
        std::thread(&FioConexao::roda, fio, nome).detach();
        return fio;
    }
};

QString TConexao::nomeqt()
{
    conecta();
    if (!m_remotaaolado) return m_qtNome;
    std::lock_guard trava(m_fio->mutex);
    return m_fio->qtnome;
}

int fiosdeconexaovivos()
{
    return fiosvivos;
}

ChamadaServidor::ChamadaServidor(int limitems)
    : m_anterior(chamadacorrente)
    , m_limitems(limitems)
    , m_inicio(relogiotill())
    , m_inicioparede(paredems())
{
    if (m_anterior) m_fim = m_anterior->m_fim;
    chamadacorrente = this;
}

ChamadaServidor::~ChamadaServidor()
{
    chamadacorrente = m_anterior;
}

ChamadaServidor *ChamadaServidor::corrente()
{
    return chamadacorrente;
}

qint64 ChamadaServidor::restantems() const
{
    qint64 resta = m_limitems > 0 ? m_limitems - (relogiotill() - m_inicio)
                                  : std::numeric_limits<qint64>::max();
    if (m_anterior) resta = std::min(resta, m_anterior->restantems());
    return resta;
}

const ChamadaServidor *ChamadaServidor::limitante() const
{
    const ChamadaServidor *primeira = this;
    qint64 menor = std::numeric_limits<qint64>::max();
    for (const ChamadaServidor *c = this; c; c = c->m_anterior) {
        if (c->m_limitems <= 0) continue;
        const qint64 resta = c->m_limitems - (relogiotill() - c->m_inicio);
        if (resta < menor) {
            menor = resta;
            primeira = c;
        }
    }
    return primeira;
}

qint64 ChamadaServidor::restanteparedems() const
{
    // a few seconds, or the whole limit when it is shorter: on the wall's own pace the limit
    // alone counts
    const ChamadaServidor *c = limitante();
    const qint64 minimo = std::min<qint64>(5000, std::max(0, c->m_limitems));
    return minimo - (paredems() - c->m_inicioparede);
}

int ChamadaServidor::limitesegundos() const
{
    return int((limitante()->m_limitems + 999) / 1000);
}

void ChamadaServidor::termina(const QString &motivo)
{
    for (ChamadaServidor *c = this; c; c = c->m_anterior)
        if (c->m_fim.isEmpty()) c->m_fim = motivo;
}

void TConexao::exigechamadaviva()
{
    if (fasecorrente && fasecorrente->load() >= Abandonada)
        throw ErroBanco(textochamadaabandonada);
}

void TConexao::exigetransacaoviva() const
{
    if (m_transacao && m_remotaaolado && !m_fio)
        throw ErroBanco(m_falhaperdida.isEmpty() ? textochamadaabandonada : m_falhaperdida);
}

void TConexao::defineaolado(bool aolado)
{
    if (aolado == m_aolado) return;
    desconecta();
    m_aolado = aolado;
}

void TConexao::largafio(bool espera)
{
    if (!m_fio) return;
    const std::shared_ptr<FioConexao> fio = std::move(m_fio);
    std::unique_lock trava(fio->mutex);
    fio->encerra = true;
    fio->avisa.notify_one();
    if (espera)
        fio->pronto.wait_for(trava, std::chrono::seconds(2), [&] { return fio->terminou; });
}

void TConexao::conectaaolado()
{
    if (m_remotaaolado) {
        if (m_fio) {
            if (!m_perdida || m_transacao) return;
            largafio(true);
        }
    } else if (QSqlDatabase::contains(m_qtNome) &&
               QSqlDatabase::database(m_qtNome, false).isOpen()) {
        // the main database's own file, opened here
        if (!m_perdida || m_transacao) return;
        desconecta();
    }
    m_perdida = false;
    std::optional<ChamadaServidor> propria;
    if (!chamadacorrente) propria.emplace();
    ChamadaServidor &chamada = *chamadacorrente;
    if (!chamada.fim().isEmpty()) throw ErroBanco(chamada.fim());
    if (m_ocupada) throw ErroBanco(textoocupada);
    exigetransacaoviva();
    if (beforeConnect) beforeConnect(*this);
    // A database file of this machine (a till without a back office: the server's connection
    // opens the main database) neither holds a table against a read nor goes silent: it is
    // opened here, as any local connection.
    if (!remota()) {
        m_remotaaolado = false;
        abre();
        return;
    }
    m_remotaaolado = true;
    const QString driver = param("DriverID").isEmpty() ? param("DriverName") : param("DriverID");
    m_mysql = driver.compare("MySQL", Qt::CaseInsensitive) == 0;
    if (chamada.m_limitems <= 0) chamada.m_limitems = limiteleitura(*this);
    // One outage costs the operator one wait: a server found silent a moment ago fails at once.
    const bool rede = true;
    const QString chave = chaveservidor(m_params);
    if (rede)
        if (const QString anterior = falharecente(chave); !anterior.isEmpty())
            throw ErroBanco(anterior);
    const std::shared_ptr<FioConexao> fio = FioConexao::cria(m_nome);
    auto tarefa = std::make_shared<FioConexao::Tarefa>();
    // The client library's own read limit outlasts the call's: the call ends at its deadline
    // with its own reason, and the library's limit only ends, some time after, a statement a
    // call left behind.
    QMap<QString, QString> parametros = m_params;
    if (const int limite = limiteleitura(*this); limite < std::numeric_limits<int>::max())
        parametros.insert(chaveParam(QStringLiteral("ReadTimeout")),
                          QString::number(2 * ((limite + 999) / 1000)));
    auto sessao = std::make_shared<qint64>(0);
    tarefa->trabalho = [parametros, sessao](TConexao &c) {
        c.limpaParams();
        for (auto it = parametros.cbegin(); it != parametros.cend(); ++it)
            c.setParam(it.key(), it.value());
        c.conecta();
        *sessao = c.sessao();
    };
    fio->entrega(tarefa);
    const int prazo = prazoconecta();
    // the connect's own limit ends it; the two seconds are the thread's and the library's own
    const qint64 limite = std::min<qint64>(qint64(prazo) * 1000 + 2000, chamada.restantems());
    FimEspera fim;
    {
        m_ocupada = true;
        const auto livre = qScopeGuard([this] { m_ocupada = false; });
        fim = aguardaresposta([fio, tarefa](int ms) { return fio->respondeu(*tarefa, ms); },
                              limite, chamada.restanteparedems(), false);
    }
    if (fim != FimEspera::Pronta && !fio->respondeu(*tarefa, 0)) {
        FioConexao::abandona(*tarefa);
        std::lock_guard trava(fio->mutex);
        fio->encerra = true;
        fio->avisa.notify_one();
        const QString texto = fim == FimEspera::Desistiu
                                  ? textodesistencia
                                  : textosilencio(servidordaconexao(*this), prazo);
        if (rede && fim == FimEspera::Esgotada) anotatentativa(chave, texto);
        chamada.termina(texto);
        throw ErroBanco(texto);
    }
    if (tarefa->falha) {
        {
            std::lock_guard trava(fio->mutex);
            fio->encerra = true;
            fio->avisa.notify_one();
        }
        QString texto;
        try {
            std::rethrow_exception(tarefa->falha);
        } catch (const std::exception &e) {
            texto = textoerro(e);
        } catch (...) {
        }
        if (texto.isEmpty()) texto = QStringLiteral("Falha ao conectar ao banco de dados");
        if (rede) anotatentativa(chave, texto);
        throw ErroBanco(texto);
    }
    m_fio = fio;
    m_sessao = *sessao;
    m_transacao = false;
    m_falhaperdida.clear();
}

void TConexao::nofio(const std::function<void(TConexao &)> &trabalho, bool escrita)
{
    const bool confirmasozinha = std::exchange(m_confirmasozinha, false);
    std::optional<ChamadaServidor> propria;
    if (!chamadacorrente) propria.emplace();
    ChamadaServidor &chamada = *chamadacorrente;
    escrita = escrita || m_transacao;
    const auto motivo = [escrita](const QString &base, bool incerta) {
        return escrita ? base + (incerta ? textotalvezgravado : textonadagravado) : base;
    };
    if (m_remotaaolado || m_aolado) {
        if (!chamada.fim().isEmpty()) throw ErroBanco(motivo(chamada.fim(), false));
        if (m_ocupada) throw ErroBanco(textoocupada);
        exigetransacaoviva();
    }
    if (!emlinhapropria()) {
        trabalho(*this);
        return;
    }
    if (chamada.m_limitems <= 0) chamada.m_limitems = limiteleitura(*this);
    auto tarefa = std::make_shared<FioConexao::Tarefa>();
    tarefa->trabalho = trabalho;
    tarefa->semprazo = bloqueiosemprazo;
    tarefa->confirmasozinha = confirmasozinha;
    const std::shared_ptr<FioConexao> fio = m_fio;
    fio->entrega(tarefa);
    FimEspera fim;
    {
        m_ocupada = true;
        const auto livre = qScopeGuard([this] { m_ocupada = false; });
        fim = aguardaresposta([fio, tarefa](int ms) { return fio->respondeu(*tarefa, ms); },
                              chamada.restantems(), chamada.restanteparedems(), escrita);
    }
    if (fim != FimEspera::Pronta && !fio->respondeu(*tarefa, 0)) {
        const bool incerta = FioConexao::abandona(*tarefa);
        const QString base =
            fim == FimEspera::Desistiu
                ? textodesistencia
                : textosilencio(servidordaconexao(*this), chamada.limitesegundos());
        chamada.termina(base);
        const QString texto = motivo(base, incerta);
        // the thread closes its connection once the server lets the statement go
        if (m_fio == fio) largafio(false);
        if (m_transacao) m_falhaperdida = texto;
        throw ErroBanco(texto);
    }
    m_perdida = tarefa->perdida;
    if (tarefa->falha) std::rethrow_exception(tarefa->falha);
}

int TConexao::executaaolado(const QString &sql, const QVariantList *valores)
{
    std::optional<ChamadaServidor> propria;
    if (!chamadacorrente) propria.emplace();
    exigetransacaoviva();
    conecta();
    if (gancho) gancho(sql);
    auto linhas = std::make_shared<int>(0);
    const bool sozinha = !m_transacao;
    const bool comvalores = valores != nullptr;
    const QVariantList copia = valores ? *valores : QVariantList();
    // a change of the schema commits by itself on MySQL as it runs
    m_confirmasozinha = !mudadados(sql);
    nofio(
        [sql, copia, comvalores, sozinha, linhas](TConexao &c) {
            const auto roda = [&] { *linhas = comvalores ? c.executa(sql, copia) : c.executa(sql); };
            if (!sozinha) {
                roda();
                return;
            }
            c.iniciaTransacao();
            try {
                roda();
                c.commit();
            } catch (...) {
                c.rollback();
                throw;
            }
        },
        true);
    return *linhas;
}

void TConexao::desconectaaolado()
{
    // A transaction still open goes back as the thread closes its connection; a thread
    // that is still running a call (this one dropped from inside its wait) is not waited.
    largafio(!m_ocupada);
    m_remotaaolado = false;
    m_transacao = false;
    m_perdida = false;
    m_falhaperdida.clear();
}

void TConexao::commitaolado()
{
    try {
        nofio([](TConexao &c) { c.commit(); }, true);
    } catch (...) {
        m_transacao = false;
        throw;
    }
    m_transacao = false;
    if (ganchoconfirmacao) ganchoconfirmacao();
}

void TConexao::rollbackaolado()
{
    if (!m_transacao) return;
    m_transacao = false;
    m_falhaperdida.clear();
    if (!m_fio) {
        // it went with the thread a call left behind
        m_perdida = false;
        return;
    }
    try {
        if (m_perdida) throw ErroBanco(QString());
        nofio([](TConexao &c) { c.rollback(); }, false);
    } catch (...) {
        // the thread's connection closes, and its transaction goes back with it
        largafio(false);
        m_perdida = false;
    }
}
