/*
 * Builds an Excel binary workbook from two growing parts: global records held in memory and
 * worksheet records spooled through m_pending to a temporary file. WriteGlobals comes first, then
 * BeginSheet, the cell writers and EndSheet for each worksheet; InsertFormatRecords and WriteSST
 * turn the collected formats and strings into blocks, and Commit joins it all into one compound
 * file stream. Sheet positions are counted from the first worksheet record and become stream
 * offsets only in Commit, when the size of the globals is known. Record bodies are composed in one
 * shared buffer, so each must be written before the next is begun. The free functions translate
 * the program's number and date pictures into the workbook's format language.
 */
#include "export/ZorbexXLSWriter.h"
#include "platform/files/StagedFiles.h"

#include "export/ZorbexCommon.h"
#include "export/ZorbexXLS.h"
#include "platform/cfb/CompoundFile.h"
#include "platform/classes/DateTime.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QtEndian>

#include <climits>
#include <cstring>

namespace {

// Record identifiers.
enum : quint16 {
    rFormula = 0x0006,
    rEOF = 0x000A,
    rCalcCount = 0x000C,
    rCalcMode = 0x000D,
    rPrecision = 0x000E,
    rRefMode = 0x000F,
    rDelta = 0x0010,
    rIteration = 0x0011,
    rProtect = 0x0012,
    rPassword = 0x0013,
    rHeader = 0x0014,
    rFooter = 0x0015,
    rWindowProtect = 0x0019,
    rSelection = 0x001D,
    rDateMode = 0x0022,
    rPrintHeaders = 0x002A,
    rPrintGridLines = 0x002B,
    rFont = 0x0031,
    rContinue = 0x003C,
    rWindow1 = 0x003D,
    rBackup = 0x0040,
    rCodePage = 0x0042,
    rDefColWidth = 0x0055,
    rWriteAccess = 0x005C,
    rSaveRecalc = 0x005F,
    rColInfo = 0x007D,
    rGuts = 0x0080,
    rWsBool = 0x0081,
    rGridSet = 0x0082,
    rHCenter = 0x0083,
    rVCenter = 0x0084,
    rBoundSheet = 0x0085,
    rCountry = 0x008C,
    rHideObj = 0x008D,
    rFnGroupCount = 0x009C,
    rBookBool = 0x00DA,
    rXF = 0x00E0,
    rSST = 0x00FC,
    rLabelSST = 0x00FD,
    rDSF = 0x0161,
    rProt4Rev = 0x01AF,
    rRefreshAll = 0x01B7,
    rProt4RevPass = 0x01BC,
    rDimensions = 0x0200,
    rBlank = 0x0201,
    rNumber = 0x0203,
    rBoolErr = 0x0205,
    rDefaultRowHeight = 0x0225,
    rWindow2 = 0x023E,
    rStyle = 0x0293,
    rBOF = 0x0809,
    rFormat = 0x041E,
};

// Bytes of worksheet records gathered before they go to the temporary file (1,048,576); Commit
// reads the file back in pieces of at most this size.
constexpr qsizetype kFlushSize = 1 << 20;
// Counted in UTF-16 units, as QString::size() does; a text of exactly 32767 still passes in
// WriteLabel.
constexpr int kMaxText = 32767;

// Little-endian on every host. P needs no alignment, which the record layouts rely on when they
// put words at odd offsets such as b + 3 or b + 23.
void Put16(char *P, quint16 V)
{
    qToLittleEndian(V, P);
}

void Put32(char *P, quint32 V)
{
    qToLittleEndian(V, P);
}

void Append16(QByteArray &B, quint16 V)
{
    char p[2];
    Put16(p, V);
    B.append(p, 2);
}

void Append32(QByteArray &B, quint32 V)
{
    char p[4];
    Put32(p, V);
    B.append(p, 4);
}

void AppendUtf16(QByteArray &B, QStringView Text)
{
    for (QChar c : Text)
        Append16(B, c.unicode());
}

// A record is a 4-byte header, identifier and body length, followed by the body. The length field
// has 16 bits, so the caller must keep or split Body to fit, as WriteSST does. An empty body gives
// just the header: rEOF becomes 0A 00 00 00.
void AppendRecord(QByteArray &B, quint16 Id, const QByteArray &Body)
{
    Append16(B, Id);
    Append16(B, quint16(Body.size()));
    B.append(Body);
}

// The sixteen fixed cell formats: style formats 0 to 14 and the default cell format 15.
const char *FixedXF(int Index)
{
    static const char xf0[20] = {0x00, 0x00, 0x00, 0x00, char(0xF5), char(0xFF), 0x20, 0, 0, 0,
                                 0,    0,    0,    0,    0,          0,          0,    0, char(0xC0), 0x20};
    static const char xf1[20] = {0x01, 0x00, 0x00, 0x00, char(0xF5), char(0xFF), 0x20, 0, 0, char(0xF4),
                                 0,    0,    0,    0,    0,          0,          0,    0, char(0xC0), 0x20};
    static const char xf3[20] = {0x02, 0x00, 0x00, 0x00, char(0xF5), char(0xFF), 0x20, 0, 0, char(0xF4),
                                 0,    0,    0,    0,    0,          0,          0,    0, char(0xC0), 0x20};
    static const char xf5[20] = {0x00, 0x00, 0x00, 0x00, char(0xF5), char(0xFF), 0x20, 0, 0, char(0xF4),
                                 0,    0,    0,    0,    0,          0,          0,    0, char(0xC0), 0x20};
    static const char xf15[20] = {0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x20, 0, 0, 0,
                                  0,    0,    0,    0,    0,    0,    0,    0, char(0xC0), 0x20};
    // Indexes 1 and 2 share one array, 3 and 4 the next, 5 to 14 the one after; 15 and above get
    // the cell format. Each array is exactly the 20 bytes WriteGlobals copies.
    if (Index == 0)
        return xf0;
    if (Index <= 2)
        return xf1;
    if (Index <= 4)
        return xf3;
    return Index < 15 ? xf5 : xf15;
}

} // namespace

