/*
 * Edits SQL scripts in a single window, shows their statements in an explorer tree and runs them
 * through Engine, which reports back by callbacks and knows no widgets. An edit marks the script
 * unsaved and restarts a timer; when it fires, the engine is asked to parse and the tree is
 * rebuilt from its nodes. Runs go through RunBatch, with trScript bound either to a registered
 * database's connection or to dbScript, the window's own connection to a bare server. m_saved and
 * m_running gate saving, closing and the actions. The functions at the end find or create the
 * window and hand it files or text.
 */
#include "sql/SQLScriptF.h"

#include "shell/SessionCheck.h"

#include "kit/KitImages.h"
#include "kit/SoUtils.h"
#include "kit/SohoBtns.h"
#include "kit/SohoMessageDlg.h"
#include "model/MySQLDatabase.h"
#include "platform/Paths.h"
#include "platform/Exception.h"
#include "platform/bars/ActionList.h"
#include "platform/bars/FormStorage.h"
#include "platform/classes/Application.h"
#include "platform/classes/Classes.h"
#include "platform/classes/StatusBar.h"
#include "platform/db/DbMonitor.h"
#include "platform/registry/Registry.h"
#include "shell/CommonFuncs.h"
#include "shell/GlobalDm.h"
#include "shell/ImagesDm.h"
#include "shell/LocalizedMessage.h"
#include "shell/OptClasses.h"
#include "shell/QFormLocal.h"
#include "shell/ShellOpeners.h"
#include "sql/EditFm.h"
#include "sql/MySQLMemo.h"
#include "sql/SQLMonF.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWidgetAction>
#include <utility>

namespace {

// The one script window, or null. A QPointer turns null by itself when the widget is destroyed;
// FormClose clears it earlier, so a window on its way out is not handed out again.
QPointer<TfmSQLScript> gScriptWindow;

const char kStorageKey[] = "\\Software\\Korvane\\Tidewell\\Forms\\Tools";
// A subkey of the window's own section. Its value names are the file paths, while LastDir is a
// plain value in the section itself.
const char kRecentFilesKey[] = "ScriptFiles";
const char kLastDirValue[] = "LastDir";
// The two fixed entries of the reopen menu come before the recent files.
constexpr int kFixedReopenEntries = 2;
// Counts the fixed entries too, so 13 entries leave room for 11 recent files.
constexpr int kMaxReopenEntries = 13;
// Measured from the last edit, not the first: EditChange restarts the timer, so no parse starts
// while typing goes on.
constexpr int kReparseDelayMs = 3000;
// A run repaints its progress at most this often, so long scripts are not slowed by painting.
constexpr qint64 kRepaintIntervalMs = 50;

constexpr int kHostImage = 11;
constexpr int kDatabaseImage = 0;

// StatementRole, DatabaseRole and MessageRole tie a node to what it stands for: the first two hold
// raw pointers kept as void*, to a TMyStatement and a TMyDatabase, and MessageRole an index into
// Engine.Messages(). The pointers own nothing, so the nodes have to go, or be checked, before
// their targets are used.
enum TreeRoles { StatementRole = Qt::UserRole + 1, DatabaseRole, PortRole, MessageRole };

// The first column at least as wide as its caption, which a narrow design width would cut.
void FitFirstHeaderSection(QTreeWidget *Tree)
{
    Tree->header()->resizeSection(0, std::max(40, Tree->header()->sectionSizeHint(0)));
}

using localized::msg;

// Puts Argument in place of the first %s and leaves a text without one unchanged. The argument is
// inserted as it is, so a file named "a%s.sql" shows up intact: "SQL Script [%s]" becomes "SQL
// Script [a%s.sql]".
QString FillText(QString Text, const QString &Argument)
{
    const qsizetype at = Text.indexOf(QLatin1String("%s"));
    if (at >= 0)
        Text.replace(at, 2, Argument);
    return Text;
}

// An index outside the list, or an image module that does not exist, gives an empty icon, so
// callers may pass node indexes unchecked.
QIcon ObjectIcon(int Image)
{
    if (!dmImages || Image < 0 || Image >= dmImages->ImageList->Count())
        return QIcon();
    return QIcon(QPixmap::fromImage(dmImages->ImageList->GetImage(Image)));
}

// Group nodes: the caption in bold, then the number of entries in normal weight, yellow on the
// selection and blue elsewhere.
class ExplorerDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Only top-level nodes with children get the two-part text; leaves and empty groups are
    // painted by the base class and so show no "(0)".
    void paint(QPainter *Painter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        const QAbstractItemModel *model = Index.model();
        if (Index.parent().isValid() || model->rowCount(Index) == 0) {
            QStyledItemDelegate::paint(Painter, Option, Index);
            return;
        }
        QStyleOptionViewItem option = Option;
        initStyleOption(&option, Index);
        const QString caption = option.text;
        // With the text emptied, the style draws background, selection and icon alone. The caption
        // was copied before, because it is drawn by hand below in two fonts and colours.
        option.text.clear();
        QStyle *style = option.widget ? option.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &option, Painter, option.widget);
        const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &option, option.widget);
        const bool selected = Option.state & (QStyle::State_Selected | QStyle::State_HasFocus);
        Painter->save();
        QFont bold = option.font;
        bold.setBold(true);
        Painter->setFont(bold);
        Painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        const QRect at = textRect.adjusted(1, 1, 0, 0);
        Painter->drawText(at, Qt::AlignLeft | Qt::AlignVCenter, caption);
        // Measured in the bold font and with a blank added, since the caption was drawn bold; the
        // width in the normal font would be too small and let the count run into it.
        const int advance = QFontMetrics(bold).horizontalAdvance(caption + QLatin1Char(' '));
        Painter->setFont(option.font);
        Painter->setPen(selected ? QColor(Qt::yellow) : QColor(Qt::blue));
        Painter->drawText(at.adjusted(advance, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          QStringLiteral("(%1)").arg(model->rowCount(Index)));
        Painter->restore();
    }
};

// The login question of the bare server: user name and password.
bool AskServerLogin(DbConnection &Connection, QString &Login, QString &Password)
{
    QDialog dialog(QApplication::activeWindow());
    dialog.setObjectName(QStringLiteral("dlgServerLogin"));
    dialog.setWindowTitle(msg("sLoginTo", "Login to %s").replace(QLatin1String("%s"), Connection.Host()));
    auto *layout = new QFormLayout(&dialog);
    // Both fields start with the values passed in, so a name known from an earlier login need not
    // be typed again.
    auto *user = new QLineEdit(Login, &dialog);
    user->setObjectName(QStringLiteral("edUserName"));
    auto *password = new QLineEdit(Password, &dialog);
    password->setObjectName(QStringLiteral("edPassword"));
    password->setEchoMode(QLineEdit::Password);
    layout->addRow(msg("sUserName", "User name:"), user);
    layout->addRow(msg("sPassword", "Password:"), password);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addRow(buttons);
    // On cancel the caller's Login and Password stay untouched, and false reports that there is no
    // answer.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    Login = user->text();
    Password = password->text();
    return true;
}

// The editor's character offset (from 1, line breaks counting two) of a 0-based index into its
// text.
int EditorOffset(const TMySQLMemo *Memo, const QString &Text, qsizetype Index)
{
    // Text.size() itself is allowed: it is the position behind the last character, which
    // ShowStatement needs for the end of a statement that closes the text.
    Index = std::clamp<qsizetype>(Index, 0, Text.size());
    // The search starts one before Index, so a line break at Index still counts as part of the
    // line it ends. Index 0 is handled apart because a start of -1 means the last character to
    // lastIndexOf.
    const qsizetype lineStart = Index == 0 ? 0 : Text.lastIndexOf(QLatin1Char('\n'), Index - 1) + 1;
    const int line = int(QStringView(Text).left(lineStart).count(QLatin1Char('\n')));
    return Memo->CharOffsetOf(line + 1, int(Index - lineStart) + 1);
}

} // namespace

// ---- the tree combo -----------------------------------------------------------------------------

TBarTreeCombo::TBarTreeCombo(TBarManager *Manager, const QString &Name)
    : TBarItem(Manager, Name), m_model(new QStandardItemModel(this))
{
}

