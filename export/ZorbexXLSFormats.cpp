/*
 * Carries the look of Excel cells from the objects users edit to the bytes of FONT and XF records.
 * One colour table serves the palette indices, the editors' RGB values and the settings text.
 * Formats copy themselves part by part through Assign and travel to and from ini sections, and a
 * style file is a series of such sections. For output, registries hold the fonts, number formats
 * and cell formats in the order they were added. BuildXFRecord takes only the Index from a
 * registered font or number format, so these need their numbers before it runs.
 */
#include "export/ZorbexXLSFormats.h"

#include "export/ZorbexCommon.h"
#include "export/ZorbexXLS.h"
#include "platform/ini/IniFile.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>

// ---- colours --------------------------------------------------------------------------------

namespace {

struct XlsColorEntry {
    // The index written into records, unrelated to the position in the table: clrRed stands at
    // position 16 and has palette index 10.
    quint8 Palette;
    TColor Rgb; // $00BBGGRR
};

// In TxlsColor order: the default palette's index and the colour it holds there.
constexpr XlsColorEntry kColors[kXlsColorCount] = {
    {8, 0x000000},  {60, 0x003399}, {59, 0x003333}, {58, 0x003300}, {56, 0x663300}, {18, 0x800000},
    {62, 0x993333}, {63, 0x333333}, {16, 0x000080}, {53, 0x0066FF}, {19, 0x008080}, {17, 0x008000},
    {21, 0x808000}, {12, 0xFF0000}, {54, 0x996666}, {23, 0x808080}, {10, 0x0000FF}, {52, 0x0099FF},
    {50, 0x00CC99}, {57, 0x669933}, {49, 0xCCCC33}, {48, 0xFF6633}, {20, 0x800080}, {55, 0x969696},
    {14, 0xFF00FF}, {51, 0x00CCFF}, {13, 0x00FFFF}, {11, 0x00FF00}, {15, 0xFFFF00}, {40, 0xFFCC00},
    {61, 0x663399}, {22, 0xC0C0C0}, {45, 0xCC99FF}, {47, 0x99CCFF}, {43, 0x99FFFF}, {42, 0xCCFFCC},
    {41, 0xFFFFCC}, {44, 0xFFCC99}, {46, 0xFF99CC}, {9, 0xFFFFFF},
};

const XlsColorEntry &Entry(TxlsColor Color)
{
    // A value from outside the enumeration (code can cast anything) reads as black.
    const int i = int(Color);
    return kColors[i >= 0 && i < kXlsColorCount ? i : 0];
}

// The colour of the table with that RGB, clrBlack when none.
TxlsColor ColorOfRGB(TColor Rgb)
{
    // The forty RGB values all differ, so the first match is the only one and a colour written as
    // text by ColorToText comes back as itself.
    for (int i = 0; i < kXlsColorCount; ++i)
        if (kColors[i].Rgb == Rgb)
            return TxlsColor(i);
    return clrBlack;
}

// An enumeration value read from a settings file: Default when it lies outside 0..Last, so that
// it never spills into the neighbouring bits of a record.
template <class E>
E ReadOrdinal(const TMemIniFile &Ini, const QString &Section, const QString &Key, E Default, E Last)
{
    const int v = Ini.ReadInteger(Section, Key, int(Default));
    // With fulDoubleAccounting (4) as Last, a stored 4 is accepted, while 5 or -1 gives Default.
    return v >= 0 && v <= int(Last) ? E(v) : Default;
}

TxlsColor ReadColor(const TMemIniFile &Ini, const QString &Section, const QString &Key, TxlsColor Default)
{
    // The default takes the same trip through text as a stored value, which works because no two
    // table colours share an RGB.
    return TextToColor(Ini.ReadString(Section, Key, ColorToText(Default)));
}

void SetStyle(TxlsFontStyles &Styles, TxlsFontStyle Member, bool On)
{
    if (On)
        Styles.include(Member);
    else
        Styles.exclude(Member);
}

} // namespace

int XlsPaletteIndex(TxlsColor Color)
{
    return Entry(Color).Palette;
}

TColor XlsColorRGB(TxlsColor Color)
{
    return Entry(Color).Rgb;
}

QString ColorToText(TxlsColor Color)
{
    return ColorToString(XlsColorRGB(Color));
}

TxlsColor TextToColor(const QString &Text)
{
    return ColorOfRGB(StringToColor(Text));
}