// ---- the number formats of columns ----------------------------------------------------------

namespace {

// Literal text in a number format: in double quotes, a double quote itself escaped.
void AppendLiteral(QString &Out, const QString &Text)
{
    // Splitting at the quotes leaves parts that can be quoted whole, with an escaped quote between
    // them: a"b becomes "a"\""b". Empty text yields one empty part and so adds nothing, which lets
    // callers flush without checking.
    const QStringList parts = Text.split(QLatin1Char('"'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            Out += QStringLiteral("\\\"");
        if (!parts[i].isEmpty())
            Out += QLatin1Char('"') + parts[i] + QLatin1Char('"');
    }
}

// A number picture: its placeholders, separators and exponents kept, everything else literal
// (a currency symbol, a percent sign that the picture shows as it is).
QString NumberFormatText(const QString &Picture)
{
    // Literal characters collect in one string and are written as a single quoted run as soon as a
    // kept character follows, so the order of the picture is preserved. Example: $#,##0.00 becomes
    // "$"#,##0.00, and 0 'kg' becomes 0" kg".
    QString out, literal;
    const auto flush = [&] {
        AppendLiteral(out, literal);
        literal.clear();
    };
    const qsizetype n = Picture.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = Picture.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype close = Picture.indexOf(c, i + 1);
            // A quote that is never closed takes the rest of the picture as literal text; i then
            // stands at n and the loop ends.
            const qsizetype end = close < 0 ? n : close;
            literal += Picture.mid(i + 1, end - i - 1);
            i = end;
        } else if (QStringLiteral("0#.,;").contains(c)) {
            flush();
            out += c;
        } else if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && i + 2 < n &&
                   (Picture.at(i + 1) == QLatin1Char('+') || Picture.at(i + 1) == QLatin1Char('-')) &&
                   Picture.at(i + 2) == QLatin1Char('0')) {
            // An exponent counts only with a sign and a zero behind it, otherwise the E is literal
            // text. The sign is consumed here and the zeros pass through the placeholder branch on
            // the next turns: 0.00e+00 becomes 0.00E+00.
            flush();
            out += c.toUpper();
            out += Picture.at(++i);
        } else {
            literal += c;
        }
    }
    flush();
    return out;
}

// A date and time format of the program's letters in the workbook's letters.
QString DateFormatText(const QString &Format, int SecondDigits)
{
    // Index of the seconds field that gets the fraction, compared with field, which counts letter
    // runs from 0. The -1 matches no run, so no fraction is written when SecondDigits is 0.
    const int fractionField = SecondDigits > 0 ? SecondFractionField(Format) : -1;
    int field = 0;
    QString out, literal;
    const auto flush = [&] {
        AppendLiteral(out, literal);
        literal.clear();
    };
    const auto run = [](char Letter, int Count) { return QString(Count, QLatin1Char(Letter)); };
    // The walker reports letter runs, half-day markers and literal text in turn. Runs and markers
    // flush first, so that literal text collected before them also stands before them in the
    // result.
    WalkDateTimeFormat(
        Format,
        [&](QChar Letter, int Count) {
            flush();
            // Months and minutes both end as a lower-case m, since the workbook has one letter for
            // the two and tells them apart by their neighbours; XlsShowsDateFormat checks whether
            // that reading holds. Counts above what the workbook knows are cut, so ddddd gives
            // dddd.
            switch (Letter.unicode()) {
            case 'd':
                out += run('d', std::min(Count, 4));
                break;
            case 'M':
                out += run('m', std::min(Count, 4));
                break;
            case 'y':
                // Exactly two letters give the short year; any other count, even one, gives four
                // digits.
                out += Count == 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
                break;
            case 'h':
            case 'H':
                out += run('h', std::min(Count, 2));
                break;
            case 'm':
                out += run('m', std::min(Count, 2));
                break;
            case 's':
                // The fraction follows the seconds directly and has at most three digits: ss with
                // SecondDigits 2 becomes ss.00, and with 6 it becomes ss.000.
                out += run('s', std::min(Count, 2));
                if (field == fractionField)
                    out += QLatin1Char('.') + run('0', std::min(SecondDigits, 3));
                break;
            case 'z':
                // Written as zeros, which after a point show the fraction of the second: ss.zzz
                // becomes ss.000.
                out += run('0', std::min(Count, 3));
                break;
            }
            ++field;
        },
        [&](char Kind, const QString &Text) {
            flush();
            // The case of the marker's first character decides the case of the whole marker, so
            // Text must not be empty.
            const bool upper = Text.at(0).isUpper();
            if (Kind == 'S')
                out += upper ? QStringLiteral("A/P") : QStringLiteral("a/p");
            else
                out += upper ? QStringLiteral("AM/PM") : QStringLiteral("am/pm");
        },
        [&](const QString &Text) {
            for (QChar c : Text) {
                // Separators a date format shows as they are; the point also starts the
                // fraction of a second.
                if (QStringLiteral(" -/:.,()").contains(c)) {
                    // Literal text collected so far must be closed before the bare separator, or
                    // the two would change places.
                    flush();
                    out += c;
                } else {
                    literal += c;
                }
            }
        });
    flush();
    return out;
}

} // namespace

namespace {
// The months (M) and minutes (m) of a format in their order.
QString MonthsAndMinutes(const QString &Format)
{
    // One letter is kept for each run, whatever its length, so hh:mm dd/MM gives mM. Markers and
    // literal text are ignored by the two empty callbacks.
    QString letters;
    WalkDateTimeFormat(
        Format,
        [&](QChar Letter, int) {
            if (Letter == QLatin1Char('M') || Letter == QLatin1Char('m'))
                letters += Letter;
        },
        [](char, const QString &) {}, [](const QString &) {});
    return letters;
}
} // namespace

