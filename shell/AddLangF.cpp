/*
 * Runs the dialog that adds or edits one language, given by a display name and a file.
 * AddLanguageDialog and EditLanguageDialog differ in caption and starting texts and share
 * runLanguageDialog, which writes the item only after mrOk. Text changes switch the OK button; the
 * file and the name are checked in FormCloseQuery, which can keep the dialog open. Picking a file,
 * or leaving the file edit, fills a name that is still empty from the file itself.
 */
#include "shell/AddLangF.h"

#include "kit/SohoBtns.h"
#include "kit/SohoMessageDlg.h"
#include "platform/classes/Application.h"
#include "platform/ini/PlainIni.h"
#include "shell/CommonFuncs.h"
#include "shell/LocalizedMessage.h"
#include "shell/OptClasses.h"
#include "shell/QLocalSource.h"

#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <memory>

TfmAddLang::TfmAddLang(QWidget *Owner) : TfmDialog(Owner)
{
    setObjectName(QStringLiteral("fmAddLang"));
    resize(369, 92);

    laLangName = new QLabel(QStringLiteral("Language Name"), this);
    laLangName->setObjectName(QStringLiteral("laLangName"));
    laLangName->setGeometry(8, 10, 90, 16);
    edLangName = new QLineEdit(this);
    edLangName->setObjectName(QStringLiteral("edLangName"));
    edLangName->setGeometry(104, 8, 257, 22);
    laLangName->setBuddy(edLangName);

    laLangFile = new QLabel(QStringLiteral("Language File"), this);
    laLangFile->setObjectName(QStringLiteral("laLangFile"));
    laLangFile->setGeometry(8, 38, 90, 16);
    edLangFile = new QLineEdit(this);
    edLangFile->setObjectName(QStringLiteral("edLangFile"));
    edLangFile->setGeometry(104, 36, 233, 22);
    laLangFile->setBuddy(edLangFile);
    buLangFile = new QToolButton(this);
    buLangFile->setObjectName(QStringLiteral("buLangFile"));
    buLangFile->setText(QStringLiteral("..."));
    buLangFile->setGeometry(339, 36, 22, 22);
    // Without a focus policy the button stays out of the tab order and a click on it leaves the
    // focus where it was.
    buLangFile->setFocusPolicy(Qt::NoFocus);

    buOK = new QPushButton(QStringLiteral("&OK"), this);
    buOK->setObjectName(QStringLiteral("buOK"));
    buOK->setGeometry(206, 64, 75, 24);
    // Both edits start empty; edLangNameChange enables the button once they hold text.
    buOK->setEnabled(false);
    buCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    buCancel->setObjectName(QStringLiteral("buCancel"));
    buCancel->setGeometry(286, 64, 75, 24);
    buCancel->setAutoDefault(false);
    SetDefaultButton(buOK);
    SetButtonResult(buOK, mrOk);
    SetButtonResult(buCancel, mrCancel);
    SetCancelButton(buCancel);
    setTabOrder(edLangName, edLangFile);
    setTabOrder(edLangFile, buOK);
    setTabOrder(buOK, buCancel);
    // The caption comes from runLanguageDialog and may hold the language's name, so a translation
    // of the form must not replace it.
    KeepOwnCaption();

    connect(edLangName, &QLineEdit::textChanged, this, &TfmAddLang::edLangNameChange);
    connect(edLangFile, &QLineEdit::textChanged, this, &TfmAddLang::edLangNameChange);
    connect(buLangFile, &QToolButton::clicked, this, &TfmAddLang::buLangFileClick);
    // QLineEdit has no signal for every loss of focus, so eventFilter watches for FocusOut on this
    // edit.
    edLangFile->installEventFilter(this);
}

void TfmAddLang::FormCreate()
{
    TfmDialog::FormCreate();
    // The start value from the settings; a SetInitialDir after this point replaces it.
    m_initialDir = AppSettings().GetLanguageDefaultDir();
}

void TfmAddLang::InitHelpContext()
{
    SetHelpContext(this, 1190);
}

