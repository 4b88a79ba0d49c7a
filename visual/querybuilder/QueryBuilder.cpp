/*
 * Ties the visual SELECT designer together: Create builds the parser, the work area and the four
 * pages, and callbacks carry events from the boxes and panels to the builder's handlers. SetSQL
 * goes the other way: it clears everything, lets the parser fill its model, then RebuildBoxes asks
 * the host for each table's columns and adds boxes, and RebuildLinks draws the joins. The parser's
 * model is the state that panels, lists and boxes share, so it is created first and released last.
 * Until Loaded runs, visible tabs are only remembered and destruction saves nothing.
 */
#include "visual/querybuilder/QueryBuilder.h"

#include "visual/querybuilder/QBCriteriaPanel.h"
#include "visual/querybuilder/QBOrderPanel.h"
#include "visual/querybuilder/QBSelectPanel.h"

#include "platform/classes/DragDrop.h"
#include "platform/classes/PageControl.h"
#include "visual/querybuilder/QBUtils.h"
#include "visual/querybuilder/QBWorkArea.h"

#include <QBitmap>
#include <QMetaProperty>
#include <QSet>
#include <QHash>
#include <QSplitter>
#include <QVBoxLayout>

// ---- list views ----

int TQBTableList::Count() const
{
    // Without a work area the view reads as empty, so callers can loop on Count without a null
    // check of their own.
    return m_workArea ? int(m_workArea->Tables().size()) : 0;
}

TQBTable *TQBTableList::Items(int Index) const
{
    // QList::value gives a null pointer for an index out of range, so a bad index and a missing
    // work area look the same to the caller.
    return m_workArea ? m_workArea->Tables().value(Index) : nullptr;
}

TQBTable *TQBTableList::FindByName(const QString &Name) const
{
    if (!m_workArea)
        return nullptr;
    // The comparison is case-sensitive. RebuildLinks searches here with the aliases from the
    // model, so a box must carry its alias before links are made.
    for (TQBTable *t : m_workArea->Tables())
        if (t->GetName() == Name)
            return t;
    return nullptr;
}

// The result can be null, which RebuildBoxes takes as "no box for this table" and goes on with the
// next one.
TQBTable *TQBTableList::AddTable(const QString &TableName, const QString &Alias, const TQBColumns *Columns)
{
    return m_workArea ? m_workArea->AddTable(TableName, Alias, Columns) : nullptr;
}

TQBTable *TQBTableList::AddStoredProc(const QString &TableName, const QString &Alias, const TQBColumns &Params,
                                      const TQBColumns *Columns)
{
    return m_workArea ? m_workArea->AddStoredProc(TableName, Alias, Params, Columns) : nullptr;
}

int TQBLinkList::Count() const
{
    return m_workArea ? int(m_workArea->Links().size()) : 0;
}

TQBLink *TQBLinkList::Items(int Index) const
{
    // An index out of range yields null here as well, through QList::value.
    return m_workArea ? m_workArea->Links().value(Index) : nullptr;
}

// ---- creation ----

TCustomQueryBuilder::TCustomQueryBuilder(QWidget *Owner) : QWidget(Owner)
{
    // While a base constructor runs, virtual calls stop at this class, so the Create call here
    // always gets the parser made by TCustomQueryBuilder::CreateParser.
    Create();
}

// Leaves the object without parser or widgets. The derived constructor has to call Create in its
// own body, before any other method, because nearly all of them dereference m_parser, m_workArea
// or m_pageCtrl.
TCustomQueryBuilder::TCustomQueryBuilder(QWidget *Owner, TDeferCreate) : QWidget(Owner) {}

// At file scope: the resource's initialiser is declared where the macro stands.
static void InitQueryBuilderResources()
{
    // A function-local static runs the initialiser once, however many builders are created.
    static const bool done = [] {
        // Resources linked in from a static library are not registered by themselves; without this
        // call the ":/querybuilder/" paths could fail to resolve.
        Q_INIT_RESOURCE(querybuilder);
        return true;
    }();
    (void)done;
}

// A picture whose bottom-left pixel's colour is transparent.
static QPixmap MaskedPicture(const QString &Resource)
{
    QPixmap picture(Resource);
    // A picture that did not load has no pixels, so there is no corner colour to read; the null
    // pixmap goes back unchanged.
    if (picture.isNull())
        return picture;
    const QImage image = picture.toImage();
    picture.setMask(QBitmap::fromImage(
        image.createMaskFromColor(image.pixel(0, image.height() - 1), Qt::MaskInColor)));
    return picture;
}

