/*
 * Runs the window in which a database's tables are laid out as a diagram, passing the user's
 * commands to a TvQDWorkArea that holds the boxes and reports back through callbacks. Controls are
 * built in the order components, actions, bars, because each step uses pointers made before it;
 * the work area follows in FormCreate, so methods that may run earlier test it for null. Names
 * from the table list reach the diagram through AddListedTable. FileName and Modified describe the
 * open diagram, and SetDiagramFile offers to save before they are reset, throwing EAbort on
 * refusal. Loading and reverse engineering share the progress fields that TProgressPanel paints.
 */
#include "visual/designer/VisualDDF.h"

#include "kit/SoUtils.h"
#include "kit/SohoMessageDlg.h"
#include "model/MySQLDatabase.h"
#include "model/MySQLMetaData.h"
#include "model/MySQLTables.h"
#include "kit/KitImages.h"
#include "platform/classes/Application.h"
#include "platform/Abort.h"
#include "platform/Paths.h"
#include "platform/Exception.h"
#include "platform/bars/ActionList.h"
#include "platform/bars/Bars.h"
#include "platform/bars/FormStorage.h"
#include "platform/classes/DragDrop.h"
#include "platform/classes/StatusBar.h"
#include "platform/db/DbError.h"
#include "platform/db/DbSession.h"
#include "shell/CommonFuncs.h"
#include "shell/ImagesDm.h"
#include "shell/LocalizedMessage.h"
#include "shell/OptClasses.h"
#include "shell/OptionsF.h"
#include "sql/SQLScriptF.h"
#include "visual/designer/DiagramPictures.h"
#include "visual/designer/VQDSchema.h"
#include "visual/designer/VQDTable.h"
#include "visual/designer/VQDWorkArea.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QDockWidget>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QSaveFile>
#include <QSplitter>
#include <QSet>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

using localized::msg;

// "Caption|*.a;*.b|..." as the file dialog's name filters: "Caption (*.a *.b)"; a caption's own
// pattern text in brackets is replaced by the patterns.
QStringList NameFilters(const QString &Filter)
{
    const QStringList parts = Filter.split(QLatin1Char('|'));
    QStringList out;
    // Captions sit at even positions and patterns at odd ones, hence the step of two; a last
    // caption with no pattern after it fails the i + 1 test and is dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        // For example "Pictures (*.a;*.b)|*.a;*.b" has its caption cut to "Pictures" and comes out
        // as "Pictures (*.a *.b)", so the patterns are not shown twice.
        QString caption = parts[i];
        if (const qsizetype bracket = caption.indexOf(QLatin1String(" (")); bracket >= 0)
            caption.truncate(bracket);
        QString patterns = parts[i + 1];
        // Qt separates the patterns inside the brackets by spaces, not semicolons.
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << caption + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return out;
}

// The status bar's progress panel: the done part in the highlight colour with white text, the
// rest in the bar's colours, the text centred on both.
class TProgressPanel : public QWidget
{
public:
    // The form is only pointed to, not owned; its progress fields are read afresh at each paint,
    // so a caller changes those and asks for a repaint.
    TProgressPanel(TfmVisualDD *Form, QWidget *Parent) : QWidget(Parent), m_form(Form)
    {
        setObjectName(QStringLiteral("StatusBarProgress"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QRect r = rect();
        const qint64 total = m_form->ProgressTotal;
        const qint64 done = m_form->ProgressDone;
        // A total of zero, as for an empty file, gives an empty bar instead of a division by zero.
        // With a width of 200, 30 done of 120 gives 50 pixels here and 25 percent below; the
        // qint64 operands keep the products from overflowing an int.
        const int doneWidth = total > 0 ? int(r.width() * done / total) : 0;
        const int percent = total > 0 ? int(done * 100 / total) : 0;
        const QString text = FormatMessage(m_form->ProgressText, {QString::number(percent) + QLatin1Char('%')});
        // Both passes draw the text from this same x, so the two halves of a letter cut by the
        // boundary meet exactly. A text wider than the panel gives a negative x and is clipped at
        // both ends.
        const int x = (r.width() - fontMetrics().horizontalAdvance(text)) / 2;
        const QRect textRect(x, 0, r.width(), r.height());
        const QRect doneRect(r.left(), r.top(), doneWidth, r.height());
        const QRect restRect(r.left() + doneWidth, r.top(), r.width() - doneWidth, r.height());
        // The text is drawn twice, each time clipped to one part of the bar, which lets its colour
        // change in the middle of a letter. The restore drops the first clip and pen before the
        // second pass sets its own.
        p.save();
        p.setClipRect(doneRect);
        p.fillRect(doneRect, palette().color(QPalette::Highlight));
        p.setPen(Qt::white);
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text);
        p.restore();
        p.setClipRect(restRect);
        p.fillRect(restRect, palette().color(QPalette::Window));
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text);
    }

private:
    TfmVisualDD *m_form;
};

// The hour-glass while a step runs, restored however it ends.
class TBusyCursor
{
public:
    // Qt keeps override cursors on a stack, so instances may be nested: each destructor pops the
    // one entry its constructor pushed.
    TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
    // A copy would pop a cursor it had never pushed, so copying is ruled out.
    TBusyCursor(const TBusyCursor &) = delete;
    TBusyCursor &operator=(const TBusyCursor &) = delete;
};

} // namespace

TfmVisualDD::TfmVisualDD(QWidget *Owner) : TfmDBDepend(Owner)
{
    setObjectName(QStringLiteral("fmVisualDD"));
    resize(734 + 8, 424 + 60);
    // The file and colour dialogs are run through this member, so replacing it changes how they
    // are all shown. It yields true only when the dialog was accepted.
    RunDialog = [](QDialog *Dialog) { return Dialog->exec() == QDialog::Accepted; };
    BuildComponents();
    BuildActions();
    BuildBars();
}

TfmVisualDD::~TfmVisualDD()
{
    // The bars link actions that die with the window; unlinked first, they are not rebuilt meanwhile.
    for (int i = 0; i < bm->BarCount(); ++i)
        bm->Bars(i)->ItemLinks().Clear();
    // The work area is deleted here, not left to Qt's child cleanup, because it holds a raw
    // pointer to m_schema and callbacks that capture this window; both must outlive it. The flag
    // is raised while the object is still whole, so code run by its destructor can read it. The
    // pointer is null if FormCreate never ran.
    if (WorkArea) {
        WorkArea->Destroying = true;
        delete WorkArea;
        WorkArea = nullptr;
    }
}

// ---- creation ----

