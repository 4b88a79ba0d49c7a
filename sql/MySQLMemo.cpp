/*
 * Turns a QScintilla editor into the program's SQL editor, with special line colours, links, smart
 * tabs, searching and conversions between several kinds of position. Scintilla counts UTF-8 bytes
 * from 0, the search code counts UTF-16 units from 0, and callers use lines and columns from 1 or
 * character offsets in which a line break counts as two. The conversion methods sit between these.
 * One routine lays the line colours; setters, text changes and scrolling call it, and it waits
 * while updates are held. Bulk edits also hold back change notices and send one set at the end.
 */
#include "sql/MySQLMemo.h"

#include "shell/GlobalDm.h"
#include "shell/MySQLSyn.h"
#include "shell/OptClasses.h"
#include "sql/SQLTokenizer.h"
#include "sql/SynLexers.h"
#include "sql/TextSearch.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPalette>
#include <QPointer>

#include <memory>

namespace {

using B = QsciScintillaBase;

// Scintilla's flag for an indicator whose range values carry the colour.
constexpr int INDIC_FLAG_VALUE_FORE = 1;
// Background markers are taken from this number down, clear of the low numbers containers use
// for bookmarks and of the fold markers above.
constexpr int FIRST_COLOR_MARKER = 24;
// Numbers 24 down to 12 inclusive leave room for 13 different background colours.
constexpr int LAST_COLOR_MARKER = 12;

// Scintilla keeps red in the lowest byte, the reverse of QRgb: red 255, green 128, blue 0 gives
// 0x0080FF.
long ScintillaColour(const QColor &c)
{
    return long(c.red() | (c.green() << 8) | (c.blue() << 16));
}

// The search target of the editor: indices into text().
class MemoTarget : public ISearchTarget
{
public:
    explicit MemoTarget(TMySQLMemo *Memo) : m(Memo) {}

    QString Text() const override { return m->text(); }
    void GetSelection(int &Start, int &End) const override
    {
        // Scintilla answers in UTF-8 byte positions, while the search code works on indices into
        // the QString from Text.
        Start = m->TextIndexOfPosition(int(m->SendScintilla(B::SCI_GETSELECTIONSTART)));
        End = m->TextIndexOfPosition(int(m->SendScintilla(B::SCI_GETSELECTIONEND)));
    }
    void SetSelection(int Anchor, int Caret) override
    {
        m->SendScintilla(B::SCI_SETSEL, static_cast<unsigned long>(m->PositionOfTextIndex(Anchor)),
                         long(m->PositionOfTextIndex(Caret)));
    }
    void ReplaceRange(int Start, int End, const QString &With) override
    {
        // The replacement length must be given in bytes, not in QString units: "é" has size 1 but
        // takes two bytes in UTF-8. Replacing through the target range leaves the selection out of
        // it.
        const QByteArray bytes = With.toUtf8();
        m->SendScintilla(B::SCI_SETTARGETSTART, static_cast<unsigned long>(m->PositionOfTextIndex(Start)));
        m->SendScintilla(B::SCI_SETTARGETEND, static_cast<unsigned long>(m->PositionOfTextIndex(End)));
        m->SendScintilla(B::SCI_REPLACETARGET, static_cast<unsigned long>(bytes.size()), bytes.constData());
        m_bulkChanged = true;
    }
    void ScrollCaretIntoView() override { m->SendScintilla(B::SCI_SCROLLCARET); }
    void BeginEdit() override { m->beginUndoAction(); }
    void EndEdit() override { m->endUndoAction(); }
    void FreezePainting(bool Frozen) override
    {
        // The pairs are nested, with the bulk edit inside the update. On release EndBulkEdit sends
        // its change notice while updates are still held, so the colour refresh it causes is only
        // noted, and EndUpdate then does it once.
        if (Frozen) {
            m->BeginUpdate();
            m->BeginBulkEdit();
            m_bulkChanged = false;
        } else {
            m->EndBulkEdit(m_bulkChanged);
            m->EndUpdate();
        }
    }

private:
    TMySQLMemo *m;
    // Whether a replacement was made while painting was frozen.
    bool m_bulkChanged = false;
};

} // namespace

// The static rule is registered when the first editor is made and then covers later ones too,
// since it tests the type of each object. The highlighter is set last, after the margins, the
// indicator and the signal connections are in place.
TMySQLMemo::TMySQLMemo(QWidget *Owner) : QsciScintilla(Owner)
{
    // The editor options reach every SQL editor control through ApplyEnvironmentOptions.
    static const int rule = RegisterEnvironmentRule(
        TEnvironmentSlot::SQLEditor, [](QObject *o) { return qobject_cast<TMySQLMemo *>(o) != nullptr; },
        [](QObject *o, TMyDatabase *, TAppSettings &settings) {
            static_cast<TMySQLMemo *>(o)->ApplyEditorSettings(settings);
        });
    Q_UNUSED(rule)

    setUtf8(true);
    // The UTF-16 line index has to be allocated before the index-to-line messages can be used;
    // PositionOfTextIndex, TextIndexOfPosition and the character offset methods rely on it.
    SendScintilla(SCI_ALLOCATELINECHARACTERINDEX, static_cast<unsigned long>(SC_LINECHARACTERINDEX_UTF16));
    // One margin, the gutter; hidden until the options give it a width.
    for (int margin = 1; margin < 5; ++margin)
        setMarginWidth(margin, 0);
    setMarginType(0, SymbolMargin);
    setMarginWidth(0, 0);
    m_textIndicator = indicatorDefine(TextColorIndicator);
    // With this flag the colour comes from the value stored with each range, so one indicator
    // serves every text colour.
    SendScintilla(SCI_INDICSETFLAGS, static_cast<unsigned long>(m_textIndicator), long(INDIC_FLAG_VALUE_FORE));
    // Without tracking, moves arrive only while a button is held, and the link cursor could not
    // follow the mouse.
    viewport()->setMouseTracking(true);

    connect(this, &QsciScintilla::textChanged, this, &TMySQLMemo::HandleTextChanged);
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int, int type, const char *text, int length, int, int, int, int, int, int) {
                // The flag is set when a carriage return comes in and, in this handler, cleared
                // when the text becomes empty. It may stay set after the last one is deleted; that
                // costs speed and not correctness, as the offset methods then measure line by
                // line.
                if ((type & SC_MOD_INSERTTEXT) && text && !m_hasCR)
                    m_hasCR = std::memchr(text, '\r', size_t(length)) != nullptr;
                if ((type & SC_MOD_DELETETEXT) && SendScintilla(SCI_GETLENGTH) == 0)
                    m_hasCR = false;
            });
    connect(this, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int updated) {
        if (OnSpecialLineColors && (updated & SC_UPDATE_V_SCROLL))
            RefreshLineColors();
    });

    UseHighlighterSettings(dmGlobal ? dmGlobal->SQLPars : nullptr);
}

