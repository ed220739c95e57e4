/*
 * Checks the shared helpers for text, dates, money and SQL literals. Most are plain functions
 * driven by tables, but the SQL date forms depend on the dialect fields of the global geral, which
 * exists here only while an InstalacaoTeste is alive. The last tests send the produced literals
 * through a real engine and read them back, so they check what the database understands and not
 * only the spelling. Tests of date texts switch the default locale to US English to show that the
 * results do not follow it.
 */
#include "dataset.h"
#include "gravacao.h"
#include "rotinas.h"
#include "sqltext.h"
#include "testsupport/instalacao.h"
#include "ugeral.h"

#include <QLocale>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Unreadable text becomes zero here, so a misspelled table entry would silently compare as 0.
Money m(const char *texto)
{
    return Money::fromText(QString::fromUtf8(texto));
}

QString u(const char *texto)
{
    return QString::fromUtf8(texto);
}

// Day and month are both below 13, so a swapped order would still be a valid date and only the
// exact text reveals it: 09/12 against 12/09. The minute and second have one digit to show the
// zero padding.
const QDate nove(2026, 12, 9);
const QDateTime noveHora(nove, QTime(14, 5, 9));

// Counts beyond the length return the whole text, and zero or negative counts return an empty one,
// so callers need no range check of their own.
TEST(Rotinas, CutsAndFillsText)
{
    EXPECT_EQ(esquerda("abcdef", 3), "abc");
    EXPECT_EQ(esquerda("ab", 5), "ab");
    EXPECT_EQ(esquerda("ab", 0), "");
    EXPECT_EQ(esquerda("ab", -2), "");
    EXPECT_EQ(direita("abcdef", 2), "ef");
    EXPECT_EQ(direita("ab", 5), "ab");
    EXPECT_EQ(direita("ab", -1), ""); // never the whole text for a negative count
    EXPECT_EQ(espacos(3), "   ");
    EXPECT_EQ(espacos(-3), "");
    EXPECT_EQ(replica(3, "-="), "-=-=-=");
    EXPECT_EQ(replica(-1, "x"), "");
}

// The text is trimmed first, then both sides get the same number of blanks, so the result can miss
// the width by one. ABCDE in 40 leaves 35 blanks and gets 18 on each side, 41 characters in all;
// ABCD in 9 leaves 5 and gets 2 on each side, 8 in all.
TEST(Rotinas, CentresBetweenEqualRunsOfBlanks)
{
    EXPECT_EQ(completaespacos("ABCDE", 40), espacos(18) + "ABCDE" + espacos(18));
    EXPECT_EQ(completaespacos("  ABCD  ", 10), "   ABCD   ");
    EXPECT_EQ(completaespacos("ABCD", 9), "  ABCD  "); // even text in odd width: one shorter
    const QString longo = replica(45, "x");
    EXPECT_EQ(completaespacos(" " + longo + " ", 40), longo); // never cut
}

// The end marker is searched after the start marker, which is what lets "|" serve as both. The
// text between is returned untrimmed, as the leading blank in " 3" shows, so a caller that wants a
// bare value must trim it.
TEST(Rotinas, TextBetweenMarkers)
{
    const struct
    {
        const char *texto, *inicio, *fim, *esperado;
    } casos[] = {
        {"<protNFe versao=\"4.00\"><x>", "<protNFe", ">", " versao=\"4.00\""},
        {"[nItem 3] [nItem 4]", "[nItem", "]", " 3"},
        {"(servidor)[banco]|usuario|", "|", "|", "usuario"}, // same marker both ends
        {"abc(def", "(", ")", ""},                           // end marker missing
        {"abc(def", "(", "  ", "def"},                       // blank end marker: the rest
        {"abc(def)", "<", ">", ""},                          // start marker missing
        {"abc", "", "c", ""},                                // empty start marker never occurs
        {"a{1}b{2}", "{", "}", "1"},                         // first occurrences only
    };
    for (const auto &c : casos)
        EXPECT_EQ(textoentre(c.texto, c.inicio, c.fim), c.esperado) << c.texto;
}

