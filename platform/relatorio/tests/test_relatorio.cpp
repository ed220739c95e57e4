// The page reports: bands in their order, groups with their sums, masks, page breaks, a
// detail that grows with its text, and the PDF whose text pdftotext reads back.
#include "previa.h"
#include "relatorio.h"

#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace relatorio;

namespace {

// Gives the label its own text as its name too, so a lookup by name finds it by caption. The type
// stays the default, Rotulo.
Controle rotulo(const QString &texto, QRectF caixa)
{
    Controle c;
    c.nome = texto;
    c.texto = texto;
    c.caixa = caixa;
    return c;
}

// Sets the two-decimal mask even for a Conta, while the tests expect counts as "120" and "0": a
// count has to print whole whatever its mask says. The box starts at 100 mm, clear of controls in
// the 0 to 40 mm column.
Controle resultado(const QString &nome,
                   const QString &campo,
                   Escopo escopo,
                   Agregado agregado = Agregado::Soma)
{
    Controle c;
    c.tipo = Controle::Tipo::Resultado;
    c.nome = nome;
    c.campo = campo;
    c.escopo = escopo;
    c.agregado = agregado;
    c.mascara = QStringLiteral("##,##0.00");
    c.caixa = {100, 0, 40, 5};
    return c;
}

// Rows of (forma, valor, pago) grouped by forma.
Relatorio vendas(int linhas)
{
    std::vector<QVariantList> dados;
    // Integer division splits the rows: with 4, rows 0 and 1 get forma 1 and rows 2 and 3 get
    // forma 2; with 0 the loop adds nothing. Row i is worth 1000+i and a half, given as text with
    // a decimal comma.
    for (int i = 0; i < linhas; ++i)
        dados.push_back({i < linhas / 2 ? 1 : 2, QStringLiteral("%1,50").arg(1000 + i), 1});
    Relatorio r;
    r.titulo = QStringLiteral("Vendas");
    r.dados = std::make_shared<FonteTabela>(QStringList{"forma", "valor", "pago"}, dados);
    Banda titulo;
    titulo.tipo = Banda::Tipo::Titulo;
    titulo.controles.push_back(rotulo(QStringLiteral("TITULO"), {0, 0, 100, 5}));
    Banda cabecalho;
    cabecalho.tipo = Banda::Tipo::CabecalhoPagina;
    Controle pagina;
    pagina.tipo = Controle::Tipo::Sistema;
    pagina.sistema = Sistema::Pagina;
    // The page number follows this prefix directly, so the first page reads "Pagina:1".
    pagina.texto = QStringLiteral("Pagina:");
    pagina.caixa = {0, 0, 40, 5};
    cabecalho.controles.push_back(pagina);
    Banda detalhe;
    detalhe.tipo = Banda::Tipo::Detalhe;
    Controle valor;
    valor.tipo = Controle::Tipo::Campo;
    valor.campo = QStringLiteral("valor");
    valor.mascara = QStringLiteral("##,##0.00");
    valor.caixa = {0, 0, 40, 5};
    detalhe.controles.push_back(valor);
    Banda rodapegrupo;
    rodapegrupo.tipo = Banda::Tipo::RodapeGrupo;
    rodapegrupo.campogrupo = QStringLiteral("forma");
    rodapegrupo.controles.push_back(resultado(QStringLiteral("somagrupo"), "valor", Escopo::Grupo));
    Banda resumo;
    resumo.tipo = Banda::Tipo::Resumo;
    resumo.controles.push_back(resultado(QStringLiteral("total"), "valor", Escopo::Relatorio));
    Controle conta = resultado(QStringLiteral("conta"), {}, Escopo::Relatorio, Agregado::Conta);
    // Moved to the left column, as the helper's box would put the count on top of the total in the
    // same band.
    conta.caixa = {0, 0, 40, 5};
    resumo.controles.push_back(conta);
    Banda rodape;
    rodape.tipo = Banda::Tipo::RodapePagina;
    rodape.controles.push_back(rotulo(QStringLiteral("RODAPE"), {0, 0, 100, 5}));
    // The group footer is listed before the detail, yet BandsGroupsAndSumsOverPages expects it
    // after the group's last row: the order of these two comes from their types, not from their
    // places here.
    r.bandas = {titulo, cabecalho, rodapegrupo, detalhe, resumo, rodape};
    return r;
}

} // namespace

