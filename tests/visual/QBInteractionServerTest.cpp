// The query builder's work area under the user's hands: mouse, keys, menus, hints and column drags
// on boxes of real tables, with the model's statement after each gesture.
#include "tests/support/TestSupport.h"
#include "tests/support/DbTestSupport.h"

#include "kit/SohoBtns.h"
#include "kit/SohoMessageDlg.h"
#include "platform/classes/Application.h"
#include "platform/classes/DragDrop.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbQuery.h"
#include "tests/kit/ErrorBoxCapture.h"
#include "tests/kit/ModalDriver.h"
#include "tests/visual/DesignerTestObjects.h"
#include "visual/querybuilder/QBLinkPropF.h"
#include "visual/querybuilder/QBModel.h"
#include "visual/querybuilder/QBWorkArea.h"
#include "visual/querybuilder/QueryBuilder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <optional>

using namespace tidewell::test;

namespace {

// Runs a real builder window against tables in a test database. The database is made once for the
// suite, while each test gets its own connection, builder and list of captured errors. Helpers
// turn boxes, lines and caption buttons into points of the work area's viewport and send mouse
// events there, after which a test looks at the boxes, the links and the statement.
class QBInteraction : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        db = new TestDatabase;
        db->exec(QStringLiteral("CREATE TABLE t (id INT AUTO_INCREMENT PRIMARY KEY, amount FLOAT, made DATE, "
                                "name VARCHAR(20), Cost INT, city VARCHAR(20))"));
        db->exec(QStringLiteral("CREATE TABLE u (t_id INT, rate DOUBLE, label VARCHAR(20), born DATE)"));
        // Twenty columns named c01 to c20, the number padded to two digits. They are more than a
        // box shows at once, which the paging and drag scrolling tests need.
        QStringList wide;
        for (int i = 1; i <= 20; ++i)
            wide << QStringLiteral("c%1 INT").arg(i, 2, 10, QLatin1Char('0'));
        db->exec(QStringLiteral("CREATE TABLE w (%1)").arg(wide.join(QStringLiteral(", "))));
    }
    static void TearDownTestSuite()
    {
        delete db;
        db = nullptr;
    }

    QBInteraction()
    {
        ConfigureConnection(connection, db->name());
        connection.Connect();
        // Supplies a box's columns from a query with LIMIT 0, which gives the column types without
        // reading a row. If the query fails, DataSet stays empty. It is set before the first box
        // is added, because add() calls it too.
        b.OnGetTableFields = [this](const QString &Table, std::optional<TQBColumns> &DataSet,
                                    std::optional<TQBColumns> &) {
            DbQuery q(&connection.Session(), DbQuery::ErrorMode::Quiet);
            if (q.Open(QStringLiteral("SELECT * FROM `%1` LIMIT 0").arg(Table)))
                DataSet = QBColumnsOf(q);
        };
        b.Loaded();
        b.resize(1000, 700);
        b.show();
        // Mouse events and grabbed pictures need a window that is really on screen. EXPECT is used
        // because a constructor cannot contain an ASSERT.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&b));
        vp = area()->viewport();
        errorBox.emplace(errors);
    }
    ~QBInteraction() override
    {
        // Puts back what outlives the test: the error capture, the EditedLink pointer, which may
        // still name a link of this builder, and the mouse button, which a test that stopped at an
        // ASSERT may have left pressed.
        errorBox.reset();
        EditedLink = nullptr;
        QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(999, 699));
    }

    TQBWorkArea *area() const { return b.WorkArea(); }
    TQBTable *add(const QString &Table)
    {
        // Fetches the columns through the builder's own callback and adds the box without an
        // alias. The table must exist, as the columns are used without a check. A second box of
        // the same table gets a name of its own, such as t1.
        std::optional<TQBColumns> columns;
        std::optional<TQBColumns> params;
        b.OnGetTableFields(Table, columns, params);
        return area()->AddTable(Table, QString(), &*columns);
    }
    // The statement on one line.
    QString sql() const { return b.GetSQL().simplified(); }
    // Where the canvas origin lies in the viewport, which changes as the view scrolls. The
    // rectangles of the caption parts are in canvas coordinates and are moved by it; LineRect is
    // used as it comes.
    QPoint offset() const { return area()->ToClient(QPoint(0, 0)); }
    // Client points on a box: a line's check mark or name, the caption, a caption button, the
    // caption check box.
    static QPoint mark(const TQBTable *Box, const QString &Line)
    {
        // Five pixels in from the line's left edge is on the check mark, where a click checks the
        // line.
        const QRect r = Box->LineRect(Box->IndexOfLine(Box->FindLine(Line)));
        return QPoint(r.left() + 5, r.center().y());
    }
    static QPoint name(const TQBTable *Box, const QString &Line)
    {
        // Steps over the check mark, which takes about a row's height, and 15 pixels into the
        // name. A press here can start a column drag, one on the mark cannot.
        const QRect r = Box->LineRect(Box->IndexOfLine(Box->FindLine(Line)));
        return QPoint(r.left() + Box->RowHeight() + 15, r.center().y());
    }
    QPoint caption(const TQBTable *Box) const { return Box->CaptionTextRect().translated(offset()).center(); }
    QPoint button(const TQBTable *Box, int Index) const
    {
        // The buttons stand 13 pixels apart and the point lies 6 pixels into one: 6, 19 and 32
        // from the left for collapse, unlink and close, which are 0, 1 and 2.
        const QRect r = Box->ButtonRect().translated(offset());
        return QPoint(r.left() + 13 * Index + 6, r.center().y());
    }
    QPoint checkBox(const TQBTable *Box) const { return Box->CheckBoxHitRect().translated(offset()).center(); }

    void click(const QPoint &P, Qt::MouseButton Button = Qt::LeftButton)
    {
        QTest::mouseMove(vp, P);
        QTest::mouseClick(vp, Button, {}, P);
    }
    void dclick(const QPoint &P)
    {
        // A plain click comes first, as it does with a real mouse, and the release at the end
        // leaves no button held for the next gesture.
        click(P);
        QTest::mouseDClick(vp, Qt::LeftButton, {}, P);
        QTest::mouseRelease(vp, Qt::LeftButton, {}, P);
    }
    // Presses on a column at From and moves until its drag has begun.
    void startColumnDrag(const QPoint &From)
    {
        // Two moves of 20 pixels each take the mouse far enough for the press to count as a drag.
        // The button stays down, so the caller has to release it.
        QTest::mouseMove(vp, From);
        QTest::mousePress(vp, Qt::LeftButton, {}, From);
        QTest::mouseMove(vp, From + QPoint(20, 0));
        QTest::mouseMove(vp, From + QPoint(40, 0));
        EXPECT_TRUE(area()->FieldDragging());
    }
    // Presses at From, moves there in steps and releases at To.
    void drag(const QPoint &From, const QPoint &To, int Steps = 4)
    {
        // The last step lands exactly on To, so the release happens at a place the work area has
        // already seen. With four steps over 200 pixels the mouse moves 50 at a time.
        QTest::mouseMove(vp, From);
        QTest::mousePress(vp, Qt::LeftButton, {}, From);
        for (int i = 1; i <= Steps; ++i)
            QTest::mouseMove(vp, From + (To - From) * i / Steps);
        QTest::mouseRelease(vp, Qt::LeftButton, {}, To);
    }
    // The texts of the popup menu now showing; empty when none shows.
    QStringList menu() const
    {
        // Reads the menu only while it shows, so an empty list means that the right click opened
        // nothing.
        QStringList texts;
        if (area()->PopupMenu()->isVisible())
            for (const QAction *a : area()->PopupMenu()->actions())
                texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return texts;
    }
    void choose(const QString &Text)
    {
        // Hides the menu before triggering, since triggering an action from code leaves its menu
        // open.
        QMenu *m = area()->PopupMenu();
        for (QAction *a : m->actions())
            if (a->text() == Text) {
                m->hide();
                a->trigger();
                return;
            }
        ADD_FAILURE() << "no menu item " << Text.toStdString();
    }
    // Paints the whole viewport for each call, so the colour is that of the present state and not
    // of an earlier picture.
    QRgb pixel(const QPoint &P) const { return vp->grab().toImage().pixel(P); }
    // Whether a line is drawn in drop colours (looked at right of its text).
    bool teal(const TQBTable *Box, const QString &Line) const
    {
        // Three pixels in from the right edge is normally clear of the column's name, so the pixel
        // shows the line's background.
        const QRect r = Box->LineRect(Box->IndexOfLine(Box->FindLine(Line)));
        return pixel(QPoint(r.right() - 3, r.center().y())) == qRgb(0x00, 0x80, 0x80);
    }

    static TestDatabase *db;
    // Declared before the builder and so destroyed after it: the builder's column callback uses
    // this connection.
    DbConnection connection;
    TMySQLQueryBuilder b;
    QWidget *vp = nullptr;
    QStringList errors;
    // Declared after the list it writes to, so that the list outlives it.
    std::optional<kitfixtures::ErrorBoxCapture> errorBox;
};

