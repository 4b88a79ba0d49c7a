#pragma once

#include <QFrame>
#include <QWidget>

class QTextEdit;
class TStatusBar;

// The indent ruler over a rich-text editor: three markers for the paragraph's first-line, left
// and right indents, which the user drags.
class TIndentRuler : public QWidget
{
    Q_OBJECT
public:
    explicit TIndentRuler(QTextEdit *Editor, QWidget *Parent = nullptr);
    enum Marker { FirstInd, LeftInd, RightInd, None };
    // The markers' left edges for the current paragraph.
    int MarkerLeft(Marker Which) const;
    // Places the markers from the paragraph at the cursor.
    void UpdateMarkers();
    // A marker released at X sets the paragraph's indent.
    void DropMarker(Marker Which, int X);

protected:
    void paintEvent(QPaintEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    QSize sizeHint() const override { return {400, 22}; }

private:
    QTextEdit *m_editor;
    int m_first = 2, m_left = 2, m_right = 0;
    Marker m_dragging = None;
    int m_dragX = 0;
};

// The rich-text page: the editor under its indent ruler and a status bar of the caret's line
// and column and the modified mark.
class TRichEditorFm : public QFrame
{
    Q_OBJECT
public:
    explicit TRichEditorFm(QWidget *Parent = nullptr);

    TIndentRuler *Ruler = nullptr;
    QTextEdit *Editor = nullptr;
    TStatusBar *StatusBar = nullptr;

    bool Modified() const;
    void SetModified(bool Value);
    void UpdateStatus();
    // The content as RTF, and replaced by RTF (plain text when it is none); not modified after.
    QByteArray RichText() const;
    void SetRichText(const QByteArray &Data);
};
