/*
 * Shows bytes as lines of offset, hex digits and characters, lets the keyboard edit them, and puts
 * that view on a page with file commands and a status bar. The view keeps the bytes, a cursor that
 * is a byte index, and a flag for the half of the byte being typed; the cursor's line and column
 * are computed from the index. Keys either move the cursor through SetCursorPos or edit through
 * TypeNibble, TypeChar and the delete keys, which end in Change. Both paths emit StateChanged, and
 * the page answers it by rewriting its status bar.
 */
#include "sql/HexEditorFm.h"

#include "platform/Exception.h"
#include "platform/classes/StatusBar.h"
#include "shell/LocalizedMessage.h"

#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QSaveFile>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {
// Columns of a line: 8 offset digits, ":", a blank, then 3 per byte, a blank, 16 characters.
constexpr int kHexStart = 10;
// With 16 bytes a line this is 10 + 48 + 1 = 59. LineText writes this layout, while paintEvent and
// mousePressEvent compute with it, so the three must change together.
constexpr int kCharStart = kHexStart + THexView::BytesPerLine * 3 + 1;

// Works on key codes, so the case of a letter does not matter: Key_C gives 2 + 10 = 12. Any key
// that is not a hex digit gives -1.
int hexValue(int key)
{
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return key - Qt::Key_0;
    if (key >= Qt::Key_A && key <= Qt::Key_F)
        return key - Qt::Key_A + 10;
    return -1;
}
} // namespace

THexView::THexView(QWidget *Parent) : QAbstractScrollArea(Parent)
{
    setObjectName(QStringLiteral("Hex"));
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // A fixed-pitch font is required, because the cursor marks and mouse hits are computed as
    // column times CharWidth.
    setFont(f);
    viewport()->setFont(f);
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setCursor(Qt::IBeamCursor);
}

int THexView::LineHeight() const
{
    return fontMetrics().height();
}

int THexView::CharWidth() const
{
    return fontMetrics().horizontalAdvance(QLatin1Char('0'));
}

// Works in read-only mode too, and leaves the insert mode and the active column as they are. The
// bytes must be in place before UpdateScroll, which takes the scroll range from their size.
void THexView::SetData(const QByteArray &Data)
{
    m_data = Data;
    m_cursor = 0;
    m_lowNibble = false;
    m_modified = false;
    UpdateScroll();
    verticalScrollBar()->setValue(0);
    viewport()->update();
    emit StateChanged();
}

void THexView::SetModified(bool Value)
{
    if (Value == m_modified)
        return;
    m_modified = Value;
    emit StateChanged();
}

// The flag is checked where keys edit bytes; moving the cursor and SetData do not look at it.
void THexView::SetReadOnlyView(bool Value)
{
    if (Value == m_readOnly)
        return;
    m_readOnly = Value;
    emit StateChanged();
}

void THexView::SetInsertMode(bool Value)
{
    if (Value == m_insert)
        return;
    m_insert = Value;
    emit StateChanged();
}

void THexView::SetCursorPos(qsizetype Pos)
{
    // Insert mode allows one position past the last byte, for appending. With 20 bytes the highest
    // position is 20 in insert mode and 19 in overwrite mode; with no bytes it is 0. Callers may
    // therefore pass positions that are out of range.
    const qsizetype limit = m_insert ? m_data.size() : std::max<qsizetype>(0, m_data.size() - 1);
    m_cursor = std::clamp<qsizetype>(Pos, 0, std::max<qsizetype>(limit, 0));
    // Moving the cursor ends a half-typed byte, so the next digit is a high nibble again.
    m_lowNibble = false;
    EnsureVisible();
    viewport()->update();
    emit StateChanged();
}

QString THexView::LineText(int Line) const
{
    const qsizetype start = qsizetype(Line) * BytesPerLine;
    QString s = QStringLiteral("%1: ").arg(start, 8, 16, QLatin1Char('0')).toUpper();
    QString chars;
    for (int i = 0; i < BytesPerLine; ++i) {
        const qsizetype at = start + i;
        if (at < m_data.size()) {
            const uchar b = uchar(m_data[at]);
            s += QStringLiteral("%1 ").arg(b, 2, 16, QLatin1Char('0')).toUpper();
            // Control codes (below 0x20, 0x7f, and 0x80 to 0x9f) are shown as a dot. Each byte
            // gives exactly one character, which keeps the character column aligned.
            chars += b >= 0x20 && b != 0x7f && !(b >= 0x80 && b < 0xa0) ? QChar(b) : QLatin1Char('.');
        } else {
            // A missing byte takes the same three columns as a present one, so the characters of a
            // short last line still start at kCharStart.
            s += QLatin1String("   ");
        }
    }
    return s + QLatin1Char(' ') + chars;
}

