#include "saidaimpressora.h"

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringEncoder>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Opening a terminal without O_NONBLOCK waits for carrier on some adapters; this only asks
// whether the path is a terminal at all.
bool ehterminal(const QString &caminho)
{
    const int fd = ::open(QFile::encodeName(caminho).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    const bool terminal = ::isatty(fd);
    ::close(fd);
    return terminal;
}

std::atomic<int> prazoms{5000};

// The print queue's program: the time to start it and the time to take the job.
constexpr int partidalp = 10000;
constexpr int trabalholp = 30000;

std::mutex travaespera;
EsperaDispositivo &esperadefinida()
{
    static EsperaDispositivo espera;
    return espera;
}

ErroDispositivo naorespondeu(const QString &nome, int limitems)
{
    return ErroDispositivo(QStringLiteral("A impressora %1 não respondeu em %2 s")
                               .arg(nome)
                               .arg((limitems + 999) / 1000),
                           ETIMEDOUT);
}

// One send, waited for as the till waits for its devices; `nome` names the device when the
// wait gives it up.
void esperaenvio(const QString &nome, int limitems, const std::function<void()> &chamada)
{
    EsperaDispositivo espera;
    {
        const std::lock_guard trava(travaespera);
        espera = esperadefinida();
    }
    if (!espera) {
        chamada();
        return;
    }
    if (!espera(QStringLiteral("Aguardando a impressora"), limitems, chamada))
        throw naorespondeu(nome, limitems);
}

class SaidaArquivo : public SaidaImpressora
{
public:
    explicit SaidaArquivo(const QString &caminho)
        : m_arquivo(caminho)
    {
        if (!m_arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
            throw ErroDispositivo(m_arquivo.errorString(), errno);
    }
    void escreve(const QByteArray &bytes) override
    {
        if (m_arquivo.write(bytes) != bytes.size())
            throw ErroDispositivo(m_arquivo.errorString(), errno);
    }
    void fecha() override
    {
        if (!m_arquivo.flush()) throw ErroDispositivo(m_arquivo.errorString(), errno);
        m_arquivo.close();
    }

private:
    QFile m_arquivo;
};

// A device's descriptor, shared with the send in flight: a send the wait gave up on may still
// hold it when the output is let go, and the number must not be closed under it (the next file
// opened would take it and get the rest of the receipt).
struct Descritor
{
    explicit Descritor(int fd)
        : fd(fd)
    {}
    ~Descritor() { ::close(fd); }
    Descritor(const Descritor &) = delete;
    Descritor &operator=(const Descritor &) = delete;
    const int fd;
};

// A pipe whose reader went away (the print program ended in the middle of a receipt) answers
// a write with SIGPIPE, which would end the till: the signal is held on this thread while it
// writes, and one the write raised is taken before it is let go, the write failing with EPIPE.
class SemSigpipe
{
public:
    SemSigpipe()
    {
        sigemptyset(&m_sigpipe);
        sigaddset(&m_sigpipe, SIGPIPE);
        sigpending(&m_pendente);
        m_jaestava = sigismember(&m_pendente, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &m_sigpipe, &m_antes);
    }
    ~SemSigpipe()
    {
        if (!m_jaestava) {
            sigpending(&m_pendente);
            if (sigismember(&m_pendente, SIGPIPE)) {
                const timespec agora{0, 0};
                while (sigtimedwait(&m_sigpipe, nullptr, &agora) < 0 && errno == EINTR) {
                }
            }
        }
        pthread_sigmask(SIG_SETMASK, &m_antes, nullptr);
    }
    SemSigpipe(const SemSigpipe &) = delete;
    SemSigpipe &operator=(const SemSigpipe &) = delete;

private:
    sigset_t m_sigpipe{};
    sigset_t m_antes{};
    sigset_t m_pendente{};
    bool m_jaestava = false;
};

void escrevedispositivo(int fd, const QString &caminho, const QByteArray &bytes, int limitems)
{
    const SemSigpipe semsigpipe;
    QElapsedTimer relogio;
    relogio.start();
    qsizetype enviado = 0;
    while (enviado < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + enviado, size_t(bytes.size() - enviado));
        if (n > 0) {
            enviado += n;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) {
            const int e = errno;
            throw ErroDispositivo("A impressora " + caminho + " recusou a impressão: " +
                                      QString::fromLocal8Bit(std::strerror(e)),
                                  e);
        }
        const qint64 resta = limitems - relogio.elapsed();
        pollfd p{fd, POLLOUT, 0};
        if (resta <= 0 || ::poll(&p, 1, int(resta)) == 0) throw naorespondeu(caminho, limitems);
    }
}

// A printer device (/dev/usb/lp0) or a pipe a print program reads. A stalled printer (paper
// out, a hung USB link) or a pipe nobody reads would hold a blocking write for as long as it
// lasts: the device is opened without waiting and every write has the device limit. The
// limit counts from the write, not from the open: the maker's library keeps this output open
// for the whole day, and a printer busy for a moment late in it still gets its time.
class SaidaDispositivo : public SaidaImpressora
{
public:
    explicit SaidaDispositivo(const QString &caminho)
        : m_caminho(caminho)
    {
        const int fd = ::open(QFile::encodeName(caminho).constData(),
                              O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            const int e = errno;
            if (e == ENOENT)
                throw ErroDispositivo("A impressora " + caminho + " não foi encontrada", e);
            if (e == ENXIO || e == ENODEV)
                throw ErroDispositivo("A impressora " + caminho + " não está pronta", e);
            throw ErroDispositivo("A impressora " + caminho + " não abriu: " +
                                      QString::fromLocal8Bit(std::strerror(e)),
                                  e);
        }
        m_fd = std::make_shared<const Descritor>(fd);
    }
    void escreve(const QByteArray &bytes) override
    {
        if (!m_fd)
            throw ErroDispositivo("A impressora " + m_caminho + " recusou a impressão: " +
                                      QString::fromLocal8Bit(std::strerror(EBADF)),
                                  EBADF);
        const int limite = prazoms;
        esperaenvio(m_caminho, limite, [fd = m_fd, caminho = m_caminho, bytes, limite] {
            escrevedispositivo(fd->fd, caminho, bytes, limite);
        });
    }
    void fecha() override { m_fd.reset(); }

private:
    QString m_caminho;
    std::shared_ptr<const Descritor> m_fd;
};

// A device, a pipe or a socket rather than a file to write: anything under /dev, and
// whatever exists and is no plain file. A printer missing from /dev is never made a file.
bool ehdispositivo(const QString &caminho)
{
    if (caminho.startsWith(QLatin1String("/dev/"))) return true;
    struct stat st{};
    return ::stat(QFile::encodeName(caminho).constData(), &st) == 0 && !S_ISREG(st.st_mode);
}

// A serial port and the queue's program are Qt devices that watch their descriptors, which
// only a thread Qt started (or the screen's) may do: on another (a wait's), they are made, used
// and let go on one of Qt's, waited for here.
void numathreadqt(const std::function<void()> &trabalho)
{
    if (QAbstractEventDispatcher::instance()) {
        trabalho();
        return;
    }
    std::exception_ptr falha;
    const std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            trabalho();
        } catch (...) {
            falha = std::current_exception();
        }
    }));
    thread->start();
    thread->wait();
    if (falha) std::rethrow_exception(falha);
}

