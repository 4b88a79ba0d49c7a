/*
 * Looks up localized properties of Qt objects by name and checks that they read and write what the
 * objects show. Objects are built under one window, and each table row names an object, a property
 * and the expected values. Find yields a property of kind Text, List or None, and the kind decides
 * which accessors the test uses.
 */
#include "shell/QLocalProps.h"

#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QGroupBox>
#include <QTabBar>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <gtest/gtest.h>

// The stand-ins for Qt's own classes: each property reads what the user sees and writes it back.
TEST(LocalProperty, QtClassesThroughTheTable)
{
    QWidget window;
    auto *group = new QGroupBox("Options", &window);
    auto *dock = new QDockWidget("Explorer", &window);
    auto *bar = new QTabBar(&window);
    bar->addTab("One");
    bar->addTab("Two");
    auto *memo = new QTextEdit(&window);
    // The text ends in a line break, yet the list read from it has two lines and no empty third
    // one.
    memo->setPlainText("first\nsecond\n");
    auto *combo = new QComboBox(&window);
    combo->setEditable(true);
    combo->setEditText("typed");
    auto *tree = new QTreeWidget(&window);
    tree->setHeaderLabels({"Name", "Kind"});
    auto *top = new QTreeWidgetItem(tree, QStringList{"Tables"});
    // This item is a child of Tables, so reading the tree depth first gives Tables, t1, Functions.
    new QTreeWidgetItem(top, QStringList{"t1"});
    new QTreeWidgetItem(tree, QStringList{"Functions"});
    auto *table = new QTableWidget(2, 2, &window);
    // Column 1 gets no header item, so it reads as an empty text, and writing must still be able
    // to name it.
    table->setHorizontalHeaderItem(0, new QTableWidgetItem("Field"));

    struct Case {
        QObject *object;
        const char *name;
        QStringList before, written, after;
    };
    // The tree drops the fourth text because it has three items, while the memo grows from two
    // lines to three.
    const Case lists[] = {
        {bar, "Tabs", {"One", "Two"}, {"Eins"}, {"Eins", "Two"}},                       // by position only
        {memo, "Lines", {"first", "second"}, {"a", "b", "c"}, {"a", "b", "c"}},
        {tree, "Items", {"Tables", "t1", "Functions"}, {"T", "x", "F", "extra"}, {"T", "x", "F"}},
        {tree, "columns", {"Name", "Kind"}, {"Name2", "Kind2"}, {"Name2", "Kind2"}},     // any letter case
        {table, "Columns", {"Field", ""}, {"F", "V"}, {"F", "V"}},
    };
    for (const Case &c : lists) {
        const TLocalProperty p = TLocalProperty::Find(PublishedObject(c.object), QLatin1String(c.name));
        ASSERT_EQ(p.kind(), TLocalProperty::List) << c.name;
        EXPECT_EQ(p.list(), c.before) << c.name;
        p.setList(c.written);
        EXPECT_EQ(p.list(), c.after) << c.name;
    }

    struct TextCase {
        QObject *object;
        const char *name;
        QString before;
    };
    // Qt derives a tool tip from an action's text when none is set. Hint must read as empty here,
    // so that derived text is not reported.
    auto *action = new QAction("&Open...", &window);
    const TextCase texts[] = {{group, "Caption", "Options"}, {dock, "Caption", "Explorer"},
                              {&window, "Caption", ""},     {combo, "Text", "typed"},
                              {action, "Hint", ""},         {action, "Caption", "&Open..."}};
    for (const TextCase &c : texts) {
        const TLocalProperty p = TLocalProperty::Find(PublishedObject(c.object), QLatin1String(c.name));
        ASSERT_EQ(p.kind(), TLocalProperty::Text) << c.name;
        EXPECT_EQ(p.text(), c.before) << c.name;
        p.setText("new");
        EXPECT_EQ(p.text(), "new") << c.name;
    }
    EXPECT_EQ(group->title(), "new");
    EXPECT_EQ(action->toolTip(), "new");

    // Qt's own lower-case properties are not the localized ones; a frame has no caption.
    EXPECT_EQ(TLocalProperty::Find(PublishedObject(group), "Title").kind(), TLocalProperty::None);
    EXPECT_EQ(TLocalProperty::Find(PublishedObject(static_cast<QWidget *>(memo)), "Caption").kind(),
              TLocalProperty::None);
    // The property depends on the object's present state: the same box that gave a Text while
    // editable now has none.
    combo->setEditable(false);
    EXPECT_EQ(TLocalProperty::Find(PublishedObject(combo), "Text").kind(), TLocalProperty::None);
}
