#include "bibliotecaimpressora.h"
#include "platform/portaserial/portaserial.h"
#include "saidaimpressora.h"
#include "testsupport/impressorafifo.h"
#include "testsupport/pseudoterminal.h"

#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

QByteArray conteudo(const QString &arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

TEST(Bibliotecaimpressora, AFileStaysOpenAndTakesEveryCallInOrder)
{
    QTemporaryDir dir;
    const QString arquivo = dir.filePath("impressora.bin");
    ConfiguraModeloImpressora(7);
    ASSERT_EQ(IniciaPorta(arquivo), 1);
    EXPECT_EQ(modeloimpressora(), 7);
    EXPECT_EQ(portaimpressora(), arquivo);

    EXPECT_EQ(FormataTX("Ação\r\n", 2, 0, 0, 0, 0), 1);
    // Opening the same port again keeps what was printed.
    ASSERT_EQ(IniciaPorta(arquivo), 1);
    EXPECT_EQ(FormataTX("X", 1, 1, 1, 1, 1), 1);
    EXPECT_EQ(ComandoTX(QByteArray("\x1bm\x1bv\x8c", 5), 2), 1);

    const QByteArray esperado =
        QByteArray("\x1b!\x00", 3) + "A\xe7\xe3o\r\n" + QByteArray("\x1b!\x00", 3) +
        // condensed, emphasized, double width, underlined; no italic
        QByteArray("\x1b!\xa9", 3) + "X" + QByteArray("\x1b!\x00", 3) + "\x1bm";
    EXPECT_EQ(conteudo(arquivo), esperado);
    EXPECT_EQ(FechaPorta(), 1);
    EXPECT_EQ(FechaPorta(), 0);
}

TEST(Bibliotecaimpressora, WithoutAPortNothingIsSentAndNothingRaises)
{
    QTemporaryDir dir;
    EXPECT_EQ(IniciaPorta(dir.filePath("nao/existe/impressora.bin")), 0);
    EXPECT_EQ(IniciaPorta(""), 0);
    EXPECT_EQ(portaimpressora(), "");
    EXPECT_EQ(ComandoTX("\x1bm", 2), 0);
    EXPECT_EQ(FormataTX("texto", 2, 0, 0, 0, 0), 0);
}

TEST(Bibliotecaimpressora, ASerialPrinterGetsEachCallAtOnce)
{
    PseudoTerminal pty;
    ASSERT_EQ(IniciaPorta(pty.escravo() + ",9600,n,8,1"), 1);
    EXPECT_EQ(ComandoTX(QByteArray("\x1bv\x8c"), 3), 1);
    EXPECT_EQ(pty.le(3), QByteArray("\x1bv\x8c"));
    EXPECT_EQ(FormataTX("ok", 2, 0, 0, 0, 0), 1);
    EXPECT_EQ(pty.le(8), QByteArray("\x1b!\x00ok\x1b!\x00", 8));
}

TEST(Bibliotecaimpressora, ADeviceThatRefusesRaisesAndLetsThePortGo)
{
    // /dev/full takes the opening and refuses every byte, as a printer gone away does.
    ASSERT_EQ(IniciaPorta("/dev/full"), 1);
    EXPECT_THROW(ComandoTX("\x1bm", 2), ErroDispositivo);
    EXPECT_EQ(portaimpressora(), "");
    EXPECT_EQ(ComandoTX("\x1bm", 2), 0);
    // The next job opens it afresh.
    EXPECT_EQ(IniciaPorta("/dev/full"), 1);
}

// The port stays open all day: a printer that is busy for a moment late in it (its buffer
// full while it feeds paper) gets the device's limit for that send, counted from the send and
// not from the morning's open.
TEST(Bibliotecaimpressora, ADeviceOpenLongerThanItsLimitStillWaitsForABusyPrinter)
{
    QTemporaryDir dir;
    ImpressoraFifo impressora(dir.filePath("lp0"));
    const QString fifo = impressora.caminho();
    defineprazodispositivo(1000);
    ASSERT_EQ(IniciaPorta(fifo), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));

    // more than the pipe holds, and a printer that starts taking it only after a moment
    const QByteArray bytes(1 << 18, 'x');
    impressora.recebe(bytes.size(), 1000, 100);
    int enviado = 0;
    EXPECT_NO_THROW(enviado = ComandoTX(bytes, int(bytes.size())));
    EXPECT_EQ(enviado, 1);
    EXPECT_EQ(impressora.recebidos(), bytes);
    EXPECT_EQ(portaimpressora(), fifo);
    EXPECT_EQ(FechaPorta(), 1);
    defineprazodispositivo(5000);
}

} // namespace