TEST(Relatorio, MasksRoundAndSeparateThousands)
{
    // Amounts are in ten-thousandths: 50 is 0,005 and rounds up to 0,01, while 5 is 0,0005 and
    // falls to 0,00. The mask "0.00" has no comma, hence 100000,00 without dots. With "0.#", 12340
    // (1,234) gives 1,2, and 10000 loses both its zero decimal and the comma.
    const struct
    {
        qint64 valor;
        const char *mascara, *texto;
    } casos[] = {{1234567800, "##,##0.00", "123.456,78"},
                 {-1234567800, "##,##0.00", "-123.456,78"},
                 {5, "##,##0.00", "0,00"},
                 {50, "##,##0.00", "0,01"},
                 {15000, "0", "2"},
                 {1000000000, "0.00", "100000,00"},
                 {3550, "##,##0.00##", "0,355"},
                 {30000, "##,##0.00##", "3,00"},
                 {12345, "##,##0.00##", "1,2345"},
                 {12340, "0.#", "1,2"},
                 {10000, "0.#", "1"}};
    for (const auto &c : casos)
        EXPECT_EQ(aplicamascara(c.valor, QString::fromLatin1(c.mascara)).toStdString(), c.texto);
}

TEST(Relatorio, BandsGroupsAndSumsOverPages)
{
    // 120 rows of 5 mm need 600 mm, more than twice the 277 mm an A4 page leaves between its
    // margins, so the report must break.
    Relatorio r = vendas(120);
    const std::vector<Pagina> paginas = r.pagina();
    ASSERT_GT(paginas.size(), 1u);
    // the title only on the first page, the page header and footer on every one
    EXPECT_EQ(paginas[0].textos().front(), "TITULO");
    // The first and last text of a page stand for its top and bottom because textos() runs
    // downwards. The limit for the boxes is the paper's 297 mm less the 10 mm bottom margin, with
    // 0.01 for floating-point rounding.
    for (size_t i = 0; i < paginas.size(); ++i) {
        EXPECT_TRUE(paginas[i].textos().contains(QStringLiteral("Pagina:%1").arg(i + 1)));
        EXPECT_EQ(paginas[i].textos().back(), "RODAPE");
        EXPECT_EQ(paginas[i].textos().count("TITULO"), i == 0 ? 1 : 0);
        // nothing drawn below the footer's top
        for (const Operacao &o : paginas[i].operacoes)
            EXPECT_LE(o.caixa.bottom(), 297 - 10 + 0.01);
    }
    // Joined in page order, so a sum may fall on any page and positions can be compared across
    // page breaks.
    QStringList todos;
    for (const Pagina &p : paginas)
        todos << p.textos();
    // group 1: rows 0..59 = 60*1000,50 + (0+..+59) ; group 2: rows 60..119
    EXPECT_TRUE(todos.contains("61.800,00")) << todos.join('|').toStdString();
    // Group 2 is 60*1000,50 + (60+..+119) = 60.030 + 5.370; with group 1 it makes the 127.200,00
    // of the summary. A group sum that failed to restart would show that total here instead.
    EXPECT_TRUE(todos.contains("65.400,00"));
    EXPECT_TRUE(todos.contains("127.200,00"));
    // The list matches whole entries only, so digits inside an amount cannot pass for the count.
    EXPECT_TRUE(todos.contains("120"));
    // The same total unformatted: 127.200 times 10.000. It is read from the report after pagina()
    // has computed it.
    EXPECT_EQ(r.resultado("total"), 1272000000);
    // the group footer of group 1 comes after its last detail and before group 2's first
    EXPECT_LT(todos.indexOf("1.059,50"), todos.indexOf("61.800,00"));
    // 1.059,50 is row 59, the last of group 1, and 1.060,50 is row 60, the first of group 2.
    EXPECT_LT(todos.indexOf("61.800,00"), todos.indexOf("1.060,50"));
}

