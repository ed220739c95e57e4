/*
 * Turns the text of a report layout into a Relatorio ready to run over open data sets, and writes
 * starting layouts in the same format. monta takes the text line by line: lelinha splits a line
 * into words, confere refuses what that kind of line does not know, and cabecalho or controle
 * fills the report. Bands gather in order and a control joins the band opened last, so the order
 * of the lines carries the structure. Errors leave as ErroDesenho, with the line number where one
 * line is to blame. The finished report reads its rows through FonteDesenho.
 */
#include "desenho.h"

#include "core/fontedataset.h"

#include "core/dataset.h"
#include "core/paths.h"

#include <QFile>
#include <QMap>
#include <map>
#include <memory>

using namespace relatorio;

namespace desenho {

QStringList nomesconjuntos()
{
    // The first set has another stem and no place in the numbering after it, so the loop starts at
    // 2.
    QStringList n{QStringLiteral("dbrelatorios1")};
    for (int i = 2; i <= 10; ++i)
        n << QStringLiteral("dbrelatoriosgerais%1").arg(i);
    return n;
}

namespace {

// One line of a layout: its first word, its key=value pairs and its bare words.
struct Linha
{
    int numero = 0;
    QString palavra;
    QMap<QString, QString> atributos;
    QStringList marcas;
};

// Being noreturn, it lets callers go on as if the check had passed: escolha reads its iterator
// right after it without a return between.
[[noreturn]] void falha(int linha, const QString &motivo)
{
    throw ErroDesenho(QStringLiteral("linha %1: %2").arg(linha).arg(motivo));
}

// The words of a line, quotes and comments read; nothing for a blank or comment line.
std::optional<Linha> lelinha(const QString &texto, int numero)
{
    QStringList palavras;
    QString atual;
    // Tells an empty word from no word: a quoted "" sets it although atual stays empty, so the
    // word is still kept.
    bool tem = false;
    const qsizetype n = texto.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = texto[i];
        // Quotes may open in the middle of a word: texto="Total: " is one word, its value keeping
        // the blank at the end. They must close on the same line, since each line is read alone.
        if (c == u'"') {
            tem = true;
            for (++i;; ++i) {
                if (i >= n) falha(numero, QStringLiteral("aspas sem fim"));
                if (texto[i] == u'"') {
                    // A doubled quote stands for one and the text goes on: "a ""b""" gives a "b".
                    // Both characters are skipped, one here and one by the loop.
                    if (i + 1 < n && texto[i + 1] == u'"') {
                        atual += u'"';
                        ++i;
                        continue;
                    }
                    break;
                }
                atual += texto[i];
            }
        } else if (c.isSpace()) {
            if (tem) palavras << atual;
            atual.clear();
            // Only a # that begins a word starts a comment; inside one it is text, so
            // mascara=#,##0.00 keeps its value even without quotes.
            tem = false;
        } else if (c == u'#' && !tem) {
            break;
        } else {
            atual += c;
            tem = true;
        }
    }
    if (tem) palavras << atual;
    if (palavras.isEmpty()) return std::nullopt;
    Linha l;
    l.numero = numero;
    l.palavra = palavras.takeFirst().toLower();
    for (const QString &p : palavras) {
        // The first = divides the word, so a value may hold others: texto="a=b" gives the key
        // texto and the value a=b. A word with no =, or beginning with one, is a mark. Keys and
        // marks go to lower case, values keep theirs; a key given twice keeps its last value.
        const qsizetype igual = p.indexOf(u'=');
        if (igual > 0)
            l.atributos.insert(p.left(igual).toLower(), p.mid(igual + 1));
        else
            l.marcas << p.toLower();
    }
    return l;
}

// Reads a measure, with either a comma or a dot for the decimals: 7,5 and 7.5 are the same. A
// missing key gives the default, but one present with an empty, unreadable or negative value stops
// the layout.
double numero(const Linha &l, const QString &chave, double padrao)
{
    if (!l.atributos.contains(chave)) return padrao;
    QString t = l.atributos.value(chave).trimmed();
    t.replace(u',', u'.');
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || v < 0) falha(l.numero, chave + QStringLiteral(" não é um número: ") + t);
    return v;
}

