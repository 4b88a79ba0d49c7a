// The import component's settings in an INI file: BASE, MAP, BASE_FORMATS, the three value lists,
// one DATA_FORMATS_<column> section per field format and KeyColumns. Readers add their own section.
#include "import/Zorbin2.h"

#include "import/Zorbin2Common.h"
#include "platform/ini/IniFile.h"

namespace {
const QString kBase = QStringLiteral("BASE");
const QString kMap = QStringLiteral("MAP");
const QString kBaseFormats = QStringLiteral("BASE_FORMATS");
const QString kBooleanTrue = QStringLiteral("BOOLEAN_TRUE");
const QString kBooleanFalse = QStringLiteral("BOOLEAN_FALSE");
const QString kNullValues = QStringLiteral("NULL_VALUES");
// A column's name is appended to make its section name, so the format of a column PRICE lives in
// DATA_FORMATS_PRICE.
const QString kDataFormats = QStringLiteral("DATA_FORMATS_");
const QString kKeyColumns = QStringLiteral("KeyColumns");

// An enumeration's ordinal; a number outside 0..Last keeps Default.
template <class Enum>
Enum ReadOrdinal(const TMemIniFile &Ini, const QString &Section, const QString &Ident, Enum Default, Enum Last)
{
    // The range is tested on the plain integer before the cast, so a hand-edited or damaged number
    // such as -1 never becomes an Enum value. A missing key takes the same path, because Default
    // itself is what ReadInteger returns then.
    const int value = Ini.ReadInteger(Section, Ident, int(Default));
    return value >= 0 && value <= int(Last) ? Enum(value) : Default;
}
} // namespace

// Overwrites the component's own keys in Ini and erases only MAP and the DATA_FORMATS_ sections,
// so a section that a derived reader adds under another name stays as it was. LoadConfiguration
// reads the same identifiers back; a key renamed here has to be renamed there too.
void TZorbin2::SaveConfiguration(TMemIniFile &Ini)
{
    Ini.WriteString(kBase, QStringLiteral("FileName"), m_fileName);

    // WriteString sets one key at a time, so without the erase the lines of columns no longer
    // mapped would stay in the section and be loaded again.
    Ini.EraseSection(kMap);
    for (int i = 0; i < m_map.Count(); ++i)
        Ini.WriteString(kMap, m_map.Names(i), m_map.ValueFromIndex(i));

    // Both separators are single characters stored through CharToText, and LoadConfiguration turns
    // them back with TextToChar; the two helpers must agree on the written form.
    Ini.WriteString(kBaseFormats, QStringLiteral("DecimalSeparator"), CharToText(m_formats.DecimalSeparator()));
    Ini.WriteString(kBaseFormats, QStringLiteral("ThousandSeparator"), CharToText(m_formats.ThousandSeparator()));
    Ini.WriteString(kBaseFormats, QStringLiteral("ShortDateFormat"), m_formats.ShortDateFormat());
    Ini.WriteString(kBaseFormats, QStringLiteral("LongDateFormat"), m_formats.LongDateFormat());
    Ini.WriteString(kBaseFormats, QStringLiteral("ShortTimeFormat"), m_formats.ShortTimeFormat());
    Ini.WriteString(kBaseFormats, QStringLiteral("LongTimeFormat"), m_formats.LongTimeFormat());
    WriteKeyListSection(Ini, kBooleanTrue, m_formats.BooleanTrue());
    WriteKeyListSection(Ini, kBooleanFalse, m_formats.BooleanFalse());
    WriteKeyListSection(Ini, kNullValues, m_formats.NullValues());

    // The field formats are exactly the current ones: a removed format must not come back.
    TStringList sections;
    // The section names are copied into a list first, so that erasing sections inside the loop
    // does not disturb the walk over them.
    Ini.ReadSections(sections);
    for (int i = 0; i < sections.Count(); ++i)
        if (sections[i].startsWith(kDataFormats, Qt::CaseInsensitive))
            Ini.EraseSection(sections[i]);
    for (int i = 0; i < m_fieldFormats.Count(); ++i) {
        const TZorbinFieldFormat *ff = m_fieldFormats.Items(i);
        // A format without a field name belongs to no column, and its section would be the bare
        // prefix. Blanks count as no name here, but the section below takes the name untrimmed.
        if (ff->FieldName.trimmed().isEmpty())
            continue;
        const QString section = kDataFormats + ff->FieldName;
        // All ten keys are written even when they are zero or empty. LoadConfiguration takes a
        // section without keys for a column without a format, so leaving out default values could
        // lose a format that holds nothing else.
        Ini.WriteInteger(section, QStringLiteral("GeneratorValue"), ff->GeneratorValue);
        Ini.WriteInteger(section, QStringLiteral("GeneratorStep"), ff->GeneratorStep);
        Ini.WriteString(section, QStringLiteral("ConstantValue"), ff->ConstantValue);
        Ini.WriteString(section, QStringLiteral("NullValue"), ff->NullValue);
        Ini.WriteString(section, QStringLiteral("DefaultValue"), ff->DefaultValue);
        Ini.WriteString(section, QStringLiteral("LeftQuote"), ff->LeftQuote);
        Ini.WriteString(section, QStringLiteral("RightQuote"), ff->RightQuote);
        // The three enumerations are stored as their ordinals, so inserting or reordering their
        // members would change the meaning of settings already saved.
        Ini.WriteInteger(section, QStringLiteral("QuoteAction"), ff->QuoteAction);
        Ini.WriteInteger(section, QStringLiteral("CharCase"), ff->CharCase);
        Ini.WriteInteger(section, QStringLiteral("CharSet"), ff->CharSet);
    }

    Ini.WriteBool(kBase, QStringLiteral("CommitAfterDone"), m_commitAfterDone);
    Ini.WriteInteger(kBase, QStringLiteral("CommitRecCount"), m_commitRecCount);
    Ini.WriteInteger(kBase, QStringLiteral("ImportRecCount"), m_importRecCount);
    Ini.WriteBool(kBase, QStringLiteral("EnableErrorLog"), m_errorLog);
    Ini.WriteString(kBase, QStringLiteral("ErrorLogFileName"), m_errorLogFileName);
    Ini.WriteBool(kBase, QStringLiteral("RewriteErrorLogFile"), m_rewriteErrorLogFile);
    Ini.WriteBool(kBase, QStringLiteral("ShowErrorLog"), m_showErrorLog);
    Ini.WriteInteger(kBase, QStringLiteral("ImportDestination"), m_importDestination);
    Ini.WriteInteger(kBase, QStringLiteral("ImportMode"), m_importMode);
    WriteKeyListSection(Ini, kKeyColumns, m_keyColumns);
    Ini.WriteInteger(kBase, QStringLiteral("GridCaptionRow"), m_gridCaptionRow);
    Ini.WriteInteger(kBase, QStringLiteral("GridStartRow"), m_gridStartRow);
}

