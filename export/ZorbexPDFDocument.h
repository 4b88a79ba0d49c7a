#pragma once

// A PDF 1.3 file written into a stream page by page: text and lines in uncompressed content
// streams, the standard fonts with their own widths, a page tree, a cross-reference table and a
// trailer. Lines end with CR. Numbers are written locale-free with "." as the decimal separator.
//
// Text the standard font's encoding can hold is written in that font; other text (Polish,
// Cyrillic, Greek ...) in an installed TrueType font embedded as a subset, with a character map
// back to Unicode so that readers can extract it.

#include "export/ZorbexPDFOptions.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <memory>

class QIODevice;
class TTrueTypeCandidates;
class TTrueTypeFont;

class TPDFDocument
{
public:
    // The document writes into Stream, which it does not own.
    explicit TPDFDocument(QIODevice *Stream);
    ~TPDFDocument();
    TPDFDocument(const TPDFDocument &) = delete;
    TPDFDocument &operator=(const TPDFDocument &) = delete;

    // The number of the last object created.
    int ObjNumber() const { return m_objNumber; }
    // The current font; setting copies every field.
    const TPDFFont &Font() const { return m_font; }
    void SetFont(const TPDFFont &Value) { m_font = Value; }
    double LineWidth = 1.0;
    // Kept for the caller; the output does not use it.
    double LineSpacing = 1.0;
    // The last stroke and fill colours written into the current content stream.
    TColor LineColor() const { return m_lineColor; }
    TColor FillColor() const { return m_fillColor; }
    TPDFBox MediaBox{0, 0, 612, 792};
    TPDFBox TrimBox{50, 50, 562, 742};

    // Empties the pages, objects and fonts and writes the file header.
    void BeginDoc();
    // Ends the current page's content stream when there is one and opens the next.
    void NewPage();
    // Ends the current content stream and writes its length object; nothing without a page.
    void EndPage();
    // Raises "Font %s already exists" for a name already added.
    void AddFont(const TPDFFont &Font);
    void SelectFont(const TPDFFont &Font) { m_font = Font; }
    // Text (with backslash, "(" and ")" escaped by a backslash) at whole points X, Y in the
    // current font, in Color; the fill colour is restored afterwards. Line breaks and other
    // control characters are drawn as blanks.
    void TextOut(int X, int Y, TColor Color, const QString &Text);
    void DrawLine(TColor Color, double X1, double Y1, double X2, double Y2);
    void FillRect(TColor Color, double X, double Y, double Width, double Height);
    // Write the colour operator, record the colour and return the one recorded before.
    TColor SetLineColor(TColor Color);
    TColor SetFillColor(TColor Color);
    // Writes the fonts, resources, page tree, catalog, cross-reference table and trailer.
    void EndDoc();

    // The width in points of an escaped Text drawn in Font, as TextOut draws it: each character's
    // width × size / 1000, summed and rounded at the end.
    int TextWidth(const QString &Text, const TPDFFont &Font);
    // The width of Count average characters (123990 / 256 thousandths each) in Size.
    static int CharCountWidth(double Count, int Size);
    // The characters that no installed font holds, drawn as "?" since BeginDoc, in order of
    // first use.
    const QList<char32_t> &MissingCharacters() const { return m_missing; }

private:
    struct EmbeddedFont;
    struct Run;

    void Put(const QByteArray &Bytes);
    void Put(const char *Text);
    void Flush();
    void BeginObject();
    QList<Run> Runs(const QString &Text, const TPDFFont &Font);
    EmbeddedFont *Embedded(const TPDFFont &Font, char32_t Ch);
    TTrueTypeCandidates &Candidates(const TPDFFont &Font);
    void WriteStandardFont(const TPDFFont &Font);
    void WriteEmbeddedFont(EmbeddedFont &Font);
    QByteArray ColorText(TColor Color) const;

    QIODevice *m_stream;
    QByteArray m_buffer;
    qint64 m_pos = 0;
    int m_objNumber = 0;
    QList<qint64> m_offsets;
    QList<QByteArray> m_pages;
    QList<TPDFFont> m_fonts;
    qint64 m_contentStart = 0;
    bool m_pageOpen = false;
    TPDFFont m_font;
    TColor m_lineColor = clBlack;
    TColor m_fillColor = clBlack;
    // Embedded faces by file and face index, in order of first use.
    QList<std::shared_ptr<EmbeddedFont>> m_embedded;
    QHash<QString, std::shared_ptr<TTrueTypeCandidates>> m_candidates;
    QList<char32_t> m_missing;
};
