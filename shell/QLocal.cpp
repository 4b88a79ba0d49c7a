/*
 * Runs the switch from one interface language to another and carries it to every registered
 * localizer. A source closes the old language, asks for consent, opens the new one, has the
 * localizers apply its texts and then announces the change. The settings object reads and writes
 * through its source, borrowing the source's current section for a moment. That section is shared
 * state, so whoever changes it decides where the next read or write goes. The base source holds no
 * texts of its own; subclasses supply the opening, reading and writing.
 */
#include "shell/QLocal.h"

#include "shell/QLocalUtils.h"

namespace {
// Key names inside the general settings section. Changing one means values already stored in
// language files are no longer found.
const QString kLanguageName = QStringLiteral("LanguageName");
const QString kBiDiMode = QStringLiteral("BiDiMode");
const QString kFontCharSet = QStringLiteral("FontCharSet");

EQLocalError IndexError(int Index)
{
    return EQLocalError(QStringLiteral("Index out of bounds (%1)").arg(Index));
}

// Sets the source's section for one read or write and puts the previous one back afterwards,
// whatever happens in between.
class SectionScope
{
public:
    SectionScope(TQCustomLanguageSource *Source, const QString &Name) : m_source(Source), m_saved(Source->Section())
    {
        m_source->SetSection(Name);
    }
    ~SectionScope() { m_source->SetSection(m_saved); }
    // A copy would put the section back a second time, possibly after someone else had changed it.
    SectionScope(const SectionScope &) = delete;
    SectionScope &operator=(const SectionScope &) = delete;

private:
    TQCustomLanguageSource *m_source;
    QString m_saved;
};
} // namespace

// ---- TQLanguageSettings ----

TQLanguageSettings::TQLanguageSettings(TQCustomLanguageSource *Source)
    : m_source(Source), m_languageName(QStringLiteral("Default"))
{
    // The initializer list only stores the pointer, so a null source is caught here before
    // anything uses it.
    if (!Source)
        throw EQLocalError(QStringLiteral("Language source must be specified!"));
}

bool TQLanguageSettings::UseFile() const
{
    return m_source->ActiveLanguage() != -1;
}

QString TQLanguageSettings::ReadSetting(const QString &Ident, const QString &Default) const
{
    SectionScope scope(m_source, QLatin1String(GENERAL_SETTINGS_SECTION));
    return m_source->ReadString(Ident, Default);
}

void TQLanguageSettings::WriteSetting(const QString &Ident, const QString &Value)
{
    SectionScope scope(m_source, QLatin1String(GENERAL_SETTINGS_SECTION));
    m_source->WriteString(Ident, Value);
}

QString TQLanguageSettings::LanguageName() const
{
    return UseFile() ? ReadSetting(kLanguageName, QString()) : m_languageName;
}

void TQLanguageSettings::SetLanguageName(const QString &Value)
{
    if (m_source->ActiveLanguage() > -1 && !m_source->GetReadOnly())
        WriteSetting(kLanguageName, Value);
    else
        m_languageName = Value;
}

TBiDiMode TQLanguageSettings::BiDiMode() const
{
    if (!UseFile())
        return m_biDiMode;
    bool ok = false;
    const int value = ReadSetting(kBiDiMode, QStringLiteral("0")).toInt(&ok);
    // Text that is no number, or one outside 0 to 3, gives left to right: "3" is cast to its mode,
    // while "7" and "abc" fall back.
    return ok && value >= 0 && value <= 3 ? TBiDiMode(value) : bdLeftToRight;
}

void TQLanguageSettings::SetBiDiMode(TBiDiMode Value)
{
    if (m_source->ActiveLanguage() > -1 && !m_source->GetReadOnly())
        WriteSetting(kBiDiMode, QString::number(int(Value)));
    else
        m_biDiMode = Value;
}

int TQLanguageSettings::FontCharSet() const
{
    if (!UseFile())
        return m_fontCharSet;
    return CharsetFromName(ReadSetting(kFontCharSet, QStringLiteral("DEFAULT_CHARSET")));
}

void TQLanguageSettings::SetFontCharSet(int Value)
{
    if (m_source->ActiveLanguage() > -1 && !m_source->GetReadOnly())
        WriteSetting(kFontCharSet, CharsetToName(Value));
    else
        m_fontCharSet = Value & 0xFF;
}

void TQLanguageSettings::Assign(const TPersistent *Source)
{
    if (const auto *other = dynamic_cast<const TQLanguageSettings *>(Source)) {
        // Reads through the other object's getters, so with a language active there the values
        // come from its file. They go into the stored fields here and are not written to this
        // source's file. The language name is not copied.
        m_biDiMode = other->BiDiMode();
        m_fontCharSet = other->FontCharSet();
        return;
    }
    TPersistent::Assign(Source);
}

// ---- TQCustomLanguageSource ----

TQCustomLanguageSource::TQCustomLanguageSource(QObject *Owner)
    : TComponent(Owner), m_languages(std::make_unique<TStringList>()),
      m_activeSettings(std::make_unique<TQLanguageSettings>(this))
{
}

