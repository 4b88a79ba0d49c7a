// The criteria panels' rows and what their operations do to the query model.
#include "visual/querybuilder/QBCriteriaPanel.h"

#include "platform/Exception.h"
#include "visual/querybuilder/QBCriteria.h"
#include "visual/querybuilder/QBPanelTools.h"
#include "visual/querybuilder/QBParser.h"
#include "visual/querybuilder/QBUtils.h"

#include <QMenu>
#include <QTreeWidget>
#include <functional>

namespace {
// Stands in for empty text so that an area still has some width to show, and pads the value slots
// that SetRowOperator adds.
const QString NineBlanks = QStringLiteral("         ");

// The captions of the combination kinds, by kind.
QString KindCaption(int Kind)
{
    // The order is the mapping: ChooseKind casts the same numbers 0 to 4 to TQBGroupKind, so an
    // entry moved here would show one kind and store another.
    static const char *captions[] = {QT_TRANSLATE_NOOP("TQBCriterionPanel", "All"),
                                     QT_TRANSLATE_NOOP("TQBCriterionPanel", "Any"),
                                     QT_TRANSLATE_NOOP("TQBCriterionPanel", "None"),
                                     QT_TRANSLATE_NOOP("TQBCriterionPanel", "Not all"),
                                     QT_TRANSLATE_NOOP("TQBCriterionPanel", "Not")};
    // Clamping keeps an unknown kind inside the array: -1 shows "All" and 7 shows "Not".
    return TQBCriterionPanel::tr(captions[std::clamp(Kind, 0, 4)]);
}

// An expression written as the user typed it.
void WriteTyped(TQBFunctionDef *Item, const QString &T)
{
    Item->Clear();
    Item->SetName(T);
    Item->SetKind(qfkExpression);
}
} // namespace

// ---- text areas and rows ----

void TQBControl::SetText(const QString &Value)
{
    // Only the shown text is shortened; the row keeps its full text. A text of 60 characters ends
    // up as 53, the first 50 and three dots.
    QString s = Value.isEmpty() ? NineBlanks : Value;
    if (s.size() > 50)
        s = s.left(50) + QStringLiteral("...");
    // The replacement is one for one, so the length stays as cut above and a CR LF pair becomes
    // two blanks.
    s.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    m_text = s;
}

TQBCriterionRow *TQBCriterionRows::Add()
{
    // Each row lives in its own allocation, so the returned pointer survives growth of the vector
    // and ends only with Delete or Clear.
    m_items.push_back(std::make_unique<TQBCriterionRow>(this));
    return m_items.back().get();
}

void TQBCriterionRows::Delete(int Index)
{
    // Index must be valid, as it isn't checked. The row dies here with its areas and child rows,
    // so the panel's pointers into it have to be moved away first, as DeleteCondition does.
    m_items.erase(m_items.begin() + Index);
}

int TQBCriterionRows::IndexOf(const TQBCriterionRow *Row) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].get() == Row)
            return int(i);
    return -1;
}

TQBCriterionRow::TQBCriterionRow(TQBCriterionRows *Collection)
    : m_collection(Collection), m_rows(std::make_unique<TQBCriterionRows>(Collection->Panel(), this))
{
    // Every row has these five fixed areas: 0 is the number button, 1 the group caption or left
    // aggregate, 2 the left text, 4 the right aggregate. Value k sits at 5 + k, which is why the
    // code below keeps the size at 5 plus the number of values.
    for (int i = 0; i < 5; ++i)
        Controls.push_back(std::make_unique<TQBControl>(this, i));
}

TQBCriterionRow::~TQBCriterionRow()
{
    // The child rows go while this row is still whole; left to the members' own destruction, they
    // would go after this body has ended.
    m_rows->Clear();
}

QString TQBCriterionRow::Path() const
{
    if (IsTop())
        return QStringLiteral(" ");
    QString path;
    // Walks up to the top row, which adds no number itself. The third child of the second row
    // first yields "3." and then, with its parent's number in front, "2.3.".
    for (const TQBCriterionRow *r = this; r && !r->IsTop(); r = r->ParentRow())
        path.prepend(QString::number(r->Index() + 1) + QLatin1Char('.'));
    return path;
}

