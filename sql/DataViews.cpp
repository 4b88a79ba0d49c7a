/*
 * Runs the three pages of a data frame (grid, form with an editor per field, print preview) and
 * the actions of the grid's menu. After an open, RebuildViews sets formats, column kinds, widths
 * and the stored layout, then rebuilds the page on show. Form edits reach the current record
 * through WriteFormValue, and the data set's notices return through OnNotice to refresh the
 * editors. m_writingForm and m_updatingForm keep these two directions from triggering each other,
 * m_formTyping names the editors whose text must stay, and m_formUndo holds what Escape restores.
 * Sorting, filtering and report preparation hold notices back with DisableControls, and a rebuild
 * asked for meanwhile waits.
 */
#include "sql/DataViews.h"

#include "kit/SohoMessageDlg.h"
#include "model/MySQLDatabase.h"
#include "model/MySQLHelpers.h"
#include "platform/Exception.h"
#include "platform/bars/ActionList.h"
#include "platform/classes/Graphics.h"
#include "platform/classes/RunCommand.h"
#include "platform/classes/StatusBar.h"
#include "platform/db/DbNavigator.h"
#include "platform/db/DbQueryDataSet.h"
#include "platform/db/DbTableModel.h"
#include "platform/registry/Registry.h"
#include "platform/report/ReportPrint.h"
#include "shell/ChildF.h"
#include "shell/CommonFuncs.h"
#include "shell/LocalizedMessage.h"
#include "shell/OptClasses.h"
#include "shell/OptionsF.h"
#include "shell/ShellOpeners.h"
#include "sql/BlobEditF.h"
#include "sql/DataGrid.h"
#include "sql/SetFilterF.h"

#include <QActionGroup>
#include <QApplication>
#include <QTimeZone>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDataStream>
#include <QFrame>
#include <QMouseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPlainTextEdit>
#include <QPrintPreviewWidget>
#include <QScrollBar>
#include <QGraphicsView>
#include <QPrinter>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <set>

namespace {

// Decides both which form fields get a TDateTimeCellEdit and where "Set To Now" is offered. The
// three kinds still need different setters, so FieldCommand looks at the exact type again.
bool isDateTimeType(DbFieldType t)
{
    return t == DbFieldType::Date || t == DbFieldType::Time || t == DbFieldType::DateTime;
}

// The kinds a value of which can be compared with a literal.
bool isQuickFilterType(DbFieldType t)
{
    // UpdateActions asks this before it enables the Quick Filter items. QuickFilterText does not
    // test the type itself, so a new caller has to ask first.
    return DbIsNumericFieldType(t) || t == DbFieldType::String || isDateTimeType(t);
}

// Up and Down step the number in a form view's numeric editor.
class TSpinKeys : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(Event);
            if (k->key() == Qt::Key_Up || k->key() == Qt::Key_Down) {
                // The cast is unchecked: this filter may be installed on a QLineEdit and on
                // nothing else.
                auto *e = static_cast<QLineEdit *>(Watched);
                // In a read-only field the key is swallowed without a step, so it does not reach
                // the line edit or its parents either.
                if (e->isReadOnly())
                    return true;
                StepSpinText(e, k->key() == Qt::Key_Up ? 1 : -1);
                // QLineEdit emits textEdited for the user's typing but not for text set by code.
                // The form writes the field on that signal, so a step has to announce itself or
                // the new number would be shown and not stored.
                emit e->textEdited(e->text());
                return true;
            }
        }
        return false;
    }
};

// Calls back when the watched widget gains or loses the keyboard focus.
class TFocusChange : public QObject
{
public:
    // The watched widget becomes the parent, so the filter lives exactly as long as the widget and
    // the creator need not keep the pointer.
    TFocusChange(QWidget *Watched, std::function<void()> OnChange) : QObject(Watched), m_onChange(std::move(OnChange))
    {
        Watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *Event) override
    {
        // Returning false in both cases lets the widget still handle its own focus event, with its
        // cursor and selection.
        if (Event->type() == QEvent::FocusIn || Event->type() == QEvent::FocusOut)
            m_onChange();
        return false;
    }

private:
    std::function<void()> m_onChange;
};

// The form's BLOB editor: the value's summary and a drop-down button.
class TBlobPopupEdit : public QWidget
{
public:
    TBlobPopupEdit(QWidget *Parent, const QString &FieldName) : QWidget(Parent)
    {
        // The property goes on the container, the text and the button alike. EditBlob finds the
        // field by reading it from the focused widget, whichever of the three that is.
        setProperty("blobField", FieldName);
        auto *h = new QHBoxLayout(this);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(0);
        Text = new QLineEdit(this);
        Text->setReadOnly(true);
        Text->setProperty("blobField", FieldName);
        Button = new QToolButton(this);
        Button->setText(QStringLiteral("\u25BE"));
        Button->setProperty("blobField", FieldName);
        h->addWidget(Text, 1);
        h->addWidget(Button);
        Text->installEventFilter(this);
        Button->installEventFilter(this);
    }
    // Public because the keyboard focus lies in one of these two children and not in the
    // container: BuildFormView watches both for Escape, and MakeFormEditor connects the button.
    QLineEdit *Text;
    QToolButton *Button;

protected:
    // F4 and Alt+Down drop the value down, as they open a drop-down elsewhere.
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() == QEvent::KeyPress || Event->type() == QEvent::ShortcutOverride) {
            auto *k = static_cast<QKeyEvent *>(Event);
            // Alt+F4 and Ctrl+F4 are left alone, as they belong to the window; Down counts only
            // together with Alt.
            if ((k->key() == Qt::Key_F4 && !(k->modifiers() & (Qt::AltModifier | Qt::ControlModifier))) ||
                (k->key() == Qt::Key_Down && (k->modifiers() & Qt::AltModifier))) {
                // The key is the editor's, before any command bound to it.
                k->accept();
                // One keystroke arrives twice, first as ShortcutOverride and then as KeyPress.
                // Accepting the first makes Qt deliver the second as an ordinary key, and clicking
                // on the second alone opens the value once.
                if (Event->type() == QEvent::KeyPress)
                    Button->click();
                return true;
            }
        }
        return QWidget::eventFilter(Watched, Event);
    }
};

// The drop-down text box of a memo on the form view. Its frame is the pop-up window and the text
// box a child of it: a text box (a scroll area) made the pop-up itself hands a click outside its
// rectangle to no one, so such a pop-up never closed and kept every click and key of the program.
// Escape closes it dropping what was typed; Enter, Tab, F4, a click outside or on the drop-down
// button close it keeping the text, which OnAccept then writes; Ctrl+Enter types a line break.
class TMemoPopup : public QFrame
{
public:
    TMemoPopup(QWidget *Owner, QWidget *DropButton) : QFrame(Owner, Qt::Popup), m_dropButton(DropButton)
    {
        setObjectName(QStringLiteral("MemoPopup"));
        // The pop-up deletes itself once closed, so the opener must not keep a pointer to it.
        setAttribute(Qt::WA_DeleteOnClose);
        setFrameStyle(QFrame::Box | QFrame::Plain);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(1, 1, 1, 1);
        Memo = new QPlainTextEdit(this);
        Memo->setObjectName(QStringLiteral("MemoPopupText"));
        Memo->installEventFilter(this);
        layout->addWidget(Memo);
        setFocusProxy(Memo);
    }
    QPlainTextEdit *Memo;
    // Called from hideEvent with the whole text, and only if the user changed it; it may be left
    // unset.
    std::function<void(const QString &)> OnAccept;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Watched != Memo || Event->type() != QEvent::KeyPress)
            return false;
        const auto *k = static_cast<QKeyEvent *>(Event);
        switch (k->key()) {
        case Qt::Key_Escape:
            // Set before close(), because closing hides the window and hideEvent reads this flag
            // to decide whether the text is written.
            m_dropped = true;
            close();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Plain Enter closes the pop-up, so the line break has to be inserted by hand for
            // Ctrl+Enter.
            if (k->modifiers() & Qt::ControlModifier)
                Memo->insertPlainText(QStringLiteral("\n"));
            else
                close();
            return true;
        // Tab would otherwise type a tab character into the memo; here it means that the text is
        // finished.
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_F4:
            close();
            return true;
        default:
            return false;
        }
    }
    void mousePressEvent(QMouseEvent *Event) override
    {
        // A press on the drop-down button closes the pop-up and is not passed on to the button,
        // which would open it again.
        if (m_dropButton && !rect().contains(Event->position().toPoint()) &&
            m_dropButton->rect().contains(m_dropButton->mapFromGlobal(Event->globalPosition().toPoint())))
            setAttribute(Qt::WA_NoMouseReplay);
        // The base class closes a pop-up when the press lies outside its rectangle. It must run
        // after the attribute is set, since the attribute decides what becomes of that press.
        QFrame::mousePressEvent(Event);
    }
    void hideEvent(QHideEvent *Event) override
    {
        // Decided before the flag is cleared on the next line. Clearing it means that a second
        // hide of the same window does not write the text again.
        const bool accept = !m_dropped && Memo->document()->isModified() && !Memo->isReadOnly();
        Memo->document()->setModified(false);
        QFrame::hideEvent(Event);
        RefreshHoverAfterPopup();
        // The write comes last, after the pop-up is hidden, because it goes on to refresh the
        // form's editors and may raise an error.
        if (accept && OnAccept)
            OnAccept(Memo->toPlainText());
    }