TQCustomLanguageSource::~TQCustomLanguageSource()
{
    // Registered localizers are not told here: each one hears of the source's end through the
    // destroyed() signal and goes back to its built-in texts.
    m_localizers.clear();
}

// On a new source, SetActiveLanguage(0) opens language 0 and localizes without any announcement. A
// following SetActiveLanguage(1) closes 0, asks while ActiveLanguage is still 0, then opens 1,
// localizes and announces the change.
void TQCustomLanguageSource::SetActiveLanguage(int Value)
{
    if (Value < -1 || Value >= m_languages->Count())
        throw IndexError(Value);
    if (Value == m_activeLanguage) {
        // Even choosing the index already active counts as the first change: after setting -1 on a
        // new source, the next real change is announced.
        m_notified = true;
        return;
    }
    if (m_activeLanguage > -1)
        CloseLanguage();
    if (m_notified) {
        bool allow = true;
        DoLanguageChanging(Value, allow);
        if (!allow) {
            // Refused: the old language stays, and so does its open file.
            if (m_activeLanguage > -1)
                OpenLanguage();
            return;
        }
    }
    // Set before OpenLanguage, which gets no index, and before LocalizeAll, whose localizers look
    // at the active language. LoadedLanguage keeps the old index until all of them have run.
    m_activeLanguage = Value;
    if (Value > -1)
        OpenLanguage();
    LocalizeAll();
    m_loadedLanguage = Value;
    if (m_notified)
        DoLanguageChanged();
    m_notified = true;
}

void TQCustomLanguageSource::SetLanguages(const TStrings *Value)
{
    // The caller may pass the source's own list after editing it in place; it is then not copied
    // onto itself, but the built-in language is still chosen.
    if (Value != m_languages.get())
        m_languages->Assign(Value);
    SetActiveLanguage(-1);
}

void TQCustomLanguageSource::AddLocalizer(TQCustomLocalizer *Localizer, bool Apply)
{
    // A localizer that is already registered is neither added twice nor localized again.
    if (!Localizer || HasLocalizer(Localizer))
        return;
    m_localizers.append(Localizer);
    if (Apply && m_activeLanguage > -1)
        Localizer->Localize();
}

void TQCustomLanguageSource::RemoveLocalizer(TQCustomLocalizer *Localizer)
{
    m_localizers.removeAll(QPointer<TQCustomLocalizer>(Localizer));
    // Also sweeps out entries whose localizer has been destroyed, since their pointers have turned
    // null.
    m_localizers.removeAll(QPointer<TQCustomLocalizer>());
}

bool TQCustomLanguageSource::HasLocalizer(const TQCustomLocalizer *Localizer) const
{
    for (const QPointer<TQCustomLocalizer> &l : m_localizers)
        if (l == Localizer)
            return true;
    return false;
}

void TQCustomLanguageSource::LocalizeAll()
{
    // A localizer may close its form while it applies texts; the others go on.
    const QList<QPointer<TQCustomLocalizer>> list = m_localizers;
    for (const QPointer<TQCustomLocalizer> &l : list)
        if (l && HasLocalizer(l))
            l->Localize();
}

void TQCustomLanguageSource::DoLanguageChanging(int Index, bool &Allow)
{
    // Works on a copy because a handler may register, unregister or delete localizers. The check
    // in the loop then skips those that have left meanwhile.
    const QList<QPointer<TQCustomLocalizer>> list = m_localizers;
    for (const QPointer<TQCustomLocalizer> &l : list) {
        if (!l || !HasLocalizer(l))
            continue;
        bool ignored = true; // a localizer cannot refuse its source's change
        l->LanguageChanging(Index, ignored);
    }
    if (OnLanguageChanging)
        OnLanguageChanging(this, Index, Allow);
}

void TQCustomLanguageSource::DoLanguageChanged()
{
    const QList<QPointer<TQCustomLocalizer>> list = m_localizers;
    for (const QPointer<TQCustomLocalizer> &l : list)
        if (l && HasLocalizer(l))
            l->LanguageChanged();
    if (OnLanguageChanged)
        OnLanguageChanged(this);
}

QString TQCustomLanguageSource::GetLanguageValue(int Index) const
{
    if (Index == -1)
        return QString();
    if (Index < 0 || Index >= m_languages->Count())
        throw IndexError(Index);
    return m_languages->ValueFromIndex(Index);
}

void TQCustomLanguageSource::Assign(const TQCustomLanguageSource *Source)
{
    if (!Source || Source == this)
        return;
    // The copied index is not opened: whatever was open no longer matches it.
    if (m_activeLanguage > -1)
        CloseLanguage();
    m_languages->Assign(Source->m_languages.get());
    // Set directly, so no localizer is told and no event fires. The registered localizers,
    // LoadedLanguage and Notified remain this object's own.
    m_activeLanguage = Source->m_activeLanguage;
    m_activeSettings->Assign(Source->m_activeSettings.get());
    m_originalName = Source->m_originalName;
    SetSection(Source->GetSection());
    OnLanguageChanging = Source->OnLanguageChanging;
    OnLanguageChanged = Source->OnLanguageChanged;
}

