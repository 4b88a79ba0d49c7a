#pragma once

#include "visual/querybuilder/QueryBuilder.h"

#include <QWidget>
#include <functional>

class QLabel;
class QListWidget;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TQBSelectParser;

// The "Sorting" page: the sortable fields on the left, the ORDER BY lines with their order on the
// right, and the buttons that move fields between them. Every change is written into the model.
class TQBOrderPanel : public QWidget, public TQBPagePanel
{
    Q_OBJECT
public:
    // Owner must be a widget.
    explicit TQBOrderPanel(QWidget *Owner);

    void SetQuery(TQBSelectParser *Query) { m_query = Query; }
    TQBSelectParser *Query() const { return m_query; }
    void Clear();
    void LoadFromQuery();
    void StoreToQuery();

    // The commands of the buttons.
    void Add();
    void AddAll();
    void Remove();
    void RemoveAll();
    void ToggleOrder();
    void MoveUp();
    void MoveDown();
    void UpdateButtons();

    // Fills List with the sortable fields.
    std::function<void(QObject *Sender, QStringList &List)> OnGetOutputFields;

    QLabel *Label() const { return m_label; }
    QListWidget *OutputList() const { return m_output; }
    QTreeWidget *SortedList() const { return m_sorted; }
    // "ADD", "ADD_ALL", "REMOVE", "REMOVE_ALL" in that order.
    QToolButton *PictureButton(int Index) const { return m_buttons[Index]; }
    QPushButton *OrderButton() const { return m_order; }
    QPushButton *UpButton() const { return m_up; }
    QPushButton *DownButton() const { return m_down; }

    // TQBPagePanel
    void ClearPanel() override { Clear(); }
    void RefreshPanel() override { LoadFromQuery(); }

protected:
    void resizeEvent(QResizeEvent *Event) override;

private:
    QStringList GetOutputFields();
    void AppendSorted(const QString &Field, bool Descending);
    // Moves the selected sorted line by Step places.
    void MoveSelected(int Step);

    TQBSelectParser *m_query = nullptr;
    QStringList m_outputNames;
    QLabel *m_label;
    QListWidget *m_output;
    QTreeWidget *m_sorted;
    QToolButton *m_buttons[4];
    QPushButton *m_order;
    QPushButton *m_up;
    QPushButton *m_down;
};