TEST(Rotinas, RemovesAndReplacesCharacters)
{
    EXPECT_EQ(substituicaractere("a..b", ".", ""), "ab");
    EXPECT_EQ(substituicaractere("1.234.567", ".", ","), "1,234,567");
    EXPECT_EQ(substituicaractere("a.b", ".", ".."), "a..b");  // inserted text is not searched
    EXPECT_EQ(substituicaractere("a..b", "..", ","), "a..b"); // two characters never match
    EXPECT_EQ(substituicaractere("a..b", "", ","), "a..b");
    // The character comes first and the text second, the reverse of substituicaractere. Swapped
    // arguments would still compile.
    EXPECT_EQ(removecaractere("-", "12-34-5"), "12345");
    EXPECT_EQ(removecaractere("--", "12-34"), "12-34");
    EXPECT_EQ(tirapontos("1.234.567,89"), "1234567,89");
    EXPECT_EQ(trocapontovirgula("1.5"), "1,5");
    EXPECT_EQ(limpaaspas("D'Avila"), "D\"Avila");
    EXPECT_EQ(removeaspas("\"D'Avila\""), "DAvila");
    EXPECT_EQ(tiraaspasduplas("12\" tela"), "12' tela");
    // Only the digits 0 to 9 count; the fraction and the superscript are dropped although Unicode
    // classes them as numbers.
    EXPECT_EQ(sonumeros(u("CPF: 529.982.247-25 ½²")), "52998224725");
    // Accented letters are removed, not replaced by their plain form, so the word loses two
    // letters. Use tiraacentos first where they matter.
    EXPECT_EQ(soletrasenumeros(u("Açúcar 1kg-B!")), "Acar1kgB");
}

TEST(Rotinas, CharacterMaps)
{
    EXPECT_EQ(tiraacentos(u("Ação & Preço?")), "Acao E PrecoE");
    EXPECT_EQ(tiraacentos(u("ÄÅÁÂÀÃäáâàãÉÊËÈéêëèÍÎÏÌíîïìÖÓÔÒÕöóôòõÜÚÛüúûùÇç")),
              "AAAAAAaaaaaEEEEeeeeIIIIiiiiOOOOOoooooUUUuuuuCc");
    EXPECT_EQ(tiraacentos(u("ªº¦¥¶ß¾")), "   OOAO");
    EXPECT_EQ(tiraacentos(u("ÙÑñ")), u("ÙÑñ")); // not in the map
    // Each mapped character becomes one blank, so the length stays the same. This map blanks
    // quotes and the question mark but keeps comma, percent and ampersand.
    EXPECT_EQ(tiracaracteresespeciais(u("a\"b'c?d#e$f*gãhÑi•j,k%l&m")),
              u("a b c d e f g h i j,k%l&m"));
    // The second map does the opposite for those: quotes and the question mark stay, while comma,
    // percent, ampersand and the soft hyphen become blanks.
    EXPECT_EQ(tiracaracteresespeciais2(u("a\"b'c?d#e$f*gãhÑi•j,k%l&m\u00ADn")),
              u("a\"b'c d e f g h i j k l m n"));
    EXPECT_EQ(tiracaracteresespeciais(u("ÁÉÍ áéí çÇ")),
              u("ÁÉÍ áéí çÇ")); // letters a note takes stay
}

TEST(Rotinas, Tests)
{
    // Empty and blank text pass, so a caller that needs a number must check for emptiness
    // separately. valornumerico below refuses both.
    EXPECT_TRUE(sonumerico(""));
    EXPECT_TRUE(sonumerico("   "));
    EXPECT_TRUE(sonumerico(" 12 "));
    EXPECT_FALSE(sonumerico("1.2"));
    EXPECT_FALSE(sonumerico("1 2"));
    EXPECT_FALSE(sonumerico(u("１２"))); // full-width digits are not "0" to "9"

    // This test is looser than Money::parse, which refuses an exponent such as "1e5". Text
    // accepted here is not certain to be readable as an amount.
    for (const char *t : {"1.234,56", "12", "-3,5", ",5", "5,", " 7 ", "1,5E3", "1.2.3"})
        EXPECT_TRUE(valornumerico(t)) << t;
    for (const char *t : {"", "  ", "abc", "1,2,3", "12a", "1 234", "-", ","})
        EXPECT_FALSE(valornumerico(t)) << t;

    EXPECT_TRUE(contem("Quarta-feira", "feira"));
    EXPECT_FALSE(contem("Quarta-feira", "FEIRA"));
    // Differs from QString::contains, which finds an empty text in every string.
    EXPECT_FALSE(contem("abc", ""));
}

