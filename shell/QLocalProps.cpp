/*
 * Looks up an object's property by name and returns a TLocalProperty, a bundle of closures that
 * read and write it. Find tries the published properties first and falls back to a table of names
 * for Qt's own classes, matched by the object's dynamic type. Plain strings become Text, and lists
 * of strings go through IndexedTexts or through closures of their own. The closures in the table
 * hold plain pointers to the widget or action, so such a result must not be used after that object
 * is destroyed. A result of kind None, with no closures, means that nothing matched.
 */
#include "shell/QLocalProps.h"

#include "platform/classes/Classes.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>

namespace {

bool Is(const QString &name, const char *candidate)
{
    return name.compare(QLatin1String(candidate), Qt::CaseInsensitive) == 0;
}

// The text Qt shows as an action's tool tip when none was set.
QString StrippedActionText(QString s)
{
    // Follows Qt's own derivation so that the Hint reader can compare the two: "&Open..." gives
    // "Open". After a removal the loop steps past the character that moved into place, so a
    // doubled ampersand keeps one: "A && B" gives "A & B".
    s.remove(QStringLiteral("..."));
    for (qsizetype i = 0; i < s.size(); ++i)
        if (s.at(i) == QLatin1Char('&'))
            s.remove(i, 1);
    return s.trimmed();
}

// The tab widget whose page Widget is, and its index there.
QTabWidget *TabPageOwner(QWidget *Widget, int *Index)
{
    // A QTabWidget keeps its pages in an internal QStackedWidget, so the owner is the grandparent,
    // not the parent. Index is written only on success; a null return leaves it untouched.
    auto *stack = qobject_cast<QStackedWidget *>(Widget->parentWidget());
    auto *tabs = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
    const int i = tabs ? tabs->indexOf(Widget) : -1;
    if (i < 0)
        return nullptr;
    *Index = i;
    return tabs;
}

// Texts kept by index: a list of lines (with Remove and Append: lines beyond a new count are
// deleted, missing ones appended) or fixed positions whose texts are replaced (without them).
struct IndexedTexts {
    // Count, Get and Set are required. Remove and Append may be empty, and Write resizes only when
    // both are present.
    std::function<int()> Count;
    std::function<QString(int)> Get;
    std::function<void(int, const QString &)> Set;
    std::function<void(int)> Remove;
    std::function<void(const QString &)> Append;

