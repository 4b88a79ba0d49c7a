/*
 * Edits one section of the active language file as plain text lines. OpenSection reads the section
 * from the language source into the memo, WriteSection filters the lines and replaces the section
 * with them, and Save also translates an open form of that name again. The memo comes from a
 * replaceable factory, and its changes drive the enabled state of the save action. Switching
 * sections and closing the form both go through AskToSave while a section is open.
 */
#include "shell/FormLocalizeF.h"

#include "kit/SohoMessageDlg.h"
#include "platform/bars/ActionList.h"
#include "platform/classes/Application.h"
#include "platform/bars/Bars.h"
#include "shell/CommonFuncs.h"
#include "shell/FormHost.h"
#include "shell/GlobalDm.h"
#include "shell/ImagesDm.h"
#include "shell/LocalizedMessage.h"
#include "shell/QFormLocal.h"
#include "shell/QLocalSource.h"

#include "kit/KitImages.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

// The plain editor: the lines of a section, no commands of its own.
class PlainLocalizeMemo : public ILocalizeMemo
{
public:
    // The parent widget owns the edit, so this wrapper keeps a plain pointer and does not delete
    // it.
    explicit PlainLocalizeMemo(QWidget *Parent) : m_edit(new QPlainTextEdit(Parent))
    {
        m_edit->setObjectName(QStringLiteral("frmMemo"));
        m_edit->setLineWrapMode(QPlainTextEdit::NoWrap);
        m_edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        m_edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // OnChange is tested at each signal because it is assigned only after construction.
        QObject::connect(m_edit, &QPlainTextEdit::textChanged, m_edit, [this] {
            if (OnChange)
                OnChange();
        });
    }
    QWidget *Widget() override { return m_edit; }
    QStringList Lines() const override
    {
        QStringList lines = m_edit->toPlainText().split(QLatin1Char('\n'));
        // Text ending in a line break splits into an extra empty element: "a=1\n" gives "a=1" and
        // "". One such element is dropped, so empty text yields an empty list.
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
    void LoadLines(const QStringList &Lines) override
    {
        m_edit->setPlainText(Lines.join(QLatin1Char('\n')));
        m_edit->moveCursor(QTextCursor::Start);
        m_edit->ensureCursorVisible();
        // Resetting the flag does not emit textChanged, so OnChange is not raised for it;
        // OpenSection updates the save action itself after loading.
        m_edit->document()->setModified(false);
    }
    bool Modified() const override { return m_edit->document()->isModified(); }
    void SetModified(bool Value) override { m_edit->document()->setModified(Value); }
    QList<QAction *> ToolActions() override { return {}; }

private:
    QPlainTextEdit *m_edit;
};

// The static lives inside the function so that it exists from the first call, whatever the order
// in which global objects are initialised.
TLocalizeMemoFactory &memoFactory()
{
    static TLocalizeMemoFactory factory;
    return factory;
}

TQCustomLanguageSource *languageSource()
{
    return dmGlobal && dmGlobal->LangSource ? dmGlobal->LangSource : LocalizedMessageSource();
}

} // namespace

void SetLocalizeMemoFactory(TLocalizeMemoFactory Factory)
{
    // The factory is read in the editor's constructor, so a new one affects only editors made
    // afterwards.
    memoFactory() = std::move(Factory);
}

TfmFormLocalize::TfmFormLocalize(QWidget *Owner) : TBaseForm(Owner)
{
    setObjectName(QStringLiteral("fmFormLocalize"));
    resize(560, 420);
    KeepOwnCaption();

    m_bars = new TBarManager(this, QStringLiteral("bm"));
    TDockControl *top = m_bars->AddDockControl(QStringLiteral("dcTop"), dsTop);
    m_bars->AddDockControl(QStringLiteral("dcBottom"), dsBottom);
    m_bars->AddDockControl(QStringLiteral("dcLeft"), dsLeft);
    m_bars->AddDockControl(QStringLiteral("dcRight"), dsRight);
    if (dmImages)
        m_bars->SetImages(dmImages->MenuImages);

    m_actions = new TActionList(this, QStringLiteral("alLocalize"));
    m_aSave = m_actions->AddAction(QStringLiteral("aSave"), QStringLiteral("Save"), QKeySequence::Save);
    m_aSave->OnExecute = [this](TAction *) { Save(); };
    // The action exists before the memo does, hence the test of m_memo.
    m_aSave->OnUpdate = [this](TAction *a) { a->setEnabled(m_memo && m_memo->Modified()); };

    auto *client = m_bars->ClientArea();
    auto *layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    m_memo = memoFactory() ? memoFactory()(client) : std::make_unique<PlainLocalizeMemo>(client);
    layout->addWidget(m_memo->Widget());
    m_memo->OnChange = [this] { m_aSave->Update(); };
    // The memo shows a section's texts: they are not the editor's own to translate.
    TStringList excluded({m_memo->Widget()->objectName()});
    Localizer()->SetExcluded(&excluded);

    TBar *bar = m_bars->AddBar(QStringLiteral("ToolBar"), QStringLiteral("Tool Bar"), top);
    auto *save = m_bars->AddButton(QStringLiteral("bbSave"), QString());
    save->SetAction(m_aSave);
    bar->ItemLinks().Add(save);
    bool first = true;
    for (QAction *action : m_memo->ToolActions()) {
        bar->ItemLinks().Add(action, first);
        first = false;
    }
    m_aSave->Update();
}

