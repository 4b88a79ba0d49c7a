#pragma once

#include <QAbstractScrollArea>
#include <QFont>
#include <QRect>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

// The fixed-width text preview of the import wizard: the first lines of a file in a fixed-pitch
// font, one character per cell, between two rulers, with vertical column separators that the user
// places, drags and removes with the mouse. The characters between two neighbouring separators
// form a column; clicking between them selects it.
//
// Coordinates are pixels of the viewport. A separator at x stands at column
// (x - XOffset) / CharWidth - 1, the boundary in front of character c (0 based): the text starts
// one character width right of XOffset.

// The size of the column after the last separator, which runs to the end of each line: as many
// characters as the longest line the text reader takes has bytes.
inline constexpr int TXTColumnToLineEnd = int(qint64(64) << 20);

// "Courier New" at Points, or the nearest fixed-pitch face where it is not installed, so that
// columns of characters line up.
QFont FixedPitchFont(int Points);

class TViewArrows;
class TZorbin2TXTViewer;

// One separator.
class TViewArrow
{
public:
    explicit TViewArrow(TViewArrows *Collection) : m_collection(Collection) {}
    // The separator's x in the viewer's client area; -1 when created.
    int Position = -1;
    void Assign(const TViewArrow &Source) { Position = Source.Position; }
    TViewArrows *Collection() const { return m_collection; }

private:
    TViewArrows *m_collection;
};

// The separators, in the order they were added.
class TViewArrows
{
public:
    explicit TViewArrows(TZorbin2TXTViewer *Viewer) : m_viewer(Viewer) {}
    TZorbin2TXTViewer *Viewer() const { return m_viewer; }

    TViewArrow *Add();
    int Count() const { return int(m_items.size()); }
    TViewArrow *Items(int Index) const { return m_items.at(size_t(Index)).get(); }
    int IndexOf(const TViewArrow *Arrow) const;
    void Delete(int Index);
    void Clear() { m_items.clear(); }

    // The first separator other than the one at index Except (-1: none) whose position lies in
    // Low..High.
    bool FindInRange(int Low, int High, int &Index, int Except = -1) const;
    // The separators with the greatest position below X and the smallest above it; true only
    // when both exist (never with fewer than two separators).
    bool FindNeighbours(int X, int &Left, int &Right) const;
    // Some separator stands exactly at X.
    bool Exists(int X) const;

private:
    TZorbin2TXTViewer *m_viewer;
    std::vector<std::unique_ptr<TViewArrow>> m_items;
};

// The selected column: the two separators bounding it and the highlighted rectangle. A column
// with a left separator only is the text after the last separator, to the end of the line.
class TViewSelection
{
public:
    explicit TViewSelection(TZorbin2TXTViewer *Viewer) : m_viewer(Viewer) {}

    TZorbin2TXTViewer *Viewer() const { return m_viewer; }
    // The rectangle the highlight covers (empty when none is shown).
    QRect Rect() const { return m_rect; }
    TViewArrow *LeftArrow() const { return m_left; }
    // nullptr for the column to the end of the line.
    TViewArrow *RightArrow() const { return m_right; }
    bool Shown() const { return m_shown; }
    bool IsValid() const { return m_left != nullptr; }

    // Selects the column between the two separators (Right nullptr: from Left to the end of the
    // line; both nullptr: none); nothing when the pair is the current one.
    void SetArrows(TViewArrow *Left, TViewArrow *Right);
    void Clear() { SetArrows(nullptr, nullptr); }
    // The highlight follows its separators (after a drag or a scroll).
    void Update();

    std::function<void(TViewSelection *Sender)> OnChange;

private:
    QRect ComputeRect() const;

    TZorbin2TXTViewer *m_viewer;
    QRect m_rect;
    TViewArrow *m_left = nullptr;
    TViewArrow *m_right = nullptr;
    bool m_shown = false;
};

// The scale above (Orientation 0) or below (1) the text: a tick per character, long ones every
// five characters.
class TViewRuler : public QWidget
{
    Q_OBJECT
public:
    TViewRuler(QWidget *Parent, int Orientation);

    int Orientation() const { return m_orientation; }
    int Phase() const { return m_phase; }
    void SetPhase(int Value);
    int CharWidth() const { return m_charWidth; }
    void SetCharWidth(int Value);
    QColor Color() const { return m_color; }
    void SetColor(const QColor &Value);

    // Whether tick I is drawn long.
    bool LongTick(int I) const;

protected:
    void paintEvent(QPaintEvent *Event) override;

private:
    int m_orientation;
    int m_phase = 0;
    int m_charWidth = 10;
    QColor m_color;
};

