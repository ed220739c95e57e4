/*
 * Lays a report's bands out on pages, then draws those pages on a screen image, a PDF or a
 * printer. Layout walks the data rows once, adding up totals, opening and closing groups and
 * placing each band, and turns every visible control into an operation with its box in millimetres
 * from the sheet's corner. Drawing only scales these operations, so all outputs share one layout.
 * Amounts are integers in ten-thousandths throughout, and are rounded when a mask formats them.
 * The hooks of the report run during layout and may change a band just before it is placed.
 */
#include "relatorio.h"

#include "platform/disco/arquivointeiro.h"

#include <QBuffer>
#include <QDate>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QTime>
#include <QVBoxLayout>
#include <map>
#include <zint.h>

namespace relatorio {

namespace {

// A value read as an amount: "1.234,56", "1234.56", "-3", "12,5".
std::optional<qint64> lenumero(const QVariant &v)
{
    if (v.isNull()) return std::nullopt;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        // Amounts carry four decimals as an integer, so 3 becomes 30000.
        return v.toLongLong() * 10000;
    default:
        break;
    }
    QString t = v.toString().trimmed();
    if (t.isEmpty()) return std::nullopt;
    // A comma marks the decimals, and dots are then thousands: "1.234,56" becomes "1234.56".
    // Without a comma the dot is the decimal point, so "1.234" reads as a little over one.
    if (t.contains(u',')) {
        t.remove(u'.');
        t.replace(u',', u'.');
    }
    // The sign is taken off first, since the whole part of "-0,5" is 0 and could not carry it.
    bool negativo = t.startsWith(u'-');
    if (negativo) t = t.mid(1);
    const QString inteira = t.section(u'.', 0, 0);
    QString fracao = t.section(u'.', 1, 1);
    bool ok = true;
    const qint64 i = inteira.isEmpty() ? 0 : inteira.toLongLong(&ok);
    if (!ok) return std::nullopt;
    for (QChar c : fracao)
        if (!c.isDigit()) return std::nullopt;
    // the fifth decimal rounds the fourth
    const bool sobe = fracao.size() > 4 && fracao[4] >= u'5';
    // Padding makes "5" into "5000". For "12,34567" the first four digits give 3456 and the fifth,
    // a 7, adds one: 120000 + 3456 + 1 = 123457.
    fracao = (fracao + "0000").left(4);
    qint64 r = i * 10000 + fracao.toLongLong() + (sobe ? 1 : 0);
    return negativo ? -r : r;
}

// The state of one layout run. Totals are keyed by the address of the control, so a hook must not
// add or remove bands or controls while the run lasts. The height y counts from below the top
// margin.
struct Estado
{
    explicit Estado(Relatorio &relatorio)
        : r(relatorio)
    {}
    Relatorio &r;
    std::vector<Pagina> paginas;
    double y = 0;
    double altura = 0;  // printable height
    double largura = 0; // printable width
    int linha = -1;     // current row, -1 before the first
    std::map<const Controle *, qint64> acumulado;
};

QString textosistema(const Controle &c, int pagina)
{
    switch (c.sistema) {
    case Sistema::Data:
        return c.texto + QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    case Sistema::Hora:
        return c.texto + QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
    case Sistema::DataCompleta:
        return c.texto +
               QLocale(QLocale::Portuguese, QLocale::Brazil)
                   .toString(QDate::currentDate(), QStringLiteral("dddd, d 'de' MMMM 'de' yyyy"));
    case Sistema::Pagina:
        return c.texto + QString::number(pagina);
    }
    return {};
}

// The amount of a field, or of "a-b".
std::optional<qint64> valorcampo(const FonteDados &d, int linha, const QString &campo)
{
    // A minus at the very start is not taken for a difference. In a difference a missing operand
    // counts as zero, so "a-b" gives an amount even when neither field has one.
    const qsizetype menos = campo.indexOf(u'-');
    if (menos > 0) {
        const auto a = d.numero(linha, campo.left(menos).trimmed());
        const auto b = d.numero(linha, campo.mid(menos + 1).trimmed());
        return a.value_or(0) - b.value_or(0);
    }
    return d.numero(linha, campo);
}

QString textodocontrole(Estado &e, const Controle &c)
{
    const FonteDados *d = e.r.dados.get();
    // Before the first row the index is -1, and titles and headers on the first page then read row
    // 0.
    const int linha = std::max(0, e.linha);
    switch (c.tipo) {
    case Controle::Tipo::Rotulo:
    case Controle::Tipo::Memo:
        return c.texto;
    case Controle::Tipo::Campo: {
        if (!d || d->linhas() == 0) return {};
        // The mask applies only when the value reads as an amount; other text is shown as it
        // stands.
        if (!c.mascara.isEmpty())
            if (const auto n = valorcampo(*d, linha, c.campo)) return aplicamascara(*n, c.mascara);
        return d->texto(linha, c.campo);
    }
    case Controle::Tipo::Resultado: {
        // A total not yet touched starts at zero here. Counts are plain integers, whereas sums are
        // in ten-thousandths and need a mask.
        const qint64 v = e.acumulado[&c];
        if (c.agregado == Agregado::Conta) return c.texto + QString::number(v);
        return c.texto + aplicamascara(v, c.mascara.isEmpty() ? QStringLiteral("0.00") : c.mascara);
    }
    case Controle::Tipo::Sistema:
        // The page is added to the list before its bands are placed, so the list's size is the
        // number of the page being filled.
        return textosistema(c, int(e.paginas.size()));
    default:
        return {};
    }
}

// Text measured at ten pixels to the millimetre.
const QImage &regua()
{
    // At 10000 dots to the metre, font sizes in points come out in tenths of a millimetre, so
    // results divided by 10 are millimetres on paper.
    static const QImage i = [] {
        QImage i(1, 1, QImage::Format_RGB32);
        i.setDotsPerMeterX(10000);
        i.setDotsPerMeterY(10000);
        return i;
    }();
    return i;
}

// Where each control of the band lands, from the band's top, and the band's height. A growing
// control takes the height its text needs (never less than drawn), and what lies under it moves
// down by as much: a notice that wraps pushes the barcode beneath it, never runs under it.
struct Disposicao
{
    std::vector<QRectF> caixas; // one per control, in the band's order
    double altura = 0;
};

Disposicao dispoe(Estado &e, const Banda &b)
{
    Disposicao d;
    d.altura = b.altura;
    d.caixas.reserve(b.controles.size());
    for (const Controle &c : b.controles)
        d.caixas.push_back(c.caixa);
    for (size_t i = 0; i < b.controles.size(); ++i) {
        const Controle &c = b.controles[i];
        if (!c.cresce || !c.visivel) continue;
        const QFontMetricsF m(c.fonte, &regua());
        // The width is fixed and the height practically unlimited, so the result is as tall as the
        // wrapped text needs.
        const QRectF r = m.boundingRect(QRectF(0, 0, c.caixa.width() * 10, 1e7), Qt::TextWordWrap,
                                        textodocontrole(e, c));
        const double cresceu = r.height() / 10.0 - c.caixa.height();
        if (cresceu <= 0) continue;
        d.caixas[i].setHeight(r.height() / 10.0);
        // What lies beneath is judged by the drawn boxes, not the moved ones, so the order of the
        // controls does not matter and several growing controls add up. If a text drawn from 0 to
        // 5 mm needs 12, a barcode drawn at 8 moves to 15. The 0.01 lets boxes that just touch
        // count as one under the other.
        for (size_t j = 0; j < b.controles.size(); ++j) {
            const QRectF &o = b.controles[j].caixa;
            const bool embaixo = o.top() >= c.caixa.bottom() - 0.01 && o.left() < c.caixa.right() &&
                                 o.right() > c.caixa.left();
            if (j != i && embaixo) d.caixas[j].moveTop(d.caixas[j].top() + cresceu);
        }
    }
    // One maximum follows the moved boxes and the other the drawn ones. A band of 20 mm whose
    // lowest control ended at 15 and now ends at 22 becomes 22 + 5 = 27 mm high.
    double fundo = 0, fundodesenho = 0;
    for (size_t i = 0; i < b.controles.size(); ++i) {
        if (!b.controles[i].visivel) continue;
        fundo = std::max(fundo, d.caixas[i].bottom());
        fundodesenho = std::max(fundodesenho, b.controles[i].caixa.bottom());
    }
    // the space the layout leaves below its lowest control stays below it
    d.altura = std::max(b.altura, fundo + std::max(0.0, b.altura - fundodesenho));
    return d;
}

// Puts the page footer at the foot of the current page, whatever height the content reached. The
// content position is set aside and restored around it. It must run before the next page is added,
// since it writes to the last one.
void fechapagina(Estado &e)
{
    if (e.paginas.empty()) return;
    for (Banda &b : e.r.bandas) {
        if (b.tipo != Banda::Tipo::RodapePagina) continue;
        const double salva = e.y;
        e.y = e.altura - b.altura;
        if (b.antesimprimir) b.antesimprimir(b);
        if (b.visivel) {
            for (const Controle &c : b.controles) {
                if (!c.visivel) continue;
                Operacao o;
                o.caixa = c.caixa.translated(e.r.margens.left(), e.r.margens.top() + e.y);
                if (c.tipo == Controle::Tipo::Regua) {
                    o.tipo = Operacao::Tipo::Linha;
                } else {
                    o.texto = textodocontrole(e, c);
                    o.fonte = c.fonte;
                    o.alinhamento = c.alinhamento;
                }
                e.paginas.back().operacoes.push_back(o);
            }
        }
        e.y = salva;
    }
}

// Declared ahead because placing a band can open a page, and opening a page places its header
// bands.
void coloca(Estado &e, Banda &b);

// The new page must be in the list first, because placing a band writes to the last page. The
// title goes on the first page only, and the headers follow in the order of the report's bands.
void abrepagina(Estado &e)
{
    e.paginas.emplace_back();
    e.y = 0;
    for (Banda &b : e.r.bandas)
        if ((b.tipo == Banda::Tipo::Titulo && e.paginas.size() == 1) ||
            b.tipo == Banda::Tipo::CabecalhoPagina || b.tipo == Banda::Tipo::CabecalhoColuna)
            coloca(e, b);
}

// Hidden footers count too: their hook, which may change visibility, runs only when the page
// closes, so the space has to be kept until then.
double rodape(const Estado &e)
{
    double h = 0;
    for (const Banda &b : e.r.bandas)
        if (b.tipo == Banda::Tipo::RodapePagina) h += b.altura;
    return h;
}

void coloca(Estado &e, Banda &b)
{
    // The hook runs before anything is measured, as it may change texts, boxes, height or
    // visibility.
    if (b.antesimprimir) b.antesimprimir(b);
    if (!b.visivel) return;
    const Disposicao disposicao = dispoe(e, b);
    const double h = disposicao.altura;
    const bool cabecalho = b.tipo == Banda::Tipo::Titulo ||
                           b.tipo == Banda::Tipo::CabecalhoPagina ||
                           b.tipo == Banda::Tipo::CabecalhoColuna;
    // With 277 mm printable and a footer of 5, a band of 10 mm at 265 would end at 275, past 272,
    // and goes to a new page. Header bands never break, or opening a page would call itself
    // without end. A band taller than an empty page is placed there anyway, which avoids a blank
    // page before it.
    if (!cabecalho && e.y + h > e.altura - rodape(e) && e.y > 0) {
        fechapagina(e);
        abrepagina(e);
    }
    for (size_t i = 0; i < b.controles.size(); ++i) {
        const Controle &c = b.controles[i];
        if (!c.visivel) continue;
        Operacao o;
        o.caixa = disposicao.caixas[i].translated(e.r.margens.left(), e.r.margens.top() + e.y);
        switch (c.tipo) {
        case Controle::Tipo::Regua:
            o.tipo = Operacao::Tipo::Linha;
            break;
        case Controle::Tipo::CodigoBarras: {
            o.tipo = Operacao::Tipo::Imagem;
            const FonteDados *d = e.r.dados.get();
            // The code comes from the data field when there is one and rows exist, and from the
            // control's fixed text otherwise. The text is kept beside the image so that an overlap
            // can be reported by it.
            const QString t = c.campo.isEmpty() || !d || d->linhas() == 0
                                  ? c.texto
                                  : d->texto(std::max(0, e.linha), c.campo);
            o.texto = t;
            o.imagem = codigodebarras(t);
            break;
        }
        case Controle::Tipo::Imagem:
            o.tipo = Operacao::Tipo::Imagem;
            o.imagem = c.imagem;
            break;
        default:
            o.texto = textodocontrole(e, c);
            o.fonte = c.fonte;
            o.alinhamento = c.alinhamento;
            o.quebra = c.cresce || c.tipo == Controle::Tipo::Memo;
            break;
        }
        e.paginas.back().operacoes.push_back(o);
    }
    e.y += h;
}

} // namespace

