/*
 * Writes the rows of an export as one XML packet and converts all its text to the chosen character
 * encoding. BeginExport settles the element names and writes the declaration; the column
 * descriptions, the opened row block, one element per record and the end tags must follow in that
 * order. Each piece of text passes through Convert, which shares one iconv descriptor with
 * CanEncode, so both return it to its initial state. Three flags record which parts of the packet
 * are written, and EndExport uses them to complete an aborted run.
 */
#include "export/ZorbexXML.h"

#include "export/ZorbexCommon.h"
#include "export/ZorbexSources.h"

#include <cerrno>

// ---- options --------------------------------------------------------------------------------

void TXMLOptions::Assign(const TPersistent *Source)
{
    // The cast also gives null for a null Source, so that case goes to the base class as a foreign
    // type does.
    const auto *other = dynamic_cast<const TXMLOptions *>(Source);
    if (!other) {
        TPersistent::Assign(Source);
        return;
    }
    Version = other->Version;
    Encoding = other->Encoding;
    StandAlone = other->StandAlone;
}

// ---- writer ---------------------------------------------------------------------------------

namespace {

// Gives an empty string for an owner that is not a TZorbexXML as well as for a blank Encoding;
// either way the writer opens no converter and writes UTF-8.
QString EncodingOf(const TZorbex *Owner)
{
    const auto *xml = dynamic_cast<const TZorbexXML *>(Owner);
    return xml ? xml->Options()->Encoding.trimmed() : QString();
}

iconv_t OpenConverter(const QString &Encoding)
{
    // iconv_open reports failure as iconv_t(-1), not as null. The caller owns the descriptor
    // returned and must close it.
    const iconv_t cd = iconv_open(Encoding.toLatin1().constData(), "UTF-8");
    if (cd == iconv_t(-1))
        throw Exception(QStringLiteral("The character encoding \"%1\" is not known").arg(Encoding));
    return cd;
}

// The length of the UTF-8 sequence that starts with Lead.
int Utf8Length(uchar Lead)
{
    return Lead < 0xC0 ? 1 : Lead < 0xE0 ? 2 : Lead < 0xF0 ? 3 : 4;
}

} // namespace

TZorbexXMLWriter::TZorbexXMLWriter(TZorbex *Owner, QIODevice *Stream) : TZorbexWriter(Owner, Stream)
{
    // If OpenConverter raises here, m_cd still holds its initial -1, so no descriptor is left open
    // although the destructor does not run.
    const QString encoding = EncodingOf(Owner);
    if (!encoding.isEmpty())
        m_cd = OpenConverter(encoding);
}

TZorbexXMLWriter::~TZorbexXMLWriter()
{
    if (m_cd != iconv_t(-1))
        iconv_close(m_cd);
}

void TZorbexXMLWriter::CheckEncoding(const QString &Encoding)
{
    if (!Encoding.trimmed().isEmpty())
        iconv_close(OpenConverter(Encoding.trimmed()));
}

// Each pass of the loop fills the local buffer once; E2BIG only means that it is full, and the
// next pass goes on from where ip stands. On another error ip stands at the character that failed.
// With an encoding of plain ASCII, "é" is the bytes C3 A9: Utf8Length gives 2, the code is 233,
// and "&#233;" goes out through a nested call before both bytes are skipped.
QByteArray TZorbexXMLWriter::Convert(const QString &S)
{
    if (m_cd == iconv_t(-1))
        return S.toUtf8();
    const QByteArray in = S.toUtf8();
    QByteArray out;
    out.reserve(in.size());
    char *ip = const_cast<char *>(in.constData());
    size_t il = size_t(in.size());
    char buffer[4096];
    while (il > 0) {
        char *op = buffer;
        size_t ol = sizeof buffer;
        const size_t r = iconv(m_cd, &ip, &il, &op, &ol);
        // Kept at once, because the append below may allocate memory and change errno.
        const int error = errno;
        out.append(buffer, op - buffer);
        if (r != size_t(-1) || error == E2BIG)
            continue;
        // A character the encoding lacks: a reference in its place, which every XML reader
        // turns back into the character.
        const size_t n = std::min(size_t(Utf8Length(uchar(*ip))), il);
        const QList<uint> code = QString::fromUtf8(ip, qsizetype(n)).toUcs4();
        out += Convert(QStringLiteral("&#%1;").arg(code.isEmpty() ? 0xFFFD : code.first()));
        ip += n;
        il -= n;
    }
    // Back to the initial shift state, for the encodings that have one.
    char *op = buffer;
    size_t ol = sizeof buffer;
    iconv(m_cd, nullptr, nullptr, &op, &ol);
    out.append(buffer, op - buffer);
    return out;
}

