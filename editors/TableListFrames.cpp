/*
 * Shows the columns, indices and foreign keys of one table as sortable lists with a pop-up menu,
 * and runs the add, edit, drop and export commands on them. A create function builds the frame and
 * calls ShowTable, which stores the database and table name and has Reload clear the list and call
 * the frame's FillList. Menu clicks, keys and double clicks end in the same virtual commands,
 * which call dialogs through the TableEditorOpeners hooks or drop the item directly through
 * DropItem. Notify then schedules the explorer sync. The commands work on the focused row and its
 * first column text, so a row's name must be in column 0.
 */
#include "editors/TableListFrames.h"

#include "editors/TableEditorOpeners.h"
#include "kit/KitImages.h"
#include "kit/SoUtils.h"
#include "kit/SohoMessageDlg.h"
#include "model/MySQLTypeText.h"
#include "model/MySQLMeta.h"
#include "platform/classes/Application.h"
#include "platform/classes/FontFit.h"
#include "shell/CommonFuncs.h"
#include "shell/FormHost.h"
#include "shell/ImagesDm.h"
#include "shell/LocalizedMessage.h"
#include "shell/OptClasses.h"
#include "shell/ShellOpeners.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

using localized::msg;

// Thin lines between the cells.
class TGridLineDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The lines go on after the base painting, or the cell's background and selection would cover
    // them. One painter serves many cells, so its pen is saved and put back.
    void paint(QPainter *Painter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        QStyledItemDelegate::paint(Painter, Option, Index);
        Painter->save();
        Painter->setPen(Option.palette.color(QPalette::Midlight));
        Painter->drawLine(Option.rect.bottomLeft(), Option.rect.bottomRight());
        Painter->drawLine(Option.rect.topRight(), Option.rect.bottomRight());
        Painter->restore();
    }
};

// A row that sorts as the list's header asks.
class TTableRow : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // Qt calls this for each pair of rows while sorting. The comparison kind depends on the list's
    // current sort column, so the same rows compare as numbers on a number column and by the Other
    // rule elsewhere.
    bool operator<(const QTreeWidgetItem &Other) const override
    {
        // The cast holds because these rows are made in TTableList::AddRow alone. A row that is in
        // no list yet has a null treeWidget and compares by column 0.
        const auto *list = static_cast<const TTableList *>(treeWidget());
        const int column = list ? list->sortColumn() : 0;
        const TTreeColumnKind kind =
            list && list->IsNumberColumn(column) ? TTreeColumnKind::Number : TTreeColumnKind::Other;
        return CompareTreeListNodes(kind, this, &Other, column, false) < 0;
    }
};

// The state image beside the row image, as one icon.
QIcon rowIcon(int Image, int StateImage)
{
    // Without the shared images a row gets an empty icon and keeps its texts.
    if (!dmImages || !dmImages->ImageList)
        return QIcon();
    const int count = dmImages->ImageList->Count();
    // An index outside 0 to Count() - 1 gives a null image instead of a lookup. That is how the -1
    // for "no state image" works.
    const QImage image = Image >= 0 && Image < count ? dmImages->ImageList->GetImage(Image) : QImage();
    const QImage state = StateImage >= 0 && StateImage < count ? dmImages->ImageList->GetImage(StateImage) : QImage();
    if (state.isNull())
        return QIcon(QPixmap::fromImage(image));
    // The two images stand side by side, the state on the left. A 16 by 16 state with a 16 by 16
    // image makes a 32 by 16 pixmap. A null image has width 0, so the state then stands alone.
    QPixmap both(state.width() + image.width(), qMax(state.height(), image.height()));
    // A new pixmap has undefined contents, so it is cleared before the images, which may be
    // transparent or differ in height, are drawn on it.
    both.fill(Qt::transparent);
    QPainter painter(&both);
    painter.drawImage(0, 0, state);
    painter.drawImage(state.width(), 0, image);
    // The drawing is finished before the icon takes its copy of the pixmap.
    painter.end();
    return QIcon(both);
}

// NullDefault() is a marker text for a default of NULL. It is swapped for the localized word here,
// while other defaults, an empty one included, are shown as they are.
QString fieldDefault(const TMyField *Field)
{
    return Field->DefaultValue() == TMyField::NullDefault() ? msg("sNull", "Null") : Field->DefaultValue();
}

} // namespace

// ---- the list ----