class TZorbin2TXTViewer : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit TZorbin2TXTViewer(QWidget *Owner = nullptr);
    ~TZorbin2TXTViewer() override;

    // 0 none, 1 horizontal, 2 vertical, 3 both.
    int ScrollBars() const { return m_scrollBars; }
    void SetScrollBars(int Value);

    // The size of "A" in the viewer's font; 0 until first computed. Setting them (a test, or a
    // caller with a font of its own) also gives the rulers the width.
    int CharWidth() const { return m_charWidth; }
    int CharHeight() const { return m_charHeight; }
    void SetCharMetrics(int Width, int Height);
    int TextHeight() const { return m_textHeight; }
    int TextWidth() const { return m_textWidth; }
    int XOffset() const { return m_xOffset; }
    int YOffset() const { return m_yOffset; }

    TViewRuler *TopRuler() const { return m_topRuler; }
    TViewRuler *BottomRuler() const { return m_bottomRuler; }
    const QStringList &Lines() const { return m_lines; }
    // Most lines to load; 0 or less loads all (within the preview's byte limit).
    int MaxLines() const { return m_maxLines; }
    void SetMaxLines(int Value) { m_maxLines = Value; }
    // The length of the longest loaded line without its trailing blanks.
    int MaxLineLength() const { return m_maxLineLength; }
    TViewArrows &Arrows() { return m_arrows; }
    TViewSelection &Selection() { return m_selection; }
    TViewArrow *DraggedArrow() const { return m_dragged; }

    // Loads the file's first lines (MaxLines, at most 4 MB of it; a longer line is cut).
    // Exception "File name is not specified" or "File %1 does not exist"; the lines stay then.
    // The separators stay.
    void LoadFromFile(const QString &FileName);
    // The character set the file is read in (a name of ZorbinTextEncodings; "UTF-8" at first).
    void SetEncoding(const QString &Value) { m_encoding = Value; }
    // The selected column: position and size in characters (TXTColumnToLineEnd for the column
    // after the last separator); -1 and -1 without a selection.
    void GetSelection(int &Position, int &Size) const;
    // Selects the column from Position of Size characters when separators stand at both ends (at
    // its start only, with no separator after it, for a Size of TXTColumnToLineEnd); otherwise
    // nothing is selected.
    void SetSelection(int Position, int Size);
    // Adds a separator at Column unless one stands there.
    void AddArrowAt(int Column);

    // Column arithmetic of the current offset.
    int ColumnOf(int X) const;
    int XOfColumn(int Column) const;
    // The nearest multiple of CharWidth (half a character rounds down); 0 when X < 1 or no
    // width is known.
    int Snap(int X) const;
    // The first separator within 3 pixels of X, or -1.
    int ArrowNear(int X) const;

    std::function<void(QObject *Sender)> OnSelectionChange;
    std::function<void(QObject *Sender, int Column)> OnDeleteArrow;
    std::function<void(QObject *Sender, int OldColumn, int NewColumn)> OnMoveArrow;
    std::function<void(QObject *Sender, int Column)> OnArrowOverlap;

protected:
    void paintEvent(QPaintEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    void mouseDoubleClickEvent(QMouseEvent *Event) override;
    void scrollContentsBy(int Dx, int Dy) override;
    void changeEvent(QEvent *Event) override;

private:
    friend class TViewSelection;
    void ComputeCharMetrics();
    void UpdateScrollRanges();
    void PlaceRulers();
    void DrawLine(QPainter &Painter, const QString &Line, int Y, int Left, int Right) const;

    int m_scrollBars = 0;
    int m_charWidth = 0;
    int m_charHeight = 0;
    // The metrics were set by SetCharMetrics, not measured on the font.
    bool m_metricsSet = false;
    int m_textHeight = 0;
    int m_xOffset = 0;
    int m_yOffset = 0;
    int m_textWidth = 0;
    TViewRuler *m_topRuler = nullptr;
    TViewRuler *m_bottomRuler = nullptr;
    QStringList m_lines;
    QString m_encoding = QStringLiteral("UTF-8");
    int m_maxLines = 20;
    int m_maxLineLength = 0;
    TViewArrows m_arrows;
    TViewArrow *m_dragged = nullptr;
    TViewSelection m_selection;
    // Scroll positions as last applied, so that a scroll moves by whole columns and lines.
    int m_hPos = 0;
    int m_vPos = 0;
};