void TfmVisualDD::BuildComponents()
{
    // The client area is one column: the splitter takes the spare height, and below it come the
    // thin strip and the status bar at their own heights.
    auto *client = new QVBoxLayout(bm->ClientArea());
    client->setContentsMargins(0, 0, 0, 0);
    client->setSpacing(0);
    spRight = new QSplitter(Qt::Horizontal, bm->ClientArea());
    spRight->setObjectName(QStringLiteral("spRight"));
    // Without this a drag of the handle could shrink the list or the diagram to nothing.
    spRight->setChildrenCollapsible(false);
    client->addWidget(spRight, 1);

    auto *lists = new QFrame(spRight);
    lists->setFrameStyle(QFrame::Panel | QFrame::Raised);
    paLists = lists;
    paLists->setObjectName(QStringLiteral("paLists"));
    auto *listsLayout = new QVBoxLayout(paLists);
    listsLayout->setContentsMargins(1, 1, 1, 1);
    paTables = new QWidget(paLists);
    paTables->setObjectName(QStringLiteral("paTables"));
    listsLayout->addWidget(paTables);
    auto *tablesLayout = new QVBoxLayout(paTables);
    tablesLayout->setContentsMargins(0, 0, 0, 0);
    tablesLayout->setSpacing(0);
    laTables = new QLabel(QStringLiteral("Tables"), paTables);
    laTables->setObjectName(QStringLiteral("laTables"));
    laTables->setAlignment(Qt::AlignCenter);
    // A plain label leaves its background unpainted; this makes the Window colour set below show
    // up.
    laTables->setAutoFillBackground(true);
    QPalette labelPalette = laTables->palette();
    labelPalette.setColor(QPalette::Window, palette().color(QPalette::Dark));
    labelPalette.setColor(QPalette::WindowText, palette().color(QPalette::Base));
    laTables->setPalette(labelPalette);
    QFont labelFont = laTables->font();
    labelFont.setPixelSize(13);
    laTables->setFont(labelFont);
    tablesLayout->addWidget(laTables);
    tlTables = new QTreeWidget(paTables);
    tlTables->setObjectName(QStringLiteral("tlTables"));
    tlTables->setColumnCount(1);
    tlTables->headerItem()->setText(0, QStringLiteral("tlTablesColumn"));
    tlTables->setHeaderHidden(true);
    tlTables->setRootIsDecorated(false);
    tlTables->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several names can be picked and dragged at once; AddListTables reads the whole selection
    // when they are dropped.
    tlTables->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tlTables->setContextMenuPolicy(Qt::CustomContextMenu);
    tablesLayout->addWidget(tlTables);
    connect(tlTables, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (QTreeWidgetItem *node = tlTables->currentItem()) {
            TBusyCursor busy;
            AddListedTable(node->text(0));
        }
    });
    // The list's names are dragged onto the diagram with the program's own drag layer.
    TDragControl::Attach(tlTables, tlTables->viewport())->DragAutomatic = true;
    pmObjectList = new QMenu(this);
    pmObjectList->setObjectName(QStringLiteral("pmObjectList"));
    QAction *miRefresh = pmObjectList->addAction(QStringLiteral("Refresh"));
    miRefresh->setObjectName(QStringLiteral("miRefresh"));
    connect(miRefresh, &QAction::triggered, this, [this] { RefreshTableList(); });
    // For a scroll area this signal gives the position relative to the viewport, so it is the
    // viewport that maps it to the screen.
    connect(tlTables, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &P) { pmObjectList->popup(tlTables->viewport()->mapToGlobal(P)); });
    spRight->addWidget(paLists);

    // The strip stays hidden until PlaceBottomSplitter finds the error bar visible and docked at
    // the bottom.
    spBottom = new QWidget(bm->ClientArea());
    spBottom->setObjectName(QStringLiteral("spBottom"));
    spBottom->setFixedHeight(3);
    spBottom->hide();
    client->addWidget(spBottom);

    StatusBar = new TStatusBar(bm->ClientArea());
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->AddPanel(200);
    client->addWidget(StatusBar);
    // The panel lies over the status bar outside any layout, so nothing resizes it automatically:
    // whoever shows or repaints it must first set its geometry from the status bar's rectangle.
    m_progress = new TProgressPanel(this, StatusBar);
    m_progress->hide();

    // Made without a parent, since BuildBars puts it into the error bar through bccErrors; this is
    // why the components must be built before the bars.
    tlErrors = new QTreeWidget;
    tlErrors->setObjectName(QStringLiteral("tlErrors"));
    tlErrors->setColumnCount(1);
    tlErrors->headerItem()->setText(0, QStringLiteral("Errors"));
    tlErrors->setRootIsDecorated(false);
    tlErrors->setSelectionBehavior(QAbstractItemView::SelectRows);
    tlErrors->setContextMenuPolicy(Qt::CustomContextMenu);
    pmErrors = new QMenu(this);
    pmErrors->setObjectName(QStringLiteral("pmErrors"));
    QAction *miClearErrors = pmErrors->addAction(QStringLiteral("Clear errors"));
    miClearErrors->setObjectName(QStringLiteral("miClearErrors"));
    connect(miClearErrors, &QAction::triggered, this, [this] { tlErrors->clear(); });
    connect(tlErrors, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &P) { pmErrors->popup(tlErrors->viewport()->mapToGlobal(P)); });

    dlgSave = new QFileDialog(this);
    dlgSave->setObjectName(QStringLiteral("dlgSave"));
    dlgSave->setAcceptMode(QFileDialog::AcceptSave);
    dlgSave->setOption(QFileDialog::DontUseNativeDialog);
    dlgSave->setDefaultSuffix(QStringLiteral("twd"));
    // Filter numbers are one-based for dlgSaveTypeChange while the list index is zero-based: the
    // first filter gives 1, and one that is not found gives -1 + 1 = 0.
    connect(dlgSave, &QFileDialog::filterSelected, this,
            [this](const QString &Filter) { dlgSaveTypeChange(int(dlgSave->nameFilters().indexOf(Filter)) + 1); });
    dlgOpen = new QFileDialog(this);
    dlgOpen->setObjectName(QStringLiteral("dlgOpen"));
    dlgOpen->setAcceptMode(QFileDialog::AcceptOpen);
    dlgOpen->setFileMode(QFileDialog::ExistingFile);
    dlgOpen->setOption(QFileDialog::DontUseNativeDialog);
    dlgOpen->setDefaultSuffix(QStringLiteral("twd"));
    dlgOpen->setNameFilters(NameFilters(QStringLiteral("Tidewell diagrams|*.twd|All files|*.*")));
    dlgColor = new QColorDialog(this);
    dlgColor->setObjectName(QStringLiteral("dlgColor"));
    dlgColor->setOption(QColorDialog::DontUseNativeDialog);

    pmEdit = new QMenu(this);
    pmEdit->setObjectName(QStringLiteral("pmEdit"));

    // These names are the contract with SaveWindowState, which fills the values, and
    // LoadWindowState, which reads them back; a rename has to be made in all three places.
    FormStorage()->AddStoredValue(QStringLiteral("paTables.Visible"));
    FormStorage()->AddStoredValue(QStringLiteral("paLists.Visible"));
    FormStorage()->AddStoredValue(QStringLiteral("paLists.Width"));
}

