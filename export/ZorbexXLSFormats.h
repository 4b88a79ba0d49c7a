#pragma once

// The look of an Excel cell: fonts, borders, fills, alignment and the 40 named colours of the
// workbook's default palette, the formats users edit (TxlsFormat, TxlsFieldFormat, TXLSOptions),
// their settings-file form, and the writer's registries that give every distinct font, number
// format and cell format of a run one index.

#include "platform/classes/Classes.h"
#include "platform/classes/EnumSet.h"
#include "platform/classes/Graphics.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <memory>
#include <vector>

class TMemIniFile;

namespace ZorbexXLSTypes {
Q_NAMESPACE

// The named colours; ordinals are written to settings files as they are.
enum TxlsColor {
    clrBlack, clrBrown, clrOliveGreen, clrDarkGreen, clrDarkTeal, clrDarkBlue, clrIndigo, clrGray80Percent,
    clrDarkRed, clrOrange, clrDarkYellow, clrGreen, clrTeal, clrBlue, clrBlueGray, clrGray50Percent,
    clrRed, clrLightOrange, clrLime, clrSeaGreen, clrAqua, clrLightBlue, clrViolet, clrGray40Percent,
    clrPink, clrGold, clrYellow, clrBrightGreen, clrTurquoise, clrSkyBlue, clrPlum, clrGray25Percent,
    clrRose, clrTan, clrLightYellow, clrLihtGreen, clrLightTurquoise, clrPaleBlue, clrLavender, clrWhite
};
Q_ENUM_NS(TxlsColor)

enum TxlsFontStyle { xfsBold, xfsItalic, xfsStrikeOut };
Q_ENUM_NS(TxlsFontStyle)

enum TxlsFontScript { fscNone, fscSuperscript, fscSubscript };
Q_ENUM_NS(TxlsFontScript)

enum TxlsFontUnderline { fulNone, fulSingle, fulDouble, fulSingleAccounting, fulDoubleAccounting };
Q_ENUM_NS(TxlsFontUnderline)

// Equal to the workbook's line-style codes.
enum TxlsBorderStyle {
    bstNone, bstThin, bstMedium, bstDashed, bstDotted, bstThick, bstDouble, bstHair, bstMediumDashed, bstDashDot,
    bstMediumDashDot, bstDashDotDot, bstMediumDashDotDot, bstSlantedDashDot
};
Q_ENUM_NS(TxlsBorderStyle)

// Equal to the workbook's fill-pattern codes.
enum TxlsPattern {
    ptNone, ptSolid, ptChess, ptWhiteSpots, ptBlackSpots, ptBoldHorizontal, ptBoldVertical, ptBoldDiagRight,
    ptBoldDiagLeft, ptBoldChess, ptRingMail, ptThinGorizontal, ptThinVertical, ptThinDiagLeft, ptThinDiagRight,
    ptCells, ptCrissCross, ptThinSpots, ptThinThinSpots
};
Q_ENUM_NS(TxlsPattern)

enum TxlsHorizontalAlignment { halGeneral, halLeft, halCenter, halRight, halFill };
Q_ENUM_NS(TxlsHorizontalAlignment)

enum TxlsVerticalAlignment { valTop, valCenter, valBottom, valJustify };
Q_ENUM_NS(TxlsVerticalAlignment)

enum TxlsAggregate { aggNone, aggSum, aggAvg, aggMin, aggMax };
Q_ENUM_NS(TxlsAggregate)

enum TxlsStripType { ssNone, ssCol, ssRow };
Q_ENUM_NS(TxlsStripType)
} // namespace ZorbexXLSTypes

using ZorbexXLSTypes::TxlsColor;
using enum ZorbexXLSTypes::TxlsColor;
using ZorbexXLSTypes::TxlsFontStyle;
using enum ZorbexXLSTypes::TxlsFontStyle;
using ZorbexXLSTypes::TxlsFontScript;
using enum ZorbexXLSTypes::TxlsFontScript;
using ZorbexXLSTypes::TxlsFontUnderline;
using enum ZorbexXLSTypes::TxlsFontUnderline;
using ZorbexXLSTypes::TxlsBorderStyle;
using enum ZorbexXLSTypes::TxlsBorderStyle;
using ZorbexXLSTypes::TxlsPattern;
using enum ZorbexXLSTypes::TxlsPattern;
using ZorbexXLSTypes::TxlsHorizontalAlignment;
using enum ZorbexXLSTypes::TxlsHorizontalAlignment;
using ZorbexXLSTypes::TxlsVerticalAlignment;
using enum ZorbexXLSTypes::TxlsVerticalAlignment;
using ZorbexXLSTypes::TxlsAggregate;
using enum ZorbexXLSTypes::TxlsAggregate;
using ZorbexXLSTypes::TxlsStripType;
// Written TxlsStripType::ssNone ...: the kit's scroll styles have an ssNone of their own.
using TxlsFontStyles = TEnumSet<TxlsFontStyle>;

