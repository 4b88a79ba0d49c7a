#pragma once

#include "platform/classes/ShortCut.h"
#include "shell/BaseF.h"
#include "shell/RegControls.h"
#include "shell/SingleListFr.h"

#include <QLineEdit>

class QLabel;
class QPushButton;
class TAction;
class TActionList;

// One external tool while the tools dialog is open.
struct TExternalToolInfo : TListItemData {
    QString Title;
    QString WorkDir;
    QString Params;
    QString ProgramFile;
    TShortCut HotKey = scNone;
};

// A key edit that takes one key combination with Ctrl or Alt (Shift may come with them): a key
// without a modifier, or with Shift alone, is refused and the edit keeps what it held. Backspace
// or Delete alone clear it.
class THotKeyEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit THotKeyEdit(QWidget *Parent = nullptr);

    TShortCut HotKey() const { return m_hotKey; }
    void SetHotKey(TShortCut Value);
    QKeySequence KeySequence() const { return ShortCutToKeySequence(m_hotKey); }

signals:
    void hotKeyChanged();

protected:
    void keyPressEvent(QKeyEvent *Event) override;
    bool event(QEvent *Event) override;

private:
    TShortCut m_hotKey = scNone;
};

// The dialog that edits one external tool.
class TfmAddExtTool : public TBaseForm
{
    Q_OBJECT
public:
    explicit TfmAddExtTool(QWidget *Owner = nullptr);

    void InitHelpContext() override;

    QLineEdit *edTitle = nullptr;
    THotKeyEdit *edShortCut = nullptr;
    TBrowseEdit *edProgram = nullptr; // picks the file to run
    QLineEdit *edWorkDir = nullptr;
    QLineEdit *edParams = nullptr;
    QPushButton *buOK = nullptr;
    QPushButton *buCancel = nullptr;
    TActionList *alMain = nullptr;
    TAction *aOK = nullptr;

    void Fill(const TExternalToolInfo &Info);
    void Read(TExternalToolInfo &Info) const;
};

// The one-tool dialog for a new tool; nullptr after Cancel. The caller owns the result.
std::unique_ptr<TExternalToolInfo> AddExternalTool();
// The one-tool dialog on Info; Info changes only on OK.
bool EditExternalTool(TExternalToolInfo *Info);
