#pragma once

#include "shell/DlgForm.h"

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class TMyDatabase;
class TMyField;
class TMyTable;
class TRadioGroup;

enum TColumnDialogMode { cdmAddColumn, cdmEditColumn, cdmCreateTable, cdmTableProperties };

// One dialog for a table's columns and properties: adding a column, editing one, creating a table
// with its first column (two steps), and changing a table's engine and options. OK writes the
// controls into the schema model and commits at once; a refusal of the server is shown and the
// dialog stays open with what the user entered.
class TfmAddColumn : public TfmDialog
{
    Q_OBJECT
public:
    explicit TfmAddColumn(QWidget *Owner = nullptr);

    QTabWidget *pcMain = nullptr;
    QWidget *tsTable = nullptr;
    QWidget *tsField = nullptr;

    // The table page.
    QLabel *laTable = nullptr;
    QLineEdit *edTable = nullptr;
    TRadioGroup *rgTableType = nullptr;
    QLabel *laTableType = nullptr;
    QComboBox *cbTableType = nullptr;
    QLabel *laRowFormat = nullptr;
    QComboBox *cbRowFormat = nullptr;
    QLabel *laMinRows = nullptr;
    QSpinBox *edMinRows = nullptr;
    QLabel *laMaxRows = nullptr;
    QSpinBox *edMaxRows = nullptr;
    QLabel *laUnionTables = nullptr;
    QLineEdit *edUnionTables = nullptr;
    QAction *aUnionTables = nullptr;
    QCheckBox *chCheckSum = nullptr;
    QCheckBox *chDelayKeyWrite = nullptr;
    QCheckBox *chPackKeys = nullptr;
    QCheckBox *chTemporary = nullptr;

    // The column page.
    QLabel *laColumn = nullptr;
    QLineEdit *edColumn = nullptr;
    QLabel *laType = nullptr;
    QComboBox *cbType = nullptr;
    QLabel *laSize = nullptr;
    QSpinBox *edSize = nullptr;
    QLabel *laPrecision = nullptr;
    QSpinBox *edPrecision = nullptr;
    QCheckBox *chUseDimension = nullptr;
    QLabel *laDefault = nullptr;
    QLabel *laValues = nullptr;
    QLineEdit *edValues = nullptr;
    QAction *aValues = nullptr;
    QCheckBox *chNotNull = nullptr;
    QCheckBox *chUnsigned = nullptr;
    QCheckBox *chZerofill = nullptr;
    QCheckBox *chBinary = nullptr;
    QCheckBox *chUnique = nullptr;
    QCheckBox *chAutoInc = nullptr;
    QCheckBox *chPrimKey = nullptr;
    QFrame *paInsertMode = nullptr;
    TRadioGroup *rgInsertMode = nullptr;
    QLabel *laFields = nullptr;
    QComboBox *cbFields = nullptr;

    QPushButton *buOK = nullptr;
    QPushButton *buCancel = nullptr;
    QPushButton *buBack = nullptr;
    QPushButton *buNext = nullptr;

    // The default value's editor, made anew for each type: a drop-down list for ENUM, a read-only
    // box whose button (aDefaultValues) picks SET members, else a text box.
    QWidget *DefaultEditor() const { return m_defaultEditor; }
    QAction *DefaultValuesAction() const { return m_defaultValues; }
    QString DefaultEditorText() const;

    TColumnDialogMode Mode() const { return m_mode; }
    TMyDatabase *Database() const { return m_database; }
    TMyTable *EditedTable() const { return m_editedTable; }
    TMyField *EditedField() const { return m_editedField; }

    // Binds the dialog to a database: what its server offers enables the option boxes and fills
    // the type list.
    void SetDatabase(TMyDatabase *Database);

    // Prepare the modes; False when the table or column is not there (nothing is shown then).
    bool PrepareAddColumn(const QString &TableName, TMyDatabase *Database, int InsertPosition);
    bool PrepareEditColumn(const QString &TableName, const QString &FieldName, TMyDatabase *Database);
    bool PrepareTableProperties(const QString &TableName, TMyDatabase *Database);
    void PrepareCreateTable(TMyDatabase *Database);

    // The rules of the selected column type on the column page's controls.
    void cbTypeChange();
    // The table types of the chosen preference.
    void rgTableTypeChange();

    void FormShow() override;
    void FormCloseQuery(bool &CanClose) override;
    void InitHelpContext() override;

private:
    void BuildTablePage();
    void BuildFieldPage();
    void CenterOkCancel();
    void ShowOnlyPage(QWidget *Page);
    void RebuildDefaultEditor();
    void UpdateDimensionControls();
    void UpdateUnionBox();
    void UpdateInsertMode();
    void edColumnChange();
    void PageChange();
    void LoadField();
    void LoadTableOptions();
    void FitHeight();
    void EditValues();
    void EditUnionTables();
    void EditDefaultSet();
    // Writes the controls into the model and commits; False (after showing why) on a refusal.
    bool Apply();
    void WriteTableOptions(TMyTable *Table);
    void WriteField(TMyField *Field);

    TColumnDialogMode m_mode = cdmAddColumn;
    TMyDatabase *m_database = nullptr;
    TMyTable *m_editedTable = nullptr;
    TMyField *m_editedField = nullptr;
    QWidget *m_defaultEditor = nullptr;
    QAction *m_defaultValues = nullptr;
    int m_insertPosition = -1;
    int m_lastInsertAfter = 0;
    // The default and the member list as loaded, so an untouched box keeps what the server has.
    QString m_loadedDefaultText;
    QString m_loadedValuesText;
};

// The entry points: each answers True when the user closed the dialog with OK (after a
// successful commit). Position is the place in the table's column order after which the new
// column is offered (-1: none chosen).
bool AddTableField(const QString &TableName, TMyDatabase *Database, int InsertPosition);
bool EditTableField(const QString &TableName, const QString &FieldName, TMyDatabase *Database);
bool EditTableProperties(const QString &TableName, TMyDatabase *Database);
// TableName receives the new table's name; with OpenEditor its editor opens.
bool RunCreateTableWizard(TMyDatabase *Database, QString &TableName, bool OpenEditor);
bool CreateNewTable(TMyDatabase *Database, bool OpenEditor);

// Hands these dialogs (and the column order dialog) to the table editor and the shell.
void InstallColumnDialogOpeners();
