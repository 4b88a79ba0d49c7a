/*
 * Runs a dialog that fills a database table with generated rows. The host's databases, tables and
 * columns come in through m_generator, and each choice reloads what hangs on it: database, then
 * tables, then columns. Each column has one TTestField in m_fields at the same index as its row in
 * lv. Selecting a row copies that record into the editors, and leaving or clicking an editor
 * copies the values back into the selected record. Generate hands the ticked records to the
 * generator while the window's contents are disabled.
 */
#include "plugins/seedmill/PluginF.h"

#include "plugins/seedmill/ProgressF.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

namespace {

const QString kNoFields = QStringLiteral("No fields");

QDateTime daysToDateTime(double Days)
{
    // Rounding down, not toward zero, keeps the fraction at 0 or above for negative day counts
    // too. 2.75 gives 0.75, which is 64,800,000 ms or 18:00. The remainder by 86,400,000 keeps the
    // result inside the range QTime accepts when the rounding reaches a full day.
    const double fraction = Days - std::floor(Days);
    return QDateTime(DaysToDate(Days), QTime::fromMSecsSinceStartOfDay(int(std::lround(fraction * 86400000.0)) % 86400000));
}

// The way back from daysToDateTime: whole days from the date plus the time as a fraction of a day,
// so noon adds 0.5.
double dateTimeToDays(const QDateTime &Value)
{
    return DateToDays(Value.date()) + TimeToDays(Value.time());
}

// A spin editor with no limits of its own.
QSpinBox *unlimitedSpin(QWidget *Parent, const QString &Name)
{
    auto *spin = new QSpinBox(Parent);
    spin->setObjectName(Name);
    // A QSpinBox starts with the range 0 to 99 and clamps what setValue gives it. Without this
    // line a stored 500 would be shown as 99 and written back as 99 when the editor is left.
    spin->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    return spin;
}

QGroupBox *group(QWidget *Parent, const QString &Name, const QString &Title)
{
    auto *box = new QGroupBox(Title, Parent);
    box->setObjectName(Name);
    // An explicitly hidden child stays hidden when its window is shown, so no group appears until
    // a selected column calls for it.
    box->hide();
    return box;
}

// A memo's lines: a line break at the end starts no further line.
QStringList memoLines(const QPlainTextEdit *Memo)
{
    // Empty text gives an empty list, not a list with one empty line. "a\nb\n" gives a and b;
    // "a\n\n" loses only its last break and gives a and an empty line.
    QString text = Memo->toPlainText();
    if (text.isEmpty())
        return {};
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.split(QLatin1Char('\n'));
}

// Restores the cursor and the window's contents however a run ends.
struct TRunGuard {
    QWidget *Contents;
    // A reference to the form's own flag, so the guard must not outlive the form.
    bool &Running;
    TRunGuard(QWidget *Contents, bool &Running) : Contents(Contents), Running(Running)
    {
        Running = true;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        Contents->setEnabled(false);
    }
    // Runs on a normal return and on an exception alike. The override cursor is a stack in Qt, so
    // this one restore matches the one set in the constructor.
    ~TRunGuard()
    {
        Contents->setEnabled(true);
        QApplication::restoreOverrideCursor();
        Running = false;
    }
};

} // namespace

