// Every window of the program as a desktop user sees it: opened the way a user opens it (the main
// window's commands, the explorer's, the windows' own buttons, the shell's openers), on a desktop
// of 1280 x 800 pixels, at desktop fonts of 10 and 12 points, with a database of the test server
// connected. A window fails where a caption (label, button, check box, radio button, group box
// title, a kit control's caption) is wider or taller than the room its control gives it, where a
// tab row cannot show all its tabs whole or a list's column caption is cut, and where the window
// opens larger than the desktop (a child window: larger than the main window's area).
#include "app/ProgramParts.h"
#include "editors/AddForeignKeyF.h"
#include "editors/DuplicateF.h"
#include "editors/FastRep.h"
#include "editors/PrintParamsF.h"
#include "editors/ReorderF.h"
#include "editors/TblViewF.h"
#include "editors/ValuesEditorF.h"
#include "editors/reports/HTMLReportF.h"
#include "editors/server/UserManagerF.h"
#include "export/ZorbexDialogProgress.h"
#include "export/ZorbexXLSColorEditor.h"
#include "import/widgets/fuZorbin2Loading.h"
#include "import/widgets/fuZorbin2ProgressDlg.h"
#include "import/widgets/fuZorbin2ReplacementEdit.h"
#include "kit/SoCalculator.h"
#include "kit/SoCalendar.h"
#include "kit/SohoInputQuery.h"
#include "kit/SohoMessageDlg.h"
#include "model/BaseMeta.h"
#include "platform/classes/PageControl.h"
#include "platform/db/DbLoginDialog.h"
#include "platform/db/DbParams.h"
#include "platform/db/DbQueryDataSet.h"
#include "platform/help/HtmlHelpAPI.h"
#include "platform/help/TW_Help.h"
#include "platform/classes/Application.h"
#include "plugins/seedmill/PluginF.h"
#include "plugins/seedmill/ProgressF.h"
#include "shell/AddExtToolF.h"
#include "shell/AddLangF.h"
#include "shell/AliasQuestF.h"
#include "shell/EnvPrefsF.h"
#include "shell/FormLocalizeF.h"
#include "shell/OptGroups.h"
#include "shell/PluginProcs.h"
#include "shell/ToDoItemF.h"
#include "sql/BlobEditF.h"
#include "sql/FindTextF.h"
#include "sql/InputParamsF.h"
#include "sql/ReplaceTextF.h"
#include "sql/SQLScriptF.h"
#include "sql/SetFilterF.h"
#include "visual/designer/VisualPrintSetupF.h"
#include "visual/querybuilder/QBLinkPropF.h"
#include "platform/bars/ActionList.h"
#include "platform/bars/Bars.h"
#include "platform/classes/FontFit.h"
#include "shell/AppStart.h"
#include "shell/GlobalDm.h"
#include "shell/InspF.h"
#include "shell/Main.h"
#include "shell/MainInfoServices.h"
#include "shell/OptClasses.h"
#include "shell/ShellOpeners.h"
#include "shell/Tips.h"
#include "tests/model/MySQLFixtures.h"
#include "tests/shell/ProgramFixtures.h"
#include "tests/support/TestSupport.h"

#include "TestSourceDir.h"

#include <QApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <map>
#include <set>

