// The explorer's SQL Assistant: the list of what the focused node holds, refilled once the user
// pauses on a node, its column layouts, the header path, and the bar's splitters.
#include "shell/InspF.h"
#include "shell/SessionCheck.h"

#include "kit/KitImages.h"
#include "kit/SoClass.h"
#include "kit/SohoMessageDlg.h"
#include "model/MySQLTypeText.h"
#include "model/MySQLLoading.h"
#include "model/MySQLMeta.h"
#include "platform/bars/ActionList.h"
#include "platform/bars/Bars.h"
#include "platform/bars/DockSplitter.h"
#include "platform/classes/Application.h"
#include "platform/classes/FontFit.h"
#include "platform/db/DbError.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbText.h"
#include "shell/DBDependF.h"
#include "shell/GlobalDm.h"
#include "shell/LocalizedMessage.h"
#include "shell/OptClasses.h"
#include "shell/ShellOpeners.h"
#include "shell/WindowsManager.h"

#include <QActionGroup>
#include <QDrag>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

using localized::msg;

// Serves both as the name given to AddBar and as the key GetSQLAssistantBar looks up. The two must
// stay the same text, or the lookup no longer finds the bar.
const char kAssistantBar[] = "SQL Assistant";
// The dynamic property that keeps the list's current view code. FillAssistant writes it,
// AssistantViewCode reads it, and 0 stands for no view set up yet.
const char kTagProperty[] = "Tag";

// Upper case as the user's locale writes it.
QString LocaleUpper(const QString &Text)
{
    return QLocale().toUpper(Text);
}

// A date and time in the locale's short date and long time; "(none)" for none.
QString StatusTime(const QDateTime &Value)
{
    if (!Value.isValid())
        return msg("sNone", "(none)");
    const QLocale locale;
    return locale.toString(Value.date(), QLocale::ShortFormat) + QLatin1Char(' ')
           + locale.toString(Value.time(), QLocale::LongFormat);
}

// The list takes ownership of the new item and the item takes the record, so the returned pointer
// holds only until the list is cleared or the item is taken out. Without a record the item is
// plain text with an image, and commands cannot learn its database from it.
TExplorerNode *AddItem(QTreeWidget *List, const QString &Text, int Image,
                       std::unique_ptr<TExplorerObject> Record = nullptr)
{
    auto *item = new TExplorerNode(Text, Image, std::move(Record));
    List->addTopLevelItem(item);
    return item;
}

// Each node owns its record through a unique_ptr, so a list item that stands for a tree node needs
// a copy of its own. The copy still refers to the same database object. A null record gives null.
std::unique_ptr<TExplorerObject> CopyRecord(const TExplorerObject *Record)
{
    return Record ? std::make_unique<TExplorerObject>(*Record) : nullptr;
}

} // namespace

// ---- the panel and its bar -------------------------------------------------------------------------

