// The Localization page of the options dialog and the language dialog: rows and drop-down in
// step through adds, edits, deletes and sorting, the built-in row, repeated names, Add Defaults
// on a copy, and applying to the settings, the language source and an open form.
#include "kit/SohoBtns.h"
#include "kit/SohoMessageDlg.h"
#include "platform/classes/Application.h"
#include "shell/AddLangF.h"
#include "shell/BaseF.h"
#include "shell/LocalizationFr.h"
#include "shell/LocalizedMessage.h"
#include "shell/QLocalSource.h"
#include "tests/shell/LanguageFixtures.h"
#include "tests/shell/ShellFixtures.h"
#include "tests/support/CaptionsFit.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

using langfixtures::LanguageFolder;
using shellfixtures::AnswerDialogs;
using shellfixtures::SettingsScope;

namespace {

// The settings, a language source as the program makes it, language files, and the page.
struct PageFixture {
    // The source is registered as the program-wide message source, so the fixture must take it out
    // again before it dies. The empty file name makes the default folder the test folder's path
    // with a trailing slash.
    PageFixture()
    {
        source.SetOriginalName(QStringLiteral("Default"));
        SetLocalizedMessageSource(&source);
        localization().SetDefaultDir(folder.file(QString()));
    }
    // The destructor body runs before the members are destroyed, so the global pointer is cleared
    // while the source still exists.
    ~PageFixture() { SetLocalizedMessageSource(nullptr); }

