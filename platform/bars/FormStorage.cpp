/*
 * Copies a form's bounds, window state, component properties and named values between live widgets
 * and one registry key. Saving and restoring walk the same lists of property paths and value
 * names, so a form fills these lists before calling either. The window is reached through the
 * replaceable functions in Target, while components are found by path and their exact Qt property
 * is tried before the aliases. Named values rest in a hash in between, which a save writes out and
 * a restore refreshes.
 */
#include "platform/bars/FormStorage.h"

#include "platform/classes/Ownership.h"
#include "platform/registry/Registry.h"

#include <QAbstractButton>
#include <QAction>
#include <QMetaProperty>
#include <QTabWidget>
#include <QWidget>

namespace {

const QString kLeft = QStringLiteral("Left");
const QString kTop = QStringLiteral("Top");
const QString kWidth = QStringLiteral("Width");
const QString kHeight = QStringLiteral("Height");
const QString kState = QStringLiteral("State");
const QString kVersion = QStringLiteral("Version");

// The meta property of that name: the exact name first, then any letter case.
QMetaProperty findProperty(const QObject *Object, const QString &Name, bool Writable)
{
    const QMetaObject *meta = Object->metaObject();
    const QByteArray exact = Name.toLatin1();
    // indexOfProperty is case-sensitive, so a miss, or a read-only match when writing, goes on to
    // the search through the names in any letter case.
    const int index = meta->indexOfProperty(exact.constData());
    if (index >= 0 && (!Writable || meta->property(index).isWritable()))
        return meta->property(index);
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty p = meta->property(i);
        if (QString::fromLatin1(p.name()).compare(Name, Qt::CaseInsensitive) == 0 && (!Writable || p.isWritable()))
            return p;
    }
    return QMetaProperty();
}

bool is(const QString &Name, const char *Text)
{
    return Name.compare(QLatin1String(Text), Qt::CaseInsensitive) == 0;
}

// Splits Path at its last dot and walks the components before it, looking each one up in the one
// found before. "paMessage.Height" gives "Height" of paMessage, while "Height" or ".Height" stays
// with Root. The result is null when a component is missing.
QObject *resolve(QObject *Root, const QString &Path, QString *Property)
{
    const int dot = int(Path.lastIndexOf(QLatin1Char('.')));
    *Property = Path.mid(dot + 1);
    const QString component = dot > 0 ? Path.left(dot) : QString();
    if (component.isEmpty())
        return Root;
    QObject *owner = Root;
    for (const QString &name : component.split(QLatin1Char('.'))) {
        owner = FindOwnedComponent(owner, name);
        if (!owner)
            return nullptr;
    }
    return owner;
}

// The few properties the class library publishes that Qt names differently.
bool readAlias(QObject *Object, const QString &Name, QVariant *Value)
{
    if (auto *w = qobject_cast<QWidget *>(Object)) {
        if (is(Name, "Left"))
            return *Value = w->x(), true;
        if (is(Name, "Top"))
            return *Value = w->y(), true;
        if (is(Name, "Width"))
            return *Value = w->width(), true;
        if (is(Name, "Height"))
            return *Value = w->height(), true;
    }
    // A page is known by its object name, not its index, so a stored choice survives reordered
    // tabs.
    if (auto *tabs = qobject_cast<QTabWidget *>(Object); tabs && is(Name, "ActivePage"))
        return *Value = tabs->currentWidget() ? tabs->currentWidget()->objectName() : QString(), true;
    if (is(Name, "Down")) {
        if (auto *b = qobject_cast<QAbstractButton *>(Object))
            return *Value = b->isChecked(), true;
        if (auto *a = qobject_cast<QAction *>(Object))
            return *Value = a->isChecked(), true;
    }
    return false;
}

bool writeAlias(QObject *Object, const QString &Name, const QVariant &Value)
{
    if (auto *w = qobject_cast<QWidget *>(Object)) {
        bool ok = false;
        const int v = Value.toInt(&ok);
        if (is(Name, "Left") || is(Name, "Top") || is(Name, "Width") || is(Name, "Height")) {
            if (!ok)
                return false;
            if (is(Name, "Left"))
                w->move(v, w->y());
            else if (is(Name, "Top"))
                w->move(w->x(), v);
            else if (is(Name, "Width"))
                w->resize(v, w->height());
            else
                w->resize(w->width(), v);
            return true;
        }
    }
    if (auto *tabs = qobject_cast<QTabWidget *>(Object); tabs && is(Name, "ActivePage")) {
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->widget(i)->objectName().compare(Value.toString(), Qt::CaseInsensitive) == 0) {
                tabs->setCurrentIndex(i);
                return true;
            }
        return false;
    }
    if (is(Name, "Down")) {
        // A checked state is saved as the text "true" or "false"; "1" counts as checked too, and
        // other text as unchecked.
        const bool down = Value.toString() == QLatin1String("1") || Value.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        if (auto *b = qobject_cast<QAbstractButton *>(Object))
            return b->setChecked(down), true;
        if (auto *a = qobject_cast<QAction *>(Object))
            return a->setChecked(down), true;
    }
    return false;
}

