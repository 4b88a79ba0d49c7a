/*
 * Runs an SQL editor frame: a QScintilla-based editor with its own keys, context menu, ten
 * numbered bookmarks, file loading and saving, drag and drop, and a code completion list. Key
 * presses reach eventFilter first, which offers them to smmEditKeyDown and then passes typed
 * characters to smmEditKeyPress; what neither takes goes on to the editor. Completion runs from
 * CodeCompletionRequest through FillInsight to AcceptInsight, which share InsightKind,
 * CompletionWord and CompletionQualifier and one list popup. Work done elsewhere, such as
 * printing, templates and options, is reached through EditFrameHooks, whose entries are tested
 * before use.
 */
#include "sql/EditFm.h"

#include "kit/KitImages.h"
#include "kit/SoUtils.h"
#include "model/MySQLMeta.h"
#include "model/MySQLRepository.h"
#include "platform/Exception.h"
#include "platform/bars/ActionList.h"
#include "platform/classes/Ownership.h"
#include "platform/classes/StatusBar.h"
#include "shell/ExplorerDrag.h"
#include "shell/GlobalDm.h"
#include "shell/ImagesDm.h"
#include "shell/LocalizedMessage.h"
#include "shell/MySQLSyn.h"
#include "shell/OptClasses.h"
#include "shell/ShellOpeners.h"
#include "sql/FindTextF.h"
#include "sql/InsightList.h"
#include "sql/MySQLMemo.h"
#include "sql/ReplaceTextF.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

#include <QApplication>
#include <QClipboard>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QSaveFile>
#include <QScreen>
#include <QStringDecoder>
#include <QTimer>
#include <QVBoxLayout>

namespace {

using B = QsciScintillaBase;

// The digit of a Ctrl+digit or Ctrl+Shift+digit key, also when Shift turned it into the symbol
// above the digit (US layout); -1 for any other key.
int DigitOfKey(const QKeyEvent *Event)
{
    // The plain key is tried first, for layouts that report the digit itself. Otherwise the
    // position in the table is the digit: Shift+3 on a US layout arrives as the number sign, which
    // stands at index 3, and Shift+0 as the right parenthesis at index 0.
    const int key = Event->key();
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return key - Qt::Key_0;
    static const int shifted[10] = {Qt::Key_ParenRight, Qt::Key_Exclam, Qt::Key_At, Qt::Key_NumberSign,
                                    Qt::Key_Dollar, Qt::Key_Percent, Qt::Key_AsciiCircum, Qt::Key_Ampersand,
                                    Qt::Key_Asterisk, Qt::Key_ParenLeft};
    if (Event->modifiers() & Qt::ShiftModifier)
        for (int d = 0; d < 10; ++d)
            if (key == shifted[d])
                return d;
    return -1;
}

// The drawn rectangle is one pixel smaller than the pixmap each way, because its pen line lies on
// the right and bottom edge; a 12 by 14 rectangle would lose those two sides.
QPixmap BookmarkGlyph(int Number)
{
    QPixmap pixmap(12, 14);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QColor(0, 0, 128));
    p.setBrush(QColor(255, 255, 192));
    p.drawRect(0, 0, 11, 13);
    QFont f = p.font();
    f.setPixelSize(10);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 0, 12, 14), Qt::AlignCenter, QString::number(Number));
    return pixmap;
}

// Reads the option at each call, so a changed setting takes effect without telling the frame.
bool ShowsHyperlinks()
{
    return AppSettings().GetEditorOptions().contains(myeoShowHyperlinks);
}

// The position of the first dot of a typed word outside backquotes; -1 when there is none.
int QualifierDot(const QString &Word)
{
    // Each backquote flips the state, so in `a.b`.c the dot at index 2 is skipped and 5 is
    // returned. A doubled backquote inside a name flips twice and changes nothing. After an
    // opening backquote that is not closed yet, no dot counts and the result is -1.
    bool quoted = false;
    for (int i = 0; i < Word.size(); ++i) {
        if (Word.at(i) == QLatin1Char('`'))
            quoted = !quoted;
        else if (!quoted && Word.at(i) == QLatin1Char('.'))
            return i;
    }
    return -1;
}

} // namespace

// One set of hooks serves all edit frames. It is created on the first call and handed out by
// reference, so whoever fills an entry changes it for frames that already exist too. An entry may
// stay empty; callers here test it before they call it.
TEditFrameHooks &EditFrameHooks()
{
    static TEditFrameHooks hooks;
    return hooks;
}

// ---- creation -----------------------------------------------------------------------------------

TEditFrame::TEditFrame(QWidget *Owner) : QFrame(Owner)
{
    // The order of construction matters: the editor comes first because the actions and key
    // bindings work on it, and the event filters come last, when what they use exists.
    setObjectName(QStringLiteral("EditFrame"));
    SetOwnerKind(this, TOwnerKind::Frame);
    // A handle of -1 means that the bookmark is not set; BookmarkLine and the methods built on it
    // rely on that. Columns count from 1.
    for (int i = 0; i < 10; ++i) {
        m_bookmarkHandle[i] = -1;
        m_bookmarkColumn[i] = 1;
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    smmEdit = new TMySQLMemo(this);
    smmEdit->setObjectName(QStringLiteral("smmEdit"));
    smmEdit->viewport()->setCursor(Qt::IBeamCursor);
    smmEdit->SetErrorLine(-1);
    QFont gutter(QStringLiteral("Terminal"));
    gutter.setPixelSize(11);
    smmEdit->setMarginsFont(gutter);
    smmEdit->SetWantTabs(true);
    smmEdit->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(smmEdit);

    // Bookmarks: one numbered glyph each, in a margin of their own that shows while one is set.
    for (int i = 0; i < 10; ++i) {
        // Only the number of the first glyph is kept. Bookmark n is addressed as m_bookmarkMarker
        // + n, so the ten markers must get consecutive numbers; defining other markers between
        // them would break this.
        const int marker = smmEdit->markerDefine(BookmarkGlyph(i));
        if (i == 0)
            m_bookmarkMarker = marker;
    }
    smmEdit->setMarginType(1, QsciScintilla::SymbolMargin);
    // Ten set bits, shifted to the first marker's number, let this margin show the bookmark glyphs
    // and no other markers. With a first number of 2 the mask is 0xFFC, which covers markers 2 to
    // 11.
    smmEdit->setMarginMarkerMask(1, 0x3FF << m_bookmarkMarker);
    // Width 0 hides the margin; SetBookmark widens it and ClearBookmark closes it again after the
    // last bookmark.
    smmEdit->setMarginWidth(1, 0);

    dlgOpen = new QFileDialog(this, QStringLiteral("Open SQL File"));
    dlgOpen->setObjectName(QStringLiteral("dlgOpen"));
    dlgSave = new QFileDialog(this);
    dlgSave->setObjectName(QStringLiteral("dlgSave"));
    const QStringList filters{QStringLiteral("SQL Files (*.sql)"), QStringLiteral("Text Files (*.txt)"),
                              QStringLiteral("All Files (*)")};
    for (QFileDialog *d : {dlgOpen, dlgSave}) {
        d->setDefaultSuffix(QStringLiteral("sql"));
        d->setNameFilters(filters);
    }
    dlgOpen->setAcceptMode(QFileDialog::AcceptOpen);
    dlgOpen->setFileMode(QFileDialog::ExistingFile);
    dlgSave->setAcceptMode(QFileDialog::AcceptSave);
    dlgSave->setFileMode(QFileDialog::AnyFile);

    // CreateMenu puts the actions into the menu, so they must have been created before it.
    CreateActions();
    CreateMenu();
    SetupKeys();

    // The text is set before OnChange is assigned, so this first, empty text does not reach the
    // frame's change handler.
    smmEdit->setText(QString());
    smmEdit->OnChange = [this](QObject *sender) { EditMChange(sender); };
    // A name is looked up as a table first and as a UDF only when there is no such table. A table
    // without an installed opener therefore does nothing and does not fall through to the UDF.
    // Without a database, links do nothing.
    smmEdit->OnLink = [this](QObject *, const QString &name) {
        if (!m_database)
            return;
        if (m_database->FindTable(name, false)) {
            if (ShellOpeners().OpenTableEditor)
                ShellOpeners().OpenTableEditor(name, m_database);
        } else if (m_database->FindUDF(name, false) && ShellOpeners().OpenUDFEditor) {
            ShellOpeners().OpenUDFEditor(name, m_database);
        }
    };
    InsightAccept = false;
    smmEdit->SetGutterShowsLineNumbers(AppSettings().GetEditorOptions().contains(myeoShowLineNums));

    connect(smmEdit, &QsciScintilla::cursorPositionChanged, this, [this] { UpdateStatusBar(); });
    connect(smmEdit, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // The bookmark submenus must be rebuilt before the menu pops up, since bookmarks may have
        // changed or moved since the last time.
        pmEditPopup();
        pmEdit->popup(smmEdit->mapToGlobal(pos));
    });
    // Two filters are needed: keys and focus changes arrive at the editor itself, mouse and drag
    // events at its viewport. eventFilter tells them apart by the watched object.
    smmEdit->installEventFilter(this);
    smmEdit->viewport()->installEventFilter(this);
    smmEdit->viewport()->setAcceptDrops(true);
}

