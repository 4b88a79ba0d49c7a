// The destination operations of the import component: each goes to the destination object of the
// run (made at StartImport), or, for a column lookup outside a run, to one made for the call. A
// user-defined destination has no columns and never holds a row: its rows go to
// OnUserDefinedImport.
#include "import/Zorbin2Destination.h"

#include "import/Zorbin2Common.h"
#include "import/Zorbin2Consts.h"
#include "platform/db/DbDataSet.h"

#include <map>
#include <utility>

using namespace Zorbin2Consts;

namespace {
// Supplies just the three column lookups that the base class leaves pure. The inherited row
// operations do nothing and the inherited Locate returns false, so for this target no row is ever
// reported as found.
class UserDefinedTarget : public TZorbinTarget
{
public:
    using TZorbinTarget::TZorbinTarget;
    int ColumnCount() const override { return 0; }
    QString ColumnName(int) const override { return QString(); }
    int FindColumn(const QString &) const override { return -1; }
};

// The map is a function-local static, built on first use, so a registration made while other
// static objects are being constructed still finds it ready.
std::map<TZorbinDestination, TZorbinTargetFactory> &Factories()
{
    static std::map<TZorbinDestination, TZorbinTargetFactory> factories;
    return factories;
}

// Gives the widget object that belongs to the kind. The data set and user-defined kinds give
// nullptr because CreateZorbinTarget deals with both before it asks here.
QObject *ObjectOf(const TZorbinTargetSpec &Spec)
{
    switch (Spec.Kind) {
    case zidDBGrid:
        return Spec.DBGrid;
    case zidListView:
        return Spec.ListView;
    case zidStringGrid:
        return Spec.StringGrid;
    case zidDataSet:
    case zidUserDefined:
        break;
    }
    return nullptr;
}
} // namespace

// ---- targets --------------------------------------------------------------------------------

TZorbin2 &TZorbinTarget::Owner() const
{
    // A target made without a component, as for the column lookups, has no owner; a row operation
    // that needs one fails here instead of dereferencing null.
    if (!m_owner)
        throw EZorbinError(QStringLiteral("The import destination is not part of a run"));
    return *m_owner;
}

void TZorbinTarget::KeyFieldsAndValues(const std::function<QString(const TZorbinCol &)> &FieldOf, QString &KeyFields,
                                       QVariant &KeyValues) const
{
    TZorbin2 &owner = Owner();
    const TStringList &keys = owner.KeyColumns();
    QStringList names;
    QVariantList values;
    for (int k = 0; k < keys.Count(); ++k) {
        const TZorbinCol *col = owner.Row().ColByName(keys[k]);
        // A key with no column in the row still adds an empty name and an empty text, so names and
        // values stay paired by position: keys A and B with B absent give "A;" and two values, the
        // second empty.
        names << (col ? FieldOf(*col) : QString());
        values << (col ? QVariant(col->Value) : QVariant(QString()));
    }
    KeyFields = names.join(QLatin1Char(';'));
    // One key gives its plain value, any other number a list. If FieldOf returns the column names,
    // key ID with 7 gives "ID" and 7, while ID and LANG with 7 and en give "ID;LANG" and the list
    // 7, en.
    KeyValues = values.size() == 1 ? values.first() : QVariant(values);
    // The handler runs last, so it receives the finished names and values by reference and what it
    // leaves there is what the caller gets.
    if (owner.OnDestinationLocate)
        owner.OnDestinationLocate(&owner, keys, owner.Row(), KeyFields, KeyValues);
}

void RegisterZorbinTarget(TZorbinDestination Kind, TZorbinTargetFactory Factory)
{
    // Registering a kind again replaces its earlier factory. An entry for the data set or the
    // user-defined kind would not be used, since CreateZorbinTarget builds those itself.
    Factories()[Kind] = std::move(Factory);
}