TMySQLMemo::~TMySQLMemo()
{
    // The lexer is a child: detach it before QScintilla tears down.
    setLexer(nullptr);
}

// ---- highlighter ----------------------------------------------------------------------------

void TMySQLMemo::SetHighlighter(SynLexers::TSQLLexer *Lexer)
{
    if (Lexer == m_highlighter)
        return;
    SynLexers::TSQLLexer *old = m_highlighter;
    m_highlighter = Lexer;
    if (Lexer) {
        // The editor takes ownership of the lexer it is given. The old one is released after the
        // switch, and through the event loop, so calls still running in it can finish.
        Lexer->setParent(this);
        setLexer(Lexer);
    } else {
        setLexer(nullptr);
    }
    if (old)
        old->deleteLater();
    RefreshLineColors();
}

void TMySQLMemo::UseHighlighterSettings(::TMySQLSyn *Settings)
{
    // The new lexer would start with its own base look, so the font and default colours are
    // carried over from the one it replaces. They have to be read before SetHighlighter lets the
    // old one go.
    const QFont font = m_highlighter ? m_highlighter->BaseFont() : QFont();
    auto *lexer = new SynLexers::TMySQLSyn(Settings, this);
    if (m_highlighter)
        lexer->SetBaseLook(font, m_highlighter->defaultColor(), m_highlighter->defaultPaper());
    SetHighlighter(lexer);
}

// ---- special lines ----------------------------------------------------------------------------

void TMySQLMemo::SetMarkedLines(const QStringList &Lines)
{
    m_markedLines = Lines;
    m_markedSet.clear();
    for (const QString &line : Lines) {
        bool ok = false;
        const int n = line.toInt(&ok);
        if (ok)
            m_markedSet.insert(n);
    }
    RefreshLineColors();
}

void TMySQLMemo::SetErrorLine(int Line)
{
    if (Line == m_errorLine)
        return;
    m_errorLine = Line;
    RefreshLineColors();
}

void TMySQLMemo::SetHighlightLine(int Line)
{
    if (Line == m_highlightLine)
        return;
    m_highlightLine = Line;
    RefreshLineColors();
}

void TMySQLMemo::SetErrorPos(int Line, int Column)
{
    SetErrorLine(Line);
    SetCaretPos(Line, Column);
    SendScintilla(SCI_SCROLLCARET);
}

void TMySQLMemo::MarkLine(int Line, int Column)
{
    SetHighlightLine(Line);
    SetCaretPos(Line, Column);
    SendScintilla(SCI_SCROLLCARET);
}

void TMySQLMemo::ClearErrorLine()
{
    if (m_errorLine != -1)
        SetErrorLine(-1);
}

void TMySQLMemo::LineColors(int Line, bool &Special, TColor &Foreground, TColor &Background) const
{
    Special = false;
    // The tests run from weakest to strongest, each overwriting the one before: a line that is
    // both the error line and a marked line comes out red. The container's callback comes last and
    // may change the colours or take Special back. The colours are left untouched for an ordinary
    // line, so the caller has to initialize them.
    if (m_errorLine != -1 && m_errorLine == Line) {
        Special = true;
        Background = clMaroon;
        Foreground = clWhite;
    }
    if (m_highlightLine != -1 && m_highlightLine == Line) {
        Special = true;
        Background = clHighlight;
        Foreground = clWhite;
    }
    if (!m_markedSet.isEmpty() && m_markedSet.contains(Line)) {
        Special = true;
        Background = clRed;
        Foreground = clWhite;
    }
    if (OnSpecialLineColors)
        OnSpecialLineColors(Line, Special, Foreground, Background);
}

int TMySQLMemo::MarkerForColor(const QColor &Color)
{
    const auto found = m_colorMarkers.constFind(Color.rgb());
    if (found != m_colorMarkers.cend())
        return *found;
    // The first colour gets marker 24, the second 23, and the thirteenth 12. A fourteenth would
    // get 11, below the limit, so it shares a marker defined earlier and shows that marker's
    // colour.
    const int number = FIRST_COLOR_MARKER - int(m_colorMarkers.size());
    if (number < LAST_COLOR_MARKER)
        return m_colorMarkers.cbegin().value();
    markerDefine(Background, number);
    setMarkerBackgroundColor(Color, number);
    m_colorMarkers.insert(Color.rgb(), number);
    return number;
}