bool TZorbexXMLWriter::CanEncode(char32_t Char)
{
    if (m_cd == iconv_t(-1))
        return true;
    const QByteArray in = QString::fromUcs4(&Char, 1).toUtf8();
    char *ip = const_cast<char *>(in.constData());
    size_t il = size_t(in.size());
    char buffer[64];
    char *op = buffer;
    size_t ol = sizeof buffer;
    const bool good = iconv(m_cd, &ip, &il, &op, &ol) != size_t(-1);
    // The converted bytes are thrown away, but the probe may have moved the shift state; without
    // this reset the next Convert would start in the wrong one.
    op = buffer;
    ol = sizeof buffer;
    iconv(m_cd, nullptr, nullptr, &op, &ol);
    return good;
}

void TZorbexXMLWriter::WriteText(const QString &S)
{
    WriteBytes(Convert(S));
}

void TZorbexXMLWriter::WriteTextLn(const QString &S)
{
    // The line break is joined on before the conversion, so it is in the packet's encoding too; in
    // UTF-16, for instance, CR and LF take two bytes each.
    WriteBytes(Convert(S + QStringLiteral("\r\n")));
}

void TZorbexXMLWriter::WriteEndTag(const QString &Name)
{
    WriteText(QStringLiteral("</") + Name + QLatin1Char('>'));
}

void TZorbexXMLWriter::WriteEndTagLn(const QString &Name)
{
    WriteTextLn(QStringLiteral("</") + Name + QLatin1Char('>'));
}

namespace {
QString EmptyElement(const QString &Name, const QString &Attributes)
{
    // The blank stays even when Attributes is empty, which XML allows. Attributes are inserted as
    // they are, so the caller must have escaped their values.
    return QLatin1Char('<') + Name + QLatin1Char(' ') + Attributes + QStringLiteral("/>");
}

QString StartTag(const QString &Name, const QString &Attributes)
{
    return Attributes.isEmpty() ? QLatin1Char('<') + Name + QLatin1Char('>')
                                : QLatin1Char('<') + Name + QLatin1Char(' ') + Attributes + QLatin1Char('>');
}
} // namespace

void TZorbexXMLWriter::WriteEmptyElement(const QString &Name, const QString &Attributes)
{
    WriteText(EmptyElement(Name, Attributes));
}

void TZorbexXMLWriter::WriteEmptyElementLn(const QString &Name, const QString &Attributes)
{
    WriteTextLn(EmptyElement(Name, Attributes));
}

void TZorbexXMLWriter::WriteStartTag(const QString &Name, const QString &Attributes)
{
    WriteText(StartTag(Name, Attributes));
}

void TZorbexXMLWriter::WriteStartTagLn(const QString &Name, const QString &Attributes)
{
    WriteTextLn(StartTag(Name, Attributes));
}

// ---- component ------------------------------------------------------------------------------

namespace {
// The type word of a binary column, as data packets of other software write it too.
const QString kBytesType = QStringLiteral("bin.hex");
} // namespace

TZorbexXML::TZorbexXML(QObject *Owner) : TZorbexText(Owner), m_options(std::make_unique<TXMLOptions>())
{
    // Data exchange: exact values unless the user sets formats.
    Formats()->MakeExact();
}

TZorbexXML::~TZorbexXML() = default;

void TZorbexXML::SetOptions(TXMLOptions *Value)
{
    // Null is ignored. The values are copied, so the caller keeps its own object.
    if (Value)
        m_options->Assign(Value);
}

TZorbexXMLWriter &TZorbexXML::XMLWriter() const
{
    // The unchecked cast relies on GetWriterClass naming TZorbexXMLWriter; a subclass that names
    // another writer must derive it from this one.
    return static_cast<TZorbexXMLWriter &>(*Writer());
}

