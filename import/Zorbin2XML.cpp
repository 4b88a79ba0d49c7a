// The import component for XML data packets (the parser is in Zorbin2XMLFile.cpp).
#include "import/Zorbin2XML.h"

#include "platform/ini/IniFile.h"

#include "import/Zorbin2Common.h"
#include "platform/db/DbField.h"
#include "platform/db/DbText.h"

namespace {
const QString kXmlOptions = QStringLiteral("XML_OPTIONS");

enum class PacketType { String, Number, Boolean, Date, Time, DateTime, Bytes };

// Types outside the table, the empty one included, count as String, so an unknown type keeps its
// text. The keys are lower case and matched exactly, which is why XMLFieldType lowers its result.
PacketType TypeOf(const QString &FieldType)
{
    static const QHash<QString, PacketType> types = {
        {QStringLiteral("i1"), PacketType::Number},          {QStringLiteral("i2"), PacketType::Number},
        {QStringLiteral("i4"), PacketType::Number},          {QStringLiteral("i8"), PacketType::Number},
        {QStringLiteral("ui1"), PacketType::Number},         {QStringLiteral("ui2"), PacketType::Number},
        {QStringLiteral("ui4"), PacketType::Number},         {QStringLiteral("ui8"), PacketType::Number},
        {QStringLiteral("r4"), PacketType::Number},          {QStringLiteral("r8"), PacketType::Number},
        {QStringLiteral("fixed"), PacketType::Number},       {QStringLiteral("fixedfmt"), PacketType::Number},
        {QStringLiteral("number"), PacketType::Number},      {QStringLiteral("integer"), PacketType::Number},
        {QStringLiteral("smallint"), PacketType::Number},    {QStringLiteral("largeint"), PacketType::Number},
        {QStringLiteral("word"), PacketType::Number},        {QStringLiteral("autoinc"), PacketType::Number},
        {QStringLiteral("float"), PacketType::Number},       {QStringLiteral("currency"), PacketType::Number},
        {QStringLiteral("bcd"), PacketType::Number},         {QStringLiteral("boolean"), PacketType::Boolean},
        {QStringLiteral("date"), PacketType::Date},          {QStringLiteral("time"), PacketType::Time},
        {QStringLiteral("datetime"), PacketType::DateTime},  {QStringLiteral("sqldatetime"), PacketType::DateTime},
        {QStringLiteral("timestamp"), PacketType::DateTime}, {QStringLiteral("bin.hex"), PacketType::Bytes},
    };
    return types.value(FieldType, PacketType::String);
}

// A packet's "hh:nn:ss" with the milliseconds written straight after the seconds ("10:20:30500"),
// as ISO 8601.
bool PacketTime(const QString &Text, QString &Iso)
{
    // The length test comes first because at(2) and at(5) need those characters to exist.
    if (Text.size() < 8 || Text.at(2) != QLatin1Char(':') || Text.at(5) != QLatin1Char(':'))
        return false;
    const int h = FixedDigits(Text, 0, 2), m = FixedDigits(Text, 3, 2), sec = FixedDigits(Text, 6, 2);
    int ms = 0;
    if (Text.size() > 8) {
        // One to three digits may follow the seconds, read as a count of milliseconds:
        // "10:20:30500" gives "10:20:30.500", "10:20:305" gives "10:20:30.005", and "10:20:30000"
        // gives plain "10:20:30".
        ms = FixedDigits(Text, 8, int(Text.size()) - 8);
        if (Text.size() > 11 || ms < 0)
            return false;
    }
    if (h < 0 || m < 0 || sec < 0 || h > 23 || m > 59 || sec > 59)
        return false;
    Iso = Text.left(8);
    if (ms > 0)
        Iso += QStringLiteral(".%1").arg(ms, 3, 10, QLatin1Char('0'));
    return true;
}
} // namespace

QString XMLFieldType(const TXMLTag &Field)
{
    for (const char *attribute : {"fieldtype", "FieldType"}) {
        const int i = Field.Attributes().IndexOfName(QString::fromLatin1(attribute));
        // The first spelling found decides, even when its value is empty; the column then counts
        // as text.
        if (i >= 0)
            return Field.Attributes().ValueFromIndex(i).trimmed().toLower();
    }
    return QString();
}