private:
    // Guarded, as the button belongs to the form and the pop-up outlives neither check nor press
    // by assumption: a button that is gone reads as null.
    QPointer<QWidget> m_dropButton;
    bool m_dropped = false;
};

// Escape in a form editor: handed to the view, which undoes the editor's change or the row's edit.
class TFormEscapeKey : public QObject
{
public:
    TFormEscapeKey(QObject *Parent, std::function<void(const QString &)> OnEscape)
        : QObject(Parent), m_onEscape(std::move(OnEscape))
    {
    }
    void Watch(QWidget *Editor, const QString &FieldName)
    {
        // The field name travels with the editor as a property, so a single filter object serves
        // the whole form and still reports which field Escape was pressed in.
        Editor->setProperty("formField", FieldName);
        Editor->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        // Escape with a modifier is passed on; plain Escape is consumed here, so it does not also
        // reach the window.
        if (Event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(Event)->key() == Qt::Key_Escape &&
            static_cast<QKeyEvent *>(Event)->modifiers() == Qt::NoModifier) {
            m_onEscape(Watched->property("formField").toString());
            return true;
        }
        return false;
    }

private:
    std::function<void(const QString &)> m_onEscape;
};

QString emptyPanel()
{
    return QString();
}

} // namespace

// One set of callbacks shared by the whole program, made on first use. An entry left empty
// switches its feature off: UpdateActions greys the matching action, and without MakeGridReport
// the print page is disabled.
TDataViewOpeners &DataViewOpeners()
{
    static TDataViewOpeners openers;
    return openers;
}

QString QuickFilterText(const DbField *Field, TQuickFilterKind Kind, TMyDatabase *Database)
{
    // Empty text means "no filter" to ApplyFilter, so qfNone doubles as the command that removes
    // the filter, and a missing field does the same.
    if (!Field || Kind == qfNone)
        return QString();
    const QString name = QuoteName(Field->FieldName(), Database);
    if (Field->IsNull()) {
        // A comparison with NULL never holds in SQL; the NULL value is matched by IS NULL.
        if (Kind == qfEquals)
            return name + QLatin1String(" IS NULL");
        if (Kind == qfNotEquals)
            return QLatin1String("NOT (") + name + QLatin1String(" IS NULL)");
        // The four ordering comparisons have no counterpart for NULL. The empty text would reopen
        // the data unfiltered, which is why UpdateActions disables these items on a NULL value.
        return QString();
    }
    // Indexed by Kind, so the order here must follow the enumerators of TQuickFilterKind. For a
    // field id holding 5, qfEquals gives the quoted name, "=" and the literal for 5, with single
    // spaces between.
    static const char *const ops[] = {"", "=", "<>", "<", ">", "<=", ">="};
    return name + QLatin1Char(' ') + QLatin1String(ops[Kind]) + QLatin1Char(' ') + FieldToSQLValue(Field);
}

// ---- construction -----------------------------------------------------------------------------

TDataFrameViews::TDataFrameViews(TDataFrame *Frame) : QObject(Frame), m_frame(Frame)
{
    QTableView *grid = Frame->dgData;
    Header = new TDataGridHeader(grid);
    Header->setObjectName(QStringLiteral("Header"));
    grid->setHorizontalHeader(Header);
    // The view's own sorting has two states and works on the model. Header clicks go to
    // HeaderClick instead, which has a third state, the natural order.
    grid->setSortingEnabled(false);
    connect(Header, &QHeaderView::sectionClicked, this, [this](int s) { HeaderClick(s); });
    Delegate = new TDataGridDelegate(grid, Frame->DS);
    grid->setItemDelegate(Delegate);
    connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this, grid](const QModelIndex &Current, const QModelIndex &Previous) {
                // The header draws the focused column's caption bold and the delegate draws the
                // focused row in its own colours. Both reach beyond the two cells involved, hence
                // the repaint of the whole viewport below.
                Header->SetFocusedSection(Current.column());
                if (Current.column() != Previous.column() || Current.row() != Previous.row())
                    grid->viewport()->update();
            });
    connect(grid, &QTableView::doubleClicked, this, [this](const QModelIndex &Index) {
        if (Delegate->KindAt(Index.column()) == TGridColumnKind::Blob)
            EditBlob();
    });

    BuildMenu();
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this, [this, grid](const QPoint &At) {
        UpdateActions();
        pmData->popup(grid->viewport()->mapToGlobal(At));
    });
    BuildPrintPanel();

    Frame->Pages->setTabEnabled(1, true);
    // Read once, when the views are made: MakeGridReport has to be registered before that, or the
    // print page of this frame stays disabled.
    Frame->Pages->setTabEnabled(2, bool(DataViewOpeners().MakeGridReport));
    Frame->tsForm->setEnabled(true);
    connect(Frame->Pages, &QTabWidget::currentChanged, this, [this](int i) { PageChanged(i); });

    // The callback captures this, so the returned handle is kept for the destructor to take the
    // listener off again.
    m_listener = Frame->Query()->AddListener([this](const DbDataNotice &n) { OnNotice(n); });
}

TDataFrameViews::~TDataFrameViews()
{
    // The views are a child of the frame and may be destroyed along with it, so the data set is
    // tested first. If it still exists it must lose the listener, which would otherwise call into
    // a deleted object.
    if (m_frame->Query())
        m_frame->Query()->RemoveListener(m_listener);
}

void TDataFrameViews::BuildMenu()
{
    alData = new TActionList(m_frame, QStringLiteral("alData"));
    auto add = [this](const char *name, const QString &caption, const QKeySequence &key = {}) {
        return alData->AddAction(QString::fromLatin1(name), caption, key);
    };
    aExportData = add("aExportData", QStringLiteral("Export Data..."));
    aExportAsInsert = add("aExportAsInsert", QStringLiteral("Export As Insert..."));
    aImportData = add("aImportData", QStringLiteral("Import Data..."));
    // Ctrl+Shift+C is the main window's Connect, which works in every window.
    aClipCopy = add("aClipCopy", QStringLiteral("Copy All To Clipboard"));
    aClipCopySelected = add("aClipCopySelected", QStringLiteral("Copy Selected To Clipboard"));
    aQFilterEquals = add("aQFilterEquals", QStringLiteral("= Value"));
    aQFilterNotEquals = add("aQFilterNotEquals", QStringLiteral("<> Value"));
    aQFilterSmaller = add("aQFilterSmaller", QStringLiteral("< Value"));
    aQFilterGreater = add("aQFilterGreater", QStringLiteral("> Value"));
    aQFilterSmallerEquals = add("aQFilterSmallerEquals", QStringLiteral("<= Value"));
    aQFilterGreaterEquals = add("aQFilterGreaterEquals", QStringLiteral(">= Value"));
    aSetFilter = add("aSetFilter", QStringLiteral("Set Filter..."));
    aDisableFilter = add("aDisableFilter", QStringLiteral("Disable Filter"));
    aSetToNull = add("aSetToNull", QStringLiteral("Set To &NULL"));
    aSetToEmptyString = add("aSetToEmptyString", QStringLiteral("Set To Empty &String"));
    aSetToNow = add("aSetToNow", QStringLiteral("Set To No&w"));
    aEditBlob = add("aEditBlob", QStringLiteral("&Edit BLOB..."));
    aDeleteRecords = add("aDeleteRecords", QStringLiteral("&Delete Record..."), QKeySequence(Qt::CTRL | Qt::Key_Delete));
    // The key works on the grid itself: in a cell's editor Ctrl+Del deletes a word.
    aDeleteRecords->setShortcutContext(Qt::WidgetShortcut);
    // A shortcut of widget context works for the widgets that hold the action. The menu alone
    // would not give the grid the key, so the action is added to the grid as well.
    m_frame->dgData->addAction(aDeleteRecords);

    const QString title = [this] { return m_frame->Title(); }();
    Q_UNUSED(title);
    // What reads or writes the table's rows on the server reaches it first (a lost connection
    // made again, once).
    aExportData->OnExecute = [this](TAction *) {
        // The opener is tested first, so that without one the server is not contacted. A failed
        // connection check ends the command quietly at this point.
        if (DataViewOpeners().ExportData && m_frame->CheckConnection() != TSessionCheck::Failed)
            DataViewOpeners().ExportData(m_frame, m_frame->Title());
    };
    aExportAsInsert->OnExecute = [this](TAction *) {
        if (DataViewOpeners().ExportDataAsInsert && m_frame->CheckConnection() != TSessionCheck::Failed)
            DataViewOpeners().ExportDataAsInsert(m_frame, m_frame->Title());
    };
    aImportData->OnExecute = [this](TAction *) {
        if (DataViewOpeners().ImportData && m_frame->CheckConnection() != TSessionCheck::Failed)
            DataViewOpeners().ImportData(m_frame, m_frame->Title());
    };
    aClipCopy->OnExecute = [this](TAction *) {
        if (DataViewOpeners().CopyAllToClipboard && m_frame->CheckConnection() != TSessionCheck::Failed)
            DataViewOpeners().CopyAllToClipboard(m_frame);
    };
    aClipCopySelected->OnExecute = [this](TAction *) { CopySelected(); };
    const std::pair<TAction *, TQuickFilterKind> filters[] = {
        {aQFilterEquals, qfEquals},          {aQFilterNotEquals, qfNotEquals},
        {aQFilterSmaller, qfSmaller},        {aQFilterGreater, qfGreater},
        {aQFilterSmallerEquals, qfSmallerEquals}, {aQFilterGreaterEquals, qfGreaterEquals}};
    // The capture names kind anew because a structured binding cannot be captured directly in
    // C++17. The same table fills the Quick Filter submenu further down, so the commands and the
    // menu stay in step.
    for (const auto &[action, kind] : filters)
        action->OnExecute = [this, kind = kind](TAction *) { QuickFilter(kind); };
    aSetFilter->OnExecute = [this](TAction *) { SetFilterExecute(); };
    aDisableFilter->OnExecute = [this](TAction *) { QuickFilter(qfNone); };
    // The numbers are FieldCommand's own codes: 0 clears to NULL, 1 writes the empty string, 2
    // writes the current date or time.
    aSetToNull->OnExecute = [this](TAction *) { FieldCommand(0); };
    aSetToEmptyString->OnExecute = [this](TAction *) { FieldCommand(1); };
    aSetToNow->OnExecute = [this](TAction *) { FieldCommand(2); };
    aEditBlob->OnExecute = [this](TAction *) { EditBlob(); };
    aDeleteRecords->OnExecute = [this](TAction *) { m_frame->DeleteRecords(); };
    // UpdateActions sets the state of the whole list, whichever action asked, and Handled reports
    // that the question is answered.
    alData->OnUpdate = [this](TAction *, bool &Handled) {
        UpdateActions();
        Handled = true;
    };

    pmData = new QMenu(m_frame);
    pmData->setObjectName(QStringLiteral("pmData"));
    pmData->addAction(aExportData);
    pmData->addAction(aExportAsInsert);
    pmData->addAction(aImportData);
    pmData->addAction(aClipCopy);
    pmData->addAction(aClipCopySelected);
    pmData->addSeparator();
    QMenu *quick = pmData->addMenu(QStringLiteral("Quick Filter"));
    quick->setObjectName(QStringLiteral("miQuickFilter"));
    for (const auto &entry : filters)
        quick->addAction(entry.first);
    pmData->addAction(aSetFilter);
    pmData->addAction(aDisableFilter);
    pmData->addSeparator();
    pmData->addAction(aSetToNull);
    pmData->addAction(aSetToEmptyString);
    pmData->addAction(aSetToNow);
    pmData->addAction(aEditBlob);
    pmData->addSeparator();
    pmData->addAction(aDeleteRecords);
    connect(pmData, &QMenu::aboutToShow, this, [this] { UpdateActions(); });
}

