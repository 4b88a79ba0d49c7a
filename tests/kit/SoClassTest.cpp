#include "kit/SoClass.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// Records the events of a list as short texts, in order. The log must outlive the list, whose
// destructor raises events too.
template <class List>
void record(List &list, Log *log)
{
    list.OnChange = [log](List *) { log->push_back("change"); };
    list.OnClear = [log](List *) { log->push_back("clear"); };
    list.OnInsert = [log](List *, auto item) { log->push_back("insert " + std::to_string(qintptr(item))); };
    list.OnDelete = [log](List *, auto item) { log->push_back("delete " + std::to_string(qintptr(item))); };
}

void *ptr(qintptr v)
{
    return reinterpret_cast<void *>(v);
}

} // namespace

TEST(SohoList, GrowsInFixedSteps)
{
    TsohoList list;
    std::vector<int> capacities;
    for (int i = 0; i < 40; ++i) {
        list.Add(ptr(i + 1));
        if (capacities.empty() || capacities.back() != list.Capacity())
            capacities.push_back(list.Capacity());
    }
    EXPECT_EQ(capacities, (std::vector<int>{4, 8, 16, 32, 48}));
    EXPECT_EQ(list.Count(), 40);
    EXPECT_EQ(list.Items(39), ptr(40));
}

TEST(SohoList, EventsFollowEveryChangeInOrder)
{
    Log events, *log = &events;
    TsohoList list;
    record(list, log);
    EXPECT_EQ(list.Add(ptr(1)), 0);
    list.Add(ptr(2));
    list.Insert(2, ptr(3)); // at Count: appends
    EXPECT_EQ(*log, (Log{"insert 1", "change", "insert 2", "change", "insert 3", "change"}));

    log->clear();
    list.Move(2, 0);
    EXPECT_EQ(*log, (Log{"delete 3", "change", "insert 3", "change"}));
    EXPECT_EQ((std::vector<void *>{list[0], list[1], list[2]}), (std::vector<void *>{ptr(3), ptr(1), ptr(2)}));

    log->clear();
    list.Exchange(0, 2);
    EXPECT_TRUE(log->empty()) << "Exchange raises no event";
    EXPECT_EQ(list[0], ptr(2));
    EXPECT_EQ(list[2], ptr(3));

    EXPECT_EQ(list.Remove(ptr(1)), 1);
    EXPECT_EQ(list.Remove(ptr(99)), -1);
    EXPECT_EQ(list.IndexOf(ptr(3)), 1);

    log->clear();
    list.Clear();
    EXPECT_EQ(*log, (Log{"clear", "change"}));
    EXPECT_EQ(list.Capacity(), 0);
}

TEST(SohoList, RangeErrorsRaiseAndLeaveTheListAlone)
{
    Log events, *log = &events;
    TsohoList list;
    list.Add(ptr(1));
    list.Add(ptr(2));
    record(list, log);

    EXPECT_THROW(list.Insert(3, ptr(9)), Exception) << "Insert at Count + 1";
    EXPECT_THROW(list.Insert(-1, ptr(9)), Exception);
    EXPECT_THROW(list.Delete(2), Exception);
    EXPECT_THROW(list.Items(-1), Exception);
    EXPECT_THROW(list.Exchange(0, 2), Exception);
    EXPECT_THROW(list.Move(5, 0), Exception) << "a bad CurIndex fails before anything changes";
    EXPECT_THROW(list.Move(0, 2), Exception);
    EXPECT_THROW(list.SetCapacity(1), Exception) << "below Count";
    EXPECT_THROW(list.SetCapacity(TsohoList::MaxListSize), Exception);
    EXPECT_THROW(list.SetCount(-1), Exception);
    try {
        list.Delete(7);
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().isEmpty());
    }
    EXPECT_TRUE(log->empty());
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list[0], ptr(1));
    EXPECT_EQ(list[1], ptr(2));
}