TTableList::TTableList(QWidget *Parent) : QTreeWidget(Parent)
{
    setObjectName(QStringLiteral("List"));
    setRootIsDecorated(false);
    // Lets the view measure one row and use that height for the rest. It holds because the rows
    // are single lines with icons of one kind.
    setUniformRowHeights(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAllColumnsShowFocus(true);
    setItemDelegate(new TGridLineDelegate(this));
    // Makes the list emit customContextMenuRequested, which the frame needs to open its pop-up
    // menu.
    setContextMenuPolicy(Qt::CustomContextMenu);
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(true);
    // Unsorted until a header is clicked: the table's own order.
    header()->setSortIndicator(-1, Qt::AscendingOrder);
    connect(header(), &QHeaderView::sectionClicked, this, [this](int Column) {
        const Qt::SortOrder order = sortColumn() == Column && header()->sortIndicatorOrder() == Qt::AscendingOrder
                                        ? Qt::DescendingOrder
                                        : Qt::AscendingOrder;
        header()->setSortIndicator(Column, order);
        // This sorts once and leaves setSortingEnabled alone, so rows added later are appended and
        // not sorted in. Reload therefore sorts again after filling.
        sortItems(Column, order);
    });
}

// Must be called before rows are added: AddRow right-aligns the columns known at that moment, and
// rows already in the list are not realigned. Sorting asks IsNumberColumn each time and would
// follow a later call.
void TTableList::SetNumberColumn(int Column)
{
    m_numberColumns << Column;
}

bool TTableList::IsNumberColumn(int Column) const
{
    return m_numberColumns.contains(Column);
}

// Builds the row completely before adding it. The list owns the row from then on, so the returned
// pointer is good until the list is cleared or the row deleted.
QTreeWidgetItem *TTableList::AddRow(const QStringList &Texts, int Image, int StateImage)
{
    auto *row = new TTableRow(Texts);
    // Both numbers are kept as data because the icon merges the two images into one picture, from
    // which they can't be read back.
    row->setData(0, ROW_IMAGE_ROLE, Image);
    row->setData(0, ROW_STATE_IMAGE_ROLE, StateImage);
    row->setIcon(0, rowIcon(Image, StateImage));
    for (int c : m_numberColumns)
        row->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    addTopLevelItem(row);
    return row;
}

// The position counts rows in their present order, so a header sort changes it for the same row.
int TTableList::FocusedRow() const
{
    return currentItem() ? indexOfTopLevelItem(currentItem()) : -1;
}

// Rows are read from top to bottom, so a header sort also decides the order of the result.
QStringList TTableList::ColumnTexts(int Column) const
{
    QStringList out;
    for (int i = 0; i < topLevelItemCount(); ++i)
        out << topLevelItem(i)->text(Column);
    return out;
}

// ---- the frame base ----

TTableListFrame::TTableListFrame(QWidget *Owner) : TLocalizedFrame(Owner)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_list = new TTableList(this);
    layout->addWidget(m_list);
    // The filter sees key presses before the tree does, so Enter, Ins and Del can run commands
    // instead of the tree's own handling.
    m_list->installEventFilter(this);
    m_popup = new QMenu(this);
    // The items are brought up to date before each opening, since the focused row may have changed
    // since the last one. The position comes in viewport coordinates, hence the mapping through
    // viewport() and not through the list, whose header would shift it.
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint &Pos) {
        RunGuarded([this] { UpdatePopup(); });
        m_popup->popup(m_list->viewport()->mapToGlobal(Pos));
    });
    // A double click is passed on as Enter, so a frame that overrides KeyCommand, as TForeignFrame
    // does, applies its checks to both.
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { RunGuarded([this] { KeyCommand(Qt::Key_Return); }); });
}

// Items appear in the order of the calls, and Separator puts a line above the new item. The menu
// owns the action. Run is kept in the connection, so it must stay callable as long as the frame
// lives.
QAction *TTableListFrame::AddItem(const QString &Name, const QString &Caption, const QKeySequence &Key,
                                  std::function<void()> Run, bool Separator)
{
    if (Separator)
        m_popup->addSeparator();
    auto *item = new QAction(Caption, m_popup);
    item->setObjectName(Name);
    // The keys are the list's (eventFilter); the menu only shows them.
    item->setShortcut(Key);
    item->setShortcutContext(Qt::WidgetShortcut);
    connect(item, &QAction::triggered, this, [Run = std::move(Run)] { RunGuarded(Run); });
    m_popup->addAction(item);
    return item;
}

