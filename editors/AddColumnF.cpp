/*
 * Shows one dialog in four modes: adding a column, editing one, changing a table's options, and
 * creating a table together with its first column. An entry function passes RunColumnDialog a
 * Prepare call, which sets the database first (that fills the type list), then m_mode and the
 * edited objects, and loads the controls. Handlers keep the controls in line with the chosen type
 * or engine. OK reaches Apply through FormCloseQuery: the controls are written into the model
 * objects and committed, and a failed commit leaves the dialog open. After success the entry
 * function brings the explorer up to date.
 */
#include "editors/AddColumnF.h"

#include "editors/ReorderF.h"
#include "editors/TableEditorOpeners.h"
#include "editors/ValuesEditorF.h"
#include "kit/SohoBtns.h"
#include "kit/SohoMessageDlg.h"
#include "model/MySQLMeta.h"
#include "platform/classes/Application.h"
#include "platform/classes/RadioGroup.h"
#include "platform/db/DbQuery.h"
#include "shell/CommonFuncs.h"
#include "shell/FormControls.h"
#include "shell/ImagesDm.h"
#include "shell/InspF.h"
#include "shell/LocalizedMessage.h"
#include "shell/ShellOpeners.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>

namespace {

constexpr int kTableHelp = 880;
constexpr int kFieldHelp = 240;
// The server's identifier limit.
constexpr int kNameLength = 64;
constexpr int kValuesImage = 12;
// Used by FitHeight for the space from the buttons' top edge down, less 4: 36 - 4 = 32 pixels,
// which holds the 24-pixel button and 8 pixels beneath it.
constexpr int kButtonPanel = 36;

// What the column page offers for a type.
struct TColumnTypeRule {
    bool Integer;   // UNSIGNED, ZEROFILL and AUTO_INCREMENT always
    bool Real;      // ZEROFILL; UNSIGNED and AUTO_INCREMENT where the server takes them; a precision
    bool Binary;    // BINARY
    // False does not mean the type has no length: CHAR and VARCHAR have it false with Sized and
    // Checked true, so the box is locked on and the length can always be edited.
    bool Dimension; // the "Use dimension" box may be switched
    bool Sized;     // a length while "Use dimension" is checked
    // Checked alone does not enable the size: ENUM and SET have it true and Sized false, and
    // UpdateDimensionControls needs both.
    bool Checked;   // "Use dimension" checked for a new column
    bool Values;    // a member list
    bool Default;   // a default value
};

// In the order of TMyFieldType.
constexpr TColumnTypeRule kTypeRules[] = {
    //  int    real   binary dim    sized  checked values default
    {true, false, false, true, true, true, false, true},     // TINYINT
    {true, false, false, true, true, true, false, true},     // SMALLINT
    {true, false, false, true, true, true, false, true},     // MEDIUMINT
    {true, false, false, true, true, true, false, true},     // INTEGER
    {true, false, false, true, true, true, false, true},     // BIGINT
    {false, true, false, true, true, true, false, true},     // FLOAT
    {false, true, false, true, true, true, false, true},     // DOUBLE
    {false, true, false, true, true, true, false, true},     // DECIMAL
    {false, false, false, false, false, false, false, true}, // DATE
    {false, false, false, false, false, false, false, true}, // DATETIME
    {false, false, false, true, true, true, false, true},    // TIMESTAMP
    {false, false, false, false, false, false, false, true}, // TIME
    {false, false, false, false, false, false, false, true}, // YEAR
    {false, false, true, false, true, true, false, true},    // CHAR
    {false, false, true, false, true, true, false, true},    // VARCHAR
    {false, false, false, false, false, false, false, false}, // TINYBLOB
    {false, false, false, false, false, false, false, false}, // BLOB
    {false, false, false, false, false, false, false, false}, // MEDIUMBLOB
    {false, false, false, false, false, false, false, false}, // LONGBLOB
    {false, false, false, false, false, false, false, false}, // TINYTEXT
    {false, false, false, false, false, false, false, false}, // TEXT
    {false, false, false, false, false, false, false, false}, // MEDIUMTEXT
    {false, false, false, false, false, false, false, false}, // LONGTEXT
    {false, false, false, false, false, true, true, true},   // ENUM
    {false, false, false, false, false, true, true, true},   // SET
    {false, false, false, false, false, false, false, true}, // GEOMETRY
    {false, false, false, false, false, false, false, true}, // UNKNOWN
};
// A type added to the enumeration without a row here stops the build. The check covers the number
// of rows and not their order, so a row put in the wrong place would silently give a type another
// type's rules.
static_assert(std::size(kTypeRules) == myftUnknown + 1);

// Values above myftUnknown fall back to the last row, so the index cannot run past the end of the
// table.
const TColumnTypeRule &TypeRule(TMyFieldType Type)
{
    return kTypeRules[Type <= myftUnknown ? Type : myftUnknown];
}

using localized::msg;


// The known table types first, in the order the program has always listed them; the server's
// other engines after them in its own order.
int EngineRank(const QString &Name)
{
    static const QStringList order{"MYISAM", "ISAM", "HEAP", "MEMORY", "MRG_MYISAM", "MERGE",
                                   "INNODB", "BDB", "BERKELEYDB", "GEMINI"};
    const qsizetype at = order.indexOf(Name.toUpper());
    // An engine outside the list gets rank 10, the size of the list, and so does the empty name.
    // rgTableTypeChange uses EngineRank(QString()) as the limit below which an engine counts as
    // known.
    return at < 0 ? int(order.size()) : int(at);
}

// The engine a CREATE TABLE without one gets: the variable has had three names, and a server
// answers the one it knows; empty when it answers none.
QString ServerDefaultEngine(TMyDatabase *Database)
{
    if (!Database || !Database->GetConnected())
        return QString();
    // In quiet mode Open returns false for a variable the server does not know, and the loop goes
    // on to the next name.
    DbQuery query(&Database->Transaction(), DbQuery::ErrorMode::Quiet);
    for (const char *variable : {"@@default_storage_engine", "@@storage_engine", "@@table_type"})
        if (query.Open(QStringLiteral("SELECT %1").arg(QLatin1String(variable))) && !query.Eof())
            return query.AsString(0).trimmed();
    return QString();
}

bool IsMergeEngine(const QString &Name)
{
    const QString n = Name.toUpper();
    return n == QLatin1String("MRG_MYISAM") || n == QLatin1String("MERGE");
}

// The label is 16 pixels high and stands beside controls 22 high, so it is placed 3 lower to be
// centred: (22 - 16) / 2 = 3. Callers pass the control's own Top. RebuildDefaultEditor takes the 3
// off again.
QLabel *MakeLabel(QWidget *Parent, const char *Name, const QString &Caption, int Left, int Top, int Width = 90)
{
    auto *label = new QLabel(Caption, Parent);
    label->setObjectName(QLatin1String(Name));
    label->setGeometry(Left, Top + 3, Width, 16);
    return label;
}

QCheckBox *MakeCheck(QWidget *Parent, const char *Name, const QString &Caption, int Left, int Top)
{
    auto *box = new QCheckBox(Caption, Parent);
    box->setObjectName(QLatin1String(Name));
    box->setGeometry(Left, Top, 150, 20);
    return box;
}

QSpinBox *MakeSpin(QWidget *Parent, const char *Name, int Min, int Max, int Left, int Top, int Width = 100)
{
    auto *spin = new QSpinBox(Parent);
    spin->setObjectName(QLatin1String(Name));
    spin->setRange(Min, Max);
    spin->setGeometry(Left, Top, Width, 22);
    return spin;
}

QLineEdit *MakeEdit(QWidget *Parent, const char *Name, int Left, int Top, int Width)
{
    auto *edit = new QLineEdit(Parent);
    edit->setObjectName(QLatin1String(Name));
    edit->setGeometry(Left, Top, Width, 22);
    return edit;
}

// A read-only box whose button edits its text.
QAction *AddEditButton(QLineEdit *Edit, const char *Name)
{
    // Typing is shut out so that the text changes through the list editor or from code and keeps
    // the list form that SplitValueList takes apart.
    Edit->setReadOnly(true);
    QAction *button = Edit->addAction(Edit->style()->standardIcon(QStyle::SP_FileDialogDetailedView), QLineEdit::TrailingPosition);
    button->setObjectName(QLatin1String(Name));
    button->setText(QStringLiteral("..."));
    return button;
}

// Runs the action and turns an exception into an error box and Failed = true. Exception is caught
// first so that its own Message() is shown; other standard exceptions show what(). Failed is reset
// at the start, so the caller need not clear it.
void ShowFailure(const std::function<void()> &Run, bool &Failed)
{
    Failed = false;
    try {
        Run();
    } catch (const Exception &e) {
        Failed = true;
        ShowErrorBox(e.Message());
    } catch (const std::exception &e) {
        Failed = true;
        ShowErrorBox(QString::fromUtf8(e.what()));
    }
}

} // namespace