TestDatabase *QBInteraction::db = nullptr;

TEST_F(QBInteraction, ClicksFocusAndCheckLines)
{
    TQBTable *t = add("t");
    click(caption(t));
    // Press and release are sent one by one here, because the test looks at the line in between.
    QTest::mouseMove(vp, mark(t, "name"));
    QTest::mousePress(vp, Qt::LeftButton, {}, mark(t, "name"));
    EXPECT_EQ(t->FocusedLine, t->FindLine("name")) << "focused on press";
    EXPECT_FALSE(t->FindLine("name")->Checked());
    QTest::mouseRelease(vp, Qt::LeftButton, {}, mark(t, "name"));
    EXPECT_TRUE(t->FindLine("name")->Checked()) << "checked on release";
    click(mark(t, "Cost"));
    // The statement lists columns in the order they were checked, not in the table's order: Cost
    // was checked last. Checking the rest through the caption box appends id, amount, made and
    // city behind these two.
    EXPECT_EQ(sql(), QStringLiteral("SELECT t.name, t.Cost FROM t")) << "last in the select list";

    click(name(t, "id"));
    EXPECT_EQ(t->FocusedLine, t->FindLine("id"));
    EXPECT_FALSE(t->FindLine("id")->Checked()) << "a click on the name only focuses";

    // The caption check box: all columns, then none.
    click(checkBox(t));
    // 2 stands for all columns checked and 0 for none.
    EXPECT_EQ(t->SelectState(), 2);
    EXPECT_EQ(sql(), QStringLiteral("SELECT t.name, t.Cost, t.id, t.amount, t.made, t.city FROM t"));
    click(checkBox(t));
    EXPECT_EQ(t->SelectState(), 0);
    EXPECT_FALSE(sql().contains(QStringLiteral("t.")));

    // Enter and Space toggle the focused line; a double click on a line toggles it too.
    QTest::keyClick(area(), Qt::Key_Space);
    EXPECT_TRUE(t->FindLine("id")->Checked());
    QTest::keyClick(area(), Qt::Key_Return);
    EXPECT_FALSE(t->FindLine("id")->Checked());
    dclick(name(t, "city"));
    EXPECT_TRUE(t->FindLine("city")->Checked());
}