// True if the workbook would show months and minutes where the program does. dd/MM is written as
// dd/mm and still reads as a month; MM:ss is written as mm:ss, where the m before the seconds
// reads as a minute, so the result is false. The fraction digits do not matter to this test, hence
// the 0.
bool XlsShowsDateFormat(const QString &Format)
{
    // The workbook reads its m as the program reads a lower-case m (after an hour or before the
    // seconds a minute, else a month), so the written format read back tells what a reader shows.
    return Format.isEmpty() || MonthsAndMinutes(DateFormatText(Format, 0)) == MonthsAndMinutes(Format);
}

// An empty format means General whatever the type. Types that are neither numbers nor dates pass
// their format through unchanged, so it must already be in the workbook's own letters.
QString XlsFormatText(const QString &Format, TZorbexColType Type, int SecondDigits)
{
    if (Format.isEmpty() || Format == QLatin1String("General"))
        return QStringLiteral("General");
    switch (Type) {
    case ctInteger:
    case ctLargeInt:
    case ctFloat:
    case ctCurrency:
        return NumberFormatText(Format);
    case ctDate:
    case ctTime:
    case ctDateTime:
        return DateFormatText(Format, SecondDigits);
    default:
        return Format;
    }
}

// ---- the writer -----------------------------------------------------------------------------

TZorbexXLSWriter::TZorbexXLSWriter(TZorbex *Owner, QIODevice *Stream)
    : TZorbexWriter(Owner, Stream), m_exporter(qobject_cast<TZorbexXLS *>(Owner)), m_buffer(kBufferSize, '\0')
{
    // qobject_cast gives null for an owner of another class. Refusing it here, before the
    // temporary file is created, lets the methods use m_exporter without checking it.
    if (!m_exporter)
        throw Exception(QStringLiteral("The workbook writer needs an Excel export"));
    // Beside the target, so that the worksheets' records use the disk the workbook goes to.
    auto file = std::make_unique<QTemporaryFile>(QFileInfo(m_exporter->FileName()).absoluteFilePath() +
                                                  QStringLiteral(".sheets.XXXXXX"));
    // Qt replaces the XXXXXX with a unique ending and removes the file when the object is
    // destroyed, also after a failed export.
    if (!file->open())
        throw Exception(QStringLiteral("Cannot create file \"%1\". %2")
                            .arg(QDir::toNativeSeparators(file->fileTemplate()), file->errorString()));
    m_sheetFile = std::move(file);
    // Room for a full flush size plus the record that crosses it, header included.
    m_pending.reserve(kFlushSize + kBufferSize + 4);
}

TZorbexXLSWriter::~TZorbexXLSWriter() = default;

// Sends bytes to the globals or to the worksheets, depending on m_inSheets. After a call m_pending
// is always shorter than kFlushSize, and the bytes of one call are never divided between file and
// memory; PatchDimensions depends on that.
void TZorbexXLSWriter::Emit(const char *Data, qsizetype Size)
{
    if (!m_inSheets) {
        m_globals.append(Data, Size);
        return;
    }
    m_pending.append(Data, Size);
    if (m_pending.size() >= kFlushSize)
        Flush();
}

// m_flushed is both the number of bytes in the temporary file and the position of the first byte
// of m_pending. It moves only after a complete write, so the two stay in step.
void TZorbexXLSWriter::Flush()
{
    if (m_pending.isEmpty())
        return;
    if (!WriteWhole(*m_sheetFile, m_pending))
        throw Exception(QStringLiteral("Cannot write the workbook: %1").arg(m_sheetFile->errorString()));
    m_flushed += m_pending.size();
    m_pending.clear();
}

// The body must already stand in the first Length bytes of the shared buffer. Nothing clears the
// buffer between records, so writers that leave bytes unset zero them first. Length 0 writes the
// header alone.
void TZorbexXLSWriter::WriteRecord(quint16 Id, quint16 Length)
{
    char header[4];
    Put16(header, Id);
    Put16(header + 2, Length);
    Emit(header, 4);
    if (Length)
        Emit(m_buffer.constData(), Length);
}

// Overwrites the first two bytes of the shared buffer, so it must not be called while another
// record is being composed there.
void TZorbexXLSWriter::WriteWordRecord(quint16 Id, quint16 Value)
{
    Put16(Buffer(), Value);
    WriteRecord(Id, 2);
}

// Inside the worksheets the position counts from the first worksheet record, not from the start of
// the final stream; Commit adds the size of the globals.
qint64 TZorbexXLSWriter::StreamPosition() const
{
    return m_inSheets ? m_flushed + m_pending.size() : m_globals.size();
}

// Opens a run of records: type 0x0005 for the globals, 0x0010 for a worksheet. The matching end is
// an rEOF record, written by EndSheet for a worksheet and by Commit for the globals. Bytes 8 to 11
// stay zero.
void TZorbexXLSWriter::WriteBOF(quint16 Type)
{
    char *b = Buffer();
    std::memset(b, 0, 16);
    Put16(b, 0x0600);
    Put16(b + 2, Type);
    Put16(b + 4, 0x0DBB);
    Put16(b + 6, 0x07CC);
    Put32(b + 12, 0x206);
    WriteRecord(rBOF, 16);
}

