// Registry scripts and the Save Settings wizard: the text of keys and values, what each box of
// the wizard saves, and that no password reaches the file.
#include "kit/SoExpertTree.h"
#include "kit/SohoBtns.h"
#include "model/MySQLDatabase.h"
#include "platform/registry/RegistryStore.h"
#include "shell/OptionsExportF.h"
#include "shell/RegExport.h"
#include "shell/SelectObjectsFr.h"
#include "shell/RegControls.h"
#include "tests/kit/ModalDriver.h"
#include "tests/shell/ShellFixtures.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace shellfixtures;

namespace {

// The leading backslash makes the path start at the root key. Test keys belong under
// \Software\TidewellTest, since that is the branch the fixture deletes.
const QString kTestKey = QStringLiteral("\\Software\\TidewellTest\\Script");

// Each call writes to a new buffer, so the result begins with the REGEDIT4 header. Tests that need
// several exports in one stream keep a buffer of their own.
QString exported(const QString &Key, bool Recursive)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    ExportRegistryKeyToStream(&buffer, HKEY_CURRENT_USER, Key, Recursive);
    return QString::fromUtf8(buffer.data());
}

// The section headers of a script, in order.
QStringList sections(const QString &Script)
{
    QStringList out;
    // Value lines begin with a quote, so a leading bracket marks a section. Splitting relies on CR
    // LF line ends: headers separated by a bare LF would not be found one by one.
    for (const QString &line : Script.split(QStringLiteral("\r\n")))
        if (line.startsWith(QLatin1Char('[')))
            out << line;
    return out;
}

// Deletes the branch before each test as well as after it, because keys left by an interrupted run
// would show up in the exact comparisons below.
struct RegistryScriptTest : testing::Test {
    void SetUp() override { DeleteRegistryKey(QStringLiteral("\\Software\\TidewellTest")); }
    void TearDown() override { DeleteRegistryKey(QStringLiteral("\\Software\\TidewellTest")); }
};

} // namespace

TEST_F(RegistryScriptTest, ValuesAreWrittenInTheirScriptForms)
{
    Registry reg;
    ASSERT_TRUE(reg.openKey(kTestKey, true));
    reg.writeString(QStringLiteral("Path"), QStringLiteral("C:\\Temp"));
    // The line break has to be written as the characters \r\n inside the quotes; a real one would
    // split the value over two script lines.
    reg.writeString(QStringLiteral("Lines"), QStringLiteral("one\r\ntwo"));
    reg.writeString(QStringLiteral("Quote"), QStringLiteral("say \"hi\""));
    reg.writeInteger(QStringLiteral("Count"), 255);
    // Numbers are written as eight hexadecimal digits of their 32 bits, so -1 becomes FFFFFFFF,
    // while 255 above becomes 000000FF.
    reg.writeInteger(QStringLiteral("Minus"), -1);
    reg.writeBinaryData(QStringLiteral("Bytes"), QByteArray("\x01\xAB", 2));
    reg.writeBinaryData(QStringLiteral("Empty"), QByteArray());
    // Quotes and backslashes are escaped in value names just as in the data, and text outside
    // ASCII must come through the UTF-8 decoding unchanged.
    reg.writeString(QStringLiteral("t\"a\\ble"), QStringLiteral("ünï"));
    // A kind the script has no form for.
    RegistryStore &store = RegistryStore::instance();
    // Goes to the store directly to write a value with a kind number of its own choosing. The key
    // is found one path part at a time from the root; SkipEmptyParts drops the empty part before
    // the leading backslash.
    qint64 key = HKEY_CURRENT_USER;
    for (const QString &part : kTestKey.split(QLatin1Char('\\'), Qt::SkipEmptyParts))
        key = store.childKey(key, part);
    // Such a value keeps its line and name, but its data is not written: the script shows an empty
    // string in place of the x.
    store.setValue(key, QStringLiteral("Multi"), 7, QByteArray("x"));

    // The values are listed by name, not in the order they were written: Path was written first
    // and comes after Multi. The whole text is compared, so a change of spacing, digit case or
    // line end fails the test.
    const QString expected = QStringLiteral(
        "REGEDIT4\r\n"
        "\r\n[HKEY_CURRENT_USER\\Software\\TidewellTest\\Script]\r\n"
        "\"Bytes\"=hex:01,AB\r\n"
        "\"Count\"=dword:000000FF\r\n"
        "\"Empty\"=hex:\r\n"
        "\"Lines\"=\"one\\r\\ntwo\"\r\n"
        "\"Minus\"=dword:FFFFFFFF\r\n"
        "\"Multi\"=\"\"\r\n"
        "\"Path\"=\"C:\\\\Temp\"\r\n"
        "\"Quote\"=\"say \\\"hi\\\"\"\r\n"
        "\"t\\\"a\\\\ble\"=\"ünï\"\r\n");
    EXPECT_EQ(exported(kTestKey, false), expected);
}