TfmAddColumn::TfmAddColumn(QWidget *Owner) : TfmDialog(Owner)
{
    setObjectName(QStringLiteral("fmAddColumn"));
    setWindowTitle(QStringLiteral("Column"));
    setFixedWidth(440);

    pcMain = new QTabWidget(this);
    pcMain->setObjectName(QStringLiteral("pcMain"));
    pcMain->setGeometry(4, 4, 432, 318);
    BuildTablePage();
    BuildFieldPage();
    // Connected after both pages are built: adding the first tab already changes the current
    // index, and PageChange uses buBack and buNext, which are created further down.
    connect(pcMain, &QTabWidget::currentChanged, this, [this] { PageChange(); });

    const auto button = [this](const char *Name, const QString &Caption, int Left) {
        auto *b = new QPushButton(Caption, this);
        b->setObjectName(QLatin1String(Name));
        b->setGeometry(Left, 0, 80, 24);
        b->setAutoDefault(false);
        return b;
    };
    buBack = button("buBack", QStringLiteral("< &Back"), 90);
    buBack->setToolTip(QStringLiteral("Previous step"));
    buNext = button("buNext", QStringLiteral("&Next >"), 172);
    buNext->setToolTip(QStringLiteral("Next step"));
    buOK = button("buOK", QStringLiteral("&OK"), 266);
    buOK->setEnabled(false);
    buCancel = button("buCancel", QStringLiteral("&Cancel"), 352);
    SetDefaultButton(buOK);
    SetButtonResult(buOK, mrOk);
    SetCancelButton(buCancel);
    SetButtonResult(buCancel, mrCancel);
    // The step needs no range check, because PageChange disables Back on the first page and Next
    // on the last.
    connect(buBack, &QPushButton::clicked, this, [this] { pcMain->setCurrentIndex(pcMain->currentIndex() - 1); });
    connect(buNext, &QPushButton::clicked, this, [this] { pcMain->setCurrentIndex(pcMain->currentIndex() + 1); });
    setFixedHeight(360);
    FitHeight();
}

void TfmAddColumn::BuildTablePage()
{
    tsTable = new QWidget;
    tsTable->setObjectName(QStringLiteral("tsTable"));
    pcMain->addTab(tsTable, QStringLiteral("Table properties"));
    QWidget *p = tsTable;

    laTable = MakeLabel(p, "laTable", QStringLiteral("Table"), 8, 8);
    edTable = MakeEdit(p, "edTable", 110, 8, 300);
    edTable->setMaxLength(kNameLength);
    edTable->setEnabled(false);
    laTable->setBuddy(edTable);
    connect(edTable, &QLineEdit::textChanged, this, [this] { edColumnChange(); });

    rgTableType = new TRadioGroup(p);
    rgTableType->setObjectName(QStringLiteral("rgTableType"));
    rgTableType->setTitle(QStringLiteral("Table Type Preference"));
    rgTableType->SetColumns(2);
    rgTableType->SetItems({QStringLiteral("Non-transaction-safe"), QStringLiteral("Transaction-safe")});
    // Set before the signal is connected: rgTableTypeChange fills cbTableType and goes on to the
    // union box, and neither exists yet.
    rgTableType->SetItemIndex(0);
    rgTableType->setGeometry(8, 38, 402, 46);
    connect(rgTableType, &TRadioGroup::ItemIndexChanged, this, [this] { rgTableTypeChange(); });

    laTableType = MakeLabel(p, "laTableType", QStringLiteral("Table Type"), 8, 92);
    cbTableType = new QComboBox(p);
    cbTableType->setObjectName(QStringLiteral("cbTableType"));
    cbTableType->setGeometry(110, 92, 150, 22);
    laTableType->setBuddy(cbTableType);
    connect(cbTableType, &QComboBox::currentIndexChanged, this, [this] { UpdateUnionBox(); });

    laRowFormat = MakeLabel(p, "laRowFormat", QStringLiteral("Row Format"), 8, 120);
    cbRowFormat = new QComboBox(p);
    cbRowFormat->setObjectName(QStringLiteral("cbRowFormat"));
    cbRowFormat->setGeometry(110, 120, 150, 22);
    // The order matters beyond display: WriteTableOptions hands the row's index to
    // RowFormatFromIndex.
    for (TMyRowFormat format : {myrfDefault, myrfFixed, myrfDynamic, myrfCompressed})
        cbRowFormat->addItem(RowFormatName(format).toUpper());
    laRowFormat->setBuddy(cbRowFormat);

    laMinRows = MakeLabel(p, "laMinRows", QStringLiteral("Min. Rows"), 8, 148);
    edMinRows = MakeSpin(p, "edMinRows", 0, 2147483647, 110, 148);
    laMinRows->setBuddy(edMinRows);
    laMaxRows = MakeLabel(p, "laMaxRows", QStringLiteral("Max. Rows"), 220, 148, 80);
    edMaxRows = MakeSpin(p, "edMaxRows", 0, 2147483647, 310, 148);
    laMaxRows->setBuddy(edMaxRows);

    laUnionTables = MakeLabel(p, "laUnionTables", QStringLiteral("Union tables"), 8, 176);
    edUnionTables = MakeEdit(p, "edUnionTables", 110, 176, 300);
    aUnionTables = AddEditButton(edUnionTables, "aUnionTables");
    laUnionTables->setBuddy(edUnionTables);
    connect(aUnionTables, &QAction::triggered, this, [this] { EditUnionTables(); });

    auto *bevel = new QFrame(p);
    bevel->setObjectName(QStringLiteral("bvOptions"));
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setGeometry(8, 206, 402, 4);
    chCheckSum = MakeCheck(p, "chCheckSum", QStringLiteral("Check Sum"), 8, 216);
    chDelayKeyWrite = MakeCheck(p, "chDelayKeyWrite", QStringLiteral("Delay Key Write"), 160, 216);
    chPackKeys = MakeCheck(p, "chPackKeys", QStringLiteral("Pack Keys"), 8, 240);
    chTemporary = MakeCheck(p, "chTemporary", QStringLiteral("Temporary"), 160, 240);
}