// Must run before the first BeginSheet, as it directs the output to the globals. The section is
// left open on purpose: what depends on the finished worksheets is added later.
void TZorbexXLSWriter::WriteGlobals()
{
    m_inSheets = false;
    WriteBOF(0x0005);

    char *b = Buffer();
    const QByteArray user = QStringLiteral("%1 %2").arg(QStringLiteral("Korvane Zorbex"), m_exporter->Version()).toLatin1();
    // The body has a fixed length of 112, so the name is padded with spaces. A 16-bit length and
    // an option byte come first; option 0 means one byte for each character, which is why the name
    // was converted to Latin-1.
    std::memset(b, ' ', 112);
    Put16(b, quint16(user.size()));
    b[2] = 0;
    std::memcpy(b + 3, user.constData(), size_t(user.size()));
    WriteRecord(rWriteAccess, 112);

    WriteWordRecord(rCodePage, 1252);
    WriteWordRecord(rDSF, 0);
    WriteWordRecord(rFnGroupCount, 14);
    WriteWordRecord(rWindowProtect, 0);
    WriteWordRecord(rProtect, 0);
    WriteWordRecord(rPassword, 0);
    WriteWordRecord(rProt4Rev, 0);
    WriteWordRecord(rProt4RevPass, 0);

    const quint16 window1[] = {120, 120, 23820, 15720, 0x0038, 0, 0, 1, 600};
    for (int i = 0; i < 9; ++i)
        Put16(b + 2 * i, window1[i]);
    WriteRecord(rWindow1, 18);

    WriteWordRecord(rBackup, 0);
    WriteWordRecord(rHideObj, 0);
    WriteWordRecord(rDateMode, 0);
    WriteWordRecord(rPrecision, 1);
    WriteWordRecord(rRefreshAll, 0);
    WriteWordRecord(rBookBool, 0);

    // Font 0 is the default font, fonts 1 to 3 the data font.
    const auto writeFont = [&](const TxlsFont &Font) {
        const QByteArray body = BuildFontRecord(Font);
        std::memcpy(b, body.constData(), size_t(body.size()));
        WriteRecord(rFont, quint16(body.size()));
    };
    writeFont(TxlsFont());
    // Cell formats name a font by its place among the font records. The number of fonts written
    // here must therefore agree with where m_lastFontIndex starts, or the run's fonts would be
    // shifted.
    for (int i = 0; i < 3; ++i)
        writeFont(*m_exporter->Options()->DataFormat()->Font());

    // These take cell format numbers 0 to 15. GetXF returns 15 for a plain cell, and the run's own
    // formats are numbered after them in m_lastXFIndex.
    for (int i = 0; i < 16; ++i) {
        std::memcpy(b, FixedXF(i), 20);
        WriteRecord(rXF, 20);
    }
    // The Normal style on XF 0; the other built-in styles would name XF 16 to 20, which are the
    // run's cell formats or missing.
    const char normal[4] = {0x00, char(0x80), 0x00, char(0xFF)};
    std::memcpy(b, normal, 4);
    WriteRecord(rStyle, 4);
    // The run's formats, the BOUNDSHEETs, COUNTRY, the SST and EOF follow at the end (Commit).
}

// Starts a worksheet: notes its position for the BOUNDSHEET record, resets the widest column seen
// and writes the settings that precede the cells. Rows are written next, and EndSheet must close
// the sheet before another begins.
void TZorbexXLSWriter::BeginSheet(int SheetIndex, const QString &Title)
{
    TxlsSheet &sheet = *m_exporter->Sheets()->Items(SheetIndex);
    m_inSheets = true;
    m_maxCol = -1;
    const qint64 start = StreamPosition();
    // BOUNDSHEET holds a 32-bit offset. This check stops a huge export early; Commit repeats it
    // with the globals added.
    if (start > qint64(UINT32_MAX))
        throw Exception(QStringLiteral("The workbook is larger than 4 GB, the most a workbook can hold"));
    sheet.BoundSheetPos = start;
    // The order of this list is the order of the sheets in the workbook, and its size tells
    // EndSheet whether it is closing the first one.
    m_boundSheets.push_back({Title, start});

    WriteBOF(0x0010);
    WriteWordRecord(rCalcMode, 1);
    WriteWordRecord(rCalcCount, 100);
    WriteWordRecord(rRefMode, 1);
    WriteWordRecord(rIteration, 0);
    const double delta = 0.001;
    qToLittleEndian(delta, Buffer());
    WriteRecord(rDelta, 8);
    WriteWordRecord(rSaveRecalc, 1);
    WriteWordRecord(rPrintHeaders, 0);
    WriteWordRecord(rPrintGridLines, 0);
    WriteWordRecord(rGridSet, 1);
    std::memset(Buffer(), 0, 8);
    WriteRecord(rGuts, 8);
    Put16(Buffer(), 0);
    Put16(Buffer() + 2, 0x00FF);
    WriteRecord(rDefaultRowHeight, 4);
    WriteWordRecord(rWsBool, 0x04C1);
    WriteStringRecord(rHeader, sheet.Options()->PageHeader);
    WriteStringRecord(rFooter, sheet.Options()->PageFooter);
    WriteWordRecord(rHCenter, 0);
    WriteWordRecord(rVCenter, 0);
    WriteWordRecord(rDefColWidth, 8);
    // Data column i stands at sheet column StartDataCol() + i; columns without a positive width
    // get no record and keep the default width.
    for (int i = 0; i < sheet.Columns().Count(); ++i)
        WriteColInfo(sheet.StartDataCol() + i, sheet.Columns().Items(i)->Width);
    // The number of rows and columns is not known yet, so zeros hold the place and the position is
    // kept for EndSheet to fill in.
    sheet.DimensionsPos = StreamPosition();
    std::memset(Buffer(), 0, 14);
    WriteRecord(rDimensions, 14);
}

// Layout: 16-bit length in units, option byte 1 for UTF-16, then the units. "ab" takes 7 bytes: 02
// 00 01 61 00 62 00. The longest body is 3 + 2 * 255 = 513 bytes. Empty text writes a record
// without a body.
void TZorbexXLSWriter::WriteStringRecord(quint16 Id, const QString &Text)
{
    if (Text.isEmpty()) {
        WriteRecord(Id, 0);
        return;
    }
    // UTF-16, so that a character the code page lacks is kept; at most 255 units, whole characters.
    const QString t = Text.left(WholeUnits(Text, 255));
    char *b = Buffer();
    Put16(b, quint16(t.size()));
    b[2] = 1;
    for (qsizetype i = 0; i < t.size(); ++i)
        Put16(b + 3 + 2 * i, t.at(i).unicode());
    WriteRecord(Id, quint16(3 + 2 * t.size()));
}

