// Automatic arrangement: grouping, relaxation on the grid, packing, and the work area's command.
#include "visual/designer/VQDArrange.h"

#include "visual/designer/VQDLink.h"
#include "visual/designer/VQDTable.h"
#include "visual/designer/VQDWorkArea.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProgressDialog>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <unordered_map>

// ---- nodes ----

TvArrTable::TvArrTable(IvArrBox *Table, const QList<TvArrLink> &Links) : Table(Table)
{
    for (const TvArrLink &link : Links) {
        if (link.First == Table)
            m_linkedBoxes.append(link.Second);
        else if (link.Second == Table)
            m_linkedBoxes.append(link.First);
    }
}

TvArrTable *TvArrTable::GetLinked(int Index) const
{
    return Index >= 0 && Index < m_linked.size() ? m_linked.at(Index) : nullptr;
}

void TvArrTable::SetGroup(TvArrTables *List)
{
    if (Group == List)
        return;
    if (Group)
        Group->Remove(this);
    Group = List;
    if (List)
        List->Append(this);
}

void TvArrTable::MoveX(int Delta, bool &Changed)
{
    Move(Delta, 0, Changed);
}

void TvArrTable::MoveY(int Delta, bool &Changed)
{
    Move(0, Delta, Changed);
}

void TvArrTable::Move(int DCol, int DRow, bool &Changed)
{
    if (!Group || (DCol == 0 && DRow == 0))
        return;
    // From the full distance down towards this node's own cell.
    const int steps = std::max(std::abs(DCol), std::abs(DRow));
    const int sc = DCol > 0 ? 1 : DCol < 0 ? -1 : 0;
    const int sr = DRow > 0 ? 1 : DRow < 0 ? -1 : 0;
    for (int k = steps; k > 0; --k) {
        const int col = Col + sc * k;
        const int row = Row + sr * k;
        TvArrTable *taken = Group->At(col, row);
        if (!taken) {
            Group->m_cells.Remove(Col, Row);
            Col = col;
            Row = row;
            Group->m_cells.Insert(Col, Row, this);
            Changed = true;
            return;
        }
        // Pushing against a linked neighbour counts as a change, though nothing moves.
        if (IsLinkedTo(taken))
            Changed = true;
    }
}

// ---- cells ----

void TvArrCellMap::InsertMaking(int Col, int Row, TvArrTable *Node)
{
    qint64 slot = Slot(Col, Row);
    if (slot < 0) {
        // The directory grows to take the tile in, with as much room again on the side it grows
        // on, so that a layout drifting one way grows it only now and then.
        const int tileCol = Col >> TileBits;
        const int tileRow = Row >> TileBits;
        int left = m_left, top = m_top, right = m_left + m_across, bottom = m_top + m_down;
        if (m_tiles.empty()) {
            left = tileCol;
            top = tileRow;
            right = tileCol + 1;
            bottom = tileRow + 1;
        }
        if (tileCol < left)
            left = tileCol - (right - tileCol);
        if (tileCol >= right)
            right = tileCol + 1 + (tileCol + 1 - left);
        if (tileRow < top)
            top = tileRow - (bottom - tileRow);
        if (tileRow >= bottom)
            bottom = tileRow + 1 + (tileRow + 1 - top);
        std::vector<std::unique_ptr<TvArrTable *[]>> tiles(size_t(right - left) * size_t(bottom - top));
        for (int down = 0; down < m_down; ++down)
            for (int across = 0; across < m_across; ++across)
                tiles[size_t(down + m_top - top) * size_t(right - left) + size_t(across + m_left - left)] =
                    std::move(m_tiles[size_t(down) * size_t(m_across) + size_t(across)]);
        m_tiles = std::move(tiles);
        m_left = left;
        m_top = top;
        m_across = right - left;
        m_down = bottom - top;
        slot = Slot(Col, Row);
    }
    std::unique_ptr<TvArrTable *[]> &tile = m_tiles[size_t(slot)];
    if (!tile)
        tile = std::make_unique<TvArrTable *[]>(size_t(TileSize * TileSize)); // all nullptr
    tile[Within(Col, Row)] = Node;
}

void TvArrCellMap::Clear()
{
    for (auto &tile : m_tiles)
        if (tile)
            std::fill_n(tile.get(), TileSize * TileSize, nullptr);
}

// ---- node lists ----

TvArrTables::~TvArrTables()
{
    for (TvArrTable *node : std::as_const(m_items)) {
        node->Group = nullptr;
        delete node;
    }
}

TvArrTable *TvArrTables::GetItem(int Index) const
{
    return Index >= 0 && Index < m_items.size() ? m_items.at(Index) : nullptr;
}