void TfmVisualDD::BuildActions()
{
    TActionList *actions = ObjectActions();
    // Each action gets its whole behaviour from the Run closure, so the callers below need only a
    // name, a caption and a lambda. The closures capture this, and the lambdas read WorkArea when
    // they run, not now, when it does not exist yet.
    auto add = [actions](const char *Name, const QString &Caption, const char *Category, const QString &Hint,
                         const QKeySequence &Key, std::function<void(TAction *)> Run) {
        TAction *a = actions->AddAction(QLatin1String(Name), Caption, Key);
        a->SetCategory(QLatin1String(Category));
        a->setToolTip(Hint);
        a->OnExecute = std::move(Run);
        return a;
    };
    aNewDiagram = add("aNewDiagram", QStringLiteral("New"), "DiagramActions", QStringLiteral("New Diagram"),
                      QKeySequence(Qt::CTRL | Qt::Key_N), [this](TAction *) { NewDiagram(); });
    aOpenDiagram = add("aOpenDiagram", QStringLiteral("Open"), "DiagramActions", QStringLiteral("Open Diagram"),
                       QKeySequence(Qt::CTRL | Qt::Key_L), [this](TAction *) { OpenDiagram(); });
    aSaveDiagram = add("aSaveDiagram", QStringLiteral("Save"), "DiagramActions", QStringLiteral("Save Diagram"),
                       QKeySequence(Qt::CTRL | Qt::Key_S), [this](TAction *) { SaveDiagram(); });
    aSaveAs = add("aSaveAs", QStringLiteral("Save As..."), "DiagramActions", QStringLiteral("Save Diagram As..."), {},
                  [this](TAction *) { SaveDiagramAs(); });
    aPrintSetup = add("aPrintSetup", QStringLiteral("Print Setup"), "DiagramActions", QStringLiteral("Print Setup"), {},
                      [this](TAction *) { WorkArea->PrintSetup(); });
    // The print action already exists at this point; only its caption and its handler are
    // replaced.
    aPrint->setText(QStringLiteral("Print..."));
    aPrint->OnExecute = [this](TAction *) { PrintObject(); };
    aArrangeObjects = add("aArrangeObjects", QStringLiteral("Arrange Objects"), "EditActions",
                          QStringLiteral("Arrange Objects"), {}, [this](TAction *) { ArrangeObjects(); });
    aReverseEngineer = add("aReverseEngineer", QStringLiteral("Reverse Engineer"), "EditActions",
                           QStringLiteral("Reverse Engineer"), {}, [this](TAction *) { ReverseEngineer(); });
    aCloseObjects = add("aCloseObjects", QStringLiteral("Close Object(s)"), "EditActions",
                        QStringLiteral("Close Object(s)"), {}, [this](TAction *) {
                            // The loop walks a copy because closing a box can change the work
                            // area's selection, which would upset an iteration over the live list.
                            // Copying a QList is cheap, as the data is shared until one side
                            // changes.
                            const QList<TvQDPlotObject *> selected = WorkArea->Selection;
                            for (TvQDPlotObject *box : selected)
                                WorkArea->PostCloseObject(box);
                        });
    aCreateTable = add("aCreateTable", QStringLiteral("Create Table"), "EditActions", QStringLiteral("Create Table"), {},
                       [this](TAction *) { WorkArea->CreateTable(); });
    aEditObject = add("aEditObject", QStringLiteral("Edit Object"), "EditActions", QStringLiteral("Edit Object"), {},
                      [this](TAction *) {
                          if (TvQDPlotObject *box = WorkArea->SingleSelected())
                              box->Edit();
                      });
    aDropObjects = add("aDropObjects", QStringLiteral("Drop Object(s)"), "EditActions", QStringLiteral("Drop Object(s)"),
                       {}, [this](TAction *) { WorkArea->DropSelected(); });
    aCreateLink = add("aCreateLink", QStringLiteral("Create Link"), "EditActions", QStringLiteral("Create Link"), {},
                      [this](TAction *) { WorkArea->CreateLink(); });
    // Mode is captured by value and later handed to SetDisplayModeOfSelection. The popup handler
    // in BuildBars reads the same numbers back: 0 for captions, 1 for short, anything else as
    // full.
    auto mode = [this, add](const char *Name, const QString &Caption, int Mode) {
        TAction *a = add(Name, Caption, "DisplayMode", QString(), {}, [this, Mode](TAction *) { SetDisplayModeOfSelection(Mode); });
        a->setCheckable(true);
        return a;
    };
    aCaptionsOnly = mode("aCaptionsOnly", QStringLiteral("Captions Only"), 0);
    aShortMode = mode("aShortMode", QStringLiteral("Short"), 1);
    aFullMode = mode("aFullMode", QStringLiteral("Full"), 2);
    aTypeMode = mode("aTypeMode", QStringLiteral("Field types"), 2);
    aDomainMode = mode("aDomainMode", QStringLiteral("Field domains"), 2);
    aTuneSizes = add("aTuneSizes", QStringLiteral("Tune size(s)"), "DisplayMode", QString(),
                     QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_T), [this](TAction *) {
                         // Only list-like boxes have a size to tune; other kinds in a mixed
                         // selection are passed over.
                         for (TvQDPlotObject *box : WorkArea->Selection)
                             if (auto *list = dynamic_cast<TvQDListPlotObject *>(box))
                                 list->TuneSize();
                     });
    aSelectAll = add("aSelectAll", QStringLiteral("Select All"), "DiagramActions", QString(),
                     QKeySequence(Qt::CTRL | Qt::Key_A), [this](TAction *) { WorkArea->SelectAll(); });
    // Both actions below take a copy of this closure, so it may go out of scope at the end of the
    // method; it holds nothing but the window pointer.
    auto autoSize = [this](bool On) {
        for (TvQDPlotObject *box : WorkArea->Selection)
            if (auto *list = dynamic_cast<TvQDListPlotObject *>(box))
                list->SetAutoSize(On);
    };
    aSetAutoSize = add("aSetAutoSize", QStringLiteral("Set auto size"), "DisplayMode", QString(), {},
                       [autoSize](TAction *) { autoSize(true); });
    aClearAutoSize = add("aClearAutoSize", QStringLiteral("Clear auto size"), "DisplayMode", QString(), {},
                         [autoSize](TAction *) { autoSize(false); });
    aExtract = add("aExtract", QStringLiteral("Extract Metadata"), "DiagramActions", QStringLiteral("Extract Metadata"),
                   {}, [this](TAction *) { Extract(); });
    aSaveAsImage = add("aSaveAsImage", QStringLiteral("Save As Image..."), "DiagramActions",
                       QStringLiteral("Save As Image"), {}, [this](TAction *) { SaveAsImage(); });

    // The handler already installed is kept and called first. UpdateActions then sets the states
    // of the window's own actions, whichever action was being updated, so its decisions stand
    // last.
    auto baseUpdate = actions->OnUpdate;
    actions->OnUpdate = [this, baseUpdate](TAction *Action, bool &Handled) {
        if (baseUpdate)
            baseUpdate(Action, Handled);
        UpdateActions();
    };

    auto item = [this](const char *Name, QAction *Action) {
        pmEdit->addAction(Action);
        Q_UNUSED(Name)
    };
    item("miArrange", aArrangeObjects);
    item("miShowDB", aReverseEngineer);
    pmEdit->addSeparator();
    item("miEditObject", aEditObject);
    item("miCloseObjects", aCloseObjects);
    item("miDropObjects", aDropObjects);
    pmEdit->addSeparator();
    item("miCreateTable", aCreateTable);
    item("miCreateLink", aCreateLink);
    // The menu is refreshed just before it appears, so the enabled entries match the selection at
    // that moment.
    connect(pmEdit, &QMenu::aboutToShow, this, [this] { UpdateActions(); });
}

