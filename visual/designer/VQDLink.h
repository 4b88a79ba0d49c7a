#pragma once

// The picture of one foreign key on the designer's diagram: an orthogonal polyline from the box of
// the table that owns the key (FromTable) to the box of the referenced table (ToTable), with a key
// symbol at FromTable's end. The link picks the sides of both boxes it attaches to, spreads its
// ends among the other links on those sides, lays out its bends, and lets the user drag a segment.

#include "platform/classes/Graphics.h"
#include "visual/designer/VQDObjects.h"

#include <QList>
#include <QPoint>
#include <QRegion>

class TvQDDiagramReader;
class TvQDDiagramWriter;
class TvQDTable;

class TvQDLink : public TvQDFloatObject
{
public:
    // Sets the name, chooses the sides and builds the route. The work area then gives the link its
    // colour with SetColor.
    TvQDLink(TvQDWorkArea *WorkArea, const QString &Name, TvQDTable *FromTable, TvQDTable *ToTable,
             const QString &KeyFields, const QString &RefFields, bool ReadOnly);
    ~TvQDLink() override;
    TvQDLink *AsLink() override { return this; }

    // Null once the box has been freed.
    TvQDTable *FromTable = nullptr;
    TvQDTable *ToTable = nullptr;
    // Sides where the polyline touches the boxes (1 left, 2 top, 3 right, 4 bottom).
    quint8 FromSide = 0;
    quint8 ToSide = 0;
    // Sides of the last ChooseSides; BuildRoute copies them into FromSide and ToSide.
    quint8 FromSideChosen = 0;
    quint8 ToSideChosen = 0;
    // A link from a box to itself is a loop that leaves the box by this much; the diagram keeps
    // as much room again beyond it.
    static constexpr int SelfLinkReach = 20;

    // A segment drag has started.
    bool Dragging = false;
    // The polyline in diagram units, first point at FromTable.
    QList<QPoint> Points;
    // The segment found by the last HitTest (segment i joins points i and i + 1), -1 none.
    int DragSegment = -1;
    // A segment drag is on: each move repaints the link's old and new area.
    bool DragDC = false;
    // The key's own and the referenced columns, quoted and joined with ", ".
    QString KeyFields;
    QString RefFields;
    // The server cannot drop foreign keys: the menu offers no "Drop link".
    bool ReadOnly = false;

    TColor Color() const { return m_color; }
    // Stores a different colour and repaints the link.
    void SetColor(TColor Value);
    // Lets the designer pick the colour (OnGetLinkColor), then SetColor with its answer.
    void ChooseColor();
    // The area the link covers, in window pixels; empty for fewer than two points.
    QRegion GetRegion() const;

    // Picks the sides of both boxes and registers the ends with their order keys.
    void ChooseSides();
    // Lays out the points from the chosen sides and the ends' offsets.
    void BuildRoute();
    // Moves segment Index to Pos (a y for a horizontal segment, an x for a vertical one), adding a
    // bend where the segment leaves a box's span and removing one where it comes back into it;
    // Index follows the segment.
    void MoveSegment(int &Index, int Pos);

    // The link's record of a diagram file: both table names, the sides, the route, the colour.
    void SaveToStream(TvQDDiagramWriter &Stream) const;
    // The record's rest after the two names: the stored sides, route and colour replace the
    // link's own. Nothing changes when the record is damaged (EDiagramFileError).
    void LoadFromStream(TvQDDiagramReader &Stream);

    // "first (key columns) -> second (referenced columns)", after "name - " when named.
    QString GetHint() const override;
    void Paint(QPainter &DC) override;
    // Asks the designer to drop the foreign key; the link stays until the box's links are rebuilt.
    void DropObject() override;
    // 25 over a vertical segment, 26 over any other, 0 elsewhere.
    int HitTest(const QPoint &P) override;
    void KeyDown(int &Key, Qt::KeyboardModifiers Shift) override;
    void MouseLeave(TvQDMouseMsg &Msg, int Hit) override;
    void MouseDown(TvQDMouseMsg &Msg, int Hit) override;
    void MouseMove(TvQDMouseMsg &Msg, int Hit) override;
    void MouseUp(TvQDMouseMsg &Msg, int Hit) override;
    void FillMenu(QMenu *Menu, int X, int Y, int Hit) override;

    // The key symbol's outline in its own frame (x pointing away from the box).
    static const QPoint KeySymbol[16];
    // The key symbol turned to Side and placed at Origin.
    static QList<QPoint> KeySymbolAt(const QPoint &Origin, quint8 Side);
    // The symbol's background rectangle (its frame's (0,-5)-(16,5)) turned likewise, in diagram units.
    static QRect KeySymbolRect(const QPoint &Origin, quint8 Side);

private:
    friend class TvQDTable;
    void TableGone(const TvQDTable *Table);
    void InvalidateRegion() const;

    TColor m_color = 0;
};

namespace vqd {
inline constexpr int htVertSegment = 25;
inline constexpr int htHorzSegment = 26;
} // namespace vqd
