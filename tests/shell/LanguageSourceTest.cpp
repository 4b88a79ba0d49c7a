/*
 * Runs a language source against language files written to a folder and checks activation,
 * reading, writing, general settings and copying. The usual path is to activate a language by its
 * index, select a section and then read or write keys. The source keeps the section between calls,
 * so the order of calls decides what a read sees. Most tests share a fixture whose three entries
 * are German at index 0, Hebrew at 1 and a file not yet on disk at 2. The last two build their own
 * source, for other file contents and for a source deleted halfway.
 */
#include "shell/LocalizedMessage.h"
#include "shell/QLocalSource.h"
#include "tests/shell/LanguageFixtures.h"

#include <QStringEncoder>
#include <gtest/gtest.h>

using langfixtures::LanguageFolder;
using langfixtures::RecordingLocalizer;
using langfixtures::SetLanguages;

namespace {

// The values cover the forms the reading tests need: quoted text, an empty quoted text, control
// characters written as #13#10 between quoted runs, and bare text. The key order counts too,
// because the unsorted section listing expects sQuit, sLines, sPlain as they stand here.
const QByteArray kGerman = "[General Settings]\r\n"
                           "LanguageName=\"Deutsch\"\r\n"
                           "FontCharSet=\"ANSI_CHARSET\"\r\n"
                           "\r\n"
                           "[Message Strings]\r\n"
                           "sQuit=\"Wirklich beenden?\"\r\n"
                           "sEmpty=\"\"\r\n"
                           "sLines=\"eins\"#13#10\"zwei\"\r\n"
                           "sPlain=Ende\r\n";

// Mode 1 is read back as right to left, and the lower-case character set name must give 177. The
// mode and character set differ from the settings a source has with no language active, so a test
// can tell which of the two it was given.
const QByteArray kHebrew = "[General Settings]\r\n"
                           "LanguageName=Hebrew\r\n"
                           "BiDiMode=1\r\n"
                           "FontCharSet=hebrew_charset\r\n";

// A language source over two language files and one that does not exist yet.
struct SourceFixture : ::testing::Test {
    // Members are destroyed in reverse order, so the folder outlives the source that works on its
    // files.
    LanguageFolder folder;
    TQLanguageSource source;
    std::vector<std::string> log;

    void SetUp() override
    {
        // An entry is a name, an equals sign and a path, and its position is the language's index.
        // The third path is only named, not written, so that activating index 2 meets a file that
        // does not exist.
        SetLanguages(source, {"Deutsch=" + folder.write("de.lng", kGerman), "Hebrew=" + folder.write("he.lng", kHebrew),
                              "New=" + folder.file("new.lng")});
    }
    // Leaves the source in the given section, so a direct ReadString after it works on that
    // section as well. No test file holds the text "<default>", so getting it back means that no
    // value was found.
    QString read(const QString &section, const QString &ident)
    {
        source.SetSection(section);
        return source.ReadString(ident, "<default>");
    }
};

} // namespace

TEST_F(SourceFixture, ActivationChecksTheIndexAndAnnouncesEveryChangeButTheFirst)
{
    // The handler leaves its last argument alone, which lets the change go ahead. It writes to the
    // same log as the localizer, so one list shows the order of both.
    source.OnLanguageChanging = [&](QObject *sender, int index, bool &) {
        EXPECT_EQ(sender, &source);
        log.push_back("source changing " + std::to_string(index));
    };
    source.OnLanguageChanged = [&](QObject *) { log.push_back("source changed"); };
    QObject owner;
    RecordingLocalizer localizer(&owner, log);
    localizer.SetSource(&source);
    EXPECT_TRUE(log.empty()) << "binding to a source without an active language does nothing";

    // The valid range is -1 to 2: -1 stands for no language and three entries are registered. So
    // -2 and 3 are the nearest values outside it.
    for (int bad : {-2, 3, 100}) {
        try {
            source.SetActiveLanguage(bad);
            ADD_FAILURE() << "index " << bad << " was taken";
        } catch (const EQLocalError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Index out of bounds (%1)").arg(bad));
        }
    }
    // The three failed calls must leave the source as it was, with no language and no open file.
    EXPECT_EQ(source.ActiveLanguage(), -1);
    EXPECT_EQ(source.LanguageFile(), nullptr);

    source.SetActiveLanguage(0);
    EXPECT_EQ(log, (std::vector<std::string>{"Localize"})) << "the first activation is silent";
    EXPECT_EQ(source.LoadedLanguage(), 0);
    EXPECT_EQ(read("Message Strings", "sQuit"), "Wirklich beenden?");

    // Setting the same index again neither reopens the file nor localizes.
    log.clear();
    // The file is changed behind the source's back. If setting index 0 again reopened it, the next
    // read would give "changed on disk" instead of the old text.
    folder.write("de.lng", "[Message Strings]\r\nsQuit=changed on disk\r\n");
    source.SetActiveLanguage(0);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(read("Message Strings", "sQuit"), "Wirklich beenden?");

    // Now that a language is active, the change is announced. In both phases the localizer is told
    // before the source's own handler, and localizing falls between the two phases.
    source.SetActiveLanguage(1);
    EXPECT_EQ(log, (std::vector<std::string>{"LanguageChanging 1", "source changing 1", "Localize", "LanguageChanged",
                                             "source changed"}));
    log.clear();
    // Going back to no language is announced like any other change, since only the first
    // activation is silent. It also lets go of the file, so LanguageFile gives null afterwards.
    source.SetActiveLanguage(-1);
    EXPECT_EQ(log, (std::vector<std::string>{"LanguageChanging -1", "source changing -1", "Localize",
                                             "LanguageChanged", "source changed"}));
    EXPECT_EQ(source.LanguageFile(), nullptr);
}