void TfmAddColumn::BuildFieldPage()
{
    tsField = new QWidget;
    tsField->setObjectName(QStringLiteral("tsField"));
    pcMain->addTab(tsField, QStringLiteral("Field properties"));
    QWidget *p = tsField;

    laColumn = MakeLabel(p, "laColumn", QStringLiteral("Column"), 8, 8);
    edColumn = MakeEdit(p, "edColumn", 110, 8, 300);
    edColumn->setMaxLength(kNameLength);
    laColumn->setBuddy(edColumn);
    connect(edColumn, &QLineEdit::textChanged, this, [this] { edColumnChange(); });

    laType = MakeLabel(p, "laType", QStringLiteral("Type"), 8, 36);
    cbType = new QComboBox(p);
    cbType->setObjectName(QStringLiteral("cbType"));
    cbType->setGeometry(110, 36, 300, 22);
    laType->setBuddy(cbType);
    connect(cbType, &QComboBox::currentIndexChanged, this, [this] { cbTypeChange(); });

    laSize = MakeLabel(p, "laSize", QStringLiteral("Size"), 8, 64);
    edSize = MakeSpin(p, "edSize", 1, 2147483647, 110, 64);
    edSize->setValue(1);
    laSize->setBuddy(edSize);
    laPrecision = MakeLabel(p, "laPrecision", QStringLiteral("Precision"), 220, 64, 80);
    edPrecision = MakeSpin(p, "edPrecision", 0, 32762, 310, 64);
    laPrecision->setBuddy(edPrecision);

    chUseDimension = MakeCheck(p, "chUseDimension", QStringLiteral("Use &dimension"), 110, 90);
    chUseDimension->setChecked(true);
    connect(chUseDimension, &QCheckBox::toggled, this, [this] { UpdateDimensionControls(); });

    // Only the label is made here. The editor beside it depends on the column type and is created
    // by RebuildDefaultEditor.
    laDefault = MakeLabel(p, "laDefault", QStringLiteral("Default value"), 8, 116);

    laValues = MakeLabel(p, "laValues", QStringLiteral("Values"), 8, 144);
    edValues = MakeEdit(p, "edValues", 110, 144, 300);
    aValues = AddEditButton(edValues, "aValues");
    laValues->setBuddy(edValues);
    connect(aValues, &QAction::triggered, this, [this] { EditValues(); });

    chNotNull = MakeCheck(p, "chNotNull", QStringLiteral("&Not Null"), 8, 176);
    chUnsigned = MakeCheck(p, "chUnsigned", QStringLiteral("Unsigned"), 8, 198);
    chZerofill = MakeCheck(p, "chZerofill", QStringLiteral("Zerofill"), 8, 220);
    chBinary = MakeCheck(p, "chBinary", QStringLiteral("Binary"), 160, 176);
    chUnique = MakeCheck(p, "chUnique", QStringLiteral("Unique"), 160, 198);
    chAutoInc = MakeCheck(p, "chAutoInc", QStringLiteral("Autoincrement"), 160, 220);
    chPrimKey = MakeCheck(p, "chPrimKey", QStringLiteral("Primary Key"), 300, 176);

    paInsertMode = new QFrame(p);
    paInsertMode->setObjectName(QStringLiteral("paInsertMode"));
    paInsertMode->setGeometry(4, 244, 416, 76);
    // Stays hidden except when a column is added; PrepareAddColumn shows it, and FitHeight then
    // measures the dialog by it.
    paInsertMode->hide();
    rgInsertMode = new TRadioGroup(paInsertMode);
    rgInsertMode->setObjectName(QStringLiteral("rgInsertMode"));
    rgInsertMode->setTitle(QStringLiteral("Insert Mode"));
    rgInsertMode->SetColumns(3);
    rgInsertMode->SetItems({QStringLiteral("Insert last"), QStringLiteral("Insert first"), QStringLiteral("Insert after field")});
    // Set before the connection below, since UpdateInsertMode works on cbFields and laFields,
    // which do not exist yet.
    rgInsertMode->SetItemIndex(0);
    rgInsertMode->setGeometry(4, 0, 406, 44);
    rgInsertMode->setEnabled(false);
    connect(rgInsertMode, &TRadioGroup::ItemIndexChanged, this, [this] { UpdateInsertMode(); });
    laFields = MakeLabel(paInsertMode, "laFields", QStringLiteral("Insert after"), 4, 48);
    cbFields = new QComboBox(paInsertMode);
    cbFields->setObjectName(QStringLiteral("cbFields"));
    cbFields->setGeometry(106, 48, 200, 22);
    cbFields->setEnabled(false);
    laFields->setEnabled(false);
    laFields->setBuddy(cbFields);
    // The activated signal comes from the user's choice and not from setCurrentIndex, so clearing
    // the box in UpdateInsertMode does not overwrite the remembered field.
    connect(cbFields, &QComboBox::activated, this, [this](int Index) { m_lastInsertAfter = Index; });

    // cbType is still empty, so this makes the plain edit of the unknown type. The first real type
    // replaces it.
    RebuildDefaultEditor();
}

void TfmAddColumn::InitHelpContext()
{
    TfmDialog::InitHelpContext();
    SetHelpContext(tsTable, kTableHelp);
    SetHelpContext(tsField, kFieldHelp);
}

// Enables the table options the server supports and fills the type list. A null database or the
// one already set changes nothing, so the Prepare methods can call it without a check.
void TfmAddColumn::SetDatabase(TMyDatabase *Database)
{
    if (!Database || Database == m_database)
        return;
    m_database = Database;
    rgTableType->setEnabled(Database->SupportsTransactions());
    for (QWidget *w : std::initializer_list<QWidget *>{cbRowFormat, laRowFormat})
        w->setEnabled(Database->SupportsRowFormat());
    chCheckSum->setEnabled(Database->SupportsCheckSum());
    chDelayKeyWrite->setEnabled(Database->SupportsDelayKeyWrite());
    chPackKeys->setEnabled(Database->SupportsPackKeys());
    chTemporary->setEnabled(Database->SupportsTemporaryTables());
    for (QWidget *w : std::initializer_list<QWidget *>{edMinRows, edMaxRows, laMinRows, laMaxRows})
        w->setEnabled(Database->SupportsMinMaxRows());

    // Clearing and filling the box would run cbTypeChange on a half-built list; it is called once
    // at the end instead.
    const QSignalBlocker block(cbType);
    cbType->clear();
    // The rest of the dialog casts a row's index straight to TMyFieldType, so a row must stay at
    // its type's value. Leaving out GEOMETRY keeps this true because it is the last type before
    // myftUnknown; skipping an earlier one would shift all the rows after it.
    for (int t = myftTinyInt; t < myftUnknown; ++t) {
        if (t == myftGeometry && !Database->SupportsGeometry())
            continue;
        cbType->addItem(FieldTypeName(TMyFieldType(t)));
    }
    cbType->setCurrentIndex(0);
    cbTypeChange();
}

// ---- column types ----