// Only the attributes and marks each kind of line knows.
void confere(const Linha &l, const QStringList &atributos, const QStringList &marcas)
{
    for (auto it = l.atributos.cbegin(); it != l.atributos.cend(); ++it)
        if (!atributos.contains(it.key()))
            falha(l.numero,
                  QStringLiteral("\"%1\" não é um atributo de %2").arg(it.key(), l.palavra));
    for (const QString &m : l.marcas)
        if (!marcas.contains(m))
            falha(l.numero, QStringLiteral("\"%1\" não serve para %2").arg(m, l.palavra));
}

// The value is lowered before the search, so the keys of opcoes must be in lower case or they
// never match. A missing key gives the default; an unknown value is an error.
template<class T>
T escolha(const Linha &l, const QString &chave, const std::map<QString, T> &opcoes, T padrao)
{
    if (!l.atributos.contains(chave)) return padrao;
    const QString v = l.atributos.value(chave).toLower();
    const auto it = opcoes.find(v);
    if (it == opcoes.end())
        falha(l.numero, QStringLiteral("%1=%2 não é uma opção de %3").arg(chave, v, l.palavra));
    return it->second;
}

// The rows of the layout's data sets: the detail's set by its plain field names, any set by
// "name.FIELD" (its first row, when it is not the detail's).
class FonteDesenho : public FonteDados
{
public:
    FonteDesenho(const std::vector<Conjunto> &conjuntos, const QString &principal)
        : m_principal(principal.toLower())
    {
        // Sets without a query, or not open, get no entry: their fields read as empty text and no
        // number, and the report has no rows if the detail's set is one of them. Names are lowered
        // here and in resolve, so their case does not matter.
        for (const Conjunto &c : conjuntos)
            if (c.dados && c.dados->active())
                m_fontes[c.nome.toLower()] = std::make_shared<FonteDataset>(*c.dados);
    }
    int linhas() const override
    {
        const auto it = m_fontes.find(m_principal);
        return it == m_fontes.end() ? 0 : it->second->linhas();
    }
    QString texto(int linha, const QString &campo) const override
    {
        const auto [fonte, l, nome] = resolve(linha, campo);
        return fonte ? fonte->texto(l, nome) : QString();
    }
    std::optional<qint64> numero(int linha, const QString &campo) const override
    {
        const auto [fonte, l, nome] = resolve(linha, campo);
        return fonte ? fonte->numero(l, nome) : std::nullopt;
    }

private:
    // Finds the source, row and plain name behind a field. With dbrelatorios1 as the detail's set
    // and row 7 asked, CODIGO gives row 7 of that set, and dbrelatoriosgerais2.TOTAL gives row 0
    // of the other. The detail's own set named in full still follows the row. The pointer belongs
    // to m_fontes; it is null for a set that has no entry.
    std::tuple<const FonteDataset *, int, QString> resolve(int linha, const QString &campo) const
    {
        const qsizetype ponto = campo.indexOf(u'.');
        QString conjunto = m_principal;
        QString nome = campo;
        if (ponto > 0) {
            conjunto = campo.left(ponto).toLower();
            nome = campo.mid(ponto + 1);
        }
        const auto it = m_fontes.find(conjunto);
        if (it == m_fontes.end()) return {nullptr, 0, nome};
        return {it->second.get(), conjunto == m_principal ? linha : 0, nome};
    }
    std::map<QString, std::shared_ptr<FonteDataset>> m_fontes;
    QString m_principal;
};

// The keys are in lower case because lelinha lowers the marks. monta takes both the marks it
// accepts and the type from this table, so a band kind added here is recognised by the reader at
// once.
const std::map<QString, Banda::Tipo> tiposfaixa = {
    {QStringLiteral("titulo"), Banda::Tipo::Titulo},
    {QStringLiteral("cabecalhopagina"), Banda::Tipo::CabecalhoPagina},
    {QStringLiteral("cabecalhocoluna"), Banda::Tipo::CabecalhoColuna},
    {QStringLiteral("cabecalhogrupo"), Banda::Tipo::CabecalhoGrupo},
    {QStringLiteral("detalhe"), Banda::Tipo::Detalhe},
    {QStringLiteral("rodapegrupo"), Banda::Tipo::RodapeGrupo},
    {QStringLiteral("resumo"), Banda::Tipo::Resumo},
    {QStringLiteral("rodapepagina"), Banda::Tipo::RodapePagina},
};

