#pragma once

// The window that writes the rows of a data set into an SQL script as INSERT statements, in
// blocks with an optional COMMIT after each, optionally after a CREATE TABLE statement derived
// from the table's definition (or from the fields of a query result) that the user may edit.

#include "shell/BaseF.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class DbDataSet;
class DbField;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class TAction;
class TActionList;
class TBrowseEdit;
class TEditFrame;
class TfrmFieldsAdd;
class TMyDatabase;

class TfmExportAsInsert : public TBaseForm
{
    Q_OBJECT
public:
    explicit TfmExportAsInsert(QWidget *Owner = nullptr);
    ~TfmExportAsInsert() override;

    void FormCreate() override;
    void InitHelpContext() override;
    void FormShow() override;

    // ---- controls ----
    QLabel *laFileName = nullptr;
    TBrowseEdit *edFileName = nullptr;
    QLabel *laTableName = nullptr;
    QLineEdit *edTableName = nullptr;
    QCheckBox *chAddCreateTable = nullptr;
    QTabWidget *pcMain = nullptr;
    QWidget *tsFields = nullptr;
    TfrmFieldsAdd *frFields = nullptr;
    QWidget *tsOptions = nullptr;
    QCheckBox *chReplaceNonPrint = nullptr;
    QCheckBox *chLoadScript = nullptr;
    QGroupBox *gbDataOptions = nullptr;
    QSpinBox *edRecordsInBlock = nullptr;
    QCheckBox *chInsertCommit = nullptr;
    QWidget *tsCreateTable = nullptr;
    TEditFrame *frCreateTable = nullptr;
    QLabel *paCounter = nullptr;
    QPushButton *buExport = nullptr;
    QPushButton *buClose = nullptr;
    QPushButton *buHelp = nullptr;
    TActionList *alMain = nullptr;
    TAction *aExport = nullptr;

    // ---- state handed in by the caller ----
    TMyDatabase *Database() const { return m_database; }
    // The file edit starts in the database's export folder (the documents folder when it has
    // none); COMMIT after each block is offered only where the server has transactions.
    void SetDatabase(TMyDatabase *Value);
    DbDataSet *DataSet() const { return m_dataSet; }
    // Every field of the data set becomes an exported column.
    void SetDataSet(DbDataSet *Value);
    // Reads the data set's rows anew before the script is written (as the wizard's source reader);
    // without one, a data set whose reading failed is refused.
    void SetSourceReader(std::function<void()> Reader) { m_sourceReader = std::move(Reader); }
    QString TableName() const { return m_tableName; }
    // The source table: the table-name edit follows unless the user changed it; the caption and an
    // empty file name follow too.
    void SetTableName(const QString &Value);
    // Kept for the caller: the end and the start of its row window.
    int RowWindowEnd = 0;
    int RowWindowStart = 0;

    // The exported columns, in order.
    QStringList ExportedColumns() const;
    // The export folder of the file edit.
    QString ExportFolder() const;
    // Enabling of the export command and of "Add CREATE TABLE statement".
    void UpdateControls();
    // Rebuilds the CREATE TABLE text of the editor.
    void BuildCreateTable();
    // Writes the script; errors reach the caller with the window open.
    void aExportExecute();

private:
    void buildWindow();
    void showCreateTablePage();

    TMyDatabase *m_database = nullptr;
    DbDataSet *m_dataSet = nullptr;
    QString m_tableName;
    std::function<void()> m_sourceReader;
};

// The CREATE TABLE column type of a field of a query result, as the server describes the result's
// column: its size, scale, fraction of seconds, sign, binary or text and character set.
QString QueryFieldTypeText(const DbField *Field);
// The same for fields of one query, where a field that is a table's column (as the server says
// where it comes from) takes that column's own type and character set from the server.
QStringList QueryFieldTypeTexts(TMyDatabase *Database, const QList<const DbField *> &Fields);
// A column definition without its inline PRIMARY KEY and UNIQUE [KEY] options (the first of each,
// found as words outside names, strings and comments).
QString StripKeyOptions(const QString &Definition);

// What the window calls outside itself once a script is written: the SQL Script window by default.
struct TExportAsInsertHooks {
    std::function<void(const QString &FileName)> OpenScript;
};
TExportAsInsertHooks &ExportAsInsertHooks();

// Opens the window modally for the rows of DataSet from a table (or query result) named
// TableName of Database, and frees it.
std::unique_ptr<TfmExportAsInsert> PrepareExportAsInsert(const QString &TableName, TMyDatabase *Database,
                                                         DbDataSet *DataSet, int RowWindowEnd, int RowWindowStart);
void ExportAsInsert(const QString &TableName, TMyDatabase *Database, DbDataSet *DataSet, int RowWindowEnd,
                    int RowWindowStart);
// Installs the window where the data views call it.
void InstallExportAsInsertOpener();
