#pragma once

// Automatic arrangement of a diagram. Tables joined by links are gathered into groups; each group
// is laid out on a grid of 300-unit square cells by passes of attraction (linked tables) and
// repulsion (all others), then its empty columns and rows are closed. Tables without links are
// packed in rows and columns with 20-unit gaps. The groups are packed side by side so that the
// covered area stays roughly square.
//
// The engine sees the boxes through IvArrBox and the links as pairs of boxes, so it runs without
// the work area.
//
// A pass computes a force term for every ordered pair of a group's members, and each member's sum
// only decides whether it moves: by comparing with -1, 0 and 1. So the sum is first estimated in
// vector registers, in any order and in single precision, with a bound on its distance from the
// sum as given; when a threshold lies within that bound, again in double precision with a tighter
// one; only when a threshold lies within that too is the sum taken in member order, each term by
// the given expressions (cached per cell offset, on which a term depends). Every move stays as
// given.
// Since a pass depends only on the cells up to a common shift, a layout that comes back to an
// earlier one (shifted or not) repeats from there, and the state after the last pass follows
// without running the rest.

#include <QHash>
#include <QList>
#include <QRect>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

// What the engine reads and moves of a box, in diagram units.
class IvArrBox
{
public:
    virtual ~IvArrBox() = default;
    virtual int Left() const = 0;
    virtual int Top() const = 0;
    virtual int Width() const = 0;
    // The height as the box reports it (the caption's alone when the list is hidden).
    virtual int Height() const = 0;
    virtual void SetLeft(int X) = 0;
    virtual void SetTop(int Y) = 0;
};

struct TvArrLink {
    IvArrBox *First = nullptr;
    IvArrBox *Second = nullptr;
};

class TvArrTables;
class TvArrTable;

// The nodes of a list by cell: square tiles of cells, made as the nodes first reach them, found
// through a directory of tiles that grows to cover them. A pass looks cells up for every move, and
// the tiles keep that to two reads.
class TvArrCellMap
{
public:
    TvArrCellMap() = default;
    TvArrCellMap(const TvArrCellMap &) = delete;
    TvArrCellMap &operator=(const TvArrCellMap &) = delete;

    TvArrTable *Value(int Col, int Row) const
    {
        const qint64 slot = Slot(Col, Row);
        return slot >= 0 && m_tiles[size_t(slot)] ? m_tiles[size_t(slot)][Within(Col, Row)] : nullptr;
    }
    void Insert(int Col, int Row, TvArrTable *Node)
    {
        const qint64 slot = Slot(Col, Row);
        if (slot >= 0 && m_tiles[size_t(slot)])
            m_tiles[size_t(slot)][Within(Col, Row)] = Node;
        else
            InsertMaking(Col, Row, Node);
    }
    void Remove(int Col, int Row)
    {
        const qint64 slot = Slot(Col, Row);
        if (slot >= 0 && m_tiles[size_t(slot)])
            m_tiles[size_t(slot)][Within(Col, Row)] = nullptr;
    }
    void Clear();

private:
    static constexpr int TileBits = 5;
    static constexpr int TileSize = 1 << TileBits;
    // The directory's slot of the tile holding a cell, -1 outside the directory. Tile numbers by
    // arithmetic shift: cells left of or above 0 fall in tiles below 0.
    qint64 Slot(int Col, int Row) const
    {
        const int across = (Col >> TileBits) - m_left;
        const int down = (Row >> TileBits) - m_top;
        if (across < 0 || across >= m_across || down < 0 || down >= m_down)
            return -1;
        return qint64(down) * m_across + across;
    }
    static int Within(int Col, int Row) { return ((Row & (TileSize - 1)) << TileBits) | (Col & (TileSize - 1)); }
    // Insert where the tile is still to be made, and the directory perhaps to grow.
    void InsertMaking(int Col, int Row, TvArrTable *Node);

    // Tiles by tile column and row from (m_left, m_top), m_across a row; nullptr: none made yet.
    std::vector<std::unique_ptr<TvArrTable *[]>> m_tiles;
    int m_left = 0;
    int m_top = 0;
    int m_across = 0;
    int m_down = 0;
};

class TvArrTable
{
public:
    // Collects the box at the other end of each link that has Table at one end, in link order.
    TvArrTable(IvArrBox *Table, const QList<TvArrLink> &Links);

    IvArrBox *Table;
    // The list that currently holds the node.
    TvArrTables *Group = nullptr;
    int Col = 0;
    int Row = 0;
    // The forces of the current pass (an estimate when it was far enough from every threshold).
    double ForceX = 0;
    double ForceY = 0;

