/*
 * Edits an ordered list of values that callers hold as one delimited string. LoadValues splits the
 * string into tree rows and GetValues joins the rows again, while a single input widget, chosen by
 * the value kind, edits one value at a time. RowChange carries the focused row into that widget,
 * and EditorChange then decides from the widget's text and the rows which buttons may act.
 * ShowValuesEditor sets the frame up inside a modal dialog and hands back the new string or the
 * old one. The helpers for moving rows by index and by dragging work on any QTreeWidget.
 */
#include "editors/ValuesEditorF.h"

#include "kit/SohoBtns.h"
#include "model/MySQLHelpers.h"
#include "platform/classes/DragDrop.h"
#include "shell/CommonFuncs.h"
#include "shell/ImagesDm.h"
#include "shell/OkCancelFr.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QTreeWidget>

namespace {

// Used both for display and for converting to and from row text, so a row such as 2024-03-05
// parses back to the date that was shown.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
const QString kTimeFormat = QStringLiteral("HH:mm:ss");


} // namespace

// Moves a top-level row so that it ends up at index To, counted after its removal. With rows A B C
// D, moving 0 to 2 takes A out, leaves B C D and inserts at 2, giving B C A D; moving 3 to 1 gives
// A D B C. Indices out of range change nothing, so callers may pass index - 1 for the first row.
void MoveTreeRow(QTreeWidget *List, int From, int To)
{
    const int count = List->topLevelItemCount();
    if (From == To || From < 0 || From >= count || To < 0 || To >= count)
        return;
    List->setUpdatesEnabled(false);
    // Taking the item hands its ownership to the caller until it is inserted again.
    QTreeWidgetItem *row = List->takeTopLevelItem(From);
    List->insertTopLevelItem(To, row);
    List->setUpdatesEnabled(true);
    // Taking the row out moved the focus to another one, so it is given back to the moved row.
    List->setCurrentItem(row);
}

namespace {

// The row a press landed on: the view moves its focus along with the pointer before a drag
// begins, so the focused row is not the one being dragged.
class TPressedRow : public QObject
{
public:
    // Mouse events of an item view arrive at its viewport, so the filter sits there. The list is
    // the parent and frees this object.
    explicit TPressedRow(QTreeWidget *List) : QObject(List), m_list(List) { List->viewport()->installEventFilter(this); }
    int Row = -1;

protected:
    bool eventFilter(QObject *, QEvent *Event) override
    {
        if (Event->type() == QEvent::MouseButtonPress) {
            // The event position is relative to the viewport, which is what itemAt expects.
            QTreeWidgetItem *item = m_list->itemAt(static_cast<QMouseEvent *>(Event)->position().toPoint());
            // A press on empty space stores -1, which keeps a drag from being accepted and clears
            // the row of an earlier press.
            Row = item ? m_list->indexOfTopLevelItem(item) : -1;
        }
        // The event is passed on, so the view still selects and focuses as usual.
        return false;
    }

private:
    QTreeWidget *m_list;
};

} // namespace

// Lets the user reorder rows by dragging and leaves the move itself to the callback, so each list
// can update its own state. Move receives the index of the pressed row and that of the row under
// the pointer.
void AttachRowDrag(QTreeWidget *List, std::function<void(int From, int To)> Move)
{
    auto *pressed = new TPressedRow(List);
    auto *drag = TDragControl::Attach(List, List->viewport());
    drag->DragAutomatic = true;
    drag->OnDragOver = [List, pressed](QWidget *, QWidget *Source, const QPoint &Pos, TDragState, bool &Accept) {
        // The position is relative to the list, header included, and must be mapped to the
        // viewport before itemAt can find the row.
        QTreeWidgetItem *target = List->itemAt(List->viewport()->mapFrom(List, Pos));
        // Accepted only for a drag that began on a row of this same list while it is enabled, and
        // only over a different row.
        Accept = Source == List && List->isEnabled() && pressed->Row >= 0 && target
                 && List->indexOfTopLevelItem(target) != pressed->Row;
    };
    drag->OnDragDrop = [List, pressed, Move = std::move(Move)](QWidget *, QWidget *, const QPoint &Pos) {
        QTreeWidgetItem *target = List->itemAt(List->viewport()->mapFrom(List, Pos));
        // A drop on empty space below the rows has no target and moves nothing.
        if (target && pressed->Row >= 0)
            Move(pressed->Row, List->indexOfTopLevelItem(target));
    };
}

