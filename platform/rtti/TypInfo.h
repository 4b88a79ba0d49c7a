#pragma once

#include "platform/classes/Classes.h"
#include "platform/classes/EnumSet.h"

#include <QMetaProperty>
#include <QVariant>
#include <QVector>

// Run-time information on published properties, over Qt's meta-object system. An object is either
// a TPersistent gadget or a QObject; both are reached through PublishedObject.

enum TTypeKind {
    tkUnknown, tkInteger, tkChar, tkEnumeration, tkFloat, tkString, tkSet, tkClass, tkMethod,
    tkWChar, tkLString, tkWString, tkVariant, tkArray, tkRecord, tkInterface, tkInt64, tkDynArray
};

using TTypeKinds = TEnumSet<TTypeKind>;

// Every kind but the undefined one, method, variant, array, record, interface and dynamic array.
constexpr TTypeKinds tkDefaultProperties{tkInteger, tkChar, tkEnumeration, tkFloat, tkString, tkSet,
                                         tkClass, tkWChar, tkLString, tkWString, tkInt64};

class PublishedObject
{
public:
    PublishedObject() = default;
    PublishedObject(TPersistent *p) : m_persistent(p) {}
    PublishedObject(QObject *o) : m_object(o) {}
    // The object held by a class-typed property value (a QObject or gadget pointer), if any.
    static PublishedObject fromVariant(const QVariant &value);

    bool isNull() const { return !m_persistent && !m_object; }
    TPersistent *persistent() const { return m_persistent; }
    QObject *object() const { return m_object; }
    const QMetaObject *metaObject() const;

    // Published properties in declaration order, base classes first; QObject's own are left out.
    QVector<QMetaProperty> properties() const;
    bool findProperty(const QString &name, QMetaProperty *out) const;
    QVariant read(const QMetaProperty &p) const;
    bool write(const QMetaProperty &p, const QVariant &value) const;

    // The handler methods an event stored by name may be bound to.
    bool hasInvokableMethod(const QByteArray &name) const;

private:
    TPersistent *m_persistent = nullptr;
    QObject *m_object = nullptr;
};

TTypeKind PropertyKind(const QMetaProperty &p);
bool IsStringListProperty(const QMetaProperty &p);

// Copies every published property of Source into Target, an object of the same class: values
// through the property writers in declaration order, a nested object, string list or collection
// through its own Assign. Read-only values are left alone.
void AssignPublished(const PublishedObject &Target, const PublishedObject &Source);