// Runs once per object, from a constructor. The order matters: resources before pictures, the
// parser before everything that reads or keeps a pointer to it, and the pages before the panels
// placed on them.
void TCustomQueryBuilder::Create()
{
    InitQueryBuilderResources();
    resize(300, 340);
    m_parser = CreateParser();
    // The dialect's own lists are copied before any setter can change them. IsStored later
    // compares the current lists with these copies to decide whether they are worth storing.
    m_defaultAggregates = m_parser->Aggregates().List();
    m_defaultFunctions = m_parser->Scanner()->Functions().List();
    m_defaultKeywords = m_parser->Scanner()->Keywords().List();
    m_storage = std::make_unique<TQBStorage>();
    m_palette = std::make_unique<TQBPalette>(this);
    m_style = std::make_unique<TQBStyle>(this);
    m_images << MaskedPicture(QStringLiteral(":/querybuilder/TABLEBMP"))
             << MaskedPicture(QStringLiteral(":/querybuilder/FIELDBMP"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->setHandleWidth(5);
    m_splitter->setChildrenCollapsible(false);
    layout->addWidget(m_splitter);

    // The builder takes drags from other controls (the window drops tables on it); attached
    // before the work area, which lies on top of it and hands on what is not its own.
    TDragControl::Attach(this);
    m_workArea = new TQBWorkArea(this);
    m_splitter->addWidget(m_workArea);
    m_workArea->setMouseTracking(true);
    // The four callbacks are in place before the first box can be added, so no change in the
    // picture escapes the model. The destructor clears the same four.
    m_workArea->OnFieldChecked = [this](TQBTable *Box, TQBListItem *Line) { FieldChecked(Box, Line); };
    m_workArea->OnTableAdded = [this](QObject *, TQBTable *Box) { TableAdded(Box); };
    m_workArea->OnTableRemoved = [this](QObject *, TQBTable *Box) { TableRemoved(Box); };
    m_workArea->OnTableRenamed = [this](TQBTable *Box, const QString &OldName) { TableRenamed(Box, OldName); };
    // Both views keep a bare pointer to the work area and own nothing, so they can be made only
    // once it exists.
    m_tableList = std::make_unique<TQBTableList>(m_workArea);
    m_linkList = std::make_unique<TQBLinkList>(m_workArea);

    m_pageCtrl = new TPageControl(this);
    m_pageCtrl->setObjectName(QStringLiteral("PageCtrl"));
    // The order of the captions fixes the page numbers used as plain indexes elsewhere: 0 and 2
    // are the criteria pages, 1 is the selection, 3 is the sorting.
    for (const char *caption : {"Criteria", "Selection", "Grouping criteria", "Sorting"})
        m_pageCtrl->addTab(new QWidget, tr(caption));
    m_splitter->addWidget(m_pageCtrl);
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);
    // The page control keeps its height when the builder is resized, as a bottom-aligned part;
    // dragging the splitter changes it.
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] { m_tabHeight = m_pageCtrl->height(); });
    // Pages are refreshed when they come to the front, so a change in the model need not redraw a
    // page that is hidden.
    m_pageCtrl->OnChange = [this](QObject *) { RefreshActivePage(); };
    m_pageCtrl->OnChanging = [this](QObject *, bool &AllowChange) {
        // A criteria panel whose field picker is open closes it and keeps its page.
        for (int page : {0, 2})
            if (m_panels[page] && !m_panels[page]->CloseFieldTree())
                AllowChange = false;
    };
    // Comes last because each panel is created on a page of m_pageCtrl and is given the finished
    // parser.
    CreatePanels();
}

void TCustomQueryBuilder::CreatePanels()
{
    auto *where = new TQBWherePanel(m_pageCtrl->widget(0));
    where->SetQuery(m_parser.get());
    where->Prepare();
    // The panel is passed twice: once as the interface the builder calls, once as the widget to be
    // laid out on the page.
    SetPanel(0, where, where);

    auto *select = new TQBSelectPanel(m_pageCtrl->widget(1));
    select->SetQuery(m_parser.get());
    TQBSelectGrid *grid = select->Grid();
    // The grid knows nothing of the model; it reports rows by source, aggregate and output name,
    // and the builder's handlers do the rest.
    grid->OnFieldSet = [this](const QString &Source, const QString &Aggregate, const QString &OutputName, bool Flag) {
        FieldSet(Source, Aggregate, OutputName, Flag);
    };
    grid->OnFieldChanging = [this](const QString &Source, const QString &Aggregate, const QString &OutputName,
                                   bool Flag) { FieldChanging(Source, Aggregate, OutputName, Flag); };
    grid->OnFieldDeleted = [this](const QString &Source, const QString &Aggregate, const QString &OutputName,
                                  bool Flag) { FieldDeleted(Source, Aggregate, OutputName, Flag); };
    // NewName is handed on by reference, so OutputNameChange can replace the typed name and the
    // grid receives the result.
    grid->OnOutputNameChange = [this](const QString &Source, const QString &OldName, QString &NewName) {
        OutputNameChange(Source, OldName, NewName);
    };
    select->Clear();
    SetPanel(1, select, select);

    auto *having = new TQBHavingPanel(m_pageCtrl->widget(2));
    having->SetQuery(m_parser.get());
    having->Prepare();
    SetPanel(2, having, having);

    auto *order = new TQBOrderPanel(m_pageCtrl->widget(3));
    order->SetQuery(m_parser.get());
    // The sorting panel fetches the output names through this callback when it needs them, instead
    // of keeping a list that would go stale.
    order->OnGetOutputFields = [this](QObject *, QStringList &List) { GetOutputFields(List); };
    SetPanel(3, order, order);
}

