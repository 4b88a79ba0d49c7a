/*
 * Decides how texts of an import are read and rewritten: which ones stand for true, false or null,
 * and what a column's field format makes of a value. The collection of field formats looks a
 * format up by column name, and that format's Apply passes the text through a fixed chain of
 * steps, consulting its own list of replacements on the way. The Assign methods copy from an
 * object of the same class and leave other sources to the base class.
 */
#include "import/Zorbin2Formats.h"

#include "import/Zorbin2Common.h"

#include <QLocale>

namespace {
// Compares whole lines without trimming, so callers trim first where outer blanks should not
// count. An empty list matches nothing.
bool Contains(const TStrings &List, const QString &Text, Qt::CaseSensitivity Cs)
{
    for (const QString &line : List.List())
        if (line.compare(Text, Cs) == 0)
            return true;
    return false;
}
} // namespace

TZorbinFormats::TZorbinFormats() : m_settings(TFormatSettings::Current())
{
    m_booleanTrue.Add(QStringLiteral("True"));
    m_booleanFalse.Add(QStringLiteral("False"));
    m_nullValues.Add(QStringLiteral("Null"));
}

bool TZorbinFormats::IsTrue(const QString &Text) const
{
    return Contains(m_booleanTrue, Text, Qt::CaseInsensitive);
}

bool TZorbinFormats::IsFalse(const QString &Text) const
{
    return Contains(m_booleanFalse, Text, Qt::CaseInsensitive);
}

bool TZorbinFormats::IsNull(const QString &Text) const
{
    // With the default list only "Null" matches; "NULL" and "null" stay ordinary texts.
    return Contains(m_nullValues, Text, Qt::CaseSensitive);
}

void TZorbinFormats::Assign(const TPersistent *Source)
{
    const auto *other = dynamic_cast<const TZorbinFormats *>(Source);
    if (!other) {
        TPersistent::Assign(Source);
        return;
    }
    if (other == this)
        return;
    SetDecimalSeparator(other->DecimalSeparator());
    SetThousandSeparator(other->ThousandSeparator());
    SetShortDateFormat(other->ShortDateFormat());
    SetLongDateFormat(other->LongDateFormat());
    SetDateSeparator(other->DateSeparator());
    SetShortTimeFormat(other->ShortTimeFormat());
    SetLongTimeFormat(other->LongTimeFormat());
    SetTimeSeparator(other->TimeSeparator());
    SetBooleanTrue(other->BooleanTrue());
    SetBooleanFalse(other->BooleanFalse());
    SetNullValues(other->NullValues());
}

// ---- replacements and field formats -----------------------------------------------------------

QString TZorbinReplacement::DisplayName() const
{
    // The two-argument arg fills both places in one pass, so a "%2" inside TextToFind stays as it
    // is.
    return QStringLiteral("%1 - %2").arg(TextToFind, ReplaceWith);
}

void TZorbinReplacement::Assign(const TPersistent *Source)
{
    const auto *other = dynamic_cast<const TZorbinReplacement *>(Source);
    if (!other) {
        TCollectionItem::Assign(Source);
        return;
    }
    TextToFind = other->TextToFind;
    ReplaceWith = other->ReplaceWith;
    IgnoreCase = other->IgnoreCase;
}

bool TZorbinFieldFormat::IsDefault() const
{
    // FieldName is not tested, since it picks the column and changes no text.
    return GeneratorValue == 0 && GeneratorStep == 0 && ConstantValue.isEmpty() && NullValue.isEmpty() &&
           DefaultValue.isEmpty() && LeftQuote.isEmpty() && RightQuote.isEmpty() && QuoteAction == qaNone &&
           CharCase == iccNone && CharSet == icsNone && m_replacements.Count() == 0;
}