// Builds the window but asks the host for nothing yet; the databases are read on the first show.
TPluginForm::TPluginForm(QWidget *Parent, const TPluginProcs &Procs)
    : QDialog(Parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_generator(Procs)
{
    // FormCreate: the generator seeds itself from the clock.
    setObjectName(QStringLiteral("PluginForm"));
    setWindowTitle(QStringLiteral("Test Seedmill"));
    buildControls();
    // The size has to be fixed before the centring below, which takes half of rect() off the
    // screen's centre.
    setFixedSize(649, 420);
    if (const QScreen *screen = Parent ? Parent->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // The database list is still empty here, so the call only switches the Generate button off.
    cbDatabasesChange();
}

// The child widgets are deleted later, by the base class destructors, so lv can still be used
// here.
TPluginForm::~TPluginForm()
{
    // A run's dialog is a window of this one and goes with it.
    ClearFields();
}

// Creates the widgets, which their Qt parents own and delete, and then connects them. The
// connections come last because they need the finished pointers.
void TPluginForm::buildControls()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    paClient = new QWidget(this);
    paClient->setObjectName(QStringLiteral("paClient"));
    outer->addWidget(paClient);

    auto *main = new QVBoxLayout(paClient);
    main->setContentsMargins(8, 8, 8, 8);
    auto *columns = new QHBoxLayout;
    main->addLayout(columns, 1);

    // ---- left: database, table and columns ----
    auto *left = new QVBoxLayout;
    columns->addLayout(left, 1);
    auto *pickers = new QFormLayout;
    cbDatabases = new QComboBox(paClient);
    cbDatabases->setObjectName(QStringLiteral("cbDatabases"));
    pickers->addRow(QStringLiteral("Database"), cbDatabases);
    cb = new QComboBox(paClient);
    cb->setObjectName(QStringLiteral("cb"));
    pickers->addRow(QStringLiteral("Table:"), cb);
    left->addLayout(pickers);
    lFields = new QLabel(kNoFields, paClient);
    lFields->setObjectName(QStringLiteral("lFields"));
    left->addWidget(lFields);
    lv = new QTableWidget(0, 2, paClient);
    lv->setObjectName(QStringLiteral("lv"));
    lv->setHorizontalHeaderLabels({QStringLiteral("Field Name"), QStringLiteral("Type")});
    lv->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lv->setSelectionBehavior(QAbstractItemView::SelectRows);
    lv->setSelectionMode(QAbstractItemView::SingleSelection);
    lv->setShowGrid(true);
    lv->verticalHeader()->hide();
    lv->verticalHeader()->setDefaultSectionSize(lv->fontMetrics().height() + 6);
    lv->setColumnWidth(0, 200);
    lv->horizontalHeader()->setStretchLastSection(true);
    lv->horizontalHeader()->setSectionsClickable(false);
    left->addWidget(lv, 1);

    // ---- right: the selected column's settings ----
    auto *paRight = new QWidget(paClient);
    paRight->setObjectName(QStringLiteral("paRight"));
    paRight->setFixedWidth(270);
    columns->addWidget(paRight);
    auto *right = new QVBoxLayout(paRight);
    right->setContentsMargins(0, 0, 0, 0);
    Label4 = new QLabel(QStringLiteral("No field"), paRight);
    Label4->setObjectName(QStringLiteral("Label4"));
    right->addWidget(Label4);

    rgGenType = group(paRight, QStringLiteral("rgGenType"), QStringLiteral(" Data Generation Type  "));
    auto *genLayout = new QVBoxLayout(rgGenType);
    rbRandom = new QRadioButton(QStringLiteral("Generate &randomly"), rgGenType);
    rbRandom->setObjectName(QStringLiteral("rbRandom"));
    rbFromList = new QRadioButton(QStringLiteral("Get from &list"), rgGenType);
    rbFromList->setObjectName(QStringLiteral("rbFromList"));
    genLayout->addWidget(rbRandom);
    genLayout->addWidget(rbFromList);
    rgGenTypeButtons = new QButtonGroup(rgGenType);
    // The button ids are the GenType values themselves, so checkedId and button translate between
    // the choice and the record without a table.
    rgGenTypeButtons->addButton(rbRandom, TTestField::gtRandom);
    rgGenTypeButtons->addButton(rbFromList, TTestField::gtFromList);
    rbRandom->setChecked(true);
    right->addWidget(rgGenType);

    gbDatCon = group(paRight, QStringLiteral("gbDatCon"), QStringLiteral(" Date Constraints  "));
    auto *dateLayout = new QFormLayout(gbDatCon);
    for (QDateTimeEdit **edit : {&deMinDate, &deMaxDate}) {
        *edit = new QDateTimeEdit(gbDatCon);
        (*edit)->setCalendarPopup(true);
        (*edit)->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    }
    deMinDate->setObjectName(QStringLiteral("deMinDate"));
    deMaxDate->setObjectName(QStringLiteral("deMaxDate"));
    dateLayout->addRow(QStringLiteral("M&in Date"), deMinDate);
    dateLayout->addRow(QStringLiteral("Ma&x Date"), deMaxDate);
    deIncludeTime = new QCheckBox(QStringLiteral("In&clude Time"), gbDatCon);
    deIncludeTime->setObjectName(QStringLiteral("deIncludeTime"));
    dateLayout->addRow(deIncludeTime);
    right->addWidget(gbDatCon);

    gbList = group(paRight, QStringLiteral("gbList"), QStringLiteral(" Get From List  "));
    auto *listLayout = new QVBoxLayout(gbList);
    lvList = new QPlainTextEdit(gbList);
    lvList->setObjectName(QStringLiteral("lvList"));
    lvList->setLineWrapMode(QPlainTextEdit::NoWrap);
    lvList->setTabChangesFocus(true);
    listLayout->addWidget(lvList);
    right->addWidget(gbList, 1);

    gbFltCon = group(paRight, QStringLiteral("gbFltCon"), QStringLiteral(" Float Constraints "));
    auto *floatLayout = new QFormLayout(gbFltCon);
    fltFixed = new QCheckBox(QStringLiteral("Fi&xed float number"), gbFltCon);
    fltFixed->setObjectName(QStringLiteral("fltFixed"));
    fltFixed->setChecked(true);
    floatLayout->addRow(fltFixed);
    fltDigits = unlimitedSpin(gbFltCon, QStringLiteral("fltDigits"));
    fltPrecision = unlimitedSpin(gbFltCon, QStringLiteral("fltPrecision"));
    // Digits and precision can be edited only while the fixed box is unticked; this matches the
    // tick set above.
    fltDigits->setEnabled(false);
    fltPrecision->setEnabled(false);
    floatLayout->addRow(QStringLiteral("Di&gits"), fltDigits);
    floatLayout->addRow(QStringLiteral("&Precision"), fltPrecision);
    right->addWidget(gbFltCon);

    gbIntCon = group(paRight, QStringLiteral("gbIntCon"), QStringLiteral(" Integer Constraints  "));
    auto *intLayout = new QFormLayout(gbIntCon);
    seMinInt = unlimitedSpin(gbIntCon, QStringLiteral("seMinInt"));
    seMaxInt = unlimitedSpin(gbIntCon, QStringLiteral("seMaxInt"));
    intLayout->addRow(QStringLiteral("M&in Value"), seMinInt);
    intLayout->addRow(QStringLiteral("Ma&x Value"), seMaxInt);
    right->addWidget(gbIntCon);

    gbTimeCon = group(paRight, QStringLiteral("gbTimeCon"), QStringLiteral(" Time Constraints  "));
    auto *timeLayout = new QFormLayout(gbTimeCon);
    // These two starting values matter beyond the display: LoadFields copies what the time editors
    // show into each new column, so the first columns loaded span the whole day.
    tmMinTime = new QTimeEdit(QTime(0, 0, 0), gbTimeCon);
    tmMaxTime = new QTimeEdit(QTime(23, 59, 59), gbTimeCon);
    tmMinTime->setObjectName(QStringLiteral("tmMinTime"));
    tmMaxTime->setObjectName(QStringLiteral("tmMaxTime"));
    tmMinTime->setDisplayFormat(QStringLiteral("hh:mm:ss"));
    tmMaxTime->setDisplayFormat(QStringLiteral("hh:mm:ss"));
    timeLayout->addRow(QStringLiteral("M&in Time"), tmMinTime);
    timeLayout->addRow(QStringLiteral("Ma&x Time"), tmMaxTime);
    right->addWidget(gbTimeCon);

    gbStrCon = group(paRight, QStringLiteral("gbStrCon"), QStringLiteral(" String Constraints  "));
    auto *strLayout = new QFormLayout(gbStrCon);
    seLen1 = unlimitedSpin(gbStrCon, QStringLiteral("seLen1"));
    seLen2 = unlimitedSpin(gbStrCon, QStringLiteral("seLen2"));
    strLayout->addRow(QStringLiteral("M&in Length"), seLen1);
    strLayout->addRow(QStringLiteral("Ma&x Length"), seLen2);
    // Item index = character code - 32.
    QStringList characters;
    // This makes 224 entries, numbered 0 to 223. The letter A has code 65, so it is entry 33 and
    // reads "A (65)".
    for (char32_t code = 32; code <= 255; ++code)
        characters << QString::fromUcs4(&code, 1) + QStringLiteral(" (") + QString::number(code) + QLatin1Char(')');
    for (QComboBox **list : {&cbStartChar, &cbEndChar}) {
        *list = new QComboBox(gbStrCon);
        (*list)->addItems(characters);
        (*list)->setMaxVisibleItems(20);
    }
    cbStartChar->setObjectName(QStringLiteral("cbStartChar"));
    cbEndChar->setObjectName(QStringLiteral("cbEndChar"));
    strLayout->addRow(QStringLiteral("&Start Char"), cbStartChar);
    strLayout->addRow(QStringLiteral("&End Char"), cbEndChar);
    right->addWidget(gbStrCon);
    right->addStretch();

    // ---- bottom: count and buttons ----
    auto *bottom = new QHBoxLayout;
    main->addLayout(bottom);
    auto *countLabel = new QLabel(QStringLiteral("Num&ber of records to be generated"), paClient);
    seNumGen = new QSpinBox(paClient);
    seNumGen->setObjectName(QStringLiteral("seNumGen"));
    // The minimum of 1 means a run is never asked for zero or fewer rows.
    seNumGen->setRange(1, std::numeric_limits<int>::max());
    seNumGen->setValue(100);
    seNumGen->setMinimumWidth(100);
    countLabel->setBuddy(seNumGen);
    bottom->addWidget(countLabel);
    bottom->addWidget(seNumGen);
    bottom->addStretch();
    buGenerate = new QPushButton(QStringLiteral("&Generate"), paClient);
    buGenerate->setObjectName(QStringLiteral("buGenerate"));
    buClose = new QPushButton(QStringLiteral("&Close"), paClient);
    buClose->setObjectName(QStringLiteral("buClose"));
    bottom->addWidget(buGenerate);
    bottom->addWidget(buClose);

    // Only the user's own changes reach the handlers: what the window sets itself stores nothing.
    connect(cbDatabases, &QComboBox::activated, this, &TPluginForm::cbDatabasesChange);
    connect(cb, &QComboBox::activated, this, &TPluginForm::cbChange);
    // LoadFields and ClearFields block the signals of lv, so neither of these connections fires
    // while the list is rebuilt.
    connect(lv, &QTableWidget::itemSelectionChanged, this, &TPluginForm::lvChange);
    connect(lv, &QTableWidget::itemChanged, this, &TPluginForm::lvChange);
    connect(rgGenTypeButtons, &QButtonGroup::idClicked, this, &TPluginForm::rgGenTypeClick);
    connect(cbStartChar, &QComboBox::activated, this, &TPluginForm::cbStartCharChange);
    connect(cbEndChar, &QComboBox::activated, this, &TPluginForm::cbEndCharChange);
    connect(deIncludeTime, &QCheckBox::clicked, this, &TPluginForm::deIncludeTimeClick);
    connect(fltFixed, &QCheckBox::clicked, this, &TPluginForm::fltFixedClick);
    connect(buGenerate, &QPushButton::clicked, this, &TPluginForm::buGenerateClick);
    connect(buClose, &QPushButton::clicked, this, &TPluginForm::buCloseClick);
    // The editors store when they are left.
    watchExit(seMinInt, &TPluginForm::seMinIntExit);
    // The two editors of a pair share one handler, because it stores both values at once.
    watchExit(seMaxInt, &TPluginForm::seMinIntExit);
    watchExit(seLen1, &TPluginForm::stringExit);
    watchExit(seLen2, &TPluginForm::stringExit);
    watchExit(cbStartChar, &TPluginForm::stringExit);
    watchExit(cbEndChar, &TPluginForm::stringExit);
    watchExit(deMinDate, &TPluginForm::DateExit);
    watchExit(deMaxDate, &TPluginForm::DateExit);
    watchExit(tmMinTime, &TPluginForm::TimeExit);
    watchExit(tmMaxTime, &TPluginForm::TimeExit);
    watchExit(fltDigits, &TPluginForm::FloatExit);
    watchExit(fltPrecision, &TPluginForm::FloatExit);
    watchExit(lvList, &TPluginForm::lvListExit);
}

// Pairs an editor with the method that stores its value. The filter installed here brings the
// editor's events to eventFilter, which looks the pair up.
void TPluginForm::watchExit(QWidget *Editor, void (TPluginForm::*Handler)())
{
    Editor->installEventFilter(this);
    m_exitHandlers.emplace_back(Editor, Handler);
}

bool TPluginForm::eventFilter(QObject *Watched, QEvent *Event)
{
    // Focus is also lost when another window becomes active, so values are stored then too, not
    // only on moving to another editor.
    if (Event->type() == QEvent::FocusOut)
        for (const auto &[editor, handler] : m_exitHandlers)
            if (editor == Watched)
                (this->*handler)();
    // The event is passed on, so the editor still does its own work on losing the focus.
    return QDialog::eventFilter(Watched, Event);
}

void TPluginForm::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    if (m_shown)
        return;
    // Later show events return early. Loading again would throw away the chosen table and the
    // settings made for its columns.
    m_shown = true;
    LoadDatabases();
    // With no database this call empties the table list and, through cbChange, puts the labels and
    // the button into their empty state.
    LoadTables();
}

