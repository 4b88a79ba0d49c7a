// The export wizard's settings files (".exp"): everything chosen for one target, written as an
// INI file and read back the way the system's profile reader reads it (names without case,
// blanks around keys and values trimmed, enclosing double quotes removed).

#include "export/ExportF.h"

#include "editors/FieldsAddFr.h"
#include "export/ExportXLSPage.h"
#include "export/ZorbexCommon.h"
#include "export/ZorbexHTML.h"
#include "export/ZorbexPDFOptions.h"
#include "export/ZorbexRTF.h"
#include "kit/MyDualList.h"
#include "kit/SoGrids.h"
#include "platform/classes/Classes.h"
#include "platform/classes/FloatFormat.h"
#include "platform/classes/Locale.h"
#include "platform/classes/RadioGroup.h"
#include "platform/classes/TextEncodings.h"
#include "platform/db/DbField.h"
#include "platform/ini/IniFile.h"
#include "shell/CommonFuncs.h"
#include "shell/LocalizedMessage.h"
#include "shell/OptClasses.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>

namespace {
// A settings file is a few kilobytes; anything this large is not one.
constexpr qint64 kMaxTemplateSize = 16 * 1024 * 1024;
// Limits for the font sizes read from Excel, RTF and PDF sections. A size outside 1 to 409 is
// replaced by a default, not moved to the nearer limit.
constexpr int kMinFontSize = 1;
constexpr int kMaxFontSize = 409;

// Saving and loading share these section names, so renaming one makes the files already saved fall
// back to defaults for that section. GENERAL matters most: ReadProfile refuses a file without it.
const QString sGeneral = QStringLiteral("GENERAL");
const QString sFormats = QStringLiteral("FORMATS");
const QString sUserFormats = QStringLiteral("USER_FORMATS");
const QString sFields = QStringLiteral("FIELDS");
const QString sHeader = QStringLiteral("HEADER");
const QString sFooter = QStringLiteral("FOOTER");
const QString sCaptions = QStringLiteral("CAPTIONS");
const QString sAlign = QStringLiteral("ALIGN");
const QString sWidth = QStringLiteral("WIDTH");
// These three are prefixes: the encoded caption of a list item follows them in the section name.
// None is the start of another, so the loader can test them in any order.
const QString sXLSField = QStringLiteral("XLS_FIELD_");
const QString sXLSOption = QStringLiteral("XLS_OPTION_");
const QString sXLSStyle = QStringLiteral("XLS_STYLE_");
// The order header, caption, data, footer must match the font arrays in both the save and the
// load, which pair with this table by index.
const char *const kPDFFontSections[] = {"PDF_OPTION_HEADER", "PDF_OPTION_CAPTION", "PDF_OPTION_DATA",
                                        "PDF_OPTION_FOOTER"};

using localized::msg;

// The section of a target's code page: "DIF", "SYLK" or "DBF".
QString CodePageSection(int Target)
{
    // Every target other than DIF and SYLK ends up as "DBF", so call this only for the three
    // targets that have a code page.
    return Target == tgDIF ? QStringLiteral("DIF") : Target == tgSYLK ? QStringLiteral("SYLK") : QStringLiteral("DBF");
}

// A value the profile reader would trim or unquote goes in quotes, which the reader removes.
QString QuoteValue(const QString &Value)
{
    // The empty check comes first because front() and back() need at least one character. An empty
    // value is written bare.
    const bool edgeBlank = !Value.isEmpty() && (Value.front().isSpace() || Value.back().isSpace());
    // The size test keeps a lone quote character from counting as an enclosed value; ReadProfile
    // makes the same test when it unquotes.
    const bool quoted = Value.size() >= 2 && Value.front() == QLatin1Char('"') && Value.back() == QLatin1Char('"');
    // One extra pair is enough, since the reader removes exactly one: "a" with its own quotes is
    // written as ""a"" and comes back as "a".
    return edgeBlank || quoted ? QLatin1Char('"') + Value + QLatin1Char('"') : Value;
}

// Saving and loading each list their targets through this test, and the lists for alignments and
// widths must agree on both sides.
bool IsTarget(int Target, std::initializer_list<int> Targets)
{
    return std::find(Targets.begin(), Targets.end(), Target) != Targets.end();
}

// The file's text as the profile reader sees it, refused when it is no settings file.
std::unique_ptr<TMemIniFile> ReadProfile(const QString &FileName)
{
    // It always throws, so the code after each check can rely on the condition having held.
    // Nothing in the window has been touched at that point.
    const auto refuse = [&](const QString &Reason) {
        throw EExportTemplateError(
            QStringLiteral("Cannot load the export settings file \"%1\": %2.").arg(FileName, Reason));
    };
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        refuse(file.errorString());
    // The size is checked before readAll, so an oversized file is never pulled into memory.
    if (file.size() > kMaxTemplateSize)
        refuse(QStringLiteral("it is larger than 16 MB"));
    const QByteArray bytes = file.readAll();
    // A zero byte marks binary content. This also turns away UTF-16 text, in which each ASCII
    // character carries a zero byte.
    if (bytes.contains('\0'))
        refuse(QStringLiteral("it is not a text file"));
    const QString text = TMemIniFile::DecodeText(bytes);
    // The two-character break comes first in the pattern so that it counts as one line end, not
    // two.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines;
    for (const QString &raw : text.split(lineBreak)) {
        // Trimming comes before the tests below, so indented comments, section headers and keys
        // are recognised too.
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // Blanks inside the brackets go as well: "[ XLS ]" becomes "[XLS]", which is the name
            // the lookups use.
            lines << QLatin1Char('[') + line.mid(1, line.size() - 2).trimmed() + QLatin1Char(']');
            continue;
        }
        // The first equals sign splits the line, so a value may contain more of them but a key may
        // not. Lines without one, or with nothing before it, are skipped.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        // Trimming comes before unquoting, so blanks inside the quotes survive: the line Title = "
        // a " yields the value a with a blank on each side.
        QString value = line.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.front() == QLatin1Char('"') && value.back() == QLatin1Char('"'))
            value = value.mid(1, value.size() - 2);
        lines << line.left(eq).trimmed() + QLatin1Char('=') + value;
    }
    // The ini object is filled from the normalised lines, not from the file itself, so all later
    // reads see values that are already trimmed and unquoted.
    auto ini = std::make_unique<TMemIniFile>(QString());
    ini->SetLines(lines);
    if (!ini->SectionExists(sGeneral))
        refuse(QStringLiteral("it has no [GENERAL] section"));
    // The type is read as text so that a value like "abc" can be refused and quoted in the
    // message, where an integer read would fall back to its default. A missing key counts as 0.
    const QString type = ini->ReadString(sGeneral, QStringLiteral("ExportType"), QStringLiteral("0"));
    bool ok = false;
    const int target = type.toInt(&ok);
    if (!ok || target < 0 || target >= kExportTargetCount)
        refuse(QStringLiteral("the export type \"%1\" is not one of 0 to 13").arg(type));
    // This target passes the range test above, so it needs a refusal of its own.
    if (target == tgAccess)
        refuse(QStringLiteral("Access export is not available"));
    return ini;
}