void TDataFrameViews::BuildPrintPanel()
{
    QWidget *panel = m_frame->paPrint;
    auto *h = new QHBoxLayout(panel);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    auto make = [panel, h](const char *name, const QString &text, const QString &hint) {
        auto *b = new QToolButton(panel);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setToolTip(hint);
        b->setAutoRaise(true);
        h->addWidget(b);
        return b;
    };
    sbScale = make("sbScale", QStringLiteral("100%"), QStringLiteral("Scale"));
    sbScale->setMinimumWidth(60);
    sbSave = make("sbSave", QStringLiteral("Save"), QStringLiteral("Save Report"));
    sbPrint = make("sbPrint", QStringLiteral("Print"), QStringLiteral("Print Report"));
    sbSetup = make("sbSetup", QStringLiteral("Setup"), QStringLiteral("Page Setup"));
    h->addStretch();

    pmPrint = new QMenu(m_frame);
    pmPrint->setObjectName(QStringLiteral("pmPrint"));
    auto *group = new QActionGroup(pmPrint);
    // The second value is the tag SetZoom receives. A multiple of 5 is a percentage, so 75 means
    // 75%, while 147, 69 and 73 are not and stand for the three fitted views. A new percentage
    // must therefore be a multiple of 5.
    const std::pair<const char *, int> items[] = {{"200%", 200}, {"150%", 150},       {"100%", 100},
                                                  {"75%", 75},   {"50%", 50},         {"25%", 25},
                                                  {"10%", 10},   {"Page Width", 147}, {"Whole Page", 69},
                                                  {"Two Pages", 73}};
    for (const auto &[caption, tag] : items) {
        QAction *a = pmPrint->addAction(QString::fromLatin1(caption));
        a->setCheckable(true);
        a->setData(tag);
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, tag = tag] { SetZoom(tag); });
    }
    connect(sbScale, &QToolButton::clicked, this, [this] {
        pmPrint->popup(m_frame->paPrint->mapToGlobal(QPoint(0, m_frame->paPrint->height())));
    });
    // A save or print that fails says why.
    connect(sbSave, &QToolButton::clicked, this, [this] { RunCommand([this] { SavePrintReport(); }); });
    connect(sbPrint, &QToolButton::clicked, this, [this] { RunCommand([this] { PrintPrintReport(); }); });
    connect(sbSetup, &QToolButton::clicked, this, [this] { PageSetup(); });
}

// ---- after each open ------------------------------------------------------------------------------

void TDataFrameViews::RebuildViews()
{
    // While the data set holds its notices back the grid does not know the new columns yet: the
    // rebuild waits for the notice that tells it.
    if (m_frame->Query()->ControlsDisabled()) {
        m_rebuildPending = true;
        return;
    }
    // Cleared before the work, so that this rebuild is not run a second time by a later notice.
    m_rebuildPending = false;
    // Formats come first because the column widths are then measured on the formatted text. The
    // stored layout comes after the fitting, as it replaces the fitted widths.
    ApplyDisplayFormats();
    RebuildColumns();
    // Newly opened rows are in their natural order, so the old sort must not be shown.
    // LoadGridLayout may set a new one right after.
    m_sortField.clear();
    m_sortState = 0;
    ShowSortMark(-1, 0);
    if (AppSettings().GetSaveGridView())
        LoadGridLayout();
    // Just the page on show is rebuilt here; PageChanged builds the form or the preview when the
    // user turns to it.
    if (m_frame->Pages->currentWidget() == m_frame->tsForm)
        BuildFormView();
    // The printed page shows the rows now open, not those of the statement before.
    if (m_frame->Pages->currentWidget() == m_frame->tsPrint)
        RunPrintView();
    UpdateModifiedPanel();
    UpdateFilteredPanel();
}

void TDataFrameViews::ApplyDisplayFormats()
{
    DbQueryDataSet *q = m_frame->Query();
    // The options hook calls this for the frames of a form whether or not their data is open, and
    // closed data has no fields to format.
    if (!q->Active())
        return;
    ApplyFieldDisplayFormats(q, AppSettings());
}

void TDataFrameViews::RebuildColumns()
{
    DbTableModel *model = m_frame->DS;
    Delegate->Columns.clear();
    const TMyFields *tableFields = BrowsedTableFields(m_frame->Database(), m_frame->TableName());
    for (int c = 0; c < model->columnCount(); ++c) {
        TDataGridDelegate::TColumn column;
        if (const DbField *f = model->FieldAt(c))
            column.Kind = GridColumnKind(f, tableFields, &column.Items);
        // Appended for a column without a field too, where it stays Plain. Column numbers index
        // this list, so skipping one would shift the kinds of those after it.
        Delegate->Columns.append(column);
    }
    FitColumns();
}

void TDataFrameViews::FitColumns()
{
    FitGridColumns(m_frame->dgData, m_frame->DS);
}

// ---- sorting ------------------------------------------------------------------------------------

void TDataFrameViews::HeaderClick(int Section)
{
    // A section without a field behind it has nothing to sort by, and the click is ignored.
    const DbField *f = m_frame->DS->FieldAt(Section);
    if (!f)
        return;
    // Repeated clicks on the marked column run through three states: ascending (1), descending
    // (2), and back to the natural order (0).
    int state = 1;
    if (Header->sortIndicatorSection() == Section && m_sortState != 0)
        state = m_sortState == 1 ? 2 : 0;
    ApplySort(f->FieldName(), state);
}