void TQBCriterionRow::Assign(const TQBCriterionRow *Source)
{
    // Criterion and the child rows are not copied, so two rows never come to share one model
    // condition through this call. Operator is copied as a pointer into the query's operator list.
    GroupCaption = Source->GroupCaption;
    LeftAggregate = Source->LeftAggregate;
    LeftText = Source->LeftText;
    RightAggregate = Source->RightAggregate;
    Operator = Source->Operator;
    Values = Source->Values;
    Expanded = Source->Expanded;
    while (int(Controls.size()) > 5 + Values.size())
        Controls.pop_back();
    while (int(Controls.size()) < 5 + Values.size())
        Controls.push_back(std::make_unique<TQBControl>(this, int(Controls.size())));
    m_collection->Panel()->Layout(this, Source->Controls[0]->Left + TQBCriterionPanel::Indent);
}

// ---- the panel: set-up and loading ----

TCustomQueryBuilder *TQBCriterionPanel::Builder() const
{
    return QBBuilderOf(this);
}

void TQBCriterionPanel::Prepare()
{
    // The rows own the areas that the panel's pointers refer to, so all of those pointers are
    // reset together with the rows.
    m_rows->Clear();
    m_active = m_clicked = m_hot = m_pressedButton = m_dropTarget = m_edited = nullptr;
    TQBCriterionRow *top = m_rows->Add();
    top->GroupCaption = KindCaption(qgkAll);
    top->Expanded = true;
    // The top row is a group: only its number button and caption are shown, and width 0 hides the
    // rest.
    for (size_t i = 2; i < top->Controls.size(); ++i)
        top->Controls[i]->Width = 0;
    m_active = top->Controls[1].get();
    BuildMenus();
    LayoutAll();
}

void TQBCriterionPanel::BuildMenus()
{
    m_kindMenu->clear();
    // The kind is captured by value, because the action runs long after the loop has ended.
    for (int kind = 0; kind <= 4; ++kind)
        m_kindMenu->addAction(KindCaption(kind), this, [this, kind] { QBRun([&] { ChooseKind(kind); }); });
    m_aggregateMenu->clear();
    // Only a HAVING panel with known aggregates gets entries; otherwise the menu stays empty. The
    // first, blank entry passes an empty name, which makes ChooseAggregate remove the aggregate.
    if (m_having && m_query && m_query->Aggregates().Count() > 0) {
        m_aggregateMenu->addAction(QString(), this, [this] { QBRun([&] { ChooseAggregate(QString()); }); });
        for (const QString &name : m_query->Aggregates().List())
            m_aggregateMenu->addAction(name, this, [this, name] { QBRun([&] { ChooseAggregate(name); }); });
    }
}

TQBCriterions *TQBCriterionPanel::ListOf(TQBCriterionRow *Row) const
{
    // The top row has no condition of its own and stands for the query's whole WHERE or HAVING
    // list. Callers must expect nullptr when no query is set.
    if (Row->Criterion)
        return Row->Criterion->SubCriteria();
    if (!m_query)
        return nullptr;
    return m_having ? static_cast<TQBCriterions *>(m_query->HavingItems()) : m_query->WhereItems();
}

void TQBCriterionPanel::DropEditor()
{
    // The rows' conditions may be gone already: the editor closes without writing.
    m_editorBusy = true;
    m_edited = nullptr;
    // Hiding a focused widget moves the focus, so m_edited is already null and the busy flag is
    // set by the time events from this call arrive.
    m_editor->hide();
    m_editorBusy = false;
}

void TQBCriterionPanel::Clear()
{
    // The picker and the editor close before Prepare destroys the rows they may belong to.
    HideFieldPicker(false);
    DropEditor();
    Prepare();
    UpdateScrollRanges();
}

void TQBCriterionPanel::LoadFromQuery()
{
    TQBCriterionRow *top = TopRow();
    if (!top) {
        Prepare();
        top = TopRow();
    }
    HideFieldPicker(false);
    DropEditor();
    // The top row itself survives a reload and only its children are rebuilt, so its caption area
    // can take over as the active one below.
    top->Rows()->Clear();
    m_clicked = m_hot = m_pressedButton = m_dropTarget = m_edited = nullptr;
    m_active = top->Controls[1].get();
    // Without a query there is no list, and the panel shows just the top row with the caption it
    // had.
    if (TQBCriterions *list = ListOf(top)) {
        top->GroupCaption = KindCaption(list->GroupKind());
        LoadRows(top->Rows(), list);
    }
    LayoutAll();
    UpdateScrollRanges();
}

