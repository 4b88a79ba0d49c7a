// The import wizard's pages and their controls, laid out as on the form.
#include "import/widgets/ImportF.h"

#include "import/Zorbin2Consts.h"
#include "import/ZorbinTextReader.h"
#include "import/widgets/InfoPanel.h"
#include "import/widgets/Zorbin2TXTView.h"
#include "kit/SoGrids.h"
#include "kit/SohoBtns.h"
#include "platform/classes/RadioGroup.h"
#include "shell/RegControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTreeWidget>

#include <algorithm>

namespace {

// Returns the widget with its own type, so a control can be created, named, placed and stored in
// one expression. The parent must already be set, as the position counts from the parent's corner.
template <class T>
T *Put(T *Widget, const char *Name, int Left, int Top, int Width, int Height)
{
    Widget->setObjectName(QLatin1String(Name));
    Widget->setGeometry(Left, Top, Width, Height);
    return Widget;
}

// The parent owns the label, so callers may drop the pointer. A label without a member can still
// be found by its object name, as AnchorControls does for two on the Excel page.
QLabel *Caption(QWidget *Parent, const char *Name, const QString &Text, int Left, int Top, int Width = 120)
{
    return Put(new QLabel(Text, Parent), Name, Left, Top, Width, 16);
}

QPushButton *Button(QWidget *Parent, const char *Name, const QString &Text, int Left, int Top, int Width = 90)
{
    auto *b = Put(new QPushButton(Text, Parent), Name, Left, Top, Width, 25);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter could then press
    // whichever of them has the focus.
    b->setAutoDefault(false);
    return b;
}

// A list view in report style: one row per item, whole-row selection, the given columns.
QTreeWidget *List(QWidget *Parent, const char *Name, const QStringList &Columns, int Left, int Top, int Width,
                  int Height)
{
    auto *l = Put(new QTreeWidget(Parent), Name, Left, Top, Width, Height);
    l->setRootIsDecorated(false);
    l->setItemsExpandable(false);
    // Lets Qt measure one row instead of each of them, which holds only while the rows are equally
    // high.
    l->setUniformRowHeights(true);
    l->setAllColumnsShowFocus(true);
    // One row at a time fits the mapping handlers, which work on the list's current item.
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    l->setColumnCount(int(Columns.size()));
    l->setHeaderLabels(Columns);
    // The last column takes the width that is left, so callers set widths only for the columns
    // before it.
    l->header()->setStretchLastSection(true);
    return l;
}

QSpinBox *Spin(QWidget *Parent, const char *Name, int Left, int Top, int Width = 60, int Max = 65535)
{
    auto *s = Put(new QSpinBox(Parent), Name, Left, Top, Width, 22);
    // The lower bound is 0 unless the caller changes it afterwards, as the generator boxes do. A
    // larger Max has to be passed in, since the default stops at 65535.
    s->setRange(0, Max);
    return s;
}

QLineEdit *Edit(QWidget *Parent, const char *Name, int Left, int Top, int Width = 100)
{
    return Put(new QLineEdit(Parent), Name, Left, Top, Width, 22);
}

// The page has no parent yet. CreatePages hands it to the stack, which then owns it, so a page
// made here and not added there would belong to nobody.
QWidget *Page(const char *Name)
{
    auto *p = new QWidget;
    p->setObjectName(QLatin1String(Name));
    return p;
}

QWidget *Tab(QTabWidget *Tabs, const char *Name, const QString &Caption)
{
    auto *p = new QWidget;
    p->setObjectName(QLatin1String(Name));
    // addTab makes the page a child of the tab widget, which then owns it and sets its size. That
    // is why it gets no geometry here, unlike the controls that go through Put.
    Tabs->addTab(p, Caption);
    return p;
}

// Controls inside a group are placed from the group's outer corner, title included, so their tops
// have to leave room for the title line.
QGroupBox *Group(QWidget *Parent, const char *Name, const QString &Caption, int Left, int Top, int Width, int Height)
{
    return Put(new QGroupBox(Caption, Parent), Name, Left, Top, Width, Height);
}

} // namespace

// ---- anchors ---------------------------------------------------------------------------

void TImportAnchors::Add(QWidget *Container, QWidget *Control, int How)
{
    // Each container has one entry however many controls are added to it, so the event filter is
    // installed just once, with the first control.
    auto found = std::find_if(m_containers.begin(), m_containers.end(),
                              [Container](const TImportAnchors::Container &C) { return C.Widget == Container; });
    if (found == m_containers.end()) {
        Container->installEventFilter(this);
        // The invalid QSize marks the container as not recorded. Place returns early on it, so a
        // resize that comes before Record moves nothing.
        m_containers.push_back({Container, QSize(), {}});
        // push_back may move the vector's storage, which makes the old iterator useless, so the
        // new entry is looked up again from the end.
        found = m_containers.end() - 1;
    }
    // The control's geometry is left empty here and filled in by Record. A null Control is stored
    // as well and passed over by both Record and Place.
    found->Items.push_back({Control, How, QRect()});
}

// Takes the present layout as the one to measure from. Call it while the controls still stand at
// their designed places: after Place has moved them, a second call would make the moved places the
// new base.
void TImportAnchors::Record(const QSize &Base)
{
    for (Container &c : m_containers) {
        if (!c.Widget)
            continue;
        // A valid Base serves for every container, which suits pages that have not been shown and
        // have no real size yet. Without one, each container's present size is taken.
        c.Base = Base.isValid() ? Base : c.Widget->size();
        for (Item &item : c.Items)
            if (item.Control)
                item.Base = item.Control->geometry();
        // Applied at once, because the container may already differ from Base and no further
        // resize event need follow.
        Place(c);
    }
}