TEST(SohoList, SetCountFillsWithNilSilently)
{
    Log events, *log = &events;
    TsohoList list;
    record(list, log);
    list.SetCount(10);
    EXPECT_EQ(list.Count(), 10);
    EXPECT_EQ(list.Capacity(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(list[i], nullptr);
    EXPECT_TRUE(log->empty());

    // Entries uncovered again after a shrink are zeroed, not the old values.
    list.Insert(0, ptr(5));
    list.SetCount(0);
    list.SetCount(3);
    EXPECT_EQ(list[0], nullptr);
}

TEST(SohoList, DestroyingRaisesClearAndChange)
{
    Log log;
    {
        TsohoIntegerList list;
        list.Add(1);
        list.OnClear = [&log](TsohoIntegerList *) { log.push_back("clear"); };
        list.OnChange = [&log](TsohoIntegerList *) { log.push_back("change"); };
    }
    EXPECT_EQ(log, (Log{"clear", "change"}));
}

TEST(SohoIntegerList, AssignCopiesWithEvents)
{
    Log events, *log = &events;
    TsohoIntegerList source, target;
    for (int v : {7, -3, 7})
        source.Add(v);
    target.Add(100);
    record(target, log);
    target.Assign(&source);
    EXPECT_EQ(*log, (Log{"clear", "change", "insert 7", "change", "insert -3", "change", "insert 7", "change"}));
    ASSERT_EQ(target.Count(), 3);
    EXPECT_EQ(target[1], -3);

    target.Assign(&target);
    EXPECT_EQ(target.Count(), 3) << "assigning a list to itself keeps its items";
    EXPECT_EQ(target[2], 7);
}

// ---- Texts ----

TEST(TextHelpers, ReplaceFirstNoCase)
{
    struct Case {
        QString s, oldPart, newPart, expected;
    } cases[] = {
        {"Hello World world", "WORLD", "There", "Hello There world"},
        {"abc", "", "x", "abc"},
        {"abc", "z", "x", "abc"},
        {"SELECT * FROM Таблица", "таблица", "`t`", "SELECT * FROM `t`"},
        {"ПРИВЕТ мир", "привет", "Hi", "Hi мир"},
        // Only a-z and а-я fold: ё and é are compared as they stand.
        {"ёж", "ЁЖ", "x", "ёж"},
        {"Été", "éTÉ", "x", "Été"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ReplaceFirstNoCase(c.s, c.oldPart, c.newPart), c.expected) << c.s.toStdString();
}

TEST(TextHelpers, SmallStringHelpers)
{
    EXPECT_EQ(UpperCaseCyrillic("abc xyz-Привет ёé1"), "ABC XYZ-ПРИВЕТ ёé1");
    EXPECT_EQ(ReplaceChar("a.b.c", '.', '/'), "a/b/c");
    EXPECT_EQ(RepeatChar('-', 3), "---");
    EXPECT_EQ(RepeatChar('-', 0), "");
    EXPECT_EQ(RepeatChar('-', -2), "");
    EXPECT_EQ(DeleteChars("a-b_c ünï", "-_ï"), "abc ün");
    EXPECT_EQ(DeleteChars("", "x"), "");

    EXPECT_DOUBLE_EQ(NonBlankPercent(""), 0);
    EXPECT_DOUBLE_EQ(NonBlankPercent("    "), 0);
    EXPECT_DOUBLE_EQ(NonBlankPercent("ab  "), 50);
    EXPECT_DOUBLE_EQ(NonBlankPercent("a\tb"), 100) << "only the blank counts";

    EXPECT_EQ(IndexOfText("abc", {"x", "ABC", "abc"}), 1);
    EXPECT_EQ(IndexOfText("ПРИВЕТ", {"привет"}), 0);
    EXPECT_EQ(IndexOfText("abc", {}), -1);
    EXPECT_EQ(IndexOfText("abc", {"abcd"}), -1);
}

class WordHelpers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved = WordDelimiters();
        SetWordDelimiters(" ,;");
    }
    void TearDown() override { SetWordDelimiters(m_saved); }
    QString m_saved;
};

TEST_F(WordHelpers, CountsFindsAndExtracts)
{
    const QString s = " one, two;;три ";
    EXPECT_EQ(WordCount(""), 0);
    EXPECT_EQ(WordCount(" ,; "), 0);
    EXPECT_EQ(WordCount("one"), 1);
    EXPECT_EQ(WordCount(s), 3);

    TWordInfo info;
    GetWordInfo(s, 2, info);
    EXPECT_EQ(info.Start, 7);
    EXPECT_EQ(info.End, 9);
    EXPECT_EQ(info.Length, 3);
    EXPECT_EQ(info.Text, "two");
    GetWordInfo(s, 3, info);
    EXPECT_EQ(info.Text, "три");
    EXPECT_EQ(info.End, 14);
    for (int n : {0, 4}) {
        GetWordInfo(s, n, info);
        EXPECT_EQ(info.Start, 0);
        EXPECT_EQ(info.End, 0);
        EXPECT_EQ(info.Length, 0);
        EXPECT_TRUE(info.Text.isEmpty());
    }

    EXPECT_EQ(ExtractWords(s, 2, 3), "two три");
    EXPECT_EQ(ExtractWords(s, 1, 1), "one");
    EXPECT_EQ(ExtractWords(s, 2, 4), "");
    EXPECT_EQ(ExtractWords(s, 3, 2), "");
    EXPECT_EQ(ExtractWords(s, 0, 1), "");

    SetWordDelimiters("");
    EXPECT_EQ(WordCount("a b"), 1) << "without delimiters the whole text is one word";
}

// ---- Paths ----

TEST(PathHelpers, CreateDirectoryPath)
{
    QTemporaryDir dir(tidewell::test::ScratchDir() + "/mkdir-XXXXXX");
    const QString root = dir.path();
    const QString nested = root + "/a/b b/ü/";
    EXPECT_TRUE(CreateDirectoryPath(nested));
    EXPECT_TRUE(IsExistingDirectory(root + "/a/b b/ü"));
    EXPECT_TRUE(CreateDirectoryPath(root + "/a//")) << "an existing folder, doubled separator";
    EXPECT_TRUE(CreateDirectoryPath("/")) << "the root counts as made";

    QFile file(root + "/plain");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_FALSE(CreateDirectoryPath(root + "/plain/sub"));
    EXPECT_FALSE(CreateDirectoryPath(root + "/plain"));
    EXPECT_FALSE(IsExistingDirectory(root + "/plain"));

    try {
        CreateDirectoryPath("");
        ADD_FAILURE() << "an empty path must raise";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "Unable to create directory");
    }

    // A short name relative to the current folder is made, not merely reported as made.
    const QString cwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(root));
    EXPECT_TRUE(CreateDirectoryPath("ab"));
    EXPECT_TRUE(IsExistingDirectory(root + "/ab"));
    EXPECT_TRUE(CreateDirectoryPath("cd/ef"));
    EXPECT_TRUE(IsExistingDirectory(root + "/cd/ef"));
    QDir::setCurrent(cwd);
}

