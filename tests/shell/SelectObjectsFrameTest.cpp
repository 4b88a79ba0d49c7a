// The two-list object chooser of the wizards: moving entries, the picks kept per kind, the
// database it lists and the connection it leaves as it found it.
#include "kit/SohoBtns.h"
#include "platform/classes/DragDrop.h"
#include "shell/SelectObjectsFr.h"
#include "tests/model/MySQLFixtures.h"
#include "tests/shell/ShellFixtures.h"

#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace shellfixtures;

namespace {

// Reads the first column of the top-level items in their present order, so comparing the result
// checks the order of a list as well as its content.
QStringList texts(const QTreeWidget *List)
{
    QStringList out;
    for (int i = 0; i < List->topLevelItemCount(); ++i)
        out << List->topLevelItem(i)->text(0);
    return out;
}

// Starts from an empty list on each call, so the result holds what the frame reports for this kind
// and nothing carried over from an earlier read.
QStringList picks(const TSelectObjectsFrame &Frame, int Kind)
{
    QStringList out;
    Frame.GetSelectedObjects(Kind, &out);
    return out;
}

// Matches entries by their full text, for databases "alias [name]". A text that is not in the list
// is skipped silently. Only the selection is set; the current item stays where it was, and the
// buttons then move whatever is selected.
void selectOnly(QTreeWidget *List, const QStringList &Texts)
{
    List->clearSelection();
    for (int i = 0; i < List->topLevelItemCount(); ++i)
        if (Texts.contains(List->topLevelItem(i)->text(0)))
            List->topLevelItem(i)->setSelected(true);
}

// Calls the drag-over handler directly instead of simulating a mouse drag. The flag starts out
// false, so a handler that leaves it alone counts as a refusal. Source may be null, as for a drag
// that comes from no list.
bool accepts(QTreeWidget *Target, QTreeWidget *Source)
{
    bool accept = false;
    TDragControl::Of(Target)->OnDragOver(Target, Source, QPoint(), TDragState::dsDragMove, accept);
    return accept;
}

// The aliases are added out of alphabetical order, so a sorted listing proves that the frame
// sorts. The member order matters: registered takes a pointer to databases and must follow it, and
// the frame comes after both so that it is destroyed before the registrations it lists.
struct SelectObjectsFrameTest : testing::Test {
    void SetUp() override
    {
        for (const char *alias : {"delta", "alpha", "charlie", "bravo"}) {
            TMyDatabase *db = databases.Add();
            db->SetAlias(QLatin1String(alias));
            db->SetName(QStringLiteral("db_") + QLatin1String(alias));
        }
        frame.resize(405, 222);
        // Counts notifications, not entries: moving two entries with one click must add one.
        frame.OnChange = [this] { ++changes; };
    }

    TMyDatabases databases{PublishedObject{}};
    RegisteredScope registered{&databases};
    TSelectObjectsFrame frame;
    int changes = 0;
};

} // namespace

