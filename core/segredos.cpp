/*
 * Replaces the values that SQL text gives to secret columns with asterisks. fichas cuts the text
 * into consecutive pieces, Mascara walks them twice, once for assignments and comparisons and once
 * for the rows of an insert, and only sets marks; mascarasegredos then rebuilds the text from the
 * pieces. The list in colunassecretas feeds both name lookups, so a column added there is
 * recognised by the masking as well.
 */
#include "segredos.h"

#include "script.h"

#include <QSet>
#include <vector>

const QList<ColunaSecreta> &colunassecretas()
{
    // Built at the first call and kept until the program ends, so the reference handed out stays
    // valid. The names must be in lower case, since the lookups lower only the name they are asked
    // about.
    static const QList<ColunaSecreta> colunas = {
        {QStringLiteral("vendedor"), QStringLiteral("senha")},
        {QStringLiteral("vendedor"), QStringLiteral("senhaemail")},
        {QStringLiteral("param"), QStringLiteral("senha")},
        {QStringLiteral("forneced"), QStringLiteral("senha")},
        {QStringLiteral("lojas"), QStringLiteral("senha")},
        {QStringLiteral("lojas"), QStringLiteral("senhacertificado")},
        {QStringLiteral("lojas"), QStringLiteral("nfcecodigotoken")},
        {QStringLiteral("lojas"), QStringLiteral("senhawebnfse")},
        {QStringLiteral("lojas"), QStringLiteral("frasesecretanfse")},
        {QStringLiteral("lojas"), QStringLiteral("tokencatalogo")},
        {QStringLiteral("formas"), QStringLiteral("senhacertificado")},
        {QStringLiteral("formas"), QStringLiteral("clientid")},
        {QStringLiteral("formas"), QStringLiteral("secretkey")},
        {QStringLiteral("formas"), QStringLiteral("accesskey")},
        {QStringLiteral("formas"), QStringLiteral("chaveprivada")},
        {QStringLiteral("formas"), QStringLiteral("arquivocertificado")},
        {QStringLiteral("bancos"), QStringLiteral("tokenconta")},
        {QStringLiteral("bancos"), QStringLiteral("tokenconta_morzanpay")},
        {QStringLiteral("plataformas"), QStringLiteral("chave1")},
        {QStringLiteral("plataformas"), QStringLiteral("chave2")},
        {QStringLiteral("plataformas"), QStringLiteral("chave3")},
    };
    return colunas;
}

// Looks at the column name alone: "senha" is secret whatever table it belongs to, and its repeated
// entries in the list collapse into one in the set. The set is filled once, at the first call.
bool colunasecreta(const QString &nome)
{
    static const QSet<QString> nomes = [] {
        QSet<QString> r;
        for (const ColunaSecreta &c : colunassecretas())
            r.insert(c.coluna);
        return r;
    }();
    return nomes.contains(nome.trimmed().toLower());
}

bool tabelacomsegredo(const QString &nome)
{
    static const QSet<QString> nomes = [] {
        QSet<QString> r;
        for (const ColunaSecreta &c : colunassecretas())
            r.insert(c.tabela);
        return r;
    }();
    return nomes.contains(nome.trimmed().toLower());
}