void TvArrTables::Remove(TvArrTable *Node)
{
    m_items.removeOne(Node);
    if (m_cells.Value(Node->Col, Node->Row) == Node)
        m_cells.Remove(Node->Col, Node->Row);
}

void TvArrTables::Append(TvArrTable *Node)
{
    if (!m_items.contains(Node))
        m_items.append(Node);
}

void TvArrTables::ResolveLinks()
{
    QHash<IvArrBox *, TvArrTable *> byBox;
    for (TvArrTable *node : std::as_const(m_items))
        byBox.insert(node->Table, node);
    for (TvArrTable *node : std::as_const(m_items)) {
        node->m_linked.clear();
        for (IvArrBox *box : std::as_const(node->m_linkedBoxes))
            if (TvArrTable *other = byBox.value(box, nullptr))
                node->m_linked.append(other);
    }
}

void TvArrTables::PlaceCells()
{
    m_cells.Clear();
    for (TvArrTable *node : std::as_const(m_items))
        m_cells.Insert(node->Col, node->Row, node);
}

// ---- groups ----

TvArrGroup::TvArrGroup(TvArrTables &Pool)
{
    QList<TvArrTable *> lonely;
    for (int i = 0; i < Pool.Count(); ++i)
        if (Pool.GetItem(i)->LinkedCount() == 0)
            lonely.append(Pool.GetItem(i));
    if (!lonely.isEmpty()) {
        Isolated = true;
        for (TvArrTable *node : std::as_const(lonely))
            node->SetGroup(&Members);
        return;
    }
    Isolated = false;
    if (Pool.Count() == 0)
        return;
    Pool.GetItem(0)->SetGroup(&Members);
    // Each pass scans the pool for the nodes linked to the members of its start; members scanned
    // in an earlier pass can add nothing more, so only the newest are scanned again.
    int from = 0;
    for (;;) {
        const int to = Members.Count();
        bool moved = false;
        for (int m = from; m < to; ++m) {
            const TvArrTable *member = Members.GetItem(m);
            for (int p = 0; p < Pool.Count();) {
                TvArrTable *node = Pool.GetItem(p);
                if (node->IsLinkedTo(member)) {
                    node->SetGroup(&Members);
                    moved = true;
                } else {
                    ++p;
                }
            }
        }
        if (!moved)
            break;
        from = to;
    }
}

const TvArrGroup::Term &TvArrGroup::MakeTerm(int DX, int DY)
{
    // Rows spread far less than columns, so the table grows in each direction on its own and
    // stays small enough to live in the cache.
    if (std::abs(DX) > m_reachX || std::abs(DY) > m_reachY) {
        int rx = std::max(16, m_reachX), ry = std::max(16, m_reachY);
        while (rx < std::abs(DX))
            rx *= 2;
        while (ry < std::abs(DY))
            ry *= 2;
        std::vector<Term> terms(size_t(2 * rx + 1) * size_t(2 * ry + 1), Term{qQNaN(), 0});
        for (int y = -m_reachY; y <= m_reachY && !m_terms.empty(); ++y)
            for (int x = -m_reachX; x <= m_reachX; ++x)
                terms[size_t(y + ry) * size_t(2 * rx + 1) + size_t(x + rx)] =
                    m_terms[size_t(y + m_reachY) * size_t(2 * m_reachX + 1) + size_t(x + m_reachX)];
        m_terms = std::move(terms);
        m_reachX = rx;
        m_reachY = ry;
    }
    Term &t = m_terms[size_t(DY + m_reachY) * size_t(2 * m_reachX + 1) + size_t(DX + m_reachX)];
    if (std::isnan(t.Fx)) {
        if (DX == 0) {
            t.Fx = 0;
            t.Fy = Force / DY;
        } else {
            const double c = 1 / (double(DY * DY) / double(DX * DX) + 1);
            t.Fx = Force * c / DX;
            t.Fy = DY != 0 ? Force * (1 - c) / DY : 0;
        }
    }
    return t;
}

