#pragma once

// A designer window on a registered database of the test server, with the table dialogs and the
// explorer's notices replaced by recorders, message boxes answered from a queue, and the window's
// file and colour dialogs answered by the test.

#include "editors/TableEditorOpeners.h"
#include "kit/SohoBtns.h"
#include "kit/SohoMessageDlg.h"
#include "platform/Abort.h"
#include "platform/bars/ActionList.h"
#include "model/MySQLMeta.h"
#include "shell/CommonFuncs.h"
#include "shell/ShellOpeners.h"
#include "tests/model/MySQLFixtures.h"
#include "tests/shell/ShellFixtures.h"
#include "visual/designer/VQDTable.h"
#include "visual/designer/VQDWorkArea.h"
#include "visual/designer/VisualDDF.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <deque>

namespace visualddfixture {

// Answers every message box while it lives: with the next queued answer, else Default; keeps the
// texts shown.
class MessageBoxes
{
public:
    explicit MessageBoxes(int Default = mrYes) : m_default(Default)
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            auto *box = qobject_cast<TMessageForm *>(QApplication::activeModalWidget());
            if (!box || box->isHidden())
                return;
            auto *label = box->findChild<QLabel *>(QStringLiteral("Message"));
            texts << (label ? label->text() : QString());
            int answer = m_default;
            if (!answers.empty()) {
                answer = answers.front();
                answers.pop_front();
            }
            box->done(answer);
        });
        m_poll.start(10);
    }
    std::deque<int> answers;
    QStringList texts;

private:
    QTimer m_poll;
    int m_default;
};

// The sample schema: a chain customers <- orders <- order_items, a self-reference on employees,
// and a MyISAM table.
inline void MakeSample(tidewell::test::TestDatabase &Db)
{
    Db.exec(QStringLiteral("CREATE TABLE customers (id INT PRIMARY KEY, name VARCHAR(40)) ENGINE=InnoDB"));
    Db.exec(QStringLiteral("CREATE TABLE orders (id INT PRIMARY KEY, customer_id INT, "
                           "CONSTRAINT fk_orders_customer FOREIGN KEY (customer_id) REFERENCES customers (id)) ENGINE=InnoDB"));
    Db.exec(QStringLiteral("CREATE TABLE order_items (id INT PRIMARY KEY, order_id INT, qty INT, "
                           "CONSTRAINT fk_items_order FOREIGN KEY (order_id) REFERENCES orders (id)) ENGINE=InnoDB"));
    Db.exec(QStringLiteral("CREATE TABLE employees (id INT PRIMARY KEY, manager_id INT, "
                           "CONSTRAINT fk_manager FOREIGN KEY (manager_id) REFERENCES employees (id)) ENGINE=InnoDB"));
    Db.exec(QStringLiteral("CREATE TABLE notes (id INT PRIMARY KEY, body TEXT) ENGINE=MyISAM"));
}

struct ExplorerNotice {
    QString Name;
    int TypeCode;
    int ChangeKind;
    bool operator==(const ExplorerNotice &) const = default;
};

class VisualDDTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        shellfixtures::ClearProductKey();
        savedTableOpeners = TableEditorOpeners();
        savedShellOpeners = ShellOpeners();
        TableEditorOpeners() = TTableEditorOpeners();
        database = repository.AddDatabase();
        database->SetAlias(QStringLiteral("vdd"));
        ConfigureRegistration(database, db.name());
        SetRegisteredDatabases(repository.Databases());
        SetExplorerSyncHandler([this](const QString &Name, int Type, int Kind) { notices.push_back({Name, Type, Kind}); });
        ASSERT_TRUE(folder.isValid());
    }
    void TearDown() override
    {
        for (QPointer<TfmVisualDD> &w : windows)
            if (w) {
                w->Modified = false;
                w->close();
            }
        QTest::qWait(5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetExplorerSyncHandler({});
        TableEditorOpeners() = savedTableOpeners;
        ShellOpeners() = savedShellOpeners;
        SetRegisteredDatabases(nullptr);
        database->Disconnect();
    }

    // Connects and opens a designer window on the database as it stands.
    TfmVisualDD *Open()
    {
        if (!database->GetConnected())
            EXPECT_TRUE(database->Connect());
        auto *w = CreateForm<TfmVisualDD>();
        w->SetDatabase(database);
        w->resize(900, 600);
        w->show();
        QApplication::setActiveWindow(w);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        w->RunDialog = [this](QDialog *Dialog) { return Answer(Dialog); };
        windows << w;
        return w;
    }

    // The file dialogs take FileAnswer (empty: cancelled) with filter FilterAnswer (1-based; 0 keeps
    // the dialog's); the colour dialog takes ColorAnswer (invalid: cancelled). Each call is recorded.
    bool Answer(QDialog *Dialog)
    {
        ++dialogRuns;
        if (auto *file = qobject_cast<QFileDialog *>(Dialog)) {
            proposed = file->selectedFiles().value(0);
            if (FileAnswer.isEmpty())
                return false;
            // As a user's choice of a filter does: the dialog tells the window.
            if (FilterAnswer > 0) {
                file->selectNameFilter(file->nameFilters().value(FilterAnswer - 1));
                emit file->filterSelected(file->nameFilters().value(FilterAnswer - 1));
            }
            file->selectFile(FileAnswer);
            return true;
        }
        if (auto *color = qobject_cast<QColorDialog *>(Dialog)) {
            if (!ColorAnswer.isValid())
                return false;
            color->setCurrentColor(ColorAnswer);
            return true;
        }
        return false;
    }

    static TvQDTable *Box(TfmVisualDD *W, const QString &Name) { return W->WorkArea->FindTable(Name); }
    static QStringList BoxNames(TfmVisualDD *W)
    {
        QStringList names;
        for (TvQDPlotObject *box : W->WorkArea->Tables)
            names << box->Name();
        names.sort();
        return names;
    }
    static QStringList ListNames(TfmVisualDD *W)
    {
        QStringList names;
        for (int i = 0; i < W->tlTables->topLevelItemCount(); ++i)
            names << W->tlTables->topLevelItem(i)->text(0);
        return names;
    }
    static QStringList Rows(TvQDTable *Box)
    {
        QStringList names;
        for (int i = 0; Box->Items(i); ++i)
            names << static_cast<TvQDField *>(Box->Items(i))->Name();
        return names;
    }
    // Selects the named rows of a box (the others unselected).
    static void SelectRows(TvQDTable *Box, const QStringList &Names)
    {
        for (int i = 0; Box->Items(i); ++i)
            Box->Items(i)->SetSelected(Names.contains(static_cast<TvQDField *>(Box->Items(i))->Name()));
    }
    static void Select(TfmVisualDD *W, const QList<TvQDTable *> &Boxes)
    {
        W->WorkArea->ClearSelection();
        for (TvQDTable *box : Boxes) {
            W->WorkArea->Selection << box;
            box->SetSelected(true);
        }
    }
    // Lets queued closings and link rebuilds run.
    static void Settle() { QTest::qWait(30); }

    shellfixtures::SettingsScope settingsScope;
    tidewell::test::TestDatabase db;
    TMyRepository repository;
    TMyDatabase *database = nullptr;
    QList<QPointer<TfmVisualDD>> windows;
    TTableEditorOpeners savedTableOpeners;
    TShellOpeners savedShellOpeners;
    std::vector<ExplorerNotice> notices;
    QTemporaryDir folder;

    QString FileAnswer;
    int FilterAnswer = 0;
    QColor ColorAnswer;
    QString proposed;
    int dialogRuns = 0;
};

} // namespace visualddfixture