void TfmAddColumn::cbTypeChange()
{
    // Brings the whole field page in line with the selected type: which boxes are enabled, the
    // dimension, the size and precision, and the default editor. An empty list or a cleared
    // selection leaves the page as it is.
    const int index = cbType->currentIndex();
    if (index < 0)
        return;
    const auto type = TMyFieldType(index);
    const TColumnTypeRule &rule = TypeRule(type);
    // Integer types take UNSIGNED unconditionally, FLOAT, DOUBLE and DECIMAL only if the server
    // supports it there. Autoincrement follows the same condition, while Zerofill stays available
    // to the real types either way.
    const bool unsignedAllowed = rule.Integer || (rule.Real && m_database && m_database->SupportsUnsignedFloat());
    chUnsigned->setEnabled(unsignedAllowed);
    chZerofill->setEnabled(unsignedAllowed || rule.Real);
    chBinary->setEnabled(rule.Binary);
    chAutoInc->setEnabled(unsignedAllowed);
    chUseDimension->setEnabled(rule.Dimension);
    for (QWidget *w : std::initializer_list<QWidget *>{edValues, laValues})
        w->setEnabled(rule.Values);

    // The edited column was declared without a length, such as INT rather than INT(11), so the
    // model has no declared size worth keeping.
    const bool fieldWithoutDimension = m_editedField && !m_editedField->UseDimension();
    {
        const QSignalBlocker block(chUseDimension);
        // For such a column the box is unchecked as long as its own type is selected; another type
        // gets its usual setting. An INTEGER column without a length opens unchecked, and choosing
        // BIGINT checks the box. Signals are blocked because UpdateDimensionControls runs once
        // below.
        chUseDimension->setChecked(rule.Checked && !(fieldWithoutDimension && m_editedField->FieldType() == type));
    }
    // A new column takes the type's default size with every type change. An edited column with a
    // declared length keeps the numbers in the boxes, so switching INT(5) to BIGINT leaves 5.
    if (!m_editedField || fieldWithoutDimension) {
        edSize->setValue(DefaultFieldSize(type));
        edPrecision->setValue(DefaultFieldDecimals(type));
    }
    UpdateDimensionControls();
    RebuildDefaultEditor();
}

// Runs on a type change and on each switch of the "Use dimension" box. The precision needs a real
// type besides an enabled size: DECIMAL with the box checked enables both, INTEGER the size alone,
// and DATE neither.
void TfmAddColumn::UpdateDimensionControls()
{
    const int index = cbType->currentIndex();
    const TColumnTypeRule &rule = TypeRule(index < 0 ? myftUnknown : TMyFieldType(index));
    const bool sized = rule.Sized && chUseDimension->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{edSize, laSize})
        w->setEnabled(sized);
    for (QWidget *w : std::initializer_list<QWidget *>{edPrecision, laPrecision})
        w->setEnabled(sized && rule.Real);
}

// Replaces the default-value editor by one that fits the type: a list of the members for ENUM, an
// edit with a button for SET, a plain edit otherwise. It reads edValues, so the member list has to
// be loaded before the call.
void TfmAddColumn::RebuildDefaultEditor()
{
    const int index = cbType->currentIndex();
    const auto type = index < 0 ? myftUnknown : TMyFieldType(index);
    // The text carries over a type change so that the user's typing is not lost.
    const QString text = m_defaultEditor ? DefaultEditorText() : m_loadedDefaultText;
    // The text has been read above, before the widget goes. The edit button belongs to the old
    // edit and dies with it, hence both pointers are cleared.
    delete m_defaultEditor;
    m_defaultEditor = nullptr;
    m_defaultValues = nullptr;

    if (type == myftEnum) {
        auto *list = new QComboBox(tsField);
        // The empty first row stands for no default.
        list->addItem(QString());
        list->addItems(SplitValueList(edValues->text()));
        // findText gives -1 for a text that is not a member, and max turns that into row 0, the
        // empty one. The match is exact in case: with the members red and green, "Red" selects the
        // empty row.
        list->setCurrentIndex(std::max(0, list->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive)));
        m_defaultEditor = list;
    } else {
        auto *edit = new QLineEdit(tsField);
        edit->setText(text);
        if (type == myftSet) {
            m_defaultValues = AddEditButton(edit, "aDefaultValues");
            connect(m_defaultValues, &QAction::triggered, this, [this] { EditDefaultSet(); });
        }
        m_defaultEditor = edit;
    }
    m_defaultEditor->setObjectName(QStringLiteral("edDefault"));
    const QRect label = laDefault->geometry();
    // The label sits 3 pixels below its row, so 119 - 3 = 116 is the row's top. The width ends
    // flush with cbType: its right edge is 110 + 300 - 1 = 409, and 409 - 110 + 1 = 300.
    m_defaultEditor->setGeometry(110, label.top() - 3, cbType->geometry().right() - 110 + 1, 22);
    m_defaultEditor->setEnabled(TypeRule(type).Default);
    laDefault->setEnabled(TypeRule(type).Default);
    laDefault->setBuddy(m_defaultEditor);
    // A widget created later joins the end of the tab chain; this puts it back after the values
    // box.
    QWidget::setTabOrder(edValues, m_defaultEditor);
    // A child created while its parent is already visible stays hidden until it is shown.
    m_defaultEditor->show();
}

// Reads whichever kind of editor is in place; without one the text is empty.
QString TfmAddColumn::DefaultEditorText() const
{
    if (auto *list = qobject_cast<QComboBox *>(m_defaultEditor))
        return list->currentText();
    if (auto *edit = qobject_cast<QLineEdit *>(m_defaultEditor))
        return edit->text();
    return QString();
}

// Edits the member list of an ENUM or SET. If the editor is cancelled, neither the list nor the
// default changes.
void TfmAddColumn::EditValues()
{
    QString result;
    if (!ShowValuesEditor(edValues->text(), QString(), msg("sValue", "Value"), msg("sValues", "Values"),
                          msg("sValuesList", "Values List"), 5, false, kValuesImage, result))
        return;
    edValues->setText(result);
    // The default is a list only for ENUM; it is refilled from the new members. The chosen default
    // survives if it is still a member and otherwise goes back to the empty row. A SET default is
    // an edit and keeps its text.
    if (auto *list = qobject_cast<QComboBox *>(m_defaultEditor)) {
        const QString current = list->currentText();
        list->clear();
        list->addItem(QString());
        list->addItems(SplitValueList(result));
        list->setCurrentIndex(std::max(0, list->findText(current, Qt::MatchExactly | Qt::MatchCaseSensitive)));
    }
}

// Picks the default of a SET column: the editor is given the current default and, as its second
// list, the members from edValues. For ENUM the default editor is no QLineEdit, and the method
// returns at once.
void TfmAddColumn::EditDefaultSet()
{
    auto *edit = qobject_cast<QLineEdit *>(m_defaultEditor);
    if (!edit)
        return;
    QString result;
    if (ShowValuesEditor(edit->text(), edValues->text(), msg("sValue", "Value"), msg("sValues", "Values"),
                         msg("sValuesList", "Values List"), 6, false, kValuesImage, result))
        edit->setText(result);
}

// ---- table types ----

