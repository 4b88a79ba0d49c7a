#pragma once

#include "editors/TableEditorOpeners.h"
#include "shell/DlgForm.h"

#include <QList>
#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class TMyDatabase;
class TOkCancelFrame;
class TfrmFieldsAdd;

// Creates an index on a table or changes one: its name, its columns in order with a prefix length
// each, the kinds primary, unique and full-text, and the order. OK writes the index into the
// schema model and commits it. The server replaces an index by dropping and adding it, so the
// dialog keeps a copy of the index as it was and creates it again when a refused change has left
// the table without it.
class TfmAddIndex : public TfmDialog
{
    Q_OBJECT
public:
    explicit TfmAddIndex(QWidget *Owner = nullptr);
    ~TfmAddIndex() override;

    QLabel *laIndexName = nullptr;
    QLineEdit *edName = nullptr;
    QLabel *paFields = nullptr;
    TfrmFieldsAdd *frmIndexFields = nullptr;
    QLabel *paOtherProps = nullptr;
    QLabel *laOrder = nullptr;
    QComboBox *cbOrder = nullptr;
    QLabel *laLength = nullptr;
    QSpinBox *edLength = nullptr;
    QCheckBox *chUnique = nullptr;
    QCheckBox *chFulltext = nullptr;
    QCheckBox *chPrimary = nullptr;
    TOkCancelFrame *frmOkCancel = nullptr;

    // One included column and its prefix length (0: the whole column).
    struct TPart {
        QString Name;
        int Length = 0;
    };

    bool IsEdit = false;
    QString TableName;
    QString OldName;
    QString TypedName;
    bool NameDirty = false;
    QList<TPart> Parts;

    TMyDatabase *Database() const { return m_database; }
    void SetDatabase(TMyDatabase *Value);

    // Prepare the dialog without showing it; False when the index to edit does not exist.
    void PrepareAdd(const QString &Table, const QString &IndexName);
    bool PrepareEdit(const QString &Table, const QString &IndexName);
    void PrepareParams(const QString &IndexName, const TIndexParams &Params);

    void InitHelpContext() override;
    // OK checks the name and the columns, then applies; a refusal keeps the dialog open.
    void FormCloseQuery(bool &CanClose) override;

    // The kind boxes' handlers.
    void chPrimaryClick();
    void chUniqueClick();
    void chFulltextClick();

private:
    void syncTypedName();
    void includeColumn(const QString &Name);
    void excludeColumn(const QString &Name);
    void selectIncluded();
    void lengthChanged(int Value);
    void focusChanged(QWidget *Now);
    void prepareColumns(const QString &Table);
    int partIndex(const QString &Name) const;
    bool apply();
    // The old index created again after a refusal took it away; False (shown) when that failed.
    void restoreOldIndex(const class TMyIndex *Copy);

    TMyDatabase *m_database = nullptr;
    bool m_settingLength = false;
};

// The entries: each shows the dialog modally and answers True when an index was committed; the
// explorer then hears of the table's changed indices.
bool AddTableIndex(const QString &TableName, const QString &IndexName, TMyDatabase *Database);
bool EditTableIndex(const QString &TableName, const QString &IndexName, TMyDatabase *Database);
// A new index preset from Params; on OK IndexName receives the name given.
bool AddIndexWithParams(QString &IndexName, TMyDatabase *Database, const TIndexParams &Params);

// Hands the table editor and the shell the index dialog.
void InstallIndexDialog();
