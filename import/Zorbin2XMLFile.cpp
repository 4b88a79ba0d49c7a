// The XML parser of the data-packet reader: a scanner over the file's characters, and the rules
// of the declaration, the tags and the attributes.
#include "import/Zorbin2XML.h"

#include <QAnyStringView>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <string_view>

namespace {
const char *const sFileNameNotDefined = "File name is not defined";
const char *const sFileNotFound = "File %1 not found";
const char *const sCannotOpen = "File %1 cannot be opened: %2";
const char *const sCannotRead = "File %1 cannot be read: %2";
const char *const sUnexpectedSymbol = "Unexpected symbol %1 at line %2, column %3";
const char *const sHeaderFailed = "XML header failed";
const char *const sVersionExpected = "Version attribute expected but %1 found";
// Spelled as users of earlier versions know it.
const char *const sUnexpectedAttribute = "Unexpected attriute name %1";
const char *const sAttributeDuplicates = "Attribute %1 duplicates";
const char *const sTagNotFound = "%1 - corresponding tag not found";
const char *const sEndTagNotFound = "%1 - end tag not found";
const char *const sUnexpectedEnd = "Unexpected end of file: the tag at line %1, column %2 is not closed";
const char *const sNestedTooDeep = "Elements nested too deep at line %1, column %2";
const char *const sTagTooLong = "The tag at line %1, column %2 is longer than 64 MB";
const char *const sUnknownEncoding = "Encoding %1 is not supported";
const char *const sInvalidCharacter = "Invalid %1 character at line %2, column %3";
const char *const sNotAPacket =
    "%1 is not an XML data packet: its root element <%2> holds %3. Only data packets can be imported: a root "
    "element <DATAPACKET> holding <METADATA> with the <FIELDS> of the columns, and <ROWDATA> with a <ROW> element "
    "for each record, its values in attributes.";

constexpr qint64 kBlockSize = 64 * 1024;

using Location = TXMLFile::Location;

QString Text(const char *Message)
{
    return QString::fromUtf8(Message);
}

QString CharText(char32_t C)
{
    return QString::fromUcs4(&C, 1);
}

[[noreturn]] void Unexpected(char32_t C, Location Where)
{
    throw EXMLError(Text(sUnexpectedSymbol).arg(CharText(C)).arg(Where.Line).arg(Where.Column));
}

// The place after character C at Where; a CR LF pair ends one line.
void Advance(Location &Where, bool &AfterCR, char32_t C)
{
    if (C == '\n') {
        if (!AfterCR)
            ++Where.Line;
        Where.Column = 1;
    } else if (C == '\r') {
        ++Where.Line;
        Where.Column = 1;
    } else {
        ++Where.Column;
    }
    AfterCR = C == '\r';
}

void AppendUtf8(std::string &Out, char32_t C)
{
    if (C < 0x80) {
        Out += char(C);
    } else if (C < 0x800) {
        Out += char(0xC0 | (C >> 6));
        Out += char(0x80 | (C & 0x3F));
    } else if (C < 0x10000) {
        Out += char(0xE0 | (C >> 12));
        Out += char(0x80 | ((C >> 6) & 0x3F));
        Out += char(0x80 | (C & 0x3F));
    } else {
        Out += char(0xF0 | (C >> 18));
        Out += char(0x80 | ((C >> 12) & 0x3F));
        Out += char(0x80 | ((C >> 6) & 0x3F));
        Out += char(0x80 | (C & 0x3F));
    }
}

// The character at I of UTF-8 text the scanner wrote (so well formed); I moves past it.
char32_t DecodeUtf8(std::string_view Text, size_t &I)
{
    const auto byte = [&](size_t k) { return char32_t(static_cast<unsigned char>(Text[k])); };
    const char32_t b = byte(I);
    if (b < 0x80) {
        I += 1;
        return b;
    }
    if (b < 0xE0) {
        const char32_t c = ((b & 0x1F) << 6) | (byte(I + 1) & 0x3F);
        I += 2;
        return c;
    }
    if (b < 0xF0) {
        const char32_t c = ((b & 0x0F) << 12) | ((byte(I + 1) & 0x3F) << 6) | (byte(I + 2) & 0x3F);
        I += 3;
        return c;
    }
    const char32_t c =
        ((b & 0x07) << 18) | ((byte(I + 1) & 0x3F) << 12) | ((byte(I + 2) & 0x3F) << 6) | (byte(I + 3) & 0x3F);
    I += 4;
    return c;
}

bool IsBlank(char32_t C)
{
    return C == '\t' || C == '\n' || C == '\r' || C == ' ';
}

// XML's name characters (of which the 8-bit ones are codes 192 to 214, 216 to 246 and 248 to 255).
bool IsNameStart(char32_t C)
{
    return C == ':' || C == '_' || (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= 0xC0 && C <= 0xD6) ||
           (C >= 0xD8 && C <= 0xF6) || (C >= 0xF8 && C <= 0x2FF) || (C >= 0x370 && C <= 0x37D) ||
           (C >= 0x37F && C <= 0x1FFF) || (C >= 0x200C && C <= 0x200D) || (C >= 0x2070 && C <= 0x218F) ||
           (C >= 0x2C00 && C <= 0x2FEF) || (C >= 0x3001 && C <= 0xD7FF) || (C >= 0xF900 && C <= 0xFDCF) ||
           (C >= 0xFDF0 && C <= 0xFFFD) || (C >= 0x10000 && C <= 0xEFFFF);
}

bool IsNameChar(char32_t C)
{
    return IsNameStart(C) || C == '-' || C == '.' || (C >= '0' && C <= '9') || C == 0xB7 ||
           (C >= 0x300 && C <= 0x36F) || (C >= 0x203F && C <= 0x2040);
}

bool IsXmlChar(char32_t C)
{
    return C == 0x9 || C == 0xA || C == 0xD || (C >= 0x20 && C <= 0xD7FF) || (C >= 0xE000 && C <= 0xFFFD) ||
           (C >= 0x10000 && C <= 0x10FFFF);
}

// The character of a reference "&name;" or "&#n;" or "&#xh;" (Ref without "&" and ";"); 0 for
// one that XML does not define.
char32_t ReferenceValue(std::string_view Ref)
{
    static const QHash<QByteArray, char32_t> named = {
        {QByteArrayLiteral("amp"), '&'}, {QByteArrayLiteral("lt"), '<'}, {QByteArrayLiteral("gt"), '>'},
        {QByteArrayLiteral("quot"), '"'}, {QByteArrayLiteral("apos"), '\''}};
    if (Ref.size() < 2 || Ref[0] != '#')
        return named.value(QByteArray(Ref.data(), qsizetype(Ref.size())), 0);
    const bool hex = Ref[1] == 'x';
    const size_t from = hex ? 2 : 1;
    if (from >= Ref.size())
        return 0;
    char32_t value = 0;
    for (size_t i = from; i < Ref.size(); ++i) {
        const char c = Ref[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = int(c - '0');
        else if (hex && c >= 'a' && c <= 'f')
            digit = int(c - 'a' + 10);
        else if (hex && c >= 'A' && c <= 'F')
            digit = int(c - 'A' + 10);
        else
            return 0;
        value = value * (hex ? 16 : 10) + char32_t(digit);
        if (value > 0x10FFFF)
            return 0;
    }
    return IsXmlChar(value) ? value : 0;
}

// The text of one tag or of the declaration (without "<" and ">", in UTF-8) and where it starts
// in the file, so that a fault in it is reported at its place in the file.
struct TagText {
    const std::string &Bytes;
    Location Start; // of the character after "<"

    [[noreturn]] void UnexpectedAt(char32_t C, size_t Offset) const
    {
        Location where = Start;
        bool afterCR = false;
        for (size_t i = 0; i < Offset && i < Bytes.size();)
            Advance(where, afterCR, DecodeUtf8(Bytes, i));
        Unexpected(C, where);
    }
};

// A name folded for comparing without regard to case.
QByteArray FoldedName(std::string_view Name)
{
    QByteArray folded(Name.data(), qsizetype(Name.size()));
    for (char &c : folded) {
        if (c & 0x80)
            return QString::fromUtf8(Name.data(), qsizetype(Name.size())).toCaseFolded().toUtf8();
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return folded;
}

// The attributes of Tag's bytes From to To (the text after the tag's name, or the declaration's
// text), as TXMLTag::AttributeData.
QByteArray ParseAttributes(const TagText &Tag, size_t From, size_t To, bool Declaration)
{
    enum class State { BeforeName, InName, AfterName, BeforeValue, InValue };
    State state = State::BeforeName;
    const std::string_view text(Tag.Bytes);
    size_t nameFrom = 0, nameTo = 0;
    std::string value;
    char closing = 0;
    int count = 0;
    QSet<QString> seen;

    // The attributes in order, found by name without regard to case. Storing sets the value of
    // the name: a repeated name replaces it. An empty value is kept: it is the empty text, where
    // a missing attribute is no value (the XML export writes NULL so).
    struct Entry {
        std::string_view Name;
        std::string Value;
    };
    std::vector<Entry> entries;
    QHash<QByteArray, size_t> index;
    const auto store = [&] {
        const std::string_view name = text.substr(nameFrom, nameTo - nameFrom);
        const QByteArray folded = FoldedName(name);
        const auto found = index.constFind(folded);
        if (found != index.constEnd()) {
            entries[*found].Value = std::move(value);
        } else {
            index.insert(folded, entries.size());
            entries.push_back({name, std::move(value)});
        }
        value.clear();
    };
    const auto nameComplete = [&] {
        if (!Declaration)
            return;
        const QString n = QString::fromUtf8(text.data() + nameFrom, qsizetype(nameTo - nameFrom));
        if (count == 0) {
            if (n != QLatin1String("version"))
                throw EXMLError(::Text(sVersionExpected).arg(n));
        } else {
            if (seen.contains(n))
                throw EXMLError(::Text(sAttributeDuplicates).arg(n));
            if (n != QLatin1String("standalone") && n != QLatin1String("encoding"))
                throw EXMLError(::Text(sUnexpectedAttribute).arg(n));
        }
        seen.insert(n);
        ++count;
    };

    for (size_t i = From; i < To;) {
        const size_t at = i;
        const char32_t c = DecodeUtf8(text, i);
        switch (state) {
        case State::BeforeName:
            if (IsBlank(c))
                break;
            if (!IsNameStart(c))
                Tag.UnexpectedAt(c, at);
            nameFrom = at;
            nameTo = i;
            state = State::InName;
            break;
        case State::InName:
            if (IsNameChar(c)) {
                nameTo = i;
            } else if (IsBlank(c)) {
                nameComplete();
                state = State::AfterName;
            } else if (c == '=') {
                nameComplete();
                state = State::BeforeValue;
            } else {
                Tag.UnexpectedAt(c, at);
            }
            break;
        case State::AfterName:
            if (IsBlank(c))
                break;
            if (c != '=')
                Tag.UnexpectedAt(c, at);
            state = State::BeforeValue;
            break;
        case State::BeforeValue:
            if (IsBlank(c))
                break;
            if (c != '"' && c != '\'')
                Tag.UnexpectedAt(c, at);
            closing = char(c);
            value.clear();
            state = State::InValue;
            break;
        case State::InValue:
            if (c == char32_t(closing)) {
                store();
                state = State::BeforeName;
            } else if (c == '&') {
                // A reference ends at the first ";" within the value.
                size_t end = i;
                while (end < To && end - i < 32 && text[end] != ';' && text[end] != closing)
                    ++end;
                const char32_t decoded = end < To && text[end] == ';' ? ReferenceValue(text.substr(i, end - i)) : 0;
                if (!decoded)
                    Tag.UnexpectedAt(c, at);
                AppendUtf8(value, decoded);
                i = end + 1;
            } else {
                value.append(text.data() + at, i - at);
            }
            break;
        }
    }
    // An attribute still open when the text ends is dropped.
    size_t size = 0;
    for (const Entry &entry : entries)
        size += entry.Name.size() + entry.Value.size() + 2;
    QByteArray data;
    data.reserve(qsizetype(size));
    for (const Entry &entry : entries) {
        data.append(entry.Name.data(), qsizetype(entry.Name.size())).append('\0');
        data.append(entry.Value.data(), qsizetype(entry.Value.size())).append('\0');
    }
    return data;
}

// Calls Each(name, value) for the attributes of TXMLTag::AttributeData until it answers false.
template <class F>
void ForEachAttribute(const QByteArray &Data, F Each)
{
    const char *p = Data.constData();
    const char *const end = p + Data.size();
    while (p < end) {
        const qsizetype nameSize = qsizetype(qstrnlen(p, size_t(end - p)));
        const char *value = p + nameSize + 1;
        const qsizetype valueSize = qsizetype(qstrnlen(value, size_t(end - value)));
        if (!Each(QUtf8StringView(p, nameSize), QUtf8StringView(value, valueSize)))
            return;
        p = value + valueSize + 1;
    }
}
} // namespace

// ---- tags -----------------------------------------------------------------------------------

TXMLTag::TXMLTag(TXMLTagList *List) : m_list(List) {}

TXMLTag::~TXMLTag() = default;

TXMLTag *TXMLTag::Parent() const
{
    return m_list ? m_list->Owner() : nullptr;
}

TXMLTagList &TXMLTag::Children()
{
    if (!m_children)
        m_children = std::make_unique<TXMLTagList>(this);
    return *m_children;
}

const TXMLTagList &TXMLTag::Children() const
{
    static const TXMLTagList none;
    return m_children ? *m_children : none;
}

void TXMLTag::SetAttributeData(QByteArray Data)
{
    m_attributes = std::move(Data);
}

TStringList TXMLTag::Attributes() const
{
    QStringList lines;
    ForEachAttribute(m_attributes, [&lines](QUtf8StringView Name, QUtf8StringView Value) {
        lines << Name.toString() + QLatin1Char('=') + Value.toString();
        return true;
    });
    return TStringList(lines);
}

int TXMLTag::AttributeCount() const
{
    int count = 0;
    ForEachAttribute(m_attributes, [&count](QUtf8StringView, QUtf8StringView) {
        ++count;
        return true;
    });
    return count;
}

QString TXMLTag::Attribute(const QString &Name) const
{
    QString found;
    FindAttribute(Name, found);
    return found;
}

bool TXMLTag::FindAttribute(const QString &Name, QString &Value) const
{
    bool found = false;
    ForEachAttribute(m_attributes, [&](QUtf8StringView Key, QUtf8StringView Text) {
        if (QAnyStringView::compare(Key, Name, Qt::CaseInsensitive) != 0)
            return true;
        Value = Text.toString();
        found = true;
        return false;
    });
    return found;
}

TXMLTagList::~TXMLTagList()
{
    Clear();
}

TXMLTag *TXMLTagList::Add()
{
    return &m_items.emplace_back(this);
}

void TXMLTagList::Clear()
{
    // Each list is freed once the children lists of its tags have moved to the pending ones: no
    // tag frees a tree.
    std::vector<std::unique_ptr<TXMLTagList>> pending;
    const auto release = [&pending](std::deque<TXMLTag> &Items) {
        for (TXMLTag &tag : Items)
            if (tag.m_children)
                pending.push_back(std::move(tag.m_children));
        Items.clear();
    };
    release(m_items);
    while (!pending.empty()) {
        std::unique_ptr<TXMLTagList> list = std::move(pending.back());
        pending.pop_back();
        release(list->m_items);
    }
}

QString XMLNotPacketMessage(const QString &FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // Only as far as the root's first children: what it holds is named by a few of them.
    QXmlStreamReader xml(&file);
    QString root;
    QStringList children;
    bool text = false;
    int depth = 0, seen = 0;
    while (!xml.atEnd() && children.size() < 3 && seen < 100) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const QString name = xml.name().toString();
            if (++depth == 1) {
                if (name.compare(QLatin1String("DATAPACKET"), Qt::CaseInsensitive) == 0)
                    return QString();
                root = name;
            } else if (depth == 2) {
                ++seen;
                if (!children.contains(name))
                    children << name;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (--depth == 0)
                break;
        } else if (token == QXmlStreamReader::Characters && depth == 1 && !xml.isWhitespace()) {
            text = true;
        }
    }
    // A file that is no XML before its root is named is left to the packet's own messages.
    if (root.isEmpty())
        return QString();
    QStringList held;
    for (const QString &child : children)
        held << QLatin1Char('<') + child + QLatin1Char('>');
    QString holds;
    if (!held.isEmpty()) {
        const QString last = held.takeLast();
        holds = (held.isEmpty() ? last : held.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last) +
                QStringLiteral(" elements");
    }
    if (text)
        holds += holds.isEmpty() ? QStringLiteral("text") : QStringLiteral(" and text");
    if (holds.isEmpty())
        holds = QStringLiteral("nothing");
    return Text(sNotAPacket).arg(QFileInfo(FileName).fileName(), root, holds);
}

void LoadXMLPacket(TXMLFile &Xml, bool StopAfterFields)
{
    try {
        Xml.Load(StopAfterFields);
    } catch (const EXMLError &) {
        const QString notPacket = XMLNotPacketMessage(Xml.FileName());
        if (!notPacket.isEmpty())
            throw EXMLError(notPacket);
        throw;
    }
}

bool XMLFieldName(const TXMLTag &Field, QString &Name)
{
    const TStringList attributes = Field.Attributes();
    for (const char *attribute : {"attrname", "FieldName"}) {
        // An empty name names no column.
        const int i = attributes.IndexOfName(QString::fromLatin1(attribute));
        if (i >= 0 && !attributes.ValueFromIndex(i).isEmpty()) {
            Name = attributes.ValueFromIndex(i);
            return true;
        }
    }
    return false;
}

// ---- the characters of the file -------------------------------------------------------------

// Reads the file in blocks. Up to the end of the declaration the bytes are taken one at a time
// as UTF-8; after it, by the encoding the declaration names.
class TXMLFile::Reader
{
public:
    explicit Reader(const QString &FileName) : m_file(FileName)
    {
        if (!m_file.open(QIODevice::ReadOnly))
            throw EXMLError(Text(sCannotOpen).arg(FileName, m_file.errorString()));
    }