void TfmVisualDD::BuildBars()
{
    const int catDefault = bm->AddCategory(QStringLiteral("Default"));
    const int catAlignment = bm->AddCategory(QStringLiteral("Alignment"));
    const int catDisplay = bm->AddCategory(QStringLiteral("Display Mode"));
    const int catActions = bm->AddCategory(QStringLiteral("Actions"));
    // For a button that fronts an action: the caption comes from the action, and the click and the
    // enabled state are the action's business, so no OnClick is set.
    auto button = [this](const char *Name, QAction *Action, int Category) {
        TBarButton *b = bm->AddButton(QLatin1String(Name), Action->text(), Category);
        b->SetAction(Action);
        return b;
    };
    // For a toggle with no action behind it: the caller supplies OnClick and reads Down() there.
    // Group 0 leaves the button independent; the three tool buttons share group 1.
    auto check = [this](const char *Name, const QString &Caption, int Category, int Group = 0) {
        TBarButton *b = bm->AddButton(QLatin1String(Name), Caption, Category);
        b->SetButtonStyle(TBarButtonStyle::Checked);
        if (Group)
            b->SetGroupIndex(Group);
        return b;
    };

    bbNew = button("bbNew", aNewDiagram, catDefault);
    bbLoad = button("bbLoad", aOpenDiagram, catDefault);
    bbSaveAs = button("bbSaveAs", aSaveAs, catDefault);
    pmSave = bm->AddPopupMenu(QStringLiteral("pmSave"));
    pmSave->ItemLinks().Add(bbSaveAs);
    bbSave = button("bbSave", aSaveDiagram, catDefault);
    bbSave->SetButtonStyle(TBarButtonStyle::DropDown);
    bbSave->SetDropDownMenu(pmSave);
    bbSaveAsImage = button("bbSaveAsImage", aSaveAsImage, catDefault);
    bbTables = check("bbTables", QStringLiteral("Tables"), catDefault);
    // The starting state is set before OnClick is attached, so no handler runs while the window is
    // still being built.
    bbTables->SetDown(true);
    bbTables->OnClick = [this](TBarItem *) {
        paTables->setVisible(bbTables->Down());
        paLists->setVisible(bbTables->Down());
    };
    bbErrors = check("bbErrors", QStringLiteral("Errors"), catDefault);
    bbErrors->SetHint(QStringLiteral("Show Error Window"));
    bbErrors->OnClick = [this](TBarItem *) { ShowErrorsBar(bbErrors->Down()); };
    bbSelectMode = check("bbSelectMode", QStringLiteral("Select Mode"), catDefault, 1);
    bbZoomIn = check("bbZoomIn", QStringLiteral("Zoom In"), catDefault, 1);
    bbZoomOut = check("bbZoomOut", QStringLiteral("Zoom Out"), catDefault, 1);
    // Pressed before toolMode attaches the handlers, which use WorkArea; that pointer is still
    // null here.
    bbSelectMode->SetDown(true);
    // A handler acts only if its button is down after the click, so a button being released does
    // not overwrite the mode chosen by another. Button and Mode are captured by value because
    // these parameters are gone once toolMode returns.
    const auto toolMode = [this](TBarButton *Button, quint8 Mode) {
        Button->OnClick = [this, Button, Mode](TBarItem *) {
            if (Button->Down())
                WorkArea->ToolMode = Mode;
        };
    };
    toolMode(bbSelectMode, 0);
    toolMode(bbZoomIn, 1);
    toolMode(bbZoomOut, 2);
    bbPrintSetup = button("bbPrintSetup", aPrintSetup, catDefault);
    bbPrint = button("bbPrint", aPrint, catDefault);
    bbArrange = button("bbArrange", aArrangeObjects, catActions);
    bbReverseEngineer = button("bbReverseEngineer", aReverseEngineer, catActions);

    bbCaptions = button("bbCaptions", aCaptionsOnly, catDisplay);
    bbShortMode = button("bbShortMode", aShortMode, catDisplay);
    bbFullMode = button("bbFullMode", aFullMode, catDisplay);
    for (TBarButton *b : {bbCaptions, bbShortMode, bbFullMode})
        b->SetButtonStyle(TBarButtonStyle::Checked);
    bbTuneSizes = button("bbTuneSizes", aTuneSizes, catDisplay);
    bbSetAutoSize = button("bbSetAutoSize", aSetAutoSize, catDisplay);
    bbClearAutoSize = button("bbClearAutoSize", aClearAutoSize, catDisplay);
    bbShowGrid = check("bbShowGrid", QStringLiteral("Show grid in objects"), catDisplay);
    // The choice goes both to the open diagram and to the settings. ApplyOptions copies the
    // setting back into the work area and this button, so writing only the first would lose the
    // choice at the next options change.
    bbShowGrid->OnClick = [this](TBarItem *) {
        WorkArea->Options()->SetShowGrid(bbShowGrid->Down());
        AppSettings().SetDesignerShowGrid(bbShowGrid->Down());
    };
    pmDisplayMode = bm->AddPopupMenu(QStringLiteral("pmDisplayMode"));
    pmDisplayMode->ItemLinks().Add(bbCaptions);
    pmDisplayMode->ItemLinks().Add(bbShortMode);
    pmDisplayMode->ItemLinks().Add(bbFullMode);
    pmDisplayMode->ItemLinks().Add(bbTuneSizes, true);
    pmDisplayMode->ItemLinks().Add(bbSetAutoSize, true);
    pmDisplayMode->ItemLinks().Add(bbClearAutoSize);
    pmDisplayMode->ItemLinks().Add(bbShowGrid, true);
    // The check marks are worked out each time the menu opens, not kept up to date in between. All
    // five are cleared first, and one is set again only if exactly one list-like box is selected;
    // with several boxes, or none, no mode is marked.
    pmDisplayMode->OnPopup = [this](TBarPopupMenu *) {
        for (TAction *a : {aCaptionsOnly, aShortMode, aFullMode, aTypeMode, aDomainMode})
            a->setChecked(false);
        if (WorkArea->SelectedCount() == 1)
            if (auto *list = dynamic_cast<TvQDListPlotObject *>(WorkArea->GetSelected(0))) {
                // For instance a box in mode 1 marks Short, and one in mode 2 marks Full.
                const int mode = list->DisplayMode();
                (mode == 0 ? aCaptionsOnly : mode == 1 ? aShortMode : aFullMode)->setChecked(true);
            }
    };
    bbDisplayMode = bm->AddButton(QStringLiteral("bbDisplayMode"), QStringLiteral("Display Mode"), catDisplay);
    bbDisplayMode->SetButtonStyle(TBarButtonStyle::DropDown);
    bbDisplayMode->SetDropDownMenu(pmDisplayMode);
    // The button has no command of its own, so a click anywhere on it opens the menu.
    bbDisplayMode->SetDropDownOnClick(true);

    bbEditObject = button("bbEditObject", aEditObject, catActions);
    bbCloseObjects = button("bbCloseObjects", aCloseObjects, catActions);
    bbDropObjects = button("bbDropObjects", aDropObjects, catActions);
    bbCreateTable = button("bbCreateTable", aCreateTable, catActions);
    bbSelectAll = button("bbSelectAll", aSelectAll, catActions);
    pmEditActions = bm->AddPopupMenu(QStringLiteral("pmEditActions"));
    pmEditActions->ItemLinks().Add(bbEditObject);
    pmEditActions->ItemLinks().Add(bbCloseObjects);
    pmEditActions->ItemLinks().Add(bbDropObjects);
    pmEditActions->ItemLinks().Add(bbCreateTable, true);
    pmEditActions->ItemLinks().Add(bbSelectAll, true);
    bbEditActions = bm->AddButton(QStringLiteral("bbEditActions"), QStringLiteral("Edit Actions"), catActions);
    bbEditActions->SetButtonStyle(TBarButtonStyle::DropDown);
    bbEditActions->SetDropDownMenu(pmEditActions);
    bbEditActions->SetDropDownOnClick(true);
    bbSetDefLinkColor = bm->AddButton(QStringLiteral("bbSetDefLinkColor"), QStringLiteral("Set Default Link Color"), catActions);
    bbSetDefLinkColor->OnClick = [this](TBarItem *) { SetDefaultLinkColor(); };
    bbCreateLink = button("bbCreateLink", aCreateLink, catActions);
    bbExtract = button("bbExtract", aExtract, catActions);
    bbProcs = check("bbProcs", QStringLiteral("Stored Procedures"), catDefault);
    bbViews = check("bbViews", QStringLiteral("Views"), catDefault);

    bcbZoom = bm->AddItem<TBarCombo>(QStringLiteral("bcbZoom"), catDefault);
    bcbZoom->SetCaption(QStringLiteral("Zoom"));
    bcbZoom->SetEditable(true);
    bcbZoom->SetWidth(57);
    bcbZoom->SetItems({QStringLiteral("10%"), QStringLiteral("25%"), QStringLiteral("50%"), QStringLiteral("75%"),
                       QStringLiteral("100%"), QStringLiteral("200%"), QStringLiteral("500%"), QStringLiteral("750%"),
                       QStringLiteral("1000%"), QStringLiteral("Other ...")});
    // Index 4 is "100%", the same zoom that FormCreate and NewDiagram give the work area.
    bcbZoom->SetItemIndex(4);
    bcbZoom->OnExit = [this](TBarCombo *) { ApplyZoomText(); };
    // Two names for one and the same button; the toolbar below links it through the second.
    bbDefSzie = bbDefaultSize;

    TBarItemLinks &links = ToolBar->ItemLinks();
    // The toolbar arrives with links already in it; they are removed so that the order below is
    // the complete toolbar.
    links.Clear();
    links.Add(bbDBList);
    links.Add(bbNew, true);
    links.Add(bbLoad);
    links.Add(bbSave);
    links.Add(bbSaveAsImage, true);
    links.Add(bbTables, true);
    links.Add(bbErrors, true);
    links.Add(bbSelectMode, true);
    links.Add(bbZoomIn);
    links.Add(bbZoomOut);
    links.Add(bbPrintSetup, true);
    links.Add(bbPrint);
    links.Add(bbArrange, true);
    links.Add(bbReverseEngineer);
    links.Add(bbDisplayMode, true);
    links.Add(bbEditActions);
    links.Add(bbSetDefLinkColor);
    links.Add(bbCreateLink, true);
    links.Add(bbExtract, true);
    links.Add(bcbZoom, true);
    links.Add(bbDefSzie, true);

    AlignPalette = bm->AddBar(QStringLiteral("AlignPalette"), QStringLiteral("Alignment Palette"), dcLeft,
                              {.NotDocking = {dsTop, dsBottom}});
    // Kind is only meaningful together with Space, because the numbering starts again for the
    // spacing rows: 1 means AlignSelection(1) for right edges, but SpaceEqually(1) for the
    // vertical spacing row.
    const struct {
        const char *Name;
        const char *Caption;
        int Kind;
        bool Space;
    } aligns[] = {{"bbAlignLeftEdges", "Align left edges", 0, false},
                  {"bbAlignRightEdges", "Align right edges", 1, false},
                  {"bbAlignTops", "Align tops", 2, false},
                  {"bbAlignBottoms", "Align bottoms", 3, false},
                  {"bbAlignHorzCenters", "Align horizontal centers", 4, false},
                  {"bbAlignVertCenters", "Align vertical centers", 5, false},
                  {"bbHorzSpaceEqually", "Space equally, horizontal", 0, true},
                  {"bbVertSpaceEqually", "Space equally, vertical", 1, true}};
    for (const auto &a : aligns) {
        TBarButton *b = bm->AddButton(QLatin1String(a.Name), QLatin1String(a.Caption), catAlignment);
        // Plain copies for the closure to keep: the table and the loop's reference into it vanish
        // when this method returns, while the button lives on.
        const int kind = a.Kind;
        const bool space = a.Space;
        b->OnClick = [this, kind, space](TBarItem *) {
            if (space)
                WorkArea->SpaceEqually(kind);
            else
                WorkArea->AlignSelection(kind);
        };
        AlignPalette->ItemLinks().Add(b, true);
        AlignButtons << b;
    }

    bccErrors = bm->AddItem<TBarContainerItem>(QStringLiteral("bccErrors"), catDefault);
    bccErrors->SetControl(tlErrors);
    Errors = bm->AddBar(QStringLiteral("Errors"), QStringLiteral("Errors"), dcBottom,
                        {.Kind = TBarKind::Container, .NotDocking = {dsLeft, dsRight}});
    Errors->ItemLinks().Add(bccErrors);
    // Hidden before the visibility handler below is attached, so this first change does not go
    // through it.
    Errors->SetVisible(false);

    // The bar can be shown or hidden by other means than its button, so the button, the list and
    // the strip are brought into line here. The handler that was there before is captured and
    // called first, for every bar.
    bm->OnBarVisibleChange = [this, base = bm->OnBarVisibleChange](TBarManager *Sender, TBar *Bar) {
        if (base)
            base(Sender, Bar);
        if (Bar == Errors) {
            bbErrors->SetDown(Errors->Visible());
            tlErrors->setVisible(Errors->Visible());
            PlaceBottomSplitter();
        }
    };
    bm->OnBarDockingStyleChange = [this](TBarManager *, TBar *) { PlaceBottomSplitter(); };

    // Enter in the zoom box, or a choice from its list, applies the zoom; "Other ..." clears it.
    for (QWidget *w : bcbZoom->Controls()) {
        // The bar item may be shown through several controls, and only the real combo boxes among
        // them have the signals needed here.
        auto *combo = qobject_cast<QComboBox *>(w);
        if (!combo)
            continue;
        // Qt sends this signal only for a choice made by the user, so the SetText calls made in
        // response do not trigger it again. The last entry, index 9 of the ten above, is "Other
        // ...", which empties the box for typing.
        connect(combo, &QComboBox::activated, this, [this](int Index) {
            if (Index == bcbZoom->Items().size() - 1)
                bcbZoom->SetText(QString());
            else
                ApplyZoomText();
        });
        if (combo->lineEdit()) {
            connect(combo->lineEdit(), &QLineEdit::returnPressed, this, [this] { ApplyZoomText(); });
        }
    }
}

