#include "import/Zorbin2ASCII.h"

#include "import/Zorbin2Common.h"
#include "import/ZorbinTextReader.h"
#include "platform/ini/IniFile.h"

#include <QFile>
#include <QScopeGuard>

namespace {
const QString kOptions = QStringLiteral("ASCII_OPTIONS");

// A whole number, blanks around it allowed.
bool ReadWhole(QStringView Text, qint64 &Value)
{
    bool ok = false;
    Value = Text.trimmed().toLongLong(&ok);
    return ok;
}

bool ReadSlice(const QString &Part, qint64 &Position, qint64 &Size)
{
    const qsizetype semicolon = Part.indexOf(QLatin1Char(';'));
    if (semicolon < 0)
        return false;
    const QStringView text(Part);
    return ReadWhole(text.left(semicolon), Position) && ReadWhole(text.mid(semicolon + 1), Size);
}
} // namespace

TZorbin2ASCII::TZorbin2ASCII(QObject *Owner) : TZorbin2(Owner), m_comma(GetListSeparator()) {}

TZorbin2ASCII::~TZorbin2ASCII() = default;

bool TZorbin2ASCII::CheckProperties()
{
    TZorbin2::CheckProperties();
    for (int i = 0; i < Map().Count(); ++i) {
        const QString part = Map().ValueFromIndex(i);
        qint64 a = 0, b = 0;
        const bool ok = IsFixedWidth() ? ReadSlice(part, a, b) : ReadWhole(part, a);
        if (!ok)
            throw EZorbinError(QStringLiteral("Missing definition of map"));
    }
    return true;
}

void TZorbin2ASCII::OpenSource()
{
    ReleaseSource();
    auto file = std::make_unique<QFile>(FileName());
    if (!file->open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Cannot open file \"%1\": %2").arg(FileName(), file->errorString()));
    m_file = std::move(file);
    m_reader = std::make_unique<TZorbinTextReader>(*m_file);
    m_skipped = 0;

    m_sources.assign(size_t(Row().Count()), Source());
    for (int i = 0; i < Row().Count(); ++i) {
        Source &s = m_sources[size_t(i)];
        const QString &part = Row()[i].Source;
        if (IsFixedWidth()) {
            if (!ReadSlice(part, s.Position, s.Size))
                s = Source();
        } else {
            qint64 number = 0;
            s.Position = ReadWhole(part, number) && number > 0 ? number - 1 : -1;
        }
    }
}

bool TZorbin2ASCII::HasMoreRows()
{
    return !m_reader->AtEnd();
}

bool TZorbin2ASCII::SkipRow()
{
    if (m_skipped < SkipFirstRows()) {
        // Lines passed over are not records: a quote in a title line starts nothing.
        m_reader->ReadLine();
        ++m_skipped;
        return true;
    }
    if (IsFixedWidth()) {
        m_line = m_reader->ReadLine();
        return ZorbinTrim(m_line).isEmpty();
    }
    return m_reader->ReadRecord(m_quote, m_comma, m_fields);
}

void TZorbin2ASCII::FillRow()
{
    Row().ClearValues();
    for (int i = 0; i < Row().Count(); ++i) {
        const TZorbinCol &col = Row()[i];
        if (!IsMapped(col))
            continue;
        const Source &s = m_sources[size_t(i)];
        QString text;
        if (IsFixedWidth()) {
            const qint64 position = qMax<qint64>(s.Position, 0);
            if (s.Size > 0 && position < m_line.size())
                text = m_line.mid(qsizetype(position), qsizetype(qMin<qint64>(s.Size, m_line.size() - position)));
        } else if (s.Position >= 0 && s.Position < m_fields.size()) {
            text = m_fields.at(qsizetype(s.Position));
        }
        Row().SetValue(i, text);
    }
    for (int i = 0; i < Row().Count(); ++i)
        ApplyFieldFormat(Row()[i]);
}

void TZorbin2ASCII::CloseSource()
{
    const auto release = qScopeGuard([this] { ReleaseSource(); });
    CommitAtEnd();
}

void TZorbin2ASCII::ReleaseSource()
{
    m_reader.reset();
    m_file.reset();
    m_fields.clear();
    m_line.clear();
    m_sources.clear();
}

void TZorbin2ASCII::SaveConfiguration(TMemIniFile &Ini)
{
    TZorbin2::SaveConfiguration(Ini);
    Ini.WriteInteger(kOptions, QStringLiteral("SkipLines"), SkipFirstRows());
    Ini.WriteString(kOptions, QStringLiteral("Comma"), CharToText(m_comma));
    Ini.WriteString(kOptions, QStringLiteral("Quote"), CharToText(m_quote));
}

void TZorbin2ASCII::LoadConfiguration(TMemIniFile &Ini)
{
    TZorbin2::LoadConfiguration(Ini);
    SetSkipFirstRows(Ini.ReadInteger(kOptions, QStringLiteral("SkipLines"), SkipFirstRows()));
    m_comma = TextToChar(Ini.ReadString(kOptions, QStringLiteral("Comma"), QString()), m_comma);
    m_quote = TextToChar(Ini.ReadString(kOptions, QStringLiteral("Quote"), QString()), m_quote);
}
