#pragma once

#include "model/MySQLMeta.h"
#include "model/MySQLRepository.h"
#include "shell/DBDependF.h"
#include "shell/GlobalDm.h"
#include "shell/ImagesDm.h"
#include "shell/WindowsManager.h"
#include "tests/shell/FormFixtures.h"

#include <QAction>
#include <QPointer>
#include <QTest>

namespace dbwindowfixtures {

// A database-bound window of any type code. Table and function windows store their state below
// the database's desktop key by kind and name (as the editors do); others under Section.
class TestDBWindow : public TfmDBDepend
{
public:
    explicit TestDBWindow(int TypeCode = otTable, const QString &Section = QString())
        : m_type(TypeCode), m_section(Section)
    {
        setObjectName(QStringLiteral("fmTestDB"));
    }
    int GetObjectTypeCode() const override { return m_type; }
    QString GetStorageKey() const override
    {
        if (!GetDatabase())
            return QString();
        const QString desktop = DatabaseDesktopKey(GetDatabase());
        if (m_type == otTable)
            return desktop + QStringLiteral("\\Tables");
        if (m_type == otUDF)
            return desktop + QStringLiteral("\\UDFs");
        return desktop;
    }
    QString GetStorageSection() const override { return m_section.isEmpty() ? GetObjectName() : m_section; }
    void ShowSQLHelp() override { ++sqlHelps; }
    void CompileObject() override { ++compiles; }
    void PrintObject() override { ++prints; }
    void RefreshObject() override
    {
        ++refreshes;
        TfmDBDepend::RefreshObject();
    }
    void FormCloseQuery(bool &CanClose) override
    {
        TfmDBDepend::FormCloseQuery(CanClose);
        ++closeQueries;
        if (refusals > 0) {
            --refusals;
            CanClose = false;
        }
    }

    void FormClose(TCloseAction &Action) override
    {
        TfmDBDepend::FormClose(Action);
        if (keepOnClose)
            Action = caNone;
    }

    int sqlHelps = 0, compiles = 0, prints = 0, refreshes = 0, closeQueries = 0;
    // The number of close requests still refused.
    int refusals = 0;
    // Its close keeps it open after it agreed to close.
    bool keepOnClose = false;

private:
    int m_type;
    QString m_section;
};

// A tool window kind of its own for the tool-window tests (one class per kind).
template <int Kind>
class TestToolWindow : public TestDBWindow
{
public:
    TestToolWindow() : TestDBWindow(otSQLEditor + Kind, QStringLiteral("DBTools\\Tool%1").arg(Kind)) {}
};

// The main window stand-in with a View menu's toolbar command.
struct MainFrameWithView : formfixtures::MainFrame {
    QAction *ViewToolbarAction() const override { return view; }
    QAction *ViewObjExplorerAction() const override { return objExplorer; }
    QAction *view = new QAction(QStringLiteral("Toolbar"), main.get());
    QAction *objExplorer = new QAction(QStringLiteral("Object Explorer"), main.get());
};

// Freed windows are gone once deferred deletions run.
inline void FlushDeletes()
{
    QTest::qWait(5);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Shows a window and waits until it is on the screen.
template <class T>
T *Shown(T *Window)
{
    Window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(Window->Frame()));
    return Window;
}

// Openers installed for one test, removed after.
struct OpenersScope {
    OpenersScope() : saved(ShellOpeners()) { ShellOpeners() = TShellOpeners(); }
    ~OpenersScope() { ShellOpeners() = saved; }
    TShellOpeners saved;
};

} // namespace dbwindowfixtures