// The completion list is shared between editors, so it is hidden and emptied only if it was last
// shown for this frame's editor. The editor is a child widget and still exists here; Qt deletes it
// after this body has run.
TEditFrame::~TEditFrame()
{
    if (TInsightListF *list = ExistingInsightList(); list && list->EditorMemo == smmEdit) {
        list->hide();
        list->ClearItems();
    }
}

// Creates the commands and connects them. Each action has its own OnExecute for the work, while
// the list's OnExecute and OnUpdate do what the commands have in common: ending completion and
// deciding what is enabled or visible.
void TEditFrame::CreateActions()
{
    ActionList = new TActionList(this, QStringLiteral("ActionList"));
    if (dmImages)
        ActionList->SetImages(dmImages->MenuImages);
    const auto add = [this](const char *name, const QString &caption, const QString &hint, const QKeySequence &key,
                            int image = -1) {
        TAction *a = ActionList->AddAction(QLatin1String(name), caption, key, image);
        // Without a hint, the caption serves as tooltip, with the accelerator mark removed:
        // "Select &All" becomes "Select All".
        a->setToolTip(hint.isEmpty() ? QString(caption).remove(QLatin1Char('&')) : hint);
        // The shortcut works only while the focus is in this frame or one of its children, so
        // several frames in one window can use the same keys without becoming ambiguous. For this
        // the action must also be added to the frame, as the next line does.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
        return a;
    };
    aCut = add("aCut", QStringLiteral("Cu&t"), QStringLiteral("Cut"), QKeySequence(Qt::CTRL | Qt::Key_X));
    aCopy = add("aCopy", QStringLiteral("&Copy"), QStringLiteral("Copy"), QKeySequence(Qt::CTRL | Qt::Key_C));
    aPaste = add("aPaste", QStringLiteral("&Paste"), QStringLiteral("Paste"), QKeySequence(Qt::CTRL | Qt::Key_V));
    aSelectAll = add("aSelectAll", QStringLiteral("Select &All"), QString(), {});
    aFind = add("aFind", QStringLiteral("Find..."), QStringLiteral("Find"), QKeySequence(Qt::CTRL | Qt::Key_F),
                MenuImage::Find);
    aReplace = add("aReplace", QStringLiteral("Replace..."), QStringLiteral("Replace"),
                   QKeySequence(Qt::CTRL | Qt::Key_R), MenuImage::Replace);
    aSearchAgain = add("aSearchAgain", QStringLiteral("Search Again"), QStringLiteral("Search Again"),
                       QKeySequence(Qt::Key_F3), MenuImage::SearchAgain);
    aIncrementalSearch = add("aIncrementalSearch", QStringLiteral("Incremental Search"),
                             QStringLiteral("Incremental Search"), QKeySequence(Qt::CTRL | Qt::Key_I));
    aGoToLineNum = add("aGoToLineNum", QStringLiteral("Go to Line Number..."), QStringLiteral("Go to Line Number"),
                       QKeySequence(Qt::ALT | Qt::Key_G));
    aLoadFromFile = add("aLoadFromFile", QStringLiteral("Load from File..."), QStringLiteral("Load"),
                        QKeySequence(Qt::CTRL | Qt::Key_L));
    aSaveToFile = add("aSaveToFile", QStringLiteral("Save to File..."), QStringLiteral("Save"),
                      QKeySequence(Qt::CTRL | Qt::Key_S));
    aInsertTemplate = add("aInsertTemplate", QString(), QString(), QKeySequence(Qt::CTRL | Qt::Key_J));
    aCaseUpper = add("aCaseUpper", QStringLiteral("To Upper Case"), QString(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Up));
    aCaseLower = add("aCaseLower", QStringLiteral("To Lower Case"), QString(),
                     QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Down));
    aCaseToggle = add("aCaseToggle", QStringLiteral("Toggle Case"), QString(), QKeySequence(Qt::ALT | Qt::Key_Down));
    aCaseToggle2 = add("aCaseToggle2", QStringLiteral("Initial Capital"), QString(), QKeySequence(Qt::ALT | Qt::Key_Up));
    aPreview = add("aPreview", QStringLiteral("Preview"), QStringLiteral("Preview"), {}, MenuImage::PrintPreview);
    aPrint = add("aPrint", QStringLiteral("Print"), QStringLiteral("Print"), {}, MenuImage::Print);

    ActionList->OnExecute = [this](TAction *a, bool &) { ActionListExecute(a); };
    ActionList->OnUpdate = [this](TAction *a, bool &handled) {
        ActionListUpdate(a);
        // Marks the update as done for every action of the list, including those ActionListUpdate
        // has no branch for.
        handled = true;
    };

    aCut->OnExecute = [this](TAction *) { smmEdit->cut(); };
    aCopy->OnExecute = [this](TAction *) { smmEdit->copy(); };
    aPaste->OnExecute = [this](TAction *) { smmEdit->paste(); };
    aSelectAll->OnExecute = [this](TAction *) {
        // The list belongs to the word at the caret, which no longer applies once everything is
        // selected.
        HideCodeInsight();
        smmEdit->selectAll();
    };
    aFind->OnExecute = [this](TAction *) {
        // A cancelled dialog starts no search. The initial text is worked out before the dialog
        // opens.
        if (ShowFindDialog(smmEdit->FindInitialText()))
            DoFind(false, false);
    };
    aSearchAgain->OnExecute = [this](TAction *) { DoFind(true, false); };
    aReplace->OnExecute = [this](TAction *) {
        // The initial search text is read before BeginUpdate. From there on, the cursor and the
        // update lock must be undone on both ways out, so the handler restores them and passes the
        // exception on; otherwise an error while replacing would leave the editor locked under a
        // wait cursor.
        const QString initial = smmEdit->FindInitialText();
        smmEdit->BeginUpdate();
        SetScreenCursor(Qt::WaitCursor);
        try {
            if (ShowReplaceDialog(initial))
                smmEdit->ReplaceText(ReplaceSearchInfo);
        } catch (...) {
            SetScreenCursor(crDefault);
            smmEdit->EndUpdate();
            throw;
        }
        SetScreenCursor(crDefault);
        smmEdit->EndUpdate();
    };
    aLoadFromFile->OnExecute = [this](TAction *) { LoadExecute(); };
    aSaveToFile->OnExecute = [this](TAction *) { SaveExecute(); };
    aInsertTemplate->OnExecute = [this](TAction *) {
        if (EditFrameHooks().InsertTemplate)
            EditFrameHooks().InsertTemplate(this);
    };
    aCaseUpper->OnExecute = [this](TAction *) { ChangeCase(TCaseChange::Upper); };
    aCaseLower->OnExecute = [this](TAction *) { ChangeCase(TCaseChange::Lower); };
    aCaseToggle->OnExecute = [this](TAction *) { ChangeCase(TCaseChange::Toggle); };
    aCaseToggle2->OnExecute = [this](TAction *) { aCaseToggle->Execute(); };
    aPreview->OnExecute = [this](TAction *) { PrintText(true); };
    aPrint->OnExecute = [this](TAction *) { PrintText(false); };
}

