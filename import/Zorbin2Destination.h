#pragma once

#include "import/Zorbin2.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DbDataSet;
class DbField;
class DbQueryDataSet;

// What names a destination: its kind, the four destination objects (only the one of the kind
// counts) and, for a string grid, the row of its column captions.
struct TZorbinTargetSpec {
    TZorbinDestination Kind = zidDataSet;
    DbDataSet *DataSet = nullptr;
    QObject *DBGrid = nullptr;
    QObject *ListView = nullptr;
    QObject *StringGrid = nullptr;
    int GridCaptionRow = -1;
};

// One destination of an import: its columns, and the operations on its rows that the import
// component's run asks for. The column lookups work without a component (Owner nullptr); the row
// operations read the component's Row, KeyColumns and settings.
class TZorbinTarget
{
public:
    explicit TZorbinTarget(TZorbin2 *Owner) : m_owner(Owner) {}
    virtual ~TZorbinTarget() = default;
    TZorbinTarget(const TZorbinTarget &) = delete;
    TZorbinTarget &operator=(const TZorbinTarget &) = delete;

    // Refuses a destination the run cannot write (EZorbinError); the object itself is set.
    virtual void Check() const {}
    // Refuses an import mode the destination cannot carry out (EZorbinError).
    virtual void CheckMode(TZorbinMode Mode) const { Q_UNUSED(Mode) }
    virtual int ColumnCount() const = 0;
    virtual QString ColumnName(int Index) const = 0;
    // -1 when none.
    virtual int FindColumn(const QString &Name) const = 0;

    virtual void Disable() {}
    virtual void Enable() {}
    virtual bool Locate() { return false; }
    virtual void Insert() {}
    virtual void Edit() {}
    virtual void Delete() {}
    virtual void Write() {}
    virtual void Post() {}
    virtual void Cancel() {}
    // The SQL literals the row just posted was written with, by field index (no entry: the field
    // was not written), handed over once; empty when the destination writes no statements.
    virtual std::vector<std::optional<QString>> TakeWrittenLiterals() { return {}; }

    // Rows posted but held back to be sent together, and whether no more should join them.
    virtual int HeldCount() const { return 0; }
    virtual bool HoldFull() const { return false; }
    // Sends the held rows: one entry per held row, in the order they were posted, null when the
    // row was written, else its failure.
    virtual std::vector<std::exception_ptr> SendHeld() { return {}; }
    // SendHeld in two halves, so that the caller can work while the server writes the rows:
    // StartHeld sends them and returns at once (false: this destination cannot, nothing was sent);
    // FinishHeld waits for them and gives what SendHeld gives. Nothing else may reach the
    // destination in between.
    virtual bool StartHeld() { return false; }
    virtual std::vector<std::exception_ptr> FinishHeld() { return {}; }
    // The failure after which nothing more can be written truthfully (the connection is gone, or
    // the server undid the whole transaction, rows written since the last commit with it); null
    // while the run can go on.
    virtual std::exception_ptr RunEnding() const { return nullptr; }
    // Whether the rows written join one transaction until a commit (a server table on a session
    // that does not commit each statement): what was written after the last commit is lost with
    // the transaction.
    virtual bool HoldsTransaction() const { return false; }

protected:
    TZorbin2 &Owner() const;
    // The key values of Row for a data-set locate: the field names joined by ";" and one text or
    // a list of texts (OnDestinationLocate may change both). FieldOf names a key column's field.
    void KeyFieldsAndValues(const std::function<QString(const TZorbinCol &)> &FieldOf, QString &KeyFields,
                            QVariant &KeyValues) const;

private:
    TZorbin2 *m_owner;
};

// Makes the destination of a kind other than the data set and the user-defined one (the widget
// kinds register theirs).
using TZorbinTargetFactory = std::function<std::unique_ptr<TZorbinTarget>(const TZorbinTargetSpec &, TZorbin2 *Owner)>;
void RegisterZorbinTarget(TZorbinDestination Kind, TZorbinTargetFactory Factory);
// nullptr when the kind's object is not set or nothing can write that kind.
std::unique_ptr<TZorbinTarget> CreateZorbinTarget(const TZorbinTargetSpec &Spec, TZorbin2 *Owner = nullptr);

// A data set as the destination (also the data set behind a DB grid).
//
// A data set over one server table (a DbQueryDataSet that can be modified) is written with
// statements on its session: a row is located by a SELECT of the table's key where the key columns
// hold the row's values, and updated, deleted or inserted by its own statement; the records the
// data set holds are left alone (the caller refreshes it). Inserting every row into a
// transactional table sends the rows in multi-row INSERTs of at most 1,000 rows or 4 MB (each
// within the server's packet limit); a refused one is sent again row by row, so that only the
// refused rows fail; a statement over the packet limit fails without being sent. A failure that ends the
// session's transaction (a lost connection, a deadlock) fails the row or the block and ends the run
// (RunEnding): nothing is sent after it. Any other data set (a memory
// data set) gets the rows through its own editing: located with Locate, added at AddType.
class TZorbinDataSetTarget : public TZorbinTarget
{
public:
    // LocateErrorsFail: an error while locating fails the row instead of counting as not found.
    TZorbinDataSetTarget(DbDataSet *DataSet, TZorbin2 *Owner, bool LocateErrorsFail);
    ~TZorbinDataSetTarget() override;

    DbDataSet *DataSet() const { return m_dataSet; }

    void Check() const override;
    // A server table without a key takes rows (Insert All, Insert New) but has no row to update or
    // delete.
    void CheckMode(TZorbinMode Mode) const override;
    int ColumnCount() const override;
    QString ColumnName(int Index) const override;
    int FindColumn(const QString &Name) const override;

    void Disable() override;
    void Enable() override;
    bool Locate() override;
    void Insert() override;
    void Edit() override;
    void Delete() override;
    void Write() override;
    void Post() override;
    void Cancel() override;
    std::vector<std::optional<QString>> TakeWrittenLiterals() override;

    int HeldCount() const override;
    bool HoldFull() const override;
    std::vector<std::exception_ptr> SendHeld() override;
    bool StartHeld() override;
    std::vector<std::exception_ptr> FinishHeld() override;
    std::exception_ptr RunEnding() const override;
    bool HoldsTransaction() const override;

protected:
    // The field that destination column Index writes; nullptr when none.
    virtual DbField *ColumnField(int Index) const;
    // The field that a key column is searched in.
    virtual QString KeyFieldName(const TZorbinCol &Col) const;

private:
    class ServerTable;
    DbDataSet *m_dataSet;
    bool m_locateErrorsFail;
    std::unique_ptr<ServerTable> m_server;
};
