#pragma once

// The whole program on a database with a table of orders, for the tests of a window's row that is
// edited and not posted when something would close the window: every modal window that comes up
// is noted and answered, the question about the row with the answer the case chose.
#include "app/ProgramParts.h"
#include "editors/TblViewF.h"
#include "kit/SohoBtns.h"
#include "kit/SohoMessageDlg.h"
#include "model/MySQLDatabase.h"
#include "platform/classes/PageControl.h"
#include "platform/db/DbQueryDataSet.h"
#include "platform/db/DbTableModel.h"
#include "shell/AppStart.h"
#include "shell/DBDependF.h"
#include "shell/GlobalDm.h"
#include "shell/InspF.h"
#include "shell/Main.h"
#include "shell/OptClasses.h"
#include "shell/WindowsManager.h"
#include "sql/DataFm.h"
#include "sql/EditFm.h"
#include "sql/SQLEditorF.h"
#include "tests/model/MySQLFixtures.h"
#include "tests/shell/ProgramFixtures.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace unpostedfixtures {

inline void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

// Closed windows are freed once deferred deletions run.
inline void settleClosed()
{
    settle();
    QTest::qWait(20);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settle();
}

// The question a window asks about a row edited and not posted.
inline bool isPostQuestion(const QString &Text)
{
    return Text.contains(QLatin1String("not posted"));
}

// The button of a message box that says yes (Yes or OK); its cancel button when it has none.
inline int affirmative(QDialog *Box)
{
    int other = mrCancel;
    for (TsohoBitBtn *button : Box->findChildren<TsohoBitBtn *>()) {
        if (button->ModalResult() == mrYes || button->ModalResult() == mrOk)
            return button->ModalResult();
        other = button->ModalResult();
    }
    return other;
}

// One case of a table of ways a window may go, with the answer the question gets.
template <class Way>
struct AnsweredCase {
    const char *name;
    Way way;
    int answer;
};

template <class Way>
void PrintTo(const AnsweredCase<Way> &Case, std::ostream *Out)
{
    *Out << Case.name;
}

// The test names of a table of cases: the cases' own.
template <class Way>
std::string CaseName(const ::testing::TestParamInfo<AnsweredCase<Way>> &Info)
{
    return Info.param.name;
}

class UnpostedEditFixture : public ::testing::Test
{
protected:
    // The program on a database of the test server, or of Server.
    explicit UnpostedEditFixture(const tidewell::test::ServerSettings &Server = tidewell::test::Server())
        : m_server(Server), m_db(Server)
    {
    }