// The selection is kept as a persistent index, which follows its row when others are inserted or
// removed and becomes invalid when the row itself goes. The result is then null, so callers must
// test it.
QStandardItem *TBarTreeCombo::Selected() const
{
    return m_selected.isValid() ? m_model->itemFromIndex(m_selected) : nullptr;
}

// Compares the whole text, case included; null when no host carries it.
QStandardItem *TBarTreeCombo::FindTopNode(const QString &Text) const
{
    for (int i = 0; i < m_model->rowCount(); ++i)
        if (m_model->item(i)->text() == Text)
            return m_model->item(i);
    return nullptr;
}

// A null Item drops the selection but keeps the shown text. Silent leaves out OnChange;
// SetDatabase relies on that, as the handler would otherwise lead back into it.
void TBarTreeCombo::SetSelected(QStandardItem *Item, bool Silent)
{
    m_selected = Item ? QPersistentModelIndex(Item->index()) : QPersistentModelIndex();
    if (Item)
        m_text = Item->text();
    syncAll();
    if (!Silent && OnChange)
        OnChange(this);
}

// Changes what the buttons show and nothing else: the selected node stays and OnChange does not
// run.
void TBarTreeCombo::SetText(const QString &Value)
{
    m_text = Value;
    syncAll();
}

void TBarTreeCombo::SetWidth(int Value)
{
    m_width = Value;
    syncAll();
}

// Builds a button with a popup tree of its own, but the trees share m_model, so a refill of the
// model shows in whichever one is opened.
QWidget *TBarTreeCombo::createWidget(QWidget *Parent)
{
    auto *button = new QToolButton(Parent);
    button->setObjectName(objectName() + QStringLiteral("Button"));
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setFixedWidth(m_width);
    auto *menu = new QMenu(button);
    auto *tree = new QTreeView(menu);
    tree->setObjectName(QStringLiteral("DropDownTree"));
    tree->setHeaderHidden(true);
    tree->setModel(m_model);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setMinimumWidth(m_width);
    auto *holder = new QWidgetAction(menu);
    holder->setDefaultWidget(tree);
    menu->addAction(holder);
    button->setMenu(menu);
    // OnDropDown comes first because it may add and remove rows; expanding and marking the current
    // node before it would miss the new ones.
    connect(menu, &QMenu::aboutToShow, this, [this, tree] {
        if (OnDropDown)
            OnDropDown(this);
        tree->expandAll();
        tree->setCurrentIndex(m_selected);
    });
    // Hosts and databases can both be chosen here; DatabaseChanged tells them apart by whether the
    // node has a parent.
    connect(tree, &QTreeView::clicked, this, [this, menu](const QModelIndex &Index) {
        menu->close();
        SetSelected(m_model->itemFromIndex(Index));
    });
    button->setText(m_text);
    return button;
}

// The item can have several widgets or none yet. Text and width are held in the item, so a button
// created later starts with the same state in createWidget.
void TBarTreeCombo::syncAll()
{
    for (QWidget *w : createdWidgets()) {
        if (auto *button = qobject_cast<QToolButton *>(w)) {
            button->setText(m_text);
            button->setFixedWidth(m_width);
        }
    }
}

// ---- the window ---------------------------------------------------------------------------------

TfmSQLScript::TfmSQLScript(QWidget *Owner) : TfmChild(Owner), trScript(&dbScript)
{
    setObjectName(QStringLiteral("fmSQLScript"));
    KeepOwnCaption();
    setWindowTitle(FillText(msg("sSQLScriptCaption", "SQL Script [%s]"), QStringLiteral("untitled")));

    // Until a host is picked from the tree, the bare connection points to the local server on port
    // 3306. It asks for user and password through AskServerLogin.
    dbScript.SetHost(QStringLiteral("localhost"));
    dbScript.SetPort(QStringLiteral("3306"));
    dbScript.SetLoginPrompt(true);
    dbScript.OnLoginPrompt = AskServerLogin;
    trScript.SetAutoCommit(true);
    trScript.SetTransactSafe(false);

    // The order matters: the bars link the actions and contain the trees made by CreateControls,
    // and the engine's callbacks write into those controls. Handlers in CreateControls already
    // name bars and buttons that do not exist yet, which works because they run only later.
    CreateActions();
    CreateControls();
    CreateBars();
    BindEngine();
}

TfmSQLScript::~TfmSQLScript()
{
    // By now the pointer may be null or lead to a newer window, since FormClose gives it up before
    // the widget is destroyed. Only this window's own entry is taken back.
    if (gScriptWindow == this)
        gScriptWindow.clear();
    // The nodes point into the parser.
    if (tlExplorer)
        tlExplorer->clear();
    // trScript may still refer to the connection of a registered database, which this window does
    // not own, so it lets go before the members are torn down.
    trScript.SetConnection(nullptr);
    // The bars and menus go before the actions they link, which would otherwise rebuild them half
    // freed.
    delete pmReopenScripts;
    delete pmSaveScript;
    // Cleared first: handlers that run while the manager goes see no manager.
    delete std::exchange(bm, nullptr);
}

void TfmSQLScript::CreateActions()
{
    ActionList = new TActionList(this, QStringLiteral("ActionList"));
    if (dmImages)
        ActionList->SetImages(dmImages->MenuImages);
    // Registers one action with caption and key and sets its tooltip; the handlers are attached
    // afterwards.
    const auto add = [this](const char *Name, const QString &Caption, const QString &Hint, const QKeySequence &Key) {
        TAction *a = ActionList->AddAction(QLatin1String(Name), Caption, Key);
        a->setToolTip(Hint);
        return a;
    };
    aSave = add("aSave", QStringLiteral("Save"), QStringLiteral("Save Script"), QKeySequence(Qt::CTRL | Qt::Key_S));
    aNew = add("aNew", QStringLiteral("New"), QStringLiteral("New Script"), QKeySequence(Qt::CTRL | Qt::Key_N));
    aExecuteFromFile = add("aExecuteFromFile", QStringLiteral("Execute Script from File..."),
                           QStringLiteral("Execute Script from File..."), {});
    aOpen = add("aOpen", QStringLiteral("Open..."), QStringLiteral("Open..."), QKeySequence(Qt::CTRL | Qt::Key_O));
    aExecute = add("aExecute", QStringLiteral("Execute"), QStringLiteral("Execute"), QKeySequence(Qt::Key_F9));
    aSaveAs = add("aSaveAs", QStringLiteral("Save As..."), QStringLiteral("Save As..."), {});

    aSave->OnExecute = [this](TAction *) { SaveExecute(); };
    aNew->OnExecute = [this](TAction *) { NewExecute(); };
    aExecuteFromFile->OnExecute = [this](TAction *) { ExecuteFromFileExecute(); };
    aOpen->OnExecute = [this](TAction *) { OpenExecute(); };
    aExecute->OnExecute = [this](TAction *) { ExecuteExecute(); };
    aSaveAs->OnExecute = [this](TAction *) { SaveAsExecute(); };
    // A run keeps the script and its files as they are until it ends.
    aSave->OnUpdate = [this](TAction *a) { a->setEnabled(!m_saved && !m_running); };
    // These depend on m_running alone, while saving also needs unsaved changes. RunBatch calls
    // UpdateActions at both ends of a run so that the change shows at once.
    for (TAction *a : {aOpen, aExecute, aExecuteFromFile, aSaveAs, aNew})
        a->OnUpdate = [this](TAction *Sender) { Sender->setEnabled(!m_running); };
}