void THexView::UpdateScroll()
{
    const int lines = int(m_data.size() / BytesPerLine) + 1;
    // Counts whole lines only. The inner max prevents a division by zero, the outer one keeps at
    // least one line when the viewport is very low.
    const int visible = std::max(1, viewport()->height() / std::max(1, LineHeight()));
    verticalScrollBar()->setRange(0, std::max(0, lines - visible));
    verticalScrollBar()->setPageStep(visible);
    const int width = (kCharStart + BytesPerLine + 1) * CharWidth();
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
}

void THexView::EnsureVisible()
{
    const int line = CursorLine();
    const int visible = std::max(1, viewport()->height() / std::max(1, LineHeight()));
    QScrollBar *v = verticalScrollBar();
    if (line < v->value())
        v->setValue(line);
    else if (line >= v->value() + visible)
        v->setValue(line - visible + 1);
}

void THexView::resizeEvent(QResizeEvent *Event)
{
    QAbstractScrollArea::resizeEvent(Event);
    UpdateScroll();
}

void THexView::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), palette().base());
    p.setFont(font());
    const int lh = LineHeight(), cw = CharWidth();
    const int first = verticalScrollBar()->value();
    const int dx = -horizontalScrollBar()->value();
    const int lines = int(m_data.size() / BytesPerLine) + 1;
    // The loop also draws a line that is only partly visible at the bottom.
    for (int row = 0; first + row < lines && row * lh < viewport()->height(); ++row) {
        const int line = first + row;
        const int y = row * lh;
        // The marks are filled before the text is drawn, because they would otherwise cover it.
        if (line == CursorLine()) {
            const int col = CursorColumn();
            // For column 2 on the low nibble this is cell 10 + 6 + 1 = 17, the second digit of the
            // third byte.
            const int hx = dx + (kHexStart + col * 3 + (m_lowNibble ? 1 : 0)) * cw;
            const int cx = dx + (kCharStart + col) * cw;
            const QColor mark = hasFocus() ? palette().highlight().color() : palette().mid().color();
            // The active column gets the strong mark and the other one a pale one. The hex mark
            // covers one digit while hex is active, and both digits while characters are.
            p.fillRect(QRect(hx, y, m_charColumn ? 2 * cw : cw, lh), m_charColumn ? palette().alternateBase().color() : mark);
            p.fillRect(QRect(cx, y, cw, lh), m_charColumn ? mark : palette().alternateBase().color());
        }
        p.setPen(palette().text().color());
        // drawText takes the baseline, so the ascent is added to the top of the line.
        p.drawText(QPoint(dx, y + fontMetrics().ascent()), LineText(line));
    }
    if (hasFocus()) {
        p.setPen(palette().highlight().color());
        // The outline extends one pixel beyond the rectangle's right and bottom, so the rectangle
        // is made smaller to keep it inside the viewport.
        p.drawRect(viewport()->rect().adjusted(0, 0, -1, -1));
    }
}

// The common end of each key edit. UpdateScroll comes before EnsureVisible, because a scroll bar
// limits its value to its range and a newly added line would otherwise be out of reach.
void THexView::Change()
{
    m_modified = true;
    UpdateScroll();
    EnsureVisible();
    viewport()->update();
    emit StateChanged();
}

// Value must be 0 to 15. A byte takes two calls: the first sets the high nibble and the second the
// low one, then the cursor moves on.
void THexView::TypeNibble(int Value)
{
    if (m_readOnly)
        return;
    // A new byte is made at the start of a byte in insert mode, and in either mode when the cursor
    // is past the last byte, as with empty data. Typing 4 inserts 0x40, and typing 1 next turns it
    // into 0x41.
    if (m_cursor >= m_data.size() || (m_insert && !m_lowNibble)) {
        m_data.insert(m_cursor, char(Value << 4));
        m_lowNibble = true;
        Change();
        return;
    }
    uchar b = uchar(m_data[m_cursor]);
    if (m_lowNibble) {
        b = uchar((b & 0xf0) | Value);
        m_data[m_cursor] = char(b);
        m_lowNibble = false;
        ++m_cursor;
        // In overwrite mode the cursor stays on the last byte, so further digits overwrite that
        // byte again instead of appending.
        if (!m_insert && m_cursor >= m_data.size())
            m_cursor = m_data.size() - 1;
    } else {
        // Only the high nibble changes: typing 3 on 0x7A gives 0x3A, and the cursor stays for the
        // low one.
        b = uchar((b & 0x0f) | (Value << 4));
        m_data[m_cursor] = char(b);
        m_lowNibble = true;
    }
    Change();
}

