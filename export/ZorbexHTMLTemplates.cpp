/*
 * Turns a template's enumeration value into its name or its colours by position in two constant
 * tables. Both lookups check the index first, so a value outside the enumeration gives an empty
 * result, not a read past a table. Nothing here changes at run time, so calls may come in any
 * order.
 */
#include "export/ZorbexHTMLTemplates.h"

namespace {

// Indexed by THTMLTemplate - 1 (htCustom has no record).
constexpr RHTMLTemplate kRecords[] = {
    // htBW
    {0xFFFFFF, 0x0000FF, 0x800080, 0xFF0000, 0x000000, "Arial", 0x000000, 0xFFFFFF, 0xFFFFFF, 0x000000, 0xF3F3F3},
    // htClassic
    {0x993333, 0x7DEF69, 0xFF00FF, 0x00FF00, 0xFFFFFF, "Arial", 0x0000FF, 0xFFFFFF, 0xEC7A00, 0xFFFFFF, 0xCE6B00},
    // htColorFul
    {0x669933, 0xCC6600, 0xC13F92, 0xFF0000, 0xFFFFFF, "Arial", 0x3300CC, 0xFFFFFF, 0xFFFFFF, 0x000000, 0x00F1FA},
    // htGray
    {0xFFFFFF, 0x0000FF, 0x800080, 0xFF0000, 0x000000, "Arial", 0x808080, 0xFFFFFF, 0xFFFFFF, 0x000000, 0xEEEEEE},
    // htMS_Money
    {0xFFFFFF, 0x0000FF, 0x800080, 0xFF0000, 0x000000, "Arial", 0xB5C6CE, 0x000000, 0xDEE7DE, 0x000000, 0xF0FBFF},
    // htMurky
    {0x767631, 0x60E7FF, 0x39CCCC, 0x00FFFF, 0xFFFFFF, "Arial", 0x93933A, 0xFFFFFF, 0x626227, 0x60E7FF, 0x007836},
    // htOlive
    {0xFFFFFF, 0x0000FF, 0x800080, 0xFF0000, 0x5F605F, "Arial", 0x90C8CF, 0x000000, 0xFFFFFF, 0x5F605F, 0xCFFFFF},
    // htPlain
    {0xFFFFFF, 0x0000FF, 0x800080, 0xFF0000, 0x000000, "Arial", 0xE68F06, 0xFFFFFF, 0xFFFFFF, 0x000000, 0xD9FCFF},
    // htSimple
    {0xFFFFFF, 0x0000FF, 0x800080, 0xFF0000, 0x804000, "Arial", 0x996633, 0xFFFFFF, 0xFFFFFF, 0x000000, 0xCFFFFF},
};

// Indexed by the enumeration value itself, one ahead of kRecords: htGray is 4 here but 3 there. A
// template inserted mid-enumeration needs its entry at the matching place in both.
const char *const kNames[] = {"Custom", "Black&White", "Classic", "ColorFul", "Gray",
                              "MS_Money", "Murky", "Olive", "Plain", "Simple"};

} // namespace

QString HTMLTemplateName(THTMLTemplate Template)
{
    const int i = int(Template);
    return i >= 0 && i < int(std::size(kNames)) ? QString::fromLatin1(kNames[i]) : QString();
}

QStringList HTMLTemplateNames()
{
    QStringList names;
    // Follows the enumeration's order, so a name's position in the list equals its template's
    // value.
    for (THTMLTemplate t : kHTMLTemplates)
        names << HTMLTemplateName(t);
    return names;
}

const RHTMLTemplate *HTMLTemplateRecord(THTMLTemplate Template)
{
    // htCustom (0) becomes -1 and fails the check below; htSimple (9) becomes 8, the last record.
    // The pointer returned is into the static table: callers must not delete it.
    const int i = int(Template) - 1;
    return i >= 0 && i < int(std::size(kRecords)) ? &kRecords[i] : nullptr;
}