TEST(Rotinas, ReadsDatesInTheTillsShortForm)
{
    // Whatever the machine's own settings say.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // A day and month without a year take the current one, so the expected date has to be
    // computed.
    const int ano = QDate::currentDate().year();
    const struct
    {
        const char *texto;
        QDate data;
    } casos[] = {
        {"09/12/2026", nove},    {" 9/12/2026 ", nove},        {"29/02/2024", QDate(2024, 2, 29)},
        {"29/02/2023", QDate()}, {"12/31/2026", QDate()}, // month/day is not the till's form
        {"31/04/2026", QDate()}, {"09/12", QDate(ano, 12, 9)}, {"09-12-2026", QDate()},
        {"", QDate()},           {"aa/bb/cccc", QDate()},      {"00/00/0000", QDate()},
    };
    for (const auto &c : casos) {
        // Text that is no real date gives an invalid QDate, as with 29/02/2023, and datavalida
        // must agree with lerdata in each case.
        EXPECT_EQ(lerdata(c.texto), c.data) << c.texto;
        EXPECT_EQ(datavalida(c.texto), c.data.isValid()) << c.texto;
    }
    // Two-digit years fall into the fifty years around today.
    EXPECT_EQ(lerdata("01/01/" + QString::number(ano % 100)).year(), ano);
    // In 2026 this writes "96" and expects 1996; the next line writes "56" and expects 2056.
    EXPECT_EQ(lerdata("01/01/" + QString::number((ano - 30) % 100)).year(), ano - 30);
    EXPECT_EQ(lerdata("01/01/" + QString::number((ano + 30) % 100)).year(), ano + 30);
}

TEST(Rotinas, NvlGivesTheDefaultForANull)
{
    EXPECT_EQ(nvl(QVariant(), 0).toInt(), 0);
    EXPECT_EQ(nvl(QVariant(QMetaType(QMetaType::Double)), 0).toInt(), 0); // a database null
    // The default "x" is what proves the replacement. With a default of 0 a null would pass
    // anyway, because it converts to 0 by itself.
    EXPECT_EQ(nvl(QVariant(QMetaType(QMetaType::QString)), "x").toString(), "x");
    EXPECT_EQ(nvl(QVariant(5), 0).toInt(), 5);
    EXPECT_EQ(nvl(QVariant(QString("")), "x").toString(), ""); // an empty text is not a null
}

// Unlike toSql, this form keeps at most fifteen significant digits. 1234567890123.4567 has
// thirteen before the point, so two decimals remain and round to .46. The largest amount already
// uses all fifteen before the point and rounds up to a whole number. Amounts with up to eleven
// whole digits keep their four decimals.
TEST(Rotinas, ValorSqlWritesADotAndNoSeparators)
{
    const struct
    {
        Money valor;
        const char *esperado;
    } casos[] = {
        {m("1.234,56"), "1234.56"},
        {m("12"), "12"},
        {m("0,5"), "0.5"},
        {m("-0,0001"), "-0.0001"},
        {m("-1.234.567,8900"), "-1234567.89"},
        {Money(), "0"},
        {Money::fromRaw(12345678901234567), "1234567890123.46"}, // fifteen digits
        {Money::fromRaw(std::numeric_limits<int64_t>::max()), "922337203685478"},
    };
    for (const auto &c : casos)
        EXPECT_EQ(valorsql(c.valor), c.esperado) << c.esperado;
}