void TQBCriterionPanel::LoadRows(TQBCriterionRows *Rows, TQBCriterions *Conditions)
{
    TQBOperators *ops = m_query->Operators();
    for (int i = 0; i < Conditions->Count(); ++i) {
        TQBCriterion *c = Conditions->Items(i);
        TQBCriterionRow *row = Rows->Add();
        // Only a condition that has sub-conditions becomes a group; an empty one loads as a simple
        // row.
        if (c->SubCriteria()->Count() > 0) {
            row->GroupCaption = KindCaption(c->SubCriteria()->GroupKind());
            row->Criterion = c;
            LoadRows(row->Rows(), c->SubCriteria());
            row->Expanded = row->Rows()->Count() > 0;
            continue;
        }
        TQBOperator *op = nullptr;
        for (int k = 0; k < ops->Count() && !op; ++k)
            if (ops->Items(k)->Name == c->Operator())
                op = ops->Items(k);
        const TQBFunctionDef *left = c->Expression();
        // In a HAVING panel SUM(price) is split into LeftAggregate "SUM" and LeftText "price". In
        // a WHERE panel the same call stays one text.
        const bool leftAggregate = m_having && left->Kind() == qfkFunction && m_query->Aggregates().Find(left->Name());
        if (leftAggregate) {
            row->LeftAggregate = left->Name();
            row->LeftText = left->Args()->Count() > 0 ? left->Args()->Items(0)->Name() : QString();
        } else {
            row->LeftText = c->OperandText(left);
        }
        QStringList values;
        for (int k = 0; k < c->Values()->Count(); ++k) {
            const TQBFunctionDef *v = c->Values()->Items(k);
            if (m_having && v->Kind() == qfkFunction && m_query->Aggregates().Find(v->Name())) {
                // The row has a single right aggregate, taken from the first value; the arguments
                // of a function value become the row's value texts.
                if (k == 0)
                    row->RightAggregate = v->Name();
                for (int a = 0; a < v->Args()->Count(); ++a)
                    values << c->OperandText(v->Args()->Items(a));
            } else {
                values << c->OperandText(v);
            }
        }
        // A list operator shows a single text: the values 1, 2 and 3 become the one entry "1,2,3".
        // Joining must come before SetRowOperator, which cuts the entries down to the operator's
        // count.
        if (op && op->CommaList)
            values = QStringList{values.join(QLatin1Char(','))};
        row->Values = values;
        row->Criterion = c;
        SetRowOperator(row, op);
    }
}

void TQBCriterionPanel::SetRowOperator(TQBCriterionRow *Row, TQBOperator *Op)
{
    Row->Operator = Op;
    // Without an operator the row has no values. Going from two values to one keeps the first
    // value and shrinks the areas from 7 to 6.
    const int count = Op ? Op->Count : 0;
    while (Row->Values.size() > count)
        Row->Values.removeAt(count);
    // The padding goes into the row only; the model gets a value once WriteValue is called for it.
    while (Row->Values.size() < count)
        Row->Values << NineBlanks;
    // pop_back destroys the area, so pointers to it are redirected first. The active area moves to
    // area 3, which every row has, while the others are simply cleared.
    while (int(Row->Controls.size()) > 5 + count) {
        if (Row->Controls.back().get() == m_active)
            m_active = Row->Controls[3].get();
        if (Row->Controls.back().get() == m_clicked)
            m_clicked = nullptr;
        if (Row->Controls.back().get() == m_hot)
            m_hot = nullptr;
        if (Row->Controls.back().get() == m_dropTarget)
            m_dropTarget = nullptr;
        Row->Controls.pop_back();
    }
    while (int(Row->Controls.size()) < 5 + count)
        Row->Controls.push_back(std::make_unique<TQBControl>(Row, int(Row->Controls.size())));
    if (Row->Criterion && Op)
        Row->Criterion->SetOperator(Op->Caption);
}

// ---- operations ----

void TQBCriterionPanel::CheckClicked() const
{
    if (!m_clicked)
        throw Exception(tr("There is no active button"));
}

