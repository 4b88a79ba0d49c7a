#pragma once

#include "kit/SohoBtns.h"
#include "kit/SohoMessageDlg.h"
#include "platform/bars/Bars.h"
#include "shell/FormHost.h"
#include "shell/LocalizedMessage.h"
#include "shell/OptClasses.h"
#include "shell/QLocalSource.h"
#include "tests/shell/LanguageFixtures.h"
#include "tests/shell/ShellFixtures.h"

#include <QEventLoop>
#include <QMdiArea>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

namespace formfixtures {

// Runs the event loop for a while, so that it also goes idle (the action lists update then).
inline void RunEventLoop(int Ms)
{
    QEventLoop loop;
    QTimer::singleShot(Ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs Run, answering the message dialogs (not other modal forms) it opens, one step each.
template <class Run>
auto AnswerMessages(std::vector<std::function<void(QDialog *)>> Steps, Run &&run)
{
    return shellfixtures::AnswerDialogs(std::move(Steps), std::forward<Run>(run),
                                        [](QDialog *d) { return qobject_cast<TMessageForm *>(d) != nullptr; });
}

// One language file made active: the program's language source while it lives, and the
// settings' active language 0.
struct ActiveLanguage {
    explicit ActiveLanguage(const QByteArray &Contents, shellfixtures::SettingsScope &Settings)
    {
        path = folder.write(QStringLiteral("test.lng"), Contents);
        source = std::make_unique<TQLanguageSource>();
        langfixtures::SetLanguages(*source, {QStringLiteral("Test=") + path});
        SetLocalizedMessageSource(source.get());
        source->SetActiveLanguage(0);
        Settings.settings.SetActiveLanguage(0);
    }
    ~ActiveLanguage() { SetLocalizedMessageSource(nullptr); }
    QString read() const { return QString::fromUtf8(folder.read(QStringLiteral("test.lng"))); }

    langfixtures::LanguageFolder folder;
    QString path;
    std::unique_ptr<TQLanguageSource> source;
};

// A stand-in for the main window and the explorer: a frame with a menu row, a toolbar dock
// (dcMain) over an area of child windows, an explorer bar docked left; and a floating explorer
// window for the floating style.
struct MainFrame : IMainFormHost, IExplorerHost {
    MainFrame()
    {
        main = std::make_unique<QWidget>();
        main->setObjectName(QStringLiteral("fmMain"));
        bars = new TBarManager(main.get(), QStringLiteral("bmMain"));
        dcMenu = bars->AddDockControl(QStringLiteral("dcMenu"), dsTop, false);
        dcMain = bars->AddDockControl(QStringLiteral("dcMain"), dsTop);
        dcLeft = bars->AddDockControl(QStringLiteral("dcLeft"), dsLeft);
        TBar *tools = bars->AddBar(QStringLiteral("Tools"), QStringLiteral("Tools"), dcMain);
        tools->ItemLinks().Add(bars->AddButton(QStringLiteral("bbTool"), QStringLiteral("Tool")));
        area = new QMdiArea;
        auto *layout = new QVBoxLayout(bars->ClientArea());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(area);
        panel = new QWidget;
        panel->setMinimumWidth(150);
        auto *container = bars->AddItem<TBarContainerItem>(QStringLiteral("bccDBExplorer"));
        container->SetControl(panel);
        explorerBar = bars->AddBar(QStringLiteral("DBExplorer"), QStringLiteral("DB Explorer"), dcLeft,
                                   {.Kind = TBarKind::Container});
        explorerBar->ItemLinks().Add(container);
        explorer = std::make_unique<QWidget>();
        SetMainFormHost(this);
        SetExplorerHost(this);
    }
    ~MainFrame() override
    {
        SetMainFormHost(nullptr);
        SetExplorerHost(nullptr);
        SetRunningMDIStyle(false);
    }
    void showMDI(const QRect &Geometry)
    {
        SetRunningMDIStyle(true);
        main->setGeometry(Geometry);
        main->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(main.get()));
        QTest::qWait(20);
    }
    // The floating style: the main window is a strip at the top, the explorer below it at the left.
    void placeFloating(const QRect &Strip, const QRect &Explorer)
    {
        SetRunningMDIStyle(false);
        main->setGeometry(Strip);
        explorer->setGeometry(Explorer);
        hasExplorer = true;
    }

    QWidget *MainForm() const override { return main.get(); }
    QMdiArea *MdiArea() const override { return RunningMDIStyle() ? area : nullptr; }
    TBar *ExplorerBar() const override { return RunningMDIStyle() ? explorerBar : nullptr; }
    TDockControl *MainDock() const override { return dcMain; }
    QWidget *ExplorerWindow() const override { return hasExplorer ? explorer.get() : nullptr; }
    bool WindowsPageShown() const override { return windowsPageShown; }
    void RefreshWindowsPage() override { ++windowsPageRefreshes; }

    std::unique_ptr<QWidget> main;
    std::unique_ptr<QWidget> explorer;
    TBarManager *bars = nullptr;
    TDockControl *dcMenu = nullptr;
    TDockControl *dcMain = nullptr;
    TDockControl *dcLeft = nullptr;
    TBar *explorerBar = nullptr;
    QWidget *panel = nullptr;
    QMdiArea *area = nullptr;
    bool hasExplorer = false;
    bool windowsPageShown = false;
    int windowsPageRefreshes = 0;
};

} // namespace formfixtures
