/*
 * Works out what a bank or cash entry changes and prints its receipt. The amounts go through pure
 * calculations (balance, cost, price) whose results become SQL text handed back to the caller; the
 * code here runs only reads on the shared connection. A product is read first, and its values are
 * then carried from one statement to the next. The receipt is built as an RTF group and spliced
 * into the letterhead's bytes.
 */
#include "lancamentos.h"

#include "exportacao.h"

#include "core/dataset.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/ugeral.h"

#include <cctype>
#include <stdexcept>

namespace lancamentos {

Money saldoapos(Money anterior, const QString &debitocredito, Money valor)
{
    // Padding blanks are trimmed but the case must match. From 100, a "DEBITO" of 30 leaves 70 and
    // any other text gives 130.
    return debitocredito.trimmed() == QLatin1String("DEBITO") ? anterior - valor : anterior + valor;
}

Preco novocusto(const Produto &p, Money valor, bool estorno)
{
    const Money cem(100);
    Preco r;
    r.prcusto = estorno ? p.prcusto - valor : p.prcusto + valor;
    r.prvenda = p.prvenda;
    const Money encargos = estorno ? Money() : p.encargos;
    // The margin and charges are percentages over the new cost: cost 10 plus an entry of 2 is 12,
    // and with margin 30 and charges 10 the price is 12 * 40 / 100 + 12 = 16.80.
    if (p.margemlucro > Money())
        r.prvenda = r.prcusto * (p.margemlucro + encargos) / cem + r.prcusto;
    // Here the profit is a share of the price, not of the cost: cost 12, profit 30 and charges 10
    // leave 60, so 12 * 100 / 60 = 20. It runs after the margin, so when both are set this price
    // replaces that one.
    if (p.lucro_desejado > Money()) {
        // at 100 % or more there is nothing left to divide by: the price stays as it was
        const Money resto = cem - (p.lucro_desejado + encargos);
        if (resto > Money()) r.prvenda = r.prcusto * cem / resto;
    }
    return r;
}

std::optional<Produto> leproduto(int produto)
{
    Dataset d(&geral->conexao, QStringLiteral("custoproduto"));
    d.open("select margemlucro,lucro_desejado,contribuicao_social,pis_cofins,outros_fixos,"
           "prcusto,imposto_de_renda,iss,com_produto,prvenda from produtos where codigo=" +
           quoted(QString::number(produto)));
    if (d.isEmpty()) return std::nullopt;
    Produto p;
    p.prcusto = d.fieldByName("prcusto").asMoney();
    p.prvenda = d.fieldByName("prvenda").asMoney();
    p.margemlucro = d.fieldByName("margemlucro").asMoney();
    p.lucro_desejado = d.fieldByName("lucro_desejado").asMoney();
    // Summed into one percentage because novocusto uses the charges only as a total. Each name
    // must also stand in the select above.
    for (const char *c : {"imposto_de_renda", "iss", "com_produto", "pis_cofins", "outros_fixos",
                          "contribuicao_social"})
        p.encargos += d.fieldByName(QLatin1String(c)).asMoney();
    return p;
}

QString atualizacaoproduto(int produto, Produto &p, Money valor, bool estorno)
{
    const Preco n = novocusto(p, valor, estorno);
    // The statement writes absolute values, not increments, so the new ones go back into `p`. With
    // cost 10, entries of 2 and then 3 write 12 and 15; without this the second would write 13 and
    // lose the first.
    p.prcusto = n.prcusto;
    p.prvenda = n.prvenda;
    return "update produtos set prcusto=" + n.prcusto.toSql() + ",prvenda=" + n.prvenda.toSql() +
           " where codigo=" + quoted(QString::number(produto));
}

QStringList efeitosinsercao(int codigo,
                            int banco,
                            Money anterior,
                            Money atual,
                            int codigoproduto,
                            std::optional<Produto> &produto,
                            Money valor)
{
    // The list may come back empty. `produto` is changed in place when a cost statement is added,
    // so calling again with the same object adds the amount again.
    QStringList s;
    if (geral->tipobancodedados == 2)
        s << "update lanbanco set saldo_anterior=" + anterior.toSql() +
                 ",saldo_atual=" + atual.toSql() + " where codigo=" + QString::number(codigo)
          << "update bancos set saldo=" + atual.toSql() + " where codigo=" + QString::number(banco);
    if (codigoproduto > 0 && produto)
        s << atualizacaoproduto(codigoproduto, *produto, valor, false);
    return s;
}

Money saldobanco(int banco)
{
    Dataset d(&geral->conexao, QStringLiteral("saldobanco"));
    d.open("Select coalesce(saldo,0) as saldo from bancos where codigo=" + QString::number(banco));
    // A null balance is turned into 0 by the coalesce; a missing account gives no row and ends as
    // 0 here.
    return d.isEmpty() ? Money() : d.fieldByName("saldo").asMoney();
}

namespace {

// The first character as it stands and the rest of the first `n` in lower case.
QString capitular(const QString &t, int n)
{
    // With n = 6, "LOJA CENTRO" becomes "Loja c": n counts the first character too.
    return t.left(1) + t.mid(1, n - 1).toLower();
}

// A paragraph break of the receipt: a new paragraph that begins with a blank.
QString quebra(int vezes)
{
    QString t;
    for (int i = 0; i < vezes; ++i)
        t += QStringLiteral("\\par  ");
    return t;
}

} // namespace

QString textorecibo(const Recibo &r)
{
    using exportacao::textortf;
    // The outer braces keep the receipt's bold, sizes and alignment from reaching the letterhead's
    // text, and \pard\plain drops what the header set before it. Sizes are in half points, so
    // \fs32 is 16 points. The last \par closes the receipt's paragraph before the body goes on.
    return QStringLiteral("{\\pard\\plain\\fs32\\b\\qc ") + quebra(3) +
           textortf(QStringLiteral("RECIBO")) + quebra(3) + QStringLiteral("\\ql ") +
           textortf("Nº DOCUMENTO: " + r.documento) + quebra(2) +
           textortf("VALOR: " + r.valor.toString()) + QStringLiteral("\\b0 ") + quebra(3) +
           QStringLiteral("\\qj ") + textortf("Recebi da " + capitular(r.loja, 61)) + quebra(1) +
           textortf("a quantia supra de: (" + extenso(r.valor) + ")") + quebra(1) +
           textortf("referente à " + capitular(r.historico, 61)) + quebra(2) +
           textortf(capitular(r.cidade, 41) + " " + r.data) + quebra(3) + QStringLiteral("\\qc ") +
           textortf(QString(48, u'_') + u' ') + quebra(1) + QStringLiteral("\\fs26 ") +
           textortf(r.portador) + QStringLiteral("\\par}\r\n");
}

QByteArray recibortf(const QByteArray &timbre, const Recibo &r)
{
    if (!timbre.startsWith("{\\rtf")) throw std::runtime_error("timbre.rtf não é um documento RTF");
    // The body begins at its first paragraph ("\pard") or its first text, past the header
    // groups (fonts, colours, styles, information).
    int profundidade = 0;
    // Stays -1 until the insertion point is found, which also ends the loop. Only depth 1, inside
    // the outer group but outside its tables, can hold the start of the body.
    qsizetype inicio = -1;
    for (qsizetype i = 0; i < timbre.size() && inicio < 0; ++i) {
        const char c = timbre[i];
        if (c == '{') {
            ++profundidade;
        } else if (c == '}') {
            // The outer group closed with no body found: the receipt goes just before its closing
            // brace.
            if (--profundidade == 0) inicio = i;
        } else if (c == '\\' && profundidade == 1) {
            // The letter test keeps a longer control word that merely begins with \pard from being
            // taken for it.
            if (timbre.mid(i, 5) == "\\pard" &&
                (i + 5 >= timbre.size() || !std::isalpha(uchar(timbre[i + 5])))) {
                inicio = i;
            } else if (i + 1 < timbre.size() && !std::isalpha(uchar(timbre[i + 1]))) {
                ++i; // an escaped symbol: text of the body
                // \* and an escaped line break are not text, so the scan goes on; for other
                // symbols the start steps back to the backslash, so the pair is not split.
                if (timbre[i] != '*' && timbre[i] != '\n' && timbre[i] != '\r') inicio = i - 1;
            } else {
                // Skips the control word with its number, such as \deff0 or a negative argument,
                // so that its letters are not taken for body text.
                while (i + 1 < timbre.size() &&
                       (std::isalnum(uchar(timbre[i + 1])) || timbre[i + 1] == '-'))
                    ++i;
            }
        } else if (profundidade == 1 && c != '\r' && c != '\n' && c != ' ' && c != ';') {
            inicio = i;
        }
    }
    if (inicio < 0) throw std::runtime_error("timbre.rtf não é um documento RTF");
    return timbre.left(inicio) + textorecibo(r).toLatin1() + timbre.mid(inicio);
}

} // namespace lancamentos
