#pragma once

#include "sql/FindTextF.h"

class QPushButton;

// The replace dialog ("Replace Text", help context 1150). The settings are ReplaceSearchInfo's;
// OK replaces the next match (REPLACE_NEXT), Replace All every one (REPLACE_ALL), and the result
// is kept in ReplaceAction.
class TfmReplaceText : public TfmSearchText
{
    Q_OBJECT
public:
    explicit TfmReplaceText(QWidget *Owner = nullptr);

    void InitHelpContext() override;
    void ShowSearchInfo(const QString &Initial) override;
    void Finish(int Result) override;

    QLabel *laReplaceText = nullptr;
    QComboBox *cbReplace = nullptr;
    QCheckBox *chPrompt = nullptr;
    QPushButton *buNext = nullptr;
    QPushButton *buAll = nullptr;
    QPushButton *buCancel = nullptr;
    QPushButton *buHelp = nullptr;

protected:
    bool InitialCounts(const QString &Initial) const override { return !Initial.trimmed().isEmpty(); }
    bool Stores(int Result) const override;
    void StoreSearchInfo(int Result) override;

private:
    QStringList m_recentReplace;
};

// Shows the replace dialog proposing Initial; True when it was closed with OK or Replace All.
bool ShowReplaceDialog(const QString &Initial);
