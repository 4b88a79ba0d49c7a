#pragma once

// The PDF export: the rows as a ruled table on PDF pages, with header lines, a caption row, one
// line of text per record and footer lines, breaking to a new page when a row would cross the
// bottom margin. Text wraps within its cell, and a cell taller than a page goes on over the next
// pages; a number or date is never split inside a word, its column as wide as its widest (one
// wider than the page is set in a smaller size). Columns
// that do not fit beside each other on the page go onto further pages, each with the caption row,
// so every page stays at the fonts' size.

#include "export/Zorbex.h"
#include "export/ZorbexPDFDocument.h"
#include "export/ZorbexPDFOptions.h"

#include <QList>
#include <QPair>
#include <QStringList>
#include <optional>
#include <memory>

Q_DECLARE_METATYPE(TPDFOptions *)

// Owns the document written into the run's output stream.
class TZorbexPDFWriter : public TZorbexWriter
{
public:
    TZorbexPDFWriter(TZorbex *Owner, QIODevice *Stream);
    ~TZorbexPDFWriter() override;

    TPDFDocument &Document() { return *m_document; }

private:
    std::unique_ptr<TPDFDocument> m_document;
};

class TZorbexPDF : public TZorbexFormatText
{
    Q_OBJECT
    Q_PROPERTY(TPDFOptions *Options READ Options WRITE SetOptions)
    Q_PROPERTY(TStringList *ColumnsWidth READ ColumnsWidth WRITE SetColumnsWidth)
    Q_PROPERTY(TStringList *ColumnsAlign READ ColumnsAlign WRITE SetColumnsAlign)
    Q_PROPERTY(TGetCellParamsEvent OnGetCellParams READ GetOnGetCellParams WRITE SetOnGetCellParams)

public:
    explicit TZorbexPDF(QObject *Owner = nullptr);
    ~TZorbexPDF() override;

    TPDFOptions *Options() const { return m_options.get(); }
    // Copies the options.
    void SetOptions(TPDFOptions *Value);

    TZorbexWriterClass GetWriterClass() const override { return ZorbexWriterClass<TZorbexPDFWriter>(); }
    void BeginExport() override;
    void WriteCaptionRow() override;
    void WriteDataRow() override;
    void GetColData(TZorbexCol &Cell, QString &Text) override;
    void EndExport() override;
    void GetSpecialChars(QString &Chars) override;
    // A backslash before each backslash, "(" and ")".
    void ConvertText(const QString &Text, QString &Result) override;

    // The print box the layout of the last run was made on.
    const TPDFBox &LayoutBox() const { return m_box; }
    // The column positions of the last run, one more than there are columns. Columns that do not
    // fit beside each other on the page go onto further pages: each such group starts again at
    // the print box's left, so a position can be less than the one before it.
    const QList<int> &ColumnPositions() const { return m_x; }
    // The columns of each page of the last run, as [first, last] index pairs.
    const QList<QPair<int, int>> &ColumnGroups() const { return m_groups; }

    // Splits an escaped Text into lines no wider than Width points in Font: at line breaks, at
    // blanks where it can, inside a word that is wider on its own; an escape stays with its
    // character.
    static QStringList WrapText(TPDFDocument &Document, const QString &Text, const TPDFFont &Font, int Width);

private:
    // One cell of a row waiting for its page: its lines, alignment and colours.
    struct TPendingCell {
        QStringList Lines;
        TZorbexColAlign Align = caLeft;
        TColor Color = clBlack;
        TColor Background = 0xFFFFFF;
        // A smaller size of the row's font for a number or date whose word is wider than the
        // page: it stays one word (0: the font's own size).
        int FontSize = 0;
    };
    struct TPendingRow {
        QList<TPendingCell> Cells;
        int Height = 0;
        bool Caption = false;
        // The rest of a row that did not fit on its page.
        bool Continued = false;
    };

    TPDFDocument &Document() const;
    int LineHeight(const TPDFFont &Font) const;
    int HalfSpacing(const TPDFFont &Font) const;
    int CellInset(const TPDFFont &Font) const;
    // A row laid out in Font: each cell's text wrapped into its column.
    TPendingRow LayRow(const QList<TPendingCell> &Cells, const TPDFFont &Font, bool Caption);
    // The edges of a column on its page.
    int ColumnLeft(int Column) const;
    int ColumnRight(int Column) const;
    // Writes the rows held for the current pages: one page per column group, each with the
    // caption row and the rows, then starts the next pages.
    void FlushPages();
    void DrawRow(const TPendingRow &Row, int First, int Last, int &Y);
    // A new page while header or footer lines are written in Font.
    void TextLines(const TStrings &Lines, const TPDFFont &Font);
    void StartPage(TColor FillColor);
    // Notes a character that no installed font could draw, once per run.
    void NoteMissing();

    std::unique_ptr<TPDFOptions> m_options;
    TPDFBox m_box;
    QList<int> m_x;
    QList<QPair<int, int>> m_groups;
    // The y of the next text line (header, footer) and where the table starts on the current pages.
    int m_y = 0;
    int m_tableTop = 0;
    // The height the rows held so far take from the table's top.
    int m_used = 0;
    // The first page is open and still empty of table rows (the header may stand on it).
    bool m_firstPage = true;
    std::optional<TPendingRow> m_captions;
    QList<TPendingRow> m_rows;
    bool m_begun = false;
};
