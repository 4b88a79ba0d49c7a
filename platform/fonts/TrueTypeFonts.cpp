/*
 * Finds installed TrueType faces through fontconfig and reads them through HarfBuzz. A candidate
 * set is sorted once, on construction, by closeness to the wanted family, weight and slant; Find
 * then picks a face by character and Font opens that face on first use. An opened font turns
 * characters into glyph ids, and those ids are what Advance and Subset take. Its measures are in
 * thousandths of the em, whatever units the font file uses.
 */
#include "platform/fonts/TrueTypeFonts.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>
#include <fontconfig/fontconfig.h>
#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>

// Freed from the font down to the blob, each object before the one it was made from. The destroy
// functions accept null, so Open may return early with only some of them set.
struct TTrueTypeFont::Handles {
    hb_blob_t *Blob = nullptr;
    hb_face_t *Face = nullptr;
    hb_font_t *Font = nullptr;
    ~Handles()
    {
        hb_font_destroy(Font);
        hb_face_destroy(Face);
        hb_blob_destroy(Blob);
    }
};

namespace {
// Font tables store numbers high byte first: the bytes FF 38 give 0xFF38, which reads as -200 once
// signed.
qint16 ReadS16(const char *p)
{
    return qint16((quint8(p[0]) << 8) | quint8(p[1]));
}
} // namespace

std::shared_ptr<TTrueTypeFont> TTrueTypeFont::Open(const QString &File, int FaceIndex)
{
    std::shared_ptr<TTrueTypeFont> font(new TTrueTypeFont);
    font->m_file = File;
    font->m_index = FaceIndex;
    font->m_hb = std::make_unique<Handles>();
    Handles &h = *font->m_hb;
    h.Blob = hb_blob_create_from_file_or_fail(QFile::encodeName(File).constData());
    if (!h.Blob)
        return nullptr;
    h.Face = hb_face_create(h.Blob, unsigned(FaceIndex));
    // hb_face_create does not return null: data that is no font, or an index beyond the file's
    // faces, gives an empty face, so the glyph count is the test.
    if (hb_face_get_glyph_count(h.Face) == 0)
        return nullptr;
    h.Font = hb_font_create(h.Face);
    font->m_upem = int(hb_face_get_upem(h.Face));
    if (font->m_upem <= 0)
        font->m_upem = 1000;
    // Design units throughout: advances and extents come back unscaled.
    hb_font_set_scale(h.Font, font->m_upem, font->m_upem);

    char name[128];
    // Holds the buffer's size going in and the stored length coming out; a longer name is cut to
    // fit.
    unsigned size = sizeof name;
    if (hb_ot_name_get_utf8(h.Face, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &size, name) > 0)
        font->m_psName = QString::fromUtf8(name, int(size));
    if (font->m_psName.isEmpty())
        font->m_psName = QFileInfo(File).completeBaseName();
    // A PDF name holds no blanks or delimiters.
    font->m_psName.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.+-]")));

    hb_font_extents_t extents{};
    if (hb_font_get_h_extents(h.Font, &extents)) {
        font->m_ascent = font->ToThousandths(extents.ascender);
        font->m_descent = font->ToThousandths(extents.descender);
    }
    hb_position_t cap = 0;
    // Falls back to the ascent, which therefore has to be read first.
    font->m_capHeight = hb_ot_metrics_get_position(h.Font, HB_OT_METRICS_TAG_CAP_HEIGHT, &cap)
                            ? font->ToThousandths(cap)
                            : font->m_ascent;
    hb_blob_t *head = hb_face_reference_table(h.Face, HB_TAG('h', 'e', 'a', 'd'));
    unsigned length = 0;
    const char *data = hb_blob_get_data(head, &length);
    // The box is four signed 16-bit numbers at bytes 36 to 43, hence the 44. A missing table comes
    // back as an empty blob and is skipped.
    if (data && length >= 44)
        for (int i = 0; i < 4; ++i)
            font->BBox[i] = font->ToThousandths(ReadS16(data + 36 + 2 * i));
    hb_blob_destroy(head);
    hb_blob_t *post = hb_face_reference_table(h.Face, HB_TAG('p', 'o', 's', 't'));
    data = hb_blob_get_data(post, &length);
    if (data && length >= 16) {
        // The angle is a signed 16.16 fixed-point number: FF F4 00 00 is -786432, and divided by
        // 65536 gives -12 degrees.
        const qint32 angle = qint32((quint32(quint8(data[4])) << 24) | (quint32(quint8(data[5])) << 16)
                                    | (quint32(quint8(data[6])) << 8) | quint8(data[7]));
        font->m_italicAngle = angle / 65536.0;
        font->m_fixedPitch = (quint8(data[12]) | quint8(data[13]) | quint8(data[14]) | quint8(data[15])) != 0;
    }
    hb_blob_destroy(post);
    return font;
}

