/*
 * Gives one way to read and write the properties of two sorts of objects, QObjects and TPersistent
 * gadgets, through Qt's meta-object system. PublishedObject holds a pointer of either sort and
 * picks the matching Qt call for each access; with neither set, its methods answer with nothing or
 * false. The functions after it sort property types into kinds, and AssignPublished uses these to
 * decide whether a value is written or its content copied.
 */
#include "platform/rtti/TypInfo.h"

PublishedObject PublishedObject::fromVariant(const QVariant &value)
{
    const QMetaType type = value.metaType();
    if (type.flags() & QMetaType::PointerToQObject)
        return PublishedObject(value.value<QObject *>());
    if (type.flags() & QMetaType::PointerToGadget) {
        // The variant stores a pointer, and constData() gives the address of that pointer, hence
        // the extra step. The result has no type, so the class is checked before the cast.
        void *p = *static_cast<void *const *>(value.constData());
        const QMetaObject *mo = type.metaObject();
        // Every gadget here descends from TPersistent as its first base, so the pointer is one.
        if (p && mo && mo->inherits(&TPersistent::staticMetaObject))
            return PublishedObject(static_cast<TPersistent *>(p));
    }
    return PublishedObject();
}

const QMetaObject *PublishedObject::metaObject() const
{
    if (m_persistent)
        return m_persistent->metaObject();
    if (m_object)
        return m_object->metaObject();
    return nullptr;
}

QVector<QMetaProperty> PublishedObject::properties() const
{
    QVector<QMetaProperty> list;
    const QMetaObject *mo = metaObject();
    if (!mo)
        return list;
    // Inherited properties come first in a meta-object, so starting at QObject's own count leaves
    // out objectName. Gadgets have no such base and start at 0.
    const int first = m_object ? QObject::staticMetaObject.propertyCount() : 0;
    for (int i = first; i < mo->propertyCount(); ++i)
        list << mo->property(i);
    return list;
}

// The match is case-sensitive. Pass a null out to ask just whether the property exists; when it is
// not found, out is left as it was.
bool PublishedObject::findProperty(const QString &name, QMetaProperty *out) const
{
    for (const QMetaProperty &p : properties()) {
        if (QLatin1String(p.name()) == name) {
            if (out)
                *out = p;
            return true;
        }
    }
    return false;
}

QVariant PublishedObject::read(const QMetaProperty &p) const
{
    if (m_persistent)
        return p.readOnGadget(m_persistent);
    if (m_object)
        return p.read(m_object);
    return {};
}

bool PublishedObject::write(const QMetaProperty &p, const QVariant &value) const
{
    if (m_persistent)
        return p.writeOnGadget(m_persistent, value);
    if (m_object)
        return p.write(m_object, value);
    return false;
}

bool PublishedObject::hasInvokableMethod(const QByteArray &name) const
{
    const QMetaObject *mo = metaObject();
    if (!mo || name.isEmpty())
        return false;
    for (int i = 0; i < mo->methodCount(); ++i) {
        const QMetaMethod m = mo->method(i);
        // Signals and slots have other method types and do not count. Parameters are not looked
        // at, so any overload of the name will do.
        if (m.methodType() == QMetaMethod::Method && m.name() == name)
            return true;
    }
    return false;
}

// String lists come in two forms: a QStringList value, or a pointer to a gadget derived from
// TStrings.
bool IsStringListProperty(const QMetaProperty &p)
{
    const QMetaType t = p.metaType();
    if (t == QMetaType::fromType<QStringList>())
        return true;
    if (t.flags() & QMetaType::PointerToGadget) {
        const QMetaObject *mo = t.metaObject();
        return mo && mo->inherits(&TStrings::staticMetaObject);
    }
    return false;
}

TTypeKind PropertyKind(const QMetaProperty &p)
{
    // Asked before isEnumType, which is true for flags as well and would turn a set into an
    // enumeration.
    if (p.isFlagType())
        return tkSet;
    if (p.isEnumType())
        return tkEnumeration;
    const QMetaType t = p.metaType();
    if (t.flags() & (QMetaType::PointerToQObject | QMetaType::PointerToGadget))
        return tkClass;
    if (t == QMetaType::fromType<TMethod>())
        return tkMethod;
    switch (t.id()) {
    case QMetaType::Bool:
        return tkEnumeration;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return tkInteger;
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return tkChar;
    case QMetaType::QChar:
        return tkWChar;
    case QMetaType::Double:
    case QMetaType::Float:
        return tkFloat;
    case QMetaType::QByteArray:
        return tkString;
    case QMetaType::QString:
        return tkLString;
    case QMetaType::QVariant:
        return tkVariant;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return tkInt64;
    // A list of strings counts as a class although it is held by value, so code that expects a
    // pointer behind tkClass must except it, as AssignPublished does.
    case QMetaType::QStringList:
        return tkClass;
    default:
        return tkRecord;
    }
}

void AssignPublished(const PublishedObject &Target, const PublishedObject &Source)
{
    for (const QMetaProperty &p : Target.properties()) {
        // The property comes from Target's class and is used on Source too, so Source must have
        // that class as well.
        const QVariant value = Source.read(p);
        if (PropertyKind(p) == tkClass && p.metaType() != QMetaType::fromType<QStringList>()) {
            const PublishedObject from = PublishedObject::fromVariant(value);
            const PublishedObject to = PublishedObject::fromVariant(Target.read(p));
            // The target keeps its own sub-object and takes over the content, so the two do not
            // end up sharing one. This needs no setter and works for read-only properties.
            // Pointers to QObjects have no persistent() and are left alone.
            if (to.persistent() && to.persistent() != from.persistent())
                to.persistent()->Assign(from.persistent());
        } else if (p.isWritable()) {
            Target.write(p, value);
        }
    }
}