void TPluginForm::closeEvent(QCloseEvent *Event)
{
    // The window is disabled during a run, as its closing would be.
    if (m_running) {
        Event->ignore();
        return;
    }
    QDialog::closeEvent(Event);
}

// Escape calls reject directly in a QDialog, so the check in closeEvent alone would not keep the
// window open during a run.
void TPluginForm::reject()
{
    if (!m_running)
        QDialog::reject();
}

TTestField *TPluginForm::Field(int Row) const
{
    // The record stays owned by m_fields. A pointer from here is good only until ClearFields runs,
    // which each reload of the columns does.
    return Row >= 0 && size_t(Row) < m_fields.size() ? m_fields[size_t(Row)].get() : nullptr;
}

TTestField *TPluginForm::SelectedField() const
{
    // Selecting a row selects both of its cells, and both have the same row, so the first is
    // enough.
    const QList<QTableWidgetItem *> selected = lv->selectedItems();
    return selected.isEmpty() ? nullptr : Field(selected.first()->row());
}

std::vector<TTestField *> TPluginForm::CollectCheckedFields() const
{
    std::vector<TTestField *> checked;
    // Each row has an item in column 0 and a record at the same index, because LoadFields makes
    // them together; neither lookup can give null here.
    for (int row = 0; row < lv->rowCount(); ++row)
        if (lv->item(row, 0)->checkState() == Qt::Checked)
            checked.push_back(Field(row));
    return checked;
}

