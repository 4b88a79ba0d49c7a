// Every window as a desktop user sees its commands: the main window and its tool windows, opened
// by their commands on a connected database. Each command in a menu or a toolbar shows a picture,
// each toolbar button without text has a tooltip, and the top-level windows carry the program's
// icon.
#include "editors/EditorOpeners.h"
#include "editors/GrantManagerF.h"
#include "editors/reports/ReportOpeners.h"
#include "editors/server/ServerPropsF.h"
#include "platform/bars/ActionList.h"
#include "shell/AppStart.h"
#include "shell/GlobalDm.h"
#include "shell/ImagesDm.h"
#include "shell/InspF.h"
#include "shell/Main.h"
#include "shell/ShellOpeners.h"
#include "shell/WindowsManager.h"
#include "sql/SQLEditorF.h"
#include "sql/SQLScriptF.h"
#include "tests/model/MySQLFixtures.h"
#include "tests/sql/StartupFixtures.h"
#include "visual/designer/VisualDDF.h"
#include "visual/querybuilder/SQLBuilder.h"

#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Items made at run time from lists (tools, help files, plugins, flush options, databases,
// windows) show no picture of their own.
bool IsListItem(const QAction *Action)
{
    const QString name = Action->objectName();
    for (const char *prefix : {"bbFlush", "miAddHelp", "Twplugin_", "bbDB", "siExternalToolsItem", "siPluginsItem"})
        if (name.startsWith(QLatin1String(prefix)) && name != QLatin1String("bbDBList"))
            return true;
    return name.isEmpty();
}

// In a menu, the check items that switch bars and panes show their check mark instead.
bool IsListOrSwitchItem(const QAction *Action)
{
    return IsListItem(Action) || Action->isCheckable();
}

// "window: where: command" for every command of a menu (and its submenus) without a picture.
void CheckMenu(const QString &Where, QMenu *Menu, QStringList &Findings)
{
    emit Menu->aboutToShow(); // bar menus are built from their links as they open
    for (QAction *a : Menu->actions()) {
        if (a->isSeparator() || !a->isVisible())
            continue;
        if (a->menu()) {
            CheckMenu(Where + QStringLiteral(" > ") + a->text(), a->menu(), Findings);
            continue;
        }
        if (!IsListOrSwitchItem(a) && a->icon().isNull())
            Findings << Where + QStringLiteral(": no picture: ") + a->objectName() + QStringLiteral(" \"") + a->text() + '"';
    }
}

void CheckWindow(const QString &Name, QWidget *Window, QStringList &Findings)
{
    for (QMenuBar *bar : Window->findChildren<QMenuBar *>())
        for (QAction *a : bar->actions())
            if (a->menu())
                CheckMenu(Name + QStringLiteral(" menu ") + a->text(), a->menu(), Findings);
    for (QToolBar *bar : Window->findChildren<QToolBar *>()) {
        if (!bar->isVisibleTo(Window))
            continue;
        for (QAction *a : bar->actions()) {
            // Commands only: an item's own widget (a combo, a tree drop-down) is none.
            auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(a));
            if (!button || button->defaultAction() != a || !a->isVisible() || a->isSeparator())
                continue;
            const QString what = Name + QStringLiteral(" toolbar ") + bar->objectName() + QStringLiteral(": ") +
                                 a->objectName() + QStringLiteral(" \"") + a->text() + '"';
            if (!IsListItem(a) && button->icon().isNull())
                Findings << what + QStringLiteral(" has no picture");
            const bool textShown = button->toolButtonStyle() != Qt::ToolButtonIconOnly || button->icon().isNull();
            if ((!textShown || button->text().isEmpty()) && button->toolTip().trimmed().isEmpty())
                Findings << what + QStringLiteral(" has neither text nor tooltip");
            if (textShown && !button->icon().isNull() && a->objectName() != QLatin1String("bbDBList"))
                Findings << what + QStringLiteral(" shows its text beside its picture");
        }
    }
}

struct CommandPicturesTest : StartedProgramTest {
    void SetUp() override
    {
        StartedProgramTest::SetUp();
        db.exec(QStringLiteral("CREATE TABLE customers (id INT PRIMARY KEY, name VARCHAR(20)) ENGINE=InnoDB"));
        InstallEditorOpeners();
        InstallSQLScriptOpeners();
        InstallSQLBuilder();
        InstallVisualDD();
        InstallGrantManagerOpeners();
        InstallServerToolOpeners();
        InstallReportOpeners();
    }
};

} // namespace

TEST_F(CommandPicturesTest, EveryCommandShowsAPictureAndEveryWindowTheProgramsIcon)
{
    CreateApplicationForms();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fmMain));
    ASSERT_TRUE(ConnectInExplorer(QStringLiteral("sample")));

    QStringList findings;
    CheckWindow(QStringLiteral("main window"), fmMain, findings);

    // The tool windows, each opened by its command.
    const struct {
        const char *Name;
        TAction *Action;
    } tools[] = {
        {"SQL Editor", fmMain->aSQLEditor},        {"Query Builder", fmMain->aQueryBuilder},
        {"Visual Database Designer", fmMain->aVisualDD}, {"Grant Manager", fmMain->aGrantManager},
        {"Print Metadata", fmMain->aPrintMetadata}, {"HTML Report", fmMain->aHTMLReport},
        {"SQL Monitor", fmMain->aSQLMonitor},      {"SQL Script", fmMain->aSQLScript},
        {"User Manager", fmMain->aUserManager},
    };
    QStringList unopened;
    for (const auto &tool : tools) {
        fmMain->alMain->UpdateActions();
        if (!tool.Action->isEnabled()) {
            unopened << QLatin1String(tool.Name);
            continue;
        }
        tool.Action->trigger();
        QApplication::processEvents();
    }
    EXPECT_TRUE(unopened.isEmpty()) << unopened.join(", ").toStdString();
    ASSERT_TRUE(WindowsManager);
    EXPECT_GE(WindowsManager->Count(), 7);
    for (int i = 0; i < WindowsManager->Count(); ++i) {
        TfmChild *window = WindowsManager->Items(i);
        CheckWindow(window->windowTitle(), window, findings);
    }
    EXPECT_TRUE(findings.isEmpty()) << findings.size() << " findings:\n" << findings.join('\n').toStdString();

    // The top-level windows that show no object of their own carry the program's icon, never
    // the toolkit's.
    const QImage program = ProgramIcon().pixmap(32).toImage();
    QStringList wrongIcons;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && !qobject_cast<QMenu *>(w) && !(w->windowFlags() & Qt::ToolTip)
            && !dynamic_cast<TfmChild *>(w) && w->windowIcon().pixmap(32).toImage() != program)
            wrongIcons << w->objectName() + QStringLiteral(" \"") + w->windowTitle() + '"';
    EXPECT_TRUE(wrongIcons.isEmpty()) << wrongIcons.join('\n').toStdString();
}