TTrueTypeFont::~TTrueTypeFont() = default;

// Divides by m_upem, so Open sets that before it converts any metric. With 2048 units to the em,
// 1229 units give 600.
int TTrueTypeFont::ToThousandths(int Units) const
{
    return int(std::lround(Units * 1000.0 / m_upem));
}

// Returns 0, the missing-glyph id, when the font does not map the character.
unsigned TTrueTypeFont::GlyphFor(char32_t Ch) const
{
    hb_codepoint_t glyph = 0;
    return hb_font_get_nominal_glyph(m_hb->Font, Ch, &glyph) ? glyph : 0;
}

int TTrueTypeFont::Advance(unsigned Glyph) const
{
    return ToThousandths(hb_font_get_glyph_h_advance(m_hb->Font, Glyph));
}

QByteArray TTrueTypeFont::Subset(const QSet<unsigned> &Glyphs) const
{
    hb_subset_input_t *input = hb_subset_input_create_or_fail();
    if (!input)
        return {};
    hb_set_t *glyphs = hb_subset_input_glyph_set(input);
    // Glyph 0 stands in for missing characters, so it is kept even when the caller does not ask
    // for it.
    hb_set_add(glyphs, 0);
    for (unsigned g : Glyphs)
        hb_set_add(glyphs, g);
    // Keeping the ids lets the file name glyphs as the full font numbers them; hinting only
    // matters on screens at small sizes and is most of a small subset's bytes.
    hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NO_HINTING);
    QByteArray result;
    if (hb_face_t *subset = hb_subset_or_fail(m_hb->Face, input)) {
        hb_blob_t *blob = hb_face_reference_blob(subset);
        unsigned length = 0;
        const char *data = hb_blob_get_data(blob, &length);
        // Copies the bytes, since the blob that owns them is released next. If subsetting fails,
        // the result stays empty.
        result = QByteArray(data, qsizetype(length));
        hb_blob_destroy(blob);
        hb_face_destroy(subset);
    }
    hb_subset_input_destroy(input);
    return result;
}

// ---- candidates -------------------------------------------------------------------------------

TTrueTypeCandidates::TTrueTypeCandidates(const QString &Family, bool Bold, bool Italic)
{
    FcPattern *pattern = FcPatternCreate();
    const QByteArray family = Family.toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family.constData()));
    FcPatternAddInteger(pattern, FC_WEIGHT, Bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, Italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // fontconfig needs both substitutions done before the pattern is sorted.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // FcFalse keeps even fonts that add no new characters to those before them.
    FcFontSet *set = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    FcPatternDestroy(pattern);
    m_set = set;
    if (!set)
        return;
    for (int i = 0; i < set->nfont; ++i) {
        FcPattern *font = set->fonts[i];
        FcChar8 *file = nullptr, *format = nullptr;
        FcCharSet *chars = nullptr;
        int index = 0;
        if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch
            || FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch
            || FcPatternGetCharSet(font, FC_CHARSET, 0, &chars) != FcResultMatch)
            continue;
        if (qstrcmp(reinterpret_cast<const char *>(format), "TrueType") != 0)
            continue;
        FcPatternGetInteger(font, FC_INDEX, 0, &index);
        Face face;
        face.File = QString::fromUtf8(reinterpret_cast<const char *>(file));
        face.Index = index;
        // Borrowed from the font set, so it is valid only while m_set lives.
        face.Chars = chars;
        m_faces.append(face);
    }
}

TTrueTypeCandidates::~TTrueTypeCandidates()
{
    // The character sets belong to the font set.
    if (m_set)
        FcFontSetDestroy(static_cast<FcFontSet *>(m_set));
}

// Faces are in order of closeness, so the first hit is the best match; -1 when no face has the
// character.
int TTrueTypeCandidates::Find(char32_t Ch) const
{
    for (int i = 0; i < m_faces.size(); ++i)
        if (FcCharSetHasChar(static_cast<FcCharSet *>(m_faces[i].Chars), Ch))
            return i;
    return -1;
}

std::shared_ptr<TTrueTypeFont> TTrueTypeCandidates::Font(int Index)
{
    if (Index < 0 || Index >= m_faces.size())
        return nullptr;
    Face &face = m_faces[Index];
    if (!face.Opened) {
        // Set before the attempt, so a file that fails to open is not tried again and keeps giving
        // null.
        face.Opened = true;
        face.Font = TTrueTypeFont::Open(face.File, face.Index);
    }
    return face.Font;
}