void TImportAnchors::Place(Container &C)
{
    if (!C.Widget || !C.Base.isValid())
        return;
    // For a container recorded at 540 wide and now 640, dx is 100: a control 520 wide with GrowX
    // becomes 620 wide, and one at left 500 with MoveX goes to 600. A smaller container gives
    // negative values.
    const int dx = C.Widget->width() - C.Base.width(), dy = C.Widget->height() - C.Base.height();
    for (const Item &item : C.Items) {
        if (!item.Control)
            continue;
        // Starts from the recorded geometry, not the present one, so repeated resizes do not add
        // up. A control squeezed to the minimum gets its full size back when the container grows
        // again.
        QRect r = item.Base;
        // The floor of 1 keeps the rectangle valid when the container has shrunk by more than the
        // control's own width; the height is treated the same way below.
        if (item.How & GrowX)
            r.setWidth(std::max(1, r.width() + dx));
        if (item.How & GrowY)
            r.setHeight(std::max(1, r.height() + dy));
        // moveLeft keeps the width, so moving and growing can be combined for one control without
        // disturbing each other.
        if (item.How & MoveX)
            r.moveLeft(r.left() + dx);
        if (item.How & MoveY)
            r.moveTop(r.top() + dy);
        if (item.Control->geometry() != r)
            item.Control->setGeometry(r);
    }
    // Runs after the controls have their new places, so the callback can rely on them. It is
    // optional: AnchorControls sets it for the pages but not for the holder.
    if (AfterResize)
        AfterResize(C.Widget);
}

bool TImportAnchors::eventFilter(QObject *Watched, QEvent *Event)
{
    // Qt delivers the resize event once the widget has its new size, so Place can read width and
    // height directly from the container.
    if (Event->type() == QEvent::Resize)
        for (Container &c : m_containers)
            if (c.Widget == Watched)
                Place(c);
    // The base class returns false, so the event still reaches the widget; the anchors only
    // listen.
    return QObject::eventFilter(Watched, Event);
}

// ---- pages -------------------------------------------------------------------------------

void TfmImportWizard::CreatePages()
{
    pcWizard = new QStackedWidget;
    pcWizard->setObjectName(QStringLiteral("pcWizard"));
    auto *holder = new QWidget;
    holder->setObjectName(QStringLiteral("paWizard"));
    pcWizard->setParent(holder);
    // The stack ends at 392 and the template buttons run from 394 to 419, just inside the holder's
    // minimum height of 420. These places are also what the holder's anchors start from.
    pcWizard->setGeometry(0, 0, 540, 392);
    buLoadTemplate = Button(holder, "buLoadTemplate", QStringLiteral("&Load Template"), 300, 394, 115);
    buSaveTemplate = Button(holder, "buSaveTemplate", QStringLiteral("&Save Template"), 421, 394, 115);
    holder->setMinimumSize(540, 420);
    AddToWorkArea(holder);

    tsImportType = CreateImportTypePage();
    tsExcelOptions = CreateExcelPage();
    // CreateMapPage also fills the TMapPage given to it, so the mapping methods and AnchorControls
    // can use its lists from here on.
    tsDBFOptions = CreateMapPage(DBFPage, "DBF", QStringLiteral("DBF Fields"));
    // Made here and not in CreateMapPage because the other mapping pages have no such box. Its top
    // of 364 clears the mapping list, which ends at 232 + 124 = 356.
    chDBFSkipDeleted = Put(new QCheckBox(QStringLiteral("Skip Deleted Records"), tsDBFOptions), "chDBFSkipDeleted",
                           8, 364, 200, 20);
    tsXMLOptions = CreateMapPage(XMLPage, "XML", QStringLiteral("XML Fields"));
    tsAccessSource = CreateAccessSourcePage();
    tsAccessOptions = CreateMapPage(AccessPage, "Access", QStringLiteral("Access Fields"));
    tsCSVOptions = CreateCSVPage();
    tsTXTOptions = CreateTXTPage();
    tsFormats = CreateFormatsPage();
    tsImportOptions = CreateImportOptionsPage();
    // The order in this list is the order of the pages' indexes in the stack. Adding a page also
    // gives it its parent and owner.
    for (QWidget *page : {tsImportType, tsExcelOptions, tsDBFOptions, tsXMLOptions, tsAccessSource, tsAccessOptions,
                          tsCSVOptions, tsTXTOptions, tsFormats, tsImportOptions})
        pcWizard->addWidget(page);
    // Has to come last: it uses the controls of the pages created above and looks up two labels by
    // name.
    AnchorControls();
}