void TfmDBExplorer::CreateAssistant()
{
    // Builds the panel, then its menu, then the bar and splitters around it. The bar manager, the
    // action list, the actions and pcMain are used here without a check, so they must exist
    // already. CreateObjectCommands connects to tlAssistant and therefore has to run after this.
    paAssistant = new QWidget(this);
    paAssistant->setObjectName(QStringLiteral("paAssistant"));
    auto *layout = new QVBoxLayout(paAssistant);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    paObjects = new QLabel(paAssistant);
    paObjects->setObjectName(QStringLiteral("paObjects"));
    paObjects->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A label does not paint its background by itself. Without this the Window colour set below
    // would not show, and the white text would stand on the parent's background.
    paObjects->setAutoFillBackground(true);
    // The caption text on the shadow colour, as a window's title reads.
    QPalette colours = paObjects->palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::Dark));
    colours.setColor(QPalette::WindowText, QColor(Qt::white));
    paObjects->setPalette(colours);
    paObjects->setContentsMargins(3, 1, 3, 1);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    paObjects->setFont(font);
    layout->addWidget(paObjects);

    tlAssistant = new TExplorerTree(paAssistant);
    tlAssistant->setObjectName(QStringLiteral("tlAssistant"));
    tlAssistant->setRootIsDecorated(false);
    tlAssistant->setHeaderHidden(true);
    tlAssistant->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tlAssistant->setSelectionBehavior(QAbstractItemView::SelectRows);
    tlAssistant->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tlAssistant->setDragEnabled(true);
    tlAssistant->header()->setStretchLastSection(true);
    tlAssistant->setProperty(kTagProperty, 0);
    layout->addWidget(tlAssistant, 1);
    // A drag hands the SQL editors the selected items: objects of a group, a table's fields.
    tlAssistant->OnStartDrag = [this](TExplorerNode *Item) {
        if (!Item)
            return false;
        // The item's image decides what the drop target is told: tables and functions travel as
        // objects, fields and indices as parts of an object, and anything else, such as a status
        // row, as Other.
        const int image = Item->ImageIndex();
        const TExplorerDragLevel level = image == IMAGE_TABLE || image == IMAGE_UDF ? TExplorerDragLevel::Object
                                         : image == IMAGE_FIELD || image == IMAGE_INDEX ? TExplorerDragLevel::SubObject
                                                                                        : TExplorerDragLevel::Other;
        // Items filled without a record do not know their database, so it is taken from the node
        // focused in the current tree, whose contents the list shows.
        TExplorerNode *focused = m_currentTree ? m_currentTree->FocusedNode() : nullptr;
        TMyDatabase *database = focused && focused->Record() ? focused->Record()->Database : nullptr;
        // The drag works on its own record, not the item's. exec below runs an event loop in which
        // the list may be refilled and the item freed, while this local record lives until the
        // drag is over.
        const auto record = Item->Record() ? CopyRecord(Item->Record()) : NewExplorerRecord(Item->Caption(), image, database);
        auto *drag = new QDrag(tlAssistant);
        drag->setMimeData(new TExplorerDragData(ExplorerDragNodeOf(tlAssistant, level, record.get())));
        drag->exec(Qt::CopyAction);
        // exec returns only when the drag has ended, so nothing is left for the tree to start.
        return false;
    };

    auto *details = new QActionGroup(this);
    details->setExclusive(true);
    const QList<TAction *> detailActions{aShowFields, aShowIndices, aShowTableStatus};
    for (int i = 0; i < detailActions.size(); ++i) {
        details->addAction(detailActions[i]);
        // The position in detailActions is the value SetTableDetails casts to TEnvTableDetails: 0
        // for fields, 1 for indices, 2 for status. Reordering the list without the enumeration
        // would make an action choose the wrong details.
        detailActions[i]->OnExecute = [this, i](TAction *) { SetTableDetails(i); };
    }
    aToggleSQLA->setCheckable(true);
    aToggleSQLA->OnExecute = [this](TAction *) { aToggleSQLAExecute(); };

    // Off until the action list's rules say otherwise.
    for (TAction *a : {aEditObjects, aDropObjects})
        a->setEnabled(false);
    pmAssistant = new QMenu(this);
    pmAssistant->setObjectName(QStringLiteral("pmAssistant"));
    pmAssistant->addActions({aEditObjects, aDropObjects});
    pmAssistant->addSeparator();
    miTablesDetails = pmAssistant->addMenu(QStringLiteral("Tables' Details"));
    miTablesDetails->setObjectName(QStringLiteral("miTablesDetails"));
    miTablesDetails->addActions({aShowFields, aShowIndices, aShowTableStatus});
    tlAssistant->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tlAssistant, &QWidget::customContextMenuRequested, this, [this](const QPoint &Pos) {
        RunGuarded([&] {
            // The enabled state is brought up to date before the menu opens, so that Edit and Drop
            // fit the selection as it is at this moment.
            alDBExplorer->UpdateActions();
            pmAssistant->popup(tlAssistant->viewport()->mapToGlobal(Pos));
        });
    });
    connect(tlAssistant, &QTreeWidget::itemSelectionChanged, this, [this] { alDBExplorer->UpdateActions(); });

    // The links are added only when the item exists and really is a submenu. qobject_cast passes a
    // null pointer through as null, so one test covers both cases.
    if (auto *viewMode = bmDBExplorer->ItemByName(QStringLiteral("siViewMode")); auto *sub = qobject_cast<TBarSubItem *>(viewMode)) {
        sub->ItemLinks().Add(aShowFields, true);
        sub->ItemLinks().Add(aShowIndices);
        sub->ItemLinks().Add(aShowTableStatus);
    }

    bccSQLAssistant = bmDBExplorer->AddItem<TBarContainerItem>(QStringLiteral("bccSQLAssistant"), 5);
    bccSQLAssistant->SetCaption(QStringLiteral("SQL Assistant"));
    // The bar shows the panel through this container item. bmBarVisibleChange later detaches and
    // attaches the panel here as the bar hides and shows.
    bccSQLAssistant->SetControl(paAssistant);
    TDockControl *bottom = bmDBExplorer->DockControlByName(QStringLiteral("dcBottom"));
    TDockControl *top = bmDBExplorer->DockControlByName(QStringLiteral("dcTop"));
    TBar *bar = bmDBExplorer->AddBar(QLatin1String(kAssistantBar), QStringLiteral("SQL Assistant"), bottom,
                                     {.Kind = TBarKind::Container, .NotDocking = {dsLeft, dsRight}, .OneOnRow = true,
                                      .ShowMark = false});
    bar->ItemLinks().Add(bccSQLAssistant);
    SetBarDockExtent(bar, 160);

    spTop = new TDockSplitter(bmDBExplorer, top, QStringLiteral("spTop"));
    spBottom = new TDockSplitter(bmDBExplorer, bottom, QStringLiteral("spBottom"));
    spTop->OnCanResize = [this](TDockSplitter *, int &NewSize, bool &Accept) { spTopCanResize(NewSize, Accept); };
    spBottom->OnCanResize = [this](TDockSplitter *, int &NewSize, bool &Accept) { spBottomCanResize(NewSize, Accept); };
    // The docks may have moved or changed size since the splitters were last placed, so their
    // positions are worked out again before a drag starts from them.
    for (TDockSplitter *s : {spTop, spBottom})
        s->OnBeforeDrag = [this](TDockSplitter *) { PlaceAssistantSplitters(); };

    // The bar handlers are attached only after both splitters exist, because they end in
    // PlaceAssistantSplitters, which uses spTop and spBottom without a null check.
    bmDBExplorer->OnBarVisibleChange = [this](TBarManager *, TBar *Bar) { RunGuarded([&] { bmBarVisibleChange(Bar); }); };
    bmDBExplorer->OnBarDockingStyleChange = [this](TBarManager *, TBar *) {
        RunGuarded([this] {
            FitAssistantWidth();
            PlaceAssistantSplitters();
        });
    };
    connect(pcMain, &QTabWidget::currentChanged, this, [this] { RunGuarded([this] { pcInspectorChange(); }); });
    PlaceAssistantSplitters();
}

