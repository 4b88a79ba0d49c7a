/*
 * Checks the helper functions that the shell shares: text lists and quoting, message patterns,
 * type codes, registry storage, log files, lists of registered databases, and searches and
 * comparisons over controls. Many tests are tables of inputs and expected results run through one
 * loop, with the case name in the failure trace. The registry tests share a fixture that clears
 * the program's key around each test, as several of them start from a missing key. Helpers that
 * look up registered databases see them through a RegisteredScope, so the tests call them both
 * before and after one is created.
 */
#include "tests/shell/ShellFixtures.h"

#include "model/MySQLMeta.h"
#include "platform/classes/Ownership.h"
#include "shell/LocalizedMessage.h"

#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>

using namespace shellfixtures;

namespace {

// One row of the text table. Helpers with other signatures are wrapped in lambdas, so that a
// single loop can run them all as text in, text out.
struct TextCase {
    const char *name;
    std::function<QString(const QString &)> fn;
    QString input;
    QString expected;
};

} // namespace

TEST(ShellText, HelpersTable)
{
    // Builds a fresh list of fields with the given names for each call and asks for a free name
    // with the prefix idx, so the cases cannot affect one another.
    const auto unique = [](const QStringList &existing, int start) {
        TMyFields fields{PublishedObject{}};
        for (const QString &name : existing)
            fields.Add()->SetName(name);
        return MakeUniqueName(&fields, QStringLiteral("idx"), start);
    };
    // In the restart case idx5 is taken, idx1 clashes with IDX1, and idx2 is the first free name.
    // A start of -1 tries the bare prefix first and goes on to idx1 when that is taken. In the
    // lists a closing line break or comma ends the last member and does not open an empty one,
    // while an empty member in the middle is kept.
    const std::vector<TextCase> cases = {
        {"lines to comma list", LinesToCommaList, "a\r\nb\r\n", "a,b"},
        {"lines to comma list, empty", LinesToCommaList, "", ""},
        {"lines to comma list, no break", LinesToCommaList, "a", "a"},
        {"comma list to lines", CommaListToLines, "a,b,", "a\r\nb\r\n"},
        {"quote", [](const QString &s) { return QuoteValueList(s); }, "x,y", "'x','y'"},
        {"quote doubles inner quotes", [](const QString &s) { return QuoteValueList(s); }, "it's,b", "'it''s','b'"},
        {"quote, trailing comma adds no member", [](const QString &s) { return QuoteValueList(s); }, "a,b,", "'a','b'"},
        {"quote keeps an empty member", [](const QString &s) { return QuoteValueList(s); }, "a,,b", "'a','','b'"},
        {"quote, empty", [](const QString &s) { return QuoteValueList(s); }, "", ""},
        {"unquote", UnquoteValueList, "'x','y'", "x,y"},
        {"unquote undoes doubling; a bare piece becomes empty", UnquoteValueList, "'it''s',b,'c'", "it's,,c"},
        {"unquote, a comma inside a member splits it", UnquoteValueList, QuoteValueList("a,b"), "a,b"},
        {"quote keeps a member written in quotes whole", [](const QString &s) { return QuoteValueList(s); }, "a,'x,y'", "'a','x,y'"},
        {"unquote keeps a comma inside a member", UnquoteValueList, "'x,y','it''s','a\\'b'", "'x,y',it's,a'b"},
        {"extract quoted", [](const QString &s) { return ExtractQuotedString(s, '\''); }, "'a''b'c", "a'b"},
        {"extract quoted, no opening quote", [](const QString &s) { return ExtractQuotedString(s, '\''); }, "ab'", ""},
        {"extract quoted, no closing quote", [](const QString &s) { return ExtractQuotedString(s, '\''); }, "'open", "open"},
        {"percent encoding", PercentEncode, "Tidewell 2 é/ü?", "Tidewell%202%20%C3%A9%2F%C3%BC%3F"},
        {"host name", ExtractHostName, "h:3307", "h"},
        {"host name without port", ExtractHostName, "h", "h"},
        {"host port", ExtractHostPort, "h:3307", "3307"},
        {"host port without colon", ExtractHostPort, "h", "3306"},
        {"host port with nothing after the colon", ExtractHostPort, "h:", "3306"},
        // idx5 is taken: the search goes on from 1, not from 6; column names ignore letter case.
        {"unique name from the start number", [&](const QString &) { return unique({"idx1"}, 5); }, "", "idx5"},
        {"unique name restarts at 1", [&](const QString &) { return unique({"idx5", "IDX1"}, 5); }, "", "idx2"},
        {"unique name, prefix alone", [&](const QString &) { return unique({"idx"}, -1); }, "", "idx1"},
    };
    for (const TextCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.fn(c.input), c.expected);
    }
}