// State is 0 for natural, 1 for ascending and 2 for descending. The field is named rather than
// numbered because the stored layout also calls this. The name is noted before the sort since
// ShowSortMark puts it in the header's tip.
void TDataFrameViews::ApplySort(const QString &FieldName, int State)
{
    DbQueryDataSet *q = m_frame->Query();
    m_sortField = FieldName;
    m_sortState = State;
    const DbField *f = q->FindField(FieldName);
    if (!f)
        return;
    // Field index and grid column are separate numbers: the data set sorts by the first, the
    // header marks the second.
    const int column = m_frame->DS->ColumnOf(f->Index());
    // Every DisableControls needs its EnableControls, also when the sort throws; otherwise the
    // grid would go on receiving no notices.
    q->DisableControls();
    try {
        q->SortBy(f->Index(), State == 1 ? DbSortOrder::Ascending : State == 2 ? DbSortOrder::Descending : DbSortOrder::Natural);
    } catch (...) {
        q->EnableControls();
        throw;
    }
    q->EnableControls();
    // Reached only after a successful sort, so a failed one does not mark the column.
    ShowSortMark(column, State);
}

void TDataFrameViews::ShowSortMark(int Column, int State)
{
    if (State == 0 || Column < 0) {
        // Section -1 is Qt's way of saying that no column carries the sort mark.
        Header->setSortIndicator(-1, Qt::AscendingOrder);
        Header->setToolTip(QString());
        return;
    }
    Header->setSortIndicatorShown(true);
    Header->setSortIndicator(Column, State == 1 ? Qt::AscendingOrder : Qt::DescendingOrder);
    // The rows in memory are sorted, not the table: a page of a long table is sorted on its own.
    const QString order = State == 1 ? GetLocalizedMessage(QStringLiteral("sAscending"), QStringLiteral("ascending"))
                                     : GetLocalizedMessage(QStringLiteral("sDescending"), QStringLiteral("descending"));
    Header->setToolTip(FormatMessage(GetLocalizedMessage(QStringLiteral("sSortedInMemory"),
                                                         QStringLiteral("Sorted by %s, %s: only the rows shown here, not the "
                                                                        "table's own order")),
                                     {m_sortField, order}));
}

// ---- stored layout ------------------------------------------------------------------------------

QString TDataFrameViews::GridLayoutKey() const
{
    // Only a table's own window has a place to keep a layout. For other windows, or when a part of
    // the path is missing, the empty result makes both SaveGridLayout and LoadGridLayout do
    // nothing. A key K and a section S give K\S\Grid.
    auto *child = dynamic_cast<TfmChild *>(m_frame->HostForm());
    if (!child || child->GetObjectTypeCode() != otTable)
        return QString();
    const QString key = child->GetStorageKey();
    const QString section = child->GetStorageSection();
    if (key.isEmpty() || section.isEmpty())
        return QString();
    return key + QLatin1Char('\\') + section + QLatin1String("\\Grid");
}

void TDataFrameViews::SaveGridLayout()
{
    const QString key = GridLayoutKey();
    // Closed data has no columns, and saving then would overwrite a good layout with an empty one.
    if (key.isEmpty() || !m_frame->Query()->Active())
        return;
    QStringList names;
    for (int c = 0; c < m_frame->DS->columnCount(); ++c)
        names << m_frame->DS->FieldAt(c)->FieldName();
    Registry reg;
    if (!reg.openKey(key, true))
        return;
    // The field names are stored beside the header state because that state knows columns by
    // number alone. LoadGridLayout compares the names, in order, before it trusts the numbers.
    reg.writeString(QStringLiteral("Fields"), names.join(QLatin1Char('\n')));
    reg.writeBinaryData(QStringLiteral("Layout"), Header->saveState());
}

void TDataFrameViews::LoadGridLayout()
{
    const QString key = GridLayoutKey();
    if (key.isEmpty())
        return;
    Registry reg;
    if (!reg.openKeyReadOnly(key))
        return;
    QStringList names;
    for (int c = 0; c < m_frame->DS->columnCount(); ++c)
        names << m_frame->DS->FieldAt(c)->FieldName();
    // A layout of other columns (the table changed since) is not applied.
    if (reg.readString(QStringLiteral("Fields")) != names.join(QLatin1Char('\n')))
        return;
    if (!Header->restoreState(reg.readBinaryData(QStringLiteral("Layout"))))
        return;
    // The restored header state brings back the sort mark but does not sort the rows, so the order
    // is applied here. The range check covers a state without a mark (-1).
    const int section = Header->sortIndicatorSection();
    if (section >= 0 && section < names.size()) {
        ApplySort(names[section], Header->sortIndicatorOrder() == Qt::AscendingOrder ? 1 : 2);
        // Sorting changes which record stands first, and the freshly opened grid should begin at
        // its top.
        m_frame->Query()->First();
    }
}

// ---- notices ------------------------------------------------------------------------------------

void TDataFrameViews::OnNotice(const DbDataNotice &Notice)
{
    // Done before the early returns below, so the panel is also cleared when the data closes.
    UpdateModifiedPanel();
    DbQueryDataSet *q = m_frame->Query();
    if (Notice.Event == DbDataEvent::Closed || Notice.Event == DbDataEvent::Destroyed) {
        // Closed data has no rows to print: the preview goes until the next open builds it.
        if (Notice.Event == DbDataEvent::Closed && m_preview)
            m_preview->hide();
        return;
    }
    // These two notices tell that the grid can know the new columns. The rebuild refreshes
    // everything the rest of this method would, hence the return.
    if (m_rebuildPending && (Notice.Event == DbDataEvent::Opened || Notice.Event == DbDataEvent::DataChanged)) {
        RebuildViews();
        return;
    }
    if (!m_writingForm && (Notice.Event == DbDataEvent::Scrolled || Notice.Event == DbDataEvent::DataChanged ||
                           Notice.Event == DbDataEvent::Opened || !q->IsEditing())) {
        // Another record, or the edit ended: nothing typed is left to undo or to keep.
        m_formUndo.clear();
        m_formTyping.clear();
    }
    // Skipped during an edit: a box the user has just unticked over a date that is still NULL
    // would be ticked again before a value could be typed.
    if (q->State() == DbDataSetState::Browse && !m_writingForm)
        RefreshNullBoxes();
    if (!m_writingForm && (Notice.Event == DbDataEvent::Scrolled || Notice.Event == DbDataEvent::RecordChanged ||
                           Notice.Event == DbDataEvent::DataChanged || Notice.Event == DbDataEvent::StateChanged))
        RefreshFormEditors();
    // Automatic fitting would undo widths the user set by hand, so it does not run while layouts
    // are being saved.
    const TAppSettings &s = AppSettings();
    if (!s.GetSaveGridView() && s.GetFitWidths() &&
        (Notice.Event == DbDataEvent::RecordChanged || Notice.Event == DbDataEvent::DataChanged ||
         Notice.Event == DbDataEvent::RowsInserted || Notice.Event == DbDataEvent::RowsRemoved))
        FitColumns();
}

void TDataFrameViews::UpdateModifiedPanel()
{
    // An edit that has begun but changed nothing does not count as modified.
    const DbQueryDataSet *q = m_frame->Query();
    m_frame->stData->SetPanelText(
        1, q->Active() && q->IsEditing() && q->Modified() ? GetLocalizedMessage(QStringLiteral("sModified"), QStringLiteral("Modified"))
                                                          : emptyPanel());
}

void TDataFrameViews::UpdateFilteredPanel()
{
    m_frame->stData->SetPanelText(2, m_frame->Query()->Filtered()
                                         ? GetLocalizedMessage(QStringLiteral("sFiltered"), QStringLiteral("Filtered"))
                                         : emptyPanel());
}

// clearSelection leaves the current cell where it is. With nothing selected, FieldCommand acts on
// the current record alone, so a selection from before the insert cannot send it to other rows.
void TDataFrameViews::AfterInsert()
{
    if (auto *sel = m_frame->dgData->selectionModel())
        sel->clearSelection();
}

// Colours the "Null" boxes by their ticks: the NULL colour when ticked, the application's text
// colour otherwise. It is called wherever ticks were set with signals blocked, as NullBoxChanged,
// which colours a box the user clicks, does not run then.
void TDataFrameViews::AfterCancel()
{
    for (QCheckBox *box : std::as_const(m_nullBoxes)) {
        QPalette p = box->palette();
        p.setColor(QPalette::WindowText, box->isChecked() ? ColorToQColor(AppSettings().GetNullColor(), p)
                                                          : QApplication::palette().color(QPalette::WindowText));
        box->setPalette(p);
    }
}

// ---- pages --------------------------------------------------------------------------------------

void TDataFrameViews::PageChanged(int Index)
{
    // Page 0 is the grid, 1 the form and 2 the print preview. The navigator and the limit panel
    // make room for the print panel on page 2. The form is built on each visit and destroyed on
    // leaving, so its editors do not exist on the other pages.
    const bool print = Index == 2;
    m_frame->paPrint->setVisible(print);
    m_frame->DBNavigator->setVisible(!print);
    m_frame->paLimit->setVisible(m_frame->ShowLimitPanel() && !print);
    if (Index == 1)
        BuildFormView();
    else
        ClearFormView();
    if (print) {
        for (QAction *a : pmPrint->actions())
            a->setChecked(a->data().toInt() == 100);
        // The preview has to exist before SetZoom, which returns at once without one.
        RunPrintView();
        SetZoom(100);
    }
}