void TMySQLMemo::RefreshLineColors()
{
    // While updates are held only the need is noted; EndUpdate makes up for any number of skipped
    // calls with one refresh.
    if (m_updateCount > 0) {
        m_colorsPending = true;
        return;
    }
    const int lines = LineCount();
    // Collects the lines that might need a change: those painted last time, so they can be
    // cleared, and those that should be special now. Other lines are not visited. The set removes
    // duplicates, and lines outside the text are skipped in the loop below.
    QSet<int> candidates;
    for (auto it = m_painted.cbegin(); it != m_painted.cend(); ++it)
        candidates.insert(it.key());
    if (m_errorLine >= 1)
        candidates.insert(m_errorLine);
    if (m_highlightLine >= 1)
        candidates.insert(m_highlightLine);
    for (int line : m_markedSet)
        candidates.insert(line);
    if (OnSpecialLineColors) {
        const int first = int(SendScintilla(SCI_DOCLINEFROMVISIBLE, SendScintilla(SCI_GETFIRSTVISIBLELINE))) + 1;
        const int count = int(SendScintilla(SCI_LINESONSCREEN)) + 1;
        for (int line = first; line <= qMin(lines, first + count); ++line)
            candidates.insert(line);
    }
    // Markers travel with the text: lines carrying one of ours that nothing asks for lose it.
    unsigned mask = 0;
    for (int number : std::as_const(m_colorMarkers))
        mask |= 1u << number;
    if (mask) {
        for (long line = SendScintilla(SCI_MARKERNEXT, 0ul, long(mask)); line >= 0;
             line = SendScintilla(SCI_MARKERNEXT, static_cast<unsigned long>(line + 1), long(mask)))
            candidates.insert(int(line) + 1);
    }
    if (candidates.isEmpty())
        return;

    // The text colour is laid anew over the special lines.
    SendScintilla(SCI_SETINDICATORCURRENT, static_cast<unsigned long>(m_textIndicator));
    // The whole text is cleared and not just the painted lines, because an edit may have moved
    // coloured text away from the line numbers in m_painted.
    if (!m_painted.isEmpty())
        SendScintilla(SCI_INDICATORCLEARRANGE, 0ul, SendScintilla(SCI_GETLENGTH));
    m_painted.clear();
    for (int line : std::as_const(candidates)) {
        if (line < 1 || line > lines)
            continue;
        bool special = false;
        TColor foreground = clNone, background = clNone;
        LineColors(line, special, foreground, background);
        // The mask was built before this loop, so a marker that MarkerForColor defines below is
        // missing from it. That is harmless: a marker just defined cannot be on a line yet, and it
        // is added as one the line lacks.
        const unsigned have = unsigned(SendScintilla(SCI_MARKERGET, static_cast<unsigned long>(line - 1))) & mask;
        int marker = -1;
        if (special && background != clNone)
            marker = MarkerForColor(ColorToQColor(background, palette()));
        for (int number : std::as_const(m_colorMarkers))
            if ((have & (1u << number)) && number != marker)
                SendScintilla(SCI_MARKERDELETE, static_cast<unsigned long>(line - 1), long(number));
        if (!special)
            continue;
        // Scintilla keeps a second copy when the same marker is added twice, and a delete removes
        // one copy at a time, so a marker already there is not added again.
        if (marker >= 0 && !(have & (1u << marker)))
            SendScintilla(SCI_MARKERADD, static_cast<unsigned long>(line - 1), long(marker));
        // Recorded even when there is no background marker, so that the next refresh knows to
        // clear the text colour.
        m_painted.insert(line, marker);
        if (foreground != clNone) {
            const long start = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line - 1));
            const long end = SendScintilla(SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line - 1));
            SendScintilla(SCI_SETINDICATORVALUE,
                          static_cast<unsigned long>(SC_INDICVALUEBIT
                                                     | ScintillaColour(ColorToQColor(foreground, palette()))));
            // An empty line has no text to colour; its background marker still shows.
            if (end > start)
                SendScintilla(SCI_INDICATORFILLRANGE, static_cast<unsigned long>(start), end - start);
        }
    }
}

// ---- change -----------------------------------------------------------------------------------

void TMySQLMemo::HandleTextChanged()
{
    // The first edit after an error removes its colour, before the container hears of the change.
    ClearErrorLine();
    // An edit can shift lines under their numbers, so colours are worked out again. Plain typing
    // without special lines or a callback skips this work.
    if (!m_painted.isEmpty() || OnSpecialLineColors)
        RefreshLineColors();
    // Changes that come from applying options are not reported to the container as edits.
    if (!m_applyingOptions && OnChange)
        OnChange(this);
}

void TMySQLMemo::BeginUpdate()
{
    if (m_updateCount++ == 0)
        viewport()->setUpdatesEnabled(false);
}

void TMySQLMemo::EndUpdate()
{
    // An EndUpdate without a matching begin is ignored, because the first test stops before the
    // count is lowered. Only the outermost call goes on to repaint.
    if (m_updateCount == 0 || --m_updateCount > 0)
        return;
    viewport()->setUpdatesEnabled(true);
    if (m_colorsPending) {
        m_colorsPending = false;
        RefreshLineColors();
    }
    viewport()->update();
}

void TMySQLMemo::BeginBulkEdit()
{
    if (m_bulkCount++ > 0)
        return;
    // A zero mask makes Scintilla send no modification notices, so a long run of replacements does
    // not trigger the handlers for each one. The old mask is kept for the outermost EndBulkEdit to
    // restore.
    m_bulkEventMask = SendScintilla(SCI_GETMODEVENTMASK);
    SendScintilla(SCI_SETMODEVENTMASK, 0ul);
}