TEST_F(RegistryScriptTest, KeysShareOneHeaderAndSubkeysFollowDepthFirst)
{
    for (const char *sub : {"A", "A\\B", "A\\B\\C", "A\\D", "E"})
        MakeKey(kTestKey + QLatin1Char('\\') + QLatin1String(sub), QStringLiteral("v"));

    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    // Both exports go to the same stream. The second must notice that the script has already begun
    // and add only its section, which is what the single REGEDIT4 below verifies.
    ExportRegistryKeyToStream(&buffer, HKEY_CURRENT_USER, kTestKey + QStringLiteral("\\A"), true);
    // Without a leading backslash the path is still taken from the root.
    ExportRegistryKeyToStream(&buffer, HKEY_CURRENT_USER, QStringLiteral("Software\\TidewellTest\\Script\\E"), false);
    const QByteArray before = buffer.data();
    // Neither a key that does not exist nor a null stream may raise an error or add anything to
    // the script.
    ExportRegistryKeyToStream(&buffer, HKEY_CURRENT_USER, kTestKey + QStringLiteral("\\Missing"), true);
    ExportRegistryKeyToStream(nullptr, HKEY_CURRENT_USER, kTestKey, true);
    EXPECT_EQ(buffer.data(), before) << "a missing key adds nothing";

    const QString script = QString::fromUtf8(buffer.data());
    EXPECT_EQ(script.count(QStringLiteral("REGEDIT4")), 1);
    EXPECT_TRUE(script.startsWith(QStringLiteral("REGEDIT4\r\n\r\n[")));
    const QString root = QStringLiteral("[HKEY_CURRENT_USER\\Software\\TidewellTest\\Script\\");
    // Depth first means that a key's whole branch is finished before its next sibling: A\B\C comes
    // before A\D. The single export of E follows last, in call order.
    EXPECT_EQ(sections(script), QStringList({root + "A]", root + "A\\B]", root + "A\\B\\C]", root + "A\\D]", root + "E]"}));
    EXPECT_EQ(script.count(QStringLiteral("\r\n\r\n[")), 5) << "an empty line before each section";
    // The pattern looks for a line feed preceded by anything but a carriage return, so one bare LF
    // anywhere fails.
    EXPECT_FALSE(script.contains(QRegularExpression(QStringLiteral("[^\r]\n")))) << "CR LF line ends";
}

TEST_F(RegistryScriptTest, TheCallersKeyIsOpenAgainAfterwards)
{
    MakeKey(kTestKey + QStringLiteral("\\Sub\\Deep"), QStringLiteral("v"));
    // The export moves through subkeys on the caller's own Registry object, so that object has to
    // be put back afterwards: to the same path if a key was open, to no key if none was.
    for (bool open : {true, false}) {
        Registry reg;
        if (open) {
            ASSERT_TRUE(reg.openKey(kTestKey, false));
        }
        QBuffer buffer;
        buffer.open(QIODevice::ReadWrite);
        // Relative to the open key, or from the root when none is open.
        ExportRegistryKey(reg, &buffer, open ? QStringLiteral("Sub") : kTestKey + QStringLiteral("\\Sub"), true);
        // Sub and Sub\Deep. Both ways of naming the start key must reach the same two sections.
        EXPECT_EQ(sections(QString::fromUtf8(buffer.data())).size(), 2);
        EXPECT_EQ(reg.hasCurrentKey(), open);
        if (open) {
            EXPECT_EQ(reg.currentPath(), kTestKey);
        }
    }
}