// Builds the context menu once. The two bookmark submenus stay empty here; pmEditPopup fills them
// before each popup.
void TEditFrame::CreateMenu()
{
    pmEdit = new QMenu(this);
    pmEdit->setObjectName(QStringLiteral("pmEdit"));
    pmEdit->addSeparator();
    miToggleBookmarks = pmEdit->addMenu(QStringLiteral("Toggle Bookmarks"));
    miToggleBookmarks->setObjectName(QStringLiteral("miToggleBookmarks"));
    miGotoBookmarks = pmEdit->addMenu(QStringLiteral("Goto Bookmarks"));
    miGotoBookmarks->setObjectName(QStringLiteral("miGotoBookmarks"));
    pmEdit->addSeparator();
    pmEdit->addActions({aCut, aCopy, aPaste, aSelectAll});
    pmEdit->addSeparator();
    pmEdit->addActions({aFind, aReplace, aSearchAgain, aIncrementalSearch});
    pmEdit->addSeparator();
    pmEdit->addAction(aGoToLineNum);
    pmEdit->addSeparator();
    QMenu *caseMenu = pmEdit->addMenu(QStringLiteral("Change Case"));
    caseMenu->setObjectName(QStringLiteral("miChangeCase"));
    caseMenu->addActions({aCaseUpper, aCaseLower, aCaseToggle});
    pmEdit->addSeparator();
    pmEdit->addActions({aLoadFromFile, aSaveToFile});
    pmEdit->addSeparator();
    pmEdit->addActions({aPreview, aPrint});
    pmEdit->addSeparator();
    miProperties = pmEdit->addAction(QStringLiteral("&Properties"));
    miProperties->setObjectName(QStringLiteral("miProperties"));
    connect(miProperties, &QAction::triggered, this, [] {
        if (EditFrameHooks().ShowEditorOptions)
            EditFrameHooks().ShowEditorOptions();
    });
    // Actions are brought up to date just before the menu shows, because their state depends on
    // the selection, the clipboard and the focus. Properties is not part of the action list and so
    // is enabled separately.
    connect(pmEdit, &QMenu::aboutToShow, this, [this] {
        ActionList->UpdateActions();
        miProperties->setEnabled(bool(EditFrameHooks().ShowEditorOptions));
    });
}

void TEditFrame::SetupKeys()
{
    // The program's keystrokes, replacing QScintilla's defaults; the keys the editor has no
    // command for are handled in EditorCommandKey.
    QsciCommandSet *set = smmEdit->standardCommands();
    // Every default binding goes first. Otherwise a default key left on some other command could
    // compete with the same key in the table below, or with a shortcut of the frame's actions.
    for (QsciCommand *c : set->commands()) {
        c->setKey(0);
        c->setAlternateKey(0);
    }
    // Short names for the modifier bits, which are combined with the key codes in the table.
    const int C = Qt::CTRL, S = Qt::SHIFT, A = Qt::ALT;
    const struct {
        QsciCommand::Command Command;
        int Key;
        int Alternate;
    } keys[] = {
        {QsciCommand::LineDown, Qt::Key_Down, 0},
        {QsciCommand::LineDownExtend, Qt::Key_Down | S, 0},
        {QsciCommand::LineUp, Qt::Key_Up, 0},
        {QsciCommand::LineUpExtend, Qt::Key_Up | S, 0},
        {QsciCommand::LineScrollDown, Qt::Key_Down | C, 0},
        {QsciCommand::LineScrollUp, Qt::Key_Up | C, 0},
        {QsciCommand::CharLeft, Qt::Key_Left, 0},
        {QsciCommand::CharLeftExtend, Qt::Key_Left | S, 0},
        {QsciCommand::CharRight, Qt::Key_Right, 0},
        {QsciCommand::CharRightExtend, Qt::Key_Right | S, 0},
        {QsciCommand::WordLeft, Qt::Key_Left | C, 0},
        {QsciCommand::WordLeftExtend, Qt::Key_Left | C | S, 0},
        {QsciCommand::WordRight, Qt::Key_Right | C, 0},
        {QsciCommand::WordRightExtend, Qt::Key_Right | C | S, 0},
        {QsciCommand::VCHome, Qt::Key_Home, 0},
        {QsciCommand::VCHomeExtend, Qt::Key_Home | S, 0},
        {QsciCommand::LineEnd, Qt::Key_End, 0},
        {QsciCommand::LineEndExtend, Qt::Key_End | S, 0},
        {QsciCommand::DocumentStart, Qt::Key_Home | C, 0},
        {QsciCommand::DocumentStartExtend, Qt::Key_Home | C | S, 0},
        {QsciCommand::DocumentEnd, Qt::Key_End | C, 0},
        {QsciCommand::DocumentEndExtend, Qt::Key_End | C | S, 0},
        {QsciCommand::PageUp, Qt::Key_PageUp, 0},
        {QsciCommand::PageUpExtend, Qt::Key_PageUp | S, 0},
        {QsciCommand::PageDown, Qt::Key_PageDown, 0},
        {QsciCommand::PageDownExtend, Qt::Key_PageDown | S, 0},
        {QsciCommand::StutteredPageUp, Qt::Key_PageUp | C, 0},
        {QsciCommand::StutteredPageUpExtend, Qt::Key_PageUp | C | S, 0},
        {QsciCommand::StutteredPageDown, Qt::Key_PageDown | C, 0},
        {QsciCommand::StutteredPageDownExtend, Qt::Key_PageDown | C | S, 0},
        {QsciCommand::Delete, Qt::Key_Delete, 0},
        {QsciCommand::DeleteBack, Qt::Key_Backspace, 0},
        {QsciCommand::SelectionCut, Qt::Key_X | C, Qt::Key_Delete | S},
        {QsciCommand::SelectionCopy, Qt::Key_C | C, Qt::Key_Insert | C},
        // Ctrl+V belongs to the Paste command, which gives it up while there is nothing to paste.
        {QsciCommand::Paste, Qt::Key_Insert | S, 0},
        {QsciCommand::Undo, Qt::Key_Z | C, Qt::Key_Backspace | A},
        {QsciCommand::Redo, Qt::Key_Z | C | S, Qt::Key_Backspace | A | S},
        {QsciCommand::DeleteWordRight, Qt::Key_T | C, 0},
        {QsciCommand::LineDelete, Qt::Key_Y | C, 0},
        {QsciCommand::DeleteLineRight, Qt::Key_Y | C | S, 0},
        {QsciCommand::Newline, Qt::Key_Return, Qt::Key_Return | S},
        {QsciCommand::SelectAll, Qt::Key_A | C, 0},
        {QsciCommand::EditToggleOvertype, Qt::Key_Insert, 0},
        {QsciCommand::Tab, Qt::Key_Tab, 0},
        {QsciCommand::Backtab, Qt::Key_Backtab | S, Qt::Key_Tab | S},
        {QsciCommand::Cancel, Qt::Key_Escape, 0},
    };
    for (const auto &k : keys) {
        QsciCommand *c = set->find(k.Command);
        // A command that this QScintilla's set does not contain is skipped, so its key stays
        // unassigned.
        if (!c)
            continue;
        c->setKey(k.Key);
        // A 0 in the table means no alternate key; the loop above has already removed the default
        // one.
        if (k.Alternate)
            c->setAlternateKey(k.Alternate);
    }
}