void TMySQLMemo::EndBulkEdit(bool Changed)
{
    if (m_bulkCount == 0 || --m_bulkCount > 0)
        return;
    SendScintilla(SCI_SETMODEVENTMASK, static_cast<unsigned long>(m_bulkEventMask));
    if (!Changed)
        return;
    // The notices that were held back kept the CR flag; look at the text once.
    const long length = SendScintilla(SCI_GETLENGTH);
    const auto *bytes = reinterpret_cast<const char *>(SendScintilla(SCI_GETCHARACTERPOINTER));
    m_hasCR = bytes && std::memchr(bytes, '\r', size_t(length)) != nullptr;
    // Stands in for the signals that were held back. HandleTextChanged runs once from here,
    // clearing the error line and telling the container.
    emit linesChanged();
    emit textChanged();
}

bool TMySQLMemo::HasNonBlankText() const
{
    const long length = SendScintilla(SCI_GETLENGTH);
    if (length <= 0)
        return false;
    const auto *bytes = reinterpret_cast<const char *>(SendScintilla(SCI_GETCHARACTERPOINTER));
    if (!bytes)
        return !text().trimmed().isEmpty();
    // Works on the raw bytes and stops at the first character that is not blank, so a long script
    // need not be converted to a QString.
    for (long i = 0; i < length;) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            if (!QChar::isSpace(c))
                return true;
            ++i;
            continue;
        }
        // A character past ASCII may still be a blank (a no-break space): decode that one.
        long end = i + 1;
        // Continuation bytes have the form 10xxxxxx. For a no-break space, C2 A0, the second byte
        // masked with C0 gives 80, so both bytes are decoded together and trimmed to nothing.
        while (end < length && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80)
            ++end;
        const QString character = QString::fromUtf8(bytes + i, end - i);
        if (!character.trimmed().isEmpty())
            return true;
        i = end;
    }
    return false;
}

// ---- links ------------------------------------------------------------------------------------

void TMySQLMemo::DoLink(const QString &LinkName)
{
    if (OnLink)
        OnLink(this, LinkName);
}

bool TMySQLMemo::LinksLookedUp() const
{
    return qobject_cast<SynLexers::TMySQLSyn *>(m_highlighter) || qobject_cast<SynLexers::TPgSQLSyn *>(m_highlighter);
}