void TfmAddColumn::rgTableTypeChange()
{
    // Refills the engine list for the chosen half of the radio group and selects the edited
    // table's engine in it. LoadTableOptions and PrepareCreateTable also call it directly after
    // setting the group with its signals blocked.
    const bool transactional = rgTableType->ItemIndex() == 1;
    QStringList names;
    if (m_database && !m_database->Engines().isEmpty()) {
        // What the server offers, by what it says of transactions.
        for (const QString &engine : m_database->Engines())
            if (m_database->EngineIsTransactional(engine) == transactional)
                names << engine;
        // The stable sort keeps the server's order among engines of equal rank: CSV, MEMORY, Aria,
        // MyISAM have ranks 10, 3, 10, 0 and come out as MyISAM, MEMORY, CSV, Aria.
        std::stable_sort(names.begin(), names.end(),
                         [](const QString &a, const QString &b) { return EngineRank(a) < EngineRank(b); });
    } else {
        // Without an engine list from the server, the built-in types are offered, less those the
        // database is known not to support. With no database set, none is filtered out.
        for (int t = myttMyISAM; t <= myttGemini; ++t) {
            const auto type = TMyTableType(t);
            if (IsTransactionalTableType(type) != transactional)
                continue;
            if (m_database
                && ((type == myttMerge && !m_database->SupportsMerge()) || (type == myttMyISAM && !m_database->SupportsMyISAM())
                    || (type == myttBDB && !m_database->SupportsBerkeleyDB())
                    || (type == myttInnoDB && !m_database->SupportsInnoDB())
                    || (type == myttGemini && !m_database->SupportsGemini())))
                continue;
            names << TableTypeName(type);
        }
    }
    // Held until the end of the method, so the union box is updated once by the explicit call,
    // after the selection is final.
    const QSignalBlocker block(cbTableType);
    cbTableType->clear();
    cbTableType->addItems(names);
    int selected = -1;
    if (m_editedTable) {
        const QString engine = m_editedTable->Engine();
        for (int i = 0; selected < 0 && i < names.size(); ++i)
            if (names.at(i).compare(engine, Qt::CaseInsensitive) == 0)
                selected = i;
        // One engine under its other name (HEAP and MEMORY).
        const bool known = EngineRank(engine) < EngineRank(QString());
        // Reached when no name matched exactly. Both names have to be known ones, which keeps
        // engines outside the ranked list from being paired through the type lookup.
        for (int i = 0; known && selected < 0 && i < names.size(); ++i)
            if (EngineRank(names.at(i)) < EngineRank(QString()) && TableTypeFromName(names.at(i)) == TableTypeFromName(engine))
                selected = i;
    }
    // When the edited engine belongs to the other half of the group, or a table is being created,
    // the first engine is selected; an empty list has no selection.
    cbTableType->setCurrentIndex(selected >= 0 ? selected : (names.isEmpty() ? -1 : 0));
    UpdateUnionBox();
}

// Union tables apply to MERGE tables alone. That engine is not transaction-safe, so the first half
// of the radio group is required as well as the name.
void TfmAddColumn::UpdateUnionBox()
{
    const bool merge = rgTableType->ItemIndex() == 0 && IsMergeEngine(cbTableType->currentText());
    edUnionTables->setEnabled(merge);
    laUnionTables->setEnabled(merge);
}

// Offers the names of the database's tables as the choices for the union. Without a database the
// list of choices is empty.
void TfmAddColumn::EditUnionTables()
{
    QStringList tables;
    if (TMyTables *all = m_database ? m_database->Tables() : nullptr)
        for (int i = 0; i < all->Count(); ++i)
            tables << all->GetItem(i)->GetName();
    QString result;
    if (ShowValuesEditor(edUnionTables->text(), tables.join(QLatin1Char(',')), msg("sUnionTable", "Union Table"),
                         msg("sUnionTables", "Union Tables"), msg("sUnionTablesList", "Union Tables List"), 6, false,
                         ObjectImage::Table, result))
        edUnionTables->setText(result);
}

// ---- insert mode, OK, steps ----

void TfmAddColumn::UpdateInsertMode()
{
    // Enables the field list for "Insert after field" and clears its selection in the other modes.
    // Coming back to that mode restores the last field chosen; an index beyond the list shows
    // nothing.
    const bool after = rgInsertMode->ItemIndex() == 2;
    cbFields->setEnabled(after);
    laFields->setEnabled(after);
    cbFields->setCurrentIndex(after && m_lastInsertAfter < cbFields->count() ? m_lastInsertAfter : -1);
}

// OK needs a column name that is not blank in all modes, and a table name as well when a table is
// created. PrepareTableProperties depends on this: it fills the hidden column box to keep OK
// available.
void TfmAddColumn::edColumnChange()
{
    buOK->setEnabled(!edColumn->text().trimmed().isEmpty()
                     && (m_mode != cdmCreateTable || !edTable->text().trimmed().isEmpty()));
}

void TfmAddColumn::PageChange()
{
    const int index = pcMain->currentIndex();
    buBack->setEnabled(index > 0);
    buNext->setEnabled(index < pcMain->count() - 1);
    // The step is shown only in the two-page wizard, so the first page reads "Create Table (Step
    // 1/2)" with the default texts.
    if (m_mode == cdmCreateTable) {
        KeepOwnCaption();
        setWindowTitle(msg("sonNewTable", "Create Table") + QStringLiteral(" (")
                       + FormatMessage(msg("sStep", "Step %d/%d"), {QString::number(index + 1), QString::number(pcMain->count())})
                       + QLatin1Char(')'));
    }
}

// Reduces the wizard to one page without tabs or step buttons. Call it before FitHeight, which
// leaves out the height of a hidden tab bar.
void TfmAddColumn::ShowOnlyPage(QWidget *Page)
{
    pcMain->setTabVisible(pcMain->indexOf(tsTable), Page == tsTable);
    pcMain->setTabVisible(pcMain->indexOf(tsField), Page == tsField);
    pcMain->setCurrentWidget(Page);
    pcMain->tabBar()->hide();
    buBack->hide();
    buNext->hide();
    CenterOkCancel();
}

// Centres OK in the left half and Cancel in the right one. With a width of 440 and buttons of 80,
// OK moves to (220 - 80) / 2 = 70 and Cancel to 220 + 70 = 290.
void TfmAddColumn::CenterOkCancel()
{
    const int half = width() / 2;
    buOK->move((half - buOK->width()) / 2, buOK->y());
    buCancel->move(half + (half - buCancel->width()) / 2, buCancel->y());
}

// Fits the tabs, the buttons and the dialog to the lowest control in use. Run it again after the
// mode, the visible page or the insert panel changes.
void TfmAddColumn::FitHeight()
{
    // The radio groups are placed at designed heights that some styles and fonts outgrow.
    formcontrols::growToContents(rgTableType);
    formcontrols::growToContents(rgInsertMode);
    paInsertMode->resize(paInsertMode->width(), std::max(paInsertMode->height(), cbFields->geometry().bottom() + 6));
    int bottom = 0;
    // Without the insert panel the field page ends at 220 + 20 = 240, above the table page's last
    // row at 240 + 20 = 260. The Pack Keys box therefore gives enough height for either page in
    // the other modes.
    if (m_mode == cdmAddColumn)
        bottom = paInsertMode->geometry().bottom() + 4;
    else
        bottom = chPackKeys->geometry().bottom() + 8;
    // The test is isHidden and not isVisible: before the dialog is shown nothing is visible, and
    // the tab bar's height would be missed.
    const int tabs = !pcMain->tabBar()->isHidden() ? pcMain->tabBar()->sizeHint().height() : 0;
    // Adding a column, with the groups at their designed size, gives: the panel's bottom 319 + 4 =
    // 323, the page 331, the tabs' bottom 4 + 331 - 1 = 334, the buttons at 342 and the dialog 342
    // + 32 = 374 high.
    const int pageHeight = bottom + tabs + 8;
    pcMain->setFixedHeight(pageHeight);
    const int buttonsTop = pcMain->geometry().bottom() + 8;
    for (QPushButton *b : {buBack, buNext, buOK, buCancel})
        b->move(b->x(), buttonsTop);
    setFixedHeight(buttonsTop + kButtonPanel - 4);
}