void THexView::TypeChar(char Value)
{
    if (m_readOnly)
        return;
    // As in TypeNibble, a cursor past the last byte appends even in overwrite mode.
    if (m_insert || m_cursor >= m_data.size())
        m_data.insert(m_cursor, Value);
    else
        m_data[m_cursor] = Value;
    ++m_cursor;
    if (!m_insert && m_cursor >= m_data.size())
        m_cursor = m_data.size() - 1;
    Change();
}

void THexView::keyPressEvent(QKeyEvent *Event)
{
    // A page is a whole number of lines, so paging keeps the column unless the position is limited
    // at either end of the data.
    const qsizetype page = qsizetype(std::max(1, viewport()->height() / std::max(1, LineHeight()))) * BytesPerLine;
    switch (Event->key()) {
    case Qt::Key_Left:
        SetCursorPos(m_cursor - 1);
        return;
    case Qt::Key_Right:
        SetCursorPos(m_cursor + 1);
        return;
    case Qt::Key_Up:
        // From byte 5 this asks for -11, which SetCursorPos limits to 0, so Up on the first line
        // goes to its start.
        SetCursorPos(m_cursor - BytesPerLine);
        return;
    case Qt::Key_Down:
        SetCursorPos(m_cursor + BytesPerLine);
        return;
    case Qt::Key_PageUp:
        SetCursorPos(m_cursor - page);
        return;
    case Qt::Key_PageDown:
        SetCursorPos(m_cursor + page);
        return;
    case Qt::Key_Home:
        // Without Ctrl the cursor goes to the start of its line: 37 - 5 = 32.
        SetCursorPos(Event->modifiers() & Qt::ControlModifier ? 0 : m_cursor - m_cursor % BytesPerLine);
        return;
    case Qt::Key_End:
        // Without Ctrl the cursor goes to the last byte of its line: 37 - 5 + 15 = 47, or less if
        // the data ends earlier. With Ctrl the size is passed, which overwrite mode limits to the
        // last byte.
        SetCursorPos(Event->modifiers() & Qt::ControlModifier ? m_data.size()
                                                              : m_cursor - m_cursor % BytesPerLine + BytesPerLine - 1);
        return;
    // Tab arrives here because focusNextPrevChild returns false; otherwise Qt would move the focus
    // to another widget.
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        m_charColumn = !m_charColumn;
        m_lowNibble = false;
        viewport()->update();
        emit StateChanged();
        return;
    case Qt::Key_Insert:
        SetInsertMode(!m_insert);
        return;
    case Qt::Key_Delete:
        if (!m_readOnly && m_insert && m_cursor < m_data.size()) {
            m_data.remove(m_cursor, 1);
            m_lowNibble = false;
            Change();
        }
        return;
    case Qt::Key_Backspace:
        if (!m_readOnly && m_insert && m_cursor > 0) {
            // The cursor is moved back first, so it ends on the byte that followed the removed
            // one.
            m_data.remove(--m_cursor, 1);
            m_lowNibble = false;
            Change();
        }
        return;
    default:
        break;
    }
    // Keys with Ctrl or Alt are passed on, so that Ctrl+C, for example, does not type the digit C.
    if (Event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) {
        QAbstractScrollArea::keyPressEvent(Event);
        return;
    }
    if (m_charColumn) {
        const QString t = Event->text();
        // Only a single character that fits in one Latin-1 byte is typed; control characters and
        // anything above 0xff go to the base class.
        if (t.size() == 1 && t[0].unicode() >= 0x20 && t[0].unicode() <= 0xff) {
            TypeChar(char(t[0].unicode()));
            return;
        }
    } else if (const int v = hexValue(Event->key()); v >= 0) {
        TypeNibble(v);
        return;
    }
    QAbstractScrollArea::keyPressEvent(Event);
}

void THexView::mousePressEvent(QMouseEvent *Event)
{
    setFocus();
    const int cw = CharWidth();
    // The scroll offset is added before dividing, so this is a column of the whole line and not of
    // the visible part.
    const int col = (int(Event->position().x()) + horizontalScrollBar()->value()) / std::max(1, cw);
    const int line = verticalScrollBar()->value() + int(Event->position().y()) / std::max(1, LineHeight());
    int byte = -1;
    if (col >= kHexStart && col < kHexStart + BytesPerLine * 3) {
        // The blank after a byte counts as part of it: columns 16 to 18 all give byte 2.
        byte = (col - kHexStart) / 3;
        m_charColumn = false;
    } else if (col >= kCharStart && col < kCharStart + BytesPerLine) {
        byte = col - kCharStart;
        m_charColumn = true;
    }
    // A click outside both columns only takes the focus. A click below the data is limited by
    // SetCursorPos to the last allowed position.
    if (byte >= 0)
        SetCursorPos(qsizetype(line) * BytesPerLine + byte);
    QAbstractScrollArea::mousePressEvent(Event);
}

