#pragma once

#include "shell/DlgForm.h"

class QLabel;
class QListWidget;
class QPushButton;
class TRadioGroup;

// The first-run dialog "Welcome to Tidewell!": the environment style (child windows inside the
// main window, or floating windows) and the program language. Help context 670.
class TfmEnvPrefs : public TfmDialog
{
    Q_OBJECT
public:
    explicit TfmEnvPrefs(QWidget *Owner = nullptr);
    ~TfmEnvPrefs() override;

    QLabel *laWelcome = nullptr;
    TRadioGroup *rgEnvStyle = nullptr;
    QLabel *laLanguage = nullptr;
    QListWidget *lbLangs = nullptr;
    QPushButton *buOK = nullptr;
    QPushButton *buHelp = nullptr;

    void InitHelpContext() override;
    void FormCreate() override;

protected:
    // Escape ends the dialog as if it was closed: nothing chosen.
    void keyPressEvent(QKeyEvent *Event) override;
};

// The language selection dialog "Select Language" of the main window's command. Help context 477.
class TfmSelectLanguage : public TfmDialog
{
    Q_OBJECT
public:
    explicit TfmSelectLanguage(QWidget *Owner = nullptr);

    QListWidget *lbLangs = nullptr;

    void InitHelpContext() override;
    void FormCreate() override;
};

// Fills a language list: the default row ("Default - no localization (English)"), then the name of
// every language of the settings in order; the row ActiveLanguage + 1 is selected when it is one
// of the list's rows, else row 0.
void FillLanguageList(QListWidget *List);

// Runs the first-run dialog; on OK the settings take the chosen language (ActiveLanguage = row - 1,
// applied to the program's language source when the global data module exists) and style
// (MDIStyle). True exactly when the user pressed OK.
bool ShowEnvironmentPreferences();
// Runs the language selection dialog; on OK with a row that names a listed language (or the
// default row) the settings and the language source take it and the answer is True. Otherwise
// nothing changes.
bool ShowSelectLanguage();

// The program's answer to a help request: a topic by number (HELP_CONTEXT) opens its page, the
// contents (HELP_CONTENTS) open the help's first page; every request counts as handled.
inline constexpr int HELP_CONTENTS = 3;
bool ProgramHelpRequest(int Command, int Data);
