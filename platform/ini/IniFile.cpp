/*
 * Keeps an ini file in memory as sections in file order, each with its lines, and finds both
 * through case-folded indexes. Loading decodes the bytes, splits them and passes the lines to
 * SetLines; reads and writes then touch memory alone until UpdateFile saves. The indexes hold
 * positions, so they must be rebuilt after an erase, while an append only adds an entry.
 */
#include "platform/ini/IniFile.h"

#include "platform/classes/Classes.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <climits>

namespace {
// Index entries and lookups must both pass through here, so that "Width" finds "WIDTH".
QString Fold(const QString &s)
{
    return s.toCaseFolded();
}
} // namespace

// ---- sections ----

void TMemIniFile::IniSection::reindex()
{
    index.clear();
    // The first of two equal keys counts: walk backwards so that it wins.
    for (int i = int(lines.size()) - 1; i >= 0; --i)
        if (!lines[size_t(i)].raw)
            index.insert(Fold(lines[size_t(i)].key), i);
}

int TMemIniFile::IniSection::find(const QString &ident) const
{
    return index.value(Fold(ident), -1);
}

// ---- construction and reading ----

TMemIniFile::TMemIniFile(const QString &FileName)
    : TMemIniFile(FileName, [](const QByteArray &bytes) { return DecodeText(bytes); })
{
}

TMemIniFile::TMemIniFile(const QString &FileName, const TTextDecoder &Decoder) : m_fileName(FileName)
{
    load(Decoder);
}

TMemIniFile::~TMemIniFile() = default;