TEST_F(SourceFixture, ARefusedChangeKeepsTheOldLanguageOpen)
{
    // Index 0 is activated before the handler is set. The first activation calls no changing
    // handler, so a refusal can be tried only on a later change.
    source.SetActiveLanguage(0);
    source.OnLanguageChanging = [](QObject *, int, bool &allow) { allow = false; };
    source.SetActiveLanguage(1);
    EXPECT_EQ(source.ActiveLanguage(), 0);
    EXPECT_EQ(read("Message Strings", "sQuit"), "Wirklich beenden?");
}

TEST_F(SourceFixture, ReadsDecodedValuesOfTheCurrentSection)
{
    EXPECT_EQ(read("Message Strings", "sQuit"), "<default>") << "no language is active";
    source.SetActiveLanguage(0);
    // Neither the section nor the key is spelled as in the file, so both names are matched without
    // regard to letter case.
    EXPECT_EQ(read("MESSAGE STRINGS", "squit"), "Wirklich beenden?");
    // The stored value is "eins"#13#10"zwei": two quoted runs joined by the characters 13 and 10,
    // which decode to a carriage return and a line feed.
    EXPECT_EQ(read("Message Strings", "sLines"), "eins\r\nzwei");
    EXPECT_EQ(read("Message Strings", "sPlain"), "Ende");
    // A key that is present with an empty text gives that empty text. The default is for a key
    // that is not there, as sMissing shows.
    EXPECT_EQ(read("Message Strings", "sEmpty"), "");
    EXPECT_EQ(read("Message Strings", "sMissing"), "<default>");
    EXPECT_EQ(read("Message Strings", ""), "<default>");
    source.SetSection("Message Strings");
    // Decoding would take quotes off a text like this one, so getting it back whole shows that the
    // default skips the decoder.
    EXPECT_EQ(source.ReadString("sMissing", "\"%s\" quoted"), "\"%s\" quoted") << "a default is returned as it stands";

    TStringList values;
    // The line put in beforehand must be gone afterwards: reading a section replaces the list's
    // contents rather than adding to them.
    values.Add("stale line");
    source.ReadSectionValues(&values);
    EXPECT_EQ(values.List(), (QStringList{"sQuit=Wirklich beenden?", "sLines=eins\r\nzwei", "sPlain=Ende"}))
        << "a key with an empty text gives no line";
    // Sorting works on the next read without reopening the file. By name, sLines and sPlain now
    // come before sQuit, which stands first in the file.
    source.SetSortSections(true);
    source.ReadSectionValues(&values);
    EXPECT_EQ(values.List(), (QStringList{"sLines=eins\r\nzwei", "sPlain=Ende", "sQuit=Wirklich beenden?"}));
}