TEST_F(SelectObjectsFrameTest, EntriesMoveAcrossAndPicksReadBackNewestBatchFirst)
{
    frame.SetObjectType(TSelectObjectsFrame::otRegisteredDatabases);
    EXPECT_EQ(texts(frame.tlAvailable), QStringList({"alpha [db_alpha]", "bravo [db_bravo]", "charlie [db_charlie]",
                                                     "delta [db_delta]"}));
    EXPECT_FALSE(frame.buSelect->isEnabled()) << "nothing focused yet";
    EXPECT_TRUE(frame.buSelectAll->isEnabled());
    EXPECT_FALSE(frame.buRemoveAll->isEnabled());

    // Two from the middle: the entry after them is selected and focused.
    selectOnly(frame.tlAvailable, {"bravo [db_bravo]", "charlie [db_charlie]"});
    // Taking bravo and charlie out leaves alpha and delta. Delta followed the removed block, so it
    // becomes current, while the other list makes the first entry of the arriving batch, bravo,
    // current.
    frame.buSelect->Click();
    EXPECT_EQ(texts(frame.tlAvailable), QStringList({"alpha [db_alpha]", "delta [db_delta]"}));
    EXPECT_EQ(frame.tlAvailable->currentItem()->text(0), QStringLiteral("delta [db_delta]"));
    EXPECT_TRUE(frame.tlAvailable->currentItem()->isSelected());
    EXPECT_EQ(frame.tlSelected->currentItem()->text(0), QStringLiteral("bravo [db_bravo]"));
    EXPECT_EQ(changes, 1);

    // The last one: the entry now last takes the selection.
    selectOnly(frame.tlAvailable, {"delta [db_delta]"});
    frame.buSelect->Click();
    EXPECT_EQ(frame.tlAvailable->currentItem()->text(0), QStringLiteral("alpha [db_alpha]"));
    // Database picks read back as kind 0, whichever database listing they came from.
    EXPECT_EQ(picks(frame, 0), QStringList({"delta [db_delta]", "bravo [db_bravo]", "charlie [db_charlie]"}));
    EXPECT_TRUE(picks(frame, 1).isEmpty());

    // Only alpha is left to move. As the newest batch it goes ahead of delta, bravo and charlie,
    // and the emptied list disables both buttons that take from it.
    frame.buSelectAll->Click();
    EXPECT_TRUE(texts(frame.tlAvailable).isEmpty());
    EXPECT_FALSE(frame.buSelect->isEnabled());
    EXPECT_FALSE(frame.buSelectAll->isEnabled());
    EXPECT_EQ(picks(frame, 0).first(), QStringLiteral("alpha [db_alpha]"));

    selectOnly(frame.tlSelected, {"charlie [db_charlie]"});
    // The available list is empty at this point, so the returned entry has no neighbour and
    // becomes the current item itself.
    frame.buRemove->Click();
    EXPECT_EQ(texts(frame.tlAvailable), QStringList({"charlie [db_charlie]"}));
    EXPECT_EQ(frame.tlAvailable->currentItem()->text(0), QStringLiteral("charlie [db_charlie]"));
    EXPECT_FALSE(picks(frame, 0).contains(QStringLiteral("charlie [db_charlie]")));
    frame.buRemoveAll->Click();
    EXPECT_TRUE(picks(frame, 0).isEmpty());
    EXPECT_EQ(texts(frame.tlAvailable).size(), 4);
    EXPECT_FALSE(frame.buRemove->isEnabled());
    EXPECT_FALSE(frame.buRemoveAll->isEnabled());
    // One for each of the five clicks that moved something: Select twice, Select All, Remove and
    // Remove All. Changing the selection in between does not count.
    EXPECT_EQ(changes, 5);
}

TEST_F(SelectObjectsFrameTest, DropsComeOnlyFromTheOtherListWithASelection)
{
    frame.SetObjectType(TSelectObjectsFrame::otRegisteredDatabases);
    // Makes the case without a selection certain, whatever loading the list may have selected.
    frame.tlAvailable->clearSelection();
    EXPECT_FALSE(accepts(frame.tlSelected, frame.tlAvailable)) << "nothing selected to bring";
    selectOnly(frame.tlAvailable, {"alpha [db_alpha]"});
    EXPECT_TRUE(accepts(frame.tlSelected, frame.tlAvailable));
    EXPECT_FALSE(accepts(frame.tlAvailable, frame.tlAvailable)) << "onto itself";
    EXPECT_FALSE(accepts(frame.tlSelected, nullptr));

    // The drop moves what the source list has selected, which is still alpha from the check above;
    // the handler is given no entry of its own.
    TDragControl::Of(frame.tlSelected)->OnDragDrop(frame.tlSelected, frame.tlAvailable, QPoint());
    EXPECT_EQ(picks(frame, 0), QStringList({"alpha [db_alpha]"}));
    // Double-clicking an entry sends it back.
    emit frame.tlSelected->itemDoubleClicked(frame.tlSelected->topLevelItem(0), 0);
    EXPECT_TRUE(picks(frame, 0).isEmpty());
}

