#include "inifile.h"

#include "linhastexto.h"

#include "logs.h"
#include "mensagens.h"
#include "paths.h"
#include "platform/disco/arquivointeiro.h"

#include <QCoreApplication>
#include <QFile>
#include <QMutex>
#include <QSet>
#include <QStringDecoder>
#include <QThread>
#include <algorithm>
#include <array>
#include <optional>

namespace {

// Windows-1252 from 0x80 to 0x9F; the five bytes it leaves undefined keep their C1 code
// point, as Windows itself decodes them, so that any file goes back byte for byte.
constexpr std::array<char16_t, 32> cp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString fromCp1252(const QByteArray &bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        text[i] = (b >= 0x80 && b < 0xA0) ? QChar(cp1252High[b - 0x80]) : QChar(b);
    }
    return text;
}

char toCp1252(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return char(c);
    const auto it = std::find(cp1252High.begin(), cp1252High.end(), c);
    return it == cp1252High.end() ? '?' : char(0x80 + (it - cp1252High.begin()));
}

QByteArray encodeCp1252(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (char32_t c : text.toUcs4())
        bytes += toCp1252(c);
    return bytes;
}

struct Decoded
{
    QString text;
    bool cp1252 = false;
    bool bom = false;
};

Decoded decode(const QByteArray &bytes)
{
    static const QByteArray bom("\xEF\xBB\xBF");
    Decoded d;
    d.bom = bytes.startsWith(bom);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    d.text = utf8.decode(d.bom ? bytes.mid(bom.size()) : bytes);
    if (utf8.hasError()) {
        d.text = fromCp1252(bytes);
        d.cp1252 = true;
        d.bom = false;
    }
    return d;
}

// A setting file is a few kilobytes; one far larger is damaged or not ours, and reading it
// whole would hold the till (and its memory) for nothing.
constexpr qint64 tamanhomaximo = 1 << 20;

// Tells the operator once per file and session, from the screen's thread; from any other,
// the error log has it.
void avisagrande(const QString &path, qint64 tamanho)
{
    static QMutex mutex;
    static QSet<QString> avisados;
    {
        QMutexLocker trava(&mutex);
        if (avisados.contains(path)) return;
        avisados.insert(path);
    }
    const QString texto =
        QStringLiteral("O arquivo %1 tem %2 MB, grande demais para um arquivo de configuração, e "
                       "não foi lido. Corrija ou apague o arquivo.")
            .arg(path)
            .arg(double(tamanho) / (1 << 20), 0, 'f', 1);
    gravalog(texto);
    const auto *app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) aviso(texto);
}

// Tells the operator once per file and session that a file which is there could not be read,
// as avisagrande does.
void avisanaolido(const QString &path, const QString &falha)
{
    static QMutex mutex;
    static QSet<QString> avisados;
    {
        QMutexLocker trava(&mutex);
        if (avisados.contains(path)) return;
        avisados.insert(path);
    }
    const QString texto = QStringLiteral("O arquivo %1 não pôde ser lido (%2) e não será "
                                         "alterado. Corrija as permissões do arquivo.")
                              .arg(path, falha);
    gravalog(texto);
    const auto *app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) aviso(texto);
}

// The whole file, or nothing when it is missing, unreadable or beyond the size a setting file
// can have (`grande` then says so). `falha` says why a file that is there could not be opened
// or read, empty otherwise.
std::optional<QByteArray>
readAll(const QString &path, bool *grande = nullptr, QString *falha = nullptr)
{
    if (grande) *grande = false;
    if (falha) falha->clear();
    QFile file(caminho(path));
    if (!file.open(QIODevice::ReadOnly)) {
        if (falha && file.exists()) *falha = file.errorString();
        return std::nullopt;
    }
    if (file.size() > tamanhomaximo) {
        if (grande) *grande = true;
        avisagrande(path, file.size());
        return std::nullopt;
    }
    QByteArray bytes = file.read(tamanhomaximo + 1);
    if (file.error() != QFileDevice::NoError) {
        if (falha) *falha = file.errorString();
        return std::nullopt;
    }
    return bytes;
}

