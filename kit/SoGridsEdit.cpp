// In-place editing: the editor laid over the current cell, and the grid's side of it (when the
// editor is made, loaded, placed, shown and hidden, and how its text reaches the cell).
#include "kit/SoGrids.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

namespace {

// A character the grid hands to its editor to be typed there, after the editor has loaded.
class TypedCharEvent : public QEvent
{
public:
    explicit TypedCharEvent(QChar ch) : QEvent(Type()), Char(ch) {}
    static QEvent::Type Type()
    {
        static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
        return type;
    }
    QChar Char;
};

constexpr ushort Backspace = 8;
constexpr ushort Tab = 9;
constexpr ushort Enter = 13;
constexpr ushort CtrlV = 0x16;
constexpr ushort CtrlX = 0x18;
constexpr ushort Esc = 27;
constexpr ushort Del = 0x7F;

// The character a key types, with Ctrl+letter as its control character; a null character for a
// key that types nothing.
QChar CharOf(const QKeyEvent *e)
{
    const QString text = e->text();
    const int key = e->key();
    const Qt::KeyboardModifiers mods = e->modifiers();
    if (mods.testFlag(Qt::ControlModifier) && !mods.testFlag(Qt::AltModifier) && key >= Qt::Key_A && key <= Qt::Key_Z)
        return QChar(ushort(key - Qt::Key_A + 1));
    if (text.isEmpty() || text.at(0).unicode() == Del)
        return {};
    return text.at(0);
}

// Selection start and end as one range; both at the caret when nothing is selected.
std::pair<int, int> SelectionRange(const QLineEdit &edit)
{
    if (!edit.hasSelectedText())
        return {edit.cursorPosition(), edit.cursorPosition()};
    return {edit.selectionStart(), edit.selectionEnd()};
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The editor

TsohoInplaceEdit::TsohoInplaceEdit(TsohoCustomGrid *Owner) : QLineEdit(Owner->viewport())
{
    setObjectName(QStringLiteral("InplaceEdit"));
    setFrame(false);
    // Reached by clicks and by the grid, never by Tab.
    setFocusPolicy(Qt::ClickFocus);
    setAcceptDrops(false);
    setAutoFillBackground(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Programmatic loads do not count as changes; only what the user does is written back.
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (m_grid)
            m_grid->UpdateText();
    });
    QLineEdit::hide();
    BoundsChanged();
}

void TsohoInplaceEdit::BoundsChanged()
{
    // The text starts 2 pixels in from the left and the top, where the grid draws cell texts;
    // the edit scrolls the caret into view by itself.
    setTextMargins(0, 1, 0, 0);
}

void TsohoInplaceEdit::UpdateContents()
{
    if (!m_grid)
        return;
    const int col = m_grid->Col();
    const int row = m_grid->Row();
    setText(QString());
    setInputMask(m_grid->GetEditMask(col, row));
    const QString text = m_grid->GetEditText(col, row);
    m_maxLength = m_grid->GetEditLimit();
    // A loaded text longer than the limit is kept whole; the limit only stops it growing.
    setMaxLength(m_maxLength > 0 ? std::max(m_maxLength, int(text.size())) : 32767);
    setText(text);
    m_grid->DoBeforeCellEdit();
}

void TsohoInplaceEdit::Invalidate()
{
    update();
    if (m_grid)
        m_grid->viewport()->update(geometry());
}

void TsohoInplaceEdit::InternalMove(const QRect &rect, bool redraw)
{
    if (rect.isEmpty()) {
        Hide();
        return;
    }
    const bool wasVisible = !isHidden();
    Invalidate();
    setGeometry(rect);
    raise();
    show();
    BoundsChanged();
    if (redraw || !wasVisible)
        Invalidate();
    if (m_grid && m_grid->hasFocus())
        setFocus(Qt::OtherFocusReason);
}

void TsohoInplaceEdit::Move(const QRect &ARect)
{
    InternalMove(ARect, true);
}

void TsohoInplaceEdit::UpdateLoc(const QRect &ARect)
{
    InternalMove(ARect, false);
}

void TsohoInplaceEdit::Hide()
{
    if (!m_grid || isHidden())
        return;
    m_grid->DoAfterCellEdit();
    Invalidate();
    // The grid takes the focus before the editor hides, so that it stays inside the grid.
    if (hasFocus())
        m_grid->setFocus(Qt::OtherFocusReason);
    hide();
}

void TsohoInplaceEdit::Deselect()
{
    deselect();
    end(false);
}

bool TsohoInplaceEdit::event(QEvent *e)
{
    if (e->type() == TypedCharEvent::Type()) {
        TypeChar(static_cast<TypedCharEvent *>(e)->Char);
        return true;
    }
    return QLineEdit::event(e);
}

bool TsohoInplaceEdit::Modifies(QKeyEvent *e) const
{
    static const QKeySequence::StandardKey modifying[] = {
        QKeySequence::Undo,          QKeySequence::Redo,          QKeySequence::Cut,
        QKeySequence::Paste,         QKeySequence::Delete,        QKeySequence::Backspace,
        QKeySequence::DeleteEndOfWord, QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfLine,
        QKeySequence::DeleteCompleteLine,
    };
    for (const QKeySequence::StandardKey key : modifying)
        if (e->matches(key))
            return true;
    if (e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete)
        return true;
    const QString text = e->text();
    return !text.isEmpty() && text.at(0).isPrint() && !e->modifiers().testFlag(Qt::ControlModifier);
}

// The keys that belong to the grid while the editor has the focus. Returns true when the key
// went to the grid or was kept back; false lets it on to the edit.
bool TsohoInplaceEdit::KeyDownToGrid(int key, Qt::KeyboardModifiers shift)
{
    TsohoCustomGrid *grid = m_grid;
    const bool ctrl = shift.testFlag(Qt::ControlModifier);
    const bool always = grid->Options().testFlag(goAlwaysShowEditor);
    const auto [selStart, selEnd] = SelectionRange(*this);
    const int length = int(text().size());
    auto sendToGrid = [&] {
        int gridKey = key;
        grid->KeyDown(gridKey, shift);
        return true;
    };
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Escape:
        return sendToGrid();
    case Qt::Key_Insert:
        if (shift == Qt::NoModifier)
            return sendToGrid();
        return shift == Qt::ShiftModifier && !grid->CanEditModify();
    case Qt::Key_Left:
    case Qt::Key_Home:
        if (always && (ctrl || (selStart == 0 && (selEnd == 0 || selEnd == length))))
            return sendToGrid();
        return false;
    case Qt::Key_Right:
    case Qt::Key_End:
        if (always && (ctrl || ((selStart == 0 || selStart == selEnd) && selEnd == length)))
            return sendToGrid();
        return false;
    case Qt::Key_Tab:
        if (!shift.testFlag(Qt::AltModifier))
            return sendToGrid();
        return false;
    case Qt::Key_Delete:
        if (ctrl)
            return sendToGrid();
        return !grid->CanEditModify();
    default:
        return false;
    }
}

