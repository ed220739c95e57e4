/*
 * Builds and reads SQL literals. quoted is the base: it passes the text through textowin1252 and
 * then encloses it, and padraolike prepares a pattern before handing it to quoted. textomysql and
 * literaissql work on finished statements, one doubling backslashes and the other taking the
 * literals' texts back out.
 */
#include "sqltext.h"

#include <QList>
#include <QRegularExpression>
#include <algorithm>
#include <string>

namespace {

// Whether Windows-1252 has the character: Latin-1 but for the block 80-9F, where it keeps the
// typographic signs instead of controls.
bool emwin1252(char32_t c)
{
    // Compared by Unicode code point, not by the byte the code page gives the sign.
    static const std::u32string sinais = U"€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ";
    if (c < 0x80) return true;
    if (c >= 0xA0 && c <= 0xFF) return true;
    return sinais.find(c) != std::u32string::npos;
}

bool controle(char32_t c)
{
    return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F ||
           (c >= 0x80 && c < 0xA0);
}

} // namespace

QString textowin1252(const QString &texto)
{
    // most texts are plain ASCII already
    if (std::all_of(texto.begin(), texto.end(), [](QChar c) {
            return c.unicode() < 0x80 && !controle(c.unicode());
        }))
        return texto;
    QString saida;
    saida.reserve(texto.size());
    const auto poe = [&saida](char32_t c) {
        // emwin1252 accepts everything below 0x80, controls included, so they are refused here.
        if (!controle(c) && emwin1252(c)) saida += QString::fromUcs4(&c, 1);
    };
    // Goes by whole code points, so an emoji stored as two QChars is judged once.
    for (const char32_t c : texto.toUcs4()) {
        if (emwin1252(c)) {
            poe(c);
            continue;
        }
        // its likeness: the letters of its compatibility decomposition, marks dropped
        const QString parecido = QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_KD);
        // Ā decomposes into A and a macron: the A is kept and the mark dropped.
        for (const char32_t d : parecido.toUcs4())
            if (QChar::category(d) != QChar::Mark_NonSpacing) poe(d);
    }
    return saida;
}

QString quoted(const QString &text)
{
    QString inner = textowin1252(text);
    // Doubling comes after the conversion, which can itself produce an apostrophe: the full-width
    // ＇ decomposes into one.
    inner.replace(aspas, aspas + aspas);
    return aspas + inner + aspas;
}

// To be applied once per statement; a second pass would double the backslashes again.
QString textomysql(const QString &sql)
{
    QString t = sql;
    return t.replace(u'\\', QStringLiteral("\\\\"));
}

QStringList literaissql(const QString &sql)
{
    QStringList textos;
    QString atual;
    bool dentro = false;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (!dentro) {
            dentro = c == u'\'';
            continue;
        }
        if (c != u'\'') {
            atual += c;
        } else if (i + 1 < sql.size() && sql.at(i + 1) == u'\'') {
            atual += c;
            ++i;
        } else {
            // An empty literal is kept as an empty text, so positions still match; from 'x''y', ''
            // come x'y and an empty text. An unclosed literal is not returned.
            textos << atual;
            atual.clear();
            dentro = false;
        }
    }
    return textos;
}

QString padraolike(const QString &antes, const QString &texto, const QString &depois, bool curingas)
{
    static const QRegularExpression especiais(QStringLiteral("[%_\\\\]"));
    static const QRegularExpression barra(QStringLiteral("\\\\"));
    if (!texto.contains(curingas ? barra : especiais)) return quoted(antes + texto + depois);
    QString t = texto;
    // Backslashes go first, or those added below for "%" and "_" would be doubled too. With "%" on
    // both sides, 10% becomes '%10\%%' escape '\'.
    t.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    if (!curingas) {
        t.replace(QLatin1String("%"), QLatin1String("\\%"));
        t.replace(QLatin1String("_"), QLatin1String("\\_"));
    }
    return quoted(antes + t + depois) + " escape " + quoted(QStringLiteral("\\"));
}
