#pragma once

#include "shell/BaseF.h"

class QLabel;
class QPushButton;

// The question the explorer asks when a database it registers has an alias that is registered
// already: replace that registration, skip the new one, rename it, or stop.

// The answers of ShowAliasActionDialog.
enum TAliasAction : int {
    aaReplace = 1,
    aaSkip = 2,
    aaRename = 3, // Alias holds the new alias
    aaAbort = 4,
    aaReplaceAll = 5,
    aaSkipAll = 6,
};

// Asks about Alias; with AskForAll, Replace and Skip ask whether to do the same for every such
// database.
int ShowAliasActionDialog(QString &Alias, bool AskForAll);

class TfmAliasAction : public TBaseForm
{
    Q_OBJECT
public:
    explicit TfmAliasAction(QWidget *Owner = nullptr);

    void FormCreate() override;
    void FormCloseQuery(bool &CanClose) override;
    void buReplaceClick();
    void buSkipClick();
    void buRenameClick();
    void buAbortClick();

    QLabel *laMessage = nullptr;
    QPushButton *buReplace = nullptr;
    QPushButton *buSkip = nullptr;
    QPushButton *buRename = nullptr;
    QPushButton *buAbort = nullptr;

    int Action = 0;
    QString Alias;
    bool AskForAll = false;
};