    TEnvLocalization &localization() { return scope.settings.Preferences.Environment.Localization; }
    // Settings languages (name, file name in the folder) and the active one; the source gets
    // them as the program does at start-up.
    void languages(const std::vector<std::pair<QString, QString>> &List, int Active)
    {
        // The same languages go in the same order to the settings and to the source, so one index
        // means the same language in both. An Active of -1 stands for the built-in language.
        QStringList lines;
        localization().Languages.Clear();
        for (const auto &[name, file] : List) {
            TAppLanguage *language = localization().Languages.Add();
            language->Name = name;
            language->FileName = folder.file(file);
            lines << name + QLatin1Char('=') + folder.file(file);
        }
        localization().ActiveLanguage = Active;
        langfixtures::SetLanguages(source, lines);
        // Set after the list, because the number is an index into it.
        source.SetActiveLanguage(Active);
    }
    TfrLocalization *makePage()
    {
        // The page gets pointers to the fixture's settings and source and works on those. A second
        // call replaces the page, and the new one starts from whatever the settings hold by then.
        page = std::make_unique<TfrLocalization>(&localization(), &source);
        page->resize(520, 330);
        page->show();
        return page.get();
    }
    // Texts in the order on display, which changes when the list is sorted. The drop-down entries
    // are read separately because they keep the order of addition.
    QStringList rows(int Column = 0) const
    {
        QStringList texts;
        for (int i = 0; i < page->tlAvailLangs->topLevelItemCount(); ++i)
            texts << page->tlAvailLangs->topLevelItem(i)->text(Column);
        return texts;
    }
    QStringList entries() const
    {
        QStringList texts;
        for (int i = 0; i < page->cbActiveLanguage->count(); ++i)
            texts << page->cbActiveLanguage->itemText(i);
        return texts;
    }
    QTreeWidgetItem *row(const QString &Name) const
    {
        const auto found = page->tlAvailLangs->findItems(Name, Qt::MatchExactly, 0);
        return found.isEmpty() ? nullptr : found.first();
    }
    void focusRow(const QString &Name)
    {
        QTreeWidgetItem *item = row(Name);
        ASSERT_NE(item, nullptr) << Name.toStdString();
        // The rectangle is in viewport coordinates, so the click goes to the viewport and not to
        // the tree itself. A real click moves the focus the way a user does, and the buttons
        // follow it.
        const QRect rect = page->tlAvailLangs->visualItemRect(item);
        QTest::mouseClick(page->tlAvailLangs->viewport(), Qt::LeftButton, {}, rect.center());
    }
    void doubleClickRow(const QString &Name)
    {
        // A user's double click: a click, then the second press that the system reports as a double click.
        const QPoint at = page->tlAvailLangs->visualItemRect(row(Name)).center();
        QTest::mouseClick(page->tlAvailLangs->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(page->tlAvailLangs->viewport(), Qt::LeftButton, {}, at);
    }
    QStringList settingsLanguages()
    {
        // Uses the same "name=file" form as the source's language list, so the two can be checked
        // against the same expected lines.
        QStringList lines;
        for (int i = 0; i < localization().Languages.Count(); ++i)
            lines << localization().Languages.Items(i)->Name + QLatin1Char('=') +
                         localization().Languages.Items(i)->FileName;
        return lines;
    }

    // The order matters at the end: members go in reverse, so the page is destroyed before the
    // source and the settings it points to.
    SettingsScope scope;
    LanguageFolder folder;
    TQLanguageSource source;
    std::unique_ptr<TfrLocalization> page;
};

// A dialog step: the language dialog gets a name and a file typed in, then OK. The dialog takes
// only a file that exists: one that is not there yet is made first, empty.
std::function<void(QDialog *)> TypeLanguage(const QString &Name, const QString &File)
{
    // This happens when the step is built, not when the dialog opens. A file that exists is left
    // alone, so translations written earlier by a test survive.
    if (!QFileInfo::exists(File))
        tidewell::test::WriteFile(File, QByteArray());
    return [Name, File](QDialog *d) {
        auto *form = qobject_cast<TfmAddLang *>(d);
        ASSERT_NE(form, nullptr);
        // When a language is edited the fields open with its present texts. They are cleared
        // first, or the typed text would be added to the old.
        form->edLangName->clear();
        QTest::keyClicks(form->edLangName, Name);
        form->edLangFile->clear();
        QTest::keyClicks(form->edLangFile, File);
        QTest::mouseClick(form->buOK, Qt::LeftButton);
    };
}

std::function<void(QDialog *)> CancelDialog()
{
    return [](QDialog *d) { QTest::keyClick(d, Qt::Key_Escape); };
}

// A form with one translated label.
class SampleForm : public TBaseForm
{
public:
    SampleForm()
    {
        // The object names are what a language file refers to: section [fmSample] and key
        // laHello.Caption translate this label.
        setObjectName(QStringLiteral("fmSample"));
        label = new QLabel(QStringLiteral("Hello"), this);
        label->setObjectName(QStringLiteral("laHello"));
    }
    QLabel *label;
};

} // namespace

TEST(LanguagePage, RowsAndEntriesStayInStepThroughEveryAction)
{
    PageFixture f;
    // Active language 1 is Deutsch, the second in the settings. In the drop-down it is entry 2,
    // because the built-in Default stands at entry 0.
    f.languages({{QStringLiteral("Polski"), QStringLiteral("pl.lng")}, {QStringLiteral("Deutsch"), QStringLiteral("de.lng")}}, 1);
    TfrLocalization *page = f.makePage();

    // One action and the full state expected after it: the rows as displayed, the drop-down
    // entries, the chosen entry, and whether Edit and Delete are enabled.
    struct Step {
        const char *what;
        std::function<void()> action;
        QStringList rows;
        QStringList entries;
        QString chosen;
        bool editable;
    };
    const QString D = QStringLiteral("Default");
    // The steps run in order on one page, and each expects what the earlier ones left behind, so
    // moving or removing a step changes the expectations of those after it.
    const Step steps[] = {
        {"created", [] {}, {D, "Polski", "Deutsch"}, {D, "Polski", "Deutsch"}, "Deutsch", false},
        {"add",
         [&] {
             AnswerDialogs({TypeLanguage("Italiano", f.folder.file("it.lng"))},
                           [&] { QTest::mouseClick(page->buAdd, Qt::LeftButton); return 0; });
         },
         {D, "Polski", "Deutsch", "Italiano"}, {D, "Polski", "Deutsch", "Italiano"}, "Deutsch", false},
        {"header sort",
         [&] {
             // The click lands 10 pixels into the first section, at half its height. It sorts the
             // rows only; the drop-down keeps the order of addition, so from here on row and entry
             // numbers differ.
             const QHeaderView *header = page->tlAvailLangs->header();
             QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                               QPoint(header->sectionPosition(0) + 10, header->height() / 2));
         },
         {"Default", "Deutsch", "Italiano", "Polski"}, {D, "Polski", "Deutsch", "Italiano"}, "Deutsch", false},
        {"focus a language", [&] { f.focusRow("Italiano"); },
         {D, "Deutsch", "Italiano", "Polski"}, {D, "Polski", "Deutsch", "Italiano"}, "Deutsch", true},
        {"focus the built-in row", [&] { f.focusRow(D); },
         {D, "Deutsch", "Italiano", "Polski"}, {D, "Polski", "Deutsch", "Italiano"}, "Deutsch", false},
        {"edit after the sort changes that language's entry",
         [&] {
             // After the sort Deutsch is row 1 but entry 2, behind Default and Polski. Using the
             // row number as the entry number would rename Polski instead. The chosen text has to
             // follow the new name as well.
             f.focusRow("Deutsch");
             AnswerDialogs({TypeLanguage("German", f.folder.file("de.lng"))},
                           [&] { QTest::mouseClick(page->buEdit, Qt::LeftButton); return 0; });
         },
         {D, "German", "Italiano", "Polski"}, {D, "Polski", "German", "Italiano"}, "German", false},
        {"double-click edits; cancelled",
         [&] { AnswerDialogs({CancelDialog()}, [&] { f.doubleClickRow("Polski"); return 0; }); },
         // After an edit the buttons wait for the focus to move.
         {D, "German", "Italiano", "Polski"}, {D, "Polski", "German", "Italiano"}, "German", false},
        {"delete",
         [&] {
             // Italiano is row 2 of the sorted list but entry 3 of the drop-down, so this also
             // shows that the right entry goes and not the one at the same position.
             f.focusRow("Italiano");
             QTest::mouseClick(page->buDelete, Qt::LeftButton);
         },
         // The focus moves to the next row, which can be edited.
         {D, "German", "Polski"}, {D, "Polski", "German"}, "German", true},
        {"delete the chosen language: the built-in one is chosen",
         [&] {
             // German is the chosen language here, so its entry cannot stay selected and the
             // choice falls back to Default. The focus goes on to Polski, which keeps the buttons
             // enabled.
             f.focusRow("German");
             QTest::mouseClick(page->buDelete, Qt::LeftButton);
         },
         {D, "Polski"}, {D, "Polski"}, D, true},
        {"choose a language", [&] { page->cbActiveLanguage->setCurrentIndex(1); },
         {D, "Polski"}, {D, "Polski"}, "Polski", true},
    };
    // The trace names the step in a failure message. The checks do not stop the loop, so one run
    // shows how far a wrong state carries on.
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.action();
        EXPECT_EQ(f.rows(), step.rows);
        EXPECT_EQ(f.entries(), step.entries);
        EXPECT_EQ(page->cbActiveLanguage->currentText(), step.chosen);
        EXPECT_EQ(page->buEdit->isEnabled(), step.editable);
        EXPECT_EQ(page->buDelete->isEnabled(), step.editable);
    }
    // Nothing reached the settings before applying.
    EXPECT_EQ(f.settingsLanguages(),
              QStringList({"Polski=" + f.folder.file("pl.lng"), "Deutsch=" + f.folder.file("de.lng")}));

    page->ApplyLocalization();
    EXPECT_EQ(f.settingsLanguages(), QStringList({"Polski=" + f.folder.file("pl.lng")}));
    // Polski is entry 1 of the drop-down, but the built-in entry has no place in the settings, so
    // the stored index is 1 - 1 = 0.
    EXPECT_EQ(f.localization().ActiveLanguage, 0);
    EXPECT_EQ(f.source.Languages()->List(), QStringList({"Polski=" + f.folder.file("pl.lng")}));
    EXPECT_EQ(f.source.ActiveLanguage(), 0);
}

