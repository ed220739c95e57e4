/*
 * Turns a list of receipt pieces into a report that the page engine can lay out. Text is first
 * broken to the column count, and each line or picture is stored as one piece; the printable width
 * then fixes the font size, the line height and the height of each piece. The report gets one row
 * per piece and a single detail band, which a hook fills in again for the piece at hand. Paper,
 * margins and columns must be set before pieces are added, because lines are broken at that
 * moment.
 */
#include "cupom.h"

#include <algorithm>
#include <memory>

namespace relatorio {

namespace {

constexpr double mmPorPonto = 25.4 / 72;
// The advance of a character of the fixed-pitch face, in ems, with a little room so that a
// full line never reaches the margin.
constexpr double avanco = 0.61;
constexpr double entrelinha = 1.2;

} // namespace

QStringList quebrapalavras(const QString &texto, int colunas)
{
    // At least one column, because with zero the cutting loop below would take nothing off the
    // line and never end.
    colunas = std::max(1, colunas);
    QStringList r;
    QString corrente;
    for (const QString &palavra : texto.split(u' ', Qt::SkipEmptyParts)) {
        // The 1 counts the joining space. With 10 columns, "pao de" plus "queijo" would need 6 + 1
        // + 6 = 13, so "pao de" is closed first.
        if (!corrente.isEmpty() && corrente.size() + 1 + palavra.size() > colunas) {
            r << corrente;
            corrente.clear();
        }
        corrente += (corrente.isEmpty() ? QString() : QStringLiteral(" ")) + palavra;
        // A word of 25 characters in 10 columns gives pieces of 10, 10 and 5. The last piece stays
        // open, so the next word can still join it.
        while (corrente.size() > colunas) {
            r << corrente.left(colunas);
            corrente = corrente.mid(colunas);
        }
    }
    // Empty text still gives one empty line, so a blank line keeps its place on the receipt.
    if (!corrente.isEmpty() || r.isEmpty()) r << corrente;
    return r;
}

QStringList linhacomfigura(const QString &texto, const QString &figura, int colunas)
{
    const int espaco = colunas - int(texto.size()) - int(figura.size());
    // At least one space must part the two: in 42 columns, a text of 10 and a figure of 8 get 24
    // spaces between them.
    if (espaco >= 1) return {texto + QString(espaco, u' ') + figura};
    QStringList r = texto.size() <= colunas ? QStringList{texto} : quebrapalavras(texto, colunas);
    r << figura.rightJustified(colunas);
    return r;
}

void Cupom::texto(const QStringList &linhas)
{
    // a line longer than the roll goes on in the next, broken between words
    for (const QString &l : linhas)
        for (const QString &parte :
             l.size() > colunas ? quebrapalavras(l, colunas) : QStringList{l})
            m_pecas.push_back({parte, {}, {}, {}});
}

void Cupom::imagem(const QImage &imagem, QSizeF tamanhoMm)
{
    // A piece with no picture and no side lines counts as a line of text, so a null image would
    // otherwise print as a blank line.
    if (!imagem.isNull()) m_pecas.push_back({{}, imagem, tamanhoMm, {}});
}

void Cupom::imagemaolado(const QImage &imagem, QSizeF tamanhoMm, const QStringList &linhas)
{
    const double largura = larguradisponivel();
    // The columns left beside the picture, less a gap of 1 mm. On the default 80 mm roll 77 mm are
    // printable, so a picture 25 mm wide leaves int(42 * 51 / 77) = 27 columns.
    const int cabem = int(colunas * (largura - tamanhoMm.width() - 1) / largura);
    QStringList quebradas;
    for (const QString &l : linhas)
        quebradas << quebrapalavras(l.trimmed(), cabem);
    m_pecas.push_back({{}, imagem, tamanhoMm, quebradas});
}

double Cupom::larguradisponivel() const
{
    const double papel = folha ? folha->size(QPageSize::Millimeter).width() : larguraMm;
    // The floor of 10 mm keeps the width positive whatever the margins, since other measures
    // divide by it.
    return std::max(10.0, papel - margensMm.left() - margensMm.right());
}

QFont Cupom::fonte() const
{
    QFont f(QStringLiteral("DejaVu Sans Mono"));
    f.setStyleHint(QFont::TypeWriter);
    // With 77 mm and 42 columns the em is 77 / 25.62, about 3 mm or 8.5 points. The limits of 4
    // and 14 points win over filling the width.
    const double em = larguradisponivel() / (std::max(1, colunas) * avanco);
    f.setPointSizeF(std::clamp(em / mmPorPonto, 4.0, 14.0));
    return f;
}

double Cupom::alturalinha() const
{
    return fonte().pointSizeF() * mmPorPonto * entrelinha;
}

double Cupom::altura(const Peca &p) const
{
    if (p.imagem.isNull() && p.aolado.isEmpty()) return alturalinha();
    // Pictures get half a line of space below them; plain lines follow each other directly.
    return std::max(p.tamanho.height(), p.aolado.size() * alturalinha()) + alturalinha() / 2;
}

Relatorio Cupom::relatorio(const QString &titulo) const
{
    Relatorio r;
    r.titulo = titulo;
    r.margens = margensMm;
    // The extra millimetre is slack, so that rounding of the paper size does not push the last
    // piece onto a second page.
    double total = margensMm.top() + margensMm.bottom() + 1;
    for (const Peca &p : m_pecas)
        total += altura(p);
    r.papel = folha ? *folha
                    : QPageSize(QSizeF(larguraMm, total), QPageSize::Millimeter, QString(),
                                QPageSize::ExactMatch);
    std::vector<QVariantList> linhas;
    for (int i = 0; i < int(m_pecas.size()); ++i)
        linhas.push_back({i});
    r.dados = std::make_shared<FonteTabela>(QStringList{QStringLiteral("n")}, linhas);

    // one detail band, dressed for each piece just before it is placed
    const double largura = larguradisponivel();
    const QFont f = fonte();
    Banda b;
    b.tipo = Banda::Tipo::Detalhe;
    Controle linha;
    linha.nome = QStringLiteral("linha");
    linha.fonte = f;
    Controle imagem;
    imagem.tipo = Controle::Tipo::Imagem;
    imagem.nome = QStringLiteral("imagem");
    Controle lado;
    lado.tipo = Controle::Tipo::Rotulo;
    lado.nome = QStringLiteral("aolado");
    lado.fonte = f;
    lado.alinhamento = Qt::AlignLeft | Qt::AlignTop;
    b.controles = {linha, imagem, lado};
    // Shared by two hooks: the row hook stores the index and the band hook reads it. This relies
    // on the page engine calling the row hook before it places the detail band.
    auto atual = std::make_shared<int>(0);
    r.porregistro = [atual](int l) { *atual = l; };
    // The hooks own copies of the pieces and their heights, so the report stays usable after the
    // receipt is gone.
    const auto pecas = std::make_shared<std::vector<Peca>>(m_pecas);
    auto alturas = std::make_shared<std::vector<double>>();
    for (const Peca &p : m_pecas)
        alturas->push_back(altura(p));
    const double h = alturalinha();
    // The same band serves each piece in turn, so visibility is set for all three controls every
    // time; otherwise one would carry over from the piece before.
    b.antesimprimir = [=](Banda &banda) {
        const Peca &p = (*pecas)[size_t(*atual)];
        Controle &t = *banda.controle(QStringLiteral("linha"));
        Controle &i = *banda.controle(QStringLiteral("imagem"));
        Controle &a = *banda.controle(QStringLiteral("aolado"));
        t.visivel = p.imagem.isNull() && p.aolado.isEmpty();
        t.texto = p.linha;
        t.caixa = QRectF(0, 0, largura, h);
        i.visivel = !p.imagem.isNull();
        i.imagem = p.imagem;
        a.visivel = !p.aolado.isEmpty();
        a.texto = p.aolado.join(u'\n');
        if (p.aolado.isEmpty()) {
            // A picture alone is centred: 30 mm wide in 77 mm, it starts at 23.5 mm.
            i.caixa =
                QRectF((largura - p.tamanho.width()) / 2, 0, p.tamanho.width(), p.tamanho.height());
        } else {
            i.caixa = QRectF(0, 0, p.tamanho.width(), p.tamanho.height());
            const double x = p.tamanho.width() + 1;
            a.caixa = QRectF(x, 0, largura - x, p.aolado.size() * h);
        }
        // The same heights were summed for the roll's length, so the bands fill the page as
        // calculated.
        banda.altura = (*alturas)[size_t(*atual)];
    };
    r.bandas.push_back(b);
    return r;
}

} // namespace relatorio