void TfmImportWizard::AnchorControls()
{
    using A = TImportAnchors;
    // Two sets are kept because they measure from different sizes: this one from the holder around
    // the stack, the other from the page area. Neither has any effect until Record is called on
    // it.
    m_holderAnchors = new TImportAnchors(this);
    // CreatePages keeps the holder in a local variable only, so it is reached here as the parent
    // of the stack.
    QWidget *holder = pcWizard->parentWidget();
    m_holderAnchors->Add(holder, pcWizard, A::Grow);
    m_holderAnchors->Add(holder, buLoadTemplate, A::Move);
    m_holderAnchors->Add(holder, buSaveTemplate, A::Move);

    // Every page counts from the page area's size (a page not shown yet has no size of its own).
    m_anchors = new TImportAnchors(this);
    A &a = *m_anchors;
    a.Add(tsImportType, edImportFile, A::GrowX);
    a.Add(tsImportType, laTableKeyNote, A::GrowX);
    // This list grows in height beside the sheet tabs, and what stands below moves down by the
    // same amount. With 40 more pixels the list ends at 284 instead of 244, and the label under it
    // goes from 250 to 290.
    a.Add(tsExcelOptions, lstXLSFields, A::GrowY);
    a.Add(tsExcelOptions, pcXLSFile, A::Grow);
    // The element type is spelled out because the pointers are of different classes, from which
    // the compiler could not deduce a common one.
    for (QWidget *below : std::initializer_list<QWidget *>{lstXLSRanges, lstXLSSelection, buXLSAutoFillCols, buXLSAutoFillRows,
                                                           buXLSClearFieldRanges, buXLSClearAllRanges, gbXLSSkip})
        a.Add(tsExcelOptions, below, A::MoveY);
    // These labels have no member, so they are found by object name. A name changed in
    // CreateExcelPage must be changed here too: findChild would give null, and the label would
    // stay put while its list moves.
    for (const char *label : {"laXLSRanges", "laXLSSelection"})
        a.Add(tsExcelOptions, tsExcelOptions->findChild<QWidget *>(QLatin1String(label)), A::MoveY);
    // Only the mapping list grows. The two field lists and the buttons above it keep their size
    // and place.
    for (TMapPage *m : {&DBFPage, &XMLPage, &AccessPage})
        a.Add(m->Page, m->lstMap, A::Grow);
    a.Add(tsDBFOptions, chDBFSkipDeleted, A::MoveY);
    a.Add(tsAccessSource, lstAccessTables, A::GrowX);
    a.Add(tsAccessSource, memAccessSQL, A::Grow);
    // The two SQL buttons stand to the right of the memo, which ends at 494 while they begin at
    // 500. They move by the width the memo gains, so the gap remains.
    a.Add(tsAccessSource, buAccessSQLLoad, A::MoveX);
    a.Add(tsAccessSource, buAccessSQLSave, A::MoveX);
    a.Add(tsCSVOptions, sgrCSV, A::Grow);
    // The frame and the viewer share one rectangle and need the same anchoring, or they would
    // drift apart.
    a.Add(tsTXTOptions, bvTXTViewer, A::Grow);
    a.Add(tsTXTOptions, TXTViewer, A::Grow);
    a.Add(tsFormats, pcFormats, A::Grow);
    a.Add(tsImportOptions, pcImportOptions, A::Grow);
    // The information panel stands on the page it was last placed on, as wide as was left for it.
    a.AfterResize = [this](QWidget *Page) {
        // A negative gap leaves the panel's width alone. Otherwise the width is what remains
        // between the panel's left edge and the gap: a page 640 wide, a left of 8 and a gap of 10
        // give 622. The height does not change.
        if (TipPanel && TipPanel->parentWidget() == Page && m_tipRightGap >= 0)
            TipPanel->resize(std::max(1, Page->width() - TipPanel->x() - m_tipRightGap), TipPanel->height());
    };
}