// ---- form view ----------------------------------------------------------------------------------

QWidget *TDataFrameViews::FormEditor(const QString &FieldName) const
{
    // Null for an unknown field, and for any field while the form is not built.
    return m_formEditors.value(FieldName);
}

void TDataFrameViews::ClearFormView()
{
    // The maps point at widgets that are deleted below. An editor losing the focus as it goes can
    // call RefreshFormEditors, which must then find the maps empty.
    m_nullBoxes.clear();
    m_formEditors.clear();
    m_formUndo.clear();
    m_formTyping.clear();
    if (m_formContent) {
        // takeWidget hands the widget over to the caller, so it has to be deleted here.
        QWidget *w = m_frame->paForm->takeWidget();
        delete w;
    }
}

void TDataFrameViews::BuildFormView()
{
    ClearFormView();
    DbQueryDataSet *q = m_frame->Query();
    if (!q->Active())
        return;
    const TAppSettings &s = AppSettings();
    QScrollArea *box = m_frame->paForm;
    box->hide();
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("FormContent"));
    QFont font = SystemFont(s);
    font.setBold(false);
    content->setFont(font);
    QFont bold = font;
    bold.setBold(true);
    const bool canModify = m_frame->CanEdit() && q->CanModify();
    // Set before the editors are made: MakeFormEditor needs it to recognise an ENUM column, and
    // NeedsChoice reads it later for as long as the form stands.
    m_formTableFields = BrowsedTableFields(m_frame->Database(), m_frame->TableName());
    // A child of the content widget, so the filter goes together with the editors it watches.
    auto *escape = new TFormEscapeKey(content, [this](const QString &FieldName) { FormEscape(FieldName); });
    int y = 10;
    int right = 260;
    for (int i = 0; i < q->FieldCount(); ++i) {
        DbField *f = q->Field(i);
        // A Boolean field carries its name in its own check box and gets no "Null" box. Lookups in
        // m_nullBoxes therefore return null for it, and callers have to test the result.
        if (f->DataType() != DbFieldType::Boolean) {
            auto *label = new QLabel(f->FieldName(), content);
            label->setFont(bold);
            label->setGeometry(5, y, 200, 20);
            label->setAutoFillBackground(true);
            auto *nullBox = new QCheckBox(GetLocalizedMessage(QStringLiteral("sNull"), QStringLiteral("Null")), content);
            nullBox->setObjectName(QStringLiteral("Null_") + f->FieldName());
            nullBox->setGeometry(207, y, 45, 20);
            nullBox->setCursor(Qt::PointingHandCursor);
            // A click on the box leaves the focus in the editor; NullBoxChanged moves it where a
            // value is still needed.
            nullBox->setFocusPolicy(Qt::NoFocus);
            nullBox->setProperty("fieldName", f->FieldName());
            nullBox->setEnabled(canModify && !f->ReadOnly());
            m_nullBoxes.insert(f->FieldName(), nullBox);
            connect(nullBox, &QCheckBox::toggled, this, [this, nullBox] { NullBoxChanged(nullBox); });
        }
        QWidget *editor = MakeFormEditor(f, content, y);
        m_formEditors.insert(f->FieldName(), editor);
        // TBlobPopupEdit has no Q_OBJECT macro, so qobject_cast cannot recognise it and
        // dynamic_cast is needed. Keys go to its focused child, hence a watch on both children.
        if (auto *blob = dynamic_cast<TBlobPopupEdit *>(editor)) {
            escape->Watch(blob->Text, f->FieldName());
            escape->Watch(blob->Button, f->FieldName());
        } else {
            escape->Watch(editor, f->FieldName());
        }
        // QRect::bottom() is the last row inside, so 1 is added for the true edge and 5 for the
        // gap. An editor 22 high at y 10 has bottom 31, and the next starts at 37; a text box 38
        // high gives 53.
        y = editor->geometry().bottom() + 1 + 5;
        right = std::max(right, editor->geometry().right() + 10);
    }
    content->resize(right, y + 5);
    box->setWidget(content);
    // Until now the form counts as not built, and RefreshFormEditors returns early. It is set once
    // the map of editors is complete.
    m_formContent = content;
    RefreshFormEditors();
    // Boxes are ticked with their signals blocked, so the filling does not begin an edit.
    RefreshNullBoxes();
    AfterCancel();
    box->show();
}

QWidget *TDataFrameViews::MakeFormEditor(DbField *Field, QWidget *Parent, int Top)
{
    const QString name = Field->FieldName();
    const bool readOnly = !(m_frame->CanEdit() && m_frame->Query()->CanModify()) || Field->ReadOnly();
    QWidget *editor = nullptr;
    QStringList enumItems;
    const TGridColumnKind kind = GridColumnKind(Field, m_formTableFields, &enumItems);
    const DbFieldType t = Field->DataType();
    // Tested before the field type, because an ENUM column arrives as a String field and would get
    // the plain text box.
    if (kind == TGridColumnKind::Enum) {
        auto *e = new QComboBox(Parent);
        e->addItems(enumItems);
        e->setEnabled(!readOnly);
        // activated comes from the user's choice and not from setCurrentIndex, so a refresh of the
        // list writes nothing back.
        connect(e, &QComboBox::activated, this, [this, e, name] { WriteFormValue(name, e->currentText()); });
        editor = e;
    } else if (t == DbFieldType::String) {
        auto *e = new QPlainTextEdit(Parent);
        e->setReadOnly(readOnly);
        e->setGeometry(254, Top, 150, 38);
        // QPlainTextEdit has no signal for typing alone: textChanged also fires when a refresh
        // sets the text, and m_updatingForm tells the two apart.
        connect(e, &QPlainTextEdit::textChanged, this, [this, e, name] {
            if (!m_updatingForm)
                TypeFormValue(name, e->toPlainText());
        });
        // Returns here to keep its taller box; the shared size at the end of the method would
        // flatten it.
        return e;
    } else if (kind == TGridColumnKind::Spin) {
        auto *e = new QLineEdit(Parent);
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Used twice: its value tells whether the number is whole or decimal, and its mere
        // presence marks a number editor for RefreshFormEditors. A value of false still counts as
        // present.
        e->setProperty("whole", t != DbFieldType::Float && t != DbFieldType::BCD);
        e->setReadOnly(readOnly);
        e->installEventFilter(new TSpinKeys(e));
        // A number changes its text with the focus, from the display format to the full digits and
        // back, so a change of focus calls for a refresh. The guarded pointer covers a focus event
        // that arrives after the views are gone.
        new TFocusChange(e, [views = QPointer<TDataFrameViews>(this)] {
            if (views)
                views->RefreshFormEditors();
        });
        connect(e, &QLineEdit::textEdited, this, [this, name](const QString &text) { TypeFormValue(name, text); });
        editor = e;
    } else if (t == DbFieldType::Boolean) {
        auto *e = new QCheckBox(name, Parent);
        e->setEnabled(!readOnly);
        e->setGeometry(254, Top, 250, 20);
        // toggled also fires when RefreshFormEditors sets the tick, hence the test.
        connect(e, &QCheckBox::toggled, this, [this, name](bool on) {
            if (!m_updatingForm)
                WriteFormValue(name, on ? QStringLiteral("1") : QStringLiteral("0"));
        });
        return e;
    } else if (isDateTimeType(t)) {
        // The grid's editor: every value the column holds, in the server's form; empty is NULL.
        auto *e = new TDateTimeCellEdit(t, Parent);
        e->setReadOnly(readOnly);
        connect(e, &QLineEdit::textEdited, this, [this, e, name] {
            // Half-typed text is not written, but the field is still noted as being typed into.
            // That keeps a refresh from wiping the text, and CheckFormValues later reports why it
            // is not a value.
            if (e->hasAcceptableInput())
                TypeFormValue(name, e->Value());
            else
                m_formTyping.insert(name);
        });
        editor = e;
    } else if (t == DbFieldType::Blob || t == DbFieldType::Memo) {
        auto *e = new TBlobPopupEdit(Parent, name);
        const bool binary = t == DbFieldType::Blob;
        connect(e->Button, &QToolButton::clicked, this, [this, e, binary, name, readOnly] {
            // EditBlob takes the field from the focused widget, and a mouse click on a tool button
            // does not by itself move the focus there.
            e->Button->setFocus();
            if (binary) {
                EditBlob();
                return;
            }
            // A memo drops down a text box that writes back when it closes. The box is the
            // editor's child, so it goes with the form.
            auto *popup = new TMemoPopup(e, e->Button);
            popup->Memo->setReadOnly(readOnly);
            const DbField *f = m_frame->Query()->FindField(name);
            popup->Memo->setPlainText(f ? f->AsString() : QString());
            // hideEvent writes back a modified text alone, so filling the box must not count as a
            // change.
            popup->Memo->document()->setModified(false);
            // Opens directly below the editor and at least 300 wide: the form's editor is 150
            // wide, so its pop-up measures 300 by 160.
            popup->setGeometry(QRect(e->mapToGlobal(QPoint(0, e->height())), QSize(std::max(300, e->width()), 160)));
            popup->OnAccept = [this, name](const QString &text) { WriteFormValue(name, text); };
            popup->Memo->setFocus();
            popup->show();
        });
        editor = e;
    } else {
        auto *e = new QLineEdit(Parent);
        e->setReadOnly(readOnly);
        connect(e, &QLineEdit::textEdited, this, [this, name](const QString &text) { TypeFormValue(name, text); });
        editor = e;
    }
    // The common size of the one-line editors; the text box and the check box have returned above
    // with their own.
    editor->setGeometry(254, Top, 150, 22);
    return editor;
}