inline constexpr int kXlsColorCount = 40;

// The palette index a colour is written as in FONT and XF records.
int XlsPaletteIndex(TxlsColor Color);
// The colour shown in the editors, as the class library keeps colours ($00BBGGRR).
TColor XlsColorRGB(TxlsColor Color);
// The settings-file form: the class library's name of a basic colour, else "$" and eight
// hexadecimal digits.
QString ColorToText(TxlsColor Color);
// The first colour of the table whose RGB is the one Text names (a colour name or a number),
// clrBlack when none has it. Text that is neither raises EConvertError.
TxlsColor TextToColor(const QString &Text);

class TxlsFont : public TPersistent
{
    Q_GADGET
    TW_GADGET
public:
    TxlsFont() = default;

    int Size = 10; // points
    TxlsFontStyles Style;
    TxlsColor Color = clrBlack;
    TxlsFontScript Script = fscNone;
    TxlsFontUnderline Underline = fulNone;
    quint8 Charset = 1;
    QString Name = QStringLiteral("arial");
    // The font's number once the writer registered it; 0 before.
    quint16 Index = 0;

    // From another TxlsFont (all seven properties), or from a class-library TFont: size, name,
    // character set, bold, italic and strike-out, underline as fulSingle, the colour of the table
    // when the font's is one of the sixteen basic colours, else clrBlack.
    void Assign(const TPersistent *Source) override;
    void SetDefault();
    // Equal in all seven properties (Name exactly).
    bool SameAs(const TxlsFont &Other) const;
};

class TxlsBorder : public TPersistent
{
    Q_GADGET
    TW_GADGET
public:
    TxlsBorderStyle Style = bstNone;
    TxlsColor Color = clrBlack;

    void Assign(const TPersistent *Source) override;
    bool SameAs(const TxlsBorder &Other) const { return Style == Other.Style && Color == Other.Color; }
};

class TxlsBorders : public TPersistent
{
    Q_GADGET
    TW_GADGET
public:
    TxlsBorder Left, Right, Top, Bottom, DiagDown, DiagUp;

    void Assign(const TPersistent *Source) override;
    void SetDefault();
    bool SameAs(const TxlsBorders &Other) const;
    // Some border has a style.
    bool Any() const;
};

class TxlsFill : public TPersistent
{
    Q_GADGET
    TW_GADGET
public:
    TxlsColor Background = clrWhite; // the colour a solid fill shows
    TxlsPattern Pattern = ptNone;
    TxlsColor Foreground = clrBlack; // the pattern's second colour

    void Assign(const TPersistent *Source) override;
    void SetDefault();
    bool SameAs(const TxlsFill &Other) const;
};

class TxlsAlignment : public TPersistent
{
    Q_GADGET
    TW_GADGET
public:
    TxlsHorizontalAlignment Horizontal = halGeneral;
    TxlsVerticalAlignment Vertical = valBottom;

    void Assign(const TPersistent *Source) override;
    void SetDefault();
    bool SameAs(const TxlsAlignment &Other) const
    {
        return Horizontal == Other.Horizontal && Vertical == Other.Vertical;
    }
};

// The look of a cell. Setting a part copies the given object's content.
class TxlsFormat : public TCollectionItem
{
    Q_GADGET
    TW_GADGET
public:
    explicit TxlsFormat(TCollection *Collection = nullptr);