QWidget *TfmImportWizard::CreateImportTypePage()
{
    QWidget *p = Page("tsImportType");
    gbImportType = Group(p, "gbImportType", QStringLiteral(" Import Type "), 8, 8, 250, 180);
    // Each row holds the address of the member to fill, so one loop creates the buttons and stores
    // them.
    const struct {
        QRadioButton **Button;
        const char *Name;
        const char *Caption;
    } radios[] = {
        {&raXLS, "raXLS", "Microsoft &Excel"}, {&raAccess, "raAccess", "Microsoft &Access"},
        {&raDBF, "raDBF", "&DBF"},             {&raXML, "raXML", "&XML"},
        {&raTXT, "raTXT", "&TXT"},             {&raCSV, "raCSV", "&CSV"},
    };
    // The tag is the row's place in the table, from 0 for raXLS to 5 for raCSV, and it sets the
    // height as well: raTXT has tag 4 and stands at 22 + 4 * 25 = 122. Reordering the rows changes
    // both.
    int tag = 0;
    for (const auto &r : radios) {
        *r.Button = Put(new QRadioButton(QString::fromLatin1(r.Caption), gbImportType), r.Name, 14, 22 + tag * 25, 220,
                        20);
        (*r.Button)->setProperty("Tag", tag);
        // The pointer is copied because the lambda outlives this method, while r and the table do
        // not.
        QRadioButton *button = *r.Button;
        // clicked is raised by the user's action and not by setChecked, so checking a button from
        // code does not run RBtClick.
        connect(button, &QRadioButton::clicked, this, [this, button] { RBtClick(button); });
        ++tag;
    }

    laCSVDelimiter = Caption(p, "laCSVDelimiter", QStringLiteral("Delimiter"), 276, 14);
    cbCSVDelimiter = Put(new QComboBox(p), "cbCSVDelimiter", 276, 32, 100, 22);
    cbCSVDelimiter->setEditable(true);
    cbCSVDelimiter->addItems({QStringLiteral(";"), QStringLiteral(","), QStringLiteral("TAB"), QStringLiteral("SPACE")});
    // Adding items to an empty box makes the first one current. Index and text are reset so that
    // the page does not start with a delimiter nobody chose; the quote box below is treated alike.
    cbCSVDelimiter->setCurrentIndex(-1);
    cbCSVDelimiter->setEditText(QString());
    laCSVQuote = Caption(p, "laCSVQuote", QStringLiteral("Quote"), 276, 62);
    cbCSVQuote = Put(new QComboBox(p), "cbCSVQuote", 276, 80, 100, 22);
    cbCSVQuote->setEditable(true);
    cbCSVQuote->addItems({QStringLiteral("\""), QStringLiteral("'")});
    cbCSVQuote->setCurrentIndex(-1);
    cbCSVQuote->setEditText(QString());
    laTextEncoding = Caption(p, "laTextEncoding", QStringLiteral("Encoding"), 276, 110);
    cbTextEncoding = Put(new QComboBox(p), "cbTextEncoding", 276, 128, 150, 22);
    cbTextEncoding->addItems(ZorbinTextEncodings());
    // Set before the signal is connected, so showing the present encoding does not call
    // SetTextEncoding. The box is not editable, so a name outside its list leaves the selection as
    // it was.
    cbTextEncoding->setCurrentText(m_textEncoding);
    connect(cbTextEncoding, &QComboBox::currentTextChanged, this, [this](const QString &Name) { SetTextEncoding(Name); });
    // Read when they lose the focus, and when an item is picked from the list.
    cbCSVDelimiter->installEventFilter(this);
    cbCSVQuote->installEventFilter(this);
    connect(cbCSVDelimiter, &QComboBox::activated, this, [this] { cbCSVDelimiterExit(cbCSVDelimiter); });
    connect(cbCSVQuote, &QComboBox::activated, this, [this] { cbCSVQuoteExit(cbCSVQuote); });

    laImportFile = Caption(p, "laImportFile", QStringLiteral("Source File Name"), 8, 204, 200);
    edImportFile = Put(new TBrowseEdit(TBrowseEdit::TKind::FileOpen, p), "edImportFile", 8, 222, 520, 22);
    edImportFile->ChooseFile = [this](TBrowseEdit &) {
        edImportFileButtonClick(edImportFile);
        return QString(); // the handler has put the name in already
    };
    // textChanged is raised for typing and for setText alike, so a name put in by the file
    // button's handler arrives here too.
    connect(edImportFile, &QLineEdit::textChanged, this, [this] { edImportFileChange(edImportFile); });
    laTableKeyNote = Put(new QLabel(p), "laTableKeyNote", 8, 256, 520, 100);
    laTableKeyNote->setWordWrap(true);
    laTableKeyNote->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    laTableKeyNote->hide();
    return p;
}

QWidget *TfmImportWizard::CreateExcelPage()
{
    QWidget *p = Page("tsExcelOptions");
    Caption(p, "laXLSFields", QStringLiteral("Fields"), 8, 56);
    lstXLSFields = List(p, "lstXLSFields", {QStringLiteral("Fields")}, 8, 74, 120, 170);
    lstXLSFields->setHeaderHidden(true);
    pcXLSFile = Put(new QTabWidget(p), "pcXLSFile", 134, 56, 398, 188);
    pcXLSFile->setTabPosition(QTabWidget::South);
    pcXLSFile->setDocumentMode(true);
    // AnchorControls looks this label up by its name, and laXLSSelection below in the same way.
    Caption(p, "laXLSRanges", QStringLiteral("Applied Ranges"), 8, 250);
    lstXLSRanges = List(p, "lstXLSRanges", {QStringLiteral("Applied Ranges")}, 8, 268, 158, 90);
    lstXLSRanges->setHeaderHidden(true);
    Caption(p, "laXLSSelection", QStringLiteral("Selected Ranges"), 172, 250);
    lstXLSSelection = List(p, "lstXLSSelection", {QStringLiteral("Selected Ranges")}, 172, 268, 160, 90);
    lstXLSSelection->setHeaderHidden(true);
    buXLSAutoFillCols = Button(p, "buXLSAutoFillCols", QStringLiteral("Auto Fill Cols"), 340, 252, 114);
    buXLSAutoFillRows = Button(p, "buXLSAutoFillRows", QStringLiteral("Auto Fill Rows"), 340, 280, 114);
    buXLSClearFieldRanges = Button(p, "buXLSClearFieldRanges", QStringLiteral("Clear Field Ranges"), 340, 308, 114);
    buXLSClearAllRanges = Button(p, "buXLSClearAllRanges", QStringLiteral("Clear All Ranges"), 340, 336, 114);
    gbXLSSkip = Group(p, "gbXLSSkip", QStringLiteral(" Skip "), 458, 250, 76, 108);
    Caption(gbXLSSkip, "laXLSSkipCols", QStringLiteral("Col(s)"), 8, 18, 60);
    edXLSSkipCols = Spin(gbXLSSkip, "edXLSSkipCols", 8, 34, 60, 255);
    Caption(gbXLSSkip, "laXLSSkipRows", QStringLiteral("Row(s)"), 8, 60, 60);
    edXLSSkipRows = Spin(gbXLSSkip, "edXLSSkipRows", 8, 76, 60);
    // valueChanged also follows a setValue from code, so a value loaded into either box goes
    // through the same setter as one typed by the user.
    connect(edXLSSkipCols, &QSpinBox::valueChanged, this, [this](int v) { SetXLSSkipCols(v); });
    connect(edXLSSkipRows, &QSpinBox::valueChanged, this, [this](int v) { SetXLSSkipRows(v); });
    return p;
}