TEST(PathHelpers, ShortenPathToWidthCutsLeadingFoldersInSteps)
{
    QFont font;
    font.setPixelSize(12);
    const QFontMetrics fm(font);
    const std::vector<std::vector<QString>> ladders = {
        {"C:/Program Files/App/data/file.txt", "C:/.../App/data/file.txt", "C:/.../data/file.txt",
         "C:/.../file.txt", ".../file.txt", "file.txt"},
        {"/home/user/docs/файл.txt", "/.../user/docs/файл.txt", "/.../docs/файл.txt", "/.../файл.txt",
         ".../файл.txt", "файл.txt"},
        {"rel/dir/x.sql", ".../dir/x.sql", ".../x.sql", "x.sql"},
    };
    for (const auto &steps : ladders) {
        for (std::size_t i = 0; i < steps.size(); ++i) {
            if (i > 0) {
                ASSERT_GT(fm.horizontalAdvance(steps[i - 1]), fm.horizontalAdvance(steps[i]));
            }
            EXPECT_EQ(ShortenPathToWidth(steps[0], fm, fm.horizontalAdvance(steps[i])), steps[i]);
        }
        EXPECT_EQ(ShortenPathToWidth(steps[0], fm, 1), steps.back()) << "the bare name even when too wide";
    }
    EXPECT_EQ(ShortenPathToWidth("", fm, 0), "");
}

