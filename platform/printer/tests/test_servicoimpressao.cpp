/*
 * Checks printing end to end on real PDF files, then the choice of the current printer. The system
 * printer is given a function that maps printer names to PDF paths, so a test prints and then
 * reads the file back from a temporary folder. The disk test comes in two halves: one test runs
 * the other by name in a child process, where a small disk is made to refuse writes between
 * prints. The last test swaps in a stub service and puts the global state back before it ends.
 */
#include "platform/portaserial/portaserial.h"
#include "servicoimpressao.h"
#include "testsupport/discopequeno.h"

#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Width and height in points of the first page of a PDF the printer wrote.
QSizeF pagina(const QString &arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray pdf = f.readAll();
    if (!pdf.startsWith("%PDF")) return {};
    // The page size is read from the raw bytes, and the first match is the first page. A file that
    // is missing, is not a PDF or has no such entry gives an invalid size, whose negative sides
    // fail the comparisons in the test.
    const auto m = QRegularExpression("/MediaBox \\[0 0 ([0-9.]+) ([0-9.]+)\\]")
                       .match(QString::fromLatin1(pdf));
    if (!m.hasMatch()) return {};
    return {m.captured(1).toDouble(), m.captured(2).toDouble()};
}

TEST(ImpressaoSistema, PdfPrintersPrintARollAsLongAsItsText)
{
    QTemporaryDir dir;
    const QString curto = dir.filePath("curto.pdf"), longo = dir.filePath("longo.pdf");
    // The function captures the paths by reference, so they are declared before the service and
    // outlive it.
    ImpressaoSistema sistema([&] {
        return QMap<QString, QString>{{"Curto", curto}, {"Longo", longo}};
    });
    EXPECT_TRUE(sistema.impressoras().contains("Curto"));
    EXPECT_TRUE(sistema.impressoras().contains("Longo"));

    PapelRolo papel;
    papel.larguraMm = 100;
    papel.margensMm = QMarginsF(0, 5, 1, 5);
    QTextDocument duas;
    duas.setPlainText("linha 1\nlinha 2");
    sistema.imprime("Curto", duas, papel);
    QTextDocument quarenta;
    quarenta.setPlainText(QString("linha\n").repeated(40));
    sistema.imprime("Longo", quarenta, papel);

    const QSizeF a = pagina(curto), b = pagina(longo);
    // One inch is 25.4 mm or 72 points, so 100 mm comes to about 283.5 points. One point of
    // tolerance leaves room for rounding of the page size.
    const double cem_mm = 100 / 25.4 * 72;
    EXPECT_NEAR(a.width(), cem_mm, 1);
    EXPECT_NEAR(b.width(), cem_mm, 1);
    // Ten millimetres of margins plus the text: forty lines make a roll many times longer.
    EXPECT_GT(a.height(), 10 / 25.4 * 72);
    // Taking off 10 mm of margins (about 28.3 points) leaves the text alone. Forty lines against
    // two is about twenty times the height, so a factor of 8 holds with plenty to spare.
    EXPECT_GT(b.height(), 8 * (a.height() - 10 / 25.4 * 72));
}

TEST(ImpressaoSistema, APrinterThatCannotPrintRaises)
{
    QTemporaryDir dir;
    ImpressaoSistema sistema([&] {
        // The folders in this path are never created, so the PDF has nowhere to go. The second
        // print below fails earlier, on a name the map does not hold.
        return QMap<QString, QString>{{"Sem pasta", dir.filePath("nao/existe/x.pdf")}};
    });
    QTextDocument doc;
    doc.setPlainText("x");
    EXPECT_THROW(sistema.imprime("Sem pasta", doc, PapelRolo{}), ErroDispositivo);
    EXPECT_THROW(sistema.imprime("Impressora que não existe", doc, PapelRolo{}), ErroDispositivo);
}