    TxlsFont *Font() const { return m_font.get(); }
    void SetFont(const TxlsFont *Value) { m_font->Assign(Value); }
    TxlsBorders *Borders() const { return m_borders.get(); }
    void SetBorders(const TxlsBorders *Value) { m_borders->Assign(Value); }
    TxlsFill *Fill() const { return m_fill.get(); }
    void SetFill(const TxlsFill *Value) { m_fill->Assign(Value); }
    TxlsAlignment *Alignment() const { return m_alignment.get(); }
    void SetAlignment(const TxlsAlignment *Value) { m_alignment->Assign(Value); }
    bool Wrap() const { return m_wrap; }
    void SetWrap(bool Value) { m_wrap = Value; }

    void Assign(const TPersistent *Source) override;
    // Every part back to its defaults.
    virtual void SetDefault();
    // The keys FontName ... FillForeground of Section (Script, Charset, Wrap and the diagonals
    // are not stored). Loading reads each with its default; an ordinal outside its enumeration
    // keeps the default; a colour text that is no colour raises EConvertError, leaving the keys
    // read before it loaded.
    virtual void SaveToIni(TMemIniFile &Ini, const QString &Section) const;
    virtual void LoadFromIni(const TMemIniFile &Ini, const QString &Section);
    // "StripStyle_" and the index in the StripStyles of an Excel export; else the class name.
    virtual QString DisplayName() const;

private:
    std::unique_ptr<TxlsFont> m_font;
    std::unique_ptr<TxlsBorders> m_borders;
    std::unique_ptr<TxlsFill> m_fill;
    std::unique_ptr<TxlsAlignment> m_alignment;
    bool m_wrap = false;
};

// A cell format for the data of one field, with its column width and aggregate.
class TxlsFieldFormat : public TxlsFormat
{
    Q_GADGET
    TW_GADGET
public:
    using TxlsFormat::TxlsFormat;

    QString FieldName;
    int Width = 0;
    TxlsAggregate Aggregate = aggNone;

    void Assign(const TPersistent *Source) override;
    void SetDefault() override;
    // Adds the key Aggregate.
    void SaveToIni(TMemIniFile &Ini, const QString &Section) const override;
    void LoadFromIni(const TMemIniFile &Ini, const QString &Section) override;
    QString DisplayName() const override;
};

// A list of formats bound to its owner (an Excel export or one of its sheets).
class TxlsFormats : public TCollection
{
    Q_GADGET
    TW_GADGET
public:
    explicit TxlsFormats(QObject *Owner = nullptr);
    QObject *Owner() const { return m_owner; }
    TxlsFormat *Add() { return static_cast<TxlsFormat *>(TCollection::Add()); }
    TxlsFormat *Items(int Index) const { return static_cast<TxlsFormat *>(TCollection::Items(Index)); }

protected:
    explicit TxlsFormats(QObject *Owner, ItemFactory Factory);

private:
    QObject *m_owner;
};

class TxlsFieldFormats : public TxlsFormats
{
    Q_GADGET
    TW_GADGET
public:
    explicit TxlsFieldFormats(QObject *Owner = nullptr);
    TxlsFieldFormat *Add() { return static_cast<TxlsFieldFormat *>(TCollection::Add()); }
    TxlsFieldFormat *Items(int Index) const { return static_cast<TxlsFieldFormat *>(TCollection::Items(Index)); }
    // The first item whose FieldName matches without regard to case; -1 when none.
    int IndexOf(const QString &FieldName) const;
};

// The page texts, the sheet title and the formats of the parts of a sheet.
class TXLSOptions : public TPersistent
{
    Q_GADGET
    TW_GADGET
public:
    TXLSOptions();

    QString PageHeader;
    QString PageFooter = QStringLiteral("Page &P of &N");
    const QString &SheetTitle() const { return m_sheetTitle; }
    // An empty title is stored as "Sheet1".
    void SetSheetTitle(const QString &Value) { m_sheetTitle = Value.isEmpty() ? QStringLiteral("Sheet1") : Value; }
    // Caption cells have a bold font by default; the others plain defaults.
    TxlsFormat *HeaderFormat() const { return m_formats[0].get(); }
    TxlsFormat *CaptionsFormat() const { return m_formats[1].get(); }
    TxlsFormat *DataFormat() const { return m_formats[2].get(); }
    TxlsFormat *AggregateFormat() const { return m_formats[3].get(); }
    TxlsFormat *FooterFormat() const { return m_formats[4].get(); }

    // The five formats and the three texts.
    void Assign(const TPersistent *Source) override;

private:
    QString m_sheetTitle = QStringLiteral("Sheet 1");
    std::unique_ptr<TxlsFormat> m_formats[5];
};

