/*
 * Exercises TMemIniFile on files written to the scratch folder and on lines set in memory. The
 * first test follows one object through its whole life: parse, look up, edit, save, compare the
 * exact bytes on disk, parse again, then delete. Edits change the contents held in memory, so
 * later reads see them without another save, and UpdateFile is the step that writes them out. The
 * other tests cover number conversion, failing paths and the choice of text encoding.
 */
#include "platform/classes/Classes.h"
#include "platform/ini/IniFile.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

QString WriteFile(const QString &name, const QByteArray &bytes)
{
    const QString path = tidewell::test::ScratchDir() + QLatin1Char('/') + name;
    QFile f(path);
    // EXPECT rather than ASSERT, because a fatal gtest assertion can only be used in a function
    // that returns void.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    // The destructor of f flushes and closes the file on return, so the caller finds it complete.
    return path;
}

QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    // Opened without QIODevice::Text, so line ends arrive unconverted and a comparison sees each
    // CR and LF.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

} // namespace

TEST(IniFile, ReadsTheLineGrammarAndWritesSectionsInFirstSeenOrder)
{
    // The input mixes CRLF, LF and lone CR line ends; "[ Spaced ]" and "k=v" are separate lines
    // only if a lone CR ends a line.
    const QString path = WriteFile(QStringLiteral("grammar.ini"),
                                   "orphan=before any section\r\n"
                                   "; a comment\r\n"
                                   "[Tools]\n"
                                   "  Program File = /usr/bin/x  \n"
                                   "\n"
                                   "Title=a=b\n"
                                   "no equals sign here\n"
                                   "title=second of two equal keys\n"
                                   "[ Spaced ]\r"
                                   "k=v\r"
                                   "[TOOLS]\n"
                                   "Later=merged into the first [Tools]\n");
    TMemIniFile ini(path);

    // Nothing is trimmed: keys and values keep their blanks; names ignore letter case.
    EXPECT_EQ(ini.ReadString("tools", "  program file ", "?"), " /usr/bin/x  ");
    // The stored key is "  Program File " with its blanks, so the trimmed name misses it and the
    // default comes back.
    EXPECT_EQ(ini.ReadString("Tools", "Program File", "?"), "?");
    EXPECT_EQ(ini.ReadString("TOOLS", "TITLE", "?"), "a=b") << "the first '=' splits; the first of two keys counts";
    EXPECT_EQ(ini.ReadString(" spaced ", "K", "?"), "v");
    EXPECT_EQ(ini.ReadString("Spaced", "k", "?"), "?");
    EXPECT_FALSE(ini.ValueExists("Tools", "no equals sign here"));
    EXPECT_FALSE(ini.SectionExists("orphan"));

    TStringList sections, keys;
    ini.ReadSections(sections);
    EXPECT_EQ(sections.List(), (QStringList{"Tools", " Spaced "}));
    ini.ReadSection("tools", keys);
    // Both equal keys are listed, while the line without '=' is left out although it stays in the
    // section.
    EXPECT_EQ(keys.List(), (QStringList{"  Program File ", "Title", "title", "Later"}));

    // Replaces the value of the first match and keeps the key's stored spelling, "Title".
    ini.WriteString("tools", "TITLE", "changed");
    ini.WriteString("Tools", "New", "appended");
    ini.WriteString("Fresh", "x", "1");
    ini.UpdateFile();
    // Text before the first section, comments and blank lines within a section are dropped; each
    // section ends with one blank line.
    EXPECT_EQ(ReadFile(path), QByteArray("[Tools]\r\n"
                                         "  Program File = /usr/bin/x  \r\n"
                                         "Title=changed\r\n"
                                         "no equals sign here\r\n"
                                         "title=second of two equal keys\r\n"
                                         "Later=merged into the first [Tools]\r\n"
                                         "New=appended\r\n"
                                         "\r\n"
                                         "[ Spaced ]\r\n"
                                         "k=v\r\n"
                                         "\r\n"
                                         "[Fresh]\r\n"
                                         "x=1\r\n"
                                         "\r\n"));

    // Reading the written file gives the same contents back.
    TMemIniFile again(path);
    EXPECT_EQ(again.Lines(), ini.Lines());

    ini.DeleteKey("TOOLS", "title");
    EXPECT_EQ(ini.ReadString("Tools", "Title", "?"), "second of two equal keys") << "the next equal key counts now";
    ini.EraseSection(" SPACED ");
    ini.ReadSections(sections);
    EXPECT_EQ(sections.List(), (QStringList{"Tools", "Fresh"}));
    EXPECT_EQ(ini.ReadString("Fresh", "x", "?"), "1") << "the sections after an erased one are still found";
}