QByteArray pdfgravado(const QString &arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A PDF printer on a disk that fills up (a few kilobytes left, less than the page takes) or
// cannot be written: the print fails as a printer fails, saying why, and the file keeps the
// last whole print; once the disk takes it, the print goes whole. So for a text receipt and
// for pages the caller draws.
TEST(ImpressaoSistema, APdfTheDiskDoesNotTakeWholeIsAFailedPrintAndTheLastOneStays)
{
    // The string must stay equal to the name of the test below, suite included, or the child would
    // have no such test to run.
    const ProcessoFilho f = rodacomdisco(QStringLiteral(
        "ImpressaoSistema.APdfTheDiskDoesNotTakeWholeIsAFailedPrintAndTheLastOneStaysFilho"));
    PULA_SEM_DISCO(f);
    EXPECT_TRUE(filhopassou(f)) << f.impresso.toStdString();
}

TEST(ImpressaoSistema, APdfTheDiskDoesNotTakeWholeIsAFailedPrintAndTheLastOneStaysFilho)
{
    PULA_FORA_DO_FILHO();
    QTemporaryDir dir;
    DiscoPequeno disco(dir.path());
    const QString pdf = dir.filePath("cupom.pdf");
    ImpressaoSistema sistema([&] { return QMap<QString, QString>{{"Cupom", pdf}}; });
    QTextDocument curto;
    curto.setPlainText("linha 1");
    QTextDocument longo;
    QStringList linhas;
    // The text has to give a PDF larger than the 8192 bytes left on the full disk. Row 7, for
    // example, ends in "R$ 49,07".
    for (int i = 0; i < 120; ++i)
        linhas << QStringLiteral("item %1 ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789 R$ %2,%3")
                      .arg(i)
                      .arg(i * 7)
                      .arg(i % 100, 2, 10, QChar(u'0'));
    longo.setPlainText(linhas.join(u'\n'));
    struct Via
    {
        const char *nome;
        std::function<void(QTextDocument &)> imprime;
    };
    const Via vias[] = {
        {"a text receipt", [&](QTextDocument &d) { sistema.imprime("Cupom", d, PapelRolo{}); }},
        {"pages drawn",
         [&](QTextDocument &d) {
             sistema.imprimepaginas("Cupom", [&](QPrinter &p) {
                 QPainter pintor(&p);
                 d.drawContents(&pintor);
             });
         }},
    };
    struct Recusa
    {
        const char *nome, *causa;
        std::function<void()> recusa, aceita;
    };
    const Recusa recusas[] = {
        {"full", "disco cheio", [&] { disco.enche(8192); }, [&] { disco.esvazia(); }},
        {"read-only", "", [&] { disco.trava(); }, [&] { disco.destrava(); }},
    };
    for (const Via &v : vias) {
        SCOPED_TRACE(v.nome);
        // The short print succeeds first and its bytes become the reference that each refused
        // print must leave untouched.
        v.imprime(curto);
        const QByteArray antes = pdfgravado(pdf);
        ASSERT_TRUE(antes.startsWith("%PDF"));
        for (const Recusa &r : recusas) {
            SCOPED_TRACE(r.nome);
            r.recusa();
            try {
                v.imprime(longo);
                ADD_FAILURE() << "the print was taken for done";
            } catch (const ErroDispositivo &e) {
                EXPECT_TRUE(e.mensagem().contains(QLatin1String(r.causa)))
                    << e.mensagem().toStdString();
            }
            // Compared while the disk still refuses writes, so a later successful print cannot
            // hide a damaged file.
            EXPECT_TRUE(pdfgravado(pdf) == antes) << "the last whole print is gone";
            // The disk is released before the next refusal, so each cause is tried on its own.
            r.aceita();
        }
        v.imprime(longo);
        const QByteArray depois = pdfgravado(pdf);
        EXPECT_GT(depois.size(), 8192) << "the page must not fit in what the full disk left";
        EXPECT_TRUE(depois.startsWith("%PDF"));
        // Trimmed because a PDF may end in a line break after its end marker.
        EXPECT_TRUE(depois.trimmed().endsWith("%%EOF"));
    }
}

// Offers two fixed printers and prints nothing. The default is the second in the list, so a test
// can tell the default from merely the first one.
class ServicoFixo : public ServicoImpressao
{
public:
    QStringList impressoras() const override { return {"Balcao", "Escritorio"}; }
    QString padrao() const override { return "Escritorio"; }
    void imprime(const QString &, const QTextDocument &, const PapelRolo &) override {}
};

TEST(Impressoracorrente, StartsAtTheDefaultAndKeepsTheChoice)
{
    ServicoFixo fixo;
    // Holds only if nothing earlier in the process has left a service registered.
    EXPECT_FALSE(servicoimpressaodefinido());
    defineservicoimpressao(&fixo);
    EXPECT_TRUE(servicoimpressaodefinido());
    EXPECT_EQ(&servicoimpressao(), &fixo);
    EXPECT_EQ(impressoracorrente(), "Escritorio");
    defineimpressoracorrente("Balcao");
    EXPECT_EQ(impressoracorrente(), "Balcao");
    // Setting a service returns the one before it. The stub lives on this test's stack, so it must
    // be unregistered before the function returns.
    EXPECT_EQ(defineservicoimpressao(nullptr), &fixo);
    EXPECT_FALSE(servicoimpressaodefinido());
}

} // namespace