void TPluginForm::updateGenerateEnabled()
{
    // A database without tables leaves nothing to insert into.
    buGenerate->setEnabled(cbDatabases->currentIndex() >= 0 && !m_tableName.isEmpty());
}

// ---- loading from the host ----

void TPluginForm::LoadDatabases()
{
    cbDatabases->clear();
    // The host's index travels as the item's data, since it need not equal the position in the
    // list.
    for (const TDatabaseItem &item : m_generator.LoadDatabases())
        cbDatabases->addItem(item.Caption, item.Index);
    if (cbDatabases->count() > 0) {
        cbDatabases->setCurrentIndex(0);
        // setCurrentIndex does not emit activated, so the handler has to be called by hand.
        cbDatabasesChange();
    }
}

void TPluginForm::cbDatabasesChange()
{
    if (cbDatabases->currentIndex() >= 0)
        SetDatabaseIndex(cbDatabases->currentData().toInt());
    updateGenerateEnabled();
}

void TPluginForm::SetDatabaseIndex(int32_t Index)
{
    // Picking the current database again changes nothing, so the settings made for the columns
    // survive. The starting value is -1, so the first real index gets through.
    if (Index == m_databaseIndex)
        return;
    m_databaseIndex = Index;
    if (Index >= 0) {
        LoadTables();
    } else {
        cb->clear();
        // The empty name clears the columns and switches Generate off.
        SetTableName(QString());
    }
}

