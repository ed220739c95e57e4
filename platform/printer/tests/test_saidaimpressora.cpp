#include "escpos.h"
#include "saidaimpressora.h"
#include "testsupport/impressorafifo.h"
#include "testsupport/prazoteste.h"
#include "testsupport/pseudoterminal.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <exception>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

QByteArray conteudo(const QString &arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

TEST(Destinoimpressora, ReadsThePortTableForms)
{
    PseudoTerminal pty;
    const auto fila = destinoimpressora(" lp:TM-T20 ");
    EXPECT_EQ(fila.tipo, DestinoImpressora::Tipo::Fila);
    EXPECT_EQ(fila.alvo, "TM-T20");

    const auto serial = destinoimpressora("/dev/ttyUSB0,9600,n,8,1");
    EXPECT_EQ(serial.tipo, DestinoImpressora::Tipo::Serial);
    EXPECT_EQ(serial.alvo, "/dev/ttyUSB0");
    EXPECT_EQ(serial.parametros, "9600,n,8,1");

    // A terminal is a serial port even without settings.
    EXPECT_EQ(destinoimpressora(pty.escravo()).tipo, DestinoImpressora::Tipo::Serial);

    const auto arquivo = destinoimpressora("/tmp/corte.txt");
    EXPECT_EQ(arquivo.tipo, DestinoImpressora::Tipo::Arquivo);
    EXPECT_EQ(arquivo.alvo, "/tmp/corte.txt");
}

TEST(Saidaimpressora, AFileIsReplacedByExactlyTheBytesSent)
{
    QTemporaryDir dir;
    const QString arquivo = dir.filePath("lp0");
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old content that must go");
    f.close();

    enviabytes(destinoimpressora(arquivo), QByteArray("\x1d\x56\x01\r\n", 5));
    EXPECT_EQ(conteudo(arquivo), QByteArray("\x1d\x56\x01\r\n", 5));

    enviabytes(destinoimpressora(arquivo), QByteArray());
    EXPECT_EQ(conteudo(arquivo), QByteArray());
}

TEST(Saidaimpressora, ASerialPrinterGetsRawBytes)
{
    PseudoTerminal pty;
    // Bytes a terminal line would translate (LF, CR, XON/XOFF) must arrive untouched.
    const QByteArray bytes("linha\n\r\x11\x13\x1b\x40", 11);
    enviabytes(destinoimpressora(pty.escravo() + ",19200,n,8,1"), bytes);
    EXPECT_EQ(pty.le(bytes.size()), bytes);
}

TEST(Saidaimpressora, ASerialPrinterTakingAByteNowAndThenFailsWithinItsLimit)
{
    PseudoTerminal pty;
    // the printer takes a byte every few milliseconds, so every wait sees some progress
    std::atomic<bool> para{false};
    std::thread impressora([&] {
        while (!para) {
            pty.le(1, 20);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    defineprazodispositivo(400);
    QString texto;
    try {
        enviabytes(destinoimpressora(pty.escravo() + ",9600,n,8,1"), QByteArray(1 << 20, 'x'));
    } catch (const ErroDispositivo &e) {
        texto = QString::fromUtf8(e.what());
    }
    para = true;
    impressora.join();
    defineprazodispositivo(5000);
    EXPECT_EQ(texto, "A impressora " + pty.escravo() + " não respondeu em 1 s");
}

TEST(Saidaimpressora, ARawQueueGetsTheBytesThroughLp)
{
    QTemporaryDir dir;
    const QString capturado = dir.filePath("capturado");
    QFile lp(dir.filePath("lp"));
    ASSERT_TRUE(lp.open(QIODevice::WriteOnly));
    lp.write(("#!/bin/sh\necho \"$@\" > '" + capturado + ".args'\ncat > '" + capturado + "'\n")
                 .toUtf8());
    lp.close();
    lp.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", dir.path().toUtf8() + ":" + path);

    enviabytes(destinoimpressora("lp:CAIXA1"), QByteArray("\x1b\x6d", 2));
    EXPECT_EQ(conteudo(capturado), QByteArray("\x1b\x6d", 2));
    EXPECT_EQ(conteudo(capturado + ".args").trimmed(), "-d CAIXA1 -o raw");
    qputenv("PATH", path);
}

TEST(Saidaimpressora, UnreachableDestinationsRaise)
{
    QTemporaryDir dir;
    EXPECT_THROW(enviabytes(destinoimpressora(dir.filePath("nao/existe")), "x"), ErroDispositivo);
    EXPECT_THROW(enviabytes(destinoimpressora(""), "x"), ErroDispositivo);
    EXPECT_THROW(enviabytes(destinoimpressora("/dev/nao-existe,9600,n,8,1"), "x"), ErroDispositivo);
    EXPECT_THROW(enviabytes(destinoimpressora(dir.filePath("x") + ",9600,q"), "x"),
                 ErroDispositivo);
}

// A printer that stalls (a pipe that nobody drains, as a hung USB printer) costs the device
// limit and a message naming it; one whose pipe has no reader, or a device missing from /dev,
// fails at once, and nothing is made in /dev.
TEST(Saidaimpressora, AStalledOrMissingDeviceFailsWithinItsLimitNamingIt)
{
    QTemporaryDir dir;
    ImpressoraFifo impressora(dir.filePath("lp0"), true);
    const QString fifo = impressora.caminho();
    defineprazodispositivo(400);
    const auto falha = [](const QString &destino, const QByteArray &bytes) {
        QElapsedTimer relogio;
        relogio.start();
        QString texto;
        try {
            enviabytes(destinoimpressora(destino), bytes);
        } catch (const ErroDispositivo &e) {
            texto = QString::fromUtf8(e.what());
        }
        EXPECT_LT(relogio.elapsed(), comfolga(1400)) << texto.toStdString();
        return texto;
    };
    EXPECT_EQ(falha(fifo, "x"), "A impressora " + fifo + " não está pronta");

    // a reader that never reads: the pipe takes its buffer and then stalls
    impressora.abreleitor();
    QElapsedTimer relogio;
    relogio.start();
    EXPECT_EQ(falha(fifo, QByteArray(1 << 20, 'x')), "A impressora " + fifo + " não respondeu em 1 s");
    EXPECT_GE(relogio.elapsed(), 350);
    // drained, the same pipe prints
    impressora.esvazia();
    EXPECT_EQ(falha(fifo, "ok"), "");
    EXPECT_EQ(impressora.leagora(2), "ok");
    // the print program reading the pipe goes away in the middle of a receipt: the receipt
    // fails, and the till goes on
    auto saida = abresaida(destinoimpressora(fifo));
    impressora.fechaleitor();
    try {
        saida->escreve("resto");
        ADD_FAILURE();
    } catch (const ErroDispositivo &e) {
        EXPECT_TRUE(e.mensagem().startsWith("A impressora " + fifo + " recusou a impressão: "))
            << e.mensagem().toStdString();
        EXPECT_EQ(e.codigo(), EPIPE);
    }
    saida.reset();

    const QString ausente = "/dev/balcora-teste-" + QString::number(::getpid());
    EXPECT_EQ(falha(ausente, "x"), "A impressora " + ausente + " não foi encontrada");
    EXPECT_FALSE(QFile::exists(ausente));
    defineprazodispositivo(5000);
}

// A waiter as the till's: the send on a thread of its own, the caller waiting for it up to its
// limit and a little more; what it was asked is kept for the test.
struct EsperaEmThread
{
    struct Pedido
    {
        QString texto;
        int limitems = 0;
        bool outrathread = false;
    };
    std::vector<Pedido> pedidos;

    EsperaEmThread()
    {
        defineesperadispositivo(
            [this](const QString &texto, int limitems, const std::function<void()> &chamada) {
                auto pronto = std::make_shared<std::atomic<bool>>(false);
                auto falha = std::make_shared<std::exception_ptr>();
                auto outra = std::make_shared<std::atomic<bool>>(false);
                const auto chamador = std::this_thread::get_id();
                std::thread([=] {
                    *outra = std::this_thread::get_id() != chamador;
                    try {
                        chamada();
                    } catch (...) {
                        *falha = std::current_exception();
                    }
                    *pronto = true;
                }).detach();
                QElapsedTimer relogio;
                relogio.start();
                while (!*pronto && relogio.elapsed() < comfolga(limitems))
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                pedidos.push_back({texto, limitems, *outra});
                if (!*pronto) return false;
                if (*falha) std::rethrow_exception(*falha);
                return true;
            });
    }
    ~EsperaEmThread() { defineesperadispositivo({}); }
};

// A device file, a serial port and a print queue each send beside their caller, within the
// send's limit (the queue's program its own forty seconds), and the printer gets every byte in
// order; a device that refuses still raises its own error through the wait.
TEST(Saidaimpressora, EverySendGoesThroughTheWaiterOnAThreadOfItsOwn)
{
    QTemporaryDir dir;
    ImpressoraFifo impressora(dir.filePath("lp0"));
    PseudoTerminal pty;
    QFile lp(dir.filePath("lp"));
    ASSERT_TRUE(lp.open(QIODevice::WriteOnly));
    lp.write(("#!/bin/sh\ncat > '" + dir.filePath("fila") + "'\n").toUtf8());
    lp.close();
    lp.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", dir.path().toUtf8() + ":" + path);

    QByteArray bytes;
    for (int i = 0; i < 200000; ++i)
        bytes += char('A' + i % 26);
    EsperaEmThread espera;
    defineprazodispositivo(3000);
    // the device's reader drains the pipe as the printer would
    impressora.recebe(bytes.size(), 3000);
    EXPECT_NO_THROW(enviabytes(destinoimpressora(impressora.caminho()), bytes));
    EXPECT_EQ(impressora.recebidos(), bytes);

    // a serial port keeps a pause asked between the bytes in its place
    {
        auto serial = abresaida(destinoimpressora(pty.escravo() + ",115200,n,8,1"));
        serial->pausa(100);
        serial->escreve(bytes.left(1000));
        serial->pausa(100);
        serial->escreve(bytes.mid(1000, 2000));
        QElapsedTimer relogio;
        relogio.start();
        EXPECT_NO_THROW(serial->fecha());
        EXPECT_GE(relogio.elapsed(), 200);
    }
    EXPECT_EQ(pty.le(3000), bytes.left(3000));

    EXPECT_NO_THROW(enviabytes(destinoimpressora("lp:CAIXA1"), bytes));
    EXPECT_EQ(conteudo(dir.filePath("fila")), bytes);
    qputenv("PATH", path);

    try {
        enviabytes(destinoimpressora("/dev/full"), "x");
        ADD_FAILURE();
    } catch (const ErroDispositivo &e) {
        EXPECT_TRUE(e.mensagem().startsWith("A impressora /dev/full recusou a impressão: "))
            << e.mensagem().toStdString();
    }
    defineprazodispositivo(5000);

    ASSERT_EQ(espera.pedidos.size(), 4u);
    const int limites[] = {3000, 3000, 40000, 3000};
    for (size_t i = 0; i < espera.pedidos.size(); ++i) {
        EXPECT_EQ(espera.pedidos[i].texto, "Aguardando a impressora") << i;
        EXPECT_EQ(espera.pedidos[i].limitems, limites[i]) << i;
        EXPECT_TRUE(espera.pedidos[i].outrathread) << i;
    }
}

// A send the wait gave up on fails as a time-out naming the printer. The send itself may still
// be running: letting the output go must not close its device under it, or the descriptor's
// number, taken by the next file opened, would get the rest of the receipt.
TEST(Saidaimpressora, ASendTheWaitGaveUpOnFailsAsATimeOutAndKeepsItsDevice)
{
    QTemporaryDir dir;
    ImpressoraFifo impressora(dir.filePath("lp0"));
    const QString fifo = impressora.caminho();
    std::function<void()> deixada;
    defineesperadispositivo([&](const QString &, int, const std::function<void()> &chamada) {
        deixada = chamada;
        return false;
    });
    defineprazodispositivo(1000);
    {
        auto saida = abresaida(destinoimpressora(fifo));
        try {
            saida->escreve("resto do cupom");
            ADD_FAILURE();
        } catch (const ErroDispositivo &e) {
            EXPECT_EQ(e.mensagem(), "A impressora " + fifo + " não respondeu em 1 s");
            EXPECT_EQ(e.codigo(), ETIMEDOUT);
        }
        saida->fecha();
    }
    defineesperadispositivo({});
    // another file opened meanwhile, where a closed number would be given again
    QFile outro(dir.filePath("outro.txt"));
    ASSERT_TRUE(outro.open(QIODevice::WriteOnly));
    ASSERT_TRUE(deixada);
    deixada();
    deixada = nullptr;
    outro.close();
    EXPECT_EQ(conteudo(dir.filePath("outro.txt")), QByteArray());
    EXPECT_EQ(impressora.leagora(64), "resto do cupom");
    defineprazodispositivo(5000);
}

TEST(Textoimpressora, WritesTheStoresCodePage)
{
    EXPECT_EQ(textoimpressora(QString::fromUtf8("Ação R$ 1,00 €")),
              QByteArray("A\xe7\xe3o R$ 1,00 \x80"));
    EXPECT_EQ(textoimpressora(QString::fromUtf8("✓ 😀")), QByteArray("? ?"));
}

// A card receipt's line or a platform's message with commands in it (initialise, cut, open the
// drawer, a status request) prints them as blanks; the line breaks stay.
TEST(Textoimpressora, AControlCharacterNeverGoesOutAsACommand)
{
    const QString peer = QStringLiteral("VIA CLIENTE\x1b@\x1dV\x01\x1bp\x00\x19\xfa\x10\x04\x01"
                                        "\tFIM\x7f\r\nLINHA 2\n");
    EXPECT_EQ(textoimpressora(peer), QByteArray("VIA CLIENTE @ V  p  \xfa    FIM \r\nLINHA 2\n"));
}

TEST(Comandocorte, ByBrandWithoutRegardToCase)
{
    EXPECT_EQ(comandocorte("epson"), QByteArray::fromHex("1d5601"));
    EXPECT_EQ(comandocorte("Daruma"), QByteArray::fromHex("1b6d"));
    EXPECT_EQ(comandocorte("BEMATECH"), QByteArray::fromHex("1b7701"));
    EXPECT_EQ(comandocorte("mecaf"), QByteArray::fromHex("0a11"));
    EXPECT_TRUE(comandocorte("elgin").isEmpty());
    EXPECT_TRUE(comandocorte("").isEmpty());
}

} // namespace