// The format's every part at the defaults, with the fill's second colour white (not black).
bool IsDefault(const TxlsFormat &Format);

// ---- the writer's registries ----

class TxlsTextFormat
{
public:
    quint16 Index = 0;
    QString Format = QStringLiteral("General");
};

// A cell format of a run: its font and number format are registered entries or none (the data
// font, font 1; "General").
class TxlsXFormat
{
public:
    quint16 Index = 0;
    const TxlsFont *Font = nullptr;
    const TxlsTextFormat *TextFormat = nullptr;
    TxlsBorders Borders;
    TxlsFill Fill;
    TxlsAlignment Alignment;
    bool Wrap = false;

    bool SameAs(const TxlsXFormat &Other) const;
};

// Number formats, fonts and cell formats in the order of first use, each owned by its list.
class TxlsTextFormatList
{
public:
    int Count() const { return int(m_items.size()); }
    TxlsTextFormat *Items(int Index) const { return m_items[size_t(Index)].get(); }
    // The position of the entry with that text (exact), -1 when none.
    int Find(const QString &Format) const;
    TxlsTextFormat *Add(std::unique_ptr<TxlsTextFormat> Item);

private:
    std::vector<std::unique_ptr<TxlsTextFormat>> m_items;
    QHash<QString, int> m_index;
};

class TxlsFontList
{
public:
    int Count() const { return int(m_items.size()); }
    TxlsFont *Items(int Index) const { return m_items[size_t(Index)].get(); }
    // The position of the entry equal in all seven properties, -1 when none.
    int Find(const TxlsFont &Font) const;
    TxlsFont *Add(std::unique_ptr<TxlsFont> Item);

private:
    std::vector<std::unique_ptr<TxlsFont>> m_items;
};

class TxlsXFormatList
{
public:
    int Count() const { return int(m_items.size()); }
    TxlsXFormat *Items(int Index) const { return m_items[size_t(Index)].get(); }
    // The Index of the first equal entry, -1 when none.
    int Find(const TxlsXFormat &XFormat) const;
    // The entry with that Index, nullptr when none.
    const TxlsXFormat *ByIndex(int Index) const;
    TxlsXFormat *Add(std::unique_ptr<TxlsXFormat> Item);

private:
    std::vector<std::unique_ptr<TxlsXFormat>> m_items;
};

// The cell format of a (sheet, field name) pair, the name compared without regard to case.
class TxlsXFormatFieldList
{
public:
    // 15 when there is no entry.
    int Find(int Sheet, const QString &FieldName) const;
    bool Contains(int Sheet, const QString &FieldName) const;
    void Add(int Sheet, const QString &FieldName, const TxlsXFormat *XFormat);

private:
    QHash<QString, const TxlsXFormat *> m_items;
};

// The cell format of a (sheet, strip key) pair.
class TxlsXFormatColRowList
{
public:
    // 15 when there is no entry.
    int Find(int Sheet, int Key) const;
    void Add(int Sheet, int Key, const TxlsXFormat *XFormat);

private:
    QHash<qint64, const TxlsXFormat *> m_items;
};

// The FONT record body of a font (16 bytes and the name of at most 127 characters in UTF-16).
QByteArray BuildFontRecord(const TxlsFont &Font);
// The 20-byte XF record body of a cell format, built on the default cell format 15.
QByteArray BuildXFRecord(const TxlsXFormat &XFormat);

// ---- Excel style files (".xst") ----

// One style read from a style file: its caption "ITEM_" and what followed "XLS_STYLE_" in the
// section name, and its format.
struct TxlsStyleItem {
    QString Caption;
    std::unique_ptr<TxlsFormat> Format;
};

// Writes the styles into FileName as the sections "XLS_STYLE_0", "XLS_STYLE_1" ... in order,
// after erasing every section the file held.
void SaveXLSStyleFile(const QString &FileName, const std::vector<const TxlsFormat *> &Styles);
// The styles of every section of FileName whose name begins with "XLS_STYLE_" (in any case), in
// file order. A file that is not text (NUL bytes, characters that do not decode, over 16 MB)
// raises EIniFileError naming it.
std::vector<TxlsStyleItem> LoadXLSStyleFile(const QString &FileName);