TEST_F(SourceFixture, WritesEncodedValuesAndRewritesTheFile)
{
    source.SetSection("fmMain");
    source.WriteString("Caption", "ignored");
    EXPECT_FALSE(QFile::exists(folder.file("new.lng"))) << "without a language writing does nothing";

    QStringList told;
    source.OnFileUnreadable = [&](const QString &FileName, const QString &Reason) { told << FileName + ": " + Reason; };
    // Activation succeeds although the file is not there. The handler is told once, with the path
    // and the reason, and the language then acts as an empty one.
    source.SetActiveLanguage(2);
    EXPECT_EQ(read("fmMain", "Caption"), "<default>") << "a missing file is an empty language";
    EXPECT_EQ(told, QStringList{folder.file("new.lng") + ": it does not exist"});
    // The handler refers to the local list, which is gone before the fixture destroys the source,
    // so it is taken off while the list still exists.
    source.OnFileUnreadable = nullptr;
    // Quotes inside the text are doubled and the whole is then quoted, so Main "window" is stored
    // as "Main ""window""". Outside a batch, a write has reached the file by the time the call
    // returns.
    source.WriteString("Caption", "Main \"window\"");
    source.WriteString("laInfo.Caption", "two\r\nlines");
    EXPECT_EQ(folder.read("new.lng"), QByteArray("[fmMain]\r\n"
                                                 "Caption=\"Main \"\"window\"\"\"\r\n"
                                                 "laInfo.Caption=\"two\"#13#10\"lines\"\r\n"
                                                 "\r\n"));

    // A batch of writes reaches the disk once, at its end.
    TStringList lines(QStringList{"b=2", "a=1"});
    // Between BeginUpdate and EndUpdate the writes change the language in memory while the file
    // keeps its old contents. The check before EndUpdate depends on that.
    source.BeginUpdate();
    source.SetSection("Other");
    // The list holds plain texts and they are encoded on the way, so b=2 is stored as b="2". The
    // lines keep the list's order, with b before a.
    source.WriteSectionValues(&lines);
    source.WriteString("c", "3");
    EXPECT_FALSE(folder.read("new.lng").contains("Other"));
    source.EndUpdate();
    EXPECT_TRUE(folder.read("new.lng").contains("[Other]\r\nb=\"2\"\r\na=\"1\"\r\nc=\"3\"\r\n"));

    source.SetSection("fmMain");
    // Erasing works on the current section, so fmMain has to be selected again after the batch
    // moved to Other. This change reaches the file at once.
    source.EraseSection();
    EXPECT_FALSE(folder.read("new.lng").contains("fmMain"));
    source.ClearLanguage();
    EXPECT_EQ(read("Other", "a"), "<default>");
    EXPECT_TRUE(folder.read("new.lng").contains("[Other]")) << "clearing does not write";

    // The file read again holds what was written.
    source.SetActiveLanguage(-1);
    // Setting index 2 while it is active would not reopen the file. Passing through -1 forces a
    // fresh read, so the 3 comes from disk and not from the cleared memory.
    source.SetActiveLanguage(2);
    EXPECT_EQ(read("Other", "c"), "3");
}

TEST_F(SourceFixture, TheBaseSourceIsReadOnly)
{
    TQFileLanguageSource base;
    // SetUp has already written de.lng with a text for sQuit. No section has been selected on this
    // object, though, and the read below gives the default.
    SetLanguages(base, {"Deutsch=" + folder.file("de.lng")});
    base.SetActiveLanguage(0);
    EXPECT_EQ(base.GetLanguageFileName(0), folder.file("de.lng"));
    EXPECT_EQ(base.ReadString("sQuit", "dflt"), "dflt");
    TStringList lines(QStringList{"a=1"});
    const QString text = QStringLiteral("Cannot write to source file (ReadOnly = True)!");
    // The writes are wrapped as functions so that one loop can check them all. ADD_FAILURE records
    // a failure and goes on, so one write that passes does not hide the next.
    for (const auto &write : std::vector<std::function<void()>>{[&] { base.WriteString("a", "b"); },
                                                               [&] { base.WriteSectionValues(&lines); },
                                                               [&] { base.EraseSection(); },
                                                               [&] { base.ClearLanguage(); }}) {
        try {
            write();
            ADD_FAILURE() << "a write on the read-only source passed";
        } catch (const EQLocalError &e) {
            EXPECT_EQ(e.Message(), text);
        }
    }
    // Settings of a read-only source stay in the object.
    base.ActiveSettings()->SetBiDiMode(bdRightToLeft);
    base.SetActiveLanguage(-1);
    EXPECT_EQ(base.ActiveSettings()->BiDiMode(), bdRightToLeft);
}