// ---- fonts, borders, fills, alignment ---------------------------------------------------------

void TxlsFont::Assign(const TPersistent *Source)
{
    if (const auto *f = dynamic_cast<const TxlsFont *>(Source)) {
        // Index is left alone: it is the number given at registration and no part of the look, so
        // a copy of a registered font does not inherit it.
        Size = f->Size;
        Style = f->Style;
        Color = f->Color;
        Script = f->Script;
        Underline = f->Underline;
        Charset = f->Charset;
        Name = f->Name;
        return;
    }
    if (const auto *f = dynamic_cast<const TFont *>(Source)) {
        Size = f->Size;
        Name = f->Name;
        Charset = quint8(f->Charset);
        Style = {};
        SetStyle(Style, xfsBold, f->Style.contains(fsBold));
        SetStyle(Style, xfsItalic, f->Style.contains(fsItalic));
        SetStyle(Style, xfsStrikeOut, f->Style.contains(fsStrikeOut));
        // Underline is a property of its own here and not a member of Style, so the TFont flag has
        // to be translated.
        Underline = f->Style.contains(fsUnderline) ? fulSingle : fulNone;
        Script = fscNone;
        // Only the sixteen basic colours are taken over; the table holds each of them.
        static const TColor basic[] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                                       0x808000, 0x808080, 0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF,
                                       0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
        // The list is asked before the table: 0x0066FF becomes clrBlack although the table holds
        // it as clrOrange.
        Color = std::find(std::begin(basic), std::end(basic), f->Color) != std::end(basic) ? ColorOfRGB(f->Color)
                                                                                           : clrBlack;
        return;
    }
    // A null Source fails both casts and ends here too, like an object of a foreign type.
    TPersistent::Assign(Source);
}

void TxlsFont::SetDefault()
{
    // Copying a fresh object keeps the initialisers in the class as the one place where the
    // defaults are stated. Index survives, as Assign does not touch it.
    const TxlsFont defaults;
    Assign(&defaults);
}

bool TxlsFont::SameAs(const TxlsFont &Other) const
{
    // Index is not compared, so that TxlsFontList::Find can match a font not yet numbered against
    // registered ones.
    return Size == Other.Size && Style == Other.Style && Color == Other.Color && Script == Other.Script &&
           Underline == Other.Underline && Charset == Other.Charset && Name == Other.Name;
}

void TxlsBorder::Assign(const TPersistent *Source)
{
    const auto *b = dynamic_cast<const TxlsBorder *>(Source);
    if (!b)
        return TPersistent::Assign(Source);
    Style = b->Style;
    Color = b->Color;
}

void TxlsBorders::Assign(const TPersistent *Source)
{
    const auto *b = dynamic_cast<const TxlsBorders *>(Source);
    if (!b)
        return TPersistent::Assign(Source);
    Left.Assign(&b->Left);
    Right.Assign(&b->Right);
    Top.Assign(&b->Top);
    Bottom.Assign(&b->Bottom);
    DiagDown.Assign(&b->DiagDown);
    DiagUp.Assign(&b->DiagUp);
}

void TxlsBorders::SetDefault()
{
    const TxlsBorders defaults;
    Assign(&defaults);
}

bool TxlsBorders::SameAs(const TxlsBorders &Other) const
{
    return Left.SameAs(Other.Left) && Right.SameAs(Other.Right) && Top.SameAs(Other.Top) &&
           Bottom.SameAs(Other.Bottom) && DiagDown.SameAs(Other.DiagDown) && DiagUp.SameAs(Other.DiagUp);
}

bool TxlsBorders::Any() const
{
    // A colour alone does not count: a side with a colour but bstNone draws nothing, and
    // BuildXFRecord then leaves out the border part.
    return Left.Style != bstNone || Right.Style != bstNone || Top.Style != bstNone || Bottom.Style != bstNone ||
           DiagDown.Style != bstNone || DiagUp.Style != bstNone;
}

void TxlsFill::Assign(const TPersistent *Source)
{
    const auto *f = dynamic_cast<const TxlsFill *>(Source);
    if (!f)
        return TPersistent::Assign(Source);
    Background = f->Background;
    Pattern = f->Pattern;
    Foreground = f->Foreground;
}

void TxlsFill::SetDefault()
{
    const TxlsFill defaults;
    Assign(&defaults);
}

bool TxlsFill::SameAs(const TxlsFill &Other) const
{
    return Background == Other.Background && Pattern == Other.Pattern && Foreground == Other.Foreground;
}

