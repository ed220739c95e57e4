#include "paths.h"

#include <QDir>
#include <QFileInfo>
#include <optional>

namespace {

bool isSeparator(QChar c)
{
    return c == u'\\' || c == u'/';
}

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

QString joined(const QString &dir, const QString &name)
{
    return dir.endsWith(u'/') ? dir + name : dir + u'/' + name;
}

struct WindowsPath
{
    QStringList parts;
    bool trailingSeparator = false;
};

// "c:\x\y", "C:/x/y" or "\x\y" (the current drive). A one-letter prefix is a drive; a longer
// one is a database host, and a doubled backslash a network share: neither is ours to map.
std::optional<WindowsPath> splitWindows(const QString &text)
{
    QStringView rest;
    if (text.size() >= 3 && isAsciiLetter(text[0]) && text[1] == u':' && isSeparator(text[2]))
        rest = QStringView(text).mid(2);
    else if (text.startsWith(u'\\') && !text.startsWith(u"\\\\"))
        rest = text;
    else
        return std::nullopt;

    WindowsPath path;
    path.trailingSeparator = isSeparator(rest.back());
    qsizetype start = 0;
    for (qsizetype i = 0; i <= rest.size(); ++i) {
        if (i < rest.size() && !isSeparator(rest[i])) continue;
        const QStringView part = rest.mid(start, i - start);
        start = i + 1;
        if (part == u"..") {
            if (!path.parts.isEmpty()) path.parts.removeLast();
        } else if (!part.isEmpty() && part != u".") {
            path.parts << part.toString();
        }
    }
    return path;
}

// The entry of dir spelled like name without regard to case; the exact spelling wins, and
// a name with no such entry keeps its own spelling.
QString entryIn(const QString &dir, const QString &name)
{
    const QString exact = joined(dir, name);
    if (QFileInfo::exists(exact)) return exact;
    const auto entries = QDir(dir).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0) return joined(dir, entry);
    }
    return exact;
}

QString parentOfRoot()
{
    return QFileInfo(pastaduvela()).path();
}

// DUVELA_TEF_DIAL_DIR for "TEF_DIAL", DUVELA_PROGRAM_FILES_DIR for "Program Files".
QString overrideVariable(const QString &folder)
{
    QString name = folder.toUpper();
    for (QChar &c : name) {
        if (!(c >= u'A' && c <= u'Z') && !(c >= u'0' && c <= u'9')) c = u'_';
    }
    return QStringLiteral("DUVELA_") + name + QStringLiteral("_DIR");
}

QString topFolder(const QString &folder)
{
    if (folder.compare(u"duvela", Qt::CaseInsensitive) == 0) return pastaduvela();
    const QString overridden =
        qEnvironmentVariable(overrideVariable(folder).toLatin1().constData());
    if (!overridden.isEmpty()) return QDir::cleanPath(overridden);
    return entryIn(parentOfRoot(), folder);
}

} // namespace

QString pastaduvela()
{
    const QString dir = qEnvironmentVariable("DUVELA_DIR");
    if (!dir.isEmpty()) return QDir::cleanPath(dir);
    return joined(QDir::homePath(), QStringLiteral("duvela"));
}

QString caminho(const QString &windowsPath)
{
    const auto path = splitWindows(windowsPath);
    if (!path) return windowsPath;
    if (path->parts.isEmpty()) return joined(parentOfRoot(), QString());

    QString local = topFolder(path->parts.front());
    for (qsizetype i = 1; i < path->parts.size(); ++i)
        local = entryIn(local, path->parts[i]);
    if (path->trailingSeparator && !local.endsWith(u'/')) local += u'/';
    return local;
}

bool existe(const QString &windowsPath)
{
    return !windowsPath.isEmpty() && QFileInfo::exists(caminho(windowsPath));
}

QString caminhowindows(const QString &local)
{
    // by the folders' real names, whatever links or dots lead to them
    const auto real = [](const QString &p) {
        const QFileInfo f(p);
        const QString c = f.canonicalFilePath();
        return c.isEmpty() ? QDir::cleanPath(f.absoluteFilePath()) : c;
    };
    const QString raiz = real(pastaduvela());
    const QString arquivo = real(local);
    if (local.isEmpty() || !arquivo.startsWith(raiz + u'/')) return local;
    return QStringLiteral("c:\\duvela\\") + arquivo.mid(raiz.size() + 1).replace(u'/', u'\\');
}
