// The widget destinations of the import components.
#include "import/widgets/Zorbin2WidgetTargets.h"

#include "import/XLSFile.h"
#include "import/Zorbin2Consts.h"
#include "import/Zorbin2Destination.h"
#include "kit/SoGrids.h"
#include "platform/db/DbDataSet.h"
#include "platform/db/DbTableModel.h"

#include <QHeaderView>
#include <QTableView>
#include <QTreeWidget>

using namespace Zorbin2Consts;

namespace {
// A destination object that cannot take rows: refused by the check, without columns.
class RefusedTarget : public TZorbinTarget
{
public:
    // The message pointer is stored as given, not copied, so it must outlive the target.
    RefusedTarget(const char *Message, TZorbin2 *Owner) : TZorbinTarget(Owner), m_message(Message) {}
    void Check() const override { throw EZorbinError(QString::fromUtf8(m_message)); }
    int ColumnCount() const override { return 0; }
    QString ColumnName(int) const override { return QString(); }
    int FindColumn(const QString &) const override { return -1; }

private:
    const char *m_message;
};

// Tries the captions in order from 0 and returns the first index that matches without regard to
// case, so of two equal captions the left one wins. A Count of 0 gives -1. DBGridTarget and
// ListViewTarget both pass their own ColumnName here.
int FindCaption(int Count, const QString &Name, const std::function<QString(int)> &Caption)
{
    for (int i = 0; i < Count; ++i)
        if (Caption(i).compare(Name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// ---- DB grid --------------------------------------------------------------------------------

class DBGridTarget : public TZorbinDataSetTarget
{
public:
    // Model is dereferenced while the base class is being constructed, so it must not be null; the
    // factory in InstallZorbinWidgetTargets checks the model and its data set first.
    DBGridTarget(QTableView *View, DbTableModel *Model, TZorbin2 *Owner)
        : TZorbinDataSetTarget(Model->DataSet(), Owner, true), m_view(View), m_model(Model)
    {
    }

    // Hidden columns count too, since the number comes from the model and not from what the view
    // shows.
    int ColumnCount() const override { return m_model->columnCount(); }
    QString ColumnName(int Index) const override
    {
        // Index is a position on screen. If the user has dragged model column 2 to the front,
        // Index 0 yields the caption of model column 2.
        const int logical = Logical(Index);
        return logical < 0 ? QString() : m_model->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    int FindColumn(const QString &Name) const override
    {
        // The result is a view position like the Index of ColumnName, so it can go straight to
        // ColumnField without another translation.
        return FindCaption(ColumnCount(), Name, [this](int i) { return ColumnName(i); });
    }

protected:
    DbField *ColumnField(int Index) const override
    {
        const int logical = Logical(Index);
        return logical < 0 ? nullptr : m_model->FieldAt(logical);
    }
    QString KeyFieldName(const TZorbinCol &Col) const override
    {
        // The key is named by the field behind the column, not by its caption, which may read
        // differently. A column outside the grid gives an empty name.
        const DbField *f = ColumnField(Col.ColumnIndex);
        return f ? f->FieldName() : QString();
    }

private:
    // The model column shown at a position of the view.
    int Logical(int Index) const
    {
        if (Index < 0 || Index >= m_model->columnCount())
            return -1;
        return m_view->horizontalHeader() ? m_view->horizontalHeader()->logicalIndex(Index) : Index;
    }

    QTableView *m_view;
    DbTableModel *m_model;
};

// ---- list view ------------------------------------------------------------------------------

class ListViewTarget : public TZorbinTarget
{
public:
    ListViewTarget(QTreeWidget *List, TZorbin2 *Owner) : TZorbinTarget(Owner), m_list(List) {}

    int ColumnCount() const override { return m_list->columnCount(); }
    QString ColumnName(int Index) const override
    {
        return Index >= 0 && Index < m_list->columnCount() ? m_list->headerItem()->text(Index) : QString();
    }
    int FindColumn(const QString &Name) const override
    {
        return FindCaption(ColumnCount(), Name, [this](int i) { return ColumnName(i); });
    }

    // Repainting stays off until Enable is called, so each Disable needs its Enable, also when the
    // import fails.
    void Disable() override { m_list->setUpdatesEnabled(false); }
    void Enable() override { m_list->setUpdatesEnabled(true); }

    bool Locate() override
    {
        // Forget the previous item first, so that after a failed search Write finds nothing to
        // write to instead of changing an old match.
        m_item = nullptr;
        TZorbin2 &owner = Owner();
        const TStringList &keys = owner.KeyColumns();
        for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
            QTreeWidgetItem *item = m_list->topLevelItem(i);
            bool match = true;
            // An item matches when all key columns agree, ignoring case; the loop stops at the
            // first difference. With an empty key list the first item matches.
            for (int k = 0; k < keys.Count() && match; ++k) {
                // A key that is missing from the row ends the whole search, as no other item could
                // match it either.
                const TZorbinCol *col = owner.Row().ColByName(keys[k]);
                if (!col)
                    return false;
                match = col->Value.compare(item->text(col->ColumnIndex), Qt::CaseInsensitive) == 0;
            }
            if (match) {
                m_item = item;
                return true;
            }
        }
        return false;
    }
    void Insert() override
    {
        // Constructing the item with the list as parent appends it there and gives the list
        // ownership.
        auto *item = new QTreeWidgetItem(m_list);
        // Setting even an empty text makes the item grow to that column, which Write relies on. A
        // row of 3 columns sets texts 1 and 2, so the item has 2 sub-items: Write then accepts
        // column 2, and column 3 raises the error with index 2.
        for (int i = 1; i < Owner().Row().Count(); ++i)
            item->setText(i, QString());
        m_item = item;
    }
    void Delete() override
    {
        // The destructor of a tree item takes it out of its list. The pointer is reset so that a
        // later Write or Delete does not touch the freed item.
        delete m_item;
        m_item = nullptr;
    }
    void Write() override
    {
        if (!m_item)
            return;
        for (const auto &col : Owner().Row()) {
            const int c = col->ColumnIndex;
            if (c < 0)
                continue;
            // Sub-items exist only as far as the item has them.
            if (c > 0 && c > SubItemCount(m_item))
                throw EZorbinError(QString::fromUtf8(sListIndexOutOfBounds).arg(c - 1));
            m_item->setText(c, col->Value);
        }
    }

private:
    // Column 0 is the item's own text and not a sub-item. An item without any columns would give
    // -1, hence the lower bound of 0.
    static int SubItemCount(const QTreeWidgetItem *Item) { return std::max(0, Item->columnCount() - 1); }

    QTreeWidget *m_list;
    QTreeWidgetItem *m_item = nullptr;
};

// ---- string grid ----------------------------------------------------------------------------

// Inserts go on from GridStartRow; an update or delete acts on the located row and leaves the
// insert position where the inserts left it, so that no insert overwrites a row.
class StringGridTarget : public TZorbinTarget
{
public:
    StringGridTarget(TsohoStringGrid *Grid, int CaptionRow, TZorbin2 *Owner)
        : TZorbinTarget(Owner), m_grid(Grid), m_captionRow(CaptionRow), m_insertRow(Owner ? Owner->GridStartRow() : -1)
    {
    }

    int ColumnCount() const override { return m_grid->ColCount(); }
    QString ColumnName(int Index) const override
    {
        // Without a caption row inside the grid, columns go by their zero-based number as text, a
        // form FindColumn accepts as well.
        if (m_captionRow > -1 && m_captionRow < m_grid->RowCount() && Index >= 0)
            return m_grid->Cells(Index, m_captionRow);
        return QString::number(Index);
    }
    int FindColumn(const QString &Name) const override
    {
        bool number = false;
        // Numbers take precedence over captions: "3" means column 3, and in a grid of 3 columns it
        // gives -1 without looking for a caption "3". Captions are compared with case, unlike in
        // the other targets.
        const int n = Name.toInt(&number);
        if (number)
            return n >= 0 && n < m_grid->ColCount() ? n : -1;
        if (m_captionRow > -1)
            for (int c = 0; c < m_grid->ColCount(); ++c)
                if (m_grid->Cells(c, m_captionRow) == Name)
                    return c;
        return -1;
    }

    bool Locate() override
    {
        m_located = -1;
        TZorbin2 &owner = Owner();
        const TStringList &keys = owner.KeyColumns();
        for (int r = 0; r < m_grid->RowCount(); ++r) {
            // The caption row holds headings, not data, so it must never be located and then
            // updated or deleted.
            if (r == m_captionRow)
                continue;
            bool match = true;
            for (int k = 0; k < keys.Count() && match; ++k) {
                const TZorbinCol *col = owner.Row().ColByName(keys[k]);
                if (!col)
                    return false;
                match = col->Value.compare(m_grid->Cells(col->ColumnIndex, r), Qt::CaseInsensitive) == 0;
            }
            if (match) {
                m_located = r;
                return true;
            }
        }
        return false;
    }
    void Insert() override
    {
        // Only chooses the row; m_insertRow moves on in Post. With a start of -1 and 4 rows, the
        // first insert uses row 3, Post sets the position to 4, and the next insert grows the grid
        // to 5 rows.
        int r = m_insertRow;
        if (r == -1)
            r = m_grid->RowCount() - 1;
        else if (r >= m_grid->RowCount())
            m_grid->SetRowCount(r + 1);
        m_writeRow = r;
        m_inserting = true;
    }
    void Edit() override
    {
        // Takes the row found by the last Locate; after a failed search this is -1 and Write does
        // nothing.
        m_writeRow = m_located;
        m_inserting = false;
    }
    void Delete() override
    {
        if (m_located < 0 || m_located >= m_grid->RowCount())
            return;
        m_grid->DeleteRow(m_located);
        // Rows below the deleted one move up, so the insert position follows: deleting row 2 turns
        // 6 into 5. A position of -1 is never greater than the located row and stays as it is.
        if (m_insertRow > m_located)
            --m_insertRow;
        m_located = -1;
    }
    void Write() override
    {
        if (m_writeRow < 0)
            return;
        for (const auto &col : Owner().Row())
            if (col->ColumnIndex >= 0)
                m_grid->SetCells(col->ColumnIndex, m_writeRow, col->Value);
    }
    void Post() override
    {
        // Only a finished insert advances the position; after Edit it stays where the inserts left
        // it.
        if (m_inserting)
            m_insertRow = m_writeRow + 1;
        m_inserting = false;
    }
    // The insert position is not advanced, so the next insert takes the same row again.
    void Cancel() override { m_inserting = false; }

private:
    TsohoStringGrid *m_grid;
    int m_captionRow;
    // Row for the next insert; -1 stands for the last row of the grid at the time of the insert.
    int m_insertRow;
    int m_writeRow = -1;
    int m_located = -1;
    bool m_inserting = false;
};
} // namespace

// Registers one factory per destination kind. A factory never returns null: when the widget is
// missing or of another class it hands out a RefusedTarget, so the problem surfaces as an
// exception from Check.
void InstallZorbinWidgetTargets()
{
    RegisterZorbinTarget(zidDBGrid, [](const TZorbinTargetSpec &Spec, TZorbin2 *Owner) -> std::unique_ptr<TZorbinTarget> {
        auto *view = qobject_cast<QTableView *>(Spec.DBGrid);
        // The view must have the DbTableModel set directly; with a proxy model in between the cast
        // gives null and the grid is refused.
        auto *model = view ? qobject_cast<DbTableModel *>(view->model()) : nullptr;
        if (!model || !model->DataSet())
            return std::make_unique<RefusedTarget>(sDBGridWithoutDataSet, Owner);
        return std::make_unique<DBGridTarget>(view, model, Owner);
    });
    RegisterZorbinTarget(zidListView, [](const TZorbinTargetSpec &Spec, TZorbin2 *Owner) -> std::unique_ptr<TZorbinTarget> {
        auto *list = qobject_cast<QTreeWidget *>(Spec.ListView);
        if (!list)
            return std::make_unique<RefusedTarget>(sDestinationNotAvailable, Owner);
        return std::make_unique<ListViewTarget>(list, Owner);
    });
    RegisterZorbinTarget(zidStringGrid,
                         [](const TZorbinTargetSpec &Spec, TZorbin2 *Owner) -> std::unique_ptr<TZorbinTarget> {
                             auto *grid = qobject_cast<TsohoStringGrid *>(Spec.StringGrid);
                             if (!grid)
                                 return std::make_unique<RefusedTarget>(sDestinationNotAvailable, Owner);
                             return std::make_unique<StringGridTarget>(grid, Spec.GridCaptionRow, Owner);
                         });
}

// Labels row 0 and column 0 like a spreadsheet, overwriting what they held. Both loops start at 1,
// so the corner cell keeps its content, and grid row 3 is labelled "3".
void FillGridHeaders(TsohoStringGrid *Grid)
{
    if (!Grid)
        return;
    Grid->SetColWidths(0, 25);
    for (int c = 1; c < Grid->ColCount(); ++c)
        Grid->SetCells(c, 0, XLSFile::ColumnLetters(c));
    for (int r = 1; r < Grid->RowCount(); ++r)
        Grid->SetCells(0, r, QString::number(r));
}