// Colour keys whose text is no colour are dropped, so that they take their defaults like missing
// ones instead of failing half-way through the load.
void DropBadColors(TMemIniFile &Ini)
{
    TStringList sections;
    Ini.ReadSections(sections);
    for (int s = 0; s < sections.Count(); ++s) {
        // The keys are copied into a list of their own for each section, so deleting one from the
        // ini below does not disturb the loop's index.
        TStringList keys;
        Ini.ReadSection(sections[s], keys);
        for (int k = 0; k < keys.Count(); ++k) {
            const QString &key = keys[k];
            // Colour keys are recognised by name in every section, whatever target it belongs to:
            // the ending "Color", or one of two names without that ending. A new colour key that
            // follows neither pattern would not be checked here.
            if (!key.endsWith(QLatin1String("Color"), Qt::CaseInsensitive)
                && key.compare(QLatin1String("FillBackground"), Qt::CaseInsensitive) != 0
                && key.compare(QLatin1String("FillForeground"), Qt::CaseInsensitive) != 0)
                continue;
            try {
                // The converted colour is thrown away; what counts is whether the conversion
                // throws.
                StringToColor(Ini.ReadString(sections[s], key, QString()));
            } catch (const Exception &) {
                Ini.DeleteKey(sections[s], key);
            }
        }
    }
}

// For numbers that stand for a choice: one out of range becomes the default, since the nearest
// limit would be an unrelated choice. With the range 0 to 2 and the default 0, a 7 gives 0 here,
// where ReadClamped would give 2.
int ReadRange(const TMemIniFile &Ini, const QString &Section, const QString &Key, int Default, int Min, int Max)
{
    const int v = Ini.ReadInteger(Section, Key, Default);
    return v >= Min && v <= Max ? v : Default;
}

// For quantities, where the nearest allowed value is the best match for one out of range. The
// default is clamped too, and Min must not be greater than Max.
int ReadClamped(const TMemIniFile &Ini, const QString &Section, const QString &Key, int Default, int Min, int Max)
{
    return std::clamp(Ini.ReadInteger(Section, Key, Default), Min, Max);
}

double ReadFloat(const TMemIniFile &Ini, const QString &Section, const QString &Key, double Default)
{
    QString text = Ini.ReadString(Section, Key, QString());
    text.replace(DecimalSeparator(), QLatin1Char('.'));
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok ? v : Default;
}

// StringToColor throws on text that is no colour, so DropBadColors has to run on the ini before
// this is used. The default passes through its text form and back when the key is missing.
TColor ReadColor(const TMemIniFile &Ini, const QString &Section, const QString &Key, TColor Default)
{
    return StringToColor(Ini.ReadString(Section, Key, ColorToString(Default)));
}

// The values of a section's keys, in file order.
QStringList SectionValues(const TMemIniFile &Ini, const QString &Section)
{
    TStringList values;
    ReadListSection(Ini, Section, values);
    QStringList list;
    for (int i = 0; i < values.Count(); ++i)
        list << values[i];
    return list;
}

// For sections whose keys are themselves encoded names. The keys come back undecoded, so they can
// be passed straight to ReadString.
QStringList SectionKeys(const TMemIniFile &Ini, const QString &Section)
{
    TStringList keys;
    Ini.ReadSection(Section, keys);
    QStringList list;
    for (int i = 0; i < keys.Count(); ++i)
        list << keys[i];
    return list;
}

// An empty memo has to give no lines: splitting an empty text would give one empty line, and the
// file would gain a "line0" entry. Blank lines between others are kept.
QStringList MemoLines(const QPlainTextEdit *Memo)
{
    const QString text = Memo->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

// Unlike std::clamp, this puts the default in place of a bad size: with a default of 10, both 0
// and 500 become 10.
void ClampFontSize(int &Size, int Default)
{
    if (Size < kMinFontSize || Size > kMaxFontSize)
        Size = Default;
}
} // namespace

// Makes a name fit to stand as a key, a value or part of a section name. Names that would be
// misread become a percent sign and the hex of their UTF-8 bytes: "a=b" turns into "%613D62".
// DecodeExportName reverses it.
QString EncodeExportName(const QString &Name)
{
    // Each test names something ReadProfile would take differently: outer blanks are trimmed, a
    // semicolon starts a comment, a bracket may start a section, an equals sign ends the key and a
    // line break ends the line. A leading percent sign is encoded as well, so that a plain name is
    // never mistaken for an encoded one.
    const bool plain = !Name.isEmpty() && !Name.front().isSpace() && !Name.back().isSpace()
                       && !Name.startsWith(QLatin1Char(';')) && !Name.startsWith(QLatin1Char('['))
                       && !Name.startsWith(QLatin1Char('%')) && !Name.contains(QLatin1Char('='))
                       && !Name.contains(QLatin1Char('\r')) && !Name.contains(QLatin1Char('\n'));
    // An empty name stays empty, because a bare percent sign would not match the decoder's
    // pattern.
    if (plain || Name.isEmpty())
        return Name;
    return QLatin1Char('%') + QString::fromLatin1(Name.toUtf8().toHex().toUpper());
}

// Only a percent sign followed by complete pairs of hex digits, up to the end, is decoded:
// "%613D62" gives "a=b". Anything else, such as "50%" or "%5", is returned as it is, so names
// typed into a file by hand still work.
QString DecodeExportName(const QString &Name)
{
    static const QRegularExpression hex(QStringLiteral("^%((?:[0-9A-Fa-f]{2})+)$"));
    const QRegularExpressionMatch m = hex.match(Name);
    if (!m.hasMatch())
        return Name;
    return QString::fromUtf8(QByteArray::fromHex(m.captured(1).toLatin1()));
}

// ---- saving -------------------------------------------------------------------------------------

