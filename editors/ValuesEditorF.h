#pragma once

#include "shell/BaseF.h"

#include <QFrame>
#include <QStringList>
#include <functional>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TOkCancelFrame;

// The rows of a flat list reordered by hand: the row at From taken out and put in at To, then
// focused; nothing when either is outside the list or they are the same.
void MoveTreeRow(QTreeWidget *List, int From, int To);
// A press and move on a row of List drags it; dropping it on another row of the same list calls
// Move with the two positions.
void AttachRowDrag(QTreeWidget *List, std::function<void(int From, int To)> Move);

// An ordered list of strings edited one value at a time: the members of an ENUM or SET column, a
// SET column's default picked from its members, the tables under a MERGE table. The list comes in
// and goes out as one comma-separated text.
class TValuesFrame : public QFrame
{
    Q_OBJECT
public:
    explicit TValuesFrame(QWidget *Parent = nullptr);

    QTreeWidget *tlValues = nullptr;
    QLabel *laValue = nullptr;
    QPushButton *buAdd = nullptr;
    QPushButton *buReplace = nullptr;
    QPushButton *buRemove = nullptr;
    QPushButton *buUp = nullptr;
    QPushButton *buDown = nullptr;

    // The editor of the value: 0 and 1 an integer spin box, 2 and 4 a date box, 3 a time box, 6 a
    // drop-down list of the pick list, any other a text box. Setting it makes the editor anew.
    int ValueKind() const { return m_valueKind; }
    void SetValueKind(int Kind);
    QWidget *ValueEditor() const { return m_editor; }
    // Only a drop-down list (kind 6) offers it; set before or after the kind.
    void SetPickList(const QStringList &Items);
    // With Quoted the list text holds each member in single quotes.
    bool Quoted = false;
    // The image of every value row (-1: none).
    int ImageIndex = -1;
    void SetValueLabel(const QString &Caption);
    void SetColumnCaption(const QString &Caption);

    // The list text handed in: one row per member, the first focused.
    void LoadValues(const QString &Values);
    // The rows in list order joined by commas.
    QString GetValues() const;

    // The value the editor holds as text, and putting one into it.
    QString EditorText() const;
    void SetEditorText(const QString &Text);

    // The commands of the buttons.
    void AddValue();
    void ReplaceValue();
    void RemoveValue();
    // Moves the row at From to To, focusing it there; nothing when either is out of the list.
    void MoveValue(int From, int To);

private:
    QTreeWidgetItem *NewRow(const QString &Caption) const;
    int FocusedIndex() const;
    // The buttons that depend on the focused row, then the editor's value.
    void RowChange();
    // The buttons that depend on the editor's value.
    void EditorChange();

    QWidget *m_editor = nullptr;
    QStringList m_pickList;
    int m_valueKind = 5;
};

class TfmValuesEditor : public TBaseForm
{
    Q_OBJECT
public:
    explicit TfmValuesEditor(QWidget *Owner = nullptr);

    TValuesFrame *fmValues = nullptr;
    TOkCancelFrame *fmButtons = nullptr;
};

// Shows the list editor on Values (PickList is the comma-separated choice of a kind 6 editor).
// Result is the edited list after OK, else Values unchanged; answers whether OK closed it.
bool ShowValuesEditor(const QString &Values, const QString &PickList, const QString &ValueLabel,
                      const QString &ColumnCaption, const QString &Caption, int ValueKind, bool Quoted, int ImageIndex,
                      QString &Result);
