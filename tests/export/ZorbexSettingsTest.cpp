/*
 * Pins down the exact text that export settings take in an ini file, and the exact results of the
 * helpers and the writer beneath the exports. Settings and fonts are saved to an ini held in
 * memory, compared line by line, then loaded into another object and compared again. The helper
 * checks are mostly pairs of input and result chosen at the edges, such as empty text, text that
 * is too long or characters an encoding lacks. The writer works on a memory buffer, so its bytes
 * can be compared directly.
 */
#include "tests/export/ExportFixtures.h"

#include "platform/ini/IniFile.h"
#include "tests/support/LocaleScope.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace tidewell::test;

// Saving, loading into a new exporter and saving again must give the same lines twice. A value
// lost on loading shows up in the second listing wherever it differs from the default.
TEST(ExportSettings, EverySectionWrittenAndReadBackWhole)
{
    TRecordingExport e;
    e.SetGoToFirstRecord(false);
    e.SetCurrentRecordOnly(true);
    e.SetExportRecCount(5);
    e.SetSkipRecCount(2);
    e.SetOnlyVisibleFields(true);
    e.SetCaptionRow(3);
    e.SetFileName(QStringLiteral("/data/out.txt"));
    e.SetShowFile(true);
    e.SetAllowCaptions(false);
    // Chosen to be awkward to store: blanks at both ends of a line, and entries with an equals
    // sign of their own. "ID=Number" becomes "line0=ID=Number", so reading must split at the first
    // sign only.
    TStringList fields({"id", "name"}), header({"First line", "  indented "}), footer({"end"}),
        captions({"ID=Number"}), user({"Price=0.000", "When=yyyy"});
    e.SetExportedFields(&fields);
    e.SetHeader(&header);
    e.SetFooter(&footer);
    e.SetCaptions(&captions);
    e.SetUserFormats(&user);
    TZorbexFormats *f = e.Formats();
    f->SetIntegerFormat(QStringLiteral("0"));
    f->SetFloatFormat(QStringLiteral("0.0"));
    f->SetDateFormat(QStringLiteral("yyyy-MM-dd"));
    f->SetTimeFormat(QStringLiteral("HH:mm"));
    f->SetDateTimeFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
    f->SetCurrencyFormat(QStringLiteral("0.00 EUR"));
    f->SetBooleanTrue(QStringLiteral("yes"));
    f->SetBooleanFalse(QStringLiteral("no"));
    f->SetNullString(QStringLiteral("(null)"));

    // The braces matter: with QString() this line would declare a function instead of an object.
    TMemIniFile ini(QString{});
    e.SaveProperties(ini);
    const QStringList golden = {
        "[GENERAL]", "GoToFirstRecord=0", "ExportEmpty=1", "CurrentRecordOnly=1", "ExportRecCount=5", "SkipRecCount=2",
        "OnlyVisibleFields=1", "AutocalcStrType=0", "CaptionRow=3", "FileName=/data/out.txt", "ShowFile=1",
        "PrintFile=0", "AllowCaptions=0", "",
        "[FIELDS]", "field0=id", "field1=name", "",
        "[HEADER]", "line0=First line", "line1=  indented ", "",
        "[FOOTER]", "line0=end", "",
        "[CAPTIONS]", "line0=ID=Number", "",
        "[FORMATS]", "Integer=0", "Float=0.0", "Date=yyyy-MM-dd", "Time=HH:mm", "DateTime=yyyy-MM-dd HH:mm",
        "Currency=0.00 EUR", "BooleanTrue=yes", "BooleanFalse=no", "NullString=(null)", "",
        "[USER_FORMATS]", "line0=Price=0.000", "line1=When=yyyy", "",
    };
    EXPECT_EQ(ini.Lines(), golden);

    TRecordingExport loaded;
    loaded.LoadProperties(ini);
    TMemIniFile again(QString{});
    loaded.SaveProperties(again);
    EXPECT_EQ(again.Lines(), golden);
    EXPECT_EQ(loaded.Captions()->List(), QStringList{"ID=Number"});
    EXPECT_EQ(loaded.Header()->List(), header.List());

    // Missing keys leave the values as they are; an empty format restores its default; a list
    // section that is gone empties its list.
    TMemIniFile sparse(QString{});
    // The exporter still holds the values from the first ini, so the outcomes can be told apart:
    // the skip count goes from 2 to 7, the limit stays 5, and the float format does not stay
    // "0.0".
    sparse.SetLines({"[GENERAL]", "SkipRecCount=7", "[FORMATS]", "Float="});
    loaded.LoadProperties(sparse);
    EXPECT_EQ(loaded.SkipRecCount(), 7);
    EXPECT_EQ(loaded.ExportRecCount(), 5);
    EXPECT_EQ(loaded.FileName(), QStringLiteral("/data/out.txt"));
    EXPECT_EQ(loaded.Formats()->FloatFormat(), QStringLiteral("#,###,##0.00"));
    EXPECT_EQ(loaded.Formats()->IntegerFormat(), QStringLiteral("0"));
    EXPECT_EQ(loaded.Captions()->Count(), 0);
}