TBar *TfmDBExplorer::GetToolBar() const
{
    return bmDBExplorer ? bmDBExplorer->BarByName(QStringLiteral("Tool Bar")) : nullptr;
}

// Null while there is no bar manager or no such bar. PlaceAssistantSplitters, FitAssistantWidth
// and ChangeTimerTimer each allow for that.
TBar *TfmDBExplorer::GetSQLAssistantBar() const
{
    return bmDBExplorer ? bmDBExplorer->BarByName(QLatin1String(kAssistantBar)) : nullptr;
}

// An unset property converts to 0, the same value CreateAssistant starts with.
int TfmDBExplorer::AssistantViewCode() const
{
    return tlAssistant->property(kTagProperty).toInt();
}

// Stores the choice and marks its action, but does not touch the list itself. The restarted timer
// leads to FillAssistant, which reads the setting back and fills the rows to match, so several
// quick changes cost one refill.
void TfmDBExplorer::SetTableDetails(int Details)
{
    const auto value = static_cast<TEnvTableDetails>(Details);
    AppSettings().SetTableDetails(value);
    aShowFields->setChecked(value == OptTypes::tdFields);
    aShowIndices->setChecked(value == OptTypes::tdIndices);
    aShowTableStatus->setChecked(value == OptTypes::tdStatus);
    // The focused table shows the new details once the user pauses.
    ChangeTimer->stop();
    ChangeTimer->start();
}

// ---- the node-change handling --------------------------------------------------------------------