// Accepts a null database: Reload then leaves the list untouched.
void TTableListFrame::SetDatabase(TMyDatabase *Database)
{
    m_database = Database;
    ApplyEnvironmentOptions(this, Database);
}

// The database and the name must both be in place before Reload, because FillList reads them from
// the members. SetDatabase is virtual, so a derived frame also adapts its columns and menu here.
void TTableListFrame::ShowTable(const QString &TableName, TMyDatabase *Database)
{
    SetDatabase(Database);
    m_tableName = TableName;
    Reload();
}

void TTableListFrame::Reload()
{
    if (!m_database)
        return;
    // Taken before clear(), which deletes the rows and with them the current item. What is
    // remembered is a position, not a name.
    const int focused = m_list->FocusedRow();
    SetScreenCursor(Qt::WaitCursor);
    m_list->setUpdatesEnabled(false);
    const bool sorting = m_list->isSortingEnabled();
    // With live sorting each added row could be moved while FillList is still running, so it is
    // off until the list is complete.
    m_list->setSortingEnabled(false);
    m_list->clear();
    bool filled = false;
    try {
        filled = FillList();
    } catch (...) {
        // Painting and the cursor are put back before the error travels on, or the list would stay
        // frozen under a wait cursor.
        m_list->setUpdatesEnabled(true);
        SetScreenCursor(crDefault);
        throw;
    }
    // A header sort stays as the user chose it.
    if (m_list->sortColumn() >= 0 && m_list->header()->isSortIndicatorShown())
        m_list->sortItems(m_list->sortColumn(), m_list->header()->sortIndicatorOrder());
    m_list->setSortingEnabled(sorting);
    m_list->setUpdatesEnabled(true);
    SetScreenCursor(crDefault);
    // The position may now belong to another row. With five rows and position 3 focused, dropping
    // that row puts the focus on the one that followed it. After dropping position 4, the last,
    // four rows remain and FocusRow finds 4 out of range.
    if (filled)
        FocusRow(focused);
}

// Position -1, which FocusedRow gives for no row, falls out at the range check, so callers can
// pass it on unchecked. If the row is focused already, the keyboard focus is not moved either.
void TTableListFrame::FocusRow(int Position)
{
    if (Position < 0 || Position >= m_list->topLevelItemCount() || m_list->FocusedRow() == Position)
        return;
    // The row becomes current even when the checks below keep the keyboard focus elsewhere.
    m_list->setCurrentItem(m_list->topLevelItem(Position));
    // A list refreshed for a change made in another window leaves the windows where they are.
    if (!FocusListOnRow() || InBackgroundChild(m_list))
        return;
    m_list->setFocus();
}

// Reads the row's text, so it also works when column 0 is hidden. A row with an empty name can't
// be told from no row by this result alone.
QString TTableListFrame::FocusedName() const
{
    QTreeWidgetItem *item = m_list->currentItem();
    return item ? item->text(0) : QString();
}

// The base name joins the table and the frame's suffix: the columns of table orders export as
// orders_fields. Nothing happens when no exporter is installed.
void TTableListFrame::Export()
{
    if (ShellOpeners().ExportTreeList)
        ShellOpeners().ExportTreeList(m_list, m_list->topLevelItemCount(), m_tableName + ExportSuffix(), ExportCaption());
}

bool TTableListFrame::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == m_list && Event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(Event);
        // Keys on the number pad carry a modifier of their own. Without removing it, the pad's
        // Enter would not count as a key without modifiers below.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        // The derived frame is asked first and may claim a combination. Returning true keeps a
        // handled key from the tree.
        if (ListKey(key->key(), mods))
            return true;
        if (mods == Qt::NoModifier
            && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Insert
                || key->key() == Qt::Key_Delete)) {
            // Both Enter keys reach KeyCommand as Key_Return, so overrides have one value to test.
            RunGuarded([this, k = key->key()] { KeyCommand(k == Qt::Key_Enter ? int(Qt::Key_Return) : k); });
            return true;
        }
    }
    return TLocalizedFrame::eventFilter(Watched, Event);
}

// The default claims no key, so the filter goes on to Enter, Ins and Del.
bool TTableListFrame::ListKey(int Key, Qt::KeyboardModifiers Modifiers)
{
    Q_UNUSED(Key)
    Q_UNUSED(Modifiers)
    return false;
}

void TTableListFrame::KeyCommand(int Key)
{
    if (Key == Qt::Key_Return)
        Edit();
    else if (Key == Qt::Key_Insert)
        New();
    else if (Key == Qt::Key_Delete)
        Drop();
}