TCustomQueryBuilder::~TCustomQueryBuilder()
{
    // Saving comes first, while parser, storage and boxes still exist. A builder on which Loaded
    // was never called writes nothing, so it cannot overwrite a stored diagram with an empty one.
    if (!m_loading)
        SaveOnDestroy();
    m_tableList.reset();
    m_linkList.reset();
    // The boxes and links go before the model they would report to.
    if (m_workArea) {
        // The work area is a child widget and is deleted by QWidget's destructor, after this body
        // and after the parser is gone. With the callbacks cleared, boxes removed at that point
        // cannot call into the released model.
        m_workArea->OnFieldChecked = nullptr;
        m_workArea->OnTableAdded = nullptr;
        m_workArea->OnTableRemoved = nullptr;
        m_workArea->OnTableRenamed = nullptr;
    }
    m_style.reset();
    m_palette.reset();
    m_storage.reset();
    m_parser.reset();
}

std::unique_ptr<TQBSelectParser> TCustomQueryBuilder::CreateParser() const
{
    return std::make_unique<TQBSelectParser>();
}

void TCustomQueryBuilder::Loaded()
{
    // Has to be cleared before SetVisibleTabs below, which otherwise would only store the value as
    // pending again.
    m_loading = false;
    const TQBVisibleTabs pending = m_pendingTabs;
    // SetVisibleTabs ignores a value equal to the current one, so the current set is made the
    // complement of the wanted one. With pending bits 0011 it becomes 1100; the two can never be
    // equal, and the tabs are applied even when they are the defaults.
    m_visibleTabs = TQBVisibleTabs::FromBits(~pending.Bits() & 0xF); // so that the write applies
    SetVisibleTabs(pending);
    // The registry or the INI file is read only when its path or file name is more than blanks;
    // otherwise the builder stays as it is. SaveOnDestroy tests the same conditions, so reading
    // and writing use the same place.
    if (m_storage->StorageType == qstRegistry && !m_storage->RegistryPath.trimmed().isEmpty())
        LoadFromRegistry(m_storage->RegistryRoot, m_storage->RegistryPath, m_storage->IncludeSQL);
    else if (m_storage->StorageType == qstIniFile && !m_storage->IniFileName.trimmed().isEmpty())
        LoadFromIniFile(m_storage->IniFileName, m_storage->IncludeSQL);
}

void TCustomQueryBuilder::SaveOnDestroy()
{
    if (m_storage->StorageType == qstRegistry && !m_storage->RegistryPath.trimmed().isEmpty())
        SaveToRegistry(m_storage->RegistryRoot, m_storage->RegistryPath, m_storage->IncludeSQL);
    else if (m_storage->StorageType == qstIniFile && !m_storage->IniFileName.trimmed().isEmpty())
        SaveToIniFile(m_storage->IniFileName, m_storage->IncludeSQL);
}

// ---- published ----

QStringList TCustomQueryBuilder::Aggregates() const
{
    return m_parser->Aggregates().List();
}

void TCustomQueryBuilder::SetAggregates(const QStringList &Value)
{
    // The names are passed on as given, unlike functions and keywords, which are upper-cased
    // first.
    m_parser->Aggregates().SetList(Value);
    // The panels offer the new names.
    if (auto *select = dynamic_cast<TQBSelectPanel *>(m_panels[1]))
        select->SetQuery(m_parser.get());
    // The cast skips a page that is empty or holds some other kind of panel, as SetPanel accepts
    // any TQBPagePanel.
    for (int page : {0, 2})
        if (auto *panel = dynamic_cast<TQBCriterionPanel *>(m_panels[page]))
            panel->BuildMenus();
}

// Whether List differs from Default, both read as the sorted comma text.
static bool DiffersFromDefault(const QStringList &List, const QStringList &Default)
{
    // Going through TQBSortedList makes the order of the names irrelevant: the same names listed
    // differently do not count as a change.
    TQBSortedList a, b;
    a.SetList(List);
    b.SetList(Default);
    return a.CommaText() != b.CommaText();
}