// The first bytes of a file, enough for its first `linhas` lines (a line of a megabyte is no
// line of ours).
std::optional<QByteArray> readStart(const QString &path, int linhas)
{
    QFile file(caminho(path));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray bytes;
    while (bytes.size() < tamanhomaximo) {
        const QByteArray parte = file.read(64 * 1024);
        if (parte.isEmpty()) break;
        bytes += parte;
        if (bytes.count('\n') + bytes.count('\r') > 2 * linhas) break;
    }
    return bytes;
}

bool sameName(const QString &a, const QString &b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// "[name]" (the closing bracket may be missing); nothing for any other line.
std::optional<QString> sectionName(const QString &line)
{
    const QString t = line.trimmed();
    if (!t.startsWith(u'[')) return std::nullopt;
    const auto close = t.indexOf(u']');
    return t.mid(1, close < 0 ? -1 : close - 1);
}

QString unquoted(QString value)
{
    value = value.trimmed();
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

std::optional<int> toInteger(const QString &text)
{
    bool ok = false;
    int value = 0;
    if (text.startsWith(u"0x", Qt::CaseInsensitive))
        value = text.mid(2).toInt(&ok, 16);
    else if (text.startsWith(u'$'))
        value = text.mid(1).toInt(&ok, 16);
    else
        value = text.toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

IniFile::IniFile(const QString &path)
    : m_path(path)
{}

void IniFile::load() const
{
    if (m_together) return;
    m_preamble.clear();
    m_sections.clear();
    m_cp1252 = m_bom = false;
    bool grande = false;
    QString falha;
    const auto bytes = readAll(m_path, &grande, &falha);
    // a file that is there and was not read is never written over: it would lose every line
    m_naolido = grande || !falha.isEmpty();
    if (!falha.isEmpty()) avisanaolido(m_path, falha);
    if (!bytes) return;
    const Decoded d = decode(*bytes);
    m_cp1252 = d.cp1252;
    m_bom = d.bom;
    for (const QString &line : dividelinhas(d.text)) {
        if (auto name = sectionName(line)) {
            m_sections.push_back({*name, {}});
            continue;
        }
        auto &entries = m_sections.empty() ? m_preamble : m_sections.back().entries;
        const auto eq = line.indexOf(u'=');
        if (line.trimmed().startsWith(u';') || eq < 0)
            entries.push_back({{}, line, true});
        else
            entries.push_back({line.left(eq), line.mid(eq + 1), false});
    }
}

bool IniFile::save() const
{
    if (m_together) return true;
    // what was never read is never written over
    if (m_naolido) {
        m_falha = QStringLiteral("O arquivo %1 não pôde ser lido e não foi alterado").arg(m_path);
        return false;
    }
    QString text;
    const auto put = [&text](const Entry &e) {
        text += e.isComment ? e.value : e.key + u'=' + e.value;
        text += QStringLiteral("\r\n");
    };
    std::for_each(m_preamble.begin(), m_preamble.end(), put);
    for (const Section &s : m_sections) {
        text += u'[' + s.name + QStringLiteral("]\r\n");
        std::for_each(s.entries.begin(), s.entries.end(), put);
    }
    QByteArray bytes = m_cp1252 ? encodeCp1252(text) : text.toUtf8();
    if (m_bom) bytes.prepend("\xEF\xBB\xBF");

    OpcoesGravacao opcoes;
    // a setting may be a password, a key or a token
    opcoes.modo = soparaodono;
    // a setting file of a folder that is not there is a path mistaken, not one to make
    opcoes.criapasta = false;
    const ResultadoArquivo r = gravaarquivo(caminho(m_path), bytes, opcoes);
    m_falha = r.erro;
    if (!r) gravalog(r.erro);
    return r.ok;
}

const IniFile::Section *IniFile::find(const QString &section) const
{
    const auto it = std::find_if(m_sections.begin(), m_sections.end(),
                                 [&](const Section &s) { return sameName(s.name, section); });
    return it == m_sections.end() ? nullptr : &*it;
}

IniFile::Section *IniFile::find(const QString &section)
{
    return const_cast<Section *>(std::as_const(*this).find(section));
}

namespace {

template<typename Entries> auto findKey(Entries &entries, const QString &key)
{
    return std::find_if(entries.begin(), entries.end(),
                        [&](const auto &e) { return !e.isComment && sameName(e.key, key); });
}

// After the section's last key, so that the blank lines and comments closing it stay
// last; in a section of comments alone, after the last of them.
template<typename Entries> qsizetype insertionPoint(const Entries &entries)
{
    const auto isKey = [](const auto &e) { return !e.isComment; };
    const auto isText = [](const auto &e) { return !e.value.trimmed().isEmpty(); };
    auto last = std::find_if(entries.rbegin(), entries.rend(), isKey);
    if (last == entries.rend()) last = std::find_if(entries.rbegin(), entries.rend(), isText);
    return entries.rend() - last;
}

} // namespace

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    load();
    const Section *s = find(section);
    if (!s) return def;
    const auto it = findKey(s->entries, key);
    return it == s->entries.end() ? def : unquoted(it->value);
}

int IniFile::readInteger(const QString &section, const QString &key, int def) const
{
    return toInteger(readString(section, key)).value_or(def);
}

bool IniFile::readBool(const QString &section, const QString &key, bool def) const
{
    const QString value = readString(section, key);
    if (value.compare(u"true", Qt::CaseInsensitive) == 0) return true;
    if (value.compare(u"false", Qt::CaseInsensitive) == 0) return false;
    const auto number = toInteger(value);
    return number ? *number != 0 : def;
}

bool IniFile::sectionExists(const QString &section) const
{
    load();
    return find(section) != nullptr;
}

bool IniFile::valueExists(const QString &section, const QString &key) const
{
    load();
    const Section *s = find(section);
    return s && findKey(s->entries, key) != s->entries.end();
}

QStringList IniFile::sections() const
{
    load();
    QStringList names;
    for (const Section &s : m_sections) {
        if (!names.contains(s.name.trimmed(), Qt::CaseInsensitive)) names << s.name.trimmed();
    }
    return names;
}

QStringList IniFile::keys(const QString &section) const
{
    load();
    QStringList names;
    if (const Section *s = find(section)) {
        for (const Entry &e : s->entries) {
            if (!e.isComment) names << e.key.trimmed();
        }
    }
    return names;
}

bool IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    if (section.trimmed().isEmpty() || key.trimmed().isEmpty()) return false;
    load();
    Section *s = find(section);
    if (!s) {
        m_sections.push_back({section.trimmed(), {}});
        s = &m_sections.back();
    }
    auto &entries = s->entries;
    if (auto it = findKey(entries, key); it != entries.end()) {
        it->key = it->key.trimmed();
        it->value = value;
        return save();
    }
    entries.insert(entries.begin() + insertionPoint(entries), {key.trimmed(), value, false});
    return save();
}

bool IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    return writeString(section, key, QString::number(value));
}