bool TMySQLMemo::HighlighterIsLink(const QString &Token) const
{
    if (auto *mysql = qobject_cast<SynLexers::TMySQLSyn *>(m_highlighter))
        return mysql->IsLink(Token);
    if (auto *pg = qobject_cast<SynLexers::TPgSQLSyn *>(m_highlighter)) {
        QString name = Token;
        // A quoted name is looked up without its quotes: "orders" in quotes becomes orders. The
        // size test keeps a single quote character from counting as both ends.
        if (name.size() > 1 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
            name = name.mid(1, name.size() - 2);
        return pg->IsLink(name);
    }
    return false;
}

void TMySQLMemo::TrackLink(const QPoint &Pos, Qt::KeyboardModifiers Modifiers)
{
    // Cleared first, so that leaving a link or letting go of Ctrl does not keep a name that the
    // next mouse press would open.
    m_linkName.clear();
    if (!LinksLookedUp())
        return;
    int column = 0, line = 0;
    MouseToRowColumn(Pos.x(), Pos.y(), column, line);
    const QString token = GetTokenAt(column, line);
    if (!token.isEmpty() && (Modifiers & Qt::ControlModifier) && HighlighterIsLink(token))
        m_linkName = token;
    // The arrow remains over the gutter; to its right the text cursor applies, and a link under
    // the mouse overrides both.
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (!m_linkName.isEmpty())
        shape = Qt::PointingHandCursor;
    else if (Pos.x() >= int(SendScintilla(SCI_GETMARGINWIDTHN, 0ul)))
        shape = Qt::IBeamCursor;
    viewport()->setCursor(shape);
}

void TMySQLMemo::RepeatMouseMove(Qt::KeyboardModifiers Modifiers)
{
    // Pressing or releasing Ctrl changes what counts as a link without the mouse moving, so the
    // last known position is examined again. If no move has been seen since the mouse left, the
    // global cursor position is used.
    const QPoint pos = m_mouseInside ? m_mousePos : viewport()->mapFromGlobal(QCursor::pos());
    if (viewport()->rect().contains(pos))
        TrackLink(pos, Modifiers);
    else
        m_linkName.clear();
}

void TMySQLMemo::mouseMoveEvent(QMouseEvent *Event)
{
    m_mousePos = Event->position().toPoint();
    m_mouseInside = true;
    // A selection drag belongs to the editor.
    if (Event->buttons() != Qt::NoButton && (!isReadOnly() || (Event->buttons() & Qt::LeftButton))) {
        m_linkName.clear();
        QsciScintilla::mouseMoveEvent(Event);
        return;
    }
    // The editor sets its own cursor on a move: the link's goes on afterwards.
    QsciScintilla::mouseMoveEvent(Event);
    TrackLink(m_mousePos, Event->modifiers());
}

void TMySQLMemo::leaveEvent(QEvent *Event)
{
    m_mouseInside = false;
    QsciScintilla::leaveEvent(Event);
}

void TMySQLMemo::mousePressEvent(QMouseEvent *Event)
{
    // The editor places the caret first, then the link opens. Its name comes from the last
    // TrackLink call, so the press does no lookup of its own.
    QsciScintilla::mousePressEvent(Event);
    if (!m_linkName.isEmpty())
        DoLink(m_linkName);
}

void TMySQLMemo::keyPressEvent(QKeyEvent *Event)
{
    const bool ctrl = Event->modifiers() & Qt::ControlModifier;
    const bool enter = Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter;
    if (ctrl && enter) {
        // Ctrl+Enter opens the link at the caret; it types nothing.
        m_linkName = GetWordAtCaret();
        if (!HighlighterIsLink(m_linkName))
            m_linkName.clear();
        if (!m_linkName.isEmpty())
            DoLink(m_linkName);
        // Accepted even when the word is no link, so Ctrl+Enter has no other effect in the editor.
        Event->accept();
        return;
    }
    const bool tab = Event->key() == Qt::Key_Tab || Event->key() == Qt::Key_Backtab;
    if (tab && !m_wantTabs && !(Event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        // An ignored event goes on to the parent, which can use Tab for moving the focus.
        // Combinations with Ctrl or Alt do not come here.
        Event->ignore();
        return;
    }
    // SmartTab comes last in the condition because it edits the text; when it answers False, the
    // editor handles the Tab in its usual way.
    if (Event->key() == Qt::Key_Tab && Event->modifiers() == Qt::NoModifier && m_smartTabs && SmartTab()) {
        Event->accept();
        return;
    }
    QsciScintilla::keyPressEvent(Event);
    // Platforms differ in whether the event for Ctrl itself already carries the Ctrl modifier, so
    // it is added here and removed in keyReleaseEvent.
    if (Event->key() == Qt::Key_Control)
        RepeatMouseMove(Event->modifiers() | Qt::ControlModifier);
}

void TMySQLMemo::keyReleaseEvent(QKeyEvent *Event)
{
    QsciScintilla::keyReleaseEvent(Event);
    if (Event->key() == Qt::Key_Control)
        RepeatMouseMove(Event->modifiers() & ~Qt::ControlModifier);
}

void TMySQLMemo::resizeEvent(QResizeEvent *Event)
{
    QsciScintilla::resizeEvent(Event);
    // More lines on screen: the container's colours for them.
    if (OnSpecialLineColors)
        RefreshLineColors();
}

bool TMySQLMemo::focusNextPrevChild(bool Next)
{
    // Without tabs in the text, Tab moves on as in any other control.
    if (!m_wantTabs)
        return QWidget::focusNextPrevChild(Next);
    return QsciScintilla::focusNextPrevChild(Next);
}

bool TMySQLMemo::SmartTab()
{
    if (hasSelectedText() || isReadOnly())
        return false;
    const int line = GetCaretLine();
    const int column = GetCaretColumn();
    // The nearest line above with text that reaches past the caret.
    for (int above = line - 1; above >= 1; --above) {
        const QString text = LineText(above);
        if (text.trimmed().isEmpty())
            continue;
        // Only the nearest line with text decides. If it ends before the caret column, the search
        // does not go on to lines further up.
        if (text.size() < column)
            return false;
        // Skips the rest of the word above the caret and the blanks after it. Under "SELECT  name"
        // with the caret in column 3, i starts at 2, stops at 6 after the word and at 8 on the n.
        // Then 8 + 1 - 3 = 6 spaces bring the caret to column 9, below the n.
        int i = column - 1;
        while (i < text.size() && !text.at(i).isSpace())
            ++i;
        while (i < text.size() && text.at(i).isSpace())
            ++i;
        if (i >= text.size() || i + 1 <= column)
            return false;
        ReplaceSelection(QString(i + 1 - column, QLatin1Char(' ')));
        return true;
    }
    return false;
}

// ---- positions --------------------------------------------------------------------------------

int TMySQLMemo::LineCount() const
{
    return int(SendScintilla(SCI_GETLINECOUNT));
}

QString TMySQLMemo::LineText(int Line) const
{
    if (Line < 1 || Line > LineCount())
        return QString();
    const long start = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(Line - 1));
    const long end = SendScintilla(SCI_GETLINEENDPOSITION, static_cast<unsigned long>(Line - 1));
    if (end <= start)
        return QString();
    // SCI_GETTEXTRANGE writes a closing zero byte after the text, so the buffer holds one more and
    // is cut back afterwards.
    QByteArray bytes(int(end - start) + 1, '\0');
    SendScintilla(SCI_GETTEXTRANGE, start, end, bytes.data());
    bytes.resize(int(end - start));
    return QString::fromUtf8(bytes);
}

int TMySQLMemo::PositionOfTextIndex(int Index) const
{
    if (Index <= 0)
        return 0;
    // Finds the line through the index, then steps the remaining code units from its start. In
    // "é\nab" index 3 is on the second line, which starts at index 2 and byte 3; one unit further
    // gives byte 4, the b.
    const long line = SendScintilla(SCI_LINEFROMINDEXPOSITION, static_cast<unsigned long>(Index),
                                    long(SC_LINECHARACTERINDEX_UTF16));
    const long lineStart = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long lineIndex = SendScintilla(SCI_INDEXPOSITIONFROMLINE, static_cast<unsigned long>(line),
                                         long(SC_LINECHARACTERINDEX_UTF16));
    const long length = SendScintilla(SCI_GETLENGTH);
    if (Index <= lineIndex)
        return int(lineStart);
    const long pos = SendScintilla(SCI_POSITIONRELATIVECODEUNITS, static_cast<unsigned long>(lineStart), Index - lineIndex);
    // Past the end the editor answers 0.
    return pos <= 0 ? int(length) : int(pos);
}

int TMySQLMemo::TextIndexOfPosition(int Position) const
{
    // The way back: the index of the line's start plus the code units from there to Position. Byte
    // 4 of "é\nab" gives 2 + 1 = 3.
    const long line = SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(Position));
    const long lineStart = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    return int(SendScintilla(SCI_INDEXPOSITIONFROMLINE, static_cast<unsigned long>(line), long(SC_LINECHARACTERINDEX_UTF16))
               + SendScintilla(SCI_COUNTCODEUNITS, static_cast<unsigned long>(lineStart), long(Position)));
}

