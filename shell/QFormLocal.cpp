/*
 * Puts the active language's texts into an owner and its components, and the built-in texts back
 * when no language is active. The built-in texts are recorded as key and value lines before a
 * language first replaces them; LocalizeSection then restores those the language lacks and writes
 * the others through FindTarget and ApplyProperty. Saving goes the other way: SaveComponent walks
 * the components and SaveProperties builds the keys, sending values to the record or to the
 * language source. Both directions depend on one key form, such as Frame1.Button1.Caption.
 */
#include "shell/QFormLocal.h"

#include "platform/classes/FontFit.h"
#include "platform/classes/Ownership.h"
#include "shell/QLocalProps.h"
#include "shell/QLocalUtils.h"

#include <QSet>
#include <QWidget>

namespace {

// The component look-ups of one pass over a section are answered from one index per owner.
class LookupScope
{
public:
    // Slot refers to the localizer's m_lookup pointer. The outermost scope puts its own storage
    // there; a nested one, as when LocalizeSection reaches ApplyOriginalLines, finds it set and
    // shares the index. Only the scope that set the pointer clears it.
    explicit LookupScope(QHash<QObject *, QHash<QString, QPointer<QObject>>> *&Slot) : m_slot(Slot)
    {
        if (!m_slot) {
            m_slot = &m_storage;
            m_owner = true;
        }
    }
    ~LookupScope()
    {
        if (m_owner)
            m_slot = nullptr;
    }
    LookupScope(const LookupScope &) = delete;
    LookupScope &operator=(const LookupScope &) = delete;

private:
    QHash<QObject *, QHash<QString, QPointer<QObject>>> *&m_slot;
    QHash<QObject *, QHash<QString, QPointer<QObject>>> m_storage;
    bool m_owner = false;
};

// The index of a property key's first '.' or '['.
qsizetype SegmentEnd(const QString &Key)
{
    // Gives -1 when the key has neither, which ends FindTarget's loop. In Columns[2].Caption the
    // bracket at 7 comes before the dot at 10, so the result is 7.
    const qsizetype dot = Key.indexOf(QLatin1Char('.'));
    const qsizetype bracket = Key.indexOf(QLatin1Char('['));
    if (dot < 0)
        return bracket;
    if (bracket < 0)
        return dot;
    return std::min(dot, bracket);
}

bool Listed(const TStrings &List, const QString &S)
{
    return !S.isEmpty() && List.IndexOf(S) >= 0;
}

// Nested collections and sub-objects are followed this deep at most.
constexpr int kMaxDepth = 16;
// Counts the SaveProperties calls nested on this thread. The outermost call tests 0, so sixteen
// levels below it still run and the seventeenth returns at once, which also ends a cycle of
// sub-objects.
thread_local int t_saveDepth = 0;

} // namespace

TQFormLocalizer::TQFormLocalizer(QObject *Owner)
    : TQCustomLocalizer(Owner), m_propNames(std::make_unique<TStringList>()),
      m_originals(std::make_unique<TStringList>()), m_dependencies(std::make_unique<TStringList>()),
      m_excluded(std::make_unique<TStringList>())
{
    if (!Owner)
        throw EQLocalError(QStringLiteral("Owner is not specified!"));
    // An owner may have one localizer among its direct children. This object may already be one of
    // them, so it is skipped.
    for (QObject *child : Owner->children())
        if (child != this && qobject_cast<TQFormLocalizer *>(child))
            throw EQLocalError(QStringLiteral("'%1' already contains instance of %2 class!")
                                   .arg(Owner->objectName(), QLatin1String(staticMetaObject.className())));
    m_propNames->Add(QStringLiteral("Caption"));
    m_propNames->Add(QStringLiteral("Hint"));
    if (!IsComponentOwner(Owner))
        SetOwnerKind(Owner, TOwnerKind::Form);
}

TQFormLocalizer::~TQFormLocalizer()
{
    // Set before Unregister, so that a LocalizeSection call reached from there returns at once
    // instead of writing to the owner's components.
    m_destroying = true;
    Unregister();
}

QString TQFormLocalizer::OwnerName() const
{
    return Owner() ? Owner()->objectName() : QString();
}

