/*
 * Cuts an SQL script into statements in one pass from left to right. dividescript copies quotes,
 * comments and words whole into the statement being gathered, so the terminator is looked for only
 * between them and outside any open BEGIN or CASE level. The current terminator, the depth and the
 * gathered text are shared with the local fecha, which either delivers a statement or takes a SET
 * TERM as an order to the splitter itself.
 */
#include "script.h"

#include <QRegularExpression>

bool letrasql(QChar c) { return c.isLetterOrNumber() || c == '_' || c == '$'; }

namespace {

// The word that starts at i, upper-cased, when i starts a word.
QString palavra(const QString &s, int i)
{
    // A position in the middle of a word gives an empty text, so the tail of WEEKEND is not taken
    // for END.
    if (i > 0 && letrasql(s[i - 1])) return {};
    int f = i;
    while (f < s.size() && letrasql(s[f])) ++f;
    return s.mid(i, f - i).toUpper();
}

} // namespace

QStringList dividescript(const QString &script)
{
    QStringList resultado;
    QString terminador = ";";
    QString atual;
    int profundidade = 0;
    static const QRegularExpression setTerm(R"(^\s*SET\s+TERM\s+(\S+)\s*(\S*)\s*$)",
                                            QRegularExpression::CaseInsensitiveOption);

    auto fecha = [&] {
        const QString t = atual.trimmed();
        const auto m = setTerm.match(t);
        // From "SET TERM ^ ;" the text gathered before the ";" is "SET TERM ^": "^" becomes the
        // terminator and nothing is added to the result.
        if (m.hasMatch()) terminador = m.captured(1);
        else if (!t.isEmpty()) resultado << t;
        atual.clear();
        profundidade = 0;
    };

    const int n = script.size();
    for (int i = 0; i < n;) {
        const QChar c = script[i];
        if (c == '\'' || c == '"') {
            int f = i + 1;
            while (f < n) {
                if (script[f] == c) {
                    if (f + 1 < n && script[f + 1] == c) f += 2; // doubled quote
                    else break;
                } else {
                    ++f;
                }
            }
            // An unclosed quote leaves f at n: mid stops at the end of the script, and the loop
            // ends with the rest kept.
            atual += script.mid(i, f + 1 - i);
            i = f + 1;
            continue;
        }
        if (c == '-' && i + 1 < n && script[i + 1] == '-') {
            int f = script.indexOf('\n', i);
            if (f < 0) f = n;
            atual += script.mid(i, f - i);
            i = f;
            continue;
        }
        if (c == '/' && i + 1 < n && script[i + 1] == '*') {
            int f = script.indexOf("*/", i + 2);
            f = f < 0 ? n : f + 2;
            atual += script.mid(i, f - i);
            i = f;
            continue;
        }
        if (letrasql(c)) {
            const QString w = palavra(script, i);
            if (!w.isEmpty()) {
                int fim = i + int(w.size());
                if (w == "BEGIN" || w == "CASE") {
                    ++profundidade;
                } else if (w == "END") {
                    // MySQL closes IF, WHILE, LOOP and REPEAT with "END <word>": those never
                    // opened a level. "END CASE" closes the CASE that did.
                    int j = fim;
                    while (j < n && script[j].isSpace()) ++j;
                    const QString seguinte = j < n ? palavra(script, j) : QString();
                    const bool fechaBloco = seguinte != "IF" && seguinte != "WHILE" &&
                                            seguinte != "LOOP" && seguinte != "REPEAT";
                    // A stray END must not take the depth below zero, because a terminator counts
                    // only at exactly zero.
                    if (fechaBloco && profundidade > 0) --profundidade;
                    // The second word is consumed together with END; a CASE left for the next turn
                    // would open a level again.
                    if (seguinte == "CASE" || !fechaBloco) fim = j + int(seguinte.size());
                }
                atual += script.mid(i, fim - i);
                i = fim;
                continue;
            }
        }
        if (profundidade == 0 && script.mid(i, terminador.size()) == terminador) {
            fecha();
            i += int(terminador.size());
            continue;
        }
        // A SET TERM line ends at its own terminator, which is the old one: handled above.
        atual += c;
        ++i;
    }
    // The last statement may come without a terminator.
    fecha();
    return resultado;
}