std::unique_ptr<TZorbinTarget> CreateZorbinTarget(const TZorbinTargetSpec &Spec, TZorbin2 *Owner)
{
    switch (Spec.Kind) {
    case zidUserDefined:
        return std::make_unique<UserDefinedTarget>(Owner);
    case zidDataSet:
        if (!Spec.DataSet)
            return nullptr;
        return std::make_unique<TZorbinDataSetTarget>(Spec.DataSet, Owner, false);
    default:
        break;
    }
    // The object is tested before the factory is looked up, so a factory is called only with its
    // kind's object set.
    if (!ObjectOf(Spec))
        return nullptr;
    const auto it = Factories().find(Spec.Kind);
    return it == Factories().end() ? nullptr : it->second(Spec, Owner);
}

// ---- the component's destination operations -------------------------------------------------

TZorbinTargetSpec TZorbin2::TargetSpec() const
{
    // The values are matched to the struct's fields by position. Three of them are plain QObject
    // pointers, so a swapped pair would still compile.
    return TZorbinTargetSpec{m_importDestination, m_dataSet, m_dbGrid, m_listView, m_stringGrid, m_gridCaptionRow};
}

std::unique_ptr<TZorbinTarget> TZorbin2::MakeTarget()
{
    return CreateZorbinTarget(TargetSpec(), this);
}

void TZorbin2::CheckDestination() const
{
    ::CheckDestination(m_importDestination, m_dataSet, m_dbGrid, m_listView, m_stringGrid);
    // The call above has already thrown for a missing object or an unavailable kind. This second
    // target exists for the mode check alone and is made without an owner, so CheckMode cannot use
    // Owner().
    if (const auto target = CreateZorbinTarget(TargetSpec()))
        target->CheckMode(m_importMode);
}

void TZorbin2::DisableDestination()
{
    if (m_target)
        m_target->Disable();
}

void TZorbin2::EnableDestination()
{
    if (m_target)
        m_target->Enable();
}

int TZorbin2::GetColumnCount() const
{
    // During a run the existing target answers, which avoids building a temporary one for each
    // lookup. The leading :: below is needed because the member function hides the free one of the
    // same name.
    if (m_target)
        return m_target->ColumnCount();
    return ::GetColumnCount(m_importDestination, m_dataSet, m_dbGrid, m_listView, m_stringGrid, m_gridCaptionRow);
}

QString TZorbin2::GetColumnName(int Index) const
{
    if (m_target)
        return m_target->ColumnName(Index);
    return ::GetColumnName(m_importDestination, m_dataSet, m_dbGrid, m_listView, m_stringGrid, Index,
                               m_gridCaptionRow);
}

int TZorbin2::FindColumnIndex(const QString &Name) const
{
    if (m_target)
        return m_target->FindColumn(Name);
    return ::FindColumnIndex(m_importDestination, m_dataSet, m_dbGrid, m_listView, m_stringGrid, Name,
                                 m_gridCaptionRow);
}

bool TZorbin2::LocateRow()
{
    return m_target && m_target->Locate();
}

void TZorbin2::InsertDestinationRow()
{
    // The action is recorded before the target is called, so it stands even when the target
    // throws, and HoldRow can store it with the row.
    m_lastAction = iaInsert;
    if (m_target)
        m_target->Insert();
}

void TZorbin2::EditDestinationRow()
{
    m_lastAction = iaUpdate;
    if (m_target)
        m_target->Edit();
}

void TZorbin2::DeleteDestinationRow()
{
    m_lastAction = iaDelete;
    if (m_target)
        m_target->Delete();
}

void TZorbin2::WriteRowToDestination()
{
    if (m_target)
        m_target->Write();
}

void TZorbin2::PostDestinationRow()
{
    if (m_target)
        m_target->Post();
}

void TZorbin2::CancelDestinationRow()
{
    if (m_target)
        m_target->Cancel();
}

// ---- rows held back -------------------------------------------------------------------------