// The result has one name for each entry of Names, in the same order, so a column's index finds
// its name. "Order No", "Order No" and "1st" become "Order_No", "Order_No_2" and "_1st"; an empty
// name becomes "_".
QStringList TZorbexXML::XmlNames(const QStringList &Names, const std::function<bool(char32_t)> &CanEncode)
{
    QStringList result;
    QSet<QString> used;
    for (const QString &raw : Names) {
        QString name;
        // Going by whole code points makes a character beyond the basic plane one "_", not one for
        // each surrogate.
        for (const char32_t c : raw.trimmed().toUcs4()) {
            // ASCII letters, digits, "_", "-" and "."; beyond ASCII the letters of the basic plane,
            // which every reader takes in a name.
            const bool ascii = c < 0x80 && (QChar::isLetterOrNumber(c) || c == '_' || c == '-' || c == '.');
            const bool letter = c >= 0x80 && c <= 0xFFFF && QChar::isLetter(c);
            // A character reference is not allowed inside an XML name, so a character that Convert
            // would have to write as one is replaced here.
            if ((ascii || letter) && (!CanEncode || CanEncode(c)))
                name += QString::fromUcs4(&c, 1);
            else
                name += QLatin1Char('_');
        }
        if (name.isEmpty() || !(name.at(0).isLetter() || name.at(0) == QLatin1Char('_')))
            name.prepend(QLatin1Char('_'));
        // The names become attributes of one element, where XML forbids duplicates. The suffixed
        // name is tested too, since a column may already be called that.
        if (used.contains(name)) {
            int n = 2;
            while (used.contains(name + QStringLiteral("_%1").arg(n)))
                ++n;
            name += QStringLiteral("_%1").arg(n);
        }
        used.insert(name);
        result << name;
    }
    return result;
}

void TZorbexXML::Execute()
{
    TZorbexXMLWriter::CheckEncoding(m_options->Encoding);
    TZorbexText::Execute();
}

void TZorbexXML::BeginExport()
{
    TZorbexText::BeginExport();
    // Cleared for each run, or a second run of the same component would take the packet for closed
    // in EndExport.
    m_metadata = m_rowData = m_closed = false;
    QStringList names;
    for (int i = 0; i < Columns().Count(); ++i)
        names << Columns().Items(i)->Name;
    TZorbexXMLWriter &w = XMLWriter();
    // Needs the run's writer, whose converter decides which characters a name may keep.
    m_names = XmlNames(names, [&w](char32_t c) { return w.CanEncode(c); });
    // Binary columns are declared as such, so that a reader takes their values back as bytes.
    m_bytes.assign(size_t(Columns().Count()), false);
    for (int i = 0; i < Columns().Count(); ++i)
        m_bytes[size_t(i)] = IsBytesField(SourceField(Columns().Source(), *Columns().Items(i)));
    const QString encoding = m_options->Encoding.trimmed();
    // Without an encoding the attribute is left out, and XML readers then assume UTF-8, which is
    // what Convert produces.
    const QString e = encoding.isEmpty() ? QString() : QStringLiteral("encoding=\"%1\" ").arg(encoding);
    w.WriteTextLn(QStringLiteral("<?xml version=\"%1\" %2standalone=\"%3\"?>")
                      .arg(m_options->Version, e, m_options->StandAlone ? QStringLiteral("yes") : QStringLiteral("no")));
    w.WriteTextLn(QStringLiteral("<DATAPACKET Version=\"2.0\">"));
}

void TZorbexXML::GetColCaption(int Index, QString &Text)
{
    QString name;
    ConvertText(m_names.value(Index), name);
    // Before BeginExport has filled m_bytes the index is out of range, and the column's ordinary
    // type word is used.
    const bool bytes = size_t(Index) < m_bytes.size() && m_bytes[size_t(Index)];
    Text = QStringLiteral("FieldName=\"%1\" DisplayLabel=\"%1\" FieldType=\"%2\" FieldClass=\"TField\"")
               .arg(name, bytes ? kBytesType : ColTypeName(Columns().Items(Index)->ColType));
}