// ---- the modes ----

bool TfmAddColumn::PrepareAddColumn(const QString &TableName, TMyDatabase *Database, int InsertPosition)
{
    // Sets the dialog up for a new column. InsertPosition is the index of the field to insert
    // after, or -1 for none; it is only stored here and applied in FormShow. False means that the
    // table was not found, and the dialog is then not shown.
    SetDatabase(Database);
    m_insertPosition = InsertPosition;
    m_mode = cdmAddColumn;
    KeepOwnCaption();
    setWindowTitle(msg("sAddFieldCaption", "Add new field"));
    edTable->setText(TableName);
    m_editedTable = FindTableFresh(Database, TableName);
    if (!m_editedTable)
        return false;
    // A table has one primary key at most, so the box is offered only while there is no PRIMARY
    // index.
    chPrimKey->setEnabled(!m_editedTable->Indices()->FindByName(QStringLiteral("PRIMARY")));
    ShowOnlyPage(tsField);
    cbTypeChange();
    rgInsertMode->setEnabled(true);
    cbFields->clear();
    for (int i = 0; i < m_editedTable->Fields()->Count(); ++i)
        cbFields->addItem(ObjectImageIcon(ObjectImage::Field), m_editedTable->Fields()->GetItem(i)->GetName());
    cbFields->setCurrentIndex(-1);
    paInsertMode->show();
    edColumn->setFocus();
    FitHeight();
    return true;
}

// Sets the dialog up for an existing column; false if the table or the field is not found.
// LoadField has to come before cbTypeChange, which works from the selected type, the member list
// and the loaded default.
bool TfmAddColumn::PrepareEditColumn(const QString &TableName, const QString &FieldName, TMyDatabase *Database)
{
    SetDatabase(Database);
    m_mode = cdmEditColumn;
    KeepOwnCaption();
    setWindowTitle(FormatMessage(msg("sEditFieldCaption", "Edit field '%s'"), {FieldName}));
    m_editedTable = FindTableFresh(Database, TableName);
    m_editedField = m_editedTable ? m_editedTable->FindField(FieldName) : nullptr;
    if (!m_editedField)
        return false;
    edTable->setText(TableName);
    LoadField();
    ShowOnlyPage(tsField);
    cbTypeChange();
    edColumn->setFocus();
    FitHeight();
    return true;
}

void TfmAddColumn::LoadField()
{
    TMyField *f = m_editedField;
    edColumn->setText(f->GetName());
    {
        // Blocked because the sizes, the members and the default are not loaded yet;
        // PrepareEditColumn calls cbTypeChange after them.
        const QSignalBlocker block(cbType);
        cbType->setCurrentIndex(f->FieldType() < cbType->count() ? int(f->FieldType()) : -1);
    }
    edSize->setValue(f->Size());
    edPrecision->setValue(f->Precision());
    const TMyFieldFlags flags = f->Flags();
    chNotNull->setChecked(flags.contains(myffNotNull));
    chUnsigned->setChecked(flags.contains(myffUnsigned));
    chZerofill->setChecked(flags.contains(myffZeroFill));
    chBinary->setChecked(flags.contains(myffBinary));
    chUnique->setChecked(flags.contains(myffUnique));
    chAutoInc->setChecked(flags.contains(myffAutoIncrement));
    chPrimKey->setChecked(flags.contains(myffPriKey));
    chUseDimension->setChecked(f->UseDimension());
    // The box may be ticked and disabled at once: it then shows a key that already exists, and
    // WriteField passes over it.
    chPrimKey->setEnabled(!m_editedTable->Indices()->FindByName(QStringLiteral("PRIMARY")));
    // A unique index under the column's own name counts as the one this box stands for, so the box
    // is locked while that index exists.
    const TMyIndex *sameName = m_editedTable->Indices()->FindByName(f->GetName());
    chUnique->setEnabled(!(sameName && sameName->Unique()));
    // Kept along with the default below so that WriteField can tell an edited text from an
    // untouched one.
    m_loadedValuesText = f->GetPureValues();
    edValues->setText(m_loadedValuesText);
    // A NULL default shows as an empty box; left empty it stays NULL.
    m_loadedDefaultText = f->DefaultValue() == TMyField::NullDefault() ? QString() : f->DefaultValue();
    // With no editor left, RebuildDefaultEditor starts from m_loadedDefaultText instead of
    // carrying over the text of the old one.
    delete m_defaultEditor;
    m_defaultEditor = nullptr;
}

bool TfmAddColumn::PrepareTableProperties(const QString &TableName, TMyDatabase *Database)
{
    SetDatabase(Database);
    m_mode = cdmTableProperties;
    edTable->setText(TableName);
    KeepOwnCaption();
    setWindowTitle(FormatMessage(msg("sTablePropsCaption", "Table '%s' properties"), {TableName}));
    m_editedTable = FindTableFresh(Database, TableName);
    if (!m_editedTable)
        return false;
    // The column page is hidden in this mode, but edColumnChange wants a column name before it
    // enables OK. A table without fields gets "(none)". The text is not written back, because
    // m_editedField stays null and Apply then skips WriteField.
    edColumn->setText(m_editedTable->Fields()->Count() > 0 ? m_editedTable->Fields()->GetItem(0)->GetName()
                                                           : msg("sNone", "(none)"));
    LoadTableOptions();
    ShowOnlyPage(tsTable);
    if (rgTableType->isEnabled())
        rgTableType->setFocus();
    FitHeight();
    return true;
}

// Needs m_editedTable set, since rgTableTypeChange selects that table's engine.
void TfmAddColumn::LoadTableOptions()
{
    TMyTable *t = m_editedTable;
    // The server's own word on the engine is preferred; the model's is used when there is no
    // engine list.
    const bool transactional = m_database && !m_database->Engines().isEmpty()
                                   ? m_database->EngineIsTransactional(t->Engine())
                                   : t->IsTransactional();
    {
        const QSignalBlocker block(rgTableType);
        rgTableType->SetItemIndex(transactional ? 1 : 0);
    }
    rgTableTypeChange();
    const QString format = RowFormatName(t->Options()->GetRowFormat());
    for (int i = 0; i < cbRowFormat->count(); ++i)
        if (cbRowFormat->itemText(i).compare(format, Qt::CaseInsensitive) == 0)
            cbRowFormat->setCurrentIndex(i);
    chCheckSum->setChecked(t->Options()->GetCheckSum());
    chDelayKeyWrite->setChecked(t->Options()->GetDelayKeyWrite());
    chPackKeys->setChecked(t->Options()->GetPackKeys());
    chTemporary->setChecked(t->Temporary);
    // An existing table cannot be switched here between temporary and permanent; WriteTableOptions
    // writes the flag for a new table only.
    chTemporary->setEnabled(false);
    // Clamped before the cast to int, which could not hold a larger 64-bit value: 3000000000 shows
    // as 2147483647.
    edMinRows->setValue(int(std::clamp<qint64>(t->Options()->GetMinRows(), 0, edMinRows->maximum())));
    edMaxRows->setValue(int(std::clamp<qint64>(t->Options()->GetMaxRows(), 0, edMaxRows->maximum())));
    edUnionTables->setText(t->Options()->GetUnion());
}