TEST(ShellText, HostAndPortFollowShowDefPort)
{
    SettingsScope scope;
    // The port is left out in one case alone: it is 3306 and the setting is off. 3307 is shown
    // either way, since the text would otherwise point at another server.
    const struct {
        bool showDefPort;
        const char *port;
        const char *expected;
    } cases[] = {
        {false, "3306", "h"}, {true, "3306", "h:3306"}, {false, "3307", "h:3307"}, {true, "3307", "h:3307"},
    };
    for (const auto &c : cases) {
        scope.settings.Preferences.Environment.Preferences.ShowDefPort = c.showDefPort;
        EXPECT_EQ(FormatHostAndPort(QStringLiteral("h"), QLatin1String(c.port)), QLatin1String(c.expected))
            << c.showDefPort << " " << c.port;
    }
}

TEST(ShellText, MessagePatterns)
{
    EXPECT_EQ(FormatMessage(QStringLiteral("Copy data from %s to %s?"), {"a", "b"}), "Copy data from a to b?");
    // An inserted text is not read again; "%%" is one "%"; missing arguments give nothing.
    EXPECT_EQ(FormatMessage(QStringLiteral("%s and %s"), {"%s", "x"}), "%s and x");
    // The pair of percent signs uses up no argument, so the 7 goes to %d. The unknown %q is copied
    // as it stands.
    EXPECT_EQ(FormatMessage(QStringLiteral("100%% of %d %q"), {"7"}), "100% of 7 %q");
    EXPECT_EQ(FormatMessage(QStringLiteral("%s-%s"), {"only"}), "only-");
    // Numbers with two decimals by default, or the precision given; the width pads.
    EXPECT_EQ(FormatMessage(QStringLiteral("Empty set (%2f sec)"), {"0.003"}), "Empty set (0.00 sec)");
    // 1.236 rounds to 1.24, which is four characters, so the width of 5 puts one blank in front.
    EXPECT_EQ(FormatMessage(QStringLiteral("%d rows fetched (%5.2f sec)"), {"3", "1.236"}), "3 rows fetched ( 1.24 sec)");
    // A precision without a width gives 2.000. The minus sign pads on the right: 0.50 is four
    // characters and gets two blanks to reach 6.
    EXPECT_EQ(FormatMessage(QStringLiteral("%.3f|%-6f|"), {"2", "0.5"}), "2.000|0.50  |");
    // The width is a minimum: 345 in a field of 2 is written whole, not cut.
    EXPECT_EQ(FormatMessage(QStringLiteral("Line: %3d   Col: %3d|%-3s|%2d"), {"7", "12", "a", "345"}),
              "Line:   7   Col:  12|a  |345");
}

TEST(ShellTypes, TypeCodesAndImages)
{
    // Pairs of type code and image index. Each is checked in both directions, so no two types here
    // may share an image, or the way back would fail for one of them.
    const std::pair<int, int> table[] = {{1, 2},   {2, 3},   {3, 5},   {4, 4},   {7, 7},   {10, 9},
                                         {11, 16}, {12, 13}, {13, 14}, {14, 17}, {15, 10}, {16, 15},
                                         {17, 11}, {18, 20}, {19, 23}, {20, 24}};
    for (const auto &[type, image] : table) {
        EXPECT_EQ(ObjectTypeToImageIndex(type), image) << type;
        EXPECT_EQ(ImageIndexToObjectType(image), type) << image;
    }
    // Unknown codes share one fallback image. That image stands for no single type, so the way
    // back gives -1, as it does for the folder image.
    EXPECT_EQ(ObjectTypeToImageIndex(0), IMAGE_OTHER);
    EXPECT_EQ(ObjectTypeToImageIndex(99), IMAGE_OTHER);
    EXPECT_EQ(ImageIndexToObjectType(IMAGE_OTHER), -1);
    EXPECT_EQ(ImageIndexToObjectType(IMAGE_FOLDER), -1);

    EXPECT_EQ(GetObjectKindCaption(IMAGE_TABLE), "Table");
    EXPECT_EQ(GetObjectGroupCaption(IMAGE_UDF), "UDFs");
    EXPECT_EQ(GetSubGroupCaption(1), "Indices");
    // A number without a caption gives an empty text, not an error.
    EXPECT_EQ(GetSubGroupCaption(2), "");
}

