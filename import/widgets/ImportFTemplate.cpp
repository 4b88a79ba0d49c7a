// The import wizard's templates: every setting of the wizard in one ".imp" INI file.
#include "import/widgets/ImportF.h"

#include "import/ADO_Zorbin2Access.h"
#include "import/XLSMapParser.h"
#include "import/Zorbin2Common.h"
#include "import/Zorbin2Formats.h"
#include "import/ZorbinTextReader.h"
#include "import/widgets/Zorbin2TXTView.h"
#include "platform/Paths.h"
#include "platform/classes/Classes.h"
#include "platform/db/DbDataSet.h"
#include "platform/db/DbField.h"
#include "platform/ini/IniFile.h"
#include "shell/RegControls.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTreeWidget>

using importf::FocusFirst;

namespace {

// These numbers are stored in the template as ImportType, so renumbering them would change what
// existing files mean. CheckTemplate accepts itXLS to itXML, that is 0 to 5; a new kind placed
// after itXML needs that range widened, and a case of its own in WriteTemplate and LoadTemplate.
enum : int { itXLS = 0, itDBF = 1, itTXT = 2, itCSV = 3, itAccess = 4, itXML = 5 };
// 16777216 bytes. LoadTemplate compares the size on disk with this before it reads the file into
// memory; a file of exactly this size still passes.
constexpr qint64 kMaxTemplateBytes = 16 * 1024 * 1024;

const QString kFirstStep = QStringLiteral("FIRST_STEP");
const QString kXLSMap = QStringLiteral("XLS_MAP");
const QString kXLSOptions = QStringLiteral("XLS_OPTIONS");
const QString kTXTMap = QStringLiteral("TXT_MAP");
const QString kASCIIOptions = QStringLiteral("ASCII_OPTIONS");
const QString kCSVMap = QStringLiteral("CSV_MAP");
const QString kCSVOptions = QStringLiteral("CSV_OPTIONS");
const QString kDBFOptions = QStringLiteral("DBF_OPTIONS");
const QString kDBFMap = QStringLiteral("DBF_MAP");
const QString kXMLMap = QStringLiteral("XML_MAP");
const QString kAccessOptions = QStringLiteral("ACCESS_OPTIONS");
const QString kAccessSQL = QStringLiteral("ACCESS_SQL");
const QString kAccessMap = QStringLiteral("ACCESS_MAP");
const QString kBaseFormats = QStringLiteral("BASE_FORMATS");
const QString kBooleanTrue = QStringLiteral("BOOLEAN_TRUE");
const QString kBooleanFalse = QStringLiteral("BOOLEAN_FALSE");
const QString kNullValues = QStringLiteral("NULL_VALUES");
// A prefix: the upper-cased field name follows it, as in DATA_FORMATS_NAME. LoadTemplate gets the
// field back by cutting off as many characters as the prefix has.
const QString kDataFormats = QStringLiteral("DATA_FORMATS_");
// Also a prefix, but followed by the field name, an underscore and the replacement's index, as in
// REPLACEMENTS_NAME_0. ReplacementField takes such a name apart again.
const QString kReplacements = QStringLiteral("REPLACEMENTS_");
const QString kLastStep = QStringLiteral("LAST_STEP");
const QString kKeyColumns = QStringLiteral("KeyColumns");

// A value is one trimmed line: a text that would not come back as it is (blanks at an end, a
// leading double quote, a line break) is written in double quotes with its quotes doubled.
QString QuoteText(const QString &Text)
{
    // An empty text counts as plain. A quote in the middle or at the end needs no quoting, because
    // UnquoteText strips quotes only where the text also begins with one.
    const bool plain = Text == Text.trimmed() && !Text.startsWith(QLatin1Char('"')) &&
                       !Text.contains(QLatin1Char('\n')) && !Text.contains(QLatin1Char('\r'));
    if (plain)
        return Text;
    // Inner quotes are doubled before the outer pair goes on, so the outer ones stay single. The
    // text "a" with its own quotes becomes """a""", and UnquoteText cuts the outer pair and halves
    // the rest back to "a".
    QString quoted = Text;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString UnquoteText(const QString &Raw)
{
    const QString text = Raw.trimmed();
    // The size test keeps a lone double quote as it is: that one character is both start and end,
    // and cannot be a pair.
    if (text.size() < 2 || !text.startsWith(QLatin1Char('"')) || !text.endsWith(QLatin1Char('"')))
        return text;
    QString inner = text.mid(1, text.size() - 2);
    inner.replace(QLatin1String("\"\""), QLatin1String("\""));
    return inner;
}

void WriteText(TMemIniFile &Ini, const QString &Section, const QString &Key, const QString &Text)
{
    Ini.WriteString(Section, Key, QuoteText(Text));
}

// Reads what WriteText wrote. Default stands in for a key that is not there; a key that is found
// with an empty value gives an empty text, so a deliberately emptied setting is not replaced by
// its default.
QString ReadText(const TMemIniFile &Ini, const QString &Section, const QString &Key, const QString &Default)
{
    return Ini.ValueExists(Section, Key) ? UnquoteText(Ini.ReadString(Section, Key, QString())) : Default;
}

// An integer as the INI layer reads it: decimal, or hexadecimal after "$" or "0x".
bool ParseInteger(const QString &Raw, int &Value)
{
    const QString text = Raw.trimmed();
    bool ok = false;
    // "$1F" and "0x1F" both give 31. The result must fit a signed int, so "$FFFFFFFF" fails. A
    // failed conversion leaves 0 in Value, so callers have to look at the returned flag before
    // using the number.
    if (text.startsWith(QLatin1Char('$')))
        Value = text.mid(1).toInt(&ok, 16);
    else if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        Value = text.mid(2).toInt(&ok, 16);
    else
        Value = text.toInt(&ok, 10);
    return ok;
}

int ReadInt(const TMemIniFile &Ini, const QString &Section, const QString &Key, int Default)
{
    int value = Default;
    // The conversion may overwrite value with 0 when it fails, which is why the failing branch
    // returns Default and not value.
    return Ini.ValueExists(Section, Key) && ParseInteger(Ini.ReadString(Section, Key, QString()), value) ? value
                                                                                                         : Default;
}

// Any number but 0 counts as true, -1 included. For that reason CheckTemplate lets flags take the
// full int range instead of 0..1.
bool ReadFlag(const TMemIniFile &Ini, const QString &Section, const QString &Key, bool Default)
{
    return ReadInt(Ini, Section, Key, Default ? 1 : 0) != 0;
}

// The "key=value" lines of a section as pairs, in file order.
QList<QPair<QString, QString>> SectionPairs(const TMemIniFile &Ini, const QString &Section)
{
    TStringList lines;
    Ini.ReadSectionValues(Section, lines);
    QList<QPair<QString, QString>> pairs;
    for (int i = 0; i < lines.Count(); ++i) {
        const QString &line = lines[i];
        // The split is at the first "=", so a value may hold more of them: "NAME=a=b" gives NAME
        // and "a=b". Lines without "=" or with nothing before it are dropped. Values come back
        // already unquoted, so callers must not unquote them again.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0)
            pairs.append({line.left(eq).trimmed(), UnquoteText(line.mid(eq + 1))});
    }
    return pairs;
}

// A fixed-width map value "position;size" (a trailing ";" is ignored).
bool SplitPositionSize(const QString &Value, int &Position, int &Size)
{
    QString text = Value.trimmed();
    // "10;5" and "10;5;" both give position 10 and size 5. Without a semicolon the function
    // returns before it touches Position and Size.
    const qsizetype semi = text.indexOf(QLatin1Char(';'));
    if (semi < 0)
        return false;
    QString size = text.mid(semi + 1).trimmed();
    if (size.endsWith(QLatin1Char(';')))
        size.chop(1);
    bool okPosition = false, okSize = false;
    Position = text.left(semi).trimmed().toInt(&okPosition);
    Size = size.trimmed().toInt(&okSize);
    // Negative numbers are refused, while a size of 0 is accepted. Both numbers are decimal here;
    // the "$" and "0x" forms of ParseInteger do not apply.
    return okPosition && okSize && Position >= 0 && Size >= 0;
}

// Compares the first column without regard to case and returns the first match, or nullptr. Case
// has to be ignored because the format and replacement sections carry the field name in upper
// case, while the lists may show it otherwise.
QTreeWidgetItem *FindItem(const QTreeWidget *List, const QString &Name)
{
    for (int i = 0; i < List->topLevelItemCount(); ++i)
        if (List->topLevelItem(i)->text(0).compare(Name, Qt::CaseInsensitive) == 0)
            return List->topLevelItem(i);
    return nullptr;
}

// The field name of a REPLACEMENTS_<F>_<n> section.
QString ReplacementField(const QString &Section)
{
    // "REPLACEMENTS_COL2_10" loses its trailing digits up to the underscore, then the underscore
    // itself, and then the 13 characters of the prefix, which leaves "COL2". Digits inside the
    // field name survive because the underscore stops the loop. The caller must have tested the
    // prefix, since it is cut off by length alone.
    QString name = Section;
    qsizetype end = name.size();
    while (end > 0 && name.at(end - 1).isDigit())
        --end;
    // No digits at the end, or nothing but digits, is not a replacement section; the empty name
    // that is returned stands for no field.
    if (end == name.size() || end == 0)
        return QString();
    name.truncate(end - 1);
    return name.mid(kReplacements.size());
}

} // namespace

// ---- saving ----------------------------------------------------------------------------

void TfmImportWizard::SaveTemplate(const QString &FileName)
{
    // A blank name ends the save quietly: no file is written, and the work still counts as
    // unsaved.
    if (FileName.trimmed().isEmpty())
        return;
    TMemIniFile ini(FileName);
    // Drops what an existing file of this name held, so that sections of another import type or of
    // removed mappings do not survive in the new template.
    ini.Clear();
    // The type and the file name are written here and not in WriteTemplate, which keeps them out
    // of the snapshots of Work. Picking another source does not by itself count as a change of the
    // work.
    ini.WriteInteger(kFirstStep, QStringLiteral("ImportType"), m_importType);
    WriteText(ini, kFirstStep, QStringLiteral("FileName"), m_fileName);
    WriteTemplate(ini, {m_importType});
    // Written whole through a temporary file, so a failed save leaves the old template.
    ini.UpdateFile();
    // What the file holds is no longer lost by a close.
    KeepWork();
}

// Writes the settings into ini without flushing it. SaveTemplate passes the current type, Work
// passes the whole set of types, so a key added here becomes part of both the file and the test
// for unsaved changes. The source pages follow ImportTypes, not m_importType; the sections after
// the loop are written for whatever types are given.
void TfmImportWizard::WriteTemplate(TMemIniFile &ini, std::initializer_list<int> ImportTypes)
{
    // Column 0 is the destination field and column 2 its source. Column 1 holds just the "=" that
    // ApplyTemplateMapList puts there for display.
    const auto writeMapList = [&ini](const QString &Section, const QTreeWidget *List) {
        for (int i = 0; i < List->topLevelItemCount(); ++i)
            WriteText(ini, Section, List->topLevelItem(i)->text(0), List->topLevelItem(i)->text(2));
    };
    for (const int importType : ImportTypes) {
        switch (importType) {
        case itXLS:
            // Fields without a range get no key. LoadTemplate clears the ranges of the fields
            // before it reads this section, so a missing key comes back as an unmapped field.
            for (int i = 0; i < lstXLSFields->topLevelItemCount(); ++i)
                if (const XLSFile::TMapRow *ranges = XLSFieldRanges(i); ranges && ranges->RangeCount() > 0)
                    ini.WriteString(kXLSMap, lstXLSFields->topLevelItem(i)->text(0), ranges->AsString());
            ini.WriteInteger(kXLSOptions, QStringLiteral("SkipCols"), m_xlsSkipCols);
            ini.WriteInteger(kXLSOptions, QStringLiteral("SkipRows"), m_xlsSkipRows);
            break;
        case itTXT:
            for (int i = 0; i < lstTXTFields->topLevelItemCount(); ++i) {
                const QTreeWidgetItem *item = lstTXTFields->topLevelItem(i);
                // A blank or unreadable size converts to 0 and means the field is not mapped.
                // Position 10 with size 5 is stored as "10;5", the form SplitPositionSize takes
                // apart.
                if (item->text(2).trimmed().toInt() > 0)
                    ini.WriteString(kTXTMap, item->text(0),
                                    QStringLiteral("%1;%2").arg(item->text(1).trimmed(), item->text(2).trimmed()));
            }
            ini.WriteInteger(kASCIIOptions, QStringLiteral("SkipLines"), m_txtSkipLines);
            ini.WriteString(kASCIIOptions, QStringLiteral("Encoding"), m_textEncoding);
            break;
        case itCSV:
            for (int i = 0; i < lstCSVFields->topLevelItemCount(); ++i) {
                const QTreeWidgetItem *item = lstCSVFields->topLevelItem(i);
                // Blank, 0 and text that is no number mean no column, and the field is left out.
                // Loading empties the column cells first, so such a field comes back blank.
                if (const int column = item->text(1).trimmed().toInt(); column > 0)
                    ini.WriteInteger(kCSVMap, item->text(0), column);
            }
            ini.WriteInteger(kCSVOptions, QStringLiteral("SkipLines"), m_csvSkipLines);
            // Characters go through CharToText and not through QuoteText, because LoadTemplate
            // passes the stored value to TextToChar without unquoting it. The separators of
            // BASE_FORMATS follow the same rule.
            ini.WriteString(kCSVOptions, QStringLiteral("Delimiter"), CharToText(m_csvDelimiter));
            ini.WriteString(kCSVOptions, QStringLiteral("Quote"), CharToText(m_csvQuote));
            ini.WriteString(kCSVOptions, QStringLiteral("Encoding"), m_textEncoding);
            break;
        case itDBF:
            ini.WriteBool(kDBFOptions, QStringLiteral("SkipDeleted"), SkipDeleted);
            ini.WriteString(kDBFOptions, QStringLiteral("Encoding"), m_textEncoding);
            writeMapList(kDBFMap, DBFPage.lstMap);
            break;
        case itXML: writeMapList(kXMLMap, XMLPage.lstMap); break;
        case itAccess: {
            ini.WriteInteger(kAccessOptions, QStringLiteral("SourceType"), m_accessSourceType);
            // A tree can have a current item that is not selected, so both are tested; with no
            // selected table an empty name is stored. The table name and the SQL text are both
            // written whatever the source type is, though loading applies just the one that
            // SourceType names.
            const QTreeWidgetItem *table = lstAccessTables->currentItem();
            WriteText(ini, kAccessOptions, QStringLiteral("TableName"),
                      table && table->isSelected() ? table->text(0) : QString());
            // Every memo line gets its own key, Line_0, Line_1 and so on, and is quoted where
            // needed, so indentation and empty lines survive. Loading puts the lines together in
            // file order and does not look at the numbers.
            const QStringList sql = MemoLines(memAccessSQL);
            for (qsizetype i = 0; i < sql.size(); ++i)
                WriteText(ini, kAccessSQL, QStringLiteral("Line_%1").arg(i), sql.at(i));
            writeMapList(kAccessMap, AccessPage.lstMap);
            break;
        }
        default: break;
        }
    }

    ini.WriteString(kBaseFormats, QStringLiteral("DecimalSeparator"), CharToText(DecimalSeparator));
    ini.WriteString(kBaseFormats, QStringLiteral("ThousandSeparator"), CharToText(ThousandSeparator));
    WriteText(ini, kBaseFormats, QStringLiteral("ShortDateFormat"), ShortDateFormat);
    WriteText(ini, kBaseFormats, QStringLiteral("LongDateFormat"), LongDateFormat);
    ini.WriteString(kBaseFormats, QStringLiteral("DateSeparator"), CharToText(DateSeparator));
    WriteText(ini, kBaseFormats, QStringLiteral("ShortTimeFormat"), ShortTimeFormat);
    WriteText(ini, kBaseFormats, QStringLiteral("LongTimeFormat"), LongTimeFormat);
    ini.WriteString(kBaseFormats, QStringLiteral("TimeSeparator"), CharToText(TimeSeparator));

    // Lists are stored with WriteKeyListSection and must be read with its counterpart
    // ReadKeyListSection, as LoadTemplate does, and not as ordinary key and value pairs.
    const auto writeList = [&ini](const QString &Section, const QStringList &Lines) {
        TStringList list;
        for (const QString &line : Lines)
            list.Add(line);
        WriteKeyListSection(ini, Section, list);
    };
    writeList(kBooleanTrue, MemoLines(memBoolTrue));
    writeList(kBooleanFalse, MemoLines(memBoolFalse));
    writeList(kNullValues, MemoLines(memNullValues));

    // A field whose format is at its defaults gets no section, which keeps the file down to the
    // fields that were set up. The upper-cased field name becomes part of the section name.
    for (int i = 0; i < lstFormatFields->topLevelItemCount(); ++i) {
        const TZorbinFieldFormat *format = FieldFormatOf(lstFormatFields->topLevelItem(i));
        if (!format || format->IsDefault())
            continue;
        const QString field = lstFormatFields->topLevelItem(i)->text(0).toUpper();
        const QString section = kDataFormats + field;
        // A step other than 0 makes the field a generated one. Its value and step are then the
        // whole section: the continue also passes over constants, quotes, case, character set and
        // replacements.
        if (format->GeneratorStep != 0) {
            ini.WriteInteger(section, QStringLiteral("GeneratorValue"), format->GeneratorValue);
            ini.WriteInteger(section, QStringLiteral("GeneratorStep"), format->GeneratorStep);
            continue;
        }
        // A constant takes precedence over the null and default pair. That pair is stored when
        // both texts are filled; one of them alone is not written.
        if (!format->ConstantValue.isEmpty())
            WriteText(ini, section, QStringLiteral("ConstantValue"), format->ConstantValue);
        else if (!format->NullValue.isEmpty() && !format->DefaultValue.isEmpty()) {
            WriteText(ini, section, QStringLiteral("NullValue"), format->NullValue);
            WriteText(ini, section, QStringLiteral("DefaultValue"), format->DefaultValue);
        }
        if (!format->LeftQuote.isEmpty())
            WriteText(ini, section, QStringLiteral("LeftQuote"), format->LeftQuote);
        if (!format->RightQuote.isEmpty())
            WriteText(ini, section, QStringLiteral("RightQuote"), format->RightQuote);
        // These three are stored as the plain numbers of their enums, so the order of the
        // enumerators is part of the file format. The value that means none is left out.
        if (format->QuoteAction != qaNone)
            ini.WriteInteger(section, QStringLiteral("QuoteAction"), format->QuoteAction);
        if (format->CharCase != iccNone)
            ini.WriteInteger(section, QStringLiteral("CharCase"), format->CharCase);
        if (format->CharSet != icsNone)
            ini.WriteInteger(section, QStringLiteral("CharSet"), format->CharSet);
        // Replacements get a section each, numbered from 0, for example REPLACEMENTS_NAME_0 and
        // REPLACEMENTS_NAME_1. The number keeps the sections apart and is what ReplacementField
        // strips.
        for (int r = 0; r < format->Replacements().Count(); ++r) {
            const TZorbinReplacement *replacement = format->Replacements().Items(r);
            const QString rs = QStringLiteral("%1_%2").arg(kReplacements + field).arg(r);
            WriteText(ini, rs, QStringLiteral("TextToFind"), replacement->TextToFind);
            WriteText(ini, rs, QStringLiteral("ReplaceWith"), replacement->ReplaceWith);
            ini.WriteBool(rs, QStringLiteral("IgnoreCase"), replacement->IgnoreCase);
        }
    }

    ini.WriteBool(kLastStep, QStringLiteral("CommitAfterDone"), CommitAfterDone);
    ini.WriteInteger(kLastStep, QStringLiteral("CommitRecCount"), CommitRecCount);
    // 0 stands for all records. With the box checked it is written whatever number ImportRecCount
    // still holds, and it is also the default when the key is missing on loading.
    ini.WriteInteger(kLastStep, QStringLiteral("ImportRecCount"), chImportAllRecords->isChecked() ? 0 : ImportRecCount);
    ini.WriteBool(kLastStep, QStringLiteral("EnableErrorLog"), EnableErrorLog);
    ini.WriteBool(kLastStep, QStringLiteral("ShowErrorLog"), ShowErrorLog);
    ini.WriteBool(kLastStep, QStringLiteral("EnableSQLLog"), EnableSQLLog);
    WriteText(ini, kLastStep, QStringLiteral("SQLLogFileName"), SQLLogFileName);
    ini.WriteInteger(kLastStep, QStringLiteral("ImportMode"), ImportMode);
    ini.WriteInteger(kLastStep, QStringLiteral("AddType"), AddType);

    writeList(kKeyColumns, SelectedKeyColumns());
}

// Takes a snapshot of the settings by sending them through WriteTemplate and collecting the
// resulting lines by section. Since the comparison sees the settings as the template would hold
// them, a difference that WriteTemplate does not write is no change. The ini here is a carrier and
// is not flushed to disk.
TfmImportWizard::TWork TfmImportWizard::Work()
{
    // Every kind of source's page, so that choosing another kind changes nothing here.
    TMemIniFile ini{QString()};
    WriteTemplate(ini, {itXLS, itDBF, itTXT, itCSV, itAccess, itXML});
    TWork work;
    TStringList sections;
    ini.ReadSections(sections);
    for (int i = 0; i < sections.Count(); ++i) {
        TStringList values;
        ini.ReadSectionValues(sections.Strings(i), values);
        QStringList &lines = work[sections.Strings(i)];
        for (int v = 0; v < values.Count(); ++v)
            lines << values.Strings(v);
    }
    return work;
}

// Makes the present settings the baseline that WorkChanged compares with. SaveTemplate and
// LoadTemplate call it last, after their work has succeeded; an exception before that leaves the
// old baseline.
void TfmImportWizard::KeepWork()
{
    m_keptWork = Work();
}

// Without a baseline nothing counts as changed. Otherwise each call builds a full snapshot, which
// makes it a question for moments such as closing rather than for every keystroke.
bool TfmImportWizard::WorkChanged()
{
    return m_keptWork && Work() != *m_keptWork;
}

// Brackets a stretch in which the program itself changes settings. The constructor records the
// state before, and the destructor moves what changed in between into the baseline, so it is not
// taken for the user's work. With no baseline yet, nothing is recorded.
TfmImportWizard::TProgramFill::TProgramFill(TfmImportWizard &Wizard) : m_wizard(Wizard)
{
    if (Wizard.m_keptWork)
        m_before = Wizard.Work();
}

TfmImportWizard::TProgramFill::~TProgramFill()
{
    // Either snapshot may be missing: no baseline existed at the start, or it has gone since.
    // There is then nothing to adjust.
    if (!m_before || !m_wizard.m_keptWork)
        return;
    // Say the user has changed XLS_OPTIONS and the fill then changes CSV_OPTIONS: the baseline
    // takes the new CSV_OPTIONS, while XLS_OPTIONS still differs from it and stays reported as
    // unsaved. The grain is a whole section, so a section touched by both is taken over entirely.
    const TWork after = m_wizard.Work();
    TWork &kept = *m_wizard.m_keptWork;
    // Both snapshots are walked because a section may exist on one side alone: before finds those
    // that vanished, after finds those that are new. A changed section present in both is handled
    // twice with the same result.
    for (const TWork *side : {static_cast<const TWork *>(&*m_before), &after})
        for (const auto &[section, lines] : *side) {
            const auto a = after.find(section);
            const auto b = m_before->find(section);
            if (a != after.end() && b != m_before->end() && a->second == b->second)
                continue;
            // A section that the fill removed must leave the baseline too, or its absence would
            // count as a change by the user.
            if (a == after.end())
                kept.erase(section);
            else
                kept[section] = a->second;
        }
}

// ---- loading ---------------------------------------------------------------------------

void TfmImportWizard::CheckTemplate(const TMemIniFile &Ini, const QString &FileName) const
{
    // Throws at the first problem, naming the file, the section and the key. LoadTemplate calls
    // this check before it changes any control, so a refused template leaves the wizard as it was.
    const auto fail = [&FileName](const QString &Section, const QString &Key, const QString &Problem) {
        throw EZorbinError(QStringLiteral("Template %1, section [%2], key \"%3\": %4").arg(FileName, Section, Key, Problem));
    };
    // Integers that are present must be numbers within their range.
    const auto number = [&](const QString &Section, const QString &Key, qint64 Low, qint64 High) {
        // A missing key is no error, since LoadTemplate has a default or the current value for it.
        if (!Ini.ValueExists(Section, Key))
            return;
        const QString text = Ini.ReadString(Section, Key, QString());
        int value = 0;
        if (!ParseInteger(text, value))
            fail(Section, Key, QStringLiteral("\"%1\" is not a number").arg(text.trimmed()));
        if (value < Low || value > High)
            fail(Section, Key, QStringLiteral("%1 is outside %2..%3").arg(value).arg(Low).arg(High));
    };
    // Held as qint64 so that -any - 1 gives the lowest int, -2147483648, without overflow. That
    // range in effect asks just for a readable number, which is what the flags need.
    constexpr qint64 any = std::numeric_limits<int>::max();
    number(kFirstStep, QStringLiteral("ImportType"), itXLS, itXML);
    number(kXLSOptions, QStringLiteral("SkipCols"), 0, any);
    number(kXLSOptions, QStringLiteral("SkipRows"), 0, any);
    number(kASCIIOptions, QStringLiteral("SkipLines"), 0, any);
    number(kCSVOptions, QStringLiteral("SkipLines"), 0, any);
    number(kDBFOptions, QStringLiteral("SkipDeleted"), -any - 1, any);
    number(kAccessOptions, QStringLiteral("SourceType"), 0, 1);
    for (const char *key : {"CommitAfterDone", "EnableErrorLog", "ShowErrorLog", "EnableSQLLog"})
        number(kLastStep, QLatin1String(key), -any - 1, any);
    number(kLastStep, QStringLiteral("CommitRecCount"), 0, any);
    number(kLastStep, QStringLiteral("ImportRecCount"), 0, any);
    // These bounds rely on the first and last enumerators of each enum. A mode added outside them
    // would be refused here until the range is widened.
    number(kLastStep, QStringLiteral("ImportMode"), zimInsertAll, zimDeleteOrInsert);
    number(kLastStep, QStringLiteral("AddType"), zatAppend, zatInsert);

    // The sections are checked whichever type the template is for, so a bad value in a section
    // that would not be loaded still refuses the file.
    for (const QString &section : {kCSVOptions, kASCIIOptions, kDBFOptions})
        if (Ini.ValueExists(section, QStringLiteral("Encoding")) &&
            !IsZorbinTextEncoding(ReadText(Ini, section, QStringLiteral("Encoding"), QString())))
            fail(section, QStringLiteral("Encoding"),
                 QStringLiteral("\"%1\" is no character set this program reads")
                     .arg(ReadText(Ini, section, QStringLiteral("Encoding"), QString())));
    for (const auto &[key, value] : SectionPairs(Ini, kTXTMap)) {
        int position = 0, size = 0;
        if (!SplitPositionSize(value, position, size))
            fail(kTXTMap, key, QStringLiteral("\"%1\" is no position;size").arg(value));
    }
    // Column 0 passes here, and LoadTemplate then leaves the field without a column.
    for (const auto &[key, value] : SectionPairs(Ini, kCSVMap)) {
        int column = 0;
        if (!ParseInteger(value, column) || column < 0)
            fail(kCSVMap, key, QStringLiteral("\"%1\" is no column number").arg(value));
    }
    // A scratch object that parses each range text and is then discarded. A text it cannot read
    // makes it throw, and the message is passed on together with the section and the key.
    XLSFile::TMapRow probe;
    for (const auto &[key, value] : SectionPairs(Ini, kXLSMap)) {
        try {
            probe.SetAsString(value);
        } catch (const std::exception &e) {
            fail(kXLSMap, key, QString::fromUtf8(e.what()));
        }
    }
    TStringList sections;
    Ini.ReadSections(sections);
    for (int i = 0; i < sections.Count(); ++i) {
        const QString &section = sections[i];
        // Section names are matched without regard to case, the same way LoadTemplate matches
        // them, so the two agree on which sections are formats.
        if (section.startsWith(kDataFormats, Qt::CaseInsensitive)) {
            number(section, QStringLiteral("GeneratorValue"), -any - 1, any);
            number(section, QStringLiteral("GeneratorStep"), -any - 1, any);
            // LoadTemplate casts these three numbers to their enums without a further test, so the
            // ranges have to be enforced here.
            number(section, QStringLiteral("QuoteAction"), qaNone, qaRemove);
            number(section, QStringLiteral("CharCase"), iccNone, iccUpperFirstWord);
            number(section, QStringLiteral("CharSet"), icsNone, icsOem);
        } else if (section.startsWith(kReplacements, Qt::CaseInsensitive)) {
            number(section, QStringLiteral("IgnoreCase"), -any - 1, any);
        }
    }
}

// Rebuilds a page's two lists from a map section: the destination list is filled with the fields
// anew, then each mapped one moves from there to the map list. Used for the DBF, XML and Access
// pages.
void TfmImportWizard::ApplyTemplateMapList(const TMemIniFile &Ini, const QString &Section, TMapPage &Page)
{
    Page.lstMap->clear();
    FillDestinationList(Page.lstDataSet);
    for (const auto &[key, value] : SectionPairs(Ini, Section)) {
        // The field is looked up in the data set so that the list shows the name as the data set
        // spells it. Fields the data set does not have, and keys without a source, are passed over
        // without an error; with no data set nothing is mapped.
        DbField *field = m_dataSet ? m_dataSet->FindField(key) : nullptr;
        if (!field || value.isEmpty())
            continue;
        new QTreeWidgetItem(Page.lstMap, {field->FieldName(), QStringLiteral("="), value});
        // Deleting a QTreeWidgetItem also takes it out of its tree, so a mapped field is no longer
        // offered. Deleting the nullptr of a failed search does nothing.
        delete FindItem(Page.lstDataSet, field->FieldName());
    }
    FocusFirst(Page.lstDataSet);
    FocusFirst(Page.lstMap);
}

void TfmImportWizard::LoadTemplate(const QString &FileName)
{
    QFile file(FileName);
    // Also refuses a directory, which exists but is no file.
    if (!QFileInfo(FileName).isFile())
        throw EZorbinError(QStringLiteral("File %1 does not exist").arg(FileName));
    if (file.size() > kMaxTemplateBytes)
        throw EZorbinError(QStringLiteral("Template %1 is larger than 16 MB").arg(FileName));
    if (!file.open(QIODevice::ReadOnly))
        throw EZorbinError(QStringLiteral("Cannot read template %1: %2").arg(FileName, file.errorString()));
    const QByteArray bytes = file.readAll();
    file.close();
    // The raw bytes are searched before the INI layer reads the file. Everything up to this point
    // and through CheckTemplate leaves the wizard untouched; the settings begin to change with
    // SetImportType.
    if (const qsizetype nul = bytes.indexOf('\0'); nul >= 0) {
        // Named by where it stands: the section and the key of its line.
        const QStringList before = QString::fromUtf8(bytes.left(nul)).split(QLatin1Char('\n'));
        QString section, key = before.constLast().section(QLatin1Char('='), 0, 0).trimmed();
        // Walks back from the line with the NUL to the nearest "[section]" line. If there is none
        // above it, the section in the message stays empty.
        for (qsizetype i = before.size() - 1; i >= 0 && section.isEmpty(); --i) {
            const QString line = before.at(i).trimmed();
            if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')))
                section = line.mid(1, line.size() - 2);
        }
        throw EZorbinError(QStringLiteral("Template %1, section [%2], key \"%3\": a NUL byte").arg(FileName, section, key));
    }
    TMemIniFile ini(FileName);
    CheckTemplate(ini, FileName);

    // The type first: it renames the current file, not the template's.
    SetImportType(ReadInt(ini, kFirstStep, QStringLiteral("ImportType"), itXLS));
    const QString source = ReadText(ini, kFirstStep, QStringLiteral("FileName"), QString());
    edImportFile->setText(source);
    SetFileName(source);

    // Just the page of the template's own type is filled; the pages of the other kinds keep what
    // they show.
    switch (m_importType) {
    case itXLS:
        // Cleared first, because unmapped fields have no key in the file and would otherwise keep
        // their old ranges.
        for (auto &ranges : m_xlsFieldRanges)
            ranges->Clear();
        for (const auto &[key, value] : SectionPairs(ini, kXLSMap))
            if (QTreeWidgetItem *item = FindItem(lstXLSFields, key))
                if (XLSFile::TMapRow *ranges = XLSFieldRanges(lstXLSFields->indexOfTopLevelItem(item))) {
                    // Read as text: the workbook is opened when its page is shown, not here.
                    ranges->SetXLSFile(nullptr);
                    ranges->SetAsString(value);
                    // The ranges were parsed without a workbook; here they are tied to the preview
                    // workbook again.
                    ranges->SetXLSFile(m_previewWorkbook.get());
                }
        // The settings are taken back from the spin boxes, which hold a number to their own
        // limits. A value from the file beyond those limits thus ends up the same in the control
        // and in the setting.
        edXLSSkipCols->setValue(ReadInt(ini, kXLSOptions, QStringLiteral("SkipCols"), 0));
        edXLSSkipRows->setValue(ReadInt(ini, kXLSOptions, QStringLiteral("SkipRows"), 0));
        SetXLSSkipCols(edXLSSkipCols->value());
        SetXLSSkipRows(edXLSSkipRows->value());
        break;
    case itTXT:
        // The arrows and both columns are emptied before the map is read, so fields missing from
        // the file come back unmapped and no arrow of the earlier layout remains.
        TXTViewer->Arrows().Clear();
        for (int i = 0; i < lstTXTFields->topLevelItemCount(); ++i) {
            lstTXTFields->topLevelItem(i)->setText(1, QString());
            lstTXTFields->topLevelItem(i)->setText(2, QString());
        }
        for (const auto &[key, value] : SectionPairs(ini, kTXTMap)) {
            QTreeWidgetItem *item = FindItem(lstTXTFields, key);
            int position = 0, size = 0;
            if (!item || !SplitPositionSize(value, position, size))
                continue;
            // The two arrows mark the edges of the field: "10;5" puts them at 10 and 15.
            TXTViewer->AddArrowAt(position);
            TXTViewer->AddArrowAt(position + size);
            item->setText(1, QString::number(position));
            item->setText(2, QString::number(size));
        }
        SetTextEncoding(ReadText(ini, kASCIIOptions, QStringLiteral("Encoding"), QStringLiteral("UTF-8")));
        edTXTSkip->setValue(ReadInt(ini, kASCIIOptions, QStringLiteral("SkipLines"), 0));
        // Called directly because a spin box signals nothing when it is set to the number it
        // already shows. The CSV page does the same.
        edTXTSkipChange(edTXTSkip);
        lstTXTFieldsChange(lstTXTFields);
        break;
    case itCSV: {
        // The raw value goes to TextToChar, matching how CharToText's result was stored. The
        // system's list separator is handed over as the alternative to a missing delimiter.
        SetCSVDelimiter(TextToChar(ini.ReadString(kCSVOptions, QStringLiteral("Delimiter"), QString()).trimmed(),
                                   GetListSeparator()));
        SetCSVQuote(TextToChar(ini.ReadString(kCSVOptions, QStringLiteral("Quote"), QString()).trimmed(),
                               QLatin1Char('"')));
        SetTextEncoding(ReadText(ini, kCSVOptions, QStringLiteral("Encoding"), QStringLiteral("UTF-8")));
        edCSVSkip->setValue(ReadInt(ini, kCSVOptions, QStringLiteral("SkipLines"), 0));
        edCSVSkipChange(edCSVSkip);
        for (int i = 0; i < lstCSVFields->topLevelItemCount(); ++i)
            lstCSVFields->topLevelItem(i)->setText(1, QString());
        for (const auto &[key, value] : SectionPairs(ini, kCSVMap)) {
            int column = 0;
            // The number is written back in decimal, so a hand-written "$2" shows as 2.
            if (QTreeWidgetItem *item = FindItem(lstCSVFields, key); item && ParseInteger(value, column) && column > 0)
                item->setText(1, QString::number(column));
        }
        lstCSVFieldsChange(lstCSVFields);
        break;
    }
    case itDBF:
        // With the key missing the current setting is kept, unlike the encoding, which falls back
        // to UTF-8.
        SkipDeleted = ReadFlag(ini, kDBFOptions, QStringLiteral("SkipDeleted"), SkipDeleted);
        chDBFSkipDeleted->setChecked(SkipDeleted);
        SetTextEncoding(ReadText(ini, kDBFOptions, QStringLiteral("Encoding"), QStringLiteral("UTF-8")));
        ApplyTemplateMapList(ini, kDBFMap, DBFPage);
        break;
    case itXML: ApplyTemplateMapList(ini, kXMLMap, XMLPage); break;
    case itAccess: {
        // A missing or unreadable database is reported at Next, as for the other types.
        if (QFileInfo(m_fileName).isFile()) {
            try {
                LoadAccessTables();
            } catch (const std::exception &) {
                // A half-filled list is emptied, and NeedReloadSource puts the reading off. The
                // same flag keeps LoadAccessFields from being tried further down.
                lstAccessTables->clear();
                NeedReloadSource = true;
            }
        }
        SetAccessSourceType(ReadInt(ini, kAccessOptions, QStringLiteral("SourceType"), 0));
        if (m_accessSourceType == 0) {
            const QString table = ReadText(ini, kAccessOptions, QStringLiteral("TableName"), QString());
            QTreeWidgetItem *item = FindItem(lstAccessTables, table);
            // If the database no longer has the named table, the first one is taken instead, so
            // that a table is selected whenever there are any.
            if (!item && lstAccessTables->topLevelItemCount() > 0)
                item = lstAccessTables->topLevelItem(0);
            if (item) {
                // The item is made both current and selected, since WriteTemplate stores the table
                // name when both hold.
                lstAccessTables->clearSelection();
                lstAccessTables->setCurrentItem(item);
                item->setSelected(true);
            }
        } else {
            QStringList lines;
            for (const auto &[key, value] : SectionPairs(ini, kAccessSQL))
                lines << value;
            // As MemoLines reads the memo back: a last line end opens no line, so an empty last
            // line needs one of its own.
            QString text = lines.join(QLatin1Char('\n'));
            // The lines "a" and "" join to "a" with one line end, which would read back as "a"
            // alone. The added line end brings the empty second line back.
            if (!lines.isEmpty() && lines.last().isEmpty())
                text += QLatin1Char('\n');
            memAccessSQL->setPlainText(text);
        }
        SetAccessComponentSource();
        if (!NeedReloadSource) {
            try {
                LoadAccessFields();
            } catch (const std::exception &) {
                NeedReloadAccess = true;
            }
        }
        // Done even when the database could not be read: the mapping comes from the file and the
        // data set, so it is kept for the later reload.
        ApplyTemplateMapList(ini, kAccessMap, AccessPage);
        break;
    }
    default: break;
    }

    // The system's current formats serve as defaults for keys the template lacks.
    const TFormatSettings locale = TFormatSettings::Current();
    const auto separator = [&ini](const char *Key, QChar Locale) {
        return TextToChar(ini.ReadString(kBaseFormats, QLatin1String(Key), QString()).trimmed(), Locale);
    };
    SetDecimalSeparator(separator("DecimalSeparator", locale.DecimalSeparator));
    SetThousandSeparator(separator("ThousandSeparator", locale.ThousandSeparator));
    SetDateSeparator(separator("DateSeparator", locale.DateSeparator));
    SetTimeSeparator(separator("TimeSeparator", locale.TimeSeparator));
    edShortDateFmt->setText(ReadText(ini, kBaseFormats, QStringLiteral("ShortDateFormat"), locale.ShortDateFormat));
    edLongDateFmt->setText(ReadText(ini, kBaseFormats, QStringLiteral("LongDateFormat"), locale.LongDateFormat));
    edShortTimeFmt->setText(ReadText(ini, kBaseFormats, QStringLiteral("ShortTimeFormat"), locale.ShortTimeFormat));
    edLongTimeFmt->setText(ReadText(ini, kBaseFormats, QStringLiteral("LongTimeFormat"), locale.LongTimeFormat));
    // The members are read back from the edits, so that what is used is exactly what is shown.
    ShortDateFormat = edShortDateFmt->text();
    LongDateFormat = edLongDateFmt->text();
    ShortTimeFormat = edShortTimeFmt->text();
    LongTimeFormat = edLongTimeFmt->text();

    // The memo's text is replaced, not added to, so values entered before the load do not mix with
    // those of the template.
    const auto readList = [&ini](const QString &Section, QPlainTextEdit *Memo) {
        TStringList list;
        ReadKeyListSection(ini, Section, list);
        QStringList lines;
        for (int i = 0; i < list.Count(); ++i)
            lines << list[i];
        Memo->setPlainText(lines.join(QLatin1Char('\n')));
    };
    readList(kBooleanTrue, memBoolTrue);
    readList(kBooleanFalse, memBoolFalse);
    readList(kNullValues, memNullValues);

    TStringList sections;
    ini.ReadSections(sections);
    // A field's replacements in the file replace its list, so loading twice is loading once.
    QSet<TZorbinFieldFormat *> replaced;
    for (int i = 0; i < sections.Count(); ++i) {
        const QString &section = sections[i];
        if (section.startsWith(kDataFormats, Qt::CaseInsensitive)) {
            TZorbinFieldFormat *format = FieldFormatOf(FindItem(lstFormatFields, section.mid(kDataFormats.size())));
            if (!format)
                continue;
            // The current value is passed as the default, so a key that WriteTemplate left out
            // leaves that part of the format as it is.
            format->GeneratorValue = ReadInt(ini, section, QStringLiteral("GeneratorValue"), format->GeneratorValue);
            format->GeneratorStep = ReadInt(ini, section, QStringLiteral("GeneratorStep"), format->GeneratorStep);
            format->ConstantValue = ReadText(ini, section, QStringLiteral("ConstantValue"), format->ConstantValue);
            format->NullValue = ReadText(ini, section, QStringLiteral("NullValue"), format->NullValue);
            format->DefaultValue = ReadText(ini, section, QStringLiteral("DefaultValue"), format->DefaultValue);
            format->LeftQuote = ReadText(ini, section, QStringLiteral("LeftQuote"), format->LeftQuote);
            format->RightQuote = ReadText(ini, section, QStringLiteral("RightQuote"), format->RightQuote);
            format->QuoteAction = TQuoteAction(ReadInt(ini, section, QStringLiteral("QuoteAction"), format->QuoteAction));
            format->CharCase = TZorbinCharCase(ReadInt(ini, section, QStringLiteral("CharCase"), format->CharCase));
            format->CharSet = TZorbinCharSet(ReadInt(ini, section, QStringLiteral("CharSet"), format->CharSet));
        } else if (section.startsWith(kReplacements, Qt::CaseInsensitive)) {
            TZorbinFieldFormat *format = FieldFormatOf(FindItem(lstFormatFields, ReplacementField(section)));
            if (!format)
                continue;
            // The field's first section empties its list, and the following ones add to it: with
            // NAME_0 and NAME_1, the first clears and adds, the second just adds. Clearing each
            // time would leave the last replacement alone.
            if (!replaced.contains(format)) {
                format->Replacements().Clear();
                replaced.insert(format);
            }
            TZorbinReplacement *replacement = format->Replacements().Add();
            replacement->TextToFind = ReadText(ini, section, QStringLiteral("TextToFind"), QString());
            replacement->ReplaceWith = ReadText(ini, section, QStringLiteral("ReplaceWith"), QString());
            replacement->IgnoreCase = ReadFlag(ini, section, QStringLiteral("IgnoreCase"), false);
        }
    }
    // The shown field's formats and replacements are drawn again.
    lstFormatFieldsChange(lstFormatFields);

    SetCommitAfterDone(ReadFlag(ini, kLastStep, QStringLiteral("CommitAfterDone"), true));
    SetCommitRecCount(ReadInt(ini, kLastStep, QStringLiteral("CommitRecCount"), 100));
    SetImportRecCount(ReadInt(ini, kLastStep, QStringLiteral("ImportRecCount"), 0));
    SetEnableErrorLog(ReadFlag(ini, kLastStep, QStringLiteral("EnableErrorLog"), true));
    SetShowErrorLog(ReadFlag(ini, kLastStep, QStringLiteral("ShowErrorLog"), true));
    SetEnableSQLLog(ReadFlag(ini, kLastStep, QStringLiteral("EnableSQLLog"), false));
    // Must come before m_templateLogName is set, which copies the resulting SQLLogFileName.
    // Without the key the log goes to importlog.sql in the user's data folder.
    SetSQLLogFileName(ReadText(ini, kLastStep, QStringLiteral("SQLLogFileName"),
                               QDir(UserDataFolder()).filePath(QStringLiteral("importlog.sql"))));
    // A log named by a file, not by the user in this session, replaces an existing file only after asking.
    m_templateLogName = SQLLogFileName;
    // The import mode and the add type fall back to their current values, while the other settings
    // of this step have fixed defaults.
    SetImportMode(ReadInt(ini, kLastStep, QStringLiteral("ImportMode"), ImportMode));
    SetAddType(ReadInt(ini, kLastStep, QStringLiteral("AddType"), AddType));

    TStringList keys;
    ReadKeyListSection(ini, kKeyColumns, keys);
    QStringList keyNames;
    for (int i = 0; i < keys.Count(); ++i)
        keyNames << keys[i];
    // The names are gathered first and handed over together, so the key column list is filled in
    // one go.
    FillKeyColumns(keyNames);
    UpdateButtons();
    UpdateCaption();
    // The file holds what was loaded: a close loses nothing of it.
    KeepWork();
}

void TfmImportWizard::buLoadTemplateClick(QObject *Sender)
{
    Q_UNUSED(Sender)
    const QString name = odTemplate.Execute(this, false);
    // An empty name means that no file was chosen; the wizard and the remembered folder stay as
    // they are.
    if (name.isEmpty())
        return;
    // Both template dialogs open next time where this one was.
    odTemplate.InitialDir = sdTemplate.InitialDir = QFileInfo(name).absolutePath();
    // Comes after the folder is remembered, so the dialog opens there again even if loading throws
    // because the template is refused.
    LoadTemplate(name);
}

void TfmImportWizard::buSaveTemplateClick(QObject *Sender)
{
    Q_UNUSED(Sender)
    const QString name = sdTemplate.Execute(this, true);
    if (name.isEmpty())
        return;
    // The same folder is shared with the load dialog, and it is kept even if the save that follows
    // fails.
    odTemplate.InitialDir = sdTemplate.InitialDir = QFileInfo(name).absolutePath();
    SaveTemplate(name);
}