void TfmSQLScript::CreateControls()
{
    bm = new TBarManager(this, QStringLiteral("bm"));
    if (dmImages)
        bm->SetImages(dmImages->MenuImages);
    dcTop = bm->AddDockControl(QStringLiteral("dcTop"), dsTop);
    dcLeft = bm->AddDockControl(QStringLiteral("dcLeft"), dsLeft);
    dcBottom = bm->AddDockControl(QStringLiteral("dcBottom"), dsBottom);
    dcRight = bm->AddDockControl(QStringLiteral("dcRight"), dsRight);

    // The bar manager keeps its client area free of docked bars, and the page control with the
    // status line beneath fills that area.
    paClient = new QWidget(bm->ClientArea());
    paClient->setObjectName(QStringLiteral("paClient"));
    auto *outer = new QVBoxLayout(bm->ClientArea());
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(paClient);
    auto *layout = new QVBoxLayout(paClient);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Pages = new QTabWidget(paClient);
    Pages->setObjectName(QStringLiteral("Pages"));
    tsScript = new QWidget;
    tsScript->setObjectName(QStringLiteral("tsScript"));
    tsResults = new QWidget;
    tsResults->setObjectName(QStringLiteral("tsResults"));
    Pages->addTab(tsScript, QStringLiteral("Script"));
    Pages->addTab(tsResults, QStringLiteral("Results"));
    layout->addWidget(Pages, 1);

    frmEdit = new TEditFrame(tsScript);
    frmEdit->setObjectName(QStringLiteral("frmEdit"));
    auto *scriptLayout = new QVBoxLayout(tsScript);
    scriptLayout->setContentsMargins(0, 0, 0, 0);
    scriptLayout->addWidget(frmEdit);

    mmRes = new QPlainTextEdit(tsResults);
    mmRes->setObjectName(QStringLiteral("mmRes"));
    mmRes->setReadOnly(true);
    mmRes->setLineWrapMode(QPlainTextEdit::NoWrap);
    mmRes->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmRes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *resultsLayout = new QVBoxLayout(tsResults);
    resultsLayout->setContentsMargins(0, 0, 0, 0);
    resultsLayout->addWidget(mmRes);

    stScript = new TStatusBar(paClient);
    stScript->setObjectName(QStringLiteral("stScript"));
    stScript->AddPanel(0);
    layout->addWidget(stScript);
    // Panel 0 of stScript belongs to the window, for engine progress and the texts of WithStatus;
    // the frame is given no bar to write into.
    frmEdit->StatusBar = nullptr;

    tlExplorer = new QTreeWidget;
    tlExplorer->setObjectName(QStringLiteral("tlExplorer"));
    tlExplorer->setHeaderHidden(true);
    tlExplorer->setColumnCount(1);
    tlExplorer->setCursor(Qt::PointingHandCursor);
    tlExplorer->setSelectionBehavior(QAbstractItemView::SelectRows);
    tlExplorer->setItemDelegate(new ExplorerDelegate(tlExplorer));
    tlExplorer->setMinimumWidth(80);
    // Two signals lead to the same handler: this one serves the keyboard, the click below also
    // catches a node that is already current, so clicking it again jumps back to its statement.
    // When a click changes the node both run, and the second merely selects the same range again.
    connect(tlExplorer, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *Item) { ExplorerNodeChanged(Item); });
    connect(tlExplorer, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *Item) { ExplorerNodeChanged(Item); });

    tlMessages = new QTreeWidget;
    tlMessages->setObjectName(QStringLiteral("tlMessages"));
    tlMessages->setColumnCount(2);
    tlMessages->setHeaderLabels({QStringLiteral("Statement #"), QStringLiteral("Message")});
    tlMessages->header()->resizeSection(1, 288);
    FitFirstHeaderSection(tlMessages);
    tlMessages->header()->setStretchLastSection(true);
    tlMessages->setRootIsDecorated(false);
    tlMessages->setCursor(Qt::PointingHandCursor);
    tlMessages->setSelectionBehavior(QAbstractItemView::SelectRows);
    tlMessages->setMinimumHeight(40);
    tlMessages->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tlMessages, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *Item) { MessageClicked(Item); });
    connect(tlMessages, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *Item) { MessageClicked(Item); });

    pmMessages = new QMenu(this);
    pmMessages->setObjectName(QStringLiteral("pmMessages"));
    miCopyCurrentError = pmMessages->addAction(QStringLiteral("Copy &Current Error"));
    miCopyCurrentError->setObjectName(QStringLiteral("miCopyCurrentError"));
    miCopyAllMessages = pmMessages->addAction(QStringLiteral("Copy &All Messages"));
    miCopyAllMessages->setObjectName(QStringLiteral("miCopyAllMessages"));
    connect(miCopyCurrentError, &QAction::triggered, this, [this] {
        // Column 1 holds the message text; column 0 is the statement number and is left out of
        // both copy commands.
        if (QTreeWidgetItem *item = tlMessages->currentItem())
            QApplication::clipboard()->setText(item->text(1));
    });
    connect(miCopyAllMessages, &QAction::triggered, this, [this] {
        QStringList lines;
        for (int i = 0; i < tlMessages->topLevelItemCount(); ++i)
            lines << tlMessages->topLevelItem(i)->text(1);
        QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
    });
    // Checked each time the menu opens, as rows come and go with every run.
    connect(pmMessages, &QMenu::aboutToShow, this, [this] {
        miCopyCurrentError->setEnabled(tlMessages->currentItem() != nullptr);
        miCopyAllMessages->setEnabled(tlMessages->topLevelItemCount() > 0);
    });
    connect(tlMessages, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &At) { pmMessages->popup(tlMessages->viewport()->mapToGlobal(At)); });

    dlgOpen = new QFileDialog(this, QStringLiteral("Open script file"));
    dlgOpen->setObjectName(QStringLiteral("dlgOpen"));
    dlgOpen->setAcceptMode(QFileDialog::AcceptOpen);
    dlgOpen->setFileMode(QFileDialog::ExistingFile);
    dlgOpen->setDefaultSuffix(QStringLiteral("sql"));
    dlgOpen->setNameFilters({QStringLiteral("SQL scripts (*.sql)"), QStringLiteral("Text Files (*.txt)"),
                             QStringLiteral("All Files (*)")});
    dlgSave = new QFileDialog(this, QStringLiteral("Save script"));
    dlgSave->setObjectName(QStringLiteral("dlgSave"));
    dlgSave->setAcceptMode(QFileDialog::AcceptSave);
    dlgSave->setFileMode(QFileDialog::AnyFile);
    dlgSave->setDefaultSuffix(QStringLiteral("sql"));
    dlgSave->setNameFilters({QStringLiteral("SQL scripts (*.sql)"), QStringLiteral("Text files (*.txt)"),
                             QStringLiteral("All Files (*)")});
    for (QFileDialog *d : {dlgOpen, dlgSave})
        d->setOption(QFileDialog::DontUseNativeDialog);

    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(kReparseDelayMs);
    // One parse per pause in typing; the next edit or a switched-on explorer starts the timer
    // again.
    Timer->setSingleShot(true);
    connect(Timer, &QTimer::timeout, this, [this] {
        Timer->stop();
        Engine.TimerTimer();
    });

    // The frame's load and save commands are the window's; their keys are the window's Open and
    // Save alone (two commands on one key, and the key runs neither).
    frmEdit->aLoadFromFile->setText(QStringLiteral("Open Script..."));
    frmEdit->aLoadFromFile->setShortcut(QKeySequence());
    frmEdit->aLoadFromFile->OnExecute = [this](TAction *) { aOpen->Execute(); };
    frmEdit->aSaveToFile->setText(QStringLiteral("Save Script"));
    frmEdit->aSaveToFile->setShortcut(QKeySequence());
    frmEdit->aSaveToFile->OnExecute = [this](TAction *) { aSave->Execute(); };
    // The frame's own update handler is kept and called first. Replacing it without that call
    // would stop the frame's other commands from being updated; the window then overrules the save
    // command alone.
    const auto frameUpdate = frmEdit->ActionList->OnUpdate;
    frmEdit->ActionList->OnUpdate = [this, frameUpdate](TAction *a, bool &Handled) {
        if (frameUpdate)
            frameUpdate(a, Handled);
        if (a == frmEdit->aSaveToFile)
            a->setEnabled(!m_saved && !m_running);
    };
    miExplorer = new QAction(msg("sViewObjExplorer", "View Object Explorer"), frmEdit->pmEdit);
    miExplorer->setObjectName(QStringLiteral("miExplorer"));
    miExplorer->setCheckable(true);
    // The entry goes to the top of the editor's menu. With an empty menu the null position makes
    // insertAction append it.
    const QList<QAction *> menuActions = frmEdit->pmEdit->actions();
    frmEdit->pmEdit->insertAction(menuActions.isEmpty() ? nullptr : menuActions.first(), miExplorer);
    // triggered comes from a user's choice, not from setChecked, so the setChecked calls in
    // ApplyShowHideTree and the bar handlers do not come back here.
    connect(miExplorer, &QAction::triggered, this, [this](bool Checked) {
        bbShowHideTree->SetDown(Checked);
        ApplyShowHideTree();
    });
    // Text set by code may arrive here as well as typing, which is why the methods that load or
    // clear the script set m_saved after changing the text, not before.
    frmEdit->smmEdit->OnChange = [this](QObject *) { EditChange(); };

    Localizer()->OnLanguageChanged = [this](QObject *) { ApplyLanguage(); };
}