TValuesFrame::TValuesFrame(QWidget *Parent) : QFrame(Parent)
{
    setObjectName(QStringLiteral("fmValues"));
    resize(330, 250);

    laValue = new QLabel(QStringLiteral("Value"), this);
    laValue->setObjectName(QStringLiteral("laValue"));
    laValue->setGeometry(6, 10, 60, 16);

    const auto button = [this](const char *Name, const QString &Caption, int Top) {
        auto *b = new QPushButton(Caption, this);
        b->setObjectName(QLatin1String(Name));
        b->setGeometry(250, Top, 75, 24);
        // Inside a dialog Qt makes push buttons auto-default, and Enter could then press one of
        // these.
        b->setAutoDefault(false);
        b->setEnabled(false);
        return b;
    };
    buAdd = button("buAdd", QStringLiteral("&Add"), 36);
    buReplace = button("buReplace", QStringLiteral("&Replace"), 64);
    buRemove = button("buRemove", QStringLiteral("Re&move"), 92);
    buUp = button("buUp", QStringLiteral("&Up"), 132);
    buDown = button("buDown", QStringLiteral("&Down"), 160);

    tlValues = new QTreeWidget(this);
    tlValues->setObjectName(QStringLiteral("tlValues"));
    tlValues->setGeometry(6, 36, 238, 208);
    tlValues->setColumnCount(1);
    tlValues->setHeaderLabels({QStringLiteral("Value")});
    tlValues->header()->setStretchLastSection(true);
    tlValues->setRootIsDecorated(false);
    tlValues->setSelectionBehavior(QAbstractItemView::SelectRows);
    tlValues->setEditTriggers(QAbstractItemView::NoEditTriggers);

    // Goes through MoveValue rather than MoveTreeRow, so the buttons are brought up to date after
    // a drop.
    AttachRowDrag(tlValues, [this](int From, int To) { MoveValue(From, To); });

    connect(tlValues, &QTreeWidget::currentItemChanged, this, [this] { RowChange(); });
    connect(buAdd, &QPushButton::clicked, this, [this] { AddValue(); });
    connect(buReplace, &QPushButton::clicked, this, [this] { ReplaceValue(); });
    connect(buRemove, &QPushButton::clicked, this, [this] { RemoveValue(); });
    connect(buUp, &QPushButton::clicked, this, [this] { MoveValue(FocusedIndex(), FocusedIndex() - 1); });
    connect(buDown, &QPushButton::clicked, this, [this] { MoveValue(FocusedIndex(), FocusedIndex() + 1); });

    // Comes last because it ends in EditorChange, which uses the tree and the buttons.
    SetValueKind(m_valueKind);
}

// Replaces the input widget by one that suits Kind: 0 and 1 take a number, 2 and 4 a date, 3 a
// time, 6 an entry of the pick list, and any other value, such as 5, plain text. Each widget is
// connected after its initial setup, so EditorChange does not run before m_editor points to the
// new one.
void TValuesFrame::SetValueKind(int Kind)
{
    m_valueKind = Kind;
    delete m_editor;
    QWidget *editor = nullptr;
    switch (Kind) {
    case 0:
    case 1: {
        auto *spin = new QSpinBox(this);
        // The default range of QSpinBox is 0 to 99 and would clamp a row value of 150 to 99.
        spin->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        connect(spin, &QSpinBox::textChanged, this, [this] { EditorChange(); });
        editor = spin;
        break;
    }
    case 2:
    case 4: {
        auto *date = new QDateEdit(this);
        date->setDisplayFormat(kDateFormat);
        date->setCalendarPopup(true);
        connect(date, &QDateEdit::dateChanged, this, [this] { EditorChange(); });
        editor = date;
        break;
    }
    case 3: {
        auto *time = new QTimeEdit(this);
        time->setDisplayFormat(kTimeFormat);
        connect(time, &QTimeEdit::timeChanged, this, [this] { EditorChange(); });
        editor = time;
        break;
    }
    case 6: {
        auto *list = new QComboBox(this);
        list->setEditable(false);
        list->addItems(m_pickList);
        // Nothing is preselected, so the editor text is empty and Add stays disabled until the
        // user picks an entry.
        list->setCurrentIndex(-1);
        connect(list, &QComboBox::currentTextChanged, this, [this] { EditorChange(); });
        editor = list;
        break;
    }
    default: {
        auto *text = new QLineEdit(this);
        connect(text, &QLineEdit::textChanged, this, [this] { EditorChange(); });
        editor = text;
        break;
    }
    }
    editor->setObjectName(QStringLiteral("edValue"));
    editor->setGeometry(70, 6, 174, 22);
    editor->show();
    laValue->setBuddy(editor);
    m_editor = editor;
    EditorChange();
}