bool TQFormLocalizer::LanguageActive() const
{
    return Source() && Source()->ActiveLanguage() > -1;
}

// ---- list properties ----

void TQFormLocalizer::SetPropNames(const TStrings *Value)
{
    if (!Value || Value == m_propNames.get())
        return;
    // With a language active, a dropped name gets its built-in text back and loses its recorded
    // lines, while a new name is recorded before the localizer first touches its properties. Going
    // from Caption, Hint to Caption, Text restores Hint and records Text.
    if (LanguageActive()) {
        TStringList gone, added;
        for (const QString &name : m_propNames->List())
            if (Value->IndexOf(name) < 0)
                gone.Add(name);
        for (const QString &name : Value->List())
            if (m_propNames->IndexOf(name) < 0)
                added.Add(name);
        if (gone.Count() > 0)
            ApplyOriginals(gone, true);
        if (added.Count() > 0 && m_originalsRecorded && Owner())
            SaveComponent(Owner(), Owner(), added, OwnerName(), m_originals.get());
    }
    // Replaced last: ApplyProperty refuses names missing from this list, so the dropped names
    // could not be restored after it.
    m_propNames->Assign(Value);
}

void TQFormLocalizer::SetDependencies(const TStrings *Value)
{
    if (Value && Value != m_dependencies.get())
        m_dependencies->Assign(Value);
    Localize();
}

void TQFormLocalizer::SetExcluded(const TStrings *Value)
{
    if (Value && Value != m_excluded.get())
        m_excluded->Assign(Value);
    Localize();
}

// ---- language changes ----

void TQFormLocalizer::Localize()
{
    LocalizeSection(OwnerName());
}

void TQFormLocalizer::LanguageChanging(int Index, bool &Allow)
{
    TQCustomLocalizer::LanguageChanging(Index, Allow);
    // Only the step from no language to one records, while the built-in texts are still in place.
    // Between two languages the components hold translations, which must not be taken for built-in
    // texts.
    if (!LanguageActive() && Index >= 0)
        RecordOriginals();
}

void TQFormLocalizer::LanguageChanged()
{
    if (!LanguageActive())
        RestoreBuiltIn();
    TQCustomLocalizer::LanguageChanged();
    // Texts of another length: an open window grows to them.
    if (auto *window = qobject_cast<QWidget *>(Owner()); window && window->isVisible())
        FitToFont(window);
}

void TQFormLocalizer::RestoreBuiltIn()
{
    // Undoes LocalizeSection: direction and character set return to their defaults, then the
    // recorded texts. The record counts as used up afterwards, so the next language records
    // afresh.
    if (Owner())
        ApplyCharsetAndBiDi(Owner(), DEFAULT_CHARSET, bdLeftToRight);
    ApplyOriginals(*m_propNames, true);
}

void TQFormLocalizer::LocalizeSection(const QString &SectionName)
{
    if (m_destroying || !Owner())
        return;
    TQCustomLanguageSource *source = Source();
    if (!source || source->ActiveLanguage() < 0 || source->ActiveLanguage() >= source->Languages()->Count()) {
        RestoreBuiltIn();
        return;
    }
    LookupScope lookups(m_lookup);
    // The built-in texts must be known before the first language text replaces them, however the
    // first language came (a form made before the language was first set, for one).
    if (!m_originalsRecorded)
        RecordOriginals();
    ApplyCharsetAndBiDi(Owner(), source->ActiveSettings()->FontCharSet(), source->ActiveSettings()->BiDiMode());

    source->SetSection(SectionName);
    TStringList values;
    source->ReadSectionValues(&values);

    // A text of the previous language must not survive in one that does not translate it.
    QSet<QString> translated;
    for (int i = 0; i < values.Count(); ++i)
        translated.insert(values.Names(i).toCaseFolded());
    TStringList untranslated;
    // If the previous language translated Button1.Caption and this one does not, the key lands in
    // untranslated and the built-in caption returns. The lines stay recorded, because later
    // languages need them again.
    for (int i = 0; i < m_originals->Count(); ++i) {
        const QString key = m_originals->Names(i);
        if (!translated.contains(key.toCaseFolded()))
            untranslated.Add(key);
    }
    if (untranslated.Count() > 0)
        ApplyOriginalKeys(untranslated, false);

    for (int i = 0; i < values.Count(); ++i) {
        QString key = values.Names(i);
        if (key.isEmpty() || Listed(*m_excluded, key))
            continue;
        const QString value = values.ValueFromIndex(i);
        const PublishedObject target = FindTarget(key);
        if (!target.isNull())
            ApplyProperty(target, key, *m_propNames, value);
    }
}