void TxlsAlignment::Assign(const TPersistent *Source)
{
    const auto *a = dynamic_cast<const TxlsAlignment *>(Source);
    if (!a)
        return TPersistent::Assign(Source);
    Horizontal = a->Horizontal;
    Vertical = a->Vertical;
}

void TxlsAlignment::SetDefault()
{
    const TxlsAlignment defaults;
    Assign(&defaults);
}

// ---- formats --------------------------------------------------------------------------------

TxlsFormat::TxlsFormat(TCollection *Collection)
    : TCollectionItem(Collection), m_font(std::make_unique<TxlsFont>()), m_borders(std::make_unique<TxlsBorders>()),
      m_fill(std::make_unique<TxlsFill>()), m_alignment(std::make_unique<TxlsAlignment>())
{
}

void TxlsFormat::Assign(const TPersistent *Source)
{
    const auto *f = dynamic_cast<const TxlsFormat *>(Source);
    if (!f)
        return TCollectionItem::Assign(Source);
    // The content is copied into the existing parts, so pointers obtained earlier from Font(),
    // Borders(), Fill() or Alignment() stay valid.
    m_font->Assign(f->m_font.get());
    m_borders->Assign(f->m_borders.get());
    m_fill->Assign(f->m_fill.get());
    m_alignment->Assign(f->m_alignment.get());
    m_wrap = f->m_wrap;
}

void TxlsFormat::SetDefault()
{
    m_font->SetDefault();
    m_borders->SetDefault();
    m_fill->SetDefault();
    m_alignment->SetDefault();
    m_wrap = false;
}

void TxlsFormat::SaveToIni(TMemIniFile &Ini, const QString &Section) const
{
    const TxlsFont &f = *m_font;
    Ini.WriteString(Section, QStringLiteral("FontName"), f.Name);
    Ini.WriteInteger(Section, QStringLiteral("FontSize"), f.Size);
    // Colours are stored by RGB or name, not by ordinal, so reading them back does not depend on
    // the order of TxlsColor.
    Ini.WriteString(Section, QStringLiteral("FontColor"), ColorToText(f.Color));
    Ini.WriteBool(Section, QStringLiteral("FontBold"), f.Style.contains(xfsBold));
    Ini.WriteBool(Section, QStringLiteral("FontItalic"), f.Style.contains(xfsItalic));
    Ini.WriteBool(Section, QStringLiteral("FontStrikeOut"), f.Style.contains(xfsStrikeOut));
    // The other enumerations go out as ordinals, fulDouble as 2 for example. Inserting a member in
    // the middle of one would change the meaning of files already saved.
    Ini.WriteInteger(Section, QStringLiteral("FontUnderline"), int(f.Underline));
    Ini.WriteInteger(Section, QStringLiteral("HorAlignment"), int(m_alignment->Horizontal));
    Ini.WriteInteger(Section, QStringLiteral("VertAlignment"), int(m_alignment->Vertical));
    // Each side takes two keys, such as BorderTop for the line style and BorderTopColor for its
    // colour. LoadFromIni builds the names the same way, and the two must stay in step.
    const auto border = [&](const QString &Name, const TxlsBorder &B) {
        Ini.WriteInteger(Section, Name, int(B.Style));
        Ini.WriteString(Section, Name + QStringLiteral("Color"), ColorToText(B.Color));
    };
    border(QStringLiteral("BorderTop"), m_borders->Top);
    border(QStringLiteral("BorderBottom"), m_borders->Bottom);
    border(QStringLiteral("BorderLeft"), m_borders->Left);
    border(QStringLiteral("BorderRight"), m_borders->Right);
    Ini.WriteInteger(Section, QStringLiteral("FillPattern"), int(m_fill->Pattern));
    Ini.WriteString(Section, QStringLiteral("FillBackground"), ColorToText(m_fill->Background));
    Ini.WriteString(Section, QStringLiteral("FillForeground"), ColorToText(m_fill->Foreground));
}