// What a serial send writes: bytes, each run after the pause the caller asked before it.
struct Trecho
{
    int pausams = 0;
    QByteArray bytes;
};

// Opens the port and writes and drains it. A printer that holds the line (out of paper, cover
// open) gets the device's limit from the open to the last byte, however slowly it takes them:
// one that takes a byte now and then never holds the till longer.
void enviaserial(const QString &dispositivo,
                 const ParametrosSerial &parametros,
                 const std::vector<Trecho> &trechos,
                 int limitems)
{
    QElapsedTimer relogio;
    relogio.start();
    const auto porta = abreserial(dispositivo, parametros);
    const auto esvazia = [&] {
        while (porta->bytesToWrite() > 0) {
            const qint64 resta = limitems - relogio.elapsed();
            if (resta <= 0) {
                // What the printer did not take goes, or letting the port go would wait for it.
                porta->clear(QSerialPort::Output);
                throw naorespondeu(dispositivo, limitems);
            }
            if (!porta->waitForBytesWritten(int(resta)) && porta->bytesToWrite() > 0 &&
                porta->error() != QSerialPort::TimeoutError)
                throw ErroDispositivo(porta->errorString(), int(porta->error()));
        }
    };
    for (const Trecho &t : trechos) {
        if (t.pausams > 0) {
            esvazia();
            QThread::msleep(ulong(std::clamp<qint64>(limitems - relogio.elapsed(), 0, t.pausams)));
        }
        if (porta->write(t.bytes) != t.bytes.size())
            throw ErroDispositivo(porta->errorString(), int(porta->error()));
    }
    esvazia();
    porta->close();
}

// A serial port is made, used and let go on one thread, the send's: the open here only tries
// it (so that a port missing or refused shows at the open), and the bytes wait for `fecha`.
class SaidaSerial : public SaidaImpressora
{
public:
    SaidaSerial(const QString &dispositivo, const QString &parametros)
        : m_dispositivo(dispositivo)
    {
        const auto p = lemodoserial(parametros);
        if (!p)
            throw ErroDispositivo("Parâmetros inválidos para a porta serial: " + parametros,
                                  EINVAL);
        m_parametros = *p;
        abreserial(dispositivo, m_parametros)->close();
    }
    void escreve(const QByteArray &bytes) override
    {
        if (m_trechos.empty()) m_trechos.emplace_back();
        m_trechos.back().bytes += bytes;
    }
    void pausa(int ms) override { m_trechos.push_back({ms, {}}); }
    void fecha() override
    {
        const std::vector<Trecho> trechos = std::exchange(m_trechos, {});
        const int limite = prazoms;
        esperaenvio(m_dispositivo, limite,
                    [dispositivo = m_dispositivo, parametros = m_parametros, trechos, limite] {
                        numathreadqt(
                            [&] { enviaserial(dispositivo, parametros, trechos, limite); });
                    });
    }

private:
    QString m_dispositivo;
    ParametrosSerial m_parametros;
    std::vector<Trecho> m_trechos;
};