void TValuesFrame::SetPickList(const QStringList &Items)
{
    // Kept for a later SetValueKind and also applied to a combo already on the frame, so the two
    // calls may come in either order.
    m_pickList = Items;
    if (auto *list = qobject_cast<QComboBox *>(m_editor)) {
        list->clear();
        list->addItems(m_pickList);
        list->setCurrentIndex(-1);
    }
}

void TValuesFrame::SetValueLabel(const QString &Caption)
{
    laValue->setText(Caption);
}

void TValuesFrame::SetColumnCaption(const QString &Caption)
{
    tlValues->setHeaderLabels({Caption});
}

QTreeWidgetItem *TValuesFrame::NewRow(const QString &Caption) const
{
    auto *row = new QTreeWidgetItem(QStringList{Caption});
    // ImageIndex is read when a row is made, so it must be set before LoadValues; a negative value
    // means no icon.
    if (ImageIndex >= 0)
        row->setIcon(0, ObjectImageIcon(ImageIndex));
    return row;
}

void TValuesFrame::LoadValues(const QString &Values)
{
    // Quotes are taken off before splitting; GetValues undoes this in reverse, joining first and
    // quoting last.
    const QStringList members = SplitValueList(Quoted ? UnquoteValueList(Values) : Values);
    tlValues->clear();
    for (const QString &member : members)
        tlValues->addTopLevelItem(NewRow(member));
    if (tlValues->topLevelItemCount() > 0)
        tlValues->setCurrentItem(tlValues->topLevelItem(0));
    // Called directly because an empty list may change no focus and so send no signal, yet the
    // buttons must still be updated.
    RowChange();
}

QString TValuesFrame::GetValues() const
{
    QStringList members;
    for (int i = 0; i < tlValues->topLevelItemCount(); ++i)
        members << tlValues->topLevelItem(i)->text(0);
    // A member that holds a comma comes back in quotes, so that it stays one member.
    const QString list = JoinValueList(members);
    return Quoted ? QuoteValueList(list) : list;
}

QString TValuesFrame::EditorText() const
{
    if (auto *text = qobject_cast<QLineEdit *>(m_editor))
        return text->text();
    if (auto *list = qobject_cast<QComboBox *>(m_editor))
        return list->currentText();
    if (auto *spin = qobject_cast<QSpinBox *>(m_editor))
        return QString::number(spin->value());
    if (auto *date = qobject_cast<QDateEdit *>(m_editor))
        return date->date().toString(kDateFormat);
    if (auto *time = qobject_cast<QTimeEdit *>(m_editor))
        return time->time().toString(kTimeFormat);
    return QString();
}

// Puts a row's text into whichever widget is active. An empty text clears a line edit, sets a spin
// box to 0 and deselects a combo that has no empty entry; date and time widgets ignore an invalid
// value and keep what they show.
void TValuesFrame::SetEditorText(const QString &Text)
{
    if (auto *text = qobject_cast<QLineEdit *>(m_editor))
        text->setText(Text);
    else if (auto *list = qobject_cast<QComboBox *>(m_editor))
        list->setCurrentIndex(list->findText(Text, Qt::MatchExactly | Qt::MatchCaseSensitive));
    else if (auto *spin = qobject_cast<QSpinBox *>(m_editor))
        spin->setValue(Text.toInt());
    else if (auto *date = qobject_cast<QDateEdit *>(m_editor))
        date->setDate(QDate::fromString(Text, kDateFormat));
    else if (auto *time = qobject_cast<QTimeEdit *>(m_editor))
        time->setTime(QTime::fromString(Text, kTimeFormat));
    // The widgets send no signal when their value stays the same, but the rows may have changed.
    // After adding a date the widget still shows it, and Add must now be disabled.
    EditorChange();
}

int TValuesFrame::FocusedIndex() const
{
    QTreeWidgetItem *row = tlValues->currentItem();
    return row ? tlValues->indexOfTopLevelItem(row) : -1;
}