TEST(RegistryScript, RootNames)
{
    EXPECT_EQ(RootKeyName(HKEY_CLASSES_ROOT), QStringLiteral("HKEY_CLASSES_ROOT"));
    EXPECT_EQ(RootKeyName(HKEY_CURRENT_USER), QStringLiteral("HKEY_CURRENT_USER"));
    EXPECT_EQ(RootKeyName(HKEY_LOCAL_MACHINE), QStringLiteral("HKEY_LOCAL_MACHINE"));
    // A number that is none of the known roots gives an empty name instead of an error.
    EXPECT_EQ(RootKeyName(RegistryRoot(42)), QString());
}

// ---- the wizard ----

namespace {

const QString kRepository = QLatin1String(REPOSITORY_KEY) + QStringLiteral("\\Databases");

// Gives the wizard two registrations, alpha and beta, both as objects in databases and as the
// registry keys Item0 and Item1, with project, form and MRU keys around them. Since everything
// exists for both databases, a test that picks one can check that nothing of the other is saved.
class SaveSettingsWizardTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Has to come before the keys written below, so that the tests start from those keys
        // alone.
        ClearProductKey();
        alpha = databases.Add();
        alpha->SetAlias(QStringLiteral("alpha"));
        alpha->SetName(QStringLiteral("db_a"));
        beta = databases.Add();
        beta->SetAlias(QStringLiteral("beta"));
        beta->SetName(QStringLiteral("db_b"));
        // The registrations as an older version left them: passwords and all.
        for (int i = 0; i < 2; ++i) {
            Registry reg;
            ASSERT_TRUE(reg.openKey(kRepository + QStringLiteral("\\Item%1").arg(i), true));
            reg.writeString(QStringLiteral("Alias"), i == 0 ? QStringLiteral("alpha") : QStringLiteral("beta"));
            reg.writeString(QStringLiteral("Password"), QStringLiteral("s3cret%1").arg(i));
            // The passwords differ in name, letter case and depth: Password and sshpassword in the
            // registration itself, and another Password in its subkey. A filter that looks only at
            // the top level or only for one spelling would let one through.
            reg.writeString(QStringLiteral("sshpassword"), QStringLiteral("tunnel%1").arg(i));
            // Without a leading backslash the path is relative to the open key, so this creates
            // Options beneath the ItemN key opened above.
            ASSERT_TRUE(reg.openKey(QStringLiteral("Options"), true));
            reg.writeString(QStringLiteral("Password"), QStringLiteral("nested%1").arg(i));
            reg.writeInteger(QStringLiteral("Port"), 3306);
        }
        // Projects are kept under the alias of their database, which is how those of alpha can be
        // saved without those of beta.
        MakeKey(QLatin1String(PROJECTS_KEY) + QStringLiteral("\\alpha\\Reports"), QStringLiteral("orders"));
        MakeKey(QLatin1String(PROJECTS_KEY) + QStringLiteral("\\beta\\Other"), QStringLiteral("items"));
        MakeKey(QLatin1String(FORMS_KEY) + QStringLiteral("\\MainForm"), QStringLiteral("Left"));
        MakeKey(QLatin1String(PRODUCT_KEY) + QStringLiteral("\\MRU\\Hosts"), QStringLiteral("A"));
        settings.settings.SetRootKey(HKEY_CURRENT_USER);
        settings.settings.SetKey(QLatin1String(PRODUCT_KEY));
        // A recognizable number that the environment test looks for in the script.
        settings.settings.LastTip = 7;

        // Created last, when the registrations and settings it shows are in place.
        wizard.reset(CreateForm<TfmOptionsExport>());
        wizard->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(wizard.get()));
    }

    // Expects the wizard on its first step with Next enabled, and leaves it on the databases step
    // with the entry moved to the selected list. Entry is the full text of the list, such as
    // "alpha [db_a]".
    void Pick(const QString &Entry)
    {
        wizard->buNext->click();
        ASSERT_EQ(wizard->pcWizard->currentWidget(), wizard->tsDatabases);
        QTreeWidget *available = wizard->frmSelectDBs->tlAvailable;
        const QList<QTreeWidgetItem *> found = available->findItems(Entry, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        // Makes the entry both the current item and the only selected one, so that nothing else
        // moves along with it.
        available->setCurrentItem(found.first(), 0, QItemSelectionModel::ClearAndSelect);
        wizard->frmSelectDBs->buSelect->Click();
    }

    QString Log() const { return wizard->meLog->toPlainText(); }

    SettingsScope settings;
    TMyDatabases databases{PublishedObject{}};
    RegisteredScope registered{&databases};
    TMyDatabase *alpha = nullptr;
    TMyDatabase *beta = nullptr;
    // Declared last so that it is destroyed first, while the registrations and settings it works
    // with still exist.
    std::unique_ptr<TfmOptionsExport> wizard;
};

} // namespace

