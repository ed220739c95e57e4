/*
 * Checks that serial settings survive the trip through their text form, that the handshake and the
 * two flow flags move together, and that an opened port carries the settings. The first two tests
 * work on objects alone. The last opens one side of a pseudo terminal and reads on the other what
 * was written.
 */
#include "dispositivoserial.h"
#include "testsupport/pseudoterminal.h"

#include <QSerialPort>
#include <gtest/gtest.h>

namespace {

using D = DispositivoSerial;

TEST(DispositivoSerial, ParamsStringRestoresEverySetting)
{
    struct Caso
    {
        qint32 baud;
        int data;
        D::Paridade paridade;
        D::Parada parada;
        D::HandShake handshake;
    };
    const Caso casos[] = {
        {9600, 8, D::Paridade::Nenhuma, D::Parada::s1, D::HandShake::Nenhum},
        {7200, 7, D::Paridade::Par, D::Parada::s1eMeio, D::HandShake::RtsCts},
        {110, 5, D::Paridade::Espaco, D::Parada::s2, D::HandShake::XonXoff},
        {115200, 6, D::Paridade::Marca, D::Parada::s2, D::HandShake::DtrDsr},
        {600, 8, D::Paridade::Impar, D::Parada::s1, D::HandShake::Nenhum},
    };
    for (const Caso &c : casos) {
        D origem;
        origem.baud = c.baud;
        origem.data = c.data;
        origem.parity = c.paridade;
        origem.stop = c.parada;
        origem.setHandShake(c.handshake);
        D copia;
        // The copy starts with values of its own, so a setting the text failed to carry shows: a
        // case with no handshake passes only if setParamsString turns this software flow off.
        copia.baud = 1;
        copia.data = 5;
        copia.setSoftFlow(true);
        copia.setParamsString(origem.ParamsString());
        // Equal texts alone would not notice a setting that both leave out, hence the field by
        // field checks below.
        EXPECT_EQ(copia.ParamsString(), origem.ParamsString());
        EXPECT_EQ(copia.baud, c.baud);
        EXPECT_EQ(copia.data, c.data);
        EXPECT_EQ(copia.parity, c.paridade);
        EXPECT_EQ(copia.stop, c.parada);
        EXPECT_EQ(copia.handShake(), c.handshake);
        EXPECT_EQ(copia.hardFlow(), origem.hardFlow());
        EXPECT_EQ(copia.softFlow(), origem.softFlow());
    }
    // what the text leaves out or does not understand stays as it was
    D d;
    d.baud = 4800;
    d.setParamsString("baud=abc data=9 parity=Q lixo");
    EXPECT_EQ(d.ParamsString(), "baud=4800 parity=N data=8 stop=1");
    // the stores' older form, and a keyed form of their own
    d.setParamsString("19200,e,7,2,x");
    EXPECT_EQ(d.ParamsString(), "baud=19200 parity=E data=7 stop=2 xon=on");
    // The handshake is still XonXoff from the x above; dtr=on has to replace it.
    d.setParamsString("baud=1200 dtr=on");
    EXPECT_EQ(d.handShake(), D::HandShake::DtrDsr);
}

TEST(DispositivoSerial, HandshakeAndFlowsHangTogether)
{
    D d;
    d.setHandShake(D::HandShake::RtsCts);
    EXPECT_TRUE(d.hardFlow());
    EXPECT_FALSE(d.softFlow());
    d.setSoftFlow(true);
    EXPECT_EQ(d.handShake(), D::HandShake::XonXoff);
    EXPECT_FALSE(d.hardFlow());
    d.setHardFlow(false); // not on: nothing changes
    EXPECT_EQ(d.handShake(), D::HandShake::XonXoff);
    d.setSoftFlow(false);
    EXPECT_EQ(d.handShake(), D::HandShake::Nenhum);
    // DtrDsr counts as neither flow: it travels in the dtr flag while Qt is told NoFlowControl.
    d.setHandShake(D::HandShake::DtrDsr);
    EXPECT_FALSE(d.hardFlow());
    EXPECT_FALSE(d.softFlow());
    EXPECT_TRUE(d.parametros().dtr);
    EXPECT_EQ(d.parametros().fluxo, QSerialPort::NoFlowControl);
    d.setHardFlow(true);
    EXPECT_EQ(d.parametros().fluxo, QSerialPort::HardwareControl);
    EXPECT_FALSE(d.parametros().dtr);
}

TEST(DispositivoSerial, OpensTheDeviceWithItsSettings)
{
    PseudoTerminal pt;
    D d;
    d.setParamsString("baud=19200 octs=on rts=hs");
    auto porta = d.abre(pt.escravo());
    ASSERT_TRUE(porta->isOpen());
    EXPECT_EQ(porta->baudRate(), 19200);
    EXPECT_EQ(porta->flowControl(), QSerialPort::HardwareControl);
    porta->write("\x05");
    // No event loop runs here, so this wait is what pushes the buffered byte out.
    porta->waitForBytesWritten(1000);
    EXPECT_EQ(pt.le(1), QByteArray("\x05"));
    EXPECT_THROW(d.abre("/nao/existe/tty"), ErroDispositivo);
}

} // namespace
