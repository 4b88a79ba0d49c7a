#pragma once

#include "platform/classes/EnumSet.h"
#include "platform/rtti/TypInfo.h"
#include "shell/QLocal.h"

#include <QHash>
#include <QPointer>

// The form localizer: one per form or localized frame (its owner, the localizer's parent). It
// registers with a language source and, whenever a language becomes active, sets the texts of
// its owner's components from the owner's section of the language file, sets the reading order
// of the language, and keeps the built-in texts (Originals) so that they come back when the
// built-in language is chosen again. It can also write its owner's texts into the active
// language's file.
//
// Keys name one property relative to the owner: Caption (the owner's own), buOK.Caption (a
// component of the owner, in whatever panel it lies), frmData.laTitle.Caption (a component of a
// frame on the owner), Comp.Items[2].Caption (an item of a collection property) and
// Comp.Title.Caption (a property of a sub-object whose property name is in PropNames). List
// values (lines, items, tabs, column titles) are one line of comma text. Ownership and property
// access on Qt: platform/classes/Ownership.h and TLocalProperty.

enum TQSaveOption {
    soSaveEmpty,               // save empty texts too
    soIgnoreDependencyIfEmpty, // when a dependency gives an empty text, save the component's own
    soIncludeFrames,           // treat the components of frames on the owner as the owner's own
};
using TQSaveOptions = TEnumSet<TQSaveOption>;

// Before a property is set or saved: the text may be changed, and clearing Allow skips it (when
// saving: it and the object's remaining properties).
using TQPropProcessingEvent = std::function<void(QObject *Sender, const PublishedObject &Obj,
                                                 const QString &PropName, QString &NewValue, bool &Allow)>;
using TQPropProcessedEvent = std::function<void(QObject *Sender, const PublishedObject &Obj,
                                                const QString &PropName, const QString &Value)>;

class TQFormLocalizer : public TQCustomLocalizer
{
    Q_OBJECT
    Q_PROPERTY(QString About READ About WRITE SetAbout STORED false)
    Q_PROPERTY(QString _Version READ About WRITE SetAbout STORED false)
    Q_PROPERTY(TStringList *PropNames READ PropNames)
    Q_PROPERTY(TStringList *Originals READ Originals)
    Q_PROPERTY(TStringList *Dependencies READ Dependencies)
    Q_PROPERTY(TStringList *Excluded READ Excluded)
public:
    // Owner is the form or frame; it gets marked as a form when it is neither. Raises
    // EQLocalError "Owner is not specified!" without one, and "'%s' already contains instance of
    // %s class!" when the owner has a form localizer already.
    explicit TQFormLocalizer(QObject *Owner);
    ~TQFormLocalizer() override;

    // The names of the localized properties; "Caption" and "Hint" at creation. Changed while a
    // language is active, the built-in texts of names that go are put back and the current
    // texts of new names are kept as built-in texts.
    TStringList *PropNames() const { return m_propNames.get(); }
    void SetPropNames(const TStrings *Value);
    // The built-in texts, one line key=encoded text each.
    TStringList *Originals() const { return m_originals.get(); }
    void SetOriginals(const TStrings *Value) { m_originals->Assign(Value); }
    // Lines PropName=Path (Caption=Action.Caption): a property is saved from the object and
    // property Path names, starting at the component. Setting them localizes again.
    TStringList *Dependencies() const { return m_dependencies.get(); }
    void SetDependencies(const TStrings *Value);
    // Component paths (Comp, Frame, Frame.Comp) whose texts are neither saved nor applied.
    // Setting them localizes again.
    TStringList *Excluded() const { return m_excluded.get(); }
    void SetExcluded(const TStrings *Value);
    TQSaveOptions SaveOptions() const { return m_saveOptions; }
    void SetSaveOptions(TQSaveOptions Value) { m_saveOptions = Value; }

    TQPropProcessingEvent OnPropertyLocalizing;
    TQPropProcessedEvent OnPropertyLocalized;
    TQPropProcessedEvent OnPropertySaved;
    TQPropProcessingEvent OnPropertySaving;

    // LocalizeSection with the owner's name.
    void Localize() override;
    // Writes the owner's texts into its section of the active language, in one file write.
    void Save() override;
    void LanguageChanging(int Index, bool &Allow) override;
    void LanguageChanged() override;
    void Assign(const TQCustomLocalizer *Source) override;