void TfmExport::SaveExportTemplateFile(const QString &FileName)
{
    TExportPages &p = *m_pages;
    const TExportSettings &s = p.Settings;
    const int target = s.ExportType;
    TMemIniFile ini(FileName);
    // Starting empty keeps sections of another target, which an earlier file of the same name may
    // have held, out of the new one.
    ini.Clear();
    // Free text goes through this helper for its quoting. Numbers, switches and colours are
    // written directly, as their text has no outer blanks or quotes to protect.
    const auto str = [&ini](const QString &Section, const QString &Key, const QString &Value) {
        ini.WriteString(Section, Key, QuoteValue(Value));
    };

    // The loader reads this number to decide which of the target sections apply.
    ini.WriteInteger(sGeneral, QStringLiteral("ExportType"), target);
    str(sGeneral, QStringLiteral("FileName"), s.FileName);
    ini.WriteBool(sGeneral, QStringLiteral("ShowFile"), s.ShowFile);
    ini.WriteBool(sGeneral, QStringLiteral("PrintFile"), s.PrintFile);
    ini.WriteBool(sGeneral, QStringLiteral("GoToFirstRecord"), s.GoToFirstRecord);
    ini.WriteBool(sGeneral, QStringLiteral("ExportEmpty"), s.ExportEmpty);
    ini.WriteBool(sGeneral, QStringLiteral("CurrentRecordOnly"), s.CurrentRecordOnly);
    // The count the wizard proposed from its source is no limit of the user's: 0 (all) then.
    ini.WriteInteger(sGeneral, QStringLiteral("ExportRecCount"), s.RecordLimit());
    ini.WriteInteger(sGeneral, QStringLiteral("SkipRecCount"), s.SkipRecCount);
    ini.WriteBool(sGeneral, QStringLiteral("AllowCaptions"), s.AllowCaptions);

    // Pages the target does not show are left out of the file. On loading, their missing keys then
    // take the defaults.
    if (ExportPageVisible(TExportPage::Formats, target)) {
        str(sFormats, QStringLiteral("Integer"), s.IntegerFormat);
        str(sFormats, QStringLiteral("Float"), s.FloatFormat);
        str(sFormats, QStringLiteral("Date"), s.DateFormat);
        str(sFormats, QStringLiteral("Time"), s.TimeFormat);
        str(sFormats, QStringLiteral("DateTime"), s.DateTimeFormat);
        str(sFormats, QStringLiteral("Currency"), s.CurrencyFormat);
        str(sFormats, QStringLiteral("BooleanTrue"), s.BooleanTrue);
        str(sFormats, QStringLiteral("BooleanFalse"), s.BooleanFalse);
        str(sFormats, QStringLiteral("NullString"), s.NullString);
        const TsohoStringGrid *grid = p.sgUserFormats;
        // Row 0 is skipped as the heading row. Column 0 holds the field name and column 2 its
        // format, and a field without a format needs no entry because the loader clears that
        // column first.
        for (int row = 1; row < grid->RowCount(); ++row)
            if (!grid->Cells(0, row).isEmpty() && !grid->Cells(2, row).isEmpty())
                str(sUserFormats, EncodeExportName(grid->Cells(0, row)), grid->Cells(2, row));
    }

    // The order of the entries is the order of the exported fields. The loader goes by their
    // position in the file; the number in "field0", "field1" only keeps the keys distinct.
    const QStringList included = IncludedFields();
    for (int i = 0; i < included.size(); ++i)
        str(sFields, QStringLiteral("field%1").arg(i), EncodeExportName(included.at(i)));

    if (ExportPageVisible(TExportPage::HeaderFooter, target))
        for (const auto &[section, memo] : {std::pair{sHeader, mmHeader}, std::pair{sFooter, mmFooter}}) {
            // Numbered keys let blank and repeated lines survive, since each line has its own
            // entry even when its value is empty.
            const QStringList lines = MemoLines(memo);
            for (int i = 0; i < lines.size(); ++i)
                str(section, QStringLiteral("line%1").arg(i), lines.at(i));
        }

    if (ExportPageVisible(TExportPage::Captions, target)) {
        const TsohoStringGrid *grid = p.sgCaptions;
        // The targets listed here and on the next line must match those in applyTemplate, or a
        // column would be saved and never read, or reset without having been saved. HTML has
        // alignments but no widths; Excel has widths but no alignments.
        const bool align = IsTarget(target, {tgWord, tgRTF, tgHTML, tgText});
        const bool width = IsTarget(target, {tgExcel, tgWord, tgRTF, tgText});
        // Excel's grid has no alignment column, so its widths sit one column further left.
        const int widthCol = target == tgExcel ? 2 : 3;
        for (int row = 1; row < grid->RowCount(); ++row) {
            const QString name = grid->Cells(0, row);
            if (name.isEmpty())
                continue;
            // The same encoded key is used in the caption, alignment and width sections, and the
            // loader matches each of them to a grid row separately.
            const QString key = EncodeExportName(name);
            // A caption starts as its field's name, so it may hold what a name may.
            str(sCaptions, key, EncodeExportName(grid->Cells(1, row)));
            if (align)
                str(sAlign, key, grid->Cells(2, row));
            // Cell text that is no number is written as 0, because toInt returns 0 when it fails.
            if (width)
                ini.WriteInteger(sWidth, key, grid->Cells(widthCol, row).toInt());
        }
    }

    // Only the chosen target's own options are written, although the record holds those of all
    // targets at once.
    switch (target) {
    case tgExcel: {
        const QString xls = QStringLiteral("XLS");
        str(xls, QStringLiteral("PageHeader"), s.XLSPageHeader);
        str(xls, QStringLiteral("PageFooter"), s.XLSPageFooter);
        str(xls, QStringLiteral("SheetTitle"), s.XLSSheetTitle);
        // A radio group with nothing chosen reports a negative index, which is stored as 0, the
        // loader's default.
        ini.WriteInteger(xls, QStringLiteral("StripType"), std::max(0, p.tsXLSOptions->rgXLSStripStyle->ItemIndex()));
        const TExportXLSPage *page = p.tsXLSOptions;
        // Each list item with a format gets a section of its own, named by the list's prefix and
        // the item's caption.
        for (const auto &[list, prefix] : {std::pair{page->lstXLSFields, sXLSField},
                                           std::pair{page->lstXLSOptions, sXLSOption},
                                           std::pair{page->lstXLSStyles, sXLSStyle}})
            for (int i = 0; i < list->topLevelItemCount(); ++i) {
                const TZorbexListItem *item = TExportXLSPage::Item(list, i);
                // The caption is put in upper case before it is encoded, so the hex is that of the
                // upper-case text: a style "a=b" is stored under "XLS_STYLE_%413D42". The loader
                // decodes first and then compares fields and options without regard to case.
                if (item && item->Format())
                    item->Format()->SaveToIni(ini, prefix + EncodeExportName(item->Caption().toUpper()));
            }
        break;
    }
    case tgRTF: {
        // The RTF fonts are not part of the settings record; they live in the export component's
        // options and are saved from there.
        SaveFontToIni(ini, QStringLiteral("RTF_DefaultFont"), RTFExp->Options()->DefaultFontRef());
        SaveFontToIni(ini, QStringLiteral("RTF_HeaderFont"), RTFExp->Options()->HeaderFontRef());
        ini.WriteInteger(QStringLiteral("RTF"), QStringLiteral("PageOrientation"), s.RTFPageOrientation);
        break;
    }
    case tgHTML: {
        const QString html = QStringLiteral("HTML");
        const TExportHTMLSettings &h = s.HTML;
        str(html, QStringLiteral("Title"), h.Title);
        ini.WriteInteger(html, QStringLiteral("CSS"), h.CSS);
        str(html, QStringLiteral("CSSFile"), h.CSSFile);
        ini.WriteBool(html, QStringLiteral("OverwriteCSSFile"), h.OverwriteCSSFile);
        // UseMultiFile has no key of its own: on loading it is switched on when this count is
        // above 0.
        ini.WriteInteger(html, QStringLiteral("FileRecCount"), h.FileRecCount);
        ini.WriteBool(html, QStringLiteral("GenerateIndex"), h.GenerateIndex);
        str(html, QStringLiteral("IndexLinkTemplate"), h.IndexLinkTemplate);
        ini.WriteBool(html, QStringLiteral("NavigationOnTop"), h.NavigationOnTop);
        ini.WriteBool(html, QStringLiteral("NavigationOnBottom"), h.NavigationOnBottom);
        str(html, QStringLiteral("IndexLinkTitle"), h.IndexLinkTitle);
        str(html, QStringLiteral("FirstLinkTitle"), h.FirstLinkTitle);
        str(html, QStringLiteral("PriorLinkTitle"), h.PriorLinkTitle);
        str(html, QStringLiteral("NextLinkTitle"), h.NextLinkTitle);
        str(html, QStringLiteral("LastLinkTitle"), h.LastLinkTitle);
        str(html, QStringLiteral("FontName"), h.FontName);
        str(html, QStringLiteral("BackgroundFile"), h.BackgroundFile);
        str(html, QStringLiteral("BodyAdvanced"), h.BodyAdvanced);
        ini.WriteInteger(html, QStringLiteral("CellPadding"), h.CellPadding);
        ini.WriteInteger(html, QStringLiteral("CellSpacing"), h.CellSpacing);
        ini.WriteInteger(html, QStringLiteral("BorderWidth"), h.BorderWidth);
        str(html, QStringLiteral("TableBackground"), h.TableBackground);
        str(html, QStringLiteral("TableAdvanced"), h.TableAdvanced);
        const TExportHTMLColors &c = h.Colors;
        // Every key here ends in "Color", which is how DropBadColors finds it. A colour added to
        // this table also needs an entry with a fallback in the loader's table.
        const std::pair<const char *, TColor> colors[] = {
            {"FontColor", c.FontColor},
            {"BackgroundColor", c.BackgroundColor},
            {"HeadBackgroundColor", c.HeadBackgroundColor},
            {"HeadFontColor", c.HeadFontColor},
            {"EvenRowBackgroundColor", c.EvenRowBackgroundColor},
            {"DataFontColor", c.DataFontColor},
            {"OddRowBackgroundColor", c.OddRowBackgroundColor},
            {"LinkColor", c.LinkColor},
            {"VLinkColor", c.VLinkColor},
            {"ALinkColor", c.ALinkColor},
        };
        for (const auto &[key, color] : colors)
            ini.WriteString(html, QLatin1String(key), ColorToString(color));
        break;
    }
    case tgPDF: {
        const QString pdf = QStringLiteral("PDF");
        const TExportPDFSettings &d = s.PDF;
        // FloatToStr may write the locale's decimal separator; ReadFloat accepts it as well as a
        // point.
        ini.WriteString(pdf, QStringLiteral("ColSpacing"), FloatToStr(d.ColSpacing));
        ini.WriteString(pdf, QStringLiteral("RowSpacing"), FloatToStr(d.RowSpacing));
        // The page size and margins are whole points whatever PageUnits says, so a change of unit
        // does not alter them. The margin keys carry the prefix "Page", which the record's fields
        // lack.
        const std::pair<const char *, int> ints[] = {
            {"GridLineWidth", d.GridLineWidth}, {"PageFormat", d.PageFormat},   {"PageUnits", d.PageUnits},
            {"PageOrientation", d.PageOrientation}, {"PageWidth", d.PageWidth}, {"PageHeight", d.PageHeight},
            {"PageMarginLeft", d.MarginLeft},   {"PageMarginRight", d.MarginRight},
            {"PageMarginTop", d.MarginTop},     {"PageMarginBottom", d.MarginBottom},
        };
        for (const auto &[key, value] : ints)
            ini.WriteInteger(pdf, QLatin1String(key), value);
        // The PDF fonts live in the window's PDF options, outside the settings record. Their order
        // here must follow kPDFFontSections.
        const TPDFFont *fonts[] = {&m_pdfOptions->HeaderFont, &m_pdfOptions->CaptionFont, &m_pdfOptions->DataFont,
                                   &m_pdfOptions->FooterFont};
        for (int i = 0; i < 4; ++i) {
            const QString section = QLatin1String(kPDFFontSections[i]);
            ini.WriteInteger(section, QStringLiteral("FontName"), fonts[i]->BaseFont);
            ini.WriteInteger(section, QStringLiteral("FontEncoding"), fonts[i]->FontEncoding);
            ini.WriteInteger(section, QStringLiteral("FontSize"), fonts[i]->FontSize);
            ini.WriteString(section, QStringLiteral("FontColor"), ColorToString(fonts[i]->FontColor));
        }
        break;
    }
    case tgText:
        ini.WriteBool(QStringLiteral("TXT"), QStringLiteral("AutoCalcColWidth"), s.TXTAutoCalcColWidth);
        ini.WriteInteger(QStringLiteral("TXT"), QStringLiteral("Spacing"), s.TXTSpacing);
        break;
    case tgCSV:
        // Characters outside 33 to 127 (a blank, a tab) go as "#" and the code: the reader trims
        // them otherwise.
        ini.WriteBool(QStringLiteral("CSV"), QStringLiteral("QuoteStrings"), s.CSVQuoteStrings);
        ini.WriteString(QStringLiteral("CSV"), QStringLiteral("Quote"), CharToStr(s.CSVQuote));
        ini.WriteString(QStringLiteral("CSV"), QStringLiteral("Comma"), CharToStr(s.CSVComma));
        break;
    case tgXML:
        ini.WriteBool(QStringLiteral("XML"), QStringLiteral("Standalone"), s.XMLStandalone);
        str(QStringLiteral("XML"), QStringLiteral("Encoding"), s.XMLEncoding);
        break;
    case tgDIF:
    case tgSYLK:
    case tgDBF:
        // By its name, as the character set lists show it.
        ini.WriteString(CodePageSection(target), QStringLiteral("CodePage"), EncodingOfCodePage(s.CodePage));
        break;
    // The remaining targets have no options of their own; the common sections written above are
    // all they need.
    default:
        break;
    }
    // Until this call the entries exist only in memory, so an exception further up leaves the file
    // on disk as it was.
    ini.UpdateFile();
}

