/*
 * Reads the form's resource files and turns their lines into rows of structs, lists and a map. The
 * local helper strips blanks and drops empty lines and those starting with #, and a file that does
 * not open yields no lines and so an empty table. Four accessors each parse their file on the
 * first call into a function-local static and hand out that same data afterwards. The two
 * remaining functions work on a value or a row passed in.
 */
#include "dadosform.h"

#include <QFile>

namespace {

QStringList linhas(const QString &arquivo)
{
    QFile f(":/catalogue/dados/" + arquivo);
    QStringList saida;
    if (!f.open(QIODevice::ReadOnly)) return saida;
    for (const QString &l : QString::fromUtf8(f.readAll()).split(u'\n')) {
        const QString t = l.trimmed();
        if (t.isEmpty() || t.startsWith(u'#')) continue;
        saida << l.trimmed();
    }
    return saida;
}

} // namespace

const std::vector<CampoForm> &camposproduto()
{
    static const std::vector<CampoForm> campos = [] {
        std::vector<CampoForm> v;
        for (const QString &l : linhas("campos.lst")) {
            const QStringList p = l.split(u'|');
            if (p.size() < 5) continue;
            v.push_back({p[0].toInt(), p[1], p[2], p[3], p[4]});
        }
        return v;
    }();
    return campos;
}

QString codigosempontos(const QString &texto)
{
    QString digitos;
    for (const QChar c : texto) {
        // A character that is neither digit, dot nor blank gives up the digits gathered so far:
        // "12-3" comes back as "12-3".
        if (c.isDigit())
            digitos += c;
        else if (c != u'.' && !c.isSpace())
            return texto.trimmed();
    }
    return digitos;
}

int caracteresdocampo(const CampoForm &c)
{
    static const QStringList textos{"t", "u", "h", "r", "p"};
    return textos.contains(c.tipo) ? c.argumento.toInt() : 0;
}

const std::vector<ComboForm> &combosproduto()
{
    static const std::vector<ComboForm> combos = [] {
        std::vector<ComboForm> v;
        for (const QString &l : linhas("combos.lst")) {
            const QStringList p = l.split(u'|');
            if (p.size() < 6) continue;
            v.push_back({p[0], p[1], p[2].toInt(), p[3], p[4].toInt(), p[5]});
        }
        return v;
    }();
    return combos;
}

const std::vector<LinhaFiscal> &linhasfiscais()
{
    static const std::vector<LinhaFiscal> linhasdaaba = [] {
        std::vector<LinhaFiscal> v;
        for (const QString &l : linhas("fiscal.lst")) {
            const QStringList p = l.split(u'|');
            if (p.size() < 2) continue;
            v.push_back({p[0].trimmed(), p[1].split(u' ', Qt::SkipEmptyParts)});
        }
        return v;
    }();
    return linhasdaaba;
}

QStringList listaproduto(const QString &nome)
{
    static const QMap<QString, QStringList> listas = [] {
        QMap<QString, QStringList> m;
        QString atual;
        for (const QString &l : linhas("listas.lst")) {
            if (l.startsWith(u'[') && l.endsWith(u']')) {
                atual = l.mid(1, l.size() - 2);
                continue;
            }
            // Items before the first [name] header are dropped. The "=" sign is needed because
            // linhas() would discard a line holding just a blank.
            if (!atual.isEmpty()) m[atual] << (l == QLatin1String("=") ? QStringLiteral(" ") : l);
        }
        return m;
    }();
    return listas.value(nome);
}