namespace {

// A piece of the text as SQL reads it.
struct Ficha
{
    // Comments are Branco just like spaces, so the walks skip both. Nome is a name in double
    // quotes or backticks, kept apart from Palavra so that a quoted name is not read as a keyword.
    enum Tipo { Palavra, Literal, Nome, Simbolo, Branco };
    Tipo tipo;
    qsizetype inicio, fim; // [inicio, fim) in the text
    QString texto;         // a word or a quoted name in lower case; a symbol as it is
    bool mascara = false;
};

// Each piece starts where the previous one ended and every branch advances i, so the pieces cover
// the whole text without gaps. The rebuilding in mascarasegredos depends on that: a character left
// out of the pieces would vanish from the result.
std::vector<Ficha> fichas(const QString &s)
{
    std::vector<Ficha> r;
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = s[i];
        const qsizetype inicio = i;
        if (c.isSpace()) {
            while (i < n && s[i].isSpace())
                ++i;
            r.push_back({Ficha::Branco, inicio, i, {}});
        } else if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
            while (i < n && s[i] != u'\n' && s[i] != u'\r')
                ++i;
            r.push_back({Ficha::Branco, inicio, i, {}});
        } else if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            const qsizetype fim = s.indexOf(QLatin1String("*/"), i + 2);
            i = fim < 0 ? n : fim + 2;
            r.push_back({Ficha::Branco, inicio, i, {}});
        } else if (c == u'\'' || c == u'"' || c == u'`') {
            // a doubled quote stays inside; an unclosed one runs to the end
            for (++i; i < n; ++i) {
                if (s[i] != c) continue;
                if (i + 1 < n && s[i + 1] == c) {
                    ++i;
                    continue;
                }
                break;
            }
            // At a closing quote i steps past it; for an unclosed one the loop has already left i
            // at n, and qMin keeps it there.
            i = qMin(i + 1, n);
            const QString dentro = s.mid(inicio + 1, i - inicio - 2);
            r.push_back({c == u'\'' ? Ficha::Literal : Ficha::Nome, inicio, i, dentro.toLower()});
        } else if (letrasql(c)) {
            while (i < n && letrasql(s[i]))
                ++i;
            r.push_back({Ficha::Palavra, inicio, i, s.mid(inicio, i - inicio).toLower()});
        } else {
            ++i;
            // Symbols are cut one character at a time: "<>" gives two pieces, which atribuicoes
            // reads as a run.
            r.push_back({Ficha::Simbolo, inicio, i, QString(c)});
        }
    }
    return r;
}

// Works by index on the caller's pieces, which must outlive it and keep their number while it
// runs. An index at or past the end is allowed in proxima, e and nome, so the walks can step
// beyond a truncated statement without checking first.
class Mascara
{
public:
    explicit Mascara(std::vector<Ficha> &f)
        : f(f)
    {}

    // The next piece from `i` on that is not a blank; f.size() when none.
    size_t proxima(size_t i) const
    {
        while (i < f.size() && f[i].tipo == Ficha::Branco)
            ++i;
        return i;
    }
    // Literals and quoted names never match here, so a value such as 'values' cannot pass for a
    // keyword.
    bool e(size_t i, const char *texto) const
    {
        return i < f.size() && (f[i].tipo == Ficha::Palavra || f[i].tipo == Ficha::Simbolo) &&
               f[i].texto == QLatin1String(texto);
    }
    bool nome(size_t i) const
    {
        return i < f.size() && (f[i].tipo == Ficha::Palavra || f[i].tipo == Ficha::Nome);
    }

    // The literals and numbers of one value from `i` on, marked when `marca`: up to a comma or
    // a closing parenthesis of its own level, or a word that ends a value. Gives where it
    // stopped.
    size_t valor(size_t i, bool marca = true)
    {
        static const QSet<QString> fim = {
            QStringLiteral("where"),  QStringLiteral("and"),      QStringLiteral("or"),
            QStringLiteral("from"),   QStringLiteral("set"),      QStringLiteral("values"),
            QStringLiteral("matching"), QStringLiteral("returning"), QStringLiteral("order"),
            QStringLiteral("group"),  QStringLiteral("having"),   QStringLiteral("limit"),
            QStringLiteral("union"),  QStringLiteral("on"),       QStringLiteral("then"),
            QStringLiteral("when"),   QStringLiteral("else"),     QStringLiteral("end"),
            QStringLiteral("as")};
        // Counts the parentheses opened inside the value. In ('x','y') the comma is at level 1, so
        // the walk goes on and both literals are reached; a ")" at level 0 belongs to whoever
        // called.
        int nivel = 0;
        for (; i < f.size(); ++i) {
            Ficha &x = f[i];
            if (x.tipo == Ficha::Simbolo) {
                if (x.texto == QLatin1String("(")) {
                    ++nivel;
                } else if (x.texto == QLatin1String(")")) {
                    if (nivel == 0) break;
                    --nivel;
                } else if (nivel == 0 &&
                           (x.texto == QLatin1String(",") || x.texto == QLatin1String(";"))) {
                    break;
                }
            } else if (x.tipo == Ficha::Literal) {
                // A mark is only ever added: a walk with `marca` false, made just to get past a
                // value, must not undo what an earlier walk marked.
                x.mascara = x.mascara || marca;
            } else if (x.tipo == Ficha::Palavra) {
                if (nivel == 0 && fim.contains(x.texto)) break;
                // A number is a word that begins with a digit. 1.5 is three pieces, \"1\", \".\"
                // and \"5\", and comes out as ***.***.
                if (x.texto.front().isDigit()) x.mascara = x.mascara || marca;
            }
        }
        return i;
    }