// ---- applying ----

QObject *TQFormLocalizer::FindComponent(QObject *Owner, const QString &Name)
{
    // Outside a pass the owner is searched directly. Within one, its components are indexed at the
    // first question, so a component added or renamed after that is not found under its new name.
    if (!m_lookup)
        return FindOwnedComponent(Owner, Name);
    auto it = m_lookup->find(Owner);
    if (it == m_lookup->end()) {
        QHash<QString, QPointer<QObject>> index;
        for (QObject *c : OwnedComponents(Owner)) {
            const QString folded = c->objectName().toCaseFolded();
            if (!index.contains(folded))
                index.insert(folded, c);
        }
        it = m_lookup->insert(Owner, index);
    }
    // The QPointer turns null if an event handler deletes the component during the pass, so no
    // dangling pointer is returned.
    return it->value(Name.toCaseFolded()).data();
}

// Walks Key from the owner, cutting off each segment, and leaves the bare property name in Key.
// List1.Columns[2].Caption leads to the component List1, then to the collection Columns, where the
// rest, 2].Caption, selects item 2 and leaves Caption. On failure the result is null and Key may
// be partly cut.
PublishedObject TQFormLocalizer::FindTarget(QString &Key)
{
    QObject *owner = Owner();
    if (!owner)
        return PublishedObject();
    if (!Key.contains(QLatin1Char('.')))
        return PublishedObject(owner);

    PublishedObject current(owner);
    QString path;
    qsizetype end;
    while ((end = SegmentEnd(Key)) >= 0) {
        const QString segment = Key.left(end);
        if (Listed(*m_excluded, segment))
            return PublishedObject();
        Key.remove(0, end + 1);
        // A component path such as Frame.Comp can be excluded as a whole, too.
        path = path.isEmpty() ? segment : path + QLatin1Char('.') + segment;
        if (Listed(*m_excluded, path))
            return PublishedObject();

        // Components are tried before properties, so a component hides a property of the same
        // name.
        if (QObject *o = current.object(); o && IsComponentOwner(o)) {
            if (QObject *component = FindComponent(o, segment)) {
                current = PublishedObject(component);
                continue;
            }
        }
        // Sub-objects and collections are followed only when their own property is in the name
        // list: Columns must be listed as well as Caption.
        if (m_propNames->IndexOf(segment) < 0)
            return PublishedObject();
        const TLocalProperty prop = TLocalProperty::Find(current, segment);
        if (prop.kind() == TLocalProperty::Collection) {
            const qsizetype close = Key.indexOf(QStringLiteral("]."));
            if (close < 0)
                return PublishedObject();
            bool ok = false;
            const int index = Key.left(close).toInt(&ok);
            TCollection *collection = prop.collection();
            if (!ok || !collection || index < 0 || index >= collection->Count())
                return PublishedObject();
            current = PublishedObject(collection->Items(index));
            Key.remove(0, close + 2);
        } else if (prop.kind() == TLocalProperty::Persistent) {
            current = prop.object();
        } else {
            return PublishedObject();
        }
        if (current.isNull())
            return PublishedObject();
    }
    if (current.object() == owner)
        return PublishedObject();
    return current;
}

void TQFormLocalizer::ApplyProperty(const PublishedObject &Obj, const QString &PropName, const TStrings &List,
                                    const QString &Value)
{
    if (Obj.isNull() || List.IndexOf(PropName) < 0)
        return;
    const TLocalProperty prop = TLocalProperty::Find(Obj, PropName);
    if ((prop.kind() != TLocalProperty::Text && prop.kind() != TLocalProperty::List) || !prop.writable())
        return;
    bool allow = true;
    QString newValue = Value;
    DoPropertyLocalizing(Obj, PropName, newValue, allow);
    if (allow) {
        if (prop.kind() == TLocalProperty::Text) {
            // An empty text stays empty, so a translation cannot put a caption on a control that
            // has none.
            if (!prop.text().isEmpty())
                prop.setText(newValue);
        } else {
            prop.setList(TStrings::SplitCommaText(newValue));
        }
    }
    DoPropertyLocalized(Obj, PropName, newValue);
}