namespace {

// checkSize() measures against this constant and not against the real screen, so the fit test
// first asserts that the primary screen has exactly this size.
constexpr QSize kDesktop(1280, 800);

// Layouts and deferred work done.
void settle()
{
    // Delivering a layout request can post new events, and handling those can ask for another
    // layout, so one round is not enough. Three rounds keep the wait bounded even where a window
    // keeps posting.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

// A control by its names from the window down ("pcProps/tsGeneral/chAutoIndent"), and its class.
QString controlName(const QWidget *Control, const QWidget *Window)
{
    // Walks up the parents and prepends, so the outermost name comes first. Widgets without a name
    // and Qt's own inner ones are left out of the path. For the window itself the loop ends at
    // once and the name is "<unnamed>" with its class.
    QStringList names;
    for (const QWidget *w = Control; w && w != Window; w = w->parentWidget())
        if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")))
            names.prepend(w->objectName());
    return (names.isEmpty() ? QStringLiteral("<unnamed>") : names.join(QLatin1Char('/'))) + QStringLiteral(" (")
           + QLatin1String(Control->metaObject()->className()) + QLatin1Char(')');
}

QString shown(QString Text)
{
    // Line breaks become a visible \n first, so a finding stays on one line and the length is
    // counted on what is printed. A text of 61 characters is cut to 57 plus three dots, which
    // makes 60 again.
    Text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return Text.size() > 60 ? Text.left(57) + QStringLiteral("...") : Text;
}

QString captionText(const QWidget *Control)
{
    // The first of these properties that the control has ends the search, even when its text is
    // empty. Tab widgets and tab bars are handled below by their own calls, since Qt gives them
    // none of the three.
    for (const char *property : {"text", "title", "Caption"})
        if (const QVariant v = Control->property(property); v.isValid())
            return v.toString();
    // The tabs are joined into one text, such as "General | Indices", because a row that is too
    // narrow is reported once for the whole widget and not per tab.
    if (const auto *tabs = qobject_cast<const QTabWidget *>(Control)) {
        QStringList texts;
        for (int i = 0; i < tabs->count(); ++i)
            texts << tabs->tabText(i);
        return texts.join(QLatin1String(" | "));
    }
    if (const auto *bar = qobject_cast<const QTabBar *>(Control)) {
        QStringList texts;
        for (int i = 0; i < bar->count(); ++i)
            texts << bar->tabText(i);
        return texts.join(QLatin1String(" | "));
    }
    return {};
}

// What one window shows wrong, each finding naming its control.
class TWindowCheck
{
public:
    // The list is the caller's and is held by reference, so it must outlive the check. Open()
    // gives each window a fresh list and puts the window's name before each finding afterwards.
    TWindowCheck(QWidget *Window, QStringList &Findings) : m_window(Window), m_findings(Findings) {}

    // The order counts: the size is taken as the window opened, before any page is turned, since a
    // page shown later could make the window grow. The controls visible at first are checked next,
    // and then visitPages() brings up the pages behind them.
    void Run()
    {
        settle();
        checkSize();
        checkControls(m_window);
        // Every page of every page control and wizard, as the user turns to it.
        visitPages(m_window);
    }

private:
    void add(const QString &Text)
    {
        // The page that is in front at the start is measured twice, once by the first
        // checkControls() and once by visitPages(). The text holds the control's path and the
        // pixel counts, so an equal result is dropped while a different measurement of the same
        // control is kept.
        if (!m_findings.contains(Text))
            m_findings << Text;
    }

    void checkSize()
    {
        // A child window is the widget inside an MDI frame, so the frame is what gets measured,
        // against the visible part of the MDI area. A window without a parent gives a null cast
        // and goes on to the desktop check.
        if (auto *sub = qobject_cast<QMdiSubWindow *>(m_window->parentWidget())) {
            const QSize area = sub->mdiArea()->viewport()->size();
            if (sub->width() > area.width() || sub->height() > area.height())
                add(QStringLiteral("opens at %1 x %2 in a window area of %3 x %4")
                        .arg(sub->width())
                        .arg(sub->height())
                        .arg(area.width())
                        .arg(area.height()));
            // Without this return a child window would be held against the desktop as well, where
            // the smaller MDI area is the limit that counts.
            return;
        }
        // frameGeometry() takes in the title bar and borders, which size() leaves out. A client
        // area of 1280 x 790 with a 30 pixel title bar comes to a height of 820 and is reported.
        const QSize size = m_window->frameGeometry().size();
        if (size.width() > kDesktop.width() || size.height() > kDesktop.height())
            add(QStringLiteral("opens at %1 x %2, larger than the desktop's %3 x %4")
                    .arg(size.width())
                    .arg(size.height())
                    .arg(kDesktop.width())
                    .arg(kDesktop.height()));
    }

    void checkControls(QWidget *Root)
    {
        // findChildren() goes down through all levels but leaves out Root, which is why Root is
        // put in front.
        QList<QWidget *> controls = Root->findChildren<QWidget *>();
        controls.prepend(Root);
        for (QWidget *w : controls) {
            // Controls that are not visible, such as those on pages at the back, have no settled
            // layout yet and wait for visitPages(). The second test skips other windows that have
            // this one as parent, since Open() inspects those by themselves. It also skips an MDI
            // child's own form widget, which is not a window to Qt, but not the controls in it.
            if (!w->isVisible() || w->isWindow() != (w == m_window))
                continue;
            checkCaption(w);
            if (auto *header = qobject_cast<QHeaderView *>(w))
                checkHeader(header);
        }
    }

    void checkCaption(QWidget *W)
    {
        // CaptionRoom() answers two sizes, what the text needs and what the control leaves for it.
        // Controls without a text end here too, so any widget may be passed in.
        const TCaptionRoom caption = CaptionRoom(W);
        if (!caption.HasText() || caption.Fits())
            return;
        QString what;
        if (caption.Text.width() > caption.Room.width())
            what = QStringLiteral("needs %1 px wide, has %2").arg(caption.Text.width()).arg(caption.Room.width());
        // Width and height are reported together when both are short, as in "needs 90 px wide, has
        // 80; needs 30 px high, has 24".
        if (caption.Text.height() > caption.Room.height())
            what += (what.isEmpty() ? QString() : QStringLiteral("; "))
                    + QStringLiteral("needs %1 px high, has %2").arg(caption.Text.height()).arg(caption.Room.height());
        // All three texts go in through one arg() call. With chained calls a caption that holds
        // "%2" or "%3" itself would have that part replaced by the next text.
        add(QStringLiteral("%1 \"%2\": %3").arg(controlName(W, m_window), shown(captionText(W)), what));
    }

    // A list's column captions: each whole in its column (the last one may run on to the edge).
    void checkHeader(QHeaderView *Header)
    {
        // Row headers carry no column captions, and without a model there is no caption to
        // measure.
        if (Header->orientation() != Qt::Horizontal || !Header->model())
            return;
        // Finds the last visible column as the user sees it. The loop counts visual positions from
        // the right and turns each into a logical index, because columns may have been moved. If
        // all columns are hidden, last stays -1 and matches none.
        int last = -1;
        for (int i = Header->count() - 1; i >= 0 && last < 0; --i)
            if (!Header->isSectionHidden(Header->logicalIndex(i)))
                last = Header->logicalIndex(i);
        // From here on the index is the logical one, which is what the section calls and the
        // model's headerData() expect. Hidden columns and those of zero width show no caption and
        // are passed over.
        for (int logical = 0; logical < Header->count(); ++logical) {
            if (Header->isSectionHidden(logical) || Header->sectionSize(logical) <= 0)
                continue;
            const int need = ColumnCaptionWidth(Header, logical);
            // The room is the column's own width, except that the last column may use the empty
            // space to its right. A last column 80 wide at position 300 in a header 500 wide has
            // 200, so a caption needing 120 fits. The larger value is taken because the column can
            // also run past the header's right edge, where the subtraction gives less than its
            // width.
            int room = Header->sectionSize(logical);
            if (logical == last)
                room = std::max(room, Header->width() - Header->sectionViewportPosition(logical));
            if (need > room)
                add(QStringLiteral("%1 column \"%2\": needs %3 px wide, has %4")
                        .arg(controlName(Header, m_window),
                             shown(Header->model()->headerData(logical, Qt::Horizontal).toString()))
                        .arg(need)
                        .arg(room));
        }
    }

    // The page controls and wizard page stacks below Root that no other one below Root holds.
    static QList<QWidget *> outerSwitchers(QWidget *Root)
    {
        // Answers the outermost switchers and leaves the nested ones to the recursion in
        // visitPages(), which reaches them while the page that holds them is in front. Listed here
        // as well, they would be visited twice or while hidden.
        QList<QWidget *> out;
        for (QWidget *w : Root->findChildren<QWidget *>()) {
            // A QTabWidget keeps its pages in a QStackedWidget of its own. That inner stack is not
            // a switcher in its own right: turning it directly would leave the tab bar on another
            // page.
            const bool stack = qobject_cast<QStackedWidget *>(w) && !qobject_cast<QTabWidget *>(w->parentWidget());
            if (!qobject_cast<QTabWidget *>(w) && !stack)
                continue;
            // Looks for a switcher between this one and Root. Root itself is not tested, so the
            // call for a page still finds the switchers directly on that page.
            bool inner = false;
            for (QWidget *p = w->parentWidget(); p && p != Root && !inner; p = p->parentWidget())
                inner = qobject_cast<QTabWidget *>(p)
                        || (qobject_cast<QStackedWidget *>(p) && !qobject_cast<QTabWidget *>(p->parentWidget()));
            if (!inner)
                out << w;
        }
        return out;
    }

    // Turns each outer switcher through its pages, checks the controls of the page in front and
    // then goes down into that page for nested switchers. The page that was in front is put back
    // at the end.
    void visitPages(QWidget *Root)
    {
        for (QWidget *switcher : outerSwitchers(Root)) {
            if (!switcher->isVisible())
                continue;
            // Exactly one of the two pointers is set, as outerSwitchers() answers nothing but tab
            // widgets and stacks. The conditional expressions below rely on it.
            auto *tabs = qobject_cast<QTabWidget *>(switcher);
            auto *stack = qobject_cast<QStackedWidget *>(switcher);
            const int count = tabs ? tabs->count() : stack->count();
            const int current = tabs ? tabs->currentIndex() : stack->currentIndex();
            // The form's own handlers of a page change stay out of it: only the page is shown.
            const QSignalBlocker blocker(switcher);
            for (int i = 0; i < count; ++i) {
                // A hidden tab is a page the user cannot turn to, so its captions do not count.
                // Stacks have no such state, and all their pages are visited.
                if (tabs && !tabs->isTabVisible(i))
                    continue;
                tabs ? tabs->setCurrentIndex(i) : stack->setCurrentIndex(i);
                // A page that comes to the front for the first time gets its layout now. Measured
                // before that, its controls would still have their unlaid sizes.
                settle();
                QWidget *page = tabs ? tabs->widget(i) : stack->widget(i);
                checkControls(page);
                visitPages(page);
            }
            // Done while the switcher's signals are still blocked, so the form gets no page change
            // from the whole visit and its own idea of the current page stays right.
            tabs ? tabs->setCurrentIndex(current) : stack->setCurrentIndex(current);
        }
    }

    QWidget *m_window;
    QStringList &m_findings;
};

// A message box rather than a form: the kit's message dialog and the like name their text
// "Message".
QString messageText(const QWidget *Window)
{
    // The label is searched for at any depth. A window without it, or with an empty one, gives an
    // empty text and is then counted as a form.
    const auto *label = Window->findChild<QLabel *>(QStringLiteral("Message"));
    return label ? label->text() : QString();
}

// Names a window by title and class, or by object name where it has no title. The help contexts
// are listed under this text, so two windows with the same title and class count as one user
// there.
QString windowName(const QWidget *Window)
{
    const QString title = Window->windowTitle();
    return (title.isEmpty() ? Window->objectName() : title) + QStringLiteral(" [")
           + QLatin1String(Window->metaObject()->className()) + QLatin1Char(']');
}

// One way to open a window. An empty Open stands for the main window, which is up already. Open
// may throw: the text of the exception becomes the reason given for a window that did not open.
struct TFormCase {
    const char *Name;
    std::function<void()> Open;
    // The case's window is a message box itself.
    bool Message = false;
};

// What opening one case showed.
struct TOpened {
    // A case counts as opened when this list is not empty. Message boxes go to Messages instead,
    // unless the case is about the box itself, so an error box in place of the expected form makes
    // the case fail.
    QStringList Windows;  // the forms checked
    QStringList Messages; // message boxes that came up
    QStringList Findings;
    QString Error;
};

// Starts the whole program once per test, with the parameter as the desktop font's size in points.
// The cases of a test then run one after another in that same program.
class FormFitTest : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tidewell::test::HaveServer());
        shellfixtures::PrepareProgramStart(m_languages.path());
        BindHtmlHelp();
        InstallProgramParts();
        // Set before the program starts, so that its forms are built at this size. The font that
        // was in use is kept and given back in TearDown().
        m_savedFont = shellfixtures::UseDesktopFont(GetParam());
        ASSERT_TRUE(AppSettings().Save());