bool IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::eraseSection(const QString &section)
{
    load();
    const auto removed =
        std::erase_if(m_sections, [&](const Section &s) { return sameName(s.name, section); });
    return removed == 0 || save();
}

bool IniFile::deleteKey(const QString &section, const QString &key)
{
    load();
    Section *s = find(section);
    if (!s) return true;
    const auto removed = std::erase_if(
        s->entries, [&](const Entry &e) { return !e.isComment && sameName(e.key, key); });
    return removed == 0 || save();
}

bool IniFile::writeTogether(const std::function<void()> &writes)
{
    load();
    m_together = true;
    try {
        writes();
    } catch (...) {
        m_together = false;
        throw;
    }
    m_together = false;
    return save();
}

QStringList lelinhas(const QString &path, int maxLines)
{
    const auto bytes = maxLines > 0 ? readStart(path, maxLines) : readAll(path);
    return bytes ? dividelinhas(decode(*bytes).text, maxLines) : QStringList();
}

std::optional<QStringList> lelinhasdoscript(const QString &path)
{
    QFile file(caminho(path));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    return dividelinhas(decode(bytes).text);
}

QString primeiralinha(const QString &path)
{
    const QStringList lines = lelinhas(path, 1);
    return lines.isEmpty() ? QString() : lines.front().trimmed();
}
