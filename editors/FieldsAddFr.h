#pragma once

#include <QFrame>
#include <QPointer>

class TMyDatabase;
class TMyDualList;

// Shows the columns of one table of one database in a two-list selector, so that a wizard can
// let the user choose columns in order (the chosen ones are the right list's captions).
class TfrmFieldsAdd : public QFrame
{
    Q_OBJECT
public:
    explicit TfrmFieldsAdd(QWidget *Parent = nullptr);

    TMyDualList *dlFieldsList = nullptr;

    TMyDatabase *Database() const { return m_database; }
    void SetDatabase(TMyDatabase *Value);
    QString TableName() const { return m_tableName; }
    // A new name fills the list again with the table's columns, read from the server.
    void SetTableName(const QString &Value);

protected:
    void resizeEvent(QResizeEvent *Event) override;

private:
    void refill();

    TMyDatabase *m_database = nullptr;
    QString m_tableName;
};