// The first words that make a line a control; monta looks here before it calls controle.
const std::map<QString, Controle::Tipo> tiposcontrole = {
    {QStringLiteral("rotulo"), Controle::Tipo::Rotulo},
    {QStringLiteral("campo"), Controle::Tipo::Campo},
    {QStringLiteral("resultado"), Controle::Tipo::Resultado},
    {QStringLiteral("sistema"), Controle::Tipo::Sistema},
    {QStringLiteral("memo"), Controle::Tipo::Memo},
    {QStringLiteral("regua"), Controle::Tipo::Regua},
    {QStringLiteral("codigobarras"), Controle::Tipo::CodigoBarras},
};

// Fills the page settings from the "relatorio" line. principal is changed only when the line has
// dados=, so the caller's default holds otherwise; the name must be among conjuntos, which come in
// lower case.
void cabecalho(Relatorio &r, const Linha &l, const QStringList &conjuntos, QString &principal)
{
    confere(l,
            {QStringLiteral("titulo"), QStringLiteral("papel"), QStringLiteral("orientacao"),
             QStringLiteral("margens"), QStringLiteral("dados")},
            {});
    r.titulo = l.atributos.value(QStringLiteral("titulo"), r.titulo);
    r.papel =
        QPageSize(escolha<QPageSize::PageSizeId>(l, QStringLiteral("papel"),
                                                 {{QStringLiteral("a4"), QPageSize::A4},
                                                  {QStringLiteral("a5"), QPageSize::A5},
                                                  {QStringLiteral("a3"), QPageSize::A3},
                                                  {QStringLiteral("carta"), QPageSize::Letter},
                                                  {QStringLiteral("oficio"), QPageSize::Legal}},
                                                 QPageSize::A4));
    r.orientacao =
        escolha<QPageLayout::Orientation>(l, QStringLiteral("orientacao"),
                                          {{QStringLiteral("retrato"), QPageLayout::Portrait},
                                           {QStringLiteral("paisagem"), QPageLayout::Landscape}},
                                          QPageLayout::Portrait);
    // One number serves the four sides.
    const double m = numero(l, QStringLiteral("margens"), 10);
    r.margens = QMarginsF(m, m, m, m);
    if (l.atributos.contains(QStringLiteral("dados"))) {
        principal = l.atributos.value(QStringLiteral("dados")).toLower();
        if (!conjuntos.contains(principal))
            falha(l.numero, principal + QStringLiteral(" não é um conjunto de dados do relatório"));
    }
}

