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

} // namespace
