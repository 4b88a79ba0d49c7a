#pragma once

#include "import/Zorbin2.h"
#include "platform/classes/DateTime.h"
#include "platform/mdb/MdbDatabase.h"

#include <memory>
#include <vector>

enum TZorbinAccessSourceType { isTable, isSQL };

// The import component for Access databases: the rows of a table or of a query (libmdbsql's
// SELECT subset: a column list or *, one table, TOP n). Map source parts are field names of the
// result. A file that cannot be opened, a missing table or a refused statement ends the run with
// the data-access layer's EMdbError.
class TADO_Zorbin2Access : public TZorbin2
{
    Q_OBJECT
public:
    explicit TADO_Zorbin2Access(QObject *Owner = nullptr);
    ~TADO_Zorbin2Access() override;

    TZorbinAccessSourceType SourceType() const { return m_sourceType; }
    void SetSourceType(TZorbinAccessSourceType Value) { m_sourceType = Value; }
    // The table read when SourceType is isTable.
    const QString &TableName() const { return m_tableName; }
    void SetTableName(const QString &Value) { m_tableName = Value; }
    // The query's lines when SourceType is isSQL; the setter copies them.
    TStringList &SQL() { return m_sql; }
    const TStringList &SQL() const { return m_sql; }
    void SetSQL(const TStrings &Value) { m_sql.Assign(&Value); }

    // The names of the database's user tables (no system tables).
    void GetTableNames(TStrings &List) const;
    // The field names of the source as a run would read it (the table or the query).
    void GetFieldNames(TStrings &List) const;

    // The statement a run sends: "select * from [TableName]", or the lines of SQL.
    QString SourceStatement() const;
    // Fields of these kinds keep their text as it is (marked AsIs); others are trimmed.
    static bool KeepsText(TMdbFieldKind Kind) { return Kind == TMdbFieldKind::Memo || Kind == TMdbFieldKind::Ole; }
    // A date field's text: the date with the run's short date format, and the time with its long
    // time format unless it is midnight, so that the value reads back with the same formats.
    static QString DateTimeText(TDateTime Value, const TFormatSettings &Settings);

protected:
    void OpenSource() override;
    bool HasMoreRows() override;
    bool SkipRow() override;
    void FillRow() override;
    void NextRow() override;
    void CloseSource() override;

private:
    TZorbinAccessSourceType m_sourceType = isTable;
    QString m_tableName;
    TStringList m_sql;

    std::unique_ptr<TMdbQuery> m_query;
    // The query's field for each column of Row (-1 none).
    std::vector<int> m_fields;
    int m_toSkip = 0;
};
