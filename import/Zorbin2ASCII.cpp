/*
 * Reads a text file as import rows, either cut from fixed character positions or split into
 * delimited fields, and hands the texts to the base class. Opening the source turns the map texts
 * into numeric positions held in the order of the row's columns. SkipRow does the actual reading:
 * it leaves the current line or fields in members that FillRow then uses, so it must run once
 * before each FillRow. Quoting decides whether a field arrives as exact text, blank, empty or
 * ordinary text. Closing asks for the final commit before the reader and file are freed.
 */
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
    // An empty text, "2.5" or a number too large for 64 bits gives ok false and Value 0.
    Value = Text.trimmed().toLongLong(&ok);
    return ok;
}

// Splits at the first semicolon: "10;5" gives Position 10 and Size 5, while "10;5;2" fails because
// "5;2" is no whole number. Position may already be changed when the result is false.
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
        // Only the form is tested. A field number of 0 or below passes here and later yields a
        // blank field.
        const bool ok = IsFixedWidth() ? ReadSlice(part, a, b) : ReadWhole(part, a);
        if (!ok)
            throw EZorbinError(QStringLiteral("Missing definition of map"));
    }
    if (!IsZorbinTextEncoding(m_encoding))
        throw EZorbinError(QStringLiteral("Unknown character set \"%1\"").arg(m_encoding));
    return true;
}

void TZorbin2ASCII::OpenSource()
{
    ReleaseSource();
    auto file = std::make_unique<QFile>(FileName());
    if (!file->open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Cannot open file \"%1\": %2").arg(FileName(), file->errorString()));
    // The reader works on this file object, so the file has to outlive it.
    m_file = std::move(file);
    m_reader = std::make_unique<TZorbinTextReader>(*m_file, m_encoding);
    // The scan opens the file a second time, so the position of m_reader is not moved.
    m_quotesValues = !IsFixedWidth() && !m_quote.isNull() && QuotesEveryValue();
    m_skipped = 0;
    m_headerFields = -1;
    m_headerSkipped = false;

    // Entry i belongs to column i of Row(), and FillRow relies on the two having the same order.
    m_sources.assign(size_t(Row().Count()), Source());
    for (int i = 0; i < Row().Count(); ++i) {
        Source &s = m_sources[size_t(i)];
        const QString &part = Row()[i].Source;
        if (IsFixedWidth()) {
            if (!ReadSlice(part, s.Position, s.Size))
                s = Source();
        } else {
            qint64 number = 0;
            // Map numbers count from 1 and the field list from 0: "3" becomes 2. The value -1
            // marks a column without a usable field. Fixed-width positions are not shifted.
            s.Position = ReadWhole(part, number) && number > 0 ? number - 1 : -1;
        }
    }
}

// Reads ahead through the file until an unquoted value turns up. With a comma and double quotes,
// the record "a",,"b" keeps the answer true, but "a",5 ends the scan with false unless 5 is one of
// the null texts.
bool TZorbin2ASCII::QuotesEveryValue() const
{
    QFile file(FileName());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    try {
        TZorbinTextReader reader(file, m_encoding);
        // Passes over the same lines as SkipRow, so unquoted captions in a header do not count as
        // values.
        for (int i = 0; i < SkipFirstRows() && !reader.AtEnd(); ++i)
            reader.ReadLine();
        QStringList fields;
        std::vector<bool> quoted;
        bool any = false;
        while (!reader.AtEnd()) {
            if (reader.ReadRecord(m_quote, m_comma, fields, &quoted))
                continue;
            for (qsizetype i = 0; i < fields.size(); ++i) {
                if (size_t(i) < quoted.size() && quoted[size_t(i)]) {
                    any = true;
                    continue;
                }
                // Unquoted, only no value: nothing, or the text the writer gives NULL.
                const QString text = ZorbinTrim(fields.at(i));
                if (!text.isEmpty() && !Formats().IsNull(text))
                    return false;
            }
        }
        // A file without a single quoted field gives false, so its blank fields stay open to
        // either reading.
        return any;
    } catch (const std::exception &) {
        // The run's own reading meets the fault and says where.
        return false;
    }
}

bool TZorbin2ASCII::HasMoreRows()
{
    return !m_reader->AtEnd();
}

// Reads the next line or record as well as judging it; true means there is nothing to import from
// it.
bool TZorbin2ASCII::SkipRow()
{
    if (m_skipped < SkipFirstRows()) {
        // Lines passed over are not records: a quote in a title line starts nothing.
        const QString line = m_reader->ReadLine();
        ++m_skipped;
        if (!IsFixedWidth()) {
            // The last of them is the header the rows are measured by.
            TStringList fields;
            SplitDelimited(line, m_quote, m_comma, fields);
            m_headerFields = fields.Count();
            m_headerSkipped = true;
        }
        return true;
    }
    if (IsFixedWidth()) {
        m_line = m_reader->ReadLine();
        return ZorbinTrim(m_line).isEmpty();
    }
    return m_reader->ReadRecord(m_quote, m_comma, m_fields, &m_quoted);
}