// arredondamoeda moves halves away from zero, so 1,225 gives 1,23 and -1,235 gives -1,24, where
// Money::rounded would go to the even neighbour. The cutting functions drop digits toward zero,
// turning -0,0099 into 0.
TEST(Rotinas, RoundsAndCutsMoney)
{
    const struct
    {
        const char *valor, *arredondada, *cortada;
    } casos[] = {
        {"1,2345", "1,23", "1,23"},
        {"1,235", "1,24", "1,23"},
        {"1,225", "1,23", "1,22"},
        {"1,2399", "1,24", "1,23"},
        {"-1,239", "-1,24", "-1,23"},
        {"-1,235", "-1,24", "-1,23"},
        {"-0,5", "-0,5", "-0,5"},
        {"-0,0099", "-0,01", "0"},
        {"0,005", "0,01", "0"},
        {"2,5", "2,5", "2,5"},
        {"0", "0", "0"},
        {"12345678901,235", "12345678901,24", "12345678901,23"}, // no digit is lost
    };
    for (const auto &c : casos) {
        EXPECT_EQ(arredondamoeda(m(c.valor)), m(c.arredondada)) << c.valor;
        EXPECT_EQ(truncaduascasas(m(c.valor)), m(c.cortada)) << c.valor;
        EXPECT_EQ(trunca(2, m(c.valor)), m(c.cortada)) << c.valor;
    }
    EXPECT_EQ(trunca(0, m("-7,99")), m("-7"));
    EXPECT_EQ(trunca(3, m("1,2399")), m("1,239"));
    // Place counts outside the range are limited, not rejected: 9 drops nothing and -1 works like
    // 0.
    EXPECT_EQ(trunca(9, m("1,2399")), m("1,2399"));
    EXPECT_EQ(trunca(-1, m("1,2399")), m("1"));
}

// The value is first cut to one place more than wanted, then halves go to the even digit. For two
// places 1,2259 is cut to 1,225 and becomes 1,22, where direct rounding would give 1,23; for none,
// 2,59 is cut to 2,5 and becomes 2. arredondamoeda gives 1,23 for 1,225, so the two cannot replace
// each other.
TEST(Rotinas, TwoStepRounding)
{
    const struct
    {
        int casas;
        const char *valor, *esperado;
    } casos[] = {
        {2, "1,2345", "1,23"},  {2, "1,235", "1,24"},    {2, "1,225", "1,22"},
        {2, "1,2259", "1,22"}, // cut before rounding
        {2, "1,015", "1,02"},  // a binary fraction would have tipped this one down
        {2, "-1,225", "-1,22"}, {2, "-1,235", "-1,24"},  {0, "2,5", "2"},
        {0, "3,5", "4"},        {0, "-2,5", "-2"},       {0, "2,59", "2"},
        {0, "2,49", "2"},       {4, "1,2345", "1,2345"}, {3, "1,2345", "1,234"},
        {3, "1,2355", "1,236"},
    };
    for (const auto &c : casos)
        EXPECT_EQ(arredondavalor(c.casas, m(c.valor)), m(c.esperado)) << c.casas << " " << c.valor;
}

TEST(Rotinas, DateTexts)
{
    // With an English default, a month or weekday name taken from the locale would show up in the
    // Portuguese texts below.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(databanco(nove), "2026-12-09");
    // The year is not padded to four digits.
    EXPECT_EQ(databanco(QDate(5, 1, 2)), "5-01-02");
    EXPECT_EQ(datadmy(nove), "09/12/2026");
    EXPECT_EQ(datadmy(QDate(2026, 1, 5)), "05/01/2026");
    // An invalid date gives empty text here, whereas datasql gives the word null.
    EXPECT_EQ(datadmy(QDate()), "");
    EXPECT_EQ(primeirodiames(nove), QDate(2026, 12, 1));
    EXPECT_EQ(ultimodiames(QDate(2024, 2, 15)), QDate(2024, 2, 29));
    EXPECT_EQ(ultimodiames(QDate(2023, 2, 15)), QDate(2023, 2, 28));
    EXPECT_EQ(ultimodiames(QDate(2026, 1, 31)), QDate(2026, 1, 31));
    // The overload for a date with time moves only the day and keeps the hour.
    EXPECT_EQ(ultimodiames(noveHora), QDateTime(QDate(2026, 12, 31), QTime(14, 5, 9)));
    EXPECT_EQ(dataextenso(nove), "Quarta-feira, 9 de Dezembro de 2026");
    EXPECT_EQ(dataextenso(QDate(2026, 3, 1)), u("Domingo, 1 de Março de 2026"));
    EXPECT_EQ(dataextenso(QDate(2026, 2, 28)), "Sabado, 28 de Fevereiro de 2026");
}