        // The cases refer to these tables, columns and rows by name, so renaming one here breaks
        // them. The table customers has to come first, in its creation and in its rows, because
        // orders has a foreign key to it.
        m_db.exec(QStringLiteral("CREATE TABLE customers (id INT PRIMARY KEY, name VARCHAR(40) NOT NULL, "
                                 "city VARCHAR(30), notes TEXT, KEY ix_city (city))"));
        m_db.exec(QStringLiteral("CREATE TABLE orders (id INT PRIMARY KEY, customer_id INT NOT NULL, "
                                 "placed DATE, total DECIMAL(10,2), CONSTRAINT fk_customer FOREIGN KEY "
                                 "(customer_id) REFERENCES customers (id))"));
        m_db.exec(QStringLiteral("INSERT INTO customers VALUES (1,'Ann','Oslo','first'),(2,'Bo','Rome',NULL)"));
        m_db.exec(QStringLiteral("INSERT INTO orders VALUES (1,1,'2024-01-02',10.50),(2,2,'2024-02-03',7.25)"));
        // Of the two orders one passes the filter: 10.50 is above 8, 7.25 is not. The view
        // therefore holds one row.
        m_db.exec(QStringLiteral("CREATE VIEW big_orders AS SELECT * FROM orders WHERE total > 8"));

