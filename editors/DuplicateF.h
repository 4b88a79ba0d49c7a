#pragma once

#include "model/MySQLMetaData.h"
#include "shell/BaseF.h"

class IMyDatabaseTraits;
class QComboBox;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;
class TMySQLMemo;
class TMyDatabase;
class TOkCancelFrame;

// Copies the definition of a table or a user-defined function under a new name, into the same
// or another connected database: the object's CREATE script with the new name put in, which the
// user may edit before it runs on the chosen database.
class TfmDuplicate : public TBaseForm
{
    Q_OBJECT
public:
    explicit TfmDuplicate(QWidget *Owner = nullptr);
    ~TfmDuplicate() override;

    QLabel *laObjectOptions = nullptr;
    QTreeWidget *tlSubObjects = nullptr;
    TMySQLMemo *smmEdit = nullptr;
    QLabel *laToDatabase = nullptr;
    QComboBox *cbDatabases = nullptr;
    TOkCancelFrame *frmOkCancel = nullptr;

    // The node's record: the object it stands for and its script.
    static constexpr int NodeObjectNameRole = Qt::UserRole;
    static constexpr int NodeScriptRole = Qt::UserRole + 1;

    // ObjectType 1 is a table, 2 a function of Database. Reads the script from the server; its
    // errors go to the caller.
    void Prepare(int ObjectType, const QString &SourceName, const QString &NewName, TMyDatabase *Database);
    // The script with the new name in place of the source name.
    QString ExtrAfterExtractMetaObject(const QString &Script) const;

    TMyDatabase *TargetDatabase() const { return m_target; }
    // The database where a script refused part-way made objects before the refusal (the
    // statements before the refused one ran); nullptr when no such run happened.
    TMyDatabase *PartlyMadeIn() const { return m_partlyMadeIn; }
    void InitHelpContext() override;
    // OK runs the script on the target database; a refusal keeps the dialog open.
    void FormCloseQuery(bool &CanClose) override;

private:
    void SelectNode(QTreeWidgetItem *Node);
    void DatabaseChange();
    bool RunScript();

    TMyMetaData m_metaData;
    int m_objectType = 0;
    TMyDatabase *m_target = nullptr;
    TMyDatabase *m_partlyMadeIn = nullptr;
    QString m_sourceName;
    QString m_newName;
    QTreeWidgetItem *m_currentNode = nullptr;
};

// Puts NewName in place of SourceName in an object's CREATE script: the first occurrence of the
// name in backticks, else the name standing between blanks (every such place on a server without
// backticks, the first one, which is the object's own, on a server with them).
QString ReplaceObjectName(const QString &Script, const QString &SourceName, const QString &NewName,
                          const IMyDatabaseTraits *Database);

// A table's CREATE script without the names of its foreign keys: those names are unique in the
// whole database, so a copy keeping them is refused; the server names the copy's own.
QString WithoutForeignKeyNames(const QString &Script);

// A table's CREATE script with its references to itself (REFERENCES SourceName, unqualified or
// qualified by SourceDatabase) made references to NewName: a copy's self-reference is to the
// copy. References to other tables stay.
QString WithSelfReferencesRenamed(const QString &Script, const QString &SourceName, const QString &NewName,
                                  const QString &SourceDatabase, const IMyDatabaseTraits *Database);

// Shows the dialog for the object; True when the user confirmed and the script ran, Database
// then holding the target. False otherwise, Database then holding the database where a script
// refused part-way made objects before the refusal (the caller shows them), else nullptr.
bool DuplicateObject(int ObjectType, const QString &SourceName, const QString &NewName, TMyDatabase *&Database);
