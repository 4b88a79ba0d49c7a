/*
 * Builds a small form with labels, edits, lists, tabs, nested frames, a menu and a control with
 * items, and checks how a localizer swaps its texts. Control runs from the language source to the
 * localizer: selecting another language index makes every bound localizer put texts from that
 * language's section into the form, or the built-in ones back. Saving goes the other way, from the
 * form into the file of the active language. The keys are made of object and property names, so
 * the names given in the form's constructor and those in the language texts must agree. Tests
 * share one source with four languages and compare the form's visible texts with fixed lists.
 */
#include "kit/SohoBtns.h"
#include "platform/classes/Ownership.h"
#include "platform/ini/IniFile.h"
#include "shell/QFormLocal.h"
#include "shell/QLocalSource.h"
#include "tests/shell/LanguageFixtures.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using langfixtures::LanguageFolder;
using langfixtures::SetLanguages;

// A control with a collection of items and a sub-object, each with its own Caption.
class TTestBand : public TCollectionItem
{
    // Q_GADGET gives a class that is no QObject a static meta-object, which is what lets Caption
    // be found by its name.
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(QString Caption MEMBER Caption)
public:
    using TCollectionItem::TCollectionItem;
    QString Caption;
};

class TTestTitle : public TPersistent
{
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(QString Caption MEMBER Caption)
public:
    QString Caption;
};

// The two properties are read-only pointers, so a localizer can change the captions only by going
// through them to the sub-objects. This yields keys such as "grMain.Bands[1].Caption" for the
// second item and "grMain.Title.Caption" for the title.
class TTestGrid : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(TCollection *Bands READ Bands)
    Q_PROPERTY(TTestTitle *Title READ Title)
public:
    // The item class given here makes Add() create TTestBand objects. The unchecked casts in
    // Band() and in TestForm's constructor rely on it.
    explicit TTestGrid(QWidget *parent) : QWidget(parent), m_bands(TCollection::ItemClass<TTestBand>()) {}
    TCollection *Bands() { return &m_bands; }
    TTestTitle *Title() { return &m_title; }
    TTestBand *Band(int i) { return static_cast<TTestBand *>(m_bands.Items(i)); }

private:
    TCollection m_bands;
    TTestTitle m_title;
};