    // Applies the section SectionName of the active language to the owner; with no language
    // active, the built-in texts and the left-to-right order come back.
    virtual void LocalizeSection(const QString &SectionName);
    // Writes the owner's texts into section SectionName of the active language.
    virtual void SaveSection(const QString &SectionName);

    // The object a key names; on return Key holds what remains of it, the property name.
    PublishedObject FindTarget(QString &Key);
    // Sets PropName of Obj to Value (list values as comma text) when PropName is in List and Obj
    // has such a property that can be written. A text whose current value is empty stays empty.
    void ApplyProperty(const PublishedObject &Obj, const QString &PropName, const TStrings &List, const QString &Value);
    // Saves the properties Names of Comp and of the components it owns (frames too with
    // soIncludeFrames), into Dest (key=encoded text) or, without Dest, into the source.
    void SaveComponent(QObject *Comp, QObject *Root, const TStrings &Names, const QString &Section, TStrings *Dest);
    void SaveProperties(const PublishedObject &Obj, TStrings *Dest, const TStrings &Names, const QString &Prefix,
                        const QString &Section);
    // The text of property P of Obj (lists as comma text). Collections and sub-objects save their
    // items' properties with Prefix and give an empty text themselves.
    QString GetPropertyValue(const PublishedObject &Obj, const QString &P, TStrings *Dest = nullptr,
                             const TStrings *Names = nullptr, const QString &Prefix = QString(),
                             const QString &Section = QString());
    // Follows a dependency path from Obj: every segment but the last is a property holding a
    // component. False when the path cannot be followed.
    bool ResolveDependency(const PublishedObject &Obj, const QString &Path, PublishedObject *Target, QString *Prop);
    // Sets the reading order (bdLeftToRight or right to left) of Component and, with
    // soIncludeFrames, of its frames. Qt's fonts hold every script, so the character set is
    // only kept (AppliedCharSet).
    void ApplyCharsetAndBiDi(QObject *Component, int CharSet, TBiDiMode BiDi);
    int AppliedCharSet() const { return m_appliedCharSet; }
    TBiDiMode AppliedBiDiMode() const { return m_appliedBiDi; }

    // Records the owner's current texts as its built-in texts.
    void RecordOriginals();
    // Puts back the built-in texts of the properties named in PropSelection; Remove drops the
    // applied lines.
    void ApplyOriginals(const TStrings &PropSelection, bool Remove);
    // The same for the lines whose whole key is in Keys.
    void ApplyOriginalKeys(const TStrings &Keys, bool Remove);

protected:
    virtual void DoPropertyLocalizing(const PublishedObject &Obj, const QString &PropName, QString &NewValue,
                                      bool &Allow);
    virtual void DoPropertyLocalized(const PublishedObject &Obj, const QString &PropName, const QString &Value);
    virtual void DoPropertySaving(const PublishedObject &Obj, const QString &PropName, QString &Value, bool &Allow);
    virtual void DoPropertySaved(const PublishedObject &Obj, const QString &PropName, const QString &Value);

private:
    static QString About() { return QString(); }
    static void SetAbout(const QString &) {}
    QString OwnerName() const;
    bool LanguageActive() const;
    void RestoreBuiltIn();
    void ApplyOriginalLines(const std::function<bool(const QString &Key, const QString &Prop)> &Selected, bool Remove);
    QObject *FindComponent(QObject *Owner, const QString &Name);

    std::unique_ptr<TStringList> m_propNames;
    std::unique_ptr<TStringList> m_originals;
    std::unique_ptr<TStringList> m_dependencies;
    std::unique_ptr<TStringList> m_excluded;
    TQSaveOptions m_saveOptions;
    bool m_destroying = false;
    // True while Originals hold the built-in texts of the owner's current components.
    bool m_originalsRecorded = false;
    int m_appliedCharSet = 1;
    TBiDiMode m_appliedBiDi = bdLeftToRight;
    // Component look-ups of one pass over a section, by owner and folded name.
    QHash<QObject *, QHash<QString, QPointer<QObject>>> *m_lookup = nullptr;
};