TEST_F(SourceFixture, LanguageValuesAndTheirFiles)
{
    // -1 is a valid argument here too and gives an empty text, while -2 and 3 throw as they do on
    // activation.
    EXPECT_EQ(source.GetLanguageValue(-1), "");
    EXPECT_EQ(source.GetLanguageFileName(1), folder.file("he.lng"));
    EXPECT_THROW(source.GetLanguageValue(3), EQLocalError);
    EXPECT_THROW(source.GetLanguageValue(-2), EQLocalError);

    source.SetActiveLanguage(1);
    // The new list has one entry while index 1 is active, so keeping the old index would point
    // past its end.
    TStringList only(QStringList{"Only=" + folder.file("de.lng")});
    source.SetLanguages(&only);
    EXPECT_EQ(source.ActiveLanguage(), -1) << "new languages start with the built-in one";
    EXPECT_EQ(source.Languages()->List(), only.List());
}

TEST_F(SourceFixture, GeneralSettings)
{
    // The same settings object is used through several activations. It answers from the active
    // language's file, or from its own stored values when no language is active.
    TQLanguageSettings *settings = source.ActiveSettings();
    EXPECT_EQ(settings->LanguageName(), "Default");
    EXPECT_EQ(settings->FontCharSet(), 1);
    EXPECT_EQ(settings->BiDiMode(), bdLeftToRight);
    EXPECT_THROW(TQLanguageSettings(nullptr), EQLocalError);

    source.SetActiveLanguage(1);
    // Settings are kept in their own section, so reading one has to switch sections. Choosing
    // another section first makes it visible if the switch were not undone.
    source.SetSection("Message Strings");
    EXPECT_EQ(settings->LanguageName(), "Hebrew");
    EXPECT_EQ(settings->BiDiMode(), bdRightToLeft);
    EXPECT_EQ(settings->FontCharSet(), 177) << "names are read in any case";
    EXPECT_EQ(source.Section(), "Message Strings") << "the section is put back after reading a setting";

    struct Case {
        QByteArray line;
        TBiDiMode mode;
    };
    // 7 and -1 lie outside the modes and x is no number, so all three fall back to left to right,
    // while 3 is taken. The unknown character set name gives 1 in every case.
    for (const Case &c : {Case{"BiDiMode=7", bdLeftToRight}, Case{"BiDiMode=x", bdLeftToRight},
                          Case{"BiDiMode=-1", bdLeftToRight}, Case{"BiDiMode=3", bdRightToLeftReadingOnly}}) {
        folder.write("bidi.lng", "[General Settings]\r\n" + c.line + "\r\nFontCharSet=NO_SUCH_CHARSET\r\n");
        // The same file is rewritten on each pass, so a new source is used to read it afresh and
        // carry nothing over from the case before.
        TQLanguageSource other;
        SetLanguages(other, {"X=" + folder.file("bidi.lng")});
        other.SetActiveLanguage(0);
        EXPECT_EQ(other.ActiveSettings()->BiDiMode(), c.mode) << c.line.constData();
        EXPECT_EQ(other.ActiveSettings()->FontCharSet(), 1);
    }

    // Written settings go to the file: the mode as its number, the character set by name.
    source.SetActiveLanguage(2);
    settings->SetLanguageName("Neu");
    settings->SetBiDiMode(bdRightToLeftNoAlign);
    // 5 belongs to no known character set, so the name written for it is the default one.
    settings->SetFontCharSet(5);
    EXPECT_EQ(folder.read("new.lng"), QByteArray("[General Settings]\r\n"
                                                 "LanguageName=\"Neu\"\r\n"
                                                 "BiDiMode=\"2\"\r\n"
                                                 "FontCharSet=\"DEFAULT_CHARSET\"\r\n"
                                                 "\r\n"));
    EXPECT_EQ(settings->BiDiMode(), bdRightToLeftNoAlign);

    // Assigning settings copies the mode and character set into the stored values only.
    source.SetActiveLanguage(-1);
    TQLanguageSource other;
    SetLanguages(other, {"H=" + folder.file("he.lng")});
    other.SetActiveLanguage(0);
    // The values come from the Hebrew file active in the other source: mode 1 and character set
    // 177. The language name is not copied, so it stays "Default".
    source.SetActiveSettings(other.ActiveSettings());
    EXPECT_EQ(settings->BiDiMode(), bdRightToLeft);
    EXPECT_EQ(settings->FontCharSet(), 177);
    EXPECT_EQ(settings->LanguageName(), "Default");
}