TEST_F(QBInteraction, DraggingAColumnOntoAnotherBoxLinksThem)
{
    TQBTable *t = add("t");
    TQBTable *u = add("u");
    click(caption(t));
    const QString before = sql();
    const QPoint from = name(t, "id");
    const QPoint to = name(u, "t_id");
    // Written out instead of calling drag(), because the mark and its colour exist only while the
    // button is still down.
    QTest::mouseMove(vp, from);
    QTest::mousePress(vp, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 4; ++i)
        QTest::mouseMove(vp, from + (to - from) * i / 4);
    ASSERT_TRUE(area()->FieldDragging());
    EXPECT_EQ(area()->MarkedLine, u->FindLine("t_id"));
    EXPECT_TRUE(teal(u, "t_id")) << "the target line is teal while the column is over it";
    KeepGrab(vp->grab().toImage(), QStringLiteral("qb-column-drag.png"));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, to);
    EXPECT_FALSE(area()->FieldDragging());
    // The mark must go with the release, or the line would stay teal after the drag has ended.
    EXPECT_EQ(area()->MarkedLine, nullptr);
    EXPECT_FALSE(teal(u, "t_id"));
    ASSERT_EQ(area()->Links().size(), 1);
    EXPECT_EQ(area()->Links().first()->GetHint(), QStringLiteral("t.id=u.t_id"));
    EXPECT_NE(sql(), before);
    EXPECT_TRUE(sql().contains(QStringLiteral("INNER JOIN u ON (t.id = u.t_id)"))) << sql().toStdString();
}

TEST_F(QBInteraction, RefusedColumnDropsChangeNothing)
{
    TQBTable *t = add("t");
    TQBTable *u = add("u");
    // Makes the pair of the last case an existing link. It also fixes the expected state: after
    // each refused drop there is still this one link and the same statement.
    area()->AddLink(t, u, t->FindLine("id"), u->FindLine("t_id"));
    const QString linked = sql();
    // ownBox takes the target from the dragged column's own box instead of from u; marked says
    // whether the target line is expected to be marked while the mouse is over it. Marking does
    // not mean that the drop will be taken.
    struct Case {
        const char *from, *to;
        bool ownBox;
        bool marked;
    } cases[] = {
        {"id", "rate", false, true},  // integer onto float
        {"made", "label", false, true}, // date onto string
        {"id", "Cost", true, false},  // its own box: nothing is decided there
        {"id", "t_id", false, true},  // a pair already linked
    };
    for (const Case &c : cases) {
        click(caption(t));
        const QPoint from = name(t, c.from);
        const QPoint to = c.ownBox ? name(t, c.to) : name(u, c.to);
        startColumnDrag(from);
        QTest::mouseMove(vp, to);
        // One more pixel, because a move to the position the mouse already has is ignored.
        QTest::mouseMove(vp, to + QPoint(1, 0));
        if (c.marked) {
            EXPECT_EQ(area()->MarkedLine, u->FindLine(c.to)) << c.to;
            EXPECT_TRUE(teal(u, c.to)) << "teal even when refused: " << c.to;
        } else {
            EXPECT_EQ(area()->MarkedLine, nullptr);
        }
        QTest::mouseRelease(vp, Qt::LeftButton, {}, to);
        EXPECT_EQ(area()->Links().size(), 1) << c.from << " " << c.to;
        EXPECT_EQ(sql(), linked) << c.from << " " << c.to;
    }

    // Taken by the check mark, the column does not move.
    click(caption(t));
    // Starts on the check mark instead of the name. Both columns are dates, so the types cannot be
    // what keeps the link from being made; the same drag from the name succeeds below.
    const QPoint from = mark(t, "made");
    const QPoint to = name(u, "born");
    drag(from, to);
    EXPECT_FALSE(area()->FieldDragging());
    EXPECT_EQ(area()->Links().size(), 1);
    EXPECT_FALSE(t->FindLine("made")->Checked()) << "a release off the mark does not check";
    // A date onto a date is taken.
    drag(name(t, "made"), to, 6);
    EXPECT_EQ(area()->Links().size(), 2);
}