// The grid sees every character first; returns false when the character is not to be typed.
bool TsohoInplaceEdit::KeyPressAllowed(QChar &ch)
{
    TsohoCustomGrid *grid = m_grid;
    grid->KeyPress(ch);
    if (ch.isNull())
        return false;
    const ushort code = ch.unicode();
    if (code >= 32 && code != Del && !grid->CanEditAcceptKey(ch)) {
        QApplication::beep();
        return false;
    }
    if (code == Tab || code == Esc)
        return false;
    if (code == Enter) {
        // Enter flips between the whole text selected and the caret at the end.
        const auto [selStart, selEnd] = SelectionRange(*this);
        if (selStart == 0 && selEnd == int(text().size()))
            Deselect();
        else
            selectAll();
        return false;
    }
    if (!grid->CanEditModify() && (code == Backspace || code == CtrlV || code == CtrlX || code >= 32))
        return false;
    return true;
}

void TsohoInplaceEdit::keyPressEvent(QKeyEvent *e)
{
    // The editor's keys never travel on to the grid's window: the grid gets what it should
    // have here.
    e->accept();
    if (!m_grid) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    TsohoCustomGrid *grid = m_grid;
    int key = e->key();
    Qt::KeyboardModifiers shift = e->modifiers();
    if (key == Qt::Key_Backtab) {
        key = Qt::Key_Tab;
        shift |= Qt::ShiftModifier;
    }
    const QChar original = CharOf(e);

    if (key == Qt::Key_F2) {
        if (grid->OnKeyDown)
            grid->OnKeyDown(grid, key, shift);
        if (key == Qt::Key_F2)
            Deselect();
        return;
    }
    if (KeyDownToGrid(key, shift)) {
        // Escape and Tab still reach the grid's character handling, and go no further.
        if (!original.isNull() && (original.unicode() == Esc || original.unicode() == Tab) && m_grid) {
            QChar ch = original;
            m_grid->KeyPress(ch);
        }
        return;
    }
    if (grid->OnKeyDown)
        grid->OnKeyDown(grid, key, shift);

    if (!original.isNull()) {
        QChar ch = original;
        if (!KeyPressAllowed(ch))
            return;
        if (ch != original) {
            DeliverChar(ch); // the grid's key event typed another character
            return;
        }
    } else if (key == 0) {
        return; // swallowed by the grid's key event
    }
    if (!grid->CanEditModify() && Modifies(e))
        return;
    QLineEdit::keyPressEvent(e);
    e->accept();
}

void TsohoInplaceEdit::TypeChar(QChar ch)
{
    if (m_grid && KeyPressAllowed(ch))
        DeliverChar(ch);
}

void TsohoInplaceEdit::DeliverChar(QChar ch)
{
    const bool backspace = ch.unicode() == Backspace;
    QKeyEvent typed(QEvent::KeyPress, backspace ? Qt::Key_Backspace : 0, Qt::NoModifier, QString(ch));
    if (!m_grid->CanEditModify() && Modifies(&typed))
        return;
    QLineEdit::keyPressEvent(&typed);
}

