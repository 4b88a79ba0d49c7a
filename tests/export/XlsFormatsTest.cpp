// Excel cell formats: the colour table, defaults, the settings-file form, the FONT and XF record
// bodies, number format texts in the workbook's syntax and the style files.
#include "export/ZorbexXLSFormats.h"
#include "export/ZorbexXLSWriter.h"
#include "platform/ini/IniFile.h"
#include "tests/export/ExportFixtures.h"

#include <QtEndian>
#include <gtest/gtest.h>

#include <functional>
#include <set>

using namespace tidewell::test;

namespace {

// Checks Excel cell formats from the model down to the bytes: colour texts, defaults and copies,
// the settings-file form, record bodies, number format texts and style files. There is no fixture;
// a test builds its formats, sends them through a converter and compares the result with literal
// values, so a changed ordinal, key or bit place shows up here. U16 and U32 read little-endian
// fields of a built record at a byte offset. They do not check its length, so the offset must lie
// inside the record. Tests that need files make a fresh directory.
quint16 U16(const QByteArray &B, int At)
{
    return qFromLittleEndian<quint16>(B.constData() + At);
}

// Meant for the XF field at offset 14, whose parts cross the 16-bit border: the seven colour bits
// from bit 14 on lie in both halves.
quint32 U32(const QByteArray &B, int At)
{
    return qFromLittleEndian<quint32>(B.constData() + At);
}

} // namespace