void TPluginForm::LoadTables()
{
    cb->clear();
    if (m_databaseIndex >= 0)
        cb->addItems(m_generator.LoadTables(m_databaseIndex));
    if (cb->count() > 0)
        cb->setCurrentIndex(0);
    // Called for an empty list too: the current index is then -1, the table name becomes empty and
    // the old columns go.
    cbChange();
}

void TPluginForm::cbChange()
{
    // The combo box emits activated even when the same table is picked again, so that also reloads
    // the columns with fresh settings.
    SetTableName(cb->currentIndex() >= 0 ? cb->currentText() : QString());
    lFields->setText(m_tableName.isEmpty() ? kNoFields : m_tableName);
}

void TPluginForm::SetTableName(const QString &Name)
{
    // Must be set before LoadFields, which reads the name from this member.
    m_tableName = Name;
    // No table: the columns of the table shown before do not belong to this database.
    if (Name.isEmpty())
        ClearFields();
    else
        LoadFields();
    // The list was changed with its signals blocked, so the editors would go on showing a column
    // that is gone unless they are refreshed here.
    lvChange();
    updateGenerateEnabled();
}

void TPluginForm::LoadFields()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Without the block, setItem would emit itemChanged and run lvChange on a half-filled list.
    const QSignalBlocker blocker(lv);
    lv->setUpdatesEnabled(false);
    // Undoes the cursor and the painting stop even if the host call throws.
    struct TRestore {
        QTableWidget *List;
        ~TRestore()
        {
            List->setUpdatesEnabled(true);
            QApplication::restoreOverrideCursor();
        }
    } restore{lv};

    // ClearFields has a blocker of its own, which puts back the state it found, so the signals
    // stay blocked here. Clearing before the host is asked leaves rows and records both empty if
    // loading fails.
    ClearFields();
    std::vector<TTestField> fields = m_generator.LoadFields(m_databaseIndex, m_tableName);
    lv->setRowCount(int(fields.size()));
    for (size_t i = 0; i < fields.size(); ++i) {
        // Each record is allocated on its own, so the pointers given out by Field do not move when
        // m_fields grows.
        auto field = std::make_unique<TTestField>(std::move(fields[i]));
        // New columns take the times the time editors show.
        field->MinTime = TimeToDays(tmMinTime->time());
        field->MaxTime = TimeToDays(tmMaxTime->time());
        auto *name = new QTableWidgetItem(field->Name);
        // The tick box decides whether a run fills the column. It is independent of the selection,
        // which decides whose settings the editors show.
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        name->setCheckState(Qt::Unchecked);
        auto *type = new QTableWidgetItem(field->NativeType);
        type->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        lv->setItem(int(i), 0, name);
        lv->setItem(int(i), 1, type);
        m_fields.push_back(std::move(field));
    }
}