// ---- state --------------------------------------------------------------------------------------

void TEditFrame::SetDatabase(TMyDatabase *Database)
{
    // m_database is the one used for quoting names, opening links and printing. The highlighter's
    // links are filled before the options are applied, and the repaint comes last so that it shows
    // both.
    m_database = Database;
    if (dmGlobal)
        dmGlobal->FillHighlighterLinks(Database);
    ApplyEnvironmentOptions(this, Database);
    smmEdit->viewport()->update();
}

void TEditFrame::SetEditorText(const QString &Text)
{
    smmEdit->setText(Text);
}

QString TEditFrame::GetEditorText() const
{
    return smmEdit->text();
}

// The flag is kept beside the editor's own state because keys, drops, completion and the action
// states test it. Setting read-only directly on smmEdit would leave those checks out of step.
void TEditFrame::SetReadOnly(bool Value)
{
    m_readOnly = Value;
    smmEdit->setReadOnly(Value);
}

// Only a change of state touches the status bar. Panel 1 is written when there is a status bar and
// ShowModified is set, and is emptied when the text is no longer modified.
void TEditFrame::SetModified(bool Value)
{
    if (Value == m_modified)
        return;
    m_modified = Value;
    if (StatusBar && ShowModified)
        StatusBar->SetPanelText(
            1, Value ? GetLocalizedMessage(QStringLiteral("sModified"), QStringLiteral("Modified")) : QString());
}

void TEditFrame::UpdateStatusBar()
{
    if (!StatusBar)
        return;
    StatusBar->update();
    // Both numbers are padded to five places, so the text keeps its width while the caret moves,
    // up to 99999. Line and column count from 1, as the caret methods give them.
    StatusBar->SetPanelText(0, QString::asprintf("%5d:%5d", smmEdit->GetCaretLine(), smmEdit->GetCaretColumn()));
}

void TEditFrame::EditMChange(QObject *Sender)
{
    Q_UNUSED(Sender);
}

// Find and replace keep separate search settings; ReplaceMode chooses which of the two the editor
// searches with.
bool TEditFrame::DoFind(bool Again, bool ReplaceMode)
{
    return smmEdit->FindText(ReplaceMode ? ReplaceSearchInfo : FindSearchInfo, Again);
}

// ---- commands -----------------------------------------------------------------------------------

void TEditFrame::RemoveLinksUnlessShown()
{
    // With the hyperlink option on, links stay permanently and must not be cleared. The links live
    // in the highlighter of dmGlobal, not in this frame, so clearing them affects whatever else
    // uses that highlighter.
    if (!ShowsHyperlinks() && dmGlobal)
        dmGlobal->SQLPars->ClearLinks();
}

// What all commands share: completion in progress is cancelled and temporary links go, so that
// neither outlasts the command. The repaint follows the clearing of the links, to remove their
// marks from the screen.
void TEditFrame::ActionListExecute(TAction *Action)
{
    Q_UNUSED(Action);
    CancelCodeInsight();
    RemoveLinksUnlessShown();
    smmEdit->viewport()->update();
}

// Decides per action what is enabled and what is visible. A read-only frame hides the commands
// that change the text or disables them, and the clipboard commands also need the focus in the
// editor. Actions without a branch keep the state they have.
void TEditFrame::ActionListUpdate(TAction *Action)
{
    const bool focused = smmEdit->hasFocus();
    const bool selected = smmEdit->hasSelectedText();
    if (Action == aCut || Action == aCopy) {
        Action->setEnabled(selected && focused);
        if (Action == aCut)
            Action->setVisible(!m_readOnly);
    } else if (Action == aPaste) {
        const QString clip = QApplication::clipboard()->text();
        // Only text counts: a clipboard that holds just an image gives an empty string and
        // disables Paste.
        const bool enabled = !m_readOnly && !clip.isEmpty() && focused;
        Action->setEnabled(enabled);
        // The key is given and taken along with the enabled state, so Ctrl+V is bound to this
        // action only while it can paste.
        Action->setShortcut(enabled ? QKeySequence(Qt::CTRL | Qt::Key_V) : QKeySequence());
        Action->setVisible(!m_readOnly);
    } else if (Action == aReplace) {
        Action->setEnabled(!m_readOnly);
    } else if (Action == aLoadFromFile) {
        Action->setVisible(!m_readOnly);
    } else if (Action == aInsertTemplate) {
        Action->setEnabled(!m_readOnly && focused && EditFrameHooks().InsertTemplate);
    } else if (Action == aCaseUpper || Action == aCaseLower || Action == aCaseToggle || Action == aCaseToggle2) {
        Action->setEnabled(selected);
    } else if (Action == aPreview || Action == aPrint) {
        // The report module prints; until it is there both stay disabled.
        Action->setEnabled(smmEdit->HasNonBlankText() && EditFrameHooks().PrintEditorText);
    } else if (Action == aIncrementalSearch || Action == aGoToLineNum) {
        // Commands without behaviour.
        Action->setEnabled(false);
    }
}

// Replaces the selection by its text in another case and selects the result again, so that a
// further case command can follow at once.
void TEditFrame::ChangeCase(TCaseChange Change)
{
    const QString old = smmEdit->selectedText();
    QString text;
    switch (Change) {
    case TCaseChange::Upper:
        text = old.toUpper();
        break;
    case TCaseChange::Lower:
        text = old.toLower();
        break;
    case TCaseChange::Toggle:
        text.reserve(old.size());
        for (const QChar c : old) {
            // A character that has a different upper case gets it; the others are lowered, which
            // leaves digits and signs as they are. So "aBc1" becomes "AbC1".
            const QChar upper = c.toUpper();
            text += upper != c ? upper : c.toLower();
        }
        break;
    }
    if (old.isEmpty())
        return;
    // Start and length must be read before the replacement changes the selection. The length is
    // corrected because upper case can be longer: "straße" has 6 characters, "STRASSE" has 7, so 6
    // + (7 - 6) = 7 are selected afterwards.
    const int start = smmEdit->GetSelStart();
    const int length = smmEdit->GetSelLength() + int(text.size() - old.size());
    smmEdit->BeginUpdate();
    smmEdit->ReplaceSelection(text);
    smmEdit->EndUpdate();
    smmEdit->SelectCharRange(start, length);
}