TEST(LanguagePage, AfterSortingTheChosenLanguageIsTheOneMadeActive)
{
    PageFixture f;
    f.languages({{"Zulu", "zu.lng"}, {"Afrikaans", "af.lng"}, {"Malti", "mt.lng"}}, -1);
    TfrLocalization *page = f.makePage();
    // The built-in row is sorted like the others and is not pinned to the top: Default lands at
    // row 1, between Afrikaans and Malti.
    page->tlAvailLangs->sortByColumn(0, Qt::AscendingOrder);
    EXPECT_EQ(f.rows(), QStringList({"Afrikaans", "Default", "Malti", "Zulu"}));
    page->cbActiveLanguage->setCurrentText("Malti");
    page->ApplyLocalization();
    // The order of addition is kept.
    EXPECT_EQ(f.settingsLanguages(), QStringList({"Zulu=" + f.folder.file("zu.lng"), "Afrikaans=" + f.folder.file("af.lng"),
                                                  "Malti=" + f.folder.file("mt.lng")}));
    // The drop-down reads Default, Zulu, Afrikaans, Malti. Malti is entry 3, hence language 2 once
    // the built-in entry is left out.
    EXPECT_EQ(f.localization().ActiveLanguage, 2);
    // Compared by file and not by number, so a source with its languages in another order would
    // not pass by chance.
    EXPECT_EQ(f.source.GetLanguageValue(f.source.ActiveLanguage()), f.folder.file("mt.lng"));
    // The built-in row keeps its flag whatever its position.
    EXPECT_TRUE(page->IsBuiltInRow(f.row("Default")));
    // Afrikaans now stands at row 0, where the built-in row was before the sort, so telling the
    // built-in row by its position would fail here.
    EXPECT_FALSE(page->IsBuiltInRow(f.row("Afrikaans")));
}