void TPluginForm::ClearFields()
{
    // Rows and records go together; removing only one would break the match between row number and
    // index.
    const QSignalBlocker blocker(lv);
    lv->clearContents();
    lv->setRowCount(0);
    m_fields.clear();
}

// ---- the selected column ----

void TPluginForm::lvChange()
{
    TTestField *field = SelectedField();
    if (!field) {
        // Nothing selected: no editor is left showing what it could not store.
        rgGenType->hide();
        for (QGroupBox *box : {gbDatCon, gbList, gbFltCon, gbIntCon, gbTimeCon, gbStrCon})
            box->hide();
        Label4->setText(QStringLiteral("No field"));
        return;
    }
    if (rgGenType->isHidden() && field->FieldType != pftEnum)
        rgGenType->show();
    // Table "orders ", column "id" and type "int" give "orders.id - int".
    Label4->setText(m_tableName.trimmed() + QLatin1Char('.') + field->Name + QStringLiteral(" - ") + field->NativeType);
    ShowFieldSettings(*field);
}

void TPluginForm::ShowFieldSettings(const TTestField &Field)
{
    // Widgets set from here emit no user signal (activated, clicked, idClicked) and the editors
    // store only when left, so showing stores nothing.
    rgGenTypeButtons->button(Field.GenType == TTestField::gtFromList ? TTestField::gtFromList
                                                                      : TTestField::gtRandom)
        ->setChecked(true);

    // The range tests below rely on the order of the pft values: a type placed between two bounds
    // joins that group.
    const int type = Field.FieldType;
    const bool random = Field.GenType == TTestField::gtRandom;
    gbIntCon->setVisible(random && type >= pftTinyInt && type <= pftBigInt);
    gbStrCon->setVisible(random && (type == pftChar || type == pftVarChar));
    gbDatCon->setVisible(random && type >= pftDate && type <= pftTimestamp);
    gbFltCon->setVisible(random && type >= pftFloat && type <= pftDecimal);
    gbTimeCon->setVisible(random && type == pftTime);
    // An enum column gets the list whatever its GenType says.
    gbList->setVisible(!random || type == pftEnum);

    // isVisible is true only if the window itself is shown. In a window not yet shown the groups
    // are chosen but their editors are not filled.
    if (gbFltCon->isVisible()) {
        fltFixed->setChecked(Field.Fixed);
        fltDigits->setValue(Field.Digits);
        fltPrecision->setValue(Field.Precision);
        fltDigits->setEnabled(!Field.Fixed);
        fltPrecision->setEnabled(!Field.Fixed);
    }
    if (gbIntCon->isVisible()) {
        seMinInt->setValue(Field.MinInt);
        seMaxInt->setValue(Field.MaxInt);
    }
    if (gbStrCon->isVisible()) {
        seLen1->setValue(Field.MinLength);
        seLen2->setValue(Field.MaxLength);
        // Code 65 selects entry 33. A code of 10 would give -22 and is shown as entry 0, and a
        // code of 300 as entry 223; the record itself is not changed here.
        cbStartChar->setCurrentIndex(std::clamp(Field.StartChar - 32, 0, cbStartChar->count() - 1));
        cbEndChar->setCurrentIndex(std::clamp(Field.EndChar - 32, 0, cbEndChar->count() - 1));
    }
    if (gbDatCon->isVisible()) {
        deIncludeTime->setChecked(Field.IncludeTime);
        deIncludeTime->setEnabled(type != pftDate);
        // Only the shown value loses its time: 45000.75 is shown as 45000, while the record keeps
        // the fraction.
        const double minDate = Field.IncludeTime ? Field.MinDate : std::floor(Field.MinDate);
        const double maxDate = Field.IncludeTime ? Field.MaxDate : std::floor(Field.MaxDate);
        deMinDate->setDateTime(daysToDateTime(minDate));
        deMaxDate->setDateTime(daysToDateTime(maxDate));
    }
    if (gbTimeCon->isVisible()) {
        // A time is stored as a fraction of a day, so 0.5 shows as 12:00:00 and the date part is
        // dropped.
        tmMinTime->setTime(daysToDateTime(Field.MinTime).time());
        tmMaxTime->setTime(daysToDateTime(Field.MaxTime).time());
    }
    if (gbList->isVisible()) {
        // The list is made here for a column that has none; that is no setting of the user's.
        auto &field = const_cast<TTestField &>(Field);
        lvList->setPlainText(field.EnsureValueList().join(QLatin1Char('\n')));
    }
}

