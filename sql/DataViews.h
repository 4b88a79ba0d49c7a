#pragma once

#include "platform/db/DbDataSet.h"
#include "platform/report/ReportPages.h"
#include "sql/DataFm.h"

#include <QMap>
#include <QObject>
#include <QPageLayout>
#include <QPrintPreviewWidget>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>

class DbField;
class TMyFields;
class QCheckBox;
class QMenu;
class QPrintPreviewWidget;
class QWidget;
class TAction;
class TActionList;
class TDataGridDelegate;
class TDataGridHeader;
struct DbDataNotice;

// The printed grid of a data view, made by the report module (which lives above this folder).
class IGridReport
{
public:
    virtual ~IGridReport() = default;
    // The grid report of the frame's data set with as many columns as it has fields now.
    virtual TPreparedReport Prepare() = 0;
    virtual QPageLayout PageLayout() const = 0;
    virtual void SetPageLayout(const QPageLayout &Layout) = 0;
};

// What the data view calls in other parts of the program; a command whose opener is not
// installed stays disabled.
struct TDataViewOpeners {
    std::function<std::unique_ptr<IGridReport>(TDataFrame *Frame)> MakeGridReport;
    // The export wizard on the frame's data (Title names the file), the INSERT export, the import
    // wizard into the frame's data, and the copy of all rows to the clipboard.
    std::function<void(TDataFrame *Frame, const QString &Title)> ExportData;
    std::function<void(TDataFrame *Frame, const QString &Title)> ExportDataAsInsert;
    std::function<void(TDataFrame *Frame, const QString &Title)> ImportData;
    std::function<void(TDataFrame *Frame)> CopyAllToClipboard;
};
TDataViewOpeners &DataViewOpeners();

// Quick filter kinds.
enum TQuickFilterKind { qfNone = 0, qfEquals, qfNotEquals, qfSmaller, qfGreater, qfSmallerEquals, qfGreaterEquals };

// The filter text of a quick filter on Field's current value: a NULL value filters with IS NULL
// or NOT (... IS NULL) and offers no ordering comparison; names are quoted and values escaped on
// the data set's session. Empty for none.
QString QuickFilterText(const DbField *Field, TQuickFilterKind Kind, TMyDatabase *Database);

// The grid, form and print pages of a data view and its popup-menu commands.
//
// The grid: columns by field kind, NULL marking, stripes, the focused row's colours, a bold
// header on the focused column, three-state sorting by header click, widths fitted to the rows on
// screen, and (inside a table editor) the column layout stored under the editor's key. The form:
// one row of label, "Null" box and editor per field, built each time the page is entered. The
// print page: the report module's grid report in an embedded preview.
class TDataFrameViews : public QObject, public IDataFrameViews
{
    Q_OBJECT
public:
    explicit TDataFrameViews(TDataFrame *Frame);
    ~TDataFrameViews() override;

    TDataFrame *Frame() const { return m_frame; }

    // ---- IDataFrameViews ----
    void RebuildViews() override;
    void ClearFormView() override;
    void SaveGridLayout() override;
    void AfterInsert() override;
    void AfterCancel() override;
    void BeforePost() override { CheckFormValues(); }

    // ---- components ----
    TDataGridHeader *Header = nullptr;
    TDataGridDelegate *Delegate = nullptr;
    TActionList *alData = nullptr;
    TAction *aExportData = nullptr;
    TAction *aExportAsInsert = nullptr;
    TAction *aImportData = nullptr;
    TAction *aClipCopy = nullptr;
    TAction *aClipCopySelected = nullptr;
    TAction *aQFilterEquals = nullptr;
    TAction *aQFilterNotEquals = nullptr;
    TAction *aQFilterSmaller = nullptr;
    TAction *aQFilterGreater = nullptr;
    TAction *aQFilterSmallerEquals = nullptr;
    TAction *aQFilterGreaterEquals = nullptr;
    TAction *aSetFilter = nullptr;
    TAction *aDisableFilter = nullptr;
    TAction *aSetToNull = nullptr;
    TAction *aSetToEmptyString = nullptr;
    TAction *aSetToNow = nullptr;
    TAction *aEditBlob = nullptr;
    TAction *aDeleteRecords = nullptr;
    QMenu *pmData = nullptr;
    QMenu *pmPrint = nullptr;
    QToolButton *sbScale = nullptr;
    QToolButton *sbSave = nullptr;
    QToolButton *sbPrint = nullptr;
    QToolButton *sbSetup = nullptr;
    QPrintPreviewWidget *Preview() const { return m_preview; }
    IGridReport *Report() const { return m_report.get(); }
    // The form view's content (none while it is not built).
    QWidget *FormContent() const { return m_formContent; }
    QCheckBox *NullBox(const QString &FieldName) const { return m_nullBoxes.value(FieldName); }
    // The editor of a field on the form view.
    QWidget *FormEditor(const QString &FieldName) const;