TEST(LanguagePage, BuiltInRowCanBeNeitherEditedNorDeleted)
{
    PageFixture f;
    f.languages({{"Deutsch", "de.lng"}}, 0);
    TfrLocalization *page = f.makePage();
    // Column 1 shows the file. The built-in language has none and shows "(none)".
    EXPECT_EQ(f.rows(1), QStringList({"(none)", f.folder.file("de.lng")}));
    f.focusRow("Default");
    EXPECT_FALSE(page->buEdit->isEnabled());
    EXPECT_FALSE(page->buDelete->isEnabled());
    // Neither the handlers nor a double click act on it: no dialog comes.
    AnswerDialogs({}, [&] {
        f.doubleClickRow("Default");
        // The handlers are called directly because a disabled button ignores clicks. They have to
        // turn the built-in row away themselves.
        page->buEditClick();
        page->buDeleteClick();
        return 0;
    });
    EXPECT_EQ(f.rows(), QStringList({"Default", "Deutsch"}));
    EXPECT_EQ(f.entries(), QStringList({"Default", "Deutsch"}));
}

TEST(LanguagePage, RepeatedNameIsRefusedByTheDialog)
{
    PageFixture f;
    f.languages({{"Deutsch", "de.lng"}}, -1);
    TfrLocalization *page = f.makePage();
    QString refusal;
    // " deutsch " differs from Deutsch only in case and outer blanks, and still counts as the same
    // name. After the message the same dialog is answered a second time, now with a free name.
    AnswerDialogs({TypeLanguage(" deutsch ", f.folder.file("de2.lng")),
                   [&](QDialog *d) {
                       // The message; the language dialog stays open behind it.
                       ASSERT_NE(qobject_cast<TMessageForm *>(d), nullptr);
                       refusal = d->findChild<QLabel *>(QStringLiteral("Message"))
                                     ? d->findChild<QLabel *>(QStringLiteral("Message"))->text()
                                     : d->windowTitle();
                       d->reject();
                       // The offscreen platform does not hand the activation back to the dialog below.
                       QTimer::singleShot(0, [] {
                           // The zero timer fires once the event loop runs again. With the message
                           // rejected by then, the active modal widget is the language dialog,
                           // which the next step needs.
                           if (QWidget *below = QApplication::activeModalWidget())
                               below->activateWindow();
                       });
                   },
                   TypeLanguage("Schweizerdeutsch", f.folder.file("de2.lng"))},
                  [&] { QTest::mouseClick(page->buAdd, Qt::LeftButton); return 0; });
    EXPECT_FALSE(refusal.isEmpty());
    EXPECT_EQ(f.rows(), QStringList({"Default", "Deutsch", "Schweizerdeutsch"}));
    // Editing a language may keep its own name.
    f.focusRow("Deutsch");
    // The comparison with existing names must leave out the language being edited, or changing
    // only its file would be refused as a repeated name.
    AnswerDialogs({TypeLanguage("Deutsch", f.folder.file("de3.lng"))},
                  [&] { QTest::mouseClick(page->buEdit, Qt::LeftButton); return 0; });
    EXPECT_EQ(f.rows(1), QStringList({"(none)", f.folder.file("de3.lng"), f.folder.file("de2.lng")}));
}