void TZorbin2::HoldRow(bool Posted, std::exception_ptr Error)
{
    HeldRow held;
    held.Values.reserve(size_t(m_row.Count()));
    held.AsIs.reserve(size_t(m_row.Count()));
    held.Kinds.reserve(size_t(m_row.Count()));
    for (const auto &col : m_row) {
        held.Values.push_back(col->Value);
        held.AsIs.push_back(col->AsIs);
        held.Kinds.push_back(col->Kind);
    }
    // The notes and literals are moved out, not copied, which leaves the current row without them
    // and keeps them from being reported again with the next row.
    held.Notes = std::exchange(m_rowNotes, {});
    held.Action = m_lastAction;
    held.Literals = std::move(m_rowLiterals);
    m_rowLiterals.clear();
    held.Posted = Posted;
    held.Error = std::move(Error);
    held.Place = m_rowPlace;
    m_held.push_back(std::move(held));
}

void TZorbin2::SendHeldRows()
{
    // A block already under way is finished first: its rows were read earlier, so their events
    // must come first, and nothing else may reach the target until FinishHeld.
    FinishSentRows();
    if (m_held.empty())
        return;
    // The list is emptied before anything is sent or any event fires, so code that gets back here
    // from an event does not send or report these rows twice.
    std::vector<HeldRow> held = std::move(m_held);
    m_held.clear();
    std::vector<std::exception_ptr> outcomes;
    if (m_target)
        outcomes = m_target->SendHeld();
    FireHeldEvents(held, outcomes);
}

void TZorbin2::StartHeldRows(bool Commit)
{
    FinishSentRows();
    // StartHeld is called only when there are rows to send. If it returns false nothing was sent,
    // so the same rows can go through SendHeldRows below without being written twice.
    if (!m_held.empty() && m_target && m_target->StartHeld()) {
        m_sent = std::move(m_held);
        m_held.clear();
        // The commit has to wait until the server has written the rows, so the request is kept for
        // FinishSentRows.
        m_commitDue = Commit;
        return;
    }
    SendHeldRows();
    EndIfRunEnding();
    // Reached also when no rows are held, so a requested commit is not lost with an empty block.
    if (Commit)
        DoNeedCommit();
}

void TZorbin2::FinishSentRows()
{
    if (m_sent.empty())
        return;
    // Once m_sent is empty, a nested call returns at once and FinishHeld is not asked twice for
    // the same block.
    std::vector<HeldRow> sent = std::move(m_sent);
    m_sent.clear();
    const std::vector<std::exception_ptr> outcomes = m_target ? m_target->FinishHeld() : std::vector<std::exception_ptr>();
    // The request is taken and reset before the events run, so it applies to this block alone.
    const bool commit = std::exchange(m_commitDue, false);
    FireHeldEvents(sent, outcomes);
    if (m_target && m_target->RunEnding()) {
        // The run ends where it would have without reading ahead: the rows read since were not
        // sent and report nothing, and no commit follows.
        m_held.clear();
        EndIfRunEnding();
    }
    if (commit)
        DoNeedCommit();
}

void TZorbin2::FireHeldEvents(std::vector<HeldRow> &Held, const std::vector<std::exception_ptr> &Outcomes)
{
    // The current row comes back after the held rows' events.
    HoldRow(false, nullptr);
    HeldRow current = std::move(m_held.back());
    m_held.pop_back();
    const auto restore = [this](HeldRow &Row) {
        // Values go back by column position, up to the shorter of the two counts. Literals, notes
        // and place are moved out of the snapshot, so each snapshot can be restored once.
        for (int i = 0; i < m_row.Count() && size_t(i) < Row.Values.size(); ++i) {
            m_row[i].Value = Row.Values[size_t(i)];
            m_row[i].AsIs = Row.AsIs[size_t(i)];
            m_row[i].Kind = Row.Kinds[size_t(i)];
        }
        m_lastAction = Row.Action;
        m_rowLiterals = std::move(Row.Literals);
        m_rowNotes = std::move(Row.Notes);
        m_rowPlace = std::move(Row.Place);
    };

    size_t next = 0;
    for (HeldRow &row : Held) {
        restore(row);
        WriteRowNotes();
        std::exception_ptr error = row.Error;
        // Outcomes has entries for posted rows only, so next advances on those alone. With rows
        // posted, not posted, posted and outcomes null, E, the first succeeds, the second keeps
        // its own Error and the third gets E. A posted row without an entry counts as written.
        if (row.Posted)
            error = next < Outcomes.size() ? Outcomes[next++] : nullptr;
        try {
            // Rethrowing turns the stored failure back into a typed exception, so it takes the
            // same path to DoImportError as an exception thrown by the two calls below.
            if (error)
                std::rethrow_exception(error);
            DoAfterPost();
            DoImportRecord();
        } catch (const std::exception &e) {
            DoImportError(e);
        } catch (...) {
            DoImportError(Exception(QString::fromUtf8(sUnknownError)));
        }
    }
    restore(current);
}