// Sets the dialog up as the two-page wizard, with a proposed table name and "field1" for the first
// column. Both pages stay, and m_editedTable remains null until Apply adds the table.
void TfmAddColumn::PrepareCreateTable(TMyDatabase *Database)
{
    SetDatabase(Database);
    m_mode = cdmCreateTable;
    if (Database && Database->Tables())
        Database->Tables()->LoadNames();
    // The server's default engine is preselected: on current servers a transaction-safe one, which
    // foreign keys need.
    const QString engine = ServerDefaultEngine(Database);
    {
        const QSignalBlocker block(rgTableType);
        // An empty engine name ends the condition first. ServerDefaultEngine gives one for a null
        // database, so Database is not dereferenced in that case.
        rgTableType->SetItemIndex(!engine.isEmpty() && rgTableType->isEnabled() && Database->EngineIsTransactional(engine) ? 1 : 0);
    }
    KeepOwnCaption();
    setWindowTitle(msg("sonNewTable", "Create Table"));
    edTable->setText(MakeUniqueName(Database ? Database->Tables() : nullptr, QStringLiteral("table"), 1));
    edTable->setEnabled(true);
    cbRowFormat->setCurrentIndex(0);
    edColumn->setText(QStringLiteral("field1"));
    cbTypeChange();
    rgTableTypeChange();
    // rgTableTypeChange has selected the first engine of the half; this moves the selection to the
    // server's default if that is listed. UpdateUnionBox is called outright because an unchanged
    // index sends no signal.
    int selected = cbTableType->count() > 0 ? 0 : -1;
    for (int i = 0; !engine.isEmpty() && i < cbTableType->count(); ++i)
        if (cbTableType->itemText(i).compare(engine, Qt::CaseInsensitive) == 0)
            selected = i;
    cbTableType->setCurrentIndex(selected);
    UpdateUnionBox();
    pcMain->setCurrentWidget(tsTable);
    edTable->setFocus();
    FitHeight();
}

void TfmAddColumn::FormShow()
{
    TfmDialog::FormShow();
    // Called outright since the first page may already be current, in which case no signal has set
    // the step buttons and the step in the caption.
    PageChange();
    if (m_mode == cdmAddColumn)
        edColumn->setFocus();
    else if (m_mode == cdmCreateTable)
        edTable->setFocus();
    // Position 0 is valid and means after the first field, hence the comparison with -1.
    // UpdateInsertMode runs again after m_lastInsertAfter is set, because the group's own signal
    // came before it.
    if (m_mode == cdmAddColumn && m_insertPosition != -1) {
        rgInsertMode->SetItemIndex(2);
        m_lastInsertAfter = m_insertPosition < cbFields->count() ? m_insertPosition : -1;
        UpdateInsertMode();
    }
    edColumnChange();
}

// ---- applying ----

void TfmAddColumn::FormCloseQuery(bool &CanClose)
{
    // The base class may refuse first. Apply runs for OK alone, and its false keeps the dialog
    // open with the input intact, so a modal result of mrOk means that the change was committed.
    TfmDialog::FormCloseQuery(CanClose);
    if (CanClose && ModalResult() == mrOk)
        CanClose = Apply();
}

// Copies the table page into the model. An empty engine box leaves the table's engine untouched.
void TfmAddColumn::WriteTableOptions(TMyTable *Table)
{
    if (!cbTableType->currentText().isEmpty())
        Table->SetEngine(cbTableType->currentText());
    TMyTableOptions *options = Table->Options();
    options->SetRowFormat(RowFormatFromIndex(cbRowFormat->currentIndex()));
    options->SetCheckSum(chCheckSum->isChecked());
    options->SetDelayKeyWrite(chDelayKeyWrite->isChecked());
    options->SetPackKeys(chPackKeys->isChecked());
    // A new table names only what was set; an existing one takes any change, so 0 clears a limit.
    if (m_mode != cdmCreateTable || edMinRows->value() > 0)
        options->SetMinRows(edMinRows->value());
    if (m_mode != cdmCreateTable || edMaxRows->value() > 0)
        options->SetMaxRows(edMaxRows->value());
    options->SetUnion(edUnionTables->text());
    if (m_mode == cdmCreateTable)
        Table->Temporary = chTemporary->isChecked();
}

void TfmAddColumn::WriteField(TMyField *Field)
{
    const auto type = TMyFieldType(std::max(0, cbType->currentIndex()));
    Field->SetName(edColumn->text());
    Field->SetFieldType(type);
    Field->SetSize(edSize->value());
    Field->SetPrecision(edPrecision->value());
    TMyFieldFlags flags;
    // With NeedsEnabled a ticked box counts only while it can be switched. Unique and Primary Key
    // use it because, when disabled, their tick merely shows a key the table already has.
    const auto take = [&flags](QCheckBox *Box, TMyFieldFlag Flag, bool NeedsEnabled) {
        if (Box->isChecked() && (!NeedsEnabled || Box->isEnabled()))
            flags.include(Flag);
    };
    take(chNotNull, myffNotNull, false);
    take(chUnsigned, myffUnsigned, false);
    take(chZerofill, myffZeroFill, false);
    take(chBinary, myffBinary, false);
    take(chAutoInc, myffAutoIncrement, false);
    take(chUnique, myffUnique, true);
    take(chPrimKey, myffPriKey, true);
    Field->SetFlags(flags);
    Field->SetUseDimension(chUseDimension->isChecked());

    const bool existing = m_mode == cdmEditColumn;
    const QString defaultText = DefaultEditorText();
    // A type without a default gets an empty one whatever the editor holds. For an edited column
    // an untouched text is not written, which keeps a NULL default from turning into an empty
    // string.
    if (!TypeRule(type).Default)
        Field->SetDefaultValue(QString());
    else if (!existing || defaultText != m_loadedDefaultText)
        Field->SetDefaultValue(defaultText);

    // Types without members drop the list. An edited column's list is rewritten only if its text
    // changed or the model holds none, so untouched members keep their stored form. The brackets
    // are added here, around the quoted members.
    if (!TypeRule(type).Values)
        Field->SetValues(QString());
    else if (!existing || edValues->text() != m_loadedValuesText || Field->Values().isEmpty())
        // Each member escaped on the database's own session: a quote or a trailing backslash
        // stays inside its member.
        Field->SetValues(QLatin1Char('(') + QuoteValueList(edValues->text(), m_database) + QLatin1Char(')'));
}