void TQBCriterionPanel::AddCondition()
{
    CheckClicked();
    TQBCriterionRow *row = m_clicked->Row();
    TQBCriterionRows *rows;
    TQBCriterions *list;
    // A clicked group takes the new row as its last child and opens to show it. A clicked simple
    // row gets it at the end of its own list, not directly below itself.
    if (row->IsGroup()) {
        rows = row->Rows();
        list = ListOf(row);
        row->Expanded = true;
    } else {
        rows = row->Collection();
        list = row->Criterion ? static_cast<TQBCriterions *>(row->Criterion->Collection()) : ListOf(row->ParentRow());
    }
    TQBCriterionRow *added = rows->Add();
    if (list)
        added->Criterion = list->Add();
    // The operator is set after Criterion is linked, so that SetRowOperator also writes it into
    // the new condition.
    if (m_query && m_query->Operators()->Count() > 0)
        SetRowOperator(added, m_query->Operators()->Items(0));
    LayoutAll();
    UpdateScrollRanges();
}

void TQBCriterionPanel::MakeComposeCondition()
{
    CheckClicked();
    TQBCriterionRow *row = m_clicked->Row();
    if (row->IsGroup())
        throw Exception(tr("Selected condition is already composed"));
    TQBCriterionRow *child = row->Rows()->Add();
    // The row's own condition stays in place and becomes the group, and a copy of its content goes
    // below it. So "a = 1" turns into an All group holding "a = 1".
    if (TQBCriterion *c = row->Criterion) {
        TQBCriterion *copy = c->SubCriteria()->Add();
        copy->Expression()->Assign(c->Expression());
        copy->Values()->Assign(c->Values());
        copy->SetOperator(c->Operator());
        c->SubCriteria()->SetGroupKind(qgkAll);
        child->Criterion = copy;
    } else if (TQBCriterions *list = ListOf(row)) {
        child->Criterion = list->Add();
    }
    TQBCriterion *kept = child->Criterion;
    // Assign is virtual, so the child's own condition is put back afterwards whatever an override
    // copies; the child must not point at its parent's condition.
    child->Assign(row);
    child->Criterion = kept;
    SetRowOperator(child, row->Operator);
    row->GroupCaption = KindCaption(qgkAll);
    row->Expanded = true;
    // The text, operator and value areas now belong to the child, so an active area among them
    // moves to the group's caption.
    if (m_active && m_active->Row() == row && m_active->Index() >= 2)
        m_active = row->Controls[1].get();
    LayoutAll();
    UpdateScrollRanges();
}

void TQBCriterionPanel::DeleteCondition()
{
    CheckClicked();
    TQBCriterionRow *row = m_clicked->Row();
    if (row->IsTop())
        throw Exception(tr("Can't delete first row"));
    if (!QBConfirm(this, tr("Are you sure you want to delete current condition(s)?")))
        return;
    // The active area, the hot area and the drop target may lie in the rows that go.
    const auto inside = [row](const TQBControl *C) {
        for (const TQBCriterionRow *r = C ? C->Row() : nullptr; r; r = r->ParentRow())
            if (r == row)
                return true;
        return false;
    };
    if (inside(m_active))
        m_active = TopRow()->Controls[1].get();
    if (inside(m_hot))
        m_hot = nullptr;
    if (inside(m_pressedButton))
        m_pressedButton = nullptr;
    if (inside(m_dropTarget))
        m_dropTarget = nullptr;
    // The editor closes without writing, since its text would go into a condition that is about to
    // be freed.
    if (inside(m_edited))
        DropEditor();
    // The model condition goes first, while the row still holds the pointer to it. After the row's
    // deletion m_clicked would dangle, so it is cleared at once.
    if (row->Criterion)
        row->Criterion->Free();
    row->Collection()->Delete(row->Index());
    m_clicked = nullptr;
    LayoutAll();
    UpdateScrollRanges();
}

void TQBCriterionPanel::ToggleCondition()
{
    CheckClicked();
    TQBCriterionRow *row = m_clicked->Row();
    if (!row->IsGroup())
        throw Exception(tr("Can't expand/collapse simple condition"));
    if (row->IsTop())
        throw Exception(tr("Can't collapse first condition"));
    // An empty group can't be opened: it has nothing to show, so the flag ends up false however it
    // stood before.
    row->Expanded = !row->Expanded && row->Rows()->Count() > 0;
    // The search starts at the parent of the active row, so an active area on the group's own line
    // stays where it is.
    if (!row->Expanded && m_active) {
        // An active area inside the collapsed group moves to the group's caption.
        for (const TQBCriterionRow *r = m_active->Row()->ParentRow(); r; r = r->ParentRow())
            if (r == row) {
                m_active = row->Controls[1].get();
                break;
            }
    }
    LayoutAll();
    UpdateScrollRanges();
}