void TsohoInplaceEdit::keyReleaseEvent(QKeyEvent *e)
{
    if (m_grid && m_grid->OnKeyUp) {
        int key = e->key();
        m_grid->OnKeyUp(m_grid, key, e->modifiers());
    }
    QLineEdit::keyReleaseEvent(e);
    e->accept();
}

void TsohoInplaceEdit::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton && m_clickTime != 0 &&
        e->timestamp() - m_clickTime < quint64(QApplication::doubleClickInterval())) {
        m_clickTime = 0;
        mouseDoubleClickEvent(e);
        return;
    }
    QLineEdit::mousePressEvent(e);
}

void TsohoInplaceEdit::mouseDoubleClickEvent(QMouseEvent *e)
{
    if (m_grid && e->button() == Qt::LeftButton)
        m_grid->DblClick();
    QLineEdit::mouseDoubleClickEvent(e);
}

void TsohoInplaceEdit::focusOutEvent(QFocusEvent *e)
{
    QLineEdit::focusOutEvent(e);
    TsohoCustomGrid *grid = m_grid;
    if (!grid)
        return;
    QWidget *to = QApplication::focusWidget();
    if (to == grid) {
        grid->m_focusFromEditor = true;
        return;
    }
    if (to && grid->isAncestorOf(to))
        return;
    // Switching windows keeps the editor as it is; the focus comes back to it.
    if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason)
        return;
    grid->InvalidateRect(grid->Selection());
    grid->LeaveGrid();
}

bool TsohoInplaceEdit::focusNextPrevChild(bool next)
{
    if (!m_grid)
        return QLineEdit::focusNextPrevChild(next);
    // With goTabs Tab moves between cells (keyPressEvent); otherwise it leaves the grid as a
    // whole, in either direction.
    if (m_grid->Options().testFlag(goTabs))
        return false;
    m_grid->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return m_grid->focusNextPrevChild(next);
}

QMenu *TsohoInplaceEdit::CreateEditMenu()
{
    if (!m_grid || m_grid->CanEditModify())
        return createStandardContextMenu();
    // Built as for a read-only edit: no undo, redo, cut, paste or delete to offer.
    const bool readOnly = isReadOnly();
    setReadOnly(true);
    QMenu *menu = createStandardContextMenu();
    setReadOnly(readOnly);
    return menu;
}

void TsohoInplaceEdit::contextMenuEvent(QContextMenuEvent *e)
{
    QMenu *menu = CreateEditMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(e->globalPos());
}

// ---------------------------------------------------------------------------------------------
// The grid's side

TsohoInplaceEdit *TsohoCustomGrid::CreateEditor()
{
    auto *edit = new TsohoInplaceEdit(this);
    edit->SetGrid(this);
    return edit;
}

void TsohoCustomGrid::FreeEditor()
{
    m_editorMode = false;
    TsohoInplaceEdit *edit = m_inplaceEdit;
    m_inplaceEdit = nullptr;
    if (edit) {
        edit->SetGrid(nullptr);
        delete edit;
    }
}

void TsohoCustomGrid::LoadEditor()
{
    m_editorCell = m_current;
    m_editedCell = m_current;
    // While the editor fetches the cell's text it holds none of its own: nothing may be
    // written back (a handler that moves the focus away would otherwise empty the cell).
    struct Loading {
        bool &flag;
        explicit Loading(bool &f) : flag(f) { flag = true; }
        ~Loading() { flag = false; }
    } loading(m_loadingEditor);
    m_inplaceEdit->UpdateContents();
    m_canModify = m_inplaceEdit->MaxLength() != -1;
    m_inplaceEdit->selectAll();
}

void TsohoCustomGrid::UpdateEdit()
{
    if (!CanEditShow())
        return;
    if (!m_inplaceEdit) {
        m_inplaceEdit = CreateEditor();
        LoadEditor();
    } else if (!(m_editorCell == m_current)) {
        HideEdit();
        LoadEditor();
    }
    if (m_inplaceEdit && CanEditShow())
        m_inplaceEdit->Move(CellRect(m_current.X, m_current.Y));
}

void TsohoCustomGrid::HideEdit()
{
    if (!m_inplaceEdit)
        return;
    UpdateText();
    m_editorCell = {-1, -1};
    m_inplaceEdit->Hide();
}

void TsohoCustomGrid::UpdateEditLocation()
{
    // Only an editor that holds the current cell's text follows it; one hidden by a scroll
    // comes back here without loading again.
    if (m_inplaceEdit && m_editorCell == m_current)
        m_inplaceEdit->UpdateLoc(CellRect(m_current.X, m_current.Y));
}

void TsohoCustomGrid::UpdateText()
{
    if (m_loadingEditor || !m_inplaceEdit || m_editorCell.X == -1 || m_editorCell.Y == -1)
        return;
    SetEditText(m_editorCell.X, m_editorCell.Y, m_inplaceEdit->text());
}

void TsohoCustomGrid::InvalidateEditor()
{
    m_editorCell = {-1, -1};
    UpdateEdit();
}

void TsohoCustomGrid::ShowEditorChar(QChar Ch)
{
    ShowEditor();
    if (m_inplaceEdit)
        QCoreApplication::postEvent(m_inplaceEdit, new TypedCharEvent(Ch));
}