// ---- registry helpers --------------------------------------------------------------------------

class ShellRegistry : public ::testing::Test
{
protected:
    // Cleared before the test as well as after it: a run that broke off could leave keys behind,
    // and several tests need them missing at the start.
    void SetUp() override { ClearProductKey(); }
    void TearDown() override { ClearProductKey(); }

    // Sets the alias alone, which is the part of a registration that the key paths in these tests
    // contain.
    TMyDatabase *Registration(const QString &alias)
    {
        TMyDatabase *db = databases.Add();
        db->SetAlias(alias);
        return db;
    }

    TMyDatabases databases{PublishedObject{}};
};

TEST_F(ShellRegistry, MostRecentlyUsedList)
{
    const QString key = QLatin1String(MRU_HOSTS_KEY);
    QStringList items;
    for (int i = 1; i <= 8; ++i)
        AddToMRUList(items, QStringLiteral("h%1").arg(i), key);
    // Each new item goes to the front, so the last one added comes first.
    EXPECT_EQ(items, QStringList({"h8", "h7", "h6", "h5", "h4", "h3", "h2", "h1"}));

    // An item already in the list moves to the top without a second copy.
    AddToMRUList(items, QStringLiteral("h4"), key);
    // h4 moves up from fifth place and the others keep their order; the length stays at eight.
    EXPECT_EQ(items, QStringList({"h4", "h8", "h7", "h6", "h5", "h3", "h2", "h1"}));

    // A ninth distinct item drops the oldest; the registry holds A to H only.
    AddToMRUList(items, QStringLiteral("h9"), key);
    EXPECT_EQ(items, QStringList({"h9", "h4", "h8", "h7", "h6", "h5", "h3", "h2"}));
    // The values are named by position, A for the newest item, so the names follow the length of
    // the list and not its contents.
    EXPECT_EQ(ValueNames(key), QStringList({"A", "B", "C", "D", "E", "F", "G", "H"}));

    // The old entry shows that loading replaces the list and does not append to it.
    QStringList loaded{"stale"};
    LoadMRUList(loaded, key);
    EXPECT_EQ(loaded, items);

    // A shorter list rewrites the key: no old values stay behind.
    QStringList shorter{"x"};
    AddToMRUList(shorter, QStringLiteral("y"), key);
    // Eight values stood here before. If C to H were left over, the next load would bring old
    // items back.
    EXPECT_EQ(ValueNames(key), QStringList({"A", "B"}));

    // Reading a missing key empties the list and makes no key; an empty key name does nothing.
    const QString missing = QLatin1String(MRU_FIND_TEXT_KEY);
    LoadMRUList(loaded, missing);
    EXPECT_TRUE(loaded.isEmpty());
    EXPECT_FALSE(KeyExists(missing));
    AddToMRUList(loaded, QStringLiteral("z"), QString());
    // With an empty key name the list in memory stays unchanged too, not just the registry.
    EXPECT_TRUE(loaded.isEmpty());
}

