#pragma once

#include "platform/classes/Classes.h"
#include "platform/classes/DateTime.h"

#include <QString>

// The number, date and boolean formats of an import run. They are the run's own: conversions and
// readers take them from here (Settings() for date and number texts), and nothing process-wide
// changes for a run. A new object holds the formats of the user's locale and the lists "True",
// "False" and "Null".
class TZorbinFormats : public TPersistent
{
    Q_GADGET
    TW_GADGET
public:
    TZorbinFormats();

    QChar DecimalSeparator() const { return m_settings.DecimalSeparator; }
    void SetDecimalSeparator(QChar Value) { m_settings.DecimalSeparator = Value; }
    QChar ThousandSeparator() const { return m_settings.ThousandSeparator; }
    void SetThousandSeparator(QChar Value) { m_settings.ThousandSeparator = Value; }
    const QString &ShortDateFormat() const { return m_settings.ShortDateFormat; }
    void SetShortDateFormat(const QString &Value) { m_settings.ShortDateFormat = Value; }
    const QString &LongDateFormat() const { return m_settings.LongDateFormat; }
    void SetLongDateFormat(const QString &Value) { m_settings.LongDateFormat = Value; }
    QChar DateSeparator() const { return m_settings.DateSeparator; }
    void SetDateSeparator(QChar Value) { m_settings.DateSeparator = Value; }
    const QString &ShortTimeFormat() const { return m_settings.ShortTimeFormat; }
    void SetShortTimeFormat(const QString &Value) { m_settings.ShortTimeFormat = Value; }
    const QString &LongTimeFormat() const { return m_settings.LongTimeFormat; }
    void SetLongTimeFormat(const QString &Value) { m_settings.LongTimeFormat = Value; }
    QChar TimeSeparator() const { return m_settings.TimeSeparator; }
    void SetTimeSeparator(QChar Value) { m_settings.TimeSeparator = Value; }

    // Texts that mean True and False (compared without regard to case), and the texts that mean
    // NULL (compared exactly, after trimming the column text). The setters copy the lines.
    TStringList &BooleanTrue() { return m_booleanTrue; }
    const TStringList &BooleanTrue() const { return m_booleanTrue; }
    void SetBooleanTrue(const TStrings &Value) { m_booleanTrue.Assign(&Value); }
    TStringList &BooleanFalse() { return m_booleanFalse; }
    const TStringList &BooleanFalse() const { return m_booleanFalse; }
    void SetBooleanFalse(const TStrings &Value) { m_booleanFalse.Assign(&Value); }
    TStringList &NullValues() { return m_nullValues; }
    const TStringList &NullValues() const { return m_nullValues; }
    void SetNullValues(const TStrings &Value) { m_nullValues.Assign(&Value); }

    // True when Text is one of the lines: of BooleanTrue or BooleanFalse ignoring case, of
    // NullValues exactly.
    bool IsTrue(const QString &Text) const;
    bool IsFalse(const QString &Text) const;
    bool IsNull(const QString &Text) const;

    // The eight formats as the date and number conversions take them, with the user locale's
    // names of months and days.
    const TFormatSettings &Settings() const { return m_settings; }

    // Copies the eight formats and the three lists of another TZorbinFormats.
    void Assign(const TPersistent *Source) override;

private:
    TFormatSettings m_settings;
    TStringList m_booleanTrue;
    TStringList m_booleanFalse;
    TStringList m_nullValues;
};

enum TQuoteAction { qaNone, qaAdd, qaRemove };
enum TZorbinCharCase { iccNone, iccUpper, iccLower, iccUpperFirst, iccUpperFirstWord };
// icsAnsi: the source text is DOS Latin-1 (IBM850) read as Windows-1252, put it right; icsOem:
// the other way (Zorbin2Common's OemToAnsi and AnsiToOem).
enum TZorbinCharSet { icsNone, icsAnsi, icsOem };

// A whole-value replacement of a field format.
class TZorbinReplacement : public TCollectionItem
{
    Q_GADGET
    TW_GADGET
public:
    explicit TZorbinReplacement(TCollection *Collection) : TCollectionItem(Collection) {}

    QString TextToFind;
    QString ReplaceWith;
    bool IgnoreCase = false;

    // "TextToFind - ReplaceWith".
    QString DisplayName() const;
    void Assign(const TPersistent *Source) override;
};

class TZorbinReplacements : public TCollection
{
    Q_GADGET
    TW_GADGET
public:
    TZorbinReplacements() : TCollection(ItemClass<TZorbinReplacement>()) {}
    TZorbinReplacement *Add() { return static_cast<TZorbinReplacement *>(TCollection::Add()); }
    TZorbinReplacement *Items(int Index) const { return static_cast<TZorbinReplacement *>(TCollection::Items(Index)); }
};

// The conversions of one destination column, applied to each source text as the reader stores it
// (see Apply).
class TZorbinFieldFormat : public TCollectionItem
{
    Q_GADGET
    TW_GADGET
public:
    explicit TZorbinFieldFormat(TCollection *Collection) : TCollectionItem(Collection) {}

    // The destination column (Map name) it applies to.
    QString FieldName;
    // A generator: the value before the first generated one, and the step (0: no generator).
    int GeneratorValue = 0;
    int GeneratorStep = 0;
    // A fixed text for every row; "''" stands for the empty text.
    QString ConstantValue;
    // The source text that counts as null ("''": the empty text) and the text that replaces it;
    // both must be set to act.
    QString NullValue;
    QString DefaultValue;
    QString LeftQuote;
    QString RightQuote;
    TQuoteAction QuoteAction = qaNone;
    TZorbinCharCase CharCase = iccNone;
    TZorbinCharSet CharSet = icsNone;
    TZorbinReplacements &Replacements() { return m_replacements; }
    const TZorbinReplacements &Replacements() const { return m_replacements; }

    // Nothing set: the format would change no text.
    bool IsDefault() const;
    void Assign(const TPersistent *Source) override;

    // The text after the conversions that follow a generator (which the component applies):
    // 1. the null default, when Value is the null marker (then no replacement);
    // 2. the constant (then no replacement);
    // 3. the replacements in order, each on the result of the one before, whole values only;
    // 4. quotes added or removed; 5. letter case by the user's locale; 6. character set.
    QString Apply(const QString &Value) const;

private:
    TZorbinReplacements m_replacements;
};

class TZorbinFieldFormats : public TCollection
{
    Q_GADGET
    TW_GADGET
public:
    TZorbinFieldFormats() : TCollection(ItemClass<TZorbinFieldFormat>()) {}
    TZorbinFieldFormat *Add() { return static_cast<TZorbinFieldFormat *>(TCollection::Add()); }
    TZorbinFieldFormat *Items(int Index) const { return static_cast<TZorbinFieldFormat *>(TCollection::Items(Index)); }
    using TCollection::IndexOf;
    // The position of the format of that column, without regard to case; -1 when none.
    int IndexOf(const QString &FieldName) const;
    TZorbinFieldFormat *Find(const QString &FieldName) const;
};
