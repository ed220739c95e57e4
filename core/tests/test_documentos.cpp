#include "documentos.h"

#include <gtest/gtest.h>

namespace {

struct Caso
{
    const char *texto;
    bool valido;
};

TEST(Documentos, ValidaCnpj)
{
    const Caso casos[] = {
        // published numbers of public companies
        {"33.000.167/0001-01", true}, // Petrobras
        {"33000167000101", true},
        {"00.000.000/0001-91", true},  // Banco do Brasil
        {"60.701.190/0001-04", true},  // Itaú Unibanco
        {"33.592.510/0001-54", true},  // Vale
        {"47.960.950/0001-21", true},  // Magazine Luiza
        {"07.526.557/0001-00", true},  // Ambev
        {"00.360.305/0001-04", true},  // Caixa Econômica Federal
        {"33.000.167/0001-10", false}, // digits swapped
        {"33.000.167/0001-02", false},
        {"34.000.167/0001-01", false},
        {"00", true}, // nothing to weigh, both check digits 0
        {"", false},
        {"0", false},
        // a blank or a letter used to stop the form; now simply not a CNPJ
        {" 33000167000101", false},
        {"33000167000101 ", false},
        {"33.000.167 0001-01", false},
        {"3300016700O101", false},
        {"AB.CDE.FGH/IJKL-01", false},
        {"33000167000IO1", false},
    };
    for (const auto &c : casos)
        EXPECT_EQ(validacnpj(QString::fromUtf8(c.texto)), c.valido) << c.texto;
}

TEST(Documentos, ValidaCpf)
{
    const Caso casos[] = {
        {"529.982.247-25", true},
        {"52998224725", true},
        {"111.444.777-35", true},
        {"123.456.789-09", true},
        {"123.456.789-00", false},
        {"529.982.247-52", false},
        {"000.000.000-00", true}, // equal digits pass the check-digit rule
        {"11111111111", true},
        {"99999999999", true},
        {"", false},
        {"529 982 247 25", false},
        {"52998224725x", false},
        {"5299822472a", false},
        {"abc", false},
    };
    for (const auto &c : casos)
        EXPECT_EQ(validacpf(QString::fromUtf8(c.texto)), c.valido) << c.texto;
}

TEST(Documentos, ValidaEan)
{
    const Caso casos[] = {
        {"7894900011517", true},  // EAN-13 printed on a Brazilian soft drink
        {"7891000315507", true},  // EAN-13 of a Brazilian grocery
        {"5901234123457", true},  // EAN-13
        {"9780306406157", true},  // ISBN as EAN-13
        {"7894900011518", false}, // wrong last digit
        {"7894900011571", false},  {"789490 0011517", true}, // tested on the digits alone
        {" 7894900011517 ", true}, {"96385074", true},       // EAN-8
        {"96385075", false},       {"036000291452", true},   // UPC-A
        {"036000291453", false},   {"10012345678902", true}, // GTIN-14
        {"10012345678903", false}, {"789490001151", false},  // twelve digits with the wrong weights
        {"0000000000000", true},   {"123", false},           {"123456789", false}, {"", false},
        {"ABCDEFGH", false},
    };
    for (const auto &c : casos)
        EXPECT_EQ(validaean(QString::fromUtf8(c.texto)), c.valido) << c.texto;
}

TEST(Documentos, ValidaEmail)
{
    const Caso casos[] = {
        {"loja@exemplo.com.br", true},
        {"a@b.c", true},
        {"a@b@c.d", false},
        {"a@b.c@d", true}, // only the part between the at signs is the domain
        {"@exemplo.com", false},
        {"loja@", false},
        {"loja@exemplo", false},
        {"loja@exem plo.com", false},
        {"loja.exemplo.com", false},
        {"", false},
    };
    for (const auto &c : casos)
        EXPECT_EQ(validaemail(QString::fromUtf8(c.texto)), c.valido) << c.texto;
}

TEST(Documentos, Formats)
{
    const struct
    {
        QString (*rotina)(const QString &);
        const char *texto, *esperado;
    } casos[] = {
        {formatacnpj, "33000167000101", "33.000.167/0001-01"},
        {formatacnpj, "33.000.167/0001-01", "33.000.167/0001-01"},
        {formatacnpj, "3300016700010", "3300016700010"},
        {formatacnpj, "", ""},
        {formatacpf, "52998224725", "529.982.247-25"},
        {formatacpf, "529.982.247-2", "5299822472"},
        {formatacep, "01310100", "01.310-100"},
        {formatacep, "01310-100", "01.310-100"},
        {formatacep, "013101001", "01.310-100"}, // cut after the eighth digit
        {formatacep, "0131", "01.31-"},
        {formatacep, "0131010012", "0131010012"},
        {formatacep, "", ""},
        {formatamilhar, "5102", "5.102"},
        {formatamilhar, "5.102", "5.102"},
        {formatamilhar, "", ""},
        {formatatelefone, "(11) 1234-5678", "(011)1234-5678"},
        {formatatelefone, "1234567", "(000)3123-4567"},
        {formatatelefone, "12345678", "(000)1234-5678"},
        {formatatelefone, "912345678", "(000)912345678"},
        {formatatelefone, "(011) 1234-5678", "(011)1234-5678"},
        {formatatelefone, "(11) 91234-5678", "(119)1234-5678"},
        {formatatelefone, "+55 (11) 91234-5678", "+55 (11) 91234-5678"},
        {formatatelefone, "12-34", "1234"},
    };
    for (const auto &c : casos)
        EXPECT_EQ(c.rotina(QString::fromUtf8(c.texto)), c.esperado) << c.texto;
}

TEST(Documentos, MascaraTelefone)
{
    const struct
    {
        const char *texto, *esperado;
    } casos[] = {
        {"1134567890", "(11) 3456-7890"},
        {"11987654321", "(11) 98765-4321"},
        {"(11) 98765-4321", "(11) 98765-4321"},
        {"011987654321", "(11) 98765-4321"}, // the long-distance zero no longer costs a digit
        {"01134567890", "(11) 3456-7890"},
        {"87654321", "98765-4321"}, // mobile without its ninth digit
        {"97654321", "99765-4321"},
        {"34567890", "3456-7890"},
        {"2345678", "2234-5678"}, // seven digits: the first repeated
        {"987654321", "98765-4321"},
        {"9876543", "9876543"},              // no mask fits
        {"119876543210", "(11) 98765-4321"}, // cut to eleven digits
        {"", ""},
        {"sem numero", ""},
    };
    for (const auto &c : casos)
        EXPECT_EQ(mascaratelefone(QString::fromUtf8(c.texto)), c.esperado) << c.texto;

    EXPECT_TRUE(prefixotelefone("11987654321"));
    EXPECT_TRUE(prefixotelefone("1176543210"));
    EXPECT_TRUE(prefixotelefone("1166543210"));
    EXPECT_FALSE(prefixotelefone("1134567890"));
    EXPECT_FALSE(prefixotelefone("87654321")); // laid out without an area code
    EXPECT_FALSE(prefixotelefone(""));
}

TEST(Documentos, CodigoUfIbge)
{
    const struct
    {
        const char *uf, *codigo;
    } casos[] = {
        {"RO", "11"}, {"AC", "12"}, {"AM", "13"}, {"RR", "14"}, {"PA", "15"},  {"AP", "16"},
        {"TO", "17"}, {"MA", "21"}, {"PI", "22"}, {"CE", "23"}, {"RN", "24"},  {"PB", "25"},
        {"PE", "26"}, {"AL", "27"}, {"SE", "28"}, {"BA", "29"}, {"MG", "31"},  {"ES", "32"},
        {"RJ", "33"}, {"SP", "35"}, {"PR", "41"}, {"SC", "42"}, {"RS", "43"},  {"MS", "50"},
        {"MT", "51"}, {"GO", "52"}, {"DF", "53"}, {"sp", "-1"}, {"SP ", "-1"}, {"", "-1"},
        {"  ", "-1"}, {"EX", "-1"}, {"S", "-1"},
    };
    for (const auto &c : casos)
        EXPECT_EQ(codigoufibge(c.uf), c.codigo) << c.uf;
}

} // namespace