TEST_F(QBInteraction, LinkDialogDeleteAndBendPoints)
{
    TQBTable *t = add("t");
    TQBTable *u = add("u");
    // Moves the box so that the link has a stretch of line between the two boxes to click on.
    u->SetLeft(400);
    TQBLink *link = area()->AddLink(t, u, t->FindLine("id"), u->FindLine("t_id"));
    // A new link has four points, 0 and 3 at the boxes and 1 and 2 between them. Half way between
    // the inner two is a place on the line itself; the check after it makes sure that the rest of
    // the test hits the line.
    const QPoint mid = (link->GetPoint(1) + link->GetPoint(2)) / 2;
    ASSERT_EQ(link->HitTest(mid), hcLines);

    // Double click, "Include all from t", OK.
    click(mid);
    EXPECT_EQ(area()->SelectedObject, link);
    // The second function opens the dialog and does not return until it is closed; the first runs
    // meanwhile, ticks the box and presses OK. The ticked side turns the INNER JOIN into a LEFT
    // OUTER JOIN.
    modaldriver::WhileModal<TfmLinkProp>(
        [](TfmLinkProp *d) {
            EXPECT_EQ(d->chLeftOuter->text(), QStringLiteral("Include all from t"));
            d->chLeftOuter->setChecked(true);
            d->buOK->click();
        },
        [&] {
            QTest::mouseDClick(vp, Qt::LeftButton, {}, mid);
            return 0;
        });
    // The double click was held up by the dialog, so its release is sent after the dialog has
    // closed.
    QTest::mouseRelease(vp, Qt::LeftButton, {}, mid);
    EXPECT_TRUE(sql().contains(QStringLiteral("LEFT OUTER JOIN u ON (t.id = u.t_id)"))) << sql().toStdString();

    // Right click on the line: Insert point; drag it; right click on it: Delete point.
    click(mid, Qt::RightButton);
    EXPECT_EQ(menu(), (QStringList{"Insert point", "-", "Delete link", "Property"}));
    choose("Insert point");
    ASSERT_EQ(link->GetPointCount(), 5);
    // The new point goes between the old points 1 and 2, so it has index 2 and the count rises
    // from four to five.
    EXPECT_EQ(link->GetPoint(2), mid);
    // The mouse goes away and comes back, since a repeated position is ignored and the new point
    // under it would not be noticed.
    QTest::mouseMove(vp, mid + QPoint(0, 20));
    QTest::mouseMove(vp, mid);
    EXPECT_EQ(area()->HitCode, hcBendPoint);
    EXPECT_EQ(vp->cursor().shape(), Qt::SizeAllCursor);
    const QPoint moved = mid + QPoint(20, 60);
    drag(mid, moved);
    EXPECT_EQ(link->GetPoint(2), moved);
    click(moved, Qt::RightButton);
    EXPECT_EQ(menu().first(), QStringLiteral("Delete point"));
    choose("Delete point");
    EXPECT_EQ(link->GetPointCount(), 4);

    // Delete asks: No keeps the link (still selected), Yes removes it once the loop runs.
    click(mid);
    // Builds a handler that closes the question box with the given result, so No and Yes can share
    // the same steps.
    const auto answer = [](int Result) { return [Result](TMessageForm *box) { box->done(Result); }; };
    modaldriver::WhileModal<TMessageForm>(answer(mrNo), [&] {
        QTest::keyClick(area(), Qt::Key_Delete);
        return 0;
    });
    // The events are run after No as well. The removal waits for the event loop, so without this
    // an unchanged count would prove nothing.
    QApplication::processEvents();
    EXPECT_EQ(area()->Links().size(), 1);
    EXPECT_EQ(area()->SelectedObject, link);
    modaldriver::WhileModal<TMessageForm>(answer(mrYes), [&] {
        QTest::keyClick(area(), Qt::Key_Delete);
        return 0;
    });
    QApplication::processEvents();
    EXPECT_TRUE(area()->Links().isEmpty());
    EXPECT_FALSE(sql().contains(QStringLiteral("JOIN")));
}

// A page panel that notes the renames the builder hands on (the criteria pages and the selection
// grid follow a renamed box through them).
class RenameNotes : public TQBPagePanel
{
public:
    // Both do nothing, so loading a statement leaves the noted renames as they are.
    void ClearPanel() override {}
    void RefreshPanel() override {}
    void ReplaceTableName(const QString &OldName, const QString &NewName) override
    {
        notes << OldName + QStringLiteral("->") + NewName;
    }
    QStringList notes;
};

TEST_F(QBInteraction, RenamingABoxInPlace)
{
    // These panels live on the test's stack while the builder belongs to the fixture and lives
    // longer. They therefore have to be detached from it at the end of the test.
    RenameNotes criteria;
    RenameNotes grid;
    b.SetPanel(0, &criteria, new QWidget);
    b.SetPanel(1, &grid, new QWidget);
    b.SetSQL(QStringLiteral("SELECT t.name FROM t, u WHERE t.id > 1 ORDER BY t.name"));
    TQBTable *t = area()->FindTable(QStringLiteral("t"));
    ASSERT_NE(t, nullptr);
    QLineEdit *edit = area()->AliasEdit();
    // Opens the editor on the caption, which must show the present name, replaces the whole text
    // and ends with Key. The editor must be closed afterwards whether the name was taken, refused
    // or given up.
    const auto rename = [&](const QString &Text, Qt::Key Key) {
        dclick(caption(t));
        EXPECT_TRUE(edit->isVisible());
        EXPECT_EQ(edit->text(), t->GetName());
        KeepGrab(vp->grab().toImage(), QStringLiteral("qb-rename.png"));
        edit->selectAll();
        QTest::keyClicks(edit, Text);
        QTest::keyClick(edit, Key);
        EXPECT_FALSE(edit->isVisible());
    };
    rename(QStringLiteral("ord"), Qt::Key_Return);
    EXPECT_EQ(t->GetName(), QStringLiteral("ord"));
    // The new name has to replace the old one wherever the statement refers to the box: in the
    // select list, after FROM and in ORDER BY.
    EXPECT_TRUE(sql().startsWith(QStringLiteral("SELECT `ord`.name FROM t `ord`, u WHERE"))) << sql().toStdString();
    EXPECT_TRUE(sql().endsWith(QStringLiteral("ORDER BY `ord`.name"))) << sql().toStdString();
    // The two pages get the new name in different forms: page 0, whose conditions are text, gets
    // it quoted as the statement has it, and page 1 gets the bare name.
    EXPECT_EQ(criteria.notes, QStringList{"t->`ord`"});
    EXPECT_EQ(grid.notes, QStringList{"t->ord"});

    const QString named = sql();
    // The name u belongs to the other box in FROM, so it is refused and both the box and the
    // statement stay as they were.
    rename(QStringLiteral("u"), Qt::Key_Return);
    EXPECT_EQ(errors, QStringList{"Table with alias u already exists"});
    EXPECT_EQ(t->GetName(), QStringLiteral("ord"));
    EXPECT_EQ(sql(), named);
    rename(QStringLiteral("x"), Qt::Key_Escape);
    EXPECT_EQ(t->GetName(), QStringLiteral("ord"));
    EXPECT_EQ(sql(), named);

    // The box's own table name removes the alias; typed dots are dropped.
    rename(QStringLiteral("t"), Qt::Key_Return);
    // The name equals the table's own, so no alias is kept and Alias() is empty, while GetName()
    // would give t.
    EXPECT_EQ(t->Alias(), QString());
    rename(QStringLiteral("o.r.d"), Qt::Key_Return);
    EXPECT_EQ(t->GetName(), QStringLiteral("ord"));
    // The panels are taken out before the local objects are destroyed, so that the builder holds
    // no pointer to them.
    b.SetPanel(0, nullptr, nullptr);
    b.SetPanel(1, nullptr, nullptr);
}