// Splits the text into lines whatever line breaks it holds. The last break ends its line and opens
// no further one: "a\n" gives one line, "a\n\n" gives "a" and an empty line. An empty text gives
// no lines at all rather than one empty line.
QStringList TEditFrame::EditorLines() const
{
    QString text = smmEdit->text();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

// Replaces the editor's text by the file's. Failure to open or read throws EFOpenError before the
// text is touched, so the editor then keeps what it had.
void TEditFrame::LoadFromFile(const QString &FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EFOpenError(QStringLiteral("Cannot read file \"%1\". %2").arg(FileName, file.errorString()));
    // UTF-8 is tried first because text in another encoding rarely passes as valid UTF-8.
    // Stateless makes a sequence cut off at the end of the file count as an error instead of being
    // held back for more input.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        QStringDecoder local(QStringDecoder::System);
        text = local.decode(bytes);
        // Latin-1 is the last resort and cannot fail, since it maps every byte to a character.
        if (local.hasError())
            text = QString::fromLatin1(bytes);
    }
    // A byte order mark that survived decoding would otherwise become an invisible first character
    // of the SQL.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // The editor's own line breaks; the last line's break ends it and adds no empty line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    // At this point the breaks are all single line feeds, so one replacement brings them to the
    // editor's mode; for the Unix mode nothing is left to do.
    if (smmEdit->eolMode() == QsciScintilla::EolWindows)
        text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    else if (smmEdit->eolMode() == QsciScintilla::EolMac)
        text.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    smmEdit->setText(text);
    // The handler is called here with a null sender, so whatever is assigned to OnChange must not
    // rely on the sender.
    if (smmEdit->OnChange)
        smmEdit->OnChange(nullptr);
}

// Writes UTF-8 without a byte order mark and ends every line with CR LF, whatever the editor's own
// mode: the lines "a" and "b" become 6 bytes. An empty text gives an empty file.
void TEditFrame::SaveToFile(const QString &FileName) const
{
    QByteArray bytes;
    for (const QString &line : EditorLines())
        bytes += line.toUtf8() + "\r\n";
    QSaveFile file(FileName);
    // QSaveFile writes to a temporary file and replaces the target only in commit, so if opening,
    // writing or committing fails, an existing file keeps its old content.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(FileName, file.errorString()));
}

// The completion popup is closed before the modal dialog opens. A cancelled dialog changes
// nothing; errors from LoadFromFile go on to the caller.
void TEditFrame::LoadExecute()
{
    HideCodeInsight();
    if (dlgOpen->exec() == QDialog::Accepted && !dlgOpen->selectedFiles().isEmpty())
        LoadFromFile(dlgOpen->selectedFiles().constFirst());
}

void TEditFrame::SaveExecute()
{
    HideCodeInsight();
    if (dlgSave->exec() == QDialog::Accepted && !dlgSave->selectedFiles().isEmpty())
        SaveToFile(dlgSave->selectedFiles().constFirst());
}

// Hands the text over as lines without breaks, together with the frame's database, which may be
// null. Does nothing while no print hook is installed.
void TEditFrame::PrintText(bool Preview)
{
    if (!EditFrameHooks().PrintEditorText)
        return;
    if (Preview && !smmEdit->HasNonBlankText())
        return;
    EditFrameHooks().PrintEditorText(m_database, EditorLines(), Preview);
}

// ---- bookmarks ----------------------------------------------------------------------------------

int TEditFrame::BookmarkLine(int Number) const
{
    if (Number < 0 || Number > 9 || m_bookmarkHandle[Number] < 0)
        return 0;
    const int line = smmEdit->markerLine(m_bookmarkHandle[Number]);
    return line < 0 ? 0 : line + 1;
}

void TEditFrame::SetBookmark(int Number)
{
    if (Number < 0 || Number > 9)
        return;
    // Without removing the old marker first, the same number would show on two lines and the
    // earlier marker could no longer be reached by its handle.
    if (m_bookmarkHandle[Number] >= 0)
        smmEdit->markerDeleteHandle(m_bookmarkHandle[Number]);
    m_bookmarkHandle[Number] = smmEdit->markerAdd(smmEdit->GetCaretLine() - 1, m_bookmarkMarker + Number);
    m_bookmarkColumn[Number] = smmEdit->GetCaretColumn();
    smmEdit->setMarginWidth(1, 14);
}

void TEditFrame::ClearBookmark(int Number)
{
    if (Number < 0 || Number > 9 || m_bookmarkHandle[Number] < 0)
        return;
    smmEdit->markerDeleteHandle(m_bookmarkHandle[Number]);
    // The handle is reset before the search below, so the bookmark just cleared is not counted as
    // still set.
    m_bookmarkHandle[Number] = -1;
    bool any = false;
    for (int i = 0; i < 10; ++i)
        any = any || BookmarkLine(i) > 0;
    if (!any)
        smmEdit->setMarginWidth(1, 0);
}

void TEditFrame::GotoBookmark(int Number)
{
    const int line = BookmarkLine(Number);
    if (line <= 0)
        return;
    // The line follows later edits through the marker, but the column is the one remembered when
    // the bookmark was set.
    smmEdit->SetCaretPos(line, m_bookmarkColumn[Number]);
    smmEdit->ensureCursorVisible();
}

// Rebuilds both submenus from the current bookmarks: the toggle menu lists all ten numbers, the
// goto menu only those that are set. Clearing the menus also deletes the previous items, which
// belong to them, and with these their connections.
void TEditFrame::pmEditPopup()
{
    miToggleBookmarks->clear();
    miGotoBookmarks->clear();
    const QString caption = GetLocalizedMessage(QStringLiteral("sBookmark"), QStringLiteral("Bookmark"));
    for (int n = 0; n < 10; ++n) {
        const bool set = BookmarkLine(n) > 0;
        QAction *toggle = miToggleBookmarks->addAction(caption + QLatin1Char(' ') + QString::number(n));
        toggle->setCheckable(true);
        toggle->setChecked(set);
        // The number is captured by value because the handler runs long after the loop. It asks
        // for the state again when clicked rather than relying on the check mark.
        connect(toggle, &QAction::triggered, this, [this, n] {
            if (BookmarkLine(n) > 0)
                ClearBookmark(n);
            else
                SetBookmark(n);
        });
        if (set) {
            QAction *go = miGotoBookmarks->addAction(caption + QLatin1Char(' ') + QString::number(n));
            go->setCheckable(true);
            go->setChecked(true);
            connect(go, &QAction::triggered, this, [this, n] { GotoBookmark(n); });
        }
    }
}

// ---- keys ---------------------------------------------------------------------------------------