// Closes the worksheet and then fills in its dimensions, which are final only now. m_maxCol is a
// zero-based index, so one is added: with ColCount 3 and a footer cell in column 5 the width is
// max(3, 6) = 6. A sheet without cells has m_maxCol -1 and adds nothing.
void TZorbexXLSWriter::EndSheet(int SheetIndex)
{
    TxlsSheet &sheet = *m_exporter->Sheets()->Items(SheetIndex);
    char *b = Buffer();
    std::memset(b, 0, 18);
    // Only the first worksheet is selected: with all selected the workbook opens grouped and
    // an edit changes every sheet.
    Put16(b, m_boundSheets.size() == 1 ? 0x06B6 : 0x00B6);
    WriteRecord(rWindow2, 18);
    std::memset(b, 0, 16);
    b[0] = 3;
    Put16(b + 7, 1);
    WriteRecord(rSelection, 16);
    WriteRecord(rEOF, 0);
    // Header and footer lines may use more columns than the data.
    PatchDimensions(sheet.DimensionsPos, sheet.CurrentRow, std::max(sheet.ColCount, m_maxCol + 1));
}

// LastRow and LastCol are exclusive bounds, that is, counts from zero. Only 12 of the 14 body
// bytes are replaced; the last two keep their zeros.
void TZorbexXLSWriter::PatchDimensions(qint64 DimensionsPos, int LastRow, int LastCol)
{
    // first row, last row + 1, first column, last column + 1
    char dims[12];
    Put32(dims, 0);
    Put32(dims + 4, quint32(LastRow));
    Put16(dims + 8, 0);
    Put16(dims + 10, quint16(LastCol));
    // Skips the record header. With DimensionsPos 500 the body starts at 504.
    const qint64 at = DimensionsPos + 4;
    // The body was emitted in one call, so it lies either wholly in memory or wholly in the file
    // and no case in between is needed.
    if (at >= m_flushed) {
        std::memcpy(m_pending.data() + (at - m_flushed), dims, sizeof dims);
        return;
    }
    // Pending bytes go out first, so that m_flushed is the end of the file. After the patch the
    // file is set back to that end; without this the next flush would overwrite worksheet records.
    Flush();
    if (!m_sheetFile->seek(at) || !WriteWhole(*m_sheetFile, dims, sizeof dims) ||
        !m_sheetFile->seek(m_flushed))
        throw Exception(QStringLiteral("Cannot write the workbook: %1").arg(m_sheetFile->errorString()));
}

// A cell with a format but no value. Like the other cell records it starts with row, column and
// cell format, two bytes each and zero-based, and it updates m_maxCol so that EndSheet counts its
// column.
void TZorbexXLSWriter::WriteBlank(int Row, int Col, quint16 XF)
{
    char *b = Buffer();
    Put16(b, quint16(Row));
    Put16(b + 2, quint16(Col));
    Put16(b + 4, XF);
    m_maxCol = std::max(m_maxCol, Col);
    WriteRecord(rBlank, 6);
}

// The six common bytes and an 8-byte IEEE double make 14.
void TZorbexXLSWriter::WriteNumber(int Row, int Col, quint16 XF, double Value)
{
    char *b = Buffer();
    Put16(b, quint16(Row));
    Put16(b + 2, quint16(Col));
    Put16(b + 4, XF);
    qToLittleEndian(Value, b + 6);
    m_maxCol = std::max(m_maxCol, Col);
    WriteRecord(rNumber, 14);
}

// The same record type also carries error codes; the zero in the last byte marks the value as a
// boolean.
void TZorbexXLSWriter::WriteBoolean(int Row, int Col, quint16 XF, quint8 Value)
{
    char *b = Buffer();
    Put16(b, quint16(Row));
    Put16(b + 2, quint16(Col));
    Put16(b + 4, XF);
    b[6] = char(Value);
    b[7] = 0;
    m_maxCol = std::max(m_maxCol, Col);
    WriteRecord(rBoolErr, 8);
}

// Writes only a reference: SSTIndex is the place of the text in the exporter's SSTStrings, which
// WriteSST stores. Text is passed for the checks. An empty text writes no cell at all and leaves
// m_maxCol as it was.
void TZorbexXLSWriter::WriteLabel(int Row, int Col, quint16 XF, int SSTIndex, const QString &Text)
{
    if (Text.isEmpty())
        return;
    if (Text.size() > kMaxText)
        throw Exception(QStringLiteral("Cell R%1,C%2: String length more than 32767 bytes").arg(Row).arg(Col));
    char *b = Buffer();
    Put16(b, quint16(Row));
    Put16(b + 2, quint16(Col));
    Put16(b + 4, XF);
    Put32(b + 6, quint32(SSTIndex));
    m_maxCol = std::max(m_maxCol, Col);
    WriteRecord(rLabelSST, 10);
}