void TQFormLocalizer::ApplyCharsetAndBiDi(QObject *Component, int CharSet, TBiDiMode BiDi)
{
    if (!Component)
        return;
    // Frames come through here by recursion, so only the owner's call keeps the values. The
    // character set is stored but not set on a widget here.
    if (Component == Owner()) {
        m_appliedCharSet = CharSet;
        m_appliedBiDi = BiDi;
    }
    const Qt::LayoutDirection direction = BiDi == bdLeftToRight ? Qt::LeftToRight : Qt::RightToLeft;
    if (auto *w = qobject_cast<QWidget *>(Component))
        w->setLayoutDirection(direction);
    // Child widgets follow their parent's direction; windows (menus, dialogs) and, with
    // soIncludeFrames, frames that may have set their own are set one by one.
    for (QObject *c : OwnedComponents(Component)) {
        if (IsFrame(c)) {
            if (m_saveOptions.contains(soIncludeFrames))
                ApplyCharsetAndBiDi(c, CharSet, BiDi);
        } else if (auto *w = qobject_cast<QWidget *>(c); w && w->isWindow()) {
            w->setLayoutDirection(direction);
        }
    }
}

// ---- originals ----

void TQFormLocalizer::RecordOriginals()
{
    // Passing a list to SaveComponent turns saving into recording: the walk and keys are the same,
    // but the lines go to m_originals and no saving events run.
    m_originals->Clear();
    if (Owner())
        SaveComponent(Owner(), Owner(), *m_propNames, OwnerName(), m_originals.get());
    m_originalsRecorded = true;
}

void TQFormLocalizer::ApplyOriginals(const TStrings &PropSelection, bool Remove)
{
    ApplyOriginalLines([&](const QString &, const QString &Prop) { return PropSelection.IndexOf(Prop) >= 0; },
                       Remove);
    // The address test tells a full restore from a partial one. When SetPropNames restores only
    // its dropped names, the other lines stay valid and the flag must stay set.
    if (Remove && &PropSelection == m_propNames.get())
        m_originalsRecorded = false;
}

void TQFormLocalizer::ApplyOriginalKeys(const TStrings &Keys, bool Remove)
{
    QSet<QString> selected;
    for (const QString &key : Keys.List())
        selected.insert(key.toCaseFolded());
    ApplyOriginalLines([&](const QString &Key, const QString &) { return selected.contains(Key.toCaseFolded()); },
                       Remove);
}

void TQFormLocalizer::ApplyOriginalLines(const std::function<bool(const QString &, const QString &)> &Selected,
                                         bool Remove)
{
    LookupScope lookups(m_lookup);
    QStringList kept;
    // The copy and m_originals are read by the same index, so the kept lines replace the list only
    // after the loop.
    const QStringList lines = m_originals->List();
    for (int i = 0; i < int(lines.size()); ++i) {
        const QString key = m_originals->Names(i);
        QString prop = key;
        const PublishedObject target = FindTarget(prop);
        const bool selected = Selected(key, prop);
        // Recorded values were encoded by SaveProperties and are decoded here. A selected line
        // whose target is not found writes nothing, and with Remove it is still dropped.
        if (selected && !target.isNull())
            ApplyProperty(target, prop, *m_propNames, DecodeLanguageValue(m_originals->ValueFromIndex(i)));
        if (!(selected && Remove))
            kept << lines[i];
    }
    if (Remove)
        m_originals->SetList(kept);
}

// ---- saving ----

void TQFormLocalizer::Save()
{
    WithBatchedWrites(Source(), [this] {
        TQCustomLocalizer::Save();
        if (Owner())
            SaveSection(OwnerName());
    });
}

void TQFormLocalizer::SaveSection(const QString &SectionName)
{
    if (!LanguageActive() || !Owner())
        return;
    WithBatchedWrites(Source(),
                      [this, &SectionName] { SaveComponent(Owner(), Owner(), *m_propNames, SectionName, nullptr); });
}