void TPluginForm::rgGenTypeClick()
{
    if (TTestField *field = SelectedField()) {
        // Anything but the list button counts as random, including the id -1 that stands for no
        // checked button.
        field->GenType = rgGenTypeButtons->checkedId() == TTestField::gtFromList ? TTestField::gtFromList
                                                                                  : TTestField::gtRandom;
        // Swaps the groups at once, between the type's constraints and the list.
        ShowFieldSettings(*field);
    }
}

// ---- the editors ----

void TPluginForm::seMinIntExit()
{
    // Qt gives a clicked widget the focus before it handles the press. When the user clicks
    // another row, the selection is therefore still on the column that was edited, and the values
    // go to the right record. The other exit handlers rely on this too.
    if (TTestField *field = SelectedField()) {
        field->MinInt = seMinInt->value();
        field->MaxInt = seMaxInt->value();
    }
}

void TPluginForm::stringExit()
{
    if (TTestField *field = SelectedField()) {
        field->MinLength = seLen1->value();
        field->MaxLength = seLen2->value();
        // Entry 33 is stored as 65, the reverse of the shift in ShowFieldSettings.
        field->StartChar = cbStartChar->currentIndex() + 32;
        field->EndChar = cbEndChar->currentIndex() + 32;
    }
}

void TPluginForm::cbStartCharChange()
{
    // Keeps the start at or below the end by moving the other box. Choosing M (entry 45) as start
    // while the end is A (33) moves the end to M. The move emits no activated signal, so the two
    // handlers do not call each other.
    if (cbEndChar->currentIndex() < cbStartChar->currentIndex())
        cbEndChar->setCurrentIndex(cbStartChar->currentIndex());
    if (TTestField *field = SelectedField()) {
        field->StartChar = cbStartChar->currentIndex() + 32;
        field->EndChar = cbEndChar->currentIndex() + 32;
    }
}

