#!/usr/bin/env python3
"""Writes the character widths of the fourteen standard PDF fonts as a C++ table.

Reads the AFM metric files of the free clones of those fonts and, for each font and each of the
three single-byte encodings a PDF file may name for them (the font's own, WinAnsi, MacRoman),
the advance of every code 0..255 in thousandths of the font size, 0 where the encoding has no
glyph at that code. Beside it, the Unicode character of each code of each encoding.

usage: gen_std_font_metrics.py AFM_FOLDER OUTPUT
"""
import os
import re
import sys
import unicodedata

# In the order of the writer's font enumeration.
FONTS = [
    "NimbusSans-Regular", "NimbusSans-Bold", "NimbusSans-Italic", "NimbusSans-BoldItalic",
    "NimbusMonoPS-Regular", "NimbusMonoPS-Bold", "NimbusMonoPS-Italic", "NimbusMonoPS-BoldItalic",
    "NimbusRoman-Regular", "NimbusRoman-Bold", "NimbusRoman-Italic", "NimbusRoman-BoldItalic",
    "StandardSymbolsPS", "D050000L",
]
SYMBOLIC = {"StandardSymbolsPS", "D050000L"}

NAMES = {
    "space": 0x20, "exclam": 0x21, "quotedbl": 0x22, "numbersign": 0x23, "dollar": 0x24,
    "percent": 0x25, "ampersand": 0x26, "quotesingle": 0x27, "parenleft": 0x28, "parenright": 0x29,
    "asterisk": 0x2A, "plus": 0x2B, "comma": 0x2C, "hyphen": 0x2D, "period": 0x2E, "slash": 0x2F,
    "zero": 0x30, "one": 0x31, "two": 0x32, "three": 0x33, "four": 0x34, "five": 0x35, "six": 0x36,
    "seven": 0x37, "eight": 0x38, "nine": 0x39, "colon": 0x3A, "semicolon": 0x3B, "less": 0x3C,
    "equal": 0x3D, "greater": 0x3E, "question": 0x3F, "at": 0x40, "bracketleft": 0x5B,
    "backslash": 0x5C, "bracketright": 0x5D, "asciicircum": 0x5E, "underscore": 0x5F, "grave": 0x60,
    "braceleft": 0x7B, "bar": 0x7C, "braceright": 0x7D, "asciitilde": 0x7E,
    "exclamdown": 0xA1, "cent": 0xA2, "sterling": 0xA3, "currency": 0xA4, "yen": 0xA5,
    "brokenbar": 0xA6, "section": 0xA7, "dieresis": 0xA8, "copyright": 0xA9, "ordfeminine": 0xAA,
    "guillemotleft": 0xAB, "logicalnot": 0xAC, "registered": 0xAE, "macron": 0xAF, "degree": 0xB0,
    "plusminus": 0xB1, "twosuperior": 0xB2, "threesuperior": 0xB3, "acute": 0xB4, "mu": 0xB5,
    "paragraph": 0xB6, "periodcentered": 0xB7, "cedilla": 0xB8, "onesuperior": 0xB9,
    "ordmasculine": 0xBA, "guillemotright": 0xBB, "onequarter": 0xBC, "onehalf": 0xBD,
    "threequarters": 0xBE, "questiondown": 0xBF, "AE": 0xC6, "Eth": 0xD0, "multiply": 0xD7,
    "Oslash": 0xD8, "Thorn": 0xDE, "germandbls": 0xDF, "ae": 0xE6, "eth": 0xF0, "divide": 0xF7,
    "oslash": 0xF8, "thorn": 0xFE,
    "Euro": 0x20AC, "quotesinglbase": 0x201A, "florin": 0x192, "quotedblbase": 0x201E,
    "ellipsis": 0x2026, "dagger": 0x2020, "daggerdbl": 0x2021, "circumflex": 0x2C6,
    "perthousand": 0x2030, "guilsinglleft": 0x2039, "OE": 0x152, "oe": 0x153, "quoteleft": 0x2018,
    "quoteright": 0x2019, "quotedblleft": 0x201C, "quotedblright": 0x201D, "bullet": 0x2022,
    "endash": 0x2013, "emdash": 0x2014, "tilde": 0x2DC, "trademark": 0x2122,
    "guilsinglright": 0x203A, "infinity": 0x221E, "lessequal": 0x2264, "greaterequal": 0x2265,
    "partialdiff": 0x2202, "summation": 0x2211, "product": 0x220F, "pi": 0x3C0, "integral": 0x222B,
    "Omega": 0x3A9, "radical": 0x221A, "approxequal": 0x2248, "Delta": 0x2206, "lozenge": 0x25CA,
    "fraction": 0x2044, "dotlessi": 0x131, "breve": 0x2D8, "dotaccent": 0x2D9, "ring": 0x2DA,
    "hungarumlaut": 0x2DD, "ogonek": 0x2DB, "caron": 0x2C7, "fi": 0xFB01, "fl": 0xFB02,
    "notequal": 0x2260, "Lslash": 0x141, "lslash": 0x142,
}
ACCENTS = {"grave": "GRAVE", "acute": "ACUTE", "circumflex": "CIRCUMFLEX", "tilde": "TILDE",
           "dieresis": "DIAERESIS", "ring": "RING ABOVE", "cedilla": "CEDILLA", "caron": "CARON"}
