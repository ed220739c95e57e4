// The window manager asked to bring another program's window forward, on an X server of the
// test's own with a stand-in manager that keeps what it is asked.
#include "janelas.h"

#include "testsupport/servidorx.h"

#include <gtest/gtest.h>

TEST(Janelas, TheManagerIsAskedForTheWindowOfThatTitleAsAPagerAsks)
{
    if (!temxvfb()) GTEST_SKIP() << "no Xvfb";
    ServidorX x(320, 240);
    ASSERT_FALSE(x.display().isEmpty());
    GerenteJanelasTeste gerente(x.display());
    ASSERT_TRUE(gerente.ativo());
    gerente.janela(QStringLiteral("Balcora"));
    const quint32 valeshop = gerente.janela(QStringLiteral("Valeshop"));
    gerente.janela(QStringLiteral("Valeshop 2"));
    const quint32 antigo = gerente.janela(QStringLiteral("Gerenciador Padrão"), false);
    DisplayTeste display(x.display());

    struct Caso
    {
        QString titulo;
        quint32 janela; // 0: none has that title, nothing is asked
    };
    const Caso casos[] = {
        {QStringLiteral("Valeshop"), valeshop},
        // a program that names its window only the old way, in Latin-1
        {QStringLiteral("Gerenciador Padrão"), antigo},
        {QStringLiteral("Valesho"), 0},
        {QStringLiteral("valeshop"), 0},
        {QString(), 0},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.titulo.toStdString());
        EXPECT_EQ(desktop::ativajanela(c.titulo), c.janela != 0);
        const QList<GerenteJanelasTeste::Pedido> pedidos = gerente.pedidos();
        if (c.janela == 0) {
            EXPECT_TRUE(pedidos.isEmpty());
            continue;
        }
        ASSERT_EQ(pedidos.size(), 1);
        EXPECT_EQ(pedidos[0].janela, c.janela);
        EXPECT_EQ(pedidos[0].fonte, 2u);
    }
}

// Where nothing can be asked the answer is false at once, and nothing is left behind.
TEST(Janelas, NoDisplayOrNoManagerThatListsItsWindowsAsksNothing)
{
    {
        DisplayTeste nenhum{QString()};
        EXPECT_FALSE(desktop::ativajanela(QStringLiteral("Valeshop")));
    }
    {
        // a display nobody serves
        DisplayTeste morto(QStringLiteral(":4095"));
        EXPECT_FALSE(desktop::ativajanela(QStringLiteral("Valeshop")));
    }
    if (!temxvfb()) GTEST_SKIP() << "no Xvfb";
    // A desktop without a manager of the EWMH kind: no list of windows to find it in.
    ServidorX x(320, 240);
    ASSERT_FALSE(x.display().isEmpty());
    DisplayTeste display(x.display());
    EXPECT_FALSE(desktop::ativajanela(QStringLiteral("Valeshop")));
}