void TValuesFrame::AddValue()
{
    // The button's state doubles as the check that the text is not empty and not yet in the list.
    if (!buAdd->isEnabled())
        return;
    tlValues->addTopLevelItem(NewRow(EditorText()));
    SetEditorText(QString());
}

void TValuesFrame::ReplaceValue()
{
    QTreeWidgetItem *row = tlValues->currentItem();
    if (!row || !buReplace->isEnabled())
        return;
    row->setText(0, EditorText());
    // Changing the row's text moves no focus, so the buttons are updated here; Replace goes off,
    // as row and editor now agree.
    EditorChange();
}

void TValuesFrame::RemoveValue()
{
    QTreeWidgetItem *row = tlValues->currentItem();
    if (!row)
        return;
    // Deleting the item also takes it out of the tree.
    delete row;
    // Matters when the last row goes: RowChange then has no row to load and would leave the
    // removed text in the editor. Otherwise RowChange loads the row now focused.
    SetEditorText(QString());
    RowChange();
}

void TValuesFrame::MoveValue(int From, int To)
{
    MoveTreeRow(tlValues, From, To);
    RowChange();
}

void TValuesFrame::RowChange()
{
    const bool enabled = tlValues->isEnabled();
    const int index = FocusedIndex();
    const bool focused = index >= 0;
    buRemove->setEnabled(enabled && focused);
    // With three rows, index 0 allows only Down, index 1 both and index 2 only Up.
    buUp->setEnabled(focused && index > 0);
    buDown->setEnabled(focused && index < tlValues->topLevelItemCount() - 1);
    // SetEditorText ends in EditorChange, so Add and Replace are updated on both branches.
    if (focused)
        SetEditorText(tlValues->currentItem()->text(0));
    else
        EditorChange();
}

void TValuesFrame::EditorChange()
{
    if (!buAdd)
        return;
    const QString text = EditorText();
    bool exists = false;
    // Compared exactly, case included, so A and a count as different values.
    for (int i = 0; !exists && i < tlValues->topLevelItemCount(); ++i)
        exists = tlValues->topLevelItem(i)->text(0) == text;
    const bool enabled = tlValues->isEnabled();
    QTreeWidgetItem *row = tlValues->currentItem();
    // Replace needs a text that differs from the focused row's. With rows a and b and a focused,
    // the text c enables Replace and Add, while a disables both.
    buReplace->setEnabled(enabled && row && row->text(0) != text && !text.isEmpty());
    buAdd->setEnabled(enabled && !exists && !text.isEmpty());
}

TfmValuesEditor::TfmValuesEditor(QWidget *Owner) : TBaseForm(Owner)
{
    setObjectName(QStringLiteral("fmValuesEditor"));
    setWindowTitle(QStringLiteral("Values Editor"));
    SetBorderStyle(TFormBorderStyle::Dialog);
    SetPosition(poScreenCenter);
    setFixedSize(334, 292);

    fmValues = new TValuesFrame(this);
    fmValues->move(2, 2);
    fmButtons = new TOkCancelFrame(this);
    fmButtons->setObjectName(QStringLiteral("fmButtons"));
    fmButtons->move(84, 260);
}

bool ShowValuesEditor(const QString &Values, const QString &PickList, const QString &ValueLabel,
                      const QString &ColumnCaption, const QString &Caption, int ValueKind, bool Quoted, int ImageIndex,
                      QString &Result)
{
    // The dialog has no owner here, so the pointer frees it on each way out.
    std::unique_ptr<TfmValuesEditor> dialog(CreateForm<TfmValuesEditor>());
    TValuesFrame *frame = dialog->fmValues;
    frame->SetValueLabel(ValueLabel);
    frame->SetColumnCaption(ColumnCaption);
    dialog->KeepOwnCaption();
    dialog->setWindowTitle(Caption);
    // Quoted, the kind, the pick list and the image must be in place before LoadValues: it reads
    // the flag and the image, then selects the first row, whose text a combo can show only if its
    // entries are already there.
    frame->Quoted = Quoted;
    frame->SetValueKind(ValueKind);
    frame->SetPickList(SplitValueList(PickList));
    frame->ImageIndex = ImageIndex;
    frame->LoadValues(Values);
    if (dialog->ShowModal() == mrOk) {
        Result = frame->GetValues();
        return true;
    }
    // On cancel the caller gets its own input back, so Result is usable whatever is returned.
    Result = Values;
    return false;
}
