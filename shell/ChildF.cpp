#include "shell/ChildF.h"

#include "kit/KitImages.h"
#include "platform/bars/ActionList.h"
#include "platform/bars/Bars.h"
#include "platform/bars/FormStorage.h"
#include "platform/registry/Registry.h"
#include "shell/CommonFuncs.h"
#include "shell/FormHost.h"
#include "shell/GlobalDm.h"
#include "shell/ImagesDm.h"
#include "shell/MySQLSyn.h"
#include "shell/OptClasses.h"
#include "shell/QFormLocal.h"
#include "shell/WindowsManager.h"

#include <QApplication>
#include <QIcon>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>

#include <algorithm>
#include <cstdlib>

TfmChild::TfmChild(QWidget *Owner) : TBaseForm(Owner)
{
    SetPosition(poDefault);
    resize(544, 375);

    m_objectActions = new TActionList(this, QStringLiteral("ObjectActions"));
    if (dmImages)
        m_objectActions->SetImages(dmImages->MenuImages);
    m_objectActions->OnExecute = [](TAction *, bool &) { CancelCodeInsight(); };
    m_aResize = m_objectActions->AddAction(QStringLiteral("aResize"), QStringLiteral("Resize"), QKeySequence(Qt::Key_F5));
    m_aResize->OnExecute = [this](TAction *) {
        const TFormBorderStyle border = BorderStyle();
        if (border == TFormBorderStyle::Single || border == TFormBorderStyle::Dialog
            || border == TFormBorderStyle::ToolWindow)
            return;
        SetWindowState(WindowState() == wsMaximized ? wsNormal : wsMaximized);
    };
    m_aClose1 = m_objectActions->AddAction(QStringLiteral("aClose1"), QStringLiteral("Close"),
                                           QKeySequence(Qt::CTRL | Qt::Key_F4));
    m_aClose1->OnExecute = [this](TAction *) { CloseForm(); };
    m_aClose2 = m_objectActions->AddAction(QStringLiteral("aClose2"), QStringLiteral("Close"),
                                           QKeySequence(Qt::ALT | Qt::Key_F3));
    m_aClose2->OnExecute = [this](TAction *) { CloseForm(); };
    m_aDefaultSize = m_objectActions->AddAction(QStringLiteral("aDefaultSize"), QStringLiteral("Default Size"),
                                                QKeySequence(Qt::CTRL | Qt::Key_D), MenuImage::DefaultSize);
    m_aDefaultSize->OnExecute = [this](TAction *) {
        if (WindowState() == wsNormal)
            SetDefaultBounds();
    };

    m_formStorage = new TFormStorage(this);
    m_formStorage->SetOptions({fpPosition});
    m_formStorage->SetVersion(2);
    m_formStorage->AddStoredValue(QString::fromLatin1(WIN_STATE_VALUE));
    m_formStorage->Target.NormalBounds = [this] { return NormalBounds(); };
    m_formStorage->Target.SetNormalBounds = [this](const QRect &r) { SetNormalBounds(r); };
    m_formStorage->Target.WindowState = [this] { return int(WindowState()); };
    m_formStorage->Target.SetWindowState = [this](int State) { SetWindowState(TWindowState(State)); };

    Localizer()->OnLanguageChanging = [this](QObject *, int Index, bool &Allow) { LocalizerLanguageChanging(Index, Allow); };
    Localizer()->OnLanguageChanged = [this](QObject *) { LocalizerLanguageChanged(); };
}

TfmChild::~TfmChild()
{
    MarkGoingAway();
    if (WindowsManager)
        WindowsManager->RemoveWindow(this);
}

// ---- creation and style ----

void TfmChild::FormCreate()
{
    // The window's icon is its object type's image; without one the application's stays.
    const int image = ObjectTypeToImageIndex(GetObjectTypeCode());
    if (dmImages && image != IMAGE_OTHER && image < dmImages->ImageList->Count()) {
        const QIcon icon(QPixmap::fromImage(dmImages->ImageList->GetImage(image)));
        setWindowIcon(icon);
        if (MDISubWindow())
            MDISubWindow()->setWindowIcon(icon);
    }
    TBaseForm::FormCreate();
    m_objectName.clear();
}

void TfmChild::ApplyFonts()
{
    ApplyEnvironmentOptions(this, m_database);
}

