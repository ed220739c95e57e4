/*
 * Turns a result set of whatever shape into a plain text listing. The constructor reads the rows
 * once, measures the columns, and writes the heading and the rows as fixed-pitch lines into C1 and
 * DADOS. It then picks the page orientation from the drawn width of C1 and builds the bands around
 * those lines. The report runs over a table made from DADOS, so printing no longer reads the
 * query; the heading text alone is taken at print time, from cabecalho.
 */
#include "urelgera.h"

#include "exportacao.h"

#include "core/dataset.h"
#include "core/fontedataset.h"
#include "core/layout.h"

#include <QFontMetricsF>
#include <QImage>

using namespace relatorio;

namespace {

// Has to match the size of qtamanhos, which is indexed by column number: the constructor clamps
// the column count to this, so a larger value would write past the array.
constexpr int maxcolunas = 101;
// A header wider than this, in pixels at 96 an inch, does not fit a portrait page.
constexpr double largurapaisagem = 750;
constexpr double pixelmm = 25.4 / 96;

QFont fontelistagem(bool negrito)
{
    // Courier New where the listing was drawn; the machine's font of the same metrics here
    QFont f(fontetela(QStringLiteral("Courier New"), 11).family());
    f.setPointSize(8);
    f.setBold(negrito);
    return f;
}

// Measures on a one-pixel image fixed at 96 dots an inch, so the choice of orientation does not
// change with the resolution of the screen. Qt takes dots per metre: 96 / 0.0254 rounds to 3780.
double larguraempixels(const QString &texto, const QFont &fonte)
{
    static QImage tela = [] {
        QImage i(1, 1, QImage::Format_RGB32);
        i.setDotsPerMeterX(qRound(96 / 0.0254));
        i.setDotsPerMeterY(qRound(96 / 0.0254));
        return i;
    }();
    return QFontMetricsF(fonte, &tela).horizontalAdvance(texto);
}

Controle rotulo(const QString &nome,
                const QString &texto,
                QRectF caixa,
                const QFont &fonte,
                Qt::Alignment alinhamento = Qt::AlignLeft | Qt::AlignVCenter)
{
    Controle c;
    c.nome = nome;
    c.texto = texto;
    c.caixa = caixa;
    c.fonte = fonte;
    c.alinhamento = alinhamento;
    return c;
}

Controle regua(double y, double largura)
{
    Controle c;
    c.tipo = Controle::Tipo::Regua;
    c.caixa = {0, y, largura, 1};
    return c;
}

} // namespace

QString Tfrelgera::TipoCampo(QMetaType tipo)
{
    switch (classecoluna(tipo)) {
    case ClasseColuna::Inteiro:
        return QStringLiteral("IN");
    case ClasseColuna::Decimal:
        return QStringLiteral("NU");
    case ClasseColuna::Data:
        return QStringLiteral("DT");
    default:
        return QStringLiteral("ST");
    }
}

// With n = 5, " ab " becomes "ab" and three blanks for "F", or three blanks and "ab" for another
// value of lugar. A text already of that length or longer comes back trimmed but whole, so callers
// that need a fixed width cut it first.
QString Tfrelgera::SPACE(const QString &texto, const QString &lugar, int n)
{
    const QString t = texto.trimmed();
    if (t.size() >= n) return t;
    return lugar == QLatin1String("F") ? t.leftJustified(n, u' ') : t.rightJustified(n, u' ');
}

