/*
 * Checks how objects with Qt properties are written to registry keys and read back, and how string
 * lists turn into comma text. A typical test takes a fresh key, saves a filled sample object,
 * inspects the raw values through a plain Registry, then loads a second object and compares the
 * two. Both ways in are exercised: the object's own Save and Load, which need SetKey first, and
 * the free routines, which take a root and a key. A shared counter gives the tests separate keys,
 * so values left by one cannot satisfy another.
 */
#include "tests/model/StoringFixtures.h"
#include "tests/support/TestSupport.h"

#include <QtEndian>
#include <gtest/gtest.h>

namespace {

int keyCounter = 0;
// Call this once per key and keep the result, because a second call already names a different key:
// the first gives Storing1, the next Storing2.
QString freshKey()
{
    return QStringLiteral("\\Software\\TidewellTest\\Storing%1").arg(++keyCounter);
}

// Passing false means the key is not created, so a key that Save failed to make shows up here as a
// failure. EXPECT is used because gtest's ASSERT macros cannot appear in a function that returns a
// value; the Registry is handed back even when opening failed.
Registry openAt(const QString &key)
{
    Registry reg;
    EXPECT_TRUE(reg.openKey(key, false)) << key.toStdString();
    return reg;
}

// Picks values that differ from the defaults in TSample, so a property that was never loaded
// cannot pass as equal. Several are awkward on purpose: a negative number, a letter outside
// Latin-1, text with quotes, and an empty last entry in Names.
void fill(TSample &s)
{
    s.Count = -42;
    s.Letter = QChar(0x17E);
    s.Kind = TSample::skTwo;
    s.Flag = true;
    s.Ratio = 3.25;
    s.Title = QStringLiteral("Grüße, \"quoted\"");
    s.Password = QStringLiteral("secret");
    s.Options = TSample::opBold | TSample::opUnderline;
    s.Names.SetCommaText(QStringLiteral("alpha,\"two words\",\"\""));
    s.Tags = {QStringLiteral("x"), QStringLiteral("y z")};
    s.Items.Add()->Caption = QStringLiteral("first");
    s.Items.Add()->Caption = QStringLiteral("second");
    // Index 1 exists only after both Add calls above. The first item keeps Value 0, so the two
    // items differ in number as well as in caption.
    s.Items.Item(1)->Value = 7;
    s.Items.Sorted = true;
    s.Nested.Path = QStringLiteral("/tmp/a b");
    s.Big = 1234567890123LL;
    s.Extra = QStringLiteral("variant text");
    s.FragileValue = 9;
}

// Extra, Big and OnPing are left out because whether they are stored depends on the route taken;
// tests that care check them separately.
void expectSameStoredValues(const TSample &a, const TSample &b)
{
    EXPECT_EQ(a.Count, b.Count);
    EXPECT_EQ(a.Letter, b.Letter);
    EXPECT_EQ(a.Kind, b.Kind);
    EXPECT_EQ(a.Flag, b.Flag);
    EXPECT_DOUBLE_EQ(a.Ratio, b.Ratio);
    EXPECT_EQ(a.Title, b.Title);
    EXPECT_EQ(a.Options, b.Options);
    EXPECT_EQ(a.Names.List(), b.Names.List());
    EXPECT_EQ(a.Tags, b.Tags);
    // Stops the helper before the loop would index items that b lacks. ASSERT leaves only this
    // function, so the calling test carries on with its next line.
    ASSERT_EQ(a.Items.Count(), b.Items.Count());
    for (int i = 0; i < a.Items.Count(); ++i) {
        EXPECT_EQ(a.Items.Item(i)->Caption, b.Items.Item(i)->Caption);
        EXPECT_EQ(a.Items.Item(i)->Value, b.Items.Item(i)->Value);
    }
    EXPECT_EQ(a.Items.Sorted, b.Items.Sorted);
    EXPECT_EQ(a.Nested.Path, b.Nested.Path);
}

} // namespace