// The base answers first, and its refusal stands. The checks below concern OK alone, so Cancel
// closes the dialog whatever the edits hold.
void TfmAddLang::FormCloseQuery(bool &CanClose)
{
    TfmDialog::FormCloseQuery(CanClose);
    if (!CanClose || ModalResult() != mrOk)
        return;
    // Says why the dialog stays open and puts the user back into the edit at fault.
    const auto refuse = [&CanClose](QLineEdit *Edit, const QString &Key, const QString &Pattern, const QString &Value) {
        ShowErrorBox(FormatMessage(GetLocalizedMessage(Key, Pattern), {Value}));
        Edit->setFocus();
        Edit->selectAll();
        CanClose = false;
    };
    // A language is its file: one that cannot be read would be taken and show no text of its own.
    const QString file = edLangFile->text().trimmed();
    // A folder fails isFile and is refused like a missing file. The file is tested before the
    // name, so when both are wrong the user hears about the file.
    if (const QFileInfo info(file); !info.isFile() || !info.isReadable())
        return refuse(edLangFile, QStringLiteral("sLanguageFileMissing"),
                      QStringLiteral("The language file \"%s\" does not exist or cannot be read."), file);
    // The language source keys its languages by name: a second language of an equal name would
    // be lost there.
    const QString name = edLangName->text().trimmed();
    // With "English" taken, " english " is refused too. When a language is edited its own name
    // must not be in the list, or an unchanged name would be refused.
    for (const QString &taken : m_takenNames)
        if (taken.trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return refuse(edLangName, QStringLiteral("sLanguageNameExists"),
                          QStringLiteral("The language \"%s\" is already in the list."), name);
}

void TfmAddLang::edLangNameChange()
{
    buOK->setEnabled(!edLangName->text().trimmed().isEmpty() && !edLangFile->text().trimmed().isEmpty());
}

// Fills in the name only when the file exists and the name is blank, so a name the user typed is
// never overwritten.
void TfmAddLang::edLangFileExit()
{
    const QString file = edLangFile->text().trimmed();
    if (file.isEmpty() || !edLangName->text().trimmed().isEmpty() || !QFileInfo(file).isFile())
        return;
    // The empty default means that a file without a "LanguageName" leaves the name empty and OK
    // disabled.
    edLangName->setText(ReadPlainIniString(file, QString::fromLatin1(GENERAL_SETTINGS_SECTION),
                                           QStringLiteral("LanguageName"), QString(),
                                           &TQLanguageFile::DecodeFileBytes));
}

void TfmAddLang::buLangFileClick()
{
    const QString current = edLangFile->text().trimmed();
    // Browsing starts beside the file already entered: "/opt/lang/de.lng" opens "/opt/lang". The
    // initial folder serves only an empty edit.
    const QString folder = current.isEmpty() ? m_initialDir : QFileInfo(current).absolutePath();
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Browse"), folder,
                                                      QStringLiteral("All files (*)"));
    // An empty answer means the browser was cancelled; the edit keeps its text.
    if (file.isEmpty())
        return;
    edLangFile->setText(file);
    // setText causes no FocusOut, so the name is looked up here directly.
    edLangFileExit();
}

// The event is watched, not consumed: the base filter sees it as well, and its answer is returned.
bool TfmAddLang::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == edLangFile && Event->type() == QEvent::FocusOut)
        edLangFileExit();
    return TfmDialog::eventFilter(Watched, Event);
}

namespace {

// Item must not be null. It keeps its values unless the run ends with mrOk.
bool runLanguageDialog(TAppLanguage *Item, const QString &Caption, const QString &InitialDir,
                       const QStringList &TakenNames)
{
    std::unique_ptr<TfmAddLang> form(CreateForm<TfmAddLang>());
    form->setWindowTitle(Caption);
    form->edLangName->setText(Item->Name);
    form->edLangFile->setText(Item->FileName);
    form->SetInitialDir(InitialDir);
    form->SetTakenNames(TakenNames);
    if (form->ShowModal() != mrOk)
        return false;
    Item->Name = form->edLangName->text();
    Item->FileName = form->edLangFile->text();
    return true;
}

} // namespace

bool AddLanguageDialog(TAppLanguage *Item, const QString &InitialDir, const QStringList &TakenNames)
{
    // Clearing comes before the run, so Item stays empty after Cancel.
    Item->Name.clear();
    Item->FileName.clear();
    return runLanguageDialog(Item, GetLocalizedMessage(QStringLiteral("sAddLanguage"), QStringLiteral("Add Language")),
                             InitialDir, TakenNames);
}

bool EditLanguageDialog(TAppLanguage *Item, const QString &InitialDir, const QStringList &TakenNames)
{
    // The pattern is translated first and the name put in afterwards: "German" gives the caption
    // Edit "German" Language.
    const QString pattern =
        GetLocalizedMessage(QStringLiteral("sEditLanguage"), QStringLiteral("Edit \"%s\" Language"));
    return runLanguageDialog(Item, FormatMessage(pattern, {Item->Name}), InitialDir, TakenNames);
}