// The amount in words of the receipts: singular and plural, "cem" and "cento", "mil"
// without "um", "de reais" after whole millions, the cents rounded first.
TEST(Rotinas, AmountsInWords)
{
    // The "e" before the last group appears when that group is at most 100 or a round hundred:
    // 1100 is "mil e cem", but 1234 is "mil duzentos e trinta e quatro". "de reais" needs nothing
    // below the millions, so 1000001 ends in plain "reais". Half a cent rounds up, making 0,005
    // "um centavo", and 19,999 is rounded before the split, so it becomes twenty reais and not
    // nineteen with a hundred cents.
    const struct
    {
        const char *valor;
        const char *texto;
    } casos[] = {
        {"0", "zero reais"},
        {"1", "um real"},
        {"2", "dois reais"},
        {"0,01", "um centavo"},
        {"0,5", "cinquenta centavos"},
        {"1,5", "um real e cinquenta centavos"},
        {"16,99", "dezesseis reais e noventa e nove centavos"},
        {"100", "cem reais"},
        {"101", "cento e um reais"},
        {"1000", "mil reais"},
        {"1001", "mil e um reais"},
        {"1100", "mil e cem reais"},
        {"1234,56", "mil duzentos e trinta e quatro reais e cinquenta e seis centavos"},
        {"115,10", "cento e quinze reais e dez centavos"},
        {"21000", "vinte e um mil reais"},
        {"21500", "vinte e um mil e quinhentos reais"},
        {"1000000", "um milhão de reais"},
        {"1500000", "um milhão e quinhentos mil reais"},
        {"2000000,1", "dois milhões de reais e dez centavos"},
        {"3000000003", "três bilhões e três reais"},
        {"2300000", "dois milhões e trezentos mil reais"},
        {"1000001", "um milhão e um reais"},
        {"0,005", "um centavo"},
        {"0,004", "zero reais"},
        {"19,999", "vinte reais"},
        {"-12", "menos doze reais"},
    };
    for (const auto &c : casos)
        EXPECT_EQ(extenso(Money::fromText(u(c.valor))), u(c.texto)) << c.valor;
}

// The forms follow the dialect: before the login, and on the Firebird main database, the
// Firebird ones.
TEST(Rotinas, SqlDatesByConnectionType)
{
    // The helpers must work while the global is still null. An installation left alive by an
    // earlier test would stop this one here.
    ASSERT_EQ(geral, nullptr);
    EXPECT_EQ(datasql(nove), "12/09/2026");
    EXPECT_EQ(datahorasql(noveHora), "09.12.2026 14:05:09");

    InstalacaoTeste inst;
    // The Firebird forms are used only when both fields are 1. If either is 2, date and timestamp
    // both change to year-first order.
    const struct
    {
        int tipobancodedados, tipoconexaopdv;
        const char *data, *datahora;
    } casos[] = {
        {1, 1, "12/09/2026", "09.12.2026 14:05:09"},
        {2, 1, "2026-12-09", "2026.12.09 14:05:09"},
        {1, 2, "2026-12-09", "2026.12.09 14:05:09"},
        {2, 2, "2026-12-09", "2026.12.09 14:05:09"},
    };
    for (const auto &c : casos) {
        geral->tipobancodedados = c.tipobancodedados;
        geral->tipoconexaopdv = c.tipoconexaopdv;
        EXPECT_EQ(datasql(nove), c.data) << c.tipobancodedados << c.tipoconexaopdv;
        EXPECT_EQ(datahorasql(noveHora), c.datahora) << c.tipobancodedados << c.tipoconexaopdv;
        EXPECT_EQ(databanco(nove), "2026-12-09");
        // An invalid date gives the bare word null. Wrapping it in quotes, as the tests below do
        // with valid dates, would turn it into a text literal.
        EXPECT_EQ(datasql(QDate()), "null");
        EXPECT_EQ(datahorasql(QDateTime()), "null");
        // Milliseconds are cut, not rounded: 01:02:03.999 stays at second 03.
        EXPECT_EQ(datahorasql(QDateTime(nove, QTime(1, 2, 3, 999))).right(8), "01:02:03");
    }
    geral->tipobancodedados = 2;
    EXPECT_EQ(datasql(QDate(26, 3, 4)), "2026-03-04"); // a two-digit year gains "20"
}

