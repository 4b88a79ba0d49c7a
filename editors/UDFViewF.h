#pragma once

#include "shell/DBDependF.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class TDDLFrame;
class TPageControl;

// The editor of one user-defined function of a registered database: its name, its shared
// library, its return type and whether it aggregates, and on a second page its CREATE statement.
// Compile carries the page into the schema model, which creates or replaces the function. Edits
// not yet compiled survive page switches, and closing the window asks what to do with them.
class TfmUDFView : public TfmDBDepend
{
    Q_OBJECT
public:
    explicit TfmUDFView(QWidget *Owner = nullptr);
    ~TfmUDFView() override;

    enum TPage { pgUDF = 0, pgDDL };

    TPageControl *Pages = nullptr;
    QWidget *tsUDF = nullptr;
    QLabel *laName = nullptr;
    QLineEdit *edName = nullptr;
    QLabel *laLibName = nullptr;
    QLineEdit *edLibName = nullptr;
    QLabel *laReturns = nullptr;
    QComboBox *cbReturns = nullptr;
    QCheckBox *chAggregate = nullptr;
    QWidget *tsDDL = nullptr;
    QWidget *paDDL = nullptr;
    TDDLFrame *DDLFrame = nullptr;

    // ---- overridden ----
    void InitHelpContext() override;
    int GetObjectTypeCode() const override;
    int GetPluginObjectKind() const override;
    QString GetStorageKey() const override;
    QString GetStorageSection() const override;
    QString GetBarsStorageKey() const override;
    QString GetLocalizationName() const override;
    void OpenNewObject(const QString &Name, TMyDatabase *Database) override;
    void ShowSQLHelp() override;
    void CompileObject() override;
    void PrintObject() override;
    void RefreshObject() override;
    void FormCreate() override;
    void FormCloseQuery(bool &CanClose) override;

    // Compile: True when the server took the function (errors are shown).
    bool Compile();
    void LoadUDF();
    void ShowDDL();
    // The statement that creates a function of the page's values.
    QString PageCreateSQL() const;

private:
    void BuildComponents();
    void BuildToolBar();
    void pageEdited();

    bool m_loading = false;
    // The page holds edits not compiled yet.
    bool m_edited = false;
};

// Opens the editor of a function of Database: the open one brought to the front, else a new one.
// Nothing when the database does not hold the function (nullptr).
TfmUDFView *OpenUDFEditor(const QString &Name, TMyDatabase *Database);
// Opens an editor of a new function of Database.
TfmUDFView *OpenNewUDFEditor(TMyDatabase *Database);

// Hands the shell the function editor.
void InstallUDFEditor();