        // (The start timer finishes the start-up: the explorer shown, the window kept inside the
        // desktop with its frame.)
        m_database = shellfixtures::StartProgramConnectedTo(m_db.name());
        ASSERT_TRUE(m_database);
        dmGlobal->SetCurrentDatabase(m_database);
        settle();
    }

    void TearDown() override
    {
        // With an empty set all open windows but the main one are closed. This comes before the
        // data set is freed, because the filter and BLOB windows were given a pointer to it. The
        // data set in turn goes before the program ends, as it works on the transaction of the
        // program's database.
        closeNewWindows({});
        m_customers.reset();
        AppSettings().SetDisableTransactConfirm(true);
        shellfixtures::EndProgram();
        ReleaseHtmlHelp();
        QApplication::setFont(m_savedFont);
    }

    // The main window's command, as a menu item runs it.
    static void Execute(TAction *Action)
    {
        // A failed assertion leaves this function and not the case, which goes on and then most
        // likely reports that no window came up.
        ASSERT_TRUE(Action);
        // Brings the enabled state up to date first. The test below would otherwise judge the
        // command by the state of an earlier moment, before the current database or window was
        // set.
        Action->Update();
        // A command that shows or hides a window shows it.
        if (Action->isCheckable())
            Action->setChecked(true);
        // Thrown and not asserted, so that Open() can catch it and name the disabled command as
        // the reason for the missing window.
        if (!Action->isEnabled())
            throw std::runtime_error("the command \"" + Action->text().toStdString() + "\" is disabled");
        Action->Execute();
    }
    static void Click(TBarItem *Item)
    {
        // For commands reached through a menu or toolbar item and not through an action. The rule
        // for disabled ones is the same as in Execute().
        ASSERT_TRUE(Item);
        if (!Item->isEnabled())
            throw std::runtime_error("the command \"" + Item->Caption().toStdString() + "\" is disabled");
        Item->trigger();
    }

    static std::set<QWidget *> openWindows()
    {
        // Windows in the MDI area are not top-level widgets and have to be added by hand. The form
        // inside the frame goes into the set, not the frame, and it is listed even when hidden.
        std::set<QWidget *> out;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible())
                out.insert(w);
        if (fmMain && fmMain->MdiArea())
            for (QMdiSubWindow *sub : fmMain->MdiArea()->subWindowList())
                if (sub->widget())
                    out.insert(sub->widget());
        return out;
    }

    // Closes the windows that were not open before; questions on the way are answered No/Cancel.
    void closeNewWindows(const std::set<QWidget *> &Before)
    {
        // One pass may not be enough: a window can refuse to close at first, or closing it can
        // bring up another. Five rounds put an end to it where a window never goes.
        for (int round = 0; round < 5; ++round) {
            // Guarded pointers, since closing one window can delete others in the list. Those turn
            // null and are skipped below.
            std::vector<QPointer<QWidget>> left;
            for (QWidget *w : openWindows())
                if (!Before.count(w) && w != fmMain)
                    left.emplace_back(w);
            if (left.empty())
                return;
            QTimer answer;
            // A question asked from within close() runs its own event loop and holds up the loop
            // below, but this timer still fires in it. Hiding a QDialog ends its exec() with the
            // result Rejected, which is how the question gets No or Cancel.
            QObject::connect(&answer, &QTimer::timeout, [] {
                if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                    dialog->hide();
            });
            answer.start(20);
            for (const QPointer<QWidget> &w : left) {
                if (!w)
                    continue;
                // A child window is closed through its frame. Closing the form alone could leave
                // the frame in the MDI area, and the next round would find it again.
                auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget());
                if (sub)
                    sub->close();
                else
                    w->close();
            }
            QTest::qWait(5);
            // Objects given to deleteLater() are deleted now. Child windows stay in the list of
            // openWindows() until they are really gone, hidden or not, so a closed one would
            // otherwise be closed again in the next round.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // Runs a case: every window that comes up while it runs (a modal one is checked, then closed)
    // or that it leaves open is checked.
    TOpened Open(const TFormCase &Case)
    {
        // Modal windows block the call that opens them, so a timer inspects them from inside their
        // own event loop. What is still open when the call returns is inspected afterwards. The
        // set of windows open before the case keeps older ones out of both passes.
        TOpened result;
        const std::set<QWidget *> before = openWindows();
        std::set<QWidget *> seen;
        bool busy = false;
        const auto inspect = [&](QWidget *Window) {
            // The timer fires many times while a window is up, and the final pass meets modeless
            // windows once more. Each is measured and counted the first time.
            if (seen.count(Window))
                return;
            seen.insert(Window);
            collectHelpContexts(Window);
            const QString message = messageText(Window);
            if (!message.isEmpty())
                result.Messages << shown(message);
            // A message box is measured like any window and its findings count, but it is not
            // taken for the form that the case should open. Cases with Message set are the
            // exception.
            if (message.isEmpty() || Case.Message)
                result.Windows << windowName(Window);
            QStringList findings;
            TWindowCheck(Window, findings).Run();
            for (const QString &f : findings)
                result.Findings << windowName(Window) + QStringLiteral(": ") + f;
        };
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // The check processes events, so this timer can fire again in the middle of an
            // inspection. Without the flag a second check would start inside the first and turn
            // pages under it.
            if (busy)
                return;
            busy = true;
            for (QWidget *w : QApplication::topLevelWidgets()) {
                // An exposed window has been shown by the window system. Before that its frame and
                // layout may not have their final sizes, so it is left for a later tick.
                if (before.count(w) || !w->isVisible() || !w->windowHandle() || !w->windowHandle()->isExposed())
                    continue;
                inspect(w);
                // A modal run ends here, so that the case goes on.
                if (w == QApplication::activeModalWidget())
                    if (auto *dialog = qobject_cast<QDialog *>(w))
                        dialog->hide();
            }
            busy = false;
        });
        poll.start(20);
        // The main window was open before the case, so neither the timer nor the final pass would
        // pick it up.
        if (!Case.Open)
            inspect(fmMain);
        try {
            // Updates the commands ahead of the case, since the case before it may have changed
            // what is enabled. It stands inside the try, so an exception from it is reported as
            // the case's error as well.
            UpdateActionListsNow();
            if (Case.Open)
                Case.Open();
        } catch (const std::exception &e) {
            // The error ends the opening but not the check: windows that came up before it are
            // still inspected below and then closed.
            result.Error = QString::fromStdString(e.what());
        }
        settle();
        // This pass is what finds the MDI child windows, since the timer looks at top-level
        // widgets alone.
        for (QWidget *w : openWindows())
            if (!before.count(w) && w != fmMain)
                inspect(w);
        // Stopped before the windows are closed, so that questions asked on closing are not
        // recorded as messages of the case.
        poll.stop();
        closeNewWindows(before);
        return result;
    }

    std::vector<TFormCase> Cases()
    {
        // The functions in the list keep these pointers, so the list is good for as long as the
        // program runs and not beyond EndProgram(). Capturing openers by reference refers to the
        // shell's object itself, which stays valid after this function returns.
        TfmDBExplorer *x = TfmDBExplorer::Instance();
        TMyDatabase *db = m_database;
        auto &openers = ShellOpeners();
        // All cases run in this order in one program on one database, so a new case must leave the
        // tables that later ones open as they are.
        return {
            // The main window itself, with its explorer.
            {"Main window", nullptr},
            {"Register Database", [x] { Execute(x->aRegisterDB); }},
            {"Database Registration Info", [x] { Execute(x->aRegistrationInfo); }},
            {"Register Host", [x] { Execute(x->aRegisterHost); }},
            {"Create Database", [] { Click(fmMain->bbCreateDB); }},
            {"To-Do List", [] { Execute(fmMain->aToDo); }},
            {"SQL Editor", [] { Execute(fmMain->aSQLEditor); }},
            {"Query Builder", [] { Execute(fmMain->aQueryBuilder); }},
            {"SQL Script", [] { Execute(fmMain->aSQLScript); }},
            {"SQL Script with messages",
             [] {
                 // The table does not exist in the test database, so running the script fails and
                 // the window shows its messages, which the plain case before it does not.
                 TfmSQLScript *script = ShowSQLScriptText(QStringLiteral("SELECT * FROM no_such_table;"), false);
                 Execute(script->aExecute);
             }},
            {"SQL Monitor", [] { Execute(fmMain->aSQLMonitor); }},
            {"External Tools", [] { Execute(fmMain->aExtTools); }},
            {"Environment Options", [] { Execute(fmMain->aEnvOpt); }},
            {"Visual Options", [] { Execute(fmMain->aVisualOptions); }},
            {"Editor Options", [] { Execute(fmMain->aEditorOpt); }},
            {"Keyboard Templates", [] { Execute(fmMain->aKeyTempl); }},
            {"Save Settings", [] { Execute(fmMain->aSaveSettings); }},
            {"Plugins", [] { Execute(fmMain->aPlugOptions); }},
            {"Print Metadata", [] { Execute(fmMain->aPrintMetadata); }},
            {"Extract Metadata", [] { Execute(fmMain->aExtractMetaData); }},
            {"User Manager", [] { Execute(fmMain->aUserManager); }},
            {"Grant Manager", [] { Execute(fmMain->aGrantManager); }},
            {"HTML Report", [] { Execute(fmMain->aHTMLReport); }},
            {"Visual Database Designer", [] { Execute(fmMain->aVisualDD); }},
            {"Report Designer", [] { Execute(fmMain->aReportDesigner); }},
            {"Transfer Database", [] { Execute(fmMain->aTransferDB); }},
            {"New Object", [] { Execute(fmMain->aNewObject); }},
            {"Backup Tables", [] { Execute(fmMain->aBackup); }},
            {"Restore Tables", [] { Execute(fmMain->aRestore); }},
            {"Analyze Tables", [] { Execute(fmMain->aAnalyze); }},
            {"Check Tables", [] { Execute(fmMain->aCheck); }},
            {"Repair Tables", [] { Execute(fmMain->aRepair); }},
            {"Optimize Tables", [] { Execute(fmMain->aOptimize); }},
            {"Server Properties", [] { Execute(fmMain->aServerProperties); }},
            {"New table", [] { Click(fmMain->bbTable); }},
            {"New function", [] { Click(fmMain->bbUDF); }},
            {"Tip of the Day",
             [] {
                 // The tips that the program finds beside itself.
                 fmMain->Info->Tips->LoadFromFile(QStringLiteral(TIDEWELL_SOURCE_DIR "/resources/tidewell.tps"));
                 Click(fmMain->bbTipsDay);
             }},
            {"Tidewell Direct", [] { Click(fmMain->bbTidewellDirect); }},
            {"About", [] { Click(fmMain->bbAbout); }},
            {"Help", [] { Click(fmMain->bbContents); }},
            {"Table editor", [&openers, db] { openers.OpenTableEditor(QStringLiteral("orders"), db); }},
            // Each of these pages is built when it is first shown.
            {"Table editor, Indices", [&openers, db] { showTablePage(openers, db, TfmTableView::pgIndices); }},
            {"Table editor, Foreign Keys", [&openers, db] { showTablePage(openers, db, TfmTableView::pgForeign); }},
            {"Export Data", [&openers, db] { openers.ExecuteTableDataAction(QStringLiteral("orders"), db, 0); }},
            {"Export As INSERT", [&openers, db] { openers.ExecuteTableDataAction(QStringLiteral("orders"), db, 1); }},
            {"Import Data", [&openers, db] { openers.ExecuteTableDataAction(QStringLiteral("orders"), db, 2); }},
            {"Load Data", [&openers, db] { openers.ShowLoadDataWizard(db, QStringLiteral("orders")); }},
            {"Add field", [&openers, db] { openers.AddTableField(QStringLiteral("orders"), db, -1); }},
            {"Edit field", [&openers, db] { openers.EditTableField(QStringLiteral("orders"), QStringLiteral("total"), db); }},
            {"Add index", [&openers, db] { openers.AddTableIndex(QStringLiteral("orders"), QString(), db); }},
            {"Table properties", [&openers, db] { openers.EditTableProperties(QStringLiteral("orders"), db); }},
            {"Add foreign key", [db] { AddForeignKey(QStringLiteral("orders"), db); }},
            {"Reorder columns", [db] { ShowReorderColumnsDialog(QStringLiteral("orders"), db); }},
            {"Duplicate object",
             [db] {
                 // The captured pointer is const inside the lambda. A local copy can be handed
                 // over where the callee wants one it may change.
                 TMyDatabase *target = db;
                 DuplicateObject(1, QStringLiteral("orders"), QStringLiteral("orders_copy"), target);
             }},
            {"Values editor",
             [] {
                 QString result;
                 ShowValuesEditor(QStringLiteral("'small','large'"), QString(), QStringLiteral("Value"),
                                  QStringLiteral("Values"), QStringLiteral("Enum values"), 0, true, -1, result);
             }},
            {"Printing options", [db] { ShowPrintParams(QStringLiteral("orders"), db); }},
            {"Report layout", [db] { DesignObjectReport(QStringLiteral("orders"), 2, 0xFF, db); }},
            {"Report preview", [db] { PreviewObjectReport(QStringLiteral("orders"), 2, 0xFF, db); }},
            {"New user", [] { Execute(fmMain->aUserManager); Execute(activeChild<TfmUserManager>()->aAdd); }},
            {"HTML report progress", [] { (new TfmHTMLReportProgress(fmMain, nullptr))->show(); }},
            {"Find", [] { ShowFindDialog(QStringLiteral("customer")); }},
            {"Replace", [] { ShowReplaceDialog(QStringLiteral("customer")); }},
            {"Set filter",
             [this] {
                 QString filter;
                 // The same rows serve the BLOB editor case. Whichever of the two runs first opens
                 // the data set.
                 ExecuteSetFilter(customers(), filter, fmMain);
             }},
            {"BLOB editor",
             [this, db] { ShowBlobEditor(db, QStringLiteral("notes"), customers(), fmMain, true, QStringLiteral("notes")); }},
            {"Query parameters",
             [] {
                 DbParams params;
                 params.Add(QStringLiteral("customer_id"));
                 params.Add(QStringLiteral("placed_after"));
                 ShowInputParams(params);
             }},
            {"Add language",
             [] {
                 TAppLanguage item(nullptr);
                 AddLanguageDialog(&item, tidewell::test::ScratchDir());
             }},
            {"Add external tool", [] { AddExternalTool(); }},
            {"To-do item",
             [] {
                 TToDoItem item(nullptr);
                 EditToDoItem(&item);
             }},
            {"Localization editor", [] { CreateForm<TfmFormLocalize>(fmMain)->show(); }},
            {"Alias question",
             [] {
                 QString alias = QStringLiteral("Sample shop");
                 ShowAliasActionDialog(alias, true);
             }},
            {"First-run preferences", [] { ShowEnvironmentPreferences(); }},
            {"Select language", [] { CreateForm<TfmSelectLanguage>(fmMain)->show(); }},
            {"Login",
             [] {
                 QString user = QStringLiteral("tidewell"), password;
                 DbLoginDialog(QStringLiteral("sample_shop"), user, password);
             }},
            {"Link properties", [] { CreateForm<TfmLinkProp>(fmMain)->show(); }},
            {"Diagram print setup",
             [] {
                 TvQDPrintOptions options;
                 ShowPrintSetupDialog(options);
             }},
            {"Excel colour", [] { ChooseXLSColor(clrBlue); }},
            {"Export progress", [] { (new TZorbexDialogProgressF(fmMain, nullptr))->show(); }},
            {"Import replacement",
             [] {
                 QString find = QStringLiteral("n/a"), replace;
                 bool ignoreCase = true;
                 EditReplacement(find, replace, ignoreCase);
             }},
            {"Import progress", [] { (new TfmZorbin2ProgressDlg(fmMain, nullptr))->show(); }},
            {"Import loading", [] { ShowLoading(fmMain, QStringLiteral("/tmp/orders.csv")); }},
            {"Test data generator",
             [] {
                 TPluginProcs procs{};
                 FillPluginProcs(procs);
                 // release() takes the form out of its owning pointer. Otherwise it would be
                 // deleted at the end of this statement, before the final pass of Open() could
                 // check it. closeNewWindows() closes it later.
                 NewPluginForm(fmMain, procs).release()->show();
             }},
            {"Test data progress", [] { ShowGenerationProgress(fmMain, 3000); }},
            {"Message box",
             [] {
                 // The call blocks until the timer in Open() has checked the box and hidden it.
                 // The flag after this function makes the box count as the window of the case.
                 SohoMessageDlg(QStringLiteral("Do you want to save the changes to the script?"), mtConfirmation,
                                TMsgDlgButtons({mbYes, mbNo, mbCancel}), 0);
             },
             true},
            {"Input query",
             [] {
                 QString value = QStringLiteral("orders");
                 ShowInputQuery(QStringLiteral("New folder"), QStringLiteral("Name of the new folder:"), value);
             },
             true},
            {"Calendar",
             [] {
                 TsohoCalendar calendar;
                 calendar.ExecuteDate();
             }},
            {"Calculator",
             [] {
                 TsohoCalculator calculator;
                 calculator.Execute();
             }},
        };
    }

    // The help contexts of a window and of everything in it, shown or not (F1 and the Help
    // buttons open the topic of the focused control or of the first parent that has one).
    void collectHelpContexts(QWidget *Window)
    {
        // Takes in actions and other objects that are not widgets, as well as controls on pages
        // not yet shown. The window comes first, since findChildren() leaves it out.
        QList<QObject *> objects = Window->findChildren<QObject *>();
        objects.prepend(Window);
        for (const QObject *o : std::as_const(objects))
            if (const int context = HelpContextOf(o)) {
                // A context of 0 means none and does not get here. Several windows may share a
                // context, so each is noted once under it, and a missing help page can be reported
                // with all the windows that need it.
                QStringList &users = m_helpContexts[context];
                if (!users.contains(windowName(Window)))
                    users << windowName(Window);
            }
    }

    static void showTablePage(TShellOpeners &Openers, TMyDatabase *Db, int Page)
    {
        // Turns the page with the form's signals at work, unlike visitPages(), which blocks them.
        // The form's page change handlers therefore run, as they do when a user clicks the tab.
        Openers.OpenTableEditor(QStringLiteral("orders"), Db);
        activeChild<TfmTableView>()->Pages->setCurrentIndex(Page);
    }

    // The active child window of a kind.
    template <class T>
    static T *activeChild()
    {
        // Needs a main window with an MDI area. When no child is active, or the active one is of
        // another class, it throws, and Open() reports that as the error of the case.
        QMdiSubWindow *sub = fmMain->MdiArea()->activeSubWindow();
        T *window = sub ? dynamic_cast<T *>(sub->widget()) : nullptr;
        if (!window)
            throw std::runtime_error("no active window of the kind");
        return window;
    }

    // The customers' rows, read once, as a data view holds them.
    DbQueryDataSet *customers()
    {
        // Opened at the first call and kept for the later ones, so the callers share one data set
        // and its current row. The fixture owns it, and callers must not free it.
        if (!m_customers) {
            m_customers = std::make_unique<DbQueryDataSet>(&m_database->Transaction());
            m_customers->SetSQL(QStringLiteral("SELECT * FROM customers"));
            m_customers->Open();
        }
        return m_customers.get();
    }

    QTemporaryDir m_languages;
    // Each help context met, with the windows that use it.
    std::map<int, QStringList> m_helpContexts;
    std::unique_ptr<DbQueryDataSet> m_customers;
    tidewell::test::TestDatabase m_db;
    TMyDatabase *m_database = nullptr;
    QFont m_savedFont;
};