// ---- stand-alone forms ----------------------------------------------------------------------

namespace {
TZorbinTargetSpec SpecOf(TZorbinDestination Kind, DbDataSet *DataSet, QObject *DBGrid, QObject *ListView,
                         QObject *StringGrid, int GridCaptionRow)
{
    return TZorbinTargetSpec{Kind, DataSet, DBGrid, ListView, StringGrid, GridCaptionRow};
}
} // namespace

void CheckDestination(TZorbinDestination Kind, DbDataSet *DataSet, QObject *DBGrid, QObject *ListView,
                            QObject *StringGrid)
{
    switch (Kind) {
    case zidDataSet:
        if (!DataSet)
            throw EZorbinError(QString::fromUtf8(sDataSetNotDefined));
        break;
    case zidDBGrid:
        if (!DBGrid)
            throw EZorbinError(QString::fromUtf8(sDBGridNotDefined));
        break;
    case zidListView:
        if (!ListView)
            throw EZorbinError(QString::fromUtf8(sListViewNotDefined));
        break;
    case zidStringGrid:
        if (!StringGrid)
            throw EZorbinError(QString::fromUtf8(sStringGridNotDefined));
        break;
    case zidUserDefined:
        return;
    }
    // The object is known to be set here, so a null target means that no factory is registered for
    // the kind or that the factory returned none. No caption row is at hand, hence -1.
    const auto target = CreateZorbinTarget(SpecOf(Kind, DataSet, DBGrid, ListView, StringGrid, -1));
    if (!target)
        throw EZorbinError(QString::fromUtf8(sDestinationNotAvailable));
    target->Check();
}

int GetColumnCount(TZorbinDestination Kind, DbDataSet *DataSet, QObject *DBGrid, QObject *ListView,
                         QObject *StringGrid, int GridCaptionRow)
{
    const auto target = CreateZorbinTarget(SpecOf(Kind, DataSet, DBGrid, ListView, StringGrid, GridCaptionRow));
    // Unlike CheckDestination, the lookups do not throw for a missing object or unavailable kind:
    // they answer 0 columns, an empty name or index -1.
    return target ? target->ColumnCount() : 0;
}

QString GetColumnName(TZorbinDestination Kind, DbDataSet *DataSet, QObject *DBGrid, QObject *ListView,
                            QObject *StringGrid, int Index, int GridCaptionRow)
{
    const auto target = CreateZorbinTarget(SpecOf(Kind, DataSet, DBGrid, ListView, StringGrid, GridCaptionRow));
    return target ? target->ColumnName(Index) : QString();
}

int FindColumnIndex(TZorbinDestination Kind, DbDataSet *DataSet, QObject *DBGrid, QObject *ListView,
                          QObject *StringGrid, const QString &Name, int GridCaptionRow)
{
    const auto target = CreateZorbinTarget(SpecOf(Kind, DataSet, DBGrid, ListView, StringGrid, GridCaptionRow));
    return target ? target->FindColumn(Name) : -1;
}