TEST(Relatorio, NoRowsStillPrintsTheFrameAndZeroSums)
{
    // Without rows no detail supplies a value, so the summary must print its starting values: the
    // sum as "0,00" and the count as "0".
    Relatorio r = vendas(0);
    const std::vector<Pagina> paginas = r.pagina();
    ASSERT_EQ(paginas.size(), 1u);
    EXPECT_TRUE(paginas[0].textos().contains("0,00"));
    EXPECT_TRUE(paginas[0].textos().contains("0"));
}

TEST(Relatorio, ADetailGrowsWithItsText)
{
    // 360 characters cannot fit one line of the 30 mm box below, so the text has to wrap.
    QString longo;
    for (int i = 0; i < 40; ++i)
        longo += QStringLiteral("palavras ");
    Relatorio r;
    r.dados = std::make_shared<FonteTabela>(
        QStringList{"texto"},
        std::vector<QVariantList>{{QString("curto")}, {longo}, {QString("fim")}});
    Banda d;
    d.tipo = Banda::Tipo::Detalhe;
    Controle c;
    c.tipo = Controle::Tipo::Campo;
    c.campo = QStringLiteral("texto");
    c.caixa = {0, 0, 30, 5};
    c.cresce = true;
    d.controles.push_back(c);
    r.bandas = {d};
    // Copied out of the temporary vector, which is gone after this line; at() throws if there is
    // no page.
    const Pagina p = r.pagina().at(0);
    // One control over three rows gives one operation per row, in row order; the indexes below
    // rely on it.
    ASSERT_EQ(p.operacoes.size(), 3u);
    const double alto = p.operacoes[1].caixa.height();
    EXPECT_GT(alto, 20);
    // The third row must start where the grown one ends: the band has to grow along with the box,
    // or the rows would overlap.
    EXPECT_NEAR(p.operacoes[2].caixa.top(), p.operacoes[1].caixa.bottom(), 0.01);
}

TEST(Relatorio, AGrowingNoticePushesWhatLiesUnderItAndNoTextLiesUnderAnother)
{
    QString aviso;
    for (int i = 0; i < 30; ++i)
        aviso += QStringLiteral("trocas ");
    // No data source is set: a summary of fixed texts has to print without one.
    Relatorio r;
    Banda b;
    b.tipo = Banda::Tipo::Resumo;
    b.altura = 40;
    Controle memo;
    memo.tipo = Controle::Tipo::Memo;
    memo.texto = aviso;
    memo.caixa = {0, 0, 60, 5};
    memo.cresce = true;
    Controle barras;
    barras.tipo = Controle::Tipo::CodigoBarras;
    barras.texto = QStringLiteral("100");
    // Starts 5 mm below the notice and shares its width, so growth must push it down. The label at
    // 70 mm shares none of that width.
    barras.caixa = {0, 10, 60, 20};
    Controle aolado; // beside the notice: stays where it was drawn
    aolado.texto = QStringLiteral("ao lado");
    aolado.caixa = {70, 10, 30, 5};
    b.controles = {memo, barras, aolado};
    r.bandas = {b};
    const Pagina p = r.pagina().at(0);
    ASSERT_EQ(p.operacoes.size(), 3u);
    const double cresceu = p.operacoes[0].caixa.height() - 5;
    // Growth beyond the 5 mm gap means the notice would run into the barcode if nothing moved;
    // with less, the checks below would prove little.
    EXPECT_GT(cresceu, 5);
    // Measured from the notice's top, so the page margin cancels out. Were the notice to grow by
    // 12 mm, the barcode would start 22 mm below that top.
    EXPECT_NEAR(p.operacoes[1].caixa.top() - p.operacoes[0].caixa.top(), 10 + cresceu, 0.01);
    EXPECT_NEAR(p.operacoes[2].caixa.top() - p.operacoes[0].caixa.top(), 10, 0.01);
    EXPECT_EQ(p.sobreposicoes(), QStringList());

    // the check sees a text drawn under a picture, and one over another text
    Pagina ruim = p;
    // moveTop keeps the barcode's size, so it slides up over the notice.
    ruim.operacoes[1].caixa.moveTop(p.operacoes[0].caixa.top());
    ruim.operacoes[2].caixa = ruim.operacoes[0].caixa;
    const QStringList vistas = ruim.sobreposicoes();
    // The notice ends in a space, so the expected entry has two spaces before the bar; it matches
    // only if the text is reported untrimmed.
    EXPECT_TRUE(vistas.contains(aviso + " | imagem 100")) << qPrintable(vistas.join('\n'));
    EXPECT_TRUE(vistas.contains("ao lado | " + aviso)) << qPrintable(vistas.join('\n'));
}