// The texts are what the engines read back as the same day and time.
TEST(Rotinas, SqlDatesReadBackByFirebird)
{
    InstalacaoTeste inst;
    ASSERT_TRUE(gravabanco("create table datas (n integer, d date, t timestamp)"));
    // Builds the literals when called, so each row gets the forms of the dialect fields at that
    // moment: row 1 the Firebird ones, row 2 the server ones.
    const auto grava = [](int n) {
        return gravabanco("insert into datas values (" + QString::number(n) + "," +
                          quoted(datasql(nove)) + "," + quoted(datahorasql(noveHora)) + ")");
    };
    ASSERT_TRUE(grava(1));
    geral->tipoconexaopdv = 2; // the server forms also reach the local file
    ASSERT_TRUE(grava(2));
    // Row 3 holds the databanco form and no timestamp, which is why the loop compares the time
    // only for rows below 3.
    ASSERT_TRUE(gravabanco("insert into datas values (3," + quoted(databanco(nove)) + ",null)"));
    Dataset d(&geral->conexao);
    d.open("select n, d, t from datas order by n");
    for (d.first(); !d.eof(); d.next()) {
        EXPECT_EQ(d["d"].asDate(), nove) << d["n"].asInteger();
        if (d["n"].asInteger() < 3) {
            EXPECT_EQ(d["t"].asDateTime(), noveHora) << d["n"].asInteger();
        }
    }
    // The loop would pass without checking anything on an empty result, so the count is asserted
    // as well.
    EXPECT_EQ(d.recordCount(), 3);
}

TEST(Rotinas, SqlDatesReadBackByMySql)
{
    if (!ServidorMysql::disponivel()) GTEST_SKIP() << "no MariaDB server for this run";
    InstalacaoTeste inst;
    const BancoMysqlTeste banco("rotinasdatas");
    // Both steps are needed: this one chooses the engine that receives the statements, and the
    // field below chooses the form of the literals.
    ServidorMysql::doAmbiente().aponta(geral->conexao, banco.nome);
    geral->tipobancodedados = 2;
    // The explicit null matters for the second row. A MariaDB timestamp column may otherwise
    // refuse nulls and store the current time in their place.
    ASSERT_TRUE(gravabanco("create table datas (n integer, d date, t timestamp null)"));
    ASSERT_TRUE(gravabanco("insert into datas values (1," + quoted(datasql(nove)) + "," +
                           quoted(datahorasql(noveHora)) + ")"));
    ASSERT_TRUE(gravabanco("insert into datas values (2," + quoted(databanco(nove)) + ",null)"));
    Dataset d(&geral->conexao);
    d.open("select n, d, t from datas order by n");
    EXPECT_EQ(d["d"].asDate(), nove);
    EXPECT_EQ(d["t"].asDateTime(), noveHora);
    d.next();
    EXPECT_EQ(d["d"].asDate(), nove);
}

TEST(Rotinas, ValorSqlReadBackAsTheSameAmount)
{
    InstalacaoTeste inst;
    // Four decimals match the scale of Money, so the column itself rounds nothing away.
    ASSERT_TRUE(gravabanco("create table valores (n integer, v numeric(18,4))"));
    const Money valores[] = {m("1.234,56"), m("-0,0001"), m("99.999.999,9999"), Money(),
                             Money::fromRaw(-1234567890123456789)};
    // Numbers the rows from 0 in array order, so n later serves as the index of the expected
    // amount and, after the loop, as the expected row count.
    int n = 0;
    for (Money v : valores)
        ASSERT_TRUE(gravabanco("insert into valores values (" + QString::number(n++) + "," +
                               valorsql(v) + ")"));
    // Read back as the engine's own text, so only the literal is under test.
    Dataset d(&geral->conexao);
    d.open("select n, cast(v as varchar(30)) as v from valores order by n");
    ASSERT_EQ(d.recordCount(), n);
    for (d.first(); !d.eof(); d.next()) {
        const Money esperado = valores[d["n"].asInteger()];
        // fifteen significant digits: the last cut off the largest amount
        const Money lido = Money::parse(d["v"].asString()).value_or(Money::fromRaw(1));
        // Unreadable text became a count of 1, which equals none of the five amounts, so it fails
        // here and cannot pass for the zero row. Row 4 is -123456789012345.6789; its fifteen whole
        // digits use up the precision, and it comes back as -123456789012346.
        EXPECT_EQ(lido, d["n"].asInteger() == 4 ? esperado.rounded(0) : esperado)
            << d["v"].asString().toStdString();
    }
}

} // namespace