QString TZorbin2ASCII::RowPlace() const
{
    return QStringLiteral("Line %1").arg(m_reader->LastFirstLine());
}

// Undecodable bytes fail the row, while a short record or an open quote only adds a note. FailRow
// just stores its message, so FillRow still completes the row.
void TZorbin2ASCII::CheckRecord()
{
    const int line = m_reader->LastFirstLine();
    if (m_reader->LastHadBadBytes())
        FailRow(QStringLiteral("Line %1: bytes that are not valid %2 text").arg(line).arg(m_reader->Encoding()));
    if (IsFixedWidth())
        return;
    const int count = int(m_fields.size());
    // With no skipped lines, the first record sets the expected count. If that is 5, a later
    // record of 3 fields is noted; one of 7 is not.
    if (m_headerFields < 0)
        m_headerFields = count;
    else if (count < m_headerFields)
        NoteRow(QStringLiteral("Line %1: %2 field(s) where the %3 has %4")
                    .arg(line)
                    .arg(count)
                    .arg(m_headerSkipped ? QStringLiteral("header") : QStringLiteral("first row"))
                    .arg(m_headerFields));
    if (m_reader->LastQuoteOpen())
        NoteRow(QStringLiteral("Line %1: a quoted value is not closed at the end of the file").arg(line));
}

void TZorbin2ASCII::FillRow()
{
    Row().ClearValues();
    CheckRecord();
    for (int i = 0; i < Row().Count(); ++i) {
        const TZorbinCol &col = Row()[i];
        if (!IsMapped(col))
            continue;
        const Source &s = m_sources[size_t(i)];
        QString text;
        bool quoted = false;
        if (IsFixedWidth()) {
            const qint64 position = qMax<qint64>(s.Position, 0);
            // A line may end inside the slice: "10;5" on a line of 12 characters gives the last 2,
            // and on one of 10 gives nothing.
            if (s.Size > 0 && position < m_line.size())
                text = m_line.mid(qsizetype(position), qsizetype(qMin<qint64>(s.Size, m_line.size() - position)));
        } else if (s.Position >= 0 && s.Position < m_fields.size()) {
            text = m_fields.at(qsizetype(s.Position));
            quoted = size_t(s.Position) < m_quoted.size() && m_quoted[size_t(s.Position)];
        }
        // Tested before the blank check, so a quoted empty or all-blank value stays a text.
        if (quoted) {
            // A quoted value is the writer's exact text, blanks included; in a file that quotes
            // every value it is a text for certain, whatever its words.
            if (m_quotesValues)
                Row().SetLiteral(i, text);
            else
                Row().SetValue(i, text, true);
        } else if (ZorbinTrim(text).isEmpty()) {
            // Nothing: no value where the file quotes every value it has (its NULL), else a
            // field that may be the empty text or no value.
            if (m_quotesValues)
                Row().SetEmpty(i);
            else
                Row().SetBlank(i);
        } else {
            Row().SetValue(i, text);
        }
    }
    // Unmapped columns are included, since a field format can generate a value without any source
    // text.
    for (int i = 0; i < Row().Count(); ++i)
        ApplyFieldFormat(Row()[i]);
}

void TZorbin2ASCII::CloseSource()
{
    // Set up before the commit request, so the file is released even if that raises.
    const auto release = qScopeGuard([this] { ReleaseSource(); });
    CommitAtEnd();
}

void TZorbin2ASCII::ReleaseSource()
{
    // The reader goes before the file it was built on.
    m_reader.reset();
    m_file.reset();
    m_fields.clear();
    m_quoted.clear();
    m_line.clear();
    m_sources.clear();
}

void TZorbin2ASCII::SaveConfiguration(TMemIniFile &Ini)
{
    TZorbin2::SaveConfiguration(Ini);
    Ini.WriteInteger(kOptions, QStringLiteral("SkipLines"), SkipFirstRows());
    Ini.WriteString(kOptions, QStringLiteral("Comma"), CharToText(m_comma));
    Ini.WriteString(kOptions, QStringLiteral("Quote"), CharToText(m_quote));
    Ini.WriteString(kOptions, QStringLiteral("Encoding"), m_encoding);
}

void TZorbin2ASCII::LoadConfiguration(TMemIniFile &Ini)
{
    TZorbin2::LoadConfiguration(Ini);
    // The current setting serves as the default here and below, so a missing key changes nothing.
    SetSkipFirstRows(Ini.ReadInteger(kOptions, QStringLiteral("SkipLines"), SkipFirstRows()));
    m_comma = TextToChar(Ini.ReadString(kOptions, QStringLiteral("Comma"), QString()), m_comma);
    m_quote = TextToChar(Ini.ReadString(kOptions, QStringLiteral("Quote"), QString()), m_quote);
    // The name is not checked on loading; CheckProperties rejects an unknown one when a run
    // starts.
    m_encoding = Ini.ReadString(kOptions, QStringLiteral("Encoding"), m_encoding).trimmed();
}
