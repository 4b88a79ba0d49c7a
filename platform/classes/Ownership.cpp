#include "platform/classes/Ownership.h"

#include <QCoreApplication>
#include <QHash>
#include <QObject>

namespace {
// The marks, kept apart from the objects so that the frequent look-up is one hash probe (a
// dynamic property is looked up among the class's properties first). Main thread only.
QHash<const QObject *, TOwnerKind> &Marks()
{
    static QHash<const QObject *, TOwnerKind> marks;
    return marks;
}

// Visits the components Owner owns until visit answers false; false when it stopped early.
template <class Visit>
bool WalkOwned(const QObject *Owner, const Visit &visit)
{
    for (QObject *child : Owner->children()) {
        if (IsComponent(child) && !visit(child))
            return false;
        // The contents of a nested form or frame are its own.
        if (!IsComponentOwner(child) && !WalkOwned(child, visit))
            return false;
    }
    return true;
}
} // namespace

void SetOwnerKind(QObject *Object, TOwnerKind Kind)
{
    if (!Object)
        return;
    if (Kind == TOwnerKind::None) {
        Marks().remove(Object);
        return;
    }
    if (!Marks().contains(Object))
        QObject::connect(Object, &QObject::destroyed, [](QObject *gone) { Marks().remove(gone); });
    Marks().insert(Object, Kind);
}

TOwnerKind OwnerKind(const QObject *Object)
{
    return Object ? Marks().value(Object, TOwnerKind::None) : TOwnerKind::None;
}

bool IsComponent(const QObject *Object)
{
    if (!Object)
        return false;
    const QString name = Object->objectName();
    return !name.isEmpty() && !name.startsWith(QLatin1String("qt_"));
}

QObject *ComponentOwner(const QObject *Object)
{
    for (QObject *p = Object ? Object->parent() : nullptr; p; p = p->parent())
        if (IsComponentOwner(p))
            return p;
    return nullptr;
}

QList<QObject *> OwnedComponents(const QObject *Owner)
{
    QList<QObject *> list;
    if (Owner)
        WalkOwned(Owner, [&](QObject *c) {
            list << c;
            return true;
        });
    return list;
}

QObject *FindOwnedComponent(const QObject *Owner, const QString &Name)
{
    QObject *found = nullptr;
    if (Owner && !Name.isEmpty())
        WalkOwned(Owner, [&](QObject *c) {
            if (c->objectName().compare(Name, Qt::CaseInsensitive) == 0)
                found = c;
            return found == nullptr;
        });
    return found;
}

void DisconnectFromOwned(QObject *Owner)
{
    if (!Owner)
        return;
    const QList<QObject *> inside = Owner->findChildren<QObject *>();
    for (QObject *object : inside)
        QObject::disconnect(object, nullptr, Owner, nullptr);
    if (QCoreApplication *app = QCoreApplication::instance())
        QObject::disconnect(app, nullptr, Owner, nullptr);
}