TEST(XlsColors, PaletteTextsAndTheWayBack)
{
    struct Case {
        TxlsColor color;
        int palette;
        const char *text;
    };
    // The hex texts put blue first and red last: orange, \"$000066FF\", is red FF, green 66 and
    // blue 00. Colours with a basic name are written by that name instead.
    const Case cases[] = {
        {clrBlack, 8, "clBlack"},          {clrBrown, 60, "$00003399"},     {clrDarkBlue, 18, "clNavy"},
        {clrOrange, 53, "$000066FF"},      {clrDarkYellow, 19, "clOlive"},  {clrGray25Percent, 22, "clSilver"},
        {clrLihtGreen, 42, "$00CCFFCC"},   {clrLavender, 46, "$00FF99CC"}, {clrWhite, 9, "clWhite"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(XlsPaletteIndex(c.color), c.palette) << c.text;
        EXPECT_EQ(ColorToText(c.color), QString::fromLatin1(c.text));
    }
    // Every colour has its own palette entry and comes back from its text.
    std::set<int> palette;
    // Two colours sharing an index would make the set smaller than the number of colours, and two
    // sharing a text could not both come back.
    for (int i = 0; i < kXlsColorCount; ++i) {
        const auto color = TxlsColor(i);
        palette.insert(XlsPaletteIndex(color));
        EXPECT_EQ(TextToColor(ColorToText(color)), color) << i;
    }
    EXPECT_EQ(palette.size(), size_t(kXlsColorCount));
    // The set is sorted, so its first and last members are the bounds: the indexes lie within 8 to
    // 63.
    EXPECT_GE(*palette.begin(), 8);
    EXPECT_LE(*palette.rbegin(), 63);

    // One colour in three spellings, hex, name in any case and decimal: 12632256 is C0C0C0 in hex.
    EXPECT_EQ(TextToColor(QStringLiteral("$00C0C0C0")), clrGray25Percent);
    EXPECT_EQ(TextToColor(QStringLiteral("clsilver")), clrGray25Percent);
    EXPECT_EQ(TextToColor(QStringLiteral("12632256")), clrGray25Percent);
    EXPECT_EQ(TextToColor(QStringLiteral("$00123456")), clrBlack) << "#563412 is not in the table";
    EXPECT_EQ(TextToColor(QStringLiteral("clWindowText")), clrBlack) << "a system colour has no RGB of the table";
    // A text that is neither a number nor a known colour name throws, whereas a readable colour
    // that the table lacks falls back to black.
    EXPECT_THROW(TextToColor(QStringLiteral("reddish")), EConvertError);
}

TEST(XlsFormatModel, DefaultsAssignmentAndIsDefault)
{
    TXLSOptions options;
    EXPECT_TRUE(options.PageHeader.isEmpty());
    EXPECT_EQ(options.PageFooter, QStringLiteral("Page &P of &N"));
    // The title a new object starts with has a blank in it; setting an empty title gives another
    // one, without the blank.
    EXPECT_EQ(options.SheetTitle(), QStringLiteral("Sheet 1"));
    options.SetSheetTitle(QString());
    EXPECT_EQ(options.SheetTitle(), QStringLiteral("Sheet1"));
    EXPECT_TRUE(options.CaptionsFormat()->Font()->Style.contains(xfsBold));
    EXPECT_TRUE(options.DataFormat()->Font()->Style.isEmpty());

    // A class-library font: its basic colours are taken over, others become black.
    TFont font;
    font.Name = QStringLiteral("Courier New");
    font.Size = 12;
    font.Charset = 238;
    // Underline is a style in the class-library font but a field of its own here, so it must leave
    // the set and turn into a single underline.
    font.Style = {fsBold, fsUnderline, fsStrikeOut};
    font.Color = clSilver;
    TxlsFont xf;
    // Set beforehand to show that Assign clears it and does not keep a value from before.
    xf.Script = fscSubscript;
    xf.Assign(&font);
    EXPECT_EQ(xf.Name, QStringLiteral("Courier New"));
    EXPECT_EQ(xf.Size, 12);
    EXPECT_EQ(xf.Charset, 238);
    EXPECT_EQ(xf.Style, (TxlsFontStyles{xfsBold, xfsStrikeOut}));
    EXPECT_EQ(xf.Underline, fulSingle);
    EXPECT_EQ(xf.Script, fscNone);
    EXPECT_EQ(xf.Color, clrGray25Percent);
    // The colour left by the first Assign is gray, so black here means the unknown value was
    // really replaced.
    font.Color = 0x123456;
    xf.Assign(&font);
    EXPECT_EQ(xf.Color, clrBlack);
    font.Color = clWindowText;
    xf.Assign(&font);
    EXPECT_EQ(xf.Color, clrBlack);

    // A field format copies its own fields; SetDefault clears them.
    TxlsFieldFormat a, b;
    a.FieldName = QStringLiteral("Price");
    a.Width = 12;
    a.Aggregate = aggMax;
    a.Fill()->Pattern = ptSolid;
    // Both levels are copied: the field's name, width and aggregate, and the fill that belongs to
    // the common format.
    b.Assign(&a);
    EXPECT_EQ(b.FieldName, QStringLiteral("Price"));
    EXPECT_EQ(b.Width, 12);
    EXPECT_EQ(b.Aggregate, aggMax);
    EXPECT_EQ(b.Fill()->Pattern, ptSolid);
    EXPECT_EQ(b.DisplayName(), QStringLiteral("Price"));
    b.SetDefault();
    EXPECT_TRUE(b.FieldName.isEmpty());
    EXPECT_EQ(b.Aggregate, aggNone);
    EXPECT_EQ(b.Fill()->Pattern, ptNone);

    TxlsFieldFormats formats;
    formats.Add()->FieldName = QStringLiteral("One");
    formats.Add()->FieldName = QStringLiteral("Two");
    // Names are found in any case; an unknown one gives -1.
    EXPECT_EQ(formats.IndexOf(QStringLiteral("TWO")), 1);
    EXPECT_EQ(formats.IndexOf(QStringLiteral("three")), -1);

    // IsDefault wants a white second fill colour, so a fresh format is not default.
    struct Case {
        const char *name;
        // Applied to a fresh format for each row, so the changes of one row do not reach the next.
        std::function<void(TxlsFormat &)> change;
        bool isDefault;
    };
    // The rows after the second set the white foreground first, which alone makes a format
    // default, and then change one more thing. That one thing is then what makes the answer false.
    // The name is compared with its case: the default is \"arial\", so \"Arial\" counts as a
    // change.
    const Case cases[] = {
        {"fresh format (black fill foreground)", [](TxlsFormat &) {}, false},
        {"white fill foreground", [](TxlsFormat &f) { f.Fill()->Foreground = clrWhite; }, true},
        {"bold", [](TxlsFormat &f) { f.Fill()->Foreground = clrWhite; f.Font()->Style.include(xfsBold); }, false},
        {"Arial in capitals", [](TxlsFormat &f) { f.Fill()->Foreground = clrWhite; f.Font()->Name = QStringLiteral("Arial"); }, false},
        {"charset 0", [](TxlsFormat &f) { f.Fill()->Foreground = clrWhite; f.Font()->Charset = 0; }, false},
        {"diagonal border", [](TxlsFormat &f) { f.Fill()->Foreground = clrWhite; f.Borders()->DiagUp.Style = bstThin; }, false},
        {"top alignment", [](TxlsFormat &f) { f.Fill()->Foreground = clrWhite; f.Alignment()->Vertical = valTop; }, false},
        {"wrap", [](TxlsFormat &f) { f.Fill()->Foreground = clrWhite; f.SetWrap(true); }, false},
    };
    for (const Case &c : cases) {
        TxlsFormat f;
        c.change(f);
        EXPECT_EQ(IsDefault(f), c.isDefault) << c.name;
    }
}

TEST(XlsFormatModel, SettingsFileFormKeysDefaultsAndBadValues)
{
    const QString path = FreshDir(QStringLiteral("xls-ini")) + QStringLiteral("/formats.ini");
    // The lines are checked in memory through Lines(), so nothing needs to be written to the path.
    TMemIniFile ini(path);
    TxlsFieldFormat f;
    f.Font()->Name = QStringLiteral("Courier New");
    f.Font()->Size = 14;
    f.Font()->Color = clrGray25Percent;
    f.Font()->Style = {xfsBold, xfsStrikeOut};
    f.Font()->Underline = fulDoubleAccounting;
    f.Alignment()->Horizontal = halRight;
    f.Alignment()->Vertical = valCenter;
    f.Borders()->Top.Style = bstDouble;
    f.Borders()->Top.Color = clrRed;
    f.Borders()->Left.Style = bstHair;
    f.Fill()->Pattern = ptChess;
    f.Fill()->Background = clrYellow;
    f.Fill()->Foreground = clrBrown;
    f.Aggregate = aggAvg;
    f.SaveToIni(ini, QStringLiteral("XLS_FIELD_PRICE"));
    EXPECT_EQ(ini.Lines().join(QLatin1Char('|')),
              QStringLiteral("[XLS_FIELD_PRICE]|FontName=Courier New|FontSize=14|FontColor=clSilver|FontBold=1|"
                             "FontItalic=0|FontStrikeOut=1|FontUnderline=4|HorAlignment=3|VertAlignment=1|"
                             "BorderTop=6|BorderTopColor=clRed|BorderBottom=0|BorderBottomColor=clBlack|"
                             "BorderLeft=7|BorderLeftColor=clBlack|BorderRight=0|BorderRightColor=clBlack|"
                             "FillPattern=2|FillBackground=clYellow|FillForeground=$00003399|Aggregate=2|"));

    // Back into a format whose unstored parts stay as they are.
    TxlsFieldFormat g;
    // Script, character set, wrap and the diagonals have no keys in the text above, so loading
    // must leave these four alone.
    g.Font()->Script = fscSuperscript;
    g.Font()->Charset = 204;
    g.SetWrap(true);
    g.Borders()->DiagDown.Style = bstThin;
    // The section was saved in capitals; names of sections are found in any case.
    g.LoadFromIni(ini, QStringLiteral("xls_field_price"));
    // What g must be after loading: the stored parts of f together with the four unstored ones g
    // had before.
    TxlsFieldFormat expected;
    expected.Assign(&f);
    expected.Font()->Script = fscSuperscript;
    expected.Font()->Charset = 204;
    expected.SetWrap(true);
    expected.Borders()->DiagDown.Style = bstThin;
    EXPECT_TRUE(g.Font()->SameAs(*expected.Font()));
    EXPECT_TRUE(g.Borders()->SameAs(*expected.Borders()));
    EXPECT_TRUE(g.Fill()->SameAs(*expected.Fill()));
    EXPECT_TRUE(g.Alignment()->SameAs(*expected.Alignment()));
    EXPECT_TRUE(g.Wrap());
    EXPECT_EQ(g.Aggregate, aggAvg);

    // A missing section gives the defaults of the settings-file form.
    g.LoadFromIni(ini, QStringLiteral("NOTHING"));
    // Values from the earlier load do not survive: Courier New, centre, yellow, brown and the
    // average all go back to their defaults.
    EXPECT_EQ(g.Font()->Name, QStringLiteral("arial"));
    EXPECT_EQ(g.Alignment()->Vertical, valBottom);
    EXPECT_EQ(g.Fill()->Background, clrWhite);
    EXPECT_EQ(g.Fill()->Foreground, clrBlack);
    EXPECT_EQ(g.Aggregate, aggNone);

    // Ordinals outside their enumeration keep the default rather than spill into other bits.
    const QString bad = QStringLiteral("BAD");
    // One bad ordinal for each kind of key, such as an underline of 5, one past the 4 stored above
    // for double accounting, or a vertical alignment of -1.
    for (const auto &[key, value] : std::vector<std::pair<QString, QString>>{
             {QStringLiteral("FillPattern"), QStringLiteral("40")},
             {QStringLiteral("HorAlignment"), QStringLiteral("9")},
             {QStringLiteral("VertAlignment"), QStringLiteral("-1")},
             {QStringLiteral("BorderTop"), QStringLiteral("14")},
             {QStringLiteral("FontUnderline"), QStringLiteral("5")},
             {QStringLiteral("Aggregate"), QStringLiteral("7")}})
        ini.WriteString(bad, key, value);
    g.LoadFromIni(ini, bad);
    EXPECT_EQ(g.Fill()->Pattern, ptNone);
    EXPECT_EQ(g.Alignment()->Horizontal, halGeneral);
    EXPECT_EQ(g.Alignment()->Vertical, valBottom);
    EXPECT_EQ(g.Borders()->Top.Style, bstNone);
    EXPECT_EQ(g.Font()->Underline, fulNone);
    EXPECT_EQ(g.Aggregate, aggNone);

    // A colour that is no colour stops the load there; what came before it stays loaded.
    ini.WriteString(QStringLiteral("COLOUR"), QStringLiteral("FontName"), QStringLiteral("Times"));
    // The keys are read in the order in which they are saved: name, size, colour, bold. The bad
    // colour thus has two good keys before it and one behind.
    ini.WriteString(QStringLiteral("COLOUR"), QStringLiteral("FontSize"), QStringLiteral("20"));
    ini.WriteString(QStringLiteral("COLOUR"), QStringLiteral("FontColor"), QStringLiteral("greenish"));
    ini.WriteString(QStringLiteral("COLOUR"), QStringLiteral("FontBold"), QStringLiteral("1"));
    TxlsFormat h;
    // The exception comes from the colour, so the load is not undone: name and size are in place
    // and bold was not reached.
    EXPECT_THROW(h.LoadFromIni(ini, QStringLiteral("COLOUR")), EConvertError);
    EXPECT_EQ(h.Font()->Name, QStringLiteral("Times"));
    EXPECT_EQ(h.Font()->Size, 20);
    EXPECT_FALSE(h.Font()->Style.contains(xfsBold));
}

TEST(XlsRecords, FontAndCellFormatBodies)
{
    TxlsFont font;
    // Six characters, some of them outside Latin-1, so that the name needs two bytes for each: 16
    // + 2 * 6 gives 28.
    font.Name = QStringLiteral("Zażółć");
    font.Size = 12;
    font.Style = {xfsBold, xfsItalic, xfsStrikeOut};
    font.Color = clrGray25Percent;
    font.Script = fscSuperscript;
    font.Underline = fulSingleAccounting;
    font.Charset = 238;
    const QByteArray b = BuildFontRecord(font);
    ASSERT_EQ(b.size(), 16 + 2 * 6);
    // The height is in twentieths of a point: 12 points are 240.
    EXPECT_EQ(U16(b, 0), 240);
    // One bit for each of the three styles in the set; bold appears once more below as the weight
    // 700.
    EXPECT_EQ(U16(b, 2), 0x0001 | 0x0002 | 0x0008);
    // Colours are stored as palette indexes, here 22 for the 25 percent gray.
    EXPECT_EQ(U16(b, 4), 22);
    EXPECT_EQ(U16(b, 6), 700);
    EXPECT_EQ(U16(b, 8), 1);
    EXPECT_EQ(quint8(b[10]), 0x21);
    EXPECT_EQ(quint8(b[12]), 238);
    // The length counts characters, not bytes; the 1 after it says that each character takes two
    // bytes.
    EXPECT_EQ(quint8(b[14]), 6);
    EXPECT_EQ(quint8(b[15]), 1);
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t *>(b.constData() + 16), 6), font.Name);
    // 200 characters are cut to 127, which makes a record of 16 + 254 = 270 bytes.
    font.Name = QString(200, QLatin1Char('n'));
    EXPECT_EQ(BuildFontRecord(font).size(), 16 + 2 * 127) << "names are cut to 127 characters";

    TxlsFont registered;
    // An XF record names its font and number format by index alone, so both are set by hand here.
    registered.Index = 5;
    TxlsTextFormat number;
    number.Index = 50;
    TxlsXFormat x;
    x.Font = &registered;
    x.TextFormat = &number;
    // Each side gets a line style of its own, so that exchanged fields would show: thin 1, medium
    // 2, dashed 3 and double 6 make 0x6321 at offset 10. The palette indexes used are red 10, blue
    // 12, green 17 and yellow 13.
    x.Borders.Left.Style = bstThin;
    x.Borders.Left.Color = clrRed;
    x.Borders.Right.Style = bstMedium;
    x.Borders.Right.Color = clrBlue;
    x.Borders.Top.Style = bstDashed;
    x.Borders.Top.Color = clrGreen;
    // No colour is given for this side: it stays black, palette index 8, and appears as 8 << 7 in
    // the field at offset 14.
    x.Borders.Bottom.Style = bstDouble;
    x.Borders.DiagUp.Style = bstDotted;
    x.Borders.DiagUp.Color = clrYellow;
    x.Fill.Pattern = ptChess;
    x.Fill.Background = clrYellow;
    x.Fill.Foreground = clrBlue;
    x.Alignment.Horizontal = halCenter;
    x.Alignment.Vertical = valTop;
    x.Wrap = true;
    const QByteArray r = BuildXFRecord(x);
    ASSERT_EQ(r.size(), 20);
    EXPECT_EQ(U16(r, 0), 5);
    EXPECT_EQ(U16(r, 2), 50);
    EXPECT_EQ(U16(r, 4), 0x0001);
    // Centre is 2 in the low bits, wrap the bit 0x08, and top alignment 0 from bit 4 on, which
    // makes 0x0A.
    EXPECT_EQ(quint8(r[6]), 0x02 | 0x08 | (0 << 4));
    // The plain record further down has 0x1000 and 0x4000 alone; a format with a font and borders
    // adds 0x0800 and 0x2000.
    EXPECT_EQ(U16(r, 8), 0x0800 | 0x1000 | 0x2000 | 0x4000);
    // Line styles: left, right, top, bottom in four bits each.
    EXPECT_EQ(U16(r, 10), 0x1 | (0x2 << 4) | (0x3 << 8) | (0x6 << 12));
    // Left and right colours, the rising diagonal.
    EXPECT_EQ(U16(r, 12), 10 | (12 << 7) | 0x8000);
    // Top and bottom colours, the diagonal's colour and style, the pattern.
    EXPECT_EQ(U32(r, 14), 17u | (8u << 7) | (13u << 14) | (4u << 21) | (2u << 26));
    // The background takes the low seven bits and the foreground the next seven: yellow 13 and
    // blue 12 give 13 + 1536 = 1549.
    EXPECT_EQ(U16(r, 18), 13 | (12 << 7));

    // Without font, number format and borders: font 1, "General", no border bits.
    const QByteArray plain = BuildXFRecord(TxlsXFormat());
    EXPECT_EQ(U16(plain, 0), 1);
    EXPECT_EQ(U16(plain, 2), 0);
    EXPECT_EQ(U16(plain, 8), 0x1000 | 0x4000);
    EXPECT_EQ(U16(plain, 10), 0);
    // Bottom alignment, the default, is 2 from bit 4 on, so the byte is 0x20 and not zero.
    EXPECT_EQ(quint8(plain[6]), 2 << 4);
    // The default fill is a white background, 9, with a black foreground, 8: 9 + 1024 = 1033.
    EXPECT_EQ(U16(plain, 18), 9 | (8 << 7));
}

