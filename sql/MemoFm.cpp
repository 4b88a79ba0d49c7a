/*
 * Builds a plain-text editor frame with a status bar and search commands, and lets the
 * localization editor use it for its sections. Searching goes through a small adapter that hands
 * the memo's text, selection and replacements to the shared search code. The modified state lives
 * in three places, the status panel, a member flag and the document's own flag, and one setter
 * keeps them in step. A text change sets that state, so code that loads text has to clear it
 * afterwards. The caret panel is refreshed when a key or mouse button is released.
 */
#include "sql/MemoFm.h"

#include "kit/KitImages.h"
#include "platform/bars/ActionList.h"
#include "platform/classes/Ownership.h"
#include "platform/classes/StatusBar.h"
#include "shell/CommonFuncs.h"
#include "shell/FormLocalizeF.h"
#include "shell/ImagesDm.h"
#include "shell/LocalizedMessage.h"
#include "sql/FindTextF.h"
#include "sql/ReplaceTextF.h"
#include "sql/TextSearch.h"

#include <QEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

// The search target of the memo: its document's positions, which are indices into its plain text.
class PlainTarget : public ISearchTarget
{
public:
    explicit PlainTarget(QPlainTextEdit *Memo) : m(Memo) {}

    QString Text() const override { return m->toPlainText(); }
    void GetSelection(int &Start, int &End) const override
    {
        const QTextCursor c = m->textCursor();
        Start = c.selectionStart();
        End = c.selectionEnd();
    }
    void SetSelection(int Anchor, int Caret) override
    {
        QTextCursor c = m->textCursor();
        c.setPosition(Anchor);
        c.setPosition(Caret, QTextCursor::KeepAnchor);
        m->setTextCursor(c);
    }
    void ReplaceRange(int Start, int End, const QString &With) override
    {
        // A separate cursor makes the change, so the memo's own cursor is not moved to the
        // replaced range; Qt only adjusts its position for the edit.
        QTextCursor c(m->document());
        c.setPosition(Start);
        c.setPosition(End, QTextCursor::KeepAnchor);
        c.insertText(With);
    }
    void ScrollCaretIntoView() override { m->ensureCursorVisible(); }
    void BeginEdit() override
    {
        // The cursor is kept in a member because the block must be closed by EndEdit, a later
        // call. Everything replaced in between becomes a single undo step.
        m_edit = QTextCursor(m->document());
        m_edit.beginEditBlock();
    }
    void EndEdit() override { m_edit.endEditBlock(); }
    void FreezePainting(bool Frozen) override { m->setUpdatesEnabled(!Frozen); }

private:
    QPlainTextEdit *m;
    QTextCursor m_edit;
};

// The selection with line breaks as in the plain text.
QString SelectedText(const QPlainTextEdit *Memo)
{
    // QTextCursor separates paragraphs with U+2029, while toPlainText uses a newline. Without the
    // swap, a selection over two lines offered as search text would not match the text searched.
    return Memo->textCursor().selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

} // namespace

TMemoFrame::TMemoFrame(QWidget *Owner) : QFrame(Owner)
{
    SetOwnerKind(this, TOwnerKind::Frame);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    layout->addWidget(Memo);

    StatusBar = new TStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    for (int width : {200, 60, 50})
        StatusBar->AddPanel(width);
    layout->addWidget(StatusBar);

    Actions = new TActionList(this, QStringLiteral("Actions"));
    if (dmImages)
        Actions->SetImages(dmImages->MenuImages);
    const auto action = [this](const char *name, const QString &caption, const QString &hint, const QKeySequence &key,
                               int image) {
        TAction *a = Actions->AddAction(QLatin1String(name), caption, key, image);
        a->setToolTip(hint);
        // Hidden and disabled until OfferSearchCommands, so a container that does not offer
        // searching gets neither the entries nor their shortcuts.
        a->setVisible(false);
        a->setEnabled(false);
        return a;
    };
    aFind = action("aFind", QStringLiteral("Find..."), QStringLiteral("Find text"), QKeySequence(Qt::CTRL | Qt::Key_F),
                   MenuImage::Find);
    aReplace = action("aReplace", QStringLiteral("Replace..."), QStringLiteral("Replace text"),
                      QKeySequence(Qt::CTRL | Qt::Key_R), MenuImage::Replace);
    aSearchAgain = action("aSearchAgain", QStringLiteral("Search Again"), QStringLiteral("Search Again"),
                          QKeySequence(Qt::CTRL | Qt::Key_G), MenuImage::SearchAgain);
    aFind->OnExecute = [this](TAction *) { FindExecute(); };
    aReplace->OnExecute = [this](TAction *) { ReplaceExecute(); };
    aSearchAgain->OnExecute = [this](TAction *) { SearchAgainExecute(); };
    aSearchAgain->OnUpdate = [this](TAction *a) { a->setEnabled(m_lastFindFound); };

    connect(Memo, &QPlainTextEdit::textChanged, this, [this] { SetModified(true); });
    Memo->installEventFilter(this);
    Memo->viewport()->installEventFilter(this);
}

