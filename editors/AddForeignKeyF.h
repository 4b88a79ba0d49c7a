#pragma once

#include "editors/TableEditorOpeners.h"
#include "model/MySQLHelpers.h"
#include "shell/DlgForm.h"

#include <QStringList>

class TMyForeignKey;
class TMyIndex;

class QComboBox;
class QLabel;
class TMyDatabase;
class TMyDualList;
class TMyTable;
class TOkCancelFrame;

// Adds a foreign key to a table, edits one or shows one read-only: the table's own columns, the
// referenced table and its columns, and the ON DELETE and ON UPDATE rules the server offers.
// Before the key is committed both column lists must be covered by an index of exactly those
// columns; the dialog offers to create a missing one, as the storage engine needs it.
class TfmAddForeignKey : public TfmDialog
{
    Q_OBJECT
public:
    enum class TMode { Add, Edit, View };

    explicit TfmAddForeignKey(QWidget *Owner = nullptr);
    ~TfmAddForeignKey() override;

    QLabel *laFields = nullptr;
    TMyDualList *dlFields = nullptr;
    QLabel *laForeignTable = nullptr;
    QComboBox *cbForeignTable = nullptr;
    QLabel *laRefFields = nullptr;
    TMyDualList *dlForeignFields = nullptr;
    QLabel *laDeleteRule = nullptr;
    QComboBox *cbDeleteRule = nullptr;
    QLabel *laUpdateRule = nullptr;
    QComboBox *cbUpdateRule = nullptr;
    TOkCancelFrame *frmOkCancel = nullptr;

    TMyDatabase *Database() const { return m_database; }
    void SetDatabase(TMyDatabase *Value);
    QString TableName() const { return m_tableName; }
    void SetTableName(const QString &Value);
    TMode Mode() const { return m_mode; }

    // Prepare a mode without showing the dialog; False when it cannot be shown.
    bool PrepareAdd();
    bool PrepareEdit(const QString &KeyName, bool ViewOnly);
    bool PrepareParams(const TForeignKeyParams &Params);
    // The chosen values into Params (after OK).
    void ReadParams(TForeignKeyParams &Params) const;

    // The chosen columns of either list, in order.
    QStringList SelectedFields() const;
    QStringList SelectedForeignFields() const;

    void InitHelpContext() override;
    // OK in add and edit mode commits the key; a refusal keeps the dialog open.
    void FormCloseQuery(bool &CanClose) override;
    void cbForeignTableChange();

private:
    void fillOwnFields();
    void fillForeignTables();
    void selectRule(QComboBox *List, TMyReferenceAction Action);
    void moveToSelected(TMyDualList *List, const QStringList &Names);
    bool apply();

    TMyDatabase *m_database = nullptr;
    QString m_tableName;
    TMode m_mode = TMode::Add;
    QString m_keyName;
};

// Lists the actions the server offers for a rule (0 ON DELETE, 1 ON UPDATE) in their order and
// selects the first; the list is enabled only when there are any.
void FillReferenceRules(QComboBox *List, int Rule, const IMyDatabaseTraits *Database);

// Makes sure an index that begins with Columns (in order) exists on Table, asking before creating
// one; returns it (nullptr when there is none). A failed creation is left to the key's commit,
// which then names the missing index.
TMyIndex *EnsureKeyIndex(TMyTable *Table, const QStringList &Columns);
// Keeps Index, which a new foreign key of Table is to use, under its name: the server replaces an
// index it made for another key by the one it makes for the new key (named after that). Such an
// index (a plain one over exactly the columns of one of the table's keys other than Key, the new
// or edited one) is declared again as it stands, which makes it the table's own.
void KeepKeyIndex(TMyTable *Table, TMyIndex *Index, const TMyForeignKey *Key);

// The entries: True when the dialog closed with OK (the key then committed).
bool AddForeignKey(const QString &TableName, TMyDatabase *Database);
bool EditForeignKey(const QString &TableName, TMyDatabase *Database, const QString &KeyName, bool ViewOnly);
// A new key preset from Params (KeyName is not used: the server names the key); on OK Params
// holds what was chosen.
bool AddForeignKeyWithParams(const QString &TableName, TMyDatabase *Database, QString &KeyName,
                             TForeignKeyParams &Params);

// Hands the table editor the foreign-key dialog.
void InstallForeignKeyDialog();