void TfmVisualDD::BindWorkArea()
{
    using namespace std::placeholders;
    // Only drags that start in the table list are welcome, so the drop handler need not look at
    // the source and can read the list's selection directly.
    WorkArea->OnDragOver = [this](QObject *, QWidget *Source, int, int, TDragState, bool &Accept) {
        Accept = Source == tlTables;
    };
    WorkArea->OnDragDrop = [this](QObject *, QWidget *, int X, int Y) { AddListTables(X, Y); };
    WorkArea->OnChange = [this](QObject *) { Modified = true; };
    // A zoom counts as a change only if there is something on the diagram; an empty one stays
    // unmodified. An earlier change is never forgotten, since the old value is kept in the
    // condition.
    WorkArea->OnZoomChange = [this](QObject *) {
        Modified = Modified || WorkArea->ObjectCount() > 0;
        bcbZoom->SetText(QString::number(WorkArea->Zoom()) + QLatin1Char('%'));
    };
    // The read position in the stream serves as the done amount, which fits the total that
    // SetProgressMode took from the stream's size.
    WorkArea->OnLoadProgress = [this](QObject *, QIODevice *Stream) {
        ProgressDone = qint32(Stream->pos());
        RepaintStatus();
    };
    WorkArea->OnError = [this](QObject *, const QString &Text) { AddError(Text); };
    // The placeholders must match the number of arguments in each callback's signature; adding a
    // parameter to a handler means adding one here as well.
    WorkArea->OnCreateTable = std::bind(&TfmVisualDD::WorkAreaCreateTable, this, _1, _2, _3);
    WorkArea->OnCreateLink = std::bind(&TfmVisualDD::WorkAreaConstraint, this, _1, _2, _3, _4, _5, _6, _7);
    // Setting a primary key is handled by the same method as creating a link, so
    // WorkAreaConstraint serves both events.
    WorkArea->OnSetPrimaryKey = WorkArea->OnCreateLink;
    WorkArea->OnDropObject = std::bind(&TfmVisualDD::WorkAreaDropObject, this, _1, _2, _3);
    WorkArea->OnDropObjectList = std::bind(&TfmVisualDD::WorkAreaDropObjectList, this, _1, _2, _3);
    WorkArea->OnEditObject = std::bind(&TfmVisualDD::WorkAreaEditObject, this, _1, _2);
    WorkArea->OnAddItem = std::bind(&TfmVisualDD::WorkAreaAddItem, this, _1, _2, _3, _4);
    WorkArea->OnEditItem = std::bind(&TfmVisualDD::WorkAreaEditItem, this, _1, _2, _3, _4);
    WorkArea->OnDropItem = std::bind(&TfmVisualDD::WorkAreaDropItem, this, _1, _2, _3, _4);
    // AColor goes in as the link's present colour and comes out changed only if the dialog is
    // accepted; a cancel leaves both it and Modified alone.
    WorkArea->OnGetLinkColor = [this](QObject *, TvQDLink *, TColor &AColor) {
        dlgColor->setCurrentColor(ColorToQColor(AColor));
        if (RunDialog(dlgColor)) {
            AColor = QColorToColor(dlgColor->currentColor());
            Modified = true;
        }
    };
    WorkArea->BackgroundMenu = pmEdit;
}

void TfmVisualDD::FormCreate()
{
    TfmDBDepend::FormCreate();
    SetObjectName(msg("sVisualDD", "Visual Database Designer"));
    Modified = false;
    // From here on the null tests on WorkArea elsewhere let their code through.
    WorkArea = new TvQDWorkArea(this);
    WorkArea->setObjectName(QStringLiteral("WorkArea"));
    // Position 0 places the diagram to the left of the table list, which BuildComponents has
    // already added.
    spRight->insertWidget(0, WorkArea);
    // The diagram takes the change when the window is resized, while the list tends to keep its
    // width. The starting widths below are 734 - 185 = 549 and 185.
    spRight->setStretchFactor(0, 1);
    spRight->setStretchFactor(1, 0);
    spRight->setSizes({734 - 185, 185});
    // The zoom is set before BindWorkArea attaches OnZoomChange, so this first call reaches no
    // handler of the window.
    WorkArea->SetZoom(100);
    BindWorkArea();
    ApplyOptions();
}

// ---- options and the child-window overrides ----

void TfmVisualDD::ApplyOptions()
{
    // The options may change, or the base class may call in, before FormCreate has made the work
    // area; FormCreate applies the options itself once it has.
    if (!WorkArea)
        return;
    TAppSettings &s = AppSettings();
    const TEnvVDDPalette *palette = s.GetDesignerPalette();
    WorkArea->SetColor(palette->Color);
    WorkArea->SetLinkColor(palette->LinkColor);
    // Most options are plain assignments that cause no repaint by themselves, hence the single
    // viewport update at the end.
    TvQDWorkAreaOptions *o = WorkArea->Options();
    o->ObjectColor = palette->ObjColor;
    o->ObjectFontColor = palette->ObjFontColor;
    o->ObjectActiveColor = palette->ActiveObjColor;
    o->ObjectActiveFontColor = palette->ActiveObjFontColor;
    o->ItemColor = palette->ItemColor;
    o->ItemFontColor = palette->ItemFontColor;
    o->ItemActiveColor = palette->ActiveItemColor;
    o->ItemActiveFontColor = palette->ActiveItemFontColor;
    o->ObjectBorder = s.GetDesignerBorderKind();
    o->DragFieldName = s.GetDesignerDragFieldName();
    o->HideSelection = s.GetDesignerHideSelection();
    o->Flat = s.GetDesignerFlat();
    o->FlatCaptionBtns = s.GetDesignerFlatButtons();
    o->SetShowGrid(s.GetDesignerShowGrid());
    o->SetShowIcons(s.GetDesignerShowIcons());
    // The button follows the setting here, just as its OnClick writes the setting, so the two
    // agree after either changes.
    bbShowGrid->SetDown(o->GetShowGrid());
    WorkArea->viewport()->update();
}

void TfmVisualDD::InitHelpContext()
{
    TfmDBDepend::InitHelpContext();
    SetHelpContext(this, 960);
}

int TfmVisualDD::GetObjectTypeCode() const
{
    return otVisualDesigner;
}

QString TfmVisualDD::GetStorageKey() const
{
    return QLatin1String(DBFORMS_KEY);
}

QString TfmVisualDD::GetStorageSection() const
{
    // Without a database or an object name there is no section. Otherwise each alias has its own:
    // "Sales" gives "Sales\DBTools\VisualDD", so the list's width and visibility are kept per
    // database.
    if (!GetDatabase() || GetObjectName().isEmpty())
        return QString();
    return GetDatabase()->Alias() + QStringLiteral("\\DBTools\\VisualDD");
}

QString TfmVisualDD::GetBarsStorageKey() const
{
    // The alias plays no part in this key, so unlike the window state the bar layout is common to
    // all databases.
    return QLatin1String(FORMS_KEY) + QStringLiteral("\\CommonBars\\VisualDD");
}

