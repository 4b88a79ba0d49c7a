#pragma once

#include "shell/QBStyles.h"
#include "visual/querybuilder/QBMySQLParser.h"
#include "visual/querybuilder/QBObjects.h"
#include "visual/querybuilder/QBStorage.h"

#include <QPixmap>
#include <QWidget>
#include <functional>
#include <memory>

class QSplitter;
class TPageControl;
class TQBSelectGrid;
class TQBWorkArea;

// What the builder asks of the panels on its four pages. Every answer has a harmless default, so
// that a page may hold a panel that needs only some of them.
class TQBPagePanel
{
public:
    virtual ~TQBPagePanel() = default;
    // Empties the panel.
    virtual void ClearPanel() = 0;
    // Shows the model's present state.
    virtual void RefreshPanel() = 0;
    // Repaints after a colour or style change.
    virtual void RepaintPanel() {}
    // A box was renamed: references to the old name follow.
    virtual void ReplaceTableName(const QString & /*OldName*/, const QString & /*NewName*/) {}
    // False when the panel had to close its field picker (the page then stays).
    virtual bool CloseFieldTree() { return true; }
    virtual void SaveConditionOperators() {}
    virtual void RestoreConditionOperators() {}
    // The selection page: the fields its rows may take (box.field), and the output name the
    // current row shows.
    virtual void SetSelectableFields(const QStringList & /*Fields*/) {}
    virtual void ShowOutputName(const QString & /*Name*/) {}
};

// A view of the work area's boxes.
class TQBTableList
{
public:
    explicit TQBTableList(TQBWorkArea *WorkArea) : m_workArea(WorkArea) {}
    int Count() const;
    TQBTable *Items(int Index) const;
    // The first box whose name equals Name exactly.
    TQBTable *FindByName(const QString &Name) const;
    TQBTable *AddTable(const QString &TableName, const QString &Alias, const TQBColumns *Columns);
    TQBTable *AddStoredProc(const QString &TableName, const QString &Alias, const TQBColumns &Params,
                            const TQBColumns *Columns);

private:
    TQBWorkArea *m_workArea;
};

// A view of the work area's links; nullptr for an index out of range.
class TQBLinkList
{
public:
    explicit TQBLinkList(TQBWorkArea *WorkArea) : m_workArea(WorkArea) {}
    int Count() const;
    TQBLink *Items(int Index) const;

private:
    TQBWorkArea *m_workArea;
};

// What is added or removed.
enum class TQBAction { Add, Remove };

// The visual SELECT designer: a work area of table boxes and links over four pages (criteria,
// selection, group criteria, sorting). The statement lives only in the parser's model: setting SQL
// parses it and rebuilds the picture, edits in the picture change the model, and GetSQL renders it.
class TCustomQueryBuilder : public QWidget, public TQBLookOwner
{
    Q_OBJECT
    Q_PROPERTY(QString About READ About WRITE SetAbout STORED false)
    Q_PROPERTY(QString _Version READ Version WRITE SetVersion STORED false)
    Q_PROPERTY(QStringList Aggregates READ Aggregates WRITE SetAggregates)
    Q_PROPERTY(QStringList Functions READ Functions WRITE SetFunctions)
    Q_PROPERTY(QStringList Keywords READ Keywords WRITE SetKeywords)
    Q_PROPERTY(TQBOperators *Operators READ Operators)
    Q_PROPERTY(QBStored::TQBOptions Options READ StoredOptions WRITE SetStoredOptions)
    Q_PROPERTY(TQBPalette *Palette READ Palette)
    Q_PROPERTY(TQBStyle *Style READ Style)
    Q_PROPERTY(TQBStorage *Storage READ Storage)
    Q_PROPERTY(bool QuoteIdentifiers READ QuoteIdentifiers WRITE SetQuoteIdentifiers)
    Q_PROPERTY(TQBScriptFormat *ScriptFormat READ ScriptFormat)
    Q_PROPERTY(int TabHeight READ TabHeight WRITE SetTabHeight)
    Q_PROPERTY(QBStored::TQBVisibleTabs VisibleTabs READ StoredVisibleTabs WRITE SetStoredVisibleTabs)
public:
    explicit TCustomQueryBuilder(QWidget *Owner = nullptr);
    ~TCustomQueryBuilder() override;

    // Whether a published property holds a value worth storing ("stored when"): the lists when
    // they differ from the dialect's own, the sets and numbers when they differ from their
    // defaults, the owned objects always, About and _Version never.
    Q_INVOKABLE bool IsStored(const QString &Property) const;

