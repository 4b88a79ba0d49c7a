#pragma once

#include "platform/Exception.h"
#include "platform/classes/Classes.h"
#include "platform/classes/Controls.h"

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

// Language sources and the localizer base: the program translates its interface at run time
// from language files. A language source knows the configured languages (Languages: one line
// "display name=file path" each), opens the file of the active one and reads and writes it
// section by section; every form's localizer registers with a source and is told when the
// language changes. TQLanguageSource (QLocalSource.h) is the one that reads language files; the
// form localizer is TQFormLocalizer (QFormLocal.h).

class TQCustomLanguageSource;
class TQCustomLocalizer;

// Every error of the language sources and localizers.
class EQLocalError : public Exception
{
public:
    using Exception::Exception;
};

// Raised before a language change; clearing AllowChange refuses it.
using TQLangChangingEvent = std::function<void(QObject *Sender, int LanguageIndex, bool &AllowChange)>;
using TQNotifyEvent = std::function<void(QObject *Sender)>;

// The section of a language file that holds the language's own settings.
inline constexpr char GENERAL_SETTINGS_SECTION[] = "General Settings";

// The settings of the active language: its name, reading order and font character set. While
// no language is active (or the source is read-only) they are kept here; otherwise they are read
// from and written to the "General Settings" section of the language file.
class TQLanguageSettings : public TPersistent
{
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(QString LanguageName READ LanguageName WRITE SetLanguageName)
    Q_PROPERTY(int BiDiMode READ BiDiModeValue WRITE SetBiDiModeValue)
    Q_PROPERTY(int FontCharSet READ FontCharSet WRITE SetFontCharSet)
public:
    // Raises EQLocalError "Language source must be specified!" without a source.
    explicit TQLanguageSettings(TQCustomLanguageSource *Source);

    TQCustomLanguageSource *Source() const { return m_source; }

    // "Default" while no language is active.
    QString LanguageName() const;
    void SetLanguageName(const QString &Value);
    // Read from the file: a number from 0 to 3, anything else gives bdLeftToRight.
    TBiDiMode BiDiMode() const;
    void SetBiDiMode(TBiDiMode Value);
    // A Windows character-set code; the file holds its name (see CharsetFromName).
    int FontCharSet() const;
    void SetFontCharSet(int Value);

    // Copies BiDiMode and FontCharSet of another settings object into the stored values.
    void Assign(const TPersistent *Source) override;

private:
    int BiDiModeValue() const { return BiDiMode(); }
    void SetBiDiModeValue(int Value) { SetBiDiMode(TBiDiMode(Value >= 0 && Value <= 3 ? Value : 0)); }
    bool UseFile() const;
    QString ReadSetting(const QString &Ident, const QString &Default) const;
    void WriteSetting(const QString &Ident, const QString &Value);

    TQCustomLanguageSource *m_source;
    QString m_languageName;
    TBiDiMode m_biDiMode = bdLeftToRight;
    int m_fontCharSet = 1;
};

// The base of the language sources. On its own it is read-only and holds no texts: reads give
// their defaults and writes raise.
class TQCustomLanguageSource : public TComponent
{
    Q_OBJECT
    Q_PROPERTY(QString About READ About WRITE SetAbout STORED false)
    Q_PROPERTY(QString _Version READ About WRITE SetAbout STORED false)
    Q_PROPERTY(int ActiveLanguage READ ActiveLanguage WRITE SetActiveLanguage)
    Q_PROPERTY(TQLanguageSettings *ActiveSettings READ ActiveSettings)
    Q_PROPERTY(TStringList *Languages READ Languages)
    Q_PROPERTY(QString OriginalName READ OriginalName WRITE SetOriginalName)
public:
    explicit TQCustomLanguageSource(QObject *Owner = nullptr);
    ~TQCustomLanguageSource() override;

    // The index into Languages of the active language; -1: the built-in texts (shown to the
    // user as OriginalName). Setting it checks the index (EQLocalError "Index out of bounds (%d)",
    // the source unchanged), opens the language and localizes every registered localizer. The
    // first change is silent; every later one is announced before (the localizers'
    // LanguageChanging, then OnLanguageChanging, which may refuse) and after (LanguageChanged on
    // every localizer, then OnLanguageChanged). Setting the active index again does nothing.
    int ActiveLanguage() const { return m_activeLanguage; }
    void SetActiveLanguage(int Value);
    // The index whose texts were last handed to the localizers.
    int LoadedLanguage() const { return m_loadedLanguage; }
    // True once a language change has been made (from then on changes are announced).
    bool Notified() const { return m_notified; }

    TQLanguageSettings *ActiveSettings() const { return m_activeSettings.get(); }
    void SetActiveSettings(const TQLanguageSettings *Value) { m_activeSettings->Assign(Value); }
    // One line per language: the display name, '=' and the file.
    TStringList *Languages() const { return m_languages.get(); }
    // Copies the lines and makes the built-in language active.
    void SetLanguages(const TStrings *Value);
    QString OriginalName() const { return m_originalName; }
    void SetOriginalName(const QString &Value) { m_originalName = Value; }
    // The current section, to which every read and write goes.
    QString Section() const { return GetSection(); }

    TQLangChangingEvent OnLanguageChanging;
    TQNotifyEvent OnLanguageChanged;