namespace {

// The editor position of (Column, Line), a column past the line's end at its end.
long PositionOf(const TMySQLMemo *m, int Line, int Column)
{
    const int lines = m->LineCount();
    Line = qBound(1, Line, lines);
    const long start = m->SendScintilla(B::SCI_POSITIONFROMLINE, static_cast<unsigned long>(Line - 1));
    const long end = m->SendScintilla(B::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(Line - 1));
    if (Column <= 1 || end <= start)
        return start;
    const long length = m->SendScintilla(B::SCI_COUNTCODEUNITS, static_cast<unsigned long>(start), end);
    // Stepping further would run over the line break into the next line, so the column is held at
    // the line's end.
    if (Column - 1 >= length)
        return end;
    return m->SendScintilla(B::SCI_POSITIONRELATIVECODEUNITS, static_cast<unsigned long>(start), long(Column - 1));
}

void LineColumnOf(const TMySQLMemo *m, long Position, int &Line, int &Column)
{
    const long line = m->SendScintilla(B::SCI_LINEFROMPOSITION, static_cast<unsigned long>(Position));
    const long start = m->SendScintilla(B::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    Line = int(line) + 1;
    // Columns count UTF-16 units, as QString does: a tab counts as one and a character outside the
    // basic plane as two.
    Column = int(m->SendScintilla(B::SCI_COUNTCODEUNITS, static_cast<unsigned long>(start), Position)) + 1;
}

} // namespace

int TMySQLMemo::GetCaretLine() const
{
    int line = 0, column = 0;
    LineColumnOf(this, SendScintilla(SCI_GETCURRENTPOS), line, column);
    return line;
}

int TMySQLMemo::GetCaretColumn() const
{
    int line = 0, column = 0;
    LineColumnOf(this, SendScintilla(SCI_GETCURRENTPOS), line, column);
    return column;
}

void TMySQLMemo::SetCaretPos(int Line, int Column)
{
    SendScintilla(SCI_GOTOPOS, static_cast<unsigned long>(PositionOf(this, Line, Column)));
}

void TMySQLMemo::SetCaretLine(int Y)
{
    // The column is kept where the new line is long enough; on a shorter line the caret goes to
    // its end.
    SetCaretPos(Y, GetCaretColumn());
}

void TMySQLMemo::SetCaretColumn(int X)
{
    SetCaretPos(GetCaretLine(), X);
}

int TMySQLMemo::CharOffsetOf(int Line, int Column) const
{
    // Every line before counts its characters and two for its break.
    Line = qBound(1, Line, LineCount());
    long before;
    if (!m_hasCR) {
        before = SendScintilla(SCI_INDEXPOSITIONFROMLINE, static_cast<unsigned long>(Line - 1),
                               long(SC_LINECHARACTERINDEX_UTF16))
                 + (Line - 1);
    } else {
        // With carriage returns a break may be one or two units long, so lines are measured
        // without their breaks and two is added for each.
        before = 0;
        for (int l = 0; l < Line - 1; ++l) {
            const long start = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(l));
            const long end = SendScintilla(SCI_GETLINEENDPOSITION, static_cast<unsigned long>(l));
            before += SendScintilla(SCI_COUNTCODEUNITS, static_cast<unsigned long>(start), end) + 2;
        }
    }
    return int(before) + Column;
}

void TMySQLMemo::LineColumnOfCharOffset(int Offset, int &Line, int &Column) const
{
    const int lines = LineCount();
    const auto lineLength = [this](int l) {
        const long start = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(l));
        const long end = SendScintilla(SCI_GETLINEENDPOSITION, static_cast<unsigned long>(l));
        return SendScintilla(SCI_COUNTCODEUNITS, static_cast<unsigned long>(start), end);
    };
    // Walk on while the line and its break lie wholly before Offset.
    long total = 0;
    int line = 0;
    if (!m_hasCR) {
        // The offset before line l is its UTF-16 index plus one per break: bisect for the last
        // line whose start lies before Offset.
        int low = 0, high = lines - 1;
        while (low < high) {
            // Rounding up matters: with low 0 and high 1, rounding down would give 0 again and low
            // = mid would loop forever.
            const int mid = (low + high + 1) / 2;
            const long before = SendScintilla(SCI_INDEXPOSITIONFROMLINE, static_cast<unsigned long>(mid),
                                              long(SC_LINECHARACTERINDEX_UTF16))
                                + mid;
            if (before < Offset)
                low = mid;
            else
                high = mid - 1;
        }
        line = low;
        total = SendScintilla(SCI_INDEXPOSITIONFROMLINE, static_cast<unsigned long>(line),
                              long(SC_LINECHARACTERINDEX_UTF16))
                + line;
    } else {
        while (line < lines - 1 && total + lineLength(line) + 2 < Offset) {
            total += lineLength(line) + 2;
            ++line;
        }
    }
    Line = line + 1;
    Column = int(Offset - total);
}

int TMySQLMemo::GetSelStart() const
{
    int line = 0, column = 0;
    LineColumnOf(this, SendScintilla(SCI_GETSELECTIONSTART), line, column);
    return CharOffsetOf(line, column);
}

int TMySQLMemo::GetSelEnd() const
{
    int line = 0, column = 0;
    LineColumnOf(this, SendScintilla(SCI_GETSELECTIONEND), line, column);
    return CharOffsetOf(line, column);
}

int TMySQLMemo::GetSelLength() const
{
    // A selected line break counts as two here: from the end of "ab" to the start of the next line
    // is 5 - 3 = 2.
    return GetSelEnd() - GetSelStart();
}