void TxlsFormat::LoadFromIni(const TMemIniFile &Ini, const QString &Section)
{
    // Script, Charset, Wrap and the diagonal borders are not reset here, so a format that is
    // loaded again keeps the values it had for them. Call SetDefault first where that matters.
    TxlsFont &f = *m_font;
    f.Name = Ini.ReadString(Section, QStringLiteral("FontName"), QStringLiteral("arial"));
    f.Size = Ini.ReadInteger(Section, QStringLiteral("FontSize"), 10);
    f.Color = ReadColor(Ini, Section, QStringLiteral("FontColor"), clrBlack);
    SetStyle(f.Style, xfsBold, Ini.ReadBool(Section, QStringLiteral("FontBold"), false));
    SetStyle(f.Style, xfsItalic, Ini.ReadBool(Section, QStringLiteral("FontItalic"), false));
    SetStyle(f.Style, xfsStrikeOut, Ini.ReadBool(Section, QStringLiteral("FontStrikeOut"), false));
    f.Underline = ReadOrdinal(Ini, Section, QStringLiteral("FontUnderline"), fulNone, fulDoubleAccounting);
    m_alignment->Horizontal = ReadOrdinal(Ini, Section, QStringLiteral("HorAlignment"), halGeneral, halFill);
    m_alignment->Vertical = ReadOrdinal(Ini, Section, QStringLiteral("VertAlignment"), valBottom, valJustify);
    const auto border = [&](const QString &Name, TxlsBorder &B) {
        B.Style = ReadOrdinal(Ini, Section, Name, bstNone, bstSlantedDashDot);
        B.Color = ReadColor(Ini, Section, Name + QStringLiteral("Color"), clrBlack);
    };
    border(QStringLiteral("BorderTop"), m_borders->Top);
    border(QStringLiteral("BorderBottom"), m_borders->Bottom);
    border(QStringLiteral("BorderLeft"), m_borders->Left);
    border(QStringLiteral("BorderRight"), m_borders->Right);
    m_fill->Pattern = ReadOrdinal(Ini, Section, QStringLiteral("FillPattern"), ptNone, ptThinThinSpots);
    m_fill->Background = ReadColor(Ini, Section, QStringLiteral("FillBackground"), clrWhite);
    m_fill->Foreground = ReadColor(Ini, Section, QStringLiteral("FillForeground"), clrBlack);
}

QString TxlsFormat::DisplayName() const
{
    // Both casts accept null, so a format without a collection, or in a list whose owner is not an
    // Excel export, falls through to the class name.
    const auto *formats = dynamic_cast<const TxlsFormats *>(Collection());
    const auto *exporter = formats ? qobject_cast<const TZorbexXLS *>(formats->Owner()) : nullptr;
    // Being owned by an exporter is not enough: the list has to be its StripStyles, for which the
    // index is a meaningful name.
    if (exporter && exporter->StripStyles() == formats)
        return QStringLiteral("StripStyle_%1").arg(Index());
    return ClassName();
}

void TxlsFieldFormat::Assign(const TPersistent *Source)
{
    if (const auto *f = dynamic_cast<const TxlsFieldFormat *>(Source)) {
        FieldName = f->FieldName;
        Aggregate = f->Aggregate;
        Width = f->Width;
    }
    // Runs for either kind of source. A plain TxlsFormat thus passes on its look and leaves
    // FieldName, Aggregate and Width as they were.
    TxlsFormat::Assign(Source);
}

void TxlsFieldFormat::SetDefault()
{
    TxlsFormat::SetDefault();
    FieldName.clear();
    Width = 0;
    Aggregate = aggNone;
}

void TxlsFieldFormat::SaveToIni(TMemIniFile &Ini, const QString &Section) const
{
    // FieldName and Width are not written, so whoever loads the section has to supply them;
    // LoadFromIni leaves both unchanged.
    TxlsFormat::SaveToIni(Ini, Section);
    Ini.WriteInteger(Section, QStringLiteral("Aggregate"), int(Aggregate));
}

void TxlsFieldFormat::LoadFromIni(const TMemIniFile &Ini, const QString &Section)
{
    TxlsFormat::LoadFromIni(Ini, Section);
    Aggregate = ReadOrdinal(Ini, Section, QStringLiteral("Aggregate"), aggNone, aggMax);
}

QString TxlsFieldFormat::DisplayName() const
{
    return FieldName.isEmpty() ? TxlsFormat::DisplayName() : FieldName;
}

// The factory decides which class the collection creates, and the unchecked casts in Add and Items
// rely on it.
TxlsFormats::TxlsFormats(QObject *Owner) : TCollection(ItemClass<TxlsFormat>()), m_owner(Owner) {}

TxlsFormats::TxlsFormats(QObject *Owner, ItemFactory Factory) : TCollection(std::move(Factory)), m_owner(Owner) {}