bool TEditFrame::EditorCommandKey(QKeyEvent *Event)
{
    // Handles the keys that SetupKeys has no command for; true means that the key is used up.
    // Other modifier bits, such as the keypad's, are masked out so that the exact comparisons
    // below still match.
    const Qt::KeyboardModifiers mods = Event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    // Combinations with Alt are left out here because smmEditKeyDown uses Ctrl+Alt for completion
    // kinds.
    if (ctrl && !(mods & Qt::AltModifier)) {
        const int digit = DigitOfKey(Event);
        if (digit >= 0) {
            if (shift) {
                // Setting a bookmark where it already is clears it.
                if (BookmarkLine(digit) == smmEdit->GetCaretLine())
                    ClearBookmark(digit);
                else
                    SetBookmark(digit);
            } else {
                GotoBookmark(digit);
            }
            return true;
        }
    }
    if (mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
        switch (Event->key()) {
        case Qt::Key_I:
            smmEdit->SendScintilla(B::SCI_TAB);
            return true;
        case Qt::Key_U:
            smmEdit->SendScintilla(B::SCI_BACKTAB);
            return true;
        case Qt::Key_N:
            // The three selection modes last beyond this key press: moving the caret then extends
            // the selection until the mode ends, for example through the Cancel command that
            // SetupKeys puts on Escape.
            smmEdit->SendScintilla(B::SCI_SETSELECTIONMODE, B::SC_SEL_STREAM);
            return true;
        case Qt::Key_C:
            smmEdit->SendScintilla(B::SCI_SETSELECTIONMODE, B::SC_SEL_RECTANGLE);
            return true;
        case Qt::Key_L:
            smmEdit->SendScintilla(B::SCI_SETSELECTIONMODE, B::SC_SEL_LINES);
            return true;
        case Qt::Key_B:
            smmEdit->moveToMatchingBrace();
            return true;
        default:
            break;
        }
    }
    if (mods == Qt::ControlModifier) {
        switch (Event->key()) {
        case Qt::Key_N: {
            // A line break after the caret; the caret stays.
            if (m_readOnly)
                return true;
            // The position is read first because inserting the break moves the caret to the next
            // line; it is then set back to where it was.
            const int line = smmEdit->GetCaretLine(), column = smmEdit->GetCaretColumn();
            smmEdit->ReplaceSelection(QStringLiteral("\n"));
            smmEdit->SetCaretPos(line, column);
            return true;
        }
        case Qt::Key_M:
            smmEdit->SendScintilla(B::SCI_NEWLINE);
            return true;
        case Qt::Key_F1:
            return true;
        default:
            break;
        }
    }
    return false;
}

// Takes keys in a fixed order: the editor's own commands, then the keys of a visible completion
// list, the explicit completion keys, and last the timer for automatic completion. True stops the
// key; false lets the editor handle it as usual.
bool TEditFrame::smmEditKeyDown(QKeyEvent *Event)
{
    UpdateStatusBar();
    // This comes before the read-only check so that bookmarks and the selection modes also work in
    // a read-only frame.
    if (EditorCommandKey(Event))
        return true;
    if (m_readOnly)
        return false;
    // The flag holds for one key at most: each new key press that gets this far withdraws a
    // request that smmEditKeyPress has not used.
    SuppressNextKey = false;
    const int key = Event->key();
    const Qt::KeyboardModifiers mods = Event->modifiers();
    const bool ctrl = mods & Qt::ControlModifier;
    const bool alt = mods & Qt::AltModifier;
    const bool shift = mods & Qt::ShiftModifier;
    TInsightListF *list = ExistingInsightList();
    const bool visible = list && list->isVisible();

    if (visible) {
        switch (key) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
            // The list's selection moves; the caret stays.
            QCoreApplication::postEvent(list->ListBox, new QKeyEvent(QEvent::KeyPress, key, mods));
            return true;
        case Qt::Key_Escape:
            HideInsightPopup();
            return true;
        case Qt::Key_Left:
        case Qt::Key_Right:
            // The caret leaves the word, so the list no longer fits; false still lets the editor
            // move the caret.
            HideInsightPopup();
            return false;
        case Qt::Key_Backspace:
            // False lets the editor delete the character itself. The new request is for ckPlain,
            // whatever kind the list was opened with.
            if (!InsightAccept)
                PostCodeCompletionRequest(smmEdit, ckPlain);
            return false;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // The entries go in at once: Qt sends no separate character for the key.
            InsightAccept = true;
            // With InsightAccept set and the list visible, this call inserts the selected entries
            // and then resets the flag. The key itself is used up, so no line break is typed.
            smmEditKeyPress(QLatin1Char('\r'));
            return true;
        default:
            break;
        }
    }

    if (ctrl && alt) {
        static const QHash<int, int> kinds{{Qt::Key_S, ckKeywords}, {Qt::Key_C, ckColumns}, {Qt::Key_F, ckFunctions},
                                           {Qt::Key_T, ckTables},   {Qt::Key_U, ckUDFs}};
        if (kinds.contains(key)) {
            CodeCompletionRequest(smmEdit, kinds.value(key));
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (EditFrameHooks().FocusNodeByCaption)
                EditFrameHooks().FocusNodeByCaption(smmEdit->GetWordAtCaret());
            return true;
        }
        // Other Ctrl+Alt keys go to the editor and leave the completion timer alone.
        return false;
    }
    if (ctrl && !shift && key == Qt::Key_Space) {
        // The blank of Ctrl+Space is never typed: the key is taken whole.
        CodeCompletionRequest(smmEdit, ckPlain);
        return true;
    }
    if (AppSettings().GetCodeCompletion() && dmGlobal) {
        const bool digit = key >= Qt::Key_0 && key <= Qt::Key_9;
        // Commands and shifted digits neither start nor stop the timer.
        if ((digit && shift) || ctrl || alt)
            return false;
        QTimer *timer = dmGlobal->SmartTimer;
        if (digit || (key >= Qt::Key_A && key <= Qt::Key_Z) || key == Qt::Key_Period) {
            // A running timer is not restarted, so the delay counts from the first character: with
            // a second letter typed halfway through the delay, the timer still fires one delay
            // after the first. Any other key that gets here, such as a blank or an arrow, stops
            // it.
            if (!timer->isActive()) {
                dmGlobal->SetSmartTimerDelay(AppSettings().GetCodeDelay());
                timer->start();
            }
        } else {
            timer->stop();
        }
    }
    return false;
}

// Called for a character about to be typed, and with a carriage return when a list entry is
// accepted. True swallows the character. Nothing is intercepted in a read-only frame or while the
// typewriting hook reports activity.
bool TEditFrame::smmEditKeyPress(QChar Typed)
{
    if (m_readOnly || (EditFrameHooks().TypewritingActive && EditFrameHooks().TypewritingActive()))
        return false;
    if (SuppressNextKey) {
        SuppressNextKey = false;
        return true;
    }
    TInsightListF *list = ExistingInsightList();
    if (list && list->isVisible()) {
        if (InsightAccept) {
            AcceptInsight();
            HideInsightPopup();
            InsightAccept = false;
            return true;
        }
        // A delimiter ends the word and closes the list, then continues below, so a blank can
        // still expand a template. Any other character is typed and the list is asked for again
        // with the same kind, to match the longer word.
        if (IsCompletionDelimiter(Typed)) {
            HideInsightPopup();
        } else {
            PostCodeCompletionRequest(smmEdit, InsightKind);
            return false;
        }
    }
    if (Typed == QLatin1Char(' ') && EditFrameHooks().ExpandTemplateOnKey)
        return EditFrameHooks().ExpandTemplateOnKey(this, Typed);
    return false;
}

// ---- events -------------------------------------------------------------------------------------