void TQBCriterionPanel::ChooseKind(int Kind)
{
    // The kind belongs to a group's caption, so a click on any other area is refused.
    if (!m_clicked || m_clicked->Index() != 1 || !m_clicked->Row()->IsGroup())
        throw Exception(tr("There is no active button"));
    TQBCriterionRow *row = m_clicked->Row();
    row->GroupCaption = KindCaption(Kind);
    if (TQBCriterions *list = ListOf(row))
        list->SetGroupKind(TQBGroupKind(Kind));
    RowChanged(row);
}

void TQBCriterionPanel::ChooseOperator(int Index)
{
    CheckClicked();
    TQBCriterionRow *row = m_clicked->Row();
    // A bad index, a group or a lack of query is ignored without an exception, unlike a missing
    // click.
    if (!m_query || Index < 0 || Index >= m_query->Operators()->Count() || row->IsGroup())
        return;
    TQBOperator *op = m_query->Operators()->Items(Index);
    // This may clear m_clicked when the clicked value area disappears, so the row was fetched
    // beforehand. A list operator is spared the trimming below because its one text can stand for
    // many model values.
    SetRowOperator(row, op);
    // The model keeps no more operands than the operator takes, so no stale operand is written.
    if (TQBCriterion *c = row->Criterion; c && !op->CommaList)
        while (c->Values()->Count() > op->Count)
            c->Values()->Delete(c->Values()->Count() - 1);
    RowChanged(row);
}

void TQBCriterionPanel::ChooseAggregate(const QString &Name)
{
    CheckClicked();
    TQBCriterionRow *row = m_clicked->Row();
    const int index = m_clicked->Index();
    if (row->IsGroup() || (index != 1 && index != 4))
        return;
    // A reference, so the last step updates whichever side was clicked. Until then it holds the
    // old name, which the branches below compare with the new one.
    QString &current = index == 1 ? row->LeftAggregate : row->RightAggregate;
    TQBFunctionDef *item = nullptr;
    if (TQBCriterion *c = row->Criterion) {
        if (index == 1) {
            item = c->Expression();
        } else {
            // An aggregate on the right needs a first value to wrap, so an empty one is made if
            // there is none.
            if (c->Values()->Count() == 0)
                c->Values()->Add();
            item = c->Values()->Items(0);
        }
    }
    if (item) {
        if (current.isEmpty() && !Name.isEmpty()) {
            // Wrapping: price becomes SUM(price). The old expression is copied out first because
            // Clear wipes the item that is to hold it.
            TQBFunctionDef former;
            former.Assign(item);
            item->Clear();
            item->SetName(Name);
            item->SetKind(qfkFunction);
            item->Args()->Add()->Assign(&former);
        } else if (!current.isEmpty() && !Name.isEmpty()) {
            // Changing SUM to MAX replaces only the name and leaves the arguments as they are.
            item->SetName(Name);
        } else if (!current.isEmpty()) {
            TQBFunctionDef inner;
            // Unwrapping: SUM(price) becomes price again. With no argument or several there is no
            // single inner expression, and the item ends up empty.
            if (item->Args()->Count() == 1)
                inner.Assign(item->Args()->Items(0));
            item->Clear();
            item->Assign(&inner);
        }
    }
    current = Name;
    RowChanged(row);
}

void TQBCriterionPanel::WriteLeft(TQBCriterionRow *Row)
{
    TQBCriterion *c = Row->Criterion;
    if (!c)
        return;
    // With an aggregate the typed text is the function's argument; writing it to the expression
    // itself would wipe the function.
    if (!Row->LeftAggregate.isEmpty()) {
        c->Expression()->Args()->Clear();
        WriteTyped(c->Expression()->Args()->Add(), Row->LeftText);
    } else {
        WriteTyped(c->Expression(), Row->LeftText);
    }
}

void TQBCriterionPanel::WriteValue(TQBCriterionRow *Row, int I)
{
    TQBCriterion *c = Row->Criterion;
    if (!c || I < 0 || I >= Row->Values.size())
        return;
    // The one text of a list operator stands for the whole list, so all former values go. An
    // edited "1,2,3" is stored as a single expression.
    if (Row->Operator && Row->Operator->CommaList)
        c->Values()->Clear();
    while (c->Values()->Count() <= I)
        c->Values()->Add();
    TQBFunctionDef *v = c->Values()->Items(I);
    if (I == 0 && !Row->RightAggregate.isEmpty()) {
        v->Args()->Clear();
        WriteTyped(v->Args()->Add(), Row->Values[I]);
    } else {
        WriteTyped(v, Row->Values[I]);
    }
}