TEST(Relatorio, PdfTextAndTitle)
{
    QTemporaryDir dir;
    const QString arquivo = dir.filePath("r.pdf");
    Relatorio r = vendas(4);
    r.orientacao = QPageLayout::Landscape;
    ASSERT_TRUE(r.salvapdf(arquivo));
    QProcess p;
    // pdftotext, and pdfinfo below, must be installed: if the program cannot start,
    // waitForFinished returns false and the test stops there. The final "-" sends the text to
    // standard output.
    p.start("pdftotext", {"-layout", arquivo, "-"});
    ASSERT_TRUE(p.waitForFinished(20000));
    const QString texto = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(texto.contains("TITULO"));
    // The sum of group 1 with four rows: 1.000,50 + 1.001,50.
    EXPECT_TRUE(texto.contains("2.002,00")) << texto.toStdString();
    QProcess info;
    info.start("pdfinfo", {arquivo});
    ASSERT_TRUE(info.waitForFinished(20000));
    const QString i = QString::fromUtf8(info.readAllStandardOutput());
    EXPECT_TRUE(i.contains("Vendas"));
    // A4 on its side is 297 by 210 mm, or about 842 by 595 points.
    EXPECT_TRUE(i.contains("landscape") || i.contains("842 x 595")) << i.toStdString();
}

TEST(Relatorio, Code39Barcode)
{
    const QImage b = codigodebarras(QStringLiteral("12345"));
    ASSERT_FALSE(b.isNull());
    // Five digits plus the start and stop characters make seven symbols of nine bars and spaces
    // each, so even at one pixel apiece the picture is wider than 50.
    EXPECT_GT(b.width(), 50);
    // black and white bars
    EXPECT_NE(b.pixel(b.width() / 2, b.height() / 2), b.pixel(1, 1));
}

TEST(Relatorio, PreviewShowsPagesAndZooms)
{
    Relatorio r = vendas(120);
    r.titulo = QStringLiteral("Vendas do dia");
    int vistas = 0;
    // The callback takes the place of exec(), so the window is driven without anyone closing it.
    // click() runs the button's handlers before it returns, which lets each effect be checked on
    // the next line.
    r.previa(nullptr, [&](QDialog &d) {
        // An unchecked cast: it holds only while previa() passes a PreviaRelatorio.
        auto &v = static_cast<PreviaRelatorio &>(d);
        EXPECT_EQ(v.windowTitle(), "Vendas do dia");
        EXPECT_GT(v.paginas.size(), 1u);
        const int largura = v.imagem(0).width();
        v.mais->click();
        EXPECT_GT(v.imagem(0).width(), largura);
        v.proxima->click();
        // Pages count from 0, so one step forward from the first gives 1.
        EXPECT_EQ(v.atual, 1);
        ++vistas;
        return 1;
    });
    // Proves the callback ran once; had it been skipped, none of the checks inside would have
    // failed.
    EXPECT_EQ(vistas, 1);
}