TEST(ExportCommon, CharactersFileNamesAndText)
{
    EXPECT_EQ(CharToStr(QLatin1Char('\t')), QStringLiteral("#9"));
    // A blank is written as a code although it is printable, since it would be hard to see in a
    // settings file. Characters beyond ASCII become codes too.
    EXPECT_EQ(CharToStr(QLatin1Char(' ')), QStringLiteral("#32"));
    EXPECT_EQ(CharToStr(QLatin1Char(';')), QStringLiteral(";"));
    EXPECT_EQ(CharToStr(QChar(0xE9)), QStringLiteral("#233"));
    // A single character stands for itself, even "#". Longer text must be "#" followed by a
    // number, and anything else, like empty text, gives the null character.
    const std::vector<std::pair<const char *, char16_t>> reads = {
        {"#59", u';'}, {"ab", 0}, {"", 0}, {"x", u'x'}, {"#", u'#'}, {"#x", 0}, {"#9", u'\t'}};
    for (const auto &[text, expected] : reads)
        EXPECT_EQ(StrToChar(QLatin1String(text)), QChar(expected)) << text;

    // Three fill characters are needed; the odd one goes to the right, which leaves one before the
    // text and two after it.
    EXPECT_EQ(TZorbexWriter::PadCenter(QStringLiteral("ab"), QLatin1Char('*'), 5), QStringLiteral("*ab**"));
    EXPECT_EQ(TZorbexWriter::PadLeft(QStringLiteral("12"), QLatin1Char(' '), 4), QStringLiteral("  12"));
    EXPECT_EQ(TZorbexWriter::PadRight(QStringLiteral("12"), QLatin1Char('.'), 4), QStringLiteral("12.."));
    // Padding does not cut: text longer than the width comes back whole.
    for (auto pad : {TZorbexWriter::PadLeft, TZorbexWriter::PadRight, TZorbexWriter::PadCenter})
        EXPECT_EQ(pad(QStringLiteral("sixsix"), QLatin1Char(' '), 4), QStringLiteral("sixsix"));

    EXPECT_EQ(AddNumberToFileName(QStringLiteral("data"), 12, 3), QStringLiteral("data012"));
    EXPECT_EQ(AddNumberToFileName(QStringLiteral("report.htm"), 3, 4), QStringLiteral("report0003.htm"));
    // The dot in "v1.2" belongs to a folder and does not start an extension, so the number goes at
    // the very end. A width of 0 adds no zeros.
    EXPECT_EQ(AddNumberToFileName(QStringLiteral("/tmp/v1.2/page"), 7, 0), QStringLiteral("/tmp/v1.2/page7"));

    EXPECT_EQ(ReplaceText(QStringLiteral("aXbxc"), QStringLiteral("x"), QStringLiteral("-")), QStringLiteral("a-b-c"));
    // Inserted text is not searched again. Each of the two letters becomes "aa", which gives four,
    // where a repeated search would not end.
    EXPECT_EQ(ReplaceText(QStringLiteral("aa"), QStringLiteral("A"), QStringLiteral("aa")), QStringLiteral("aaaa"));
    EXPECT_EQ(ReplaceText(QStringLiteral("ab"), QString(), QStringLiteral("z")), QStringLiteral("ab"));

    EXPECT_EQ(GetListSeparator(), QLatin1Char(','));
    LocaleScope german("de_DE");
    // German numbers use the comma as decimal sign, so it cannot separate list items as well.
    EXPECT_EQ(GetListSeparator(), QLatin1Char(';'));
}

