/*
 * Checks text import at three levels: cutting one line into fields, decoding bytes into lines and
 * records, and whole runs of TZorbin2ASCII. The component tests write bytes to a scratch file, set
 * layout and Map through Delimited or by hand, and mostly run through RunUserDefined, which gives
 * the rows in Map order for comparison with literals. Tests that call Execute themselves have to
 * choose the user-defined destination first. Scratch files are shared state: a second Write under
 * the same name replaces the first, so a run must be over before its source is written again.
 */
#include "import/Zorbin2ASCII.h"
#include "import/Zorbin2Common.h"
#include "import/ZorbinTextReader.h"
#include "platform/ini/IniFile.h"
#include "tests/import/ReaderFixtures.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QJsonArray>
#include <QStringEncoder>

using namespace tidewell::test;

namespace {

// SplitDelimited fills a list the caller owns, so each call here starts from a new one and no case
// sees the fields of another.
QStringList Split(const QString &Line, QChar Quote, QChar Delimiter)
{
    TStringList list;
    SplitDelimited(Line, Quote, Delimiter, list);
    return list.List();
}

// A quote opens a quoted field only as the field's first character; inside, a doubled quote stands
// for one and a single one closes. In "'a'xy'z,b" the second quote closes the field, xy'z is
// dropped up to the comma, and the result is "a" and "b". In "x'a',b" the field has already begun
// with x, so its quotes stay as text.
TEST(SplitDelimited, FollowsTheStateMachine)
{
    const QChar apostrophe = QLatin1Char('\''), comma = QLatin1Char(',');
    struct Case {
        QString line;
        QChar quote, delimiter;
        QStringList fields;
    };
    // The number of fields is one more than the number of delimiters outside quotes: an empty line
    // gives one empty field and "a," gives two. In "'',''''" the first field opens and closes at
    // once, while the second opens, takes the doubled quote as one character and closes.
    const Case cases[] = {
        {QStringLiteral("a,b,c"), apostrophe, comma, {"a", "b", "c"}},
        {QStringLiteral("'a,b',c"), apostrophe, comma, {"a,b", "c"}},
        {QStringLiteral("'a''b',c"), apostrophe, comma, {"a'b", "c"}},
        {QStringLiteral("'ab'x,c"), apostrophe, comma, {"ab", "c"}},
        {QStringLiteral("a'b,c"), apostrophe, comma, {"a'b", "c"}},
        {QStringLiteral("a,"), apostrophe, comma, {"a", ""}},
        {QString(), apostrophe, comma, {""}},
        {QStringLiteral("'a"), apostrophe, comma, {"a"}},
        // A doubled quote at the very end, and characters after a close up to the next delimiter.
        {QStringLiteral("'a'''"), apostrophe, comma, {"a'"}},
        {QStringLiteral("'a'xy'z,b"), apostrophe, comma, {"a", "b"}},
        {QStringLiteral("x'a',b"), apostrophe, comma, {"x'a'", "b"}},
        {QStringLiteral("'',''''"), apostrophe, comma, {"", "'"}},
        // No quoting: quotes are ordinary characters.
        {QStringLiteral("\"a,b\""), QChar(), comma, {"\"a", "b\""}},
        // Tab delimiter; a tab inside quotes is kept.
        {QStringLiteral("a\t'b\tc'\t\td"), apostrophe, QLatin1Char('\t'), {"a", "b\tc", "", "d"}},
    };
    // The cases have no names, so a failure prints the line that was split.
    for (const Case &c : cases)
        EXPECT_EQ(Split(c.line, c.quote, c.delimiter), c.fields) << c.line.toStdString();

    // A delimiter of code 0 leaves the list as it was.
    TStringList list;
    // The list needs an entry beforehand: with an empty one, a call that cleared the list would
    // look the same as one that left it alone.
    list.Add(QStringLiteral("kept"));
    SplitDelimited(QStringLiteral("a,b"), apostrophe, QChar(), list);
    EXPECT_EQ(list.List(), QStringList{"kept"});
}

// ---- the reader ---------------------------------------------------------------------------

struct ReadResult {
    // What the reader reports once it has read, which a byte-order mark can make different from
    // the encoding asked for.
    QString encoding;
    QStringList lines;
    // The lines that held bytes that are no text in the encoding (from 1).
    QList<int> bad;
};

// Drains a reader over bytes in memory. The buffer is declared before the reader, so it outlives
// it.
ReadResult ReadLines(const QByteArray &Bytes, const QString &Encoding)
{
    QBuffer buffer;
    buffer.setData(Bytes);
    buffer.open(QIODevice::ReadOnly);
    TZorbinTextReader reader(buffer, Encoding);
    ReadResult r;
    while (!reader.AtEnd()) {
        r.lines << reader.ReadLine();
        // The answer is about the line just read, so it has to be asked for before the next
        // ReadLine.
        if (reader.LastHadBadBytes())
            r.bad << reader.LastFirstLine();
    }
    r.encoding = reader.Encoding();
    return r;
}

// Text in UTF-16 with its byte-order mark, little- or big-endian.
QByteArray Utf16(const QString &Text, bool BigEndian)
{
    QByteArray bytes = BigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    // Goes through UTF-16 code units, not characters. U+1F600 is the two units D83D and DE00, and
    // each has its own bytes ordered: little-endian gives 3D D8 00 DE.
    for (const QChar c : Text) {
        const char high = char(c.unicode() >> 8), low = char(c.unicode() & 0xFF);
        // The explicit length of 1 matters because a byte may be zero, as the high byte of "a" is,
        // and neither char is followed by a terminator.
        bytes += BigEndian ? QByteArray{&high, 1} + QByteArray{&low, 1} : QByteArray{&low, 1} + QByteArray{&high, 1};
    }
    return bytes;
}

// Bytes that are no text in the encoding don't end the reading: each such byte in these cases
// becomes one U+FFFD, the line is still given, and its number is noted.
TEST(TextReader, ReadsItsCharacterSetAndEndsLinesAtLfCrLfAndCr)
{
    // Filler that puts the bytes after it at the edge of the first 64 KB. With one "a" less, C3 is
    // byte 65536 and A9 the first byte beyond, so the two must be joined across the edge to give
    // "é".
    const QByteArray ascii64k(64 * 1024, 'a');
    const QString replacement(QChar(0xFFFD));
    const QString utf8 = QStringLiteral("UTF-8");
    struct Case {
        const char *name;
        QByteArray bytes;
        // The encoding asked for. A name in another letter case is accepted, and the reader
        // reports it in its own spelling: "koi8-r" comes back as "KOI8-R".
        QString encoding;
        QString read; // the encoding read in
        QStringList lines;
        QList<int> bad;
    };
    const Case cases[] = {
        {"byte-order mark", QByteArray("\xEF\xBB\xBF" "caf\xC3\xA9"), utf8, utf8, {QStringLiteral("café")}, {}},
        {"byte-order mark over another choice", QByteArray("\xEF\xBB\xBF" "\xD0\x9F"), QStringLiteral("windows-1251"), utf8,
         {QStringLiteral("П")}, {}},
        {"utf-8 without mark", QByteArray("caf\xC3\xA9\n\xE6\x97\xA5"), utf8, utf8, {QStringLiteral("café"), QStringLiteral("日")}, {}},
        {"windows-1251", QByteArray("\xCF\xF0\xE8\xE2\xE5\xF2 \xEC\xE8\xF0"), QStringLiteral("windows-1251"),
         QStringLiteral("windows-1251"), {QStringLiteral("Привет мир")}, {}},
        {"koi8-r, named in other letter case", QByteArray("\xF0\xD2\xC9\xD7\xC5\xD4"), QStringLiteral("koi8-r"),
         QStringLiteral("KOI8-R"), {QStringLiteral("Привет")}, {}},
        {"windows-1252", QByteArray("caf\xE9\r\n\x80uro"), QStringLiteral("windows-1252"), QStringLiteral("windows-1252"),
         {QStringLiteral("café"), QStringLiteral("€uro")}, {}},
        {"shift_jis, a line end in no character", QByteArray("\x93\xFA\x96\x7B\n\x8C\xEA"), QStringLiteral("Shift_JIS"),
         QStringLiteral("Shift_JIS"), {QStringLiteral("日本"), QStringLiteral("語")}, {}},
        {"windows-1251 under utf-8 is told", QByteArray("ok\n\xCF\xF0\xE8\n\xEF\xBF\xBD kept"), utf8, utf8,
         {QStringLiteral("ok"), replacement + replacement + replacement, replacement + QStringLiteral(" kept")}, {2}},
        {"overlong form is no utf-8", QByteArray("a\xC0\xAF"), utf8, utf8, {QStringLiteral("a") + replacement + replacement}, {1}},
        {"sequence cut by the file's end", QByteArray("a\xE2\x82"), utf8, utf8, {QStringLiteral("a") + replacement + replacement}, {1}},
        {"bad byte after the first 64 KB", ascii64k + "\n\xE9", utf8, utf8, {QString(ascii64k), replacement}, {2}},
        {"sequence cut at 64 KB goes on", ascii64k.left(64 * 1024 - 1) + "\xC3\xA9", utf8, utf8,
         {QString(ascii64k.left(64 * 1024 - 1)) + QStringLiteral("é")}, {}},
        {"line ends", QByteArray("a\r\nb\rc\nd"), utf8, utf8, {"a", "b", "c", "d"}, {}},
        {"final line end adds no line", QByteArray("a\n\n"), utf8, utf8, {"a", ""}, {}},
        {"CR LF across the read chunk", QByteArray(64 * 1024 - 1, 'x') + "\r\ny", utf8, utf8,
         {QString(64 * 1024 - 1, QLatin1Char('x')), "y"}, {}},
        {"empty", QByteArray(), utf8, utf8, {}, {}},
        // A UTF-16 mark says UTF-16 in its byte order, whatever was chosen; a line end may fall
        // anywhere in the blocks read.
        {"utf-16le mark", Utf16(QString::fromUtf16(u"caf\u00E9\r\n\u041F\u0440;\u65E5\U0001F600"), false), QStringLiteral("windows-1251"),
         QStringLiteral("UTF-16LE"), {QStringLiteral("café"), QStringLiteral("Пр;日\U0001F600")}, {}},
        {"utf-16be mark", Utf16(QString::fromUtf16(u"a\n\u041F"), true), utf8, QStringLiteral("UTF-16BE"), {QStringLiteral("a"), QStringLiteral("П")}, {}},
        {"utf-16 across the blocks read", Utf16(QString(40 * 1024, QLatin1Char('x')) + QStringLiteral("\r\ny"), false), utf8,
         QStringLiteral("UTF-16LE"), {QString(40 * 1024, QLatin1Char('x')), "y"}, {}},
    };
    for (const Case &c : cases) {
        const ReadResult r = ReadLines(c.bytes, c.encoding);
        EXPECT_EQ(r.encoding, c.read) << c.name;
        EXPECT_EQ(r.lines, c.lines) << c.name;
        EXPECT_EQ(r.bad, c.bad) << c.name;
    }
    // Only the character sets of the list are read.
    QBuffer none;
    // UTF-16LE can result from a byte-order mark, as above, but can't be asked for by name.
    EXPECT_THROW(TZorbinTextReader(none, QStringLiteral("UTF-16LE")), EZorbinError);
    EXPECT_EQ(ZorbinTextEncodings().value(0), utf8);
    for (const char *name : {"windows-1251", "ISO-8859-5", "KOI8-R", "IBM866", "GB18030"})
        EXPECT_TRUE(ZorbinTextEncodings().contains(QLatin1String(name))) << name;
}

// ReadRecord joins physical lines for as long as a quoted field is open, and puts the line end
// that was read back into the value.
TEST(TextReader, QuotedFieldsGoOnOverLinesKeepingTheLineEnds)
{
    QBuffer buffer;
    // The break inside a value stays as it stood, CR LF in record 1 and LF in record 2, while the
    // lone CR after d' ends record 2. In the unclosed last field the file's final line end is not
    // part of the value.
    buffer.setData("1,'a\r\nb',x\n2,'c''\nd'\r3,'e'\n4,'open\n");
    buffer.open(QIODevice::ReadOnly);
    TZorbinTextReader reader(buffer);
    std::vector<QStringList> records;
    while (!reader.AtEnd()) {
        QStringList fields;
        reader.ReadRecord(QLatin1Char('\''), QLatin1Char(','), fields);
        records.push_back(fields);
    }
    const std::vector<QStringList> expected = {
        {"1", "a\r\nb", "x"},
        {"2", "c'\nd"}, // the doubled quote right before the break keeps the field open
        {"3", "e"},
        {"4", "open"}, // still open at the end of the file
    };
    EXPECT_EQ(records, expected);
    // Physical lines are counted, not records: records 1 and 2 take two lines each, 3 and 4 one
    // each.
    EXPECT_EQ(reader.LineCount(), 6);
}

// ---- the component --------------------------------------------------------------------------

class TextImport : public ::testing::Test
{
protected:
    // With the default name each call overwrites the same file; a test that needs two sources at
    // once has to name them.
    QString Write(const QByteArray &Bytes, const QString &Name = QStringLiteral("source.txt"))
    {
        const QString path = ScratchDir() + QLatin1Char('/') + Name;
        WriteBytes(path, Bytes);
        return path;
    }