// Writes an aggregate over rows FirstRow to LastRow of the cell's own column, together with its
// computed result, so that a reader can show a value without calculating. The body is 22 fixed
// bytes and 13 bytes of formula tokens, 35 in all.
void TZorbexXLSWriter::WriteFormula(int Row, int Col, quint16 XF, TxlsAggregate Aggregate, int FirstRow,
                                    int LastRow, const TxlsFormulaResult &Result)
{
    char *b = Buffer();
    std::memset(b, 0, 35);
    Put16(b, quint16(Row));
    Put16(b + 2, quint16(Col));
    Put16(b + 4, XF);
    if (Result.DivideByZero) {
        // An error result: type 2, the error code, and 0xFFFF in the last word.
        b[6] = 2;
        b[8] = 0x07;
        Put16(b + 12, 0xFFFF);
    } else {
        qToLittleEndian(Result.Value, b + 6);
    }
    Put16(b + 14, 0x0002);
    // Length of the tokens that follow: 9 bytes for the area (code, two rows, two columns) and 4
    // for the function call (code, argument count, function number).
    Put16(b + 20, 13);
    b[22] = 0x25;
    Put16(b + 23, quint16(FirstRow));
    Put16(b + 25, quint16(LastRow));
    // The two high bits mark row and column as relative, and the low byte is the column: column 5
    // gives 0xC005. First and last column are the same.
    const quint16 column = quint16(0xC000 | (Col & 0xFF));
    Put16(b + 27, column);
    Put16(b + 29, column);
    b[31] = 0x42;
    b[32] = 1;
    // Worksheet function numbers, indexed by TxlsAggregate: 4 is SUM, 5 AVERAGE, 6 MIN and 7 MAX.
    // The table must follow the order of that enum; a value outside aggSum to aggMax is written as
    // a sum.
    static const quint16 functions[] = {4, 4, 5, 6, 7};
    Put16(b + 33, functions[Aggregate >= aggSum && Aggregate <= aggMax ? Aggregate : aggSum]);
    m_maxCol = std::max(m_maxCol, Col);
    WriteRecord(rFormula, 35);
}

void TZorbexXLSWriter::WriteColInfo(int Col, int Width)
{
    // Width 0 would hide the column; 255 characters is the most a column shows, and more would
    // not fit the 16-bit field.
    if (Width <= 0)
        return;
    // The record covers a range of columns, here a single one, so Col is written twice. Widths are
    // in 1/256 of a character: 10 becomes 2560, and 300 is cut to 255 and becomes 65280. Format 15
    // is the default cell format.
    char *b = Buffer();
    std::memset(b, 0, 12);
    Put16(b, quint16(Col));
    Put16(b + 2, quint16(Col));
    Put16(b + 4, quint16(std::min(Width, 255) * 256));
    Put16(b + 6, 15);
    WriteRecord(rColInfo, 12);
}

// Call it after the last cell has its format, since GetDataXF can still add some, and before
// Commit, which copies the block. Fonts and cell formats carry no number in their records: a
// reader counts them, so the lists must be written in the order in which GetXF numbered them.
void TZorbexXLSWriter::InsertFormatRecords()
{
    m_formatBlock.clear();
    for (int i = 0; i < m_textFormats.Count(); ++i) {
        const TxlsTextFormat &f = *m_textFormats.Items(i);
        QByteArray body;
        Append16(body, f.Index);
        Append16(body, quint16(f.Format.size()));
        body.append(char(1));
        AppendUtf16(body, f.Format);
        AppendRecord(m_formatBlock, rFormat, body);
    }
    for (int i = 0; i < m_fonts.Count(); ++i)
        AppendRecord(m_formatBlock, rFont, BuildFontRecord(*m_fonts.Items(i)));
    for (int i = 0; i < m_xFormats.Count(); ++i)
        AppendRecord(m_formatBlock, rXF, BuildXFRecord(*m_xFormats.Items(i)));
}

void TZorbexXLSWriter::WriteSST()
{
    // A string that fits the room left in the current record stays whole; one that does not
    // starts a CONTINUE record, unless the record holds no string yet (readers look for the first
    // string in the SST record itself); one longer than a record fills whole records, each further
    // part starting with its option byte. A part never ends between the two halves of a surrogate
    // pair: readers decode each record's part on its own.
    const QStringList &strings = m_exporter->SSTStrings();
    // The first record starts with two 32-bit counts, the references to strings and the distinct
    // strings; both are given the size of the list. These 8 bytes are why holdsString compares the
    // first record with 8 and the others with 0.
    std::vector<QByteArray> records(1);
    Append32(records[0], quint32(strings.size()));
    Append32(records[0], quint32(strings.size()));
    const auto room = [&] { return kBufferSize - records.back().size(); };
    const auto holdsString = [&] { return records.back().size() > (records.size() == 1 ? 8 : 0); };
    for (const QString &s : strings) {
        // A 16-bit length, the option byte and two bytes for each unit. A string of 10 units needs
        // 23 bytes; with 20 left it moves whole to a new record.
        const qsizetype size = 3 + 2 * s.size();
        if (size > room() && holdsString())
            records.emplace_back();
        QByteArray *r = &records.back();
        Append16(*r, quint16(s.size()));
        r->append(char(1));
        // Two bytes hold one unit, so 101 bytes of room take at most 50 units. For a string that
        // fits, this is already all of it and the loop below does not run.
        qsizetype done = WholeUnits(s, room() / 2);
        AppendUtf16(*r, QStringView(s).left(done));
        while (done < s.size()) {
            records.emplace_back();
            // Adding a record may move the vector's elements, so the pointer has to be taken
            // again.
            r = &records.back();
            r->append(char(1));
            const qsizetype part = WholeUnits(QStringView(s).mid(done), room() / 2);
            AppendUtf16(*r, QStringView(s).mid(done, part));
            done += part;
        }
    }
    m_sstBlock.clear();
    for (size_t i = 0; i < records.size(); ++i)
        AppendRecord(m_sstBlock, i == 0 ? rSST : rContinue, records[i]);
}

