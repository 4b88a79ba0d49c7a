/*
 * A rich-text page: a QTextEdit between an indent ruler and a status bar. Both follow the caret
 * through the editor's cursorPositionChanged signal, the ruler by turning the block format at the
 * cursor into marker positions. A drag moves a marker on the ruler alone; releasing the mouse
 * writes the indent into the paragraph and reads the markers back from it. Loading new text blocks
 * the editor's signals, so it refreshes the ruler and the status by hand.
 */
#include "sql/RichEditorFm.h"

#include "platform/classes/StatusBar.h"
#include "platform/richtext/RichText.h"
#include "shell/LocalizedMessage.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {
// Pixels per point at 96 dots per inch, 96 / 72: 30 points are 40 pixels.
constexpr double kScale = 4.0 / 3.0;
}

TIndentRuler::TIndentRuler(QTextEdit *Editor, QWidget *Parent) : QWidget(Parent), m_editor(Editor)
{
    setObjectName(QStringLiteral("Ruler"));
    setFixedHeight(22);
    connect(Editor, &QTextEdit::cursorPositionChanged, this, [this] { UpdateMarkers(); });
}

int TIndentRuler::MarkerLeft(Marker Which) const
{
    return Which == FirstInd ? m_first : Which == LeftInd ? m_left : m_right;
}

void TIndentRuler::UpdateMarkers()
{
    // Indents are kept in points; the ruler shows them in pixels.
    const QTextBlockFormat f = m_editor->textCursor().blockFormat();
    const double first = f.textIndent() / kScale, left = f.leftMargin() / kScale, right = f.rightMargin() / kScale;
    m_first = int(first * kScale) + 2;
    // The left marker stands at the sum of margin and first-line indent: a margin of 40 and an
    // indent of 20 pixels put it at 62, and the first-line marker at 22.
    m_left = int((left + first) * kScale) + 2;
    // Without a right margin the marker's left edge is 14 pixels from the right end: 6, and 6
    // points that make 8.
    m_right = width() - 6 - int((right + 6) * kScale);
    update();
}

// X is the marker's left edge. Indents are cut to whole points: a first-line drop at 47 gives
// int(41 / kScale) = 30 points, stored as 40 pixels. With a selection, the format goes to the
// paragraphs it covers.
void TIndentRuler::DropMarker(Marker Which, int X)
{
    QTextCursor c = m_editor->textCursor();
    QTextBlockFormat f = c.blockFormat();
    const double first = f.textIndent() / kScale;
    if (Which == FirstInd) {
        f.setTextIndent(int((X - 6) / kScale) * kScale);
    } else if (Which == LeftInd) {
        // The marker shows margin plus first-line indent, so the indent is taken off again; a
        // negative rest becomes 0.
        f.setLeftMargin(std::max(0.0, (int((X - 6) / kScale) - first) * kScale));
    } else if (Which == RightInd) {
        f.setRightMargin(std::max(0.0, (int((width() - X - 2) / kScale) - 12) * kScale));
    }
    c.setBlockFormat(f);
    m_editor->setTextCursor(c);
    // A new format need not move the cursor, so the signal can't be relied on here.
    UpdateMarkers();
}

void TIndentRuler::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    p.setPen(palette().mid().color());
    const int tab = fontMetrics().horizontalAdvance(QLatin1Char('0')) * 8;
    // The step is at least 8 pixels, so a font that reports no width can't stall the loop.
    for (int x = 6; x < width(); x += std::max(8, tab))
        p.drawLine(x, height() / 2, x, height() - 4);
    p.setPen(palette().text().color());
    p.setBrush(palette().button());
    auto marker = [&p, this](int x, bool top) {
        QPolygon poly;
        if (top)
            poly << QPoint(x, 1) << QPoint(x + 8, 1) << QPoint(x + 4, 7);
        else
            poly << QPoint(x + 4, height() - 9) << QPoint(x + 8, height() - 3) << QPoint(x, height() - 3);
        p.drawPolygon(poly);
    };
    marker(m_first, true);
    marker(m_left, false);
    marker(m_right, false);
}

void TIndentRuler::mousePressEvent(QMouseEvent *Event)
{
    const int x = int(Event->position().x());
    const bool top = Event->position().y() < height() / 2;
    m_dragging = None;
    // The marker's tip is 4 pixels right of its stored edge, and 5 pixels to either side count as
    // a hit. Where the left and right markers overlap, the left one is taken.
    if (top && std::abs(x - (m_first + 4)) <= 5)
        m_dragging = FirstInd;
    else if (!top && std::abs(x - (m_left + 4)) <= 5)
        m_dragging = LeftInd;
    else if (!top && std::abs(x - (m_right + 4)) <= 5)
        m_dragging = RightInd;
    m_dragX = x;
}

void TIndentRuler::mouseMoveEvent(QMouseEvent *Event)
{
    if (m_dragging == None)
        return;
    const int x = int(Event->position().x()) - 4;
    (m_dragging == FirstInd ? m_first : m_dragging == LeftInd ? m_left : m_right) = x;
    update();
}

void TIndentRuler::mouseReleaseEvent(QMouseEvent *Event)
{
    if (m_dragging == None)
        return;
    const Marker which = std::exchange(m_dragging, None);
    DropMarker(which, int(Event->position().x()) - 4);
}

TRichEditorFm::TRichEditorFm(QWidget *Parent) : QFrame(Parent)
{
    setObjectName(QStringLiteral("RichEditorFm"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Editor = new QTextEdit(this);
    Editor->setObjectName(QStringLiteral("RichEdit"));
    Editor->setAcceptRichText(true);
    Editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Editor->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The text keeps 6 pixels from both edges.
    Editor->document()->setDocumentMargin(6);
    // Made after Editor, whose signal the ruler connects to in its constructor.
    Ruler = new TIndentRuler(Editor, this);
    layout->addWidget(Ruler);
    layout->addWidget(Editor, 1);
    StatusBar = new TStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->AddPanel(160);
    StatusBar->AddPanel(100);
    layout->addWidget(StatusBar);
    connect(Editor, &QTextEdit::cursorPositionChanged, this, [this] { UpdateStatus(); });
    connect(Editor->document(), &QTextDocument::modificationChanged, this, [this] { UpdateStatus(); });
    UpdateStatus();
}

bool TRichEditorFm::Modified() const
{
    return Editor->document()->isModified();
}

void TRichEditorFm::SetModified(bool Value)
{
    Editor->document()->setModified(Value);
    UpdateStatus();
}

void TRichEditorFm::UpdateStatus()
{
    const QTextCursor c = Editor->textCursor();
    const QString pattern = GetLocalizedMessage(QStringLiteral("sColRowInfo"), QStringLiteral("Line: %3d   Col: %3d"));
    // Qt counts both from 0. A line here is a paragraph, however many rows it wraps to.
    StatusBar->SetPanelText(0, FormatMessage(pattern, {QString::number(c.blockNumber() + 1), QString::number(c.positionInBlock() + 1)}));
    StatusBar->SetPanelText(1, Modified() ? GetLocalizedMessage(QStringLiteral("sModified"), QStringLiteral("Modified")) : QString());
}

QByteArray TRichEditorFm::RichText() const
{
    return WriteRichText(Editor->document());
}

void TRichEditorFm::SetRichText(const QByteArray &Data)
{
    const QSignalBlocker block(Editor);
    ReadRichText(Data, Editor->document());
    // The caret moves before the refreshes below, which read its position and paragraph.
    Editor->moveCursor(QTextCursor::Start);
    SetModified(false);
    Ruler->UpdateMarkers();
}