// Builds the layout shared by the dBASE, XML and Access pages and stores its controls in M. It
// connects no signals, so the lists and buttons do nothing until they are connected elsewhere.
QWidget *TfmImportWizard::CreateMapPage(TMapPage &M, const char *Prefix, const QString &SourceCaption)
{
    const QByteArray pre(Prefix);
    // Puts the prefix in place of the percent sign: "lst%Map" with "DBF" gives "lstDBFMap". The
    // result is a temporary, which is enough because the name is copied into the widget before the
    // calling expression ends.
    auto name = [&pre](const char *Format) { return QByteArray(Format).replace("%", pre); };
    M.Page = Page(name("ts%Options").constData());
    QWidget *p = M.Page;
    M.laDataSet = Caption(p, name("la%DataSet").constData(), QStringLiteral(" Table Fields"), 8, 56, 150);
    M.lstDataSet = List(p, name("lst%DataSet").constData(), {QStringLiteral("Table Fields")}, 8, 74, 150, 150);
    M.lstDataSet->setHeaderHidden(true);
    M.laFields = Caption(p, name("la%Fields").constData(), QStringLiteral(" ") + SourceCaption, 166, 56, 150);
    M.lstFields = List(p, name("lst%Fields").constData(), {SourceCaption}, 166, 74, 150, 150);
    M.lstFields->setHeaderHidden(true);
    M.buAdd = Button(p, name("bu%Add").constData(), QStringLiteral("Add"), 324, 74, 80);
    M.buAutoFill = Button(p, name("bu%AutoFill").constData(), QStringLiteral("Auto Fill"), 324, 104, 80);
    M.buRemove = Button(p, name("bu%Remove").constData(), QStringLiteral("Remove"), 324, 134, 80);
    M.buClear = Button(p, name("bu%Clear").constData(), QStringLiteral("Clear"), 324, 164, 80);
    // The columns follow the rows MapAdd and MapAutoFill build: table field, equals sign, source
    // field. MapRemove takes the table field from column 0, so the order must stay the same in all
    // of them.
    M.lstMap = List(p, name("lst%Map").constData(), {QStringLiteral("Table Fields"), QString(), SourceCaption}, 8, 232,
                    492, 124);
    M.lstMap->setColumnWidth(0, 200);
    M.lstMap->setColumnWidth(1, 40);
    return p;
}

QWidget *TfmImportWizard::CreateAccessSourcePage()
{
    QWidget *p = Page("tsAccessSource");
    raAccessTable = Put(new QRadioButton(QStringLiteral("I would like to import data from a table"), p),
                        "raAccessTable", 8, 8, 400, 20);
    lstAccessTables = List(p, "lstAccessTables", {QStringLiteral("Tables")}, 24, 32, 300, 140);
    lstAccessTables->setHeaderHidden(true);
    raAccessSQL = Put(new QRadioButton(QStringLiteral("I would like to import data from an SQL query"), p),
                      "raAccessSQL", 8, 184, 400, 20);
    memAccessSQL = Put(new QPlainTextEdit(p), "memAccessSQL", 24, 208, 470, 140);
    buAccessSQLLoad = Put(new TsohoSpeedButton(p), "buAccessSQLLoad", 500, 208, 25, 25);
    buAccessSQLLoad->SetCaption(QStringLiteral("..."));
    buAccessSQLLoad->setToolTip(QStringLiteral("Load SQL"));
    buAccessSQLSave = Put(new TsohoSpeedButton(p), "buAccessSQLSave", 500, 236, 25, 25);
    buAccessSQLSave->SetCaption(QStringLiteral("S"));
    buAccessSQLSave->setToolTip(QStringLiteral("Save SQL"));
    // The table choice is the starting state, so the SQL controls are disabled by hand below. The
    // handlers are not connected yet and would not run for setChecked in any case.
    raAccessTable->setChecked(true);
    memAccessSQL->setEnabled(false);
    buAccessSQLLoad->setEnabled(false);
    buAccessSQLSave->setEnabled(false);
    connect(raAccessTable, &QRadioButton::clicked, this, [this] { raAccessTableClick(raAccessTable); });
    connect(raAccessSQL, &QRadioButton::clicked, this, [this] { raAccessSQLClick(raAccessSQL); });
    // Both signals are needed: a click on the row that is already current raises only itemClicked,
    // and the arrow keys only currentItemChanged. A click on another row raises both, so the
    // handler has to bear being run twice.
    connect(lstAccessTables, &QTreeWidget::itemClicked, this, [this] { lstAccessTablesClick(lstAccessTables); });
    connect(lstAccessTables, &QTreeWidget::currentItemChanged, this, [this] { lstAccessTablesClick(lstAccessTables); });
    connect(memAccessSQL, &QPlainTextEdit::textChanged, this, [this] { memAccessSQLChange(memAccessSQL); });
    connect(buAccessSQLLoad, &TsohoSpeedButton::clicked, this, [this] { buAccessSQLLoadClick(buAccessSQLLoad); });
    connect(buAccessSQLSave, &TsohoSpeedButton::clicked, this, [this] { buAccessSQLSaveClick(buAccessSQLSave); });
    return p;
}