bool TCustomQueryBuilder::IsAggregatesStored() const
{
    return DiffersFromDefault(Aggregates(), m_defaultAggregates);
}

QStringList TCustomQueryBuilder::Functions() const
{
    return m_parser->Scanner()->Functions().List();
}

void TCustomQueryBuilder::SetFunctions(const QStringList &Value)
{
    QStringList upper = Value;
    // Works on a copy, so the caller's list keeps its own spelling.
    UpperCaseStrings(&upper);
    m_parser->Scanner()->Functions().SetList(upper);
}

bool TCustomQueryBuilder::IsFunctionsStored() const
{
    return DiffersFromDefault(Functions(), m_defaultFunctions);
}

QStringList TCustomQueryBuilder::Keywords() const
{
    return m_parser->Scanner()->Keywords().List();
}

void TCustomQueryBuilder::SetKeywords(const QStringList &Value)
{
    QStringList upper = Value;
    UpperCaseStrings(&upper);
    m_parser->Scanner()->Keywords().SetList(upper);
}

bool TCustomQueryBuilder::IsKeywordsStored() const
{
    return DiffersFromDefault(Keywords(), m_defaultKeywords);
}

TQBOperators *TCustomQueryBuilder::Operators() const
{
    return m_parser->Operators();
}

QBStored::TQBOptions TCustomQueryBuilder::StoredOptions() const
{
    return ToStoredSet<QBStored::TQBOptions>(m_options);
}

void TCustomQueryBuilder::SetStoredOptions(QBStored::TQBOptions Value)
{
    m_options = FromStoredSet<TQBOption>(Value);
}

QBStored::TQBVisibleTabs TCustomQueryBuilder::StoredVisibleTabs() const
{
    return ToStoredSet<QBStored::TQBVisibleTabs>(m_visibleTabs);
}

void TCustomQueryBuilder::SetStoredVisibleTabs(QBStored::TQBVisibleTabs Value)
{
    // Goes through SetVisibleTabs, so a value read from storage during loading waits for Loaded
    // like any other.
    SetVisibleTabs(FromStoredSet<TQBVisibleTab>(Value));
}

// Seven properties have a rule of their own; the others fall back on the STORED attribute in the
// class declaration. TabHeight at 170 gives false, Palette has no STORED clause and gives true,
// About is declared STORED false and gives false.
bool TCustomQueryBuilder::IsStored(const QString &Property) const
{
    static const QHash<QString, bool (TCustomQueryBuilder::*)() const> rules{
        {QStringLiteral("Aggregates"), &TCustomQueryBuilder::IsAggregatesStored},
        {QStringLiteral("Functions"), &TCustomQueryBuilder::IsFunctionsStored},
        {QStringLiteral("Keywords"), &TCustomQueryBuilder::IsKeywordsStored},
        {QStringLiteral("Options"), &TCustomQueryBuilder::IsOptionsStored},
        {QStringLiteral("QuoteIdentifiers"), &TCustomQueryBuilder::IsQuoteIdentifiersStored},
        {QStringLiteral("TabHeight"), &TCustomQueryBuilder::IsTabHeightStored},
        {QStringLiteral("VisibleTabs"), &TCustomQueryBuilder::IsVisibleTabsStored},
    };
    // QHash::value returns a null member pointer for a name without a rule, which leads on to the
    // meta-object lookup.
    if (const auto rule = rules.value(Property))
        return (this->*rule)();
    const int index = metaObject()->indexOfProperty(Property.toLatin1().constData());
    // An unknown name has index -1 and counts as not stored.
    return index >= 0 && metaObject()->property(index).isStored();
}

bool TCustomQueryBuilder::IsVisibleTabsStored() const
{
    return m_visibleTabs != TQBVisibleTabs{qbtCriterions, qbtSelection, qbtGroupCriterions, qbtSorting};
}

bool TCustomQueryBuilder::QuoteIdentifiers() const
{
    return m_parser->Scanner()->QuoteIdentifiers();
}

void TCustomQueryBuilder::SetQuoteIdentifiers(bool Value)
{
    m_parser->Scanner()->SetQuoteIdentifiers(Value);
}

TQBScriptFormat *TCustomQueryBuilder::ScriptFormat() const
{
    return m_parser->ScriptFormat();
}

int TCustomQueryBuilder::TabHeight() const
{
    return m_tabHeight;
}

void TCustomQueryBuilder::SetTabHeight(int Value)
{
    if (Value == m_tabHeight)
        return;
    // The height is remembered even while the builder is hidden; showEvent applies it later.
    m_tabHeight = Value;
    ApplyTabHeight();
}