namespace {

struct RepulsionSum {
    double X = 0;
    double Y = 0;
};

// Sum over all cells of dx * Force / r² and dy * Force / r² against (Col, Row), in any order and
// with vector registers: an estimate of the repulsion whose error Relax bounds. A cell equal to
// (Col, Row) adds exactly 0: the tiny addend keeps r² from being 0 and leaves every other r²
// (at least 1) as it is.
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target_clones("avx512f", "avx2", "default")))
#endif
RepulsionSum SumRepulsion(const double *Cols, const double *Rows, int N, double Col, double Row)
{
    using v4d = double __attribute__((vector_size(32)));
    constexpr double force = TvArrGroup::Force;
    constexpr double tiny = 1e-300;
    v4d sx = {}, sy = {};
    int j = 0;
    for (; j + 4 <= N; j += 4) {
        v4d c, r;
        std::memcpy(&c, Cols + j, sizeof c);
        std::memcpy(&r, Rows + j, sizeof r);
        const v4d dx = c - Col;
        const v4d dy = r - Row;
        const v4d w = force / (dx * dx + dy * dy + tiny);
        sx += dx * w;
        sy += dy * w;
    }
    RepulsionSum s;
    for (int k = 0; k < 4; ++k) {
        s.X += sx[k];
        s.Y += sy[k];
    }
    for (; j < N; ++j) {
        const double dx = Cols[j] - Col;
        const double dy = Rows[j] - Row;
        const double w = force / (dx * dx + dy * dy + tiny);
        s.X += dx * w;
        s.Y += dy * w;
    }
    return s;
}

// The same sums in single precision, sixteen cells at a time, each term dx / r² (Force applied to
// the sums), with Error bounding the distance of X and Y from the exact sums of the terms. The
// cells must lie less than MaxReach apart on each axis, so that dx, dy and r² are exact. The arrays
// run on to a multiple of 16 with Far, whose r² is infinite and whose terms are exactly 0.
struct RoughRepulsion {
    double X = 0;
    double Y = 0;
    double Error = 0;
};
constexpr int MaxReach = 2048;
constexpr float Far = 1e30f;
int RoughLength(int N)
{
    return (N + 15) / 16 * 16;
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target_clones("avx512f", "avx2", "default")))
#endif
RoughRepulsion SumRepulsionRoughly(const float *Cols, const float *Rows, int N, float Col, float Row)
{
    // Eight lanes: native with AVX, two registers without, and no wider vectors, which the
    // compiler would take through memory where the processor lacks them.
    using v8f = float __attribute__((vector_size(32)));
    constexpr float tiny = 1e-30f;
    // Two sums a side, so that one addition need not wait for the last.
    v8f sx[2] = {}, sy[2] = {};
    auto add = [&](int S, const float *C, const float *R) {
        v8f c, r;
        std::memcpy(&c, C, sizeof c);
        std::memcpy(&r, R, sizeof r);
        const v8f dx = c - Col;
        const v8f dy = r - Row;
        const v8f w = 1.0f / (dx * dx + dy * dy + tiny);
        sx[S] += dx * w;
        sy[S] += dy * w;
    };
    for (int j = 0; j < N; j += 16) {
        add(0, Cols + j, Rows + j);
        add(1, Cols + j + 8, Rows + j + 8);
    }
    // The lanes by halves: three more additions for every term.
    auto total = [](const v8f &V) {
        const float q0 = V[0] + V[4], q1 = V[1] + V[5], q2 = V[2] + V[6], q3 = V[3] + V[7];
        return double((q0 + q2) + (q1 + q3));
    };
    const double x = total(sx[0] + sx[1]), y = total(sy[0] + sy[1]);
    // No term is larger than 1 (|dx| / r² <= 1 / |dx|), nor off by more than 2u (u = 2^-24) of
    // itself, and each of the at most N / 16 + 1 additions in a lane, one between the two sums and
    // three between lanes adds at most u of the absolute sum of the terms, at most 2N: with room
    // to spare, (N / 16 + 8) 2N u.
    constexpr double u = std::numeric_limits<float>::epsilon() / 2;
    RoughRepulsion s;
    s.X = TvArrGroup::Force * x;
    s.Y = TvArrGroup::Force * y;
    s.Error = TvArrGroup::Force * 1.25 * (double(N) / 16 + 8) * 2 * double(N) * u;
    return s;
}

} // namespace

void TvArrGroup::Prepare()
{
    const int n = Members.Count();
    bool same = int(m_slotNodes.size()) == n;
    for (int k = 0; same && k < n; ++k)
        same = m_slotNodes[size_t(k)] == Members.GetItem(k);
    if (same)
        return;
    m_slotNodes.resize(size_t(n));
    QHash<const TvArrTable *, int> slot;
    slot.reserve(n);
    for (int k = 0; k < n; ++k) {
        m_slotNodes[size_t(k)] = Members.GetItem(k);
        slot.insert(Members.GetItem(k), k);
    }
    // Each member's linked members once, itself left out: the set the pass pulls with.
    m_linkStart.assign(1, 0);
    m_linkSlots.clear();
    for (int k = 0; k < n; ++k) {
        const TvArrTable *node = m_slotNodes[size_t(k)];
        const auto first = m_linkSlots.size();
        for (int l = 0; l < node->LinkedCount(); ++l) {
            const int j = slot.value(node->GetLinked(l), -1);
            if (j >= 0 && j != k &&
                std::find(m_linkSlots.begin() + std::ptrdiff_t(first), m_linkSlots.end(), j) == m_linkSlots.end())
                m_linkSlots.push_back(j);
        }
        m_linkStart.push_back(int(m_linkSlots.size()));
    }
    m_linkStamp.assign(size_t(n), 0);
    m_cols.resize(size_t(n));
    m_rows.resize(size_t(n));
    m_colsD.resize(size_t(n));
    m_rowsD.resize(size_t(n));
    m_colsF.assign(size_t(RoughLength(n)), Far);
    m_rowsF.assign(size_t(RoughLength(n)), Far);
}

