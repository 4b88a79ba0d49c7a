// The XML parser of the data-packet reader: a scanner over the file's characters, and the rules
// of the declaration, the tags and the attributes.
#include "import/Zorbin2XML.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringDecoder>

namespace {
const char *const sFileNameNotDefined = "File name is not defined";
const char *const sFileNotFound = "File %1 not found";
const char *const sCannotOpen = "File %1 cannot be opened: %2";
const char *const sCannotRead = "File %1 cannot be read: %2";
const char *const sUnexpectedSymbol = "Unexpected symbol %1 at position %2";
const char *const sHeaderFailed = "XML header failed";
const char *const sVersionExpected = "Version attribute expected but %1 found";
// Spelled as users of earlier versions know it.
const char *const sUnexpectedAttribute = "Unexpected attriute name %1";
const char *const sAttributeDuplicates = "Attribute %1 duplicates";
const char *const sTagNotFound = "%1 - corresponding tag not found";
const char *const sEndTagNotFound = "%1 - end tag not found";
const char *const sUnexpectedEnd = "Unexpected end of file: the tag at position %1 is not closed";
const char *const sNestedTooDeep = "Elements nested too deep at position %1";
const char *const sUnknownEncoding = "Encoding %1 is not supported";
const char *const sInvalidCharacter = "Invalid %1 character at position %2";

constexpr qint64 kBlockSize = 64 * 1024;

QString Text(const char *Message)
{
    return QString::fromUtf8(Message);
}

QString CharText(char32_t C)
{
    return QString::fromUcs4(&C, 1);
}

QString ToString(const std::u32string &Text, size_t From = 0, size_t Count = std::u32string::npos)
{
    const std::u32string part = Text.substr(From, Count);
    return QString::fromUcs4(part.data(), qsizetype(part.size()));
}

[[noreturn]] void Unexpected(char32_t C, qint64 Position)
{
    throw EXMLError(Text(sUnexpectedSymbol).arg(CharText(C)).arg(Position));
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
char32_t ReferenceValue(const std::u32string &Ref)
{
    static const QHash<QString, char32_t> named = {
        {QStringLiteral("amp"), '&'}, {QStringLiteral("lt"), '<'}, {QStringLiteral("gt"), '>'},
        {QStringLiteral("quot"), '"'}, {QStringLiteral("apos"), '\''}};
    if (Ref.size() < 2 || Ref[0] != '#')
        return named.value(ToString(Ref), 0);
    const bool hex = Ref[1] == 'x';
    const size_t from = hex ? 2 : 1;
    if (from >= Ref.size())
        return 0;
    char32_t value = 0;
    for (size_t i = from; i < Ref.size(); ++i) {
        const char32_t c = Ref[i];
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

// The attribute text of a tag or of the declaration into List: one line name=value per attribute.
// Positions in messages count within Text.
void ParseAttributes(const std::u32string &Text, TStringList &List, bool Declaration)
{
    enum class State { BeforeName, InName, AfterName, BeforeValue, InValue };
    State state = State::BeforeName;
    std::u32string name;
    QString value;
    char32_t closing = 0;
    int count = 0;
    QSet<QString> seen;

    // The attributes in order, found by name without regard to case. Storing sets the value of
    // the name: a repeated name replaces it, an empty value removes it.
    struct Entry {
        QString Name;
        QString Value;
        bool Live;
    };
    std::vector<Entry> entries;
    QHash<QString, size_t> index;
    const auto store = [&] {
        const QString key = ToString(name);
        const QString folded = key.toCaseFolded();
        const auto found = index.constFind(folded);
        if (found != index.constEnd()) {
            Entry &entry = entries[*found];
            if (value.isEmpty()) {
                entry.Live = false;
                index.erase(found);
            } else {
                entry.Value = value;
            }
        } else if (!value.isEmpty()) {
            index.insert(folded, entries.size());
            entries.push_back({key, value, true});
        }
    };
    const auto nameComplete = [&] {
        if (!Declaration)
            return;
        const QString n = ToString(name);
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

    for (size_t i = 0; i < Text.size(); ++i) {
        const char32_t c = Text[i];
        const qint64 position = qint64(i) + 1;
        switch (state) {
        case State::BeforeName:
            if (IsBlank(c))
                break;
            if (!IsNameStart(c))
                Unexpected(c, position);
            name.assign(1, c);
            state = State::InName;
            break;
        case State::InName:
            if (IsNameChar(c)) {
                name.push_back(c);
            } else if (IsBlank(c)) {
                nameComplete();
                state = State::AfterName;
            } else if (c == '=') {
                nameComplete();
                state = State::BeforeValue;
            } else {
                Unexpected(c, position);
            }
            break;
        case State::AfterName:
            if (IsBlank(c))
                break;
            if (c != '=')
                Unexpected(c, position);
            state = State::BeforeValue;
            break;
        case State::BeforeValue:
            if (IsBlank(c))
                break;
            if (c != '"' && c != '\'')
                Unexpected(c, position);
            closing = c;
            value.clear();
            state = State::InValue;
            break;
        case State::InValue:
            if (c == closing) {
                store();
                state = State::BeforeName;
            } else if (c == '&') {
                // A reference ends at the first ";" within the value.
                size_t end = i + 1;
                while (end < Text.size() && end - i <= 32 && Text[end] != ';' && Text[end] != closing)
                    ++end;
                const char32_t decoded =
                    end < Text.size() && Text[end] == ';' ? ReferenceValue(Text.substr(i + 1, end - i - 1)) : 0;
                if (!decoded)
                    Unexpected(c, position);
                value += CharText(decoded);
                i = end;
            } else {
                value += CharText(c);
            }
            break;
        }
    }
    // An attribute still open when the text ends is dropped.
    for (const Entry &entry : entries)
        if (entry.Live)
            List.Add(entry.Name + QLatin1Char('=') + entry.Value);
}
} // namespace

// ---- tags -----------------------------------------------------------------------------------

TXMLTag::TXMLTag(TXMLTagList *List) : m_children(std::make_unique<TXMLTagList>(this)), m_list(List) {}

TXMLTag::~TXMLTag() = default;

TXMLTag *TXMLTag::Parent() const
{
    return m_list ? m_list->Owner() : nullptr;
}

TXMLTagList::~TXMLTagList()
{
    Clear();
}

TXMLTag *TXMLTagList::Add()
{
    m_items.push_back(std::make_unique<TXMLTag>(this));
    return m_items.back().get();
}

void TXMLTagList::Clear()
{
    // Each tag is freed once its children have moved to the pending list: no tag frees a tree.
    std::vector<std::unique_ptr<TXMLTag>> pending;
    pending.swap(m_items);
    while (!pending.empty()) {
        std::unique_ptr<TXMLTag> tag = std::move(pending.back());
        pending.pop_back();
        auto &children = tag->m_children->m_items;
        for (auto &child : children)
            pending.push_back(std::move(child));
        children.clear();
    }
}

bool XMLFieldName(const TXMLTag &Field, QString &Name)
{
    for (const char *attribute : {"attrname", "FieldName"}) {
        const int i = Field.Attributes().IndexOfName(QString::fromLatin1(attribute));
        if (i >= 0) {
            Name = Field.Attributes().ValueFromIndex(i);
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

    // The next character, whose position will be Position; false at the end of the text.
    bool Next(char32_t &C, qint64 Position)
    {
        return m_header ? NextHeader(C, Position) : NextText(C, Position);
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

    bool NextHeader(char32_t &C, qint64 Position)
    {
        // A leading byte-order mark is skipped by the decoder.
        while (!TakeChar(C)) {
            if (m_bytePos >= m_bytes.size() && !ReadBlock())
                return false;
            m_text = m_headerDecoder(QByteArrayView(m_bytes.constData() + m_bytePos, 1));
            m_textPos = 0;
            ++m_bytePos;
            if (m_headerDecoder.hasError())
                throw EXMLError(Text(sInvalidCharacter).arg(QStringLiteral("UTF-8")).arg(Position));
        }
        return true;
    }

    bool NextText(char32_t &C, qint64 Position)
    {
        while (!TakeChar(C)) {
            if (m_failed)
                throw EXMLError(Text(sInvalidCharacter).arg(m_encoding).arg(Position));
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
    m_open = nullptr;
    m_depth = 0;
    m_loaded = false;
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
    std::u32string text;
    qint64 tagStart = 0;
    char32_t quote = 0;
    char32_t c;
    while (m_reader->Next(c, m_position + 1)) {
        ++m_position;
        switch (state) {
        case State::Prolog:
            if (IsBlank(c))
                break;
            if (c != '<')
                Unexpected(c, m_position);
            text.clear();
            tagStart = m_position;
            state = State::Declaration;
            break;
        case State::Declaration:
            if (c == '>') {
                ProcessDeclaration(text);
                state = State::Content;
            } else {
                text.push_back(c);
            }
            break;
        case State::Content:
            if (IsBlank(c))
                break;
            if (c != '<')
                Unexpected(c, m_position);
            text.clear();
            tagStart = m_position;
            quote = 0;
            state = State::Tag;
            break;
        case State::Tag:
            // A ">" inside a quoted value does not end the tag.
            if (quote) {
                if (c == quote)
                    quote = 0;
                text.push_back(c);
            } else if (c == '"' || c == '\'') {
                quote = c;
                text.push_back(c);
            } else if (c == '>') {
                TagResult result = ProcessTag(text, tagStart, ScanMode);
                if (ScanMode == Mode::Detached || result.Stop)
                    return std::move(result.Element);
                state = State::Content;
            } else {
                text.push_back(c);
            }
            break;
        }
    }
    m_eof = true;
    if (state == State::Declaration || state == State::Tag)
        throw EXMLError(Text(sUnexpectedEnd).arg(tagStart));
    return nullptr;
}

void TXMLFile::ProcessDeclaration(const std::u32string &Text)
{
    static const std::u32string start = U"?xml";
    if (Text.size() < 5 || Text.compare(0, 4, start) != 0 || Text.back() != '?')
        throw EXMLError(::Text(sHeaderFailed));
    ParseAttributes(Text.substr(4, Text.size() - 5), m_root.Attributes(), true);
    const QString encoding = m_root.Attribute(QStringLiteral("encoding"));
    m_reader->SetEncoding(encoding.isEmpty() ? QStringLiteral("UTF-8") : encoding);
}

TXMLFile::TagResult TXMLFile::ProcessTag(const std::u32string &Text, qint64 TagStart, Mode ScanMode)
{
    TagResult result;
    if (Text.empty())
        Unexpected('>', 1);
    const char32_t first = Text[0];
    if (first != '/' && !IsNameStart(first))
        Unexpected(first, 1);
    // The name ends at a blank, or at a "/" that ends the text (an empty element).
    size_t end = 1;
    while (end < Text.size()) {
        const char32_t c = Text[end];
        if (IsBlank(c) || (c == '/' && end + 1 == Text.size() && first != '/'))
            break;
        if (!IsNameChar(c))
            Unexpected(c, qint64(end) + 1);
        ++end;
    }
    const QString name = ToString(Text, 0, end);

    if (first == '/') {
        if (ScanMode == Mode::Detached)
            return result;
        if (!m_open || m_open->Name != name.mid(1))
            throw EXMLError(::Text(sTagNotFound).arg(name));
        m_open = m_open->Parent();
        --m_depth;
        if (ScanMode == Mode::TreeUntilFields && name.toUpper() == QLatin1String("/FIELDS")) {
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
            throw EXMLError(::Text(sNestedTooDeep).arg(TagStart));
        element = (m_open ? m_open->Children() : m_tags).Add();
        if (!empty) {
            m_open = element;
            ++m_depth;
        }
    }
    element->Name = name;
    ParseAttributes(Text.substr(end, Text.size() - end - (empty ? 1 : 0)), element->Attributes(), false);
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