// Builds a control from its line. The caller must have found the first word in tiposcontrole, or
// at() throws. One list of attributes serves all the kinds, so an attribute the kind has no use
// for is accepted, not reported.
Controle controle(const Linha &l, const QStringList &conjuntos)
{
    const Controle::Tipo tipo = tiposcontrole.at(l.palavra);
    confere(l,
            {QStringLiteral("nome"), QStringLiteral("x"), QStringLiteral("y"),
             QStringLiteral("largura"), QStringLiteral("altura"), QStringLiteral("texto"),
             QStringLiteral("campo"), QStringLiteral("mascara"), QStringLiteral("fonte"),
             QStringLiteral("alinhamento"), QStringLiteral("agregado"), QStringLiteral("escopo"),
             QStringLiteral("tipo")},
            {QStringLiteral("negrito"), QStringLiteral("italico"), QStringLiteral("cresce"),
             QStringLiteral("invisivel")});
    Controle c;
    c.tipo = tipo;
    c.nome = l.atributos.value(QStringLiteral("nome"));
    c.caixa = QRectF(numero(l, QStringLiteral("x"), 0), numero(l, QStringLiteral("y"), 0),
                     numero(l, QStringLiteral("largura"), 40),
                     numero(l, QStringLiteral("altura"), tipo == Controle::Tipo::Regua ? 1 : 5));
    c.texto = l.atributos.value(QStringLiteral("texto"));
    c.campo = l.atributos.value(QStringLiteral("campo"));
    c.mascara = l.atributos.value(QStringLiteral("mascara"));
    // The set's name is checked here, while the line number is at hand. The field name itself is
    // not compared with the set's columns.
    const qsizetype ponto = c.campo.indexOf(u'.');
    if (ponto > 0 && !conjuntos.contains(c.campo.left(ponto).toLower()))
        falha(l.numero,
              c.campo.left(ponto) + QStringLiteral(" não é um conjunto de dados do relatório"));
    // A field and a result need campo=, except a result with agregado=conta, which may count
    // without naming a field. The attribute is read directly because c.agregado is filled only
    // further down.
    if ((tipo == Controle::Tipo::Campo || tipo == Controle::Tipo::Resultado) && c.campo.isEmpty() &&
        !(tipo == Controle::Tipo::Resultado &&
          l.atributos.value(QStringLiteral("agregado")).toLower() == QLatin1String("conta")))
        falha(l.numero, l.palavra + QStringLiteral(" sem campo="));
    c.fonte = QFont(QStringLiteral("DejaVu Sans"));
    c.fonte.setPointSizeF(numero(l, QStringLiteral("fonte"), 8));
    c.fonte.setBold(l.marcas.contains(QStringLiteral("negrito")));
    c.fonte.setItalic(l.marcas.contains(QStringLiteral("italico")));
    c.cresce = l.marcas.contains(QStringLiteral("cresce"));
    c.visivel = !l.marcas.contains(QStringLiteral("invisivel"));
    // The layout chooses only the horizontal side; the text is centred vertically in every case.
    c.alinhamento = escolha<Qt::Alignment>(l, QStringLiteral("alinhamento"),
                                           {{QStringLiteral("esquerda"), Qt::AlignLeft},
                                            {QStringLiteral("centro"), Qt::AlignHCenter},
                                            {QStringLiteral("direita"), Qt::AlignRight}},
                                           Qt::AlignLeft) |
                    Qt::AlignVCenter;
    c.agregado = escolha<Agregado>(
        l, QStringLiteral("agregado"),
        {{QStringLiteral("soma"), Agregado::Soma}, {QStringLiteral("conta"), Agregado::Conta}},
        Agregado::Soma);
    c.escopo = escolha<Escopo>(l, QStringLiteral("escopo"),
                               {{QStringLiteral("relatorio"), Escopo::Relatorio},
                                {QStringLiteral("grupo"), Escopo::Grupo}},
                               Escopo::Relatorio);
    c.sistema = escolha<Sistema>(l, QStringLiteral("tipo"),
                                 {{QStringLiteral("data"), Sistema::Data},
                                  {QStringLiteral("hora"), Sistema::Hora},
                                  {QStringLiteral("datacompleta"), Sistema::DataCompleta},
                                  {QStringLiteral("pagina"), Sistema::Pagina}},
                                 Sistema::Data);
    return c;
}

} // namespace

// Reads the whole layout before any source is made: a text with an error throws and yields no
// report. The "relatorio" line may be left out, and the defaults then stand.
Relatorio monta(const QString &texto, const std::vector<Conjunto> &conjuntos)
{
    Relatorio r;
    r.titulo = QStringLiteral("Relatório");
    QStringList nomes;
    for (const Conjunto &c : conjuntos)
        nomes << c.nome.toLower();
    QString principal = QStringLiteral("dbrelatorios1");
    bool cabecalhovisto = false;
    const QStringList linhas = texto.split(u'\n');
    for (int i = 0; i < linhas.size(); ++i) {
        // split keeps blank lines, so i + 1 is the line number as the user sees it in the text.
        const auto l = lelinha(linhas[i], i + 1);
        if (!l) continue;
        if (l->palavra == QLatin1String("relatorio")) {
            // A second header, or one after a band, is refused.
            if (cabecalhovisto || !r.bandas.empty())
                falha(l->numero, QStringLiteral("\"relatorio\" vem uma vez, antes das faixas"));
            cabecalhovisto = true;
            cabecalho(r, *l, nomes, principal);
        } else if (l->palavra == QLatin1String("faixa")) {
            // The accepted marks are the keys of tiposfaixa, so once this check and the count of
            // one have passed, at() below cannot fail. "faixa detalhe resumo" passes here and
            // stops at the count.
            confere(*l, {QStringLiteral("altura"), QStringLiteral("grupo")}, [] {
                QStringList t;
                for (const auto &[nome, _] : tiposfaixa)
                    t << nome;
                return t;
            }());
            if (l->marcas.size() != 1)
                falha(l->numero, QStringLiteral("uma faixa diz o seu tipo (detalhe, resumo, ...)"));
            Banda b;
            b.tipo = tiposfaixa.at(l->marcas.first());
            b.altura = numero(*l, QStringLiteral("altura"), 5);
            b.campogrupo = l->atributos.value(QStringLiteral("grupo"));
            if ((b.tipo == Banda::Tipo::CabecalhoGrupo || b.tipo == Banda::Tipo::RodapeGrupo) &&
                b.campogrupo.isEmpty())
                falha(l->numero,
                      QStringLiteral("uma faixa de grupo diz o campo do grupo (grupo=)"));
            r.bandas.push_back(std::move(b));
        } else if (tiposcontrole.count(l->palavra)) {
            // A control has no band name of its own; it goes to the last band read, so one before
            // the first "faixa" has nowhere to go.
            if (r.bandas.empty())
                falha(l->numero, l->palavra + QStringLiteral(" fora de uma faixa"));
            r.bandas.back().controles.push_back(controle(*l, nomes));
        } else {
            falha(l->numero,
                  QStringLiteral("\"%1\" não é uma faixa nem um controle").arg(l->palavra));
        }
    }
    if (r.bandas.empty()) throw ErroDesenho(QStringLiteral("o desenho não tem faixas"));
    // A name given by dados= was checked on its line; this catches the default, dbrelatorios1,
    // when the caller's sets do not include it.
    if (!nomes.contains(principal))
        throw ErroDesenho(principal + QStringLiteral(" não é um conjunto de dados do relatório"));
    r.dados = std::make_shared<FonteDesenho>(conjuntos, principal);
    return r;
}

