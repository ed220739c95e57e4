/*
 * Checks that text enciphered to hex under a key comes back unchanged, and that input which does
 * not authenticate comes back empty. Each test takes a keyed object from one helper, then calls
 * its two conversions in turn. A token is nonce, ciphertext and tag in hex, and the damage cases
 * depend on that order.
 */
#include "evcriptografa.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

TEvCriptografa cipher(const QString &chave)
{
    TEvCriptografa c;
    c.setChave(chave);
    return c;
}

TEST(EvCriptografa, RoundTripsAnyText)
{
    const auto c = cipher(QString::fromUtf8("chave-da-loja"));
    const QRegularExpression upperHex("^[0-9A-F]+$");
    const QString texts[] = {
        "",
        "x",
        QString::fromUtf8("senha com acentuação e € e ✓"),
        "Database=servidor:/dados/BALCORA.FDB;User=SYSDBA",
        QString(5000, u'z'),
    };
    for (const QString &text : texts) {
        const QString hex = c.TextToCriptoHex(text);
        // Even the empty text matches, since nonce and tag alone give 56 digits.
        EXPECT_TRUE(upperHex.match(hex).hasMatch()) << hex.toStdString();
        // nonce (12) + one byte per UTF-8 byte + tag (16), two digits each
        EXPECT_EQ(hex.size(), 2 * (12 + text.toUtf8().size() + 16));
        EXPECT_EQ(c.CriptoHexToText(hex), text);
        EXPECT_EQ(c.CriptoHexToText(hex.toLower()), text);
    }
}

// A repeated nonce under one key would make these two tokens equal.
TEST(EvCriptografa, SameTextGivesDifferentTokens)
{
    const auto c = cipher("k");
    EXPECT_NE(c.TextToCriptoHex("mesmo"), c.TextToCriptoHex("mesmo"));
}

TEST(EvCriptografa, ForeignOrDamagedTextDeciphersToEmpty)
{
    const auto c = cipher("certa");
    const QString token = c.TextToCriptoHex("segredo");
    QString flipped = token;
    // The nonce fills digits 0 to 23 and the seven bytes of "segredo" 24 to 37, so 30 falls in the
    // fourth ciphertext byte.
    flipped[30] = flipped[30] == u'0' ? u'1' : u'0'; // a ciphertext digit
    QString badTag = token;
    badTag[badTag.size() - 1] = badTag.back() == u'0' ? u'1' : u'0';

    const QString cases[] = {
        "",
        "ABC",                        // odd length
        QString(2 * 27, u'A'),        // shorter than nonce and tag
        QString(2 * 40, u'0'),        // well formed, never enciphered
        token.left(token.size() - 2), // truncated
        token + "00",                 // extended
        token.left(20) + "G" + token.mid(21),
        token.left(20) + " " + token.mid(21),
        flipped,
        badTag,
        "texto claro",
    };
    for (const QString &hex : cases)
        EXPECT_EQ(c.CriptoHexToText(hex), QString()) << hex.toStdString();
    EXPECT_EQ(cipher("errada").CriptoHexToText(token), QString());
    EXPECT_EQ(cipher("").CriptoHexToText(token), QString());
    // Shows that the empty answers above came from the altered input or key, as the untouched
    // token still deciphers.
    EXPECT_EQ(c.CriptoHexToText(token), "segredo");
}

} // namespace