void TfmSQLScript::CreateBars()
{
    // The two links added here are the ones counted by kFixedReopenEntries. Adding or removing a
    // fixed entry needs the same change there, or RecentFiles would skip a file or store a
    // command's caption as one.
    pmReopenScripts = bm->AddPopupMenu(QStringLiteral("pmReopenScripts"));
    pmReopenScripts->ItemLinks().Add(aOpen);
    pmReopenScripts->ItemLinks().Add(aExecuteFromFile);
    pmSaveScript = bm->AddPopupMenu(QStringLiteral("pmSaveScript"));
    pmSaveScript->ItemLinks().Add(aSave);
    pmSaveScript->ItemLinks().Add(aSaveAs);

    bbShowHideTree = bm->AddButton(QStringLiteral("bbShowHideTree"), QStringLiteral("Show/Hide Explorer"));
    bbShowHideTree->SetButtonStyle(TBarButtonStyle::Checked);
    bbShowHideTree->SetDown(true);
    bbShowHideTree->OnClick = [this](TBarItem *) { ApplyShowHideTree(); };
    // Takes the caption from the action and links the two, so that the click and the enabled state
    // come from the action.
    const auto button = [this](const char *Name, QAction *Action) {
        TBarButton *b = bm->AddButton(QLatin1String(Name), Action->text());
        b->SetAction(Action);
        return b;
    };
    bbNew = button("bbNew", aNew);
    bbOpen = button("bbOpen", aOpen);
    bbOpen->SetButtonStyle(TBarButtonStyle::DropDown);
    bbOpen->SetDropDownMenu(pmReopenScripts);
    bbSave = button("bbSave", aSave);
    bbSave->SetButtonStyle(TBarButtonStyle::DropDown);
    bbSave->SetDropDownMenu(pmSaveScript);
    bbExecuteFromFile = button("bbExecuteFromFile", aExecuteFromFile);
    bbExecute = button("bbExecute", aExecute);
    bbDefaultSize = button("bbDefaultSize", aDefaultSize());
    btvDatabases = bm->AddItem<TBarTreeCombo>(QStringLiteral("btvDatabases"));
    btvDatabases->SetCaption(QStringLiteral("Databases"));
    btvDatabases->SetWidth(300);
    // The tree is brought up to date whenever it is opened; between openings it may still hold
    // databases that were closed meanwhile.
    btvDatabases->OnDropDown = [this](TBarTreeCombo *) { FillDatabaseTree(); };
    btvDatabases->OnChange = [this](TBarTreeCombo *) { DatabaseChanged(); };
    bbResults = bm->AddButton(QStringLiteral("bbResults"), QStringLiteral("Enable Result Log"));
    bbResults->SetButtonStyle(TBarButtonStyle::Checked);
    bbResults->OnClick = [this](TBarItem *) { ApplyResultsLog(); };

    ToolBar = bm->AddBar(QStringLiteral("ToolBar"), QStringLiteral("Tools"), dcTop, {.NotDocking = {dsLeft, dsRight}});
    TBarItemLinks &links = ToolBar->ItemLinks();
    links.Add(bbShowHideTree);
    links.Add(bbNew, true);
    links.Add(bbOpen);
    links.Add(bbSave);
    links.Add(bbExecuteFromFile, true);
    links.Add(bbExecute);
    links.Add(bbDefaultSize, true);
    links.Add(btvDatabases, true);
    links.Add(bbResults, true);

    ciExplorer = bm->AddItem<TBarContainerItem>(QStringLiteral("Explorer"));
    ciExplorer->SetControl(tlExplorer);
    ExplorerWindow = bm->AddBar(QStringLiteral("ExplorerWindow"), QStringLiteral("Explorer"), dcLeft,
                                {.Kind = TBarKind::Container, .NotDocking = {dsTop, dsBottom}});
    ExplorerWindow->ItemLinks().Add(ciExplorer);
    ciMessages = bm->AddItem<TBarContainerItem>(QStringLiteral("Messages"));
    ciMessages->SetControl(tlMessages);
    MessageWindow = bm->AddBar(QStringLiteral("MessageWindow"), QStringLiteral("Message"), dcBottom,
                               {.Kind = TBarKind::Container, .NotDocking = {dsNone, dsLeft, dsRight}});
    MessageWindow->ItemLinks().Add(ciMessages);

    // The explorer can be hidden without its button, for example by closing the pane, so the
    // button and the menu entry are set to what the pane really shows.
    bm->OnBarVisibleChange = [this](TBarManager *, TBar *Bar) {
        if (Bar == ExplorerWindow) {
            bbShowHideTree->SetDown(Bar->Visible());
            miExplorer->setChecked(Bar->Visible());
        }
    };
    bm->OnBarDockingStyleChange = [this](TBarManager *, TBar *) {
        bbShowHideTree->SetDown(ExplorerWindow->Visible());
        miExplorer->setChecked(ExplorerWindow->Visible());
    };

    // The same three names are used by LoadWindowState and SaveWindowState; a name changed in one
    // place loses the stored value.
    FormStorage()->AddStoredValue(QStringLiteral("tlExplorer.Width"));
    FormStorage()->AddStoredValue(QStringLiteral("tlMessages.Height"));
    FormStorage()->AddStoredValue(QStringLiteral("bbResults.Down"));
}

void TfmSQLScript::BindEngine()
{
    Engine.Localize = [](const QString &Key, const QString &Default) { return GetLocalizedMessage(Key, Default); };
    Engine.EditorText = [this] { return frmEdit->GetEditorText(); };
    // An empty text ends a progress display and forces the repaint. Held back by the time limit,
    // the last progress text could stay on the screen.
    Engine.OnStatus = [this](const QString &Text) {
        stScript->SetPanelText(0, Text);
        Repaint(Text.isEmpty());
    };
    Engine.OnExplorerChanged = [this] { FillExplorer(); };
    Engine.OnResultLogCleared = [this] { mmRes->clear(); };
    Engine.OnResultLog = [this](const QString &Lines) { mmRes->appendPlainText(Lines); };
    Engine.OnMessage = [this](const TScriptMessage &Message) { AddMessage(Message); };
    Engine.OnErrorBox = [](const QString &Text) { ShowErrorBox(Text); };
    Engine.OnRepaint = [this] { Repaint(false); };
    // The final repaint ignores the time limit so that the last messages and status are visible
    // when the signal sounds.
    Engine.OnBatchDone = [this] {
        Repaint(true);
        QApplication::beep();
    };
}

// Paints during a run, when control does not return to the event loop. With the last paint at 1000
// ms, a call at 1030 returns at once and one at 1050 paints, because 50 is no longer below the
// limit. Force skips that test.
void TfmSQLScript::Repaint(bool Force)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (!Force && now - m_lastRepaint < kRepaintIntervalMs)
        return;
    m_lastRepaint = now;
    if (!isVisible())
        return;
    stScript->repaint();
    tlMessages->viewport()->repaint();
    // Lets pending events such as paints through but leaves keys and clicks waiting, so the user
    // cannot start a command in the middle of a statement's run.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfmSQLScript::InitHelpContext()
{
    SetHelpContext(this, 380);
}

int TfmSQLScript::GetObjectTypeCode() const
{
    return otSQLScript;
}

QString TfmSQLScript::GetStorageKey() const
{
    return QString::fromLatin1(kStorageKey);
}

// Joined with the storage key, this names the registry section that holds LastDir and, below it,
// the recent files.
QString TfmSQLScript::GetStorageSection() const
{
    return QStringLiteral("SQLScript");
}