void TDataFrameViews::RefreshFormEditors()
{
    if (!m_formContent)
        return;
    DbQueryDataSet *q = m_frame->Query();
    if (!q->Active())
        return;
    // Up to the end of the loop, signals from the editors are the form's own doing. WriteFormValue
    // and the handlers test this flag and write nothing.
    m_updatingForm = true;
    for (auto it = m_formEditors.cbegin(); it != m_formEditors.cend(); ++it) {
        const DbField *f = q->FindField(it.key());
        // Every editor shows its field (a NULL one empty), focused or not, except the one the
        // user is typing into within the same edit, whose text may not be a value yet.
        if (!f || m_formTyping.contains(it.key()))
            continue;
        QWidget *w = it.value();
        // A number shows what its grid cell shows (the display format), and the server's text
        // while its editor has the focus, as the cell's editor does: the user edits every digit.
        const bool number = w->property("whole").isValid();
        const QString text = number && !w->hasFocus() ? DbTableModel::DisplayText(*f) : f->AsString();
        if (auto *e = qobject_cast<QPlainTextEdit *>(w)) {
            // Setting even an equal text would move the cursor and drop the editor's undo history,
            // so it is compared first.
            if (e->toPlainText() != text)
                e->setPlainText(text);
        } else if (auto *e = qobject_cast<QLineEdit *>(w)) {
            if (e->text() != text)
                e->setText(text);
        } else if (auto *e = qobject_cast<QComboBox *>(w)) {
            // A value that is not in the list gives -1, which leaves the list with no choice
            // shown.
            e->setCurrentIndex(e->findText(text));
        } else if (auto *e = qobject_cast<QCheckBox *>(w)) {
            e->setChecked(!f->IsNull() && f->AsBoolean());
        } else if (auto *e = dynamic_cast<TBlobPopupEdit *>(w)) {
            // A memo shows its first line as a summary: "one" and "two" on separate lines show as
            // "one". The text box itself is read-only, so the shortened text cannot be written
            // back.
            e->Text->setText(f->IsNull() ? QString()
                             : f->DataType() == DbFieldType::Blob
                                 ? QStringLiteral("(BLOB)")
                                 : text.section(QLatin1Char('\n'), 0, 0));
        }
    }
    m_updatingForm = false;
}

void TDataFrameViews::RefreshNullBoxes()
{
    DbQueryDataSet *q = m_frame->Query();
    for (auto it = m_nullBoxes.cbegin(); it != m_nullBoxes.cend(); ++it) {
        QCheckBox *box = it.value();
        const DbField *f = q->Active() ? q->FindField(it.key()) : nullptr;
        // Without this, setChecked would reach NullBoxChanged and write to the record.
        const QSignalBlocker block(box);
        // With closed data there is no field, and the box ends up disabled and unticked.
        box->setEnabled(f != nullptr && m_frame->CanEdit() && q->CanModify() && !f->ReadOnly());
        box->setChecked(f && f->IsNull());
    }
    AfterCancel();
}

void TDataFrameViews::NullBoxChanged(QCheckBox *Box)
{
    DbQueryDataSet *q = m_frame->Query();
    DbField *f = q->Active() ? q->FindField(Box->property("fieldName").toString()) : nullptr;
    Box->setEnabled(f != nullptr && Box->isEnabled());
    if (!f || !Box->isEnabled())
        return;
    // Has to come before Edit() and the change below: it saves the old value and whether an edit
    // was already open, and afterwards both would be lost.
    NoteFormChange(f);
    // The click replaces whatever was typed, so the editor no longer protects its text from the
    // refresh further down.
    m_formTyping.remove(Box->property("fieldName").toString());
    // The writes below send notices. With this flag OnNotice leaves the undo entry just made in
    // place, and does not refresh editors or boxes halfway through.
    m_writingForm = true;
    try {
        if (Box->isChecked()) {
            if (!q->IsEditing())
                q->Edit();
            f->Clear();
        } else if (f->IsNull()) {
            if (!q->IsEditing())
                q->Edit();
            // The empty value of the field's kind. A date or time has none, nor has an ENUM
            // without an empty member: the field stays NULL and its editor empty until a value is
            // typed or chosen (Post refuses it so, CheckFormValues).
            switch (f->DataType()) {
            case DbFieldType::String:
            case DbFieldType::Memo:
                if (!NeedsChoice(f))
                    f->SetAsString(QString());
                break;
            case DbFieldType::Blob:
            case DbFieldType::Bytes:
                // QByteArray("") is empty without being null, unlike a default QByteArray, so it
                // states an empty value.
                f->SetAsBytes(QByteArray(""));
                break;
            case DbFieldType::Boolean:
                f->SetAsBoolean(false);
                break;
            case DbFieldType::Date:
            case DbFieldType::DateTime:
            case DbFieldType::Time:
                break;
            default:
                if (DbIsNumericFieldType(f->DataType()))
                    f->SetAsLargeInt(0);
                break;
            }
        }
    } catch (...) {
        m_writingForm = false;
        throw;
    }
    m_writingForm = false;
    QPalette p = Box->palette();
    p.setColor(QPalette::WindowText, Box->isChecked() ? ColorToQColor(AppSettings().GetNullColor(), p)
                                                      : QApplication::palette().color(QPalette::WindowText));
    Box->setPalette(p);
    // OnNotice skipped the editors during the write, so they are brought up to date here.
    RefreshFormEditors();
    m_frame->DBNavigator->update();
    // Unticked, a date or time waits in its editor for the value, an ENUM for the choice.
    QWidget *editor = m_formEditors.value(f->FieldName());
    if (editor && !Box->isChecked() && (qobject_cast<TDateTimeCellEdit *>(editor) || (NeedsChoice(f) && f->IsNull())))
        editor->setFocus();
}

bool TDataFrameViews::NeedsChoice(const DbField *Field) const
{
    // A SET has the empty set ('') whatever its members; an ENUM only the members it lists.
    QStringList members;
    // For enum('a','b') the result is true, as there is no member to fall back on; for
    // enum('','a') it is false, and unticking "Null" can store the empty member.
    return GridColumnKind(Field, m_formTableFields, &members) == TGridColumnKind::Enum && !members.contains(QString());
}

void TDataFrameViews::CheckFormValues()
{
    // Only the form's editors hold text that may not be a value yet.
    if (!m_formContent)
        return;
    DbQueryDataSet *q = m_frame->Query();
    for (auto it = m_formEditors.cbegin(); it != m_formEditors.cend(); ++it) {
        const DbField *f = q->FindField(it.key());
        if (!f)
            continue;
        // A field whose "Null" was unticked needs a value; what is typed must be one.
        const QCheckBox *box = m_nullBoxes.value(it.key());
        // An unticked box over a field that is still NULL is the trace NullBoxChanged leaves when
        // no empty value exists. Boolean fields have no box and are never "needed".
        const bool needed = box && !box->isChecked() && f->IsNull();
        if (needed && NeedsChoice(f)) {
            m_frame->paForm->ensureWidgetVisible(it.value());
            it.value()->setFocus();
            throw EDatabaseError(it.key() + QLatin1String(": ") +
                                 GetLocalizedMessage(QStringLiteral("sChoiceNeeded"),
                                                     QStringLiteral("A value is needed here: choose one from the "
                                                                    "list, or tick Null.")));
        }
        auto *dates = qobject_cast<TDateTimeCellEdit *>(it.value());
        if (!dates)
            continue;
        // Text typed halfway is refused in either case; empty text is refused only when a value is
        // needed. The first refusal stops the check with an exception, after the editor has been
        // scrolled into view and focused.
        const QString why = dates->Refusal(needed);
        if (why.isEmpty())
            continue;
        m_frame->paForm->ensureWidgetVisible(dates);
        dates->setFocus();
        dates->ShowRefusal(needed);
        throw EDatabaseError(it.key() + QLatin1String(": ") + why);
    }
}

void TDataFrameViews::NoteFormChange(const DbField *Field)
{
    DbQueryDataSet *q = m_frame->Query();
    // Only the first change in a field is noted, so Escape returns to the value before the typing
    // began: a field at 5, typed on to 57 and 578, goes back to 5. The second member records
    // whether this change opens the edit, so the call must precede Edit().
    if (!m_formUndo.contains(Field->FieldName()))
        m_formUndo.insert(Field->FieldName(), TFormUndo{q->SaveField(Field->Index()), !q->IsEditing()});
}

