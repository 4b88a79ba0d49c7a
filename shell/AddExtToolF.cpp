/*
 * Records a key combination in a line edit and runs a modal dialog that edits one external tool.
 * AddExternalTool and EditExternalTool create the form, run it and copy the texts into a record
 * only when the run ends with mrOk. The OK button has no modal result of its own: its click
 * executes aOK, which may refuse the program and otherwise sets mrOk. A change of the title or
 * program text makes alMain update aOK, whose enabled state is then mirrored on the button.
 */
#include "shell/AddExtToolF.h"

#include "kit/SohoBtns.h"
#include "kit/SohoMessageDlg.h"
#include "platform/bars/ActionList.h"
#include "platform/classes/Application.h"
#include "shell/LocalizedMessage.h"
#include "shell/RegControls.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

using localized::msg;

namespace {

constexpr int kHelpContext = 1180;

} // namespace

using regcontrols::Named;

// ---- hot key edit ----

THotKeyEdit::THotKeyEdit(QWidget *Parent) : QLineEdit(Parent)
{
    // Typed characters must not reach the text, which is written by SetHotKey alone and so keeps
    // matching m_hotKey.
    setReadOnly(true);
    setContextMenuPolicy(Qt::NoContextMenu);
    SetHotKey(scNone);
}

// The signal goes out on each call, even when the value is the one already held.
void THotKeyEdit::SetHotKey(TShortCut Value)
{
    m_hotKey = Value;
    const QKeySequence sequence = ShortCutToKeySequence(Value);
    setText(sequence.isEmpty() ? QStringLiteral("None") : sequence.toString(QKeySequence::NativeText));
    emit hotKeyChanged();
}

bool THotKeyEdit::event(QEvent *Event)
{
    // Tab and the dialog's keys with a modifier belong to the edit while it has the focus.
    if (Event->type() == QEvent::ShortcutOverride) {
        const auto *key = static_cast<QKeyEvent *>(Event);
        // An accepted ShortcutOverride makes Qt deliver the key as an ordinary key press. Without
        // it a combination such as Ctrl+Shift+L would run the form's Localize action instead of
        // being recorded.
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) {
            Event->accept();
            return true;
        }
    }
    return QLineEdit::event(Event);
}

void THotKeyEdit::keyPressEvent(QKeyEvent *Event)
{
    const int key = Event->key();
    // Only Shift, Ctrl and Alt count. Meta and the keypad flag are dropped, so Meta+K arrives
    // below as a plain K and is refused.
    const Qt::KeyboardModifiers mods = Event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
        // A modifier pressed alone is the beginning of a combination; the held key stays until a
        // further key arrives.
        return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        if (!(mods & (Qt::ControlModifier | Qt::AltModifier))) {
            // Focus moves and the dialog's buttons keep their keys.
            QLineEdit::keyPressEvent(Event);
            // An ignored event travels on to the dialog, where Escape clicks the cancel button.
            // With Ctrl or Alt held, as in Ctrl+Tab, the key is recorded instead.
            Event->ignore();
            return;
        }
        break;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        // Shift+Delete does not clear: it leaves the switch and is refused as Shift alone.
        // Ctrl+Delete is recorded like other keys.
        if (mods == Qt::NoModifier) {
            SetHotKey(scNone);
            return;
        }
        break;
    default:
        break;
    }
    // Accepted before the refusal, so that a refused key ends here and does not reach the dialog.
    Event->accept();
    if (!(mods & (Qt::ControlModifier | Qt::AltModifier)))
        return;
    const TShortCut code = KeySequenceToShortCut(QKeySequence(QKeyCombination(mods, Qt::Key(key))));
    // A combination that has no shortcut code converts to scNone; setting it would wipe the held
    // key.
    if (code != scNone)
        SetHotKey(code);
}

// ---- the dialog ----

