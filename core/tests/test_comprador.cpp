/*
 * Checks how a customer code is judged to name a buyer, first as text typed on a screen and then
 * as the codigo of a loaded dataset row. Both forms treat code 0 as nobody.
 */
#include "comprador.h"
#include "dataset.h"
#include "parametros.h"

#include <gtest/gtest.h>

namespace {

// The code the screen holds, whether it names a buyer, the number read and what the sale's
// customer column gets.
TEST(Comprador, ReadsTheSaleCustomerCodeTheSameEverywhere)
{
    struct Caso
    {
        const char *codigo;
        bool sem;
        qlonglong numero;
        const char *coluna;
    };
    // Blank or non-numeric text goes to the column as 1, while a zero stays 0, even when written
    // 00. Code 1 itself does name a buyer, so the column's value alone cannot tell the two apart.
    const Caso casos[] = {
        {"", true, 0, "1"},      {"0", true, 0, "0"},   {" 12 ", false, 12, "12"},
        {"1", false, 1, "1"},    {"abc", true, 0, "1"}, {"12a", true, 0, "1"},
        {"-3", false, -3, "-3"}, {"00", true, 0, "0"},
    };
    for (const Caso &c : casos) {
        // Starting at -99 proves that the number is written even when there is no buyer.
        qlonglong n = -99;
        EXPECT_EQ(semcomprador(QString::fromUtf8(c.codigo), &n), c.sem) << c.codigo;
        EXPECT_EQ(n, c.numero) << c.codigo;
        EXPECT_EQ(clientesql(QString::fromUtf8(c.codigo)), QString::fromUtf8(c.coluna)) << c.codigo;
    }
}

TEST(Comprador, TellsALoadedCustomerRowThatNamesABuyer)
{
    Dataset clientes;
    EXPECT_FALSE(comprador(clientes)); // not read
    EXPECT_FALSE(temlinha(clientes));
    clientes.createDataSet({QStringLiteral("codigo"), QStringLiteral("nome")});
    EXPECT_FALSE(comprador(clientes)); // read, no row
    EXPECT_FALSE(temlinha(clientes));
    clientes.append();
    clientes.setField(QStringLiteral("codigo"), 0);
    clientes.post();
    EXPECT_TRUE(temlinha(clientes));
    EXPECT_FALSE(comprador(clientes)); // the screen's nobody
    clientes.edit();
    clientes.setField(QStringLiteral("codigo"), 7);
    clientes.post();
    EXPECT_TRUE(comprador(clientes));
    // A row without a codigo column counts as no buyer instead of failing.
    Dataset semcodigo;
    semcodigo.createDataSet({QStringLiteral("nome")});
    semcodigo.append();
    semcodigo.post();
    EXPECT_FALSE(comprador(semcodigo));
}

} // namespace
