#pragma once

#include "shell/ChildF.h"

#include <QPointer>
#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TAction;
class TActionList;
class TBar;
class TBarButton;
class TBarItem;
class TBarManager;
class TBarPopupMenu;
class TDockControl;
class TMyDatabase;

// One object chosen for printing: a table (kind 2) or a user-defined function (kind 3), with the
// sections printed of it (psfFields, psfIndices, psfDescription, psfDDL of editors/FastRep.h).
struct TPrintItem {
    QString Name;
    int Kind = 2;
    QString Description;
    quint8 Sections = 0;
};

// The Print Metadata window: the tables and functions of a database on the left, the ones chosen
// for printing on the right with the sections printed of each, and the preview of their metadata
// report. One window for the program.
class TfmPrintMetadata : public TfmChild
{
    Q_OBJECT
public:
    explicit TfmPrintMetadata(QWidget *Owner = nullptr);
    ~TfmPrintMetadata() override;

    TBarManager *bm = nullptr;
    TDockControl *dcTop = nullptr;
    TDockControl *dcBottom = nullptr;
    TBar *ToolBar = nullptr;
    TActionList *ActionList = nullptr;
    TAction *aShowTables = nullptr;
    TAction *aShowUDFs = nullptr;
    TAction *aPrint = nullptr;
    TAction *aPreview = nullptr;
    TBarButton *bbDatabases = nullptr;
    TBarButton *bbShowTables = nullptr;
    TBarButton *bbShowUDFs = nullptr;
    TBarButton *bbShowAll = nullptr;
    TBarButton *bbPrint = nullptr;
    TBarButton *bbPreview = nullptr;
    TBarPopupMenu *pmDBList = nullptr;

    QWidget *paAllObjects = nullptr;
    QLabel *paAllObjectsHeader = nullptr;
    QTreeWidget *tlAllObjects = nullptr;
    QWidget *paPrintObjects = nullptr;
    QLabel *paPrintObjectsHeader = nullptr;
    QTreeWidget *tlPrintObjects = nullptr;
    QWidget *paPrintOptions = nullptr;
    QCheckBox *chFields = nullptr;
    QCheckBox *chIndices = nullptr;
    QCheckBox *chDDL = nullptr;
    QCheckBox *chDescription = nullptr;
    QPushButton *buAdd = nullptr;
    QPushButton *buAddAll = nullptr;
    QPushButton *buRemove = nullptr;
    QPushButton *buRemoveAll = nullptr;

    // The objects chosen, in the order they were added.
    const std::vector<std::unique_ptr<TPrintItem>> &PrintList() const { return m_printList; }
    // Set while the "All" view fills both kinds.
    bool ShowAll() const { return m_showAll; }

    // ---- the window ----
    void InitHelpContext() override;
    int GetObjectTypeCode() const override;
    QString GetStorageKey() const override;
    QString GetStorageSection() const override;
    TBarManager *GetBarManager() const override { return bm; }
    void FormCreate() override;
    void FormShow() override;
    void FormClose(TCloseAction &Action) override;
    // The caption names the database; the print list is emptied and the view that is down is
    // filled again from the new database.
    void SetDatabase(TMyDatabase *Database) override;

    // ---- commands ----
    void aShowTablesExecute();
    void aShowUDFsExecute();
    void bbShowAllClick();
    void buAddClick();
    void buAddAllClick();
    void buRemoveClick();
    void buRemoveAllClick();
    // Both show the report's preview, which prints.
    void aPreviewExecute();
    void aPrintExecute();
    void ActionListUpdate();
    // Rebuilds the database menu (what opening it does).
    void pmDBListPopup();
    // A database picked from the menu; a disconnected one is connected when the user agrees.
    void miSelDBClick(TMyDatabase *Database);
    // The database items of the menu, in order.
    QList<TBarItem *> DBListItems() const;

    // The item a row of tlPrintObjects stands for.
    static TPrintItem *RowItem(const QTreeWidgetItem *Row);

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void CreateControls();
    // Fills tlAllObjects with the objects of Kind (2 tables, 3 functions) not chosen yet and
    // shows the chosen ones of that kind.
    void FillObjects(int Kind);
    // Which view is down: 2 tables, 3 functions, 0 all.
    int ShownKind() const;
    void RefillShownView();
    void ClearPrintList();
    void AddRows(const QList<QTreeWidgetItem *> &Rows);
    void RemoveRows(const QList<QTreeWidgetItem *> &Rows);
    QTreeWidgetItem *AddAvailableRow(const QString &Name, int Kind, const QString &Description);
    static void FocusRow(QTreeWidget *List, int Position);
    void PrintSelectionChanged();
    void OptionClicked(QCheckBox *Box, quint8 Section);
    void ArrangePanels();
    void ShowPreview();

    std::vector<std::unique_ptr<TPrintItem>> m_printList;
    bool m_showAll = false;
    bool m_settingOptions = false;
    bool m_filled = false;
    QList<QPointer<TBarItem>> m_dbListItems;
};

// Brings the Print Metadata window to the front (restored when minimised), or makes it, and gives
// it Database.
TfmPrintMetadata *ShowPrintMetadata(TMyDatabase *Database);
// The open window, or nullptr.
TfmPrintMetadata *PrintMetadataWindow();