// Collection must belong to m_database, because the commit goes there. WordKey and WordDefault
// name the kind of object in the question.
void TTableListFrame::DropItem(TMetaCollection *Collection, const QString &Name, const QString &WordKey,
                               const char *WordDefault, int ChangeKind)
{
    // A null collection and a missing name both give -1, so callers need not check what the
    // database returned.
    const int at = Collection ? Collection->IndexOfName(Name) : -1;
    if (at < 0)
        return;
    // The word is lower-cased to fit into the sentence: with the default texts a column is asked
    // about as "Are you sure to drop field", followed by its quoted name.
    const QString question = FormatMessage(msg("sAreYouSureDropObj", "Are you sure to drop %s %s?"),
                                           {GetLocalizedMessage(WordKey, QString::fromUtf8(WordDefault)).toLower(),
                                            QuoteName(Name, m_database)});
    // The question is shown only when the options ask for drop confirmation; otherwise the drop
    // goes ahead at once.
    if (AppSettings().GetConfirmations().contains(OptTypes::encDropObject) && !ConfirmDestructive(question))
        return;
    Collection->DeleteItem(at, true);
    // The commit comes before the notice, so the sync is scheduled for a change that is already
    // committed.
    m_database->Commit();
    Notify(ChangeKind);
}

// The notice names the table, whatever was changed in it; ChangeKind tells which of its lists is
// concerned.
void TTableListFrame::Notify(int ChangeKind) const
{
    ScheduleExplorerSync(m_tableName, otTable, ChangeKind);
}

// ---- columns ----

TFieldsFrame::TFieldsFrame(QWidget *Owner) : TTableListFrame(Owner)
{
    setObjectName(QStringLiteral("FieldsFrame"));
    SetHelpContext(this, 890);
    m_list->setObjectName(QStringLiteral("tlFields"));
    m_list->setHeaderLabels({QStringLiteral("Field Name"), QStringLiteral("Field Type"), QStringLiteral("Size"),
                             QStringLiteral("Precision"), QStringLiteral("Not Null"), QStringLiteral("Default")});
    m_list->setColumnWidth(0, 150);
    m_list->setColumnWidth(4, 61);
    m_list->setColumnWidth(5, 150);
    // Size and Precision are marked here, before the first fill, so their cells are right-aligned
    // and 10 sorts after 9.
    m_list->SetNumberColumn(2);
    m_list->SetNumberColumn(3);
    m_popup->setObjectName(QStringLiteral("pmFields"));
    miNew = AddItem(QStringLiteral("miNew"), QStringLiteral("&Add Field..."), QKeySequence(Qt::Key_Insert), [this] { New(); });
    miInsert = AddItem(QStringLiteral("miInsert"), QStringLiteral("&Insert Field..."), QKeySequence(Qt::CTRL | Qt::Key_Insert),
                       [this] { Insert(); });
    miEdit = AddItem(QStringLiteral("miEdit"), QStringLiteral("&Edit Field..."), QKeySequence(Qt::Key_Return), [this] { Edit(); });
    miDrop = AddItem(QStringLiteral("miDrop"), QStringLiteral("&Drop Field"), QKeySequence(Qt::Key_Delete), [this] { Drop(); });
    miDuplicate = AddItem(QStringLiteral("miDuplicate"), QStringLiteral("D&uplicate..."), QKeySequence(Qt::SHIFT | Qt::Key_Insert),
                          [this] { Duplicate(); }, true);
    miReorder = AddItem(QStringLiteral("miReorder"), QStringLiteral("&Reorder Fields..."), {}, [this] { Reorder(); }, true);
    miCopyFieldsToClipboard = AddItem(QStringLiteral("miCopyFieldsToClipboard"),
                                      QStringLiteral("Copy List of Fields Names To Clipboard"), {}, [this] { CopyNames(); }, true);
    miExportMetadata = AddItem(QStringLiteral("miExportMetadata"), QStringLiteral("E&xport Metadata..."), {},
                               [this] { Export(); }, true);
    m_popup->setDefaultAction(miEdit);
    // Runs last, when the header labels and the menu items exist.
    Localize();
}