void TZorbexXML::WriteCaptionRow()
{
    TZorbexXMLWriter &w = XMLWriter();
    w.WriteStartTagLn(QStringLiteral("METADATA"), QString());
    w.WriteStartTagLn(QStringLiteral("FIELDS"), QString());
    for (int i = 0; i < Columns().Count(); ++i) {
        QString attributes;
        GetColCaption(i, attributes);
        w.WriteEmptyElementLn(QStringLiteral("FIELD"), attributes);
    }
    w.WriteEndTagLn(QStringLiteral("FIELDS"));
    w.WriteEndTagLn(QStringLiteral("METADATA"));
    m_metadata = true;
}

void TZorbexXML::BeforeExport()
{
    XMLWriter().WriteStartTagLn(QStringLiteral("ROWDATA"), QString());
    m_rowData = true;
}

// With ID 7, Note NULL and Name A the text is ID="7" Name="A". Values are put between the quotes
// as they come, so they must be escaped already. For a binary column "0x41FF" becomes "41FF", but
// a text that stands for NULL is left whole.
void TZorbexXML::GetDataRowText(bool Formatted, QString &Text)
{
    // Unlike clear(), this can keep the allocated memory, which helps as WriteDataRow passes the
    // same m_rowText for each record.
    Text.resize(0);
    for (int i = 0; i < Row().Count(); ++i) {
        // Names and byte flags are looked up by the cell's ColumnIndex, not by its place i in the
        // row.
        TZorbexCol &cell = *Row().Cells(i);
        // NULL has no attribute, unless the user gave it a text.
        if (Columns().IsNull(cell.ColumnIndex) && Formats()->NullString().isEmpty())
            continue;
        QString value;
        cell.GetValue(Formatted, value);
        // A binary value is its hexadecimal digits, as the type declares them.
        if (size_t(cell.ColumnIndex) < m_bytes.size() && m_bytes[size_t(cell.ColumnIndex)] &&
            !Columns().IsNull(cell.ColumnIndex) && value.startsWith(QLatin1String("0x")))
            value.remove(0, 2);
        if (!Text.isEmpty())
            Text += QLatin1Char(' ');
        Text += m_names.value(cell.ColumnIndex) + QStringLiteral("=\"") + value + QLatin1Char('"');
    }
}

void TZorbexXML::WriteDataRow()
{
    GetDataRowText(true, m_rowText);
    // Written even when no attribute is left, so a record of NULLs still counts as a record.
    XMLWriter().WriteEmptyElementLn(QStringLiteral("ROW"), m_rowText);
}

void TZorbexXML::AfterExport()
{
    TZorbexXMLWriter &w = XMLWriter();
    w.WriteEndTagLn(QStringLiteral("ROWDATA"));
    w.WriteTextLn(QStringLiteral("</DATAPACKET>"));
    // Set before the base call, so that EndExport does not write the end tags twice if the run is
    // aborted from here on.
    m_closed = true;
    TZorbexText::AfterExport();
}

void TZorbexXML::EndExport()
{
    // An aborted run keeps the rows it wrote in a packet that readers still take.
    if (Aborted() && !m_closed) {
        // A run aborted before its captions gets the column descriptions and an empty row block;
        // one aborted among its rows gets only the end tags.
        if (!m_metadata)
            WriteCaptionRow();
        if (!m_rowData)
            BeforeExport();
        AfterExport();
    }
    TZorbexText::EndExport();
}

void TZorbexXML::GetColData(TZorbexCol &Cell, QString &Text)
{
    TZorbexText::GetColData(Cell, Text);
    // The text lands in a quoted attribute, so cells exempt from the usual conversion are escaped
    // here. Passing Text as both arguments works because ConvertText assigns its result only after
    // reading the source.
    if (CellSkipsConversion(Cell))
        ConvertText(Text, Text);
}

void TZorbexXML::GetSpecialChars(QString &Chars)
{
    // The apostrophe is not listed, as attribute values here are delimited by double quotes.
    Chars = QStringLiteral("\"&<>");
}

void TZorbexXML::ConvertText(const QString &Text, QString &Result)
{
    Result = EscapeMarkup(Text, TMarkupBreaks::XmlReference);
}