    // Ends loading: the pending tabs apply and the stored diagram is read.
    virtual void Loaded();
    bool IsLoading() const { return m_loading; }

    virtual QString GetSQL() const;
    virtual void SetSQL(const QString &Text);
    void Clear();
    void BeginUpdate();
    void EndUpdate();
    void RefreshActivePage();
    virtual void SaveConditionOperators();
    virtual void RestoreConditionOperators();

    // Storage of the diagram; False when anything failed (the failure is not passed on).
    bool SaveToIniFile(const QString &FileName, bool IncludeSQL);
    bool LoadFromIniFile(const QString &FileName, bool IncludeSQL);
    bool SaveToRegistry(RegistryRoot RootKey, const QString &Path, bool IncludeSQL);
    bool LoadFromRegistry(RegistryRoot RootKey, const QString &Path, bool IncludeSQL);

    // Asked by the work area before it adds or removes a box or a link.
    bool DoAddRemoveTable(TQBTable *Table, TQBAction Action);
    bool DoAddRemoveLink(TQBLink *Link, TQBAction Action);

    // ---- model synchronisation: the work area's and the panels' events ----
    void TableAdded(TQBTable *Box);
    void TableRemoved(TQBTable *Box);
    void TableRenamed(TQBTable *Box, const QString &OldName);
    void FieldChecked(TQBTable *Box, TQBListItem *Line);
    void FieldSet(const QString &Source, const QString &Aggregate, const QString &OutputName, bool Flag);
    void FieldChanging(const QString &Source, const QString &Aggregate, const QString &OutputName, bool Flag);
    void FieldDeleted(const QString &Source, const QString &Aggregate, const QString &OutputName, bool Flag);
    void OutputNameChange(const QString &Source, const QString &OldName, QString &NewName);
    void GetOutputFields(QStringList &List);

    // ---- published ----
    QString About() const { return QString(); }
    void SetAbout(const QString &) {}
    QString Version() const { return QStringLiteral("2.6"); }
    void SetVersion(const QString &) {}
    QStringList Aggregates() const;
    void SetAggregates(const QStringList &Value);
    QStringList Functions() const;
    void SetFunctions(const QStringList &Value);
    QStringList Keywords() const;
    void SetKeywords(const QStringList &Value);
    TQBOperators *Operators() const;
    TQBOptions Options() const { return m_options; }
    void SetOptions(TQBOptions Value) { m_options = Value; }
    TQBPalette *Palette() const { return m_palette.get(); }
    TQBStyle *Style() const { return m_style.get(); }
    TQBStorage *Storage() const { return m_storage.get(); }
    bool QuoteIdentifiers() const;
    void SetQuoteIdentifiers(bool Value);
    TQBScriptFormat *ScriptFormat() const;
    int TabHeight() const;
    void SetTabHeight(int Value);
    TQBVisibleTabs VisibleTabs() const { return m_visibleTabs; }
    void SetVisibleTabs(TQBVisibleTabs Value);

    QString SQL() const { return GetSQL(); }
    void SetSQLText(const QString &Text) { SetSQL(Text); }

    // ---- parts ----
    TQBSelectParser *Parser() const { return m_parser.get(); }
    TQBWorkArea *WorkArea() const { return m_workArea; }
    TQBTableList *TableList() const { return m_tableList.get(); }
    TQBLinkList *LinkList() const { return m_linkList.get(); }
    TPageControl *PageCtrl() const { return m_pageCtrl; }
    QSplitter *Splitter() const { return m_splitter; }
    // The two pictures of the field picker: a table and a field.
    const QList<QPixmap> &Images() const { return m_images; }
    // The panels on the four pages (criteria, selection, group criteria, sorting); the page takes
    // the widget.
    void SetPanel(int Page, TQBPagePanel *Panel, QWidget *Widget);
    TQBPagePanel *Panel(int Page) const;
    bool ListUnselectedFields() const { return m_listUnselectedFields; }

    // ---- events ----
    std::function<void(const QString &NameOfTable, std::optional<TQBColumns> &ADataSet,
                       std::optional<TQBColumns> &AParams)>
        OnGetTableFields;
    std::function<void(QObject *Sender, TQBTable *Table, TQBAction Action, bool &Accept)> OnAddRemoveTable;
    std::function<void(QObject *Sender, TQBLink *Link, TQBAction Action, bool &Accept)> OnAddRemoveLink;
    std::function<void(QObject *Sender, TQBTable *SProcedure, TQBListItem *ListItem)> OnEnterProcParameter;
    void SetOnParserError(const TQBParserErrorEvent &Handler);
    const TQBParserErrorEvent &OnParserError() const;