QWidget *TfmImportWizard::CreateCSVPage()
{
    QWidget *p = Page("tsCSVOptions");
    // The second column has no title and holds the number of the CSV column given to the field.
    // The CSV handlers read and write it as text 1.
    lstCSVFields = List(p, "lstCSVFields", {QStringLiteral("Fields"), QString()}, 8, 56, 160, 120);
    lstCSVFields->setColumnWidth(0, 110);
    buCSVAutoFill = Button(p, "buCSVAutoFill", QStringLiteral("Auto Fill"), 176, 56, 80);
    buCSVClear = Button(p, "buCSVClear", QStringLiteral("Clear"), 176, 86, 80);
    Caption(p, "laCSVCol", QStringLiteral("Column"), 264, 56, 60);
    cbCSVCol = Put(new QComboBox(p), "cbCSVCol", 264, 74, 80, 22);
    Caption(p, "laCSVSkip", QStringLiteral("Skip"), 352, 56, 60);
    edCSVSkip = Spin(p, "edCSVSkip", 352, 74, 70);
    sgrCSV = Put(new TsohoStringGrid(p), "sgrCSV", 8, 184, 524, 200);
    sgrCSV->setFont(FixedPitchFont(9));
    sgrCSV->SetDefaultRowHeight(16);
    // One heading row and 20 rows for lines of the file. buCSVAutoFillClick depends on this split
    // when it reads a header from row 1.
    sgrCSV->SetRowCount(21);
    sgrCSV->SetFixedCols(0);
    sgrCSV->SetFixedRows(1);
    sgrCSV->SetColCount(1);
    sgrCSV->SetRowHeights(0, 18);
    // Only the buttons are refreshed from here. This method does not connect lstCSVFieldsChange,
    // nor the column box, the grid or the two buttons.
    connect(lstCSVFields, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    return p;
}

QWidget *TfmImportWizard::CreateTXTPage()
{
    QWidget *p = Page("tsTXTOptions");
    // Columns P and S are the ones the mapping code addresses as kPos and kSize, so their order
    // must match those constants.
    lstTXTFields = List(p, "lstTXTFields", {QStringLiteral("Fields"), QStringLiteral("P"), QStringLiteral("S")}, 8, 56,
                        220, 120);
    lstTXTFields->setColumnWidth(0, 120);
    lstTXTFields->setColumnWidth(1, 40);
    buTXTClear = Button(p, "buTXTClear", QStringLiteral("Clear"), 236, 56, 80);
    Caption(p, "laTXTSkip", QStringLiteral("Skip Lines"), 324, 56, 80);
    edTXTSkip = Spin(p, "edTXTSkip", 324, 74, 70);
    bvTXTViewer = Put(new QFrame(p), "bvTXTViewer", 8, 184, 524, 200);
    bvTXTViewer->setFrameShape(QFrame::NoFrame);
    // The viewer is a child of the page, not of the frame. Being created after the frame, it lies
    // on top of it, and it copies the frame's rectangle so the two start out equal.
    TXTViewer = new TZorbin2TXTViewer(p);
    TXTViewer->setObjectName(QStringLiteral("TXTViewer"));
    TXTViewer->setGeometry(bvTXTViewer->geometry());
    connect(lstTXTFields, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    return p;
}

QWidget *TfmImportWizard::CreateFormatsPage()
{
    QWidget *p = Page("tsFormats");
    pcFormats = Put(new QTabWidget(p), "pcFormats", 0, 0, 540, 390);
    QWidget *base = Tab(pcFormats, "tsBaseFormats", QStringLiteral("Base Formats"));
    const struct {
        QLineEdit **Edit;
        const char *Name;
        const char *Label;
        const char *Caption;
        int Left, Top;
    } edits[] = {
        {&edDecimalSeparator, "edDecimalSeparator", "laDecimalSeparator", "Decimal Separator", 8, 8},
        {&edThousandSeparator, "edThousandSeparator", "laThousandSeparator", "Thousand Separator", 8, 52},
        {&edDateSeparator, "edDateSeparator", "laDateSeparator", "Date Separator", 8, 96},
        {&edTimeSeparator, "edTimeSeparator", "laTimeSeparator", "Time Separator", 8, 140},
        {&edShortDateFmt, "edShortDateFmt", "laShortDateFmt", "Short Date", 160, 8},
        {&edLongDateFmt, "edLongDateFmt", "laLongDateFmt", "Long Date", 160, 52},
        {&edShortTimeFmt, "edShortTimeFmt", "laShortTimeFmt", "Short Time", 160, 96},
        {&edLongTimeFmt, "edLongTimeFmt", "laLongTimeFmt", "Long Time", 160, 140},
    };
    // Each edit stands 16 below its label. Those in the column at left 8 are 60 wide, the others
    // 140, so the width depends on the exact Left value: a separator moved to another column would
    // get the wide box.
    for (const auto &e : edits) {
        Caption(base, e.Label, QString::fromLatin1(e.Caption), e.Left, e.Top, 140);
        *e.Edit = Edit(base, e.Name, e.Left, e.Top + 16, e.Left == 8 ? 60 : 140);
    }
    const struct {
        QPlainTextEdit **Memo;
        const char *Name;
        const char *Label;
        const char *Caption;
        int Left;
    } memos[] = {
        {&memBoolTrue, "memBoolTrue", "laBoolTrue", " Boolean True", 8},
        {&memBoolFalse, "memBoolFalse", "laBoolFalse", " Boolean False", 180},
        {&memNullValues, "memNullValues", "laNullValues", " Null Values", 352},
    };
    // The memos are 164 wide and begin 172 apart, which leaves 8 between them: the first runs from
    // 8 to 172 and the second starts at 180.
    for (const auto &m : memos) {
        Caption(base, m.Label, QString::fromLatin1(m.Caption), m.Left, 190, 160);
        *m.Memo = Put(new QPlainTextEdit(base), m.Name, m.Left, 208, 164, 140);
    }

    QWidget *data = Tab(pcFormats, "tsDataFormats", QStringLiteral("Data Formats"));
    Caption(data, "laFormatFields", QStringLiteral(" Field Name"), 8, 8, 140);
    lstFormatFields = List(data, "lstFormatFields", {QStringLiteral("Field Name")}, 8, 26, 150, 326);
    lstFormatFields->setHeaderHidden(true);
    pcDataFormats = Put(new QTabWidget(data), "pcDataFormats", 166, 8, 362, 346);
    QWidget *tuning = Tab(pcDataFormats, "tsTuning", QStringLiteral("Tuning"));
    QGroupBox *gen = Group(tuning, "gbGenerator", QStringLiteral(" Generator "), 6, 6, 344, 50);
    Caption(gen, "laGeneratorValue", QStringLiteral("Value"), 8, 22, 40);
    edGeneratorValue = Spin(gen, "edGeneratorValue", 50, 20, 90, 2147483647);
    // Spin starts at 0, so the range is opened downwards to the whole of int. The lowest value is
    // written as a subtraction because 2147483648 does not fit an int before the minus sign is
    // applied.
    edGeneratorValue->setMinimum(-2147483647 - 1);
    Caption(gen, "laGeneratorStep", QStringLiteral("Step"), 170, 22, 40);
    edGeneratorStep = Spin(gen, "edGeneratorStep", 210, 20, 90, 2147483647);
    edGeneratorStep->setMinimum(-2147483647 - 1);
    QGroupBox *constant = Group(tuning, "gbConstant", QStringLiteral(" Constant "), 6, 60, 344, 50);
    Caption(constant, "laConstantValue", QStringLiteral("Value"), 8, 22, 40);
    edConstantValue = Edit(constant, "edConstantValue", 50, 20, 286);
    QGroupBox *def = Group(tuning, "gbDefault", QStringLiteral(" Default "), 6, 114, 344, 50);
    Caption(def, "laNullValue", QStringLiteral("Null"), 8, 22, 40);
    edNullValue = Edit(def, "edNullValue", 50, 20, 110);
    Caption(def, "laDefaultValue", QStringLiteral("Default"), 170, 22, 50);
    edDefaultValue = Edit(def, "edDefaultValue", 222, 20, 114);
    QGroupBox *quote = Group(tuning, "gbQuotation", QStringLiteral(" Quotation "), 6, 168, 344, 50);
    Caption(quote, "laLeftQuotation", QStringLiteral("Left"), 8, 22, 30);
    edLeftQuotation = Edit(quote, "edLeftQuotation", 40, 20, 50);
    Caption(quote, "laRightQuotation", QStringLiteral("Right"), 100, 22, 34);
    edRightQuotation = Edit(quote, "edRightQuotation", 136, 20, 50);
    Caption(quote, "laQuotationAction", QStringLiteral("Action"), 196, 22, 40);
    cbQuotationAction = Put(new QComboBox(quote), "cbQuotationAction", 238, 20, 98, 22);
    cbQuotationAction->addItems({QStringLiteral("As Is"), QStringLiteral("Add"), QStringLiteral("Remove")});
    QGroupBox *conv = Group(tuning, "gbStringConversion", QStringLiteral(" String Conversion "), 6, 222, 344, 50);
    Caption(conv, "laCharCase", QStringLiteral("Char Case"), 8, 22, 60);
    cbCharCase = Put(new QComboBox(conv), "cbCharCase", 70, 20, 110, 22);
    cbCharCase->addItems({QStringLiteral("As Is"), QStringLiteral("Upper"), QStringLiteral("Lower"),
                          QStringLiteral("UpperFirst"), QStringLiteral("UpperFirstWord")});
    Caption(conv, "laCharSet", QStringLiteral("Char Set"), 190, 22, 50);
    cbCharSet = Put(new QComboBox(conv), "cbCharSet", 244, 20, 92, 22);
    cbCharSet->addItems({QStringLiteral("As Is"), QStringLiteral("ANSI"), QStringLiteral("OEM")});

    QWidget *repl = Tab(pcDataFormats, "tsReplacements", QStringLiteral("Replacements"));
    lstReplacements = List(repl, "lstReplacements",
                           {QStringLiteral("Text to find"), QStringLiteral("Replace with"), QStringLiteral("Ignore case")},
                           6, 6, 250, 300);
    buAddReplacement = Button(repl, "buAddReplacement", QStringLiteral("Add"), 262, 6, 84);
    buEditReplacement = Button(repl, "buEditReplacement", QStringLiteral("Edit"), 262, 36, 84);
    buDeleteReplacement = Button(repl, "buDeleteReplacement", QStringLiteral("Delete"), 262, 66, 84);
    // Moving to another field or another replacement refreshes the buttons and does nothing more
    // here; the three replacement buttons are not connected in this method.
    connect(lstFormatFields, &QTreeWidget::currentItemChanged, this, [this] { UpdateButtons(); });
    connect(lstReplacements, &QTreeWidget::currentItemChanged, this, [this] { UpdateButtons(); });
    return p;
}

QWidget *TfmImportWizard::CreateImportOptionsPage()
{
    QWidget *p = Page("tsImportOptions");
    pcImportOptions = Put(new QTabWidget(p), "pcImportOptions", 0, 0, 540, 390);
    QWidget *commit = Tab(pcImportOptions, "tsCommitOptions", QStringLiteral("Commit Options"));
    QGroupBox *gbCommit = Group(commit, "gbCommit", QStringLiteral("Commit"), 8, 8, 250, 84);
    Caption(gbCommit, "laCommitAfter", QStringLiteral("Commit After"), 10, 24, 80);
    edCommitRecCount = Spin(gbCommit, "edCommitRecCount", 92, 22, 80, 2147483647);
    Caption(gbCommit, "laCommitRecords", QStringLiteral("Record(s)"), 180, 24, 60);
    chCommitAfterDone = Put(new QCheckBox(QStringLiteral("Commit After Done"), gbCommit), "chCommitAfterDone", 10, 54,
                            200, 20);
    QGroupBox *gbRecords = Group(commit, "gbRecordCount", QStringLiteral("Record Count"), 268, 8, 256, 84);
    chImportAllRecords = Put(new QCheckBox(QStringLiteral("Import All Records"), gbRecords), "chImportAllRecords", 10,
                             22, 200, 20);
    laImportFirst = Caption(gbRecords, "laImportFirst", QStringLiteral("Import First"), 10, 52, 80);
    edImportRecCount = Spin(gbRecords, "edImportRecCount", 92, 50, 80, 2147483647);
    laImportRecords = Caption(gbRecords, "laImportRecords", QStringLiteral("Record(s)"), 180, 52, 60);
    QGroupBox *gbError = Group(commit, "gbErrorLog", QStringLiteral("Error Log"), 8, 100, 250, 80);
    chEnableErrorLog = Put(new QCheckBox(QStringLiteral("Enable Error Log"), gbError), "chEnableErrorLog", 10, 22, 200,
                           20);
    chShowErrorLog = Put(new QCheckBox(QStringLiteral("Show Error Log"), gbError), "chShowErrorLog", 10, 48, 200, 20);
    QGroupBox *gbSQL = Group(commit, "gbSQLLog", QStringLiteral("SQL Log"), 8, 188, 516, 96);
    chEnableSQLLog = Put(new QCheckBox(QStringLiteral("Enable SQL Log"), gbSQL), "chEnableSQLLog", 10, 22, 200, 20);
    laSQLLogFileName = Caption(gbSQL, "laSQLLogFileName", QStringLiteral("SQL Log File Name"), 10, 46, 200);
    edSQLLogFileName = Put(new TBrowseEdit(TBrowseEdit::TKind::FileSave, gbSQL), "edSQLLogFileName", 10, 64, 496, 22);
    edSQLLogFileName->DefaultExt = QStringLiteral("sql");
    // A filter is a text and its pattern with a bar between them, so this string offers two
    // choices.
    edSQLLogFileName->Filter = QStringLiteral("SQL files (*.sql)|*.sql|All files|*.*");

    QWidget *adv = Tab(pcImportOptions, "tsAdvanced", QStringLiteral("Advanced"));
    rgImportMode = Put(new TRadioGroup(adv), "rgImportMode", 8, 8, 516, 80);
    rgImportMode->setTitle(QStringLiteral(" Import Mode "));
    rgImportMode->SetColumns(3);
    // The captions come from the shared name table, so the position of a mode in the group equals
    // its position there. Changing that table's order changes what an index in the group means.
    QStringList modes;
    for (const char *mode : Zorbin2Consts::sImportModeNames)
        modes << QString::fromLatin1(mode);
    rgImportMode->SetItems(modes);
    rgAddType = Put(new TRadioGroup(adv), "rgAddType", 8, 94, 516, 54);
    rgAddType->setTitle(QStringLiteral(" Add Type"));
    rgAddType->SetColumns(2);
    rgAddType->SetItems({QStringLiteral("Append"), QStringLiteral("Insert")});
    // Two lists with the move buttons between them: the left list ends at 220, the buttons run
    // from 230 to 286 and the right list starts at 296.
    QGroupBox *keys = Group(adv, "gbKeyColumns", QStringLiteral(" Key Columns "), 8, 150, 516, 206);
    Caption(keys, "laAvailableColumns", QStringLiteral(" Available Columns"), 10, 20, 200);
    lstAvailableColumns = List(keys, "lstAvailableColumns", {QStringLiteral("Available Columns")}, 10, 38, 210, 128);
    lstAvailableColumns->setHeaderHidden(true);
    Caption(keys, "laSelectedColumns", QStringLiteral(" Selected Columns"), 296, 20, 200);
    lstSelectedColumns = List(keys, "lstSelectedColumns", {QStringLiteral("Selected Columns")}, 296, 38, 210, 128);
    lstSelectedColumns->setHeaderHidden(true);
    laKeyColumnsNote = Put(new QLabel(keys), "laKeyColumnsNote", 10, 168, 496, 34);
    laKeyColumnsNote->setWordWrap(true);
    // The note starts hidden. Its room below the lists, from 168 to 202, is kept free, so showing
    // it shifts nothing.
    laKeyColumnsNote->hide();
    buAllToRight = Button(keys, "buAllToRight", QStringLiteral(">>"), 230, 50, 56);
    buOneToRight = Button(keys, "buOneToRight", QStringLiteral(">"), 230, 80, 56);
    buOneToLeft = Button(keys, "buOneToLeft", QStringLiteral("<"), 230, 110, 56);
    buAllToLeft = Button(keys, "buAllToLeft", QStringLiteral("<<"), 230, 140, 56);
    return p;
}