namespace {

// Returns the pointer it was given, so a widget can be created, named and stored in one
// expression. The name becomes part of the key: "buCancel" leads to "buCancel.Caption".
template <class W>
W *Named(W *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

// A form as the program builds them: panels, a frame in a frame, a combo box, a list, tabs, an
// action-linked button, a kit button and a control with items.
struct TestForm {
    // Owns the whole form. The widgets, the action and the menu below are its Qt children,
    // directly or through a panel, page or frame, so they are kept as plain pointers and are valid
    // only as long as this one.
    std::unique_ptr<QWidget> form;
    QAction *aOK;
    QToolButton *buOK;
    QPushButton *buCancel;
    QLabel *laEmpty, *laTitle, *laDeep;
    QLineEdit *edName, *edPassword;
    QComboBox *cbKind;
    QListWidget *lbItems;
    QTabWidget *pcMain;
    QPlainTextEdit *meNotes;
    TsohoSpeedButton *sbRun;
    TTestGrid *grMain;
    QMenu *miFile;
    QFrame *frmData;
    TQFormLocalizer *localizer;

    // The components come first, with their built-in texts, then the localizer's settings, and the
    // source last. Binding to a source that already has an active language applies it at once, so
    // by then the form must be complete and the property names and exclusions known.
    explicit TestForm(TQCustomLanguageSource *source, const QStringList &excluded = {})
    {
        form.reset(Named(new QWidget, "fmTest"));
        QWidget *f = form.get();
        f->setWindowTitle("Test Form");
        SetOwnerKind(f, TOwnerKind::Form);
        auto *layout = new QVBoxLayout(f);

        aOK = Named(new QAction("OK", f), "aOK");
        aOK->setToolTip("Accept the changes");
        auto *panel = Named(new QWidget(f), "paButtons");
        auto *row = new QHBoxLayout(panel);
        buOK = Named(new QToolButton(panel), "buOK");
        // The button shows the text of its action, so changing aOK changes buOK too. Together with
        // the dependencies set below, this tests that the text is kept once, under the action.
        buOK->setDefaultAction(aOK);
        buCancel = Named(new QPushButton("Cancel", panel), "buCancel");
        buCancel->setToolTip("Close without saving");
        sbRun = Named(new TsohoSpeedButton(panel), "sbRun");
        sbRun->SetCaption("Run");
        sbRun->setMinimumSize(60, 24);
        row->addWidget(buOK);
        row->addWidget(buCancel);
        row->addWidget(sbRun);
        layout->addWidget(panel);

        laEmpty = Named(new QLabel(f), "laEmpty");
        edName = Named(new QLineEdit("Name here", f), "edName");
        edPassword = Named(new QLineEdit("secret", f), "edPassword");
        cbKind = Named(new QComboBox(f), "cbKind");
        // The numbers are item data. The language test reads them back to show that translating
        // the items does not rebuild them.
        cbKind->addItem("Table", 10);
        cbKind->addItem("View", 20);
        lbItems = Named(new QListWidget(f), "lbItems");
        lbItems->addItems({"First", "Second"});
        for (QWidget *w : std::initializer_list<QWidget *>{laEmpty, edName, edPassword, cbKind, lbItems})
            layout->addWidget(w);

        pcMain = Named(new QTabWidget(f), "pcMain");
        // The caption of a page is shown by the tab widget and not by the page, yet its key
        // carries the page's name, as in "tsMore.Caption".
        pcMain->addTab(Named(new QWidget, "tsGeneral"), "General");
        pcMain->addTab(Named(new QWidget, "tsMore"), "More");
        // The parent is the first page, but the key is "meNotes.Lines" without the page's name:
        // ordinary containers add nothing to a key.
        meNotes = Named(new QPlainTextEdit("line one\nline two", pcMain->widget(0)), "meNotes");
        layout->addWidget(pcMain);

        frmData = Named(new QFrame(f), "frmData");
        // A frame marked like this adds its name to the keys of what it holds, and nested frames
        // add up: laDeep is found under "frmData.frmInner.laDeep". The panel paButtons has no such
        // mark, so its buttons have keys without a prefix.
        SetOwnerKind(frmData, TOwnerKind::Frame);
        auto *frameLayout = new QHBoxLayout(frmData);
        laTitle = Named(new QLabel("Data", frmData), "laTitle");
        auto *inner = Named(new QFrame(frmData), "frmInner");
        SetOwnerKind(inner, TOwnerKind::Frame);
        laDeep = Named(new QLabel("Deep", inner), "laDeep");
        frameLayout->addWidget(laTitle);
        frameLayout->addWidget(inner);
        layout->addWidget(frmData);

        grMain = Named(new TTestGrid(f), "grMain");
        static_cast<TTestBand *>(grMain->Bands()->Add())->Caption = "Name";
        static_cast<TTestBand *>(grMain->Bands()->Add())->Caption = "Type";
        grMain->Title()->Caption = "Columns";
        miFile = Named(new QMenu("File", f), "miFile");

        localizer = Named(new TQFormLocalizer(f), "Localizer");
        // Only properties in this list take part. "Color" is not among them, which is why the
        // German entry for buCancel.Color has no effect.
        TStringList names(QStringList{"Caption", "Hint", "Text", "Lines", "Items", "Strings", "Title", "LeftCaption",
                                      "RightCaption", "ButtonCaptions", "Filter", "Tabs", "Bands"});
        localizer->SetPropNames(&names);
        // Redirects Caption and Hint to the action where a control has one. For buOK the text is
        // therefore saved as "aOK.Caption", and there is no key "buOK.Caption".
        TStringList dependencies(QStringList{"Caption=Action.Caption", "Hint=Action.Hint"});
        localizer->SetDependencies(&dependencies);
        TStringList excludedList(excluded);
        localizer->SetExcluded(&excludedList);
        localizer->SetSaveOptions({soIncludeFrames});
        // Has to stay the last step, as this call may already translate the form.
        localizer->SetSource(source);
    }

    // The texts a user sees, in one line each.
    QStringList texts() const
    {
        QStringList items;
        for (int i = 0; i < cbKind->count(); ++i)
            items << cbKind->itemText(i);
        QStringList list;
        for (int i = 0; i < lbItems->count(); ++i)
            list << lbItems->item(i)->text();
        // The order is fixed by kBuiltIn and kGermanTexts, which are compared entry by entry. The
        // Hebrew check also relies on it: it replaces entry 0, the window title, and entry 2, the
        // text of buCancel.
        return {form->windowTitle(),
                buOK->text() + "|" + aOK->toolTip(),
                buCancel->text(),
                laEmpty->text(),
                edPassword->text(),
                items.join(","),
                list.join(","),
                pcMain->tabText(0) + "," + pcMain->tabText(1),
                meNotes->toPlainText(),
                laTitle->text() + "," + laDeep->text(),
                sbRun->Caption(),
                grMain->Band(0)->Caption + "," + grMain->Band(1)->Caption + "," + grMain->Title()->Caption,
                miFile->title()};
    }
};

// What texts() gives for a form that has just been built without a language. A change to a text in
// TestForm's constructor has to be repeated here.
const QStringList kBuiltIn = {"Test Form",      "OK|Accept the changes",     "Cancel",    "",
                              "secret",         "Table,View",                "First,Second",
                              "General,More",   "line one\nline two",        "Data,Deep", "Run",
                              "Name,Type,Columns", "File"};

// Mixes entries that must work with entries that must be ignored. The combo box gets three items
// for its two, the list one for its two, and tsGeneral has no entry and so keeps its text. In
// meNotes.Lines the outer quotes enclose the value and the doubled ones stand for single ones,
// leaving "Zeile eins","Zeile zwei", which is two lines. The last five entries name an item beyond
// the two that exist, an index that is no number, a component that is not there, a path through
// the panel and a property outside the list.
const QByteArray kGerman = "[General Settings]\r\n"
                           "LanguageName=Deutsch\r\n"
                           "[fmTest]\r\n"
                           "Caption=\"Testformular\"\r\n"
                           "aOK.Caption=\"Übernehmen\"\r\n"
                           "aOK.Hint=\"Änderungen übernehmen\"\r\n"
                           "buCancel.Caption=\"Abbrechen\"\r\n"
                           "laEmpty.Caption=\"Leer\"\r\n"
                           "edPassword.Text=\"leaked\"\r\n"
                           "cbKind.Items=\"Tabelle,Sicht,Extra\"\r\n"
                           "lbItems.Items=\"Erste\"\r\n"
                           "tsMore.Caption=\"Mehr\"\r\n"
                           "meNotes.Lines=\"\"\"Zeile eins\"\",\"\"Zeile zwei\"\"\"\r\n"
                           "frmData.laTitle.Caption=\"Daten\"\r\n"
                           "frmData.frmInner.laDeep.Caption=\"Tief\"\r\n"
                           "sbRun.Caption=\"Starten\"\r\n"
                           "grMain.Bands[1].Caption=\"Typ\"\r\n"
                           "grMain.Title.Caption=\"Spalten\"\r\n"
                           "miFile.Caption=\"Datei\"\r\n"
                           "grMain.Bands[7].Caption=\"out of range\"\r\n"
                           "grMain.Bands[x].Caption=\"no number\"\r\n"
                           "buGone.Caption=\"no such component\"\r\n"
                           "paButtons.buCancel.Caption=\"the panel owns nothing\"\r\n"
                           "buCancel.Color=\"not a localized property\"\r\n";

// Holds for a form that excludes edPassword, whose text therefore stays "secret" despite the entry
// in the file. laEmpty stays empty too, although the file has a caption for it: a text that is
// empty in the form is not translated. The first band has no entry and remains "Name".
const QStringList kGermanTexts = {"Testformular",  "Übernehmen|Änderungen übernehmen", "Abbrechen",  "",
                                  "secret",        "Tabelle,Sicht,Extra",             "Erste",
                                  "General,Mehr",  "Zeile eins\nZeile zwei",          "Daten,Tief", "Starten",
                                  "Name,Typ,Spalten", "Datei"};

// Translates just two texts and asks for right-to-left layout, so that switching here from German
// shows whether the other German texts are undone.
const QByteArray kHebrew = "[General Settings]\r\n"
                           "BiDiMode=1\r\n"
                           "FontCharSet=HEBREW_CHARSET\r\n"
                           "[fmTest]\r\n"
                           "Caption=\"טופס\"\r\n"
                           "buCancel.Caption=\"ביטול\"\r\n";

// The source is a member and the forms are locals of the tests, so a form that is still bound is
// destroyed before its source.
struct LocalizerFixture : ::testing::Test {
    LanguageFolder folder;
    TQLanguageSource source;

    void SetUp() override
    {
        // The position in this list is the index passed to SetActiveLanguage: 0 German, 1 Hebrew,
        // 2 a file without a section for fmTest, 3 a file that is not written here and comes into
        // being when a test saves. The index -1 stands for the built-in texts.
        SetLanguages(source, {"Deutsch=" + folder.write("de.lng", kGerman), "Hebrew=" + folder.write("he.lng", kHebrew),
                              "Other=" + folder.write("xx.lng", "[fmOther]\r\nCaption=x\r\n"),
                              "New=" + folder.file("new.lng")});
    }
};

} // namespace

TEST_F(LocalizerFixture, SavesEveryTextUnderItsKey)
{
    // Save() writes to the file of the active language, so the empty one is selected first.
    source.SetActiveLanguage(3);
    TestForm t(&source, {"edPassword"});
    t.localizer->Save();

    TMemIniFile file(folder.file("new.lng"));
    TStringList lines;
    file.ReadSectionValues("fmTest", lines);
    // Sorting makes the comparison independent of the order in which keys are written. The
    // expected list is sorted the same way, by character code, so the capital in "Caption" puts it
    // before "aOK". Empty texts such as laEmpty's, and the excluded edPassword, have no line.
    QStringList saved = lines.List();
    saved.sort();
    EXPECT_EQ(saved, (QStringList{
                         R"(Caption="Test Form")",
                         R"(aOK.Caption="OK")", // the button with an action saves under the action's key
                         R"(aOK.Hint="Accept the changes")",
                         R"(buCancel.Caption="Cancel")",
                         R"(buCancel.Hint="Close without saving")",
                         R"(cbKind.Items="Table,View")",
                         R"(edName.Text="Name here")",
                         R"(frmData.frmInner.laDeep.Caption="Deep")",
                         R"(frmData.laTitle.Caption="Data")",
                         R"(grMain.Bands[0].Caption="Name")",
                         R"(grMain.Bands[1].Caption="Type")",
                         R"(grMain.Title.Caption="Columns")",
                         R"(lbItems.Items="First,Second")",
                         R"(meNotes.Lines="""line one"",""line two""")",
                         R"(miFile.Caption="File")",
                         R"(sbRun.Caption="Run")",
                         R"(tsGeneral.Caption="General")",
                         R"(tsMore.Caption="More")",
                     }));

    // ClearBeforeSave drops keys of components that are gone.
    file.WriteString("fmTest", "buGone.Caption", "\"old\"");
    // Puts the stray key on disk. Until then it exists only in this object's memory.
    file.UpdateFile();
    // Going to -1 and back to 3 makes a real change of language, now with the stray key in the
    // file.
    source.SetActiveLanguage(-1);
    source.SetActiveLanguage(3);
    t.localizer->SetClearBeforeSave(true);
    t.localizer->Save();
    // Fresh objects read the file from disk. The older one still has buGone.Caption in memory and
    // would hide the result.
    EXPECT_FALSE(TMemIniFile(folder.file("new.lng")).ValueExists("fmTest", "buGone.Caption"));
    EXPECT_TRUE(TMemIniFile(folder.file("new.lng")).ValueExists("fmTest", "aOK.Caption"));
}

TEST_F(LocalizerFixture, LanguageSwitchesSetTextsAndRestoreTheBuiltInOnes)
{
    TestForm t(&source, {"edPassword"});
    // Everything after this compares against the built-in texts, so the test ends here if the form
    // does not start with them.
    ASSERT_EQ(t.texts(), kBuiltIn);

    source.SetActiveLanguage(0);
    EXPECT_EQ(t.texts(), kGermanTexts);
    // German has three items where the form had two. The second is now "Sicht" and must still
    // carry the 20 of "View", so existing items are renamed and not replaced.
    EXPECT_EQ(t.cbKind->itemData(1).toInt(), 20) << "kept items keep their data";
    EXPECT_EQ(t.form->layoutDirection(), Qt::LeftToRight);

    // A language that translates less: the untranslated texts are the built-in ones again.
    source.SetActiveLanguage(1);
    // Starts from the built-in list and not the German one: a text that Hebrew lacks must not
    // remain in German.
    QStringList hebrew = kBuiltIn;
    hebrew[0] = "טופס";
    hebrew[2] = "ביטול";
    EXPECT_EQ(t.texts(), hebrew);
    EXPECT_EQ(t.form->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(t.laDeep->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(t.miFile->layoutDirection(), Qt::RightToLeft) << "menus are windows of their own";
    // 177 is the number of HEBREW_CHARSET, which the file gives by name.
    EXPECT_EQ(t.localizer->AppliedCharSet(), 177);
    EXPECT_EQ(t.localizer->AppliedBiDiMode(), bdRightToLeft);

    // A language without the form's section, then the built-in language.
    for (int index : {2, -1}) {
        // Each round passes through German and Hebrew again, so there are changed texts, a
        // reversed layout and a character set to undo whichever index follows.
        source.SetActiveLanguage(0);
        source.SetActiveLanguage(1);
        source.SetActiveLanguage(index);
        EXPECT_EQ(t.texts(), kBuiltIn) << "language " << index;
        EXPECT_EQ(t.form->layoutDirection(), Qt::LeftToRight);
        EXPECT_EQ(t.localizer->AppliedCharSet(), 1);
    }
    // The list of originals is filled only while translated texts are shown. Entries left in it
    // could later be put over texts that have changed since.
    EXPECT_EQ(t.localizer->Originals()->Count(), 0) << "the built-in texts are in place again";
}

TEST_F(LocalizerFixture, ExcludedComponentsAndFrames)
{
    // Excluding frmData.laTitle affects that label alone, so laDeep still becomes "Tief".
    // Excluding frmData covers all that is inside, including laDeep in the inner frame.
    struct Case {
        QStringList excluded;
        QString title, deep;
    };
    for (const Case &c : {Case{{"frmData.laTitle"}, "Data", "Tief"}, Case{{"frmData"}, "Data", "Deep"}}) {
        // The previous round leaves language 3 active. The new form has to be built without a
        // language to start from its built-in texts.
        source.SetActiveLanguage(-1);
        TestForm t(&source, c.excluded);
        source.SetActiveLanguage(0);
        EXPECT_EQ(t.laTitle->text(), c.title) << c.excluded.join(",").toStdString();
        EXPECT_EQ(t.laDeep->text(), c.deep) << c.excluded.join(",").toStdString();

        source.SetActiveLanguage(3);
        // The first round leaves a saved file behind. It is removed, and the language left and
        // selected again, so that the keys found below come from this round's Save().
        QFile::remove(folder.file("new.lng"));
        source.SetActiveLanguage(-1);
        source.SetActiveLanguage(3);
        t.localizer->Save();
        TMemIniFile file(folder.file("new.lng"));
        // Ties saving to translating: a key is expected only where the text was translated above.
        // For laTitle this is false in both cases, for laDeep it is true in the first and false in
        // the second.
        EXPECT_EQ(file.ValueExists("fmTest", "frmData.laTitle.Caption"), c.title == "Daten");
        EXPECT_EQ(file.ValueExists("fmTest", "frmData.frmInner.laDeep.Caption"), c.deep == "Tief");
        EXPECT_TRUE(file.ValueExists("fmTest", "buCancel.Caption"));
    }
}

TEST_F(LocalizerFixture, OneLocalizerPerOwner)
{
    TestForm t(nullptr);
    try {
        // The constructor throws, and C++ then frees the memory of the new expression itself, so
        // the unused pointer loses nothing. The line after it is reached only if no exception
        // came.
        new TQFormLocalizer(t.form.get());
        ADD_FAILURE() << "a second localizer was made";
    } catch (const EQLocalError &e) {
        EXPECT_EQ(e.Message(), "'fmTest' already contains instance of TQFormLocalizer class!");
    }
    try {
        TQFormLocalizer orphan(nullptr);
        ADD_FAILURE() << "a localizer without owner was made";
    } catch (const EQLocalError &e) {
        EXPECT_EQ(e.Message(), "Owner is not specified!");
    }
    // A frame gets its own localizer.
    EXPECT_NO_THROW(new TQFormLocalizer(t.frmData));
}

TEST_F(LocalizerFixture, FormsMadeAfterTheLanguageAndSourcesThatGo)
{
    // Made on the heap so that the test can delete it while the localizer is still bound to it.
    auto *other = new TQLanguageSource;
    SetLanguages(*other, {"Deutsch=" + folder.file("de.lng")});
    other->SetActiveLanguage(0);

    // Binding to a source with a language keeps the built-in texts, then applies the language.
    TestForm t(other, {"edPassword"});
    EXPECT_EQ(t.texts(), kGermanTexts);
    EXPECT_TRUE(other->HasLocalizer(t.localizer));

    // Rebinding to a source without a language puts the built-in texts back.
    t.localizer->SetSource(&source);
    EXPECT_EQ(t.texts(), kBuiltIn);
    EXPECT_FALSE(other->HasLocalizer(t.localizer));

    t.localizer->SetSource(other);
    EXPECT_EQ(t.texts(), kGermanTexts);
    // The source goes while its language is applied. The localizer must end up without a source
    // and with the built-in texts, not with a dangling pointer and German ones.
    delete other;
    EXPECT_EQ(t.localizer->Source(), nullptr);
    EXPECT_EQ(t.texts(), kBuiltIn);

    // A localizer that goes unregisters from its source.
    source.SetActiveLanguage(0);
    {
        // This form dies at the end of the block with German applied. The next change of language
        // must then no longer reach its localizer.
        TestForm gone(&source);
        EXPECT_TRUE(source.HasLocalizer(gone.localizer));
    }
    EXPECT_NO_THROW(source.SetActiveLanguage(1));
}

TEST_F(LocalizerFixture, PropertyEventsAndChangedPropertyNames)
{
    // Nothing is excluded here, unlike in the other language tests, so edPassword takes part and
    // can be used to follow the Text property.
    TestForm t(&source);
    std::vector<QString> localized;
    t.localizer->OnPropertyLocalizing = [](QObject *, const PublishedObject &obj, const QString &prop, QString &value,
                                           bool &allow) {
        // The bands and the title are gadgets and not QObjects, so there may be no object to ask
        // for a name. The value is passed by reference: for buCancel, "Abbrechen" arrives and
        // "[Abbrechen]" is set.
        if (obj.object() && obj.object()->objectName() == "buCancel")
            value = "[" + value + "]";
        if (prop == "Items")
            allow = false;
    };
    t.localizer->OnPropertyLocalized = [&](QObject *, const PublishedObject &obj, const QString &prop,
                                           const QString &) {
        if (obj.object())
            localized.push_back(obj.object()->objectName() + "." + prop);
    };
    source.SetActiveLanguage(0);
    EXPECT_EQ(t.buCancel->text(), "[Abbrechen]");
    EXPECT_EQ(t.cbKind->count(), 2) << "a refused property is left as it is";
    // The event after localizing is expected for cbKind.Items as well, even though the handler
    // before it refused the property.
    EXPECT_NE(std::find(localized.begin(), localized.end(), "cbKind.Items"), localized.end());
    t.localizer->OnPropertyLocalizing = nullptr;

    // Names dropped while a language is active get their built-in texts back; new ones are kept
    // as built-in texts too.
    TStringList fewer(QStringList{"Caption", "Lines", "Items", "Title", "Bands", "Hint"});
    EXPECT_EQ(t.edPassword->text(), "leaked");
    t.localizer->SetPropNames(&fewer);
    EXPECT_EQ(t.edPassword->text(), "secret");
    // IndexOfName gives -1 for a name that is not in the list: with the text restored, its
    // original is dropped too.
    EXPECT_EQ(t.localizer->Originals()->IndexOfName("edPassword.Text"), -1);
    // Changes the text while Text is not localized. When the name is added again below, "typed"
    // and not "secret" has to be taken as the built-in text, and it is what returns when the
    // language is switched off.
    t.edPassword->setText("typed");
    TStringList withText(QStringList{"Caption", "Lines", "Items", "Title", "Bands", "Hint", "Text"});
    t.localizer->SetPropNames(&withText);
    // Originals are held in the quoted form used in the language files.
    EXPECT_EQ(t.localizer->Originals()->Values("edPassword.Text"), "\"typed\"");
    source.SetActiveLanguage(-1);
    EXPECT_EQ(t.edPassword->text(), "typed");

    // Saving stops at a refusal for the rest of that object's properties.
    source.SetActiveLanguage(3);
    t.localizer->OnPropertySaving = [](QObject *, const PublishedObject &obj, const QString &prop, QString &value,
                                       bool &allow) {
        // Refuses only Caption, yet below buCancel.Hint is missing as well, because the refusal
        // ends the work on that object. Other objects go on, with their values in capitals.
        if (obj.object() && obj.object()->objectName() == "buCancel" && prop == "Caption")
            allow = false;
        value = value.toUpper();
    };
    t.localizer->Save();
    TMemIniFile file(folder.file("new.lng"));
    EXPECT_FALSE(file.ValueExists("fmTest", "buCancel.Caption"));
    EXPECT_FALSE(file.ValueExists("fmTest", "buCancel.Hint"));
    // "?" is the default for a missing key, so this shows that a label in a frame is not also
    // saved without the frame's name.
    EXPECT_EQ(file.ReadString("fmTest", "laTitle.Caption", "?"), "?");
    EXPECT_EQ(file.ReadString("fmTest", "frmData.laTitle.Caption", "?"), "\"DATA\"");
}

#include "FormLocalizerTest.moc"