// Most settings pass their current value as the default, so a key missing from Ini leaves that
// setting alone. The map and the field formats are instead replaced as a whole, and the
// enumerations and grid rows fall back to fixed values.
void TZorbin2::LoadConfiguration(TMemIniFile &Ini)
{
    SetFileName(Ini.ReadString(kBase, QStringLiteral("FileName"), m_fileName));

    TStringList lines;
    Ini.ReadSectionValues(kMap, lines);
    // Cleared even when Ini has no MAP section, so the old map never mixes with the loaded one;
    // without a section the map ends up empty.
    m_map.Clear();
    for (int i = 0; i < lines.Count(); ++i)
        if (!lines.ValueFromIndex(i).isEmpty())
            m_map.Add(lines[i]);

    const auto readText = [&](const QString &Ident, const QString &Current) {
        return Ini.ReadString(kBaseFormats, Ident, Current);
    };
    // A missing separator is read as an empty text, not as the current value, which is a character
    // and goes to TextToChar as its second argument instead.
    m_formats.SetDecimalSeparator(
        TextToChar(readText(QStringLiteral("DecimalSeparator"), QString()), m_formats.DecimalSeparator()));
    m_formats.SetThousandSeparator(
        TextToChar(readText(QStringLiteral("ThousandSeparator"), QString()), m_formats.ThousandSeparator()));
    m_formats.SetShortDateFormat(readText(QStringLiteral("ShortDateFormat"), m_formats.ShortDateFormat()));
    m_formats.SetLongDateFormat(readText(QStringLiteral("LongDateFormat"), m_formats.LongDateFormat()));
    m_formats.SetShortTimeFormat(readText(QStringLiteral("ShortTimeFormat"), m_formats.ShortTimeFormat()));
    m_formats.SetLongTimeFormat(readText(QStringLiteral("LongTimeFormat"), m_formats.LongTimeFormat()));
    ReadKeyListSection(Ini, kBooleanTrue, m_formats.BooleanTrue());
    ReadKeyListSection(Ini, kBooleanFalse, m_formats.BooleanFalse());
    ReadKeyListSection(Ini, kNullValues, m_formats.NullValues());

    // Only the destination's present columns are looked for, with the destination in effect now.
    m_fieldFormats.Clear();
    TStringList keys;
    // The loop is driven by the destination's columns, not by the sections in Ini, so the
    // destination has to be set up before loading. A section whose column is not found here gives
    // no format, and the next SaveConfiguration into the same Ini erases it.
    for (int i = 0; i < GetColumnCount(); ++i) {
        const QString column = GetColumnName(i);
        const QString section = kDataFormats + column;
        Ini.ReadSection(section, keys);
        if (keys.Count() == 0)
            continue;
        TZorbinFieldFormat *ff = m_fieldFormats.Add();
        ff->FieldName = column;
        // The item was just added and has no earlier settings to keep, so missing keys mean zero,
        // empty or the "none" member, unlike the component's own settings below.
        ff->GeneratorValue = Ini.ReadInteger(section, QStringLiteral("GeneratorValue"), 0);
        ff->GeneratorStep = Ini.ReadInteger(section, QStringLiteral("GeneratorStep"), 0);
        ff->ConstantValue = Ini.ReadString(section, QStringLiteral("ConstantValue"), QString());
        ff->NullValue = Ini.ReadString(section, QStringLiteral("NullValue"), QString());
        ff->DefaultValue = Ini.ReadString(section, QStringLiteral("DefaultValue"), QString());
        ff->LeftQuote = Ini.ReadString(section, QStringLiteral("LeftQuote"), QString());
        ff->RightQuote = Ini.ReadString(section, QStringLiteral("RightQuote"), QString());
        // The last argument is the highest member accepted. A member added behind it is written by
        // SaveConfiguration but read back as the default until the limit here is raised as well.
        ff->QuoteAction = ReadOrdinal(Ini, section, QStringLiteral("QuoteAction"), qaNone, qaRemove);
        ff->CharCase = ReadOrdinal(Ini, section, QStringLiteral("CharCase"), iccNone, iccUpperFirstWord);
        ff->CharSet = ReadOrdinal(Ini, section, QStringLiteral("CharSet"), icsNone, icsOem);
    }

    m_commitAfterDone = Ini.ReadBool(kBase, QStringLiteral("CommitAfterDone"), m_commitAfterDone);
    m_commitRecCount = Ini.ReadInteger(kBase, QStringLiteral("CommitRecCount"), m_commitRecCount);
    m_importRecCount = Ini.ReadInteger(kBase, QStringLiteral("ImportRecCount"), m_importRecCount);
    m_errorLog = Ini.ReadBool(kBase, QStringLiteral("EnableErrorLog"), m_errorLog);
    m_errorLogFileName = Ini.ReadString(kBase, QStringLiteral("ErrorLogFileName"), m_errorLogFileName);
    m_rewriteErrorLogFile = Ini.ReadBool(kBase, QStringLiteral("RewriteErrorLogFile"), m_rewriteErrorLogFile);
    m_showErrorLog = Ini.ReadBool(kBase, QStringLiteral("ShowErrorLog"), m_showErrorLog);
    // Destination and mode do not keep their current value when the key is missing or out of
    // range: they go back to zidDataSet and zimInsertAll. The destination changes only here, after
    // the field formats were looked up.
    m_importDestination = ReadOrdinal(Ini, kBase, QStringLiteral("ImportDestination"), zidDataSet, zidUserDefined);
    m_importMode = ReadOrdinal(Ini, kBase, QStringLiteral("ImportMode"), zimInsertAll, zimDeleteOrInsert);

    ReadKeyListSection(Ini, kKeyColumns, m_keyColumns);

    // Unlike the other numbers, a missing grid row resets to -1 instead of keeping the current
    // one, so rows set for an earlier source do not carry over.
    m_gridCaptionRow = Ini.ReadInteger(kBase, QStringLiteral("GridCaptionRow"), -1);
    m_gridStartRow = Ini.ReadInteger(kBase, QStringLiteral("GridStartRow"), -1);
}