Tfrelgera::Tfrelgera(Dataset &consulta)
{
    RLReport1.titulo = QStringLiteral("Relatório Duvel");
    RLReport1.margens = QMarginsF(5, 10, 5, 10);

    const int colunas = std::min(consulta.fieldCount(), maxcolunas);
    std::vector<QString> tipos;
    for (int c = 0; c < colunas; ++c)
        tipos.push_back(TipoCampo(consulta.fieldType(c)));
    // the values, once, as the listing shows them
    std::vector<std::vector<Campo>> linhas;
    if (consulta.active()) {
        consulta.fetchAll();
        for (consulta.first(); !consulta.eof(); consulta.next()) {
            std::vector<Campo> l;
            for (int c = 0; c < colunas; ++c) {
                const Campo campo = consulta.field(c);
                // Measured on the displayed, trimmed text, the same form that parte writes later,
                // so the longest value of a text column fits exactly.
                qtamanhos[size_t(c)] = std::max<int>(
                    qtamanhos[size_t(c)],
                    int(exportacao::textoexibicao(campo, consulta.fieldType(c)).trimmed().size()));
                l.push_back(campo);
            }
            linhas.push_back(std::move(l));
        }
    }
    // a text column whose values are all empty takes the size its definition declares
    const QStringList nomes = consulta.fieldNames();
    for (int c = 0; c < colunas; ++c)
        if (tipos[size_t(c)] == QLatin1String("ST") && qtamanhos[size_t(c)] == 0)
            qtamanhos[size_t(c)] = consulta.fieldSize(c);
    // Makes one column's piece of a line, for the heading (campo null) and for the values alike,
    // which is what keeps the two aligned. Whole numbers take 7 characters with no blank after
    // them; dates take 10, amounts 13 and texts their measured width, each with one blank added.
    const auto parte = [&](int c, const QString &texto, const Campo *campo) {
        const QString &tipo = tipos[size_t(c)];
        if (tipo == QLatin1String("IN")) return SPACE(texto.left(7), QStringLiteral("F"), 7);
        if (tipo == QLatin1String("DT"))
            return SPACE(texto.left(10), QStringLiteral("F"), 10) + u' ';
        if (tipo == QLatin1String("NU")) {
            QString t = texto;
            if (campo)
                t = campo->isNull()
                        ? QString()
                        : aplicamascara(campo->asMoney().raw(), QStringLiteral("####,##0.00"));
            // Padding on the left and then keeping the last 13 characters aligns to the right: a
            // heading of 10 letters gets 3 blanks in front. A null amount has empty text and gives
            // 13 blanks, so the columns after it stay in place.
            return (QString(30, u' ') + t.trimmed()).right(13) + u' ';
        }
        const int w = qtamanhos[size_t(c)];
        return SPACE(texto.trimmed().left(w), QStringLiteral("F"), w) + u' ';
    };
    // Without rows C1 stays empty too, so an empty set prints no column names and measures as zero
    // wide, which keeps the page upright.
    if (!linhas.empty()) {
        for (int c = 0; c < colunas; ++c) {
            if (tipos[size_t(c)] == QLatin1String("NU")) qtamanhos[size_t(c)] = 13;
            C1 += parte(c, nomes[c], nullptr);
        }
        for (const auto &l : linhas) {
            QString t;
            for (int c = 0; c < colunas; ++c)
                t += parte(c, exportacao::textoexibicao(l[size_t(c)], consulta.fieldType(c)),
                           &l[size_t(c)]);
            DADOS << t;
        }
    }
    // The reading loop left the query past its last row; this puts it back at the start for the
    // caller.
    consulta.first();

    const QFont negrito = fontelistagem(true);
    const QFont normal = fontelistagem(false);
    double largura = 190;
    if (larguraempixels(C1, negrito) > largurapaisagem) {
        // Landscape gives 297 - 5 - 5 - 9 * 25.4 / 96, about 284.6, against 190 upright. The
        // margins must therefore be set before this point, and the bands below take their width
        // from the result.
        RLReport1.orientacao = QPageLayout::Landscape;
        // the page's width within its margins, less 9 pixels
        largura = 297 - RLReport1.margens.left() - RLReport1.margens.right() - 9 * pixelmm;
    }

    Banda loja = cabecalholoja();
    for (Controle &c : loja.controles)
        if (c.tipo == Controle::Tipo::Regua) c.caixa.setWidth(largura);
    RLReport1.bandas.push_back(loja);

    Banda titulo;
    titulo.tipo = Banda::Tipo::CabecalhoColuna;
    titulo.altura = 15;
    titulo.controles.push_back(rotulo(QStringLiteral("cabecalho"), {}, {0, 0, largura, 5},
                                      QFont(QStringLiteral("DejaVu Sans"), 10, QFont::Bold),
                                      Qt::AlignHCenter | Qt::AlignVCenter));
    titulo.controles.push_back(regua(5.5, largura));
    titulo.controles.push_back(rotulo(QStringLiteral("C1"), C1, {0, 7, largura, 4}, negrito));
    titulo.controles.push_back(regua(11.5, largura));
    // The caller sets cabecalho after the constructor has run, so the text is fetched when the
    // band prints. The callback holds this object's address, which has to stay valid until then.
    titulo.antesimprimir = [this](Banda &b) {
        b.controle(QStringLiteral("cabecalho"))->texto = cabecalho;
    };
    RLReport1.bandas.push_back(titulo);

    Banda detalhe;
    detalhe.tipo = Banda::Tipo::Detalhe;
    detalhe.altura = 4;
    Controle dados = rotulo(QStringLiteral("DADOS"), {}, {0, 0, largura, 4}, normal);
    dados.tipo = Controle::Tipo::Campo;
    dados.campo = QStringLiteral("DADOS");
    detalhe.controles.push_back(dados);
    RLReport1.bandas.push_back(detalhe);

    Banda resumo;
    resumo.tipo = Banda::Tipo::Resumo;
    resumo.altura = 9;
    resumo.controles.push_back(regua(0.5, largura));
    // The mask function takes values scaled by ten thousand, so 12 rows are passed as 120000.
    resumo.controles.push_back(
        rotulo(QStringLiteral("total"),
               QStringLiteral("Total: ") +
                   aplicamascara(qint64(DADOS.size()) * 10000, QStringLiteral("##,##0.00")),
               {0, 2, largura, 5}, QFont(QStringLiteral("DejaVu Sans"), 8, QFont::Bold)));
    resumo.controles.push_back(regua(7.5, largura));
    RLReport1.bandas.push_back(resumo);

    Banda rodape;
    rodape.tipo = Banda::Tipo::RodapePagina;
    rodape.altura = 3;
    rodape.controles.push_back(regua(1, largura));
    RLReport1.bandas.push_back(rodape);

    std::vector<QVariantList> valores;
    for (const QString &d : DADOS)
        valores.push_back({d});
    RLReport1.dados =
        std::make_shared<FonteTabela>(QStringList{QStringLiteral("DADOS")}, std::move(valores));
}
