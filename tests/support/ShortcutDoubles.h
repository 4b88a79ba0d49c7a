#pragma once

// Every shortcut of a window's actions, and the keys that two commands share where both can be
// reached at once (Qt then runs one of them, or neither).

#include "platform/bars/Bars.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

namespace tidewell::test {

namespace shortcutdetail {

struct Binding {
    const QAction *action;
    // What runs: a bar button bound to a command is that command.
    const QAction *command;
    // The widget whose command it is (an action list's or bar manager's form).
    const QWidget *owner;
    QWidget *scope; // nullptr: the whole application
    QString name;
};

inline QString ActionName(const QAction *a)
{
    QString name = a->objectName();
    if (name.isEmpty())
        name = a->text();
    return name.isEmpty() ? QStringLiteral("<unnamed>") : name;
}

inline const QAction *CommandOf(const QAction *a)
{
    const auto *button = qobject_cast<const TBarButton *>(a);
    return button && button->Action() ? button->Action() : a;
}

inline const QWidget *OwnerOf(const QAction *a)
{
    for (const QObject *o = a->parent(); o; o = o->parent())
        if (o->isWidgetType())
            return static_cast<const QWidget *>(o);
    return nullptr;
}

// The widgets in which an action's key works, as Qt matches its context: a window-wide key works
// in the window, or in the child window of a multiple-document area that holds it.
inline std::vector<QWidget *> Scopes(const QAction *a, QWidget *window)
{
    std::vector<QWidget *> out;
    if (a->shortcutContext() == Qt::ApplicationShortcut)
        return {nullptr};
    for (QObject *o : a->associatedObjects()) {
        auto *w = qobject_cast<QWidget *>(o);
        if (!w || (w != window && !window->isAncestorOf(w)))
            continue;
        if (a->shortcutContext() == Qt::WindowShortcut) {
            QWidget *area = w;
            while (area != window && area->windowType() != Qt::SubWindow)
                area = area->parentWidget();
            out.push_back(area);
        } else {
            out.push_back(w);
        }
    }
    return out;
}

inline bool Overlap(const QWidget *a, const QWidget *b)
{
    return !a || !b || a == b || a->isAncestorOf(b) || b->isAncestorOf(a);
}

inline bool Contains(const QWidget *Outer, const QWidget *Inner)
{
    for (const QObject *o = Inner; o; o = o->parent())
        if (o == Outer)
            return true;
    return false;
}

// One command for the user: a bar button and the command it runs, or the like-named command of
// a window and of a window inside it (every form's own Localize), of which the one nearest the
// focus runs.
inline bool OneCommand(const Binding &A, const Binding &B)
{
    if (A.command == B.command)
        return true;
    const QString name = A.command->objectName();
    return !name.isEmpty() && name == B.command->objectName() && A.owner && B.owner && A.owner != B.owner
        && (Contains(A.owner, B.owner) || Contains(B.owner, A.owner));
}

// The actions of a widget and of everything in it.
inline QList<QAction *> ActionsIn(QWidget *Root)
{
    QList<QAction *> actions = Root->findChildren<QAction *>();
    for (QWidget *w : Root->findChildren<QWidget *>())
        actions += w->actions();
    actions += Root->actions();
    return actions;
}

// An application-wide key of another window works while a widget it belongs to is shown.
inline bool Live(const QAction *a)
{
    for (QObject *o : a->associatedObjects())
        if (auto *w = qobject_cast<QWidget *>(o); w && w->isVisible() && w->isEnabled())
            return true;
    return false;
}

} // namespace shortcutdetail

// "key: action, action" for each key of Window's actions that two different commands share in
// scopes that overlap (a window-wide key and any other, or one frame inside another, or the
// application-wide keys of any shown window); empty when every key runs one command.
inline QStringList DoubleShortcuts(QWidget *Window)
{
    using namespace shortcutdetail;
    std::map<QString, std::vector<Binding>> byKey;
    std::set<const QAction *> seen;
    const auto add = [&](QAction *a, const std::vector<QWidget *> &scopes) {
        for (const QKeySequence &key : a->shortcuts()) {
            if (key.isEmpty())
                continue;
            for (QWidget *scope : scopes)
                byKey[key.toString(QKeySequence::PortableText)].push_back({a, CommandOf(a), OwnerOf(a), scope, ActionName(a)});
        }
    };
    for (QAction *a : ActionsIn(Window))
        if (seen.insert(a).second)
            add(a, Scopes(a, Window));
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        for (QAction *a : ActionsIn(top))
            if (a->shortcutContext() == Qt::ApplicationShortcut && Live(a) && seen.insert(a).second)
                add(a, {nullptr});
    }
    QStringList out;
    for (const auto &[key, bindings] : byKey) {
        QStringList names;
        for (size_t i = 0; i < bindings.size(); ++i)
            for (size_t j = i + 1; j < bindings.size(); ++j)
                if (!OneCommand(bindings[i], bindings[j]) && Overlap(bindings[i].scope, bindings[j].scope))
                    for (const QString &n : {bindings[i].name, bindings[j].name})
                        if (!names.contains(n))
                            names << n;
        if (!names.isEmpty()) {
            names.sort();
            out << key + QStringLiteral(": ") + names.join(QStringLiteral(", "));
        }
    }
    return out;
}

} // namespace tidewell::test
