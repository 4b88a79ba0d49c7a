// The explorer's layout: its placement and bar layout in the settings store, where its bars may
// dock, the main window's buttons that mirror its bars, and where its panels live in each
// environment style.
#include "shell/InspF.h"

#include "platform/bars/ActionList.h"
#include "platform/bars/Bars.h"
#include "platform/bars/DockSplitter.h"
#include "platform/bars/FormStorage.h"
#include "platform/classes/Application.h"
#include "platform/registry/Registry.h"
#include "shell/CommonFuncs.h"
#include "shell/FormHost.h"

#include <QLayout>
#include <QShowEvent>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const char kSection[] = "DBExplorer";
const char kAssistantHeight[] = "paAssistant.Height";
// The assistant's height below its splitter in the main window when nothing says otherwise.
constexpr int kAssistantDefaultHeight = 160;

QString ExplorerKey()
{
    return QLatin1String(FORMS_KEY) + QLatin1Char('\\') + QLatin1String(kSection);
}

QString BarsKey()
{
    return ExplorerKey() + QLatin1String("\\Bars");
}

// Sets a flag for the length of a scope.
struct TFlagScope {
    bool &Flag;
    bool Old;
    explicit TFlagScope(bool &F) : Flag(F), Old(F) { Flag = true; }
    ~TFlagScope() { Flag = Old; }
};

} // namespace

void TfmDBExplorer::CreateLayoutStorage()
{
    FormStorage = new TFormStorage(this);
    FormStorage->SetIniFileName(QLatin1String(FORMS_KEY));
    FormStorage->SetIniSection(QLatin1String(kSection));
    FormStorage->AddStoredProp(QStringLiteral("pcInspector.ActivePage"));
    FormStorage->AddStoredValue(QLatin1String(kAssistantHeight));

    // A bar docks only in the explorer's own top or bottom dock, or floats, as its rules allow.
    TDockControl *top = bmDBExplorer->DockControlByName(QStringLiteral("dcTop"));
    TDockControl *bottom = bmDBExplorer->DockControlByName(QStringLiteral("dcBottom"));
    bmDBExplorer->OnDocking = [top, bottom](TBarManager *, TBar *Bar, TDockControl *Dock, bool &Allow) {
        const TDockingStyles forbidden = Bar->NotDocking();
        if (!Dock)
            Allow = !forbidden.contains(dsNone);
        else if (Dock == top)
            Allow = !forbidden.contains(dsTop);
        else if (Dock == bottom)
            Allow = !forbidden.contains(dsBottom);
        else
            Allow = false;
    };
    bmDBExplorer->UpdateDockingRules();

    SetHelpContext(this, 60);
    SetHelpContext(pcMain->widget(0), 90);
    SetHelpContext(pcMain->widget(1), 100);
    SetHelpContext(tlWindows, 110);
    SetHelpContext(tlRecent, 117);
    SetHelpContext(paAssistant, 790);
}

// ---- placement and bar layout ------------------------------------------------------------------

void TfmDBExplorer::PlaceBelowMainWindow()
{
    QWidget *main = MainFormHost() ? MainFormHost()->MainForm() : nullptr;
    if (!RunningMDIStyle() && main && isWindow()) {
        const QRect frame = FrameRect(main);
        move(WorkArea().left(), frame.top() + frame.height() + 2);
    }
    pcMain->setCurrentIndex(0);
}

void TfmDBExplorer::LoadBarLayout()
{
    const bool floating = !RunningMDIStyle();
    PlaceBelowMainWindow();
    // Inside the main window the explorer has no placement of its own.
    FormStorage->SetOptions(floating && isWindow() ? TPlacementOptions{fpPosition} : TPlacementOptions{});
    if (FormStorage->RestoreFormPlacement()) {
        const QVariant height = FormStorage->StoredValue(QLatin1String(kAssistantHeight));
        TBar *assistant = GetSQLAssistantBar();
        if (height.toInt() > 0 && assistant && assistant->DockControl() && !AssistantHostedOutside())
            SetBarDockExtent(assistant, height.toInt());
    }
    FitAssistantWidth();
    // A layout stored by another build of the program does not fit its bars: the designed one
    // stays, and this build's age is stored for the next start.
    if (floating && !IsBarLayoutStale(ExplorerKey(), QLatin1String(BAR_AGE_VALUE)))
        bmDBExplorer->LoadFromRegistry(BarsKey());
    MirrorBarsInMainWindow();
    m_layoutRestored = true;
}

void TfmDBExplorer::SaveBarLayout()
{
    // Inside the main window the main window keeps the layout.
    if (RunningMDIStyle())
        return;
    const int height = GetBarDockExtent(GetSQLAssistantBar());
    if (height > 0)
        FormStorage->SetStoredValue(QLatin1String(kAssistantHeight), height);
    FormStorage->SaveFormPlacement();
    bmDBExplorer->SaveToRegistry(BarsKey());
    // Stamped with this build's age, so that the next start uses the layout.
    if (const std::optional<qint32> age = ProgramFileAge()) {
        Registry reg;
        if (reg.openKey(ExplorerKey(), true))
            reg.writeInteger(QLatin1String(BAR_AGE_VALUE), *age);
    }
}

// ---- the bars shown and the main window's buttons -------------------------------------------------

bool TfmDBExplorer::ToolBarVisible() const
{
    const TBar *bar = GetToolBar();
    return bar && bar->Visible();
}

void TfmDBExplorer::SetToolBarVisible(bool Visible)
{
    if (TBar *bar = GetToolBar())
        bar->SetVisible(Visible);
}