TEST_F(QBInteraction, RenameChecksTheNameTheBoxWillGet)
{
    TQBTable *t = add("t");
    TQBTable *t1 = add("t");
    ASSERT_EQ(t1->GetName(), QStringLiteral("t1"));
    // Empty leaves the table name and "t." loses its dot: both are the other box's name.
    for (const QString &typed : {QString(), QStringLiteral("t.")}) {
        // The captured errors add up, so the list is emptied to expect exactly one text per turn.
        errors.clear();
        dclick(caption(t1));
        area()->AliasEdit()->setText(typed);
        QTest::keyClick(area()->AliasEdit(), Qt::Key_Return);
        EXPECT_EQ(errors, QStringList{"Table with alias t already exists"}) << typed.toStdString();
        EXPECT_EQ(t1->GetName(), QStringLiteral("t1"));
        EXPECT_EQ(t->GetName(), QStringLiteral("t"));
    }
    // The model must have kept both names too, not just the boxes.
    const TQBTableDefs *defs = b.Parser()->TableDefs();
    EXPECT_NE(defs->FindByAlias(QStringLiteral("t1")), nullptr);
    EXPECT_NE(defs->FindByAlias(QStringLiteral("t")), nullptr);
}

TEST_F(QBInteraction, CaptionButtonsActOnReleaseOverThePressedButton)
{
    TQBTable *t = add("t");
    TQBTable *u = add("u");
    TQBTable *w = add("w");
    // Three links among three boxes, two of them at t. Unlinking t must therefore leave one, the
    // link between u and w.
    area()->AddLink(t, u, t->FindLine("id"), u->FindLine("t_id"));
    area()->AddLink(t, w, t->FindLine("Cost"), w->FindLine("c01"));
    area()->AddLink(u, w, u->FindLine("t_id"), w->FindLine("c02"));
    click(caption(t));

    // Looks: flat buttons gray, raised under the mouse, sunken while held.
    b.Style()->ObjectStyle()->SetFlatButtons(true);
    const QRect r = t->ButtonRect().translated(offset());
    // A point on the left border of the close button: two button widths of 13 in from the left,
    // and 5 pixels down a button 14 high that is centred in the strip. Its colour tells the state:
    // gray flat, white raised, black sunken.
    const QPoint frame(r.left() + 13 * 2, r.top() + (r.height() - 14) / 2 + 5);
    QTest::mouseMove(vp, caption(t));
    EXPECT_EQ(pixel(frame), qRgb(128, 128, 128));
    QTest::mouseMove(vp, button(t, 2));
    EXPECT_EQ(t->HotButton, 2);
    EXPECT_EQ(pixel(frame), qRgb(255, 255, 255));

    // Close pressed, released on the unlink button: nothing.
    QTest::mousePress(vp, Qt::LeftButton, {}, button(t, 2));
    EXPECT_EQ(pixel(frame), qRgb(0, 0, 0));
    // The button stays held while the mouse leaves it. The close button goes flat again, and the
    // release over another button must set off neither of the two.
    QTest::mouseMove(vp, button(t, 1));
    EXPECT_EQ(pixel(frame), qRgb(128, 128, 128));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, button(t, 1));
    EXPECT_EQ(area()->Tables().size(), 3);
    EXPECT_EQ(area()->Links().size(), 3);

    // Unlink: every join of the box goes.
    click(button(t, 1));
    EXPECT_EQ(area()->Links().size(), 1);
    EXPECT_FALSE(sql().contains(QStringLiteral("t.")));

    // Collapse: the lines hide and links end at the caption.
    click(caption(u));
    click(button(u, 0));
    EXPECT_FALSE(u->Expanded());
    const TQBLink *link = area()->Links().first();
    // Point 0 belongs to the link's first line and point 3 to its second, so the end at u depends
    // on which of the two lines is in u.
    const QPoint end = link->Line1()->Table() == u ? link->GetPoint(0) : link->GetPoint(3);
    // Top is a canvas position and the link's point a viewport position, so the scroll value is
    // taken off before they are compared.
    EXPECT_LT(end.y(), u->Top() + u->CaptionHeight() - area()->verticalScrollBar()->value());
    click(button(u, 0));
    EXPECT_TRUE(u->Expanded());

    // Close pressed, moved off and back, released: the box and its table def go, nothing asked.
    click(caption(t));
    QTest::mouseMove(vp, button(t, 2));
    QTest::mousePress(vp, Qt::LeftButton, {}, button(t, 2));
    QTest::mouseMove(vp, caption(t));
    QTest::mouseMove(vp, button(t, 2));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, button(t, 2));
    EXPECT_EQ(area()->Tables().size(), 2);
    // Closing the box has to remove the table from the parser's list as well, or it would still
    // turn up in the statement.
    EXPECT_EQ(b.Parser()->TableDefs()->FindByAlias(QStringLiteral("t")), nullptr);

    // Delete on a box closes it without a question.
    click(caption(w));
    QTest::keyClick(area(), Qt::Key_Delete);
    EXPECT_EQ(area()->Tables(), QList<TQBTable *>{u});
    EXPECT_TRUE(area()->Links().isEmpty());
    EXPECT_EQ(sql(), QStringLiteral("SELECT * FROM u"));
}

