#pragma once

#include "platform/rtti/TypInfo.h"

#include <QString>
#include <QStringList>
#include <functional>

class TCollection;

// How the localizer reaches a property of an object by its name.
//
// A published property (a Q_PROPERTY whose name begins with a capital, matched without regard to
// case) is used where the class has one: the kit's controls publish "Caption". For Qt's own
// classes one table stands in:
//   Caption  window title of a window or dock, text of a button, label or action, title of a group
//            box or menu, tab text of a tab widget's page
//   Hint     tool tip (of an action: only one set apart from its text)
//   Text     text of a line edit or editable combo box
//   Lines    lines of a plain or rich text edit
//   Items    items of a combo box or list widget; the texts of a tree widget's nodes in order
//   Tabs     tab texts of a tab bar (a tab widget's pages have their own Caption)
//   Columns  header texts of a tree or table widget
//   Action   the default action of a tool button
// List values are read and written as lists (the localizer turns them into comma text).
class TLocalProperty
{
public:
    enum Kind {
        None,       // no such property
        Text,       // a string
        List,       // a list of strings
        Component,  // a QObject (for dependencies such as Action.Caption)
        Collection, // a collection of items, each with its own properties
        Persistent, // an object that is not a component, with its own properties
    };

    static TLocalProperty Find(const PublishedObject &Obj, const QString &Name);

    Kind kind() const { return m_kind; }
    bool writable() const { return m_writable; }

    QString text() const { return m_readText ? m_readText() : QString(); }
    void setText(const QString &Value) const;
    QStringList list() const { return m_readList ? m_readList() : QStringList(); }
    // A list of lines takes the new lines by position (lines beyond the new count are deleted,
    // missing ones appended, the data of kept lines stays); node texts, tabs and column headers
    // take the texts by position only.
    void setList(const QStringList &Value) const;
    // The value of a Component, Collection or Persistent property.
    PublishedObject object() const { return m_readObject ? m_readObject() : PublishedObject(); }
    TCollection *collection() const;

private:
    Kind m_kind = None;
    bool m_writable = false;
    std::function<QString()> m_readText;
    std::function<void(const QString &)> m_writeText;
    std::function<QStringList()> m_readList;
    std::function<void(const QStringList &)> m_writeList;
    std::function<PublishedObject()> m_readObject;
};
