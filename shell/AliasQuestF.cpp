/*
 * Asks what to do with an alias that is registered already and answers with a TAliasAction code.
 * ShowAliasActionDialog fills the form, runs it and reads Action afterwards, since the modal
 * result tells only whether a button answered. The buttons' click handlers set Action, and a run
 * that ends otherwise becomes aaAbort in FormCloseQuery.
 */
#include "shell/AliasQuestF.h"

#include "kit/SohoBtns.h"
#include "kit/SohoInputQuery.h"
#include "kit/SohoMessageDlg.h"
#include "shell/LocalizedMessage.h"

#include <QLabel>
#include <QPushButton>

TfmAliasAction::TfmAliasAction(QWidget *Owner) : TBaseForm(Owner)
{
    setObjectName(QStringLiteral("fmAliasAction"));
    setWindowTitle(QStringLiteral("Question"));
    SetBorderStyle(TFormBorderStyle::Dialog);
    SetPosition(poScreenCenter);
    setFixedSize(414, 98);

    laMessage = new QLabel(this);
    laMessage->setObjectName(QStringLiteral("laMessage"));
    laMessage->setAlignment(Qt::AlignCenter);
    laMessage->setWordWrap(true);
    laMessage->setGeometry(8, 4, 398, 56);

    const auto button = [this](const char *Name, const QString &Caption, int Left) {
        auto *b = new QPushButton(Caption, this);
        b->setObjectName(QLatin1String(Name));
        b->setGeometry(Left, 66, 90, 25);
        return b;
    };
    buReplace = button("buReplace", QStringLiteral("&Replace"), 13);
    buSkip = button("buSkip", QStringLiteral("&Skip"), 111);
    buRename = button("buRename", QStringLiteral("Re&name..."), 209);
    buAbort = button("buAbort", QStringLiteral("&Abort"), 307);
    // Each click decides the action first; the modal result then closes the dialog.
    connect(buReplace, &QPushButton::clicked, this, [this] { buReplaceClick(); });
    connect(buSkip, &QPushButton::clicked, this, [this] { buSkipClick(); });
    connect(buRename, &QPushButton::clicked, this, [this] { buRenameClick(); });
    connect(buAbort, &QPushButton::clicked, this, [this] { buAbortClick(); });
    SetDefaultButton(buReplace);
    SetCancelButton(buAbort);
    // Qt calls slots in the order of connection, so these must stay below the click handlers.
    // Rename gets no result here, because its name prompt can be cancelled; buRenameClick sets
    // mrOk itself.
    SetButtonResult(buReplace, mrOk);
    SetButtonResult(buSkip, mrOk);
    SetButtonResult(buAbort, mrOk);
}

void TfmAliasAction::FormCreate()
{
    TBaseForm::FormCreate();
    // Zero stands for no answer yet; no TAliasAction has that value.
    Action = 0;
}

// Escape clicks buAbort and arrives here with mrOk and aaAbort. The close box arrives with
// mrCancel, and the action is set here.
void TfmAliasAction::FormCloseQuery(bool &CanClose)
{
    TBaseForm::FormCloseQuery(CanClose);
    // The close box and Escape stop the registration as Abort does.
    if (ModalResult() != mrOk)
        Action = aaAbort;
}

// The second question appears only with AskForAll; No to it still replaces this one database.
void TfmAliasAction::buReplaceClick()
{
    Action = AskForAll && ConfirmYesNo(GetLocalizedMessage(QStringLiteral("sReplaceAll"),
                                                           QStringLiteral("Do you wish to replace all such databases?")))
                 ? aaReplaceAll
                 : aaReplace;
}

// As for Replace, No to the second question skips just this database.
void TfmAliasAction::buSkipClick()
{
    Action = AskForAll && ConfirmYesNo(GetLocalizedMessage(QStringLiteral("sSkipAll"),
                                                           QStringLiteral("Do you wish to skip all such databases?")))
                 ? aaSkipAll
                 : aaSkip;
}

void TfmAliasAction::buRenameClick()
{
    // The prompt works on a copy. When it is cancelled, Alias and Action stay as they are and the
    // dialog remains open for another choice.
    QString value = Alias;
    if (!ShowInputQuery(GetLocalizedMessage(QStringLiteral("sRename"), QStringLiteral("Rename")),
                        GetLocalizedMessage(QStringLiteral("sInputNewAlias"), QStringLiteral("Input new alias :")), value))
        return;
    Alias = value;
    Action = aaRename;
    SetModalResult(mrOk);
}

void TfmAliasAction::buAbortClick()
{
    Action = aaAbort;
}

int ShowAliasActionDialog(QString &Alias, bool AskForAll)
{
    std::unique_ptr<TfmAliasAction> form(CreateForm<TfmAliasAction>());
    form->Alias = Alias;
    form->AskForAll = AskForAll;
    // The label takes plain line feeds, so the pattern's CR LF pairs are converted after the alias
    // is put in.
    form->laMessage->setText(
        GetLocalizedMessage(QStringLiteral("sAliasAlreadyExists"),
                            QStringLiteral("\r\nDatabase with alias '%s' is already registered.\r\nWhat action do you "
                                           "prefer to execute?"))
            .replace(QStringLiteral("%s"), Alias)
            .replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    form->ShowModal();
    // The caller's alias changes only for a rename; for other answers it keeps its value.
    if (form->Action == aaRename)
        Alias = form->Alias;
    // An Action still at zero counts as Abort, so the caller never receives a value outside the
    // enum.
    return form->Action == 0 ? aaAbort : form->Action;
}