TEST_F(QBInteraction, TabWalksThroughTheBoxes)
{
    // Three boxes and three Tabs: each press brings another box to the front, which is the first
    // place in Tables(), and selects it. If one were visited twice, another would be missing and
    // its count would be 0.
    const QList<TQBTable *> boxes{add("t"), add("u"), add("w")};
    QList<TQBTable *> fronts;
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(area(), Qt::Key_Tab);
        EXPECT_TRUE(area()->hasFocus()) << "Tab stays in the work area";
        fronts << area()->Tables().first();
        EXPECT_EQ(area()->SelectedObject, fronts.last());
    }
    for (TQBTable *box : boxes)
        EXPECT_EQ(fronts.count(box), 1);
}

TEST_F(QBInteraction, BoxesMoveAndResizeWithinTheCanvas)
{
    TQBTable *t = add("t");
    click(caption(t));
    // Against the left edge: the box stops at 0 while the mouse goes on.
    drag(caption(t), caption(t) - QPoint(t->Left() + 100, 0));
    EXPECT_EQ(t->Left(), 0);

    // Past the right border: the view scrolls along, never beyond the canvas.
    QScrollBar *h = area()->horizontalScrollBar();
    QPoint at = caption(t);
    QTest::mouseMove(vp, at);
    QTest::mousePress(vp, Qt::LeftButton, {}, at);
    // The mouse moves on by one pixel per turn outside the right border. A position that stayed
    // the same would be ignored and the view would stop scrolling.
    for (int i = 0; i < 80; ++i)
        QTest::mouseMove(vp, QPoint(vp->width() + 50 + i, at.y()));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(vp->width() + 50, at.y()));
    EXPECT_GT(h->value(), 0);
    // Extent is the size of the canvas: the right edge of the box ends exactly there, however far
    // the mouse went.
    EXPECT_EQ(t->Left() + t->Width(), TQBWorkArea::Extent);

    // Each corner and border, far inwards and far outwards.
    h->setValue(0);
    t->SetLeft(300);
    t->SetTop(200);
    t->SetWidth(150);
    t->SetHeight(120);
    const int codes[] = {hcLeft, hcTop, hcRight, hcBottom, hcTopLeft, hcBottomLeft, hcTopRight, hcBottomRight};
    for (int code : codes) {
        const QRect bounds = t->ClientBounds();
        const bool left = code == hcLeft || code == hcTopLeft || code == hcBottomLeft;
        const bool right = code == hcRight || code == hcTopRight || code == hcBottomRight;
        const bool top = code == hcTop || code == hcTopLeft || code == hcTopRight;
        const bool bottom = code == hcBottom || code == hcBottomLeft || code == hcBottomRight;
        // One pixel inside the border on an axis the code resizes, the middle on the other. For
        // the top left corner this is left + 1 and top + 1, for the top border the centre and top
        // + 1.
        const QPoint edge(left ? bounds.left() + 1 : right ? bounds.right() - 1 : bounds.center().x(),
                          top ? bounds.top() + 1 : bottom ? bounds.bottom() - 1 : bounds.center().y());
        QTest::mouseMove(vp, edge);
        ASSERT_EQ(area()->HitCode, code);
        EXPECT_EQ(vp->cursor().shape(), TQBWorkArea::HitCursor(code)) << code;
        // 400 pixels is more than the box measures at 150 by 120, so the drag has to stop at the
        // smallest size, 80 wide and 56 high. A side border leaves the height at 120, and the top
        // and bottom borders leave the width at 150.
        const QPoint inwards(left ? 400 : right ? -400 : 0, top ? 400 : bottom ? -400 : 0);
        drag(edge, edge + inwards);
        EXPECT_EQ(t->Width(), left || right ? 80 : 150) << code;
        EXPECT_EQ(t->Height(), top || bottom ? 56 : 120) << code;
        const QRect small = t->ClientBounds();
        const QPoint edge2(left ? small.left() + 1 : right ? small.right() - 1 : small.center().x(),
                           top ? small.top() + 1 : bottom ? small.bottom() - 1 : small.center().y());
        // Twenty times the way back, 8000 pixels outwards, to run into the limits of the canvas on
        // that side.
        drag(edge2, edge2 - inwards * 20);
        EXPECT_GE(t->Left(), 0) << code;
        EXPECT_GE(t->Top(), 0) << code;
        EXPECT_LE(t->Left() + t->Width(), TQBWorkArea::Extent) << code;
        EXPECT_LE(t->Top() + t->Height(), TQBWorkArea::Extent) << code;
        // Gives the next border the same starting place and size, since its expected numbers rest
        // on them.
        t->SetLeft(300);
        t->SetTop(200);
        t->SetWidth(150);
        t->SetHeight(120);
    }
}