    // ---- state ----
    const QString &SortFieldName() const { return m_sortField; }
    // 0 unsorted, 1 ascending, 2 descending.
    int SortState() const { return m_sortState; }

    // ---- operations ----
    void ApplyDisplayFormats();
    void HeaderClick(int Section);
    void LoadGridLayout();
    // The registry key of the stored layout; empty when the frame is not in a table editor.
    QString GridLayoutKey() const;
    void FitColumns();
    // The field of the focused grid column (none off the grid page or without data).
    DbField *FocusedField() const;
    void QuickFilter(TQuickFilterKind Kind);
    // Sets the filter text as a quick filter does (empty: no filter).
    void ApplyFilter(const QString &Text);
    void SetFilterExecute();
    // Set To NULL (0), Set To Empty String (1), Set To Now (2) on the focused field of the
    // selected rows (the current row when none is selected).
    void FieldCommand(int Command);
    void CopySelected();
    void EditBlob();
    void UpdateActions();
    void UpdateFilteredPanel();
    void UpdateModifiedPanel();
    void PageChanged(int Index);
    void BuildFormView();
    void RunPrintView();
    // A zoom item by its tag (a percentage, or 147 page width, 69 whole page, 73 two pages).
    void SetZoom(int Tag);
    void SavePrintReport();
    void PrintPrintReport();
    void PageSetup();

private:
    void BuildMenu();
    void BuildPrintPanel();
    void RebuildColumns();
    // The header's mark of the sort (State 0: none) and the tooltip that says what it sorts.
    void ShowSortMark(int Column, int State);
    void ApplySort(const QString &FieldName, int State);
    void OnNotice(const DbDataNotice &Notice);
    void RefreshFormEditors();
    void RefreshNullBoxes();
    void NullBoxChanged(QCheckBox *Box);
    // Before a post: a date or time editor of the form holding text that is no value, or left
    // empty with its "Null" unticked, refuses the post with the reason (EDatabaseError).
    void CheckFormValues();
    // An ENUM without an empty member: unticking its "Null" leaves a choice to be made.
    bool NeedsChoice(const DbField *Field) const;
    void WriteFormValue(const QString &FieldName, const QString &Text);
    // The same for text typed into the field's editor, which keeps it as typed.
    void TypeFormValue(const QString &FieldName, const QString &Text);
    // Remembers how Field stood before the form first changes it in this edit.
    void NoteFormChange(const DbField *Field);
    // Escape in the editor of a field: puts back what was typed there since the row's edit began
    // (a change that began the edit ends it); with nothing to put back, cancels the row's edit.
    void FormEscape(const QString &FieldName);
    QWidget *MakeFormEditor(DbField *Field, QWidget *Parent, int Top);
    QString BlobCaption() const;

    TDataFrame *m_frame;
    int m_listener = 0;
    QString m_sortField;
    int m_sortState = 0;
    QMap<QString, QCheckBox *> m_nullBoxes;
    QMap<QString, QWidget *> m_formEditors;
    QPointer<QWidget> m_formContent;
    QPointer<QPrintPreviewWidget> m_preview;
    std::unique_ptr<IGridReport> m_report;
    bool m_updatingForm = false;
    bool m_rebuildPending = false;
    const TMyFields *m_formTableFields = nullptr;
    bool m_writingForm = false;
    // What Escape in a form editor puts back: the field before the form first changed it in this
    // edit, and whether that change began the edit.
    struct TFormUndo {
        DbDataSet::FieldState Field;
        bool BeganEdit = false;
    };
    QMap<QString, TFormUndo> m_formUndo;
    // The fields whose editors the user typed into in this edit; their text may not be a value
    // yet (a date typed halfway, or one that is no date), so a refresh within the edit leaves it.
    QSet<QString> m_formTyping;
};

// Makes the data views of an open window show the new display formats and grid options when the
// environment options change.
void InstallDataFrameOptionHooks();