TEST(RegistryStorage, EveryPropertyKindRoundTripsInTheRegistryLayout)
{
    const QString key = freshKey();
    TSample saved;
    fill(saved);
    saved.SetKey(key);
    ASSERT_TRUE(saved.Save());

    Registry reg = openAt(key);
    EXPECT_EQ(reg.readInteger("Count"), -42);
    // A character is stored as its code number, here 0x17E, while the enumeration and the boolean
    // below are stored as text.
    EXPECT_EQ(reg.readInteger("Letter"), 0x17E);
    EXPECT_EQ(reg.readString("Kind"), "skTwo");
    EXPECT_EQ(reg.readString("Flag"), "True");
    const QByteArray ratio = reg.readBinaryData("Ratio");
    // The size must be right before the next line, which reads eight bytes straight from the
    // buffer to rebuild the double.
    ASSERT_EQ(ratio.size(), 8);
    EXPECT_EQ(qFromLittleEndian<double>(ratio.constData()), 3.25);
    EXPECT_EQ(reg.readString("Names"), "alpha,\"two words\",\"\"");
    EXPECT_EQ(reg.readString("Tags"), "x,\"y z\"");
    // The default filter leaves out 64-bit integers' neighbours: variants and methods; 64-bit
    // integers have no stored form at all.
    EXPECT_FALSE(reg.valueExists("Big"));
    EXPECT_FALSE(reg.valueExists("Extra"));
    EXPECT_FALSE(reg.valueExists("OnPing"));
    // Subkeys hold the structured properties. The expected order is alphabetical, not the order of
    // declaration, where Options comes first.
    EXPECT_EQ(reg.getKeyNames(), (QStringList{"Items", "Nested", "Options"}));

    // A set becomes one integer per member: fill sets bold and underline, so these read 1, 0, 1,
    // and the unset member is written too.
    Registry opts = openAt(key + "\\Options");
    EXPECT_EQ(opts.readInteger("opBold"), 1);
    EXPECT_EQ(opts.readInteger("opItalic"), 0);
    EXPECT_EQ(opts.readInteger("opUnderline"), 1);
    Registry items = openAt(key + "\\Items");
    EXPECT_EQ(items.readString("Sorted"), "True");
    EXPECT_EQ(items.getKeyNames(), (QStringList{"Item0", "Item1"}));
    EXPECT_EQ(openAt(key + "\\Items\\Item1").readInteger("Value"), 7);
    EXPECT_EQ(openAt(key + "\\Nested").readString("Path"), "/tmp/a b");

    TSample loaded;
    loaded.SetKey(key);
    // This item must vanish on loading. If loading appended instead of replacing, loaded would
    // hold three items against two in saved, and the count check in the helper would fail.
    loaded.Items.Add()->Caption = QStringLiteral("stale");
    ASSERT_TRUE(loaded.Load());
    EXPECT_TRUE(loaded.Loaded());
    expectSameStoredValues(saved, loaded);
    EXPECT_EQ(loaded.Big, 0);
}

TEST(RegistryStorage, PlainRoutinesStoreVariantsAndMethodsByName)
{
    const QString key = freshKey();
    TSampleHandler handler;
    TSample saved;
    fill(saved);
    saved.OnPing = TMethod{&handler, "HandlePing"};
    SaveObjectToRegistry(&saved, HKEY_CURRENT_USER, key);

    Registry reg = openAt(key);
    EXPECT_EQ(reg.readString("Extra"), "variant text");
    EXPECT_EQ(reg.readString("OnPing"), "HandlePing");

    TSample loaded;
    // Only the method's name is in the registry, so the object that has the method must be in
    // place before loading.
    loaded.OnPing.Data = &handler;
    ASSERT_TRUE(LoadObjectFromRegistry(&loaded, HKEY_CURRENT_USER, key));
    expectSameStoredValues(saved, loaded);
    EXPECT_EQ(loaded.Extra.toString(), "variant text");
    EXPECT_TRUE(loaded.OnPing.IsAssigned());
    EXPECT_EQ(loaded.OnPing.Name, "HandlePing");

    // A stored name the handling object lacks leaves the event without code.
    reg.writeString("OnPing", "NoSuchHandler");
    ASSERT_TRUE(LoadObjectFromRegistry(&loaded, HKEY_CURRENT_USER, key));
    EXPECT_FALSE(loaded.OnPing.IsAssigned());

    // Unlike a missing value, a missing key is reported through the result.
    EXPECT_FALSE(LoadObjectFromRegistry(&loaded, HKEY_CURRENT_USER, key + "\\Missing"));
}