bool TvArrGroup::Relax()
{
    const int n = Members.Count();
    Prepare();
    // The cells in plain arrays for the inner loops; only the node whose turn it is moves.
    int lowCol = 0, highCol = 0, lowRow = 0, highRow = 0;
    for (int k = 0; k < n; ++k) {
        TvArrTable *node = m_slotNodes[size_t(k)];
        node->ForceX = 0;
        node->ForceY = 0;
        m_cols[size_t(k)] = node->Col;
        m_rows[size_t(k)] = node->Row;
        m_colsD[size_t(k)] = node->Col;
        m_rowsD[size_t(k)] = node->Row;
        lowCol = k ? std::min(lowCol, node->Col) : node->Col;
        highCol = k ? std::max(highCol, node->Col) : node->Col;
        lowRow = k ? std::min(lowRow, node->Row) : node->Row;
        highRow = k ? std::max(highRow, node->Row) : node->Row;
    }
    // Single precision holds the cells exactly, counted from the lowest, while they stay well
    // within its reach (a pass moves a member by one cell at most).
    const bool rough = qint64(highCol) - lowCol + 2 < MaxReach && qint64(highRow) - lowRow + 2 < MaxReach;
    if (rough)
        for (int k = 0; k < n; ++k) {
            m_colsF[size_t(k)] = float(m_cols[size_t(k)] - lowCol);
            m_rowsF[size_t(k)] = float(m_rows[size_t(k)] - lowRow);
        }
    const int *cols = m_cols.data();
    const int *rows = m_rows.data();
    constexpr double u = std::numeric_limits<double>::epsilon() / 2;
    bool result = false;
    for (int i = 0; i < n; ++i) {
        TvArrTable *me = m_slotNodes[size_t(i)];
        const int ci = cols[i];
        const int ri = rows[i];
        const int *linked = m_linkSlots.data() + m_linkStart[size_t(i)];
        const int linkedCount = m_linkStart[size_t(i) + 1] - m_linkStart[size_t(i)];

        // The estimate: every other member pushes; a linked one's push is taken back and its pull
        // added.
        double pullsX = 0, pullsY = 0;
        double pullX = 0, pullY = 0;
        double spans = 0;
        for (int e = 0; e < linkedCount; ++e) {
            const int dx = cols[linked[e]] - ci;
            const int dy = rows[linked[e]] - ri;
            if (dx == 0 && dy == 0)
                continue;
            // By one division rather than from the table of terms, which linked members far apart
            // would read all over: Force dx³ / r² for the pull, Force dx / r² for the push.
            const double w = Force / (double(dx) * dx + double(dy) * dy);
            const double px = w * dx;
            const double py = w * dy;
            const double tx = px * dx * dx;
            const double ty = py * dy * dy;
            pullsX += tx + px;
            pullsY += ty + py;
            pullX += std::abs(tx);
            pullY += std::abs(ty);
            spans += std::abs(dx) + std::abs(dy);
        }
        // How far the estimate can be from the in-order sum: the rounding of either sum (at most k
        // addends; a push at most 1001, a pull's correction at most the pull plus 1001), the gap
        // between a push here and the same push by the given expressions (under 10^4 u each,
        // their 1 - c of a near-horizontal offset losing most), and the gap between a pull here
        // and the given one (under 12 u of the pull, and 10^4 u for each cell of the offset, its
        // 1 - c times dy² losing most); doubled to cover the rounding of the comparisons themselves.
        const double k = double(n + 2 * linkedCount + 2);
        auto bound = [&](double Pulls) {
            return 2 * (2.02 * k * u * (1001 * k + 3 * Pulls) + 1e4 * u * k + 13 * u * Pulls + 1e4 * u * spans);
        };
        // Every decision below compares with -1, 0 or 1; only near one of them is the exact sum
        // needed, summed as given: in member order, each term by the given expressions.
        auto sure = [](double AX, double AY, double BX, double BY) {
            return std::abs(AX - 1) > BX && std::abs(AX + 1) > BX && std::abs(AY - 1) > BY &&
                   std::abs(AY + 1) > BY && std::abs(AY) > BY;
        };
        double fx = 0, fy = 0;
        bool known = false;
        if (rough) {
            // Most sums lie far from every threshold: single precision, with its error added to
            // the bound, settles them with half the width per cell.
            const RoughRepulsion push = SumRepulsionRoughly(m_colsF.data(), m_rowsF.data(), n,
                                                            float(ci - lowCol), float(ri - lowRow));
            fx = pullsX - push.X;
            fy = pullsY - push.Y;
            known = sure(fx, fy, bound(pullX) + push.Error, bound(pullY) + push.Error);
        }
        if (!known) {
            const RepulsionSum push = SumRepulsion(m_colsD.data(), m_rowsD.data(), n, ci, ri);
            fx = pullsX - push.X;
            fy = pullsY - push.Y;
            known = sure(fx, fy, bound(pullX), bound(pullY));
        }
        if (!known) {
            ++m_stamp;
            for (int e = 0; e < linkedCount; ++e)
                m_linkStamp[size_t(linked[e])] = m_stamp;
            const int *stamps = m_linkStamp.data();
            fx = 0;
            fy = 0;
            for (int j = 0; j < n; ++j) {
                const int dx = cols[j] - ci;
                const int dy = rows[j] - ri;
                if (dx == 0 && dy == 0) // the node itself
                    continue;
                const Term &t = TermAt(dx, dy);
                if (stamps[j] == m_stamp) {
                    fx += t.Fx * dx * dx;
                    fy += t.Fy * dy * dy;
                } else {
                    fx += -t.Fx;
                    fy += -t.Fy;
                }
            }
        }
        me->ForceX = fx;
        me->ForceY = fy;
        bool flag = false;
        if (me->ForceX >= 1.0)
            me->MoveX(1, flag);
        else if (me->ForceX <= -1.0)
            me->MoveX(-1, flag);
        // A sideways force that moved nothing turns into a push downwards.
        if (!flag && me->ForceY == 0 && me->ForceX != 0)
            me->ForceY = 1.0;
        else if (flag)
            result = true;
        if (me->ForceY >= 1.0)
            me->MoveY(1, result);
        else if (me->ForceY <= -1.0)
            me->MoveY(-1, result);
        m_cols[size_t(i)] = me->Col;
        m_rows[size_t(i)] = me->Row;
        m_colsD[size_t(i)] = me->Col;
        m_rowsD[size_t(i)] = me->Row;
        if (rough) {
            m_colsF[size_t(i)] = float(me->Col - lowCol);
            m_rowsF[size_t(i)] = float(me->Row - lowRow);
        }
    }
    return result;
}