bool TfmDBExplorer::AssistantVisible() const
{
    if (AssistantHostedOutside())
        return !paAssistant->isHidden();
    const TBar *bar = GetSQLAssistantBar();
    return bar && bar->Visible();
}

void TfmDBExplorer::SetAssistantVisible(bool Visible)
{
    if (AssistantHostedOutside()) {
        paAssistant->setVisible(Visible);
        aToggleSQLA->setChecked(Visible);
        MirrorBarsInMainWindow();
        return;
    }
    if (TBar *bar = GetSQLAssistantBar())
        bar->SetVisible(Visible);
    PlaceAssistantSplitters();
}

void TfmDBExplorer::MirrorBarsInMainWindow()
{
    const bool assistant = AssistantVisible();
    paAssistant->setVisible(assistant);
    if (IMainFormHost *main = MainFormHost()) {
        main->SetExplorerToolBarDown(ToolBarVisible());
        main->SetAssistantDown(assistant);
    }
}

// ---- the environment style -----------------------------------------------------------------------

void TfmDBExplorer::ApplyEnvironmentStyle()
{
    IMainFormHost *main = MainFormHost();
    QWidget *panel = main ? main->ExplorerPanel() : nullptr;
    // The bars the style hides or shows again are no choice of the user's.
    const TFlagScope styling(m_styling);
    auto *clientLayout = qobject_cast<QVBoxLayout *>(bmDBExplorer->ClientArea()->layout());
    if (RunningMDIStyle()) {
        if (!panel || m_assistantSplitter)
            return;
        const bool shown = AssistantVisible();
        // The explorer's window is the main window's container: the assistant goes below it,
        // with the splitter between them, and the progress panel beneath.
        bccSQLAssistant->SetControl(nullptr);
        auto *splitter = new QSplitter(Qt::Vertical, panel);
        splitter->setObjectName(QStringLiteral("spAssistant"));
        splitter->setChildrenCollapsible(false);
        if (panel->layout())
            panel->layout()->removeWidget(this);
        splitter->addWidget(this);
        splitter->addWidget(paAssistant);
        splitter->setStretchFactor(0, 1);
        splitter->setSizes({qMax(1, panel->height() - kAssistantDefaultHeight), kAssistantDefaultHeight});
        if (clientLayout)
            clientLayout->removeWidget(paProcess);
        paProcess->setParent(panel);
        if (auto *layout = panel->layout()) {
            layout->addWidget(splitter);
            layout->addWidget(paProcess);
        }
        m_assistantSplitter = splitter;
        this->show();
        splitter->show();
        paAssistant->setVisible(shown);
        // The explorer's own bars stand empty: the main window's bars carry their commands.
        for (TBar *bar : {GetSQLAssistantBar(), GetToolBar()})
            if (bar)
                bar->SetVisible(false);
        if (TBar *database = main->MainBar(QStringLiteral("Database"))) {
            TBarItemLinks &links = database->ItemLinks();
            if (TBarItem *viewMode = bmDBExplorer->ItemByName(QStringLiteral("siViewMode"));
                viewMode && links.IndexOf(viewMode) < 0)
                links.Add(viewMode, true);
            const int refresh = links.IndexOf(aRefresh);
            if (refresh < 0)
                links.Insert(0, aRefresh);
            else
                links.Move(refresh, 0);
            links.SetVisible(0, true);
            if (links.Count() > 1)
                links.SetBeginGroup(1, true);
        }
        return;
    }
    if (!m_assistantSplitter)
        return;
    // Back into the explorer's own window: the progress panel under the pages, the assistant in
    // its bar.
    const bool shown = AssistantVisible();
    QSplitter *splitter = m_assistantSplitter;
    m_assistantSplitter = nullptr;
    if (parentWidget() == splitter) {
        setParent(main ? main->MainForm() : nullptr, Qt::Tool);
    }
    if (clientLayout) {
        paProcess->setParent(bmDBExplorer->ClientArea());
        clientLayout->addWidget(paProcess);
    }
    paProcess->hide();
    paAssistant->setParent(this);
    if (TBar *database = main ? main->MainBar(QStringLiteral("Database")) : nullptr) {
        database->ItemLinks().Remove(bmDBExplorer->ItemByName(QStringLiteral("siViewMode")));
        database->ItemLinks().Remove(aRefresh);
    }
    delete splitter;
    paAssistant->resize(bmDBExplorer->ClientArea()->width(), paAssistant->height());
    bccSQLAssistant->SetControl(paAssistant);
    if (TBar *bar = GetToolBar())
        bar->SetVisible(true);
    if (TBar *bar = GetSQLAssistantBar())
        bar->SetVisible(shown);
    paAssistant->setVisible(shown);
    FitAssistantWidth();
}

// ---- shown and hidden ----------------------------------------------------------------------------

void TfmDBExplorer::showEvent(QShowEvent *Event)
{
    QWidget::showEvent(Event);
    // The floating window stands below the main window at its left edge; the main window's
    // button says that it is shown. A window the system shows again (after minimising) stays
    // where it was.
    if (Event->spontaneous() || !isWindow() || RunningMDIStyle())
        return;
    IMainFormHost *main = MainFormHost();
    if (!main)
        return;
    if (QWidget *form = main->MainForm()) {
        const QRect frame = FrameRect(form);
        move(frame.left(), frame.top() + frame.height() + 2);
    }
    main->SetExplorerDown(true);
}

void TfmDBExplorer::hideEvent(QHideEvent *Event)
{
    QWidget::hideEvent(Event);
    if (Event->spontaneous() || !isWindow() || RunningMDIStyle())
        return;
    if (IMainFormHost *main = MainFormHost())
        main->SetExplorerDown(false);
}