// Passing the field format's factory is what makes this class's own Add and Items casts valid;
// with the base's factory they would point at objects without FieldName.
TxlsFieldFormats::TxlsFieldFormats(QObject *Owner) : TxlsFormats(Owner, ItemClass<TxlsFieldFormat>()) {}

int TxlsFieldFormats::IndexOf(const QString &FieldName) const
{
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->FieldName.compare(FieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

TXLSOptions::TXLSOptions()
{
    // These formats belong to no collection; the options object alone owns them.
    for (auto &f : m_formats)
        f = std::make_unique<TxlsFormat>();
    // Bold is set on this one object and is not a default of TxlsFont, so calling SetDefault on
    // the captions format removes it.
    CaptionsFormat()->Font()->Style.include(xfsBold);
}

void TXLSOptions::Assign(const TPersistent *Source)
{
    const auto *o = dynamic_cast<const TXLSOptions *>(Source);
    if (!o)
        return TPersistent::Assign(Source);
    // The bound is the length of m_formats and has to grow with it.
    for (int i = 0; i < 5; ++i)
        m_formats[i]->Assign(o->m_formats[i].get());
    PageHeader = o->PageHeader;
    PageFooter = o->PageFooter;
    // Copied without SetSheetTitle, because the source's title went through that replacement of
    // empty text when it was set.
    m_sheetTitle = o->m_sheetTitle;
}

bool IsDefault(const TxlsFormat &Format)
{
    const TxlsFont &f = *Format.Font();
    const TxlsFill &fill = *Format.Fill();
    // The fill's second colour must be white here, while TxlsFill starts with black, so a newly
    // constructed TxlsFormat does not count as default. Charset 1, size 10 and the name repeat the
    // initialisers of TxlsFont and have to follow them if those change.
    return f.Size == 10 && f.Style.isEmpty() && f.Color == clrBlack && f.Script == fscNone && f.Underline == fulNone &&
           f.Charset == 1 && f.Name == QLatin1String("arial") && !Format.Borders()->Any() &&
           fill.Background == clrWhite && fill.Pattern == ptNone && fill.Foreground == clrWhite &&
           Format.Alignment()->Horizontal == halGeneral && Format.Alignment()->Vertical == valBottom && !Format.Wrap();
}

// ---- registries -----------------------------------------------------------------------------

bool TxlsXFormat::SameAs(const TxlsXFormat &Other) const
{
    // The same pointer, or null on both sides, is equal at once; null against an entry is unequal;
    // two different entries are compared by content. The number format follows the same pattern,
    // and Index is left out.
    const bool fonts = Font == Other.Font || (Font && Other.Font && Font->SameAs(*Other.Font));
    const bool formats = TextFormat == Other.TextFormat ||
                         (TextFormat && Other.TextFormat && TextFormat->Format == Other.TextFormat->Format);
    return fonts && formats && Borders.SameAs(Other.Borders) && Fill.SameAs(Other.Fill) &&
           Alignment.SameAs(Other.Alignment) && Wrap == Other.Wrap;
}

int TxlsTextFormatList::Find(const QString &Format) const
{
    return m_index.value(Format, -1);
}

TxlsTextFormat *TxlsTextFormatList::Add(std::unique_ptr<TxlsTextFormat> Item)
{
    // Must come before the push: Count() is then the position the item will get, and the move
    // would leave Item null. Adding a text twice makes Find return the later position, since the
    // insert replaces the earlier one.
    m_index.insert(Item->Format, Count());
    m_items.push_back(std::move(Item));
    return m_items.back().get();
}

int TxlsFontList::Find(const TxlsFont &Font) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_items[size_t(i)]->SameAs(Font))
            return i;
    return -1;
}

TxlsFont *TxlsFontList::Add(std::unique_ptr<TxlsFont> Item)
{
    m_items.push_back(std::move(Item));
    // The vector holds pointers, so its growth does not move the fonts. Cell formats can therefore
    // keep plain pointers to them for as long as the list lives.
    return m_items.back().get();
}

int TxlsXFormatList::Find(const TxlsXFormat &XFormat) const
{
    // Unlike the font and number format lists, this returns the entry's Index and not its
    // position, so the result belongs in ByIndex and not in Items.
    for (const auto &x : m_items)
        if (x->SameAs(XFormat))
            return x->Index;
    return -1;
}