void TDataFrameViews::FormEscape(const QString &FieldName)
{
    DbQueryDataSet *q = m_frame->Query();
    if (!q->Active())
        return;
    // Escape works in two steps: the first takes back this field, and a further one, with nothing
    // left to undo here, cancels the edit of the row.
    const auto undo = m_formUndo.constFind(FieldName);
    if (undo == m_formUndo.cend() && !m_formTyping.contains(FieldName)) {
        // Nothing typed here to undo: the second Escape drops the row's edit.
        q->Cancel();
        return;
    }
    m_formTyping.remove(FieldName);
    if (undo != m_formUndo.cend()) {
        // Copied, since the iterator is invalid once the entry is erased.
        const TFormUndo u = *undo;
        m_formUndo.erase(undo);
        // Restoring is a write as well, and its notices must not clear the undo entries of the
        // other fields.
        m_writingForm = true;
        q->RestoreField(u.Field);
        m_writingForm = false;
        // An edit that this editor began and that holds no change now is over.
        if (u.BeganEdit && q->State() == DbDataSetState::Edit && !q->Modified())
            q->Cancel();
    }
    // The field is no longer in m_formTyping, so its editor now takes the restored value, even
    // over text that never became one.
    RefreshFormEditors();
    RefreshNullBoxes();
    UpdateModifiedPanel();
}

void TDataFrameViews::TypeFormValue(const QString &FieldName, const QString &Text)
{
    // Marked before the write, because WriteFormValue ends in a refresh that would replace the
    // text under the cursor with the stored value's form.
    m_formTyping.insert(FieldName);
    WriteFormValue(FieldName, Text);
}

void TDataFrameViews::WriteFormValue(const QString &FieldName, const QString &Text)
{
    DbQueryDataSet *q = m_frame->Query();
    DbField *f = q->Active() ? q->FindField(FieldName) : nullptr;
    // Without an open field there is nowhere to write, and during a refresh the text came from the
    // field in the first place.
    if (!f || m_updatingForm)
        return;
    NoteFormChange(f);
    m_writingForm = true;
    try {
        if (!q->IsEditing())
            q->Edit();
        // If the text does not convert, the error is swallowed below and the edit stays open until
        // more is typed.
        f->SetAsString(Text);
    } catch (const EConvertError &) {
        // A number typed halfway ("-", "1e") is written once it reads as one.
    } catch (...) {
        m_writingForm = false;
        throw;
    }
    m_writingForm = false;
    if (QCheckBox *box = m_nullBoxes.value(FieldName)) {
        // A value written by typing unticks "Null" here; blocked, so that the change of tick does
        // not write the field a second time.
        const QSignalBlocker block(box);
        box->setChecked(f->IsNull());
    }
    AfterCancel();
    // The other editors of the field's kind (a memo's summary, a list, a check) show what was
    // written; the one being typed into keeps its text.
    RefreshFormEditors();
}

// ---- print view ---------------------------------------------------------------------------------

namespace {
// The preview centres its page after each zoom; the view opens at the page's top instead.
void ShowPreviewTop(QPrintPreviewWidget *Preview)
{
    // QPrintPreviewWidget gives no access to its scroll bars, so its inner view is found by type.
    // If none is found, the position stays as it is.
    if (auto *view = Preview->findChild<QGraphicsView *>())
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->minimum());
}
} // namespace

void TDataFrameViews::RunPrintView()
{
    if (!DataViewOpeners().MakeGridReport)
        return;
    if (!m_report) {
        // Made on the first visit and then kept, so a page layout chosen in PageSetup lasts as
        // long as these views.
        m_report = DataViewOpeners().MakeGridReport(m_frame);
        if (!m_report)
            return;
        m_frame->paPrint->move(m_frame->DBNavigator->pos());
    }
    DbQueryDataSet *q = m_frame->Query();
    TPreparedReport pages;
    q->DisableControls();
    // Preparing the report may move through the records, so the current one is remembered. Empty
    // or closed data has none, and the blank mark is then invalid.
    const DbBookmark mark = q->Active() && !q->IsEmpty() ? q->GetBookmark() : DbBookmark{};
    try {
        pages = m_report->Prepare();
    } catch (...) {
        q->EnableControls();
        throw;
    }
    // Restored while notices are still held back, so the grid does not follow the moves.
    if (mark.IsValid() && q->BookmarkValid(mark))
        q->GotoBookmark(mark);
    q->EnableControls();
    // The preview keeps its own copy of the pages: a new one shows the report as it is now.
    const bool had = m_preview != nullptr;
    // Read before the old preview is deleted, so that a rebuild after new data or a new page setup
    // keeps the user's zoom.
    const double zoom = had ? m_preview->zoomFactor() : 1.0;
    delete m_preview;
    m_preview = CreateReportPreviewWidget(pages, m_frame->tsPrint);
    m_preview->setObjectName(QStringLiteral("frPreview"));
    if (!m_frame->tsPrint->layout()) {
        auto *l = new QVBoxLayout(m_frame->tsPrint);
        l->setContentsMargins(0, 0, 0, 0);
    }
    m_frame->tsPrint->layout()->addWidget(m_preview);
    m_preview->setZoomMode(QPrintPreviewWidget::CustomZoom);
    m_preview->setZoomFactor(zoom);
    m_preview->updatePreview();
    m_preview->show();
    ShowPreviewTop(m_preview);
    m_preview->setFocus();
}

void TDataFrameViews::SetZoom(int Tag)
{
    if (!m_preview)
        return;
    // Its destructor scrolls to the top of the page on leaving the method, whichever return is
    // taken, and after the zoom has been applied.
    struct Top {
        QPrintPreviewWidget *preview;
        ~Top() { ShowPreviewTop(preview); }
    } top{m_preview};
    for (QAction *a : pmPrint->actions())
        a->setChecked(a->data().toInt() == Tag);
    // A multiple of 5 is a percentage: 75 becomes the factor 0.75.
    if (Tag % 5 == 0) {
        m_preview->setViewMode(QPrintPreviewWidget::SinglePageView);
        m_preview->setZoomMode(QPrintPreviewWidget::CustomZoom);
        m_preview->setZoomFactor(Tag / 100.0);
        sbScale->setText(QString::number(Tag) + QLatin1Char('%'));
        return;
    }
    // 73 shows two facing pages, 147 fits the page width, and what remains (69) fits the whole
    // page.
    if (Tag == 73) {
        m_preview->setViewMode(QPrintPreviewWidget::FacingPagesView);
        m_preview->fitInView();
    } else {
        m_preview->setViewMode(QPrintPreviewWidget::SinglePageView);
        if (Tag == 147)
            m_preview->fitToWidth();
        else
            m_preview->fitInView();
    }
    // A fitted view has no percentage of its own, so the button shows the one that resulted: a
    // factor of 0.834 reads 83%.
    sbScale->setText(QString::number(qRound(m_preview->zoomFactor() * 100)) + QLatin1Char('%'));
}

void TDataFrameViews::SavePrintReport()
{
    // Prepared anew instead of taken from the preview, so the saved pages are made from the data
    // set as it stands at this moment.
    if (m_report)
        SaveReportAs(m_report->Prepare(), m_frame);
}

void TDataFrameViews::PrintPrintReport()
{
    if (m_report)
        PrintReport(m_report->Prepare(), m_frame);
}

void TDataFrameViews::PageSetup()
{
    if (!m_report)
        return;
    // The printer object only carries the page layout into the dialog and back; nothing is printed
    // on it. After Cancel the report keeps its layout.
    QPrinter printer;
    printer.setPageLayout(m_report->PageLayout());
    QPageSetupDialog dialog(&printer, m_frame);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_report->SetPageLayout(printer.pageLayout());
    RunPrintView();
}

// ---- filters ------------------------------------------------------------------------------------

DbField *TDataFrameViews::FocusedField() const
{
    // Null on the form and print pages, even though the grid keeps its current cell there. The
    // quick filters and field commands are disabled on those pages through this.
    if (!m_frame->Query()->Active() || m_frame->Pages->currentIndex() != 0)
        return nullptr;
    const QModelIndex current = m_frame->dgData->currentIndex();
    return current.isValid() ? m_frame->DS->FieldAt(current.column()) : nullptr;
}

void TDataFrameViews::QuickFilter(TQuickFilterKind Kind)
{
    // The text is built from the current record's value, so it must be complete before ApplyFilter
    // closes the data.
    ApplyFilter(QuickFilterText(FocusedField(), Kind, m_frame->Database()));
}

void TDataFrameViews::ApplyFilter(const QString &Text)
{
    DbQueryDataSet *q = m_frame->Query();
    q->DisableControls();
    try {
        // The order matters: the data is closed, the old filter is switched off, the new text is
        // set, and it is switched on only if there is one. Open then reads the rows under the new
        // condition.
        q->Close();
        q->SetFiltered(false);
        q->SetFilter(Text);
        if (!Text.isEmpty())
            q->SetFiltered(true);
        q->Open();
    } catch (const Exception &e) {
        // Notices are let through again before the message box appears, so the windows behind it
        // can bring themselves up to date.
        q->EnableControls();
        UpdateFilteredPanel();
        ShowErrorBox(e.Message());
        return;
    }
    q->EnableControls();
    UpdateFilteredPanel();
}