void TMemIniFile::load(const TTextDecoder &Decoder)
{
    // No name or no such file leaves the object empty; a file that exists but cannot be read
    // throws.
    if (m_fileName.isEmpty() || !QFileInfo::exists(m_fileName))
        return;
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EIniFileError(QStringLiteral("Cannot open file \"%1\": %2").arg(m_fileName, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EIniFileError(QStringLiteral("Cannot read file \"%1\": %2").arg(m_fileName, file.errorString()));
    QString text = Decoder(bytes);
    // Pairs go first: the other order would turn "a\r\nb" into "a\n\nb".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    SetLines(lines);
}

// Text that is valid UTF-8 is taken as such; one bad sequence sends all the bytes to the code page
// instead. An E9 byte followed by a plain letter, for example, is not UTF-8. An unknown code page
// falls back to windows-1252, then to Latin-1.
QString TMemIniFile::DecodeText(const QByteArray &Bytes, const char *CodePage)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(Bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder legacy(CodePage);
    if (!legacy.isValid())
        legacy = QStringDecoder("windows-1252");
    if (!legacy.isValid())
        return QString::fromLatin1(Bytes);
    return legacy(Bytes);
}

// Replaces the whole content. Blank lines, comments and lines before the first header are dropped,
// so a later UpdateFile does not write them back. A header that repeats a name adds to the section
// already there.
void TMemIniFile::SetLines(const QStringList &Lines)
{
    Clear();
    IniSection *current = nullptr;
    for (const QString &line : Lines) {
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')) && line.size() >= 2) {
            // Adding a section may move the others, so the pointer is taken anew at each header.
            current = &sectionFor(line.mid(1, line.size() - 2));
            continue;
        }
        if (!current)
            continue;
        // Only the first equals sign splits: "a=b=c" gives key "a" and value "b=c". Spaces are
        // kept on both sides. A line without the sign is held whole in key and marked raw, so
        // Lines can return it unchanged.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            current->lines.push_back({line, QString(), true});
        else
            current->lines.push_back({line.left(eq), line.mid(eq + 1), false});
    }
    // The lines above were added without touching the key indexes, so these are built once at the
    // end.
    for (IniSection &s : m_sections)
        s.reindex();
}

QStringList TMemIniFile::Lines() const
{
    QStringList out;
    for (const IniSection &s : m_sections) {
        out << QLatin1Char('[') + s.name + QLatin1Char(']');
        for (const IniLine &l : s.lines)
            out << (l.raw ? l.key : l.key + QLatin1Char('=') + l.value);
        out << QString();
    }
    return out;
}

// ---- lookups ----

const TMemIniFile::IniSection *TMemIniFile::findSection(const QString &name) const
{
    const int i = m_index.value(Fold(name), -1);
    return i < 0 ? nullptr : &m_sections[size_t(i)];
}

TMemIniFile::IniSection *TMemIniFile::findSection(const QString &name)
{
    const int i = m_index.value(Fold(name), -1);
    return i < 0 ? nullptr : &m_sections[size_t(i)];
}

// Finds or creates the section. The reference should not be kept across adding or erasing
// sections.
TMemIniFile::IniSection &TMemIniFile::sectionFor(const QString &name)
{
    if (IniSection *s = findSection(name))
        return *s;
    m_sections.push_back({name, {}, {}});
    m_index.insert(Fold(name), int(m_sections.size()) - 1);
    return m_sections.back();
}

void TMemIniFile::reindex()
{
    m_index.clear();
    for (int i = 0; i < int(m_sections.size()); ++i)
        m_index.insert(Fold(m_sections[size_t(i)].name), i);
}

// ---- values ----

QString TMemIniFile::ReadString(const QString &Section, const QString &Ident, const QString &Default) const
{
    const IniSection *s = findSection(Section);
    if (!s)
        return Default;
    // A key that is present with an empty value returns that empty value, not Default.
    const int i = s->find(Ident);
    return i < 0 ? Default : s->lines[size_t(i)].value;
}

void TMemIniFile::WriteString(const QString &Section, const QString &Ident, const QString &Value)
{
    // Creates a missing section. An existing key keeps its place and spelling; of two equal keys
    // only the first is changed.
    IniSection &s = sectionFor(Section);
    const int i = s.find(Ident);
    if (i >= 0) {
        s.lines[size_t(i)].value = Value;
        return;
    }
    s.lines.push_back({Ident, Value, false});
    s.index.insert(Fold(Ident), int(s.lines.size()) - 1);
}

int TMemIniFile::ReadInteger(const QString &Section, const QString &Ident, int Default) const
{
    // Parsing in 64 bits lets the range check see values too large for an int: 3000000000 gives
    // Default instead of wrapping.
    qint64 value = 0;
    const bool ok = TryStrToInt64(ReadString(Section, Ident, QString()), value) && value >= INT_MIN && value <= INT_MAX;
    return ok ? int(value) : Default;
}

void TMemIniFile::WriteInteger(const QString &Section, const QString &Ident, int Value)
{
    WriteString(Section, Ident, QString::number(Value));
}

bool TMemIniFile::ReadBool(const QString &Section, const QString &Ident, bool Default) const
{
    // Default travels through as 1 or 0; a stored number other than 0, such as 2, reads as true.
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TMemIniFile::WriteBool(const QString &Section, const QString &Ident, bool Value)
{
    WriteString(Section, Ident, Value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TMemIniFile::SectionExists(const QString &Section) const
{
    return findSection(Section) != nullptr;
}

bool TMemIniFile::ValueExists(const QString &Section, const QString &Ident) const
{
    const IniSection *s = findSection(Section);
    return s && s->find(Ident) >= 0;
}

void TMemIniFile::ReadSections(TStrings &Strings) const
{
    Strings.Clear();
    for (const IniSection &s : m_sections)
        Strings.Add(s.name);
}

void TMemIniFile::ReadSection(const QString &Section, TStrings &Strings) const
{
    Strings.Clear();
    if (const IniSection *s = findSection(Section))
        for (const IniLine &l : s->lines)
            if (!l.raw)
                Strings.Add(l.key);
}

void TMemIniFile::ReadSectionValues(const QString &Section, TStrings &Strings) const
{
    Strings.Clear();
    if (const IniSection *s = findSection(Section))
        for (const IniLine &l : s->lines)
            if (!l.raw)
                Strings.Add(l.key + QLatin1Char('=') + l.value);
}

void TMemIniFile::EraseSection(const QString &Section)
{
    const int i = m_index.value(Fold(Section), -1);
    if (i < 0)
        return;
    // Later sections move down one place, so their stored positions must be renewed.
    m_sections.erase(m_sections.begin() + i);
    reindex();
}

void TMemIniFile::DeleteKey(const QString &Section, const QString &Ident)
{
    IniSection *s = findSection(Section);
    if (!s)
        return;
    const int i = s->find(Ident);
    if (i < 0)
        return;
    // With "a=1" and "A=2" in the section, deleting "a" removes the first, and the rebuilt index
    // then finds the second.
    s->lines.erase(s->lines.begin() + i);
    s->reindex();
}

void TMemIniFile::Clear()
{
    m_sections.clear();
    m_index.clear();
}

void TMemIniFile::UpdateFile() const
{
    // The text is saved as UTF-8 whatever encoding it was read in.
    QByteArray bytes;
    for (const QString &line : Lines()) {
        bytes += line.toUtf8();
        bytes += "\r\n";
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file as it was.
    QSaveFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw EIniFileError(QStringLiteral("Cannot write file \"%1\": %2").arg(m_fileName, file.errorString()));
}

// Declared by the export and import suites' helpers, which share this one definition.
void EraseAllSections(TMemIniFile &Ini);
void EraseAllSections(TMemIniFile &Ini)
{
    // The names are copied first because erasing changes the list they come from.
    TStringList sections;
    Ini.ReadSections(sections);
    for (int i = 0; i < sections.Count(); ++i)
        Ini.EraseSection(sections[i]);
}