void TMySQLMemo::SetSelLength(int Length)
{
    SelectCharRange(GetSelStart(), Length);
}

void TMySQLMemo::SelectCharRange(int StartOffset, int Length)
{
    int line = 0, column = 0;
    LineColumnOfCharOffset(StartOffset, line, column);
    // Start and end are converted separately, since a length in offsets is not a length in bytes.
    // The caret goes to the second end, so a negative Length puts it before the anchor.
    const long anchor = PositionOf(this, line, column);
    LineColumnOfCharOffset(StartOffset + Length, line, column);
    const long caret = PositionOf(this, line, column);
    SendScintilla(SCI_SETSEL, static_cast<unsigned long>(anchor), caret);
}

int TMySQLMemo::TopLine() const
{
    return int(SendScintilla(SCI_GETFIRSTVISIBLELINE)) + 1;
}

void TMySQLMemo::SetTopLine(int Line)
{
    SendScintilla(SCI_SETFIRSTVISIBLELINE, static_cast<unsigned long>(qMax(0, Line - 1)));
}

void TMySQLMemo::GetCaretPixelPos(int &X, int &Y) const
{
    const long pos = SendScintilla(SCI_GETCURRENTPOS);
    X = int(SendScintilla(SCI_POINTXFROMPOSITION, 0ul, pos));
    Y = int(SendScintilla(SCI_POINTYFROMPOSITION, 0ul, pos));
}

void TMySQLMemo::MouseToRowColumn(int X, int Y, int &Column, int &Line) const
{
    // At least 1, as the height is used as a divisor on the next line.
    const int height = qMax(1, int(SendScintilla(SCI_TEXTHEIGHT, 0ul)));
    const long visible = SendScintilla(SCI_GETFIRSTVISIBLELINE) + qMax(0, Y) / height;
    Line = int(SendScintilla(SCI_DOCLINEFROMVISIBLE, static_cast<unsigned long>(visible))) + 1;
    if (visible >= SendScintilla(SCI_GETLINECOUNT)) {
        // Below the text: a line past the last, the column by the character width.
        Line = LineCount() + 1 + int(visible - SendScintilla(SCI_GETLINECOUNT));
        // Line is now greater than LineCount, so GetTokenAt finds no token there. The column can
        // only be estimated, from the width of a W in the default style and the horizontal scroll
        // offset.
        const int width = qMax(1, int(SendScintilla(SCI_TEXTWIDTH, static_cast<unsigned long>(STYLE_DEFAULT), "W")));
        const int margin = int(SendScintilla(SCI_GETMARGINWIDTHN, 0ul));
        Column = qRound(double(X + int(SendScintilla(SCI_GETXOFFSET)) - margin) / width) + 1;
        return;
    }
    // The nearest character boundary on that line, as the editor places a click.
    const long lineY = SendScintilla(SCI_POINTYFROMPOSITION, 0ul,
                                     SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(Line - 1)));
    // The point is taken halfway down the row, so that rounding cannot land on a neighbouring
    // line.
    const long pos = SendScintilla(SCI_POSITIONFROMPOINT, static_cast<unsigned long>(qMax(0, X)), lineY + height / 2);
    int line = 0;
    LineColumnOf(this, pos, line, Column);
}

// ---- tokens -----------------------------------------------------------------------------------

QString TMySQLMemo::GetTokenAt(int Column, int Line) const
{
    if (Line < 1 || Line > LineCount())
        return QString();
    const QString text = LineText(Line);
    if (text.isEmpty())
        return QString();
    return SQLTokenAt(text, Column);
}

QString TMySQLMemo::GetWordAtCaret() const
{
    return GetTokenAt(GetCaretColumn(), GetCaretLine());
}

// ---- editing and searching --------------------------------------------------------------------

void TMySQLMemo::ReplaceSelection(const QString &Text)
{
    replaceSelectedText(Text);
}

bool TMySQLMemo::SearchText(const QString &Text, bool Forward, bool CaseSensitive, bool WholeWord)
{
    // An empty text would match at the same place again and again, and the loops below would not
    // end.
    if (Text.isEmpty())
        return false;
    const Qt::CaseSensitivity cs = CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    static const QString delimiters = QStringLiteral("()[]+-*=,.:;|{} \"'");
    const auto isDelimiter = [](QChar c) { return c.isSpace() || delimiters.contains(c); };
    const auto counts = [&](const QString &line, int at) {
        if (!WholeWord)
            return true;
        const int after = at + int(Text.size());
        // Both ends must touch a delimiter or the line's edge. The underscore is not a delimiter,
        // so "id" is not a whole word in "user_id".
        return (at == 0 || isDelimiter(line.at(at - 1))) && (after >= line.size() || isDelimiter(line.at(after)));
    };
    const int caretLine = GetCaretLine();
    const int caretColumn = GetCaretColumn();
    const int lines = LineCount();
    if (caretLine > lines)
        return false;
    if (Forward) {
        // Lines are searched one at a time, so a text containing a line break is not found.
        for (int line = caretLine; line <= lines; ++line) {
            const QString text = LineText(line);
            for (int at = int(text.indexOf(Text, 0, cs)); at >= 0; at = int(text.indexOf(Text, at + Text.size(), cs))) {
                // On the caret's line a match has to start past the caret: with the caret in
                // column 5, index 4 is passed over and index 5 accepted.
                if ((line == caretLine && at + 1 <= caretColumn) || !counts(text, at))
                    continue;
                const long start = PositionOf(this, line, at + 1);
                const long end = PositionOf(this, line, at + 1 + int(Text.size()));
                SendScintilla(SCI_SETSEL, static_cast<unsigned long>(start), end);
                return true;
            }
        }
        return false;
    }
    for (int line = caretLine; line >= 1; --line) {
        QString text = LineText(line);
        // Cutting the line at the caret leaves only matches that end at or before it.
        if (line == caretLine)
            text.truncate(qMax(0, caretColumn - 1));
        // Matches are taken from left to right and the last one that counts is kept, which is the
        // nearest to the caret going back.
        int last = -1;
        for (int at = int(text.indexOf(Text, 0, cs)); at >= 0; at = int(text.indexOf(Text, at + Text.size(), cs)))
            if (counts(text, at))
                last = at;
        if (last >= 0) {
            const long start = PositionOf(this, line, last + 1);
            const long end = PositionOf(this, line, last + 1 + int(Text.size()));
            // The caret goes to the start of the match, so the next backward search goes on before
            // it.
            SendScintilla(SCI_SETSEL, static_cast<unsigned long>(end), start);
            return true;
        }
    }
    return false;
}