const TxlsXFormat *TxlsXFormatList::ByIndex(int Index) const
{
    // Searched rather than used as a subscript, because nothing here ties Index to the position in
    // the list.
    for (const auto &x : m_items)
        if (x->Index == Index)
            return x.get();
    return nullptr;
}

TxlsXFormat *TxlsXFormatList::Add(std::unique_ptr<TxlsXFormat> Item)
{
    m_items.push_back(std::move(Item));
    return m_items.back().get();
}

namespace {
QString FieldKey(int Sheet, const QString &FieldName)
{
    // Sheet 2 with field "Name" gives "2", a tab and "name". The number never contains a tab, so
    // the first one always ends it and two different pairs cannot share a key.
    return QString::number(Sheet) + QLatin1Char('\t') + FieldName.toCaseFolded();
}
} // namespace

int TxlsXFormatFieldList::Find(int Sheet, const QString &FieldName) const
{
    const TxlsXFormat *x = m_items.value(FieldKey(Sheet, FieldName));
    // 15 is the default cell format, on which BuildXFRecord builds. The result alone does not tell
    // a missing entry from one that has Index 15; Contains does.
    return x ? x->Index : 15;
}

bool TxlsXFormatFieldList::Contains(int Sheet, const QString &FieldName) const
{
    return m_items.contains(FieldKey(Sheet, FieldName));
}

void TxlsXFormatFieldList::Add(int Sheet, const QString &FieldName, const TxlsXFormat *XFormat)
{
    const QString key = FieldKey(Sheet, FieldName);
    // The first format added for a field stays, and later ones for the same sheet and name are
    // ignored.
    if (!m_items.contains(key))
        m_items.insert(key, XFormat);
}

int TxlsXFormatColRowList::Find(int Sheet, int Key) const
{
    // The sheet fills the upper 32 bits and the key the lower: sheet 1 with key 3 gives
    // 0x100000003. Going through quint32 stops a negative key from spreading its sign over the
    // sheet's half.
    const TxlsXFormat *x = m_items.value((qint64(Sheet) << 32) | quint32(Key));
    return x ? x->Index : 15;
}

void TxlsXFormatColRowList::Add(int Sheet, int Key, const TxlsXFormat *XFormat)
{
    // Unlike the field list, a second Add for the same pair replaces the first. The key has to be
    // packed exactly as in Find.
    m_items.insert((qint64(Sheet) << 32) | quint32(Key), XFormat);
}

// ---- record bodies --------------------------------------------------------------------------

namespace {

void Put16(QByteArray &B, int Offset, quint16 V)
{
    // Bytes go out in little-endian order on any host. The offset is not checked, so the caller
    // must have sized the array to hold the whole value; the other three helpers share this rule.
    qToLittleEndian(V, B.data() + Offset);
}

void Put32(QByteArray &B, int Offset, quint32 V)
{
    qToLittleEndian(V, B.data() + Offset);
}

quint32 Get32(const QByteArray &B, int Offset)
{
    return qFromLittleEndian<quint32>(B.constData() + Offset);
}

quint16 Get16(const QByteArray &B, int Offset)
{
    return qFromLittleEndian<quint16>(B.constData() + Offset);
}

// The code of an enumeration value held to its field's width, so that a value from outside its
// enumeration cannot reach the neighbouring bits.
unsigned Bits(int Value, unsigned Width)
{
    // This masks and does not clamp: 20 held to four bits becomes 4. Width must stay below 32,
    // where the shift would be undefined.
    return unsigned(Value) & ((1u << Width) - 1);
}

} // namespace