void TDataFrameViews::SetFilterExecute()
{
    QString text;
    if (ExecuteSetFilter(m_frame->Query(), text, m_frame))
        ApplyFilter(text);
    UpdateFilteredPanel();
}

// ---- field commands -----------------------------------------------------------------------------

void TDataFrameViews::FieldCommand(int Command)
{
    DbField *f = FocusedField();
    if (!f || !m_frame->CanEdit() || f->ReadOnly())
        return;
    DbQueryDataSet *q = m_frame->Query();
    // A set, so a row with several selected cells is handled once, and rows come in ascending
    // order.
    std::set<int> rows;
    if (auto *sel = m_frame->dgData->selectionModel())
        for (const QModelIndex &i : sel->selectedIndexes())
            rows.insert(i.row());
    QList<DbBookmark> marks;
    if (rows.size() < 1) {
        marks << q->GetBookmark();
    } else {
        // Moving to other records needs a settled data set; if the pending edit cannot be
        // finished, the command stops before anything is changed.
        if (!q->CheckBrowseMode())
            return;
        for (int r : rows) {
            // Grid rows count from 0 and record numbers from 1, so row 0 is record 1. Bookmarks
            // are gathered before the first write, since posting could shift rows and the numbers
            // would then mean other records.
            q->SetRecNo(r + 1);
            marks << q->GetBookmark();
        }
    }
    const int fieldIndex = f->Index();
    for (const DbBookmark &mark : marks) {
        try {
            if (!q->BookmarkValid(mark))
                continue;
            q->GotoBookmark(mark);
            if (!q->IsEditing() && !q->Edit())
                continue;
            DbField *field = q->Field(fieldIndex);
            if (Command == 0)
                field->Clear();
            else if (Command == 1)
                field->SetAsString(QString());
            else if (field->DataType() == DbFieldType::Time)
                field->SetAsTime(QTime::currentTime());
            else if (field->DataType() == DbFieldType::Date)
                field->SetAsDate(QDate::currentDate());
            else
                field->SetAsDateTime(QDateTime::currentDateTime());
            // A refused post is cancelled, so the data set is out of the edit before the loop
            // moves to the next record.
            if (!q->Post())
                q->Cancel();
        } catch (const Exception &e) {
            // An error concerns its own record: the edit is dropped, the message shown, and the
            // loop goes on with the rest.
            if (q->IsEditing())
                q->Cancel();
            ShowErrorBox(e.Message());
        }
    }
}

void TDataFrameViews::CopySelected()
{
    auto *sel = m_frame->dgData->selectionModel();
    if (!sel)
        return;
    QModelIndexList cells = sel->selectedIndexes();
    // With nothing selected, the current cell alone is copied.
    if (cells.isEmpty() && m_frame->dgData->currentIndex().isValid())
        cells << m_frame->dgData->currentIndex();
    std::set<int> rows, columns;
    for (const QModelIndex &i : cells) {
        rows.insert(i.row());
        columns.insert(i.column());
    }
    // The output is the full grid of the rows and columns touched, and this set tells which of its
    // cells were chosen. Cell a at (0,0) and b at (1,2) give columns 0 and 2, so the lines are a
    // then a tab, and a tab then b.
    QSet<QPair<int, int>> chosen;
    for (const QModelIndex &i : cells)
        chosen.insert({i.row(), i.column()});
    QStringList lines;
    for (int r : rows) {
        QStringList cellsOfRow;
        for (int c : columns)
            cellsOfRow << (chosen.contains({r, c}) ? m_frame->DS->index(r, c).data(Qt::DisplayRole).toString() : QString());
        lines << cellsOfRow.join(QLatin1Char('\t'));
    }
    // Tabs and CR LF form the plain-text table that spreadsheets accept. Tabs or line breaks
    // inside a value are not escaped.
    QApplication::clipboard()->setText(lines.join(QLatin1String("\r\n")));
}

// ---- BLOB editor --------------------------------------------------------------------------------

QString TDataFrameViews::BlobCaption() const
{
    auto *child = dynamic_cast<TfmChild *>(m_frame->HostForm());
    const TDBToolClass &editor = ShellOpeners().SQLEditor;
    if (child && editor.IsInstance && editor.IsInstance(child))
        return GetLocalizedMessage(QStringLiteral("sSQLEditor"), QStringLiteral("SQL Editor"));
    return m_frame->TableName();
}

void TDataFrameViews::EditBlob()
{
    DbQueryDataSet *q = m_frame->Query();
    if (!q->Active())
        return;
    QString fieldName;
    const int page = m_frame->Pages->currentIndex();
    if (page == 0) {
        if (const DbField *f = FocusedField(); f && f->IsBlob())
            fieldName = f->FieldName();
    } else if (page == 1) {
        // Walks up from the focused widget until one carries the property. Editors of other kinds
        // carry none, so the walk ends empty and nothing opens.
        for (QWidget *w = QApplication::focusWidget(); w && fieldName.isEmpty(); w = w->parentWidget())
            fieldName = w->property("blobField").toString();
    }
    if (fieldName.isEmpty())
        return;
    ShowBlobEditor(m_frame->Database(), BlobCaption(), q, m_frame->HostForm(), m_frame->IsReadOnly() || !q->CanModify(),
                   fieldName);
}

// ---- action states ------------------------------------------------------------------------------

void TDataFrameViews::UpdateActions()
{
    const DbQueryDataSet *q = m_frame->Query();
    const DbField *f = FocusedField();
    const bool readOnly = m_frame->IsReadOnly();
    // The field commands write the row back through the data set: a result it cannot write (a
    // table without a key, a join) offers none of them. The import writes its own statements
    // into the table and runs there too.
    const bool canEdit = m_frame->CanEdit();
    // True only with a field, so the uses of f behind it need no null test of their own.
    const bool writable = f && canEdit && !f->ReadOnly();
    const DbFieldType t = f ? f->DataType() : DbFieldType::Unknown;
    aExportData->setEnabled(bool(DataViewOpeners().ExportData));
    aExportAsInsert->setEnabled(bool(DataViewOpeners().ExportDataAsInsert));
    aImportData->setEnabled(bool(DataViewOpeners().ImportData) && !readOnly);
    aClipCopy->setEnabled(bool(DataViewOpeners().CopyAllToClipboard));
    aClipCopySelected->setEnabled(true);
    aSetFilter->setEnabled(true);
    aSetToNull->setEnabled(writable && !f->IsNull());
    aSetToEmptyString->setEnabled(writable && t == DbFieldType::String);
    aSetToNow->setEnabled(writable && isDateTimeType(t));
    aEditBlob->setEnabled(f && f->IsBlob());
    aEditBlob->setText(!canEdit ? GetLocalizedMessage(QStringLiteral("sViewBLOB"), QStringLiteral("&View BLOB..."))
                                : GetLocalizedMessage(QStringLiteral("sEditBLOB"), QStringLiteral("&Edit BLOB...")));
    aDisableFilter->setEnabled(q->Filtered());
    // One record gives the plain caption, several put their number into it, and none disables the
    // action.
    const int deletable = m_frame->RecordsToDelete();
    aDeleteRecords->setEnabled(deletable > 0);
    aDeleteRecords->setText(deletable > 1 ? FormatMessage(GetLocalizedMessage(QStringLiteral("sDeleteRecordsItem"),
                                                                              QStringLiteral("&Delete %d Records...")),
                                                          {QString::number(deletable)})
                                          : GetLocalizedMessage(QStringLiteral("sDeleteRecordItem"),
                                                                QStringLiteral("&Delete Record...")));
    // Equality is offered for NULL as well, since QuickFilterText turns it into IS NULL; the four
    // ordering items need a value.
    const bool quick = f && isQuickFilterType(t);
    const bool ordered = quick && !f->IsNull();
    aQFilterEquals->setEnabled(quick);
    aQFilterNotEquals->setEnabled(quick);
    aQFilterSmaller->setEnabled(ordered);
    aQFilterGreater->setEnabled(ordered);
    aQFilterSmallerEquals->setEnabled(ordered);
    aQFilterGreaterEquals->setEnabled(ordered);
}

void InstallDataFrameOptionHooks()
{
    // The hook list would take the same hook twice and then do its work twice, so repeated calls
    // return here.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    OptionsChangedHooks().FrameOptions.push_back([](QWidget *Form) {
        for (TDataFrame *frame : Form->findChildren<TDataFrame *>()) {
            // A frame may have no views of this kind; its grid is still repainted, because colours
            // and the NULL text come from the settings too.
            if (auto *views = dynamic_cast<TDataFrameViews *>(frame->Views()))
                views->ApplyDisplayFormats();
            frame->dgData->viewport()->update();
        }
    });
}