TEST_F(ShellRegistry, SavedEditorQueriesDropTheAmpersand)
{
    TMyDatabase *db = Registration(QStringLiteral("Sales"));
    const QString key = EditorQueriesKey(db);
    // The alias is one level of the path, so each registration has its own set of saved queries.
    EXPECT_EQ(key, "\\Software\\Korvane\\Tidewell\\Forms\\DBForms\\Sales\\SQLEditor\\Queries");

    // Missing key: the text and the names stay as they were, and no key is made.
    QString text = QStringLiteral("kept");
    QStringList names{"kept"};
    // Both variables start with a marker text, so a helper that cleared or overwrote them would be
    // noticed.
    LoadEditorQuery(db, QStringLiteral("&Report"), text);
    GetEditorQueryNames(db, names);
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(names, QStringList{"kept"});
    EXPECT_FALSE(KeyExists(key));

    SaveEditorQuery(db, QStringLiteral("&Report"), QStringLiteral("SELECT 1"));
    // The value name is stored without the ampersand, so both spellings of a name reach the same
    // query.
    EXPECT_EQ(ValueNames(key), QStringList{"Report"});
    LoadEditorQuery(db, QStringLiteral("&Report"), text);
    EXPECT_EQ(text, "SELECT 1");

    RenameEditorQuery(db, QStringLiteral("&Report"), QStringLiteral("&Totals"));
    GetEditorQueryNames(db, names);
    EXPECT_EQ(names, QStringList{"Totals"});
    LoadEditorQuery(db, QStringLiteral("Totals"), text);
    // Renaming carries the stored text over to the new name; the load uses the name without an
    // ampersand to show that it matches.
    EXPECT_EQ(text, "SELECT 1");
    // A name without a stored value reads as empty.
    LoadEditorQuery(db, QStringLiteral("&Report"), text);
    // Compare the missing key above: there the caller's text is kept, while an existing key
    // without this value empties it.
    EXPECT_EQ(text, "");

    DeleteEditorQuery(db, QStringLiteral("&Totals"));
    GetEditorQueryNames(db, names);
    // The key still exists without values, so the list is emptied here and not left alone as it
    // was for a missing key.
    EXPECT_TRUE(names.isEmpty());

    // Deleting and renaming make the key even with nothing to do.
    DeleteRegistryKey(key);
    DeleteEditorQuery(db, QStringLiteral("&Nothing"));
    // The key was deleted just before, so it can be back only through the delete call for a query
    // that does not exist.
    EXPECT_TRUE(KeyExists(key));
}

TEST_F(ShellRegistry, BarLayoutAge)
{
    const std::optional<qint32> age = ProgramFileAge();
    // The age is dereferenced further down, so the test stops here if the program file's age
    // cannot be read.
    ASSERT_TRUE(age.has_value());
    const QString key = QLatin1String(FORMS_KEY) + QStringLiteral("\\MainForm\\Bars");

    // Missing key: stale, and the key is not made.
    EXPECT_TRUE(IsBarLayoutStale(key, QLatin1String(BAR_AGE_VALUE)));
    EXPECT_FALSE(KeyExists(key));

    // Missing value: stale, and the age is stored, so the layout counts as current from then on.
    MakeKey(key);
    EXPECT_TRUE(IsBarLayoutStale(key, QLatin1String(BAR_AGE_VALUE)));
    Registry reg;
    ASSERT_TRUE(reg.openKey(key, false));
    // Both sides are optionals: a value that was never written would compare as empty and fail.
    EXPECT_EQ(reg.tryReadInteger(QLatin1String(BAR_AGE_VALUE)), age);
    // The call before returned stale and stored the age in the same step, so asking a second time
    // gives another answer. A caller has to act on the first one.
    EXPECT_FALSE(IsBarLayoutStale(key, QLatin1String(BAR_AGE_VALUE)));

    // A layout stored by another build of the program is stale once.
    reg.writeInteger(QLatin1String(BAR_AGE_VALUE), *age - 1);
    // The stored age is one less than the current one. A mismatch by the smallest step is enough,
    // and the check below shows that the call has put the current age back.
    EXPECT_TRUE(IsBarLayoutStale(key, QLatin1String(BAR_AGE_VALUE)));
    EXPECT_EQ(reg.tryReadInteger(QLatin1String(BAR_AGE_VALUE)), age);
}