void TfmVisualDD::LoadWindowState()
{
    // The bar is hidden ahead of the base class's restore, so whatever the restore does to it
    // comes last.
    Errors->SetVisible(false);
    TfmDBDepend::LoadWindowState();
    const auto stored = [this](const char *Name) { return FormStorage()->StoredValue(QLatin1String(Name)).toString(); };
    // Empty text means that nothing was stored and yields the default; "True" and "1" count as
    // true and any other text as false.
    const auto flag = [](const QString &Text, bool Default) {
        return Text.isEmpty() ? Default : (Text == QLatin1String("True") || Text == QLatin1String("1"));
    };
    paTables->setVisible(flag(stored("paTables.Visible"), true));
    paLists->setVisible(flag(stored("paLists.Visible"), true));
    bool ok = false;
    const int width = stored("paLists.Width").toInt(&ok);
    // With a splitter 742 wide and 185 stored, the diagram gets 557 and the list 185. The max
    // keeps the first size at 1 or more when the stored width exceeds the splitter's present
    // width.
    if (ok && width > 0)
        spRight->setSizes({std::max(1, spRight->width() - width), width});
    // isHidden tells whether the panel itself was hidden. isVisible would also be false merely
    // because the window is not on screen yet, and the button would come up released.
    bbTables->SetDown(!paTables->isHidden());
}

void TfmVisualDD::SaveWindowState()
{
    const auto text = [](bool On) { return On ? QStringLiteral("True") : QStringLiteral("False"); };
    // The values are put into the storage before the base class saves, so they are already there
    // when its code runs. isHidden is used for the same reason as in LoadWindowState: it does not
    // depend on whether the window is showing.
    FormStorage()->SetStoredValue(QStringLiteral("paTables.Visible"), text(!paTables->isHidden()));
    FormStorage()->SetStoredValue(QStringLiteral("paLists.Visible"), text(!paLists->isHidden()));
    FormStorage()->SetStoredValue(QStringLiteral("paLists.Width"), paLists->width());
    TfmDBDepend::SaveWindowState();
}

void TfmVisualDD::UpdateCaption()
{
    QString caption = GetObjectName();
    TMyDatabase *database = GetDatabase();
    // With both known the title ends in " - [Sales] [plan.twd]", with one of them in a single
    // bracket. Both values go into one arg call, which fills the places in one pass, so a "%2"
    // inside an alias would not be replaced.
    if (database && !FileName.isEmpty())
        caption += QStringLiteral(" - [%1] [%2]").arg(database->Alias(), FileName);
    else if (database)
        caption += QStringLiteral(" - [%1]").arg(database->Alias());
    else if (!FileName.isEmpty())
        caption += QStringLiteral(" - [%1]").arg(FileName);
    setWindowTitle(caption);
    if (TBar *bar = GetToolBar())
        bar->SetCaption(windowTitle());
}

int TfmVisualDD::GetPluginObjectKind() const
{
    return 0;
}

void TfmVisualDD::ShowSQLHelp() {}

void TfmVisualDD::CompileObject() {}

void TfmVisualDD::PrintObject()
{
    // A refused print setup ends the command, and nothing is printed.
    if (WorkArea->PrintSetup())
        WorkArea->Print();
}

void TfmVisualDD::SetDatabase(TMyDatabase *Database)
{
    // Both questions, about the open transaction and about unsaved changes, come before anything
    // is switched. Cancelling either throws EAbort and leaves the window on its old database.
    CheckTransaction();
    if (WorkArea)
        NewDiagram();
    TfmDBDepend::SetDatabase(Database);
    // The session is made once and kept; later calls only point it at another connection, or at
    // none when the database is null.
    if (!Tr) {
        Tr = std::make_unique<DbSession>();
        Tr->SetAutoCommit(true);
    }
    Tr->SetConnection(Database ? &Database->Connection() : nullptr);
    // The file dialogs start in the database's folder for metadata files, else in the documents.
    const QString folder = Database ? Database->MetaDir : QString();
    FileDialogStartIn(dlgSave, folder);
    FileDialogStartIn(dlgOpen, folder);
    // The work area must let go of the old schema before the assignment to m_schema destroys it;
    // in the other order it would hold a dangling pointer for a moment. The new schema is handed
    // over once it exists.
    if (WorkArea)
        WorkArea->SetDatabase(nullptr);
    m_schema = Database ? std::make_unique<TvQDMySQLSchema>(Database) : nullptr;
    if (WorkArea)
        WorkArea->SetDatabase(m_schema.get());
    RefreshTableList();
    // Changing the schema may have fired OnChange, and an empty diagram on a new database has
    // nothing to save.
    Modified = false;
    UpdateCaption();
}

void TfmVisualDD::FormClose(TCloseAction &Action)
{
    TfmDBDepend::FormClose(Action);
    // The save question is asked here. If the user cancels it, EAbort leaves the method before
    // Action becomes caFree.
    NewDiagram();
    Action = caFree;
}

// ---- steps ----

void TfmVisualDD::CheckTransaction()
{
    // No session yet, or none with work pending, means there is nothing to ask and the caller
    // simply goes on.
    if (!Tr || !Tr->InTransaction())
        return;
    const int answer = ShowCustomButtonsDialog(
        windowTitle() + QStringLiteral(": ") + msg("sTransactionActive", "Transaction is active. Commit?"), mtConfirmation,
        {msg("sCommit", "Commit"), msg("sRollback", "Rollback"), msg("sCancel", "Cancel")});
    // Answers are numbered from 1 in the order of the buttons. Everything but Commit and Rollback
    // throws EAbort, so a caller gets control back only when the transaction has been dealt with.
    if (answer == 1)
        Tr->Commit();
    else if (answer == 2)
        Tr->Rollback();
    else
        throw EAbort();
}

void TfmVisualDD::RefreshTableList()
{
    TMyDatabase *database = GetDatabase();
    if (!database)
        return;
    // The names are reloaded first; if that fails with an exception, the list on screen is still
    // untouched.
    database->Tables()->LoadNames();
    // What the user picked in the list stays picked through the reload.
    QSet<QString> picked;
    // The names are copied, not the item pointers, because clear() destroys the items. A table
    // that no longer exists matches nothing below and quietly drops out of the selection.
    for (const QTreeWidgetItem *item : tlTables->selectedItems())
        picked.insert(item->text(0));
    const QString current = tlTables->currentItem() ? tlTables->currentItem()->text(0) : QString();
    tlTables->setUpdatesEnabled(false);
    tlTables->clear();
    // The image list may be absent or too short to contain the table picture; the rows then go
    // without an icon.
    const QIcon icon = dmImages && dmImages->ImageList && dmImages->ImageList->Count() > ObjectImage::Table
                           ? QIcon(QPixmap::fromImage(dmImages->ImageList->GetImage(ObjectImage::Table)))
                           : QIcon();
    TMyTables *tables = database->Tables();
    for (int i = 0; i < tables->Count(); ++i) {
        auto *node = new QTreeWidgetItem(tlTables, QStringList{tables->GetItem(i)->GetName()});
        node->setIcon(0, icon);
        // By default, making an item current also changes the selection, which would undo picks
        // already restored on earlier rows; NoUpdate keeps the two apart.
        if (node->text(0) == current)
            tlTables->setCurrentItem(node, 0, QItemSelectionModel::NoUpdate);
        node->setSelected(picked.contains(node->text(0)));
    }
    tlTables->setUpdatesEnabled(true);
}

void TfmVisualDD::SetDiagramFile(const QString &NewName)
{
    // This is the gate for replacing the diagram: call it before touching the content, as it may
    // throw EAbort with everything still in place. It resets the name, size and flag but leaves
    // the boxes to the caller.
    CheckTransaction();
    if (Modified) {
        const int answer = ShowCustomButtonsDialog(
            msg("sDiagramChanged", "The diagram has been changed.") + QLatin1Char(' ') + msg("sSaveChanges", "Save changes?"),
            mtConfirmation, {msg("sYes", "Yes"), msg("sNo", "No"), msg("sCancel", "Cancel")});
        // Yes is 1, No is 2, and any other answer counts as Cancel. No falls through, and the
        // changes are given up.
        if (answer == 1) {
            SaveDiagram();
            // A save that was cancelled or failed keeps the diagram.
            if (Modified)
                throw EAbort();
        } else if (answer != 2) {
            throw EAbort();
        }
    }
    WorkArea->SetDiagramWidth(0);
    WorkArea->SetDiagramHeight(0);
    FileName = NewName;
    Modified = false;
    UpdateCaption();
}

void TfmVisualDD::NewDiagram()
{
    // It comes first because it may throw; the error list and the boxes are cleared only once the
    // user has agreed.
    SetDiagramFile(QString());
    tlErrors->clear();
    // The order matters: OnZoomChange marks a diagram with boxes as modified, so the boxes go
    // before the zoom is reset.
    WorkArea->Clear();
    WorkArea->SetZoom(100);
    bcbZoom->SetText(QStringLiteral("100%"));
    // Clearing can itself report a change through OnChange, so the flag is lowered once more at
    // the end.
    Modified = false;
}

void TfmVisualDD::OpenDiagram()
{
    QString chosen;
    // The file is picked before the save question, so someone who cancels the file dialog is never
    // asked about unsaved changes.
    if (!RunFileDialog(dlgOpen, chosen))
        return;
    // The name stays empty during the load and is set by LoadDiagramFromFile only after the whole
    // file was read.
    SetDiagramFile(QString());
    LoadDiagramFromFile(chosen);
}