    // A delimited import of File with Map lines "c<N>=N" for the given field numbers.
    void Delimited(TZorbin2ASCII &Import, const QString &File, QChar Comma, QChar Quote, int Fields)
    {
        // Sets just file, layout and Map. Rows to skip, encoding and destination stay with the
        // caller.
        Import.SetFileName(File);
        Import.SetComma(Comma);
        Import.SetQuote(Quote);
        Import.Map().Clear();
        // Field numbers start at 1. Both places marked %1 are filled by the one arg, so n = 2
        // gives "c2=2".
        for (int n = 1; n <= Fields; ++n)
            Import.Map().Add(QStringLiteral("c%1=%1").arg(n));
    }
};

// The manifest has one entry per file, keyed by file name, with its delimiter, quote, encoding and
// the rows expected after import. The files are made once per process, so they must be treated as
// read-only here.
TEST_F(TextImport, CsvOfPythonsCsvModuleReadsBackAsWritten)
{
    const PythonSources &sources = WrittenSources();
    ASSERT_TRUE(sources.Error.isEmpty()) << sources.Error.toStdString();
    const QJsonObject files = sources.Manifest.value(QStringLiteral("csv")).toObject();
    // The loop below would pass over an empty or partial manifest without a failure, so the number
    // of files is fixed here. A file added to the script's csv set needs this number changed.
    ASSERT_EQ(files.size(), 5);
    for (auto it = files.begin(); it != files.end(); ++it) {
        const QJsonObject file = it.value().toObject();
        // A new component for each file, so that no setting carries over to the next.
        TZorbin2ASCII import;
        // at(0) needs a string that isn't empty, so the manifest has to give a delimiter and a
        // quote for each file.
        Delimited(import, sources.Folder + QLatin1Char('/') + it.key(), file.value("delimiter").toString().at(0),
                  file.value("quote").toString().at(0), 3);
        import.SetEncoding(file.value("encoding").toString());
        import.SetSkipFirstRows(1);
        // Quoted values with their blanks, unquoted ones trimmed.
        std::vector<QStringList> expected;
        for (const QJsonValue &row : file.value("imported").toArray()) {
            QStringList values;
            for (const QJsonValue &v : row.toArray())
                values << v.toString();
            expected.push_back(values);
        }
        EXPECT_EQ(RunUserDefined(import), expected) << it.key().toStdString();
    }
}

TEST_F(TextImport, CsvWrittenByTheExportersRulesReadsBackAsWritten)
{
    // Every value between quotes with the quote doubled, a header line followed by the
    // delimiter, captions, CR LF: 8-bit text.
    const std::vector<QStringList> rows = {
        {"plain", "semi;colon", "say \"hi\""},
        {"two\r\nlines", "", "Grüße €"},
        {"\"", "trailing;", "x"},
    };
    // Takes its argument by value because replace works in place and the rows are compared again
    // at the end. The value say "hi" becomes "say ""hi""".
    const auto quoted = [](QString v) { return QLatin1Char('"') + v.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"'); };
    QString text = QStringLiteral("Exported rows;\r\n\"A\";\"B\";\"C\"\r\n");
    for (const QStringList &row : rows) {
        QStringList cells;
        for (const QString &v : row)
            cells << quoted(v);
        text += cells.join(QLatin1Char(';')) + QStringLiteral("\r\n");
    }
    QStringEncoder encoder("windows-1252");
    TZorbin2ASCII import;
    // The encoder's result is turned into bytes when it converts to Write's QByteArray parameter.
    // In windows-1252 ü, ß and € are one byte each, so reading the file as UTF-8 would not give
    // these rows back.
    Delimited(import, Write(encoder(text)), QLatin1Char(';'), QLatin1Char('"'), 3);
    import.SetEncoding(QStringLiteral("windows-1252"));
    import.SetSkipFirstRows(2);
    EXPECT_EQ(RunUserDefined(import), rows);
}

TEST_F(TextImport, FixedWidthSlicesTrimmedAndSkippedLines)
{
    // The header is passed over as a line, the blank line after it as blank; the last line has no
    // line end; a slice beyond a short line is empty.
    TZorbin2ASCII import;
    import.SetFileName(Write("Code Name\n\n001Smith\n   \t\n002Jones     Extra"));
    import.SetComma(QChar());
    // A source is "start;length" with the start counted from 0. In "002Jones     Extra" 0;3 gives
    // "002", 3;10 covers Jones and its five blanks, and 13;5 gives "Extra". In "001Smith" the Name
    // slice simply stops at the line's end.
    for (const char *line : {"Code=0;3", "Name=3;10", "Tail=13;5", "Far=40;5"})
        import.Map().Add(QString::fromLatin1(line));
    import.SetSkipFirstRows(1);
    // Five lines give two rows: the line of blanks and a tab counts as blank too.
    const std::vector<QStringList> expected = {{"001", "Smith", "", ""}, {"002", "Jones", "Extra", ""}};
    EXPECT_EQ(RunUserDefined(import), expected);
}

TEST_F(TextImport, SkippedLinesAreLinesAndMissingFieldsAreEmpty)
{
    // A quote in a skipped title line opens nothing; a row with fewer fields leaves the rest empty.
    TZorbin2ASCII import;
    // If the quote in the title opened a field, the rows below would be swallowed into it. The
    // source 0 added to the Map stands for no field and gives an empty value.
    Delimited(import, Write("Report \"Q1\r\n\r\n1,a,x\r\n2\r\n"), QLatin1Char(','), QLatin1Char('"'), 3);
    import.Map().Add(QStringLiteral("zero=0"));
    import.SetSkipFirstRows(1);
    const std::vector<QStringList> expected = {{"1", "a", "x", ""}, {"2", "", "", ""}};
    EXPECT_EQ(RunUserDefined(import), expected);
}

TEST_F(TextImport, QuotedValuesKeepTheirBlanksAndFaultsGoToTheLogWithTheirLines)
{
    // A quoted value keeps its blanks, an unquoted one is trimmed; a row shorter than the header
    // goes in with a note, so does a quote left open at the end of the file; bytes that are no
    // UTF-8 fail their row. Each names its line.
    TZorbin2ASCII import;
    Delimited(import,
              Write("id,name,note\n1,\"  kept  \",  trimmed  \n2,short\n3,\"bad \xCF\xF0\",x\n4,\"open\nstill\n"),
              QLatin1Char(','), QLatin1Char('"'), 3);
    import.SetSkipFirstRows(1);
    import.SetErrorLog(true);
    import.SetErrorLogFileName(ScratchDir() + QStringLiteral("/notes.log"));
    const std::vector<QStringList> expected = {{"1", "  kept  ", "trimmed"}, {"2", "short", ""}, {"4", "open\nstill", ""}};
    EXPECT_EQ(RunUserDefined(import), expected);
    EXPECT_EQ(import.ErrorCount(), 1);
    EXPECT_EQ(import.WarningCount(), 3);
    QStringList lines;
    // Keeps what follows the first " - " of an entry, so the part before it is not compared.
    for (int i = 0; i < import.Errors().Count(); ++i)
        lines << import.Errors()[i].section(QStringLiteral(" - "), 1);
    EXPECT_EQ(lines, (QStringList{"Line 3: 2 field(s) where the header has 3", "Line 4: bytes that are not valid UTF-8 text",
                                  "Line 5: 2 field(s) where the header has 3",
                                  "Line 5: a quoted value is not closed at the end of the file"}));
    // The component still exists here, so the log has to be complete when the run ends and not
    // when the object is destroyed.
    QFile log(ScratchDir() + QStringLiteral("/notes.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.endsWith(QStringLiteral("1 error(s) found\r\n3 warning(s) found\r\n\r\n"))) << text.toStdString();

    // The same bytes in the character set they were written in go in; without a header the
    // first row is the measure.
    TZorbin2ASCII latin;
    // The Map takes two fields and row 2 has both, yet the row is still noted as short: the number
    // of fields is measured against the first row of the file, not against the Map.
    Delimited(latin, Write("1,a,b\n2,\"\xCF\xF0\"\n"), QLatin1Char(','), QLatin1Char('"'), 2);
    latin.SetEncoding(QStringLiteral("windows-1251"));
    latin.SetErrorLog(true);
    latin.SetErrorLogFileName(QString());
    EXPECT_EQ(RunUserDefined(latin), (std::vector<QStringList>{{"1", "a"}, {"2", "Пр"}}));
    // The text of the whole list is compared, so a second entry would fail this as well; trimmed
    // takes off the line end after the last one.
    EXPECT_EQ(latin.Errors().Text().section(QStringLiteral(" - "), 1).trimmed(),
              QStringLiteral("Line 2: 2 field(s) where the first row has 3"));

    // SetEncoding takes the unknown name without complaint, as it stands outside MessageOf; the
    // run is what refuses it.
    TZorbin2ASCII unknown;
    Delimited(unknown, Write("1\n"), QLatin1Char(','), QLatin1Char('"'), 1);
    unknown.SetImportDestination(zidUserDefined);
    unknown.SetEncoding(QStringLiteral("no-such-set"));
    EXPECT_EQ(MessageOf([&] { unknown.Execute(); }), QStringLiteral("Unknown character set \"no-such-set\""));
}

TEST_F(TextImport, MapSourcesMustBeNumbersForTheLayout)
{
    struct Case {
        QChar comma;
        QString source;
        bool ok;
    };
    // With a delimiter the source must be a number. Without one it must be "start;length" with
    // both numbers present, so "3" and "0;" fail.
    const Case cases[] = {
        {QLatin1Char(','), QStringLiteral("2"), true},      {QLatin1Char(','), QStringLiteral("x"), false},
        {QLatin1Char(','), QStringLiteral("0;3"), false},   {QChar(), QStringLiteral("0;3"), true},
        {QChar(), QStringLiteral("3"), false},              {QChar(), QStringLiteral("a;3"), false},
        {QChar(), QStringLiteral("0;"), false},
    };
    const QString file = Write("1,2\n");
    for (const Case &c : cases) {
        // The Map line for a is valid in either layout, so the outcome depends on b alone.
        TZorbin2ASCII import;
        import.SetImportDestination(zidUserDefined);
        import.SetFileName(file);
        import.SetComma(c.comma);
        import.Map().Add(c.comma.isNull() ? QStringLiteral("a=0;1") : QStringLiteral("a=1"));
        import.Map().Add(QStringLiteral("b=") + c.source);
        // CheckProperties is called directly, so a bad Map is found without a run.
        EXPECT_EQ(MessageOf([&] { import.CheckProperties(); }),
                  c.ok ? QStringLiteral("(none)") : QStringLiteral("Missing definition of map"))
            << c.source.toStdString();
    }
}

TEST_F(TextImport, RecordOrLineLongerThan64MBEndsTheRun)
{
    // Written a megabyte at a time: head, then Count times Chunk, then tail.
    const auto write = [](const char *Name, const QByteArray &Head, const QByteArray &Chunk, int Count,
                          const QByteArray &Tail) {
        const QString path = ScratchDir() + QLatin1Char('/') + QLatin1String(Name);
        QFile f(path);
        // EXPECT and not ASSERT: ASSERT_TRUE returns without a value, which a lambda that returns
        // the path doesn't allow.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(Head);
        for (int i = 0; i < Count; ++i)
            f.write(Chunk);
        f.write(Tail);
        return path;
    };
    const QByteArray mb(1 << 20, 'x');
    struct Case {
        QString file;
        QString message;
        int rowsBefore;
    };
    // Both files are written while this array is built. In line.csv the second line is 64 ×
    // 1048576 + 1 = 67108865 bytes, one over the limit. In record.csv each line is far below the
    // limit, so only the sum kept for the open record can pass it, and the message names the line
    // where that record began.
    const Case cases[] = {
        // One line of 64 MB and a byte after the line "h".
        {write("line.csv", "h\n", mb, 64, "x\nafter\n"), QStringLiteral("Line 2: record longer than 64 MB"), 1},
        // A quote opened on line 1 that never closes: the record grows line by line past the limit.
        {write("record.csv", "\"", mb + "\r\n", 65, ""), QStringLiteral("Line 1: record longer than 64 MB"), 0},
    };
    for (const Case &c : cases) {
        TZorbin2ASCII import;
        Delimited(import, c.file, QLatin1Char(','), QLatin1Char('"'), 1);
        int rows = 0;
        // Shows that OnAfterImport is called even when the run ends with an exception.
        bool finished = false;
        import.OnAfterImport = [&](TZorbin2 *) { finished = true; };
        import.SetImportDestination(zidUserDefined);
        import.OnUserDefinedImport = [&](TZorbin2 *, TZorbinRow &) { ++rows; };
        EXPECT_EQ(MessageOf([&] { import.Execute(); }), c.message);
        EXPECT_TRUE(finished);
        // Rows delivered before the fault stay delivered: "h" counts in the first case, while
        // "after" is never reached.
        EXPECT_EQ(rows, c.rowsBefore);
    }
}

TEST_F(TextImport, FileThatCannotBeOpenedEndsTheRunAfterItStarted)
{
    TZorbin2ASCII import;
    // The file exists when Execute is called and is removed in OnBeforeImport, so the failure
    // falls on the opening, once the run has started.
    const QString file = Write("1\n", QStringLiteral("vanishing.csv"));
    Delimited(import, file, QLatin1Char(','), QLatin1Char('"'), 1);
    import.SetImportDestination(zidUserDefined);
    QStringList events;
    import.OnBeforeImport = [&](TZorbin2 *) {
        events << QStringLiteral("before");
        QFile::remove(file);
    };
    import.OnAfterImport = [&](TZorbin2 *) { events << QStringLiteral("after"); };
    EXPECT_THROW(import.Execute(), EInOutError);
    // Each event comes exactly once and in order, although the exception still leaves Execute.
    EXPECT_EQ(events, (QStringList{"before", "after"}));
}

TEST_F(TextImport, OptionsSectionRoundTrips)
{
    TZorbin2ASCII saved;
    saved.SetComma(QLatin1Char('\t'));
    saved.SetQuote(QChar());
    saved.SetSkipFirstRows(3);
    // The braces are needed: with parentheses around QString() this would declare a function and
    // not an object.
    TMemIniFile ini{QString()};
    saved.SaveConfiguration(ini);
    // Characters are saved as "#" and their decimal code, tab as "#9". That way a null quote,
    // meaning no quoting, is written as "#0" and can be told from a missing key.
    EXPECT_EQ(ini.ReadString(QStringLiteral("ASCII_OPTIONS"), QStringLiteral("Comma"), QString()), QStringLiteral("#9"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("ASCII_OPTIONS"), QStringLiteral("Quote"), QString()), QStringLiteral("#0"));

    TZorbin2ASCII loaded;
    // Set to something other than the saved tab, so that the tab found after loading can have come
    // only from the ini.
    loaded.SetComma(QLatin1Char(';'));
    loaded.LoadConfiguration(ini);
    EXPECT_EQ(loaded.Comma(), QChar(QLatin1Char('\t')));
    EXPECT_TRUE(loaded.Quote().isNull());
    EXPECT_EQ(loaded.SkipFirstRows(), 3);

    // Keys that are missing keep what the component has.
    TMemIniFile empty{QString()};
    // The values loaded just before are what has to survive, so a load that fell back to other
    // values would show.
    loaded.LoadConfiguration(empty);
    EXPECT_EQ(loaded.Comma(), QChar(QLatin1Char('\t')));
    EXPECT_EQ(loaded.SkipFirstRows(), 3);
}

TEST_F(TextImport, PreviewReadsAtMost21RecordsThroughTheSharedReader)
{
    QByteArray text;
    // Each fifth record covers two lines. The first 21 records include 5, 10, 15 and 20 and so
    // take 25 lines, which shows that the limit counts records and not lines.
    for (int i = 1; i <= 30; ++i)
        text += QByteArray::number(i) + (i % 5 == 0 ? ",\"two\nlines\"\n" : ",x\n");
    const QList<QStringList> records = ReadDelimitedPreview(Write(text), QLatin1Char('"'), QLatin1Char(','));
    // ASSERT, because the indexes up to 20 below need the entries to be there.
    ASSERT_EQ(records.size(), 21);
    EXPECT_EQ(records[4], (QStringList{"5", "two\nlines"}));
    EXPECT_EQ(records[20], (QStringList{"21", "x"}));
    // A file that doesn't exist gives an empty preview, not an exception.
    EXPECT_TRUE(ReadDelimitedPreview(ScratchDir() + QStringLiteral("/none.csv"), QLatin1Char('"'), QLatin1Char(',')).isEmpty());
}

} // namespace