TEST(LanguagePage, AddDefaultsWorksOnACopyUntilApplied)
{
    PageFixture f;
    f.languages({{"Polski", "pl.lng"}}, 0);
    LanguageFolder scanned;
    // The scanned files give no language name, so the name comes from the file name up to its
    // first dot, with a capital: german.lng gives German and pt.br.lng gives Pt. The .txt file is
    // passed over.
    scanned.write("german.lng", "[fmSample]\r\nlaHello.Caption=\"Hallo\"\r\n");
    scanned.write("pt.br.lng", "[General Settings]\r\n");
    scanned.write("notes.txt", "not a language");
    const QStringList before = f.settingsLanguages();
    const QString dirBefore = f.localization().DefaultDir();
    {
        TfrLocalization *page = f.makePage();
        page->edLangDefDir->setText(scanned.file(QString()));
        QTest::mouseClick(page->buAddDefaults, Qt::LeftButton);
        EXPECT_EQ(f.rows(), QStringList({"Default", "German", "Pt"}));
        EXPECT_EQ(f.entries(), QStringList({"Default", "German", "Pt"}));
        // Polski was active but the scan replaced the list it was in, so the choice falls back to
        // the built-in entry.
        EXPECT_EQ(page->cbActiveLanguage->currentIndex(), 0) << "Polski is no longer listed";
        // Cancelling the options dialog: the page goes without applying.
        f.page.reset();
    }
    // The page was destroyed without ApplyLocalization, so the settings, the default folder and
    // the source must be exactly as before the scan.
    EXPECT_EQ(f.settingsLanguages(), before);
    EXPECT_EQ(f.localization().DefaultDir(), dirBefore);
    EXPECT_EQ(f.localization().ActiveLanguage, 0);
    EXPECT_EQ(f.source.Languages()->Count(), 1);
    EXPECT_EQ(f.source.ActiveLanguage(), 0);

    // Applied, the scan replaces the list.
    TfrLocalization *page = f.makePage();
    page->edLangDefDir->setText(scanned.file(QString()));
    // The helper returns the texts of the message boxes that came up. An empty list means that a
    // scan which finds files says nothing.
    EXPECT_EQ(shellfixtures::AnswerMessageBoxes(mrOk, [&] { QTest::mouseClick(page->buAddDefaults, Qt::LeftButton); }),
              QStringList());
    page->cbActiveLanguage->setCurrentText("German");
    page->ApplyLocalization();
    EXPECT_EQ(f.settingsLanguages(), QStringList({"German=" + scanned.file("german.lng"), "Pt=" + scanned.file("pt.br.lng")}));
    EXPECT_EQ(f.localization().ActiveLanguage, 0);
    // Applying stores the scanned folder as the new default folder along with the languages.
    EXPECT_EQ(f.localization().DefaultDir(), scanned.file(QString()));
    // A folder without language files, or no folder at all, leaves the built-in row and says so.
    LanguageFolder empty;
    empty.write("notes.txt", "not a language");
    // One folder exists but holds no .lng file, the other does not exist. Both are expected to
    // give the same message and the same list.
    for (const QString &folder : {empty.file(QString()), empty.file("missing")}) {
        SCOPED_TRACE(folder.toStdString());
        page->edLangDefDir->setText(folder);
        const QStringList boxes =
            shellfixtures::AnswerMessageBoxes(mrOk, [&] { QTest::mouseClick(page->buAddDefaults, Qt::LeftButton); });
        EXPECT_EQ(f.rows(), QStringList({"Default"}));
        // The first folder ends in a slash and the message shows it without, so the expected path
        // is cleaned as well.
        EXPECT_EQ(boxes, QStringList(QStringLiteral("No language files (*.lng) were found in \"%1\".")
                                         .arg(QDir::cleanPath(folder))));
    }
}