FonteTabela::FonteTabela(QStringList campos, std::vector<QVariantList> linhas)
    : m_campos(std::move(campos))
    , m_linhas(std::move(linhas))
{}

// Field names match without regard to case. An unknown field, a row out of range or a row shorter
// than the field list gives empty text.
QString FonteTabela::texto(int linha, const QString &campo) const
{
    int j = -1;
    for (int k = 0; k < m_campos.size(); ++k)
        if (m_campos[k].compare(campo, Qt::CaseInsensitive) == 0) j = k;
    if (j < 0 || linha < 0 || linha >= int(m_linhas.size())) return {};
    return m_linhas[linha].value(j).toString();
}

std::optional<qint64> FonteTabela::numero(int linha, const QString &campo) const
{
    for (int k = 0; k < m_campos.size(); ++k)
        if (m_campos[k].compare(campo, Qt::CaseInsensitive) == 0 && linha >= 0 &&
            linha < int(m_linhas.size()))
            return lenumero(m_linhas[linha].value(k));
    // No value is different from zero: a masked field then falls back to its plain text, while a
    // sum counts it as zero.
    return std::nullopt;
}

// Only two things in the mask matter: how many characters follow its last dot, up to four, and
// whether it holds a comma. The output uses Brazilian signs. With "#,##0.00", the amount 12345678
// rounds to 123457 hundredths and is shown as "1.234,57".
QString aplicamascara(qint64 v, const QString &mascara)
{
    const qsizetype ponto = mascara.lastIndexOf(u'.');
    const int casas = ponto < 0 ? 0 : int(mascara.size() - ponto - 1);
    const bool milhares = mascara.contains(u',');
    const bool negativo = v < 0;
    quint64 a = negativo ? quint64(-v) : quint64(v);
    quint64 divisor = 1;
    for (int i = casas; i < 4; ++i)
        divisor *= 10;
    a = (a + divisor / 2) / divisor; // in units of the last decimal shown
    quint64 potencia = 1;
    for (int i = 0; i < casas; ++i)
        potencia *= 10;
    const quint64 inteira = a / potencia;
    QString i = QString::number(inteira);
    // Working from the right keeps the remaining positions valid after each insertion: 1234567
    // gets its dots at 4 and then 1, giving "1.234.567".
    if (milhares)
        for (qsizetype p = i.size() - 3; p > 0; p -= 3)
            i.insert(p, u'.');
    QString r = i;
    if (casas > 0) r += u',' + QString::number(a % potencia).rightJustified(casas, u'0');
    // The test is on the rounded value, so -40 (minus 0.004) shows as "0,00" with two decimals,
    // without a minus.
    if (negativo && a != 0) r.prepend(u'-');
    return r;
}