TEST(XlsRecords, ColumnFormatsInTheWorkbooksSyntax)
{
    struct Case {
        const char *format;
        // The type decides how letters are read, as digits with literal text or as parts of a date
        // and time.
        TZorbexColType type;
        const char *expected;
    };
    // Text that is to appear as it stands comes out in double quotes, even a minus or a percent
    // sign; an unquoted percent sign would make the workbook multiply the value by a hundred. A
    // quote that is itself text gets a backslash. Date letters become small, milliseconds become
    // zeros, and the short AP mark is written out as AM/PM. An empty format gives \"General\".
    const Case cases[] = {
        {"", ctFloat, "General"},
        {"#,###,##0.00", ctFloat, "#,###,##0.00"},
        {"#,##0;-#,##0;\"zero\"", ctInteger, "#,##0;\"-\"#,##0;\"zero\""},
        {"#,##0.00 zł", ctCurrency, "#,##0.00\" zł\""},
        {"'$'0.00", ctCurrency, "\"$\"0.00"},
        {"0.00%", ctFloat, "0.00\"%\""},
        {"0.00E+00", ctFloat, "0.00E+00"},
        {"say \"hi\" 0", ctFloat, "\"say hi \"0"},
        {"'\"'0", ctFloat, "\\\"0"},
        {"M/d/yyyy", ctDate, "m/d/yyyy"},
        {"dd.MM.yy", ctDate, "dd.mm.yy"},
        {"dddd, MMMM d, yyyy", ctDate, "dddd, mmmm d, yyyy"},
        {"h:mm AP", ctTime, "h:mm AM/PM"},
        {"hh:mm:ss ap", ctTime, "hh:mm:ss am/pm"},
        {"HH:mm:ss.zzz", ctTime, "hh:mm:ss.000"},
        {"yyyy-MM-dd 'at' HH:mm", ctDateTime, "yyyy-mm-dd \"at\" hh:mm"},
        {"h a/p", ctTime, "h a/p"},
        {"d \"de\" MMMM", ctDate, "d \"de\" mmmm"},
        {"@", ctString, "@"},
        // m is the month unless after an hour or before the seconds, n the minute.
        {"yyyy-mm-dd", ctDate, "yyyy-mm-dd"},
        {"dd/mm/yyyy hh:nn:ss", ctDateTime, "dd/mm/yyyy hh:mm:ss"},
        {"d MMM yyyy HH:mm:ss", ctDateTime, "d mmm yyyy hh:mm:ss"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(XlsFormatText(QString::fromUtf8(c.format), c.type), QString::fromUtf8(c.expected)) << c.format;

    // The workbook tells its month and minute apart by place only, as the program does: a minute
    // away from hours and seconds (n) has no form there (such cells are written as text).
    const std::pair<const char *, bool> shown[] = {
        {"yyyy-mm-dd", true}, {"hh:mm", true}, {"mm:ss", true},  {"dd/mm/yyyy hh:nn:ss", true},
        {"d MMM yyyy HH:mm:ss", true}, {"", true}, {"HH:MM", true}, {"yyyy nn", false}, {"MM:ss", true},
        {"d nn", false},
    };
    // The letter n passes where its neighbours prove it a minute, as in \"hh:nn:ss\", and fails in
    // \"yyyy nn\", where the workbook would take its own m for a month. An empty format passes.
    for (const auto &[format, expected] : shown)
        EXPECT_EQ(XlsShowsDateFormat(QString::fromLatin1(format)), expected) << format;
}

TEST(XlsStyleFiles, SavedInOrderLoadedBackAndOldSectionsGone)
{
    const QString path = FreshDir(QStringLiteral("xls-styles")) + QStringLiteral("/styles.xst");
    // An old style section with a higher number and a foreign one: both must be gone after saving,
    // or old strips would come back with the next load.
    WriteFile(path, "[OTHER]\r\nx=1\r\n[XLS_STYLE_9]\r\nFontName=Old\r\n");
    TxlsFieldFormat a, b;
    TxlsFormat c;
    // The three formats differ in different parts, font, fill and alignment, so an exchange of
    // places would be noticed.
    a.Font()->Name = QStringLiteral("First");
    a.Aggregate = aggSum;
    b.Fill()->Pattern = ptSolid;
    b.Fill()->Background = clrRose;
    c.Alignment()->Horizontal = halFill;
    // Field formats and a plain format go into one file; the place in the list gives the number of
    // the section.
    SaveXLSStyleFile(path, {&a, &b, &c});

    TMemIniFile ini(path);
    TStringList sections;
    ini.ReadSections(sections);
    EXPECT_EQ(sections.List(), (QStringList{QStringLiteral("XLS_STYLE_0"), QStringLiteral("XLS_STYLE_1"),
                                            QStringLiteral("XLS_STYLE_2")}));
    // The aggregate belongs to field formats, so the key is there for the first format and missing
    // for the third, a plain one.
    EXPECT_TRUE(ini.ValueExists(QStringLiteral("XLS_STYLE_0"), QStringLiteral("Aggregate")));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("XLS_STYLE_2"), QStringLiteral("Aggregate")));

    const std::vector<TxlsStyleItem> items = LoadXLSStyleFile(path);
    // Stops the test here when the count is wrong, because the lines below index into the vector.
    ASSERT_EQ(items.size(), 3u);
    // The caption is ITEM_ with what follows the prefix in the section's name.
    EXPECT_EQ(items[0].Caption, QStringLiteral("ITEM_0"));
    EXPECT_EQ(items[2].Caption, QStringLiteral("ITEM_2"));
    EXPECT_EQ(items[0].Format->Font()->Name, QStringLiteral("First"));
    EXPECT_TRUE(items[1].Format->Fill()->SameAs(*b.Fill()));
    EXPECT_EQ(items[2].Format->Alignment()->Horizontal, halFill);

    // Only sections named for styles count, in file order, in any case.
    WriteFile(path, "[Xls_Style_B]\r\nFontSize=9\r\n[HEADER]\r\nline0=x\r\n[xls_style_a]\r\nFontSize=11\r\n");
    // The section named B stands first in the file and stays first, so nothing is sorted; the
    // letter after the prefix keeps its case, and [HEADER] between the two is passed over.
    const std::vector<TxlsStyleItem> mixed = LoadXLSStyleFile(path);
    ASSERT_EQ(mixed.size(), 2u);
    EXPECT_EQ(mixed[0].Caption, QStringLiteral("ITEM_B"));
    EXPECT_EQ(mixed[0].Format->Font()->Size, 9);
    EXPECT_EQ(mixed[1].Caption, QStringLiteral("ITEM_a"));
    // A file without style sections is no error: it gives an empty list.
    WriteFile(path, "[GENERAL]\r\nx=1\r\n");
    EXPECT_TRUE(LoadXLSStyleFile(path).empty());
}