// A list in Dest receives the lines; null sends them to the language source. Root stays the same
// through the recursion, so paths inside frames still start from the owner.
void TQFormLocalizer::SaveComponent(QObject *Comp, QObject *Root, const TStrings &Names, const QString &Section,
                                    TStrings *Dest)
{
    if (!Comp)
        return;
    if (!Listed(*m_excluded, GetComponentPath(Comp, Root)))
        SaveProperties(PublishedObject(Comp), Dest, Names, QString(), Section);
    for (QObject *c : OwnedComponents(Comp)) {
        // An excluded frame is skipped with everything inside it, while the test above keeps out
        // only Comp's own properties.
        if (Listed(*m_excluded, GetComponentPath(c, Root)))
            continue;
        SaveProperties(PublishedObject(c), Dest, Names, QString(), Section);
        if (IsFrame(c) && m_saveOptions.contains(soIncludeFrames))
            SaveComponent(c, Root, Names, Section, Dest);
    }
}

// For a button, the path Action.Caption gives the object in its Action property as Target and
// Caption as Prop. Every segment but the last must be a component property that is set; otherwise
// the outputs stay untouched.
bool TQFormLocalizer::ResolveDependency(const PublishedObject &Obj, const QString &Path, PublishedObject *Target,
                                        QString *Prop)
{
    const QStringList segments = Path.split(QLatin1Char('.'));
    PublishedObject current = Obj;
    for (int i = 0; i + 1 < int(segments.size()); ++i) {
        const TLocalProperty prop = TLocalProperty::Find(current, segments[i]);
        if (prop.kind() != TLocalProperty::Component || !prop.object().object())
            return false;
        current = prop.object();
    }
    *Target = current;
    *Prop = segments.last();
    return true;
}

void TQFormLocalizer::SaveProperties(const PublishedObject &Obj, TStrings *Dest, const TStrings &Names,
                                     const QString &Prefix, const QString &Section)
{
    if (Obj.isNull() || t_saveDepth > kMaxDepth)
        return;
    ++t_saveDepth;
    struct DepthGuard {
        ~DepthGuard() { --t_saveDepth; }
    } guard;

    QObject *root = Owner();
    // Names may be the list being changed by a property event; walk a copy.
    const QStringList names = Names.List();
    for (const QString &listed : names) {
        PublishedObject target = Obj;
        QString prop = listed;
        bool followed = false;
        if (const int d = m_dependencies->IndexOfName(listed); d >= 0) {
            const QString path = m_dependencies->ValueFromIndex(d);
            // One step only: a path that is itself a listed dependency is not followed.
            if (m_dependencies->IndexOfName(path) < 0 && path.compare(listed, Qt::CaseInsensitive) != 0) {
                if (ResolveDependency(Obj, path, &target, &prop)) {
                    followed = true;
                } else {
                    target = Obj;
                    prop = listed;
                }
            }
        }

        // Collections and sub-objects save their contents inside this call and return empty text,
        // which is skipped below unless soSaveEmpty is set.
        QString value = GetPropertyValue(target, prop, Dest, &Names, Prefix, Section);
        // The object's own property stands in for an empty dependency. Text of blanks alone does
        // not count as empty here, only in the next test.
        if (value.isEmpty() && followed && m_saveOptions.contains(soIgnoreDependencyIfEmpty)) {
            target = Obj;
            prop = listed;
            value = GetPropertyValue(target, prop, Dest, &Names, Prefix, Section);
        }
        if (value.trimmed().isEmpty() && !m_saveOptions.contains(soSaveEmpty))
            continue;

        // Without a prefix a followed dependency is keyed by its target, so two buttons sharing
        // one action give the same key, and a record keeps one line for both.
        const QString key = !Prefix.isEmpty() ? Prefix + QLatin1Char('.') + prop
                                              : (target.object() ? GetPropertyKey(target.object(), root, prop) : QString());
        if (key.isEmpty())
            continue;
        if (Dest) {
            Dest->SetValues(key, EncodeLanguageValue(value));
            continue;
        }
        TQCustomLanguageSource *source = Source();
        if (!source)
            return;
        source->SetSection(Section.isEmpty() ? OwnerName() : Section);
        bool allow = true;
        // Handlers get the object and the listed name, not the dependency's target, and may change
        // or refuse the value. A refusal ends the loop, so the object's remaining names are not
        // written either.
        DoPropertySaving(Obj, listed, value, allow);
        if (!allow)
            break;
        source->WriteString(key, value);
        DoPropertySaved(Obj, listed, value);
    }
}