bool TFieldsFrame::FillList()
{
    // Kept in the member for Fields() and Duplicate. It is replaced at each fill, and is null when
    // the database returns no collection.
    m_fields = m_database->GetTableFields(m_tableName, true);
    if (!m_fields)
        return false;
    for (int i = 0; i < m_fields->Count(); ++i) {
        const TMyField *f = m_fields->GetItem(i);
        const TMyFieldFlags flags = f->Flags();
        // The primary key wins: a column flagged both primary and unique gets the primary key
        // image.
        const int state = flags.contains(myffPriKey) ? STATE_PRIMARY_KEY : flags.contains(myffUnique) ? STATE_UNIQUE : STATE_PLAIN;
        m_list->AddRow({f->GetName(), TypeCaption(f), QString::number(f->Size()), QString::number(f->Precision()),
                        flags.contains(myffNotNull) ? msg("sNotNull", "Not Null") : QString(), fieldDefault(f)},
                       ObjectImage::Field, state);
    }
    // A long type ("BIGINT UNSIGNED ZEROFILL") is shown whole.
    const int designed = m_list->columnWidth(1);
    m_list->resizeColumnToContents(1);
    m_list->setColumnWidth(1, std::max(designed, m_list->columnWidth(1)));
    return true;
}

// A reload in an inactive window still moves the current row but leaves the keyboard focus where
// it is.
bool TFieldsFrame::FocusListOnRow() const
{
    return window()->isActiveWindow();
}

void TFieldsFrame::UpdatePopup()
{
    const TTableEditorOpeners &open = TableEditorOpeners();
    const bool focused = m_list->currentItem() != nullptr;
    // The commands whose dialog is not installed stay off.
    miNew->setEnabled(bool(open.AddTableField));
    miEdit->setEnabled(focused && open.EditTableField);
    // The same limit as in Drop, which checks again because the Del key reaches it without passing
    // through the menu states.
    miDrop->setEnabled(focused && m_list->topLevelItemCount() > 1);
    miInsert->setEnabled(focused && open.AddTableField);
    // Needs a row but no dialog hook, since Duplicate does not go through TableEditorOpeners.
    miDuplicate->setEnabled(focused);
    miReorder->setEnabled(bool(open.ShowReorderColumnsDialog));
    miExportMetadata->setEnabled(bool(ShellOpeners().ExportTreeList));
    if (focused) {
        const QString name = FocusedName();
        miNew->setText(msg("sNewField", "New Field..."));
        // The name replaces %s, so for a column price the default caption is "Edit Field
        // price...".
        miEdit->setText(FormatMessage(msg("sEditField", "Edit Field %s..."), {name}));
        miDrop->setText(FormatMessage(msg("sDropField", "Drop Field %s"), {name}));
    }
}

// Handles Ctrl+Ins and Shift+Ins, the keys shown at the two menu items. The modifiers must match
// exactly, so Ctrl+Shift+Ins is left to the tree. The key counts as handled even if the command
// finds no focused row and does nothing.
bool TFieldsFrame::ListKey(int Key, Qt::KeyboardModifiers Modifiers)
{
    if (Key != Qt::Key_Insert || (Modifiers != Qt::ControlModifier && Modifiers != Qt::ShiftModifier))
        return false;
    RunGuarded([this, Modifiers] { Modifiers == Qt::ControlModifier ? Insert() : Duplicate(); });
    return true;
}

// Passes -1 for the position, where Insert passes a row. A false result from the dialog leaves the
// list and the explorer alone.
void TFieldsFrame::New()
{
    if (TableEditorOpeners().AddTableField && TableEditorOpeners().AddTableField(m_tableName, m_database, -1)) {
        Reload();
        Notify(CHANGE_FIELDS);
    }
}

void TFieldsFrame::Insert()
{
    const int row = m_list->FocusedRow();
    // Without this check a missing row would send -1, which is the value New passes, and the
    // insert would become a plain add.
    if (row < 0 || !TableEditorOpeners().AddTableField)
        return;
    if (TableEditorOpeners().AddTableField(m_tableName, m_database, row)) {
        Reload();
        Notify(CHANGE_FIELDS);
    }
}

// Does not reload by itself: the rows are renewed when the explorer's notice makes the editor
// rebuild its page.
void TFieldsFrame::Edit()
{
    if (!m_list->currentItem() || !TableEditorOpeners().EditTableField)
        return;
    if (TableEditorOpeners().EditTableField(m_tableName, FocusedName(), m_database))
        Notify(CHANGE_FIELDS);
}

void TFieldsFrame::Drop()
{
    // The last column of a table cannot go.
    if (!m_list->currentItem() || m_list->topLevelItemCount() < 2)
        return;
    const QString name = FocusedName();
    // The collection is fetched again, so DropItem looks the name up in what the database returns
    // now and not in the one kept since the last fill.
    m_fields = m_database->GetTableFields(m_tableName, true);
    DropItem(m_fields, name, QStringLiteral("sField"), "Field", CHANGE_FIELDS);
}