    // The next character, which will stand at Where; false at the end of the text.
    bool Next(char32_t &C, Location Where)
    {
        return m_header ? NextHeader(C, Where) : NextText(C, Where);
    }

    // From here on the bytes are text in that encoding.
    void SetEncoding(const QString &Name)
    {
        QStringDecoder decoder(Name.toUtf8().constData(), QStringConverter::Flag::ConvertInitialBom);
        if (!decoder.isValid())
            throw EXMLError(Text(sUnknownEncoding).arg(Name));
        m_decoder = std::move(decoder);
        m_encoding = Name;
        m_header = false;
    }

private:
    bool ReadBlock()
    {
        m_bytes = m_file.read(kBlockSize);
        m_bytePos = 0;
        if (m_file.error() != QFileDevice::NoError)
            throw EXMLError(Text(sCannotRead).arg(m_file.fileName(), m_file.errorString()));
        return !m_bytes.isEmpty();
    }

    bool TakeChar(char32_t &C)
    {
        if (m_textPos >= m_text.size())
            return false;
        const QChar high = m_text.at(m_textPos++);
        if (high.isHighSurrogate() && m_textPos < m_text.size() && m_text.at(m_textPos).isLowSurrogate())
            C = QChar::surrogateToUcs4(high, m_text.at(m_textPos++));
        else
            C = high.unicode();
        return true;
    }