TEST_F(SelectObjectsFrameTest, KindsKeepTheirOwnPicksAndANewDatabaseForgetsThem)
{
    // This test needs a running server, because the table names are read from a real database.
    tidewell::test::TestDatabase server;
    server.exec(QStringLiteral("CREATE TABLE t1 (id INT)"));
    server.exec(QStringLiteral("CREATE TABLE t2 (id INT)"));
    server.exec(QStringLiteral("CREATE TABLE `odd name` (id INT)"));
    TMyDatabase *db = databases.Add();
    db->SetAlias(QStringLiteral("server"));
    ConfigureRegistration(db, server.name());

    // Without a database nothing is listed and nothing connects.
    frame.SetObjectType(TSelectObjectsFrame::otTables);
    EXPECT_TRUE(texts(frame.tlAvailable).isEmpty());

    // Setting a database puts the kind back to otNone, so the kind chosen before it does not carry
    // over and has to be set again before the tables are listed.
    frame.SetDatabase(db);
    EXPECT_EQ(frame.ObjectType(), int(TSelectObjectsFrame::otNone));
    frame.SetObjectType(TSelectObjectsFrame::otTables);
    // Names come back sorted and without the backquotes needed to create them.
    EXPECT_EQ(texts(frame.tlAvailable), QStringList({"odd name", "t1", "t2"}));
    EXPECT_FALSE(db->GetConnected()) << "the connection is left as it was found";
    selectOnly(frame.tlAvailable, {"t1"});
    frame.buSelect->Click();

    // The selected list shows the picks of the current kind only. The pick of t1 is put aside here
    // and is back when the kind returns to otTables.
    frame.SetObjectType(TSelectObjectsFrame::otUDFs);
    EXPECT_TRUE(texts(frame.tlSelected).isEmpty()) << "a table pick is no function pick";
    EXPECT_TRUE(picks(frame, TSelectObjectsFrame::otUDFs).isEmpty());

    // The same kind again does not reload, even when the server changed.
    frame.SetObjectType(TSelectObjectsFrame::otTables);
    // Created after the tables were listed, so t3 shows whether a listing is fresh. It stays out
    // while the same kind is set again and appears only after the kind has passed through otNone.
    server.exec(QStringLiteral("CREATE TABLE t3 (id INT)"));
    frame.SetObjectType(TSelectObjectsFrame::otTables);
    EXPECT_EQ(texts(frame.tlAvailable), QStringList({"odd name", "t2"})) << "t1 stays picked";
    EXPECT_EQ(texts(frame.tlSelected), QStringList({"t1"}));
    EXPECT_EQ(picks(frame, TSelectObjectsFrame::otTables), QStringList({"t1"}));

    // Opened by the test first, so that the next listing finds a live connection. Together with
    // the check after the first listing this covers both cases: a connection found closed is
    // closed again, one found open is left open.
    ASSERT_TRUE(db->Connect());
    // Leaving the kind and coming back is what forces a new listing. The pick survives it, so t1
    // is still missing from the available tables.
    frame.SetObjectType(TSelectObjectsFrame::otNone);
    frame.SetObjectType(TSelectObjectsFrame::otTables);
    EXPECT_EQ(texts(frame.tlAvailable), QStringList({"odd name", "t2", "t3"}));
    EXPECT_TRUE(db->GetConnected()) << "a connected database stays connected";
    db->Disconnect();

    // The pick of t1 has already been counted, so the check below compares with this value and not
    // with zero.
    const int before = changes;
    TMyDatabase *other = databases.Add();
    other->SetAlias(QStringLiteral("other"));
    frame.SetDatabase(other);
    EXPECT_TRUE(texts(frame.tlAvailable).isEmpty());
    EXPECT_TRUE(texts(frame.tlSelected).isEmpty());
    EXPECT_TRUE(picks(frame, TSelectObjectsFrame::otTables).isEmpty());
    EXPECT_EQ(changes, before) << "forgetting the picks is no change of the user's";
}