    int LinkedCount() const { return int(m_linked.size()); }
    // The node at the other end of the Index-th link, nullptr outside the range.
    TvArrTable *GetLinked(int Index) const;
    bool IsLinkedTo(const TvArrTable *Node) const { return m_linked.contains(Node); }
    // Leaves its list and joins List at the end (unless it is there already).
    void SetGroup(TvArrTables *List);
    // One cell along (Delta = +1 or -1; a longer Delta takes the farthest free cell on the way).
    // Changed becomes true on a move, and also when the cell is taken by a linked node.
    void MoveX(int Delta, bool &Changed);
    void MoveY(int Delta, bool &Changed);

private:
    friend class TvArrTables;
    void Move(int DCol, int DRow, bool &Changed);

    QList<IvArrBox *> m_linkedBoxes;
    QList<TvArrTable *> m_linked;
};

// An ordered list of nodes that owns those still in it.
class TvArrTables
{
public:
    TvArrTables() = default;
    ~TvArrTables();
    TvArrTables(const TvArrTables &) = delete;
    TvArrTables &operator=(const TvArrTables &) = delete;

    int Count() const { return int(m_items.size()); }
    TvArrTable *GetItem(int Index) const;
    // Turns every node's linked boxes into the nodes of this list that hold them.
    void ResolveLinks();

    // The node at a cell, nullptr when the cell is free (kept up to date by the nodes' moves).
    TvArrTable *At(int Col, int Row) const { return m_cells.Value(Col, Row); }
    void PlaceCells();

private:
    friend class TvArrTable;
    void Remove(TvArrTable *Node);
    void Append(TvArrTable *Node);

    QList<TvArrTable *> m_items;
    TvArrCellMap m_cells;
};

// Called between passes; setting Abort stops the arrangement before any box moves.
using TvArrProgressEvent = std::function<void(int Done, int Total, bool &Abort)>;

class TvArrGroup
{
public:
    // Takes the pool's unlinked nodes, or else the connected set of its first node.
    explicit TvArrGroup(TvArrTables &Pool);

    TvArrTables Members;
    // Used cells, inclusive: left and right columns, top and bottom rows.
    int BoundsLeft = 0;
    int BoundsTop = 0;
    int BoundsRight = 0;
    int BoundsBottom = 0;
    bool Isolated = false;
    // The passes the last LayOut ran (repeated states counted as run).
    int Passes = 0;

    static constexpr int CellSize = 300;
    static constexpr double Force = 1000.0;
    static constexpr int MaxPasses = 5001;
    static constexpr int Gap = 20;

    // The cells by relaxation (or the places of the unlinked tables); false when aborted.
    bool LayOut(const TvArrProgressEvent &Progress = {});
    // One pass; whether anything changed.
    bool Relax();
    // Places the members' boxes in rows and columns from (0, 0).
    void PlaceIsolated();

private:
    struct Term {
        double Fx;
        double Fy;
    };
    // The term of a cell offset: found in the table, or else made there first.
    const Term &TermAt(int DX, int DY)
    {
        if (std::abs(DX) <= m_reachX && std::abs(DY) <= m_reachY) {
            const Term &t = m_terms[size_t(DY + m_reachY) * size_t(2 * m_reachX + 1) + size_t(DX + m_reachX)];
            if (!std::isnan(t.Fx))
                return t;
        }
        return MakeTerm(DX, DY);
    }
    const Term &MakeTerm(int DX, int DY);
    void CloseEmptyLines();

    // The members by slot and each one's linked slots, rebuilt when the members change.
    void Prepare();

    // Repulsion terms by cell offset, filled on first use (NaN until then).
    std::vector<Term> m_terms;
    int m_reachX = 0;
    int m_reachY = 0;
    std::vector<TvArrTable *> m_slotNodes;
    std::vector<int> m_linkStart;
    std::vector<int> m_linkSlots;
    std::vector<int> m_cols;
    std::vector<int> m_rows;
    std::vector<double> m_colsD;
    std::vector<double> m_rowsD;
    std::vector<float> m_colsF;
    std::vector<float> m_rowsF;
    std::vector<int> m_linkStamp;
    int m_stamp = 0;
};

class TvQDArrange
{
public:
    // With fewer than two boxes no group is built.
    TvQDArrange(const QList<IvArrBox *> &Tables, const QList<TvArrLink> &Links);
    ~TvQDArrange();

    std::vector<std::unique_ptr<TvArrGroup>> Groups;
    TvArrProgressEvent OnProgress;

    // Lays out every group, then places every box; Result is (0, 0, width, height) of what the
    // layout covers. False, with no box moved and Result untouched, when aborted or without groups.
    bool Execute(QRect &Result);
    // The first half of Execute: the cells of every linked group (Col, Row of its members, its
    // bounds), the unlinked group last; no box moves. False when aborted or without groups.
    bool LayOutGroups();
};
