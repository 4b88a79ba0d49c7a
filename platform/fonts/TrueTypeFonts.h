#pragma once

// The installed TrueType fonts that hold a character, found through fontconfig, and what a file
// writer needs of one: glyph ids, advances, metrics and a subset of the used glyphs (HarfBuzz).
// Fonts with CFF outlines and Type 1 fonts are passed over: only glyf outlines embed as
// FontFile2.

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <memory>

// One face of a TrueType file.
class TTrueTypeFont
{
public:
    // Nullptr when the file cannot be read as a font.
    static std::shared_ptr<TTrueTypeFont> Open(const QString &File, int FaceIndex);
    ~TTrueTypeFont();
    TTrueTypeFont(const TTrueTypeFont &) = delete;
    TTrueTypeFont &operator=(const TTrueTypeFont &) = delete;

    const QString &File() const { return m_file; }
    int FaceIndex() const { return m_index; }
    // The PostScript name ("DejaVuSans-Bold"), or a name made from the file's when it has none.
    const QString &PostScriptName() const { return m_psName; }
    // The glyph of a character by the font's character map; 0 when it has none.
    unsigned GlyphFor(char32_t Ch) const;
    // Advance of a glyph in thousandths of the em.
    int Advance(unsigned Glyph) const;
    // In thousandths of the em.
    int Ascent() const { return m_ascent; }
    int Descent() const { return m_descent; }
    int CapHeight() const { return m_capHeight; }
    int BBox[4] = {0, 0, 0, 0};
    double ItalicAngle() const { return m_italicAngle; }
    bool FixedPitch() const { return m_fixedPitch; }

    // The font with only Glyphs (and glyph 0) left, each under its own id, so a file can address
    // glyphs by the ids GlyphFor gave. Empty when the font cannot be subset.
    QByteArray Subset(const QSet<unsigned> &Glyphs) const;

private:
    TTrueTypeFont() = default;
    int ToThousandths(int Units) const;

    QString m_file;
    int m_index = 0;
    QString m_psName;
    struct Handles;
    std::unique_ptr<Handles> m_hb;
    int m_upem = 1000;
    int m_ascent = 0, m_descent = 0, m_capHeight = 0;
    double m_italicAngle = 0;
    bool m_fixedPitch = false;
};

// The TrueType faces of one generic family ("sans-serif", "serif", "monospace") in one weight and
// slant, best match first, as fontconfig ranks them.
class TTrueTypeCandidates
{
public:
    TTrueTypeCandidates(const QString &Family, bool Bold, bool Italic);
    ~TTrueTypeCandidates();
    TTrueTypeCandidates(const TTrueTypeCandidates &) = delete;
    TTrueTypeCandidates &operator=(const TTrueTypeCandidates &) = delete;

    int Count() const { return int(m_faces.size()); }
    // The first face that holds Ch, -1 when none does.
    int Find(char32_t Ch) const;
    // The face, opened on first use; nullptr when it cannot be read.
    std::shared_ptr<TTrueTypeFont> Font(int Index);

private:
    struct Face {
        QString File;
        int Index = 0;
        // Owned by the font set.
        void *Chars = nullptr;
        std::shared_ptr<TTrueTypeFont> Font;
        bool Opened = false;
    };
    QList<Face> m_faces;
    void *m_set = nullptr;
};