namespace {

// The members' cells after every pass that changed something, kept as each pass's steps: a pass
// moves a member by at most one cell each way, so a step fits in a byte, and the history of the
// longest layout stays small (memory for a copy of all cells per pass is slow to come by).
class CellHistory
{
public:
    explicit CellHistory(const TvArrTables &Members) : m_n(Members.Count())
    {
        m_first.resize(size_t(2 * m_n));
        Read(Members, m_first);
        m_last = m_first;
        m_hashes.push_back(Hash(m_first));
    }
    int Count() const { return int(m_hashes.size()); }
    size_t HashAt(int Pass) const { return m_hashes[size_t(Pass)]; }
    // Records the members' cells as the next state; false when a member moved further than a step.
    bool Add(const TvArrTables &Members)
    {
        m_now.resize(size_t(2 * m_n));
        Read(Members, m_now);
        const size_t base = m_steps.size();
        m_steps.resize(base + size_t(m_n));
        for (int k = 0; k < m_n; ++k) {
            const int dc = m_now[size_t(2 * k)] - m_last[size_t(2 * k)];
            const int dr = m_now[size_t(2 * k + 1)] - m_last[size_t(2 * k + 1)];
            if (dc < -1 || dc > 1 || dr < -1 || dr > 1)
                return false;
            m_steps[base + size_t(k)] = quint8((dc + 1) * 3 + dr + 1);
        }
        m_last.swap(m_now);
        m_hashes.push_back(Hash(m_last));
        return true;
    }
    const std::vector<int> &Last() const { return m_last; }
    // The cells of an earlier state, replayed from the first.
    std::vector<int> At(int Pass) const
    {
        std::vector<int> cells = m_first;
        for (int p = 1; p <= Pass; ++p) {
            const quint8 *steps = m_steps.data() + size_t(p - 1) * size_t(m_n);
            for (int k = 0; k < m_n; ++k) {
                cells[size_t(2 * k)] += steps[k] / 3 - 1;
                cells[size_t(2 * k + 1)] += steps[k] % 3 - 1;
            }
        }
        return cells;
    }
    // The cells relative to the first member's, so that a shifted layout hashes alike.
    static size_t Hash(const std::vector<int> &Cells)
    {
        size_t h = 1469598103934665603ull;
        for (size_t k = 0; k < Cells.size(); k += 2) {
            h = (h ^ size_t(quint32(Cells[k] - Cells[0]))) * 1099511628211ull;
            h = (h ^ size_t(quint32(Cells[k + 1] - Cells[1]))) * 1099511628211ull;
        }
        return h;
    }

private:
    void Read(const TvArrTables &Members, std::vector<int> &Cells) const
    {
        for (int k = 0; k < m_n; ++k) {
            Cells[size_t(2 * k)] = Members.GetItem(k)->Col;
            Cells[size_t(2 * k + 1)] = Members.GetItem(k)->Row;
        }
    }