bool TMySQLMemo::FindText(const TSearchInfo &Info, bool Again)
{
    MemoTarget target(this);
    return FindInTarget(target, TSearchFrame::Editor, Info, Again);
}

void TMySQLMemo::ReplaceText(TSearchInfo &Info)
{
    MemoTarget target(this);
    ReplaceInTarget(target, TSearchFrame::Editor, Info);
}

QString TMySQLMemo::FindInitialText() const
{
    return hasSelectedText() ? selectedText() : GetWordAtCaret();
}

// ---- options ----------------------------------------------------------------------------------

void TMySQLMemo::SetExclude(const QStringList &Value)
{
    m_exclude = Value;
    viewport()->update();
}

void TMySQLMemo::SetRightEdge(int Column)
{
    m_rightEdge = qMax(0, Column);
    if (m_rightEdge > 0) {
        setEdgeMode(EdgeLine);
        setEdgeColumn(m_rightEdge);
    } else {
        setEdgeMode(EdgeNone);
    }
}

void TMySQLMemo::SetGutterWidth(int Width)
{
    m_gutterWidth = qMax(0, Width);
    setMarginWidth(0, m_gutterWidth);
}

void TMySQLMemo::SetGutterShowsLineNumbers(bool Value)
{
    m_gutterNumbers = Value;
    setMarginType(0, Value ? NumberMargin : SymbolMargin);
    setMarginWidth(0, m_gutterWidth);
}

void TMySQLMemo::ApplyEditorSettings(const TAppSettings &Settings)
{
    // Held during the whole method, so that HandleTextChanged does not report anything set here as
    // an edit.
    m_applyingOptions = true;
    SetSmartTabs(Settings.GetSmartTabs());
    // A value of zero or less leaves the current tab width alone.
    if (Settings.GetTabStops() > 0)
        setTabWidth(Settings.GetTabStops());
    SetUndoLimit(Settings.GetUndoLimit());
    const TEditorOptions options = Settings.GetEditorOptions();
    setAutoIndent(options.contains(myeoAutoIndent));
    setOverwriteMode(!options.contains(myeoInsertMode));
    SetRightEdge(Settings.GetVisibleRightMargin() ? Settings.GetRightMargin() : 0);
    SetGutterWidth(Settings.GetVisibleGutter() ? Settings.GetGutterWidth() : 0);

    const TEditorColors &colors = Settings.Preferences.Editor.Colors;
    const QColor paper = ColorToQColor(colors.DefaultAttri.Background, palette());
    const QColor text = ColorToQColor(colors.DefaultAttri.Foreground, palette());
    const QFont font = EditorFont(Settings);
    // While a lexer is set QScintilla takes the text font and colours from it, so they have to go
    // there; the editor's own setters work only without one.
    if (m_highlighter) {
        m_highlighter->SetBaseLook(font, text, paper);
    } else {
        setFont(font);
        setPaper(paper);
        setColor(text);
    }
    setMarginsFont(font);
    // The caret takes the text colour so that it stands out from the background as the text does.
    setCaretForegroundColor(text);
    setSelectionForegroundColor(ColorToQColor(colors.SelectedAttri.Foreground, palette()));
    setSelectionBackgroundColor(ColorToQColor(colors.SelectedAttri.Background, palette()));
    m_applyingOptions = false;
}

// ---- drags ------------------------------------------------------------------------------------

namespace {

// Selected text dragged out of an editor control, naming the control.
class EditorDragData : public QMimeData
{
public:
    // Becomes null when the editor is destroyed, so a drag that outlives its source does not leave
    // a dangling pointer.
    QPointer<TMySQLMemo> Source;
};

} // namespace

QMimeData *TMySQLMemo::toMimeData(const QByteArray &Text, bool Rectangular) const
{
    // The base class makes the usual data, whose formats are copied into an object that also names
    // the source. The original is deleted on return, and the caller owns the copy.
    std::unique_ptr<QMimeData> plain(QsciScintilla::toMimeData(Text, Rectangular));
    auto *data = new EditorDragData;
    data->Source = const_cast<TMySQLMemo *>(this);
    for (const QString &format : plain->formats())
        data->setData(format, plain->data(format));
    return data;
}

QMimeData *TMySQLMemo::SelectionMimeData() const
{
    return toMimeData(selectedText().toUtf8(), false);
}

TMySQLMemo *DragSourceEditor(const QMimeData *Data)
{
    // EditorDragData has no meta-object of its own, hence dynamic_cast. The answer is null for
    // null data, for drags from elsewhere, and when the source editor is gone.
    const auto *data = dynamic_cast<const EditorDragData *>(Data);
    return data ? data->Source.data() : nullptr;
}