void TCustomQueryBuilder::ApplyTabHeight()
{
    // The splitter shares out its own height only once it has one.
    if (!m_splitter->isVisible())
        return;
    // The handle takes its share first. With a splitter 340 high, a handle of 5 and a tab height
    // of 170, the work area gets 165 and the pages 170. If the pages want more than there is, qMax
    // keeps the first size from going negative.
    const int total = m_splitter->height() - m_splitter->handleWidth();
    m_splitter->setSizes({qMax(0, total - m_tabHeight), m_tabHeight});
}

void TCustomQueryBuilder::showEvent(QShowEvent *Event)
{
    QWidget::showEvent(Event);
    ApplyTabHeight();
}

void TCustomQueryBuilder::SetOnParserError(const TQBParserErrorEvent &Handler)
{
    // The handler is kept in the parser, not in the builder, so it can be set only after Create
    // and lasts as long as that parser.
    m_parser->OnParserError = Handler;
}

const TQBParserErrorEvent &TCustomQueryBuilder::OnParserError() const
{
    return m_parser->OnParserError;
}

// ---- pages ----

void TCustomQueryBuilder::SetPanel(int Page, TQBPagePanel *Panel, QWidget *Widget)
{
    if (Page < 0 || Page > 3)
        return;
    // Only the pointer is recorded here; the builder never deletes a panel. Its lifetime is that
    // of the widget, which the page takes over when it is added to the layout.
    m_panels[Page] = Panel;
    if (Widget) {
        QWidget *page = m_pageCtrl->widget(Page);
        // The layout is made on first use, since a page can have only one.
        if (!page->layout()) {
            auto *layout = new QVBoxLayout(page);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        page->layout()->addWidget(Widget);
    }
}

TQBPagePanel *TCustomQueryBuilder::Panel(int Page) const
{
    return Page >= 0 && Page < 4 ? m_panels[Page] : nullptr;
}

void TCustomQueryBuilder::SetVisibleTabs(TQBVisibleTabs Value)
{
    // During loading the last value written wins and takes effect in Loaded; m_visibleTabs keeps
    // its earlier value until then.
    if (m_loading) {
        m_pendingTabs = Value;
        return;
    }
    if (Value == m_visibleTabs)
        return;
    m_visibleTabs = Value;
    const int remembered = m_pageCtrl->currentIndex();
    const TQBVisibleTab tabs[] = {qbtCriterions, qbtSelection, qbtGroupCriterions, qbtSorting};
    {
        // Hiding tabs can make the tab widget switch pages by itself. Blocking its signals keeps
        // those passing switches from being announced.
        const QSignalBlocker quiet(m_pageCtrl);
        for (int page = 3; page >= 0; --page)
            m_pageCtrl->setTabVisible(page, Value.contains(tabs[page]));
        // The page shown before, else the next visible one after it, else the one before it.
        int target = -1;
        if (remembered >= 0 && Value.contains(tabs[remembered]))
            target = remembered;
        for (int page = remembered + 1; target < 0 && page < 4; ++page)
            if (Value.contains(tabs[page]))
                target = page;
        for (int page = remembered - 1; target < 0 && page >= 0; --page)
            if (Value.contains(tabs[page]))
                target = page;
        if (target >= 0)
            m_pageCtrl->setCurrentIndex(target);
    }
    // With no tab left, the whole page control disappears and the work area has the builder to
    // itself.
    const bool any = Value.Bits() != 0;
    m_pageCtrl->setVisible(any);
    // Handle 1 is the one between the work area and the pages; QSplitter numbers handles by the
    // widget that follows them, and handle 0 stays hidden.
    m_splitter->handle(1)->setVisible(any);
    if (any)
        FirstVisiblePage();
}

void TCustomQueryBuilder::FirstVisiblePage()
{
    const TQBVisibleTab tabs[] = {qbtCriterions, qbtSelection, qbtGroupCriterions, qbtSorting};
    for (int page = 0; page < 4; ++page)
        if (m_visibleTabs.contains(tabs[page])) {
            ShowPage(page);
            return;
        }
}

// Switches pages with the control's signals blocked. A caller that needs fresh contents calls
// RefreshActivePage itself, as Clear does.
void TCustomQueryBuilder::ShowPage(int Index)
{
    if (m_pageCtrl->currentIndex() == Index)
        return;
    const QSignalBlocker quiet(m_pageCtrl);
    m_pageCtrl->setCurrentIndex(Index);
}

void TCustomQueryBuilder::RefreshActivePage()
{
    const int page = m_pageCtrl->currentIndex();
    // The index is -1 when no page is current.
    if (page < 0 || !m_panels[page])
        return;
    if (page == 1) {
        // The selection page cannot see the boxes, so it is given the fields first, as "box.field"
        // for each line of each box, and refreshes with that list already in hand.
        QStringList fields;
        for (const TQBTable *box : m_workArea->Tables())
            for (const TQBListItem *line : box->Lines())
                fields << box->GetName() + QLatin1Char('.') + line->Name();
        m_panels[1]->SetSelectableFields(fields);
    }
    m_panels[page]->RefreshPanel();
}

void TCustomQueryBuilder::RefreshIfSelectionOrSorting()
{
    const int page = m_pageCtrl->currentIndex();
    if (page == 1 || page == 3)
        RefreshActivePage();
}

void TCustomQueryBuilder::SaveConditionOperators()
{
    // Only the criteria pages are asked. RestoreConditionOperators visits the same two, so the
    // calls work as a pair.
    for (int page : {0, 2})
        if (m_panels[page])
            m_panels[page]->SaveConditionOperators();
}

void TCustomQueryBuilder::RestoreConditionOperators()
{
    for (int page : {0, 2})
        if (m_panels[page])
            m_panels[page]->RestoreConditionOperators();
}

void TCustomQueryBuilder::RepaintCriteriaPanels()
{
    for (int page : {0, 2})
        if (m_panels[page])
            m_panels[page]->RepaintPanel();
}

void TCustomQueryBuilder::RepaintWorkArea()
{
    // A scroll area paints its contents on the viewport, so it is the viewport that needs the
    // update.
    m_workArea->viewport()->update();
}

// ---- statement ----

QString TCustomQueryBuilder::GetSQL() const
{
    return m_parser->GetSQL();
}

void TCustomQueryBuilder::BeginUpdate()
{
    m_workArea->BeginUpdate();
}

void TCustomQueryBuilder::EndUpdate()
{
    m_workArea->EndUpdate();
}

// Empties the model first, then the boxes, then the panels, and ends on the first visible page.
// SetSQL starts with this, so a new statement never mixes with the previous one.
void TCustomQueryBuilder::Clear()
{
    m_parser->Clear();
    m_workArea->Clear();
    for (TQBPagePanel *panel : m_panels)
        if (panel)
            panel->ClearPanel();
    FirstVisiblePage();
    // Called explicitly because FirstVisiblePage switches silently, or not at all when that page
    // is already showing.
    RefreshActivePage();
    m_workArea->viewport()->update();
}

void TCustomQueryBuilder::SetSQL(const QString &Text)
{
    // Updates stay held back until the guard below goes out of scope. As the guard is a local
    // object, EndUpdate also runs if parsing or rebuilding throws.
    BeginUpdate();
    struct TEnd {
        TCustomQueryBuilder *b;
        ~TEnd()
        {
            // The flag drops before EndUpdate, so whatever the work area does on release no longer
            // counts as part of the rebuild.
            b->m_rebuilding = false;
            b->EndUpdate();
        }
    } end{this};
    Clear();
    // Set only after Clear, so the removal of the old boxes is not marked as rebuilding.
    m_rebuilding = true;
    m_parser->SetSQL(Text);
    RebuildBoxes();
}

bool TCustomQueryBuilder::DoAddRemoveTable(TQBTable *Table, TQBAction Action)
{
    // Without a handler the change is allowed; a handler refuses it by setting Accept to false.
    bool accept = true;
    if (OnAddRemoveTable)
        OnAddRemoveTable(this, Table, Action, accept);
    return accept;
}

bool TCustomQueryBuilder::DoAddRemoveLink(TQBLink *Link, TQBAction Action)
{
    bool accept = true;
    if (OnAddRemoveLink)
        OnAddRemoveLink(this, Link, Action, accept);
    return accept;
}

void TCustomQueryBuilder::ReportFieldNotFound(const QString &Field)
{
    m_parser->RaiseError(4, Field, 1, 1);
}

// An exact match wins over one that differs in case. With defs "id" and "ID", the name "ID" finds
// the second, while "Id" has no exact match and finds the first.
TQBFieldDef *TCustomQueryBuilder::FieldNoCase(const TQBTableDef *Table, const QString &Name)
{
    // A column kept bare is no box's.
    if (TQBFieldDef *exact = Table->FieldDefs()->FindByName(Name); exact && !exact->IsBareColumn())
        return exact;
    for (int i = 0; i < Table->FieldDefs()->Count(); ++i) {
        TQBFieldDef *f = Table->FieldDefs()->Items(i);
        if (f->Name().compare(Name, Qt::CaseInsensitive) == 0 && !f->IsBareColumn())
            return f;
    }
    return nullptr;
}

TQBSelectGrid *TCustomQueryBuilder::SelectionGrid() const
{
    const auto *panel = dynamic_cast<const TQBSelectPanel *>(m_panels[1]);
    return panel ? panel->Grid() : nullptr;
}

// Whether Columns has a column of that name, as the server compares column names.
static bool HasColumn(const TQBColumns &Columns, const QString &Name)
{
    for (const TQBColumn &c : Columns)
        if (c.Name.compare(Name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Works in passes: fetch the columns, assign unqualified ones to their tables, check the rest, add
// the boxes with their check marks, then the links. The model is settled before the first box
// appears.
void TCustomQueryBuilder::RebuildBoxes()
{
    TQBTableDefs *defs = m_parser->TableDefs();
    // The columns of each table def, in order, until one cannot be had: the walk ends there.
    struct TFetched {
        TQBTableDef *Table;
        TQBColumns Columns;
        std::optional<TQBColumns> Params;
    };
    QList<TFetched> fetched;
    bool complete = true;
    for (int i = 0; i < defs->Count(); ++i) {
        TQBTableDef *t = defs->Items(i);
        if (t->IsEmpty())
            continue;
        std::optional<TQBColumns> dataSet, params;
        // With no handler, dataSet stays empty and the walk stops at the first table. If A, B and
        // C are named and B's columns cannot be had, only A gets a box and C is not asked for.
        if (OnGetTableFields)
            OnGetTableFields(t->TableName(), dataSet, params);
        if (!dataSet) {
            complete = false;
            break;
        }
        fetched.append({t, *dataSet, params});
    }

    // A column written without a qualifier where FROM names several tables belongs to the one
    // table that has it; with none or several, or without every table's columns, it stays bare
    // (the server then says what is wrong with it).
    if (complete) {
        // The moves are collected first and carried out afterwards, since adding and freeing defs
        // would change the lists this loop is walking.
        QList<std::pair<TQBFieldDef *, TQBTableDef *>> moving;
        for (int i = 0; i < defs->Count(); ++i) {
            const TQBFieldDefs *fields = defs->Items(i)->FieldDefs();
            for (int k = 0; k < fields->Count(); ++k) {
                TQBFieldDef *field = fields->Items(k);
                if (!field->IsBareColumn())
                    continue;
                TQBTableDef *owner = nullptr;
                int owners = 0;
                for (const TFetched &f : fetched)
                    if (HasColumn(f.Columns, field->Name())) {
                        owner = f.Table;
                        ++owners;
                    }
                // If only customers has "city", that column moves to customers. An "id" found in
                // both customers and orders gives two owners and stays where it is.
                if (owners == 1)
                    moving.append({field, owner});
            }
        }
        for (const auto &[field, owner] : moving) {
            // The column joins its table at its own place in the select list.
            const int place = field->Position();
            TQBFieldDef *moved = owner->FieldDefs()->Add();
            // The position is read before the old def is freed and set again after it is gone.
            // Each move reads its place afresh, so earlier moves are already taken into account.
            moved->Assign(field);
            moved->ClearQualifier();
            field->Free();
            moved->SetPosition(place);
        }
    }
    // Every other plain column must be one of its table's.
    for (const TFetched &f : fetched)
        for (int k = 0; k < f.Table->FieldDefs()->Count(); ++k) {
            const TQBFieldDef *field = f.Table->FieldDefs()->Items(k);
            // Skips expressions, input parameters, the asterisk and bare columns. The check covers
            // all fetched tables before any box is added, so an unknown column leaves no
            // half-built picture.
            if (field->Kind() == qfkField && !field->IsInputParam() && field->Name() != QLatin1String("*") &&
                !field->IsBareColumn() && !HasColumn(f.Columns, field->Name())) {
                ReportFieldNotFound(field->Name());
                return;
            }
        }

    for (const TFetched &f : fetched) {
        TQBTableDef *t = f.Table;
        TQBColumns params;
        if (t->IsProcedure())
            for (int k = 0; k < t->FieldDefs()->Count(); ++k) {
                const TQBFieldDef *field = t->FieldDefs()->Items(k);
                if (!field->IsInputParam())
                    continue;
                TQBColumn p;
                p.Name = field->Name();
                p.DataType = DbFieldType(field->DataType());
                p.Kind = 1;
                p.Value = QBIsNull(field->Value()) ? QVariant() : field->Value();
                // A value that was never given and one that is SQL null both count as null here.
                p.IsNull = !field->Value().isValid() || QBIsNull(field->Value());
                params.append(p);
            }
        if (f.Params) {
            // The handler's parameters name the places; values stay where the statement gave them.
            int place = 0;
            // Matching goes by position among the input parameters. If the statement gives 10 and
            // 20 and the handler names inputs A, B and C, then A gets 10, B gets 20, and C is
            // appended as the handler described it.
            for (const TQBColumn &q : *f.Params) {
                if (!q.IsInput())
                    continue;
                if (place < params.size())
                    params[place].Name = q.Name;
                else
                    params.append(q);
                ++place;
            }
            while (params.size() > f.Params->size())
                params.removeLast();
        } else {
            params.clear();
        }
        TQBTable *box = t->IsProcedure() ? m_tableList->AddStoredProc(t->TableName(), t->Alias(), params, &f.Columns)
                                         : m_tableList->AddTable(t->TableName(), t->Alias(), &f.Columns);
        if (!box)
            continue;
        // RebuildLinks looks boxes up by the alias in the model, so the box has to take it over
        // before then.
        if (box->TableName() != t->Alias())
            box->SetAlias(t->Alias());
        for (int k = 0; k < t->FieldDefs()->Count(); ++k) {
            const TQBFieldDef *field = t->FieldDefs()->Items(k);
            if ((field->Kind() != qfkField && !field->IsInputParam()) || field->IsBareColumn())
                continue;
            // Names are matched without regard to case, because the statement may spell a column
            // differently from the handler's list.
            TQBListItem *line = box->FindLineNoCase(field->Name());
            if (!line)
                continue;
            // A def whose ParamType is 1 and that has no valid value leaves its line unchecked;
            // every other def that reaches this point checks its line.
            const bool check = !(field->ParamType() == 1 && !field->Value().isValid());
            line->SetBusy(true);
            line->SetChecked(check);
            line->SetBusy(false);
        }
    }
    // Once for all boxes: checking their lines adds no field that is there already.
    defs->MakeAliasesUnique();
    RebuildLinks();
    // Laid out so that the join lines between the boxes show.
    if (m_workArea->Tables().size() > 1)
        m_workArea->Arrange();
    // The selection and sorting panels are refreshed even when hidden. RefreshActivePage then
    // covers the page in front, and gives the selection page its field list if that is the one.
    for (int page : {1, 3})
        if (m_panels[page])
            m_panels[page]->RefreshPanel();
    RefreshActivePage();
}

void TCustomQueryBuilder::RebuildLinks()
{
    const TQBTableDefs *defs = m_parser->TableDefs();
    // The join items are read first: adding links never adds items here, but reading while
    // the lists are walked would be fragile.
    QList<const TQBJoinDef *> items;
    for (int i = 0; i < defs->Count(); ++i)
        for (int k = 0; k < defs->Items(i)->JoinDefs()->Count(); ++k)
            items.append(defs->Items(i)->JoinDefs()->Items(k));
    for (const TQBJoinDef *j : items) {
        const TQBTableDef *owner = j->GetOwnerTable();
        TQBTable *box1 = m_tableList->FindByName(owner->Alias());
        TQBTable *box2 = m_tableList->FindByName(j->TargetTable());
        // A join is drawn only if both ends have a box and it names a source column. One that
        // cannot be drawn is skipped here and stays in the model.
        if (!box1 || !box2 || j->SourceField().isEmpty())
            continue;
        TQBListItem *line1 = box1->FindLineNoCase(j->SourceField());
        TQBListItem *line2 = box2->FindLineNoCase(j->TargetField());
        if (!line1 || !line2)
            continue;
        const QString op = j->Operator();
        // Types 0 and 3 read the same from either side. The other two swap when the link holds the
        // boxes in reverse order: 3 - 1 = 2 and 3 - 2 = 1.
        const quint8 type = j->JoinType();
        TQBLink *link = m_workArea->AddLink(box1, box2, line1, line2);
        // No link may come back, in which case there is nothing to set a kind or condition on.
        if (!link)
            continue;
        // The kind is the owner's view; the pair's first box may be the other one.
        link->Join()->Kind = link->Join()->Table1() == box1 || type == 0 || type == 3 ? type : quint8(3 - type);
        // An item owned by the pair's second box reads from the other side: a < b is b > a.
        link->ConditionIndex = int(TQBLink::Conditions().indexOf(link->ItemReversed() ? QBMirrorOperator(op) : op));
    }
}

// ---- the MySQL dialect ----

TMySQLQueryBuilder::TMySQLQueryBuilder(QWidget *Owner) : TCustomQueryBuilder(Owner, TDeferCreate{})
{
    // Called here and not in the base constructor, because only now does the virtual CreateParser
    // resolve to this class's version.
    Create();
}

std::unique_ptr<TQBSelectParser> TMySQLQueryBuilder::CreateParser() const
{
    // MyParser casts the parser to this type without a check, so an override in a further class
    // has to return a TQBMySelectParser or something derived from it. The default lists that
    // IsStored compares with also come from this parser.
    return std::make_unique<TQBMySelectParser>();
}