    // TQBLookOwner
    bool CanRepaintLook() const override { return !m_loading; }
    void RepaintCriteriaPanels() override;
    void RepaintWorkArea() override;

protected:
    void showEvent(QShowEvent *Event) override;
    virtual std::unique_ptr<TQBSelectParser> CreateParser() const;
    // Dialects call this from their constructor, where CreateParser answers for them.
    void Create();
    struct TDeferCreate {};
    TCustomQueryBuilder(QWidget *Owner, TDeferCreate);

private:
    QBStored::TQBOptions StoredOptions() const;
    void SetStoredOptions(QBStored::TQBOptions Value);
    QBStored::TQBVisibleTabs StoredVisibleTabs() const;
    void SetStoredVisibleTabs(QBStored::TQBVisibleTabs Value);
    bool IsAggregatesStored() const;
    bool IsFunctionsStored() const;
    bool IsKeywordsStored() const;
    bool IsOptionsStored() const { return m_options != TQBOptions{qboRowSelect}; }
    bool IsQuoteIdentifiersStored() const { return !QuoteIdentifiers(); }
    bool IsTabHeightStored() const { return TabHeight() != 170; }
    bool IsVisibleTabsStored() const;

    // SetSQL's steps after the parse: boxes for the table defs, then links for the joins.
    void RebuildBoxes();
    void RebuildLinks();
    void ReportFieldNotFound(const QString &Field);
    void ShowPage(int Index);
    void FirstVisiblePage();
    // The field def of Name in Table, without regard to case.
    static TQBFieldDef *FieldNoCase(const TQBTableDef *Table, const QString &Name);
    // The selection page's grid, when the page holds the standard panel.
    TQBSelectGrid *SelectionGrid() const;
    // The select-list entry of the grid row an event is about (nullptr for a new row); without a
    // reporting grid, the entry of that output name in the source's table def.
    TQBFieldDef *SelectionRowField(const QString &Source, const QString &OutputName) const;
    // Whether a row's output name is only what it shows when the user named nothing.
    bool IsDefaultOutputName(const QString &Source, const QString &OutputName) const;
    // Base, or Base with a number, that no other entry of the select list has as its column name.
    QString UniqueOutputName(const QString &Base, const TQBFieldDef *Except) const;
    // The boxes' column lines checked exactly for the columns the select list holds.
    void SyncCheckMarks();
    void RefreshIfSelectionOrSorting();
    void ApplyTabHeight();
    void SaveOnDestroy();
    // The four pages' panels, bound to the model and to the handlers above.
    void CreatePanels();

    std::unique_ptr<TQBSelectParser> m_parser;
    std::unique_ptr<TQBPalette> m_palette;
    std::unique_ptr<TQBStyle> m_style;
    std::unique_ptr<TQBStorage> m_storage;
    TQBWorkArea *m_workArea = nullptr;
    std::unique_ptr<TQBTableList> m_tableList;
    std::unique_ptr<TQBLinkList> m_linkList;
    TPageControl *m_pageCtrl = nullptr;
    QSplitter *m_splitter = nullptr;
    TQBPagePanel *m_panels[4] = {nullptr, nullptr, nullptr, nullptr};
    QList<QPixmap> m_images;
    TQBOptions m_options{qboRowSelect};
    TQBVisibleTabs m_visibleTabs{qbtCriterions, qbtSelection, qbtGroupCriterions, qbtSorting};
    TQBVisibleTabs m_pendingTabs{qbtCriterions, qbtSelection, qbtGroupCriterions, qbtSorting};
    int m_tabHeight = 170;
    bool m_loading = true;
    bool m_listUnselectedFields = true;
    bool m_rebuilding = false;
    // Set by FieldChanging when the row's old output name was only a default.
    bool m_defaultNameBefore = false;
    QStringList m_defaultAggregates;
    QStringList m_defaultFunctions;
    QStringList m_defaultKeywords;
};

// The builder of the MySQL dialect.
class TMySQLQueryBuilder : public TCustomQueryBuilder
{
    Q_OBJECT
public:
    explicit TMySQLQueryBuilder(QWidget *Owner = nullptr);
    TQBMySelectParser *MyParser() const { return static_cast<TQBMySelectParser *>(Parser()); }

protected:
    std::unique_ptr<TQBSelectParser> CreateParser() const override;
};