QString TQFormLocalizer::GetPropertyValue(const PublishedObject &Obj, const QString &P, TStrings *Dest,
                                          const TStrings *Names, const QString &Prefix, const QString &Section)
{
    if (Obj.isNull())
        return QString();
    // Without a prefix the object must be the owner or one of the components it owns.
    QString base = Prefix;
    if (base.isEmpty()) {
        bool ok = false;
        if (!Obj.object())
            return QString();
        base = GetComponentPath(Obj.object(), Owner(), &ok);
        if (!ok)
            return QString();
    }
    const TLocalProperty prop = TLocalProperty::Find(Obj, P);
    switch (prop.kind()) {
    case TLocalProperty::Text:
        return prop.text();
    case TLocalProperty::List:
        return TStringList(prop.list()).CommaText();
    case TLocalProperty::Collection:
        if (TCollection *collection = prop.collection())
            for (int i = 0; i < collection->Count(); ++i) {
                // With base List1 and P Columns, item 0 gets the prefix List1.Columns[0] and its
                // caption the key List1.Columns[0].Caption, the form FindTarget reads. Names is
                // passed down so that recording a few added names stays limited to them.
                const QString item = QStringLiteral("%1[%2]").arg(P).arg(i);
                SaveProperties(PublishedObject(collection->Items(i)), Dest, Names ? *Names : *m_propNames,
                               base.isEmpty() ? item : base + QLatin1Char('.') + item, Section);
            }
        return QString();
    case TLocalProperty::Persistent:
        SaveProperties(prop.object(), Dest, Names ? *Names : *m_propNames,
                       base.isEmpty() ? P : base + QLatin1Char('.') + P, Section);
        return QString();
    default:
        return QString();
    }
}

// ---- events ----

void TQFormLocalizer::DoPropertyLocalizing(const PublishedObject &Obj, const QString &PropName, QString &NewValue,
                                           bool &Allow)
{
    // The handler gets NewValue and Allow by reference: it can replace the text, or clear Allow to
    // leave the property as it is.
    if (OnPropertyLocalizing)
        OnPropertyLocalizing(this, Obj, PropName, NewValue, Allow);
}

void TQFormLocalizer::DoPropertyLocalized(const PublishedObject &Obj, const QString &PropName, const QString &Value)
{
    if (OnPropertyLocalized)
        OnPropertyLocalized(this, Obj, PropName, Value);
}

void TQFormLocalizer::DoPropertySaving(const PublishedObject &Obj, const QString &PropName, QString &Value,
                                       bool &Allow)
{
    if (OnPropertySaving)
        OnPropertySaving(this, Obj, PropName, Value, Allow);
}

void TQFormLocalizer::DoPropertySaved(const PublishedObject &Obj, const QString &PropName, const QString &Value)
{
    if (OnPropertySaved)
        OnPropertySaved(this, Obj, PropName, Value);
}

void TQFormLocalizer::Assign(const TQCustomLocalizer *Source)
{
    TQCustomLocalizer::Assign(Source);
    const auto *other = qobject_cast<const TQFormLocalizer *>(Source);
    if (!other || other == this)
        return;
    // Goes first and through the setter, because names that drop out must be restored from this
    // object's own originals before the next line replaces them.
    SetPropNames(other->m_propNames.get());
    m_originals->Assign(other->m_originals.get());
    // Filled directly, since the setters of these two lists would each localize. The call at the
    // end does it once, with the new event handlers in place.
    m_dependencies->Assign(other->m_dependencies.get());
    m_excluded->Assign(other->m_excluded.get());
    m_saveOptions = other->m_saveOptions;
    OnPropertyLocalizing = other->OnPropertyLocalizing;
    OnPropertyLocalized = other->OnPropertyLocalized;
    OnPropertySaved = other->OnPropertySaved;
    OnPropertySaving = other->OnPropertySaving;
    Localize();
}