// The default font gives 26 bytes: 16 fixed ones and two for each letter of "arial", with height
// 200 for 10 points and weight 400.
QByteArray BuildFontRecord(const TxlsFont &Font)
{
    const QString name = Font.Name.left(WholeUnits(Font.Name, 127));
    QByteArray b(16 + 2 * name.size(), '\0');
    // Heights are 16-bit twentieths of a point; the format's sizes go from 1 to 409 points.
    Put16(b, 0, quint16(std::clamp(Font.Size, 1, 409) * 20));
    // Bold is the weight; bit 0 says it too, for the readers that look only there.
    quint16 flags = Font.Style.contains(xfsBold) ? 0x0001 : 0;
    if (Font.Style.contains(xfsItalic))
        flags |= 0x0002;
    if (Font.Style.contains(xfsStrikeOut))
        flags |= 0x0008;
    Put16(b, 2, flags);
    Put16(b, 4, quint16(XlsPaletteIndex(Font.Color)));
    Put16(b, 6, Font.Style.contains(xfsBold) ? 700 : 400);
    // Two bits can also hold 3, which is no script, so that value becomes 0.
    Put16(b, 8, quint16(Bits(Font.Script, 2) > 2 ? 0 : Bits(Font.Script, 2)));
    // Indexed by the ordinal of TxlsFontUnderline, as the accounting codes do not follow on from
    // the others: fulSingleAccounting is 3 but is written as 0x21.
    static const quint8 underline[] = {0x00, 0x01, 0x02, 0x21, 0x22};
    const int u = int(Font.Underline);
    b[10] = char(u >= 0 && u < 5 ? underline[u] : 0);
    b[11] = 0; // family
    b[12] = char(Font.Charset);
    b[13] = 0;
    // Counts UTF-16 units, not bytes. The cut to 127 above lets it fit into this single byte.
    b[14] = char(name.size());
    b[15] = 1; // UTF-16
    for (int i = 0; i < name.size(); ++i)
        Put16(b, 16 + 2 * i, name.at(i).unicode());
    return b;
}

// Lays the parts of a cell format over a copy of the default record. Along the way it gathers in
// "used" the bits that mark the fill, font, border and alignment as set by this format, and stores
// them near the end.
QByteArray BuildXFRecord(const TxlsXFormat &XFormat)
{
    // XF 15: font 1, "General", locked, bottom-aligned.
    static const char kXF15[20] = {0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x20, 0x00, 0x00, 0x00,
                                   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, char(0xC0), 0x20};
    QByteArray b(kXF15, 20);
    quint16 used = Get16(b, 8);

    // Fill: the pattern in bits 26-31 of the field at 14; Background is the colour a solid fill
    // shows (the pattern's foreground), Foreground the pattern's other colour.
    used |= 0x4000;
    // Overwrites all 32 bits, so the fill has to come before the borders, which add their colours
    // to the same field. ptSolid, with code 1, gives 0x04000000.
    Put32(b, 14, Bits(XFormat.Fill.Pattern, 6) << 26);
    // The default white Background (9) with black Foreground (8) gives 9 + 8 * 128 = 1033, or
    // 0x0409.
    Put16(b, 18, quint16(Bits(XlsPaletteIndex(XFormat.Fill.Background), 7) |
                         (Bits(XlsPaletteIndex(XFormat.Fill.Foreground), 7) << 7)));

    // Without a font the template's font 1 stays and the font bit remains unset.
    if (XFormat.Font) {
        used |= 0x0800;
        Put16(b, 0, XFormat.Font->Index);
    }
    // Index 0 is "General", the format for cells that have none of their own.
    Put16(b, 2, XFormat.TextFormat ? XFormat.TextFormat->Index : 0);

    const TxlsBorders &br = XFormat.Borders;
    if (br.Any()) {
        used |= 0x2000;
        // Line styles in the word at 10, colours in the words at 12 and 14.
        quint16 styles = 0;
        quint16 colors12 = 0;
        // Read back and not started from zero, to keep the fill pattern already in the upper bits.
        quint32 field14 = Get32(b, 14);
        const auto color = [](const TxlsBorder &B) { return Bits(XlsPaletteIndex(B.Color), 7); };
        if (br.Left.Style != bstNone) {
            // Four bits for each side, in the order left, right, top, bottom: a thin left (1) and
            // a double bottom (6) give 0x6001. A side without a line adds no colour either, so its
            // bits stay zero.
            styles |= quint16(Bits(br.Left.Style, 4));
            colors12 |= quint16(color(br.Left));
        }
        if (br.Right.Style != bstNone) {
            styles |= quint16(Bits(br.Right.Style, 4) << 4);
            colors12 |= quint16(color(br.Right) << 7);
        }
        if (br.Top.Style != bstNone) {
            styles |= quint16(Bits(br.Top.Style, 4) << 8);
            field14 |= color(br.Top);
        }
        if (br.Bottom.Style != bstNone) {
            styles |= quint16(Bits(br.Bottom.Style, 4) << 12);
            field14 |= color(br.Bottom) << 7;
        }
        const bool down = br.DiagDown.Style != bstNone;
        const bool up = br.DiagUp.Style != bstNone;
        if (down || up) {
            if (down)
                colors12 |= 0x4000;
            if (up)
                colors12 |= 0x8000;
            // The record has room for one diagonal style and colour. When both diagonals are set,
            // both flags are written but DiagDown supplies the look, and that of DiagUp is
            // dropped.
            const TxlsBorder &diagonal = down ? br.DiagDown : br.DiagUp;
            field14 |= (Bits(diagonal.Style, 4) << 21) | (color(diagonal) << 14);
        }
        Put16(b, 10, styles);
        Put16(b, 12, colors12);
        Put32(b, 14, field14);
    }

    used |= 0x1000;
    // Horizontal fills bits 0 to 2, wrap is bit 3 and vertical starts at bit 4. Centred, wrapped
    // and bottom-aligned gives 2 + 8 + 32 = 42, or 0x2A.
    b[6] = char(Bits(XFormat.Alignment.Horizontal, 3) | (XFormat.Wrap ? 0x08 : 0) |
                (Bits(XFormat.Alignment.Vertical, 3) << 4));
    b[7] = 0;
    Put16(b, 8, used);
    return b;
}