// Chooses the reader by the type found in the registry, so a bool saved through writeValue returns
// as the integer 1 or 0. Unknown gives an invalid QVariant.
QVariant readValue(const Registry &Reg, const QString &Name)
{
    switch (Reg.getDataType(Name)) {
    case RegDataType::Integer:
        return Reg.readInteger(Name);
    case RegDataType::String:
        return Reg.readString(Name);
    case RegDataType::Binary:
        return Reg.readBinaryData(Name);
    case RegDataType::Unknown:
        break;
    }
    return QVariant();
}

// Integers and booleans are stored in 32 bits, so a number must fit qint32 to come back unchanged.
// Types without a case of their own, such as double, become text.
void writeValue(Registry &Reg, const QString &Name, const QVariant &Value)
{
    switch (Value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Bool:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        Reg.writeInteger(Name, qint32(Value.toLongLong()));
        break;
    case QMetaType::QByteArray:
        Reg.writeBinaryData(Name, Value.toByteArray());
        break;
    default:
        Reg.writeString(Name, Value.toString());
        break;
    }
}

} // namespace

// The storage becomes a child of Form and is deleted with it. The default functions look the
// window up at each call; once the form is gone they yield an empty rectangle, state 0 or no
// action.
TFormStorage::TFormStorage(QWidget *Form, const QString &Name) : QObject(Form), m_form(Form)
{
    setObjectName(Name);
    Target.NormalBounds = [this] {
        QWidget *w = m_form ? m_form->window() : nullptr;
        // A maximised or minimised window reports its normalGeometry, so the size it returns to is
        // saved and not the screen-filling one.
        return w ? (w->isMaximized() || w->isMinimized() ? w->normalGeometry() : w->geometry()) : QRect();
    };
    Target.SetNormalBounds = [this](const QRect &r) {
        if (QWidget *w = m_form ? m_form->window() : nullptr)
            w->setGeometry(r);
    };
    Target.WindowState = [this] {
        QWidget *w = m_form ? m_form->window() : nullptr;
        return !w ? 0 : w->isMinimized() ? 1 : w->isMaximized() ? 2 : 0;
    };
    Target.SetWindowState = [this](int State) {
        if (QWidget *w = m_form ? m_form->window() : nullptr)
            w->setWindowState(State == 1 ? Qt::WindowMinimized : State == 2 ? Qt::WindowMaximized : Qt::WindowNoState);
    };
}

// Whitespace alone counts as no key, which turns saving into a no-op and makes restoring return
// False. "Software\App" with section "Main" gives "Software\App\Main", and a trailing backslash on
// the key is not doubled.
QString TFormStorage::StorageKey() const
{
    if (m_iniFileName.trimmed().isEmpty())
        return QString();
    QString key = m_iniFileName;
    if (!m_iniSection.isEmpty()) {
        if (!key.endsWith(QLatin1Char('\\')))
            key += QLatin1Char('\\');
        key += m_iniSection;
    }
    return key;
}

void TFormStorage::AddStoredProp(const QString &Path)
{
    if (!m_storedProps.contains(Path))
        m_storedProps << Path;
}

void TFormStorage::RemoveStoredProp(const QString &Path)
{
    m_storedProps.removeAll(Path);
}

void TFormStorage::AddStoredValue(const QString &Name)
{
    if (!m_valueNames.contains(Name))
        m_valueNames << Name;
}

// Registering the name is what gets the value saved, as SaveFormPlacement walks m_valueNames and
// not the hash. An invalid Value removes the registry entry at the next save.
void TFormStorage::SetStoredValue(const QString &Name, const QVariant &Value)
{
    AddStoredValue(Name);
    m_values.insert(Name, Value);
}

// Clearing the options stops the bounds from being written under the same two names. Call it
// before RestoredSize, which finds sizes only for registered names.
void TFormStorage::KeepSizeOnly()
{
    m_options = TPlacementOptions{};
    AddStoredValue(kWidth);
    AddStoredValue(kHeight);
}

QSize TFormStorage::RestoredSize(const QSize &Least)
{
    if (!RestoreFormPlacement())
        return Least;
    // Each dimension is compared by itself: Least 400 x 300 with a stored 380 x 500 gives 400 x
    // 500. A missing value converts to 0 and so leaves Least in force.
    return Least.expandedTo(QSize(StoredValue(kWidth).toInt(), StoredValue(kHeight).toInt()));
}