    bool NextHeader(char32_t &C, Location Where)
    {
        // A leading byte-order mark is skipped by the decoder.
        while (!TakeChar(C)) {
            if (m_bytePos >= m_bytes.size() && !ReadBlock())
                return false;
            m_text = m_headerDecoder(QByteArrayView(m_bytes.constData() + m_bytePos, 1));
            m_textPos = 0;
            ++m_bytePos;
            if (m_headerDecoder.hasError())
                throw EXMLError(Text(sInvalidCharacter).arg(QStringLiteral("UTF-8")).arg(Where.Line).arg(Where.Column));
        }
        return true;
    }

    bool NextText(char32_t &C, Location Where)
    {
        while (!TakeChar(C)) {
            if (m_failed)
                throw EXMLError(Text(sInvalidCharacter).arg(m_encoding).arg(Where.Line).arg(Where.Column));
            QByteArrayView bytes;
            if (m_bytePos < m_bytes.size())
                bytes = QByteArrayView(m_bytes.constData() + m_bytePos, m_bytes.size() - m_bytePos);
            else if (ReadBlock())
                bytes = QByteArrayView(m_bytes);
            else if (!m_carry.isEmpty()) {
                // The text ends inside a character.
                m_carry.clear();
                m_failed = true;
                continue;
            } else
                return false;
            m_bytePos = m_bytes.size();
            QString decoded = m_decoder(bytes);
            if (m_decoder.hasError()) {
                // The characters before the fault still count; the fault is reported when reached.
                const qsizetype bad = decoded.indexOf(QChar(QChar::ReplacementCharacter));
                decoded.truncate(bad < 0 ? decoded.size() : bad);
                m_failed = true;
            }
            m_text = m_carry + decoded;
            m_carry.clear();
            m_textPos = 0;
            // A character in two halves waits for its second half.
            if (!m_failed && !m_text.isEmpty() && m_text.back().isHighSurrogate()) {
                m_carry = m_text.back();
                m_text.chop(1);
            }
        }
        return true;
    }