    int m_n;
    std::vector<int> m_first;
    std::vector<int> m_last;
    std::vector<int> m_now;
    std::vector<quint8> m_steps;
    std::vector<size_t> m_hashes;
};

bool SameUpToShift(const std::vector<int> &A, const std::vector<int> &B)
{
    if (A.size() != B.size() || A.empty())
        return A.size() == B.size();
    const int sc = B[0] - A[0];
    const int sr = B[1] - A[1];
    for (size_t k = 0; k < A.size(); k += 2)
        if (B[k] - A[k] != sc || B[k + 1] - A[k + 1] != sr)
            return false;
    return true;
}

} // namespace

bool TvArrGroup::LayOut(const TvArrProgressEvent &Progress)
{
    Passes = 0;
    if (Isolated) {
        PlaceIsolated();
        return true;
    }
    const int n = Members.Count();
    for (int k = 0; k < n; ++k) {
        Members.GetItem(k)->Col = k;
        Members.GetItem(k)->Row = 0;
    }
    Members.PlaceCells();

    // Every state after a pass that changed something; a pass depends only on the cells up to a
    // shift, so a repeated state repeats its whole cycle until the pass limit.
    CellHistory history(Members);
    bool watching = true;
    std::unordered_multimap<size_t, int> seen;
    seen.emplace(history.HashAt(0), 0);
    while (Passes < MaxPasses) {
        if (Progress) {
            bool abort = false;
            Progress(Passes, MaxPasses, abort);
            if (abort)
                return false;
        }
        ++Passes;
        if (!Relax())
            break;
        if (!watching)
            continue;
        if (!history.Add(Members)) {
            watching = false;
            continue;
        }
        const std::vector<int> &now = history.Last();
        int earlier = -1;
        auto range = seen.equal_range(history.HashAt(Passes));
        for (auto it = range.first; it != range.second; ++it)
            if (SameUpToShift(history.At(it->second), now)) {
                earlier = it->second;
                break;
            }
        if (earlier < 0) {
            seen.emplace(history.HashAt(Passes), Passes);
            continue;
        }
        // States earlier, ..., Passes - 1 repeat, each round shifted by the same cells.
        const int period = Passes - earlier;
        const qint64 rest = MaxPasses - Passes;
        const qint64 rounds = (rest + (Passes - earlier)) / period;
        const int phase = int((rest + (Passes - earlier)) % period);
        const std::vector<int> base = history.At(earlier + phase);
        const std::vector<int> first = history.At(earlier);
        const qint64 sc = qint64(now[0]) - first[0];
        const qint64 sr = qint64(now[1]) - first[1];
        for (int k = 0; k < n; ++k) {
            TvArrTable *node = Members.GetItem(k);
            node->Col = int(base[size_t(2 * k)] + sc * rounds);
            node->Row = int(base[size_t(2 * k + 1)] + sr * rounds);
        }
        Members.PlaceCells();
        Passes = MaxPasses;
        break;
    }
    CloseEmptyLines();
    return true;
}

void TvArrGroup::CloseEmptyLines()
{
    // Closing every empty column between the lowest (at most 0) and the highest leaves each
    // member at the lowest plus the rank of its column among the used ones; rows likewise.
    const int n = Members.Count();
    auto close = [&](auto get, auto set, int &Low, int &High) {
        std::map<int, int> used;
        int low = 0;
        for (int k = 0; k < n; ++k) {
            used[get(Members.GetItem(k))] = 0;
            low = std::min(low, get(Members.GetItem(k)));
        }
        int rank = 0;
        for (auto &entry : used)
            entry.second = low + rank++;
        for (int k = 0; k < n; ++k)
            set(Members.GetItem(k), used[get(Members.GetItem(k))]);
        Low = low;
        High = low + int(used.size()) - 1;
    };
    close([](const TvArrTable *T) { return T->Col; }, [](TvArrTable *T, int V) { T->Col = V; }, BoundsLeft,
          BoundsRight);
    close([](const TvArrTable *T) { return T->Row; }, [](TvArrTable *T, int V) { T->Row = V; }, BoundsTop,
          BoundsBottom);
    Members.PlaceCells();
}