TEST_F(ShellRegistry, PruneFormKeysAndProjects)
{
    Registration(QStringLiteral("Kept"));
    Registration(QStringLiteral("Empty"));
    const QString forms = QLatin1String(DBFORMS_KEY);
    const QString projects = QLatin1String(PROJECTS_KEY);
    // Under the forms key, Kept matches a registration and Gone does not. Among the projects, Kept
    // has a subkey and Gone a value, so neither is empty; Empty has nothing in it.
    MakeKey(forms + QStringLiteral("\\Kept\\DBTools\\SQLEditor"), QStringLiteral("IsActive"));
    MakeKey(forms + QStringLiteral("\\Gone\\Tables\\t1"), QStringLiteral("IsActive"));
    MakeKey(projects + QStringLiteral("\\Kept\\Folder"));
    MakeKey(projects + QStringLiteral("\\Empty"));
    MakeKey(projects + QStringLiteral("\\Gone"), QStringLiteral("t1"));

    // Without the list of registrations nothing is told apart; empty project folders still go.
    PruneUnregisteredFormKeys();
    PruneProjects();
    // With no list installed, a name missing from it proves nothing, so Gone must survive.
    // Otherwise a call made too early would wipe the settings of each database.
    EXPECT_EQ(SubKeys(forms), QStringList({"Gone", "Kept"}));
    EXPECT_EQ(SubKeys(projects), QStringList({"Gone", "Kept"}));

    // From here on the helpers can see the registrations, so Gone can be told from Kept and is
    // removed from both places.
    RegisteredScope registered(&databases);
    PruneUnregisteredFormKeys();
    PruneProjects();
    EXPECT_EQ(SubKeys(forms), QStringList({"Kept"}));
    EXPECT_EQ(SubKeys(projects), QStringList({"Kept"}));

    // The projects key goes too once nothing is left in it.
    databases.Clear();
    // The list is still installed but now empty, so Kept counts as unregistered. Its project goes
    // first, which leaves the parent key empty.
    PruneProjects();
    EXPECT_FALSE(KeyExists(projects));
}

TEST_F(ShellRegistry, WriteBoolAndDeleteKey)
{
    const QString key = QLatin1String(DBFORMS_KEY) + QStringLiteral("\\A\\DBTools\\SQLEditor");
    WriteRegistryBool(key, QStringLiteral("IsActive"), true);
    Registry reg;
    // Opened without leave to create the key, so this proves that the write made the whole path.
    ASSERT_TRUE(reg.openKey(key, false));
    // A Boolean is stored as an integer value, the form that readBool reads back.
    EXPECT_EQ(reg.getDataType(QStringLiteral("IsActive")), RegDataType::Integer);
    EXPECT_TRUE(reg.readBool(QStringLiteral("IsActive")));
    WriteRegistryBool(key, QStringLiteral("IsActive"), false);
    EXPECT_FALSE(reg.readBool(QStringLiteral("IsActive")));

    // A blank name is ignored, so an unset key name in a caller cannot delete anything.
    DeleteRegistryKey(QStringLiteral("   "));
    EXPECT_TRUE(KeyExists(key));
    // Deleting the parent key takes its whole subtree, so the key two levels below it is gone as
    // well.
    DeleteRegistryKey(QLatin1String(DBFORMS_KEY) + QStringLiteral("\\A"));
    EXPECT_FALSE(KeyExists(key));
}

// ---- log files ------------------------------------------------------------------------------

TEST(ShellLogFile, AppendsAndEmptiesAtTheLimit)
{
    // The limit is in units of 1024 bytes and is compared with the size after the append. 1000 +
    // 30 = 1030 reaches 1024, so just the 30 new bytes remain; 930 does not. For a limit of 5 the
    // bound is 5120: 5130 reaches it and 5030 does not.
    const struct {
        const char *name;
        int before;
        int limit;
        qsizetype after;
    } cases[] = {
        {"1000 + 30 bytes reach 1 KB: emptied first", 1000, 1, 30},
        {"900 + 30 bytes stay below 1 KB: appended", 900, 1, 930},
        {"no limit", 5000, 0, 5030},
        {"5100 + 30 bytes reach 5 KB", 5100, 5, 30},
        {"5000 + 30 bytes stay below 5 KB", 5000, 5, 5030},
    };
    // Plain ASCII, so the 30 characters are 30 bytes in UTF-8 and the sizes above hold.
    const QString text(30, QLatin1Char('t'));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Scratch(QStringLiteral("log-%1-%2.sql").arg(c.before).arg(c.limit));
        QFile::remove(path);
        // A limit of 0 means none, so this fills the file to its starting size without emptying
        // it.
        AppendToLogFile(path, QString(c.before, QLatin1Char('o')), 0);
        AppendToLogFile(path, text, c.limit);
        const QByteArray content = ReadFile(path);
        EXPECT_EQ(content.size(), c.after);
        EXPECT_TRUE(content.endsWith(text.toUtf8()));
    }

    // A new log is the user's alone; text is written as it stands, in UTF-8.
    const QString path = Scratch(QStringLiteral("new.log"));
    // The permissions are set when the file is created, so a file left by an earlier run would
    // make the check below meaningless.
    QFile::remove(path);
    AppendToLogFile(path, QStringLiteral("é\r\n"), 0);
    EXPECT_EQ(ReadFile(path), QByteArray("\xC3\xA9\r\n"));
    // Qt reports the rights of the owner and of the current user separately. The test owns the
    // file, so both pairs appear, and there are none for the group or others.
    EXPECT_EQ(QFileInfo(path).permissions(),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);

    // A missing folder or a blank name: nothing, silently.
    AppendToLogFile(Scratch(QStringLiteral("no-such-folder/x.log")), text, 0);
    // The folder is not created either: logging gives up without leaving a trace.
    EXPECT_FALSE(QFileInfo::exists(Scratch(QStringLiteral("no-such-folder"))));
    AppendToLogFile(QStringLiteral("  "), text, 0);
}