// ---- style files ----------------------------------------------------------------------------

void SaveXLSStyleFile(const QString &FileName, const std::vector<const TxlsFormat *> &Styles)
{
    TMemIniFile ini(FileName);
    // Otherwise saving three styles over a file of five would leave XLS_STYLE_3 and XLS_STYLE_4
    // behind, to be loaded again next time.
    EraseAllSections(ini);
    // The pointers are followed unchecked, so none may be null. The call is virtual: a field
    // format adds its Aggregate key.
    for (size_t i = 0; i < Styles.size(); ++i)
        Styles[i]->SaveToIni(ini, QStringLiteral("XLS_STYLE_%1").arg(i));
    // The sections exist only in memory until this call writes them out.
    ini.UpdateFile();
}

namespace {

// A style file is a short text; anything else is refused before it is read as one, so picking a
// wrong file cannot empty the style list.
void checkStyleFileIsText(const QString &FileName)
{
    constexpr qint64 maxSize = 16 * 1024 * 1024;
    // Throws in each case, so the code after a call to it runs only for a file that passed that
    // test.
    const auto refuse = [&FileName] {
        throw EIniFileError(QStringLiteral("File \"%1\" is not an Excel style file").arg(FileName));
    };
    QFile file(FileName);
    // A missing file is not refused: there is no wrong content to guard against.
    if (!file.exists())
        return;
    // Asked before the file is opened, so that an oversized one is not read into memory. Exactly
    // 16 MB still passes.
    if (file.size() > maxSize)
        refuse();
    if (!file.open(QIODevice::ReadOnly))
        throw EIniFileError(QStringLiteral("Cannot open file \"%1\": %2").arg(FileName, file.errorString()));
    const QByteArray bytes = file.readAll();
    // Looks at the raw bytes before decoding. Plain Latin text saved as UTF-16 is refused here as
    // well, since half its bytes are zero.
    if (bytes.contains('\0'))
        refuse();
    const QString text = TMemIniFile::DecodeText(bytes);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // U+FFFD is what a decoder puts in place of bytes it cannot read. The other ranges are
        // control characters, of which tab, line feed, carriage return and form feed are allowed.
        if (u == 0xFFFD || (u < 0x20 && u != '\t' && u != '\n' && u != '\r' && u != '\f') || (u >= 0x80 && u < 0xA0))
            refuse();
    }
}

} // namespace

std::vector<TxlsStyleItem> LoadXLSStyleFile(const QString &FileName)
{
    // Has to run before the ini object is built from the file, which would take whatever lines it
    // found.
    checkStyleFileIsText(FileName);
    const TMemIniFile ini(FileName);
    TStringList sections;
    ini.ReadSections(sections);
    const QString prefix = QStringLiteral("XLS_STYLE_");
    std::vector<TxlsStyleItem> items;
    for (int i = 0; i < sections.Count(); ++i) {
        const QString &name = sections[i];
        if (!name.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        TxlsStyleItem item;
        // Takes the rest of the name as it stands, number or not: "XLS_STYLE_3" becomes "ITEM_3".
        item.Caption = QStringLiteral("ITEM_") + name.mid(prefix.size());
        item.Format = std::make_unique<TxlsFormat>();
        // A text that is no colour raises EConvertError, which leaves this function too. One such
        // style thus fails the whole load, and the caller gets no partial list.
        item.Format->LoadFromIni(ini, name);
        items.push_back(std::move(item));
    }
    return items;
}
