#pragma once

#include "platform/classes/EnumSet.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QVariant>
#include <functional>

class QWidget;

// The placement storage of a form: its normal bounds and window state, chosen properties of its
// components ("Component.Property") and named values, kept in the registry under the key
// IniFileName and the section IniSection below it. Forms call it themselves (it saves and
// restores nothing on its own).
//
// Values in the section: "Left", "Top", "Width", "Height" (the normal bounds, with fpPosition),
// "State" (0 normal, 1 minimised, 2 maximised, with fpState), "Version", one string value per
// stored property named after it, and the stored values under their names. A stored version that
// differs from Version leaves the placement and the properties as they are.

enum TPlacementOption { fpState, fpPosition };
using TPlacementOptions = TEnumSet<TPlacementOption>;

// How the storage reaches the window it places; the default is the form's own top-level window.
struct TPlacementTarget {
    std::function<QRect()> NormalBounds;
    std::function<void(const QRect &)> SetNormalBounds;
    // 0 normal, 1 minimised, 2 maximised.
    std::function<int()> WindowState;
    std::function<void(int)> SetWindowState;
};

class TFormStorage : public QObject
{
    Q_OBJECT
public:
    explicit TFormStorage(QWidget *Form, const QString &Name = QStringLiteral("FormStorage"));

    QWidget *Form() const { return m_form; }
    // The registry key and the section below it.
    QString IniFileName() const { return m_iniFileName; }
    void SetIniFileName(const QString &Value) { m_iniFileName = Value; }
    QString IniSection() const { return m_iniSection; }
    void SetIniSection(const QString &Value) { m_iniSection = Value; }
    // Key, a backslash and the section; empty while the key is empty.
    QString StorageKey() const;

    TPlacementOptions Options() const { return m_options; }
    void SetOptions(TPlacementOptions Value) { m_options = Value; }
    int Version() const { return m_version; }
    void SetVersion(int Value) { m_version = Value; }

    // "Component.Property" entries; an empty component names the form itself.
    QStringList StoredProps() const { return m_storedProps; }
    void SetStoredProps(const QStringList &Value) { m_storedProps = Value; }
    void AddStoredProp(const QString &Path);
    void RemoveStoredProp(const QString &Path);

    // Named values kept with the placement (an invalid value is not written).
    QStringList StoredValueNames() const { return m_valueNames; }
    void AddStoredValue(const QString &Name);
    QVariant StoredValue(const QString &Name) const { return m_values.value(Name); }
    void SetStoredValue(const QString &Name, const QVariant &Value);

    TPlacementTarget Target;

    // A form that keeps only its size, as the values "Width" and "Height": it opens where it is
    // placed each time.
    void KeepSizeOnly();
    // The stored size grown to at least Least (Least when none is stored).
    QSize RestoredSize(const QSize &Least);
    // Stores the form's present size.
    void SaveSize();

    // Placement, properties and values.
    void SaveFormPlacement();
    // False (nothing restored) when the section is missing or was stored by another version.
    bool RestoreFormPlacement();

    // Reads and writes one property of a component by path ("paMessage.Height"): a published
    // property of that name, the geometry (Left, Top, Width, Height), a tab widget's ActivePage (the
    // page's name), a button's or action's Down (checked), or a dynamic property.
    static QVariant ReadProperty(QObject *Root, const QString &Path);
    static bool WriteProperty(QObject *Root, const QString &Path, const QVariant &Value);

private:
    QPointer<QWidget> m_form;
    QString m_iniFileName;
    QString m_iniSection;
    TPlacementOptions m_options{fpState, fpPosition};
    int m_version = 0;
    QStringList m_storedProps;
    QStringList m_valueNames;
    QHash<QString, QVariant> m_values;
};