    // A secret column assigned or compared: the value after its operator.
    void atribuicoes()
    {
        for (size_t i = 0; i < f.size(); ++i) {
            // In lojas.senha = 'x' the match happens at the piece "senha"; the table and the dot
            // before it need no handling.
            if (!nome(i) || !colunasecreta(f[i].texto)) continue;
            size_t j = proxima(i + 1);
            bool operador = false;
            if (e(j, "not")) j = proxima(j + 1);
            if (e(j, "like") || e(j, "in") || e(j, "similar") || e(j, "containing") ||
                e(j, "starting")) {
                operador = true;
                j = proxima(j + 1);
                // Takes the second word of SIMILAR TO and STARTING WITH, so that the value begins
                // at the right piece.
                if (e(j, "to") || e(j, "with")) j = proxima(j + 1);
            } else {
                while (j < f.size() && f[j].tipo == Ficha::Simbolo &&
                       QStringLiteral("=<>!:").contains(f[j].texto)) {
                    operador = true;
                    ++j;
                }
                j = proxima(j);
            }
            // Without an operator, as in a plain select of the column, nothing is marked.
            if (operador) valor(j);
        }
    }

    // An insert's values by the place of the secret columns in its columns list.
    void insercoes()
    {
        for (size_t i = 0; i < f.size(); ++i) {
            // Firebird's UPDATE OR INSERT INTO is picked up too, at its INSERT word. The REPLACE
            // function is left alone because no INTO follows it.
            if (!(e(i, "insert") || e(i, "replace"))) continue;
            size_t j = proxima(i + 1);
            if (e(j, "ignore")) j = proxima(j + 1);
            if (!e(j, "into")) continue;
            // the table, named plainly, in quotes or with its database
            j = proxima(j + 1);
            while (nome(j) || e(j, "."))
                j = proxima(j + 1);
            if (!e(j, "(")) continue;
            std::vector<bool> secretas;
            QString ultimo;
            for (j = proxima(j + 1); j < f.size() && !e(j, ")"); j = proxima(j + 1)) {
                if (e(j, ",")) {
                    secretas.push_back(colunasecreta(ultimo));
                    ultimo.clear();
                } else if (nome(j)) {
                    // Keeps the last name before the comma, so a column written with its table
                    // counts by the column.
                    ultimo = f[j].texto;
                }
            }
            // The last column is followed by ")" and not by a comma, so its flag is added here.
            secretas.push_back(colunasecreta(ultimo));
            j = proxima(j + 1);
            if (!(e(j, "values") || e(j, "value"))) continue;
            for (j = proxima(j + 1); e(j, "(");) {
                size_t coluna = 0;
                for (j = proxima(j + 1);; j = proxima(j + 1)) {
                    // valor stops on the comma or parenthesis without passing it, and that piece
                    // decides whether the row goes on. Values beyond the listed columns are not
                    // marked.
                    j = valor(j, coluna < secretas.size() && secretas[coluna]);
                    ++coluna;
                    if (!e(j, ",")) break;
                }
                j = proxima(j + 1); // past the row's ")"
                if (!e(j, ",")) break;
                j = proxima(j + 1);
            }
        }
    }

private:
    std::vector<Ficha> &f;
};

} // namespace

QString mascarasegredos(const QString &texto)
{
    std::vector<Ficha> f = fichas(texto);
    Mascara m(f);
    m.atribuicoes();
    m.insercoes();
    QString r;
    r.reserve(texto.size());
    // Unmarked pieces are copied from the original text by their range, since `texto` is in lower
    // case and lacks the quotes. The mask has a fixed width, so it does not show how long the
    // value was.
    for (const Ficha &x : f) {
        if (!x.mascara)
            r += QStringView(texto).mid(x.inicio, x.fim - x.inicio);
        else if (x.tipo == Ficha::Literal)
            r += QStringLiteral("'***'");
        else
            r += QStringLiteral("***");
    }
    return r;
}