// ---- Number texts ----

TEST(NumberTexts, IsIntegerText)
{
    const std::pair<QString, bool> cases[] = {
        {"", true},     {"-", true},     {" ", true},     {" 12", true},  {"-12", true},
        {"007", true},  {"1 2", false},  {"12 ", false},  {"- 1", false}, {"1-2", false},
        {"+1", false},  {"1.5", false},  {"١٢", false},   {"x", false},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(IsIntegerText(text), expected) << '"' << text.toStdString() << '"';
}

TEST(NumberTexts, IsFloatTextWithPointLocale)
{
    const std::pair<QString, bool> cases[] = {
        {"1.5", true},   {" 1 . 5 ", true}, {"1e5", true},   {"1E-5", true},  {"-1.5e-3", true},
        {"1-2", true},   {".5", true},      {"1e", false},   {"1.5E", false}, {"1.2.3", false},
        {"1e5.0", false}, {"1e2e3", false}, {"+1", false},   {"", false},     {"   ", false},
        {"abc", false},  {"1,5", false},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(IsFloatText(text), expected) << '"' << text.toStdString() << '"';
}

TEST(NumberTexts, CommaLocaleTakesPointAsSeparatorToo)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    bool error = true;
    EXPECT_TRUE(IsFloatText("1,5"));
    EXPECT_TRUE(IsFloatText("1.5"));
    EXPECT_FALSE(IsFloatText("1,5.0"));
    EXPECT_DOUBLE_EQ(StrToFloatChecked("1,25", error), 1.25);
    EXPECT_FALSE(error);
    EXPECT_DOUBLE_EQ(StrToFloatChecked("-2.5e1", error), -25);
    EXPECT_FALSE(error);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

TEST(NumberTexts, CheckedConversionsNeverRaise)
{
    struct IntCase {
        QString text;
        int value;
        bool error;
    } ints[] = {
        {"42", 42, false},        {" 42", 42, false},       {"-2147483648", std::numeric_limits<int>::min(), false},
        {"", 0, true},            {"-", 0, true},           {" ", 0, true},
        {"4 2", 0, true},         {"99999999999", 0, true}, {"x1", 0, true},
    };
    for (const IntCase &c : ints) {
        bool error = !c.error;
        EXPECT_EQ(StrToIntChecked(c.text, error), c.value) << c.text.toStdString();
        EXPECT_EQ(error, c.error) << c.text.toStdString();
    }

    struct FloatCase {
        QString text;
        double value;
        bool error;
    } floats[] = {
        {"2.5", 2.5, false}, {" 1e3", 1000, false}, {"-0.125", -0.125, false},
        // Passes the text check but is no number.
        {"1-2", 0, true},    {"-", 0, true},       {"abc", 0, true},       {"1e999", 0, true},
    };
    for (const FloatCase &c : floats) {
        bool error = !c.error;
        EXPECT_DOUBLE_EQ(StrToFloatChecked(c.text, error), c.value) << c.text.toStdString();
        EXPECT_EQ(error, c.error) << c.text.toStdString();
    }
}

TEST(Arithmetic, RoundingAwayFromZero)
{
    const std::pair<double, int> halves[] = {{2.5, 3}, {-2.5, -3}, {0, 0}, {2.49, 2}, {-2.49, -2}, {0.5, 1}};
    for (const auto &[x, expected] : halves)
        EXPECT_EQ(RoundHalfAway(x), expected) << x;
    EXPECT_EQ(RoundHalfAway(1e12), std::numeric_limits<int>::max()) << "beyond the range: its end";
    EXPECT_EQ(RoundHalfAway(-1e12), std::numeric_limits<int>::min());

    EXPECT_DOUBLE_EQ(RoundToDigits(0, 2.5), 3);
    EXPECT_DOUBLE_EQ(RoundToDigits(1, 2.25), 2.3);
    EXPECT_DOUBLE_EQ(RoundToDigits(2, -1.234), -1.23);
    EXPECT_DOUBLE_EQ(RoundToDigits(-2, 1250), 1300);
    EXPECT_DOUBLE_EQ(RoundToDigits(-2, -1249), -1200);
}