    QStringList Read() const
    {
        QStringList texts;
        for (int i = 0, n = Count(); i < n; ++i)
            texts << Get(i);
        return texts;
    }
    void Write(const QStringList &Value) const
    {
        // Count is taken once, before anything changes, and the later loops rely on that old
        // value. With 5 lines and 3 new texts, 0 to 2 are replaced, then 4 and 3 removed; with 2
        // lines and 4 texts, 0 and 1 are replaced, then 2 and 3 appended.
        const int count = Count();
        const int n = int(Value.size());
        for (int i = 0; i < std::min(count, n); ++i)
            Set(i, Value[i]);
        if (!Remove || !Append)
            return;
        // Runs from the end, since removing a lower index first would shift the ones still to be
        // removed.
        for (int i = count - 1; i >= n; --i)
            Remove(i);
        for (int i = count; i < n; ++i)
            Append(Value[i]);
    }
};

QList<QTreeWidgetItem *> TreeNodes(QTreeWidget *Tree)
{
    // The iterator visits a parent before its children, collapsed branches included. Reading and
    // writing both use this order, so position i means the same node as long as the tree's
    // structure stays the same.
    QList<QTreeWidgetItem *> nodes;
    for (QTreeWidgetItemIterator it(Tree); *it; ++it)
        nodes << *it;
    return nodes;
}

QStringList PlainLines(const QString &Text)
{
    // Splitting an empty string would yield one empty line, but an empty editor has no lines. One
    // final newline ends the last line rather than starting another: "a\nb\n" gives a and b, and
    // "\n" gives a single empty line.
    if (Text.isEmpty())
        return {};
    QStringList lines = Text.split(QLatin1Char('\n'));
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The index of the published property of that name (compared without regard to case), or -1.
// Qt's own properties begin with a small letter and are not published in this sense. The names
// of each class are indexed once.
int PublishedIndex(const PublishedObject &Obj, const QString &Name)
{
    const QMetaObject *meta = Obj.metaObject();
    if (!meta)
        return -1;
    // Keyed by the meta-object, which is shared by all instances of a class, so the scan over its
    // properties runs once per class.
    static QHash<const QMetaObject *, QHash<QString, int>> cache;
    auto it = cache.find(meta);
    if (it == cache.end()) {
        QHash<QString, int> names;
        // For a QObject the scan skips QObject's own properties; for other published objects it
        // starts at 0. Indexes count from the base class up, so a name declared again in a derived
        // class is inserted later and replaces the inherited one.
        const int first = Obj.object() ? QObject::staticMetaObject.propertyCount() : 0;
        for (int i = first; i < meta->propertyCount(); ++i) {
            const char *name = meta->property(i).name();
            if (name[0] >= 'A' && name[0] <= 'Z')
                names.insert(QString::fromLatin1(name).toCaseFolded(), i);
        }
        it = cache.insert(meta, names);
    }
    return it->value(Name.toCaseFolded(), -1);
}

} // namespace

void TLocalProperty::setText(const QString &Value) const
{
    // Without a writer, as with kind None or an object property, the call does nothing.
    if (m_writeText)
        m_writeText(Value);
}

void TLocalProperty::setList(const QStringList &Value) const
{
    if (m_writeList)
        m_writeList(Value);
}

TCollection *TLocalProperty::collection() const
{
    // Null when the property's value is anything but a TCollection, so callers can test the result
    // instead of the kind.
    return dynamic_cast<TCollection *>(object().persistent());
}

TLocalProperty TLocalProperty::Find(const PublishedObject &Obj, const QString &Name)
{
    TLocalProperty p;
    if (Obj.isNull() || Name.isEmpty())
        return p;

    // Published properties first. Qt's own properties begin with a small letter and are reached
    // through the table below only.
    if (const int index = PublishedIndex(Obj, Name); index >= 0) {
        // A published property ends the search whatever its type. One that is neither a string, a
        // string list nor an object pointer, such as an int, returns kind None and does not reach
        // the table below.
        const QMetaProperty mp = Obj.metaObject()->property(index);
        const QMetaType type = mp.metaType();
        if (type == QMetaType::fromType<QString>()) {
            p.m_kind = Text;
            // The writer is installed whether or not the property has a setter; m_writable is what
            // tells callers if a write can take effect.
            p.m_writable = mp.isWritable();
            p.m_readText = [Obj, mp] { return Obj.read(mp).toString(); };
            p.m_writeText = [Obj, mp](const QString &v) { Obj.write(mp, v); };
        } else if (type == QMetaType::fromType<QStringList>()) {
            p.m_kind = List;
            p.m_writable = mp.isWritable();
            p.m_readList = [Obj, mp] { return Obj.read(mp).toStringList(); };
            p.m_writeList = [Obj, mp](const QStringList &v) { Obj.write(mp, v); };
        } else if (type.flags() & (QMetaType::PointerToGadget | QMetaType::PointerToQObject)) {
            // The object is fetched once, here, and the closures keep working on that one. If the
            // property is later pointed at another object, Find has to be called again.
            const PublishedObject value = PublishedObject::fromVariant(Obj.read(mp));
            // The order of the tests decides the kind: string lists come first so that they are
            // edited as texts, then QObjects, and what remains is a Collection or a plain
            // Persistent. A null pointer passes none of them and leaves the kind None.
            if (auto *strings = dynamic_cast<TStrings *>(value.persistent())) {
                // The list object itself is changed, so the property needs no writer.
                p.m_kind = List;
                p.m_writable = true;
                const IndexedTexts lines{[strings] { return strings->Count(); },
                                         [strings](int i) { return strings->Strings(i); },
                                         [strings](int i, const QString &t) { strings->SetStrings(i, t); },
                                         [strings](int i) { strings->Delete(i); },
                                         [strings](const QString &t) { strings->Add(t); }};
                p.m_readList = [lines] { return lines.Read(); };
                p.m_writeList = [lines](const QStringList &v) { lines.Write(v); };
            } else if (value.object()) {
                p.m_kind = Component;
                p.m_readObject = [value] { return value; };
            } else if (value.persistent()) {
                p.m_kind = dynamic_cast<TCollection *>(value.persistent()) ? Collection : Persistent;
                p.m_readObject = [value] { return value; };
            }
        }
        return p;
    }

    QObject *o = Obj.object();
    if (!o)
        return p;
    // These helpers fill p through the reference and return a copy of it, which lets each table
    // entry be a single return statement. The closures passed in must capture their object by
    // value, because they outlive this call.
    auto text = [&p](std::function<QString()> read, std::function<void(const QString &)> write) {
        p.m_kind = Text;
        p.m_writable = true;
        p.m_readText = std::move(read);
        p.m_writeText = std::move(write);
        return p;
    };
    auto list = [&p](std::function<QStringList()> read, std::function<void(const QStringList &)> write) {
        p.m_kind = List;
        p.m_writable = true;
        p.m_readList = std::move(read);
        p.m_writeList = std::move(write);
        return p;
    };
    auto indexed = [&list](const IndexedTexts &texts) {
        return list([texts] { return texts.Read(); }, [texts](const QStringList &v) { texts.Write(v); });
    };
    auto *w = qobject_cast<QWidget *>(o);

    // The order of these tests matters. A menu is itself a popup window, so its title must be
    // taken before the window test. A tab page may be a label, button or group box, so the page
    // test comes before those and gives the tab's text instead of the widget's own.
    if (Is(Name, "Caption")) {
        if (auto *a = qobject_cast<QAction *>(o))
            return text([a] { return a->text(); }, [a](const QString &v) { a->setText(v); });
        if (auto *m = qobject_cast<QMenu *>(o))
            return text([m] { return m->title(); }, [m](const QString &v) { m->setTitle(v); });
        int page = -1;
        if (w && !w->isWindow())
            if (QTabWidget *tabs = TabPageOwner(w, &page))
                return text([tabs, w] { return tabs->tabText(tabs->indexOf(w)); },
                            [tabs, w](const QString &v) { tabs->setTabText(tabs->indexOf(w), v); });
        if (auto *b = qobject_cast<QAbstractButton *>(o))
            return text([b] { return b->text(); }, [b](const QString &v) { b->setText(v); });
        if (auto *l = qobject_cast<QLabel *>(o))
            return text([l] { return l->text(); }, [l](const QString &v) { l->setText(v); });
        if (auto *g = qobject_cast<QGroupBox *>(o))
            return text([g] { return g->title(); }, [g](const QString &v) { g->setTitle(v); });
        // A docked QDockWidget is not a window, so it needs its own test to get its title.
        if (w && (w->isWindow() || qobject_cast<QDockWidget *>(w)))
            return text([w] { return w->windowTitle(); }, [w](const QString &v) { w->setWindowTitle(v); });
        return p;
    }
    if (Is(Name, "Hint")) {
        if (auto *a = qobject_cast<QAction *>(o))
            return text(
                [a] {
                    const QString tip = a->toolTip();
                    // QAction reports a tip derived from its text when none was set. Returning
                    // that as a hint would list the caption twice, so "&Open..." with the tip
                    // "Open" reads as empty. A tip set explicitly to the same words reads as empty
                    // too.
                    return tip == StrippedActionText(a->text()) ? QString() : tip;
                },
                [a](const QString &v) { a->setToolTip(v); });
        if (w)
            return text([w] { return w->toolTip(); }, [w](const QString &v) { w->setToolTip(v); });
        return p;
    }
    if (Is(Name, "Text")) {
        if (auto *e = qobject_cast<QLineEdit *>(o))
            return text([e] { return e->text(); }, [e](const QString &v) { e->setText(v); });
        // A combo box that is not editable shows one of its Items, so it has no separate Text.
        if (auto *c = qobject_cast<QComboBox *>(o); c && c->isEditable())
            return text([c] { return c->currentText(); }, [c](const QString &v) { c->setEditText(v); });
        return p;
    }
    if (Is(Name, "Lines")) {
        // Generic because the two editor classes share these methods but no common base that
        // declares them. Writing replaces the whole document with plain text.
        auto lines = [&list](auto *e) {
            return list([e] { return PlainLines(e->toPlainText()); },
                        [e](const QStringList &v) { e->setPlainText(v.join(QLatin1Char('\n'))); });
        };
        if (auto *e = qobject_cast<QPlainTextEdit *>(o))
            return lines(e);
        if (auto *e = qobject_cast<QTextEdit *>(o))
            return lines(e);
        return p;
    }
    if (Is(Name, "Items")) {
        // Existing entries are changed in place rather than cleared and refilled, which keeps
        // their data and the current selection where the line survives.
        if (auto *c = qobject_cast<QComboBox *>(o))
            return indexed({[c] { return c->count(); }, [c](int i) { return c->itemText(i); },
                            [c](int i, const QString &t) { c->setItemText(i, t); }, [c](int i) { c->removeItem(i); },
                            [c](const QString &t) { c->addItem(t); }});
        if (auto *l = qobject_cast<QListWidget *>(o))
            return indexed({[l] { return l->count(); }, [l](int i) { return l->item(i)->text(); },
                            [l](int i, const QString &t) { l->item(i)->setText(t); },
                            [l](int i) { delete l->takeItem(i); }, [l](const QString &t) { l->addItem(t); }});
        if (auto *t = qobject_cast<QTreeWidget *>(o))
            return list(
                [t] {
                    QStringList texts;
                    for (QTreeWidgetItem *node : TreeNodes(t))
                        texts << node->text(0);
                    return texts;
                },
                [t](const QStringList &v) {
                    // Only the first column is set, and the shorter of the two lengths wins:
                    // surplus texts are ignored and surplus nodes keep their text. Nodes are never
                    // added or deleted, since a flat list carries no nesting.
                    const QList<QTreeWidgetItem *> nodes = TreeNodes(t);
                    for (int i = 0; i < std::min(int(nodes.size()), int(v.size())); ++i)
                        nodes[i]->setText(0, v[i]);
                });
        return p;
    }
    if (Is(Name, "Tabs")) {
        if (auto *t = qobject_cast<QTabBar *>(o))
            return indexed({[t] { return t->count(); }, [t](int i) { return t->tabText(i); },
                            [t](int i, const QString &s) { t->setTabText(i, s); }, {}, {}});
        return p;
    }
    if (Is(Name, "Columns")) {
        if (auto *t = qobject_cast<QTreeWidget *>(o))
            return indexed({[t] { return t->columnCount(); }, [t](int i) { return t->headerItem()->text(i); },
                            [t](int i, const QString &s) { t->headerItem()->setText(i, s); }, {}, {}});
        if (auto *t = qobject_cast<QTableWidget *>(o))
            return indexed({[t] { return t->columnCount(); },
                            [t](int i) { return t->horizontalHeaderItem(i) ? t->horizontalHeaderItem(i)->text() : QString(); },
                            [t](int i, const QString &s) {
                                // A table column has no header item until one is set. Reading such
                                // a column gives an empty text, while writing first creates the
                                // item, which the table then owns.
                                if (!t->horizontalHeaderItem(i))
                                    t->setHorizontalHeaderItem(i, new QTableWidgetItem);
                                t->horizontalHeaderItem(i)->setText(s);
                            },
                            {}, {}});
        return p;
    }
    if (Is(Name, "Action")) {
        if (auto *b = qobject_cast<QToolButton *>(o)) {
            p.m_kind = Component;
            // Asked at each call, so a default action assigned later is found. The kind is
            // Component even while there is none, and the object is then a null one.
            p.m_readObject = [b] { return b->defaultAction() ? PublishedObject(b->defaultAction()) : PublishedObject(); };
        }
        return p;
    }
    return p;
}
