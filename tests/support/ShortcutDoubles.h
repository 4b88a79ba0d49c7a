#pragma once

// Every shortcut of a window's actions, and the keys that two commands share where both can be
// reached at once (Qt then runs one of them, or neither).

#include <QAction>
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

// The widgets in which an action's key works.
inline std::vector<QWidget *> Scopes(const QAction *a, QWidget *window)
{
    std::vector<QWidget *> out;
    if (a->shortcutContext() == Qt::ApplicationShortcut)
        return {nullptr};
    for (QObject *o : a->associatedObjects()) {
        auto *w = qobject_cast<QWidget *>(o);
        if (!w || (w != window && !window->isAncestorOf(w)))
            continue;
        out.push_back(a->shortcutContext() == Qt::WindowShortcut ? window : w);
    }
    return out;
}

inline bool Overlap(const QWidget *a, const QWidget *b)
{
    return !a || !b || a == b || a->isAncestorOf(b) || b->isAncestorOf(a);
}

} // namespace shortcutdetail

// "key: action, action" for each key of Window's actions that two different actions share in
// scopes that overlap (a window-wide key and any other, or one frame inside another); empty when
// every key runs one command.
inline QStringList DoubleShortcuts(QWidget *Window)
{
    using namespace shortcutdetail;
    std::map<QString, std::vector<Binding>> byKey;
    std::set<const QAction *> seen;
    QList<QAction *> actions = Window->findChildren<QAction *>();
    for (QWidget *w : Window->findChildren<QWidget *>())
        actions += w->actions();
    actions += Window->actions();
    for (QAction *a : actions) {
        if (!seen.insert(a).second)
            continue;
        for (const QKeySequence &key : a->shortcuts()) {
            if (key.isEmpty())
                continue;
            for (QWidget *scope : Scopes(a, Window))
                byKey[key.toString(QKeySequence::PortableText)].push_back({a, scope, ActionName(a)});
        }
    }
    QStringList out;
    for (const auto &[key, bindings] : byKey) {
        QStringList names;
        for (size_t i = 0; i < bindings.size(); ++i)
            for (size_t j = i + 1; j < bindings.size(); ++j)
                if (bindings[i].action != bindings[j].action && Overlap(bindings[i].scope, bindings[j].scope))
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