void TQCustomLanguageSource::SetSection(const QString &Name)
{
    if (Name != m_section)
        m_section = Name;
}

void TQCustomLanguageSource::CheckWritable() const
{
    if (GetReadOnly())
        throw EQLocalError(QStringLiteral("Cannot write to source file (ReadOnly = True)!"));
}

QString TQCustomLanguageSource::ReadString(const QString &, const QString &Default)
{
    return Default;
}

void TQCustomLanguageSource::WriteString(const QString &, const QString &)
{
    CheckWritable();
}

// The base leaves the passed lines untouched.
void TQCustomLanguageSource::ReadSectionValues(TStrings *) {}

void TQCustomLanguageSource::WriteSectionValues(TStrings *)
{
    CheckWritable();
}

void TQCustomLanguageSource::EraseSection()
{
    CheckWritable();
}

void TQCustomLanguageSource::ClearLanguage()
{
    CheckWritable();
}

// ---- TQFileLanguageSource ----

TQFileLanguageSource::TQFileLanguageSource(QObject *Owner) : TQCustomLanguageSource(Owner) {}

void TQFileLanguageSource::Assign(const TQCustomLanguageSource *Source)
{
    TQCustomLanguageSource::Assign(Source);
    // From a source that is not file based, the extension stays as it was.
    if (const auto *file = qobject_cast<const TQFileLanguageSource *>(Source))
        m_defaultFileExt = file->m_defaultFileExt;
}

void WithBatchedWrites(TQCustomLanguageSource *Source, const std::function<void()> &Work)
{
    if (!Source) {
        Work();
        return;
    }
    // Stands outside the try block: if BeginUpdate itself raises, there is no batch to end.
    Source->BeginUpdate();
    try {
        Work();
    } catch (...) {
        // An error from EndUpdate is dropped here so that the caller gets the one from Work, which
        // came first. After a successful Work, an error from EndUpdate does reach the caller.
        try {
            Source->EndUpdate();
        } catch (...) {
        }
        throw;
    }
    Source->EndUpdate();
}

// ---- TQCustomLocalizer ----

TQCustomLocalizer::TQCustomLocalizer(QObject *Owner) : TComponent(Owner) {}

TQCustomLocalizer::~TQCustomLocalizer()
{
    Unregister();
}

void TQCustomLocalizer::Unregister()
{
    // Makes repeated calls harmless: a subclass destructor may unregister first, and the base
    // destructor then finds no source.
    if (!m_source)
        return;
    QObject::disconnect(m_sourceConnection);
    m_source->RemoveLocalizer(this);
    m_source = nullptr;
}

// No source counts as index -1. Going from none to a source with language 2 active calls
// LanguageChanging(2) while Source is still the old one, then LanguageChanged with the new one in
// place. If both indexes are equal, neither is called.
void TQCustomLocalizer::SetSource(TQCustomLanguageSource *Value)
{
    if (Value == m_source)
        return;
    const int oldIndex = m_source ? m_source->ActiveLanguage() : -1;
    if (m_source) {
        QObject::disconnect(m_sourceConnection);
        m_source->RemoveLocalizer(this);
    }
    const int newIndex = Value ? Value->ActiveLanguage() : -1;
    bool allow = true;
    if (oldIndex != newIndex) {
        LanguageChanging(newIndex, allow);
        m_source = Value;
        LanguageChanged();
    } else {
        m_source = Value;
    }
    if (Value) {
        m_sourceConnection = connect(Value, &QObject::destroyed, this, &TQCustomLocalizer::SourceDestroyed);
        // A refusal does not prevent the binding; it only stops the texts from being applied at
        // once.
        Value->AddLocalizer(this, allow);
    }
}

void TQCustomLocalizer::SourceDestroyed()
{
    // The destroyed() signal comes from the QObject destructor, when the source's own part is
    // already gone. The pointer must therefore be cleared before Localize, and RemoveLocalizer
    // must not be called.
    m_source = nullptr;
    Localize();
}

// The base only erases, and leaves the owner's section selected in the source. A subclass must
// call it before writing its texts, or the erase would remove them.
void TQCustomLocalizer::Save()
{
    if (m_source && m_clearBeforeSave && Owner()) {
        m_source->SetSection(Owner()->objectName());
        m_source->EraseSection();
    }
}

void TQCustomLocalizer::LanguageChanging(int Index, bool &Allow)
{
    if (OnLanguageChanging)
        OnLanguageChanging(this, Index, Allow);
}

void TQCustomLocalizer::LanguageChanged()
{
    if (OnLanguageChanged)
        OnLanguageChanged(this);
}

void TQCustomLocalizer::Assign(const TQCustomLocalizer *Source)
{
    if (!Source || Source == this)
        return;
    // Runs before the events are copied, so any change of language here is reported to this
    // localizer's previous handlers.
    SetSource(Source->m_source);
    m_clearBeforeSave = Source->m_clearBeforeSave;
    OnLanguageChanging = Source->OnLanguageChanging;
    OnLanguageChanged = Source->OnLanguageChanged;
}