void enviafila(const QString &fila, const QByteArray &bytes)
{
    QProcess lp;
    lp.start("lp", {"-d", fila, "-o", "raw"});
    if (!lp.waitForStarted(partidalp))
        throw ErroDispositivo("Não consegui chamar o lp: " + lp.errorString());
    lp.write(bytes);
    lp.closeWriteChannel();
    if (!lp.waitForFinished(trabalholp) || lp.exitStatus() != QProcess::NormalExit ||
        lp.exitCode() != 0)
        throw ErroDispositivo("A fila " + fila + " recusou a impressão: " +
                                  QString::fromLocal8Bit(lp.readAllStandardError()).trimmed(),
                              lp.exitCode());
}

class SaidaFila : public SaidaImpressora
{
public:
    explicit SaidaFila(const QString &fila)
        : m_fila(fila)
    {}
    void escreve(const QByteArray &bytes) override { m_bytes += bytes; }
    void fecha() override
    {
        const QByteArray bytes = std::exchange(m_bytes, {});
        esperaenvio(m_fila, partidalp + trabalholp,
                    [fila = m_fila, bytes] { numathreadqt([&] { enviafila(fila, bytes); }); });
    }

private:
    QString m_fila;
    QByteArray m_bytes;
};

} // namespace

void SaidaImpressora::pausa(int ms)
{
    QThread::msleep(ulong(std::max(0, ms)));
}

DestinoImpressora destinoimpressora(const QString &texto)
{
    DestinoImpressora d;
    const QString t = texto.trimmed();
    if (t.startsWith("lp:", Qt::CaseInsensitive)) {
        d.tipo = DestinoImpressora::Tipo::Fila;
        d.alvo = t.mid(3).trimmed();
        return d;
    }
    const int virgula = t.indexOf(',');
    if (virgula >= 0) {
        d.tipo = DestinoImpressora::Tipo::Serial;
        d.alvo = t.left(virgula).trimmed();
        d.parametros = t.mid(virgula + 1).trimmed();
        return d;
    }
    d.alvo = t;
    if (ehterminal(t)) d.tipo = DestinoImpressora::Tipo::Serial;
    return d;
}

std::unique_ptr<SaidaImpressora> abresaida(const DestinoImpressora &destino)
{
    if (destino.alvo.isEmpty()) throw ErroDispositivo("Nenhuma porta ou arquivo informado");
    switch (destino.tipo) {
    case DestinoImpressora::Tipo::Serial:
        return std::make_unique<SaidaSerial>(destino.alvo, destino.parametros);
    case DestinoImpressora::Tipo::Fila:
        return std::make_unique<SaidaFila>(destino.alvo);
    case DestinoImpressora::Tipo::Arquivo:
        break;
    }
    if (ehdispositivo(destino.alvo)) return std::make_unique<SaidaDispositivo>(destino.alvo);
    return std::make_unique<SaidaArquivo>(destino.alvo);
}

int prazodispositivo() { return prazoms; }

void defineprazodispositivo(int milissegundos) { prazoms = milissegundos; }

void defineesperadispositivo(EsperaDispositivo espera)
{
    const std::lock_guard trava(travaespera);
    esperadefinida() = std::move(espera);
}

void enviabytes(const DestinoImpressora &destino, const QByteArray &bytes)
{
    auto saida = abresaida(destino);
    saida->escreve(bytes);
    saida->fecha();
}

QByteArray textoimpressora(const QString &texto)
{
    QByteArray bytes;
    bytes.reserve(texto.size());
    for (const char32_t c : texto.toUcs4()) {
        // Texts reach the printer from peers too (a card receipt's lines, a platform's
        // message): a control byte in them would be a command (ESC, GS, a cut, a drawer's
        // pulse), so only the line breaks go as they are.
        if ((c < 0x20 && c != u'\r' && c != u'\n') || c == 0x7F) {
            bytes += ' ';
            continue;
        }
        // The code page is Latin-1 but for the block 80-9F, where it keeps the typographic
        // signs (the euro, curly quotes, dashes).
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            bytes += char(c);
            continue;
        }
        QStringEncoder cp1252("windows-1252");
        const QByteArray b = cp1252.encode(QString::fromUcs4(&c, 1));
        // The converter marks a character the code page lacks with its own substitute (SUB).
        const bool falta = cp1252.hasError() || b.size() != 1 || b == "\x1a";
        bytes += falta ? QByteArray("?") : b;
    }
    return bytes;
}
