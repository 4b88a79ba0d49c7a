#pragma once

#include "plugins/seedmill/HostProcs.h"
#include "plugins/seedmill/TestField.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <random>
#include <vector>

// The dialog that shows a generation run: the run reports each row to it and stops once it is
// complete or the user interrupted it. It must outlive the run.
class IGenerationProgress
{
public:
    virtual ~IGenerationProgress() = default;
    // Shows the dialog at 0 of Count rows, neither complete nor interrupted.
    virtual void ShowGenerationProgress(int Count) = 0;
    virtual bool IsComplete() const = 0;
    virtual bool Cancelled() const = 0;
    // Count rows were tried, Refused of them refused by the server (the user went on past each):
    // the others were written.
    virtual void SetProgress(int Count, int Refused) = 0;
    // The run stopped on its last row (the user would not go on after a refusal, or the connection
    // was lost): of the rows tried, Refused were refused and the others undone with the transaction.
    virtual void RunUndone(int Count, int Refused) = 0;
    // Lets pending events through before each row, so that Cancel can be pressed.
    virtual void ProcessMessages();
};

// A connected database as the list offers it.
struct TDatabaseItem {
    QString Caption; // alias [name]
    int32_t Index = -1;
};

// How a run ended.
enum class TGenerationResult {
    NoFields,    // nothing ticked: the message was shown, nothing was created
    NoTable,     // no table chosen: nothing was done
    Completed,   // every row was sent and committed
    Interrupted, // cancelled: the rows sent until then were committed
    Declined,    // the user would not go on after a refused row, or the connection was lost: nothing committed
};

// Fills a table with generated rows through the host's routines. Holds no window.
class TRowGenerator
{
public:
    // Seeded from the clock.
    explicit TRowGenerator(const TPluginProcs &Procs);
    TRowGenerator(const TPluginProcs &Procs, uint32_t Seed);

    const THostProcs &Host() const { return m_host; }

    // ---- loading from the host ----
    // The connected databases, in the host's order.
    QList<TDatabaseItem> LoadDatabases() const;
    QStringList LoadTables(int32_t DBIndex) const;
    // One record per column, with the initial settings for today.
    std::vector<TTestField> LoadFields(int32_t DBIndex, const QString &TableName,
                                       const QDate &Today = QDate::currentDate()) const;

    // ---- the statement ----
    // A blank name stays as it is; any other is quoted by the host for the database.
    QString QuoteIdentifier(int32_t DBIndex, const QString &Name) const;
    // INSERT INTO t (a, b) VALUES (:P0, :P1); with quoted names.
    QString BuildInsertSQL(int32_t DBIndex, const QString &TableName, const std::vector<TTestField *> &Fields) const;

    // ---- values ----
    // A value for the column; the text of a string value is appended to RowStrings, which must
    // keep it until the host has reset the query's parameters.
    TPluginValue MakeValue(TTestField &Field, QList<QByteArray> &RowStrings);
    // Uniform in 0 .. Range - 1; 0 for 0.
    uint32_t Random(uint32_t Range);
    // A + Random(B - A), taken modulo 2^32: B itself is never produced.
    int32_t RandomInRange(int32_t A, int32_t B);
    // Uniform in [0, 1).
    double RandomReal();

    // ---- the run ----
    // Inserts Count rows of the Fields (the ticked columns in list order) in one transaction.
    TGenerationResult Run(int32_t DBIndex, const QString &TableName, const std::vector<TTestField *> &Fields,
                          int Count, IGenerationProgress &Progress);

private:
    QString randomLine(const TTestField &Field);
    QString randomString(const TTestField &Field);

    THostProcs m_host;
    std::mt19937 m_random;
};