void TfmVisualDD::LoadDiagramFromFile(const QString &Name)
{
    TBusyCursor busy;
    // Old errors are removed first, so those listed afterwards belong to this file.
    Errors->SetVisible(false);
    tlErrors->clear();
    QFile file(Name);
    // This failure comes before the progress panel is shown, so there is nothing to take down.
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(FormatMessage(msg("sCannotOpenFile", "Cannot open file \"%s\": %s"), {Name, file.errorString()}));
    SetProgressMode(true, &file);
    // Any exception, whatever its type, must remove the progress panel before it travels on, or
    // the panel would stay over the status bar.
    try {
        WorkArea->LoadFromStream(&file);
    } catch (...) {
        SetProgressMode(false, nullptr);
        // What was read stays on the diagram, but without the file's name, so that no later Save
        // writes the partial diagram over the file.
        FileName.clear();
        Modified = false;
        UpdateCaption();
        throw;
    }
    SetProgressMode(false, nullptr);
    FileName = Name;
    // Building the boxes can set Modified through OnChange, though the diagram now equals its
    // file.
    Modified = false;
    bcbZoom->SetText(QString::number(WorkArea->Zoom()) + QLatin1Char('%'));
    UpdateCaption();
}

void TfmVisualDD::SaveDiagram()
{
    if (!FileName.isEmpty())
        SaveDiagramToFile();
    else
        SaveDiagramAs();
}

QString TfmVisualDD::FreeDiagramName(const QString &Folder)
{
    // An empty folder stands for the current directory. If Diagram1.twd and Diagram2.twd exist
    // there, the result is "Diagram3": the suffix is used for the test but left out of the answer,
    // and is added when the name is accepted.
    const QDir dir(Folder.isEmpty() ? QDir::currentPath() : Folder);
    for (int n = 1;; ++n) {
        const QString name = QStringLiteral("Diagram%1.twd").arg(n);
        if (!QFileInfo::exists(dir.filePath(name)))
            return QStringLiteral("Diagram%1").arg(n);
    }
}

void TfmVisualDD::SaveDiagramAs()
{
    // The filters are set on every call because SaveAsImage uses the same dialog with picture
    // filters.
    dlgSave->setNameFilters(NameFilters(msg("sMyDiagrams", "Tidewell diagrams") + QStringLiteral(" (*.twd)|*.twd|")
                                        + msg("sAllFiles", "All files") + QStringLiteral(" (*.*)|*.*")));
    // Zero means that a diagram is being saved and 1 a picture. dlgSaveTypeChange reads this, so
    // it has to be set before the call.
    dlgSaveTag = 0;
    dlgSaveTypeChange(1);
    if (!FileName.isEmpty())
        dlgSave->selectFile(FileName);
    else
        dlgSave->selectFile(FreeDiagramName(dlgSave->directory().absolutePath()));
    // Under the first filter a typed "plan.v2" ends up as "plan.v2.twd", while under all files it
    // stays as it is. A filter that is not found has index -1 and is treated like the first.
    QString chosen;
    if (!RunFileDialog(dlgSave, chosen))
        return;
    // Under the diagrams' filter a diagram is a ".twd" file, which Open lists, whatever was typed.
    if (dlgSave->nameFilters().indexOf(dlgSave->selectedNameFilter()) <= 0
        && QFileInfo(chosen).suffix().compare(QLatin1String("twd"), Qt::CaseInsensitive) != 0)
        chosen += QStringLiteral(".twd");
    // SaveDiagramToFile writes to FileName, so the new name is put in place provisionally; if the
    // save throws, the old name returns and a later Save goes to the old file again.
    const QString previous = FileName;
    FileName = chosen;
    try {
        SaveDiagramToFile();
    } catch (...) {
        FileName = previous;
        UpdateCaption();
        throw;
    }
}

void TfmVisualDD::SaveDiagramToFile()
{
    // QSaveFile writes to a temporary file and puts it in place of the target only in commit, so a
    // save that fails halfway leaves the previous file as it was.
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EInOutError(FormatMessage(msg("sCannotCreateFile", "Cannot create file \"%s\": %s"), {FileName, file.errorString()}));
    WorkArea->SaveToStream(&file);
    // A write the disk refused must not reach the file's name, even when only the flush says so.
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        // The text is copied before cancelWriting, which can change the file's error state.
        const QString reason = file.errorString();
        file.cancelWriting();
        throw EInOutError(FormatMessage(msg("sCannotCreateFile", "Cannot create file \"%s\": %s"), {FileName, reason}));
    }
    if (!file.commit())
        throw EInOutError(FormatMessage(msg("sCannotCreateFile", "Cannot create file \"%s\": %s"), {FileName, file.errorString()}));
    // Reached only after a successful commit. Each failure above throws with Modified unchanged,
    // so the diagram still counts as unsaved.
    Modified = false;
    UpdateCaption();
}

void TfmVisualDD::dlgSaveTypeChange(int FilterIndex)
{
    // When saving a diagram the suffix is "twd" whatever the filter; only for pictures does the
    // filter decide it.
    if (dlgSaveTag == 0) {
        dlgSave->setDefaultSuffix(QStringLiteral("twd"));
        return;
    }
    dlgSave->setDefaultSuffix(PictureKindSuffix(PictureKindOfFilter(FilterIndex)));
}

bool TfmVisualDD::RunFileDialog(QFileDialog *Dialog, QString &Chosen)
{
    if (!RunDialog(Dialog))
        return false;
    const QStringList files = Dialog->selectedFiles();
    // An accepted dialog can still come back without a name; that is treated like a cancel, and
    // Chosen is not touched.
    if (files.isEmpty() || files.first().isEmpty())
        return false;
    Chosen = files.first();
    // The suffix is worked out again from the filter finally selected, so it is right even if no
    // filterSelected signal came. A name without a suffix then gets it, "plan" becoming
    // "plan.twd", and one that has a suffix is kept.
    if (Dialog->acceptMode() == QFileDialog::AcceptSave) {
        dlgSaveTypeChange(int(Dialog->nameFilters().indexOf(Dialog->selectedNameFilter())) + 1);
        if (QFileInfo(Chosen).suffix().isEmpty() && !Dialog->defaultSuffix().isEmpty())
            Chosen += QLatin1Char('.') + Dialog->defaultSuffix();
    }
    return true;
}

// ---- progress in the status bar ----

void TfmVisualDD::SetProgressMode(bool Start, QIODevice *Stream)
{
    // Total, done and text are set only at the start; stopping merely hides the panel and leaves
    // the old numbers until the next start.
    if (Start) {
        ProgressTotal = Stream ? qint32(Stream->size()) : 0;
        ProgressDone = 0;
        ProgressText = msg("sLoadingFromFileDone", "Loading from file (done %s)...");
    }
    // Set ahead of RepaintStatus, which does nothing while the mode is off.
    m_progressMode = Start;
    m_progress->setGeometry(StatusBar->rect());
    m_progress->setVisible(Start);
    RepaintStatus();
}

void TfmVisualDD::RepaintStatus()
{
    if (m_progressMode) {
        m_progress->setGeometry(StatusBar->rect());
        // repaint draws at once. A mere update would wait for the event loop, which does not run
        // while the load or the table loop holds the thread.
        m_progress->repaint();
    }
}

// ---- filling the diagram ----

void TfmVisualDD::ReverseEngineer()
{
    // May throw EAbort if the user keeps the old diagram; nothing of the progress display has been
    // set up by then.
    NewDiagram();
    // Progress is counted in tables here, not bytes. SetProgressMode is not used for this, as it
    // takes its total from a stream and sets the text for loading.
    ProgressTotal = tlTables->topLevelItemCount();
    ProgressText = msg("sExtractingFromDB", "Extracting from database (done %s)...");
    m_progressMode = true;
    m_progress->setGeometry(StatusBar->rect());
    m_progress->show();
    // The block lives to the end of the method, so it covers the arranging as well as the adding.
    TvQDUpdateBlock update(WorkArea);
    {
        TBusyCursor busy;
        ProgressDone = 0;
        try {
            for (int i = 0; i < tlTables->topLevelItemCount(); ++i) {
                AddListedTable(tlTables->topLevelItem(i)->text(0));
                // The count also rises for a table that was reported missing, so the bar still
                // reaches the end: with 40 names, 10 handled show 25 percent.
                ++ProgressDone;
                RepaintStatus();
            }
        } catch (...) {
            // An error that AddListedTable does not absorb ends the loop; the panel is taken down
            // first, and the tables added so far stay on the diagram.
            m_progressMode = false;
            m_progress->hide();
            throw;
        }
        m_progressMode = false;
        m_progress->hide();
    }
    ArrangeObjects();
}

