// A report's rows written to files: text and CSV byte for byte in code page 1252, the XLSX
// read back as the zip it is, the XML, HTML and RTF as their readers see them, and what is
// refused (a title that is no XML name, a file that cannot be written).
#include "core/dataset.h"
#include "core/gravacao.h"
#include "core/ugeral.h"
#include "testsupport/instalacao.h"
#include "tillfunctions/exportacao.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace exportacao;

namespace {

// A file that cannot be opened reads as empty, so it shows up as a failed comparison in the
// caller.
QByteArray le(const QString &arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Gets one part of the workbook through the unzip program, which with -p writes it to standard
// output. Without the program the result is empty and the checks for expected cells fail.
QByteArray daxlsx(const QString &arquivo, const QString &parte)
{
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), arquivo, parte});
    p.waitForFinished(20000);
    return p.readAllStandardOutput();
}

// Two sellers chosen for what is hard to export: an accented letter, the separator and the markup
// characters inside a title, and an amount that is null in one row and has decimals in the other.
struct Vendedores
{
    Vendedores()
    {
        for (const char *sql :
             {"insert into vendedor(codigo,nome,titulo,desconto_autorizado) values(901,'ANA',"
              "'VENDEDOR',1234.5)",
              "insert into vendedor(codigo,nome,titulo,desconto_autorizado) values(902,'JOÃO',"
              "'A;B <&>',null)"})
            EXPECT_TRUE(gravabanco(QString::fromUtf8(sql))) << ultimafalhagravacao().toStdString();
    }
    // The data set uses the connection of the test installation, so callers declare it after the
    // Vendedores object and it is destroyed first.
    Dataset abre(const QString &sql)
    {
        Dataset d(&geral->conexao);
        d.open(sql);
        return d;
    }
    // Members are built before the constructor's body runs, so the database is already there for
    // the inserts.
    InstalacaoTeste inst;
    QTemporaryDir pasta;
};

} // namespace

TEST(Exportacao, TextAndCsvAreTheSameBytesInCodePage1252)
{
    Vendedores v;
    Dataset d = v.abre(QStringLiteral("select codigo,nome,titulo from vendedor where codigo "
                                      "between 901 and 902 order by codigo"));
    ExpCSV(d, v.pasta.filePath("a.csv"));
    // The same data set was just walked to its end by ExpCSV, so the export has to start again
    // from the first record.
    ExpTXT(d, v.pasta.filePath("a.txt"));
    const QByteArray csv = le(v.pasta.filePath("a.csv"));
    // Every value is followed by a semicolon, the last one of a line too, and lines end in CR LF.
    // Ã is the single byte C3, where UTF-8 would take two.
    EXPECT_EQ(csv,
              QByteArray("CODIGO;NOME;TITULO;\r\n901;ANA;VENDEDOR;\r\n902;JO\xC3O;A;B <&>;\r\n"));
    EXPECT_EQ(le(v.pasta.filePath("a.txt")), csv);
}

TEST(Exportacao, TheWorkbookKeepsNumbersAsNumbers)
{
    Vendedores v;
    Dataset d = v.abre(QStringLiteral("select codigo,nome,desconto_autorizado as desconto,"
                                      "cast('2024-03-01' as date) as dia from vendedor where "
                                      "codigo between 901 and 902 order by codigo"));
    std::vector<std::pair<int, int>> progresso;
    const QString arquivo = v.pasta.filePath("a.xlsx");
    ExpXLS(d, arquivo, [&](int l, int t) { progresso.push_back({l, t}); });
    // The first number is the row of the sheet and the second the count of records. The titles
    // take row 1, so two records report rows 2 and 3 of 2.
    EXPECT_EQ(progresso, (std::vector<std::pair<int, int>>{{2, 2}, {3, 2}}));
    // Numbers stand in the sheet itself, while a text cell, marked t="s", holds only an index into
    // the shared strings: 0 is CODIGO and 1 is NOME.
    const QString folha = QString::fromUtf8(daxlsx(arquivo, "xl/worksheets/sheet1.xml"));
    const QString textos = QString::fromUtf8(daxlsx(arquivo, "xl/sharedStrings.xml"));
    // A1, B1 titles; A2 the number 901; B2 a text; C2 the amount; C3 empty for the null
    EXPECT_TRUE(folha.contains("<c r=\"A1\" t=\"s\"><v>0</v></c>")) << folha.toStdString();
    EXPECT_TRUE(folha.contains("<c r=\"B1\" t=\"s\"><v>1</v></c>"));
    EXPECT_TRUE(folha.contains("<c r=\"A2\"><v>901</v></c>"));
    EXPECT_TRUE(folha.contains("<c r=\"C2\"><v>1234.5</v></c>"));
    EXPECT_TRUE(folha.contains("<c r=\"B2\" t=\"s\">"));
    EXPECT_FALSE(folha.contains("r=\"C3\""));
    // The date goes out as text in day/month/year form, so it is found among the shared strings.
    for (const char *t :
         {"<t>CODIGO</t>", "<t>NOME</t>", "<t>ANA</t>", "<t>JOÃO</t>", "<t>01/03/2024</t>"})
        EXPECT_TRUE(textos.contains(QString::fromUtf8(t))) << t << textos.toStdString();
}