// Exact is written only when the result is true. On false FillRow falls back to passing the
// attribute's text on as an ordinary value.
bool XMLExactValue(const QString &FieldType, const QString &Value, QString &Exact)
{
    const QString v = Value.trimmed();
    TDateTime probe = 0;
    switch (TypeOf(FieldType)) {
    case PacketType::String:
    case PacketType::Bytes:
        return false;
    case PacketType::Number:
        if (!DbIsNumberText(v))
            return false;
        Exact = v;
        return true;
    case PacketType::Boolean:
        if (v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || v == QLatin1String("1"))
            Exact = QStringLiteral("true");
        else if (v.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || v == QLatin1String("0"))
            Exact = QStringLiteral("false");
        else
            return false;
        return true;
    // Both types share one path, and the length of the text decides: up to 10 characters is a date
    // alone, more has a time. A time in a date field is therefore kept, not cut off here.
    case PacketType::Date:
    case PacketType::DateTime: {
        QString iso = v;
        // "yyyymmdd", then "Thh:nn:sszzz" for a date and time.
        if (v.size() >= 8 && FixedDigits(v, 0, 8) >= 0) {
            // "20240115T10:20:30500" becomes "2024-01-15", then a blank and "10:20:30.500" are
            // added. Text already written with hyphens skips this block and is tested as it
            // stands.
            iso = v.left(4) + QLatin1Char('-') + v.mid(4, 2) + QLatin1Char('-') + v.mid(6, 2);
            if (v.size() > 8) {
                QString time;
                if (v.at(8) != QLatin1Char('T') || !PacketTime(v.mid(9), time))
                    return false;
                iso += QLatin1Char(' ') + time;
            }
        }
        // Every date the server holds is taken, the zero date and years before 1753 too.
        const bool serverForm = DbReadServerDateTime(iso, iso.size() > 10 ? DbFieldType::DateTime : DbFieldType::Date);
        // The length test keeps out shortened ISO forms, as only a full "yyyy-mm-dd" has the 10
        // characters the next step counts on.
        if (!serverForm && (!TryIsoToDateTime(iso, probe) || iso.size() < 10))
            return false;
        // The ISO separator becomes a blank, so "2024-01-15T10:20:30" and the packet form both end
        // as "2024-01-15 10:20:30".
        Exact = iso.size() > 10 && iso.at(10) == QLatin1Char('T') ? iso.left(10) + QLatin1Char(' ') + iso.mid(11) : iso;
        return true;
    }
    case PacketType::Time: {
        // A TIME value as the server writes it, also below zero or beyond a day.
        if (DbReadServerDateTime(v, DbFieldType::Time)) {
            Exact = v;
            return true;
        }
        QString iso;
        if (!PacketTime(v, iso)) {
            // ISO is the last form tried. "10:20" is the shortest text taken, and the colon at
            // index 2 keeps out a date such as "2024-01-15".
            if (!TryIsoToDateTime(v, probe) || v.size() > 18 || v.size() < 5 || v.at(2) != QLatin1Char(':'))
                return false;
            iso = v;
        }
        Exact = iso;
        return true;
    }
    }
    return false;
}

TZorbin2XML::TZorbin2XML(QObject *Owner) : TZorbin2(Owner) {}

TZorbin2XML::~TZorbin2XML() = default;

void TZorbin2XML::StartImport()
{
    // m_rows points into the tree owned by m_xml, so it is dropped before that object is replaced.
    m_flyRow.reset();
    m_rows = nullptr;
    m_xml = std::make_unique<TXMLFile>();
    m_xml->SetFileName(FileName());
    if (m_writeOnFly) {
        // The field types first, from the FIELD elements before the rows; what is wrong with
        // the text is met where the rows are read.
        m_fieldTypes.clear();
        // A second reader scans the head, so m_xml still starts at the beginning of the file when
        // the rows are read.
        TXMLFile head;
        head.SetFileName(FileName());
        try {
            head.Open();
            while (!head.Eof()) {
                const std::unique_ptr<TXMLTag> element = head.NextElement();
                const QString name = element ? element->Name.toUpper() : QString();
                // The scan stops at the first row or row container, so field types are not
                // searched for through the whole file.
                if (name == QLatin1String("ROWDATA") || name == QLatin1String("ROW"))
                    break;
                if (name == QLatin1String("FIELD"))
                    AddFieldType(*element);
            }
        } catch (const EXMLError &) {
        }
        head.Close();
        m_xml->Open();
        // The number of rows is not known while streaming, so the total is given as 0.
        SetTotalCount(0);
    } else {
        // Parse errors end the run here, before anything is imported.
        LoadXMLPacket(*m_xml, false);
        ReadFieldTypes(m_xml->FieldList());
        m_rows = m_xml->RowList();
        SetTotalCount(m_xml->RowCount());
    }
    TZorbin2::StartImport();
}

// Each child of FIELDS counts here, whatever its name, while the scan in StartImport takes only
// elements named FIELD. A null list leaves no types, and all columns are then read as text.
void TZorbin2XML::ReadFieldTypes(const TXMLTagList *Fields)
{
    m_fieldTypes.clear();
    for (int i = 0; Fields && i < Fields->Count(); ++i)
        AddFieldType(*Fields->Items(i));
}

void TZorbin2XML::AddFieldType(const TXMLTag &Field)
{
    QString name;
    // Names are stored in lower case to match the lookup in OpenSource. A repeated name keeps its
    // last type.
    if (XMLFieldName(Field, name))
        m_fieldTypes.insert(name.toLower(), XMLFieldType(Field));
}