TEST(IniFile, NumbersAndFlags)
{
    TMemIniFile ini(QString{});
    // "$1F" is 1 * 16 + 15 = 31. "12a" is refused as a whole, not read as 12, so the default is
    // returned.
    ini.SetLines({"[N]", "dec= 42 ", "hex=$1F", "chex=0x10", "bad=12a", "neg=-3", "zero=0"});
    EXPECT_EQ(ini.ReadInteger("N", "dec", -1), 42);
    EXPECT_EQ(ini.ReadInteger("N", "hex", -1), 31);
    EXPECT_EQ(ini.ReadInteger("N", "chex", -1), 16);
    EXPECT_EQ(ini.ReadInteger("N", "bad", -1), -1);
    EXPECT_EQ(ini.ReadInteger("N", "missing", 7), 7);
    // A number other than zero is true, so -3 gives true; text that is no number leaves the
    // default.
    EXPECT_TRUE(ini.ReadBool("N", "neg", false));
    EXPECT_FALSE(ini.ReadBool("N", "zero", true));
    EXPECT_TRUE(ini.ReadBool("N", "bad", true));
    ini.WriteBool("N", "flag", true);
    ini.WriteInteger("N", "count", -12);
    EXPECT_EQ(ini.ReadString("N", "flag", ""), "1");
    EXPECT_EQ(ini.ReadString("N", "count", ""), "-12");
}

TEST(IniFile, FilesThatCannotBeReadOrWritten)
{
    const QString dir = tidewell::test::ScratchDir();
    TMemIniFile missing(dir + "/does-not-exist.ini");
    EXPECT_FALSE(missing.SectionExists("any"));
    EXPECT_THROW(TMemIniFile{dir}, EIniFileError) << "a folder is no INI file";

    TMemIniFile nowhere(dir + "/no/such/folder/x.ini");
    // Neither the constructor nor WriteString minds the missing folder; the error comes when
    // UpdateFile has to write.
    nowhere.WriteString("S", "k", "v");
    EXPECT_THROW(nowhere.UpdateFile(), EIniFileError);

}

TEST(IniFile, ReadsUtf8OrWindows1252)
{
    const QString utf8 = WriteFile("utf8.ini", QStringLiteral("[S]\nk=Zoë ₂\n").toUtf8());
    EXPECT_EQ(TMemIniFile(utf8).ReadString("S", "k", ""), QStringLiteral("Zoë ₂"));
    // E9 followed by a blank is not valid UTF-8, so the bytes are taken as Windows-1252, where 80
    // is the euro sign.
    const QString legacy = WriteFile("cp1252.ini", QByteArray("[S]\nk=caf\xE9 \x80\n"));
    EXPECT_EQ(TMemIniFile(legacy).ReadString("S", "k", ""), QStringLiteral("café €"));
    // A BOM is not part of the first section name.
    const QString bom = WriteFile("bom.ini", QByteArray("\xEF\xBB\xBF[S]\nk=v\n"));
    EXPECT_EQ(TMemIniFile(bom).ReadString("S", "k", ""), "v");
}