TEST_F(SaveSettingsWizardTest, StepsAndButtonsFollowTheChoices)
{
    TfmOptionsExport *w = wizard.get();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Save Settings Wizard"));
    EXPECT_EQ(w->buFinish->text(), QStringLiteral("&Save"));
    EXPECT_EQ(w->edFileName->text(), QStringLiteral("Tidewell.reg"));
    // One unit of progress for each part to save: the registrations and the seven boxes listed
    // below. The projects box adds none, because projects are saved together with the
    // registrations.
    EXPECT_EQ(w->pbExport->maximum(), 8);
    const QStringList three{QStringLiteral("Destination & Options"), QStringLiteral("Databases to save"),
                            QStringLiteral("Start Export")};
    EXPECT_EQ(w->ExpertTree->ItemList(), three);

    // The boxes that do not depend on a database. Any one of them is enough to allow saving when
    // the registrations are off.
    QCheckBox *others[] = {w->chEnvOptions, w->chEditorOptions, w->chVisualOptions, w->chKeyTemplates,
                           w->chExtTools, w->chForms, w->chMRU};
    const auto setOthers = [&](bool On) {
        for (QCheckBox *c : others)
            c->setChecked(On);
    };
    struct Case {
        const char *What;
        std::function<void()> Do;
        bool Next;
        bool Save;
        int Maximum;
        int Steps;
    };
    // The cases run in order on the same wizard, and each starts from the state the last one left.
    // Moving or removing one changes what the later ones see. The databases step exists only while
    // registrations are asked for, hence three steps or two.
    const Case cases[] = {
        {"opened: registrations asked for, none picked", [] {}, true, false, 8, 3},
        {"registrations off", [&] { w->chDBRegInfo->setChecked(false); }, true, true, 7, 2},
        {"projects follow the registrations", [&] { w->chProjects->setChecked(false); }, true, true, 7, 2},
        {"blank file name", [&] { w->edFileName->setText(QStringLiteral("  ")); }, false, false, 7, 2},
        {"file name again", [&] { w->edFileName->setText(QStringLiteral("out.reg")); }, true, true, 7, 2},
        {"nothing to save", [&] { setOthers(false); }, false, false, 0, 2},
        {"one box", [&] { w->chMRU->setChecked(true); }, true, true, 1, 2},
        {"registrations on, none picked, other boxes on", [&] { setOthers(true); w->chDBRegInfo->setChecked(true); }, true, false, 8, 3},
    };
    // The change is made before the trace is set, and all the expectations are then checked
    // against the state it produced, so the buttons must update at once without a change of page.
    for (const Case &c : cases) {
        c.Do();
        SCOPED_TRACE(c.What);
        EXPECT_EQ(w->buNext->isEnabled(), c.Next);
        EXPECT_EQ(w->buFinish->isEnabled(), c.Save);
        EXPECT_EQ(w->pbExport->maximum(), c.Maximum);
        EXPECT_EQ(w->ExpertTree->Items()->Count(), c.Steps);
        EXPECT_EQ(w->chProjects->isEnabled(), w->chDBRegInfo->isChecked());
    }
    // Compares the names too, since a count of three would not show the databases step being put
    // back at the end.
    EXPECT_EQ(w->ExpertTree->ItemList(), three) << "the step comes back in its place";

    // The databases step lists every registration; Next and Save wait for a pick.
    w->buNext->click();
    EXPECT_EQ(w->pcWizard->currentWidget(), w->tsDatabases);
    EXPECT_EQ(w->frmSelectDBs->tlAvailable->topLevelItemCount(), 2);
    EXPECT_FALSE(w->buNext->isEnabled());
    EXPECT_FALSE(w->buFinish->isEnabled());
    // A pick made inside the frame must reach the wizard's own buttons straight away.
    w->frmSelectDBs->buSelectAll->Click();
    EXPECT_TRUE(w->buNext->isEnabled());
    EXPECT_TRUE(w->buFinish->isEnabled());
    w->buNext->click();
    EXPECT_EQ(w->pcWizard->currentWidget(), w->tsStart);
    EXPECT_FALSE(w->buNext->isEnabled());
}