bool TfmAddColumn::Apply()
{
    // The server keeps a SET value as its members joined by commas, so no member can hold one.
    if (m_mode != cdmTableProperties && cbType->currentIndex() == myftSet)
        for (const QString &member : SplitValueList(edValues->text()))
            if (member.contains(QLatin1Char(','))) {
                ShowErrorBox(FormatMessage(msg("sSetValueComma", "The SET value '%s' contains a comma: a SET value cannot contain one."),
                                           {member}));
                edValues->setFocus();
                return false;
            }
    // Taken before WriteField puts the new name into the model. It is empty for a new table or
    // column, which has no earlier name to return to.
    const QString oldName = m_mode == cdmTableProperties ? (m_editedTable ? m_editedTable->GetName() : QString())
                            : m_mode == cdmEditColumn    ? (m_editedField ? m_editedField->GetName() : QString())
                                                         : QString();
    TMyTable *newTable = nullptr;
    TMyField *newField = nullptr;
    TMetaObject *committed = nullptr;
    bool failed = false;
    ShowFailure(
        [&] {
            if (m_mode == cdmCreateTable) {
                TMyTables *tables = m_database->Tables();
                tables->LoadNames();
                // Stored in the outer variable at once, so that a failure at any later step finds
                // the table to remove.
                newTable = tables->Add();
                newTable->SetName(edTable->text().trimmed());
                m_editedTable = newTable;
                newField = newTable->Fields()->Add();
            } else if (m_mode == cdmAddColumn) {
                TMyFields *fields = m_editedTable->Fields();
                switch (rgInsertMode->ItemIndex()) {
                case 1:
                    newField = fields->Insert(0);
                    break;
                case 2: {
                    // Inserting after a field means one index further: with id, name, price and
                    // "name" chosen, after is 1 and the column goes in at 2, before price. With no
                    // field chosen it goes to the end.
                    const int after = fields->IndexOfName(cbFields->currentText());
                    newField = after >= 0 && cbFields->currentIndex() >= 0 ? fields->Insert(after + 1) : fields->Add();
                    break;
                }
                default:
                    newField = fields->Add();
                }
            }
            if (newField)
                m_editedField = newField;
            if (m_mode == cdmCreateTable || m_mode == cdmTableProperties)
                WriteTableOptions(m_editedTable);
            // Null when only table properties are changed, so the column page is not written then.
            if (m_editedField)
                WriteField(m_editedField);
            committed = m_mode == cdmCreateTable || m_mode == cdmTableProperties ? static_cast<TMetaObject *>(m_editedTable)
                                                                                 : m_editedField;
            committed->Commit();
        },
        failed);
    if (!failed)
        return true;

    // The object that existed takes its name back and is read again; a new one leaves the model,
    // so that the next OK does not add it twice.
    if (committed && !oldName.isEmpty() && committed->GetName() != oldName) {
        committed->SetName(oldName);
        committed->ClearChanges(false);
    }
    // Tested before newField because creating a table sets both, and the new field goes with its
    // table. The pointers are cleared so that nothing refers to the removed objects; the next OK
    // adds them again.
    if (newTable) {
        m_database->Tables()->Delete(m_database->Tables()->IndexOf(newTable));
        m_editedTable = nullptr;
        m_editedField = nullptr;
    } else if (newField) {
        m_editedTable->Fields()->Delete(m_editedTable->Fields()->IndexOf(newField));
        m_editedField = nullptr;
    } else if (committed) {
        // The reload may fail too, for example on a lost connection. It then shows its own
        // message, and the result is the same: the dialog stays open.
        bool reloadFailed = false;
        ShowFailure([&] { committed->Load(); }, reloadFailed);
    }
    return false;
}

// ---- entry points ----

namespace {

// Runs the dialog for all four entry points. If prepare returns false the dialog is destroyed
// without being shown. done is called only after OK has been applied, while the dialog still
// exists, so it can read the controls.
template <class Prepare>
bool RunColumnDialog(Prepare &&prepare, const std::function<void(TfmAddColumn *)> &done)
{
    std::unique_ptr<TfmAddColumn> dialog(CreateForm<TfmAddColumn>());
    if (!prepare(dialog.get()))
        return false;
    if (dialog->ShowModal() != mrOk)
        return false;
    done(dialog.get());
    return true;
}

// Does nothing when there is no explorer.
void RefreshExplorerTable(const QString &TableName, TMyDatabase *Database)
{
    if (TfmDBExplorer *explorer = TfmDBExplorer::Instance())
        explorer->RefreshTableSubObjects(TableName, Database);
}

} // namespace

// Returns true once the column is committed; false if the table was not found or the user
// cancelled.
bool AddTableField(const QString &TableName, TMyDatabase *Database, int InsertPosition)
{
    return RunColumnDialog(
        [&](TfmAddColumn *f) { return f->PrepareAddColumn(TableName, Database, InsertPosition); },
        [&](TfmAddColumn *f) {
            RefreshExplorerTable(TableName, Database);
            ScheduleExplorerSync(f->edTable->text().trimmed(), otTable, CHANGE_FIELDS);
        });
}

bool EditTableField(const QString &TableName, const QString &FieldName, TMyDatabase *Database)
{
    return RunColumnDialog([&](TfmAddColumn *f) { return f->PrepareEditColumn(TableName, FieldName, Database); },
                           [&](TfmAddColumn *) {
                               RefreshExplorerTable(TableName, Database);
                               ScheduleExplorerSync(TableName.trimmed(), otTable, CHANGE_FIELDS);
                           });
}

bool EditTableProperties(const QString &TableName, TMyDatabase *Database)
{
    return RunColumnDialog([&](TfmAddColumn *f) { return f->PrepareTableProperties(TableName, Database); },
                           [&](TfmAddColumn *) {
                               RefreshExplorerTable(TableName, Database);
                               ScheduleExplorerSync(TableName.trimmed(), otTable, CHANGE_OBJECT);
                           });
}

// Returns the new table's name in TableName, which is left alone unless the table was created.
bool RunCreateTableWizard(TMyDatabase *Database, QString &TableName, bool OpenEditor)
{
    // Apply uses the database without a check when it creates a table, so a null one has to be
    // turned away here.
    if (!Database)
        return false;
    return RunColumnDialog(
        [&](TfmAddColumn *f) {
            f->PrepareCreateTable(Database);
            return true;
        },
        [&](TfmAddColumn *f) {
            TableName = f->edTable->text().trimmed();
            // A server that keeps names in lower case stores "Orders" as "orders"; the explorer
            // node, the sync and the editor must use that name.
            if (Database->LowerCaseNames())
                TableName = TableName.toLower();
            if (TfmDBExplorer *explorer = TfmDBExplorer::Instance())
                explorer->InsertObjectNode(TableName, otTable, Database);
            ScheduleExplorerSync(TableName, otTable, CHANGE_OBJECT);
            if (OpenEditor && ShellOpeners().OpenTableEditor)
                ShellOpeners().OpenTableEditor(TableName, Database);
        });
}

bool CreateNewTable(TMyDatabase *Database, bool OpenEditor)
{
    QString name;
    return RunCreateTableWizard(Database, name, OpenEditor);
}

// Hooks the dialogs into the two opener tables, through which other parts of the program start
// them. Until it has run, these entries are not set from here.
void InstallColumnDialogOpeners()
{
    TTableEditorOpeners &editor = TableEditorOpeners();
    editor.AddTableField = AddTableField;
    editor.EditTableField = EditTableField;
    editor.EditTableProperties = EditTableProperties;
    editor.ShowReorderColumnsDialog = ShowReorderColumnsDialog;
    editor.RunCreateTableWizard = ::RunCreateTableWizard;
    // The explorer's commands run the same dialogs.
    TShellOpeners &shell = ShellOpeners();
    // The shell's entries look up TableEditorOpeners when they are called, so replacing an editor
    // entry later changes the explorer's command as well.
    shell.AddTableField = [](const QString &TableName, TMyDatabase *Database, int Position) {
        TableEditorOpeners().AddTableField(TableName, Database, Position);
    };
    shell.EditTableField = [](const QString &TableName, const QString &FieldName, TMyDatabase *Database) {
        return TableEditorOpeners().EditTableField(TableName, FieldName, Database);
    };
    shell.EditTableProperties = [](const QString &TableName, TMyDatabase *Database) {
        return TableEditorOpeners().EditTableProperties(TableName, Database);
    };
    shell.CreateNewTable = [](TMyDatabase *Database, bool ShowEditor) { CreateNewTable(Database, ShowEditor); };
}