void TvArrGroup::PlaceIsolated()
{
    int x = 0, y = 0, w = 0, h = 0, m = 0;
    for (int k = 0; k < Members.Count(); ++k) {
        IvArrBox *box = Members.GetItem(k)->Table;
        box->SetLeft(x);
        box->SetTop(y);
        if (y == h) {
            x += box->Width() + Gap;
            m = std::max(m, box->Height() + Gap);
            if (x + Gap > w) {
                w = std::max(w, x);
                h += m;
                m = 0;
            }
        } else {
            y += box->Height() + Gap;
            m = std::max(m, box->Width() + Gap);
            if (y + Gap > h) {
                h = std::max(h, y);
                w += m;
                m = 0;
            }
        }
        if (m == 0) {
            if (h > w) {
                x = w;
                y = 0;
            } else {
                x = 0;
                y = h;
            }
        }
    }
}

// ---- the engine ----

TvQDArrange::TvQDArrange(const QList<IvArrBox *> &Tables, const QList<TvArrLink> &Links)
{
    if (Tables.size() < 2)
        return;
    TvArrTables pool;
    for (IvArrBox *box : Tables)
        (new TvArrTable(box, Links))->SetGroup(&pool);
    pool.ResolveLinks();
    while (pool.Count() > 0)
        Groups.push_back(std::make_unique<TvArrGroup>(pool));
}

TvQDArrange::~TvQDArrange() = default;

bool TvQDArrange::LayOutGroups()
{
    if (Groups.empty())
        return false;
    if (Groups.front()->Isolated)
        std::rotate(Groups.begin(), Groups.begin() + 1, Groups.end());
    int done = 0;
    const int total = int(Groups.size()) * TvArrGroup::MaxPasses;
    for (auto &group : Groups) {
        if (group->Isolated)
            continue;
        const int before = done;
        const bool finished = group->LayOut([&](int Done, int, bool &Abort) {
            if (OnProgress)
                OnProgress(before + Done, total, Abort);
        });
        if (!finished)
            return false;
        done += TvArrGroup::MaxPasses;
    }
    return true;
}

bool TvQDArrange::Execute(QRect &Result)
{
    // Every group's cells first, so that an abort leaves every box where it was.
    if (!LayOutGroups())
        return false;
    constexpr int cell = TvArrGroup::CellSize;
    int w = 0, h = 0, x = 0, y = 0, m = 0;
    for (auto &group : Groups) {
        TvArrTables &members = group->Members;
        if (group->Isolated) {
            group->LayOut();
            for (int k = 0; k < members.Count(); ++k) {
                IvArrBox *box = members.GetItem(k)->Table;
                box->SetLeft(box->Left() + x);
                box->SetTop(box->Top() + y);
                w = std::max(w, box->Left() + box->Width());
                h = std::max(h, box->Top() + box->Height());
            }
            continue;
        }
        for (int k = 0; k < members.Count(); ++k) {
            TvArrTable *node = members.GetItem(k);
            node->Table->SetLeft((node->Col - group->BoundsLeft) * cell + x);
            node->Table->SetTop((node->Row - group->BoundsTop) * cell + y);
        }
        const int bw = (group->BoundsRight - group->BoundsLeft + 1) * cell;
        const int bh = (group->BoundsBottom - group->BoundsTop + 1) * cell;
        if (y != h) {
            y += bh;
            m = std::max(m, bw);
            if (y + 50 > h) {
                h = std::max(h, y);
                w += m;
                m = 0;
            }
        } else {
            x += bw;
            m = std::max(m, bh);
            if (x + 50 > w) {
                w = std::max(w, x);
                h += m;
                m = 0;
            }
        }
        if (m == 0) {
            if (h <= w) {
                x = 0;
                y = h;
            } else {
                x = w;
                y = 0;
            }
        }
    }
    Result = QRect(0, 0, w, h);
    return true;
}

// ---- the work area's command ----

