/*
 * Runs the display against a pseudo-terminal and compares the exact bytes that reach its other
 * end. The helpers rebuild the expected commands by hand, and the last test covers the calls that
 * must raise.
 */
#include "displayteclado.h"
#include "platform/portaserial/portaserial.h"
#include "testsupport/pseudoterminal.h"

#include <gtest/gtest.h>

namespace {

const QByteArray reset("\x1b\x40", 2);
const QByteArray limpa("\x0c", 1);

// Expects texto40 already padded to 40 bytes; the \x01 is the column.
QByteArray linha(int n, const QByteArray &texto40)
{
    return QByteArray("\x1f\x24\x01", 3) + char(n) + texto40;
}

TEST(DisplayTeclado, SpeaksTheCustomerDisplayCommands)
{
    PseudoTerminal pty;
    DisplayTeclado d(pty.escravo() + ",9600,n,8,1");
    EXPECT_FALSE(d.ativo());
    d.ativar();
    ASSERT_TRUE(d.ativo());
    d.limparDisplay();
    d.escrever(1, QString::fromUtf8("Preço"));
    d.alinhamento = DisplayTeclado::Alinhamento::Direita;
    d.escrever(2, "12,50");
    d.alinhamento = DisplayTeclado::Alinhamento::Centro;
    // Fifty characters exceed the width, so 40 arrive and no alignment blanks are added.
    d.escrever(1, QString(50, 'x'));
    // The ç travels as the single byte E7, so "Preço" takes 5 columns and leaves 35 blanks.
    const QByteArray esperado = reset + limpa + linha(1, "Pre\xe7o" + QByteArray(35, ' ')) +
                                linha(2, QByteArray(35, ' ') + "12,50") +
                                linha(1, QByteArray(40, 'x'));
    EXPECT_EQ(pty.le(esperado.size()), esperado);
}

TEST(DisplayTeclado, CentredTextSplitsTheBlanks)
{
    PseudoTerminal pty;
    DisplayTeclado d(pty.escravo());
    d.alinhamento = DisplayTeclado::Alinhamento::Centro;
    d.ativar();
    d.escrever(2, "F5-Venda");
    // 2 reset bytes, 4 of cursor command and 40 of text.
    EXPECT_EQ(pty.le(2 + 4 + 40),
              reset + linha(2, QByteArray(16, ' ') + "F5-Venda" + QByteArray(16, ' ')));
}

TEST(DisplayTeclado, WritingWithoutAPortRaises)
{
    DisplayTeclado d;
    EXPECT_THROW(d.limparDisplay(), ErroDispositivo);
    EXPECT_THROW(d.ativar(), ErroDispositivo);
    d.porta = "/dev/nao-existe-balcora";
    EXPECT_THROW(d.ativar(), ErroDispositivo);
    EXPECT_FALSE(d.ativo());
    PseudoTerminal pty;
    d.porta = pty.escravo();
    d.ativar();
    // The port is open here, so the raise comes from the line check.
    EXPECT_THROW(d.escrever(3, "x"), ErroDispositivo);
    d.desativar();
    EXPECT_THROW(d.escrever(1, "x"), ErroDispositivo);
}

} // namespace