TEST_F(SaveSettingsWizardTest, SaveWritesEveryPartAskedForAndNoPassword)
{
    const QString file = Scratch(QStringLiteral("settings.reg"));
    // Removes the result of an earlier run, so that what is read below can only come from this
    // save.
    QFile::remove(file);
    wizard->edFileName->setText(file);
    Pick(QStringLiteral("alpha [db_a]"));
    // Save works from the databases step; the user need not go on to the last page first.
    wizard->buFinish->click();

    const QString script = QString::fromUtf8(ReadFile(file));
    ASSERT_TRUE(script.startsWith(QStringLiteral("REGEDIT4\r\n"))) << script.left(200).toStdString();
    // Searches for the name without regard to case, which covers Password and sshpassword at any
    // depth. The next check looks for a secret itself, in case it were written under some other
    // name.
    EXPECT_FALSE(script.contains(QStringLiteral("assword"), Qt::CaseInsensitive)) << script.toStdString();
    EXPECT_FALSE(script.contains(QStringLiteral("s3cret")));
    const QString product = QStringLiteral("[HKEY_CURRENT_USER\\Software\\Korvane\\Tidewell");
    const QStringList found = sections(script);
    // The bare product key is among them because some environment options are values of that key
    // itself. Forms, MRU, the projects and the registration bring their subkeys along.
    for (const QString &expected :
         {product + "\\Repository\\Databases\\Item0]", product + "\\Repository\\Databases\\Item0\\Options]",
          product + "\\Projects\\alpha]", product + "\\Projects\\alpha\\Reports]",
          product + "\\Preferences\\Environment]", product + "]", product + "\\Preferences\\Editor]",
          product + "\\Preferences\\Visual]", product + "\\Preferences\\ExtTools]", product + "\\Forms]",
          product + "\\Forms\\MainForm]", product + "\\MRU]", product + "\\MRU\\Hosts]"})
        EXPECT_TRUE(found.contains(expected)) << expected.toStdString();
    EXPECT_FALSE(found.contains(product + "\\Repository\\Databases\\Item1]"));
    EXPECT_FALSE(found.contains(product + "\\Projects\\beta]"));
    // 3306 is CEA in hexadecimal. Finding it shows that the Options subkey loses its password but
    // keeps its other values.
    EXPECT_TRUE(script.contains(QStringLiteral("\"Port\"=dword:00000CEA")));
    // The registry keeps what it had: only the script leaves the passwords out.
    EXPECT_EQ(Registry().keyExists(kRepository + QStringLiteral("\\Item1")), true);

    // Eight pairs of lines, one for each unit of the progress bar. Registrations and projects
    // share the first pair.
    EXPECT_EQ(Log().split(QLatin1Char('\n')),
              QStringList({"Saving database registration info and database projects...", "Done!",
                           "Saving environment options...", "Done!", "Saving editor options...", "Done!",
                           "Saving visual options...", "Done!", "Saving keyboard templates...", "Done!",
                           "Saving external tools list...", "Done!", "Saving form placements...", "Done!",
                           "Saving MRU lists...", "Done!"}));
    EXPECT_EQ(wizard->pbExport->value(), wizard->pbExport->maximum());
    EXPECT_EQ(wizard->buFinish->text(), QStringLiteral("Close"));
    EXPECT_TRUE(wizard->buFinish->isEnabled());
    EXPECT_FALSE(wizard->buFirst->isEnabled());
    // After a save the same button only closes the wizard, so this second click must not export
    // again.
    wizard->buFinish->click();
    EXPECT_EQ(wizard->ModalResult(), mrOk);
    EXPECT_EQ(ReadFile(file), script.toUtf8()) << "Close writes nothing again";
}