ACCENTED = re.compile(r"^([A-Za-z])(" + "|".join(ACCENTS) + r")$")


def glyph_unicode(name):
    if len(name) == 1 and name.isalpha():
        return ord(name)
    if name in NAMES:
        return NAMES[name]
    m = re.match(r"^uni([0-9A-F]{4})$", name)
    if m:
        return int(m.group(1), 16)
    m = ACCENTED.match(name)
    if m:
        letter, accent = m.groups()
        case = "CAPITAL" if letter.isupper() else "SMALL"
        try:
            return ord(unicodedata.lookup(f"LATIN {case} LETTER {letter.upper()} WITH {ACCENTS[accent]}"))
        except KeyError:
            return None
    return None


def read_afm(path):
    """(code -> width in the font's own encoding, unicode -> width)."""
    own, by_unicode = {}, {}
    with open(path, encoding="latin-1") as f:
        for line in f:
            if not line.startswith("C "):
                continue
            fields = dict(p.strip().split(" ", 1) for p in line.split(";") if p.strip() and " " in p.strip())
            code, width, name = int(fields["C"]), round(float(fields["WX"])), fields["N"]
            if 0 <= code <= 255:
                own[code] = width
            u = glyph_unicode(name)
            if u is not None and u not in by_unicode:
                by_unicode[u] = width
    return own, by_unicode


def encoding_unicode(codec):
    table = []
    for code in range(256):
        try:
            table.append(ord(bytes([code]).decode(codec)) if code >= 32 else 0)
        except UnicodeDecodeError:
            table.append(0)
    return table


def main():
    folder, output = sys.argv[1], sys.argv[2]
    win = encoding_unicode("cp1252")
    # A PDF reader draws a blank and a hyphen at these two WinAnsi codes.
    win[0xA0], win[0xAD] = 0x20, 0x2D
    mac = encoding_unicode("mac_roman")
    # The PDF MacRoman encoding keeps the currency sign where later Apple tables put the euro, and
    # has no glyph for the Apple logo.
    mac[0xDB], mac[0xF0] = 0xA4, 0
    helvetica_own = None
    widths = []
    for font in FONTS:
        own, by_unicode = read_afm(os.path.join(folder, font + ".afm"))
        own_table = [own.get(c, 0) for c in range(256)]
        if font in SYMBOLIC:
            widths.append([own_table] * 3)
            continue
        per = [own_table]
        for enc in (win, mac):
            per.append([by_unicode.get(u, 0) if u else 0 for u in enc])
        widths.append(per)
        if helvetica_own is None:
            helvetica_own = own
    # The Unicode character of each code of the standard encoding, from its glyph names.
    std = [0] * 256
    with open(os.path.join(folder, FONTS[0] + ".afm"), encoding="latin-1") as f:
        for line in f:
            m = re.match(r"^C (\d+) ; WX \S+ ; N (\S+) ;", line)
            if m and 32 <= int(m.group(1)) <= 255:
                std[int(m.group(1))] = glyph_unicode(m.group(2)) or 0

    out = ["// Generated by export/gen_std_font_metrics.py from the fonts' AFM files: do not edit.",
           "#pragma once", "#include <cstdint>", "",
           "// [font][encoding: own, WinAnsi, MacRoman][code], thousandths of the font size.",
           "inline constexpr std::uint16_t kStdFontWidths[14][3][256] = {"]
    for per in widths:
        out.append("  {")
        for table in per:
            out.append("    {" + ",".join(str(w) for w in table) + "},")
        out.append("  },")
    out.append("};")
    out.append("// [encoding: standard, WinAnsi, MacRoman][code]: the character, 0 where none.")
    out.append("inline constexpr char16_t kStdEncodingUnicode[3][256] = {")
    for table in (std, win, mac):
        out.append("  {" + ",".join(str(u) for u in table) + "},")
    out.append("};")
    tmp = output + ".tmp"
    with open(tmp, "w") as f:
        f.write("\n".join(out) + "\n")
    os.replace(tmp, output)


if __name__ == "__main__":
    main()