namespace {

// The boxes still on the diagram by serial number, taken anew once pending events have run (they
// run between passes and may remove a box), so that placing every box costs one look each.
class LiveBoxes
{
public:
    explicit LiveBoxes(const TvQDWorkArea *WorkArea) : m_workArea(WorkArea) {}
    void EventsRan() { m_stale = true; }
    bool Holds(quint64 Serial, const TvQDPlotObject *Box)
    {
        if (m_stale) {
            m_bySerial.clear();
            for (const TvQDPlotObject *box : std::as_const(m_workArea->Tables))
                m_bySerial.insert(box->Serial(), box);
            m_stale = false;
        }
        return m_bySerial.value(Serial, nullptr) == Box;
    }

private:
    const TvQDWorkArea *m_workArea;
    QHash<quint64, const TvQDPlotObject *> m_bySerial;
    bool m_stale = true;
};

// A box as the engine sees it. Its size is taken once; moves reach the box only while it is still
// on the diagram (its address alone is not read before that is known: the box may be gone).
class BoxAdapter : public IvArrBox
{
public:
    BoxAdapter(TvQDPlotObject *Box, LiveBoxes &Live)
        : m_box(Box), m_live(Live), m_serial(Box->Serial()), m_left(Box->Left()), m_top(Box->Top()),
          m_width(Box->Width()), m_height(Box->GetHeight())
    {
    }
    int Left() const override { return m_left; }
    int Top() const override { return m_top; }
    int Width() const override { return m_width; }
    int Height() const override { return m_height; }
    void SetLeft(int X) override
    {
        m_left = X;
        if (m_live.Holds(m_serial, m_box))
            m_box->SetLeft(X);
    }
    void SetTop(int Y) override
    {
        m_top = Y;
        if (m_live.Holds(m_serial, m_box))
            m_box->SetTop(Y);
    }

private:
    TvQDPlotObject *m_box;
    LiveBoxes &m_live;
    quint64 m_serial;
    int m_left, m_top, m_width, m_height;
};

} // namespace

void TvQDWorkArea::Arrange()
{
    LiveBoxes live(this);
    std::vector<std::unique_ptr<BoxAdapter>> adapters;
    QHash<const TvQDFloatObject *, IvArrBox *> byBox;
    QList<IvArrBox *> boxes;
    for (TvQDPlotObject *box : std::as_const(Tables)) {
        adapters.push_back(std::make_unique<BoxAdapter>(box, live));
        boxes.append(adapters.back().get());
        byBox.insert(box, adapters.back().get());
    }
    QList<TvArrLink> links;
    for (TvQDFloatObject *obj : std::as_const(Links))
        if (auto *link = dynamic_cast<TvQDLink *>(obj)) {
            IvArrBox *first = byBox.value(link->FromTable, nullptr);
            IvArrBox *second = byBox.value(link->ToTable, nullptr);
            if (first && second)
                links.append(TvArrLink{first, second});
        }

    TvQDArrange engine(boxes, links);
    std::optional<TvQDUpdateBlock> block(std::in_place, this);

    // Long layouts keep the window alive; the progress window shows after half a second and,
    // being modal, takes the input meanwhile.
    std::unique_ptr<QProgressDialog> progress;
    QElapsedTimer clock;
    clock.start();
    qint64 lastEvents = 0;
    engine.OnProgress = [&](int Done, int Total, bool &Abort) {
        const qint64 now = clock.elapsed();
        if (now - lastEvents < 50)
            return;
        lastEvents = now;
        live.EventsRan();
        if (!progress && now >= 500) {
            progress = std::make_unique<QProgressDialog>(QStringLiteral("Arranging the diagram..."),
                                                         QStringLiteral("Abort"), 0, Total, this);
            progress->setWindowModality(Qt::ApplicationModal);
            progress->setMinimumDuration(0);
            progress->show();
        }
        if (progress) {
            progress->setValue(std::min(Done, Total - 1));
            QCoreApplication::processEvents();
            Abort = progress->wasCanceled();
        } else {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    };

    QRect covered;
    if (engine.Execute(covered)) {
        SetDiagramWidth(covered.width());
        SetDiagramHeight(covered.height());
        const QSize client = viewport()->size();
        int z = 100;
        if (m_diagramWidth > 0 && m_diagramHeight > 0) {
            if (double(client.width()) / m_diagramWidth > double(client.height()) / m_diagramHeight)
                z = client.height() * 100 / m_diagramHeight;
            else
                z = client.width() * 100 / m_diagramWidth;
        }
        z = std::max(z, 10);
        if (z > 100)
            z = 100;
        SetZoom(z);
        // A sparse layout can leave the window's corner empty at every zoom: the view starts at the
        // box nearest the origin. The bars are right only once the update has ended.
        block.reset();
        ScrollToBoxNearestOrigin();
    } else if (Tables.size() == 1 && engine.Groups.empty()) {
        SetZoom(100);
    }
}