TEST_P(FormFitTest, EveryWindowShowsItsTextsWholeOnTheDesktop)
{
    // The desktop the windows are measured on.
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size(), kDesktop);
    // Counts windows and not cases, since one case can bring up several: "New user" opens the User
    // Manager and then its dialog.
    int opened = 0;
    QStringList notOpened;
    for (const TFormCase &c : Cases()) {
        // Adds the name of the case to failures raised inside helpers such as Execute(), whose own
        // message does not tell which case was running.
        SCOPED_TRACE(c.Name);
        const TOpened o = Open(c);
        // A case without a form is noted with the best reason at hand: the exception's text first,
        // then the message boxes that came up, and otherwise that nothing appeared. It does not
        // stop the run, so one run lists all such cases.
        opened += int(o.Windows.size());
        if (o.Windows.isEmpty())
            notOpened << QStringLiteral("%1: %2").arg(QLatin1String(c.Name),
                                                      !o.Error.isEmpty()      ? o.Error
                                                      : !o.Messages.isEmpty() ? o.Messages.join(QLatin1String(" / "))
                                                                              : QStringLiteral("no window came up"));
        if (!o.Findings.isEmpty())
            ADD_FAILURE() << c.Name << " at " << GetParam() << " pt:\n  "
                          << o.Findings.join(QLatin1String("\n  ")).toStdString();
        std::cout << "[form] " << c.Name << ": " << o.Windows.join(QLatin1String(", ")).toStdString() << " - "
                  << o.Findings.size() << " finding(s)" << std::endl;
    }
    std::cout << "[forms] " << opened << " windows opened at " << GetParam() << " pt; not opened: "
              << (notOpened.isEmpty() ? std::string("none") : ("\n  " + notOpened.join(QLatin1String("\n  ")).toStdString()))
              << std::endl;
    EXPECT_TRUE(notOpened.isEmpty()) << notOpened.join(QLatin1Char('\n')).toStdString();
}

