#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

// An ini file with the Windows semantics every device and setting file of the till relies on:
// sections and keys found without regard to case (the first of a repeated one wins), values
// trimmed and freed of one pair of enclosing quotes, every other line (comments, blank lines)
// kept as it was, CRLF line ends written. A file that is not valid UTF-8 is read as
// Windows-1252 and written back the same way (characters it lacks become '?'); a new file is
// UTF-8. Like Windows, every call reads the file afresh and every write goes to disk at once,
// so another object or program on the same file sees it at once, as the stores expect. A file
// beyond a megabyte is no setting file, and one that is there but cannot be opened or read
// was not read: either reads as empty, is never written over (a write returns false), and the
// operator is told once, the file named.
//
// A write goes whole through the one writer (platform/disco/arquivointeiro.h): one the disk
// refuses (full, read-only) leaves the file as it was and returns false, its cause in
// ultimafalha() and in the error log; the caller tells the operator.
class IniFile
{
public:
    // A Windows or local path (see caminho()).
    explicit IniFile(const QString &path);

    QString readString(const QString &section, const QString &key, const QString &def = {}) const;
    // Decimal, or hexadecimal as 0x1F or $1F; def when the value is no integer.
    int readInteger(const QString &section, const QString &key, int def = 0) const;
    // "true"/"false" in any case, or an integer (non-zero is true); def otherwise.
    bool readBool(const QString &section, const QString &key, bool def = false) const;
    bool sectionExists(const QString &section) const;
    bool valueExists(const QString &section, const QString &key) const;
    QStringList sections() const;
    QStringList keys(const QString &section) const;

    // Creates the file, the section (at the end) and the key (after the section's last key) as
    // needed. Every write returns whether the file could be written.
    bool writeString(const QString &section, const QString &key, const QString &value);
    bool writeInteger(const QString &section, const QString &key, int value);
    // Writes "1" or "0", as Windows programs do.
    bool writeBool(const QString &section, const QString &key, bool value);
    bool eraseSection(const QString &section);
    bool deleteKey(const QString &section, const QString &key);
    // The writes `writes` makes on this object reach the disk together, in one write of the
    // file: all of them, or none (false) when the file cannot be written.
    bool writeTogether(const std::function<void()> &writes);

    QString fileName() const { return m_path; }
    // Why the last write returned false, in the operator's words ("... disco cheio").
    QString ultimafalha() const { return m_falha; }

private:
    // A "key=value" line, split at its first '=' and untrimmed so that an untouched line goes
    // back as it was; any other line is a comment kept whole in value.
    struct Entry
    {
        QString key, value;
        bool isComment = false;
    };
    struct Section
    {
        QString name;
        std::vector<Entry> entries;
    };
    void load() const;
    bool save() const;
    const Section *find(const QString &section) const;
    Section *find(const QString &section);

    QString m_path;
    mutable bool m_cp1252 = false;
    mutable bool m_bom = false;
    // The file is there and was not read (beyond the size of a setting file, or it could not
    // be opened or read): read as empty, never written over.
    mutable bool m_naolido = false;
    // Lines before the first section, which no lookup sees.
    mutable std::vector<Entry> m_preamble;
    mutable std::vector<Section> m_sections;
    mutable QString m_falha;
    // Within writeTogether: the file read once, written once at its end.
    bool m_together = false;
};

// The lines of a text file (a Windows or local path), without line ends, decoded as UTF-8 or,
// when that fails, Windows-1252. Empty when the file is missing or unreadable. With maxLines
// only the start of the file is read; without, a file beyond a megabyte is refused as above.
QStringList lelinhas(const QString &path, int maxLines = -1);
// The same for a file of statements or records of any size (an update's script file): nothing
// when it cannot be read.
std::optional<QStringList> lelinhasdoscript(const QString &path);
// The first line, trimmed; empty when missing.
QString primeiralinha(const QString &path);