// Hands over the collection kept by FillList. Reloading and notifying are not done here.
void TFieldsFrame::Duplicate()
{
    if (!m_list->currentItem())
        return;
    DuplicateTableField(m_database, m_tableName, FocusedName(), m_fields);
}

void TFieldsFrame::Reorder()
{
    if (TableEditorOpeners().ShowReorderColumnsDialog && TableEditorOpeners().ShowReorderColumnsDialog(m_tableName, m_database))
        Notify(CHANGE_FIELDS);
}

// The last name also gets its CR LF. With no rows the text is empty and still replaces what the
// clipboard held.
void TFieldsFrame::CopyNames()
{
    QString text;
    for (const QString &name : m_list->ColumnTexts(0))
        text += QuoteName(name, m_database) + QStringLiteral("\r\n");
    QApplication::clipboard()->setText(text);
}

QString TFieldsFrame::ExportCaption() const
{
    return FormatMessage(msg("sExportFieldsFrom", "Export fields from [%s]"), {m_tableName});
}

// ---- indices ----

TIndicesFrame::TIndicesFrame(QWidget *Owner) : TTableListFrame(Owner)
{
    setObjectName(QStringLiteral("IndicesFrame"));
    SetHelpContext(this, 900);
    m_list->setObjectName(QStringLiteral("tlIndices"));
    m_list->setHeaderLabels({QStringLiteral("Index Name"), QStringLiteral("On Field(s)"), QStringLiteral("Unique"),
                             QStringLiteral("Fulltext"), QStringLiteral("Collation")});
    // One width for each of the five header labels; a new column needs an entry here and a higher
    // loop limit.
    const int widths[] = {150, 170, 57, 56, 90};
    for (int i = 0; i < 5; ++i)
        m_list->setColumnWidth(i, widths[i]);
    m_popup->setObjectName(QStringLiteral("pmIndices"));
    miNew = AddItem(QStringLiteral("miNew"), QStringLiteral("New Index..."), QKeySequence(Qt::Key_Insert), [this] { New(); });
    miEdit = AddItem(QStringLiteral("miEdit"), QStringLiteral("Edit Index..."), QKeySequence(Qt::Key_Return), [this] { Edit(); });
    miDrop = AddItem(QStringLiteral("miDrop"), QStringLiteral("Drop Index"), QKeySequence(Qt::Key_Delete), [this] { Drop(); });
    miExportMetadata = AddItem(QStringLiteral("miExportMetadata"), QStringLiteral("E&xport Metadata..."), {},
                               [this] { Export(); }, true);
    m_popup->setDefaultAction(miEdit);
    Localize();
}

bool TIndicesFrame::FillList()
{
    // Held only while filling; Drop asks the database for the collection again.
    TMyIndices *indices = m_database->GetTableIndices(m_tableName, true);
    if (!indices)
        return false;
    for (int i = 0; i < indices->Count(); ++i) {
        const TMyIndex *index = indices->GetItem(i);
        // A hash index (USING HASH, a MEMORY table's default, a long unique key) keeps no order,
        // whatever collation the server lists for it.
        const QString order = index->IndexType() == QLatin1String("HASH") ? msg("sHashIndex", "Hash")
                              : index->Collation() == icNotSorted        ? msg("sNotSorted", "Not sorted")
                                                                         : msg("sAscending", "Ascending");
        m_list->AddRow({index->GetName(), index->GetFieldList(), index->Unique() ? msg("sUnique", "Unique") : QString(),
                        index->FullText() ? msg("sFulltext", "Fulltext") : QString(), order},
                       ObjectImage::Index, STATE_PLAIN);
    }
    return true;
}

// With no focused row the name is empty and the captions show none, but Edit and Drop are then
// disabled.
void TIndicesFrame::UpdatePopup()
{
    const QString name = FocusedName();
    const bool focused = m_list->currentItem() != nullptr;
    miNew->setEnabled(bool(TableEditorOpeners().AddTableIndex));
    miEdit->setText(FormatMessage(msg("sEditIndex", "Edit Index %s..."), {name}));
    miDrop->setText(FormatMessage(msg("sDropIndex", "Drop Index %s"), {name}));
    miEdit->setEnabled(focused && TableEditorOpeners().EditTableIndex);
    miDrop->setEnabled(focused);
    miExportMetadata->setEnabled(bool(ShellOpeners().ExportTreeList));
}