void TfmSQLScript::FormCreate()
{
    TfmChild::FormCreate();
    Engine.ParsingEnabled = bbShowHideTree->Down();
    m_saved = true;
    // Binds trScript to dbScript, so there is a connection to run on before any node is selected.
    SetDatabase(nullptr);
    Registry reg;
    const QString section = GetStorageKey() + QStringLiteral("\\") + GetStorageSection();
    // A section or value that is missing leaves the folder empty, and OpenExecute then does not
    // set a starting folder.
    if (reg.openKey(section, false))
        m_lastDir = reg.tryReadString(QString::fromLatin1(kLastDirValue)).value_or(QString());
    LoadRecentFiles();
    Engine.RunIndex = -1;
    Engine.BuildScriptExplorer();
    // The fill puts in at least localhost, so there is a first host to select. That selection is
    // not silent: it runs DatabaseChanged, which copies the host and port of the node into
    // dbScript.
    FillDatabaseTree();
    if (QStandardItem *first = btvDatabases->Model()->item(0))
        btvDatabases->SetSelected(first);
    MessageWindow->SetVisible(false);
    // The first name loads the stored placement and bars.
    SetObjectName(msg("sSQLScript", "SQL Script"));
    // Applied once more after the stored state, so panes, captions and engine flags agree with the
    // buttons whether or not anything was stored.
    ApplyResultsLog();
    ApplyShowHideTree();
}

// ---- stored state ----

void TfmSQLScript::LoadWindowState()
{
    // The base class goes first: the sizes below are given to dock widgets whose placement has to
    // be settled already.
    TfmChild::LoadWindowState();
    QMainWindow *host = bm->Host();
    // Without stored sizes the panes start small beside the script.
    bool ok = false;
    // A value that is missing, no number, zero or negative gives the default width; the height
    // below follows the same rule with its own default.
    int width = FormStorage()->StoredValue(QStringLiteral("tlExplorer.Width")).toInt(&ok);
    if (!ok || width <= 0)
        width = 200;
    if (ExplorerWindow->DockWidget())
        host->resizeDocks({ExplorerWindow->DockWidget()}, {width}, Qt::Horizontal);
    int height = FormStorage()->StoredValue(QStringLiteral("tlMessages.Height")).toInt(&ok);
    if (!ok || height <= 0)
        height = 100;
    if (MessageWindow->DockWidget())
        host->resizeDocks({MessageWindow->DockWidget()}, {height}, Qt::Vertical);
    // "True" and "1" switch the log on and another text switches it off. A missing or empty value
    // leaves the button as it is.
    const QVariant results = FormStorage()->StoredValue(QStringLiteral("bbResults.Down"));
    if (results.isValid() && !results.toString().isEmpty())
        bbResults->SetDown(results.toString() == QLatin1String("True") || results.toString() == QLatin1String("1"));
    ApplyResultsLog();
    ApplyShowHideTree();
}

void TfmSQLScript::SaveWindowState()
{
    // The values are set before the base class saves, the reverse of loading, where they are read
    // after it.
    FormStorage()->SetStoredValue(QStringLiteral("tlExplorer.Width"), tlExplorer->width());
    FormStorage()->SetStoredValue(QStringLiteral("tlMessages.Height"), tlMessages->height());
    FormStorage()->SetStoredValue(QStringLiteral("bbResults.Down"),
                                  bbResults->Down() ? QStringLiteral("True") : QStringLiteral("False"));
    TfmChild::SaveWindowState();
}

// ---- switches ----

void TfmSQLScript::ApplyShowHideTree()
{
    // Brings the pane, the menu entry, the engine flag and the hint in line with the button, which
    // is the state that counts. Calling it again without a change does no harm beyond restarting
    // the timer.
    const bool down = bbShowHideTree->Down();
    ExplorerWindow->SetVisible(down);
    miExplorer->setChecked(down);
    Engine.ParsingEnabled = down;
    if (down) {
        bbShowHideTree->SetHint(msg("sDisableParsing", "Disable Parsing"));
        // Edits made while parsing was off have not reached the tree, so a parse is scheduled for
        // them.
        Timer->start();
    } else {
        bbShowHideTree->SetHint(msg("sEnableParsing", "Enable Parsing"));
    }
}

void TfmSQLScript::ApplyResultsLog()
{
    // The button is the source here as well: the engine's flag and the Results tab follow it. The
    // tab is hidden rather than removed, so earlier output is still there when it returns.
    const bool down = bbResults->Down();
    Engine.ResultLogEnabled = down;
    Pages->setTabVisible(Pages->indexOf(tsResults), down);
    const QString text = down ? msg("sDisableResultsLog", "Disable Result Log") : msg("sEnableResultsLog", "Enable Result Log");
    bbResults->SetCaption(text);
    bbResults->SetHint(text);
}

// Marks the script as unsaved without regard to who changed it. Code that puts in text which
// counts as saved must set m_saved afterwards.
void TfmSQLScript::EditChange()
{
    Engine.ScriptChanged();
    m_saved = false;
    Timer->stop();
    Timer->start();
}

void TfmSQLScript::UpdateCaption()
{
    // A file name wins over a title and a title over "untitled". With both set, as after saving a
    // titled script under a name, the caption shows the file.
    const QString untitled = m_title.isEmpty() ? QStringLiteral("untitled") : m_title;
    setWindowTitle(FillText(msg("sSQLScriptCaption", "SQL Script [%s]"), m_fileName.isEmpty() ? untitled : m_fileName));
}

// ---- files ----

void TfmSQLScript::WithStatus(const QString &Text, const std::function<void()> &Work)
{
    SetScreenCursor(Qt::WaitCursor);
    stScript->SetPanelText(0, Text);
    // The reset sits in a destructor so that it also runs when Work throws; otherwise a failed
    // load or save would leave the wait cursor and the status text standing. The exception itself
    // goes on to the caller.
    struct Restore {
        TfmSQLScript *w;
        ~Restore()
        {
            w->stScript->SetPanelText(0, QString());
            SetScreenCursor(crDefault);
        }
    } restore{this};
    Work();
}

void TfmSQLScript::LoadScriptFile(const QString &FileName, const QString &Title)
{
    if (FileName.isEmpty())
        return;
    // Read before anything changes: a file that cannot be read leaves the script and its name.
    WithStatus(msg("sLoadingScript", "Loading script from file..."), [&] { frmEdit->LoadFromFile(FileName); });
    // A script with a title gets no file name. Save then asks for one through Save As, and the
    // file the text was read from is not overwritten under a name the user was never shown.
    m_fileName = Title.isEmpty() ? FileName : QString();
    m_title = Title;
    UpdateCaption();
    // This marks the script unsaved, so m_saved has to be set after it. The direct call of the
    // engine below shows the new statements without waiting for the timer.
    EditChange();
    m_saved = true;
    Engine.TimerTimer();
}

// True means the caller may replace or close the script: it was saved, has just been saved, or the
// user gives the changes up.
bool TfmSQLScript::AskSaveChanges()
{
    if (m_saved)
        return true;
    switch (AskYesNoCancel(msg("sSaveChanges", "Save changes?"))) {
    case mrYes:
        aSave->Execute();
        // The save may have turned into a Save As that was cancelled. m_saved is then still false,
        // and the caller stops as if the question itself had been cancelled.
        return m_saved;
    case mrNo:
        return true;
    default:
        return false;
    }
}

void TfmSQLScript::NewExecute()
{
    if (!AskSaveChanges())
        return;
    m_fileName.clear();
    m_title.clear();
    UpdateCaption();
    frmEdit->SetEditorText(QString());
    Engine.ScriptChanged();
    // Set after the text, because the editor's change handler may have marked the empty script as
    // unsaved.
    m_saved = true;
    RestoreCursor();
    Engine.TimerTimer();
}

// Replaces the text without asking, so callers go through AskSaveChanges first. The script counts
// as unsaved until the caller decides otherwise with SetSaved.
void TfmSQLScript::ReplaceScript(const QString &Text)
{
    m_fileName.clear();
    m_title.clear();
    UpdateCaption();
    frmEdit->SetEditorText(Text);
    EditChange();
}