bool TEditFrame::eventFilter(QObject *Watched, QEvent *Event)
{
    // True keeps an event from its target. Keys that smmEditKeyDown leaves are offered a second
    // time as characters, while drag events over the viewport are consumed here entirely, so the
    // editor's own drop handling does not run beside them.
    if (Watched == smmEdit) {
        switch (Event->type()) {
        case QEvent::KeyPress: {
            auto *key = static_cast<QKeyEvent *>(Event);
            if (smmEditKeyDown(key))
                return true;
            const QString text = key->text();
            // Only single printable characters and tabs count as typing; with Ctrl or Alt held,
            // the key is taken as a command and skips smmEditKeyPress.
            const bool command = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
            if (!command && text.size() == 1 && (text.at(0).isPrint() || text.at(0) == QLatin1Char('\t'))
                && smmEditKeyPress(text.at(0)))
                return true;
            break;
        }
        case QEvent::KeyRelease:
            // Unless the option shows links permanently, they end when Ctrl is released, and the
            // repaint removes their marks.
            if (static_cast<QKeyEvent *>(Event)->key() == Qt::Key_Control && !ShowsHyperlinks()) {
                if (dmGlobal)
                    dmGlobal->SQLPars->ClearLinks();
                smmEdit->viewport()->update();
            }
            break;
        case QEvent::FocusOut:
            HideCodeInsight();
            break;
        default:
            break;
        }
    } else if (Watched == smmEdit->viewport()) {
        switch (Event->type()) {
        case QEvent::MouseButtonPress:
            HideCodeInsight();
            // The filter sees the press before the editor does, so the caret has not moved yet.
            // The zero timer defers the update until the press has been handled, and is dropped if
            // the frame is destroyed first.
            QTimer::singleShot(0, this, [this] { UpdateStatusBar(); });
            break;
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // One cast serves both cases because Qt derives the drag enter event from the drag
            // move event.
            auto *drag = static_cast<QDragMoveEvent *>(Event);
            if (!AcceptsDrop(drag->mimeData(), drag->source())) {
                drag->ignore();
                return true;
            }
            if (TMySQLMemo *source = DragSourceEditor(drag->mimeData()); source && source != smmEdit) {
                // The caret follows the mouse to show where the text goes (in the dragging editor
                // itself it would drop the selection being dragged).
                smmEdit->setFocus();
                int column = 0, line = 0;
                smmEdit->MouseToRowColumn(drag->position().toPoint().x(), drag->position().toPoint().y(), column, line);
                smmEdit->SetCaretLine(line);
                smmEdit->SetCaretColumn(column);
            }
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
            return true;
        }
        case QEvent::DragLeave:
            // The editor was not shown the enter and move events, so it does not get the leave
            // event either.
            return true;
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(Event);
            // Checked again at the drop itself, since DropData relies on data that AcceptsDrop has
            // let through.
            if (AcceptsDrop(drop->mimeData(), drop->source()))
                DropData(drop->mimeData(), drop->source(), drop->position().toPoint().x(),
                         drop->position().toPoint().y());
            // Copy: the dragging editor must not delete its selection again.
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            return true;
        }
        default:
            break;
        }
    }
    return QFrame::eventFilter(Watched, Event);
}

// ---- drops --------------------------------------------------------------------------------------

bool TEditFrame::AcceptsDrop(const QMimeData *Data, QObject *Source) const
{
    // An explorer node takes precedence and must be an object or something below one. Otherwise
    // the data must come from an SQL editor that still has a selection; data with neither is
    // refused, and so is every drop on a read-only frame.
    Q_UNUSED(Source);
    if (m_readOnly || !Data)
        return false;
    if (const TExplorerDragNode *node = ExplorerDragNode(Data))
        return node->Level == TExplorerDragLevel::Object || node->Level == TExplorerDragLevel::SubObject;
    const TMySQLMemo *editor = DragSourceEditor(Data);
    return editor && editor->hasSelectedText();
}

// Inserts what was dropped at the mouse position: a SELECT statement for a table, a list of quoted
// names for items below an object, or the moved selection of an editor.
void TEditFrame::DropData(const QMimeData *Data, QObject *Source, int X, int Y)
{
    Q_UNUSED(Source);
    if (m_readOnly)
        return;
    int column = 0, line = 0;
    smmEdit->MouseToRowColumn(X, Y, column, line);
    // A drop below the last line or beyond a line's end is brought to the nearest valid place. On
    // the line "abc" columns 1 to 4 are allowed, 4 being the place after the last character.
    line = qBound(1, line, smmEdit->LineCount());
    column = qBound(1, column, int(smmEdit->LineText(line).size()) + 1);
    const QString eol = smmEdit->eolMode() == QsciScintilla::EolWindows ? QStringLiteral("\r\n")
                        : smmEdit->eolMode() == QsciScintilla::EolMac ? QStringLiteral("\r")
                                                                        : QStringLiteral("\n");
    QString prefix, text;
    if (const TExplorerDragNode *node = ExplorerDragNode(Data)) {
        const QString lineText = smmEdit->LineText(line);
        // A blank separates the names from what stands before them, except directly after a dot,
        // where it would split a qualified name. Columns count from 1, so the character before
        // column 4 is at index 2; the test for column 1 keeps the index from going negative.
        prefix = column > 1 && lineText.at(column - 2) == QLatin1Char('.') ? QString() : QStringLiteral(" ");
        if (node->Level == TExplorerDragLevel::Object) {
            if (!node->HasRecord)
                return;
            // The cast gives null for a record that belongs to another kind of database object,
            // and then no table is looked up.
            auto *database = dynamic_cast<TMyDatabase *>(node->Record.Database);
            TMyTable *table = database ? database->FindTable(node->Record.Caption, true) : nullptr;
            if (table) {
                const TMyFields *fields = table->Fields();
                QString columns;
                for (int i = 0; i < fields->Count(); ++i) {
                    columns += eol + QStringLiteral("   ") + QuoteName(fields->GetItem(i)->GetName(), m_database);
                    // Commas stand between columns and the last column gets a line break instead,
                    // so for columns id and name each name has a line of its own and FROM starts
                    // on the line after them.
                    columns += i + 1 < fields->Count() ? QStringLiteral(",") : eol;
                }
                QString reference = QuoteName(table->GetName(), m_database);
                // The table is qualified by its database only when that is not the one this frame
                // works on.
                if (database != m_database)
                    reference = QuoteName(database->GetName(), m_database) + QLatin1Char('.') + reference;
                reference.prepend(eol + QStringLiteral("   "));
                // Both values go into one arg call, which fills the places in a single pass; with
                // two calls, a column name containing %2 would be taken for the second place.
                text = QStringLiteral("SELECT %1 FROM %2;").arg(columns, reference);
            }
        } else {
            QStringList names;
            for (const QString &name : node->SelectedSiblings)
                names << QuoteName(name, m_database);
            text = names.join(QStringLiteral(", "));
        }
    } else if (TMySQLMemo *source = DragSourceEditor(Data)) {
        if (!source->hasSelectedText())
            return;
        text = source->selectedText();
        if (source == smmEdit) {
            // Within one editor the text moves: the drop point shifts by what leaves before it.
            const int drop = smmEdit->CharOffsetOf(line, column);
            const int start = smmEdit->GetSelStart(), end = smmEdit->GetSelEnd();
            if (drop >= start && drop <= end)
                return;
            // Grouped, so that a single undo puts the text back where it was.
            smmEdit->beginUndoAction();
            smmEdit->removeSelectedText();
            // With characters 10 to 15 selected, a drop at 20 lands at 20 - 5 = 15 once the five
            // characters are gone; a drop at 4 stays at 4.
            const int at = drop > end ? drop - (end - start) : drop;
            smmEdit->LineColumnOfCharOffset(at, line, column);
            smmEdit->SetCaretPos(line, column);
            smmEdit->ReplaceSelection(text);
            smmEdit->endUndoAction();
            return;
        }
        // Between editors the text moves as well. It was copied just above, and line and column
        // belong to this frame's editor, so removing it from the other one does not disturb them.
        source->removeSelectedText();
    } else {
        return;
    }
    smmEdit->SetCaretPos(line, column);
    smmEdit->ReplaceSelection(prefix + text);
}

// ---- completion ---------------------------------------------------------------------------------