void TIndicesFrame::New()
{
    // The list is rebuilt by the change notice.
    if (TableEditorOpeners().AddTableIndex && TableEditorOpeners().AddTableIndex(m_tableName, QString(), m_database))
        Notify(CHANGE_INDICES);
}

// The dialog's result is not used, and no Notify is sent from here.
void TIndicesFrame::Edit()
{
    // The index dialog tells the explorer itself.
    if (m_list->currentItem() && TableEditorOpeners().EditTableIndex)
        TableEditorOpeners().EditTableIndex(m_tableName, FocusedName(), m_database);
}

void TIndicesFrame::Drop()
{
    if (!m_list->currentItem())
        return;
    const QString name = FocusedName();
    // The collection may be null, which DropItem treats like a missing name.
    DropItem(m_database->GetTableIndices(m_tableName, true), name, QStringLiteral("sIndex"), "Index", CHANGE_INDICES);
}

QString TIndicesFrame::ExportCaption() const
{
    return FormatMessage(msg("sExportIndicesFrom", "Export indices from [%s]"), {m_tableName});
}

// ---- foreign keys ----

TForeignFrame::TForeignFrame(QWidget *Owner) : TTableListFrame(Owner)
{
    setObjectName(QStringLiteral("ForeignFrame"));
    SetHelpContext(this, 910);
    m_list->setObjectName(QStringLiteral("tlForeignKeys"));
    m_list->setHeaderLabels({QStringLiteral("Key Name"), QStringLiteral("Field Names"), QStringLiteral("Foreign Database Name"),
                             QStringLiteral("Foreign Table Name"), QStringLiteral("Foreign Field Names"),
                             QStringLiteral("Delete Rule"), QStringLiteral("Update Rule")});
    for (int i = 0; i < 7; ++i)
        m_list->setColumnWidth(i, 150);
    m_popup->setObjectName(QStringLiteral("pmForeign"));
    miNew = AddItem(QStringLiteral("miNew"), QStringLiteral("&Add Foreign Key..."), QKeySequence(Qt::Key_Insert), [this] { New(); });
    miEdit = AddItem(QStringLiteral("miEdit"), QStringLiteral("&Edit Foreign Key..."), QKeySequence(Qt::Key_Return),
                     [this] { Edit(); });
    miDrop = AddItem(QStringLiteral("miDrop"), QStringLiteral("&Drop Foreign Key"), QKeySequence(Qt::Key_Delete), [this] { Drop(); });
    miExportMetadata = AddItem(QStringLiteral("miExportMetadata"), QStringLiteral("E&xport Metadata..."), {},
                               [this] { Export(); }, true);
    // There is no focused row yet. UpdatePopup sets the real states before the menu opens or a key
    // is handled.
    miEdit->setEnabled(false);
    miDrop->setEnabled(false);
    m_popup->setDefaultAction(miEdit);
    Localize();
}

// Runs at every ShowTable, so a change of database also changes the column and the items. A null
// database hides all three.
void TForeignFrame::SetDatabase(TMyDatabase *Database)
{
    TTableListFrame::SetDatabase(Database);
    // Hiding affects the display alone: the names stay in the rows, and FocusedName still reads
    // them.
    m_list->setColumnHidden(0, !(Database && Database->SupportsForeignKeyNames()));
    const bool drops = Database && Database->SupportsDropForeignKey();
    // Edit follows the server's ability to drop keys as well, so both items come and go together.
    miEdit->setVisible(drops);
    miDrop->setVisible(drops);
}

bool TForeignFrame::FillList()
{
    m_keys = m_database->GetTableForeignKeys(m_tableName, true);
    if (!m_keys)
        return false;
    for (int i = 0; i < m_keys->Count(); ++i) {
        const TMyForeignKey *key = m_keys->GetItem(i);
        // The texts must keep the order of the seven header labels. State image -1 leaves the row
        // with its object image alone.
        m_list->AddRow({key->GetName(), key->GetFieldList(), key->ReferenceDatabase(), key->ReferenceTable(),
                        key->GetReferenceFieldList(), ReferenceActionName(key->OnDelete()),
                        ReferenceActionName(key->OnUpdate())},
                       ObjectImage::Kind7, -1);
    }
    return true;
}

bool TForeignFrame::FocusListOnRow() const
{
    return window()->isActiveWindow();
}

