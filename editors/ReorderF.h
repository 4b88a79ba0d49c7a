#pragma once

#include "shell/BaseF.h"

class QLabel;
class QPushButton;
class QTreeWidget;
class TMyDatabase;
class TMyTable;
class TsohoSpeedButton;

// Puts a table's columns in a new order: the user drags them or moves them with the buttons, and
// OK has the server move them in place.
class TfmReorder : public TBaseForm
{
    Q_OBJECT
public:
    explicit TfmReorder(QWidget *Owner = nullptr);

    QLabel *laTip = nullptr;
    QTreeWidget *tlColumns = nullptr;
    TsohoSpeedButton *buUp = nullptr;
    TsohoSpeedButton *buDown = nullptr;
    QPushButton *buOK = nullptr;
    QPushButton *buCancel = nullptr;

    void SetDatabase(TMyDatabase *Database);
    void SetTableName(const QString &Name) { m_tableName = Name; }
    // The table's columns read from the server into the list.
    void LoadColumns();
    // The column names in the list's order.
    QStringList ColumnOrder() const;
    void MoveColumn(int From, int To);

    void FormShow() override;
    // OK moves the columns; a refusal is shown and keeps the dialog open with the user's order.
    void FormCloseQuery(bool &CanClose) override;

private:
    void UpdateButtons();
    bool ApplyOrder();

    TMyDatabase *m_database = nullptr;
    QString m_tableName;
    bool m_loaded = false;
};

// The named table of the database with its definition read again; a table made since the names
// were read is found too. nullptr when the server has none.
TMyTable *FindTableFresh(TMyDatabase *Database, const QString &Name);

// True when the dialog was closed with OK (the columns are then in the new order).
bool ShowReorderColumnsDialog(const QString &TableName, TMyDatabase *Database);
