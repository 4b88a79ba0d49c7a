#pragma once

#include <QRect>
#include <QSize>

class QAbstractItemView;
class QHeaderView;
class QWidget;

// Windows built with designed pixel positions (the class library's way) were drawn for one small
// font. FitToFont lets such a window grow to its fonts: every caption (label, button, check box,
// radio button, group box title, tab row, a kit control's caption) gets the room its text takes in
// the control's own font, and whatever stands right of or below it moves on by as much, so that
// the design keeps its order, columns and gaps; containers and the window grow with their
// contents. Parts managed by Qt layouts keep their layouts; there the captions' fixed or maximum
// sizes are raised to what their texts need, and hand-placed panels in them get their grown size
// as minimum. Nothing ever shrinks, so running it again (another language, a larger font) is safe.
// Answers the size Window needs; a top-level window is resized to it, a form in a child window's
// frame (QMdiSubWindow) grows its frame.
QSize FitToFont(QWidget *Window);

// A list's column captions given the room they take in the header's font: a column narrower
// than its caption is widened (columns that stretch or size to their contents are left alone).
// The fit does it for the lists of a window; a list that makes its columns later calls it then.
void FitColumnCaptions(QAbstractItemView *View);
// The width a column's caption takes in its header: the text in the header's font, the margins
// and the sort mark; 0 without a caption.
int ColumnCaptionWidth(const QHeaderView *Header, int Logical);

// A control that draws its own caption tells the fit (and anyone checking it) where: the size its
// text takes in its font, and the rectangle of the control that the text is drawn into.
class IFontFitCaption
{
public:
    virtual ~IFontFitCaption() = default;
    virtual QSize CaptionTextSize() const = 0;
    virtual QRect CaptionRect() const = 0;
};

// A control's caption against its room: the size its text takes in the control's font (a tab
// row: all its tabs whole), and the rectangle of the control that the text is drawn into (its
// contents rectangle). An empty Text for a control without a caption; a height of 0 where only
// the width is the control's to give (a tab row, a group box title).
struct TCaptionRoom {
    QSize Text;
    QRect Room;
    bool HasText() const { return Text.width() > 0; }
    bool Fits() const { return Text.width() <= Room.width() && Text.height() <= Room.height(); }
};
TCaptionRoom CaptionRoom(const QWidget *Control);

// The size a text control needs for its caption at its font (its size less the room it gives the
// text, plus the text's size; a height of 0 where only the width is the caption's); an invalid
// size for a control without a caption.
QSize CaptionNeed(const QWidget *Control);

// A composite control that arranges its own parts from its size (in its resize event) carries
// this property set to true: the fit treats it as one control, leaves its inside alone and only
// hands it a resize event to arrange its parts again for their fonts.
inline constexpr char FONT_FIT_KEEP[] = "FontFitKeep";