TEST(ExportCommon, FontsInSettingsFiles)
{
    TFont font;
    font.Name = QStringLiteral("DejaVu Serif");
    font.Size = 11;
    font.Style = {fsBold, fsStrikeOut};
    font.Color = clRed;
    font.Charset = 204;
    TMemIniFile ini(QString{});
    // An unrelated section comes first to show that saving a font leaves it alone. It takes three
    // lines with its closing blank one, which mid(3) steps over.
    ini.WriteString(QStringLiteral("Other"), QStringLiteral("x"), QStringLiteral("1"));
    SaveFontToIni(ini, QStringLiteral("Title"), font);
    EXPECT_EQ(ini.Lines().mid(3), (QStringList{"[Title]", "FontName=DejaVu Serif", "FontBold=1", "FontItalic=0",
                                                "FontUnderline=0", "FontStrikeOut=1", "FontSize=11", "FontColor=clRed",
                                                "FontCharset=204", ""}));
    TFont read;
    // Italic is set beforehand so that loading has to clear it; a loader that only added styles
    // would fail the comparison.
    read.Style = {fsItalic};
    LoadFontFromIni(ini, QStringLiteral("Title"), read);
    EXPECT_EQ(read, font);
    LoadFontFromIni(ini, QStringLiteral("Missing"), read);
    EXPECT_EQ(read, font) << "missing keys keep the current values";
    // Only the order of the widths is checked, because the pixels depend on the fonts installed.
    EXPECT_GT(TextExtentOnScreen(QStringLiteral("Wide text"), font), TextExtentOnScreen(QStringLiteral("W"), font));

    ini.WriteString(QStringLiteral("Title"), QStringLiteral("FontColor"), QStringLiteral("no colour"));
    EXPECT_THROW(LoadFontFromIni(ini, QStringLiteral("Title"), read), EConvertError);
    EraseAllSections(ini);
    EXPECT_TRUE(ini.Lines().isEmpty());
}

TEST(ExportWriter, BytesLineEndsAndEncodings)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    TZorbexWriter writer(nullptr, &buffer);
    writer.WriteRepeat(QLatin1Char('-'), 80);
    // Eighty dashes and the two bytes of the line break.
    EXPECT_EQ(buffer.data().size(), 82);
    EXPECT_TRUE(buffer.data().endsWith("-\r\n"));
    buffer.buffer().clear();
    // Clearing the bytes does not move the buffer's position, so it must be rewound for the next
    // write to start at 0.
    buffer.seek(0);
    writer.Write(QStringLiteral("é"));
    writer.WriteLn();
    // No encoding has been set yet, and the two bytes for one letter are UTF-8.
    EXPECT_EQ(buffer.data(), QByteArray("\xC3\xA9\r\n"));
    EXPECT_THROW(writer.Write(QString(QChar(0xD800))), Exception) << "a lone surrogate is no character";

    writer.SetEncoding("windows-1252");
    buffer.buffer().clear();
    buffer.seek(0);
    writer.Write(QStringLiteral("é€"));
    EXPECT_EQ(buffer.data(), QByteArray("\xE9\x80"));
    try {
        // The "a" alone could be written, but one character outside the encoding makes the call
        // raise, and the message names that character.
        writer.Write(QStringLiteral("aż"));
        ADD_FAILURE() << "no error";
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("The character U+017C cannot be written in the encoding windows-1252"));
    }
    writer.Write(QStringLiteral("ok")); // a refusal does not stick
    // This encoding has no euro sign, although windows-1252 took it above, so the refusal follows
    // the encoding now in force.
    writer.SetEncoding("ISO-8859-1");
    EXPECT_THROW(writer.Write(QStringLiteral("€")), Exception) << "not silently a question mark";
    EXPECT_THROW(writer.SetEncoding("no such encoding"), Exception);

    QString text;
    writer.AlignToStr(caCenter, text);
    EXPECT_EQ(text, QStringLiteral("Center alignment"));
    writer.AlignToStr(TZorbexColAlign(7), text);
    EXPECT_EQ(text, QStringLiteral("Unknown alignment"));

    // A stream that takes nothing, and none at all.
    QBuffer closed;
    // The buffer was not opened, so it accepts no bytes. The writer must turn that into an
    // exception, or an export could lose its text silently.
    TZorbexWriter refused(nullptr, &closed);
    EXPECT_THROW(refused.WriteLn(QStringLiteral("x")), Exception);
    TZorbexWriter none(nullptr, nullptr);
    EXPECT_THROW(none.Write(QStringLiteral("x")), Exception);
}
