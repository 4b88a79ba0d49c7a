#pragma once

#include "shell/DlgForm.h"

#include <QStringList>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TAppLanguage;

// The dialog that adds or edits one language of the language list: its display name and its
// language file. OK is enabled while both are filled; a name that is already in the list
// (TakenNames, compared trimmed and without regard to case) is refused with a message.
class TfmAddLang : public TfmDialog
{
    Q_OBJECT
public:
    explicit TfmAddLang(QWidget *Owner = nullptr);

    QLabel *laLangName = nullptr;
    QLineEdit *edLangName = nullptr;
    QLabel *laLangFile = nullptr;
    QLineEdit *edLangFile = nullptr;
    QToolButton *buLangFile = nullptr;
    QPushButton *buOK = nullptr;
    QPushButton *buCancel = nullptr;

    // The folder the file browser opens in.
    QString InitialDir() const { return m_initialDir; }
    void SetInitialDir(const QString &Value) { m_initialDir = Value; }
    // The names the dialog refuses.
    void SetTakenNames(const QStringList &Names) { m_takenNames = Names; }

    void FormCreate() override;
    void InitHelpContext() override;
    void FormCloseQuery(bool &CanClose) override;

    // OK follows whether both trimmed texts are filled.
    void edLangNameChange();
    // Leaving the file edit: an empty name takes the existing file's "LanguageName" of
    // "General Settings" (empty when it has none).
    void edLangFileExit();
    // The file browser.
    void buLangFileClick();

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    QString m_initialDir;
    QStringList m_takenNames;
};

// Runs the dialog captioned "Add Language" on a cleared Item; on OK the item takes the two
// texts as typed. Answers whether OK was pressed.
bool AddLanguageDialog(TAppLanguage *Item, const QString &InitialDir, const QStringList &TakenNames = {});
// Runs the dialog captioned Edit "name" Language on Item's name and file; on OK the item takes
// the two texts as typed.
bool EditLanguageDialog(TAppLanguage *Item, const QString &InitialDir, const QStringList &TakenNames = {});