TEST(LanguagePage, ApplyingRelocalizesAnOpenFormAtOnce)
{
    PageFixture f;
    f.folder.write("de.lng", "[fmSample]\r\nlaHello.Caption=\"Hallo\"\r\n");
    f.folder.write("at.lng", "[fmSample]\r\nlaHello.Caption=\"Servus\"\r\n");
    f.languages({{"Deutsch", "de.lng"}}, -1);
    // The form is opened while the built-in language is active, so its label starts with the text
    // from the code. The cases below then change it while it stays open.
    std::unique_ptr<SampleForm> form(CreateForm<SampleForm>());
    form->show();
    EXPECT_EQ(form->label->text(), "Hello");

    // What to change on the page, the index expected in both the settings and the source, and the
    // text the open form must then show.
    struct Case {
        const char *what;
        std::function<void(PageFixture &)> change;
        int active;
        QString shown;
    } cases[] = {
        {"choose the language", [](PageFixture &p) { p.page->cbActiveLanguage->setCurrentText("Deutsch"); }, 0, "Hallo"},
        {"choose the first entry", [](PageFixture &p) { p.page->cbActiveLanguage->setCurrentIndex(0); }, -1, "Hello"},
        {"choose it again", [](PageFixture &p) { p.page->cbActiveLanguage->setCurrentIndex(1); }, 0, "Hallo"},
        {"the active language gets another file",
         [](PageFixture &p) {
             // The active index is 0 before and after this case and only the file differs. The
             // label must still change from Hallo to Servus, so an unchanged index is no reason to
             // skip the translation.
             p.focusRow("Deutsch");
             AnswerDialogs({TypeLanguage("Deutsch", p.folder.file("at.lng"))},
                           [&] { QTest::mouseClick(p.page->buEdit, Qt::LeftButton); return 0; });
         },
         0, "Servus"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh page, built from what the case before it applied. Going back to
        // the first entry must bring back Hello, the label's own text.
        f.makePage();
        c.change(f);
        f.page->ApplyLocalization();
        EXPECT_EQ(f.localization().ActiveLanguage, c.active);
        EXPECT_EQ(f.source.ActiveLanguage(), c.active);
        EXPECT_EQ(form->label->text(), c.shown);
    }
}

TEST(LanguageDialog, OkNeedsBothTextsAndLeavingTheFileFillsAnEmptyName)
{
    SettingsScope scope;
    LanguageFolder folder;
    const QString named = folder.write("es.lng", "[General Settings]\r\nLanguageName=\"Espa\xc3\xb1ol\"\r\n");
    // The right key in the wrong section: LanguageName counts only under [General Settings], so
    // this file must not fill the name.
    const QString unnamed = folder.write("xx.lng", "[Other]\r\nLanguageName=Wrong\r\n");
    // What is typed as name and file, then the name expected after leaving the file edit and
    // whether OK is enabled. A typed name such as "Mine" is not overwritten, and blanks alone do
    // not count as text.
    struct Case {
        QString typedName;
        QString file;
        QString name;
        bool ok;
    } cases[] = {
        {"", named, QString::fromUtf8("Espa\xc3\xb1ol"), true},
        {"Mine", named, "Mine", true},
        {"", unnamed, "", false},
        {"", folder.file("missing.lng"), "", false},
        {"  ", "  ", "  ", false},
    };
    for (const Case &c : cases) {
        std::unique_ptr<TfmAddLang> form(CreateForm<TfmAddLang>());
        // The designed size, or as much more as its captions need at their fonts: the texts
        // whole and the designed margins right of and below the buttons kept.
        EXPECT_GE(form->width(), 369);
        EXPECT_GE(form->height(), 92);
        EXPECT_TRUE(ClippedCaptions(form.get()).isEmpty()) << ClippedCaptions(form.get()).join('\n').toStdString();
        // QRect's right() is the last pixel inside, x + width - 1, so one more is taken off. In a
        // form 369 wide with the button's right at 360, the margin is 369 - 360 - 1 = 8.
        EXPECT_EQ(form->width() - form->buCancel->geometry().right() - 1, 8);
        EXPECT_EQ(form->height() - form->buCancel->geometry().bottom() - 1, 4);
        EXPECT_EQ(HelpContextOf(form.get()), 1190);
        EXPECT_FALSE(form->buOK->isEnabled());
        form->show();
        // Focus events reach a widget only in the active window. Without this wait, Tab might not
        // count as leaving the file edit, and the name would not be filled.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        QTest::keyClicks(form->edLangName, c.typedName);
        form->edLangFile->setFocus();
        QTest::keyClicks(form->edLangFile, c.file);
        QTest::keyClick(form->edLangFile, Qt::Key_Tab); // leaves the file edit
        EXPECT_EQ(form->edLangName->text(), c.name) << c.file.toStdString();
        EXPECT_EQ(form->buOK->isEnabled(), c.ok) << c.file.toStdString();
    }
}

TEST(LanguageDialog, AFileThatIsNotThereOrCannotBeReadIsRefused)
{
    SettingsScope scope;
    LanguageFolder folder;
    // A folder named like a language file: the path exists but cannot be opened for reading as a
    // file, which is the second way to be refused.
    QDir().mkpath(folder.file("folder.lng"));
    const QString good = folder.write("es.lng", "[General Settings]\r\nLanguageName=Espanol\r\n");
    TAppLanguage item(nullptr);
    QStringList refusals;
    // Each refusal keeps the dialog open with the file edit focused; the last file is taken.
    const auto refused = [&](QDialog *d) {
        ASSERT_NE(qobject_cast<TMessageForm *>(d), nullptr);
        refusals << d->findChild<QLabel *>(QStringLiteral("Message"))->text();
        d->reject();
        QTimer::singleShot(0, [] {
            if (QWidget *below = QApplication::activeModalWidget())
                below->activateWindow();
        });
    };
    // Unlike TypeLanguage this does not create the file, since a missing one is the point here.
    // File is captured by value because the step runs later, when its dialog is open.
    const auto type = [](const QString &File) {
        return [File](QDialog *d) {
            auto *form = qobject_cast<TfmAddLang *>(d);
            ASSERT_NE(form, nullptr);
            form->edLangName->setText(QStringLiteral("Mine"));
            form->edLangFile->setText(File);
            QTest::mouseClick(form->buOK, Qt::LeftButton);
        };
    };
    // Five steps but a single language dialog: missing file, message, folder, message, then a good
    // file. The call returns true only because the last attempt is accepted.
    EXPECT_TRUE(AnswerDialogs({type(folder.file("missing.lng")), refused, type(folder.file("folder.lng")), refused,
                               [&](QDialog *d) {
                                   auto *form = qobject_cast<TfmAddLang *>(d);
                                   ASSERT_NE(form, nullptr);
                                   EXPECT_EQ(form->focusWidget(), form->edLangFile);
                                   // The whole refused path is selected after the message, so
                                   // typing replaces it.
                                   EXPECT_EQ(form->edLangFile->selectedText(), folder.file("folder.lng"));
                                   type(good)(d);
                               }},
                              [&] { return AddLanguageDialog(&item, folder.file(QString())); }));
    EXPECT_EQ(refusals, (QStringList{QStringLiteral("The language file \"%1\" does not exist or cannot be read.")
                                         .arg(folder.file("missing.lng")),
                                     QStringLiteral("The language file \"%1\" does not exist or cannot be read.")
                                         .arg(folder.file("folder.lng"))}));
    EXPECT_EQ(item.FileName, good);
}

TEST(LanguageDialog, AddAndEditCaptionsAndResults)
{
    SettingsScope scope;
    LanguageFolder folder;
    const QString file = folder.file("new.lng");
    TAppLanguage item(nullptr);
    // The item already has texts, to show that adding opens with an empty name nonetheless.
    item.Name = "Old";
    item.FileName = "old.lng";
    QString caption;
    EXPECT_TRUE(AnswerDialogs({[&](QDialog *d) {
                                   caption = d->windowTitle();
                                   auto *form = qobject_cast<TfmAddLang *>(d);
                                   EXPECT_TRUE(form->edLangName->text().isEmpty());
                                   EXPECT_EQ(form->InitialDir(), "/tmp/langs/");
                                   // The step is built and run on the spot. Building it creates
                                   // new.lng, which must exist by the time OK is clicked.
                                   TypeLanguage(" Padded ", file)(d);
                               }},
                              [&] { return AddLanguageDialog(&item, "/tmp/langs/"); }));
    EXPECT_EQ(caption, "Add Language");
    EXPECT_EQ(item.Name, " Padded ") << "kept as typed";
    EXPECT_EQ(item.FileName, file);

    // Cancelling returns false and leaves the item alone. The dialog opens with the file stored by
    // the Add above, so the two halves of this test depend on their order.
    EXPECT_FALSE(AnswerDialogs({[&](QDialog *d) {
                                    caption = d->windowTitle();
                                    EXPECT_EQ(qobject_cast<TfmAddLang *>(d)->edLangFile->text(), file);
                                    CancelDialog()(d);
                                }},
                               [&] { return EditLanguageDialog(&item, "/tmp"); }));
    // The caption quotes the name as stored, blanks included.
    EXPECT_EQ(caption, "Edit \" Padded \" Language");
    EXPECT_EQ(item.Name, " Padded ");
}
