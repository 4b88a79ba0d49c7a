#pragma once

// The RTF export: the rows as one RTF table, with the document's font and colour tables kept
// complete while rows stream out.
//
// The document declares code page 1252; every character above 127 is written as a Unicode
// control word with a 1252 (or "?") fallback byte, so the file itself is 7-bit.

#include "export/Zorbex.h"

#include <QList>
#include <QTemporaryFile>

namespace ZorbexRTFTypes {
Q_NAMESPACE
enum TZorbexPageOrientation { poPortrait, poLandscape };
Q_ENUM_NS(TZorbexPageOrientation)
} // namespace ZorbexRTFTypes

using ZorbexRTFTypes::TZorbexPageOrientation;
using enum ZorbexRTFTypes::TZorbexPageOrientation;

struct TRTFHeader {
    int Version = 1;
    int DefaultFont = 0;
    int DefTab = 720;
    QString CharSet = QStringLiteral("ansi");
};

struct TRTFFontTableItem {
    int Index = 0;
    QString Family;
    QString Name;
};

struct TRTFColorTableItem {
    int Red = 0;
    int Green = 0;
    int Blue = 0;
};

using TRTFFontTable = QList<TRTFFontTableItem>;
using TRTFColorTable = QList<TRTFColorTableItem>;

// Text with backslashes and braces escaped and every character above 127 as "\uN" (N signed
// 16 bits, a surrogate pair as two) followed by its code page 1252 byte as "\'hh", else "\'3f".
QString RTFEscape(QStringView Text);
// Only the characters above 127 of Text written so; RTF control words in it stay as they are.
QString RTFUnicode(QStringView Text);

// The writer keeps the font and colour tables aside and puts them where they were written when
// the document is finished, so a font or colour first needed late costs no copy of what is
// already written. The bytes are those of inserting each new entry before its table's brace.
class TZorbexRTFWriter : public TZorbexWriter
{
public:
    TZorbexRTFWriter(TZorbex *Owner, QIODevice *Stream);
    ~TZorbexRTFWriter() override;

    TRTFHeader &Header() { return m_header; }
    const TRTFFontTable &FontTable() const { return m_fonts; }
    const TRTFColorTable &ColorTable() const { return m_colors; }

    // "\ql", "\qc", "\qr".
    void AlignToStr(TZorbexColAlign Align, QString &Text) override;

    // "\rtf1\ansi\ansicpg1252\deff0\deftab720" and CR LF (the caller writes the "{" before it).
    void WriteHeader();
    // The tables as they stand at the end of the document, at the place these are called.
    void WriteFontTable();
    void WriteColorTable();
    // Appends an entry without writing anything.
    void AddFont(const TRTFFontTableItem &Item) { m_fonts.append(Item); }
    void AddColor(const TRTFColorTableItem &Item) { m_colors.append(Item); }
    // "\fN\fsS": the font's entry (by name without regard to case, the first of that name; a new
    // name gets the highest index + 1 and family "nil") and twice its size; written as a line
    // when WriteIt.
    void FontToRTF(const TFont &Font, bool WriteIt, QString &Text);
    // "\cbpatN" (Background) or "\cfN": the entry of the colour's RGB ($00BBGGRR), appended when new.
    void ColorToRTF(TColor Color, bool Background, QString &Text);
    void WriteParagraph() { WriteLn(QStringLiteral("\\par")); }
    void WriteOpenBrace() { Write(QStringLiteral("{")); }
    void WriteCloseBrace() { Write(QStringLiteral("}")); }

    // Puts the document into the stream, the tables in their places; later calls do nothing.
    // Until then the stream receives nothing.
    void Finish();
    // Writes go to Part instead of the document until EndPart; Part's bytes join the document
    // where AppendPart is called.
    void BeginPart(QIODevice *Part) { SetStream(Part); }
    void EndPart() { SetStream(&m_body); }
    void AppendPart(QIODevice *Part);

private:
    QString FontTableText() const;
    QString ColorTableText() const;
    void MarkTable(qint64 &At);