void TZorbin2XML::OpenSource()
{
    m_rowIndex = 0;
    // Types are looked up once per column here, so FillRow can index them by column for each row.
    // A source without a listed field gets an empty type.
    m_columnTypes.assign(size_t(Row().Count()), QString());
    for (int i = 0; i < Row().Count(); ++i)
        m_columnTypes[size_t(i)] = m_fieldTypes.value(Row()[i].Source.trimmed().toLower());
}

// With WriteOnFly this is more than a question: it reads on to the next ROW and keeps it in
// m_flyRow for FillRow. A second call before FillRow would lose that row.
bool TZorbin2XML::HasMoreRows()
{
    if (!m_writeOnFly)
        return m_rows && m_rowIndex < m_rows->Count();
    m_flyRow.reset();
    while (!m_xml->Eof()) {
        std::unique_ptr<TXMLTag> element = m_xml->NextElement();
        // NextElement gives null for an end tag, so null means "read on" here, and only Eof ends
        // the loop.
        if (element && element->Name.toUpper() == QLatin1String("ROW")) {
            m_flyRow = std::move(element);
            return true;
        }
    }
    return false;
}

bool TZorbin2XML::SkipRow()
{
    // Rows count from 0: with SkipFirstRows 2, indexes 0 and 1 are passed over and index 2 is the
    // first imported.
    return SkipFirstRows() >= 1 && m_rowIndex < SkipFirstRows();
}

void TZorbin2XML::FillRow()
{
    Row().ClearValues();
    const TXMLTag *element = m_writeOnFly ? m_flyRow.get() : (m_rows ? m_rows->Items(m_rowIndex) : nullptr);
    if (!element)
        return;
    for (int i = 0; i < Row().Count(); ++i) {
        const TZorbinCol &col = Row()[i];
        if (!IsMapped(col))
            continue;
        // An attribute is a quoted value: its blanks are the writer's. A missing one is no value
        // (NULL), an empty one the empty text; so a text attribute is a text whatever its words
        // (no null marker of the run's formats).
        QString value;
        if (!element->FindAttribute(col.Source, value)) {
            Row().SetEmpty(i);
            continue;
        }
        const QString &type = m_columnTypes[size_t(i)];
        const PacketType kind = type.isEmpty() ? PacketType::String : TypeOf(type);
        QString exact;
        QByteArray bytes;
        // The order of these tests matters. Text and bytes come before the empty test because an
        // empty value means something for them; for the other types it means no value. Malformed
        // hexadecimal digits fall through to the last branch as plain text.
        if (kind == PacketType::String)
            Row().SetLiteral(i, value);
        else if (kind == PacketType::Bytes && ZorbinHexToBytes(value, bytes))
            Row().SetBytes(i, value); // an empty value is no bytes, not NULL
        else if (value.isEmpty())
            Row().SetEmpty(i);
        else if (XMLExactValue(type, value, exact))
            Row().SetExact(i, exact);
        else
            Row().SetValue(i, value, true);
    }
    m_flyRow.reset();
    // Formats run in a second pass, once all columns have their values, and unmapped columns get
    // them too.
    for (int i = 0; i < Row().Count(); ++i)
        ApplyFieldFormat(Row()[i]);
}

void TZorbin2XML::NextRow()
{
    // Only the index moves; with WriteOnFly the reading itself happens in HasMoreRows.
    ++m_rowIndex;
}

void TZorbin2XML::CloseSource()
{
    CommitAtEnd();
}

void TZorbin2XML::FinishImport()
{
    // What came from the parser goes before the parser, and the file is released before the base
    // finishes, so an exception there cannot leave it open.
    m_flyRow.reset();
    m_rows = nullptr;
    if (m_xml && m_writeOnFly)
        m_xml->Close();
    m_xml.reset();
    TZorbin2::FinishImport();
}

void TZorbin2XML::LoadConfiguration(TMemIniFile &Ini)
{
    TZorbin2::LoadConfiguration(Ini);
    // The current settings serve as defaults, so an entry absent from the file leaves its setting
    // unchanged.
    SetSkipFirstRows(Ini.ReadInteger(kXmlOptions, QStringLiteral("SkipLines"), SkipFirstRows()));
    m_writeOnFly = Ini.ReadBool(kXmlOptions, QStringLiteral("WriteOnFly"), m_writeOnFly);
}

void TZorbin2XML::SaveConfiguration(TMemIniFile &Ini)
{
    TZorbin2::SaveConfiguration(Ini);
    Ini.WriteInteger(kXmlOptions, QStringLiteral("SkipLines"), SkipFirstRows());
    Ini.WriteBool(kXmlOptions, QStringLiteral("WriteOnFly"), m_writeOnFly);
}