void TfmSQLScript::OpenExecute()
{
    if (!AskSaveChanges())
        return;
    if (!m_lastDir.isEmpty())
        dlgOpen->setDirectory(m_lastDir);
    if (dlgOpen->exec() != QDialog::Accepted || dlgOpen->selectedFiles().isEmpty())
        return;
    const QString file = dlgOpen->selectedFiles().constFirst();
    LoadScriptFile(file);
    // Reached only when the load succeeded; a file that cannot be read throws before this and
    // becomes neither the last folder nor a recent entry.
    m_lastDir = QFileInfo(file).absolutePath();
    AddRecentFile(file);
    TrimRecentFiles();
}

// A cancelled question leaves the present script. The reopened file keeps its place in the menu.
void TfmSQLScript::ReopenFile(const QString &FileName)
{
    if (AskSaveChanges())
        LoadScriptFile(FileName);
}

void TfmSQLScript::SaveExecute()
{
    // A new, titled or replaced script has no name yet, so Save becomes Save As.
    if (m_fileName.trimmed().isEmpty()) {
        SaveAsExecute();
        return;
    }
    SetScreenCursor(Qt::WaitCursor);
    // The cursor is reset before the error goes on to the caller. m_saved is set behind the block,
    // so a failed save leaves the changes marked as unsaved.
    try {
        frmEdit->SaveToFile(m_fileName);
    } catch (...) {
        SetScreenCursor(crDefault);
        throw;
    }
    m_saved = true;
    SetScreenCursor(crDefault);
}

// Takes the caption of the first entry in the first group that has one, passing over the database
// group. An empty string results when the script has no such entry.
QString TfmSQLScript::SuggestedFileName() const
{
    const std::vector<TScriptExplorerNode> &groups = Engine.Explorer();
    for (size_t g = 0; g < groups.size(); ++g) {
        if (g == TSQLScriptEngine::grDatabase || groups[g].Children.empty())
            continue;
        QString name = groups[g].Children.front().Caption;
        // Removes a surrounding pair of quotes, so "orders" in quotes becomes orders. The length
        // test keeps a caption made of one single quote from being taken for a pair.
        if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
            name = name.mid(1, name.size() - 2);
        return name;
    }
    return QString();
}

void TfmSQLScript::SaveAsExecute()
{
    // The name comes from the script as it is now, not as it was three seconds ago.
    Engine.TimerTimer();
    dlgSave->selectFile(SuggestedFileName());
    if (dlgSave->exec() != QDialog::Accepted || dlgSave->selectedFiles().isEmpty())
        return;
    const QString file = dlgSave->selectedFiles().constFirst();
    WithStatus(msg("sLocSaveMessages", "Saving messages to file..."), [&] { frmEdit->SaveToFile(file); });
    // The name is taken over only after the file was written; if that throws, the script keeps its
    // former name and unsaved state.
    m_fileName = file;
    UpdateCaption();
    AddRecentFile(file);
    m_saved = true;
    Engine.TimerTimer();
}

// The menu itself is the list of recent files: there is no second copy, and the captions behind
// the fixed entries are the paths.
QStringList TfmSQLScript::RecentFiles() const
{
    QStringList files;
    const TBarItemLinks &links = pmReopenScripts->ItemLinks();
    for (int i = kFixedReopenEntries; i < links.Count(); ++i)
        if (QAction *item = links.Item(i))
            files << item->text();
    return files;
}

void TfmSQLScript::AddRecentFile(const QString &FileName)
{
    const TBarItemLinks &links = pmReopenScripts->ItemLinks();
    // A file already listed is not added again and does not move up. The comparison is exact, so
    // two spellings of one path make two entries.
    for (int i = 0; i < links.Count(); ++i)
        if (links.Item(i) && links.Item(i)->text() == FileName)
            return;
    auto *item = new TBarButton(bm, QString());
    item->SetCaption(FileName);
    // The path is read from the clicked entry's caption, so the caption must remain the full file
    // name.
    item->OnClick = [this](TBarItem *Sender) { ReopenFile(Sender->Caption()); };
    // New entries go directly behind the fixed ones, which puts the newest first and leaves the
    // oldest at the end for TrimRecentFiles.
    pmReopenScripts->ItemLinks().Insert(kFixedReopenEntries, item);
}

void TfmSQLScript::TrimRecentFiles()
{
    TBarItemLinks &links = pmReopenScripts->ItemLinks();
    // With 14 entries one pass removes the last and leaves 13, the fixed entries being out of
    // reach at the front.
    while (links.Count() > kMaxReopenEntries) {
        // The item is fetched before its link is deleted, since the list cannot give it
        // afterwards; the item is then deleted separately.
        QAction *last = links.Item(links.Count() - 1);
        links.Delete(links.Count() - 1);
        delete last;
    }
}

void TfmSQLScript::LoadRecentFiles()
{
    Registry reg;
    const QString key = GetStorageKey() + QStringLiteral("\\") + GetStorageSection() + QStringLiteral("\\")
                        + QString::fromLatin1(kRecentFilesKey);
    // No stored list is the normal case on a first start and leaves the menu with its fixed
    // entries.
    if (!reg.openKey(key, false))
        return;
    for (const QString &name : reg.getValueNames())
        AddRecentFile(name);
}

void TfmSQLScript::StoreRecentFiles()
{
    const QString section = GetStorageKey() + QStringLiteral("\\") + GetStorageSection();
    Registry reg;
    if (reg.openKey(section, true))
        reg.writeString(QString::fromLatin1(kLastDirValue), m_lastDir);
    const QString key = section + QStringLiteral("\\") + QString::fromLatin1(kRecentFilesKey);
    Registry files;
    // The old list is removed first. Writing over it would keep values for files that have since
    // dropped out of the menu.
    files.deleteKey(key);
    if (!files.openKey(key, true))
        return;
    // The path is the value's name, the form LoadRecentFiles reads; the stored true carries no
    // information.
    for (const QString &file : RecentFiles())
        files.writeBool(file, true);
}

// ---- databases ----

void TfmSQLScript::FillDatabaseTree()
{
    // While this is set, DatabaseChanged returns at once, so rows changing under the selection do
    // not switch the connection.
    m_filling = true;
    QStandardItemModel *model = btvDatabases->Model();
    TMyDatabases *databases = RegisteredDatabases();
    const bool withPort = AppSettings().GetShowDefPort();
    TStringList servers;
    QList<int> ports;
    if (databases)
        databases->GetServerList(&servers, withPort, &ports);
    QStringList addresses;
    for (int i = 0; i < servers.Count(); ++i)
        addresses << servers[i];
    // Without registered servers the tree still offers the local one, so it is never empty and a
    // script can be run against a bare server.
    if (addresses.isEmpty()) {
        addresses << QStringLiteral("localhost");
        ports = {3306};
    }
    // Looks the pointer up among the registered databases without following it, because a node may
    // still hold the address of a database that no longer exists.
    const auto registered = [databases](const TMyDatabase *Database) {
        if (!databases)
            return false;
        for (int i = 0; i < databases->Count(); ++i)
            if (databases->GetItem(i) == Database)
                return true;
        return false;
    };
    // Hosts gone and databases gone or disconnected leave the tree.
    for (int h = model->rowCount() - 1; h >= 0; --h) {
        QStandardItem *host = model->item(h);
        for (int d = host->rowCount() - 1; d >= 0; --d) {
            auto *database = static_cast<TMyDatabase *>(host->child(d)->data(DatabaseRole).value<void *>());
            // The order of the two tests matters: GetConnected may be called only on a database
            // that is known to be registered still.
            if (!registered(database) || !database->GetConnected())
                host->removeRow(d);
        }
        if (!addresses.contains(host->text()))
            model->removeRow(h);
    }
    for (qsizetype i = 0; i < addresses.size(); ++i) {
        if (btvDatabases->FindTopNode(addresses[i]))
            continue;
        auto *host = new QStandardItem(ObjectIcon(kHostImage), addresses[i]);
        host->setEditable(false);
        host->setData(i < ports.size() ? ports[i] : 3306, PortRole);
        model->appendRow(host);
    }
    for (int i = 0; databases && i < databases->Count(); ++i) {
        TMyDatabase *database = databases->GetItem(i);
        // The node is found by text, so the formatted host and port must equal an address of the
        // server list; a database without such a host stays out of the tree.
        QStandardItem *host = btvDatabases->FindTopNode(FormatHostAndPort(database->GetHost(), database->GetPort()));
        if (!host)
            continue;
        int found = -1;
        for (int d = 0; d < host->rowCount(); ++d)
            if (host->child(d)->data(DatabaseRole).value<void *>() == database)
                found = d;
        // A database that lost its connection also loses its node, as a node stands for a
        // connection a script can run on.
        if (!database->GetConnected()) {
            if (found >= 0)
                host->removeRow(found);
            continue;
        }
        if (found >= 0)
            continue;
        auto *node = new QStandardItem(ObjectIcon(kDatabaseImage), database->Alias());
        node->setEditable(false);
        node->setData(QVariant::fromValue<void *>(database), DatabaseRole);
        // Finds the place that keeps the aliases sorted without regard to case. With Alpha and
        // Delta present, "beta" stops at Delta and goes to row 1; an alias behind them all keeps
        // the initial value and is appended.
        int at = host->rowCount();
        for (int d = 0; d < host->rowCount(); ++d) {
            if (QString::compare(host->child(d)->text(), database->Alias(), Qt::CaseInsensitive) >= 0) {
                at = d;
                break;
            }
        }
        host->insertRow(at, node);
    }
    m_filling = false;
}