    QIODevice *m_target;
    QTemporaryFile m_body;
    TRTFHeader m_header;
    TRTFFontTable m_fonts;
    TRTFColorTable m_colors;
    qint64 m_fontTableAt = -1;
    qint64 m_colorTableAt = -1;
    bool m_finished = false;
};

class TRTFOptions : public TPersistent
{
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(TFont *DefaultFont READ DefaultFont WRITE SetDefaultFont)
    Q_PROPERTY(TFont *HeaderFont READ HeaderFont WRITE SetHeaderFont)
    Q_PROPERTY(TZorbexPageOrientation PageOrientation READ PageOrientation WRITE SetPageOrientation)

public:
    // Arial 10 points; the header font the same in bold.
    TRTFOptions();

    TFont *DefaultFont() { return &m_defaultFont; }
    const TFont &DefaultFontRef() const { return m_defaultFont; }
    // The setters copy the font.
    void SetDefaultFont(const TFont *Value);
    TFont *HeaderFont() { return &m_headerFont; }
    const TFont &HeaderFontRef() const { return m_headerFont; }
    void SetHeaderFont(const TFont *Value);
    TZorbexPageOrientation PageOrientation() const { return m_orientation; }
    void SetPageOrientation(TZorbexPageOrientation Value) { m_orientation = Value; }

    // Copies both fonts; the orientation stays.
    void Assign(const TPersistent *Source) override;

private:
    TFont m_defaultFont;
    TFont m_headerFont;
    TZorbexPageOrientation m_orientation = poPortrait;
};

class TZorbexRTF : public TZorbexFormatText
{
    Q_OBJECT
    Q_PROPERTY(TRTFOptions *Options READ Options WRITE SetOptions)
    Q_PROPERTY(TStringList *ColumnsWidth READ ColumnsWidth WRITE SetColumnsWidth)
    Q_PROPERTY(TStringList *ColumnsAlign READ ColumnsAlign WRITE SetColumnsAlign)
    Q_PROPERTY(TGetCellParamsEvent OnGetCellParams READ GetOnGetCellParams WRITE SetOnGetCellParams)

public:
    explicit TZorbexRTF(QObject *Owner = nullptr);
    ~TZorbexRTF() override;

    TRTFOptions *Options() const { return m_options.get(); }
    void SetOptions(TRTFOptions *Value);

    TZorbexWriterClass GetWriterClass() const override { return ZorbexWriterClass<TZorbexRTFWriter>(); }
    void BeginExport() override;
    void BeforeExport() override;
    void WriteCaptionRow() override;
    void WriteDataRow() override;
    void GetColCaption(int Index, QString &Text) override;
    void GetColData(TZorbexCol &Cell, QString &Text) override;
    void EndExport() override;
    void ConvertText(const QString &Text, QString &Result) override;

    // The page's width between its margins (the format's default margins, 1800 twips each) less
    // the table's indent, in twips.
    int PrintableWidth() const;

private:
    // One table of the document: the columns that fit the page side by side, the right edge of
    // each (twips from the margin), and, for the tables after the first, their rows as they are
    // written (joined to the document at its end).
    struct TTable {
        QList<int> Columns;
        QList<qint64> Right;
        std::unique_ptr<QTemporaryFile> Rows;
    };

    TZorbexRTFWriter &RTFWriter() const;
    // The tables of the run: every column at least as wide as its caption and its widest short
    // value need, as many side by side as the page holds; a table wider than the page scaled to
    // it, the columns keeping the proportions of their widths.
    void LayOutTables();
    // Writes Text as a line of every table, each with the cells of its columns.
    void WriteTableRows(const QStringList &Cells, const QString &Before);
    // The closing part and the final brace, once per run.
    void CloseDocument();

    std::unique_ptr<TRTFOptions> m_options;
    QString m_rowText;
    bool m_closed = false;
    std::vector<TTable> m_tables;
};