    QFile m_file;
    QByteArray m_bytes;
    qsizetype m_bytePos = 0;
    bool m_header = true;
    QStringDecoder m_headerDecoder{QStringDecoder::Utf8};
    QStringDecoder m_decoder;
    QString m_encoding;
    QString m_text;
    qsizetype m_textPos = 0;
    QString m_carry;
    bool m_failed = false;
};

// ---- the scanner ----------------------------------------------------------------------------

struct TXMLFile::TagResult {
    std::unique_ptr<TXMLTag> Element;
    bool Stop = false;
};

TXMLFile::TXMLFile() = default;

TXMLFile::~TXMLFile() = default;

void TXMLFile::Open()
{
    if (m_fileName.isEmpty())
        throw EXMLError(Text(sFileNameNotDefined));
    const QFileInfo info(m_fileName);
    if (!info.exists() || info.isDir())
        throw EXMLError(Text(sFileNotFound).arg(m_fileName));
    m_reader.reset();
    m_reader = std::make_unique<Reader>(m_fileName);
    m_position = 0;
    m_next = Location();
    m_afterCR = false;
    m_eof = false;
    m_open = nullptr;
    m_depth = 0;
}

void TXMLFile::Close()
{
    m_reader.reset();
    m_eof = true;
}

void TXMLFile::Load(bool StopAfterFields)
{
    Clear();
    Open();
    try {
        const bool stopped = Scan(StopAfterFields ? Mode::TreeUntilFields : Mode::Tree) != nullptr;
        if (!stopped && m_open)
            throw EXMLError(Text(sEndTagNotFound).arg(m_open->Name));
    } catch (...) {
        Close();
        throw;
    }
    m_loaded = true;
    Close();
}

std::unique_ptr<TXMLTag> TXMLFile::NextElement()
{
    return Scan(Mode::Detached);
}

void TXMLFile::Clear()
{
    m_root.Attributes().Clear();
    m_root.Children().Clear();
    m_tags.Clear();
    m_names.clear();
    m_open = nullptr;
    m_depth = 0;
    m_loaded = false;
}

QString TXMLFile::SharedName(const char *Bytes, qsizetype Size)
{
    const auto found = m_names.constFind(QByteArray::fromRawData(Bytes, Size));
    if (found != m_names.constEnd())
        return *found;
    // Names are few; a file of ever new names still keeps each one once.
    const QString name = QString::fromUtf8(Bytes, Size);
    m_names.insert(QByteArray(Bytes, Size), name);
    return name;
}

// Detached: the next start tag as a detached element, or nullptr for an end tag or the end of
// the text. Tree modes: nullptr at the end of the text, the FIELDS element where the scan stopped
// after it.
std::unique_ptr<TXMLTag> TXMLFile::Scan(Mode ScanMode)
{
    if (!m_reader || m_eof)
        return nullptr;
    enum class State { Prolog, Declaration, Content, Tag };
    State state = m_position == 0 ? State::Prolog : State::Content;
    std::string text;
    Location tagStart;
    char32_t quote = 0;
    char32_t c;
    // A tag's text grows to at most MaxTagBytes (plus one character).
    const auto append = [&] {
        if (qint64(text.size()) >= MaxTagBytes)
            throw EXMLError(Text(sTagTooLong).arg(tagStart.Line).arg(tagStart.Column));
        AppendUtf8(text, c);
    };
    while (m_reader->Next(c, m_next)) {
        const Location at = m_next;
        ++m_position;
        Advance(m_next, m_afterCR, c);
        switch (state) {
        case State::Prolog:
            if (IsBlank(c))
                break;
            if (c != '<')
                Unexpected(c, at);
            text.clear();
            tagStart = at;
            state = State::Declaration;
            break;
        case State::Declaration:
            if (c == '>') {
                ProcessDeclaration(text, {tagStart.Line, tagStart.Column + 1});
                state = State::Content;
            } else {
                append();
            }
            break;
        case State::Content:
            if (IsBlank(c))
                break;
            if (c != '<')
                Unexpected(c, at);
            text.clear();
            tagStart = at;
            quote = 0;
            state = State::Tag;
            break;
        case State::Tag:
            // A ">" inside a quoted value does not end the tag.
            if (quote) {
                if (c == quote)
                    quote = 0;
                append();
            } else if (c == '"' || c == '\'') {
                quote = c;
                append();
            } else if (c == '>') {
                TagResult result = ProcessTag(text, {tagStart.Line, tagStart.Column + 1}, ScanMode);
                if (ScanMode == Mode::Detached || result.Stop)
                    return std::move(result.Element);
                state = State::Content;
                // A long tag's room is not kept for the short ones after it.
                if (text.capacity() > size_t(kBlockSize))
                    std::string().swap(text);
            } else {
                append();
            }
            break;
        }
    }
    m_eof = true;
    if (state == State::Declaration || state == State::Tag)
        throw EXMLError(Text(sUnexpectedEnd).arg(tagStart.Line).arg(tagStart.Column));
    return nullptr;
}

void TXMLFile::ProcessDeclaration(const std::string &Text, Location Start)
{
    if (Text.size() < 5 || Text.compare(0, 4, "?xml") != 0 || Text.back() != '?')
        throw EXMLError(::Text(sHeaderFailed));
    m_root.SetAttributeData(ParseAttributes(TagText{Text, Start}, 4, Text.size() - 1, true));
    const QString encoding = m_root.Attribute(QStringLiteral("encoding"));
    m_reader->SetEncoding(encoding.isEmpty() ? QStringLiteral("UTF-8") : encoding);
}

TXMLFile::TagResult TXMLFile::ProcessTag(const std::string &Text, Location Start, Mode ScanMode)
{
    const TagText tag{Text, Start};
    TagResult result;
    if (Text.empty())
        tag.UnexpectedAt('>', 0);
    size_t end = 0;
    const char32_t first = DecodeUtf8(Text, end);
    if (first != '/' && !IsNameStart(first))
        tag.UnexpectedAt(first, 0);
    // The name ends at a blank, or at a "/" that ends the text (an empty element).
    while (end < Text.size()) {
        size_t next = end;
        const char32_t c = DecodeUtf8(Text, next);
        if (IsBlank(c) || (c == '/' && next == Text.size() && first != '/'))
            break;
        if (!IsNameChar(c))
            tag.UnexpectedAt(c, end);
        end = next;
    }

    if (first == '/') {
        if (ScanMode == Mode::Detached)
            return result;
        const QUtf8StringView name(Text.data() + 1, qsizetype(end - 1));
        if (!m_open || QAnyStringView::compare(name, m_open->Name) != 0)
            throw EXMLError(::Text(sTagNotFound).arg(QString::fromUtf8(Text.data(), qsizetype(end))));
        m_open = m_open->Parent();
        --m_depth;
        if (ScanMode == Mode::TreeUntilFields && QAnyStringView::compare(name, QLatin1String("FIELDS"), Qt::CaseInsensitive) == 0) {
            // The scan stops here; the result only says so.
            result.Element = std::make_unique<TXMLTag>();
            result.Stop = true;
        }
        return result;
    }

    const bool empty = Text.back() == '/';
    TXMLTag *element;
    if (ScanMode == Mode::Detached) {
        result.Element = std::make_unique<TXMLTag>();
        element = result.Element.get();
    } else {
        if (m_depth >= MaxDepth)
            throw EXMLError(::Text(sNestedTooDeep).arg(Start.Line).arg(Start.Column - 1));
        element = (m_open ? m_open->Children() : m_tags).Add();
        if (!empty) {
            m_open = element;
            ++m_depth;
        }
    }
    element->Name = SharedName(Text.data(), qsizetype(end));
    element->SetAttributeData(ParseAttributes(tag, end, Text.size() - (empty ? 1 : 0), false));
    return result;
}

// ---- the packet's parts ---------------------------------------------------------------------

namespace {
// The children of the last element reached along Path, whose first name is a top-level
// element's (names without regard to case); nullptr when none is reached.
TXMLTagList *LastAlong(const TXMLTagList &Top, std::initializer_list<const char *> Path)
{
    std::vector<TXMLTag *> level;
    std::vector<const TXMLTagList *> lists{&Top};
    for (const char *name : Path) {
        level.clear();
        for (const TXMLTagList *list : lists)
            for (int i = 0; i < list->Count(); ++i)
                if (list->Items(i)->Name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                    level.push_back(list->Items(i));
        lists.clear();
        for (TXMLTag *tag : level)
            lists.push_back(&tag->Children());
    }
    return level.empty() ? nullptr : &level.back()->Children();
}
} // namespace

TXMLTagList *TXMLFile::FieldList() const
{
    return LastAlong(m_tags, {"DATAPACKET", "METADATA", "FIELDS"});
}

int TXMLFile::FieldCount() const
{
    const TXMLTagList *list = m_loaded ? FieldList() : nullptr;
    return list ? list->Count() : 0;
}

TXMLTagList *TXMLFile::RowList() const
{
    return LastAlong(m_tags, {"DATAPACKET", "ROWDATA"});
}

int TXMLFile::RowCount() const
{
    const TXMLTagList *list = m_loaded ? RowList() : nullptr;
    return list ? list->Count() : 0;
}