// ---- lists of registered databases ---------------------------------------------------------------

TEST(ShellLists, RegisteredDatabasesByServer)
{
    TMyDatabases databases{PublishedObject{}};
    // h1 appears with two ports and 3307 with two hosts, so a filter that looked at just one of
    // them would return too many rows.
    const struct {
        const char *alias, *name, *host, *port;
    } rows[] = {{"A", "a_db", "h1", "3306"}, {"B", "b_db", "h2", "3307"}, {"C", "c_db", "h1", "3307"}};
    for (const auto &r : rows) {
        TMyDatabase *db = databases.Add();
        db->SetAlias(QLatin1String(r.alias));
        db->SetName(QLatin1String(r.name));
        db->SetHost(QLatin1String(r.host));
        db->SetPort(QLatin1String(r.port));
    }
    const auto texts = [](const TDatabaseList &list) {
        QStringList out;
        for (const TDatabaseListEntry &e : list)
            out << e.Text;
        return out;
    };

    // The old entry must go even when there is nothing to list.
    TDatabaseList list{{"stale", nullptr}};
    FillRegisteredDatabases(list);
    EXPECT_TRUE(list.isEmpty()) << "no registrations installed";

    RegisteredScope registered(&databases);
    FillRegisteredDatabases(list);
    EXPECT_EQ(texts(list), QStringList({"A [a_db]", "B [b_db]", "C [c_db]"}));
    // An entry carries the database itself next to its text, so callers need not search by alias
    // again.
    EXPECT_EQ(list.at(1).Database, databases.GetItem(1));
    FillHostDatabases(list, QStringLiteral("h1"), QStringLiteral("3307"));
    EXPECT_EQ(texts(list), QStringList({"C [c_db]"}));
    FillHostDatabases(list, QStringLiteral("H1"), QStringLiteral("3307"));
    EXPECT_TRUE(list.isEmpty()) << "host names compare with letter case";
    // An empty host lifts the filter altogether: the port 9999 matches no row, yet the three
    // databases are listed.
    FillHostDatabases(list, QString(), QStringLiteral("9999"));
    EXPECT_EQ(list.size(), 3);
    // None of these registrations was connected, so this list is empty although they are
    // installed.
    FillConnectedDatabases(list);
    EXPECT_TRUE(list.isEmpty());

    QComboBox box;
    box.addItem(QStringLiteral("stale"));
    // The combo box version also clears old items first and keeps the database with each item,
    // where DatabaseOfItem finds it.
    FillHostDatabases(&box, QStringLiteral("h1"), QStringLiteral("3306"));
    ASSERT_EQ(box.count(), 1);
    EXPECT_EQ(box.itemText(0), "A [a_db]");
    EXPECT_EQ(DatabaseOfItem(&box, 0), databases.GetItem(0));
    // An index past the last item gives null, not an error.
    EXPECT_EQ(DatabaseOfItem(&box, 1), nullptr);
}

// ---- controls -------------------------------------------------------------------------------