void TPluginForm::cbEndCharChange()
{
    // Here the start gives way: choosing A as end while the start is M moves the start down to A.
    // Both codes are stored, as either may have changed.
    if (cbStartChar->currentIndex() > cbEndChar->currentIndex())
        cbStartChar->setCurrentIndex(cbEndChar->currentIndex());
    if (TTestField *field = SelectedField()) {
        field->StartChar = cbStartChar->currentIndex() + 32;
        field->EndChar = cbEndChar->currentIndex() + 32;
    }
}

void TPluginForm::DateExit()
{
    if (TTestField *field = SelectedField()) {
        const bool withTime = field->IncludeTime;
        // Without time only the date is stored, so a time part still held by the editor does not
        // reach the record.
        field->MinDate = withTime ? dateTimeToDays(deMinDate->dateTime()) : DateToDays(deMinDate->date());
        field->MaxDate = withTime ? dateTimeToDays(deMaxDate->dateTime()) : DateToDays(deMaxDate->date());
    }
}

void TPluginForm::deIncludeTimeClick()
{
    TTestField *field = SelectedField();
    if (!field)
        return;
    if (deIncludeTime->isChecked()) {
        // The values come from the record, not from the editors, so a time part that was hidden by
        // the unticked box shows up again.
        deMinDate->setDateTime(daysToDateTime(field->MinDate));
        deMaxDate->setDateTime(daysToDateTime(field->MaxDate));
    } else {
        deMinDate->setDate(DaysToDate(field->MinDate));
        deMaxDate->setDate(DaysToDate(field->MaxDate));
    }
    // Only the flag is stored. The record's dates keep their time part until a date editor is left
    // with the box unticked, as DateExit then writes whole days.
    field->IncludeTime = deIncludeTime->isChecked();
}

void TPluginForm::TimeExit()
{
    if (TTestField *field = SelectedField()) {
        // 06:00 is stored as 0.25 of a day.
        field->MinTime = TimeToDays(tmMinTime->time());
        field->MaxTime = TimeToDays(tmMaxTime->time());
    }
}

void TPluginForm::FloatExit()
{
    if (TTestField *field = SelectedField()) {
        field->Digits = fltDigits->value();
        field->Precision = fltPrecision->value();
    }
}

void TPluginForm::fltFixedClick()
{
    fltDigits->setEnabled(!fltFixed->isChecked());
    fltPrecision->setEnabled(!fltFixed->isChecked());
    if (TTestField *field = SelectedField()) {
        // The numbers are stored while fixed is ticked as well, so they are back when it is
        // unticked.
        field->Precision = fltPrecision->value();
        field->Digits = fltDigits->value();
        field->Fixed = fltFixed->isChecked();
    }
}

void TPluginForm::lvListExit()
{
    if (TTestField *field = SelectedField())
        field->ValueList = memoLines(lvList);
}

// ---- running ----

void TPluginForm::buGenerateClick()
{
    // Stops a second run from starting inside the first, should events be handled while the
    // generator works.
    if (m_running)
        return;
    // From here until the method returns the user cannot change the table, which keeps the record
    // pointers collected below valid during the run.
    const TRunGuard guard(paClient, m_running);
    const int count = seNumGen->value();
    const std::vector<TTestField *> fields = CollectCheckedFields();
    // Lives on the stack for exactly this run and makes this window the owner of the progress
    // dialog.
    TGenerationProgressLink progress(this);
    try {
        LastResult = m_generator.Run(m_databaseIndex, m_tableName, fields, count, progress);
    } catch (const std::exception &error) {
        // Drops the result of an earlier run, so that it cannot be taken for the outcome of this
        // one.
        LastResult.reset();
        m_generator.Host().ShowError(QString::fromUtf8(error.what()));
    }
}

void TPluginForm::buCloseClick()
{
    // Goes through closeEvent, so the rule against closing during a run holds for the button too.
    close();
}

// The caller owns the dialog even when Parent is set, and has to release it before Parent is
// destroyed, since a Qt parent deletes the children it still has.
std::unique_ptr<QDialog> NewPluginForm(QWidget *Parent, const TPluginProcs &Procs)
{
    return std::make_unique<TPluginForm>(Parent, Procs);
}