TEST(RegistryStorage, SetSubkeyRules)
{
    const QString key = freshKey();
    Registry reg;
    // Creates the subkey with no values in it and leaves reg open there, so the later writeInteger
    // calls land in Options.
    ASSERT_TRUE(reg.openKey(key + "\\Options", true));

    TSample s;
    s.SetKey(key);
    s.Options = TSample::opBold | TSample::opItalic;
    ASSERT_TRUE(s.Load());
    EXPECT_EQ(s.Options, TSample::TOptions()) << "a set subkey without values is the empty set";

    reg.writeInteger("opItalic", 0);
    // Any nonzero number counts as set, here 5. Starting from bold and italic, the load drops bold
    // for having no value, drops italic for its 0 and adds underline.
    reg.writeInteger("opUnderline", 5);
    s.Options = TSample::opBold | TSample::opItalic;
    ASSERT_TRUE(s.Load());
    EXPECT_EQ(s.Options, TSample::TOptions(TSample::opUnderline));

    // Without the subkey the set keeps its value.
    ASSERT_TRUE(reg.deleteKey(key + "\\Options"));
    s.Options = TSample::opItalic;
    ASSERT_TRUE(s.Load());
    EXPECT_EQ(s.Options, TSample::TOptions(TSample::opItalic));
}

// Five items shrink to three between two saves to the same key. Item3 and Item4 from the first
// save must be gone, or a later load would bring the deleted items back.
TEST(RegistryStorage, CollectionSubkeyIsRewrittenWhole)
{
    const QString key = freshKey();
    TSample s;
    s.SetKey(key);
    for (int i = 0; i < 5; ++i)
        s.Items.Add()->Value = i;
    ASSERT_TRUE(s.Save());
    // The higher index goes first, since removing 3 first would move the last item down and leave
    // no index 4.
    s.Items.Delete(4);
    s.Items.Delete(3);
    ASSERT_TRUE(s.Save());
    EXPECT_EQ(openAt(key + "\\Items").getKeyNames(), (QStringList{"Item0", "Item1", "Item2"}));
}