    void SetUp() override
    {
        ASSERT_TRUE(tidewell::test::HaveServer());
        m_db.exec(QStringLiteral("CREATE TABLE orders (id INT PRIMARY KEY, customer_id INT, note VARCHAR(20)) ENGINE=InnoDB"));
        m_db.exec(QStringLiteral("INSERT INTO orders VALUES (1, 10, 'first'), (2, 20, 'second')"));
        shellfixtures::PrepareProgramStart(m_languages.path());
        InstallProgramParts();
        m_database = shellfixtures::StartProgramConnectedTo(m_db.name(), m_server);
        ASSERT_TRUE(m_database);
        m_explorer = TfmDBExplorer::Instance();
        settle();
        // Every modal window that comes up is noted and answered: the question about the row with
        // m_answer, any other message box with its Yes or OK, the rename's input box with
        // m_newName; OnDialog may take any window first (true: it answered). OnMessage sees each message box's
        // text before it is answered.
        QObject::connect(&m_modal, &QTimer::timeout, [this] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            if (OnDialog && OnDialog(dialog)) {
                return;
            } else if (answerMessage(dialog)) {
                return;
            } else if (dialog->objectName() == QLatin1String("InputQuery")) {
                dialog->findChild<QLineEdit *>(QStringLiteral("Edit"))->setText(m_newName);
                dialog->done(mrOk);
            } else {
                m_asked << dialog->windowTitle();
                dialog->reject();
            }
        });
        m_modal.start(10);
    }

    void TearDown() override
    {
        // Whatever a case left in edit goes without a question.
        m_answer = mrNo;
        OnDialog = nullptr;
        OnMessage = nullptr;
        shellfixtures::CloseProgramWindows();
        m_modal.stop();
        shellfixtures::EndProgram();
    }

    // A message box that is the modal window noted and answered as every other (true: it was one).
    // The timer that answers modal windows waits while OnDialog runs: a handler that works inside
    // a window of its own (a wizard's run) answers the boxes raised meanwhile through this.
    bool answerMessage(QDialog *Dialog = nullptr)
    {
        if (!Dialog)
            Dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!qobject_cast<TMessageForm *>(Dialog) || !Dialog->isVisible())
            return false;
        const auto *label = Dialog->findChild<QLabel *>(QStringLiteral("Message"));
        const QString text = label ? label->text() : QString();
        m_asked << text;
        if (OnMessage)
            OnMessage(text);
        Dialog->done(isPostQuestion(text) ? m_answer : affirmative(Dialog));
        return true;
    }

    TExplorerNode *tableNode(const QString &Name, TMyDatabase *Database = nullptr) const
    {
        TExplorerNode *group = m_explorer->FindGroupNode(Database ? Database : m_database, otTable);
        if (group)
            group->setExpanded(true);
        for (int i = 0; group && i < group->childCount(); ++i)
            if (group->Child(i)->Caption() == Name)
                return group->Child(i);
        return nullptr;
    }

    // The window's grid: the first row's customer_id typed over in the cell's editor, opened by F2
    // or by the first key typed, not posted; whether the edit is there.
    static bool typeUnposted(TDataFrame *Frame, QWidget *Window, const QString &Typed, bool ByF2 = true)
    {
        if (!Frame || !Frame->IsDataActive()) {
            ADD_FAILURE() << "no data";
            return false;
        }
        QApplication::setActiveWindow(Window);
        Frame->dgData->setFocus();
        Frame->dgData->setCurrentIndex(Frame->DS->index(0, 1));
        if (ByF2)
            QTest::keyClick(Frame->dgData, Qt::Key_F2);
        else
            QTest::keyClicks(Frame->dgData, Typed.left(1));
        settle();
        auto *editor = qobject_cast<QLineEdit *>(Frame->dgData->indexWidget(Frame->DS->index(0, 1)));
        if (!editor) {
            ADD_FAILURE() << "no cell editor";
            return false;
        }
        if (ByF2)
            QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, ByF2 ? Typed : Typed.mid(1));
        EXPECT_EQ(editor->text(), Typed);
        settle();
        EXPECT_TRUE(Frame->HasUnpostedEdit());
        return Frame->HasUnpostedEdit();
    }

    // The window of orders, opened from the explorer.
    TfmTableView *openOrders(TMyDatabase *Database = nullptr)
    {
        Database = Database ? Database : m_database;
        TExplorerNode *node = tableNode(QStringLiteral("orders"), Database);
        if (!node) {
            ADD_FAILURE() << "no node of orders";
            return nullptr;
        }
        m_explorer->tlObjects->setCurrentItem(node);
        m_explorer->OpenObjectEditor(node);
        auto *w = dynamic_cast<TfmTableView *>(FindObjectWindow(QStringLiteral("orders"), otTable, Database));
        if (!w || !QTest::qWaitForWindowExposed(w->Frame())) {
            ADD_FAILURE() << "the table's window did not come";
            return nullptr;
        }
        return w;
    }

    // The table's window from the explorer, its Data page, and the first row's customer_id typed
    // over in the cell's editor (F2), not posted: the window.
    TfmTableView *editUnposted(const QString &Typed, TMyDatabase *Database = nullptr)
    {
        TfmTableView *w = openOrders(Database);
        if (!w)
            return nullptr;
        w->Pages->setCurrentIndex(TfmTableView::pgData);
        settle();
        return typeUnposted(w->DataFrame, w->Frame()->window(), Typed) ? w : nullptr;
    }

    // A new SQL Editor of the database with Statement run: its result, editable.
    TfmSQLEditor *sqlEditorResult(const QString &Statement)
    {
        TfmSQLEditor *w = OpenSQLEditor(m_database, true);
        if (!w || !QTest::qWaitForWindowExposed(w->Frame())) {
            ADD_FAILURE() << "no SQL Editor";
            return nullptr;
        }
        w->frmEdit->SetEditorText(Statement);
        w->RunQuery();
        settle();
        if (w->Pages->currentWidget() != w->tsResults || w->DataFrame->IsReadOnly()) {
            ADD_FAILURE() << "no editable result";
            return nullptr;
        }
        return w;
    }

    QString customerOfFirstOrder(const QString &Table = QStringLiteral("orders"))
    {
        return m_db.scalar(QStringLiteral("SELECT customer_id FROM `%1` WHERE id = 1").arg(Table));
    }
    bool tableExists(const QString &Name) { return m_db.scalar(QStringLiteral("SHOW TABLES LIKE '%1'").arg(Name)) == Name; }

    // The message boxes shown, without the questions about a row not posted.
    QStringList boxes() const
    {
        QStringList out;
        for (const QString &text : m_asked)
            if (!isPostQuestion(text))
                out << text;
        return out;
    }

    // The edit as the frame still holds it: the cell editor's text, else the row's value.
    static QString heldEdit(TDataFrame *Frame)
    {
        if (!Frame)
            return QString();
        if (auto *editor = qobject_cast<QLineEdit *>(Frame->dgData->indexWidget(Frame->DS->index(0, 1))))
            return editor->text();
        DbQueryDataSet *q = Frame->Query();
        return q->Active() && q->IsEditing() ? q->FieldByName(QStringLiteral("customer_id")).AsString() : QString();
    }
    static QString heldEdit(TfmTableView *w) { return w ? heldEdit(w->DataFrame) : QString(); }

    // Whether a database node of that caption stands in the Databases tree.
    bool treeHolds(const QString &Alias) const
    {
        std::function<bool(QTreeWidgetItem *)> holds = [&](QTreeWidgetItem *Item) {
            if (auto *node = static_cast<TExplorerNode *>(Item); node->Level() == LevelDatabase && node->Caption() == Alias)
                return true;
            for (int i = 0; i < Item->childCount(); ++i)
                if (holds(Item->child(i)))
                    return true;
            return false;
        };
        for (int i = 0; i < m_explorer->tlObjects->topLevelItemCount(); ++i)
            if (holds(m_explorer->tlObjects->topLevelItem(i)))
                return true;
        return false;
    }

    tidewell::test::ServerSettings m_server;
    QTemporaryDir m_languages;
    tidewell::test::TestDatabase m_db;
    TfmDBExplorer *m_explorer = nullptr;
    TMyDatabase *m_database = nullptr;
    QTimer m_modal;
    QStringList m_asked;
    int m_answer = mrCancel;
    QString m_newName;
    std::function<bool(QDialog *)> OnDialog;
    std::function<void(const QString &)> OnMessage;
};

} // namespace unpostedfixtures