void TfmChild::ApplyEnvironmentStyle()
{
    TBaseForm::ApplyEnvironmentStyle();
    QMdiArea *area = RunningMDIStyle() && MainFormHost() ? MainFormHost()->MdiArea() : nullptr;
    if (area) {
        MakeMDIChild(area);
        if (area->subWindowList().size() == 1)
            SetWindowState(AppSettings().GetMDIChildState());
    } else {
        MakeTopLevel();
        SetDefaultBounds();
    }
}

void TfmChild::CreateWnd()
{
    TBaseForm::CreateWnd();
    if (IsMDIChild())
        SetDefaultBounds();
}

bool TfmChild::hasDefaultBounds() const
{
    return WindowState() == wsNormal && Position() != poScreenCenter && Sizeable() && MaximizeButton();
}

void TfmChild::SetDefaultBounds()
{
    if (!hasDefaultBounds())
        return;
    IMainFormHost *host = MainFormHost();
    QWidget *main = host ? host->MainForm() : nullptr;
    if (IsMDIChild()) {
        const QSize client = main ? main->size() : (MDISubWindow()->mdiArea() ? MDISubWindow()->mdiArea()->size() : QSize());
        const TDockControl *dcMain = host ? host->MainDock() : nullptr;
        const int height = client.height() - (dcMain ? dcMain->Top() + dcMain->Height() : 0) - 6;
        const TBar *explorer = host ? host->ExplorerBar() : nullptr;
        QSize size(client.width() - 2, height);
        if (explorer && explorer->Visible() && explorer->DockControl())
            size.setWidth(client.width() - explorer->DockControl()->Width() - 12);
        // Never larger than the area the child windows have (the bars and the explorer may take
        // more of the main window than the designed measures reckon with).
        if (QMdiArea *area = MDISubWindow()->mdiArea()) {
            // The area as its window lays it out now: a bar just shown or hidden (the explorer)
            // has not handed over its room yet.
            QList<QWidget *> chain;
            for (QWidget *w = area; w; w = w->parentWidget())
                chain.prepend(w);
            for (QWidget *w : chain)
                if (QLayout *layout = w->layout())
                    layout->activate();
            if (!area->viewport()->size().isEmpty())
                size = size.boundedTo(area->viewport()->size() - QSize(2, 2));
        }
        SetBounds(1, 1, size.width(), size.height());
        return;
    }
    // Floating: right of the explorer and below the main window strip, to the work area's edges.
    const QRect work = WorkArea();
    QWidget *explorerWindow = ExplorerHost() ? ExplorerHost()->ExplorerWindow() : nullptr;
    const QRect explorer = FrameRect(explorerWindow);
    const QRect strip = FrameRect(main);
    const int explorerRight = explorerWindow ? explorer.x() + explorer.width() : work.x() - 1;
    const int stripBottom = main ? strip.y() + strip.height() : work.y() - 1;
    SetBounds(explorerRight + 1, stripBottom + 1, work.x() + work.width() - explorerRight - 1,
              work.y() + work.height() - stripBottom - 1);
}

void TfmChild::setVisible(bool Visible)
{
    // The cascade takes its place before the window is shown: once shown, the window system takes
    // a move of a window it has not framed yet as the place of its client area, so the window
    // stood a frame's height above its place, where the next one went again.
    if (Visible && !m_shown && !isVisible() && !IsMDIChild() && !m_placementRestored && hasDefaultBounds())
        cascadeOverOpenWindows();
    TBaseForm::setVisible(Visible);
}

void TfmChild::showEvent(QShowEvent *Event)
{
    m_shown = true;
    TBaseForm::showEvent(Event);
}