// Joins the parts in stream order: globals, format block, sheet list, country, strings, end mark,
// worksheets. InsertFormatRecords and WriteSST must have run and all worksheets must be closed,
// because the offsets are computed from the final sizes.
void TZorbexXLSWriter::Commit()
{
    Flush();
    if (!m_sheetFile->flush())
        throw Exception(QStringLiteral("Cannot write the workbook: %1").arg(m_sheetFile->errorString()));

    // Size of the BOUNDSHEET records before they exist, as they contain offsets that depend on it.
    // Each has a 4-byte header, 8 fixed bytes (offset 4, flags 2, length 1, option 1) and the
    // title: "Data" takes 4 + 8 + 8 = 20.
    qint64 boundSize = 0;
    for (const TBoundSheet &s : m_boundSheets)
        boundSize += 4 + 8 + 2 * s.Title.size();
    // The 8 is the COUNTRY record with its header, the 4 the empty EOF. This sum must equal the
    // bytes really written before the first worksheet, or every sheet offset points to the wrong
    // place.
    const qint64 globals = m_globals.size() + m_formatBlock.size() + boundSize + 8 + m_sstBlock.size() + 4;
    // Sheets are listed in the order written, so the last has the greatest offset and testing it
    // covers the others.
    if (!m_boundSheets.empty() && globals + m_boundSheets.back().Offset > qint64(UINT32_MAX))
        throw Exception(QStringLiteral("The workbook is larger than 4 GB, the most a workbook can hold"));

    QByteArray tail;
    for (const TBoundSheet &s : m_boundSheets) {
        QByteArray body;
        // From a position among the worksheets to one in the stream: with globals of 3000 bytes, a
        // sheet noted at 500 starts at 3500.
        Append32(body, quint32(globals + s.Offset));
        Append16(body, 0x0000);
        body.append(char(s.Title.size()));
        body.append(char(1));
        AppendUtf16(body, s.Title);
        AppendRecord(tail, rBoundSheet, body);
    }
    QByteArray country;
    Append16(country, 1);
    Append16(country, 1);
    AppendRecord(tail, rCountry, country);
    tail.append(m_sstBlock);
    AppendRecord(tail, rEOF, QByteArray());

    // Into the file the run gives, which it puts in place; else the writer's own replacement.
    if (auto *file = qobject_cast<QFileDevice *>(Stream()))
        m_document = std::make_unique<TCompoundFileWriter>(file);
    else
        m_document = std::make_unique<TCompoundFileWriter>(m_exporter->FileName());
    // Readers look for the workbook under exactly this stream name.
    m_document->BeginStream(QStringLiteral("Workbook"));
    m_document->AppendStream(m_globals.constData(), m_globals.size());
    m_document->AppendStream(m_formatBlock.constData(), m_formatBlock.size());
    m_document->AppendStream(tail.constData(), tail.size());
    // The temporary file stands at its end after the last flush, so it is rewound before it is
    // copied.
    if (!m_sheetFile->seek(0))
        throw Exception(QStringLiteral("Cannot read the workbook: %1").arg(m_sheetFile->errorString()));
    QByteArray chunk;
    // Copies in pieces, so that memory use does not grow with the workbook. The count comes from
    // m_flushed; a read that gives nothing before that many bytes have arrived is an error, not
    // the end.
    for (qint64 left = m_flushed; left > 0;) {
        chunk = m_sheetFile->read(std::min<qint64>(left, kFlushSize));
        if (chunk.isEmpty())
            throw Exception(QStringLiteral("Cannot read the workbook: %1").arg(m_sheetFile->errorString()));
        m_document->AppendStream(chunk.constData(), chunk.size());
        left -= chunk.size();
    }
    m_document->EndStream();
    m_document->Commit();
    m_document.reset();
}

// ---- cell formats ---------------------------------------------------------------------------

QString TZorbexXLSWriter::ColumnFormat(TxlsSheet &Sheet, int Column) const
{
    const TZorbexColumn &c = *Sheet.Columns().Items(Column);
    return XlsFormatText(c.Format, c.ColType);
}

// Returns the number of a cell format with this look, adding it if it is new. A null Format means
// that only the number format matters, and with General that is the fixed format 15. The candidate
// is built with a font and text format of its own, looked up, and only on a miss moved into the
// lists.
quint16 TZorbexXLSWriter::GetXF(TxlsSheet &Sheet, const QString &NumberFormat, const TxlsFormat *Format)
{
    Q_UNUSED(Sheet)
    const QString general = QStringLiteral("General");
    // Cut before the comparison and the lookup, so that a long format matches its stored form the
    // next time; WithNumberFormat cuts in the same way.
    const QString number = NumberFormat.isEmpty() ? general : NumberFormat.left(WholeUnits(NumberFormat, 255));
    if (number == general && !Format)
        return 15;
    auto xf = std::make_unique<TxlsXFormat>();
    std::unique_ptr<TxlsTextFormat> text;
    if (number != general) {
        text = std::make_unique<TxlsTextFormat>();
        text->Format = number;
        // A borrowed pointer to a local object. Before the cell format is stored, it is exchanged
        // for the entry that m_textFormats owns; the font is treated alike.
        xf->TextFormat = text.get();
    }
    std::unique_ptr<TxlsFont> font;
    if (Format) {
        xf->Borders.Assign(Format->Borders());
        xf->Fill.Assign(Format->Fill());
        xf->Alignment.Assign(Format->Alignment());
        xf->Wrap = Format->Wrap();
        // Font 1, which a cell format without a font of its own shows, is the export's data font.
        if (!Format->Font()->SameAs(*m_exporter->Options()->DataFormat()->Font())) {
            font = std::make_unique<TxlsFont>();
            font->Assign(Format->Font());
            font->Name = font->Name.left(WholeUnits(font->Name, 127));
            xf->Font = font.get();
        }
    }
    // The lookup comes before any number is given out, so a look that is already known uses up no
    // font, format or cell format number.
    const int found = m_xFormats.Find(*xf);
    if (found >= 0)
        return quint16(found);
    // An equal font already in the list is shared; only a new one takes the next number. Numbers
    // must rise in step with the list, as InsertFormatRecords writes it in order.
    if (font) {
        const int i = m_fonts.Find(*font);
        if (i >= 0) {
            xf->Font = m_fonts.Items(i);
        } else {
            font->Index = quint16(++m_lastFontIndex);
            xf->Font = m_fonts.Add(std::move(font));
        }
    }
    if (text) {
        const int i = m_textFormats.Find(text->Format);
        if (i >= 0) {
            xf->TextFormat = m_textFormats.Items(i);
        } else {
            text->Index = quint16(++m_lastFormatIndex);
            xf->TextFormat = m_textFormats.Add(std::move(text));
        }
    }
    xf->Index = quint16(++m_lastXFIndex);
    return m_xFormats.Add(std::move(xf))->Index;
}