void TFormStorage::SaveSize()
{
    if (!m_form)
        return;
    SetStoredValue(kWidth, m_form->width());
    SetStoredValue(kHeight, m_form->height());
    SaveFormPlacement();
}

void TFormStorage::SaveFormPlacement()
{
    const QString key = StorageKey();
    if (key.isEmpty())
        return;
    Registry reg;
    if (!reg.openKey(key, true))
        return;
    reg.writeInteger(kVersion, m_version);
    if (m_options.contains(fpPosition) && Target.NormalBounds) {
        const QRect r = Target.NormalBounds();
        reg.writeInteger(kLeft, r.x());
        reg.writeInteger(kTop, r.y());
        reg.writeInteger(kWidth, r.width());
        reg.writeInteger(kHeight, r.height());
    }
    if (m_options.contains(fpState) && Target.WindowState)
        reg.writeInteger(kState, Target.WindowState());
    for (const QString &path : m_storedProps) {
        const QVariant value = ReadProperty(m_form, path);
        // A path that yields no value leaves the earlier registry entry alone, unlike a named
        // value below, whose entry is deleted.
        if (value.isValid())
            reg.writeString(path, value.toString());
    }
    for (const QString &name : m_valueNames) {
        const QVariant value = m_values.value(name);
        if (value.isValid())
            writeValue(reg, name, value);
        else if (reg.valueExists(name))
            reg.deleteValue(name);
    }
}

bool TFormStorage::RestoreFormPlacement()
{
    const QString key = StorageKey();
    Registry reg;
    if (key.isEmpty() || !reg.openKey(key, false))
        return false;
    // A key without a stored version passes, since value_or supplies the expected one. The check
    // comes before anything is changed, so a mismatch also leaves the named values in memory as
    // they were.
    if (reg.tryReadInteger(kVersion).value_or(m_version) != m_version)
        return false;
    // Replaces what memory holds, even with an invalid QVariant where readValue finds nothing, so
    // defaults set earlier may not survive.
    for (const QString &name : m_valueNames)
        m_values.insert(name, readValue(reg, name));
    if (m_options.contains(fpPosition) && Target.SetNormalBounds) {
        const auto l = reg.tryReadInteger(kLeft), t = reg.tryReadInteger(kTop), w = reg.tryReadInteger(kWidth),
                   h = reg.tryReadInteger(kHeight);
        // The four numbers count only together and need a positive size; Left and Top may be
        // negative, as on a monitor left of the main one.
        if (l && t && w && h && *w > 0 && *h > 0)
            Target.SetNormalBounds(QRect(*l, *t, *w, *h));
    }
    // The state follows the bounds, so that a window maximised here has them to return to. A
    // number outside 0 to 2 is ignored.
    if (m_options.contains(fpState) && Target.SetWindowState)
        if (const auto state = reg.tryReadInteger(kState); state && *state >= 0 && *state <= 2)
            Target.SetWindowState(*state);
    for (const QString &path : m_storedProps)
        if (const auto text = reg.tryReadString(path))
            WriteProperty(m_form, path, *text);
    return true;
}

QVariant TFormStorage::ReadProperty(QObject *Root, const QString &Path)
{
    QString name;
    QObject *object = Root ? resolve(Root, Path, &name) : nullptr;
    if (!object)
        return QVariant();
    const QByteArray exact = name.toLatin1();
    if (object->metaObject()->indexOfProperty(exact.constData()) >= 0)
        return object->property(exact.constData());
    QVariant value;
    // Aliases come before the search in any letter case, because "Down" would otherwise match Qt's
    // own "down" of a button, which tells whether it is pressed, not whether it is checked.
    if (readAlias(object, name, &value))
        return value;
    if (const QMetaProperty p = findProperty(object, name, false); p.isValid())
        return p.read(object);
    return object->property(exact.constData());
}

bool TFormStorage::WriteProperty(QObject *Root, const QString &Path, const QVariant &Value)
{
    QString name;
    QObject *object = Root ? resolve(Root, Path, &name) : nullptr;
    if (!object)
        return false;
    const QByteArray exact = name.toLatin1();
    auto writeMeta = [object, &Value](const QMetaProperty &p) {
        QVariant v = Value;
        if (p.metaType() != v.metaType() && !v.convert(p.metaType()))
            return false;
        return p.write(object, v);
    };
    const int index = object->metaObject()->indexOfProperty(exact.constData());
    if (index >= 0 && object->metaObject()->property(index).isWritable())
        return writeMeta(object->metaObject()->property(index));
    // A read-only exact match also gets here, which lets "width" resize a widget although Qt's
    // width property cannot be written.
    if (writeAlias(object, name, Value))
        return true;
    if (const QMetaProperty p = findProperty(object, name, true); p.isValid())
        return writeMeta(p);
    if (index >= 0)
        return false;
    object->setProperty(exact.constData(), Value);
    return true;
}