void TfmSQLScript::DatabaseChanged()
{
    if (m_filling)
        return;
    QStandardItem *node = btvDatabases->Selected();
    // A host has no parent and therefore gives null, which means running on the bare server; only
    // a child node carries a database.
    auto *database = node && node->parent() ? static_cast<TMyDatabase *>(node->data(DatabaseRole).value<void *>()) : nullptr;
    if (database != GetDatabase())
        SetDatabase(database);
    // A host was chosen: its address is split from the shown text into dbScript, to which
    // SetDatabase has bound trScript. The default database is emptied so that one left from before
    // is not used on the new server.
    if (!database) {
        dbScript.SetDatabase(QString());
        dbScript.SetHost(ExtractHostName(btvDatabases->Text()));
        dbScript.SetPort(ExtractHostPort(btvDatabases->Text()));
    }
}

// Sets the database for the window and the editor, then looks for its node to decide which
// connection scripts run on. Null is allowed and means the bare server.
void TfmSQLScript::SetDatabase(TMyDatabase *Database)
{
    TfmChild::SetDatabase(Database);
    frmEdit->SetDatabase(Database);
    QStandardItemModel *model = btvDatabases->Model();
    QStandardItem *found = nullptr;
    if (Database) {
        for (int h = 0; h < model->rowCount() && !found; ++h) {
            QStandardItem *host = model->item(h);
            if (host->text() != FormatHostAndPort(Database->GetHost(), Database->GetPort()))
                continue;
            for (int d = 0; d < host->rowCount(); ++d)
                if (host->child(d)->data(DatabaseRole).value<void *>() == Database)
                    found = host->child(d);
        }
    }
    // Having a database is not enough: one without a node, for instance because it is not
    // connected, is treated like none and trScript goes to dbScript.
    if (Database && found) {
        trScript.SetConnection(&Database->Connection());
        trScript.SetTransactSafe(Database->SupportsTransactions());
        btvDatabases->SetSelected(found, true);
    } else {
        trScript.SetConnection(&dbScript);
        trScript.SetTransactSafe(false);
        QStandardItem *selected = btvDatabases->Selected();
        // The combo would otherwise still show a database the script no longer runs on; its host
        // takes over. A host that is already selected stays.
        if (selected && selected->parent())
            btvDatabases->SetSelected(selected->parent(), true);
    }
    trScript.SetAutoCommit(true);
    const QString folder = Database ? Database->MetaDir : QString();
    // The window's and the frame's dialogs start in the folder of the database, or get an empty
    // folder when there is none.
    for (QFileDialog *d : {dlgOpen, dlgSave, frmEdit->dlgOpen, frmEdit->dlgSave})
        FileDialogStartIn(d, folder);
    if (dmGlobal)
        dmGlobal->FillHighlighterLinks(Database);
}

// ---- explorer and messages ----

void TfmSQLScript::FillExplorer()
{
    // Clearing and refilling change the current item, and without the blocker that would call
    // ExplorerNodeChanged and move the user's cursor in the editor during a reparse.
    const QSignalBlocker blocker(tlExplorer);
    tlExplorer->setUpdatesEnabled(false);
    tlExplorer->clear();
    // Adds a node and then its children by calling itself, to whatever depth the engine delivers.
    // It is held in a std::function because a lambda cannot name itself.
    const std::function<void(QTreeWidgetItem *, const TScriptExplorerNode &)> add =
        [&add](QTreeWidgetItem *Item, const TScriptExplorerNode &Node) {
            Item->setText(0, Node.Caption);
            Item->setIcon(0, ObjectIcon(Node.ImageIndex));
            // Groups have no statement and stay without this data, which is how
            // ExplorerNodeChanged knows that there is nothing to jump to.
            if (Node.Statement)
                Item->setData(0, StatementRole, QVariant::fromValue<void *>(Node.Statement));
            for (const TScriptExplorerNode &child : Node.Children)
                add(new QTreeWidgetItem(Item), child);
        };
    for (const TScriptExplorerNode &group : Engine.Explorer())
        add(new QTreeWidgetItem(tlExplorer), group);
    tlExplorer->setUpdatesEnabled(true);
    tlExplorer->viewport()->update();
}

void TfmSQLScript::ShowStatement(const TMyStatement &Statement, bool SkipComments)
{
    Pages->setCurrentWidget(tsScript);
    const QString text = frmEdit->GetEditorText();
    // EndPos is one past the statement (its ";"), which is not selected.
    const qsizetype start = Statement.StartPos - 1;
    // Positions count from 1. For "SELECT 1;" with StartPos 1 and EndPos 9, start is 0 and the
    // length 8, which gives "SELECT 1".
    const QString s = text.mid(start, Statement.EndPos - Statement.StartPos);
    qsizetype k = 0;
    if (SkipComments) {
        static const QRegularExpression lead(QStringLiteral("^((/\\*/*([^/]*\\*+)+/)|[\\x01-\\x20])*"));
        const QRegularExpressionMatch m = lead.match(s);
        if (m.hasMatch())
            k = m.capturedLength();
    }
    // Also needed when comments are kept, since the text between two statements, such as a line
    // break, belongs to the later one.
    while (k < s.size() && s.at(k).unicode() <= 32)
        ++k;
    qsizetype j = s.size() - 1;
    while (j >= 0 && s.at(j).unicode() <= 32)
        --j;
    // For a statement of blanks alone, say three, k has run to 3 and j to -1. Setting j to 2 makes
    // both ends equal, so the selection is empty instead of negative.
    if (j < k)
        j = k - 1;
    TMySQLMemo *memo = frmEdit->smmEdit;
    // Both ends are converted separately because the editor counts a line break as two and the
    // string as one; adding the string length to the start would fall short on statements over
    // several lines.
    const int from = EditorOffset(memo, text, start + k);
    const int to = EditorOffset(memo, text, start + j + 1);
    memo->SelectCharRange(from, to - from);
    int line = 0, column = 0;
    // Scrolls so that the first selected line is at the top, which shows as much of a long
    // statement as fits.
    memo->LineColumnOfCharOffset(from, line, column);
    memo->SetTopLine(line);
    memo->setFocus();
}

void TfmSQLScript::ExplorerNodeChanged(QTreeWidgetItem *Item)
{
    // There is no current item when the tree has been emptied.
    if (!Item)
        return;
    if (auto *statement = static_cast<TMyStatement *>(Item->data(0, StatementRole).value<void *>()))
        ShowStatement(*statement, false);
}

void TfmSQLScript::AddMessage(const TScriptMessage &Message)
{
    MessageWindow->SetVisible(true);
    auto *item = new QTreeWidgetItem(tlMessages);
    item->setText(0, QString::number(Message.StatementNumber));
    item->setText(1, Message.Message);
    // The row keeps the index of the newest message, which requires the engine to have stored the
    // message before it calls OnMessage.
    item->setData(0, MessageRole, int(Engine.Messages().size()) - 1);
}