bool TMemoFrame::eventFilter(QObject *Watched, QEvent *Event)
{
    // Keys are delivered to the memo itself but mouse events to its viewport, which is why both
    // are filtered. On release the caret has already moved, so the panel shows its new place.
    if ((Watched == Memo && Event->type() == QEvent::KeyRelease)
        || (Watched == Memo->viewport() && Event->type() == QEvent::MouseButtonRelease))
        UpdateStatusBar();
    return QFrame::eventFilter(Watched, Event);
}

void TMemoFrame::OfferSearchCommands()
{
    for (TAction *a : {aFind, aReplace}) {
        a->setVisible(true);
        a->setEnabled(true);
    }
    aSearchAgain->setVisible(true);
    // Sets the enabled state through OnUpdate, from m_lastFindFound, instead of enabling it
    // outright as the loop does for the other two.
    aSearchAgain->Update();
}

void TMemoFrame::SetModified(bool Value)
{
    StatusBar->SetPanelText(1, Value ? GetLocalizedMessage(QStringLiteral("sModified"), QStringLiteral("Modified")) : QString());
    m_modified = Value;
    Memo->document()->setModified(Value);
}

void TMemoFrame::RefreshModified()
{
    // Reads the flag back from the document, so a change made directly on the document also
    // reaches the panel and m_modified.
    SetModified(Memo->document()->isModified());
}

void TMemoFrame::UpdateStatusBar()
{
    const QTextCursor c = Memo->textCursor();
    StatusBar->SetPanelText(0, FormatMessage(GetLocalizedMessage(QStringLiteral("sColRowInfo"),
                                                                 QStringLiteral("Line: %3d   Col: %3d")),
                                             {QString::number(c.blockNumber() + 1),
                                              QString::number(c.positionInBlock() + 1)}));
    RefreshModified();
}

bool TMemoFrame::DoFind(bool Again, bool ReplaceMode)
{
    PlainTarget target(Memo);
    return FindInTarget(target, TSearchFrame::Memo, ReplaceMode ? ReplaceSearchInfo : FindSearchInfo, Again);
}

void TMemoFrame::FindExecute()
{
    // Cancelling the dialog leaves m_lastFindFound as it was, so Search Again keeps the state of
    // the last search that was run.
    if (ShowFindDialog(SelectedText(Memo)))
        m_lastFindFound = DoFind(false, false);
}

void TMemoFrame::SearchAgainExecute()
{
    // The result is not stored: a repeat that reaches the end of the matches leaves Search Again
    // enabled.
    DoFind(true, false);
}

void TMemoFrame::ReplaceExecute()
{
    if (ShowReplaceDialog(SelectedText(Memo)))
        DoReplace();
}

void TMemoFrame::DoReplace()
{
    PlainTarget target(Memo);
    ReplaceInTarget(target, TSearchFrame::Memo, ReplaceSearchInfo);
}

// ---- the localization editor's memo -------------------------------------------------------------

namespace {

class MemoFrameLocalizeMemo : public ILocalizeMemo
{
public:
    // The frame is a child of Parent, which owns it; this wrapper holds a plain pointer and does
    // not delete it.
    explicit MemoFrameLocalizeMemo(QWidget *Parent) : m_frame(new TMemoFrame(Parent))
    {
        m_frame->setObjectName(QStringLiteral("frmMemo"));
        m_frame->OfferSearchCommands();
        QObject::connect(m_frame->Memo, &QPlainTextEdit::textChanged, m_frame, [this] {
            if (OnChange)
                OnChange();
        });
    }
    QWidget *Widget() override { return m_frame; }
    QStringList Lines() const override
    {
        QStringList lines = m_frame->Memo->toPlainText().split(QLatin1Char('\n'));
        // A final line break does not count as another line: "a\nb\n" gives a and b. Empty text
        // splits into one empty string, which is dropped here, so the result is an empty list.
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
    void LoadLines(const QStringList &Lines) override
    {
        // Setting the text fires textChanged, which marks the frame modified and calls OnChange.
        // The flag is therefore cleared after the load, and before UpdateStatusBar, which copies
        // the document's flag.
        m_frame->Memo->setPlainText(Lines.join(QLatin1Char('\n')));
        m_frame->Memo->moveCursor(QTextCursor::Start);
        m_frame->Memo->ensureCursorVisible();
        m_frame->SetModified(false);
        m_frame->UpdateStatusBar();
    }
    bool Modified() const override { return m_frame->Modified(); }
    void SetModified(bool Value) override { m_frame->SetModified(Value); }
    QList<QAction *> ToolActions() override { return {m_frame->aFind, m_frame->aReplace, m_frame->aSearchAgain}; }

private:
    TMemoFrame *m_frame;
};

} // namespace

void InstallMemoFrameInLocalizer()
{
    SetLocalizeMemoFactory([](QWidget *Parent) { return std::make_unique<MemoFrameLocalizeMemo>(Parent); });
}