// Item subkeys are ordered by the number in their name, not as text, where Item10 would come
// before Item2. Gaps in the numbering are closed: subkeys 5, 0 and 2 load as three items with the
// values 0, 2 and 5.
TEST(RegistryStorage, CollectionItemsLoadInNumberOrder)
{
    struct Case {
        const char *label;
        QList<int> numbers; // subkeys Item<n> written in this order, each with Value n
        QList<int> expected;
    };
    // The second case writes 149 down to 0, so neither the order of writing nor a text sort gives
    // the expected list, and the numbers run from one to three digits.
    const Case cases[] = {
        {"gaps", {5, 0, 2}, {0, 2, 5}},
        {"more than a hundred", [] { QList<int> l; for (int i = 149; i >= 0; --i) l << i; return l; }(),
         [] { QList<int> l; for (int i = 0; i < 150; ++i) l << i; return l; }()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // A key for each case keeps the items of the previous case out of this one.
        const QString key = freshKey();
        Registry reg;
        for (int n : c.numbers) {
            ASSERT_TRUE(reg.openKey(QStringLiteral("%1\\Items\\Item%2").arg(key).arg(n), true));
            reg.writeInteger("Value", n);
        }
        TSample s;
        s.SetKey(key);
        ASSERT_TRUE(s.Load());
        QList<int> got;
        for (int i = 0; i < s.Items.Count(); ++i)
            got << s.Items.Item(i)->Value;
        EXPECT_EQ(got, c.expected);
    }
}

// Captions run from 1000 down to 851, against the item index, so sorting by caption in either form
// would not reproduce the written order.
TEST(RegistryStorage, ManyItemsRoundTripInWrittenOrder)
{
    const QString key = freshKey();
    TSample s;
    s.SetKey(key);
    for (int i = 0; i < 150; ++i)
        s.Items.Add()->Caption = QString::number(1000 - i);
    ASSERT_TRUE(s.Save());
    TSample loaded;
    loaded.SetKey(key);
    ASSERT_TRUE(loaded.Load());
    ASSERT_EQ(loaded.Items.Count(), 150);
    for (int i = 0; i < 150; ++i)
        ASSERT_EQ(loaded.Items.Item(i)->Caption, QString::number(1000 - i)) << i;
}

TEST(RegistryStorage, EventsFilterAndTransformValues)
{
    const QString key = freshKey();
    TSample s;
    fill(s);
    s.SetKey(key);
    QStringList offered;
    // The handler changes accept only for Password; the other properties keep the value they are
    // offered with, which lets them through.
    s.Storage().OnSaveProperty = [&](const PublishedObject &, const QString &name, bool &accept) {
        offered << name;
        if (name == QLatin1String("Password"))
            accept = false;
    };
    // The value is passed by reference, so what the handler leaves in it is what gets written. The
    // object's own Title stays as it was.
    s.Storage().OnSaveString = [](const PublishedObject &, const QString &name, QString &value) {
        if (name == QLatin1String("Title"))
            value = QStringLiteral("scrambled:") + value;
    };
    ASSERT_TRUE(s.Save());
    Registry reg = openAt(key);
    EXPECT_FALSE(reg.valueExists("Password"));
    EXPECT_EQ(reg.readString("Title"), QStringLiteral("scrambled:Grüße, \"quoted\""));
    EXPECT_FALSE(offered.contains("Extra")) << "filtered kinds are not offered to the event";
    EXPECT_TRUE(offered.contains("Count"));

    TSample loaded;
    loaded.SetKey(key);
    loaded.Storage().OnLoadString = [](const PublishedObject &, const QString &name, QString &value) {
        // Drops the ten characters of the prefix added on saving, which gives back the original
        // title.
        if (name == QLatin1String("Title") && value.startsWith(QLatin1String("scrambled:")))
            value = value.mid(10);
    };
    loaded.Storage().OnLoadProperty = [](const PublishedObject &, const QString &name, bool &accept) {
        accept = name != QLatin1String("Count");
    };
    // The stored Count is -42, so still finding 5 after loading proves that the refused property
    // was not touched.
    loaded.Count = 5;
    ASSERT_TRUE(loaded.Load());
    EXPECT_EQ(loaded.Title, QStringLiteral("Grüße, \"quoted\""));
    EXPECT_EQ(loaded.Count, 5);
    EXPECT_EQ(loaded.Kind, TSample::skTwo);

    // A kind taken out of the filter is neither written nor read.
    TSample filtered;
    filtered.SetKey(freshKey());
    // Title is a text property, so taking this kind out of the set stops it from being written,
    // although Save still succeeds and makes the key.
    filtered.Storage().PropertyKinds.exclude(tkLString);
    filtered.Title = QStringLiteral("kept out");
    ASSERT_TRUE(filtered.Save());
    EXPECT_FALSE(openAt(filtered.Key()).valueExists("Title"));
}

// Text that matches no member of the enumeration, or is no boolean, leaves the property as it was,
// and Load still returns true. Both properties start away from their defaults, so a reset to
// skNone or false would be noticed.
TEST(RegistryStorage, UnknownEnumerationNameKeepsTheValue)
{
    const QString key = freshKey();
    Registry reg;
    ASSERT_TRUE(reg.openKey(key, true));
    reg.writeString("Kind", "skNoSuchMember");
    reg.writeString("Flag", "maybe");
    TSample s;
    s.SetKey(key);
    s.Kind = TSample::skOne;
    s.Flag = true;
    ASSERT_TRUE(s.Load());
    EXPECT_EQ(s.Kind, TSample::skOne);
    EXPECT_TRUE(s.Flag);
}

// The same two failures, a getter that throws and a key that cannot be made, are tried on both
// routes. Save swallows them and returns true; SaveObjectToRegistry lets the exception reach the
// caller.
TEST(RegistryStorage, FailuresStorageSkipsPlainRoutinesRaise)
{
    const QString key = freshKey();
    TSample s;
    fill(s);
    s.ThrowOnFragile = true;
    s.SetKey(key);
    ASSERT_TRUE(s.Save()) << "the storage ignores one failing property";
    Registry reg = openAt(key);
    EXPECT_FALSE(reg.valueExists("Fragile"));
    EXPECT_TRUE(reg.valueExists("Title")) << "properties after the failing one are written";

    EXPECT_THROW(SaveObjectToRegistry(&s, HKEY_CURRENT_USER, freshKey()), Exception);

    // The last part is a single name of 300 characters, beyond the 255 that the Windows registry
    // allows for one key name.
    const QString tooLong = QStringLiteral("\\Software\\TidewellTest\\") + QString(300, QLatin1Char('k'));
    try {
        // The object still throws on Fragile, so catching ERegistryException here shows that the
        // key is made before the properties are read.
        SaveObjectToRegistry(&s, HKEY_CURRENT_USER, tooLong);
        FAIL() << "expected ERegistryException";
    } catch (const ERegistryException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Cannot create key: ") + tooLong);
    }
    s.SetKey(tooLong);
    EXPECT_TRUE(s.Save()) << "a key the storage cannot make is not reported";
    EXPECT_FALSE(Registry().keyExists(tooLong));
}

TEST(RegistryStorage, ColumnsRoutinesTouchOnlyColumns)
{
    const QString key = freshKey();
    TSampleColumns cols;
    cols.Caption = QStringLiteral("not stored");
    cols.Columns.Add()->Value = 80;
    cols.Columns.Add()->Value = 120;
    // The cast fixes the argument's type as QObject, so the routine has to find Columns through
    // the meta-object.
    SaveColumnsToRegistry(static_cast<QObject *>(&cols), HKEY_CURRENT_USER, key);
    Registry reg = openAt(key);
    EXPECT_FALSE(reg.valueExists("Caption"));
    EXPECT_EQ(reg.getKeyNames(), QStringList{"Columns"});

    TSampleColumns loaded;
    LoadColumnsFromRegistry(static_cast<QObject *>(&loaded), HKEY_CURRENT_USER, key);
    ASSERT_EQ(loaded.Columns.Count(), 2);
    EXPECT_EQ(loaded.Columns.Item(1)->Value, 120);

    // An object without "Columns" is left alone and nothing is made.
    TSample other;
    const QString otherKey = freshKey();
    SaveColumnsToRegistry(&other, HKEY_CURRENT_USER, otherKey);
    EXPECT_FALSE(Registry().keyExists(otherKey));
}

TEST(RegistryStorage, ComponentLoadingFlagAndLastError)
{
    const QString key = freshKey();
    TSampleColumns saved;
    saved.SetKey(key);
    saved.Caption = QStringLiteral("component");
    saved.Columns.Add()->Caption = QStringLiteral("c0");
    ASSERT_TRUE(saved.Save());
    EXPECT_TRUE(saved.LastError().isEmpty());

    TSampleColumns loaded;
    loaded.SetKey(key);
    // Starts false, so the test also fails if the handler is never called. The flag has to be
    // sampled inside the handler because loading is over once Load returns.
    bool sawLoading = false;
    loaded.OnLoadString() = [&](const PublishedObject &, const QString &, QString &) {
        sawLoading = loaded.Loading();
    };
    ASSERT_TRUE(loaded.Load());
    EXPECT_TRUE(sawLoading);
    EXPECT_FALSE(loaded.Loading());
    EXPECT_EQ(loaded.Caption, "component");
    ASSERT_EQ(loaded.Columns.Count(), 1);

    // QObject's own objectName is not a published property of ours.
    EXPECT_FALSE(openAt(key).valueExists("objectName"));
}

// The caller's array sets the length, and loading only overwrites elements for which a number was
// stored.
TEST(RegistryStorage, IntArrays)
{
    const QString key = freshKey();
    SaveIntArrayToRegistry({3, -1, 40}, HKEY_CURRENT_USER, key, "Widths");
    EXPECT_EQ(openAt(key).readString("Widths"), "3,-1,40");

    struct Case {
        const char *stored;
        QVector<int> before;
        QVector<int> after;
    };
    // In the first case x is skipped without using up a slot, so 20 lands at index 1 and the last
    // element keeps 3. In the second, the surplus 3 and 4 are dropped and the array does not grow.
    const Case cases[] = {
        {"10,x,20", {1, 2, 3}, {10, 20, 3}},
        {"1,2,3,4", {0, 0}, {1, 2}},
        {"", {7}, {7}},
        {"5", {0, 9}, {5, 9}},
    };
    for (const Case &c : cases) {
        Registry reg = openAt(key);
        reg.writeString("Widths", QString::fromLatin1(c.stored));
        QVector<int> values = c.before;
        LoadIntArrayFromRegistry(values, HKEY_CURRENT_USER, key, "Widths");
        EXPECT_EQ(values, c.after) << c.stored;
    }
    QVector<int> untouched{4};
    LoadIntArrayFromRegistry(untouched, HKEY_CURRENT_USER, key, "Missing");
    EXPECT_EQ(untouched, QVector<int>{4});
}

// Each list is turned into text and back. Items with blanks, commas or quotes are quoted and inner
// quotes doubled; an empty item is written as a pair of quotes, which keeps it apart from an empty
// list.
TEST(StringList, CommaText)
{
    struct Case {
        QStringList items;
        const char *text;
    };
    const Case cases[] = {
        {{}, ""},
        {{"a", "b"}, "a,b"},
        {{"two words", "x"}, "\"two words\",x"},
        {{"say \"hi\"", ""}, "\"say \"\"hi\"\"\",\"\""},
        {{"a,b"}, "\"a,b\""},
        {{"Grüße"}, "Grüße"},
    };
    for (const Case &c : cases) {
        TStringList l(c.items);
        EXPECT_EQ(l.CommaText(), QString::fromUtf8(c.text));
        TStringList back;
        back.SetCommaText(l.CommaText());
        EXPECT_EQ(back.List(), c.items) << c.text;
    }
    TStringList spaces;
    // The blank after the comma adds no empty item, so the result is three entries, not four.
    spaces.SetCommaText(QStringLiteral("a b, c"));
    EXPECT_EQ(spaces.List(), (QStringList{"a", "b", "c"})) << "unquoted blanks separate items";
}