// The windows' help, as F1 and the Help buttons open it from the help folder that ships: each
// context opens a page of its own.
class HelpContextsTest : public FormFitTest
{
};

TEST_P(HelpContextsTest, EveryWindowsHelpContextOpensItsOwnPage)
{
    // Opened just to fill m_helpContexts, which inspect() does along the way. The fit findings are
    // dropped here, as they belong to the other test.
    for (const TFormCase &c : Cases())
        Open(c);
    // An empty map would let the loop below pass without testing a thing. At least 41 contexts
    // must have been met.
    ASSERT_GT(m_helpContexts.size(), 40u) << "the windows' help contexts were not found";
    const QString folder = QStringLiteral(TIDEWELL_SOURCE_DIR "/resources/help");
    const QString saved = ApplicationHelpFile();
    // Points the viewer at the help folder in the source tree for the length of the loop. The
    // earlier setting is put back after it.
    SetApplicationHelpFile(folder);
    QStringList ownPages, missing;
    for (const auto &[context, users] : m_helpContexts) {
        const QString page = HelpTopicPage(context);
        const QString topic = QStringLiteral("topic %1 of %2").arg(context).arg(users.join(QLatin1String(", ")));
        SCOPED_TRACE(topic.toStdString());
        ShowHelpTopic(context);
        THelpViewer *viewer = HelpViewer();
        ASSERT_TRUE(viewer && viewer->isVisible());
        // Holds for every context, also for one whose page is absent from the folder. That case is
        // told apart by the file check below and not by the viewer.
        EXPECT_FALSE(viewer->NotFound()) << viewer->Browser()->toPlainText().toStdString();
        if (QFileInfo::exists(folder + QLatin1Char('/') + page)) {
            // Compares the file name alone, since the viewer's source is a URL and the page is a
            // bare name. The empty notice goes with it: the topic's own page must come up without
            // a remark from the viewer.
            EXPECT_EQ(QFileInfo(viewer->Browser()->source().toLocalFile()).fileName(), page);
            EXPECT_TRUE(viewer->Notice().isEmpty()) << viewer->Notice().toStdString();
            ownPages << QString::number(context);
        } else {
            // Collected and not failed on the spot, so that the last check can name all contexts
            // without a page together.
            missing << topic;
        }
        viewer->close();
    }
    SetApplicationHelpFile(saved);
    std::cout << "[help] " << m_helpContexts.size() << " contexts with their own page: "
              << ownPages.join(QLatin1Char(' ')).toStdString() << std::endl;
    EXPECT_TRUE(missing.isEmpty()) << "no help page for:\n  " << missing.join(QLatin1String("\n  ")).toStdString();
}

// The fixture has a class of its own so that this test can have its own list of sizes. It collects
// contexts and reads pages, neither of which is a measurement, and runs at 10 points alone.
INSTANTIATE_TEST_SUITE_P(DesktopFont, HelpContextsTest, ::testing::Values(10),
                         [](const ::testing::TestParamInfo<int> &Info) { return std::to_string(Info.param) + "pt"; });

// The size becomes the end of the test's name, as in
// DesktopFonts/FormFitTest.EveryWindowShowsItsTextsWholeOnTheDesktop/12pt, which can be used as a
// filter to run one size.
INSTANTIATE_TEST_SUITE_P(DesktopFonts, FormFitTest, ::testing::Values(10, 12),
                         [](const ::testing::TestParamInfo<int> &Info) { return std::to_string(Info.param) + "pt"; });

} // namespace
