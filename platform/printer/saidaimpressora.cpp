#include "saidaimpressora.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringEncoder>
#include <cerrno>
#include <cstring>
#include <atomic>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A printer device (/dev/usb/lp0) or a pipe a print program reads. A stalled printer (paper
// out, a hung USB link) or a pipe nobody reads would hold a blocking write for as long as it
// lasts, and the sale screen with it: the device is opened without waiting and every write
// has the device limit, counted from the open.
class SaidaDispositivo : public SaidaImpressora
{
public:
    explicit SaidaDispositivo(const QString &caminho)
        : m_caminho(caminho)
    {
        m_relogio.start();
        m_fd = ::open(QFile::encodeName(caminho).constData(),
                      O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (m_fd < 0) {
            const int e = errno;
            if (e == ENOENT)
                throw ErroDispositivo("A impressora " + caminho + " não foi encontrada", e);
            if (e == ENXIO || e == ENODEV)
                throw ErroDispositivo("A impressora " + caminho + " não está pronta", e);
            throw ErroDispositivo("A impressora " + caminho + " não abriu: " +
                                      QString::fromLocal8Bit(std::strerror(e)),
                                  e);
        }
    }
    ~SaidaDispositivo() override
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    void escreve(const QByteArray &bytes) override
    {
        qsizetype enviado = 0;
        while (enviado < bytes.size()) {
            const ssize_t n =
                ::write(m_fd, bytes.constData() + enviado, size_t(bytes.size() - enviado));
            if (n > 0) {
                enviado += n;
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno != EAGAIN) {
                const int e = errno;
                throw ErroDispositivo("A impressora " + m_caminho + " recusou a impressão: " +
                                          QString::fromLocal8Bit(std::strerror(e)),
                                      e);
            }
            const qint64 resta = prazoms - m_relogio.elapsed();
            pollfd p{m_fd, POLLOUT, 0};
            if (resta <= 0 || ::poll(&p, 1, int(resta)) == 0)
                throw ErroDispositivo(QStringLiteral("A impressora %1 não respondeu em %2 s")
                                          .arg(m_caminho)
                                          .arg((prazoms + 999) / 1000),
                                      ETIMEDOUT);
        }
    }
    void fecha() override
    {
        ::close(m_fd);
        m_fd = -1;
    }

private:
    QString m_caminho;
    QElapsedTimer m_relogio;
    int m_fd = -1;
};

// A device, a pipe or a socket rather than a file to write: anything under /dev, and
// whatever exists and is no plain file. A printer missing from /dev is never made a file.
bool ehdispositivo(const QString &caminho)
{
    if (caminho.startsWith(QLatin1String("/dev/"))) return true;
    struct stat st{};
    return ::stat(QFile::encodeName(caminho).constData(), &st) == 0 && !S_ISREG(st.st_mode);
}

class SaidaSerial : public SaidaImpressora
{
public:
    SaidaSerial(const QString &dispositivo, const QString &parametros)
        : m_dispositivo(dispositivo)
    {
        m_relogio.start();
        const auto p = lemodoserial(parametros);
        if (!p)
            throw ErroDispositivo("Parâmetros inválidos para a porta serial: " + parametros,
                                  EINVAL);
        m_porta = abreserial(dispositivo, *p);
    }
    void escreve(const QByteArray &bytes) override
    {
        if (m_porta->write(bytes) != bytes.size())
            throw ErroDispositivo(m_porta->errorString(), int(m_porta->error()));
    }
    void fecha() override
    {
        // A printer that holds the line (out of paper, cover open) gets the device's limit from
        // the open to the last byte, however slowly it takes them: one that takes a byte now
        // and then never holds the till longer.
        while (m_porta->bytesToWrite() > 0) {
            const qint64 resta = prazoms - m_relogio.elapsed();
            if (resta <= 0)
                throw ErroDispositivo(QStringLiteral("A impressora %1 não respondeu em %2 s")
                                          .arg(m_dispositivo)
                                          .arg((prazoms + 999) / 1000),
                                      ETIMEDOUT);
            if (!m_porta->waitForBytesWritten(int(resta)) && m_porta->bytesToWrite() > 0 &&
                m_porta->error() != QSerialPort::TimeoutError)
                throw ErroDispositivo(m_porta->errorString(), int(m_porta->error()));
        }
        m_porta->close();
    }

private:
    QString m_dispositivo;
    QElapsedTimer m_relogio;
    std::unique_ptr<QSerialPort> m_porta;
};

class SaidaFila : public SaidaImpressora
{
public:
    explicit SaidaFila(const QString &fila)
        : m_fila(fila)
    {}
    void escreve(const QByteArray &bytes) override { m_bytes += bytes; }
    void fecha() override
    {
        QProcess lp;
        lp.start("lp", {"-d", m_fila, "-o", "raw"});
        if (!lp.waitForStarted(10000))
            throw ErroDispositivo("Não consegui chamar o lp: " + lp.errorString());
        lp.write(m_bytes);
        lp.closeWriteChannel();
        if (!lp.waitForFinished(30000) || lp.exitStatus() != QProcess::NormalExit ||
            lp.exitCode() != 0)
            throw ErroDispositivo("A fila " + m_fila + " recusou a impressão: " +
                                      QString::fromLocal8Bit(lp.readAllStandardError()).trimmed(),
                                  lp.exitCode());
    }

private:
    QString m_fila;
    QByteArray m_bytes;
};

} // namespace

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