void TEditFrame::CodeCompletionRequest(QWidget *Editor, int Kind)
{
    // Fills the list for the word left of the caret and shows it. An explicit kind lists just that
    // kind, a word with a qualifier lists the columns of that table, and any other word lists
    // keywords, functions, tables and UDFs together.
    auto *memo = qobject_cast<TMySQLMemo *>(Editor);
    if (!memo)
        return;
    TInsightListF *list = InsightListF();
    InsightKind = Kind;
    CompletionWord.clear();
    // Painting is held back while the list is rebuilt; both ways out turn it on again, so an error
    // does not leave the list frozen.
    list->ListBox->setUpdatesEnabled(false);
    list->ClearItems();
    try {
        const QString raw = ScanCompletionWord(memo->LineText(memo->GetCaretLine()), memo->GetCaretColumn());
        // Asked for explicitly, columns are those of the table named on the clipboard. With no
        // text there, the qualifier of an earlier request stays in force.
        if (Kind == ckColumns && !QApplication::clipboard()->text().isEmpty())
            CompletionQualifier = QApplication::clipboard()->text().trimmed();
        if (Kind == ckTables || Kind == ckUDFs || Kind == ckKeywords || Kind == ckColumns || Kind == ckFunctions) {
            CompletionWord = UnquoteTypedName(raw).toUpper();
            FillInsight(Kind);
        } else if (const int dot = QualifierDot(raw); dot >= 0) {
            // A back-quoted qualifier is looked up by its name.
            CompletionQualifier = UnquoteTypedName(raw.left(dot));
            // For `ord`.cu the dot is at index 5: the first five characters are the qualifier, and
            // the part from index 6, "cu", becomes the word CU. At most 100 characters of it are
            // used.
            CompletionWord = UnquoteTypedName(raw.mid(dot + 1)).left(100).toUpper();
            FillInsight(ckColumns);
        } else {
            CompletionWord = UnquoteTypedName(raw).toUpper();
            for (int kind : {ckKeywords, ckFunctions, ckTables, ckUDFs})
                FillInsight(kind);
        }
        // Sorted once after all kinds are in, so the kinds mix in one order.
        list->SortItems();
    } catch (...) {
        list->ListBox->setUpdatesEnabled(true);
        throw;
    }
    list->ListBox->setUpdatesEnabled(true);
    if (list->ListBox->count() == 0) {
        HideCodeInsight();
        return;
    }
    // A list already on screen is not moved, so it stays in place while further typing narrows it.
    if (!list->isVisible()) {
        int x = 0, y = 0;
        memo->GetCaretPixelPos(x, y);
        const int lineHeight = int(memo->SendScintilla(B::SCI_TEXTHEIGHT, 0ul));
        // This is the lower edge of the caret's line: with the caret at y 40 and a line height of
        // 16, it is 56. The line height is passed on as well for the final placing.
        const QPoint caret = memo->viewport()->mapToGlobal(QPoint(x, y + lineHeight));
        QScreen *screen = memo->screen() ? memo->screen() : QGuiApplication::primaryScreen();
        list->move(InsightListPosition(caret, lineHeight, list->size(), screen->geometry()));
        // Records whom the list serves; the destructor compares against this.
        list->EditorMemo = memo;
        list->show();
        // The focus returns to the editor, so typing continues there and smmEditKeyDown passes the
        // navigation keys on to the list.
        memo->setFocus();
    }
    // The first entry is selected and made current, so Enter has something to insert:
    // AcceptInsight does nothing without a current row.
    list->ListBox->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
}

// Adds the entries of one kind to the list without clearing it, so a request can call it several
// times. Each entry is handed over together with CompletionWord, which must be set before.
void TEditFrame::FillInsight(int Kind)
{
    TInsightListF *list = InsightListF();
    // The names come from the program's current database, whereas m_database is used for quoting
    // when an entry is inserted. Without a current database only keywords and functions can be
    // offered.
    TMyDatabase *database = dmGlobal ? dmGlobal->CurrentDatabase() : nullptr;
    const auto add = [list](const QString &text, int kind) { list->AddItem(text, kind, QString(), CompletionWord); };
    switch (Kind) {
    case ckTables:
        if (database)
            for (int i = 0; i < database->Tables()->Count(); ++i)
                add(database->Tables()->GetItem(i)->GetName(), Kind);
        break;
    case ckUDFs:
        if (database)
            for (int i = 0; i < database->UDFs()->Count(); ++i)
                add(database->UDFs()->GetItem(i)->GetName(), Kind);
        break;
    case ckColumns: {
        if (!database)
            break;
        // Only the qualifying table's columns are read, once per request.
        SetScreenCursor(Qt::WaitCursor);
        // Loading the columns may throw; the wait cursor is reset on both ways out. An unknown
        // qualifier simply adds no entries.
        try {
            TMyTable *table = database->FindTable(CompletionQualifier, false);
            if (table) {
                TMyFields *fields = table->Fields();
                fields->Load();
                for (int i = 0; i < fields->Count(); ++i)
                    add(fields->GetItem(i)->GetName(), Kind);
            }
        } catch (...) {
            SetScreenCursor(crDefault);
            throw;
        }
        SetScreenCursor(crDefault);
        break;
    }
    case ckKeywords:
    case ckFunctions: {
        const QStringList &names = Kind == ckKeywords ? MyKeyWords() : MyFunctionNames();
        const QStringList *source = &names;
        // When a repository is there, its lists replace the built-in ones entirely; the two are
        // not merged.
        if (dmGlobal && dmGlobal->Repository)
            source = Kind == ckKeywords ? &dmGlobal->Repository->KeyWords().List()
                                        : &dmGlobal->Repository->FunctionNames().List();
        for (const QString &name : *source)
            add(name.toUpper(), Kind);
        break;
    }
    default:
        break;
    }
}

// Replaces the typed word by all selected entries. Hiding the list and resetting InsightAccept are
// left to the caller, smmEditKeyPress.
void TEditFrame::AcceptInsight()
{
    TInsightListF *list = ExistingInsightList();
    if (!list || list->ListBox->currentRow() < 0)
        return;
    QStringList parts;
    // Going through the rows inserts several entries in the order of the list, not in the order
    // they were selected.
    for (int i = 0; i < list->ListBox->count(); ++i) {
        const QListWidgetItem *item = list->ListBox->item(i);
        if (!item->isSelected())
            continue;
        const int kind = list->GetItemKind(i);
        // Keywords and functions get the configured case, while names of database objects keep
        // theirs and are quoted.
        parts << (kind == ckKeywords || kind == ckFunctions ? ApplyCodeCase(item->text())
                                                            : QuoteName(item->text(), m_database));
    }
    // The typed word goes whole (backquotes included): after a qualifier only the part after its
    // dot.
    const int line = smmEdit->GetCaretLine(), column = smmEdit->GetCaretColumn();
    QString typed = ScanCompletionWord(smmEdit->LineText(line), column);
    // Example: with `ord`.cu typed and the caret at column 9, "cu" remains after the dot, so the
    // replacement starts at column 9 - 2 = 7 and the qualifier stays.
    if (InsightKind == ckPlain)
        if (const int dot = QualifierDot(typed); dot >= 0)
            typed = typed.mid(dot + 1);
    const int start = smmEdit->CharOffsetOf(line, column - int(typed.size()));
    smmEdit->SelectCharRange(start, int(typed.size()));
    // Several entries are joined by commas without blanks; the selection set just before makes
    // them replace the typed word.
    smmEdit->ReplaceSelection(parts.join(QLatin1Char(',')));
}
