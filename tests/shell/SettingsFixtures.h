#pragma once

#include "platform/rtti/TypInfo.h"
#include "shell/OptClasses.h"

#include <QMap>
#include <QMetaEnum>
#include <QString>

namespace settingsfixtures {

// A registry key of its own for each test.
inline QString FreshKey()
{
    static int counter = 0;
    return QStringLiteral("\\Software\\TidewellTest\\Settings%1").arg(++counter);
}

// The name of an enumeration member, and the members of a set joined by '|'.
template <class E>
QString Key(E value)
{
    return QString::fromLatin1(QMetaEnum::fromType<E>().valueToKey(int(value)));
}
template <class E>
QString Members(TEnumSet<E> set)
{
    const QMetaEnum e = QMetaEnum::fromType<E>();
    QStringList names;
    for (int i = 0; i < e.keyCount(); ++i) {
        if (set.contains(E(e.value(i))))
            names << QString::fromLatin1(e.key(i));
    }
    return names.join(QLatin1Char('|'));
}
inline QString Hex(TColor color)
{
    return QStringLiteral("$%1").arg(color, 8, 16, QLatin1Char('0')).toUpper();
}

// Every stored leaf of a published object by its path ("/Preferences/Editor/General/TabStops"):
// Booleans as True/False, enumerations and sets by member names, string lists as comma text,
// nested objects and collections (their count and each item) below their own path.
inline void Flatten(const PublishedObject &obj, const QString &path, QMap<QString, QString> &out)
{
    for (const QMetaProperty &p : obj.properties()) {
        const QString name = path + QLatin1Char('/') + QLatin1String(p.name());
        const QVariant v = obj.read(p);
        const TTypeKind kind = PropertyKind(p);
        if (IsStringListProperty(p)) {
            const auto *list = dynamic_cast<TStrings *>(PublishedObject::fromVariant(v).persistent());
            out[name] = list ? list->CommaText() : QString();
        } else if (kind == tkClass) {
            Flatten(PublishedObject::fromVariant(v), name, out);
        } else if (kind == tkSet) {
            out[name] = QString::fromLatin1(p.enumerator().valueToKeys(v.toInt()));
        } else if (p.metaType().id() == QMetaType::Bool) {
            out[name] = v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        } else if (kind == tkEnumeration) {
            out[name] = QString::fromLatin1(p.enumerator().valueToKey(v.toInt()));
        } else if (kind == tkFloat) {
            out[name] = QString::number(v.toDouble(), 'g', 17);
        } else {
            out[name] = v.toString();
        }
    }
    if (auto *coll = dynamic_cast<TCollection *>(obj.persistent())) {
        out[path + QStringLiteral("/Count")] = QString::number(coll->Count());
        for (int i = 0; i < coll->Count(); ++i)
            Flatten(PublishedObject(coll->Items(i)), path + QStringLiteral("/Item%1").arg(i), out);
    }
}

inline QMap<QString, QString> Flatten(TAppSettings &s)
{
    QMap<QString, QString> out;
    Flatten(PublishedObject(&s), QString(), out);
    return out;
}

// Changes every stored leaf through its property writer: Booleans negated, numbers raised,
// enumerations to their next member, every set member flipped, texts extended, string lists
// and collections given one more entry (a new item changed likewise).
inline void Mutate(const PublishedObject &obj)
{
    for (const QMetaProperty &p : obj.properties()) {
        const QVariant v = obj.read(p);
        const TTypeKind kind = PropertyKind(p);
        if (IsStringListProperty(p)) {
            if (auto *list = dynamic_cast<TStrings *>(PublishedObject::fromVariant(v).persistent()))
                list->Add(QStringLiteral("extra %1").arg(list->Count()));
        } else if (kind == tkClass) {
            Mutate(PublishedObject::fromVariant(v));
        } else if (kind == tkSet) {
            const QMetaEnum e = p.enumerator();
            int all = 0;
            for (int i = 0; i < e.keyCount(); ++i)
                all |= e.value(i);
            obj.write(p, QVariant(v.toInt() ^ all));
        } else if (p.metaType().id() == QMetaType::Bool) {
            obj.write(p, QVariant(!v.toBool()));
        } else if (kind == tkEnumeration) {
            const QMetaEnum e = p.enumerator();
            int index = 0;
            while (index < e.keyCount() && e.value(index) != v.toInt())
                ++index;
            obj.write(p, QVariant(e.value((index + 1) % e.keyCount())));
        } else if (kind == tkInteger || kind == tkChar) {
            obj.write(p, QVariant(v.toLongLong() + 1));
        } else if (kind == tkFloat) {
            obj.write(p, QVariant(v.toDouble() + 1.5));
        } else {
            obj.write(p, QVariant(v.toString() + QStringLiteral("~")));
        }
    }
    if (auto *coll = dynamic_cast<TCollection *>(obj.persistent()))
        Mutate(PublishedObject(coll->Add()));
}

} // namespace settingsfixtures