void TfmSQLScript::MessageClicked(QTreeWidgetItem *Item)
{
    if (!Item)
        return;
    bool ok = false;
    const int index = Item->data(0, MessageRole).toInt(&ok);
    const std::vector<TScriptMessage> &messages = Engine.Messages();
    // The index is checked against the present list, as the engine's messages may have changed
    // since the row was made. A message without a Position belongs to no statement and is not
    // followed.
    if (ok && index >= 0 && size_t(index) < messages.size() && messages[size_t(index)].Position)
        ShowStatement(*messages[size_t(index)].Position, true);
}

// ---- runs ----

void TfmSQLScript::ExecuteExecute()
{
    tlMessages->clear();
    // The text is fetched when RunBatch calls this, after its session check has passed.
    RunBatch([this] { Engine.ExecuteScript(trScript, frmEdit->GetEditorText()); });
}

// Runs the file from disk without loading it: the script in the editor and its name stay, so there
// is no question about unsaved changes.
void TfmSQLScript::ExecuteFromFileExecute()
{
    if (dlgOpen->exec() != QDialog::Accepted || dlgOpen->selectedFiles().isEmpty())
        return;
    const QString script = dlgOpen->selectedFiles().constFirst();
    tlMessages->clear();
    QString resultFile;
    // Asked only while results are logged. Declining, or cancelling the file dialog, leaves
    // resultFile empty and the script still runs.
    if (bbResults->Down() && ConfirmYesNo(msg("sSaveResults", "Save results to text file?"))) {
        // The dialog is the one Save As uses. It is switched to text files for this question and
        // back to SQL right after, before the run that might throw.
        const QStringList filters = dlgSave->nameFilters();
        dlgSave->selectFile(QString());
        dlgSave->setDefaultSuffix(QStringLiteral("txt"));
        dlgSave->selectNameFilter(filters.value(1));
        if (dlgSave->exec() == QDialog::Accepted && !dlgSave->selectedFiles().isEmpty())
            resultFile = dlgSave->selectedFiles().constFirst();
        dlgSave->selectNameFilter(filters.value(0));
        dlgSave->setDefaultSuffix(QStringLiteral("sql"));
    }
    RunScriptFile(script, resultFile);
}

void TfmSQLScript::RunScriptFile(const QString &ScriptFile, const QString &ResultFile)
{
    tlMessages->clear();
    RunBatch([&] { Engine.ExecuteScriptFile(trScript, ScriptFile, ResultFile); });
}

void TfmSQLScript::RunBatch(const std::function<void()> &Run)
{
    // On a database's connection the script reaches a server that answers: sessions it ended are
    // made again first, once.
    if (trScript.Connection() != &dbScript && CheckDatabaseSessions(GetDatabase(), &trScript) == TSessionCheck::Failed)
        return;
    // Read anew for each run, so a changed option takes effect without reopening the window.
    Engine.AbortOnError = AppSettings().GetSQLScriptOptions().contains(sqlsAbortOnError);
    // Set only for the bare connection. On a registered database it is null, so a transaction from
    // an earlier run does not linger in the engine.
    Engine.BareSession = trScript.Connection() == &dbScript ? &trScript : nullptr;
    // The script and its files stay as they are while it runs, also when it fails.
    m_running = true;
    frmEdit->SetReadOnly(true);
    // Undone in a destructor because Run may throw; the window would otherwise stay read-only and
    // refuse to close. The bare connection is closed here too, so it lasts for one run, while a
    // registered database's connection is left open.
    struct Done {
        TfmSQLScript *w;
        ~Done()
        {
            w->m_running = false;
            w->frmEdit->SetReadOnly(false);
            if (w->dbScript.Connected())
                w->dbScript.Disconnect();
            w->ActionList->UpdateActions();
        }
    } done{this};
    // Done before the run starts, because the actions must already be disabled when the engine's
    // callbacks let events through.
    ActionList->UpdateActions();
    Run();
}

// ---- window events ----

void TfmSQLScript::FormActivate()
{
    TfmChild::FormActivate();
    frmEdit->SetDatabase(GetDatabase());
}

void TfmSQLScript::FormCloseQuery(bool &CanClose)
{
    // A running script blocks closing without a question, since the engine is still using this
    // window's controls. The base class is asked only when neither reason applies.
    if (m_running || !AskSaveChanges()) {
        CanClose = false;
        return;
    }
    TfmChild::FormCloseQuery(CanClose);
}

void TfmSQLScript::FormClose(TCloseAction &Action)
{
    // The registered database is let go first, so the closing window no longer uses its
    // connection.
    SetDatabase(nullptr);
    TfmChild::FormClose(Action);
    // Needs the popup menu, which is where the recent files are kept, so it must come before the
    // window is destroyed.
    StoreRecentFiles();
    // Set after the base class so that its choice does not stand: the window is freed, not hidden.
    Action = caFree;
    if (gScriptWindow == this)
        gScriptWindow.clear();
}

void TfmSQLScript::ApplyLanguage()
{
    TfmChild::LocalizerLanguageChanged();
    // Group captions come from Engine.Localize, so the nodes are built again to take on the new
    // language.
    Engine.BuildScriptExplorer();
    tlMessages->setHeaderLabels({msg("sLine", "Line"), msg("sCount", "Count")});
    FitFirstHeaderSection(tlMessages);
    if (!m_fileName.isEmpty())
        UpdateCaption();
}

// ---- entry points ----

namespace {

TfmSQLScript *ScriptWindowShown()
{
    // A new window starts on the current database; one that exists keeps the database the user
    // chose in it. The visible window is restored if minimized and brought forward.
    if (!gScriptWindow) {
        gScriptWindow = CreateForm<TfmSQLScript>();
        gScriptWindow->SetDatabase(dmGlobal ? dmGlobal->CurrentDatabase() : nullptr);
        gScriptWindow->show();
    } else if (gScriptWindow->isVisible()) {
        if (gScriptWindow->WindowState() == wsMinimized)
            gScriptWindow->SetWindowState(wsNormal);
        gScriptWindow->BringToFront();
    }
    return gScriptWindow;
}

} // namespace

// Opens the window and, given a file, loads it; Title names a text whose file should not become
// the save target. The window is returned even when the user declines, so the result does not tell
// whether the file was loaded.
TfmSQLScript *ShowSQLScriptFile(const QString &FileName, bool Modified, const QString &Title)
{
    TfmSQLScript *window = ScriptWindowShown();
    if (FileName.isEmpty()) {
        // Only bringing the window forward: its unsaved work must still be asked about at close.
        if (Modified)
            window->SetSaved(false);
        return window;
    }
    // The script in the window is the user's: a file does not replace it unsaved without asking.
    if (!window->AskSaveChanges())
        return window;
    window->LoadScriptFile(FileName, Title);
    // Must follow the load, which marks the script as saved. With Modified the text counts as
    // unsaved although it has just been read.
    window->SetSaved(!Modified);
    return window;
}

TfmSQLScript *ShowSQLScriptText(const QString &Text, bool Modified)
{
    TfmSQLScript *window = ScriptWindowShown();
    // The script in the window is the user's: it is not replaced unsaved without asking, and the
    // handed text never takes over the name of the file it came from.
    if (!window->AskSaveChanges())
        return window;
    window->ReplaceScript(Text);
    // ReplaceScript leaves the script unsaved, so this decides whether closing will ask about the
    // handed text.
    window->SetSaved(!Modified);
    return window;
}

// Null while no window is open; unlike the functions above it creates none.
TfmSQLScript *SQLScriptWindow()
{
    return gScriptWindow;
}

// Registers the script and monitor windows with the shell, which can then open them through these
// callbacks without depending on their classes.
void InstallSQLScriptOpeners()
{
    TShellOpeners &openers = ShellOpeners();
    openers.OpenScriptFile = [](const QString &FileName) { ShowSQLScriptFile(FileName, false); };
    openers.ShowSQLMonitor = [] { ShowSQLMonitor(&DbMonitor::Instance()); };
    openers.FreeSQLMonitor = [] { FreeSQLMonitor(); };
    openers.SQLScript = WindowClassOf<TfmSQLScript>();
    openers.SQLMonitor = WindowClassOf<TfmSQLMonitor>();
    // Any window may be passed in; one that is not a script window, or null, gives an empty text.
    openers.DatabaseSelectorText = [](const TfmChild *Window) {
        const auto *script = dynamic_cast<const TfmSQLScript *>(Window);
        return script ? script->btvDatabases->Text() : QString();
    };
}
