/*
 * Reads serial mode texts with lemodoserial, both accepted and refused ones, then opens a port
 * with the result through abreserial. A pseudo terminal takes the place of the device, so bytes
 * can be checked in both directions. Failure has two shapes: a bad text gives an empty optional, a
 * missing device raises ErroDispositivo.
 */
#include "portaserial.h"
#include "testsupport/pseudoterminal.h"

#include <gtest/gtest.h>

namespace {

TEST(Modoserial, ReadsTheWindowsForms)
{
    struct Caso
    {
        const char *texto;
        qint32 velocidade;
        QSerialPort::DataBits dados;
        QSerialPort::Parity paridade;
        QSerialPort::StopBits parada;
        QSerialPort::FlowControl fluxo;
    };
    // Settings left out come back as 9600, N, 8, 1, as the empty text shows. In "COM1:96,n,8,1"
    // the port prefix is dropped and 96 means 9600; a trailing p asks for hardware flow.
    const Caso casos[] = {
        {"baud=9600 parity=N data=8 stop=1", 9600, QSerialPort::Data8, QSerialPort::NoParity,
         QSerialPort::OneStop, QSerialPort::NoFlowControl},
        {"COM2:baud=4800 parity=e data=7 stop=2 xon=on", 4800, QSerialPort::Data7,
         QSerialPort::EvenParity, QSerialPort::TwoStop, QSerialPort::SoftwareControl},
        {"115200,o,8,1.5", 115200, QSerialPort::Data8, QSerialPort::OddParity,
         QSerialPort::OneAndHalfStop, QSerialPort::NoFlowControl},
        {"COM1:96,n,8,1", 9600, QSerialPort::Data8, QSerialPort::NoParity, QSerialPort::OneStop,
         QSerialPort::NoFlowControl},
        {"19200,n,8,1,p", 19200, QSerialPort::Data8, QSerialPort::NoParity, QSerialPort::OneStop,
         QSerialPort::HardwareControl},
        {"baud=2400 octs=on", 2400, QSerialPort::Data8, QSerialPort::NoParity, QSerialPort::OneStop,
         QSerialPort::HardwareControl},
        {"", 9600, QSerialPort::Data8, QSerialPort::NoParity, QSerialPort::OneStop,
         QSerialPort::NoFlowControl},
    };
    for (const Caso &c : casos) {
        const auto p = lemodoserial(c.texto);
        // Ends the test on a refusal, since the lines below dereference the optional.
        ASSERT_TRUE(p.has_value()) << c.texto;
        EXPECT_EQ(p->velocidade, c.velocidade) << c.texto;
        EXPECT_EQ(p->dados, c.dados) << c.texto;
        EXPECT_EQ(p->paridade, c.paridade) << c.texto;
        EXPECT_EQ(p->parada, c.parada) << c.texto;
        EXPECT_EQ(p->fluxo, c.fluxo) << c.texto;
    }
}

TEST(Modoserial, RefusesWhatWindowsRefuses)
{
    for (const char *texto : {"baud=abc", "parity=x", "data=9", "stop=3", "speed=9600",
                              "9600,n,8,1,z", "9600,q", "xon=maybe", "9600,n,8,1,x,9"})
        EXPECT_FALSE(lemodoserial(texto).has_value()) << texto;
}

TEST(Abreserial, OpensATerminalAndCarriesBytesBothWays)
{
    PseudoTerminal pty;
    auto porta = abreserial(pty.escravo(), *lemodoserial("9600,n,8,1"));
    ASSERT_TRUE(porta->isOpen());
    // The length is given because the third byte is zero, where a plain C string would end after
    // two.
    porta->write(QByteArray("\x1b\x40\x00\xff", 4));
    ASSERT_TRUE(porta->waitForBytesWritten(1000));
    EXPECT_EQ(pty.le(4), QByteArray("\x1b\x40\x00\xff", 4));

    pty.escreve("peso 1,250\r");
    QByteArray lido;
    // The text may arrive in pieces: read until all 11 bytes, ten characters and the CR, are in or
    // a second passes with nothing new.
    while (lido.size() < 11 && porta->waitForReadyRead(1000))
        lido += porta->readAll();
    EXPECT_EQ(lido, "peso 1,250\r");
}

TEST(Abreserial, AMissingDeviceRaisesWithTheSystemsWords)
{
    // Caught by hand rather than with EXPECT_THROW, to look at the message and the code.
    try {
        abreserial("/dev/nao-existe-balcora", ParametrosSerial{});
        FAIL() << "opened a device that does not exist";
    } catch (const ErroDispositivo &e) {
        EXPECT_FALSE(e.mensagem().isEmpty());
        EXPECT_NE(e.codigo(), 0);
    }
}

} // namespace