// ---- loading ------------------------------------------------------------------------------------

void TfmExport::LoadExportTemplateFile(const QString &FileName)
{
    // Everything that can refuse the file happens before the window changes.
    std::unique_ptr<TMemIniFile> ini = ReadProfile(FileName);
    // This has to come before applyTemplate: a colour text that cannot be converted would
    // otherwise throw in ReadColor, after part of the window had already changed.
    DropBadColors(*ini);
    applyTemplate(*ini);
}

// Expects an ini that has passed ReadProfile and DropBadColors. Most missing keys take a fixed
// default, so what was set before the load does not linger; the PDF page and the font sizes of RTF
// are among those that fall back to the current value. The target must be set first and the
// controls updated last.
void TfmExport::applyTemplate(const TMemIniFile &Ini)
{
    TExportPages &p = *m_pages;
    TExportSettings &s = p.Settings;
    const auto rd = [&Ini](const QString &Section, const char *Key, const QString &Default) {
        return Ini.ReadString(Section, QLatin1String(Key), Default);
    };
    const auto rb = [&Ini](const QString &Section, const char *Key, bool Default) {
        return Ini.ReadBool(Section, QLatin1String(Key), Default);
    };

    // 1. General.
    p.Write(s.FileName, rd(sGeneral, "FileName", QString()));
    // ReadProfile has already checked the number's range, so it can be used as a target without
    // another test.
    const int target = Ini.ReadInteger(sGeneral, QStringLiteral("ExportType"), 0);
    // The wizard goes back to its first page and tab only when the target changes; a file for the
    // same target leaves the user on the current page.
    if (target != s.ExportType) {
        Pages->setCurrentIndex(0);
        p.pcExportType->setCurrentIndex(0);
    }
    // This comes before the formats, grids and options, because the steps below choose their
    // columns and sections by s.ExportType.
    SetExportType(target);
    p.Write(s.ShowFile, rb(sGeneral, "ShowFile", false));
    p.Write(s.PrintFile, rb(sGeneral, "PrintFile", false));
    p.Write(s.GoToFirstRecord, rb(sGeneral, "GoToFirstRecord", true));
    p.Write(s.ExportEmpty, rb(sGeneral, "ExportEmpty", true));
    p.Write(s.CurrentRecordOnly, rb(sGeneral, "CurrentRecordOnly", false));
    // The limits come from the edit field itself, so the record cannot hold a count that the field
    // is unable to show.
    p.Write(s.ExportRecCount, ReadClamped(Ini, sGeneral, QStringLiteral("ExportRecCount"), 0,
                                          p.edExportRecCount->minimum(), p.edExportRecCount->maximum()));
    // A count of 0 means that the file sets no limit: the flag stays off and RecordLimit returns
    // 0, for all records. A stored 500, if the field allows it, turns the flag on and limits the
    // export to 500.
    s.ExportRecCountSet = s.ExportRecCount > 0;
    p.Write(s.SkipRecCount, ReadClamped(Ini, sGeneral, QStringLiteral("SkipRecCount"), 0,
                                        p.edSkipRecCount->minimum(), p.edSkipRecCount->maximum()));
    p.Write(s.AllowCaptions, rb(sGeneral, "AllowCaptions", true));

    // 2. Formats: a format the file lacks (or holds empty) is the target's own default.
    p.Write(s.IntegerFormat, rd(sFormats, "Integer", QString()));
    p.Write(s.FloatFormat, rd(sFormats, "Float", QString()));
    p.Write(s.DateFormat, rd(sFormats, "Date", QString()));
    p.Write(s.TimeFormat, rd(sFormats, "Time", QString()));
    p.Write(s.DateTimeFormat, rd(sFormats, "DateTime", QString()));
    p.Write(s.CurrencyFormat, rd(sFormats, "Currency", QString()));
    // The two Boolean texts have fixed defaults here, while an empty format or null text stays
    // empty and is resolved later by EffectiveFormats.
    p.Write(s.BooleanTrue, rd(sFormats, "BooleanTrue", QStringLiteral("True")));
    p.Write(s.BooleanFalse, rd(sFormats, "BooleanFalse", QStringLiteral("False")));
    p.Write(s.NullString, rd(sFormats, "NullString", QString()));

    // 3. User formats: every row of the field.
    TsohoStringGrid *formats = p.sgUserFormats;
    // The column is cleared first, so a field the file does not mention loses the format it had
    // before.
    for (int row = 1; row < formats->RowCount(); ++row)
        formats->SetCells(2, row, QString());
    for (const QString &key : SectionKeys(Ini, sUserFormats)) {
        // The decoded name is for comparing with the grid; the value has to be read with the key
        // as it stands in the file.
        const QString name = DecodeExportName(key);
        const QString value = Ini.ReadString(sUserFormats, key, QString());
        for (int row = 1; row < formats->RowCount(); ++row)
            if (!formats->Cells(0, row).isEmpty() && formats->Cells(0, row).compare(name, Qt::CaseInsensitive) == 0)
                formats->SetCells(2, row, value);
    }

    // 4. Fields: the named ones included (each once), the other visible ones available.
    TMyDualList *dual = frFields->dlFieldsList;
    // Both lists are rebuilt between BeginUpdate and EndUpdate, so do not leave this block early
    // without ending the update.
    dual->BeginUpdate();
    dual->Clear();
    DbDataSet *data = SourceDataSet();
    QList<const DbField *> included;
    // Without a data set there are no fields to match, and no items are added to either list.
    if (data) {
        // Walking the file's entries on the outside, and the data set's fields on the inside,
        // keeps the saved order in the list of included fields. Names the source lacks are passed
        // over.
        for (const QString &value : SectionValues(Ini, sFields)) {
            const QString name = DecodeExportName(value);
            for (int i = 0; i < data->FieldCount(); ++i) {
                const DbField *field = data->Field(i);
                // Fields already taken are skipped, which makes repeated names work: with two
                // visible columns named ID, the first ID entry takes the first column and the
                // second entry the second. A third entry finds nothing and is ignored.
                if (field && field->Visible() && field->FieldName().compare(name, Qt::CaseInsensitive) == 0
                    && !included.contains(field)) {
                    included << field;
                    // The item carries the field's index in the data set, because the name alone
                    // cannot tell two fields of the same name apart.
                    TMyDualList::SetNodeData(dual->AddRightItem(field->FieldName(), 4), i);
                    break;
                }
            }
        }
        // What was not included goes to the other side in the data set's order. Hidden fields
        // appear on neither side.
        for (int i = 0; i < data->FieldCount(); ++i)
            if (const DbField *field = data->Field(i); field && field->Visible() && !included.contains(field))
                TMyDualList::SetNodeData(dual->AddLeftItem(field->FieldName(), 4), i);
    }
    dual->EndUpdate();
    // This runs once the included fields are settled, and before the Excel step below looks up its
    // items in the field list.
    refreshXLSFields();

    // 5. Header and footer.
    mmHeader->setPlainText(SectionValues(Ini, sHeader).join(QLatin1Char('\n')));
    // Only the values count, joined in file order; the numbers in the keys are not used. A missing
    // section empties the memo.
    mmFooter->setPlainText(SectionValues(Ini, sFooter).join(QLatin1Char('\n')));

    // 6-8. Captions, widths, alignments: the first row of each named field.
    TsohoStringGrid *captions = p.sgCaptions;
    // Returns -1 when no row has the name. The search starts at 1, so the heading row is never a
    // match and the caller can test for a row above 0.
    const auto firstRow = [captions](const QString &Name) {
        for (int row = 1; row < captions->RowCount(); ++row)
            if (!captions->Cells(0, row).isEmpty() && captions->Cells(0, row).compare(Name, Qt::CaseInsensitive) == 0)
                return row;
        return -1;
    };
    const auto loadColumn = [&](const QString &Section, int Col, const QString &Reset,
                                const std::function<QString(const QString &)> &Valid) {
        // Every row is reset before the file's entries are applied, so fields without an entry do
        // not keep their earlier text. The same reset text is the default for the read below, and
        // each value read passes through Valid before it reaches the grid.
        for (int row = 1; row < captions->RowCount(); ++row)
            captions->SetCells(Col, row, Reset);
        for (const QString &key : SectionKeys(Ini, Section))
            if (const int row = firstRow(DecodeExportName(key)); row > 0)
                captions->SetCells(Col, row, Valid(Ini.ReadString(Section, key, Reset)));
    };
    const int type = s.ExportType;
    // Captions were encoded on saving just as names are, so they need decoding here; the value
    // "%613D62" shows as "a=b".
    loadColumn(sCaptions, 1, QString(), [](const QString &V) { return DecodeExportName(V); });
    if (IsTarget(type, {tgExcel, tgWord, tgRTF, tgText}))
        loadColumn(sWidth, type == tgExcel ? 2 : 3, QStringLiteral("0"), [](const QString &V) {
            // Text that is no number, and negative numbers, become "0". Going through a number
            // also tidies the text: "007" turns into "7".
            bool ok = false;
            const int width = V.toInt(&ok);
            return QString::number(ok && width >= 0 ? width : 0);
        });
    if (IsTarget(type, {tgWord, tgRTF, tgHTML, tgText})) {
        // The file holds the words as the grid showed them, so they are compared with the
        // localized words of the running program. A word that matches none of the three, for
        // instance one saved under another language, becomes the left alignment.
        const QStringList aligns = {msg("sLeft", "Left"), msg("sCenter", "Center"), msg("sRight", "Right")};
        loadColumn(sAlign, 2, aligns.at(0), [aligns](const QString &V) {
            for (const QString &a : aligns)
                if (a.compare(V, Qt::CaseInsensitive) == 0)
                    return a;
            return aligns.at(0);
        });
    }

    // 9. The target's own settings.
    switch (type) {
    case tgExcel: {
        const QString xls = QStringLiteral("XLS");
        p.Write(s.XLSPageHeader, rd(xls, "PageHeader", QString()));
        p.Write(s.XLSPageFooter, rd(xls, "PageFooter", QStringLiteral("Page &P of &N")));
        p.Write(s.XLSSheetTitle, rd(xls, "SheetTitle", QStringLiteral("Sheet 1")));
        TExportXLSPage *page = p.tsXLSOptions;
        // A strip type outside 0 to 2 selects the first choice.
        page->rgXLSStripStyle->SetItemIndex(ReadRange(Ini, xls, QStringLiteral("StripType"), 0, 0, 2));
        // The reset has to come before the loop below, which lays the file's formats over the
        // items and adds its styles.
        page->ResetXLSItems();
        const auto clampFormat = [](TxlsFormat &Format) {
            int size = Format.Font()->Size;
            // Excel formats whose size is out of range get 10. Both the styles and the existing
            // items go through this after loading, since LoadFromIni takes its values straight
            // from the file.
            ClampFontSize(size, 10);
            Format.Font()->Size = size;
        };
        // Gives null when the list has no such item, for example when the file names a field that
        // is not among the current ones.
        const auto findItem = [](QTreeWidget *List, const QString &Caption) -> TZorbexListItem * {
            for (int i = 0; i < List->topLevelItemCount(); ++i)
                if (TZorbexListItem *item = TExportXLSPage::Item(List, i);
                    item && item->Caption().compare(Caption, Qt::CaseInsensitive) == 0)
                    return item;
            return nullptr;
        };
        TStringList sections;
        // The loop follows the file's sections and not the list items, because a style exists only
        // in the file until it is added here.
        Ini.ReadSections(sections);
        for (int i = 0; i < sections.Count(); ++i) {
            const QString section = sections[i];
            // Cuts off the prefix and decodes the rest: "XLS_STYLE_%413D42" gives the caption
            // "A=B".
            const auto rest = [&section](const QString &Prefix) {
                return DecodeExportName(section.mid(Prefix.size()));
            };
            TZorbexListItem *item = nullptr;
            if (section.startsWith(sXLSField, Qt::CaseInsensitive))
                item = findItem(page->lstXLSFields, rest(sXLSField));
            else if (section.startsWith(sXLSOption, Qt::CaseInsensitive))
                item = findItem(page->lstXLSOptions, rest(sXLSOption));
            else if (section.startsWith(sXLSStyle, Qt::CaseInsensitive)) {
                // The format must be loaded and clamped before AddItem, since std::move hands over
                // its ownership and the local pointer must not be used afterwards.
                auto format = std::make_unique<TxlsFieldFormat>();
                format->LoadFromIni(Ini, section);
                clampFormat(*format);
                page->AddItem(page->lstXLSStyles, rest(sXLSStyle), TExportXLSPage::imgStyle, std::move(format));
                continue;
            }
            // Sections of other kinds, and those whose item was not found, leave item null and are
            // skipped.
            if (item && item->Format()) {
                item->Format()->LoadFromIni(Ini, section);
                clampFormat(*item->Format());
            }
        }
        // The first style is made both current and selected; an empty list has no item 0 to
        // select, hence the test.
        if (page->lstXLSStyles->topLevelItemCount() > 0) {
            page->lstXLSStyles->setCurrentItem(page->lstXLSStyles->topLevelItem(0));
            page->lstXLSStyles->topLevelItem(0)->setSelected(true);
        }
        // Comes last, when the formats and the selection are final.
        page->ShowPage();
        break;
    }
    case tgRTF: {
        for (const auto &[section, font, box] :
             {std::tuple{QStringLiteral("RTF_DefaultFont"), RTFExp->Options()->DefaultFont(), p.pbRTFDefaultFont},
              std::tuple{QStringLiteral("RTF_HeaderFont"), RTFExp->Options()->HeaderFont(), p.pbRTFHeaderFont}}) {
            // The size in use before the load is remembered as the fallback: a file with an RTF
            // font size of 0 keeps the current size, unlike the Excel formats, which go to 10.
            const int size = font->Size;
            LoadFontFromIni(Ini, section, *font);
            ClampFontSize(font->Size, size);
            // The font was changed in place, so the box that shows it has to be asked to repaint.
            box->update();
        }
        p.Write(s.RTFPageOrientation, ReadRange(Ini, QStringLiteral("RTF"), QStringLiteral("PageOrientation"), 0, 0, 1));
        break;
    }
    case tgHTML: {
        const QString html = QStringLiteral("HTML");
        TExportHTMLSettings &h = s.HTML;
        // The template choice is reset before the colours are read, so anything that choice may
        // set is replaced by the file's colours further down.
        p.cbTemplate->setCurrentIndex(0);
        p.Write(h.Title, rd(html, "Title", HTMLExp->Title()));
        p.Write(h.CSS, ReadRange(Ini, html, QStringLiteral("CSS"), 0, 0, 1));
        p.Write(h.CSSFile, rd(html, "CSSFile", QString()));
        p.Write(h.OverwriteCSSFile, rb(html, "OverwriteCSSFile", true));
        const int perFile = ReadClamped(Ini, html, QStringLiteral("FileRecCount"), 0, p.edHTMLMaxRecords->minimum(),
                                        p.edHTMLMaxRecords->maximum());
        // The switch is derived from the count: 0 records per file means a single file, any higher
        // number splits the export.
        p.Write(h.UseMultiFile, perFile > 0);
        p.Write(h.FileRecCount, perFile);
        p.Write(h.GenerateIndex, rb(html, "GenerateIndex", true));
        p.Write(h.IndexLinkTemplate, rd(html, "IndexLinkTemplate", msg("sExportHTMLIndexLinkTemplate", "Page_")));
        p.Write(h.NavigationOnTop, rb(html, "NavigationOnTop", true));
        p.Write(h.NavigationOnBottom, rb(html, "NavigationOnBottom", true));
        p.Write(h.IndexLinkTitle, rd(html, "IndexLinkTitle", msg("sExportHTMLIndexLinkTitle", "Index")));
        p.Write(h.FirstLinkTitle, rd(html, "FirstLinkTitle", msg("sExportHTMLFirstLinkTitle", "First")));
        p.Write(h.PriorLinkTitle, rd(html, "PriorLinkTitle", msg("sExportHTMLPriorLinkTitle", "Prior")));
        p.Write(h.NextLinkTitle, rd(html, "NextLinkTitle", msg("sExportHTMLNextLinkTitle", "Next")));
        p.Write(h.LastLinkTitle, rd(html, "LastLinkTitle", msg("sExportHTMLLastLinkTitle", "Last")));
        p.Write(h.FontName, rd(html, "FontName", QStringLiteral("Arial")));
        p.Write(h.BackgroundFile, rd(html, "BackgroundFile", QString()));
        p.Write(h.BodyAdvanced, rd(html, "BodyAdvanced", QString()));
        // The spin box supplies the limits, so the loaded number is one the field can show.
        const auto spacing = [&](const char *Key, int Default, const QSpinBox *Spin) {
            return ReadClamped(Ini, html, QLatin1String(Key), Default, Spin->minimum(), Spin->maximum());
        };
        p.Write(h.CellPadding, spacing("CellPadding", 4, p.edHTMLCellPadding));
        p.Write(h.CellSpacing, spacing("CellSpacing", 1, p.edHTMLCellSpacing));
        p.Write(h.BorderWidth, spacing("BorderWidth", 1, p.edHTMLBorder));
        p.Write(h.TableBackground, rd(html, "TableBackground", QString()));
        p.Write(h.TableAdvanced, rd(html, "TableAdvanced", QString()));
        TExportHTMLColors &c = h.Colors;
        // Each row holds the key, the target in the record and the fallback. The fallback serves
        // both for a missing key and for one that DropBadColors removed.
        const std::tuple<const char *, TColor *, TColor> colors[] = {
            {"FontColor", &c.FontColor, 0x00FFFFFF},
            {"BackgroundColor", &c.BackgroundColor, 0x00993333},
            {"HeadBackgroundColor", &c.HeadBackgroundColor, 0x000000FF},
            {"HeadFontColor", &c.HeadFontColor, 0x00FFFFFF},
            {"EvenRowBackgroundColor", &c.EvenRowBackgroundColor, 0x00FFFFFF},
            {"DataFontColor", &c.DataFontColor, clBlack},
            {"OddRowBackgroundColor", &c.OddRowBackgroundColor, 0x00F3F3F3},
            {"LinkColor", &c.LinkColor, clRed},
            {"VLinkColor", &c.VLinkColor, TColor(0x00800080)},
            {"ALinkColor", &c.ALinkColor, clBlue},
        };
        for (const auto &[key, field, fallback] : colors)
            p.Write(*field, ReadColor(Ini, html, QLatin1String(key), fallback));
        break;
    }
    case tgPDF: {
        const QString pdf = QStringLiteral("PDF");
        TExportPDFSettings &d = s.PDF;
        // Text that is no number gives the default, and a number outside the spin box's range is
        // moved to the nearer limit.
        const auto readDouble = [&](const char *Key, double Default, const QDoubleSpinBox *Spin) {
            return std::clamp(ReadFloat(Ini, pdf, QLatin1String(Key), Default), Spin->minimum(), Spin->maximum());
        };
        p.Write(d.ColSpacing, readDouble("ColSpacing", 3.0, p.edPDFColSpacing));
        p.Write(d.RowSpacing, readDouble("RowSpacing", 1.0, p.edPDFRowSpacing));
        p.Write(d.GridLineWidth, ReadClamped(Ini, pdf, QStringLiteral("GridLineWidth"), 1,
                                             p.edPDFGridLineWidth->minimum(), p.edPDFGridLineWidth->maximum()));
        // Format, units and orientation go into locals first, because the page size depends on the
        // first and the last together. A bad or missing value keeps the current setting here.
        const int format = ReadRange(Ini, pdf, QStringLiteral("PageFormat"), d.PageFormat, pfLetter, pfUser);
        const int units = ReadRange(Ini, pdf, QStringLiteral("PageUnits"), d.PageUnits, unInch, unDot);
        const int orientation =
            ReadRange(Ini, pdf, QStringLiteral("PageOrientation"), d.PageOrientation, poPortrait, poLandscape);
        // A length that is negative (or a page size of 0) would turn the page inside out: it
        // keeps the current value, as the length fields do.
        const auto length = [&](const char *Key, int Current, bool PageSize) {
            const int v = Ini.ReadInteger(pdf, QLatin1String(Key), Current);
            // A margin of 0 is accepted while a page width of 0 is not: with a current width of
            // 595, a stored 0 leaves 595.
            return v < 0 || (PageSize && v == 0) ? Current : v;
        };
        int width = d.PageWidth, height = d.PageHeight;
        // Only the user format takes its size from the file, exactly as stored and without regard
        // to orientation. For the others the size follows from the format, and stored numbers are
        // ignored.
        if (format == pfUser) {
            width = length("PageWidth", width, true);
            height = length("PageHeight", height, true);
        } else if (PageFormatPoints(TZorbexPageFormat(format), width, height) && orientation == poLandscape) {
            // A format's size is upright, so landscape exchanges the sides: 595 by 842 becomes 842
            // by 595.
            std::swap(width, height);
        }
        d.PageWidth = width;
        d.PageHeight = height;
        d.MarginLeft = length("PageMarginLeft", d.MarginLeft, false);
        d.MarginRight = length("PageMarginRight", d.MarginRight, false);
        d.MarginTop = length("PageMarginTop", d.MarginTop, false);
        d.MarginBottom = length("PageMarginBottom", d.MarginBottom, false);
        d.PageFormat = format;
        d.PageOrientation = orientation;
        for (const auto &[combo, value] : {std::pair{p.cbPDFPageFormat, format}, std::pair{p.cbPDFPageOrientation, orientation}}) {
            // With signals blocked, setting the combo boxes cannot start a change handler that
            // would act on the lengths just loaded. The enumeration values serve directly as list
            // positions.
            const QSignalBlocker block(combo);
            combo->setCurrentIndex(value);
        }
        // The units are set before the lengths are shown, because they decide how the points are
        // displayed.
        p.SetPDFPageUnits(units);
        p.ShowPDFLengths();
        TPDFFont *fonts[] = {&m_pdfOptions->HeaderFont, &m_pdfOptions->CaptionFont, &m_pdfOptions->DataFont,
                             &m_pdfOptions->FooterFont};
        for (int i = 0; i < 4; ++i) {
            const QString section = QLatin1String(kPDFFontSections[i]);
            // The range check is what makes the cast valid: a number outside the enumeration
            // becomes Helvetica here, and the encoding below is guarded in the same way.
            fonts[i]->BaseFont = TPDFFontName(ReadRange(Ini, section, QStringLiteral("FontName"), poTimesRoman,
                                                        poHelvetica, poZapfDingbats));
            fonts[i]->FontEncoding = TPDFFontEncoding(ReadRange(Ini, section, QStringLiteral("FontEncoding"),
                                                                poWinAnsiEncoding, poStandardEncoding, poPDFDocEncoding));
            fonts[i]->FontSize = ReadRange(Ini, section, QStringLiteral("FontSize"), 10, kMinFontSize, kMaxFontSize);
            fonts[i]->FontColor = ReadColor(Ini, section, QStringLiteral("FontColor"), clBlack);
        }
        // Shown only after all four fonts are loaded, so the page cannot display a mixture of old
        // and new values.
        p.ShowPDFFont();
        break;
    }
    case tgText:
        p.Write(s.TXTAutoCalcColWidth, rb(QStringLiteral("TXT"), "AutoCalcColWidth", true));
        p.Write(s.TXTSpacing, ReadClamped(Ini, QStringLiteral("TXT"), QStringLiteral("Spacing"), 1,
                                          p.edTXTSpacing->minimum(), p.edTXTSpacing->maximum()));
        break;
    case tgCSV:
        p.Write(s.CSVQuoteStrings, rb(QStringLiteral("CSV"), "QuoteStrings", true));
        // StrToChar undoes the "#" and code form that CharToStr uses on saving for characters such
        // as a tab.
        p.Write(s.CSVQuote, StrToChar(rd(QStringLiteral("CSV"), "Quote", QStringLiteral("\""))));
        // Without a stored separator the locale's list separator is used, the same start value
        // that NewExportSettings gives.
        p.Write(s.CSVComma, StrToChar(rd(QStringLiteral("CSV"), "Comma", CharToStr(GetListSeparator()))));
        break;
    case tgXML:
        p.Write(s.XMLStandalone, rb(QStringLiteral("XML"), "Standalone", true));
        p.Write(s.XMLEncoding, rd(QStringLiteral("XML"), "Encoding", QString()));
        break;
    case tgDIF:
    case tgSYLK:
    case tgDBF: {
        // A name the target's list lacks keeps the code page chosen.
        const int codePage = CodePageOfEncoding(rd(CodePageSection(target), "CodePage", QStringLiteral("windows-1252")));
        // A missing key reads as "windows-1252", so such a file selects that code page if the
        // target's list has it.
        if (ExportCodePages(target).contains(codePage))
            p.Write(s.CodePage, codePage);
        break;
    }
    default:
        break;
    }
    // Runs after every setting is in place, so the controls are updated from the complete record.
    UpdateControls();
}
