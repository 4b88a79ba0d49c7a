#pragma once

#include <QFrame>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include <QStringList>
class QTreeWidget;
class QTreeWidgetItem;
class TMyDatabase;
class TsohoSpeedButton;

// One pick of the object chooser: the entry's text and its kind (the entry's image index).
struct TSelectedObject {
    QString Name;
    int Kind = 0;
};

// The two-list object chooser of the wizards: "Available" on the left, "Selected" on the right,
// moved across by the four buttons, a double click or a drag between the lists. The frame keeps
// its picks per kind, so a wizard may switch it between kinds (tables, then functions) and read
// every kind's picks at the end. Picks are kept newest batch first, each batch in list order.
class TSelectObjectsFrame : public QFrame
{
    Q_OBJECT
public:
    // The kinds the frame lists.
    enum : int {
        otConnectedDatabases = 0,
        otRegisteredDatabases = 1,
        otTables = 2,
        otUDFs = 3,
        otNone = 19,
    };

    explicit TSelectObjectsFrame(QWidget *Parent = nullptr);
    ~TSelectObjectsFrame() override;

    QTreeWidget *tlAvailable = nullptr;
    QTreeWidget *tlSelected = nullptr;
    TsohoSpeedButton *buSelect = nullptr;
    TsohoSpeedButton *buSelectAll = nullptr;
    TsohoSpeedButton *buRemove = nullptr;
    TsohoSpeedButton *buRemoveAll = nullptr;

    TMyDatabase *Database() const { return m_database; }
    // A new database forgets every pick and empties both lists (kind otNone); pick a kind again.
    void SetDatabase(TMyDatabase *Database);
    int ObjectType() const { return m_objectType; }
    // Refills both lists for a kind; the kind already shown does nothing. Tables and functions
    // are read from the server (connecting the database for the time it takes when it is not).
    void SetObjectType(int ObjectType);
    // The picks of one kind in pick order (database picks are kind 0 in both database modes).
    void GetSelectedObjects(int ObjectType, QStringList *List) const;
    int SelectedCount() const { return int(m_selection.size()); }

    // After each move, and when the picks go with the frame.
    std::function<void()> OnChange;

    void buSelectClick();
    void buSelectAllClick();
    void buRemoveClick();
    void buRemoveAllClick();
    void UpdateButtons();

protected:
    void resizeEvent(QResizeEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    QTreeWidget *makeList(const char *Name, const char *ColumnName, const QString &Caption);
    QTreeWidgetItem *addEntry(QTreeWidget *List, const QString &Text, int Image, TSelectedObject *Record);
    void moveToSelected(bool All);
    void moveToAvailable(bool All);
    void focusEntry(QTreeWidget *List, QTreeWidgetItem *Entry);
    // After a move out of List: the entry at Index, else (for a move of the selected entries)
    // the last one, becomes selected and focused.
    void followUp(QTreeWidget *List, int Index, bool All);
    void fireChange();

    TMyDatabase *m_database = nullptr;
    int m_objectType = 0;
    std::vector<std::unique_ptr<TSelectedObject>> m_selection;
};