    // Registers a localizer once; a newly registered one is localized at once when Apply is set
    // and a language is active.
    void AddLocalizer(TQCustomLocalizer *Localizer, bool Apply);
    void RemoveLocalizer(TQCustomLocalizer *Localizer);
    bool HasLocalizer(const TQCustomLocalizer *Localizer) const;
    // Localize on every registered localizer.
    void LocalizeAll();
    // The file part of line Index of Languages; empty for -1; EQLocalError "Index out of bounds
    // (%d)" for any other index outside the list.
    QString GetLanguageValue(int Index) const;

    // Copies the ActiveLanguage value (without opening that language), the Languages lines,
    // ActiveSettings, OriginalName, the section and the events.
    virtual void Assign(const TQCustomLanguageSource *Source);

    // ---- reading and writing the active language ----
    virtual QString GetSection() const { return m_section; }
    virtual void SetSection(const QString &Name);
    virtual bool GetReadOnly() const { return true; }
    // Ident of the current section; Default when it is missing or no language is open.
    virtual QString ReadString(const QString &Ident, const QString &Default);
    virtual void WriteString(const QString &Ident, const QString &Value);
    // Replaces Strings' lines with the section's key=text lines (keys with an empty text left out).
    virtual void ReadSectionValues(TStrings *Strings);
    // Writes each line's text under its name.
    virtual void WriteSectionValues(TStrings *Strings);
    // Removes the current section.
    virtual void EraseSection();
    // Empties the open language in memory without writing it.
    virtual void ClearLanguage();
    // The four writes above raise EQLocalError "Cannot write to source file (ReadOnly = True)!"
    // on a read-only source.

    // Between BeginUpdate and the matching EndUpdate a source that stores its texts in a file
    // writes the file once, at the end, instead of after every change.
    virtual void BeginUpdate() {}
    virtual void EndUpdate() {}

protected:
    virtual void DoLanguageChanging(int Index, bool &Allow);
    virtual void DoLanguageChanged();
    virtual void OpenLanguage() {}
    virtual void CloseLanguage() {}
    void CheckWritable() const;

private:
    static QString About() { return QString(); }
    static void SetAbout(const QString &) {}

    int m_activeLanguage = -1;
    int m_loadedLanguage = -1;
    bool m_notified = false;
    QList<QPointer<TQCustomLocalizer>> m_localizers;
    QString m_originalName = QStringLiteral("Original");
    std::unique_ptr<TStringList> m_languages;
    QString m_section;
    std::unique_ptr<TQLanguageSettings> m_activeSettings;
};

// A language source whose languages are files.
class TQFileLanguageSource : public TQCustomLanguageSource
{
    Q_OBJECT
    Q_PROPERTY(QString DefaultFileExt READ DefaultFileExt WRITE SetDefaultFileExt)
public:
    explicit TQFileLanguageSource(QObject *Owner = nullptr);

    QString DefaultFileExt() const { return m_defaultFileExt; }
    void SetDefaultFileExt(const QString &Value) { m_defaultFileExt = Value; }
    // The file of language Index (GetLanguageValue).
    QString GetLanguageFileName(int Index) const { return GetLanguageValue(Index); }

    void Assign(const TQCustomLanguageSource *Source) override;

private:
    QString m_defaultFileExt = QStringLiteral("lng");
};

// Runs a batch of writes on Source (nullptr allowed) between BeginUpdate and EndUpdate; when Work
// raises, what was written so far is still saved and the error goes on.
void WithBatchedWrites(TQCustomLanguageSource *Source, const std::function<void()> &Work);

// The base of the localizers: a component of a form or frame that registers with a language
// source and applies the active language's texts to its owner.
class TQCustomLocalizer : public TComponent
{
    Q_OBJECT
    Q_PROPERTY(bool ClearBeforeSave READ ClearBeforeSave WRITE SetClearBeforeSave)
public:
    explicit TQCustomLocalizer(QObject *Owner);
    ~TQCustomLocalizer() override;

    TQCustomLanguageSource *Source() const { return m_source; }
    // Binds the localizer: it leaves the previous source; when the active languages of the two
    // differ it goes through LanguageChanging and LanguageChanged; then it registers with the new
    // source, which localizes the owner at once when a language is active and LanguageChanging
    // did not refuse. When the source is freed, Source becomes nullptr and Localize runs.
    void SetSource(TQCustomLanguageSource *Value);
    bool ClearBeforeSave() const { return m_clearBeforeSave; }
    void SetClearBeforeSave(bool Value) { m_clearBeforeSave = Value; }

    TQLangChangingEvent OnLanguageChanging;
    TQNotifyEvent OnLanguageChanged;

    // Applies the source's texts to the owner.
    virtual void Localize() = 0;
    // Writes the owner's texts into the active language; with ClearBeforeSave the owner's
    // section is erased first.
    virtual void Save();
    // Told by the source before and after a language change; a localizer cannot refuse a change
    // of its source's language (its answer counts only when it is being bound).
    virtual void LanguageChanging(int Index, bool &Allow);
    virtual void LanguageChanged();

    // Copies Source, ClearBeforeSave and the two language events.
    virtual void Assign(const TQCustomLocalizer *Source);

protected:
    // Leaves the source without telling anyone; called by the destructors.
    void Unregister();

private:
    void SourceDestroyed();

    TQCustomLanguageSource *m_source = nullptr;
    QMetaObject::Connection m_sourceConnection;
    bool m_clearBeforeSave = false;
};