TEST(ShellControls, CompareTreeRowsByColumnKind)
{
    // Makes a row without a tree: a date text, a number text and a free value. The caller owns it
    // through the returned pointer.
    const auto row = [](const QString &date, const QString &number, const QVariant &other) {
        auto *item = new QTreeWidgetItem;
        item->setText(0, date);
        item->setText(1, number);
        item->setData(2, Qt::DisplayRole, other);
        return std::unique_ptr<QTreeWidgetItem>(item);
    };
    const auto a = row(QStringLiteral("1/2/2024"), QStringLiteral("10"), QStringLiteral("b"));
    const auto b = row(QStringLiteral("12/31/2023"), QStringLiteral("9"), QStringLiteral("a"));
    const auto junk = row(QStringLiteral("not a date"), QStringLiteral("x"), 5);

    // Dates and numbers by value, where their texts would sort the other way.
    EXPECT_EQ(CompareTreeListNodes(TTreeColumnKind::Date, a.get(), b.get(), 0, false), 1);
    EXPECT_EQ(CompareTreeListNodes(TTreeColumnKind::Number, a.get(), b.get(), 1, false), 1);
    // The same two numbers compared as plain texts give the opposite answer, which shows that the
    // column kind decides and not the contents.
    EXPECT_EQ(CompareTreeListNodes(TTreeColumnKind::Other, a.get(), b.get(), 1, false), -1);
    EXPECT_EQ(CompareTreeListNodes(TTreeColumnKind::Other, a.get(), b.get(), 2, false), 1);
    // The last argument reverses the order: the first comparison above gave 1 and now gives -1.
    // Equal rows stay at 0.
    EXPECT_EQ(CompareTreeListNodes(TTreeColumnKind::Date, a.get(), b.get(), 0, true), -1);
    EXPECT_EQ(CompareTreeListNodes(TTreeColumnKind::Number, a.get(), a.get(), 1, true), 0);
    // A text that is no date or number sorts first.
    EXPECT_EQ(CompareTreeListNodes(TTreeColumnKind::Date, junk.get(), b.get(), 0, false), -1);
    EXPECT_EQ(CompareTreeListNodes(TTreeColumnKind::Number, junk.get(), b.get(), 1, false), -1);
    // With a row missing there is nothing to compare, so the two count as equal.
    EXPECT_EQ(CompareTreeListNodes(TTreeColumnKind::Other, nullptr, b.get(), 0, false), 0);
}

TEST(ShellControls, EnableChildControlsAtEveryDepth)
{
    QWidget parent;
    auto *panel = new QWidget(&parent);
    auto *inner = new QWidget(panel);
    auto *deep = new QComboBox(inner);
    // The given parent is left as it is; the change starts with its children and goes down through
    // panel and inner to the combo box.
    EnableChildControls(&parent, false);
    EXPECT_TRUE(parent.isEnabled());
    // Each is disabled itself, not only through its parent.
    for (QWidget *w : {panel, inner, static_cast<QWidget *>(deep)})
        EXPECT_TRUE(w->testAttribute(Qt::WA_Disabled));
    // isEnabled is true when no ancestor is disabled either, so the check on the deepest control
    // covers the whole chain.
    EnableChildControls(&parent, true);
    for (QWidget *w : {panel, inner, static_cast<QWidget *>(deep)})
        EXPECT_TRUE(w->isEnabled());
}

namespace {
// Neither class has Q_OBJECT, so both share the meta object of QDialog. A search has to go by the
// C++ type to tell them from other dialogs.
class SampleDialog : public QDialog
{
};
class DerivedDialog : public SampleDialog
{
};
} // namespace

TEST(ShellControls, FindFormByClassFindsWindowsAndInnerForms)
{
    EXPECT_EQ(FindFormByClass<SampleDialog>(), nullptr);
    QWidget main;
    auto *inner = new DerivedDialog;
    // The Widget flag turns the dialog into an ordinary child, so it is missing from the list of
    // top-level windows. It also passes to main, which deletes it.
    inner->setParent(&main, Qt::Widget);
    // Marks the child as a form, the kind of inner window that the search is meant to find.
    SetOwnerKind(inner, TOwnerKind::Form);
    // The search asks for the base class and gets an object of the derived one.
    EXPECT_EQ(FindFormByClass<SampleDialog>(), inner);
    // Now two objects match, the inner one and this one. It is never shown, so being visible is no
    // condition for being found.
    DerivedDialog top;
    EXPECT_EQ(FindFormByClass<DerivedDialog>(), &top) << "top-level windows come first";
}