bool TfmDBExplorer::ObjectOnServer(TMyDatabase *Database, int Kind, const QString &Name) const
{
    // When the server cannot be asked, the answer is yes. ChangeTimerTimer removes the node on a
    // no, so false may be returned only after a query has run and not found the name.
    if (!Database || !Database->GetConnected())
        return true;
    const TMyLoadScope scope(*Database, false);
    DbQuery query(&scope.Session());
    if (Kind == IMAGE_TABLE) {
        // The one name, as a pattern that matches only itself; compared as the name lists are.
        query.Open(QStringLiteral("SHOW TABLES LIKE %1;").arg(LikeLiteral(Name, &scope.Session())));
        // Names are compared without regard to case, so a node called "Orders" still counts as
        // present when the server lists "orders".
        for (; !query.Eof(); query.Next())
            if (query.AsString(0).compare(Name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }
    try {
        query.Open(QStringLiteral("SELECT name FROM mysql.func WHERE name = %1;").arg(DbQuoteString(Name, &scope.Session())));
    } catch (const EDatabaseError &) {
        // Without rights on mysql.func the functions cannot be checked: the node stays.
        return true;
    }
    for (; !query.Eof(); query.Next())
        if (query.AsString(0).compare(Name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Resetting the pointer matters as much as the delete: ChangeTimerTimer creates a frame only while
// DDLFrame is null. Calling this with no frame is harmless, since deleting null does nothing.
void TfmDBExplorer::FreeAssistantDDLFrame()
{
    delete DDLFrame;
    DDLFrame = nullptr;
}

// Runs once the user has paused on a node. It refreshes the dependency windows' combos, checks
// that a focused table or function still exists, and then shows either the function's DDL in a
// frame or the node's contents through FillAssistant. Any step that finds nothing to show returns
// and leaves the list as it is.
void TfmDBExplorer::ChangeTimerTimer()
{
    // The timer is stopped first so that the work below, which may open a message box and let
    // events run, is not started again by the same timer.
    ChangeTimer->stop();
    // Work the user did not ask for: a lost connection waits for the next command on its
    // database, which makes it again and says so.
    if (!DatabaseAnswersQuietly(dmGlobal ? dmGlobal->CurrentDatabase() : nullptr))
        return;
    if (WindowsManager) {
        // The windows are gathered before any of them is refilled, so a change in WindowsManager
        // on the way cannot upset the loop. A window destroyed meanwhile turns its QPointer null
        // and is skipped.
        QList<QPointer<TfmDBDepend>> windows;
        for (int i = 0; i < WindowsManager->Count(); ++i)
            if (auto *window = dynamic_cast<TfmDBDepend *>(WindowsManager->Items(i)))
                windows.append(window);
        for (const QPointer<TfmDBDepend> &window : windows)
            if (window)
                window->FillObjectCombo();
    }

    TExplorerTree *tree = m_currentTree;
    // In the MDI style the bar stays hidden while its panel shows in the main window: ask the panel.
    if (!tree || !GetSQLAssistantBar() || !AssistantVisible())
        return;
    TExplorerNode *node = tree->FocusedNode();
    if (!node || !node->Record())
        return;
    int kind = node->ImageIndex();
    TMyDatabase *database = node->Record()->Database;

    if (node->Level() == LevelObject && (kind == IMAGE_TABLE || kind == IMAGE_UDF)) {
        // Kept as a copy because the message, the window lookup and the server check all need the
        // name, whatever happens to the node's record in between.
        const QString caption = node->Record()->Caption;
        if (!ObjectOnServer(database, kind, caption)) {
            ShowInfoBox(FormatMessage(msg("sObjectUnavailable", "%s '%s' is unavailable in the database. Push the "
                                                                "Refresh button or F5 key to refresh the database tree."),
                                      {GetObjectKindCaption(kind), caption}));
            // An open dependency window for the vanished object is closed as well, before its node
            // goes from the tree.
            if (TfmDBDepend *window = FindObjectWindow(caption, ImageIndexToObjectType(kind), database))
                window->close();
            RemoveNode(node);
            return;
        }
    }

    // In the project tree a function may stand at any depth, so the level is asked for only in the
    // other trees.
    if (kind == IMAGE_UDF && (tree == tlProjects || node->Level() == LevelObject)) {
        ShowNodePath(node);
        const TShellOpeners &open = ShellOpeners();
        // The frame is made for the first function shown and reused for the next ones, until a
        // node of another kind frees it. If no opener is registered, DDLFrame stays null and the
        // list remains visible.
        if (!DDLFrame && open.CreateDDLFrame)
            DDLFrame = open.CreateDDLFrame(paAssistant);
        // The frame stands in the list's place.
        tlAssistant->setVisible(!DDLFrame);
        if (DDLFrame && open.ShowObjectDDL)
            open.ShowObjectDDL(DDLFrame, node->Caption(), otUDF, database);
        return;
    }

    // The frame and the list take turns in the same panel, so the frame goes before the list is
    // shown again.
    FreeAssistantDDLFrame();
    tlAssistant->setVisible(kind != 9);
    if (tree->TopCount() > 0 && kind != 9) {
        // The two folders under a table share one image, so their position tells them apart: the
        // first child holds the fields, any later one the indices. Kind then leads
        // SetupAssistantColumns to view 4004 or 4005.
        if (kind == IMAGE_FOLDER && tree == tlObjects && node->ParentNode())
            kind = node->ParentNode()->indexOfChild(node) == 0 ? IMAGE_FIELD : IMAGE_INDEX;
        FillAssistant(tree, tlAssistant, kind, node);
    }
}

// ---- filling the list ----------------------------------------------------------------------------

void TfmDBExplorer::FillAssistant(TExplorerTree *Tree, QTreeWidget *List, int Kind, TExplorerNode *Node)
{
    // Works in a fixed order: settle the node's level, show its path, freeze the list, set up the
    // columns for the view, add the rows, and last fit the first column to them. Level and Kind
    // together choose which branch supplies the rows.
    if (!Node)
        return;
    const bool project = Tree == tlProjects;
    int level = Node->Level();
    // Project nodes stand anywhere under their folders: their kind says what they are.
    if (project) {
        if (Kind == IMAGE_TABLE)
            level = LevelObject;
        else if (Kind == IMAGE_FIELD || Kind == IMAGE_INDEX)
            level = LevelSubGroup;
        else if (Kind == IMAGE_FOLDER)
            level = LevelGroup;
    }
    const int isProject = project ? 1 : 0;
    ShowNodePath(Node);

    auto *tree = qobject_cast<TExplorerTree *>(List);
    if (tree)
        tree->BeginUpdate();
    else
        List->setUpdatesEnabled(false);
    // Thaws the list on every way out, including an exception from loading a table's fields or
    // status. As a local declared before the rows are added, it is destroyed after the first
    // column has been fitted, so the list repaints once. Grid lines are drawn only when there are
    // rows.
    struct Resume {
        QTreeWidget *List;
        TExplorerTree *Tree;
        ~Resume()
        {
            if (auto *t = qobject_cast<TExplorerTree *>(List))
                t->SetGridLines(List->topLevelItemCount() > 0);
            if (Tree)
                Tree->EndUpdate();
            else
                List->setUpdatesEnabled(true);
        }
    } resume{List, tree};
    List->clear();

    if (project) {
        if (Kind == IMAGE_TABLE)
            level = LevelObject;
        else if (Kind == IMAGE_INDEX && Node->ParentNode() && Node->ParentNode()->ImageIndex() == IMAGE_TABLE)
            level = LevelSubGroup;
    }
    // The level gives the thousands, the kind the rest, and a project adds one. A table in the
    // object tree gives 3002 and a table in a project 3003, from which SetupAssistantColumns
    // subtracts IsProject to reach 3002 again.
    const int viewCode = (level - LevelHost) * 1000 + Kind + isProject;
    // Must come before the property is written. SetupAssistantColumns compares the new code with
    // the stored one, and would find them equal and keep the old columns if the order were
    // reversed.
    SetupAssistantColumns(viewCode, isProject);
    List->setProperty(kTagProperty, viewCode);

    TMyDatabase *database = Node->Record() ? Node->Record()->Database : nullptr;
    // Copies the captions and images of the node's children without their records. With Counts,
    // the second column gets the number of children under each one, matching the Count column of
    // the database view.
    const auto copyChildren = [&](bool Counts) {
        for (int i = 0; i < Node->childCount(); ++i) {
            const TExplorerNode *child = Node->Child(i);
            TExplorerNode *item = AddItem(List, child->Caption(), child->ImageIndex());
            if (Counts)
                item->setText(1, QString::number(child->childCount()));
        }
    };

    if (level == LevelHost) {
        copyChildren(false);
        if (!project) {
            paObjects->setText(Node->Caption());
            for (int i = 0; i < Node->childCount(); ++i)
                paObjects->setToolTip(Node->Child(i)->Caption());
        }
    } else if (level == LevelDatabase || (project && Kind == IMAGE_FOLDER)) {
        copyChildren(!project);
        if (!project) {
            paObjects->setText(QStringLiteral("Database"));
            paObjects->setToolTip(QStringLiteral("Database"));
        }
    } else if (level == LevelGroup && !project) {
        // The group's objects, each with its record, so that the list can stand for them.
        const TExplorerNode *focused = Tree->FocusedNode();
        for (int i = 0; focused && i < focused->childCount(); ++i) {
            const TExplorerNode *child = focused->Child(i);
            // The record is what lets the Assistant's edit command open the object in its own
            // database. Without one it falls back to the current database.
            AddItem(List, child->Caption(), child->ImageIndex(), CopyRecord(child->Record()));
        }
    } else if (level == LevelSubGroup && (!project || Node->ImageIndex() == IMAGE_INDEX)) {
        // In a project only an index node lists its children here. A field node matches no branch
        // and leaves the list empty.
        copyChildren(false);
    } else if (Kind == IMAGE_TABLE && database) {
        // Rows come from the database's model, not from the tree, so a table node without a
        // database shows an empty list. The setting read here must be the one
        // SetupAssistantColumns used, so that the rows agree with the captions.
        const QString table = Node->Caption();
        switch (AppSettings().GetTableDetails()) {
        case OptTypes::tdFields:
            if (TMyFields *fields = database->GetTableFields(table, true))
                for (int i = 0; i < fields->Count(); ++i) {
                    const TMyField *field = fields->GetItem(i);
                    // The list has no tree node to copy from, so each row gets a new record with
                    // its name, kind and database.
                    AddItem(List, field->GetName(), IMAGE_FIELD, NewExplorerRecord(field->GetName(), IMAGE_FIELD, database))
                        ->setText(1, TypeTextForDisplay(field->GetNativeType()));
                }
            break;
        case OptTypes::tdIndices:
            if (TMyIndices *indices = database->GetTableIndices(table, true))
                for (int i = 0; i < indices->Count(); ++i) {
                    const TMyIndex *index = indices->GetItem(i);
                    AddItem(List, index->GetName(), IMAGE_INDEX, NewExplorerRecord(index->GetName(), IMAGE_INDEX, database))
                        ->setText(1, index->GetFieldList());
                }
            break;
        case OptTypes::tdStatus: {
            // A table the model cannot find leaves the list empty under its Param and Value
            // captions.
            TMyTable *t = database->FindTable(table, true);
            if (!t)
                break;
            const TMyTableOptions *options = t->Options();
            const auto row = [&](const char *Key, const char *Caption, const QString &Value) {
                AddItem(List, msg(Key, Caption), -1)->setText(1, Value);
            };
            // The engine as the server names it (Aria, MEMORY, ...), not one of the old type names.
            row("sType", "Type", t->Engine());
            // The server's own wording is preferred. The name derived from the stored row format
            // serves only when that text is empty.
            const QString format = options->RowFormatText().isEmpty() ? RowFormatName(options->GetRowFormat())
                                                                      : options->RowFormatText();
            row("sRowFormat", "Row Format", LocaleUpper(format));
            row("sRows", "Rows", QString::number(t->Rows()));
            row("sAvgRowLength", "Avg Row Length", QString::number(options->AvgRowLength()));
            // Fifteen significant digits keep large sizes readable: 1234567 shows in full, where
            // the default of six digits would give 1.23457e+06.
            row("sDataLength", "Data Length", QString::number(t->DataLength(), 'g', 15));
            row("sMaxDataLength", "Max Data Length", QString::number(t->MaxDataLength(), 'g', 15));
            row("sIndexLength", "Index Length", QString::number(t->IndexLength(), 'g', 15));
            row("sDataFree", "Data Free", QString::number(t->DataFree(), 'g', 15));
            row("sAutoInc", "Auto Increment", QString::number(options->AutoIncrement()));
            row("sCreateTime", "Create Time", StatusTime(t->CreateTime()));
            row("sUpdateTime", "Update Time", StatusTime(t->UpdateTime()));
            row("sCheckTime", "Check Time", StatusTime(t->CheckTime()));
            row("sComment", "Comment", t->Comment());
            break;
        }
        }
    }
    FitAssistantFirstColumn(List);
}

// Relies on the rows being in the list already, since the wanted width is measured from them. It
// only ever widens the first column.
void TfmDBExplorer::FitAssistantFirstColumn(QTreeWidget *List)
{
    // The names in the first column show whole (a field's "account_manager_id" was cut at the
    // designed 100 pixels), as far as the list leaves the other columns room for their captions.
    if (List->columnCount() < 2)
        return;
    QHeaderView *header = List->header();
    int others = 0;
    // The room to keep free is the sum of the other columns' caption widths, not of their present
    // widths, so a column may shrink down to its caption.
    for (int i = 1; i < List->columnCount(); ++i)
        others += ColumnCaptionWidth(header, i);
    // QTreeView makes sizeHintForColumn protected, while QAbstractItemView has it public. The call
    // is virtual, so the tree's own version still runs.
    const int need = static_cast<const QAbstractItemView *>(List)->sizeHintForColumn(0);
    // With a section of 100, a viewport of 300 and other captions of 80, room is 220: a name
    // needing 150 gets 150, one needing 260 gets 220. In a viewport of 150 the room stays at the
    // present 100, so nothing shrinks.
    const int room = std::max(header->sectionSize(0), List->viewport()->width() - others);
    if (need > header->sectionSize(0))
        header->resizeSection(0, std::min(need, room));
}

// Chooses captions and starting widths from the view code FillAssistant computes. The ranges of
// base follow the levels: below 1000 the host, then database, group, object and, from 4000, the
// groups inside an object.
void TfmDBExplorer::SetupAssistantColumns(int ViewCode, int IsProject)
{
    const int base = ViewCode - IsProject;
    // An unchanged view keeps its columns and the widths they have. A table is the exception,
    // because its code stays 3002 whether fields, indices or status are chosen, and a language
    // change needs the captions made anew.
    if (ViewCode == AssistantViewCode() && base - 3000 != IMAGE_TABLE && !LanguageChanging)
        return;
    QHeaderView *header = tlAssistant->header();
    tlAssistant->setHeaderHidden(true);
    tlAssistant->setColumnCount(0);
    header->setStretchLastSection(false);
    QList<QPair<QString, int>> columns;
    const auto column = [&](const char *Key, const char *Caption, int Width) {
        // A null key gives a column with an empty caption, used for kinds that have no title of
        // their own.
        columns.append({Key ? msg(Key, Caption) : QString(), Width});
    };
    const int kind = base % 1000;
    // Tested before the ranges, because a project folder counts as group level and would otherwise
    // land in the 2000 range with captions meant for the object tree.
    if (IsProject && (kind < IMAGE_TABLE || kind == IMAGE_FOLDER)) {
        column("sObjects", "Objects", 160);
    } else if (base < 1000) {
        column("sDatabases", "Databases", 160);
    } else if (base < 2000) {
        column("sObjects", "Objects", 160);
        column("sCount", "Count", 50);
    } else if (base < 3000) {
        if (base == 2002)
            column("sTables", "Tables", 200);
        else if (base == 2003)
            column("sUDFs", "UDFs", 200);
        else
            column(nullptr, nullptr, 200);
    } else if (base < 4000) {
        // These pairs must match the rows FillAssistant adds for the same setting: name and type,
        // name and field list, or parameter and value.
        if (base == 3002) {
            switch (AppSettings().GetTableDetails()) {
            case OptTypes::tdFields:
                column("sField", "Field", 100);
                column("sType", "Type", 100);
                break;
            case OptTypes::tdIndices:
                column("sIndex", "Index", 100);
                column("sFields", "Fields", 100);
                break;
            case OptTypes::tdStatus:
                column("sParam", "Param", 100);
                column("sValue", "Value", 100);
                break;
            }
        }
    } else if (base < 5000) {
        if (base == 4004)
            column("sField", "Field", 200);
        else if (base == 4005)
            column("sIndex", "Index", 200);
        else
            column(nullptr, nullptr, 200);
    }
    if (!columns.isEmpty()) {
        tlAssistant->setColumnCount(int(columns.size()));
        QStringList captions;
        for (const auto &c : columns)
            captions << c.first;
        tlAssistant->setHeaderLabels(captions);
        // Widths are set while stretching is off. It comes back on below, so the last column then
        // takes whatever space is left.
        for (int i = 0; i < columns.size(); ++i)
            header->resizeSection(i, columns[i].second);
    }
    header->setStretchLastSection(true);
    tlAssistant->setHeaderHidden(tlAssistant->columnCount() == 0);
}

// Walks from the node up to the root, putting each caption in front of the last. In the object
// tree, root > shop > Tables > orders gives "shop\Tables\orders", and the root itself gives an
// empty path. In other trees the root's caption is included.
void TfmDBExplorer::ShowNodePath(TExplorerNode *Node)
{
    if (!Node)
        return;
    QStringList parts;
    const bool databases = Node->treeWidget() == tlObjects;
    for (TExplorerNode *n = Node; n; n = n->ParentNode()) {
        // The host (or the database while hosts are hidden) heads the tree, not the path.
        if (databases && !n->ParentNode())
            break;
        parts.prepend(n->Caption());
    }
    const QString path = parts.join(QLatin1Char('\\'));
    paObjects->setText(path);
    paObjects->setToolTip(path);
}

// The rows belong to the page just left, so they go at once. The stored view code is reset only
// for the windows page; on the others it stays, and a node of the same view can reuse the columns.
void TfmDBExplorer::pcInspectorChange()
{
    tlAssistant->clear();
    if (pcMain->currentWidget() == tlWindows) {
        tlAssistant->setProperty(kTagProperty, 0);
        tlAssistant->setHeaderHidden(true);
        tlAssistant->setColumnCount(0);
    }
}

// ---- visibility and splitters --------------------------------------------------------------------

void TfmDBExplorer::aToggleSQLAExecute()
{
    // Goes through the panel's visibility, not the bar's, since the panel may be showing in the
    // main window while its bar is hidden.
    SetAssistantVisible(!AssistantVisible());
}

// Shows at most the splitter of the dock that holds the bar, and neither when the bar is hidden or
// absent. The test of bar comes first in visible, which keeps the later bar->DockControl() from
// being reached with null.
void TfmDBExplorer::PlaceAssistantSplitters()
{
    TBar *bar = GetSQLAssistantBar();
    const bool visible = bar && bar->Visible();
    spBottom->SetVisible(visible && bar->DockControl() == spBottom->Dock());
    if (spBottom->Visible())
        spBottom->SetPosition(spBottom->Dock()->Top() - spBottom->Height() - 1);
    spTop->SetVisible(visible && bar->DockControl() == spTop->Dock());
    if (spTop->Visible())
        spTop->SetPosition(spTop->Dock()->Top() + spTop->Dock()->Height() + 1);
}

void TfmDBExplorer::FitAssistantWidth()
{
    TBar *bar = GetSQLAssistantBar();
    // The width follows the dock that holds the bar, less a fixed margin. qMax keeps a very narrow
    // dock from giving a negative width, and the height is left alone.
    if (bar && bar->DockControl())
        paAssistant->resize(qMax(0, bar->DockControl()->Width() - 12), paAssistant->height());
}

void TfmDBExplorer::spBottomCanResize(int &NewSize, bool &Accept)
{
    Accept = ResizeBarInDock(GetSQLAssistantBar(), spBottom->Dock(), NewSize, GetBarDockExtent(GetToolBar()) + 4, 4);
}

void TfmDBExplorer::spTopCanResize(int &NewSize, bool &Accept)
{
    Accept = ResizeBarInDock(GetSQLAssistantBar(), spTop->Dock(), NewSize, spTop->Dock()->Height(), 0);
}

// Keeps the panel, the toggle action, the main window's buttons and the splitters in step with a
// bar that was shown or hidden, whoever did it. The main form host may be absent, so it is tested
// before each use.
void TfmDBExplorer::bmBarVisibleChange(TBar *Bar)
{
    // The style step hides and shows the bars itself.
    if (!Bar || m_styling)
        return;
    IMainFormHost *main = MainFormHost();
    // The assistant's bar is recognised by the item it holds, not by its name.
    if (Bar->ItemLinks().IndexOf(bccSQLAssistant) >= 0) {
        // While the assistant lives in the main window, its empty bar says nothing about it.
        if (AssistantHostedOutside())
            return;
        if (!Bar->Visible()) {
            // The panel lives on while its bar is hidden.
            bccSQLAssistant->SetControl(nullptr);
            // Once detached from the container the panel may have no parent. A widget without one
            // would appear as a window of its own if shown, and nothing would delete it with the
            // explorer.
            if (!paAssistant->parentWidget())
                paAssistant->setParent(this);
        } else if (!bccSQLAssistant->Control()) {
            bccSQLAssistant->SetControl(paAssistant);
        }
        // Comes after the attaching and reparenting, because setParent hides a widget in Qt and
        // the visible state has to be set again.
        paAssistant->setVisible(Bar->Visible());
        aToggleSQLA->setChecked(Bar->Visible());
        if (main)
            main->SetAssistantDown(Bar->Visible());
    } else {
        if (Bar == GetToolBar() && main)
            main->SetExplorerToolBarDown(Bar->Visible());
        FitAssistantWidth();
    }
    PlaceAssistantSplitters();
}