void TfmChild::cascadeOverOpenWindows()
{
    // Every new window gets the same default bounds: each one that would cover another at its
    // place steps one caption height right and down, its right and bottom edges staying where
    // they are; when the room runs short the stack starts again at the first place.
    QList<QRect> taken;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        const auto *other = qobject_cast<TfmChild *>(widget);
        if (other && other != this && other->isVisible() && !other->IsMDIChild())
            taken << other->Bounds();
    }
    const int step = CascadeStep();
    // A shown window sits a few pixels (its frame's margins) from the bounds it was given: a
    // place is taken by a window within half a step of it, and the cascade starts from the
    // default bounds moved as that window was.
    const auto takenAt = [&taken, step](const QPoint &Place) -> const QRect * {
        for (const QRect &r : taken)
            if (std::abs(r.left() - Place.x()) < std::max(1, step / 2) && std::abs(r.top() - Place.y()) < std::max(1, step / 2))
                return &r;
        return nullptr;
    };
    const QRect own = Bounds();
    const QRect *first = takenAt(own.topLeft());
    if (!first)
        return;
    const QPoint shift = first->topLeft() - own.topLeft();
    const QRect start(own.topLeft() + shift, own.bottomRight() + shift);
    for (int k = 1; step > 0; ++k) {
        const QRect place(start.topLeft() + QPoint(k * step, k * step), start.bottomRight());
        if (place.width() < start.width() / 2 || place.height() < start.height() / 2)
            return;
        if (!takenAt(place.topLeft())) {
            SetBounds(place);
            return;
        }
    }
}

QRect TfmChild::MaximizedRect() const
{
    return IsMDIChild() || RunningMDIStyle() ? QRect() : FloatingZoomRect();
}

// ---- the virtual operations ----

void TfmChild::SetCompileLocked(bool Value)
{
    m_compileLocked = Value;
}

QString TfmChild::GetObjectName() const
{
    return m_objectName;
}

void TfmChild::SetObjectName(const QString &Name)
{
    if (Name == m_objectName)
        return;
    m_objectName = Name;
    if (HasObjectName()) {
        LoadWindowState();
        RefreshWindowsPageIfShown();
    }
}

int TfmChild::GetObjectTypeCode() const
{
    return -1;
}

void TfmChild::SetDatabase(TMyDatabase *Database)
{
    if (Database == m_database)
        return;
    m_database = Database;
    ApplyFonts();
}

TMyDatabase *TfmChild::GetDatabase() const
{
    return m_database;
}

void TfmChild::ApplyMessageText(const QString &Text)
{
    Q_UNUSED(Text)
}

void TfmChild::ApplyMessageValue(qint64 Value)
{
    Q_UNUSED(Value)
}

QString TfmChild::GetStorageKey() const
{
    return QString();
}

QString TfmChild::GetStorageSection() const
{
    return QString();
}

QString TfmChild::GetBarsStorageKey() const
{
    const QString key = GetStorageKey();
    if (key.isEmpty())
        return QString();
    QString path = key + QLatin1Char('\\') + GetStorageSection();
    if (!path.endsWith(QLatin1Char('\\')))
        path += QLatin1Char('\\');
    return path + QLatin1String("Bars");
}

QString TfmChild::GetLocalizationName() const
{
    return objectName();
}

bool TfmChild::HasObjectName() const
{
    return !m_stateLoaded && !m_objectName.trimmed().isEmpty();
}

void TfmChild::ObjectChanged(const QString &Name, int TypeCode, int ChangeKind)
{
    Q_UNUSED(Name)
    Q_UNUSED(TypeCode)
    Q_UNUSED(ChangeKind)
}

// ---- stored state ----

void TfmChild::LoadWindowState()
{
    struct Loaded {
        bool &flag;
        ~Loaded() { flag = true; }
    } loaded{m_stateLoaded};
    try {
        if (IsMDIChild() && WindowState() != wsNormal)
            return;
        const QString key = GetStorageKey();
        const QString section = GetStorageSection();
        m_formStorage->SetIniFileName(key);
        m_formStorage->SetIniSection(section);
        if (TBarManager *bars = GetBarManager()) {
            const QString path = GetBarsStorageKey();
            // A layout stored by another build of the program is not used (and gets this build's age).
            if (!path.isEmpty() && !IsBarLayoutStale(path, QString::fromLatin1(BAR_AGE_VALUE))) {
                bars->LoadFromRegistry(path);
                bars->ShowHiddenNonClosableBars();
            }
        }
        if (key.isEmpty() || section.isEmpty())
            return;
        Registry reg;
        const int mdi = reg.openKey(m_formStorage->StorageKey(), false)
                            ? reg.tryReadInteger(QString::fromLatin1(MDI_VALUE)).value_or(-1)
                            : -1;
        // Only a placement of the running style applies.
        if ((mdi != 0 && mdi != 1) || mdi != (RunningMDIStyle() ? 1 : 0))
            return;
        if (!m_formStorage->RestoreFormPlacement())
            return;
        m_placementRestored = true;
        const QVariant state = m_formStorage->StoredValue(QString::fromLatin1(WIN_STATE_VALUE));
        if (!state.isValid() || state.toString().isEmpty())
            return;
        if (!RunningMDIStyle()) {
            bool ok = false;
            const int value = state.toInt(&ok);
            if (ok && value >= 0 && value <= 2)
                SetWindowState(TWindowState(value));
        }
        if (WindowState() == wsMinimized)
            FormActivate();
    } catch (const std::exception &) {
        // A broken stored state leaves the default bounds.
    }
}