TfmAddExtTool::TfmAddExtTool(QWidget *Owner) : TBaseForm(Owner)
{
    setObjectName(QStringLiteral("fmAddExtTool"));
    setWindowTitle(QStringLiteral("Add External Tool"));
    SetPosition(poScreenCenter);
    SetBorderStyle(TFormBorderStyle::Dialog);
    setFixedSize(330, 262);

    edTitle = Named(new QLineEdit(this), "edTitle", QRect(8, 24, 314, 22));
    regcontrols::Label(this, "laTitle", QStringLiteral("Title"), edTitle, 8, 6);
    edShortCut = Named(new THotKeyEdit(this), "edShortCut", QRect(8, 68, 314, 22));
    regcontrols::Label(this, "laShortCut", QStringLiteral("Hot Key"), edShortCut, 8, 50);
    edProgram = Named(new TBrowseEdit(TBrowseEdit::TKind::FileOpen, this), "edProgram", QRect(8, 112, 314, 22));
    // Programs here have no extension of their own; OK checks the file's executable bit.
    edProgram->Filter = QStringLiteral("All Files (*)|*");
    regcontrols::Label(this, "laProgram", QStringLiteral("Program"), edProgram, 8, 94);
    edWorkDir = Named(new QLineEdit(this), "edWorkDir", QRect(8, 156, 314, 22));
    regcontrols::Label(this, "laWorkDir", QStringLiteral("Working Dir"), edWorkDir, 8, 138);
    edParams = Named(new QLineEdit(this), "edParams", QRect(8, 200, 314, 22));
    regcontrols::Label(this, "laParams", QStringLiteral("Parameters"), edParams, 8, 182);
    buOK = Named(new QPushButton(QStringLiteral("OK"), this), "buOK", QRect(166, 232, 75, 25));
    buCancel = Named(new QPushButton(QStringLiteral("Cancel"), this), "buCancel", QRect(247, 232, 75, 25));
    setTabOrder(edTitle, edShortCut);
    setTabOrder(edShortCut, edProgram);
    setTabOrder(edProgram, edWorkDir);
    setTabOrder(edWorkDir, edParams);
    setTabOrder(edParams, buOK);
    setTabOrder(buOK, buCancel);

    alMain = new TActionList(this, QStringLiteral("alMain"));
    aOK = alMain->AddAction(QStringLiteral("aOK"), QStringLiteral("OK"));
    // Blanks count: a title of one blank is a title.
    aOK->OnUpdate = [this](TAction *Sender) { Sender->setEnabled(!edTitle->text().isEmpty() && !edProgram->text().isEmpty()); };
    // Runs on OK. Returning without a modal result keeps the dialog open with what was typed.
    aOK->OnExecute = [this](TAction *) {
        // A file that is there but cannot run would fail only when the tool is used.
        const QFileInfo program(edProgram->text());
        // A path that does not exist is let through, so a bare command name passes. An existing
        // folder, or a file without the executable bit, is refused.
        if (program.exists() && (!program.isFile() || !program.isExecutable())) {
            ShowErrorBox(FormatMessage(msg("sNotExecutable", "\"%s\" is not an executable program."), {edProgram->text()}));
            edProgram->setFocus();
            return;
        }
        SetModalResult(mrOk);
    };
    // The click goes through the action instead of SetButtonResult, which would end the run
    // without the check of the program.
    connect(buOK, &QPushButton::clicked, aOK, [this] { aOK->Execute(); });
    connect(aOK, &QAction::changed, buOK, [this] { buOK->setEnabled(aOK->isEnabled()); });
    // These are the two texts that aOK's OnUpdate reads; the other edits may stay empty.
    for (QLineEdit *e : std::initializer_list<QLineEdit *>{edTitle, edProgram})
        connect(e, &QLineEdit::textChanged, alMain, [this] { alMain->UpdateActions(); });
    SetDefaultButton(buOK);
    SetCancelButton(buCancel);
    SetButtonResult(buCancel, mrCancel);
    // Both edits are still empty, so this disables aOK. It has to follow the connection to
    // QAction::changed, or the button would miss that change and start enabled.
    alMain->UpdateActions();
}

void TfmAddExtTool::InitHelpContext()
{
    SetHelpContext(this, kHelpContext);
}

// Called after Create, because the localizer also translates "Text" properties and could otherwise
// replace the tool's values.
void TfmAddExtTool::Fill(const TExternalToolInfo &Info)
{
    edTitle->setText(Info.Title);
    edShortCut->SetHotKey(Info.HotKey);
    edProgram->setText(Info.ProgramFile);
    edWorkDir->setText(Info.WorkDir);
    edParams->setText(Info.Params);
    alMain->UpdateActions();
}

// Takes the texts as typed, without trimming, and leaves the other members of Info alone.
void TfmAddExtTool::Read(TExternalToolInfo &Info) const
{
    Info.Title = edTitle->text();
    Info.HotKey = edShortCut->HotKey();
    Info.ProgramFile = edProgram->text();
    Info.WorkDir = edWorkDir->text();
    Info.Params = edParams->text();
}

std::unique_ptr<TExternalToolInfo> AddExternalTool()
{
    TfmAddExtTool form;
    // Create binds the localizer, which may set the caption, so the caption is set afterwards. The
    // Create inside ShowModal then finds the form made and does nothing.
    form.Create();
    form.setWindowTitle(GetLocalizedMessage(QStringLiteral("sAddCaption"), QStringLiteral("New External Tool")));
    if (form.ShowModal() != mrOk)
        return nullptr;
    auto info = std::make_unique<TExternalToolInfo>();
    form.Read(*info);
    return info;
}

bool EditExternalTool(TExternalToolInfo *Info)
{
    if (!Info)
        return false;
    TfmAddExtTool form;
    form.Create();
    form.setWindowTitle(GetLocalizedMessage(QStringLiteral("sEditCaption"), QStringLiteral("Edit External Tool Info")));
    form.Fill(*Info);
    if (form.ShowModal() != mrOk)
        return false;
    form.Read(*Info);
    return true;
}