// Settles the format of a column before its rows are written: the format set for the field name,
// if there is one, combined with the column's number format. The result is registered by sheet and
// name and stored in the sheet by column, where GetDataXF reads it.
void TZorbexXLSWriter::PrepareFieldXF(TxlsSheet &Sheet, int Column)
{
    const QString &name = Sheet.Columns().Items(Column)->Name;
    const int item = Sheet.FieldFormats()->IndexOf(name);
    const quint16 xf = GetXF(Sheet, ColumnFormat(Sheet, Column), item >= 0 ? Sheet.FieldFormats()->Items(item) : nullptr);
    const int sheet = Sheet.Index();
    // The default format is not registered. A name already known on this sheet keeps its first
    // format, also for a second column with that name.
    if (xf != 15 && !m_fieldXFormats.Contains(sheet, name))
        m_fieldXFormats.Add(sheet, name, m_xFormats.ByIndex(xf));
    if (size_t(Column) < Sheet.m_fieldXFs.size())
        Sheet.m_fieldXFs[size_t(Column)] = quint16(m_fieldXFormats.Find(sheet, name));
}

// Registers a cell format for each pairing of strip style and column that the rows can need. The
// keys must be formed just as GetDataXF forms them. Column strips use the column itself, with
// styles in turn: five columns and two styles give 0, 1, 0, 1, 0.
void TZorbexXLSWriter::PrepareStripXFs(TxlsSheet &Sheet)
{
    const int n = Sheet.StripStyles()->Count();
    if (n == 0)
        return;
    const int sheet = Sheet.Index();
    const auto add = [&](int Key, int Column, int Style) {
        const quint16 xf = GetXF(Sheet, ColumnFormat(Sheet, Column), Sheet.StripStyles()->Items(Style));
        if (const TxlsXFormat *x = m_xFormats.ByIndex(xf))
            m_stripXFormats.Add(sheet, Key, x);
    };
    const int columns = Sheet.Columns().Count();
    if (Sheet.StripType() == TxlsStripType::ssCol) {
        for (int i = 0; i < columns; ++i)
            add(i, i, i % n);
    } else if (Sheet.StripType() == TxlsStripType::ssRow) {
        // Row strips need each style for each column, as their number formats may differ. The key
        // is style * 1000 + column, so style 2 and column 7 give 2007; it is unique while columns
        // stay below 1000.
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < columns; ++i)
                add(j * 1000 + i, i, j);
    }
}

// Chooses the format of a data cell: the field's own, else the strip's, and then whatever the
// OnGetDataParams handler makes of it. For row strips the record number picks the style: with
// three styles, record 5 uses style 2, and column 7 is found under key 2007.
quint16 TZorbexXLSWriter::GetDataXF(TxlsSheet &Sheet, int Column)
{
    int xf = size_t(Column) < Sheet.m_fieldXFs.size() ? Sheet.m_fieldXFs[size_t(Column)] : 15;
    const int sheet = Sheet.Index();
    if (xf == 15) {
        const int n = Sheet.StripStyles()->Count();
        if (Sheet.StripType() == TxlsStripType::ssCol)
            xf = m_stripXFormats.Find(sheet, Column);
        else if (Sheet.StripType() == TxlsStripType::ssRow && n > 0)
            xf = m_stripXFormats.Find(sheet, (Sheet.RecNo % n) * 1000 + Column);
    }
    const TGetDataParamsEvent &event = m_exporter->OnGetDataParams;
    // Without a handler the prepared number is final, which spares building and looking up a
    // format for each cell.
    if (!event)
        return quint16(xf);
    TxlsFormat format;
    QString text;
    // The handler receives the look the cell would have had, so what it leaves alone stays. A cell
    // with the default format starts from the sheet's data format and General.
    if (const TxlsXFormat *x = xf != 15 ? m_xFormats.ByIndex(xf) : nullptr) {
        LookOf(*x, format);
        if (x->TextFormat)
            text = x->TextFormat->Format;
    } else {
        format.Assign(Sheet.Options()->DataFormat());
        text = QStringLiteral("General");
    }
    event(&Sheet, sheet, Sheet.StartDataCol() + Column, Sheet.CurrentRow, &format, text);
    // A handler that clears the text gets the column's own number format back, not General.
    if (text.isEmpty())
        text = ColumnFormat(Sheet, Column);
    // The handler may produce a look not seen before, so new cell formats can still arise while
    // rows are written.
    return GetXF(Sheet, text, &format);
}

// The reverse of what GetXF stores, without the number format. A cell format that has no font
// shows the data font, so that one is filled in; GetXF recognises it again and stores no font.
void TZorbexXLSWriter::LookOf(const TxlsXFormat &XFormat, TxlsFormat &Format) const
{
    Format.SetFont(XFormat.Font ? XFormat.Font : m_exporter->Options()->DataFormat()->Font());
    Format.SetBorders(&XFormat.Borders);
    Format.SetFill(&XFormat.Fill);
    Format.SetAlignment(&XFormat.Alignment);
    Format.SetWrap(XFormat.Wrap);
}

// Replaces the number format only where the cell still has From; a cell whose format was changed
// to something else keeps XF. The rest of the look is carried over. Format 15 counts as General
// and has no look to carry, so To is looked up alone.
quint16 TZorbexXLSWriter::WithNumberFormat(TxlsSheet &Sheet, quint16 XF, const QString &From, const QString &To)
{
    const TxlsXFormat *x = XF != 15 ? m_xFormats.ByIndex(XF) : nullptr;
    const QString general = QStringLiteral("General");
    const QString &current = x && x->TextFormat ? x->TextFormat->Format : general;
    if (current != From.left(WholeUnits(From, 255)))
        return XF;
    if (!x)
        return GetXF(Sheet, To, nullptr);
    TxlsFormat format;
    LookOf(*x, format);
    return GetXF(Sheet, To, &format);
}