void TfmChild::SaveWindowState()
{
    const QString key = GetStorageKey();
    const QString section = GetStorageSection();
    if (!key.isEmpty() && !section.isEmpty()) {
        m_formStorage->SetIniFileName(key);
        m_formStorage->SetIniSection(section);
        m_formStorage->SetStoredValue(QString::fromLatin1(WIN_STATE_VALUE), RunningMDIStyle() ? 0 : int(WindowState()));
        Registry reg;
        if (reg.openKey(m_formStorage->StorageKey(), true))
            reg.writeInteger(QString::fromLatin1(MDI_VALUE), RunningMDIStyle() ? 1 : 0);
        if (!RunningMDIStyle())
            SetWindowState(wsNormal);
        m_formStorage->SaveFormPlacement();
    }
    TBarManager *bars = GetBarManager();
    const QString path = GetBarsStorageKey();
    if (!bars || path.isEmpty())
        return;
    bars->SaveToRegistry(path);
    // Stamped with this build's age, so that the next start uses the layout.
    if (const std::optional<qint32> age = ProgramFileAge()) {
        Registry reg;
        if (reg.openKey(path, true))
            reg.writeInteger(QString::fromLatin1(BAR_AGE_VALUE), *age);
    }
    const QString own = key + QLatin1Char('\\') + section + QLatin1String("\\Bars");
    if (path.compare(own, Qt::CaseInsensitive) != 0)
        DeleteRegistryKey(own);
}

// ---- window events ----

void TfmChild::FormActivate()
{
    TBaseForm::FormActivate();
    if (WindowsManager)
        WindowsManager->AddWindow(this);
    // Coming to the front hands the window the focus: what that sets off may have closed it.
    if (GoingAway())
        return;
    RefreshWindowsPageIfShown();
    if (m_database && dmGlobal)
        dmGlobal->SetCurrentDatabase(m_database);
}

void TfmChild::FormDeactivate()
{
    TBaseForm::FormDeactivate();
    HideCodeInsight();
    if (!AppSettings().GetEditorOptions().contains(myeoShowHyperlinks) && dmGlobal && dmGlobal->SQLPars)
        dmGlobal->SQLPars->ClearLinks();
}

void TfmChild::FormResize()
{
    TBaseForm::FormResize();
    HideCodeInsight();
}

void TfmChild::FormMoved(const QPoint &Delta)
{
    // The completion list stays beside the text it completes.
    IInsightPopup *popup = InsightPopup();
    QWidget *window = popup ? popup->PopupWindow() : nullptr;
    if (window && window->isVisible())
        window->move(window->pos() + Delta);
}

void TfmChild::FormCloseQuery(bool &CanClose)
{
    TBaseForm::FormCloseQuery(CanClose);
    const TWindowState state = WindowState();
    AppSettings().SetMDIChildState(RunningMDIStyle() && state != wsMinimized ? state : wsNormal);
    if (state == wsNormal)
        SaveWindowState();
    CanClose = true;
}

void TfmChild::FormClose(TCloseAction &Action)
{
    TBaseForm::FormClose(Action);
    HideCodeInsight();
    if (WindowsManager)
        WindowsManager->RemoveWindow(this);
    RefreshWindowsPageIfShown();
    Action = caFree;
}

// ---- localization ----

void TfmChild::LocalizerLanguageChanging(int LanguageIndex, bool &AllowChange)
{
    Q_UNUSED(LanguageIndex)
    AllowChange = m_localizing;
}

void TfmChild::LocalizerLanguageChanged()
{
    if (m_localizing)
        return;
    m_localizing = true;
    Localizer()->LocalizeSection(GetLocalizationName());
    m_localizing = false;
}
