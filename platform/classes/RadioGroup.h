#pragma once

#include <QGroupBox>
#include <QList>
#include <QStringList>

class QRadioButton;

// The class library's radio group: a group box whose items are radio buttons, one of them chosen
// (ItemIndex; -1 none). The items are a published list, so language files translate them.
class TRadioGroup : public QGroupBox
{
    Q_OBJECT
    Q_PROPERTY(QStringList Items READ Items WRITE SetItems)
    Q_PROPERTY(int ItemIndex READ ItemIndex WRITE SetItemIndex)
public:
    explicit TRadioGroup(QWidget *Parent = nullptr);

    QStringList Items() const;
    // New texts keep the buttons and the choice; a different count makes the buttons anew.
    void SetItems(const QStringList &Value);
    int ItemIndex() const;
    void SetItemIndex(int Value);
    // The items fill the columns from top to bottom, then left to right; 1 by default.
    int Columns() const { return m_columns; }
    void SetColumns(int Value);
    QRadioButton *Button(int Index) const { return Index >= 0 && Index < m_buttons.size() ? m_buttons.at(Index) : nullptr; }

signals:
    void ItemIndexChanged(int Index);

private:
    void Relayout();
    QList<QRadioButton *> m_buttons;
    int m_columns = 1;
};
