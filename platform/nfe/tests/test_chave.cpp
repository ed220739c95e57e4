// The access key: the check digit of published keys, a refused one, and a key built from its
// parts.
#include "chave.h"

#include <gtest/gtest.h>

using namespace nfe;

TEST(Chave, PublishedKeysGetTheirCheckDigits)
{
    const char *publicadas[] = {
        "52060433009911002506550120000007800267301615",
        "35080599999090910270550010000000015180051273",
        "13181017921427000125650010000000309887251170", // remainder 0
        "41200323285089000185650010000013051817822496",
    };
    for (const char *c : publicadas) {
        const QString chave = QString::fromLatin1(c);
        SCOPED_TRACE(c);
        EXPECT_EQ(digitochave(chave.left(43)), chave.right(1).toInt());
        EXPECT_TRUE(chavevalida(chave));
    }
    EXPECT_FALSE(chavevalida(QStringLiteral("29181033657677000156650010001654399001654399")));
    EXPECT_NE(digitochave(QStringLiteral("2918103365767700015665001000165439900165439")), 9);
    EXPECT_FALSE(chavevalida(QStringLiteral("5206043300991100250655012000000780026730161")));
    EXPECT_EQ(digitochave(QStringLiteral("52060433009911002506550120000007800267301a1")), -1);
}

TEST(Chave, TheKeyIsBuiltFromItsParts)
{
    // the first published key: GO, April 2006, model 55, series 12, number 780, code 26730161
    const QString chave = montachave(52, QDate(2006, 4, 1), QStringLiteral("33.009.911/0025-06"),
                                     55, 12, 780, 0, 26730161);
    EXPECT_EQ(chave, QStringLiteral("52060433009911002506550120000007800267301615"));
    // a numeric code longer than eight digits keeps its last eight
    EXPECT_EQ(montachave(35, QDate(2026, 5, 3), QStringLiteral("11222333000181"), 65, 1, 999999999,
                         9, 1000000000)
                  .mid(34, 9),
              QStringLiteral("900000000"));
}
