#pragma once

#include "platform/report/BandReport.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class DbDataSet;
class DbField;
class QTableView;
class QTextDocument;
class QWidget;
class TMyDatabase;
class TMyFields;
class TMySQLMemo;

// Print section flags of a table or function.
enum : quint8 {
    psfFields = 1,
    psfIndices = 2,
    psfDescription = 4,
    psfDDL = 8,
    psfAll = 15,
};

// The program's printed reports: the text of an SQL editor (frEditor), the rows of a data view
// (frData) and the metadata of tables and functions (TableRep, UDFRep and the two in sequence,
// CompositeRep), with the data sets that drive them and the values of their variables.
//
// How other windows print:
//  - an SQL editor: SetDatabase, SetEditorLines, then PrintEditorText or PreviewEditorText;
//  - a data view: Grid, SetDataSet, then PrepareGridReport (pages for its own preview control,
//    TPreparedReport::PaintPage) or PrintGridReport / PreviewGridReport;
//  - metadata: PrintObjectReport and its siblings below, or AddObject per object and
//    ShowMetadataReport.
class TdmFastRep : public QObject
{
    Q_OBJECT
public:
    explicit TdmFastRep(QObject *Owner = nullptr);
    ~TdmFastRep() override;

    TBandReport frEditor{QStringLiteral("frEditor")};
    TBandReport frData{QStringLiteral("frData")};
    TBandReport TableRep{QStringLiteral("TableRep")};
    TBandReport UDFRep{QStringLiteral("UDFRep")};
    TCompositeReport CompositeRep;

    TReportDataSet fdsTest{QStringLiteral("fdsTest")};
    TReportDataSet fruHeader{QStringLiteral("fruHeader")};
    TReportDataSet fruCell{QStringLiteral("fruCell")};
    TReportDataSet frdTables{QStringLiteral("frdTables")};
    TReportDataSet frdFields{QStringLiteral("frdFields")};
    TReportDataSet frdFieldAdd{QStringLiteral("frdFieldAdd")};
    TReportDataSet frdIndices{QStringLiteral("frdIndices")};
    TReportDataSet frdUDFs{QStringLiteral("frdUDFs")};

    TMyDatabase *Database() const { return m_database; }
    // When it differs: stores it and gives every text object of frData and frEditor the charset.
    void SetDatabase(TMyDatabase *Database);
    const QStringList &EditorLines() const { return m_editorLines; }
    void SetEditorLines(const QStringList &Lines);
    DbDataSet *DataSet() const { return m_dataSet; }
    // When it differs: stores it and binds fdsTest to it; the column sets count its fields.
    void SetDataSet(DbDataSet *DataSet);
    // The data view's grid (a view on a DbTableModel): column widths come from it when set.
    QPointer<QTableView> Grid;
    int CurrentColumnField = 0;
    int ColumnWidth = 0;
    // The user's "Reports" folder; templates missing there are looked for beside the program.
    QString ReportsDir;
    TMySQLMemo *DDLMemo() const { return m_ddlMemo.get(); }

    struct TObjectEntry {
        QString Name;
        quint8 Flags = 0;
    };
    QList<TObjectEntry> Tables;
    QList<TObjectEntry> UDFs;
    quint8 CurrentFlags = 0;
    TMyFields *CurrentFields = nullptr;
    int FieldIndex = 0;
    struct TIndexRecord {
        QString Name, OnField, Unique, FullText, Sorting;
    };
    QList<TIndexRecord> IndexRecords;
    QStringList FieldAdds;
    int FieldAddIndex = 0;
    QString TableDescription;
    int PageCounter = 0;

    // Kind 2 adds a table, kind 3 a function, with a copy of Flags; other kinds nothing.
    void AddObject(const QString &Name, int Kind, quint8 Flags);
    // Kind 2: TableRep from "TablesUS.frf" (PaperSize not 0, when present) or "Tables.frf"; kind 3
    // UDFRep from "UDFsUS.frf" / "UDFs.frf". Without a file the built-in layout stays; a file
    // that cannot be read says "Unable to load report from file!" and the layout stays too.
    void LoadReportTemplate(int Kind);
    // The path LoadReportTemplate takes for Kind; empty when there is no file.
    QString TemplateFile(int Kind) const;
    // The file name in ReportsDir a template of Kind is written to (per the PaperSize setting).
    QString UserTemplateFile(int Kind) const;

    // The report of the objects of Kind added (PageCounter from 0); an empty one for other kinds.
    TPreparedReport PrepareObjectReport(int Kind);
    // SetDatabase, then the tables and functions added, in the preview window.
    void ShowMetadataReport(TMyDatabase *Database, QWidget *Parent = nullptr);
    TPreparedReport PrepareMetadataReport();

    TPreparedReport PrepareEditorText();
    bool PrintEditorText(QWidget *Parent = nullptr);
    void PreviewEditorText(QWidget *Parent = nullptr);

    // The rows of DataSet (its position is kept).
    TPreparedReport PrepareGridReport();
    bool PrintGridReport(QWidget *Parent = nullptr);
    void PreviewGridReport(QWidget *Parent = nullptr);

    // The charset of the report fonts: the database's when it has one of its own, else the
    // active language's, else the default (1).
    int ReportCharset() const;
    static void SetReportCharset(TBandReport &Report, int Charset);

    // The texts of the grid report's variables for the current column and row.
    QString GridHeaderText() const;
    QString GridCellText() const;
    // The printed width of column Column (from 1), in 1/96 inch.
    int GridColumnWidth(int Column);

    // Text as the SQL editor draws it: the highlighter's colours and styles in a document.
    std::shared_ptr<QTextDocument> StyledDocument(const QString &Text);

    // The variables of each report, as the layouts ask for them.
    QString EditorValue(const QString &Name) const;
    QString TableValue(const QString &Name) const;
    QString UDFValue(const QString &Name) const;
    QString CommonValue(const QString &Name) const;

private:
    void PrepareTableRecord();
    void BeforePrintMetadata(TReportObject &Object);
    DbField *ColumnField() const;

    TMyDatabase *m_database = nullptr;
    QStringList m_editorLines;
    DbDataSet *m_dataSet = nullptr;
    std::unique_ptr<TMySQLMemo> m_ddlMemo;
};

// Prints, previews or opens for design the metadata report of one object (kind 2 table, 3
// function) with the print section Flags.
void PrintObjectReport(const QString &ObjectName, int Kind, quint8 Flags, TMyDatabase *Database);
void PreviewObjectReport(const QString &ObjectName, int Kind, quint8 Flags, TMyDatabase *Database);
void DesignObjectReport(const QString &ObjectName, int Kind, quint8 Flags, TMyDatabase *Database);