void TZorbinFieldFormat::Assign(const TPersistent *Source)
{
    const auto *other = dynamic_cast<const TZorbinFieldFormat *>(Source);
    if (!other) {
        TCollectionItem::Assign(Source);
        return;
    }
    FieldName = other->FieldName;
    GeneratorValue = other->GeneratorValue;
    GeneratorStep = other->GeneratorStep;
    ConstantValue = other->ConstantValue;
    NullValue = other->NullValue;
    DefaultValue = other->DefaultValue;
    LeftQuote = other->LeftQuote;
    RightQuote = other->RightQuote;
    QuoteAction = other->QuoteAction;
    CharCase = other->CharCase;
    CharSet = other->CharSet;
    m_replacements.Assign(&other->m_replacements);
}

namespace {
// Lets a setting ask for the empty text, because an empty setting already means "not set".
const QString kEmptyMark = QStringLiteral("''");

// The first character (a whole surrogate pair) in upper case, the rest in lower case.
QString UpperFirst(const QString &Text, const QLocale &Locale)
{
    if (Text.isEmpty())
        return Text;
    const qsizetype first = Text.at(0).isHighSurrogate() && Text.size() > 1 ? 2 : 1;
    return Locale.toUpper(Text.left(first)) + Locale.toLower(Text.mid(first));
}
} // namespace

QString TZorbinFieldFormat::Apply(const QString &Value) const
{
    QString v = Value;
    bool replace = true;
    // With NullValue "''" and DefaultValue "0" an empty text becomes "0"; with NullValue "n/a" the
    // text "N/A" matches too.
    if (!DefaultValue.isEmpty() && !NullValue.isEmpty() &&
        ((NullValue == kEmptyMark && v.isEmpty()) || v.compare(NullValue, Qt::CaseInsensitive) == 0)) {
        v = DefaultValue;
        replace = false;
    }
    // Overrides the null default as well. A constant of "''" gives an empty text, which qaAdd
    // still puts between the quotes.
    if (!ConstantValue.isEmpty()) {
        v = ConstantValue == kEmptyMark ? QString() : ConstantValue;
        replace = false;
    }
    if (replace) {
        // Order matters: A to B followed by B to C turns A into C, while the reverse order leaves
        // it at B.
        for (int i = 0; i < m_replacements.Count(); ++i) {
            const TZorbinReplacement *r = m_replacements.Items(i);
            if (v.compare(r->TextToFind, r->IgnoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0)
                v = r->ReplaceWith;
        }
    }

    if (QuoteAction == qaAdd) {
        v = LeftQuote + v + RightQuote;
    } else if (QuoteAction == qaRemove) {
        // Each side is tested by itself and loses one quote at most, so a text with only the left
        // quote still loses it.
        if (!LeftQuote.isEmpty() && v.startsWith(LeftQuote))
            v.remove(0, LeftQuote.size());
        if (!RightQuote.isEmpty() && v.endsWith(RightQuote))
            v.chop(RightQuote.size());
    }

    const QLocale locale;
    switch (CharCase) {
    case iccNone:
        break;
    case iccUpper:
        v = locale.toUpper(v);
        break;
    case iccLower:
        v = locale.toLower(v);
        break;
    case iccUpperFirst:
        v = UpperFirst(v, locale);
        break;
    case iccUpperFirstWord: {
        // Only the blank separates words, and split keeps empty parts, so runs of blanks survive
        // the join; "jean-paul smith" becomes "Jean-paul Smith".
        QStringList parts = v.split(QLatin1Char(' '));
        for (QString &part : parts)
            part = UpperFirst(part, locale);
        v = parts.join(QLatin1Char(' '));
        break;
    }
    }

    // Comes last so that added quotes and letters changed by the case step are converted too.
    if (!v.isEmpty()) {
        if (CharSet == icsAnsi)
            v = OemToAnsi(v);
        else if (CharSet == icsOem)
            v = AnsiToOem(v);
    }
    return v;
}

int TZorbinFieldFormats::IndexOf(const QString &FieldName) const
{
    // The first of two formats for the same column wins.
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->FieldName.compare(FieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

TZorbinFieldFormat *TZorbinFieldFormats::Find(const QString &FieldName) const
{
    const int i = IndexOf(FieldName);
    return i < 0 ? nullptr : Items(i);
}