void TForeignFrame::UpdatePopup()
{
    // A focused row is not enough: Edit and Drop address the key by its name, so a key without one
    // can't be given to them.
    const bool named = m_list->currentItem() && !FocusedName().isEmpty();
    miNew->setEnabled(bool(TableEditorOpeners().AddForeignKey));
    miEdit->setEnabled(miEdit->isVisible() && named && TableEditorOpeners().EditForeignKey);
    miDrop->setEnabled(miDrop->isVisible() && named);
    miExportMetadata->setEnabled(bool(ShellOpeners().ExportTreeList));
}

// The item states date from the last update, so they are refreshed before they decide whether the
// key may act. Triggering the item then runs the same command as a menu click.
void TForeignFrame::KeyCommand(int Key)
{
    UpdatePopup();
    QAction *item = Key == Qt::Key_Return ? miEdit : Key == Qt::Key_Insert ? miNew : Key == Qt::Key_Delete ? miDrop : nullptr;
    if (item && item->isVisible() && item->isEnabled())
        item->trigger();
}

void TForeignFrame::New()
{
    if (TableEditorOpeners().AddForeignKey && TableEditorOpeners().AddForeignKey(m_tableName, m_database)) {
        Reload();
        Notify(CHANGE_FOREIGN_KEYS);
    }
}

void TForeignFrame::Edit()
{
    if (!m_list->currentItem() || !TableEditorOpeners().EditForeignKey)
        return;
    if (TableEditorOpeners().EditForeignKey(m_tableName, m_database, FocusedName(), false)) {
        Reload();
        Notify(CHANGE_FOREIGN_KEYS);
    }
}

void TForeignFrame::Drop()
{
    if (!m_list->currentItem())
        return;
    const QString name = FocusedName();
    // Replaces the collection kept by FillList, so ForeignKeys() also returns the newly fetched
    // one from here on.
    m_keys = m_database->GetTableForeignKeys(m_tableName, true);
    DropItem(m_keys, name, QStringLiteral("sForeignKey"), "Foreign Key", CHANGE_FOREIGN_KEYS);
}

QString TForeignFrame::ExportCaption() const
{
    return FormatMessage(msg("sExportForeignFrom", "Export foreign keys from [%s]"), {m_tableName});
}

// ---- making and freeing ----

namespace {

// Makes the frame at the first call and reuses it later. For an existing frame Owner and Parent
// are ignored, and with an empty TableName so is Database; then just the focus is set.
template <class Frame>
void createListFrame(Frame *&F, QWidget *Owner, QWidget *Parent, const QString &TableName, TMyDatabase *Database)
{
    if (!F) {
        F = new Frame(Owner);
        // Done even when no table is given, so that the fonts and the columns fit the database
        // before the captions are measured.
        F->SetDatabase(Database);
        if (Parent) {
            // This takes the frame from Owner and makes it a child of Parent, which then destroys
            // it along with its other children. Changing the parent also hides a widget, so show()
            // is needed afterwards. Without a Parent the frame stays with Owner and is not shown
            // here.
            F->setParent(Parent);
            if (Parent->layout())
                Parent->layout()->addWidget(F);
            F->show();
        }
        // A page's frame is made after its window was fitted to its fonts: its column captions
        // get their room now, in the font it took from the page.
        FitColumnCaptions(F->List());
        F->update();
    }
    if (!TableName.isEmpty())
        F->ShowTable(TableName, Database);
    // Comes after ShowTable, because an empty list has no row to focus. For a reused frame it
    // replaces the position that Reload has just restored. FirstFocus is 0 unless a caller sets
    // it.
    F->FocusRow(F->FirstFocus);
}

} // namespace

// The three named functions are what other code can call, since the template is local to this
// source file. The type of Frame selects which list is built.
void CreateFieldsFrame(TFieldsFrame *&Frame, QWidget *Owner, QWidget *Parent, const QString &TableName,
                       TMyDatabase *Database)
{
    createListFrame(Frame, Owner, Parent, TableName, Database);
}

void CreateIndicesFrame(TIndicesFrame *&Frame, QWidget *Owner, QWidget *Parent, const QString &TableName,
                        TMyDatabase *Database)
{
    createListFrame(Frame, Owner, Parent, TableName, Database);
}

void CreateForeignFrame(TForeignFrame *&Frame, QWidget *Owner, QWidget *Parent, const QString &TableName,
                        TMyDatabase *Database)
{
    createListFrame(Frame, Owner, Parent, TableName, Database);
}