TEST_F(QBInteraction, TypingSearchesAndKeysMoveTheFocus)
{
    TQBTable *t = add("t");
    click(caption(t));
    // The first letter goes to the work area, which opens the search field with that letter
    // already in it. The field stands 2 pixels below the box, level with its left edge.
    QTest::keyClick(area(), Qt::Key_C);
    TQBEdit *search = area()->SearchEdit();
    EXPECT_TRUE(search->isVisible());
    EXPECT_EQ(search->text(), QStringLiteral("C"));
    EXPECT_EQ(search->pos(), QPoint(t->ClientBounds().left(), t->ClientBounds().bottom() + 2));
    // Cost comes before city among the columns, so a search for C stops there; with the i added,
    // city is the first match.
    EXPECT_EQ(t->FocusedLine, t->FindLine("Cost"));
    KeepGrab(vp->grab().toImage(), QStringLiteral("qb-search.png"));
    QTest::keyClicks(search, QStringLiteral("i"));
    EXPECT_EQ(t->FocusedLine, t->FindLine("city")) << "the search is without regard to case";
    QTest::keyClicks(search, QStringLiteral("zz"));
    EXPECT_EQ(t->FocusedLine, t->FindLine("city")) << "no match keeps the focus";
    QTest::keyClick(search, Qt::Key_Escape);
    EXPECT_FALSE(search->isVisible());
    EXPECT_TRUE(area()->hasFocus());
    EXPECT_EQ(t->FocusedLine, t->FindLine("city"));

    // Page Down in 20 lines showing 6: five lines on, scrolled into view the second time.
    TQBTable *w = add("w");
    click(caption(w));
    ASSERT_EQ(w->VisibleRows(), 6);
    QTest::keyClick(area(), Qt::Key_PageDown);
    EXPECT_EQ(w->FocusedLine, w->Lines().at(5));
    EXPECT_EQ(w->TopRow(), 0);
    QTest::keyClick(area(), Qt::Key_PageDown);
    EXPECT_EQ(w->FocusedLine, w->Lines().at(10));
    EXPECT_EQ(w->TopRow(), 5);
    EXPECT_EQ(area()->ScrollBar()->value(), 5);
    QTest::keyClick(area(), Qt::Key_End);
    EXPECT_EQ(w->FocusedLine, w->Lines().last());
    // With 20 lines and 6 showing, the last possible top line is 14.
    EXPECT_EQ(w->TopRow(), 14);
    QTest::keyClick(area(), Qt::Key_Up);
    EXPECT_EQ(w->FocusedLine, w->Lines().at(18));
    QTest::keyClick(area(), Qt::Key_Home);
    EXPECT_EQ(w->FocusedLine, w->Lines().first());
    EXPECT_EQ(w->TopRow(), 0);
    EXPECT_TRUE(area()->hasFocus()) << "the arrows stay in the work area";
}

TEST_F(QBInteraction, RightClicksShowTheObjectsMenus)
{
    TQBTable *t = add("t");
    TQBTable *u = add("u");
    click(caption(u));
    // A place on the canvas clear of both boxes.
    click(QPoint(900, 600), Qt::RightButton);
    EXPECT_TRUE(menu().isEmpty());
    EXPECT_EQ(area()->SelectedObject, u) << "a right click on nothing keeps the selection";

    // A line has no menu of its own, but the right click still selects its box.
    click(name(t, "id"), Qt::RightButton);
    EXPECT_TRUE(menu().isEmpty());
    EXPECT_EQ(area()->SelectedObject, t);
    click(caption(t), Qt::RightButton);
    EXPECT_EQ(menu(), (QStringList{"Delete table", "-", "Rename table"}));
    choose("Rename table");
    EXPECT_TRUE(area()->AliasEdit()->isVisible());
    QTest::keyClick(area()->AliasEdit(), Qt::Key_Escape);
    click(caption(t), Qt::RightButton);
    choose("Delete table");
    EXPECT_EQ(area()->Tables(), QList<TQBTable *>{u});
}

TEST_F(QBInteraction, AColumnRestingAtATargetsBottomScrollsItsLines)
{
    TQBTable *t = add("t");
    TQBTable *w = add("w");
    click(caption(t));
    const QPoint from = name(t, "id");
    // Five pixels above the lower edge of the box, in the strip that scrolls the lines. Top and
    // Height are canvas values, so the scroll position is taken off.
    const QPoint bottom(name(w, "c01").x(), w->Top() + w->Height() - 5 - area()->verticalScrollBar()->value());
    startColumnDrag(from);
    QTest::mouseMove(vp, bottom + QPoint(1, 0));
    QTest::mouseMove(vp, bottom);
    QTimer *scroll = area()->TimerOf(2);
    ASSERT_TRUE(scroll->isActive());
    EXPECT_EQ(scroll->interval(), 200);
    EXPECT_EQ(area()->DropBox, w);
    // The timer's handler looks at the real mouse pointer, which is put where the simulated moves
    // ended. Timer(2) is then called directly, so the test need not wait for the 200 ms to pass.
    QCursor::setPos(vp->mapToGlobal(bottom));
    area()->Timer(2);
    EXPECT_EQ(w->TopRow(), 1);
    area()->Timer(2);
    EXPECT_EQ(w->TopRow(), 2);
    // The mouse went on: the timer stops.
    QCursor::setPos(vp->mapToGlobal(bottom - QPoint(0, 30)));
    area()->Timer(2);
    EXPECT_EQ(w->TopRow(), 2);
    EXPECT_FALSE(scroll->isActive());
    QTest::mouseRelease(vp, Qt::LeftButton, {}, bottom);
    EXPECT_FALSE(area()->TimerOf(2)->isActive());
}