void TfmVisualDD::ArrangeObjects()
{
    TBusyCursor busy;
    WorkArea->Arrange();
}

void TfmVisualDD::AddListTables(int X, int Y)
{
    TBusyCursor busy;
    TvQDTable *last = nullptr;
    const QList<QTreeWidgetItem *> selected = tlTables->selectedItems();
    // With one row selected or none, the current row is taken instead. With two or more, each
    // selected row is added and the last call's result is kept.
    if (selected.size() < 2 && tlTables->currentItem()) {
        last = AddListedTable(tlTables->currentItem()->text(0));
    } else {
        for (QTreeWidgetItem *node : selected)
            last = AddListedTable(node->text(0));
    }
    // The last table was not found, so there is no box to place; tables added before it stay where
    // they were put.
    if (!last)
        return;
    QPoint p(X, Y);
    // The drop point is relative to the work area's window and must be converted to diagram
    // coordinates before a box can take it.
    WorkArea->ClientToDiagram(&p, 1);
    // Only the last table moves to the drop point; the others keep the place they got when added.
    // If either coordinate is zero, no box is moved.
    if (X != 0 && Y != 0) {
        last->SetLeft(p.x());
        last->SetTop(p.y());
    }
}

TvQDTable *TfmVisualDD::AddListedTable(const QString &Name)
{
    try {
        return WorkArea->AddTable(Name);
    } catch (const EDatabaseError &e) {
        // A table dropped behind the window's back is still in the list: it is reported like a
        // missing one and the other tables go on.
        constexpr unsigned noSuchTable = 1146;
        // Only the missing-table error is absorbed, and only while there is a database to name in
        // the message; other database errors go on to the caller.
        if (e.ErrorCode() != noSuchTable || !GetDatabase())
            throw;
        WorkArea->DoError(QStringLiteral("Table %1 not found in %2").arg(Name, GetDatabase()->Alias()));
        return nullptr;
    }
}

// ---- display and layout ----

void TfmVisualDD::SetDisplayModeOfSelection(int Mode)
{
    TvQDUpdateBlock update(WorkArea);
    for (TvQDPlotObject *box : WorkArea->Selection) {
        // Tables are set to show field names and types before the mode is applied, whichever mode
        // was asked for. Boxes that are no lists keep their look.
        if (auto *table = dynamic_cast<TvQDTable *>(box))
            table->FieldsList()->SetColumns(TvQDFieldsList::colName | TvQDFieldsList::colType);
        if (auto *list = dynamic_cast<TvQDListPlotObject *>(box))
            list->SetDisplayMode(Mode);
    }
}

void TfmVisualDD::ApplyZoomText()
{
    QString text = bcbZoom->Text();
    // Whatever follows the percent sign is ignored: "150 %" is cut to "150 ", trimmed, and read as
    // 150.
    if (const qsizetype percent = text.indexOf(QLatin1Char('%')); percent >= 0)
        text.truncate(percent);
    bool ok = false;
    const int zoom = text.trimmed().toInt(&ok);
    // Text that is not a whole number, such as "12.5%" or an empty box, changes nothing, and the
    // present zoom is shown again.
    if (!ok) {
        bcbZoom->SetText(QString::number(WorkArea->Zoom()) + QLatin1Char('%'));
        return;
    }
    WorkArea->SetZoom(zoom);
    // The box shows the zoom the work area reports, not the number typed, so the two agree even if
    // the work area settled on another value.
    bcbZoom->SetText(QString::number(WorkArea->Zoom()) + QLatin1Char('%'));
}

void TfmVisualDD::SetDefaultLinkColor()
{
    dlgColor->setCurrentColor(ColorToQColor(WorkArea->DefaultLinkColor));
    // A cancelled dialog leaves the present colour in force.
    if (RunDialog(dlgColor))
        WorkArea->SetLinkColor(QColorToColor(dlgColor->currentColor()));
}

void TfmVisualDD::ShowErrorsBar(bool Show)
{
    Errors->SetVisible(Show);
    // A few lines high below the diagram, not half the window.
    if (Show && Errors->DockWidget() && Errors->DockingStyle() == dsBottom)
        bm->Host()->resizeDocks({Errors->DockWidget()}, {110}, Qt::Vertical);
    // The button and the list are set here as well as in the visibility handler, so they are right
    // even when the bar already had the requested state.
    bbErrors->SetDown(Show);
    tlErrors->setVisible(Show);
    PlaceBottomSplitter();
}

void TfmVisualDD::AddError(const QString &Text)
{
    // The bar is opened only if it is hidden, so further errors do not reset a height the user has
    // chosen.
    if (!Errors->Visible())
        ShowErrorsBar(true);
    // The tree given to the constructor takes the new item in and owns it, so the pointer need not
    // be kept.
    new QTreeWidgetItem(tlErrors, QStringList{Text});
}

void TfmVisualDD::PlaceBottomSplitter()
{
    // A bar that floats or is docked elsewhere has no edge under the diagram, so the strip is
    // hidden then too.
    spBottom->setVisible(Errors->Visible() && Errors->DockingStyle() == dsBottom);
}

void TfmVisualDD::UpdateActions()
{
    if (!WorkArea)
        return;
    // The selection count decides most states below: none disables the box commands, exactly one
    // is needed for editing, and a link also needs that one to be a table.
    const int selected = WorkArea->SelectedCount();
    aSaveDiagram->setEnabled(Modified);
    aCreateLink->setEnabled(selected == 1 && dynamic_cast<TvQDTable *>(WorkArea->GetSelected(0)));
    aCloseObjects->setEnabled(selected >= 1);
    // These follow aCloseObjects, so the rule of at least one selected box is written in one
    // place; its state must be set before this loop.
    for (TAction *a : {aDropObjects, aCaptionsOnly, aShortMode, aFullMode, aTypeMode, aDomainMode, aTuneSizes,
                       aSetAutoSize, aClearAutoSize})
        a->setEnabled(aCloseObjects->isEnabled());
    aSelectAll->setEnabled(WorkArea->ObjectCount() > 0);
    aExtract->setEnabled(WorkArea->ObjectCount() > 0 && GetDatabase());
    aEditObject->setEnabled(selected == 1);
    // Creating a table needs the Create Table wizard of the table dialogs.
    aCreateTable->setEnabled(GetDatabase() && bool(TableEditorOpeners().RunCreateTableWizard));
}

// ---- output ----

void TfmVisualDD::Extract()
{
    TMyDatabase *database = GetDatabase();
    if (!database)
        return;
    TMyMetaData extractor;
    extractor.Database = database;
    // The names come from the diagram, not from the whole database, and the cast leaves out boxes
    // that are not tables.
    for (TvQDPlotObject *box : WorkArea->Tables)
        if (dynamic_cast<TvQDTable *>(box))
            extractor.TableNames().Add(box->Name());
    // Sorting makes the list of names independent of the order in which the tables were put on the
    // diagram.
    extractor.TableNames().Sort();
    TStringList lines;
    extractor.GetScript(&lines);
    ShowSQLScriptText(lines.Text(), true);
}

void TfmVisualDD::SaveAsImage()
{
    dlgSave->setNameFilters(NameFilters(PictureFilter()));
    dlgSave->selectFile(QString());
    // Switches dlgSaveTypeChange to picture suffixes. SaveDiagramAs sets it back to 0 before it
    // uses the dialog again.
    dlgSaveTag = 1;
    dlgSaveTypeChange(1);
    QString chosen;
    if (!RunFileDialog(dlgSave, chosen))
        return;
    // The adding of 1 turns the zero-based list index into the one-based filter number, as in
    // RunFileDialog.
    const TPictureKind kind = PictureKindOfFile(
        chosen, PictureKindOfFilter(int(dlgSave->nameFilters().indexOf(dlgSave->selectedNameFilter())) + 1));
    // The wait cursor begins only after the dialog has closed, so it covers just the drawing and
    // writing.
    TBusyCursor busy;
    SaveDiagramPicture(WorkArea, kind, chosen);
}

void InstallVisualDD()
{
    // Other code opens the designer through this entry without needing to know the class. Call
    // this function once: a second call would add the hook below again, and each options change
    // would then be applied twice.
    ShellOpeners().VisualDD = DBToolClassOf<TfmVisualDD>();
    // The hook is handed windows of any kind; the cast picks out the designers and ignores the
    // rest.
    OptionsChangedHooks().WindowOptions.push_back([](QWidget *Form) {
        if (auto *designer = qobject_cast<TfmVisualDD *>(Form))
            designer->ApplyOptions();
    });
}