void TQBCriterionPanel::SetAreaText(TQBControl *Area, const QString &T)
{
    TQBCriterionRow *row = Area->Row();
    if (row->IsGroup())
        return;
    if (Area->Index() == 2) {
        row->LeftText = T;
        WriteLeft(row);
    } else if (Area->Index() >= 5) {
        // Area 6 is value 1. Areas other than the left text and the values take no typed text and
        // leave the row unchanged.
        const int i = Area->Index() - 5;
        if (i >= row->Values.size())
            return;
        row->Values[i] = T;
        WriteValue(row, i);
    } else {
        return;
    }
    RowChanged(row);
    setFocus();
}

void TQBCriterionPanel::RowChanged(TQBCriterionRow *Row)
{
    TQBCriterionRow *parent = Row->ParentRow();
    // A row sits one indent right of its parent's number button: 15 for the top row, 30 for its
    // children when the top row is at 15.
    Layout(Row, parent ? parent->Controls[0]->Left + Indent : Indent);
    UpdateScrollRanges();
}

void TQBCriterionPanel::RenameTable(const QString &OldName, const QString &NewName)
{
    if (OldName == NewName)
        return;
    const QChar quote = m_query ? m_query->Scanner()->IdentQuoteChar() : QLatin1Char('`');
    ForEachSimpleRow([&](TQBCriterionRow *row) {
        bool changed = false;
        const QString left = QBRenameQualifier(row->LeftText, OldName, NewName, quote);
        // The condition is rewritten only when the text changed, because WriteLeft turns it into a
        // typed expression and would flatten conditions that don't use the table.
        if (left != row->LeftText) {
            row->LeftText = left;
            WriteLeft(row);
            changed = true;
        }
        // Values are written into the condition too: the statement must name the new qualifier.
        for (int k = 0; k < row->Values.size(); ++k) {
            const QString value = QBRenameQualifier(row->Values[k], OldName, NewName, quote);
            if (value != row->Values[k]) {
                row->Values[k] = value;
                WriteValue(row, k);
                changed = true;
            }
        }
        if (changed)
            RowChanged(row);
    });
    viewport()->update();
}

void TQBCriterionPanel::ForEachSimpleRow(const std::function<void(TQBCriterionRow *)> &Do)
{
    // A std::function because the lambda calls itself. Collapsed groups are walked too, and
    // groups, the top row included, are not passed to Do, which must not add or delete rows during
    // the walk.
    std::function<void(TQBCriterionRows *)> walk = [&](TQBCriterionRows *Rows) {
        for (int i = 0; i < Rows->Count(); ++i) {
            TQBCriterionRow *row = Rows->Items(i);
            if (row->IsGroup())
                walk(row->Rows());
            else
                Do(row);
        }
    };
    walk(m_rows.get());
}

void TQBCriterionPanel::ReleaseOperators()
{
    ForEachSimpleRow([](TQBCriterionRow *Row) {
        // The pointers would dangle once the operator list is replaced, so each row keeps the name
        // instead, for RestoreOperators to look up in the new list.
        Row->SavedOperator = Row->Operator ? Row->Operator->Name : QString();
        Row->Operator = nullptr;
    });
}

void TQBCriterionPanel::RestoreOperators()
{
    if (!m_query)
        return;
    TQBOperators *ops = m_query->Operators();
    ForEachSimpleRow([&](TQBCriterionRow *Row) {
        // A name that the new list lacks falls back to its first operator. With an empty list the
        // row has no operator, and SetRowOperator drops its values.
        TQBOperator *op = ops->Count() > 0 ? ops->Items(0) : nullptr;
        if (TQBOperator *named = ops->FindByName(Row->SavedOperator))
            op = named;
        SetRowOperator(Row, op);
    });
    LayoutAll();
    UpdateScrollRanges();
}

bool TQBCriterionPanel::CloseFieldTree()
{
    if (!m_picker->isVisible())
        return true;
    // The first call only closes the picker and answers false; a second one finds it hidden and
    // lets the page go.
    HideFieldPicker(false);
    return false;
}