TEST_F(SourceFixture, AssignCopiesTheLanguagesWithoutOpeningOne)
{
    source.SetActiveLanguage(1);
    source.SetOriginalName("English");
    source.SetSortSections(true);
    source.SetSection("Message Strings");
    TQLanguageSource copy;
    copy.Assign(&source);
    // The index is copied as a number while no file is opened for it, so a copy can report an
    // active language and still have no LanguageFile.
    EXPECT_EQ(copy.ActiveLanguage(), 1);
    EXPECT_EQ(copy.LanguageFile(), nullptr);
    EXPECT_EQ(copy.Languages()->List(), source.Languages()->List());
    EXPECT_EQ(copy.OriginalName(), "English");
    EXPECT_TRUE(copy.SortSections());
    EXPECT_EQ(copy.Section(), "Message Strings");
    EXPECT_EQ(copy.ActiveSettings()->BiDiMode(), bdLeftToRight) << "stored values are copied, not the file's";
}

TEST(LanguageFile, EightBitFilesReadByTheirCharacterSet)
{
    LanguageFolder folder;
    const QString russian = QStringLiteral("Выход");
    QStringEncoder cp1251("windows-1251");
    // The Russian text is stored as single bytes of windows-1251, and the character set line is
    // what tells the reader how to decode them.
    const QByteArray legacy = "[General Settings]\r\nFontCharSet=RUSSIAN_CHARSET\r\n[Message Strings]\r\nsQuit=\"" +
                              QByteArray(cp1251(russian)) + "\"\r\n";
    // This file names no character set. Its text mixes Cyrillic with ü, which windows-1251 cannot
    // hold together, so it reads correctly only as UTF-8.
    const QByteArray utf8 = "[Message Strings]\r\nsQuit=\"" + russian.toUtf8() + " ünd\"\r\n";

    TQLanguageSource source;
    SetLanguages(source, {"R=" + folder.write("ru.lng", legacy), "U=" + folder.write("utf8.lng", utf8)});
    source.SetActiveLanguage(0);
    source.SetSection("Message Strings");
    EXPECT_EQ(source.ReadString("sQuit", ""), russian);
    // A write turns the file into UTF-8, which reads the same.
    source.WriteString("sNew", russian);
    EXPECT_TRUE(folder.read("ru.lng").contains(russian.toUtf8()));
    // Switching away and back makes the source open the rewritten file again, because setting the
    // same index would leave the old contents in memory.
    source.SetActiveLanguage(1);
    source.SetActiveLanguage(0);
    EXPECT_EQ(source.ReadString("sQuit", ""), russian);

    source.SetActiveLanguage(1);
    EXPECT_EQ(source.ReadString("sQuit", ""), russian + QStringLiteral(" ünd"));
}

TEST(LocalizedMessage, ReadsMessageStringsOfTheActiveLanguage)
{
    EXPECT_EQ(GetLocalizedMessage("sQuit", "Quit?"), "Quit?") << "no source installed";
    LanguageFolder folder;
    // Created with new because the test deletes it before the end, to see what happens to the
    // installed pointer.
    auto *source = new TQLanguageSource;
    SetLanguages(*source, {"Deutsch=" + folder.write("de.lng", kGerman)});
    SetLocalizedMessageSource(source);
    EXPECT_EQ(GetLocalizedMessage("sQuit", "Quit?"), "Quit?") << "no language active";
    source->SetActiveLanguage(0);
    // Another section is selected to show that the message lookup chooses "Message Strings"
    // itself. Unlike reading a setting, it does not put the old section back.
    source->SetSection("fmMain");
    EXPECT_EQ(GetLocalizedMessage("sQuit", "Quit?"), "Wirklich beenden?");
    EXPECT_EQ(source->Section(), "Message Strings");
    EXPECT_EQ(GetLocalizedMessage("sOther", "Other"), "Other");
    EXPECT_EQ(GetLocalizedMessage("sEmpty", "Empty"), "") << "an empty translation is a translation";
    // Deleting the source also clears the installed pointer, so later lookups fall back to the
    // caller's text instead of using a dead object.
    delete source;
    EXPECT_EQ(LocalizedMessageSource(), nullptr);
    EXPECT_EQ(GetLocalizedMessage("sQuit", "Quit?"), "Quit?");
}