TEST(Exportacao, XmlHasARowPerRecordAndRefusesTitlesThatAreNoNames)
{
    Vendedores v;
    Dataset d = v.abre(QStringLiteral("select codigo,nome from vendedor where codigo=901"));
    const QString arquivo = v.pasta.filePath("a.xml");
    ExpXML(d, arquivo);
    EXPECT_TRUE(
        le(arquivo).contains("<DataSet><row><CODIGO>901</CODIGO><NOME>ANA</NOME></row></DataSet>"))
        << le(arquivo).toStdString();
    Dataset escapado = v.abre(QStringLiteral("select titulo from vendedor where codigo=902"));
    ExpXML(escapado, arquivo);
    EXPECT_TRUE(le(arquivo).contains("<TITULO>A;B &lt;&amp;&gt;</TITULO>"));
    // Quoted aliases let the database return column names that XML forbids as element names: one
    // has a space, the other starts with a digit.
    for (const char *alias : {"\"dois nomes\"", "\"1X\""}) {
        Dataset ruim = v.abre(QStringLiteral("select nome as %1 from vendedor where codigo=901")
                                  .arg(QLatin1String(alias)));
        EXPECT_THROW(ExpXML(ruim, arquivo), ErroExportacao) << alias;
    }
}

TEST(Exportacao, HtmlAndRtfHoldOneTable)
{
    Vendedores v;
    Dataset d = v.abre(QStringLiteral("select codigo,nome,titulo from vendedor where codigo "
                                      "between 901 and 902 order by codigo"));
    ExpHTML(d, v.pasta.filePath("a.html"));
    // Ã is written as the reference &#195;, its Unicode number, so the bytes do not depend on the
    // encoding a reader assumes.
    EXPECT_EQ(le(v.pasta.filePath("a.html")),
              QByteArray("<table border=\"1\">\r\n<tr><th>CODIGO</th><th>NOME</th><th>TITULO</th>"
                         "</tr>\r\n<tr><td>901</td><td>ANA</td><td>VENDEDOR</td></tr>\r\n<tr><td>"
                         "902</td><td>JO&#195;O</td><td>A;B &lt;&amp;&gt;</td></tr>\r\n"
                         "</table>\r\n"));
    ExpDOC(d, v.pasta.filePath("a.rtf"));
    const QByteArray rtf = le(v.pasta.filePath("a.rtf"));
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1252"));
    EXPECT_EQ(rtf.count("\\row"), 3);
    // One title row and two records of three columns make 9 cells. The line end is part of the
    // search so that the \cellx words, which set the column edges, are not counted.
    EXPECT_EQ(rtf.count("\\cell\r\n"), 9);
    EXPECT_TRUE(rtf.contains("\\pard\\intbl JO\\'c3O\\cell"));
    // what a reader makes of it
    QProcess p;
    p.start(QStringLiteral("unrtf"), {QStringLiteral("--text"), v.pasta.filePath("a.rtf")});
    // unrtf is optional: if it is missing, too slow or fails, this check is skipped and the byte
    // checks above stand alone.
    if (p.waitForFinished(10000) && p.exitCode() == 0) {
        EXPECT_TRUE(p.readAllStandardOutput().contains("ANA"));
    }
}

TEST(Exportacao, AFileThatCannotBeWrittenRaises)
{
    Vendedores v;
    Dataset d = v.abre(QStringLiteral("select codigo,nome from vendedor where codigo=901"));
    // The folders in this path are never created, so opening the file fails for each of the five
    // formats, and each must report it with the same exception type.
    const QString naoha = v.pasta.filePath("nao/existe/a");
    EXPECT_THROW(ExpCSV(d, naoha + ".csv"), ErroExportacao);
    EXPECT_THROW(ExpHTML(d, naoha + ".html"), ErroExportacao);
    EXPECT_THROW(ExpXLS(d, naoha + ".xlsx"), ErroExportacao);
    EXPECT_THROW(ExpDOC(d, naoha + ".rtf"), ErroExportacao);
    EXPECT_THROW(ExpXML(d, naoha + ".xml"), ErroExportacao);
}

// A workbook takes as many rows as a sheet holds; a walk longer than that is refused rather
// than written short.
TEST(Exportacao, AWorkbookRefusesRowsPastItsSheet)
{
    // A source of numbered rows made on the fly, so that more than a million of them need no
    // table.
    struct Contadas : Linhas
    {
        int n;
        explicit Contadas(int linhas)
            : n(linhas)
        {}
        // -1 stands for a total not known beforehand; the export passes it on to the progress
        // callback as it is.
        int total() const override { return -1; }
        void percorre(const Colunas &colunas, const Linha &linha) override
        {
            // The columns are announced once, before the first row. After that one vector is
            // reused for all rows, so a receiver has to take the values during the call.
            colunas({QStringLiteral("N")}, {QMetaType(QMetaType::Int)});
            std::vector<QVariant> v(1);
            for (int i = 1; i <= n; ++i) {
                v[0] = i;
                linha(v);
            }
        }
    };
    // every row up to the sheet's last is written; the one past it is refused
    QTemporaryDir pasta;
    // A sheet has 1048576 rows and the titles use one, so this many records need one row too many.
    Contadas demais(1048576);
    int ultima = 0;
    EXPECT_THROW(ExpXLS(demais, pasta.filePath("a.xlsx"),
                        [&](int l, int t) {
                            ultima = l;
                            EXPECT_EQ(t, -1);
                        }),
                 ErroExportacao);
    // Progress counts sheet rows, so the last one reported is the sheet's last row, which holds
    // record 1048575. The next record raises the error.
    EXPECT_EQ(ultima, 1048576);
    // The refusal must not leave a partial workbook behind under the requested name.
    EXPECT_FALSE(QFile::exists(pasta.filePath("a.xlsx")));
}