TEST_F(SaveSettingsWizardTest, EnvironmentTakesTheProductKeysOwnValuesButNoOtherSubkey)
{
    const QString file = Scratch(QStringLiteral("env.reg"));
    wizard->edFileName->setText(file);
    // Leaves the environment box as the only one that asks for anything. With the registrations
    // off no pick is needed, and Save can be clicked on the first step.
    wizard->chDBRegInfo->setChecked(false);
    for (QCheckBox *c : {wizard->chEditorOptions, wizard->chVisualOptions, wizard->chKeyTemplates,
                         wizard->chExtTools, wizard->chForms, wizard->chMRU})
        c->setChecked(false);
    wizard->buFinish->click();

    const QString script = QString::fromUtf8(ReadFile(file));
    const QString product = QStringLiteral("[HKEY_CURRENT_USER\\Software\\Korvane\\Tidewell");
    // The form, MRU, project and registration keys from SetUp lie under the product key. Exporting
    // that key with its subkeys would bring them in and fail here.
    for (const QString &section : sections(script)) {
        EXPECT_TRUE(section.startsWith(product + "\\Preferences\\Environment") || section == product + "]")
            << section.toStdString();
    }
    // The loop above would also pass for a script without any sections, so the product key's own
    // section is required separately.
    EXPECT_TRUE(sections(script).contains(product + "]"));
    // LastTip is checked with the number given in SetUp; for the other two it is enough that they
    // are present.
    for (const char *value : {"\"ShowTipsOnStartup\"=", "\"LastTip\"=dword:00000007", "\"LangSelected\"="})
        EXPECT_TRUE(script.contains(QLatin1String(value))) << value;
}

TEST_F(SaveSettingsWizardTest, AFailedSaveLogsItAndKeepsTheFileThatWasThere)
{
    // A script larger than the process may write: the write fails part way.
    Registry reg;
    ASSERT_TRUE(reg.openKey(QLatin1String(PRODUCT_KEY) + QStringLiteral("\\MRU\\Big"), true));
    // In the script each byte takes two digits and a comma, so 60000 bytes grow to about 180000
    // characters, well over the 65536 bytes allowed below.
    reg.writeBinaryData(QStringLiteral("Blob"), QByteArray(60000, 'x'));
    const QString file = Scratch(QStringLiteral("kept.reg"));
    {
        // The inner block closes the file and so flushes it before the wizard works on the same
        // path.
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old settings");
    }
    wizard->edFileName->setText(file);
    // Leaves only the MRU box on, so the large value is part of the one thing being saved.
    wizard->chDBRegInfo->setChecked(false);
    for (QCheckBox *c : {wizard->chEnvOptions, wizard->chEditorOptions, wizard->chVisualOptions,
                         wizard->chKeyTemplates, wizard->chExtTools, wizard->chForms})
        c->setChecked(false);

    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    // Lowers the soft limit only. The hard limit stays as it was, because a process without
    // privileges could not raise it again afterwards.
    const rlimit small{64 * 1024, limit.rlim_max};
    // By default this signal ends the process when a write goes over the limit. With it ignored
    // the write fails with an error instead, which the wizard can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    wizard->buFinish->click();
    // The limit holds for every file the process writes, so it is lifted right after the click,
    // before the checks produce output.
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(ReadFile(file), QByteArray("old settings"));
    EXPECT_TRUE(Log().contains(QStringLiteral("Failed: "))) << Log().toStdString();
    EXPECT_FALSE(Log().endsWith(QStringLiteral("Done!")));
    // The wildcard and the Hidden flag also find a temporary file named after the target, so a
    // leftover of the failed write would be listed.
    EXPECT_EQ(QDir(QFileInfo(file).absolutePath()).entryList({QStringLiteral("kept.reg*")}, QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("kept.reg")})
        << "no partial file is left beside it";
    // A failed save ends the wizard's work just as a successful one does: the button turns into
    // Close and stays enabled.
    EXPECT_EQ(wizard->buFinish->text(), QStringLiteral("Close"));
    EXPECT_TRUE(wizard->buFinish->isEnabled());
}

TEST_F(SaveSettingsWizardTest, ATargetThatCannotBeCreatedIsReportedInTheLog)
{
    const QString file = Scratch(QStringLiteral("no-such-folder/out.reg"));
    wizard->edFileName->setText(file);
    wizard->chDBRegInfo->setChecked(false);
    wizard->buFinish->click();
    EXPECT_FALSE(QFile::exists(file));
    // The failure must be the first line of the log: the target is opened before any part is
    // announced, unlike a write that fails part way.
    EXPECT_TRUE(Log().startsWith(QStringLiteral("Failed: "))) << Log().toStdString();
    EXPECT_EQ(wizard->buFinish->text(), QStringLiteral("Close"));
}
