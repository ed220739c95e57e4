/*
 * Checks the flags table, the hand-over text file and the decoding of stored passwords, each case
 * on a test installation of its own. Writes go through the real writers while a hook collects
 * their SQL, so a case can compare the text sent with the value read back. A scripted messenger
 * records what the operator would have been told.
 */
#include "erros.h"
#include "fixturasfilas.h"
#include "flags.h"
#include "gravacao.h"
#include "testsupport/instalacao.h"
#include "testsupport/roteiro.h"
#include "ugeral.h"

#include <QFile>
#include <gtest/gtest.h>

TEST(Flags, ClosingFlagIsWrittenQuotedAndRetriedSilently)
{
    InstalacaoTeste inst;
    MensageiroRoteiro roteiro;
    QStringList vistos;
    // The hook sees the SQL of every try, failed ones included, so vistos counts attempts and not
    // rows written.
    defineganchogravacao([&](const QString &sql) { vistos << sql; });
    EXPECT_TRUE(gravaflagfechamento("SIM"));
    EXPECT_EQ(vistos, QStringList{"update flags set fechoupdv='SIM'"});
    QString valor;
    leflag("fechoupdv", valor);
    EXPECT_EQ(valor, "SIM");
    // The quote must be doubled in the SQL, or it would end the literal early; the read gives back
    // a single one.
    EXPECT_TRUE(gravaflagfechamento("N'O"));
    leflag("FECHOUPDV", valor);
    EXPECT_EQ(valor, "N'O");

    // A value the column cannot hold: three writes of two tries each, then silence.
    vistos.clear();
    EXPECT_FALSE(gravaflagfechamento("TALVEZ"));
    defineganchogravacao({});
    EXPECT_EQ(vistos.size(), 6);
    leflag("fechoupdv", valor);
    EXPECT_EQ(valor, "N'O");
    EXPECT_TRUE(roteiro.mensagens().empty());
}

TEST(Flags, ReadingAFlag)
{
    InstalacaoTeste inst;
    ASSERT_TRUE(gravabanco("delete from flags"));
    QString valor = "antes";
    leflag("numerovenda", valor); // no row
    EXPECT_EQ(valor, "antes");
    ASSERT_TRUE(gravabanco("insert into flags (fechoupdv, numerovenda) values ('NAO', '123')"));
    leflag("numerovenda", valor);
    EXPECT_EQ(valor, "123");
    EXPECT_THROW(leflag("naoexiste", valor), ErroBanco);
    EXPECT_EQ(valor, "123");
}

TEST(Flags, HandOverFileHoldsOnlyTheLastText)
{
    InstalacaoTeste inst;
    // The longer text goes first, so bytes left over from it would show after the shorter one.
    gravafecha("PRIMEIRO TEXTO MAIS LONGO");
    gravafecha("FECHOU");
    QFile f(inst.arquivo("fecha.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("FECHOU\r\n"));
}

TEST(Flags, StoredPasswordsInBothSchemes)
{
    InstalacaoTeste inst;
    // The older scheme: every byte b stands for (1 - b) mod 256 in the Windows code page, so
    // lower-case letters land on that code page's own characters (0x9F is Ÿ, 0x83 is ƒ).
    struct Caso
    {
        QString armazenado;
        QString senha;
    };
    // Worked for "ab1~": a is 97, and 1 - 97 is -96, or 160 (0xA0); b gives 159 (0x9F), 1 gives
    // 208 (0xD0) and ~ gives 131 (0x83).
    const Caso casos[] = {
        {"", ""},
        {QString::fromUtf8("\u00A0\u0178\u00D0\u0192"), "ab1~"},
        {QString::fromUtf8("\u00BC\u00BE\u00C0\u00CE\u00CD"), "ECA34"},
    };
    for (const auto &c : casos) {
        // Starts non-empty, so the empty case proves that the output is overwritten.
        QString texto = "x";
        decodificatexto(c.armazenado, texto);
        EXPECT_EQ(texto, c.senha) << c.senha.toStdString();
    }

    geral->criptografianovadeentrada = true;
    const QString cifrada = geral->criptoentradasistema.TextToCriptoHex("Segredo#1");
    EXPECT_EQ(decodificatexto(cifrada), "Segredo#1");
    EXPECT_EQ(decodificatexto("nada disso"), "");
}