// ---- the page -----------------------------------------------------------------------------------

THexEditorFm::THexEditorFm(QWidget *Parent) : QFrame(Parent)
{
    setObjectName(QStringLiteral("HexEditorFm"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Hex = new THexView(this);
    layout->addWidget(Hex, 1);
    StatusBar = new TStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    // UpdateStatus addresses these panels by number: position, modified mark and mode.
    for (int w : {90, 90, 120})
        StatusBar->AddPanel(w);
    layout->addWidget(StatusBar);

    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    miLoad = PopupMenu->addAction(QStringLiteral("&Load From File..."));
    miLoad->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    miSave = PopupMenu->addAction(QStringLiteral("&Save To File..."));
    miSave->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    miProperties = PopupMenu->addAction(QStringLiteral("&Properties..."));
    PopupMenu->setDefaultAction(miProperties);
    miReadOnly = PopupMenu->addAction(QStringLiteral("&Read Only"));
    miReadOnly->setCheckable(true);
    // The actions are added to the page as well as to the menu, so their shortcuts work while the
    // focus is on the page or one of its children, without the menu being open.
    for (QAction *a : {miLoad, miSave}) {
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
    }
    Hex->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Hex, &QWidget::customContextMenuRequested, this, [this](const QPoint &At) {
        // The read-only state can also be changed by code, so the check mark is refreshed each
        // time the menu opens.
        miReadOnly->setChecked(Hex->ReadOnlyView());
        PopupMenu->popup(Hex->mapToGlobal(At));
    });
    // The default chooser; an empty name means that the user cancelled, and both commands then do
    // nothing.
    ChooseFile = [](QWidget *Parent, bool Save) {
        const QString filter = GetLocalizedMessage(QStringLiteral("sAllFiles"), QStringLiteral("All files")) +
                               QStringLiteral(" (*)");
        return Save ? QFileDialog::getSaveFileName(Parent, QString(), QString(), filter)
                    : QFileDialog::getOpenFileName(Parent, QString(), QString(), filter);
    };
    connect(miLoad, &QAction::triggered, this, [this] {
        if (Hex->ReadOnlyView())
            return;
        const QString name = ChooseFile(this, false);
        if (name.isEmpty())
            return;
        LoadFromFile(name);
        // Called only for loads from the menu, and not if LoadFromFile throws.
        if (OnLoaded)
            OnLoaded(Hex->Data());
    });
    connect(miSave, &QAction::triggered, this, [this] {
        const QString name = ChooseFile(this, true);
        if (!name.isEmpty())
            SaveToFile(name);
    });
    // triggered is not emitted by setChecked, so refreshing the mark before the menu opens does
    // not come back here.
    connect(miReadOnly, &QAction::triggered, this, [this](bool on) { Hex->SetReadOnlyView(on); });
    connect(Hex, &THexView::StateChanged, this, [this] { UpdateStatus(); });
    // The view has not emitted anything to this page yet, so the panels are filled once by hand.
    UpdateStatus();
}

void THexEditorFm::LoadFromFile(const QString &FileName)
{
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, f.errorString()));
    Hex->SetData(f.readAll());
    // SetData clears the modified flag, so it has to be set afterwards.
    Hex->SetModified(true);
}

void THexEditorFm::SaveToFile(const QString &FileName) const
{
    QSaveFile f(FileName);
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed
    // write leaves an existing file as it was. The modified flag is not changed by saving.
    if (!f.open(QIODevice::WriteOnly) || f.write(Hex->Data()) != Hex->Data().size() || !f.commit())
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(FileName, f.errorString()));
}

void THexEditorFm::UpdateStatus()
{
    const bool empty = Hex->Data().isEmpty();
    StatusBar->SetPanelText(0, empty ? QString() : QStringLiteral(" %1: %2").arg(Hex->CursorLine()).arg(Hex->CursorColumn()));
    StatusBar->SetPanelText(1, Hex->Modified() ? GetLocalizedMessage(QStringLiteral("sModified"), QStringLiteral("Modified"))
                                               : QString());
    QString mode;
    // The first match wins: empty data hides the read-only state, and read-only hides the insert
    // mode.
    if (empty)
        mode = GetLocalizedMessage(QStringLiteral("sNoData"), QStringLiteral("(No Data)"));
    else if (Hex->ReadOnlyView())
        mode = GetLocalizedMessage(QStringLiteral("sReadOnly"), QStringLiteral("Read Only"));
    else if (Hex->InsertMode())
        mode = GetLocalizedMessage(QStringLiteral("sInsert"), QStringLiteral("Insert"));
    else
        mode = GetLocalizedMessage(QStringLiteral("sOverWrite"), QStringLiteral("Overwrite"));
    StatusBar->SetPanelText(2, mode);
}