TfmFormLocalize::~TfmFormLocalize() = default;

void TfmFormLocalize::InitHelpContext()
{
    SetHelpContext(this, 1090);
}

QRect TfmFormLocalize::MaximizedRect() const
{
    return RunningMDIStyle() ? QRect() : FloatingZoomRect();
}

bool TfmFormLocalize::AskToSave()
{
    // True means the caller may go on. The answer is compared as a button position, 1 for Yes and
    // 2 for No; any other value counts as Cancel. After No the memo stays marked as modified, and
    // it is up to the caller to replace its text or close.
    if (!m_memo->Modified())
        return true;
    const QString question = FormatMessage(GetLocalizedMessage(QStringLiteral("sSaveChangesTo"),
                                                               QStringLiteral("Save changes to %s?")),
                                           {m_section});
    const int answer = ShowCustomButtonsDialog(question, mtConfirmation,
                                               {GetLocalizedMessage(QStringLiteral("sYes"), QStringLiteral("Yes")),
                                                GetLocalizedMessage(QStringLiteral("sNo"), QStringLiteral("No")),
                                                GetLocalizedMessage(QStringLiteral("sCancel"), QStringLiteral("Cancel"))});
    if (answer == 1) {
        WriteSection();
        return true;
    }
    return answer == 2;
}

bool TfmFormLocalize::OpenSection(const QString &Name)
{
    // Opening the section that is already open changes nothing, so unsaved edits in the memo
    // survive.
    if (Name == m_section && !m_section.isEmpty())
        return true;
    // This must run before m_section changes: the question names m_section and WriteSection writes
    // to it, so the old text would otherwise land in the new section.
    if (!m_section.isEmpty() && !AskToSave())
        return false;
    m_section = Name;
    setWindowTitle(FormatMessage(GetLocalizedMessage(QStringLiteral("sLocalEditorCaption"),
                                                     QStringLiteral("Localization Editor - [%s]")),
                                 {Name}));
    TStringList lines;
    // With no source or no active language the list stays empty and is still loaded, so the
    // previous section's text does not remain under the new caption.
    if (TQCustomLanguageSource *source = languageSource(); source && source->ActiveLanguage() > -1) {
        source->SetSection(Name);
        source->ReadSectionValues(&lines);
    }
    m_memo->LoadLines(lines.List());
    m_aSave->Update();
    return true;
}

void TfmFormLocalize::WriteSection()
{
    TQCustomLanguageSource *source = languageSource();
    if (!source || source->ActiveLanguage() < 0 || m_section.isEmpty())
        return;
    TStringList lines;
    for (const QString &line : m_memo->Lines()) {
        const int eq = int(line.indexOf(QLatin1Char('=')));
        // A missing "=" gives -1 and a leading one gives 0, so both fail the first test; the
        // second drops names made only of blanks. "OK=Accept" has its "=" at 2 and is kept whole,
        // while "=Accept" is left out.
        if (eq > 0 && !line.left(eq).trimmed().isEmpty())
            lines.Add(line);
    }
    WithBatchedWrites(source, [&] {
        // The section is selected first because the two calls after it take no name. Erasing
        // before writing makes keys deleted in the memo disappear from the file too.
        source->SetSection(m_section);
        source->EraseSection();
        source->WriteSectionValues(&lines);
    });
    m_memo->SetModified(false);
    m_aSave->Update();
}

void TfmFormLocalize::Save()
{
    WriteSection();
    const QString section = m_section;
    // Both the class and the object name must match. When no form is found the null pointer passes
    // through the cast, and RelocalizeForm ignores it.
    QWidget *form = FindFormIf([&section](QWidget *w) {
        return qobject_cast<TBaseForm *>(w) && w->objectName() == section;
    });
    RelocalizeForm(qobject_cast<TBaseForm *>(form));
}

void TfmFormLocalize::FormCloseQuery(bool &CanClose)
{
    // The inherited check comes first, so the user is not asked about saving when closing is
    // already refused.
    TBaseForm::FormCloseQuery(CanClose);
    if (CanClose && !m_section.isEmpty())
        CanClose = AskToSave();
}

// ---- entry points ----

void ShowFormLocalizer(TBaseForm *Form)
{
    if (!Form)
        return;
    // The unique_ptr frees the editor once ShowModal returns. A new editor has no open section, so
    // OpenSection cannot stop to ask about unsaved changes here.
    std::unique_ptr<TfmFormLocalize> editor(CreateForm<TfmFormLocalize>());
    editor->OpenSection(Form->objectName());
    editor->ShowModal();
}

void RelocalizeForm(TBaseForm *Form)
{
    // The section is looked up by the form's object name, the same key ShowFormLocalizer opens, so
    // edits show only while the two agree.
    if (Form && Form->Localizer())
        Form->Localizer()->LocalizeSection(Form->objectName());
}