TEST_F(QBInteraction, HoverSetsCursorsAndShowsDelayedHints)
{
    TQBTable *t = add("t");
    click(caption(t));
    // Timer 10 shows the hint after half a second of rest and timer 11 takes it away again. The
    // test calls both directly instead of waiting.
    QTimer *hover = area()->TimerOf(10);
    QTest::mouseMove(vp, checkBox(t));
    EXPECT_TRUE(hover->isActive());
    EXPECT_EQ(hover->interval(), 500);
    // A repeated position changes nothing, not even the timer.
    hover->stop();
    QTest::mouseMove(vp, checkBox(t));
    EXPECT_FALSE(hover->isActive());

    struct Case {
        QPoint at;
        QString hint;
    } cases[] = {
        {checkBox(t), "Select all fields"},
        {caption(t), "Double click to edit alias"},
        {button(t, 0), "Collapse/Expand table"},
        {button(t, 1), "Unlink table"},
        {button(t, 2), "Close table"},
        {name(t, "made"), "made (Date)"},
        {name(t, "amount"), "amount (Float)"},
        {name(t, "id"), "id (Integer)"},
    };
    QLabel *window = area()->HintWindow();
    for (const Case &c : cases) {
        QTest::mouseMove(vp, c.at);
        EXPECT_EQ(vp->cursor().shape(), Qt::ArrowCursor);
        area()->Timer(10);
        ASSERT_TRUE(window->isVisible()) << c.hint.toStdString();
        EXPECT_EQ(window->text(), c.hint);
        if (c.hint.startsWith(QLatin1String("Collapse")))
            KeepGrab(window->grab().toImage(), QStringLiteral("qb-hint.png"));
        // The hint stands 10 pixels right of the mouse and 20 below it, in screen coordinates.
        EXPECT_EQ(window->pos(), vp->mapToGlobal(c.at) + QPoint(10, 20));
        EXPECT_LE(window->width(), 200 + 2 * window->margin() + 2);
        EXPECT_TRUE(area()->TimerOf(11)->isActive());
        area()->Timer(11);
        EXPECT_FALSE(window->isVisible());
    }
    KeepGrab(vp->grab().toImage(), QStringLiteral("qb-hover.png"));
    // A mouse that went on shows nothing.
    QTest::mouseMove(vp, caption(t));
    // Only the real pointer moves on by 4 pixels, without a move event. The timer must notice the
    // difference to the last known place and show no hint.
    QCursor::setPos(vp->mapToGlobal(caption(t) + QPoint(4, 0)));
    area()->Timer(10);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(QBInteraction, OtherSourcesReachTheBuildersDragEvents)
{
    add("t");
    QWidget source(&b);
    source.setGeometry(0, 0, 10, 10);
    source.show();
    // Makes a foreign widget a drag source; the builder's own drag control is looked up to hang
    // the two handlers on it.
    TDragControl *from = TDragControl::Attach(&source);
    TDragControl *builder = TDragControl::Of(&b);
    ASSERT_NE(builder, nullptr);
    QList<QPoint> over;
    QPoint dropped;
    // The positions handed over are in the builder's coordinates, not in those of the work area or
    // the source. Accept is set here so that the drop that follows is taken.
    builder->OnDragOver = [&](QWidget *Sender, QWidget *Source, const QPoint &Pos, TDragState, bool &Accept) {
        EXPECT_EQ(Sender, &b);
        EXPECT_EQ(Source, &source);
        over << Pos;
        Accept = true;
    };
    builder->OnDragDrop = [&](QWidget *, QWidget *, const QPoint &Pos) { dropped = Pos; };
    const QPoint at(600, 300);
    QTest::mousePress(&source, Qt::LeftButton, {}, QPoint(5, 5));
    from->BeginDrag();
    // The pressed widget keeps getting the mouse events, so the target point is mapped through
    // global coordinates into the source, far outside its 10 by 10 pixels.
    QTest::mouseMove(&source, source.mapFromGlobal(vp->mapToGlobal(at)));
    QTest::mouseRelease(&source, Qt::LeftButton, {}, source.mapFromGlobal(vp->mapToGlobal(at)));
    ASSERT_FALSE(over.isEmpty());
    EXPECT_EQ(over.first(), b.mapFromGlobal(vp->mapToGlobal(at)));
    EXPECT_EQ(dropped, b.mapFromGlobal(vp->mapToGlobal(at)));
}

TEST_F(QBInteraction, DragFieldNameCursorCarriesTheColumnsName)
{
    // The option is added to the ones already set, and before the drag, because the cursor is made
    // when the drag begins.
    TQBOptions options = b.Options();
    options.include(qboDragFieldName);
    b.SetOptions(options);
    TQBTable *t = add("t");
    add("u");
    click(caption(t));
    const QPoint from = name(t, "name");
    startColumnDrag(from);
    // Copied while the drag is running, as the release puts the saved cursor back in its place.
    const QCursor cursor = area()->DragControl()->DragCursor;
    const QPixmap plate = cursor.pixmap();
    ASSERT_FALSE(plate.isNull());
    // The plate's width is a multiple of 16, and the hot spot is its middle, so the name is
    // carried centred on the mouse.
    EXPECT_EQ(plate.width() % 16, 0);
    EXPECT_EQ(cursor.hotSpot(), QPoint(plate.width() / 2, plate.height() / 2));
    EXPECT_EQ(plate.toImage().pixel(1, 1), qRgb(0, 0, 0));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, from + QPoint(40, 0));
    EXPECT_EQ(area()->DragControl()->DragCursor.shape(), area()->SavedDragCursor.shape());
}

} // namespace
