#include "platform/portaserial/portaserial.h"
#include "servicoimpressao.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

// Width and height in points of the first page of a PDF the printer wrote.
QSizeF pagina(const QString &arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray pdf = f.readAll();
    if (!pdf.startsWith("%PDF")) return {};
    const auto m = QRegularExpression("/MediaBox \\[0 0 ([0-9.]+) ([0-9.]+)\\]")
                       .match(QString::fromLatin1(pdf));
    if (!m.hasMatch()) return {};
    return {m.captured(1).toDouble(), m.captured(2).toDouble()};
}

TEST(ImpressaoSistema, PdfPrintersPrintARollAsLongAsItsText)
{
    QTemporaryDir dir;
    const QString curto = dir.filePath("curto.pdf"), longo = dir.filePath("longo.pdf");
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
    const double cem_mm = 100 / 25.4 * 72;
    EXPECT_NEAR(a.width(), cem_mm, 1);
    EXPECT_NEAR(b.width(), cem_mm, 1);
    // Ten millimetres of margins plus the text: forty lines make a roll many times longer.
    EXPECT_GT(a.height(), 10 / 25.4 * 72);
    EXPECT_GT(b.height(), 8 * (a.height() - 10 / 25.4 * 72));
}

TEST(ImpressaoSistema, APrinterThatCannotPrintRaises)
{
    QTemporaryDir dir;
    ImpressaoSistema sistema([&] {
        return QMap<QString, QString>{{"Sem pasta", dir.filePath("nao/existe/x.pdf")}};
    });
    QTextDocument doc;
    doc.setPlainText("x");
    EXPECT_THROW(sistema.imprime("Sem pasta", doc, PapelRolo{}), ErroDispositivo);
    EXPECT_THROW(sistema.imprime("Impressora que não existe", doc, PapelRolo{}), ErroDispositivo);
}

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
    EXPECT_FALSE(servicoimpressaodefinido());
    defineservicoimpressao(&fixo);
    EXPECT_TRUE(servicoimpressaodefinido());
    EXPECT_EQ(&servicoimpressao(), &fixo);
    EXPECT_EQ(impressoracorrente(), "Escritorio");
    defineimpressoracorrente("Balcao");
    EXPECT_EQ(impressoracorrente(), "Balcao");
    EXPECT_EQ(defineservicoimpressao(nullptr), &fixo);
    EXPECT_FALSE(servicoimpressaodefinido());
}

} // namespace