// The pointer refers into the band's own list and holds only until that list changes. An unknown
// name gives null.
Controle *Banda::controle(const QString &nome)
{
    for (Controle &c : controles)
        if (c.nome == nome) return &c;
    return nullptr;
}

Banda *Relatorio::banda(Banda::Tipo tipo)
{
    for (Banda &b : bandas)
        if (b.tipo == tipo) return &b;
    return nullptr;
}

Controle *Relatorio::controle(const QString &nome)
{
    for (Banda &b : bandas)
        if (Controle *c = b.controle(nome)) return c;
    return nullptr;
}

// Gives zero for an unknown name and before the first layout. Sums are in ten-thousandths, counts
// are plain numbers.
qint64 Relatorio::resultado(const QString &nome) const
{
    const auto i = m_resultados.find(nome);
    return i == m_resultados.end() ? 0 : i->second;
}

// Lays the whole report out and returns its pages, at least one even without data. Each call
// starts afresh, runs the hooks again and replaces the stored results.
std::vector<Pagina> Relatorio::pagina()
{
    Estado e(*this);
    const QPageLayout layout(papel, orientacao, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    const QRectF folha = layout.fullRect(QPageLayout::Millimeter);
    e.altura = folha.height() - margens.top() - margens.bottom();
    e.largura = folha.width() - margens.left() - margens.right();
    m_resultados.clear();
    // Copies the named totals to where hooks can read them. It runs after each row is added, so a
    // hook on the detail band sees totals that include its own row.
    const auto guarda = [&] {
        for (Banda &b : bandas)
            for (const Controle &c : b.controles)
                if (c.tipo == Controle::Tipo::Resultado && !c.nome.isEmpty())
                    m_resultados[c.nome] = e.acumulado[&c];
    };
    // Title and first headers are placed before any row is read, so the row hook has not run and
    // totals are still zero.
    abrepagina(e);
    const int n = dados ? dados->linhas() : 0;
    std::vector<Banda *> cabecalhos, rodapes;
    for (Banda &b : bandas) {
        if (b.tipo == Banda::Tipo::CabecalhoGrupo) cabecalhos.push_back(&b);
        if (b.tipo == Banda::Tipo::RodapeGrupo) rodapes.push_back(&b);
    }
    QString grupoanterior;
    QString campogrupo;
    // There is one level of grouping: if several bands name a field, the last one found is used,
    // with group footers looked at after group headers.
    for (Banda *b : cabecalhos)
        if (!b->campogrupo.isEmpty()) campogrupo = b->campogrupo;
    for (Banda *b : rodapes)
        if (!b->campogrupo.isEmpty()) campogrupo = b->campogrupo;
    for (int l = 0; l < n; ++l) {
        const QString grupo = campogrupo.isEmpty() ? QString() : dados->texto(l, campogrupo);
        // A group ends when the value changes from one row to the next, so the rows must come
        // sorted by that field; a value that returns later opens a new group. The first row always
        // opens one.
        if (!campogrupo.isEmpty() && (l == 0 || grupo != grupoanterior)) {
            if (l > 0) {
                // The footer closes the group before, so it is placed with that group's last row
                // as current and before the totals are cleared.
                e.linha = l - 1;
                for (Banda *b : rodapes)
                    coloca(e, *b);
            }
            // Only totals of group scope restart here; the others run on to the end. The new
            // group's header is placed before its first row is added, so it sees them at zero.
            for (Banda &b : bandas)
                for (const Controle &c : b.controles)
                    if (c.tipo == Controle::Tipo::Resultado && c.escopo == Escopo::Grupo)
                        e.acumulado[&c] = 0;
            e.linha = l;
            for (Banda *b : cabecalhos)
                coloca(e, *b);
        }
        grupoanterior = grupo;
        e.linha = l;
        if (porregistro) porregistro(l);
        // Adding comes before placing, so a total shown in a detail band is a running one that
        // includes the current row.
        for (Banda &b : bandas)
            for (const Controle &c : b.controles)
                if (c.tipo == Controle::Tipo::Resultado)
                    e.acumulado[&c] += c.agregado == Agregado::Conta
                                           ? 1
                                           : valorcampo(*dados, l, c.campo).value_or(0);
        guarda();
        for (Banda &b : bandas)
            if (b.tipo == Banda::Tipo::Detalhe) coloca(e, b);
    }
    // No change of value follows the last row, so its group is closed here.
    if (n > 0 && !campogrupo.isEmpty()) {
        e.linha = n - 1;
        for (Banda *b : rodapes)
            coloca(e, *b);
    }
    // Needed when there are no rows, so that the named totals exist with the value zero.
    guarda();
    e.linha = n - 1;
    for (Banda &b : bandas)
        if (b.tipo == Banda::Tipo::Resumo) coloca(e, b);
    fechapagina(e);
    return e.paginas;
}

QStringList Pagina::textos() const
{
    QStringList t;
    for (const Operacao &o : operacoes)
        if (o.tipo == Operacao::Tipo::Texto && !o.texto.isEmpty()) t << o.texto;
    return t;
}

namespace {

// Where a text operation puts ink: its text laid out in its box as drawText lays it, clipped to
// the box, less the blank the font keeps around its glyphs.
QRectF tinta(const Operacao &o)
{
    // The box is scaled to the measuring image, ten pixels to the millimetre, and the result is
    // scaled back below.
    const QRectF caixa(o.caixa.left() * 10, o.caixa.top() * 10, o.caixa.width() * 10,
                       o.caixa.height() * 10);
    const QFontMetricsF m(o.fonte, &regua());
    int flags = int(o.alinhamento);
    if (o.quebra) flags |= Qt::TextWordWrap;
    const QRectF r = m.boundingRect(caixa, flags, o.texto).intersected(caixa);
    const QRectF mm(r.left() / 10, r.top() / 10, r.width() / 10, r.height() / 10);
    // Takes 0.3 mm off each side, so texts that merely touch are not reported. Ink thinner than
    // 0.6 mm comes out empty and is passed over by the caller.
    return mm.adjusted(0.3, 0.3, -0.3, -0.3);
}

QRectF area(const Operacao &o)
{
    switch (o.tipo) {
    case Operacao::Tipo::Linha:
        // A rule is drawn through the middle of its box, so only a strip of 0.2 mm there counts,
        // not the whole box.
        return {o.caixa.left(), o.caixa.center().y() - 0.1, o.caixa.width(), 0.2};
    case Operacao::Tipo::Imagem:
        return o.caixa;
    case Operacao::Tipo::Texto:
        return o.texto.isEmpty() ? QRectF() : tinta(o);
    }
    return {};
}

} // namespace

QStringList Pagina::sobreposicoes() const
{
    QStringList r;
    // The left side of each entry is a text, so pictures and rules are not compared with each
    // other. Two texts that overlap are reported twice, once from each side.
    for (size_t i = 0; i < operacoes.size(); ++i) {
        const Operacao &t = operacoes[i];
        if (t.tipo != Operacao::Tipo::Texto || t.texto.isEmpty()) continue;
        const QRectF a = tinta(t);
        if (a.isEmpty()) continue;
        for (size_t j = 0; j < operacoes.size(); ++j) {
            if (j == i) continue;
            const QRectF b = area(operacoes[j]);
            if (b.isEmpty() || !a.intersects(b)) continue;
            const Operacao &o = operacoes[j];
            r << t.texto + " | " +
                     (o.tipo == Operacao::Tipo::Linha    ? QStringLiteral("linha")
                      : o.tipo == Operacao::Tipo::Imagem ? "imagem " + o.texto
                                                         : o.texto);
        }
    }
    return r;
}

// Here pmm is device pixels to the millimetre. Fonts are in points and follow the device's own
// resolution, so the two must agree or the text will not fit its boxes.
void Relatorio::desenhapagina(const Pagina &pagina, QPainter &p, double pmm)
{
    for (const Operacao &o : pagina.operacoes) {
        const QRectF r(o.caixa.left() * pmm, o.caixa.top() * pmm, o.caixa.width() * pmm,
                       o.caixa.height() * pmm);
        switch (o.tipo) {
        case Operacao::Tipo::Linha:
            // The line is 0.2 mm thick but never under one pixel: at 4 pixels to the millimetre,
            // 0.8 becomes 1.
            p.setPen(QPen(Qt::black, std::max(1.0, pmm * 0.2)));
            p.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
            break;
        case Operacao::Tipo::Imagem:
            p.drawImage(r, o.imagem);
            break;
        case Operacao::Tipo::Texto: {
            p.setPen(Qt::black);
            p.setFont(o.fonte);
            int flags = int(o.alinhamento);
            if (o.quebra) flags |= Qt::TextWordWrap;
            p.drawText(r, flags, o.texto);
            break;
        }
        }
    }
}

void Relatorio::desenha(const std::vector<Pagina> &paginas, QPagedPaintDevice &d, int copias)
{
    QPainter p(&d);
    const double pmm = d.logicalDpiX() / 25.4;
    bool primeira = true;
    // Copies come out as whole sets, pages 1, 2 and then 1, 2 again. A count below one still
    // prints once.
    for (int c = 0; c < std::max(1, copias); ++c)
        for (const Pagina &pg : paginas) {
            // The painter already starts on a first page, so a new one is asked for only between
            // pages; otherwise the output would begin with a blank sheet.
            if (!primeira) d.newPage();
            primeira = false;
            desenhapagina(pg, p, pmm);
        }
}

bool Relatorio::salvapdf(const QString &arquivo, QString *erro)
{
    const std::vector<Pagina> paginas = pagina();
    // made in memory, then written whole by the disk's one writer, which sees a full disk
    QByteArray bytes;
    {
        // The writer and the buffer end with this block, so the bytes are complete before they are
        // examined and saved.
        QBuffer memoria(&bytes);
        memoria.open(QIODevice::WriteOnly);
        QPdfWriter pdf(&memoria);
        pdf.setTitle(titulo);
        pdf.setResolution(300);
        pdf.setPageLayout(QPageLayout(papel, orientacao, QMarginsF(0, 0, 0, 0)));
        desenha(paginas, pdf);
    }
    // Empty output is turned into an error here and never reaches the disk. The message is passed
    // on only on failure, and only if the caller gave a place for it.
    const ResultadoArquivo r =
        bytes.isEmpty() ? ResultadoArquivo{false, false, 0, "não foi possível gravar " + arquivo}
                        : gravaarquivo(arquivo, bytes);
    if (!r && erro) *erro = r.erro;
    return r.ok;
}

bool Relatorio::imprime(QPrinter &impressora, int copias)
{
    const std::vector<Pagina> paginas = pagina();
    impressora.setDocName(titulo);
    // Page coordinates must start at the paper's corner, because the operation boxes already
    // include the report's margins.
    impressora.setFullPage(true);
    impressora.setPageLayout(QPageLayout(papel, orientacao, QMarginsF(0, 0, 0, 0)));
    desenha(paginas, impressora, copias);
    return impressora.printerState() != QPrinter::Error;
}

QImage codigodebarras(const QString &dados, int simbologia)
{
    zint_symbol *s = ZBarcode_Create();
    if (!s) return {};
    s->symbology = simbologia;
    s->show_hrt = 0;
    // The data is encoded as Latin-1, so characters outside that set do not survive.
    const QByteArray b = dados.toLatin1();
    QImage imagem;
    // Codes below the error threshold include zint's warnings, which still give a usable picture.
    // On an error the image returned is null.
    if (ZBarcode_Encode_and_Buffer(s, reinterpret_cast<const unsigned char *>(b.constData()),
                                   int(b.size()), 0) < ZINT_ERROR) {
        imagem = QImage(s->bitmap_width, s->bitmap_height, QImage::Format_RGB888);
        // Copied row by row because Qt pads each row to a multiple of four bytes while zint packs
        // three bytes to a pixel: 101 pixels take 303 bytes there and 304 here. The image then
        // owns its pixels and the symbol can be deleted.
        for (int y = 0; y < s->bitmap_height; ++y)
            memcpy(imagem.scanLine(y), s->bitmap + size_t(y) * s->bitmap_width * 3,
                   size_t(s->bitmap_width) * 3);
    }
    ZBarcode_Delete(s);
    return imagem;
}

} // namespace relatorio