// Blanks around the text are ignored only for the tests; the text is handed on as stored. With
// "<..." in relatorio and a blank desenho, texto is empty and alheio true. With both blank, alheio
// is false and a new design goes to relatorio.
Guardado guardado(const QString &relatorio, const QString &desenho)
{
    Guardado g;
    const QString r = relatorio.trimmed();
    g.alheio = r.startsWith(u'<');
    if (!r.isEmpty() && !g.alheio)
        g.texto = relatorio;
    else if (!desenho.trimmed().isEmpty())
        g.texto = desenho;
    return g;
}

namespace {

// Quotes a value as lelinha reads it back: a name A"B is written "A""B".
QString valor(const QString &t)
{
    QString v = t;
    return u'"' + v.replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// One decimal, with a dot whatever the locale, which numero accepts.
QString mm(double v)
{
    return QString::number(v, 'f', 1);
}

} // namespace

QString modelo(const Dataset &dados)
{
    QFile f(caminho(QStringLiteral("c:\\duvela\\relatorios\\modelo.rel")));
    // The installation's file is preferred; the built-in one is used only when that does not
    // exist, not when it fails to open. If the file chosen cannot be opened the text stays empty,
    // and monta would refuse it for having no bands.
    if (!f.exists()) f.setFileName(QStringLiteral(":/tillfunctions/relatorios/modelo.rel"));
    QString texto;
    if (f.open(QIODevice::ReadOnly)) texto = QString::fromUtf8(f.readAll());
    const QStringList campos = dados.fieldNames();
    // The 190 mm are shared equally: four columns get 47.5 each, at x 0, 47.5, 95 and 142.5.
    const double largura = campos.isEmpty() ? 190 : 190.0 / double(campos.size());
    QStringList titulos, valores;
    for (int i = 0; i < campos.size(); ++i) {
        // The position is worked out from the unrounded width, so rounding does not add up: with
        // seven columns the width is written 27.1 and the fourth starts at 81.4, not 81.3.
        const QString posicao =
            QStringLiteral(" x=%1 y=0 largura=%2 altura=5 ").arg(mm(largura * i), mm(largura));
        titulos << QStringLiteral("  rotulo") + posicao + QStringLiteral("negrito texto=") +
                       valor(campos[i]);
        valores << QStringLiteral("  campo") + posicao + QStringLiteral("campo=") +
                       valor(campos[i]);
    }
    // trimmed drops the indent of the first line, which takes the place of the marker and its
    // indent; the later lines bring their own. Without columns the markers are replaced by
    // nothing.
    texto.replace(QStringLiteral("@colunas"), titulos.join(u'\n').trimmed());
    texto.replace(QStringLiteral("@campos"), valores.join(u'\n').trimmed());
    return texto;
}

} // namespace desenho
