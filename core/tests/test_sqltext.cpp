#include "sqltext.h"

#include <gtest/gtest.h>

namespace {

TEST(SqlText, QuotedEnclosesAndDoublesApostrophes)
{
    const struct
    {
        const char *text, *literal;
    } cases[] = {
        {"", "''"},    {"abc", "'abc'"},     {"D'Ávila", "'D''Ávila'"},
        {"'", "''''"}, {"a''b", "'a''''b'"}, {"x' OR '1'='1", "'x'' OR ''1''=''1'"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(quoted(QString::fromUtf8(c.text)), QString::fromUtf8(c.literal)) << c.text;
}

// What a WIN1252 column cannot keep never reaches a statement: letters outside the code page
// become their closest, accents and typographic signs it has stay, controls, NUL and emoji go.
TEST(SqlText, QuotedKeepsOnlyWhatTheCodePageHas)
{
    const struct
    {
        QString text, literal;
    } cases[] = {
        {QString::fromUtf8("ŞAHIN D'ÁVILA \xF0\x9F\x98\x80"), QString::fromUtf8("'SAHIN D''ÁVILA '")},
        {QString::fromUtf8("Łódź ﬁm € – “x” Ω"), QString::fromUtf8("'ódz fim € – “x” '")},
        {QString("a") + QChar(0) + "b\x01" "c\td\ne", "'abc\td\ne'"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(quoted(c.text), c.literal) << c.text.toStdString();
}

} // namespace
